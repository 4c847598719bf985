// Expressions printed by whole runs, their values worked out by hand: the
// four script languages, report variables that are expressions or text,
// Get and Set, IIF that runs only its chosen branch, the aggregate macros
// over a data band with and without ConvertNulls, page numbers that a page
// restarts, one compilation per text and run, and the error lines a run
// lists (each once, with the object's name and the script's own message).
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report/vuzClassBands.h"
#include "report/vuzExpressionCache.h"
#include "report/vuzVariables.h"

namespace engine_test {
namespace {

using rtl::Variant;

std::vector<std::string> Printed(preview::TfrxPreviewPages& store) { return PrintedTexts(store, PrintedLabel::Memo); }

struct Printing {
  const char* name;
  const char* text;
  const char* printed;  // worked out by hand
};

// One title band of memos, one per case, each named after its case.
std::vector<std::string> RunTitle(ReportBuilder& b, const std::vector<Printing>& cases) {
  auto* page = b.AddPage();
  auto* title = b.AddBand<report::TfrxReportTitle>(page, 0, 20 * static_cast<long double>(cases.size()));
  long double top = 0;
  for (const Printing& c : cases) {
    b.AddMemo(title, 0, top, 600, 20, c.text, {}, c.name);
    top += 20;
  }
  EXPECT_TRUE(b.Prepare()) << b.Errors();
  return Printed(b.Store());
}

std::vector<std::string> Expected(const std::vector<Printing>& cases) {
  std::vector<std::string> out;
  for (const Printing& c : cases) out.push_back(std::string(c.name) + ": " + c.printed);
  return out;
}

void AddVariables(report::TfrxReport& report) {
  report.Variables()->SetVariable("Sum", Variant("2+3"));
  report.Variables()->SetVariable("Twice", Variant("<Sum> * 2"));
  report.Variables()->SetVariable("Lines", Variant("a\r\nb"));
  report.Variables()->SetVariable("Number", Variant(7));
}

TEST(ExpressionsRun, EachLanguagePrintsTheValuesWorkedOutByHand) {
  EngineScope scope;
  struct Language {
    const char* name;
    std::vector<Printing> cases;
  };
  // The cases common to the four languages, then what each spells its own way.
  const std::vector<Printing> common = {
      {"Priority", "[2 + 3 * 4]", "14"},
      {"Brackets", "[(2 + 3) * 4]", "20"},
      {"Variable", "[Sum]", "5"},
      {"Nested", "[Twice]", "10"},
      {"Angle", "[<Sum> * 3]", "15"},
      {"Text", "[Lines]", "a\r\nb"},
      {"Angled", "[<Number> + 1]", "8"},
      {"Gets", "[Get('Sum') + 1]", "6"},
      {"Length", "[Length('abc')]", "3"},
      {"Chosen", "[IIF(1 > 2, 10, 20)]", "20"},
      {"Object", "[Chosen.Name]", "Chosen"},
  };
  const std::vector<Language> languages = {
      {"PascalScript",
       {{"Div", "[7 div 2]", "3"},
        {"Mod", "[7 mod 3]", "1"},
        {"Join", "['a' + 'b']", "ab"},
        {"Copying", "[Copy('abcdef', 2, 3)]", "bcd"},
        {"Other", "[IIF(2 > 1, 'a', 1 div 0)]", "a"},
        {"Logic", "[(1 < 2) and not (3 < 2)]", "True"}}},
      {"C++Script",
       {{"Mod", "[7 % 3]", "1"},
        {"Join", "[\"a\" + \"b\"]", "ab"},
        {"Other", "[IIF(2 > 1, \"a\", 1 / 0)]", "a"},
        {"Logic", "[(1 < 2) && !(3 < 2)]", "True"}}},
      {"JScript",
       {{"Mod", "[7 % 3]", "1"},
        {"Join", "[\"a\" + \"b\"]", "ab"},
        {"Other", "[IIF(2 > 1, \"a\", 1 / 0)]", "a"},
        {"Logic", "[(1 < 2) && !(3 < 2)]", "True"},
        {"Undeclared", "[Number + 1]", ""}}},
      {"BasicScript",
       {{"Mod", "[7 mod 3]", "1"},
        {"Join", "[\"a\" & \"b\"]", "ab"},
        {"Other", "[IIF(2 > 1, \"a\", 1 / 0)]", "a"},
        {"Logic", "[(1 < 2) and not (3 < 2)]", "True"},
        {"Undeclared", "[Number + 1]", ""}}},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(language.name);
    std::vector<Printing> cases = common;
    // Get's argument is a string literal, which C-like languages quote doubly.
    if (std::string(language.name) != "PascalScript") cases[7].text = "[Get(\"Sum\") + 1]";
    if (std::string(language.name) != "PascalScript") cases[8].text = "[Length(\"abc\")]";
    cases.insert(cases.end(), language.cases.begin(), language.cases.end());
    ReportBuilder b;
    b.Report().SetScriptLanguage(language.name);
    AddVariables(b.Report());
    EXPECT_EQ(RunTitle(b, cases), Expected(cases));
    EXPECT_EQ(b.Errors(), "");
  }
}

TEST(ExpressionsRun, DateIsTheRunsStartDateWhateverItsCase) {
  EngineScope scope;
  ReportBuilder b;
  const std::time_t before = std::time(nullptr);
  auto printed = RunTitle(b, {{"Upper", "[FormatDateTime('yyyy-mm-dd', Date)]", ""},
                              {"Lower", "[FormatDateTime('yyyy-mm-dd', date)]", ""},
                              {"Same", "[<Date> = <DATE>]", ""}});
  const std::time_t after = std::time(nullptr);
  auto day = [](std::time_t t) {
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&t));
    return std::string(text);
  };
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_TRUE(printed[0] == "Upper: " + day(before) || printed[0] == "Upper: " + day(after)) << printed[0];
  EXPECT_EQ(printed[1].substr(7), printed[0].substr(7));
  EXPECT_EQ(printed[2], "Same: True");
}

TEST(ExpressionsRun, AggregateMacrosOverADataBand) {
  EngineScope scope;
  struct Mode {
    bool convertNulls;
    std::vector<std::string> rows, footer;
  };
  // Rows 3, Null, 4. With ConvertNulls the Null row reads 0 and counts in
  // MIN; without it Null + 1 is Null (printed empty) and the aggregates
  // leave the Null out.
  const std::vector<Mode> modes = {
      {true, {"Row: 4", "Row: 1", "Row: 5"}, {"Sum: 7", "Count: 3", "Least: 0", "Most: 4", "Angled: 3", "Running: 7"}},
      {false, {"Row: 4", "Row: ", "Row: 5"}, {"Sum: 7", "Count: 3", "Least: 3", "Most: 4", "Angled: 3", "Running: 7"}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.convertNulls);
    ReportBuilder b;
    b.Report().EngineOptions()->ConvertNulls = mode.convertNulls;
    auto* page = b.AddPage();
    auto& rows = b.AddDataSet("R", {"N"}, {{Variant(3)}, {Variant::Null()}, {Variant(4)}});
    auto* data = b.AddDataBand(page, 40, 20, rows, "MD");
    b.AddMemo(data, 0, 0, 200, 20, "[<R.\"N\"> + 1]", {}, "Row");
    auto* footer = b.AddBand<report::TfrxFooter>(page, 80, 120, "FT");
    const char* footers[][2] = {{"Sum", "[SUM(<R.\"N\">, MD)]"},   {"Count", "[COUNT(MD)]"},
                                {"Least", "[MIN(<R.\"N\">, MD)]"}, {"Most", "[MAX(<R.\"N\">, MD)]"},
                                {"Angled", "[<COUNT(MD)>]"},       {"Running", "[SUM(<R.\"N\">, MD, 2)]"}};
    long double top = 0;
    for (auto& f : footers) {
      b.AddMemo(footer, 0, top, 200, 20, f[1], {}, f[0]);
      top += 20;
    }
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    std::vector<std::string> expected = mode.rows;
    expected.insert(expected.end(), mode.footer.begin(), mode.footer.end());
    EXPECT_EQ(Printed(b.Store()), expected);
  }
}

TEST(ExpressionsRun, PageNumbersThatAPageRestarts) {
  EngineScope scope;
  ReportBuilder b;
  b.Report().EngineOptions()->DoublePass = true;
  for (int i = 0; i < 2; ++i) {
    auto* page = b.AddPage();
    page->SetResetPageNumbers(i == 1);
    auto* title = b.AddBand<report::TfrxReportTitle>(page, 0, 20);
    b.AddMemo(title, 0, 0, 400, 20, "[Page] [Page#] [TotalPages] [<TotalPages#> + 0] [TotalPages#]", {},
              "Numbers" + std::to_string(i));
  }
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  // Page is the number within the restarted numbering, Page# the sheet's;
  // TotalPages counts the numbering's pages, TotalPages# the report's. A
  // memo bracket holding TotalPages# alone stays a placeholder that the
  // page total replaces when the page is drawn.
  EXPECT_EQ(Printed(b.Store()),
            (std::vector<std::string>{"Numbers0: 1 1 1 2 [TotalPages#]", "Numbers1: 1 2 1 2 [TotalPages#]"}));
}

TEST(ExpressionsRun, ErrorsAreListedOnceWithTheObjectAndTheScriptsMessage) {
  EngineScope scope;
  struct Case {
    bool ignoreDivByZero;
    std::vector<std::string> printed;
    std::vector<std::string> errors;  // prefixes of the listed lines, in the list's order
  };
  ReportBuilder b;
  auto* page = b.AddPage();
  auto& rows = b.AddDataSet("R", {"N"}, {{Variant(1)}, {Variant(2)}, {Variant(3)}});
  auto* data = b.AddDataBand(page, 40, 20, rows, "MD");
  b.AddMemo(data, 0, 0, 200, 20, "[Get('Nope')]", {}, "Unknown");
  b.AddMemo(data, 200, 0, 200, 20, "[IIF(<R.\"N\"> > 0, 1 div (<R.\"N\"> - <R.\"N\">), 0)]", {}, "Broken");
  b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  EXPECT_FALSE(b.Prepare());
  // Get of an unknown name prints nothing and the run goes on; the failing
  // branch of IIF is listed and IIF prints nothing. Three rows, one line each.
  // (A branch that does not compile fails the whole expression: the
  // arguments of a macro are compiled with it, only their values wait.)
  EXPECT_EQ(Printed(b.Store()),
            (std::vector<std::string>{"Unknown: ", "Broken: ", "Unknown: ", "Broken: ", "Unknown: ", "Broken: "}));
  const std::string errors = b.Errors();
  EXPECT_NE(errors.find("Broken: Деление на ноль\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Неизвестная переменная или поле БД: Nope"), std::string::npos) << errors;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < errors.size();) {
    std::size_t end = errors.find('\n', at);
    if (end == std::string::npos) end = errors.size();
    lines.push_back(errors.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_EQ(lines.size(), 2u) << errors;
}

TEST(ExpressionsRun, DivisionByZeroAndReportCalcErrors) {
  EngineScope scope;
  for (bool ignore : {true, false}) {
    SCOPED_TRACE(ignore);
    ReportBuilder b;
    b.Report().EngineOptions()->NewSilentMode = report::simSilent;
    b.Report().EngineOptions()->IgnoreDevByZero = ignore;
    auto* page = b.AddPage();
    auto* title = b.AddBand<report::TfrxReportTitle>(page, 0, 20);
    b.AddMemo(title, 0, 0, 200, 20, "[1 / 0]", {}, "Ratio");
    EXPECT_EQ(b.Prepare(), ignore) << b.Errors();
    if (ignore) {
      EXPECT_EQ(Printed(b.Store()), std::vector<std::string>{"Ratio: "});
    } else {
      EXPECT_EQ(b.Errors(), "Ratio: Floating point division by zero\n");
    }
  }
  ReportBuilder b;
  b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  auto* page = b.AddPage();
  auto* title = b.AddBand<report::TfrxReportTitle>(page, 0, 20);
  b.AddMemo(title, 0, 0, 200, 20, "[Report.Calc('1 +')]", {}, "Calls");
  EXPECT_FALSE(b.Prepare());
  // The inner Calc lists its error under the script-call heading; the memo's
  // own expression then fails with that text, under the memo's name.
  const std::string errors = b.Errors();
  EXPECT_EQ(errors.rfind("Calls: Error in Calc expression: Ошибка в выражении '1 +': ", 0), 0u) << errors;
  EXPECT_NE(errors.find("\nError in Calc expression: Ошибка в выражении '1 +': "), std::string::npos) << errors;
}

TEST(ExpressionsRun, EachTextCompilesOnceARunAndAnsweredNamesNever) {
  EngineScope scope;
  for (bool doublePass : {false, true}) {
    SCOPED_TRACE(doublePass);
    ReportBuilder b;
    b.Report().EngineOptions()->DoublePass = doublePass;
    AddVariables(b.Report());
    b.Report().OnGetValue = [](const rtl::AnsiString& name, Variant& value) {
      if (name == "Recorder") value = Variant("R-1");
    };
    std::vector<TableDataSet::Row> table;
    for (int i = 0; i < 200; ++i) table.push_back({Variant(i)});
    auto* page = b.AddPage();
    auto& rows = b.AddDataSet("R", {"N"}, table);
    auto* data = b.AddDataBand(page, 40, 20, rows, "MD");
    // Fields and the program's names are answered without the compiler;
    // the variable's text and the arithmetic compile once for the whole run.
    b.AddMemo(data, 0, 0, 100, 20, "[R.\"N\"] [<R.\"N\">] [Recorder]", {}, "Answered");
    b.AddMemo(data, 100, 0, 100, 20, "[<R.\"N\"> * 2] [Sum]", {}, "Compiled");
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    const std::vector<std::string> printed = Printed(b.Store());
    ASSERT_EQ(printed.size(), 400u);
    EXPECT_EQ(printed[398], "Answered: 199 199 R-1");
    EXPECT_EQ(printed[399], "Compiled: 398 5");
    EXPECT_EQ(b.Report().ExpressionCache()->CompileCount(), 2u);
  }
}

TEST(ExpressionsRun, SetWritesAReportVariableThatLaterExpressionsRead) {
  EngineScope scope;
  // A procedure call is a value only in the C-like languages (in Basic
  // "Set" begins an assignment; PascalScript refuses a procedure there).
  for (const char* language : {"JScript", "C++Script"}) {
    SCOPED_TRACE(language);
    ReportBuilder b;
    b.Report().SetScriptLanguage(language);
    AddVariables(b.Report());
    // A text set so is read back as an expression, as every variable text is.
    auto printed = RunTitle(b, {{"Setting", "[Set(\"Number\", 40 + 2)]", ""},
                                {"Adding", "[Set(\"Fresh\", \"6 * 7 + 1\")]", ""},
                                {"Reading", "[<Number>] [<Fresh>]", "42 43"}});
    EXPECT_EQ(printed, (std::vector<std::string>{"Setting: ", "Adding: ", "Reading: 42 43"}));
  }
}

}  // namespace
}  // namespace engine_test
