// The workbook export filter: its setters and their messages, the stored
// settings of the program's filter, the options dialog's values, the three
// groupings (chunks of an exact multiple included), the draft pool against
// the serial conversion, encryption, and failed exports that leave no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/RecorderExportFilters.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/biff/vuzExportBIFFDialogModel.h"
#include "export/pdf/pdf_fixture.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "report/res/vuzRes.h"
#include "report/vuzDsgnIntf.h"
#include "tests/export/biff/cancel_progress.h"
#include "tests/export/biff/xls_dump.h"

namespace {

using namespace report;
using namespace rtl::literals;
namespace fs = std::filesystem;

// Exercises the workbook export filter through its setters, its stored properties, the options
// dialog's helper functions and full exports of a prepared test report, then reads the files back
// with Python tools. Message runs an action and returns the UTF-8 text of the rtl::Exception it
// throws, or "no error". ExportRun builds a fresh filter for each export, with dialog and progress
// off, and returns Export's result. Every export needs the PdfScope and a report prepared first,
// and the Python-based tests skip when xlrd or olefile is absent. A save fault set through
// SetSaveFaultForTests stays in force until it is cleared with an empty function.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    return rtl::AnsiToUtf8(e.Message());
  }
  return "no error";
}

TEST(BiffExport, SettersRefuseWhatTheWorkbookCannotTake) {
  export_test::PdfScope scope;
  TfrxBIFFExport f;
  // These two lengths sit either side of the password limit: 255 characters is accepted and 256 is
  // refused.
  const WideString p255(255, u'p'), p256(256, u'p');
  const struct {
    const char* what;
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {"scale 0", [&] { f.SetRowHeightScale(0); }, "RowHeightScale must be positive"},
      {"scale -1", [&] { f.SetRowHeightScale(-1); }, "RowHeightScale must be positive"},
      {"scale 0.5", [&] { f.SetRowHeightScale(0.5L); }, "no error"},
      {"chunk -1", [&] { f.SetChunkSize(-1); }, "Размер блока должен быть положительным целым числом."},
      {"chunk 0", [&] { f.SetChunkSize(0); }, "no error"},
      {"password 255", [&] { f.SetPassword(p255); }, "no error"},
      {"password 256", [&] { f.SetPassword(p256); },
       "Попытка установить пароль длиной 256 символов. Максимальная длина пароля равна 255 символов."},
      {"pages 65", [&] { f.SetParallelPages(65); }, "Invalid value of ParallelPages property: 65"},
      {"pages -1", [&] { f.SetParallelPages(-1); }, "Invalid value of ParallelPages property: -1"},
      {"pages 64", [&] { f.SetParallelPages(64); }, "no error"},
      {"pages 0", [&] { f.SetParallelPages(0); }, "no error"},
  };
  // Each setter is judged only by its message. Zero and negative scales are refused, a chunk size
  // of 0 is accepted, and ParallelPages takes the values 0 through 64.
  for (const auto& c : cases) EXPECT_EQ(Message(c.action), c.message) << c.what;
  EXPECT_EQ(f.Password(), p255);  // the refused one left the last good one
  EXPECT_EQ(f.RowHeightScale(), 0.5L);
  // The same through the stored properties.
  EXPECT_EQ(Message([&] { rtl::SetPropValue(f, "ParallelPages", rtl::Variant(65)); }),
            "Invalid value of ParallelPages property: 65");
  EXPECT_EQ(f.DefaultExt, ".xls");
  EXPECT_EQ(rtl::AnsiToUtf8(f.GetDescription()), "Документ Excel 97/2000/XP");

  const struct {
    int pages, chunk;
    bool single, pool;
  } pools[] = {{0, 0, false, false}, {1, 0, false, true}, {4, 0, true, false}, {4, 10, false, false}};
  // In these four cases the pool is used only with a positive ParallelPages, SingleSheet off and
  // ChunkSize 0. Zero pages, a single sheet, or a chunk size of 10 each leave it unused.
  for (const auto& c : pools) {
    TfrxBIFFExport g;
    g.SetParallelPages(c.pages);
    g.SetChunkSize(c.chunk);
    g.SingleSheet = c.single;
    EXPECT_EQ(g.UseParallelPages(), c.pool) << c.pages << " " << c.chunk << " " << c.single;
  }
}

// The too-long password's message puts its noun in the form the number
// takes ("261 символ", "262 символа", "265 символов", the teens
// "символов"); it said "символов" after every number. The setter and the
// dialog's check give the same text.
TEST(BiffExport, ThePasswordLengthMessageAgreesWithTheNumber) {
  export_test::PdfScope scope;
  const struct {
    int length;
    const char* noun;
  } cases[] = {{256, "символов"}, {261, "символ"},   {262, "символа"}, {264, "символа"}, {265, "символов"},
               {311, "символов"}, {312, "символов"}, {321, "символ"},  {1001, "символ"}, {1002, "символа"}};
  // The noun's ending follows the last two digits. 261, 321 and 1001 end in 1 and take "символ";
  // 262, 264 and 1002 end in 2 to 4 and take "символа". 311 and 312 are in the teens and, like 256
  // and 265, take "символов".
  for (const auto& c : cases) {
    const std::string expected = "Попытка установить пароль длиной " + std::to_string(c.length) + " " + c.noun +
                                 ". Максимальная длина пароля равна 255 символов.";
    TfrxBIFFExport f;
    EXPECT_EQ(Message([&] { f.SetPassword(WideString(static_cast<std::size_t>(c.length), u'p')); }), expected)
        << c.length;
    // The dialog check gets the same text in both fields, so only the length can make it fail, not
    // a mismatch.
    TfrxBIFFDialogValues v;
    v.password = v.confirmation = WideString(static_cast<std::size_t>(c.length), u'p');
    AnsiString error;
    EXPECT_FALSE(vuzBIFFDialogValidate(v, error));
    EXPECT_EQ(rtl::AnsiToUtf8(error), expected) << c.length;
  }
}

TEST(BiffExport, TheProgramsFilterAndItsStoredSettings) {
  export_test::PdfScope scope;
  rtl::TComponent mainWindow(nullptr);
  // Creating the program's filters adds them to the global vuzExportFilters list that the loop
  // reads, with mainWindow as their owner.
  app::CreateRecorderExportFilters(&mainWindow);
  std::vector<std::string> classes;
  TfrxBIFFExport* biff = nullptr;
  for (int i = 0; i < vuzExportFilters().Count(); ++i) {
    TfrxCustomExportFilter* filter = vuzExportFilters().GetExportFilterItem(i)->Filter;
    classes.push_back(filter->ClassName());
    // dynamic_cast picks the workbook filter out of all registered filters; if more than one
    // matched, the last would be kept.
    if (auto* b = dynamic_cast<TfrxBIFFExport*>(filter)) biff = b;
  }
  ASSERT_NE(biff, nullptr);
  // Fifth in the program's menu: after the two OpenDocument filters, before PDF.
  const auto at = std::find(classes.begin(), classes.end(), "TfrxBIFFExport");
  // Each neighbour is asserted to exist before it is dereferenced, so a filter at either end of
  // the list stops the test instead of reading outside it.
  ASSERT_NE(at, classes.begin());
  EXPECT_EQ(*(at - 1), "TfrxODTExport");
  ASSERT_NE(at + 1, classes.end());
  EXPECT_EQ(*(at + 1), "TfrxPDFExport");
  EXPECT_TRUE(biff->UseFileCache);
  EXPECT_TRUE(biff->ShowProgress);
  EXPECT_FALSE(biff->OverwritePrompt);
  EXPECT_FALSE(biff->DataOnly);
  EXPECT_EQ(biff->RowHeightScale(), 1);
  EXPECT_EQ(biff->ChunkSize(), 0);
  EXPECT_EQ(biff->Inaccuracy, 10);
  EXPECT_FALSE(biff->FitPages);
  EXPECT_TRUE(biff->Pictures);
  EXPECT_EQ(biff->ParallelPages(), 0);
  EXPECT_FALSE(biff->UseParallelPages());
  EXPECT_TRUE(biff->GridLines);
  EXPECT_TRUE(biff->ExportFormulas);
  EXPECT_FALSE(biff->SingleSheet);
  EXPECT_FALSE(biff->OpenAfterExport);
  // Stored forms name the class.
  EXPECT_NE(rtl::GetClass("TfrxBIFFExport"), nullptr);
}

TEST(BiffExport, DialogValues) {
  export_test::PdfScope scope;
  TfrxBIFFExport f;
  f.Inaccuracy = 2;
  f.SetChunkSize(20);
  f.Title = u"T";
  f.Comment = u"C";
  TfrxBIFFDialogValues v = vuzBIFFDialogLoad(f);
  EXPECT_EQ(v.chunk, "50");  // always offered, whatever the filter holds
  EXPECT_EQ(v.grouping, TfrxBIFFDialogValues::grChunks);
  EXPECT_TRUE(v.preciseQuality);
  EXPECT_TRUE(v.password.empty());
  EXPECT_EQ(v.title, u"T");
  EXPECT_EQ(v.comment, u"C");

  const struct {
    const char* chunk;
    int rows;
  } chunks[] = {{"50", 50}, {"abc", 0}, {"-5", 0}, {"", 0}, {"7", 7}, {"99999999999", 0}};
  // Any text that is not a positive whole number of a usable size gives 0: letters, a negative
  // number, empty text and an eleven-digit value alike.
  for (const auto& c : chunks) EXPECT_EQ(vuzBIFFChunkRows(c.chunk), c.rows) << c.chunk;

  AnsiString error;
  v.password = u"secret";
  v.confirmation = u"secreT";
  // A difference in case alone is enough for the confirmation to fail.
  EXPECT_FALSE(vuzBIFFDialogValidate(v, error));
  EXPECT_EQ(rtl::AnsiToUtf8(error), "Подтверждение пароля не совпадает с паролем. Введите пароль заново.");
  v.password = v.confirmation = WideString(300, u'x');
  EXPECT_FALSE(vuzBIFFDialogValidate(v, error));
  EXPECT_EQ(rtl::AnsiToUtf8(error),
            "Попытка установить пароль длиной 300 символов. Максимальная длина пароля равна 255 символов.");
  v.password = v.confirmation = u"secret";
  ASSERT_TRUE(vuzBIFFDialogValidate(v, error));
  v.grouping = TfrxBIFFDialogValues::grChunks;
  v.chunk = "abc";
  v.preciseQuality = false;
  v.pages = pgNumbers;
  v.pageNumbers = "1-3";
  vuzBIFFDialogApply(v, f);
  // Apply turns the unreadable "abc" into ChunkSize 0 and, with precise quality off, replaces the
  // Inaccuracy of 2 set above with 10. Chunk grouping leaves SingleSheet off.
  EXPECT_EQ(f.ChunkSize(), 0);
  EXPECT_EQ(f.Inaccuracy, 10);
  EXPECT_EQ(f.Password(), u"secret");
  EXPECT_EQ(f.PageNumbers, "1-3");
  EXPECT_FALSE(f.SingleSheet);

  // The automatic file is claimed by creating it, the user's alone, under a
  // name nobody could foresee; the file that made it unique is all there is.
  const AnsiString name = vuzBIFFAutoFileName(f), again = vuzBIFFAutoFileName(f);
  EXPECT_EQ(rtl::ExtractFileExt(name), ".xls");
  EXPECT_NE(name, again);
  for (const AnsiString& n : {name, again}) {
    // symlink_status rejects a symbolic link at the name. Each name must be an empty regular file
    // that only its owner can read and write, with no .tmp sibling left behind.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(rtl::NativePath(n)))) << n;
    EXPECT_EQ(fs::file_size(rtl::NativePath(n)), 0u);
    EXPECT_EQ(fs::status(rtl::NativePath(n)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(rtl::NativePath(rtl::ChangeFileExt(n, ".tmp"))));
    // The claimed files stay on disk after the helper returns, so the test deletes them itself.
    rtl::DeleteFile(n);
  }
  // The page-number field accepts digits, the comma and tab, and refuses a letter.
  EXPECT_TRUE(vuzBIFFPageNumberKey('7'));
  EXPECT_TRUE(vuzBIFFPageNumberKey(','));
  EXPECT_TRUE(vuzBIFFPageNumberKey('\t'));
  EXPECT_FALSE(vuzBIFFPageNumberKey('a'));
}

// Binds a prepared report to a scratch folder. Each To call builds a new filter on the stack, so
// no setting carries over from one export to the next.
struct ExportRun {
  export_test::PdfReport& report;
  support::ScratchFolder& folder;
  // Exports into a file of the folder; false when the export failed.
  bool To(const std::string& name, const std::function<void(TfrxBIFFExport&)>& configure) {
    TfrxBIFFExport f;
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.FileName = folder.File(name);
    // configure runs after the defaults are set, so it can override any of them, including the
    // file name or ShowProgress.
    if (configure) configure(f);
    return report.Report().Export(&f);
  }
};

TEST(BiffExport, GroupingsPoolAndEncryptionReadBackByXlrd) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  export_test::PdfScope scope;
  export_test::PdfReportOptions options;
  // 150 rows give the report at least three pages, which page-per-sheet grouping and the page-2
  // range need.
  options.rows = 150;
  export_test::PdfReport report(options);
  ASSERT_TRUE(report.Report().PrepareReport(true));
  const int pages = report.PageCount();
  ASSERT_GE(pages, 3);
  support::ScratchFolder folder;
  ExportRun run{report, folder};
  // The default export writes one sheet per page. A pool of three must produce an identical dump.
  // The locked file uses a fixed seed so its encryption is repeatable, and the range file exports
  // only page 2 through a pool of two.
  ASSERT_TRUE(run.To("pages.xls", {}));
  ASSERT_TRUE(run.To("pool.xls", [](TfrxBIFFExport& f) { f.SetParallelPages(3); }));
  ASSERT_TRUE(run.To("single.xls", [](TfrxBIFFExport& f) { f.SingleSheet = true; }));
  ASSERT_TRUE(run.To("locked.xls", [](TfrxBIFFExport& f) {
    f.SetPassword(u"s3cret");
    f.EncryptionSeed = std::string("fixed seed");
  }));
  ASSERT_TRUE(run.To("range.xls", [](TfrxBIFFExport& f) {
    f.SetParallelPages(2);
    f.PageNumbers = "2";
  }));
  auto dumps = bifftest::XlsDump(folder, {folder.File("pages.xls"), folder.File("pool.xls"), folder.File("single.xls"),
                                          folder.File("locked.xls"), folder.File("range.xls")});
  const auto perPage = bifftest::SheetLines(dumps["pages.xls"]);
  ASSERT_EQ(static_cast<int>(perPage.size()), pages) << dumps["pages.xls"];
  // Sheets are named by zero-based page index: the first is "Страница 0", and exporting page 2
  // alone gives "Страница 1".
  EXPECT_EQ(perPage[0].rfind("sheet Страница 0 rows=", 0), 0u) << perPage[0];
  EXPECT_EQ(dumps["pool.xls"], dumps["pages.xls"]);
  // xlrd refuses encrypted workbooks, so this error is the proof that the password took effect.
  EXPECT_NE(dumps["locked.xls"].find("ERROR XLRDError: Workbook is encrypted"), std::string::npos)
      << dumps["locked.xls"];
  const auto range = bifftest::SheetLines(dumps["range.xls"]);
  ASSERT_EQ(range.size(), 1u);
  EXPECT_EQ(range[0].rfind("sheet Страница 1 rows=", 0), 0u) << range[0];

  // One sheet, and chunks of its rows: an exact multiple gives no empty sheet.
  const auto single = bifftest::SheetLines(dumps["single.xls"]);
  ASSERT_EQ(single.size(), 1u);
  // The row count is read from the digits that follow "rows=" in the single sheet's line.
  const int rows = std::stoi(single[0].substr(single[0].find("rows=") + 5));
  ASSERT_GT(rows, 10);
  // With R rows on the one sheet, a chunk of R gives exactly one sheet, and R - 1 gives two
  // sheets, the second with 1 row. Chunks of 10 give (R + 9) / 10 sheets with none empty; for R =
  // 95 that is 10 sheets, the last holding 5 rows.
  ASSERT_TRUE(run.To("exact.xls", [&](TfrxBIFFExport& f) { f.SetChunkSize(rows); }));
  ASSERT_TRUE(run.To("half.xls", [&](TfrxBIFFExport& f) { f.SetChunkSize(rows - 1); }));
  ASSERT_TRUE(run.To("tens.xls", [&](TfrxBIFFExport& f) { f.SetChunkSize(10); }));
  dumps = bifftest::XlsDump(folder, {folder.File("exact.xls"), folder.File("half.xls"), folder.File("tens.xls")});
  EXPECT_EQ(bifftest::SheetLines(dumps["exact.xls"]).size(), 1u) << dumps["exact.xls"];
  const auto half = bifftest::SheetLines(dumps["half.xls"]);
  ASSERT_EQ(half.size(), 2u);
  EXPECT_NE(half[1].find("rows=1 "), std::string::npos) << half[1];
  EXPECT_EQ(static_cast<int>(bifftest::SheetLines(dumps["tens.xls"]).size()), (rows + 9) / 10);
  for (const auto& line : bifftest::SheetLines(dumps["tens.xls"]))
    EXPECT_EQ(line.find("rows=0 "), std::string::npos) << line;
}

// The ten document properties and the time, from the filter to the file's
// property sets, read by olefile: each under its own number (the last author
// is the author again), the creation and save times the export's local time,
// no protection.
TEST(BiffExport, DocumentPropertiesReadBackByOlefile) {
  if (!bifftest::HavePythonModule("olefile")) GTEST_SKIP() << "olefile (Debian python3-olefile) missing";
  export_test::PdfScope scope;
  export_test::PdfReport report;
  ASSERT_TRUE(report.Report().PrepareReport(true));
  support::ScratchFolder folder;
  ExportRun run{report, folder};
  ASSERT_TRUE(run.To("props.xls", [](TfrxBIFFExport& f) {
    f.Title = u"Сушка кирпича";
    f.Subject = u"subject";
    f.Author = u"Иванов";
    f.Keywords = u"keys";
    f.Comment = u"comment";
    f.Revision = u"7";
    f.AppName = u"app";
    f.Category = u"category";
    f.Company = u"company";
    f.Manager = u"manager";
  }));
  // The script parses each property set's first section itself. It takes the section offset at
  // byte 44 and, for every property whose type word is 30, a length followed by that many UTF-16LE
  // bytes. Those are the strings under code page 1200, the last value printed.
  const std::string script = R"PY(
import sys, struct, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
m = ole.get_metadata()
# olefile reads code-page strings as 8-bit text: take them by the set's code page.
def strings(name):
    data = ole.openstream(name).read()
    offset = struct.unpack_from("<I", data, 44)[0]
    out = {}
    for k in range(struct.unpack_from("<I", data, offset + 4)[0]):
        pid, at = struct.unpack_from("<II", data, offset + 8 + 8 * k)
        if struct.unpack_from("<H", data, offset + at)[0] == 30:
            n = struct.unpack_from("<I", data, offset + at + 4)[0]
            out[pid] = data[offset + at + 8: offset + at + 8 + n].decode("utf-16-le").rstrip("\0")
    return out
si, dsi = strings("\x05SummaryInformation"), strings("\x05DocumentSummaryInformation")
# The export's time, the local date and time as they are: within minutes of now.
import datetime
recent = abs((m.create_time - datetime.datetime.now()).total_seconds()) < 600 and m.last_saved_time == m.create_time
print(*[si.get(p) for p in (2, 3, 4, 5, 6, 8, 9, 18)], m.security, recent,
      *[dsi.get(p) for p in (2, 15, 14)], ole.getproperties("\x05SummaryInformation")[1])
)PY";
  // Property 8, the last author, repeats "Иванов", and the security value 0 means no protection.
  // The document set gives category, company and manager under 2, 15 and 14.
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("props.xls")),
            "Сушка кирпича subject Иванов keys comment Иванов 7 app 0 True category company manager 1200\n");
}

TEST(BiffExport, RefusedAndFailedExportsLeaveNoFile) {
  export_test::PdfScope scope;
  export_test::PdfReport report;
  ASSERT_TRUE(report.Report().PrepareReport(true));
  support::ScratchFolder folder;
  ExportRun run{report, folder};
  // Chunks with one sheet set by code: Start refuses.
  EXPECT_FALSE(run.To("refused.xls", [](TfrxBIFFExport& f) {
    f.SingleSheet = true;
    f.SetChunkSize(10);
  }));
  // The refusal is reported through the report's error list, which carries the setting's name in
  // its text.
  EXPECT_NE(rtl::AnsiToUtf8(report.Report().Errors().Text()).find("SingleSheet должно быть False"), std::string::npos);
  // A write that fails after its bytes (a full disk): nothing stays, an older
  // file keeps its content.
  bifftest::WriteText(folder.File("older.xls"), "older");
  // From here every save throws after its bytes are written, for an existing name and a new name
  // alike. Afterwards the folder must hold only the older file, with its content unchanged.
  rtl::SetSaveFaultForTests([](std::string_view) { throw rtl::Exception("disk full"); });
  EXPECT_FALSE(run.To("older.xls", {}));
  EXPECT_FALSE(run.To("failed.xls", {}));
  // The fault is cleared before any further export, which would otherwise fail too.
  rtl::SetSaveFaultForTests({});
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder.Folder())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"older.xls"});
  EXPECT_EQ(bifftest::ReadText(folder.File("older.xls")), "older");
  // Cancel in the converter's progress window: the export stops, no file.
  {
    // While this guard is alive, progress reported under BiffCell is cancelled, and ShowProgress
    // is turned on so that progress is reported at all.
    bifftest::CancelIn cancel("BiffCell");
    // The export's result is not checked here; only the missing file counts.
    run.To("cancelled.xls", [](TfrxBIFFExport& f) {
      f.SingleSheet = true;
      f.ShowProgress = true;
    });
  }
  EXPECT_FALSE(fs::exists(folder.File("cancelled.xls")));
  // Into a stream: no dialog, no file.
  TfrxBIFFExport f;
  f.ShowProgress = false;
  rtl::TMemoryStream out;
  // With Stream set, ShowModal returns mrOk without showing a dialog, and the export writes into
  // memory.
  f.Stream = &out;
  EXPECT_EQ(f.ShowModal(), rtl::mrOk);
  ASSERT_TRUE(report.Report().Export(&f));
  EXPECT_GT(out.Size(), 4096);
  // These eight bytes are the compound-file signature that begins every OLE2 file.
  EXPECT_EQ(out.Bytes().substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

// One filter object over a sequence: a failed write, a cancel, then two
// exports in a row, plain and locked. Each later export reads as the first
// plain one (xlrd), the locked one opens with its password only (the
// scheme's Python model); nothing of the failure or the cancel remains.
TEST(BiffExport, OneFilterAfterAFailureACancelAndAgainWritesTheSameWorkbook) {
  if (!bifftest::HavePythonModule("xlrd") || !bifftest::HavePythonModule("olefile"))
    GTEST_SKIP() << "xlrd or olefile (Debian python3-xlrd, python3-olefile) missing";
  export_test::PdfScope scope;
  export_test::PdfReportOptions options;
  options.rows = 150;
  export_test::PdfReport report(options);
  ASSERT_TRUE(report.Report().PrepareReport(true));
  support::ScratchFolder folder;
  TfrxBIFFExport f;
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.SingleSheet = true;
  // The one filter is reused throughout, so each call changes only FileName, and every earlier
  // setting carries over.
  auto to = [&](const std::string& name) {
    f.FileName = folder.File(name);
    return report.Report().Export(&f);
  };
  ASSERT_TRUE(to("first.xls"));
  rtl::SetSaveFaultForTests([](std::string_view) { throw rtl::Exception("disk full"); });
  EXPECT_FALSE(to("failed.xls"));
  rtl::SetSaveFaultForTests({});
  {
    bifftest::CancelIn cancel("BiffCell");
    f.ShowProgress = true;
    to("cancelled.xls");  // a user's cancel is no failure: only no file is written
    f.ShowProgress = false;
  }
  ASSERT_TRUE(to("again.xls"));
  // The password includes characters outside ASCII. The Python model must open both locked files
  // with the full password and fail with its first character alone.
  f.SetPassword(u"\u0436\u00FC");
  ASSERT_TRUE(to("locked.xls"));
  ASSERT_TRUE(to("locked2.xls"));
  // An empty password turns encryption off again, so plain.xls has to match first.xls.
  f.SetPassword(u"");
  ASSERT_TRUE(to("plain.xls"));
  EXPECT_FALSE(fs::exists(folder.File("failed.xls")));
  EXPECT_FALSE(fs::exists(folder.File("cancelled.xls")));
  auto dumps =
      bifftest::XlsDump(folder, {folder.File("first.xls"), folder.File("again.xls"), folder.File("plain.xls")});
  EXPECT_EQ(bifftest::SheetLines(dumps["first.xls"]).size(), 1u) << dumps["first.xls"];
  // Identical dumps show that the failure, the cancel and the locked exports left nothing behind
  // in the filter that changes the workbook.
  EXPECT_EQ(dumps["again.xls"], dumps["first.xls"]);
  EXPECT_EQ(dumps["plain.xls"], dumps["first.xls"]);
  const std::string script = std::string(bifftest::kPythonRc4) + bifftest::kPythonOpensWith + R"PY(
import sys
for path in sys.argv[1:]: print(opens_with(path, "\u0436\u00fc"), opens_with(path, "\u0436"))
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("locked.xls") + " " + folder.File("locked2.xls")),
            "True False\nTrue False\n");
}

}  // namespace
