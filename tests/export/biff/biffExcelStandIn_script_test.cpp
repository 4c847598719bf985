// Scripts drive the in-process spreadsheet application by automation, as a
// report script would: in each of the four languages one creates it by its
// name, adds a workbook, writes cells and saves; xlrd reads the values back.
// Failing calls reach the script in the automation error's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/biff/biffExcelStandIn.h"
#include "platform/rtl/files.h"
#include "script/fs_iinterpreter.h"
#include "tests/export/biff/biff_test_util.h"

namespace {

using support::ScratchFolder;
using namespace rtl::literals;

// Each test starts the in-process spreadsheet application before it runs and shuts it down
// afterwards, so a script's CreateOleObject can find it by name. Run compiles and executes one
// program in the given script language and turns the outcome into a string. A compile failure
// gives its message and position after "compile: ", a thrown std::exception gives its text, and a
// clean run gives the empty string. The first test puts a scratch path and a code-page name into
// one program per language and has xlrd read every saved workbook back. The second test runs
// failing PascalScript statements and compares the texts they raise.
struct ScriptDrivesStandIn : ::testing::Test {
  void SetUp() override { report::BiffExcelStandInStartup(); }
  void TearDown() override { report::BiffExcelStandInShutdown(); }
  // Runs a program; its error text, or "" when it ran through.
  static std::string Run(const char* language, const std::string& program) {
    // The script object is built with no owner and lives only for this call, so no compiled state
    // carries over from one program to the next.
    script::TfsScript script(nullptr);
    script.AddRTTI();
    script.SyntaxType = language;
    script.Lines.SetText(program);
    // A compile failure returns before Execute ever runs, so a syntax slip in one language's
    // program shows up as a "compile:" text rather than being mistaken for a failing automation
    // call.
    if (!script.Compile()) return "compile: " + script.ErrorMessage + " at " + script.ErrorPosition;
    // Only std::exception is caught, and that is how a failing automation call reaches the caller:
    // its what() text is the string the second test compares.
    try {
      script.Execute();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

// Replaces every occurrence from left to right, and the search resumes after the inserted text, so
// the inserted text is never scanned again. For example, in "a FILE b" the match at 2 is replaced
// by the 11 characters "/t/FILE.xls", and the next search starts at 13, so the inner FILE is left
// alone.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(ScriptDrivesStandIn, EveryLanguageWritesAWorkbookThatXlrdReads) {
  // Without the xlrd module the test is skipped rather than failed, because nothing could read the
  // files back.
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << support::Missing("xlrd", "python3-xlrd");
  ScratchFolder folder;
  // The Cyrillic text is written in the scripts' own code page.
  const std::string name = rtl::AnsiString("Имя"_cp);
  const std::pair<const char*, std::string> programs[] = {
      {"PascalScript",
       "var app, book, sheet: Variant;\r\n"
       "begin\r\n"
       "  app := CreateOleObject('Excel.Application');\r\n"
       "  app.Visible := False;\r\n"
       "  book := app.Workbooks.Add;\r\n"
       "  sheet := book.WorkSheets(1);\r\n"
       "  sheet.Cells(1, 1).Value := 'NAME';\r\n"
       "  sheet.Cells(1, 2).Value := 42;\r\n"
       "  sheet.Range('A2').Value := 2.5;\r\n"
       "  sheet.Range('B2:C2').Value := 'x';\r\n"
       "  book.SaveAs('FILE');\r\n"
       "  app.Quit;\r\n"
       "end.\r\n"},
      {"C++Script",
       "Variant app, book, sheet;\r\n"
       "{\r\n"
       "  app = CreateOleObject(\"Excel.Application\");\r\n"
       "  app.Visible = false;\r\n"
       "  book = app.Workbooks.Add();\r\n"
       "  sheet = book.WorkSheets(1);\r\n"
       "  sheet.Cells(1, 1).Value = \"NAME\";\r\n"
       "  sheet.Cells(1, 2).Value = 42;\r\n"
       "  sheet.Range(\"A2\").Value = 2.5;\r\n"
       "  sheet.Range(\"B2:C2\").Value = \"x\";\r\n"
       "  book.SaveAs(\"FILE\");\r\n"
       "  app.Quit();\r\n"
       "}\r\n"},
      {"JScript",
       "var app = CreateOleObject(\"Excel.Application\");\r\n"
       "app.Visible = false;\r\n"
       "var book = app.Workbooks.Add();\r\n"
       "var sheet = book.WorkSheets(1);\r\n"
       "sheet.Cells(1, 1).Value = \"NAME\";\r\n"
       "sheet.Cells(1, 2).Value = 42;\r\n"
       "sheet.Range(\"A2\").Value = 2.5;\r\n"
       "sheet.Range(\"B2:C2\").Value = \"x\";\r\n"
       "book.SaveAs(\"FILE\");\r\n"
       "app.Quit();\r\n"},
      {"BasicScript",
       "dim app, book, sheet\r\n"
       "app = CreateOleObject(\"Excel.Application\")\r\n"
       "app.Visible = False\r\n"
       "book = app.Workbooks.Add\r\n"
       "sheet = book.WorkSheets(1)\r\n"
       "sheet.Cells(1, 1).Value = \"NAME\"\r\n"
       "sheet.Cells(1, 2).Value = 42\r\n"
       "sheet.Range(\"A2\").Value = 2.5\r\n"
       "sheet.Range(\"B2:C2\").Value = \"x\"\r\n"
       "book.SaveAs(\"FILE\")\r\n"
       "app.Quit\r\n"},
  };
  // Gathers the saved paths into one argument string, each path wrapped in single quotes and
  // preceded by a space, for the Python script's sys.argv.
  std::string files;
  for (const auto& [language, program] : programs) {
    SCOPED_TRACE(language);
    const std::string file = folder.File(std::string(language) + ".xls");
    // FILE is replaced before NAME, so a scratch path that contained NAME would also be rewritten.
    // ASSERT stops at the first language that fails, and SCOPED_TRACE names that language.
    ASSERT_EQ(Run(language, Replace(Replace(program, "FILE", file), "NAME", name)), "");
    ASSERT_TRUE(rtl::FileExists(file));
    files += " '" + file + "'";
  }
  const std::string out = bifftest::RunPython(folder,
                                              "import sys, xlrd\n"
                                              "for path in sys.argv[1:]:\n"
                                              "    s = xlrd.open_workbook(path).sheet_by_index(0)\n"
                                              "    print([s.row_values(r) for r in range(s.nrows)])\n",
                                              files);
  // Row one holds the name, 42 and an empty third cell. Row two holds 2.5 and then "x" twice,
  // because one value assigned to B2:C2 fills both cells, and that widens the sheet to three
  // columns. xlrd returns numbers as floats, hence 42.0.
  const std::string sheet = "[['Имя', 42.0, ''], [2.5, 'x', 'x']]\n";
  // The script prints one line per path, in the order of programs, so all four languages must
  // yield the same sheet.
  EXPECT_EQ(out, sheet + sheet + sheet + sheet);
}

TEST_F(ScriptDrivesStandIn, FailingCallsRaiseTheAutomationErrorText) {
  // Three cases expect the automation error's code and member name followed by the localized
  // description. The case where an exception occurred also appends the source's description after
  // "Description ::". An unknown class name fails in CreateOleObject itself and carries no OLE
  // error prefix.
  const std::pair<const char*, std::string> cases[] = {
      {"app.Launch", std::string("OLE error 80020006: Launch: ") + "Неизвестное имя."_cp},
      {"book.WorkSheets(2).Name := 'x'",
       std::string("OLE error 80020009: WorkSheets: ") + "Возникла исключительная ситуация."_cp +
           "\r\nDescription ::  " + std::string("Неверный номер листа: в книге один лист"_cp)},
      {"book.WorkSheets(1).Range.Value := 1",
       std::string("OLE error 8002000F: Range: ") + "Параметр является обязательным."_cp},
      {"app := CreateOleObject('Excel.Applications')", std::string("Недопустимое имя класса: Excel.Applications"_cp)},
  };
  for (const auto& [statement, message] : cases) {
    SCOPED_TRACE(statement);
    // Each statement is spliced in as the last line after the same prelude, which creates the
    // application and one workbook, so only that statement can fail.
    EXPECT_EQ(Run("PascalScript", std::string("var app, book: Variant;\r\n"
                                              "begin\r\n"
                                              "  app := CreateOleObject('Excel.Application');\r\n"
                                              "  book := app.Workbooks.Add;\r\n  ") +
                                      statement + ";\r\nend.\r\n"),
              message);
  }
}

}  // namespace
