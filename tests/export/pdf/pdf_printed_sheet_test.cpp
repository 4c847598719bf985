// The printed sheet against the PDF export of the same prepared pages, in
// each print mode, on the private print server's queue, whose papers have
// unprintable margins (A4: 4 mm left, 5 mm top, 6 mm right, 5 mm bottom).
// Both files are rendered by poppler's pdftoppm (150 pixels per inch, grey)
// and the framed boxes on them are found as the extent of their dark pixels:
// the boxes of a sheet lie where the export puts them on its page, moved by
// the place of the page on the sheet (scaled in scale mode), within 0.5 mm.
// The two writers place text by their own rules, so text positions would
// not do; frames are lines at the same coordinates in both. The margins are
// the device's business: the paper's corner is the sheet's corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "export/pdf/vuzExportPDF.h"
#include "pdf_fixture.h"
#include "preview/vuzPrinter.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassReport.h"
#include "tests/preview/print_server_suite.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

constexpr int kDpi = 150;
constexpr double kMmPerPixel = 25.4 / kDpi;
constexpr double kToleranceMm = 0.5;

// A page as pdftoppm renders it: grey pixels, row by row.
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
};

Grey Render(const std::string& pdf, int page, const std::string& stem) {
  Grey g;
  const std::string command = "pdftoppm -r " + std::to_string(kDpi) + " -gray -f " + std::to_string(page) + " -l " +
                              std::to_string(page) + " -singlefile '" + pdf + "' '" + stem + "' 2>&1";
  const std::string said = support::CommandOutput(command);
  const std::string pgm = support::ReadFile(stem + ".pgm");
  std::istringstream in(pgm);
  std::string magic;
  int depth = 0;
  if (!(in >> magic >> g.width >> g.height >> depth) || magic != "P5") {
    ADD_FAILURE() << "pdftoppm gave no picture of page " << page << " of " << pdf << ": " << said;
    return {};
  }
  in.get();
  g.pixels = pgm.substr(static_cast<std::size_t>(in.tellg()));
  if (g.pixels.size() < static_cast<std::size_t>(g.width) * g.height) ADD_FAILURE() << "short picture";
  return g;
}

// The extent of the dark pixels whose left edge lies from..to millimetres
// from the page's left edge, in millimetres from its top-left corner.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
};

Box DarkBox(const Grey& g, double fromMm, double toMm) {
  Box b;
  const int x0 = std::max(0, static_cast<int>(std::ceil(fromMm / kMmPerPixel)));
  const int x1 = std::min(g.width, static_cast<int>(std::floor(toMm / kMmPerPixel)));
  int l = g.width, t = g.height, r = -1, bottom = -1;
  for (int y = 0; y < g.height; ++y)
    for (int x = x0; x < x1; ++x)
      if (static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]) < 128) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  if (r < 0) return b;
  return {l * kMmPerPixel, t * kMmPerPixel, r * kMmPerPixel, bottom * kMmPerPixel, false};
}

std::string Shown(const Box& b) {
  char s[96];
  std::snprintf(s, sizeof s, "(%.2f, %.2f)-(%.2f, %.2f) mm", b.left, b.top, b.right, b.bottom);
  return b.empty ? "nothing" : s;
}

// The exported box moved by (dx, dy) after scaling by (sx, sy) is the printed one.
void ExpectSameBox(const Box& exported, const Box& printed, double sx, double sy, double dx, double dy,
                   const std::string& what) {
  ASSERT_FALSE(exported.empty) << what << ": nothing exported there";
  const Box want{exported.left * sx + dx, exported.top * sy + dy, exported.right * sx + dx, exported.bottom * sy + dy,
                 false};
  const bool near = !printed.empty && std::fabs(printed.left - want.left) <= kToleranceMm &&
                    std::fabs(printed.top - want.top) <= kToleranceMm &&
                    std::fabs(printed.right - want.right) <= kToleranceMm &&
                    std::fabs(printed.bottom - want.bottom) <= kToleranceMm;
  EXPECT_TRUE(near) << what << ": printed " << Shown(printed) << ", the export's place " << Shown(want);
}

class PrintedSheet : public preview_test::PrintServerSuite {
 protected:
  void SetUp() override {
    PrintServerSuite::SetUp();
    if (IsSkipped()) return;
    if (support::FindTool("pdftoppm").empty()) GTEST_SKIP() << support::Missing("pdftoppm", "poppler-utils");
    preview::vuzResetPrinters();
  }

  // Pages of framed boxes: at the top-left corner inside the margins, at
  // the top right, in the middle, and in the page footer at the right.
  void Build(const engine_test::PageSetup& setup, int pages) {
    const long double width = (setup.paperWidth - setup.leftMargin - setup.rightMargin) * report::fr01cm;
    report::TfrxReportPage* page = b.AddPage(setup);
    std::vector<engine_test::TableDataSet::Row> rows;
    for (int i = 1; i <= pages; ++i) rows.push_back({rtl::Variant(i)});
    auto& data = b.AddDataSet("Rows", {"N"}, rows);
    auto* band = b.AddDataBand(page, 0, 200, data);
    band->SetStartNewPage(true);
    for (auto* memo :
         {b.AddMemo(band, 0, 0, 150, 20, "Alfa[Rows.\"N\"]"),
          b.AddMemo(band, width - 150, 0, 150, 20, "Bravo[Rows.\"N\"]"),
          b.AddMemo(band, width / 2, 120, 150, 20, "Charlie[Rows.\"N\"]"),
          b.AddMemo(b.AddBand<report::TfrxPageFooter>(page, 400, 24), width - 150, 0, 150, 20, "Delta[Page#]")})
      memo->Frame()->SetTyp(15);
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    ASSERT_EQ(b.Store().GetCount(), pages);
    report::TfrxPDFExport filter;
    FixFilter(filter);
    filter.FileName = dir.File("export.pdf");
    ASSERT_TRUE(b.Report().Export(&filter));
    for (int p = 1; p <= pages; ++p) exported.push_back(Render(dir.File("export.pdf"), p, dir.File("export")));
  }

  // Prints in a mode; answers the sheets of the document the queue got.
  std::vector<Grey> Print(report::TfrxPrintMode mode, int sheet, int sheets) {
    report::TfrxPrintOptions& o = *b.Report().PrintOptions();
    o.ShowDialog = false;
    o.Printer = PrivatePrintServer::kQueue;
    o.PrintMode = mode;
    o.PrintOnSheet = sheet;
    EXPECT_TRUE(b.Report().Print());
    EXPECT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
    auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
    std::vector<Grey> printed;
    if (!printer || printer->LastJobs().empty()) {
      ADD_FAILURE() << "nothing was printed";
      return printed;
    }
    support::WriteFile(dir.File("sent.pdf"), server_->SpooledDocument(printer->LastJobs().back()));
    const std::string info = support::CommandOutput("pdfinfo '" + dir.File("sent.pdf") + "' 2>&1");
    EXPECT_NE(info.find("Pages:           " + std::to_string(sheets) + "\n"), std::string::npos) << info;
    for (int p = 1; p <= sheets; ++p) printed.push_back(Render(dir.File("sent.pdf"), p, dir.File("sent")));
    return printed;
  }

  engine_test::EngineScope scope;
  engine_test::ReportBuilder b;
  support::ScratchFolder dir;
  std::vector<Grey> exported;
};

constexpr double kWhole = 1000;  // millimetres: every column of a picture

}  // namespace

TEST_F(PrintedSheet, DefaultModePutsThePaperCornerOnTheSheetCorner) {
  Build({}, 2);
  const std::vector<Grey> printed = Print(report::pmDefault, 0, 2);
  ASSERT_EQ(printed.size(), 2u);
  for (int p = 0; p < 2; ++p)
    ExpectSameBox(DarkBox(exported[p], 0, kWhole), DarkBox(printed[p], 0, kWhole), 1, 1, 0, 0,
                  "default, page " + std::to_string(p + 1));
  // The sheet the queue printed, after its own filters, agrees.
  ExpectSameBox(DarkBox(exported[0], 0, kWhole), DarkBox(Render(server_->OutputFile(), 1, dir.File("out")), 0, kWhole),
                1, 1, 0, 0, "default, as the queue printed it");
}

TEST_F(PrintedSheet, ScaleModeStretchesThePageOverTheSheet) {
  Build({}, 1);
  const std::vector<Grey> printed = Print(report::pmScale, 11, 1);  // an A4 page on an A5 sheet
  ASSERT_EQ(printed.size(), 1u);
  ExpectSameBox(DarkBox(exported[0], 0, kWhole), DarkBox(printed[0], 0, kWhole), 148.0 / 210, 210.0 / 297, 0, 0,
                "scale");
}

TEST_F(PrintedSheet, SplitModeContinuesOnTheNextSheet) {
  // 380 x 297 mm over two upright A4 sheets; the second sheet goes on where
  // the first one's printable width ends, less the 3 mm both repeat: it
  // shows the page from 210 - 4 - 6 - 3 = 197 mm on.
  engine_test::PageSetup wide;
  wide.paperSize = 256;
  wide.paperWidth = 380;
  Build(wide, 1);
  const std::vector<Grey> printed = Print(report::pmSplit, 9, 2);
  ASSERT_EQ(printed.size(), 2u);
  // The box at the left on the first sheet; those at the right on the second.
  ExpectSameBox(DarkBox(exported[0], 0, 150), DarkBox(printed[0], 0, 150), 1, 1, 0, 0, "split, first sheet");
  ExpectSameBox(DarkBox(exported[0], 250, kWhole), DarkBox(printed[1], 250 - 197, kWhole), 1, 1, -197, 0,
                "split, second sheet");
}

TEST_F(PrintedSheet, JoinModePutsThePagesSideBySide) {
  // Two A5 pages on one turned A4 sheet, the second 148 mm to the right.
  engine_test::PageSetup a5;
  a5.paperSize = 11;
  a5.paperWidth = 148;
  a5.paperHeight = 210;
  Build(a5, 2);
  const std::vector<Grey> printed = Print(report::pmJoin, 9, 1);
  ASSERT_EQ(printed.size(), 1u);
  ExpectSameBox(DarkBox(exported[0], 0, kWhole), DarkBox(printed[0], 0, 148), 1, 1, 0, 0, "join, first page");
  ExpectSameBox(DarkBox(exported[1], 0, kWhole), DarkBox(printed[0], 148, kWhole), 1, 1, 148, 0, "join, second page");
}

}  // namespace export_test
