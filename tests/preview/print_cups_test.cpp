// Printing prepared pages through the private print server's PDF queue,
// read back with qpdf, pdfinfo and pdftotext: collated copies, a page split
// over two sheets and two pages joined on one turned sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/print_destinations.h"
#include "platform/rtl/files.h"
#include "preview/vuzPrinter.h"
#include "preview/vuzPrinterPropertiesModel.h"
#include "store_fixture.h"
#include "support/external_tools.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "tests/preview/print_server_suite.h"

namespace preview_test {

namespace {
class PrintingToCups : public PrintServerSuite {
 protected:
  void SetUp() override {
    PrintServerSuite::SetUp();
    if (IsSkipped()) return;
    for (const char* tool : {"qpdf", "pdfinfo", "pdftotext"})
      if (support::FindTool(tool).empty()) GTEST_SKIP() << support::Missing(tool, "qpdf / poppler-utils");
    preview::vuzResetPrinters();
    f.host->printSettings.ShowDialog = false;
    f.host->printSettings.Printer = PrivatePrintServer::kQueue;
  }
  // Pages "PAGE-1".. of a paper size in millimetres; with footers, each
  // page's footer band says "FOOT-1"...
  void Build(int pages, int width, int height, bool footers = false) {
    t.page->SetPaperWidth(width);
    t.page->SetPaperHeight(height);
    t.page->PaperSize = 256;
    TestMemo* foot = nullptr;
    if (footers) {
      foot = new TestMemo(t.footer);
      foot->SetName("FootMemo");
      foot->SetBounds(10, 5, 100, 20);
    }
    f.store->AddPageAction = report::apAdd;
    f.store->AddSourcePage(t.page.get());
    for (int p = 0; p < pages; ++p) {
      t.title->Text = "PAGE-" + std::to_string(p + 1);
      f.store->AddPage(t.page.get());
      f.store->AddObject(t.header);
      if (foot) {
        foot->Text = "FOOT-" + std::to_string(p + 1);
        f.store->AddObject(t.footer);
      }
    }
    f.store->Finish();
  }
  // Prints and answers the PDF the queue wrote.
  std::string PrintAndRead() {
    EXPECT_TRUE(f.store->Print());
    EXPECT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
    const std::string file = server_->OutputFile();
    EXPECT_NE(PrivatePrintServer::Run("qpdf --check " + file + " 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    return file;
  }
  static std::vector<std::string> PageMarks(const std::string& text) {
    std::vector<std::string> marks;
    for (std::size_t pos = text.find("PAGE-"); pos != std::string::npos; pos = text.find("PAGE-", pos + 1))
      marks.push_back(text.substr(pos, 6));
    return marks;
  }

  void ExpectTheErrorNamesTheQueue(const std::string& queue);

  StoreFixture f;
  TemplatePage t;
};
}  // namespace

TEST_F(PrintingToCups, TwoCopiesCollated) {
  Build(2, 210, 297);
  f.host->printSettings.Copies = 2;
  const std::string file = PrintAndRead();
  const std::string info = PrivatePrintServer::Run("pdfinfo " + file + " 2>&1");
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  const std::string text = PrivatePrintServer::Run("pdftotext -layout " + file + " - 2>&1");
  EXPECT_EQ(PageMarks(text), (std::vector<std::string>{"PAGE-1", "PAGE-2", "PAGE-1", "PAGE-2"})) << text;
}

// Uncollated, the printer makes the copies of each page together: the job
// asks for them so, and the printed sheets come 1, 1, 1, 2, 2, 2.
TEST_F(PrintingToCups, ThreeCopiesUncollated) {
  if (server_->JobAttributes(0).empty()) GTEST_SKIP() << support::Missing("ipptool", "cups-ipp-utils");
  Build(2, 210, 297);
  f.host->printSettings.Copies = 3;
  f.host->printSettings.Collate = false;
  const std::string file = PrintAndRead();
  auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(printer->LastJobs().size(), 1u);
  const std::string job = server_->JobAttributes(printer->LastJobs()[0]);
  EXPECT_TRUE(std::regex_search(job, std::regex(R"(\bcopies \(integer\) = 3\b)"))) << job;
  EXPECT_TRUE(std::regex_search(job, std::regex(R"(\bcollate \(boolean\) = false\b)"))) << job;
  const std::string text = PrivatePrintServer::Run("pdftotext -layout " + file + " - 2>&1");
  EXPECT_EQ(PageMarks(text), (std::vector<std::string>{"PAGE-1", "PAGE-1", "PAGE-1", "PAGE-2", "PAGE-2", "PAGE-2"}))
      << text;
  // The next print asks for collated copies again.
  f.host->printSettings.Collate = true;
  f.host->printSettings.Copies = 1;
  PrintAndRead();
  ASSERT_EQ(printer->LastJobs().size(), 1u);
  EXPECT_TRUE(std::regex_search(server_->JobAttributes(printer->LastJobs()[0]),
                                std::regex(R"(\bcollate \(boolean\) = true\b)")));
}

TEST_F(PrintingToCups, SplitModeTwoSheetsForAWidePage) {
  Build(1, 380, 297);
  f.host->printSettings.PrintMode = 1;
  f.host->printSettings.PrintOnSheet = 9;
  const std::string file = PrintAndRead();
  const std::string info = PrivatePrintServer::Run("pdfinfo " + file + " 2>&1");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +595\\.\\d* x 841\\.\\d* pts"))) << info;
}

TEST_F(PrintingToCups, JoinModeTwoPagesOnOneTurnedSheet) {
  Build(2, 148, 210);
  f.host->printSettings.PrintMode = 2;
  f.host->printSettings.PrintOnSheet = 9;
  const std::string file = PrintAndRead();
  const std::string info = PrivatePrintServer::Run("pdfinfo " + file + " 2>&1");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  // The document sent was one turned sheet (the queue fits it to its A4).
  auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
  ASSERT_NE(printer, nullptr);
  ASSERT_FALSE(printer->LastJobs().empty());
  const std::string sent = server_->SpooledDocument(printer->LastJobs().back());
  EXPECT_TRUE(std::regex_search(sent, std::regex("/MediaBox \\[ *0 0 841\\.\\d* 595\\."))) << sent.substr(0, 400);
  // Side by side: both marks on one line of the laid-out text.
  const std::string text = PrivatePrintServer::Run("pdftotext -layout " + file + " - 2>&1");
  EXPECT_TRUE(std::regex_search(text, std::regex("PAGE-1 +PAGE-2"))) << text;
}

// A4 pages joined onto A5 sheets: each page goes on a sheet of its own,
// shrunk to it, so its footer is on the paper the queue was sent (they
// printed at full size, the footer band 265 mm down an A5 sheet of 210).
TEST_F(PrintingToCups, JoinModeShrinksAPageLargerThanTheSheet) {
  Build(3, 210, 297, true);
  f.host->printSettings.PrintMode = 2;
  f.host->printSettings.PrintOnSheet = 11;  // A5
  PrintAndRead();
  auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
  ASSERT_NE(printer, nullptr);
  ASSERT_FALSE(printer->LastJobs().empty());
  support::ScratchFolder folder;
  const std::string sent = folder.File("sent.pdf");
  ASSERT_TRUE(support::WriteFile(sent, server_->SpooledDocument(printer->LastJobs().back())));
  const std::string info = PrivatePrintServer::Run("pdfinfo " + sent + " 2>&1");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +419\\.\\d* x 595\\.\\d* pts"))) << info;
  // Every word's box, page by page, as poppler lays the sheets out.
  const std::string boxes = PrivatePrintServer::Run("pdftotext -bbox " + sent + " - 2>&1");
  const std::regex pageRe(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex wordRe(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  double width = 0, height = 0;
  std::vector<std::string> feet;
  std::istringstream lines(boxes);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, pageRe)) {
      width = std::stod(m[1]);
      height = std::stod(m[2]);
    } else if (std::regex_search(line, m, wordRe)) {
      SCOPED_TRACE(line);
      EXPECT_GE(std::stod(m[1]), 0);
      EXPECT_GE(std::stod(m[2]), 0);
      EXPECT_LE(std::stod(m[3]), width);
      EXPECT_LE(std::stod(m[4]), height);
      if (m[5].str().rfind("FOOT-", 0) == 0) feet.push_back(m[5]);
    }
  }
  EXPECT_EQ(feet, (std::vector<std::string>{"FOOT-1", "FOOT-2", "FOOT-3"})) << boxes;
}

// The printer's own paper, chosen in its properties dialog, is the sheet
// the scale mode prints on when the print dialog leaves the sheet to the
// printer.
TEST_F(PrintingToCups, ScaleModeOnThePaperChosenInThePrintersProperties) {
  Build(1, 210, 297);
  auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
  ASSERT_NE(printer, nullptr);
  preview::TfrxPrinterPropertiesModel model(*printer);
  for (preview::TfrxPrinterProperty& p : model.Properties())
    if (p.Keyword == "media")
      p.ItemIndex = static_cast<int>(std::find(p.Items.begin(), p.Items.end(), "A5") - p.Items.begin());
  model.Accept();
  f.host->printSettings.PrintMode = 3;
  f.host->printSettings.PrintOnSheet = 256;
  PrintAndRead();
  ASSERT_FALSE(printer->LastJobs().empty());
  const std::string sent = server_->SpooledDocument(printer->LastJobs().back());
  EXPECT_TRUE(std::regex_search(sent, std::regex("/MediaBox \\[ *0 0 419\\.\\d* 595\\."))) << sent.substr(0, 400);
}

// The queue is removed while the print dialog is open: the print answers
// false, and the report's errors say which queue refused it; the options
// are restored as after any print.
TEST_F(PrintingToCups, AQueueRemovedAfterTheDialogFailsThePrint) {
  ASSERT_TRUE(server_->AddRawQueue("ZarnikGone")) << server_->ErrorLog();
  preview::vuzResetPrinters();
  Build(2, 210, 297);
  f.host->printSettings.Printer = "ZarnikGone";
  f.host->printSettings.ShowDialog = true;
  f.host->printDialog = [&](preview::TfrxPrintSettings& s) {
    EXPECT_EQ(preview::vuzPrinters().GetCurrentPrinter()->Name(), "ZarnikGone");
    server_->RemoveQueue("ZarnikGone");
    s.Copies = 3;
    return true;
  };
  EXPECT_FALSE(f.store->Print());
  ASSERT_EQ(f.host->errors.Count(), 1);
  EXPECT_NE(f.host->errors[0].find("ZarnikGone"), std::string::npos) << f.host->errors[0];
  const auto error = std::find_if(f.host->log.begin(), f.host->log.end(),
                                  [](const std::string& line) { return line.rfind("error: ", 0) == 0; });
  ASSERT_NE(error, f.host->log.end());
  EXPECT_NE(error->find("ZarnikGone"), std::string::npos) << *error;
  EXPECT_EQ(f.host->printSettings.Copies, 1);
  EXPECT_NE(std::find(f.host->log.begin(), f.host->log.end(), "after-print-report"), f.host->log.end());
}

// Printing into a file with 3 uncollated copies of 2 pages writes one copy
// of each page (collated copies write all 6 pages).
TEST_F(PrintingToCups, PrintToFileKeepsUncollatedCopies) {
  Build(2, 210, 297);
  support::ScratchFolder folder;
  f.host->printSettings.OutputFile = folder.File("out.prn");
  f.host->printSettings.Copies = 3;
  f.host->printSettings.Collate = false;
  EXPECT_TRUE(f.store->Print());
  const std::string text = PrivatePrintServer::Run("pdftotext -layout " + folder.File("out.prn") + " - 2>&1");
  EXPECT_EQ(PageMarks(text), (std::vector<std::string>{"PAGE-1", "PAGE-1", "PAGE-1", "PAGE-2", "PAGE-2", "PAGE-2"}))
      << text;
}

// A Letter page printed into a file comes out 612.24 x 790.8 pt (216 x 279
// mm, rounded), which readers do not take for Letter (612 x 792 pt).
TEST_F(PrintingToCups, ALetterPageIsLetterSizedInTheFile) {
  t.page->PaperSize = 1;
  t.page->SetPaperWidth(215.9L);
  t.page->SetPaperHeight(279.4L);
  f.store->AddPageAction = report::apAdd;
  f.store->AddSourcePage(t.page.get());
  f.store->AddPage(t.page.get());
  f.store->AddObject(t.header);
  f.store->Finish();
  support::ScratchFolder folder;
  f.host->printSettings.OutputFile = folder.File("letter.prn");
  EXPECT_TRUE(f.store->Print());
  const std::string info = PrivatePrintServer::Run("pdfinfo " + folder.File("letter.prn") + " 2>&1");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Page size: +([0-9.]+) x ([0-9.]+) pts)"))) << info;
  EXPECT_NEAR(std::stod(m[1]), 612, 0.5) << info;
  EXPECT_NEAR(std::stod(m[2]), 792, 0.5) << info;
}

// A prepared page whose paper no printer can take (a size typed before the
// page settings refused it, or carried by a prepared report file): the
// print goes on, every page reaches the queue, and the job asks for no
// custom paper of a negative, zero or endless size. A size above the
// largest paper is printed on the largest; one that is no size at all is
// printed on the default paper.
TEST_F(PrintingToCups, APageOfAnUnusablePaperSizeDoesNotStopThePrint) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double inf = std::numeric_limits<long double>::infinity();
  const struct {
    long double width, height;
    double widthPt, heightPt;  // the sheet sent
  } cases[] = {{210, 1e40L, 595.3, 14400},  {210, nan, 595.3, 841.9},   {210, -10, 595.3, 841.9},
               {210, 0, 595.3, 841.9},      {210, inf, 595.3, 841.9},   {210, -1e40L, 595.3, 841.9},
               {210, 1e-50L, 595.3, 841.9}, {-0.0L, 100, 595.3, 283.5}, {1e40L, 1e40L, 14400, 14400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<double>(c.width)) + " x " + std::to_string(static_cast<double>(c.height)));
    StoreFixture g;
    TemplatePage tp;
    g.host->printSettings.ShowDialog = false;
    g.host->printSettings.Printer = PrivatePrintServer::kQueue;
    g.store->AddPageAction = report::apAdd;
    tp.page->PaperSize = 256;
    tp.page->SetPaperWidth(c.width);
    tp.page->SetPaperHeight(c.height);
    g.store->AddSourcePage(tp.page.get());
    for (const char* mark : {"PAGE-1", "PAGE-2"}) {
      tp.title->Text = mark;
      g.store->AddPage(tp.page.get());
      g.store->AddObject(tp.header);
    }
    g.store->Finish();
    EXPECT_TRUE(g.store->Print());
    EXPECT_EQ(g.host->errors.Count(), 0);
    for (const std::string& line : g.host->log) EXPECT_EQ(line.find("message:"), std::string::npos) << line;
    auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
    ASSERT_NE(printer, nullptr);
    ASSERT_FALSE(printer->LastJobs().empty());
    ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
    std::string attributes;
    for (int job : printer->LastJobs()) attributes += server_->JobAttributes(job);
    EXPECT_FALSE(std::regex_search(attributes, std::regex(R"(custom_[^ ]*(-|nan|inf|x0mm))", std::regex::icase)))
        << attributes;
    const std::string text = PrivatePrintServer::Run("pdftotext -layout " + server_->OutputFile() + " - 2>&1");
    EXPECT_EQ(PageMarks(text), (std::vector<std::string>{"PAGE-1", "PAGE-2"})) << text;
    // The sheet sent (the queue then fits it to its own paper).
    const std::string sent = server_->SpooledDocument(printer->LastJobs().front());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sent, m, std::regex(R"(/MediaBox \[ *0 0 ([0-9.]+) ([0-9.]+))")))
        << sent.substr(0, 400);
    EXPECT_NEAR(std::stod(m[1]), c.widthPt, 1);
    EXPECT_NEAR(std::stod(m[2]), c.heightPt, 1);
  }
}

// A queue named "Büro" is listed as "B?ro" and printing on it only says
// "Printer selected is not valid".
TEST_F(PrintingToCups, AQueueNamedOutside1251CanPrint) {
  ASSERT_TRUE(server_->AddRawQueue("Büro")) << server_->ErrorLog();
  preview::vuzResetPrinters();
  Build(1, 210, 297);
  bool listed = false;
  for (int i = 0; i < preview::vuzPrinters().Count(); ++i) {
    preview::TfrxCustomPrinter* p = preview::vuzPrinters().GetItem(i);
    if (p->Name() == "ZarnikPDF") continue;
    listed = true;
    EXPECT_EQ(p->Name().find('?'), std::string::npos) << p->Name();
    preview::vuzPrinters().SetPrinterIndex(i);
    EXPECT_TRUE(p->Initialized()) << p->Name();
    f.host->printSettings.Printer = p->Name();
  }
  EXPECT_TRUE(listed);
  f.host->log.clear();
  EXPECT_TRUE(f.store->Print());
  EXPECT_EQ(std::count(f.host->log.begin(), f.host->log.end(), "message: Printer selected is not valid"), 0);
  server_->RemoveQueue("Büro");
}

// A queue named with characters 1251 lacks, removed while the print dialog
// is open: the report's error names it whole. The error keeps the name as
// the printer list does, so a message box (which gives the kept bytes
// back) shows "Büro", where it showed "B?ro".
void PrintingToCups::ExpectTheErrorNamesTheQueue(const std::string& queue) {
  ASSERT_TRUE(server_->AddRawQueue(queue)) << server_->ErrorLog();
  preview::vuzResetPrinters();
  Build(1, 210, 297);
  f.host->printSettings.Printer = preview::vuzPrinterNameOfQueue(queue);
  f.host->printSettings.ShowDialog = true;
  f.host->printDialog = [&](preview::TfrxPrintSettings&) {
    EXPECT_EQ(preview::vuzQueueOfPrinterName(preview::vuzPrinters().GetCurrentPrinter()->Name()), queue);
    server_->RemoveQueue(queue);
    return true;
  };
  EXPECT_FALSE(f.store->Print());
  ASSERT_EQ(f.host->errors.Count(), 1);
  const std::string shown = rtl::NativeText(f.host->errors[0]);
  EXPECT_NE(shown.find("\"" + queue + "\""), std::string::npos) << shown;
  EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
}

TEST_F(PrintingToCups, AQueueErrorNamesALatinQueueWhole) { ExpectTheErrorNamesTheQueue("Büro"); }
TEST_F(PrintingToCups, AQueueErrorNamesAChineseQueueWhole) { ExpectTheErrorNamesTheQueue("打印机"); }

}  // namespace preview_test
