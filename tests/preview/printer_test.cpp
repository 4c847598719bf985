/*
 * Tests of the printer layer at three levels. With no reachable print server, the virtual printer
 * is the only and current printer. Pure mappings turn tray keywords into bin numbers and duplex
 * numbers into IPP sides. Against a private print server whose default queue writes PDF, the tests
 * check printer lists, jobs, properties dialogs and layout. Jobs are inspected with pdfinfo, qpdf,
 * pdftotext and ipptool, and a test is skipped when its tool is absent. Every fixture calls
 * vuzResetPrinters after changing the server, so the global printer list is rebuilt against it.
 * Handlers and hooks set by a test are cleared again before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/print/print_destinations.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "preview/vuzPageSettingsModel.h"
#include "preview/vuzPrintDialogModel.h"
#include "preview/vuzPrinter.h"
#include "preview/vuzPrinterDefaults.h"
#include "preview/vuzPrinterPropertiesModel.h"
#include "report/vuzClassPage.h"
#include "support/external_tools.h"
#include "support/scratch_folder.h"
#include "tests/platform/print/private_print_server.h"

using namespace preview;
using rtl::operator""_cp;

using support::ScratchFolder;

namespace {

// The whole points of pdfinfo's "Page size: 595.276 x 841.89 pts" line as
// "595 x 841", or "" when the line is missing. (Read with sscanf: gcc 12
// warns falsely inside std::regex in the sanitizer build.)
std::string PdfPageSizePoints(const std::string& info) {
  const std::size_t at = info.find("Page size:");
  double width = 0, height = 0;
  // sscanf scans from the "Page size:" match, so the prefix must be present and both numbers must
  // convert. A partial line gives "" rather than a half-read size.
  if (at == std::string::npos || std::sscanf(info.c_str() + at, "Page size: %lf x %lf pts", &width, &height) != 2)
    return "";
  // The sizes are truncated, not rounded: 595.276 x 841.89 gives "595 x 841", and A5's 419.53 x
  // 595.28 gives "419 x 595".
  return std::to_string(int(width)) + " x " + std::to_string(int(height));
}

// No server at all: the program works with the virtual printer.
class NoPrinters : public ::testing::Test {
 protected:
  void SetUp() override {
    // A socket path that cannot exist makes every server query fail, which leaves only the virtual
    // printer. vuzResetPrinters must come after SetServer, or the list would still hold what the
    // previous server offered.
    print::SetServer("/nonexistent-zarnik/cups.sock");
    vuzResetPrinters();
  }
  void TearDown() override {
    // The list built on the dead server is dropped before the server setting is emptied again, so
    // the next suite starts from a fresh list.
    vuzResetPrinters();
    print::SetServer("");
  }
};

TEST_F(NoPrinters, TheVirtualPrinterIsTheOnlyAndCurrentOne) {
  TfrxPrinters& list = vuzPrinters();
  EXPECT_FALSE(list.HasPhysicalPrinters());
  // Count includes the virtual printer while Printers() holds only physical queues, hence 1
  // against empty.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.Printers().empty());
  EXPECT_EQ(list.PrinterIndex(), 0);
  TfrxCustomPrinter* p = list.GetCurrentPrinter();
  ASSERT_NE(dynamic_cast<TfrxVirtualPrinter*>(p), nullptr);
  EXPECT_EQ(p->Name(), "Виртуальный"_cp);
  EXPECT_EQ(p->Port(), "");
  EXPECT_EQ(p->DPIX(), 600);
  EXPECT_EQ(p->DPIY(), 600);
  EXPECT_EQ(p->DefPaper(), 9);
  EXPECT_EQ(p->DefPaperWidth(), 210);
  EXPECT_EQ(p->DefPaperHeight(), 297);
  EXPECT_EQ(p->Bin(), -1);
  EXPECT_EQ(p->Duplex(), -1);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  // The name lookup ignores case, so the lower-case spelling still finds index 0.
  EXPECT_EQ(list.IndexOf("виртуальный"_cp), 0);
}

TEST_F(NoPrinters, VirtualPrinterPapersAndLookups) {
  TfrxCustomPrinter* p = vuzPrinters().GetCurrentPrinter();
  // 67 entries: index 0 is the custom size 256, and indices 1 to 66 carry numbers from 1 to 68, so
  // two paper numbers are left out of the table.
  ASSERT_EQ(p->Papers().Count(), 67);
  EXPECT_EQ(p->Papers().Name(0), "Пользовательский"_cp);
  EXPECT_EQ(p->Papers().Number(0), 256);
  for (int i = 1; i < 67; ++i) EXPECT_EQ(p->Papers().Name(i), "") << i;
  EXPECT_EQ(p->Papers().Number(1), 1);
  EXPECT_EQ(p->Papers().Number(66), 68);
  EXPECT_EQ(p->PaperIndex(9), 9);
  // Paper number 48 is one of those left out, so it has no index.
  EXPECT_EQ(p->PaperIndex(48), -1);
  ASSERT_EQ(p->Bins().Count(), 1);
  EXPECT_EQ(p->Bins().Name(0), "По умолчанию"_cp);
  // Any unknown tray name, like the default bin's own name, resolves to bin 7.
  EXPECT_EQ(p->BinNameToNumber("Tray 9"), 7);
  EXPECT_EQ(p->BinNameToNumber("по умолчанию"_cp), 7);
  // Only index 0 has a name, so "A4" matches nothing named and resolves to the custom paper 256.
  EXPECT_EQ(p->PaperNameToNumber("A4"), 256);
  EXPECT_EQ(p->BinIndex(7), 0);
  EXPECT_EQ(p->BinIndex(15), -1);
}

TEST_F(NoPrinters, VirtualPrinterPageLayout) {
  TfrxCustomPrinter* p = vuzPrinters().GetCurrentPrinter();
  struct Case {
    int paper;
    long double w, h;
    TPrinterOrientation o;
    int paperAfter;
    long double wAfter, hAfter;
  };
  // A listed paper ignores the given size: 9 gives 210x297, swapped to 297x210 in landscape, and
  // 11 ignores 1x1 to give 148x210. The custom paper 256 keeps 100x150 as given, even in
  // landscape. The unlisted 48 becomes 256 with its own 120x80.
  for (const Case& c : {Case{9, 0, 0, poPortrait, 9, 210, 297}, Case{9, 0, 0, poLandscape, 9, 297, 210},
                        Case{11, 1, 1, poPortrait, 11, 148, 210}, Case{256, 100, 150, poLandscape, 256, 100, 150},
                        Case{48, 120, 80, poPortrait, 256, 120, 80}}) {
    p->SetViewParams(c.paper, c.w, c.h, c.o);
    EXPECT_EQ(p->Paper(), c.paperAfter) << c.paper;
    EXPECT_EQ(p->PaperWidth(), c.wAfter) << c.paper;
    EXPECT_EQ(p->PaperHeight(), c.hAfter) << c.paper;
    EXPECT_EQ(p->Orientation(), c.o) << c.paper;
    // The virtual printer reports a 5 mm margin on every side, whatever the paper.
    for (long double m : {p->LeftMargin(), p->TopMargin(), p->RightMargin(), p->BottomMargin()}) EXPECT_EQ(m, 5);
  }
  p->SetPrintParams(9, 0, 0, poPortrait, 15, 0, 1);
  // The bin is stored as given, even though BinIndex(15) is -1 on this printer.
  EXPECT_EQ(p->Bin(), 15);
  // Printing on the virtual printer does nothing and raises nothing.
  p->BeginDoc();
  p->BeginPage();
  p->EndPage();
  p->EndDoc();
}

TEST(TrayNumbers, KeywordsGiveStableBinNumbers) {
  struct Case {
    const char* keyword;
    int position, bin;
  };
  // Named trays get fixed bins whatever their position: "auto" is 7 and "top" is 1. "tray-N" gives
  // 256+N, so "tray-12" is 268. Anything else, a malformed or overlong tray number included, gives
  // 512 plus its position: "tray-x" at 4 is 516 and "photo" at 6 is 518.
  for (const Case c :
       {Case{"auto", 3, 7}, Case{"top", 0, 1}, Case{"main", 0, 1}, Case{"bottom", 5, 2}, Case{"middle", 0, 3},
        Case{"manual", 9, 4}, Case{"envelope", 0, 5}, Case{"large-capacity", 0, 11}, Case{"tray-1", 2, 257},
        Case{"tray-12", 0, 268}, Case{"tray-x", 4, 516}, Case{"tray-", 1, 513}, Case{"tray-99999999", 1, 513},
        Case{"photo", 6, 518}})
    EXPECT_EQ(vuzBinOfTray(c.keyword, c.position), c.bin) << c.keyword;
}

TEST(DuplexNumbers, WindowsNumbersBecomeSides) {
  EXPECT_EQ(TfrxPrinter::SidesOfDuplex(DMDUP_SIMPLEX), print::kOneSided);
  EXPECT_EQ(TfrxPrinter::SidesOfDuplex(DMDUP_VERTICAL), print::kTwoSidedLongEdge);
  EXPECT_EQ(TfrxPrinter::SidesOfDuplex(DMDUP_HORIZONTAL), print::kTwoSidedShortEdge);
  // 0 is none of the three duplex values and falls back to one-sided.
  EXPECT_EQ(TfrxPrinter::SidesOfDuplex(0), print::kOneSided);
}

// A private print server with the PDF queue.
class SystemPrinter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One server serves the whole suite. It is installed only when it could start, and SetUp then
    // skips each test with the server's reason.
    server_ = new PrivatePrintServer;
    if (server_->Available()) print::SetServer(server_->Server());
  }
  static void TearDownTestSuite() {
    // The list is reset while the server still exists, and only then is the server setting cleared
    // and the server deleted.
    vuzResetPrinters();
    print::SetServer("");
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->Available()) GTEST_SKIP() << server_->Reason();
    // Each test starts from a list re-read from the server, so a current printer or queue added by
    // an earlier test does not carry over.
    vuzResetPrinters();
  }
  TfrxPrinter& Current() {
    auto* p = dynamic_cast<TfrxPrinter*>(vuzPrinters().GetCurrentPrinter());
    EXPECT_NE(p, nullptr);
    return *p;
  }
  // Two pages, each with its number and a Russian line.
  static void PrintTwoPages(TfrxCustomPrinter& p) {
    p.BeginDoc();
    for (int page = 1; page <= 2; ++page) {
      p.BeginPage();
      gfx::TCanvas& c = p.Canvas();
      c.Font().SetName("Arial");
      c.Font().SetSize(14);
      // Each page gets a Russian line through the wide-text call and an ASCII "PAGE-n" marker. The
      // collation check searches the extracted text for those markers.
      c.TextOutW(300, 300, page == 1 ? u"Страница один" : u"Страница два");
      c.TextOut(300, 500, "PAGE-" + std::to_string(page));
      p.EndPage();
    }
    p.EndDoc();
  }
  static PrivatePrintServer* server_;
};
// The pointer stays null until SetUpTestSuite creates the server.
PrivatePrintServer* SystemPrinter::server_ = nullptr;

TEST_F(SystemPrinter, TheDefaultQueueIsCurrentWithItsMediaAndTrays) {
  TfrxPrinters& list = vuzPrinters();
  EXPECT_TRUE(list.HasPhysicalPrinters());
  EXPECT_EQ(list.GetDefaultPrinter(), PrivatePrintServer::kQueue);
  TfrxPrinter& p = Current();
  EXPECT_EQ(p.Name(), PrivatePrintServer::kQueue);
  EXPECT_TRUE(p.Initialized());
  EXPECT_EQ(p.DPIX(), 300);
  EXPECT_EQ(p.DefPaper(), 9);
  EXPECT_EQ(p.PaperWidth(), 210);
  EXPECT_EQ(p.PaperHeight(), 297);
  // The margins come from the queue's own imageable area, unlike the virtual printer's fixed 5.
  EXPECT_EQ(p.LeftMargin(), 4);
  EXPECT_EQ(p.BottomMargin(), 5);
  EXPECT_NE(p.PaperIndex(11), -1);  // A5
  EXPECT_NE(p.PaperIndex(1), -1);   // Letter
  EXPECT_EQ(p.Papers().Number(0), 256);
  // A real queue's bin list starts with the automatic bin 7, just as its paper list starts with
  // the custom size 256.
  EXPECT_EQ(p.Bins().Number(0), 7);
  EXPECT_NE(p.BinIndex(DMBIN_MANUAL), -1);
  EXPECT_GE(p.Bins().Count(), 3);

  p.SetViewParams(11, 0, 0, poLandscape);
  // A5 in landscape swaps its 148x210 to 210 wide and 148 high.
  EXPECT_EQ(p.PaperWidth(), 210);
  EXPECT_EQ(p.PaperHeight(), 148);
  p.SetViewParams(256, 100, 150, poPortrait);
  EXPECT_EQ(p.Paper(), 256);
  EXPECT_EQ(p.PaperWidth(), 100);
}

// The dialogs list the queue's own paper and tray names (its PPD's texts),
// and what is chosen by name still goes to the job as the IPP keyword.
TEST_F(SystemPrinter, DialogsShowThePrintersNamesAndJobsSendKeywords) {
  TfrxPrinter& p = Current();
  TfrxPageSettingsModel pageSettings(p, duCM);
  TfrxPrintDialogModel printDialog(vuzPrinters());
  // Both models are built on the same printer, so the page-settings papers and the print dialog's
  // sheets show the same queue names.
  const std::vector<AnsiString>& papers = pageSettings.State().Papers;
  const std::vector<AnsiString>& sheets = printDialog.State().Sheets;
  const struct {
    const char* shown;
    int paper;
    const char* keyword;
  } paperCases[] = {
      {"A4", 9, "iso_a4_210x297mm"}, {"A5", 11, "iso_a5_148x210mm"}, {"US Letter", 1, "na_letter_8.5x11in"}};
  for (const auto& c : paperCases) {
    EXPECT_NE(std::find(papers.begin(), papers.end(), c.shown), papers.end()) << c.shown;
    EXPECT_NE(std::find(sheets.begin(), sheets.end(), c.shown), sheets.end()) << c.shown;
    ASSERT_EQ(p.PaperNameToNumber(c.shown), c.paper) << c.shown;
    // SetPrintParams turns the paper number back into the queue's IPP media keyword, which
    // PendingJob shows before any document begins.
    p.SetPrintParams(p.PaperNameToNumber(c.shown), 0, 0, poPortrait, DMBIN_AUTO, dmNone, 1);
    EXPECT_EQ(p.PendingJob().Media, c.keyword) << c.shown;
  }
  const struct {
    const char* shown;
    int bin;
    const char* keyword;
  } trayCases[] = {{"Upper Tray", DMBIN_UPPER, "top"},
                   {"Lower Tray", DMBIN_LOWER, "bottom"},
                   {"Manual Feed", DMBIN_MANUAL, "manual"}};
  for (const auto& c : trayCases) {
    ASSERT_EQ(p.BinNameToNumber(c.shown), c.bin) << c.shown;
    p.SetPrintParams(9, 0, 0, poPortrait, p.BinNameToNumber(c.shown), dmNone, 1);
    EXPECT_EQ(p.PendingJob().Tray, c.keyword) << c.shown;
  }
  // No keyword ("tray-1", "by-pass-tray") among the names.
  for (int i = 0; i < p.Bins().Count(); ++i)
    EXPECT_EQ(p.Bins().Name(i).find('-'), AnsiString::npos) << p.Bins().Name(i);
}

TEST_F(SystemPrinter, DuplexAndBinsOfAJob) {
  TfrxPrinter& p = Current();
  struct Case {
    int bin, duplex;
    int dialogBin, dialogDuplex;  // -1: nothing chosen in the properties dialog
    std::string tray, sides;
  };
  // Bin 7 is automatic and sends no tray, so only the other bins' trays are compared by keyword.
  const std::string manual = p.TrayOfBin(DMBIN_MANUAL);
  ASSERT_EQ(manual, "manual");
  // A dialog bin fills in only where the call asks for the automatic bin 7. In the last case the
  // explicit bin 2 is kept over the dialog's manual tray, while the dialog's simplex still
  // overrides the call's dmHorizontal.
  for (const Case& c :
       {Case{7, dmNone, -1, -1, "", print::kOneSided},
        Case{DMBIN_MANUAL, dmVertical, -1, -1, manual, print::kTwoSidedLongEdge},
        Case{7, dmHorizontal, -1, -1, "", print::kTwoSidedShortEdge}, Case{7, dmSimplex, -1, -1, "", print::kOneSided},
        Case{7, dmNone, DMBIN_MANUAL, DMDUP_VERTICAL, manual, print::kTwoSidedLongEdge},
        Case{2, dmHorizontal, DMBIN_MANUAL, DMDUP_SIMPLEX, p.TrayOfBin(2), print::kOneSided}}) {
    // The hook runs inside PropertiesDlg, within the same loop iteration. Every case sets both
    // values, -1 included, so each case overwrites the previous case's choice.
    p.OnPropertiesDialog = [&](TfrxPrinter&, int& bin, int& duplex) {
      bin = c.dialogBin;
      duplex = c.dialogDuplex;
      return true;
    };
    p.PropertiesDlg();
    p.SetPrintParams(9, 0, 0, poPortrait, c.bin, c.duplex, 3);
    EXPECT_EQ(p.PendingJob().Tray, c.tray) << c.bin << "/" << c.duplex;
    EXPECT_EQ(p.PendingJob().Sides, c.sides) << c.bin << "/" << c.duplex;
    EXPECT_EQ(p.PendingJob().Copies, 3);
  }
  p.SetPrintParams(256, 100, 150, poLandscape, 7, 0, 1);
  // 256 at 100x150 in landscape is sent as a 150 by 100 mm custom media, width first.
  EXPECT_EQ(p.PendingJob().Media, "custom_150x100mm_150x100mm");
  // The end of a document forgets the dialog's choice.
  p.BeginDoc();
  p.EndDoc();
  // A document with no pages still counts as ended, and the dialog's bin and duplex fall back to
  // -1.
  EXPECT_EQ(p.Bin(), -1);
  EXPECT_EQ(p.Duplex(), -1);
}

TEST_F(SystemPrinter, TwoPagesInTwoCopiesArePrintedAsPdf) {
  if (support::FindTool("qpdf").empty()) GTEST_SKIP() << support::Missing("qpdf", "qpdf");
  if (support::FindTool("pdftotext").empty()) GTEST_SKIP() << support::Missing("pdftotext", "poppler-utils");
  TfrxPrinter& p = Current();
  p.Title = "";
  p.Collate = true;
  // Two copies with Collate set make one job of four pages: 1, 2, 1, 2.
  p.SetPrintParams(9, 0, 0, poPortrait, 7, dmNone, 2);
  PrintTwoPages(p);
  ASSERT_EQ(p.LastError(), "");
  ASSERT_EQ(p.LastJobs().size(), 1u);
  ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
  const std::string file = server_->OutputFile();
  EXPECT_NE(PrivatePrintServer::Run("qpdf --check " + file + " 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string info = PrivatePrintServer::Run("pdfinfo " + file + " 2>&1");
  // pdfinfo pads the page count, so the match includes its spaces.
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  EXPECT_EQ(PdfPageSizePoints(info), "595 x 841") << info;
  // With an empty Title, the job carries a fixed default document name, which pdfinfo shows.
  EXPECT_NE(info.find("Rezi Zuzore Document"), std::string::npos) << info;
  // Collated: 1, 2, 1, 2.
  const std::string text = PrivatePrintServer::Run("pdftotext -enc UTF-8 " + file + " - 2>&1");
  std::vector<std::size_t> at;
  // Each search resumes one byte past the last hit, collecting every marker in order.
  for (std::size_t pos = text.find("PAGE-"); pos != std::string::npos; pos = text.find("PAGE-", pos + 1))
    at.push_back(pos);
  ASSERT_EQ(at.size(), 4u) << text;
  EXPECT_EQ(text.substr(at[0], 6), "PAGE-1");
  EXPECT_EQ(text.substr(at[1], 6), "PAGE-2");
  EXPECT_EQ(text.substr(at[2], 6), "PAGE-1");
  EXPECT_EQ(text.substr(at[3], 6), "PAGE-2");
  EXPECT_NE(text.find("Страница один"), std::string::npos) << text;
  EXPECT_NE(text.find("Страница два"), std::string::npos) << text;
  // The Russian lines must survive into the PDF as text and in page order.
  EXPECT_LT(text.find("Страница один"), text.find("Страница два"));
}

TEST_F(SystemPrinter, ATrayChangeBetweenPagesSplitsTheJob) {
  if (support::FindTool("pdfinfo").empty()) GTEST_SKIP() << support::Missing("pdfinfo", "poppler-utils");
  TfrxPrinter& p = Current();
  p.BeginDoc();
  // The third page changes the tray, so the pages already begun with the automatic bin close as
  // one job and the manual page starts a second.
  for (int bin : {DMBIN_AUTO, DMBIN_AUTO, DMBIN_MANUAL}) {
    p.SetPrintParams(9, 0, 0, poPortrait, bin, dmNone, 1);
    p.BeginPage();
    p.Canvas().TextOut(100, 100, "x");
    p.EndPage();
  }
  p.EndDoc();
  ASSERT_EQ(p.LastError(), "");
  EXPECT_EQ(p.LastJobs().size(), 2u);
  ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
  // The last job is the one page from the manual tray.
  const std::string info = PrivatePrintServer::Run("pdfinfo " + server_->OutputFile() + " 2>&1");
  // The queue's output file holds only the last job, the single manual page.
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
}

TEST_F(SystemPrinter, PrintToFileWritesTheSamePdfAndSendsNoJob) {
  if (support::FindTool("pdfinfo").empty()) GTEST_SKIP() << support::Missing("pdfinfo", "poppler-utils");
  ScratchFolder folder;
  TfrxPrinter& p = Current();
  // With FileName set, EndDoc writes the file and submits nothing, so LastJobs stays empty.
  p.FileName = folder.File("out.prn");
  p.Title = "Отчёт"_cp;
  p.SetPrintParams(11, 0, 0, poPortrait, 7, dmNone, 1);
  PrintTwoPages(p);
  // FileName is cleared so that later documents on this printer go to the queue again.
  p.FileName.clear();
  EXPECT_EQ(p.LastError(), "");
  EXPECT_TRUE(p.LastJobs().empty());
  const std::string info = PrivatePrintServer::Run("pdfinfo " + folder.File("out.prn") + " 2>&1");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // Paper 11 is A5, which pdfinfo reports as 419 x 595 points.
  EXPECT_EQ(PdfPageSizePoints(info), "419 x 595") << info;
  EXPECT_NE(info.find("Отчёт"), std::string::npos) << info;
}

TEST_F(SystemPrinter, RawDocumentsReachTheQueueUnchanged) {
  TfrxPrinter& p = Current();
  p.BeginRAWDoc();
  // Raw writes pass CR LF and a form feed through as they are. The document is sent unrendered,
  // even though it begins like a PDF.
  p.WriteRAWDoc("%PDF-not really\r\n");
  p.WriteRAWDoc("second line\f");
  p.EndRAWDoc();
  ASSERT_EQ(p.LastError(), "");
  ASSERT_EQ(p.LastJobs().size(), 1u);
  ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
  EXPECT_EQ(server_->SpooledDocument(p.LastJobs()[0]), "%PDF-not really\r\nsecond line\f");
}

TEST_F(SystemPrinter, AQueueThatVanishedIsAnErrorNotACrash) {
  // The printer is built directly rather than taken from the list, so the queue is looked up only
  // in Init.
  TfrxPrinter gone("NoSuchQueue", "");
  gone.Init();
  EXPECT_FALSE(gone.Initialized());
  // An uninitialized printer still keeps one paper and one bin, so lookups on it have something to
  // return.
  EXPECT_EQ(gone.Papers().Count(), 1);
  EXPECT_EQ(gone.Bins().Count(), 1);
  gone.BeginDoc();
  gone.BeginPage();
  gone.EndPage();
  gone.EndDoc();
  // Printing to a missing queue fails through LastError rather than by throwing.
  EXPECT_NE(gone.LastError(), "");
}

}  // namespace

// New report pages take the current printer's default paper once the
// program has installed the hook.
TEST_F(NoPrinters, ReportPagesTakeThePrintersDefaultPaper) {
  // The hook makes TfrxReportPage::SetDefaults ask the current printer, which in NoPrinters is the
  // virtual one, so A4 at 210x297.
  vuzInstallPrinterDefaults();
  report::TfrxReportPage page(nullptr);
  page.SetPaperSize(11);  // A5, so the defaults show
  page.SetDefaults();
  const TfrxCustomPrinter* p = vuzPrinters().GetCurrentPrinter();
  EXPECT_EQ(page.PaperSize(), p->DefPaper());
  EXPECT_EQ(page.PaperWidth(), p->DefPaperWidth());
  EXPECT_EQ(page.PaperHeight(), p->DefPaperHeight());
  EXPECT_EQ(page.Orientation(), report::poPortrait);
  // The provider is global, so it is removed again before later tests build pages.
  report::vuzSetPrinterDefaultsProvider(nullptr);
}

namespace {

using rtl::operator""_cp;

// A queue whose PPD offers more than the tests' PDF queue: two resolutions,
// colour and grey, a toner saver of its own, and an installable duplexer
// (hardware, no job setting).
constexpr const char* kRichPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ZRICH.PPD"
*Manufacturer: "Zarnik"
*Product: "(Zarnik Rich)"
*ModelName: "Zarnik Rich"
*ShortNickName: "Zarnik Rich"
*NickName: "Zarnik Rich"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "10"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter: "application/vnd.cups-pdf 0 -"
*OpenGroup: InstallableOptions/Installable Options
*OpenUI *Option1/Duplexer: Boolean
*DefaultOption1: False
*Option1 False/Not Installed: ""
*Option1 True/Installed: ""
*CloseUI: *Option1
*CloseGroup: InstallableOptions
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*PageSize A5/A5: ""
*CloseUI: *PageSize
*OpenUI *PageRegion/Page Region: PickOne
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*PageRegion A5/A5: ""
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "11.34 14.17 578.27 827.72"
*ImageableArea A5/A5: "11.34 14.17 408.19 581.1"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595.28 841.89"
*PaperDimension A5/A5: "419.53 595.28"
*OpenUI *Resolution/Resolution: PickOne
*DefaultResolution: 300dpi
*Resolution 300dpi/300 DPI: ""
*Resolution 600dpi/600 DPI: ""
*CloseUI: *Resolution
*OpenUI *ColorModel/Color Mode: PickOne
*DefaultColorModel: RGB
*ColorModel RGB/Color: ""
*ColorModel Gray/Grayscale: ""
*CloseUI: *ColorModel
*OpenUI *TonerSaver/Toner Saving: PickOne
*DefaultTonerSaver: Off
*TonerSaver Off/Off: ""
*TonerSaver On/On: ""
*CloseUI: *TonerSaver
*DefaultFont: Courier
*Font Courier: Standard "(001.004)" Standard ROM
)PPD";

// The line ipptool prints for a job attribute, "" when the job has none.
std::string JobAttribute(const std::string& attributes, const std::string& name) {
  // ipptool indents each job attribute by eight spaces on its own line. The leading newline keeps
  // a name from matching inside a longer one.
  const std::size_t at = attributes.find("\n        " + name + " (");
  if (at == std::string::npos) return "";
  const std::size_t eq = attributes.find(" = ", at);
  const std::size_t end = attributes.find('\n', eq);
  // The value runs from after " = " to the line end: "        sides (keyword) = one-sided" gives
  // "one-sided".
  return eq == std::string::npos ? "" : attributes.substr(eq + 3, end - eq - 3);
}

const TfrxPrinterProperty* PropertyOf(TfrxPrinterPropertiesModel& model, const std::string& keyword) {
  // Returns the model's own entry, or null when the queue offers no setting with that keyword.
  for (const TfrxPrinterProperty& p : model.Properties())
    if (p.Keyword == keyword) return &p;
  return nullptr;
}

// What a user does in the properties dialog: picks an item by its name.
void ChooseItem(TfrxPrinterPropertiesModel& model, const std::string& keyword, const AnsiString& item) {
  for (TfrxPrinterProperty& p : model.Properties())
    if (p.Keyword == keyword) {
      // Items are compared by their shown, translated names, not by keyword.
      const auto at = std::find(p.Items.begin(), p.Items.end(), item);
      // ASSERT and FAIL end only this helper, not the calling test, so callers go on even after a
      // failure here.
      ASSERT_NE(at, p.Items.end()) << keyword << ": " << item;
      p.ItemIndex = static_cast<int>(at - p.Items.begin());
      return;
    }
  FAIL() << "no setting " << keyword;
}

// Names shown for settings and choices: a translated text of the queue
// wins, else ours for the settings every printer knows, else the queue's,
// else the keyword.
TEST(PrinterPropertyNames, CaptionsAndChoices) {
  const struct {
    print::TSetting setting;
    print::TChoice choice;
    AnsiString caption, item;
  } cases[] = {
      {{"sides", "", {}, ""}, {"two-sided-long-edge", ""}, "Двусторонняя печать"_cp, "Переплёт по длинному краю"_cp},
      {{"sides", "Two-Sided", {}, ""}, {"one-sided", "Off"}, "Двусторонняя печать"_cp, "Нет (односторонняя)"_cp},
      {{"print-color-mode", "Color Mode", {}, ""}, {"monochrome", "Grayscale"}, "Цвет"_cp, "Оттенки серого"_cp},
      {{"print-quality", "", {}, ""}, {"5", ""}, "Качество печати"_cp, "Высокое"_cp},
      {{"printer-resolution", "", {}, ""}, {"600x300dpi", ""}, "Разрешение"_cp, "600x300 dpi"},
      {{"media-source", "Media Source", {}, ""}, {"top", "Upper Tray"}, "Источник бумаги"_cp, "Upper Tray"},
      {{"media", "", {}, ""}, {"iso_a5_148x210mm", "A5"}, "Размер бумаги"_cp, "A5"},
      // A PPD translated into Russian keeps its own words.
      {{"sides", "Двусторонняя", {}, ""}, {"one-sided", "Выкл."}, "Двусторонняя"_cp, "Выкл."_cp},
      // Options of the PPD alone: its texts, else the names.
      {{"TonerSaver", "Toner Saving", {}, ""}, {"On", "On"}, "Toner Saving", "On"},
      {{"Finisher", "", {}, ""}, {"Staple", ""}, "Finisher", "Staple"},
  };
  // Known IPP settings get our Russian captions and choices in place of the queue's English text,
  // like "Two-Sided" and "Grayscale". Text that is already Russian is kept as it is. Settings
  // found only in the PPD show their own text, or the bare keyword when it has none. An unnamed
  // resolution reads "600x300 dpi".
  for (const auto& c : cases) {
    EXPECT_EQ(TfrxPrinterPropertiesModel::SettingCaption(c.setting), c.caption) << c.setting.Keyword;
    EXPECT_EQ(TfrxPrinterPropertiesModel::ChoiceName(c.setting, c.choice), c.item) << c.choice.Value;
  }
}

bool Overlap(const gfx::TRect& a, const gfx::TRect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not count as overlapping.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The properties window's places, with 7 pixels a character for the font:
// whatever the settings, no two controls overlap, every control keeps the
// margin inside the window, each caption has its full width left of its
// list, a list fits its widest choice unless that is beyond the limit, and
// OK and Cancel close the window at the bottom right.
TEST(PrinterPropertiesLayout, ControlsNeverOverlapAndKeepTheirRoom) {
  // 7 pixels a byte, so every 1251 character counts 7, "Envelope DL 110 x 220 mm" included, at 24
  // x 7 = 168.
  const TfrxTextWidth width = [](const AnsiString& text) { return 7 * static_cast<int>(text.size()); };
  const auto property = [](const char* caption, std::vector<AnsiString> items) {
    TfrxPrinterProperty p;
    p.Caption = caption;
    p.Items = std::move(items);
    return p;
  };
  const struct {
    const char* name;
    std::vector<TfrxPrinterProperty> properties;
    // Lists share one width: at least 160, or the widest choice plus 36 (168 + 36 = 204 for the
    // long choice), capped at 420 for the 80-character one. This is why "Grey" also gets 204.
    int listWidth;  // what the lists should get
  } cases[] = {
      {"no settings", {}, 0},
      {"short texts", {property("Sides", {"One", "Two"})}, 160},
      {"a long choice",
       {property("Paper", {"A4", "Envelope DL 110 x 220 mm"}), property("Colour", {"Grey"})},
       7 * 24 + 36},
      {"a choice beyond the limit", {property("Paper", {AnsiString(80, 'x')})}, 420},
      {"a long caption and many settings",
       {property("A setting with a long caption of its own", {"On", "Off"}), property("B", {"1"}), property("C", {"1"}),
        property("D", {"1"}), property("E", {"1"}), property("F", {"1"}), property("G", {"1"}), property("H", {"1"}),
        property("I", {"1"}), property("J", {"1"})},
       160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TfrxPrinterPropertiesLayout at = TfrxPrinterPropertiesModel::LayOut(c.properties, width);
    ASSERT_EQ(at.Captions.size(), c.properties.size());
    ASSERT_EQ(at.Lists.size(), c.properties.size());
    std::vector<gfx::TRect> all = at.Captions;
    all.insert(all.end(), at.Lists.begin(), at.Lists.end());
    all.push_back(at.Ok);
    all.push_back(at.Cancel);
    // The "no settings" line appears exactly when there is no setting, and then it joins the
    // overlap checks.
    EXPECT_EQ(at.NoSettings.IsEmpty(), !c.properties.empty());
    if (c.properties.empty()) {
      all.push_back(at.NoSettings);
      EXPECT_EQ(at.NoSettings.Width(), width(TfrxPrinterPropertiesModel::NoSettingsText()));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      const gfx::TRect& r = all[i];
      EXPECT_FALSE(r.IsEmpty()) << i;
      // 12 pixels is the margin kept on all four sides for every control, including the buttons.
      EXPECT_TRUE(r.Left >= 12 && r.Top >= 12 && r.Right <= at.Width - 12 && r.Bottom <= at.Height - 12) << i;
      for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(Overlap(r, all[j])) << i << " and " << j;
    }
    for (std::size_t i = 0; i < c.properties.size(); ++i) {
      EXPECT_EQ(at.Captions[i].Width(), width(c.properties[i].Caption)) << i;
      EXPECT_EQ(at.Lists[i].Width(), c.listWidth) << i;
      // Caption and list share their row.
      EXPECT_TRUE(at.Captions[i].Top >= at.Lists[i].Top && at.Captions[i].Bottom <= at.Lists[i].Bottom) << i;
    }
    EXPECT_EQ(at.Cancel.Right, at.Width - 12);
    EXPECT_EQ(at.Ok.Top, at.Cancel.Top);
    EXPECT_LT(at.Ok.Right, at.Cancel.Left);
    // Cancel sits in the bottom-right corner inside the margin, and OK shares its top to its left.
    EXPECT_EQ(at.Cancel.Bottom, at.Height - 12);
  }
}

}  // namespace

// "Где:" of the print dialog: the queue's device.
TEST_F(SystemPrinter, ThePortIsTheQueuesDevice) {
  EXPECT_EQ(Current().Port(), "file://" + server_->OutputFile());
  TfrxPrintDialogModel dialog(vuzPrinters());
  EXPECT_EQ(dialog.State().Where, TfrxPrintDialogModel::WhereText("file://" + server_->OutputFile()));
}

// The properties dialog lists what the queue offers, in Russian, each at
// the queue's default; nothing chosen leaves the jobs as they were.
TEST_F(SystemPrinter, PropertiesListTheQueuesSettings) {
  TfrxPrinterPropertiesModel model(Current());
  EXPECT_NE(model.Caption().find(PrivatePrintServer::kQueue), AnsiString::npos);
  std::vector<std::string> keywords;
  for (const TfrxPrinterProperty& p : model.Properties()) keywords.push_back(p.Keyword);
  // The default PDF queue offers exactly these four settings, in this order.
  EXPECT_EQ(keywords, (std::vector<std::string>{"media", "media-source", "sides", "print-color-mode"}));
  const TfrxPrinterProperty* media = PropertyOf(model, "media");
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->Caption, "Размер бумаги"_cp);
  // ItemIndex starts at the queue's default, A4.
  EXPECT_EQ(media->Items[static_cast<std::size_t>(media->ItemIndex)], "A4");
  const TfrxPrinterProperty* sides = PropertyOf(model, "sides");
  ASSERT_NE(sides, nullptr);
  EXPECT_EQ(sides->Caption, "Двусторонняя печать"_cp);
  EXPECT_EQ(sides->Items, (std::vector<AnsiString>{"Нет (односторонняя)"_cp, "Переплёт по длинному краю"_cp,
                                                   "Переплёт по короткому краю"_cp}));
  EXPECT_EQ(sides->ItemIndex, 0);
  EXPECT_EQ(PropertyOf(model, "print-color-mode")->Items[1], "Цветная"_cp);
  // Accept with nothing changed sets no bin, no duplex and no colour, so jobs stay as they were.
  model.Accept();
  EXPECT_EQ(Current().Bin(), -1);
  EXPECT_EQ(Current().Duplex(), -1);
  EXPECT_EQ(Current().Chosen("print-color-mode"), "");
}

// What the user picks in the properties dialog reaches the next job: sides
// and tray for that document only, colour for every job after it.
TEST_F(SystemPrinter, ChosenPropertiesReachTheJobs) {
  if (support::FindTool("ipptool").empty()) GTEST_SKIP() << support::Missing("ipptool", "cups-ipp-utils");
  TfrxPrinter& p = Current();
  // The handler is global and replaces the dialog PropertiesDlg would show, so it is cleared right
  // after use.
  vuzPrinterPropertiesHandler() = [](TfrxPrinter& printer) {
    TfrxPrinterPropertiesModel model(printer);
    ChooseItem(model, "sides", "Переплёт по длинному краю"_cp);
    ChooseItem(model, "media-source", "Manual Feed");
    ChooseItem(model, "print-color-mode", "Оттенки серого"_cp);
    model.Accept();
    return true;
  };
  p.PropertiesDlg();
  vuzPrinterPropertiesHandler() = nullptr;
  EXPECT_EQ(p.Duplex(), DMDUP_VERTICAL);
  // The print dialog shows the duplex chosen there.
  TfrxPrintDialogModel dialog(vuzPrinters());
  // The printer's DMDUP_VERTICAL reaches the print dialog as dmVertical.
  dialog.PropertiesChosen(p.Duplex());
  EXPECT_EQ(dialog.State().Duplex, dmVertical);

  // DMBIN_AUTO and dmNone leave room for the dialog's tray and sides to apply.
  p.SetPrintParams(9, 0, 0, poPortrait, DMBIN_AUTO, dmNone, 1);
  PrintTwoPages(p);
  ASSERT_EQ(p.LastError(), "");
  ASSERT_EQ(p.LastJobs().size(), 1u);
  ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
  const std::string first = server_->JobAttributes(p.LastJobs()[0]);
  EXPECT_EQ(JobAttribute(first, "sides"), "two-sided-long-edge") << first;
  EXPECT_EQ(JobAttribute(first, "media-source"), "manual") << first;
  EXPECT_EQ(JobAttribute(first, "print-color-mode"), "monochrome") << first;
  EXPECT_EQ(JobAttribute(first, "media"), "iso_a4_210x297mm") << first;

  p.SetPrintParams(9, 0, 0, poPortrait, DMBIN_AUTO, dmNone, 1);
  PrintTwoPages(p);
  ASSERT_EQ(p.LastJobs().size(), 1u);
  ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
  const std::string second = server_->JobAttributes(p.LastJobs()[0]);
  // The first document's end cleared the sides and tray, but the colour stays chosen for every
  // later job.
  EXPECT_EQ(JobAttribute(second, "sides"), "one-sided") << second;
  EXPECT_EQ(JobAttribute(second, "media-source"), "") << second;
  EXPECT_EQ(JobAttribute(second, "print-color-mode"), "monochrome") << second;
}

// A paper chosen there becomes the printer's paper and goes with raw
// documents, which have no pages of their own to set it.
TEST_F(SystemPrinter, ChosenPaperIsThePrintersAndTheRawJobs) {
  if (support::FindTool("ipptool").empty()) GTEST_SKIP() << support::Missing("ipptool", "cups-ipp-utils");
  TfrxPrinter& p = Current();
  TfrxPrinterPropertiesModel model(p);
  ChooseItem(model, "media", "A5");
  ChooseItem(model, "sides", "Переплёт по короткому краю"_cp);
  model.Accept();
  // Choosing A5 in the dialog sets the printer's paper, 11 with its 148 mm width, right away.
  EXPECT_EQ(p.Paper(), 11);
  EXPECT_EQ(p.PaperWidth(), 148);
  // Shown again, the dialog shows what was chosen.
  TfrxPrinterPropertiesModel again(p);
  const TfrxPrinterProperty* media = PropertyOf(again, "media");
  ASSERT_NE(media, nullptr);
  // A new model on the same printer starts from the printer's current choice, not from the queue's
  // default.
  EXPECT_EQ(media->Items[static_cast<std::size_t>(media->ItemIndex)], "A5");
  // A title naming a file beyond 1251 (kept bytes) names the job as itself.
  p.Title = "Отчёт "_cp + rtl::FromNativeText("B\xC3\xBCro_\xC3\xA9\xF0\x9F\x98\x80");
  // A raw document has no pages to set paper or sides, so the job takes the dialog's A5 and
  // short-edge sides.
  p.BeginRAWDoc();
  p.WriteRAWDoc("text\f");
  p.EndRAWDoc();
  ASSERT_EQ(p.LastError(), "");
  ASSERT_EQ(p.LastJobs().size(), 1u);
  ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
  const std::string job = server_->JobAttributes(p.LastJobs()[0]);
  EXPECT_EQ(JobAttribute(job, "media"), "iso_a5_148x210mm") << job;
  EXPECT_EQ(JobAttribute(job, "sides"), "two-sided-short-edge") << job;
  // The title mixes 1251 text with native bytes. The job name must carry both unchanged.
  EXPECT_EQ(JobAttribute(job, "job-name"), "Отчёт B\xC3\xBCro_\xC3\xA9\xF0\x9F\x98\x80") << job;
}

// A queue's PPD may offer more: resolutions, its own options. They are
// listed beside the IPP ones, sent by their PPD names; installable
// hardware options and the PPD names of IPP settings are not listed twice.
TEST_F(SystemPrinter, ThePpdsOwnOptionsAreOfferedAndSent) {
  if (support::FindTool("ipptool").empty()) GTEST_SKIP() << support::Missing("ipptool", "cups-ipp-utils");
  // The queue is added to the running server, and the list is reset so that it appears.
  ASSERT_TRUE(server_->AddPpdQueue("ZarnikRich", kRichPpd)) << server_->ErrorLog();
  vuzResetPrinters();
  const int at = vuzPrinters().IndexOf("ZarnikRich");
  ASSERT_GE(at, 0);
  vuzPrinters().SetPrinterIndex(at);
  TfrxPrinter& p = Current();
  TfrxPrinterPropertiesModel model(p);
  std::vector<std::string> keywords;
  for (const TfrxPrinterProperty& property : model.Properties()) keywords.push_back(property.Keyword);
  // Installable hardware options are left out. PageSize, PageRegion, Resolution and ColorModel are
  // PPD names of settings already listed under IPP keywords, so none of them is listed a second
  // time.
  for (const char* absent : {"Option1", "PageSize", "PageRegion", "Resolution", "ColorModel", "Duplex"})
    EXPECT_EQ(std::find(keywords.begin(), keywords.end(), absent), keywords.end()) << absent;
  const TfrxPrinterProperty* resolution = PropertyOf(model, "printer-resolution");
  ASSERT_NE(resolution, nullptr);
  EXPECT_EQ(resolution->Caption, "Разрешение"_cp);
  // A resolution offered only by the PPD still gets the Russian caption and "N dpi" names of the
  // IPP setting.
  EXPECT_EQ(resolution->Items, (std::vector<AnsiString>{"300 dpi", "600 dpi"}));
  const TfrxPrinterProperty* toner = PropertyOf(model, "TonerSaver");
  ASSERT_NE(toner, nullptr);
  EXPECT_EQ(toner->Caption, "Toner Saving");
  EXPECT_EQ(toner->Items, (std::vector<AnsiString>{"Off", "On"}));
  ChooseItem(model, "printer-resolution", "600 dpi");
  ChooseItem(model, "TonerSaver", "On");
  model.Accept();
  p.BeginRAWDoc();
  p.WriteRAWDoc("text\f");
  p.EndRAWDoc();
  ASSERT_EQ(p.LastError(), "");
  ASSERT_EQ(p.LastJobs().size(), 1u);
  // The new queue is not the default, so the wait names it.
  ASSERT_TRUE(server_->WaitForJobs(std::chrono::seconds(60), "ZarnikRich")) << server_->ErrorLog();
  const std::string job = server_->JobAttributes(p.LastJobs()[0]);
  // The resolution goes out as its IPP value, while the PPD's own option goes out under its PPD
  // name with its choice keyword.
  EXPECT_EQ(JobAttribute(job, "printer-resolution"), "600dpi") << job;
  EXPECT_EQ(JobAttribute(job, "TonerSaver"), "On") << job;
}
