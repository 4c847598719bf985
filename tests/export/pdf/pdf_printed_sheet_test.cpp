// The printed sheet against the PDF export of the same prepared pages, in
// each print mode, on the private print server's queue, whose papers have
// unprintable margins (A4: 4 mm left, 5 mm top, 6 mm right, 5 mm bottom).
// Both files are read with poppler's pdftotext -bbox: every word of a sheet
// lies where the export puts it on its page, moved by the place of the page
// on the sheet (scaled in scale mode), within 0.5 mm. The margins are the
// device's business: the paper's corner is the sheet's corner.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "export/pdf/vuzExportPDF.h"
#include "pdf_fixture.h"
#include "platform/print/print_destinations.h"
#include "platform/rtl/streams.h"
#include "preview/vuzPrinter.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassReport.h"
#include "tests/preview/print_server_suite.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kTolerance = 0.5 * kPointsPerMm;

// A word's top-left corner on its page, in points from the page's top-left.
struct Placed {
  int page = 0;
  double x = 0, y = 0;
};

// Every word of a PDF, by its text (each word of these reports is unique on
// its page), with the page sizes in points.
struct Words {
  std::multimap<std::string, Placed> at;
  std::vector<std::pair<double, double>> pages;
};

Words ReadWords(const std::string& pdf) {
  Words words;
  const std::string html = support::CommandOutput("pdftotext -bbox '" + pdf + "' - 2>&1");
  const std::regex page(R"(<page width="([\d.]+)" height="([\d.]+)">)");
  const std::regex word(R"(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)");
  std::size_t pos = 0;
  for (;;) {
    std::smatch p;
    const std::string rest = html.substr(pos);
    if (!std::regex_search(rest, p, page)) break;
    words.pages.emplace_back(std::stod(p[1]), std::stod(p[2]));
    const std::size_t start = pos + static_cast<std::size_t>(p.position(0) + p.length(0));
    const std::size_t end = html.find("</page>", start);
    const std::string body = html.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), word); it != std::sregex_iterator(); ++it)
      words.at.emplace((*it)[3].str(),
                       Placed{static_cast<int>(words.pages.size()) - 1, std::stod((*it)[1]), std::stod((*it)[2])});
    if (end == std::string::npos) break;
    pos = end;
  }
  return words;
}

class PrintedSheet : public preview_test::PrintServerSuite {
 protected:
  void SetUp() override {
    PrintServerSuite::SetUp();
    if (IsSkipped()) return;
    for (const char* tool : {"pdftotext", "pdfinfo"})
      if (support::FindTool(tool).empty()) GTEST_SKIP() << support::Missing(tool, "poppler-utils");
    preview::vuzResetPrinters();
  }

  // Pages of words spread over the page: near the top-left margin corner,
  // across the top, in the middle and in the page footer at the right.
  void Build(const engine_test::PageSetup& setup, int pages) {
    const long double width = (setup.paperWidth - setup.leftMargin - setup.rightMargin) * report::fr01cm;
    report::TfrxReportPage* page = b.AddPage(setup);
    std::vector<engine_test::TableDataSet::Row> rows;
    for (int i = 1; i <= pages; ++i) rows.push_back({rtl::Variant(i)});
    auto& data = b.AddDataSet("Rows", {"N"}, rows);
    auto* band = b.AddDataBand(page, 0, 200, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 0, 0, 150, 20, "Alfa[Rows.\"N\"]");
    b.AddMemo(band, width - 150, 0, 150, 20, "Bravo[Rows.\"N\"]");
    b.AddMemo(band, width / 2, 120, 150, 20, "Charlie[Rows.\"N\"]");
    auto* footer = b.AddBand<report::TfrxPageFooter>(page, 400, 24);
    b.AddMemo(footer, width - 150, 0, 150, 20, "Delta[Page#]");
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    ASSERT_EQ(b.Store().GetCount(), pages);
    report::TfrxPDFExport filter;
    FixFilter(filter);
    filter.FileName = dir.File("export.pdf");
    ASSERT_TRUE(b.Report().Export(&filter));
    exported = ReadWords(dir.File("export.pdf"));
    ASSERT_EQ(exported.pages.size(), static_cast<std::size_t>(pages));
  }

  // Prints in a mode and answers the words of the document the queue got.
  Words Print(report::TfrxPrintMode mode, int sheet) {
    report::TfrxPrintOptions& o = *b.Report().PrintOptions();
    o.ShowDialog = false;
    o.Printer = PrivatePrintServer::kQueue;
    o.PrintMode = mode;
    o.PrintOnSheet = sheet;
    EXPECT_TRUE(b.Report().Print());
    EXPECT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
    auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
    if (!printer || printer->LastJobs().empty()) {
      ADD_FAILURE() << "nothing was printed";
      return {};
    }
    support::WriteFile(dir.File("sent.pdf"), server_->SpooledDocument(printer->LastJobs().back()));
    return ReadWords(dir.File("sent.pdf"));
  }

  // Each word of the export's page `page` is on the printed sheet `sheet`
  // at (x, y) x scale + shift, in points.
  void ExpectPlaced(const Words& printed, int page, int sheet, double scaleX, double scaleY, double shiftX,
                    double shiftY, const std::string& mode) {
    int found = 0;
    for (const auto& [text, e] : exported.at) {
      if (e.page != page) continue;
      const double x = e.x * scaleX + shiftX, y = e.y * scaleY + shiftY;
      bool placed = false;
      std::string seen;
      const auto range = printed.at.equal_range(text);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second.page != sheet) continue;
        seen += " (" + std::to_string(it->second.x) + ", " + std::to_string(it->second.y) + ")";
        placed = placed || (std::fabs(it->second.x - x) <= kTolerance && std::fabs(it->second.y - y) <= kTolerance);
      }
      if (placed) ++found;
      if (!seen.empty())
        EXPECT_TRUE(placed) << mode << ": " << text << " on sheet " << sheet << " expected at (" << x << ", " << y
                            << "), printed at" << seen;
    }
    EXPECT_GT(found, 0) << mode << ": no word of page " << page << " on sheet " << sheet;
  }

  engine_test::EngineScope scope;
  engine_test::ReportBuilder b;
  support::ScratchFolder dir;
  Words exported;
};

}  // namespace

TEST_F(PrintedSheet, DefaultModePutsThePaperCornerOnTheSheetCorner) {
  Build({}, 2);
  const Words printed = Print(report::pmDefault, 0);
  ASSERT_EQ(printed.pages.size(), 2u);
  for (int page = 0; page < 2; ++page) ExpectPlaced(printed, page, page, 1, 1, 0, 0, "default");
  // Every word of both pages reached the sheets.
  EXPECT_EQ(printed.at.size(), exported.at.size());
  // The sheet the queue printed (after its own filters) agrees.
  ExpectPlaced(ReadWords(server_->OutputFile()), 0, 0, 1, 1, 0, 0, "default, as the queue printed it");
}

TEST_F(PrintedSheet, ScaleModeStretchesThePageOverTheSheet) {
  Build({}, 1);
  const Words printed = Print(report::pmScale, 11);  // A4 pages on A5 sheets
  ASSERT_EQ(printed.pages.size(), 1u);
  ExpectPlaced(printed, 0, 0, 148.0 / 210, 210.0 / 297, 0, 0, "scale");
}

TEST_F(PrintedSheet, SplitModeContinuesOnTheNextSheet) {
  // 380 x 297 mm over two upright A4 sheets; the second sheet goes on where
  // the first one's printable width ends, less the 3 mm both repeat.
  engine_test::PageSetup wide;
  wide.paperSize = 256;
  wide.paperWidth = 380;
  Build(wide, 1);
  const Words printed = Print(report::pmSplit, 9);
  ASSERT_EQ(printed.pages.size(), 2u);
  ExpectPlaced(printed, 0, 0, 1, 1, 0, 0, "split, first sheet");
  ExpectPlaced(printed, 0, 1, 1, 1, -(210 - 4 - 6 - 3) * kPointsPerMm, 0, "split, second sheet");
}

TEST_F(PrintedSheet, JoinModePutsThePagesSideBySide) {
  // Two A5 pages on one turned A4 sheet, the second 148 mm to the right.
  engine_test::PageSetup a5;
  a5.paperSize = 11;
  a5.paperWidth = 148;
  a5.paperHeight = 210;
  Build(a5, 2);
  const Words printed = Print(report::pmJoin, 9);
  ASSERT_EQ(printed.pages.size(), 1u);
  ExpectPlaced(printed, 0, 0, 1, 1, 0, 0, "join, first page");
  ExpectPlaced(printed, 1, 0, 1, 1, 148 * kPointsPerMm, 0, "join, second page");
}

}  // namespace export_test
