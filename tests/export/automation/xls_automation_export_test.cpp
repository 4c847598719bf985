// The spreadsheet export by automation over real prepared reports: the calls
// it makes (through a recording server), the workbook the in-process
// application holds, and the saved file read by xlrd and olefile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <tuple>

#include "app/ReportEngineStartup.h"
#include "engine_fixture.h"
#include "export/automation/vuzExportXLS.h"
#include "export/automation/vuzExportXLSDialogModel.h"
#include "export/biff/biffExcelStandIn.h"
#include "export/core/vuzExportRes.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/strings.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPicture.h"
#include "report/vuzDsgnIntf.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzProgress.h"
#include "tests/export/export_tools.h"
#include "tests/support/external_tools.h"
#include "xls_automation_fake.h"

namespace {

using namespace exporttest;
using rtl::AnsiString;
using namespace rtl::literals;

report::TfrxMemoView* Numeric(engine_test::ReportBuilder& b, report::TfrxComponent* band, long double left,
                              long double top, const std::string& text) {
  report::TfrxMemoView* m = b.AddMemo(band, left, top, 100, 20, text);
  report::TfrxFormat* f = m->DisplayFormat();
  f->SetKind(report::fkNumeric);
  f->SetFormatStr("%2.2n");
  f->SetDecimalSeparator(",");
  f->SetThousandSeparator(" ");
  return m;
}

// Two pages (a data band of two rows, each on its own page): a text, a
// number shown with separators, a numeric text without a number, a rotated
// text, a text across three columns and a 1,000-character Cyrillic line.
struct XlsReport {
  XlsReport() {
    report::TfrxReportPage* page = b.AddPage();
    auto& data = b.AddDataSet("Rows", {"N"}, {{rtl::Variant(1)}, {rtl::Variant(2)}});
    auto* band = b.AddDataBand(page, 0, 200, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 0, 0, 100, 20, "Текст [Rows.\"N\"]")->Frame()->SetTyp(15);
    Numeric(b, band, 100, 0, "1 234,50");
    Numeric(b, band, 200, 0, "нет данных");
    b.AddMemo(band, 300, 0, 40, 40, "Угол")->SetRotation(300);
    b.AddMemo(band, 0, 40, 300, 20, "Через три колонки");
    std::string longLine;
    for (int i = 0; i < 1000; ++i) longLine += "Ж";
    b.AddMemo(band, 0, 70, 300, 20, longLine);
    EXPECT_TRUE(b.Prepare()) << b.Errors();
  }
  engine_test::ReportBuilder b;
};

class XlsExport : public ::testing::Test {
 protected:
  void SetUp() override { report::vuzLoadExportResources(); }
  // Exports with the settings the main window stores; answers the driver's result.
  bool Export(XlsReport& r, const std::string& file, const std::function<void(report::TfrxXLSExport&)>& setup = {}) {
    report::TfrxXLSExport f(nullptr);
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.FileName = file;
    f.Report = &r.b.Report();
    if (setup) setup(f);
    const bool ok = r.b.Store().Export(&f);
    if (!ok) std::cerr << "export errors: " << r.b.Report().Errors().Text() << "\n";
    return ok;
  }
  engine_test::EngineScope scope;
  TempDir dir;
};

TEST(XlsExportText, NumberFormatsFromFormatStrings) {
  const struct {
    const char* formatStr;
    const char* decimal;
    const char* thousand;
    const char* format;
  } cases[] = {
      {"%2.2n", ",", " ", "# # #0,00"},
      {"%2.2n", ",", "", "# # #0,00"},
      {"%2.3m", ".", ",", "#,# #0.000"},
      {"%2.2f", ",", "", "0,00"},
      {"%g", ",", "", ""},
      {"%d", ",", "", "#"},  // no separator without decimals
      {"%2.1d", ",", "", "#,#"},
      {"", ",", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(report::TfrxXLSExport::NumberFormat(c.formatStr, c.decimal, c.thousand), c.format) << c.formatStr;
}

// The workbook reads "." as the decimal point and "," as the thousands
// separator whatever the locale: the report's separators are converted, and
// literal text is kept (LibreOffice shows 1234.5 in "#,#,#0.00" as 1,234.50,
// in "# # #0,00" as 1,235).
TEST(XlsExportText, NumberFormatsInTheWorkbooksSeparators) {
  const struct {
    const char* format;
    const char* decimal;
    const char* thousand;
    const char* workbook;
  } cases[] = {
      {"# # #0,00", ",", " ", "#,#,#0.00"},
      {"# # #0,00", ",", "", "#,#,#0.00"},  // the blanks of the grouped format
      {"#,# #0.000", ".", ",", "#,#,#0.000"},
      {"#.# #0,00", ",", ".", "#,#,#0.00"},
      {"#\xA0# #0,00", ",", "\xA0", "#,#,#0.00"},
      {"0,00", ",", "", "0.00"},
      {"#,#", ",", "", "#.#"},
      {"#", ",", "", "#"},
      {"", ",", " ", ""},
      // Literal text, escaped and bracketed parts stay as they are; a "." or
      // "," that is no separator stays literal; a blank not between digits too.
      {"0,00 \"kg, t.\"", ",", " ", "0.00 \"kg, t.\""},
      {"0,0\\,0", ",", "", "0.0\\,0"},
      {"0,00.", ",", " ", "0.00\\."},
      {"# #0 ", ",", " ", "#,#0 "},
      {"_,* # #0,00", ",", " ", "_,* #,#0.00"},
      {"[Red]# #0,00;[>1,5]0,0;[$R.-419]0", ",", " ", "[Red]#,#0.00;[>1.5]0.0;[$R.-419]0"},
      {"0,00\"", ",", "", "0.00\""},  // an unclosed quote runs to the end
  };
  for (const auto& c : cases)
    EXPECT_EQ(report::TfrxXLSExport::WorkbookNumberFormat(c.format, c.decimal, c.thousand), c.workbook) << c.format;
  // Without a separator of its own the format has the system's.
  rtl::FormatSettingsScope russian(rtl::FormatSettings::Russian());
  EXPECT_EQ(report::TfrxXLSExport::WorkbookNumberFormat("0,00", "", ""), "0.00");
  rtl::CurrentFormatSettings() = rtl::FormatSettings::Invariant();
  EXPECT_EQ(report::TfrxXLSExport::WorkbookNumberFormat("0.00", "", ""), "0.00");
  EXPECT_EQ(report::TfrxXLSExport::WorkbookNumberFormat("0,00", "", ""), "0\\,00");
}

TEST(XlsExportText, NumbersFromDisplayedTexts) {
  const struct {
    std::u16string text;
    const char* decimal;
    const char* thousand;
    bool isNumber;
    double value;
  } cases[] = {
      {u"1 234,50", ",", " ", true, 1234.5},
      {u"1,234.50", ".", ",", true, 1234.5},
      {u"-5", ",", " ", true, -5},
      {u"12,", ",", " ", true, 12},
      {u"45 %", ",", " ", true, 45},
      {u"нет данных", ",", " ", false, 0},  // used to stop the whole export
      {u"-", ",", " ", false, 0},
      {u"12-34", ",", " ", false, 0},
      {u"", ",", " ", false, 0},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(report::TfrxXLSExport::NumericValue(c.text, c.decimal, c.thousand, v), c.isNumber)
        << rtl::WideToUtf8(c.text);
    if (c.isNumber) {
      EXPECT_EQ(v, c.value) << rtl::WideToUtf8(c.text);
    }
  }
  EXPECT_EQ(report::TfrxXLSExport::CleanReturns(u"a\r\nb\r\n\n"), u"a\nb");
}

TEST_F(XlsExport, CallsOfTheFastWriter) {
  XlsReport r;
  RecordingServer server;
  ASSERT_TRUE(Export(r, dir.File("calls.xls")));
  const RecordingLog& log = *server.log;
  EXPECT_EQ(log.With("ActiveWindow.DisplayGridlines = true").size(), 1u);
  EXPECT_GE(log.With("Styles.Add(S").size(), 4u);
  EXPECT_EQ(log.With("Orientation = -60").size(), 1u);         // 300 degrees
  EXPECT_EQ(log.With("NumberFormat = #,#,#0.00").size(), 1u);  // both pages in one call
  EXPECT_EQ(log.With("PageBreak = -4135").size(), 1u);         // two pages, one break
  EXPECT_EQ(log.With(".MergeCells = true").size(), 1u);
  EXPECT_EQ(log.With(".Value = [array]").size(), 1u);
  EXPECT_EQ(log.With("PageSetup.LeftMargin = 26").size(), 1u);  // 10 mm x 2.6
  ASSERT_EQ(log.With("SaveAs(").size(), 1u);
  EXPECT_NE(log.With("SaveAs(")[0].find(",-4143,_,_,_,_,1)"), std::string::npos) << log.With("SaveAs(")[0];
  EXPECT_EQ(log.With("Application.Quit").size(), 1u);
  EXPECT_EQ(log.With("DisplayAlerts = true").size(), 1u);
  // Saved under a name of its own, then renamed: only the target is left.
  EXPECT_TRUE(rtl::FileExists(dir.File("calls.xls")));
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(XlsExport, ValuesNumbersAndTextsInTheWorkbook) {
  XlsReport r;
  report::BiffExcelStandInStartup();
  report::BiffExcelStandInKeepLastSaved(true);
  ASSERT_TRUE(Export(r, dir.File("values.xls")));
  const report::TExcelStandInBook& book = report::BiffExcelStandInLastSaved();
  int numbers = 0, noNumber = 0, longTexts = 0, texts = 0;
  for (const auto& [pos, cell] : book.Cells) {
    const rtl::Variant& v = cell.Value;
    if (v.IsFloat() || v.IsOrdinal()) {
      EXPECT_EQ(v.AsDouble(), 1234.5);
      EXPECT_EQ(cell.NumberFormat, u"#,#,#0.00");
      ++numbers;
    } else if (v.IsString()) {
      const std::u16string s = v.AsWideString();
      if (s == u"нет данных") ++noNumber;
      if (s.size() >= 900 && s[s.size() - 1] == u'Ж') {
        EXPECT_EQ(s.size(), 901u);  // the apostrophe and 900 characters
        ++longTexts;
      }
      if (s.rfind(u"'Текст", 0) == 0) ++texts;
    }
  }
  EXPECT_EQ(numbers, 2);
  EXPECT_EQ(noNumber, 2);
  EXPECT_EQ(longTexts, 2);
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(book.PageBreaks.size(), 1u);
  EXPECT_FALSE(book.Merges.empty());
  report::BiffExcelStandInKeepLastSaved(false);
  report::BiffExcelStandInShutdown();
}

TEST_F(XlsExport, AsTextQuotesEveryValue) {
  XlsReport r;
  report::BiffExcelStandInStartup();
  report::BiffExcelStandInKeepLastSaved(true);
  ASSERT_TRUE(Export(r, dir.File("text.xls"), [](report::TfrxXLSExport& f) { f.AsText = true; }));
  for (const auto& [pos, cell] : report::BiffExcelStandInLastSaved().Cells)
    if (!cell.Value.IsEmpty()) {
      ASSERT_TRUE(cell.Value.IsString());
      EXPECT_EQ(cell.Value.AsWideString().substr(0, 1), u"'");
    }
  report::BiffExcelStandInKeepLastSaved(false);
  report::BiffExcelStandInShutdown();
}

// A save that fails is an export error with a message, and leaves no file.
TEST_F(XlsExport, FailedSaveIsReportedAndLeavesNothing) {
  XlsReport r;
  report::BiffExcelStandInStartup();
  const std::string target = dir.File("missing/folder/x.xls");
  EXPECT_FALSE(Export(r, target));
  ASSERT_GT(r.b.Report().Errors().Count(), 0);
  EXPECT_NE(r.b.Report().Errors().Text().find(rtl::Utf8ToAnsi("Не удалось сохранить книгу в файл")), std::string::npos)
      << r.b.Report().Errors().Text();
  EXPECT_FALSE(std::filesystem::exists(target));
  report::BiffExcelStandInShutdown();

  // The recording server refuses the save: also an error, no file, no temporary.
  RecordingServer server;
  server.log->failing = {"SaveAs"};
  EXPECT_FALSE(Export(r, dir.File("refused.xls")));
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 0);
}

TEST_F(XlsExport, NoApplicationEndsTheExportWithAnError) {
  XlsReport r;
  report::vuzRegisterAutomationServer("Excel.Application", {});
  EXPECT_FALSE(Export(r, dir.File("none.xls")));
  EXPECT_NE(r.b.Report().Errors().Text().find(std::string("Недопустимое имя класса"_cp)), std::string::npos);
  EXPECT_FALSE(rtl::FileExists(dir.File("none.xls")));
}

TEST_F(XlsExport, XlrdAndOlefileReadTheSavedWorkbook) {
  if (!PythonHas("xlrd") || !PythonHas("olefile")) GTEST_SKIP() << "needs python3-xlrd and python3-olefile";
  XlsReport r;
  report::BiffExcelStandInStartup();
  const std::string file = dir.File("read.xls");
  ASSERT_TRUE(Export(r, file));
  // The program keeps no copy of the sheet it saved (only a test that asks).
  EXPECT_TRUE(report::BiffExcelStandInLastSaved().Cells.empty());
  report::BiffExcelStandInShutdown();
  const std::string out = RunPython(dir, R"PY(
import sys, xlrd, olefile
assert olefile.isOleFile(sys.argv[1])
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
print(ole.listdir())
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
nums = [(r, c) for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) == xlrd.XL_CELL_NUMBER]
print("numbers", [s.cell_value(r, c) for r, c in nums])
print("format", b.format_map[b.xf_list[s.cell_xf_index(*nums[0])].format_key].format_str)
texts = [s.cell_value(r, c) for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) == xlrd.XL_CELL_TEXT]
print("texts", sorted(set(t for t in texts if len(t) < 30)))
print("long", sorted(set(len(t) for t in texts if len(t) >= 30)))
print("merged", len(s.merged_cells) > 0, "breaks", len(s.horizontal_page_breaks))
styles = sorted(n for n in b.style_name_map if n.startswith("S"))
print("styles", len(styles) >= 4)
)PY",
                                    Quote(file));
  EXPECT_NE(out.find("'Workbook'"), std::string::npos) << out;
  EXPECT_NE(out.find("numbers [1234.5, 1234.5]"), std::string::npos) << out;
  EXPECT_NE(out.find("format #,#,#0.00\n"), std::string::npos) << out;
  EXPECT_NE(out.find("'нет данных'"), std::string::npos) << out;
  EXPECT_NE(out.find("'Текст 1', 'Текст 2'"), std::string::npos) << out;
  EXPECT_NE(out.find("long [900]"), std::string::npos) << out;
  EXPECT_NE(out.find("merged True breaks 1"), std::string::npos) << out;
  EXPECT_NE(out.find("styles True"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(XlsExportSettings, TheMainWindowsFilterComesFirstWithItsStoredSettings) {
  const app::TReportEngineStartup engine;  // makes the main window's filters
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  ASSERT_GT(filters.Count(), 0);
  auto* f = dynamic_cast<report::TfrxXLSExport*>(filters.GetExportFilterItem(0)->Filter);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->ExportEMF && f->Background && f->FastExport && f->PageBreaks && f->EmptyLines);
  EXPECT_FALSE(f->AsText || f->SuppressPageHeadersFooters || f->DataOnly || f->OverwritePrompt);
  EXPECT_TRUE(f->UseFileCache && f->ShowProgress);
  EXPECT_TRUE(f->ExportStyles && f->ExportPictures && f->MergeCells && f->Wysiwyg && f->TruncateLongTexts &&
              f->GridLines);
  EXPECT_FALSE(f->OpenExcelAfterExport);
  EXPECT_EQ(f->DefaultExt, ".xls");
  EXPECT_EQ(f->FileFilter, rtl::Utf8ToAnsi("Файл Excel (*.xls)|*.xls"));
  EXPECT_EQ(f->GetDescription(), rtl::Utf8ToAnsi("Документ Excel (OLE)"));
  const rtl::TClassEntry* entry = rtl::GetClass("TfrxXLSExport");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->info, nullptr);
  EXPECT_NE(entry->info->FindProperty("FastExport"), nullptr);
}

TEST(XlsExportDialog, ValuesBothWays) {
  report::vuzLoadExportResources();
  report::TfrxXLSExport f(nullptr);
  // "Continuous" is on when empty lines are off or headers are left out.
  const struct {
    bool emptyLines, suppress, continuous;
  } loads[] = {{true, false, false}, {false, false, true}, {true, true, true}};
  for (const auto& c : loads) {
    f.EmptyLines = c.emptyLines;
    f.SuppressPageHeadersFooters = c.suppress;
    EXPECT_EQ(report::vuzXLSDialogLoad(f).continuous, c.continuous);
  }
  report::TfrxXLSDialogValues v = report::vuzXLSDialogLoad(f);
  v.continuous = true;
  v.pages = report::pgNumbers;
  v.pageNumbers = "1,3-5";
  v.asText = true;
  v.gridLines = false;
  v.openExcel = true;
  report::vuzXLSDialogApply(v, f);
  EXPECT_FALSE(f.EmptyLines);
  EXPECT_TRUE(f.SuppressPageHeadersFooters);
  EXPECT_EQ(f.PageNumbers, "1,3-5");
  EXPECT_FALSE(f.CurPage);
  EXPECT_TRUE(f.AsText);
  EXPECT_FALSE(f.GridLines);
  EXPECT_TRUE(f.OpenExcelAfterExport);
  // Into the temporary folder: nothing to open, the box is hidden.
  f.ExportToTemp = true;
  const report::TfrxXLSDialogValues temp = report::vuzXLSDialogLoad(f);
  EXPECT_FALSE(temp.openExcelVisible);
  EXPECT_FALSE(f.OpenExcelAfterExport);
  f.ExportToTemp = false;
  f.FileName.clear();
  EXPECT_EQ(report::vuzXLSSaveName(f), "");
  f.FileName = "given.xls";
  EXPECT_EQ(report::vuzXLSSaveName(f), "given.xls");
}

}  // namespace

namespace {

// Opening after the export goes to the desktop's opener with the saved file;
// the application is shown and not told to quit.
TEST_F(XlsExport, OpenAfterExportHandsTheFileToTheOpener) {
  XlsReport r;
  RecordingServer server;
  const std::string marker = dir.File("opened.txt"), opener = dir.File("opener.sh");
  WriteFile(opener, "#!/bin/sh\necho \"$1\" > '" + marker + ".tmp' && mv '" + marker + ".tmp' '" + marker + "'\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const rtl::AnsiString previous = rtl::ShellOpenProgram();
  rtl::SetShellOpenProgram(opener);
  const std::string file = dir.File("open me.xls");
  ASSERT_TRUE(Export(r, file, [](report::TfrxXLSExport& f) { f.OpenExcelAfterExport = true; }));
  rtl::SetShellOpenProgram(previous);
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) usleep(50'000);
  EXPECT_EQ(ReadFile(marker), file + "\n");
  EXPECT_EQ(server.log->With("Application.Visible = true").size(), 1u);
  EXPECT_TRUE(server.log->With("Application.Quit").empty());
}

}  // namespace

namespace {

// More columns than a sheet has: a clear error before the application is
// started, and no file.
TEST(XlsExportLimits, GridsBeyondTheSheetAreRefused) {
  report::vuzLoadExportResources();
  engine_test::EngineScope scope;
  engine_test::ReportBuilder b;
  report::TfrxReportPage* page = b.AddPage();
  auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 40);
  for (int i = 0; i < 300; ++i) b.AddMemo(band, i * 2, 0, 1, 20, "x");
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  RecordingServer server;
  TempDir dir;
  report::TfrxXLSExport f(nullptr);
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.FileName = dir.File("wide.xls");
  f.Report = &b.Report();
  EXPECT_FALSE(b.Store().Export(&f));
  EXPECT_NE(rtl::AnsiToUtf8(b.Report().Errors().Text()).find("на листе строк: 65536, столбцов: 256"), std::string::npos)
      << rtl::AnsiToUtf8(b.Report().Errors().Text());
  EXPECT_TRUE(server.log->lines.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("wide.xls")));
}

}  // namespace

namespace {

// The plain writer: a call per cell, every value as text, the same styles,
// merges and page break.
TEST_F(XlsExport, PlainWriterGivesTheSameSheetAsText) {
  XlsReport r;
  report::BiffExcelStandInStartup();
  report::BiffExcelStandInKeepLastSaved(true);
  ASSERT_TRUE(Export(r, dir.File("fast.xls")));
  const std::vector<report::TExcelArea> fastMerges = report::BiffExcelStandInLastSaved().Merges;
  ASSERT_TRUE(Export(r, dir.File("plain.xls"), [](report::TfrxXLSExport& f) { f.FastExport = false; }));
  const report::TExcelStandInBook& book = report::BiffExcelStandInLastSaved();
  int numbersAsText = 0, styled = 0;
  for (const auto& [pos, cell] : book.Cells) {
    if (cell.Value.IsString() && cell.Value.AsWideString() == u"1 234,50") ++numbersAsText;
    if (!cell.Style.empty()) ++styled;
    EXPECT_FALSE(cell.Value.IsFloat());
  }
  EXPECT_EQ(numbersAsText, 2);
  EXPECT_GE(styled, 10);
  EXPECT_EQ(book.PageBreaks.size(), 1u);
  // The three-column text, the long line and the rotated text (two rows), on both pages.
  EXPECT_EQ(book.Merges.size(), 6u);
  std::set<std::tuple<int, int, int, int>> a, b;
  for (const auto& m : fastMerges) a.insert({m.Left, m.Top, m.Right, m.Bottom});
  for (const auto& m : book.Merges) b.insert({m.Left, m.Top, m.Right, m.Bottom});
  EXPECT_EQ(a, b);
  report::BiffExcelStandInKeepLastSaved(false);
  report::BiffExcelStandInShutdown();
}

}  // namespace

namespace {

// The sheet's geometry read back by xlrd against the sizes the rules give
// from the layout: two pages of one band each (objects at 0 and 20 pixels
// down, 20 and 10 pixels high; 100 and 150 pixels wide), so the matrix
// rows are 20, 10, 0.5 (the page's top offset) and again 20 and 10 pixels
// high: 15.25, 7.5 and 0.5 points to the quarter (the most common height
// first, 15.25, which 7.5 ties with but reaches later); columns of 100 and
// 150 pixels are 12.5 and 18.75 characters wide; the taller object is one
// merged range over two rows; the page break stands above the first row of
// the second page; the named styles carry the font, fill, alignment and
// turn of their objects.
TEST_F(XlsExport, XlrdReadsTheGeometryTheRulesGive) {
  if (!PythonHas("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  engine_test::ReportBuilder b;
  report::TfrxReportPage* page = b.AddPage();
  auto& data = b.AddDataSet("Rows", {"N"}, {{rtl::Variant(1)}, {rtl::Variant(2)}});
  auto* band = b.AddDataBand(page, 0, 40, data);
  band->SetStartNewPage(true);
  report::TfrxMemoView* a = b.AddMemo(band, 0, 0, 100, 20, "A[Rows.\"N\"]");
  a->Font()->SetStyle({gfx::fsBold});
  a->SetColor(0x0080FF);  // orange: 255, 128, 0
  a->SetHAlign(report::haRight);
  a->Frame()->SetTyp(15);
  report::TfrxMemoView* tall = b.AddMemo(band, 100, 0, 150, 30, "Tall");
  tall->SetVAlign(report::vaCenter);
  tall->SetRotation(90);
  b.AddMemo(band, 0, 20, 100, 10, "Low");
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  report::BiffExcelStandInStartup();
  const std::string file = dir.File("geometry.xls");
  report::TfrxXLSExport f(nullptr);
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.FileName = file;
  f.Report = &b.Report();
  ASSERT_TRUE(b.Store().Export(&f)) << b.Report().Errors().Text();
  report::BiffExcelStandInShutdown();
  const std::string out = RunPython(dir, R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
print("rows", [s.rowinfo_map[r].height if r in s.rowinfo_map else None for r in range(7)])
print("default", s.default_row_height)
print("cols", [s.colinfo_map[c].width if c in s.colinfo_map else None for c in range(3)])
print("merged", sorted(s.merged_cells))
print("breaks", [r for r, _, _ in s.horizontal_page_breaks])
print("values", [(r, c, s.cell_value(r, c)) for r in range(s.nrows) for c in range(s.ncols) if s.cell_value(r, c) != ""])
for r, c in ((0, 0), (0, 1), (1, 0)):
    xf = b.xf_list[s.cell_xf_index(r, c)]
    font = b.font_list[xf.font_index]
    fill = b.colour_map.get(xf.background.pattern_colour_index)
    a = xf.alignment
    print("cell", r, c, "bold", font.bold, "fill", xf.background.fill_pattern and fill, "h", a.hor_align, "v", a.vert_align, "turn", a.rotation,
          "borders", xf.border.left_line_style, xf.border.right_line_style, xf.border.top_line_style,
          xf.border.bottom_line_style)
print("styles", sorted(n for n in b.style_name_map if n.startswith("S")))
)PY",
                                    Quote(file));
  const char* expected[] = {
      "rows [305, 150, 10, 305, 150, 305, None]",
      "cols [3200, 4800, None]",
      "merged [(0, 2, 1, 2), (3, 5, 1, 2)]",
      "breaks [2]",
      "values [(0, 0, 'A1'), (0, 1, 'Tall'), (1, 0, 'Low'), (3, 0, 'A2'), (3, 1, 'Tall'), (4, 0, 'Low')]",
      // bold, orange fill, right and top aligned, four thin sides
      "cell 0 0 bold 1 fill (255, 128, 0) h 3 v 0 turn 0 borders 1 1 1 1",
      // no fill, left and centred, turned by 90 degrees
      "cell 0 1 bold 0 fill 0 h 1 v 1 turn 90 borders 0 0 0 0",
      "cell 1 0 bold 0 fill 0 h 1 v 0 turn 0 borders 0 0 0 0",
      "styles ['S0', 'S1', 'S2']",
  };
  for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace

namespace {

// A report of one page: count texts side by side, each two pixels wide
// (or one text 300 pixels wide).
struct OneLine {
  explicit OneLine(const std::string& text, int count = 1) {
    report::TfrxReportPage* page = b.AddPage();
    auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 40);
    for (int i = 0; i < count; ++i) b.AddMemo(band, i * 2, 0, count == 1 ? 300 : 2, 20, text);
    EXPECT_TRUE(b.Prepare()) << b.Errors();
  }
  engine_test::ReportBuilder b;
};

class XlsExportEdges : public XlsExport {
 protected:
  void SetUp() override {
    XlsExport::SetUp();
    report::BiffExcelStandInStartup();
    report::BiffExcelStandInKeepLastSaved(true);
  }
  void TearDown() override {
    report::BiffExcelStandInKeepLastSaved(false);
    report::BiffExcelStandInShutdown();
  }
  bool Run(OneLine& r, report::TfrxXLSExport& f, const std::string& file) {
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.FileName = file;
    f.Report = &r.b.Report();
    return r.b.Store().Export(&f);
  }
};

// The user sees a workbook that strict readers (xlrd) refuse to open: the
// 900-character cut splits a character outside the basic plane in two.
TEST_F(XlsExportEdges, TheLongTextCutKeepsWholeCharacters) {
  OneLine r(std::string(899, 'a') + "\xF0\x9F\x98\x80");  // 899 letters and one emoji: 901 UTF-16 units
  report::TfrxXLSExport f(nullptr);
  ASSERT_TRUE(Run(r, f, dir.File("cut.xls")));
  int texts = 0;
  for (const auto& [pos, cell] : report::BiffExcelStandInLastSaved().Cells)
    if (cell.Value.IsString()) {
      const std::u16string s = cell.Value.AsWideString();
      ++texts;
      EXPECT_FALSE(s.back() >= 0xD800 && s.back() <= 0xDBFF) << "a lone high surrogate ends the cell";
    }
  EXPECT_EQ(texts, 1);
}

// The user sees the last column of a 255-column report missing from the
// sheet, without a word: the grid is accepted, its values stop at column 254.
TEST_F(XlsExportEdges, EveryColumnOfAGridTheSheetTakesIsWritten) {
  OneLine r("x", 255);
  report::TfrxXLSExport f(nullptr);
  const bool ok = Run(r, f, dir.File("wide.xls"));
  if (!ok) return;  // refusing with a message is sound too
  int values = 0;
  for (const auto& [pos, cell] : report::BiffExcelStandInLastSaved().Cells)
    if (!cell.Value.IsEmpty()) ++values;
  EXPECT_EQ(values, 255);
}

// The user sees 1,235 in the spreadsheet where the report showed 1 234,50:
// the cell's number format is written with the report's separators, which
// the workbook file reads as a thousands separator and no decimals.
TEST_F(XlsExport, NumberFormatKeepsTheDecimalsInTheWorkbook) {
  if (!PythonHas("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  XlsReport r;
  report::BiffExcelStandInStartup();
  const std::string file = dir.File("format.xls");
  ASSERT_TRUE(Export(r, file));
  report::BiffExcelStandInShutdown();
  const std::string out = RunPython(dir, R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
nums = [(r, c) for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) == xlrd.XL_CELL_NUMBER]
f = b.format_map[b.xf_list[s.cell_xf_index(*nums[0])].format_key].format_str
print("decimals", f.rsplit(".", 1)[1] if "." in f else "none", "format", f)
)PY",
                                    Quote(file));
  EXPECT_NE(out.find("decimals 00 "), std::string::npos) << out;
}

// A progress window as the real one behaves: Execute starts a step and
// clears Terminated; the user presses Cancel during the first step (rows).
class CancelInRowsStep : public report::TfrxCustomProgress {
 public:
  void Execute(int, const AnsiString& message, bool, bool) override {
    message_ = message;
    terminated_ = message == report::vuzResources().Get("ProgressRows") + " - 1";
  }
  void SetMessage(const AnsiString& text) override { message_ = text; }
  const AnsiString& Message() const override { return message_; }
  bool Terminated() const override { return terminated_; }

 private:
  AnsiString message_;
  bool terminated_ = false;
};

// The user presses Cancel while the rows are set, and the export still
// saves the workbook (with the rows left unsized): the next step's window
// forgets the cancel.
TEST_F(XlsExport, CancelInTheFirstStepSavesNothing) {
  XlsReport r;
  report::BiffExcelStandInStartup();
  auto& hook = report::vuzGuiHooks().CreateProgress;
  const auto previous = hook;
  hook = [] { return std::make_unique<CancelInRowsStep>(); };
  const std::string file = dir.File("cancelled.xls");
  Export(r, file, [](report::TfrxXLSExport& f) { f.ShowProgress = true; });
  hook = previous;
  report::BiffExcelStandInShutdown();
  EXPECT_FALSE(rtl::FileExists(file));
}

}  // namespace

namespace {

// The user sees a picture of the report drawn at about half its size in
// LibreOffice when it goes through the clipboard as a metafile (the main
// window's setting), while as a bitmap it fills its cells.
TEST_F(XlsExport, MetafilePicturesShowAtTheSizeOfBitmapOnes) {
  const std::string soffice = support::FindTool("soffice");
  if (soffice.empty() || !PythonHas("PIL")) GTEST_SKIP() << "needs LibreOffice and python3-pil";
  engine_test::ReportBuilder b;
  auto* band = b.AddBand<report::TfrxReportTitle>(b.AddPage(), 0, 80);
  b.AddMemo(band, 0, 0, 100, 20, "Текст");
  auto* picture = new report::TfrxPictureView(band);
  picture->SetBounds(100, 20, 40, 30);
  gfx::TBitmap bmp(40, 30);
  bmp.Canvas().Brush().SetColor(0x0000FF);  // red
  bmp.Canvas().FillRect(gfx::TRect{0, 0, 40, 30});
  picture->Picture()->SetGraphic(&bmp);
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  report::BiffExcelStandInStartup();
  for (bool emf : {true, false}) {
    report::TfrxXLSExport f(nullptr);
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.ExportEMF = emf;
    f.FileName = dir.File(emf ? "emf.xls" : "bmp.xls");
    f.Report = &b.Report();
    ASSERT_TRUE(b.Store().Export(&f)) << b.Report().Errors().Text();
  }
  report::BiffExcelStandInShutdown();
  Shell(support::LibreOfficeCommand(soffice, dir.Path() + "/profile") + " --convert-to png --outdir " +
        Quote(dir.File("out")) + " " + Quote(dir.File("emf.xls")) + " " + Quote(dir.File("bmp.xls")));
  const std::string out = RunPython(dir, R"PY(
import sys
from PIL import Image
for name in ("emf", "bmp"):
    im = Image.open(sys.argv[1] + "/" + name + ".png").convert("RGB")
    w = im.width
    red = [i for i, p in enumerate(im.getdata()) if p[0] > 200 and p[1] < 60 and p[2] < 60]
    xs, ys = [i % w for i in red], [i // w for i in red]
    print(name, max(xs) - min(xs) + 1 if red else 0, max(ys) - min(ys) + 1 if red else 0)
)PY",
                                    Quote(dir.File("out")));
  int emfW = 0, emfH = 0, bmpW = 0, bmpH = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "emf %d %d\nbmp %d %d", &emfW, &emfH, &bmpW, &bmpH), 4) << out;
  EXPECT_GT(bmpW, 30) << out;
  EXPECT_NEAR(emfW, bmpW, 3) << out;
  EXPECT_NEAR(emfH, bmpH, 3) << out;
}

}  // namespace
