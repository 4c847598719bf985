// What a template's expressions make, move and free, as the program and the
// report tool start their reports (TProgramStartup, TReportEngineStartup). A
// memo's expression is pasted into a wrapper function, so statements get in:
// "[0; stmt; stmt]" in PascalScript, "[H(); } Variant H() { ...; return 0]"
// in C++Script and the same with "function H()" in JScript. Each case below
// once crashed (a report object freed under the engine's walk, a report's
// objects freed with an object the script made, a form freed in its own
// OnShow); each now ends in a clear error, the template comes back whole
// and runs again. The sanitizer build runs these too.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "script/fs_iinterpreter.h"
#include "tests/app/report_scripts_fixture.h"
#include "tests/support/watchdog.h"

namespace {

using apptest::TitleText;
using rtl::AnsiString;
using namespace rtl::literals;

// One attack: the memo it goes into, its text per language, and what the
// run's error says.
struct Attack {
  const char* what;
  const char* memo;  // Memo1 prints once (report title), Memo11 on every row (MasterData1)
  const char* pascal;
  const char* cpp;      // nullptr: the case is PascalScript's only
  const char* jscript;  // nullptr: likewise
  const char* error;
};

const std::vector<Attack>& Attacks() {
  static const std::vector<Attack> attacks = {
      {"a memo the script made, freed while the engine walks its band", "Memo11",
       "[0; if Get('Line') = 1 then Set('m', TfrxMemoView.Create(MasterData1)); "
       "if Get('Line') = 2 then TObject(Get('m')).Free]",
       "[H(); } Variant H() { if (Get(\"Line\") == 1) Set(\"m\", new TfrxMemoView(MasterData1)); "
       "if (Get(\"Line\") == 2) { TObject m = Get(\"m\"); delete m; } return 0]",
       "[H(); } function H() { if (Get(\"Line\") == 1) Set(\"m\", new TfrxMemoView(MasterData1)); "
       "if (Get(\"Line\") == 2) { var m = Get(\"m\"); m.Free(); } return 0]",
       "Нельзя освободить TfrxMemoView во время построения отчёта"},
      {"a memo the script made that frees itself (Self) in its own expression", "Memo11",
       "[0; if Get('Line') = 1 then Set('m', TfrxMemoView.Create(MasterData1)); if Get('Line') = 2 then "
       "TfrxMemoView(Get('m')).Text := Chr(91) + '0; TObject(Self).Free' + Chr(93)]",
       "[H(); } Variant H() { if (Get(\"Line\") == 1) Set(\"m\", new TfrxMemoView(MasterData1)); "
       "if (Get(\"Line\") == 2) { TfrxMemoView m = Get(\"m\"); "
       "m.Text = Chr(91) + \"G(); } Variant G() { TObject s = Self; delete s; return 0\" + Chr(93); } return 0]",
       nullptr, "Нельзя освободить TfrxMemoView во время построения отчёта"},
      {"a band the script made, holding a memo of the template, freed", "Memo1",
       "[0; Set('b', TfrxMasterData.Create(Page1)); Memo2.Parent := TfrxComponent(Get('b')); "
       "TObject(Get('b')).Free]",
       "[H(); } Variant H() { TfrxMasterData b = new TfrxMasterData(Page1); Memo2.Parent = b; delete b; return 0]",
       "[H(); } function H() { var b = new TfrxMasterData(Page1); Memo2.Parent = b; b.Free(); return 0]",
       "Нельзя освободить TfrxMasterData во время построения отчёта"},
      {"a band the script made with no parent, holding a memo of the template, cleared", "Memo1",
       "[0; Set('b', TfrxMasterData.Create(Page1)); TfrxComponent(Get('b')).Parent := nil; "
       "Memo2.Parent := TfrxComponent(Get('b')); TfrxComponent(Get('b')).Clear]",
       nullptr, nullptr, "Нельзя очистить TfrxMasterData во время построения отчёта"},
      {"the template's page moved under a page the script made, which is freed", "Memo1",
       "[0; Set('p', TfrxReportPage.Create(Report)); TfrxComponent(Get('p')).Parent := nil; "
       "Page1.Parent := TfrxComponent(Get('p')); TObject(Get('p')).Free]",
       "[H(); } Variant H() { TfrxReportPage p = new TfrxReportPage(Report); p.Parent = nil; Page1.Parent = p; "
       "delete p; return 0]",
       nullptr, "Нельзя освободить TfrxReportPage во время построения отчёта"},
      {"an object read back from a list after the script freed it", "Memo1",
       "[0; Set('l', TList.Create); Set('o', TStringList.Create); TList(Get('l')).Add(TObject(Get('o'))); "
       "TObject(Get('o')).Free; Set('n', TObject(TList(Get('l')).Items[0]).ClassName)]",
       nullptr, nullptr, "Список TList содержит уже освобождённый объект"},
      {"a page moved under its own band", "Memo1", "[0; Page1.Parent := MasterData1]",
       "[H(); } Variant H() { Page1.Parent = MasterData1; return 0]", nullptr,
       "Нельзя поместить Page1 в MasterData1: MasterData1 находится внутри Page1"},
  };
  return attacks;
}

report::TfrxMemoView& MemoOf(report::TfrxReport& report, const char* name) {
  auto* memo = dynamic_cast<report::TfrxMemoView*>(report.FindObject(name));
  if (!memo) throw std::runtime_error(std::string("the template has no ") + name);
  return *memo;
}

// Every attack in each of its languages stops the run with its error; the
// template's objects are all there afterwards and the report runs again.
void CheckAttacks(report::TfrxReport& report, const std::function<bool()>& prepare) {
  // A page moved under its own band made a loop of the tree, which every
  // walk up it followed for ever.
  support::Watchdog watchdog(std::chrono::seconds(120));
  const AnsiString memo1 = MemoOf(report, "Memo1").AnsiText();
  const AnsiString memo11 = MemoOf(report, "Memo11").AnsiText();
  for (const Attack& a : Attacks()) {
    SCOPED_TRACE(a.what);
    const std::pair<const char*, const char*> texts[] = {
        {"PascalScript", a.pascal}, {"C++Script", a.cpp}, {"JScript", a.jscript}};
    for (const auto& [language, text] : texts) {
      if (!text) continue;
      SCOPED_TRACE(language);
      report.SetScriptLanguage(language);
      MemoOf(report, a.memo).SetAnsiText(text);
      EXPECT_FALSE(prepare());
      EXPECT_NE(report.Errors().Text().find(rtl::Utf8ToAnsi(a.error)), AnsiString::npos) << report.Errors().Text();
      for (const char* name : {"Page1", "ReportTitle1", "MasterData1", "Memo1", "Memo2", "Memo11", "PageFooter1"})
        EXPECT_NE(report.FindObject(name), nullptr) << name;
      MemoOf(report, "Memo1").SetAnsiText(memo1);
      MemoOf(report, "Memo11").SetAnsiText(memo11);
      ASSERT_TRUE(prepare()) << report.Errors().Text();
    }
  }
}

// Outside a run an object the script made may be freed and cleared, unless
// it holds objects of the template: then both are refused and nothing of
// the template goes. Run as a program in the scope of the report's script;
// each program puts back what it moved and frees what it made.
void CheckTheReportsObjectsDoNotGoWithTheScripts(report::TfrxReport& report) {
  ASSERT_TRUE(report.PrepareScript());
  auto run = [&report](const std::string& make, const std::string& attack) -> std::string {
    script::TfsScript program(nullptr);
    program.ParentScript = report.Script();
    program.SyntaxType = "PascalScript";
    program.Lines.SetText("var b, r: Variant; begin r := 'done'; " + make + "; try " + attack +
                          " except r := ExceptionMessage end; Memo2.Parent := ReportTitle1; "
                          "Page1.Parent := Report; if r <> 'done' then TObject(b).Free end.");
    if (!program.Compile()) return "compile: " + program.ErrorMessage;
    try {
      program.Execute();
    } catch (const std::exception& e) {
      return std::string("error: ") + e.what();
    }
    return program.GetVariables("r").AsString();
  };
  struct Case {
    const char* make;
    const char* attack;
    const char* answer;
  };
  const Case cases[] = {
      // The script's own band, with no parent: filled, cleared and freed as the script likes.
      {"b := TfrxMasterData.Create(nil); TfrxMemoView.Create(b)", "TfrxComponent(b).Clear; TObject(b).Free", "done"},
      {"b := TfrxMasterData.Create(nil); Memo2.Parent := b", "TfrxComponent(b).Clear",
       "Нельзя очистить TfrxMasterData: в нём Memo2, а этим объектом владеет отчёт"},
      {"b := TfrxMasterData.Create(nil); Memo2.Parent := b", "TObject(b).Free",
       "Нельзя освободить TfrxMasterData: в нём Memo2, а этим объектом владеет отчёт"},
      {"b := TfrxMasterData.Create(nil); Memo2.Parent := TfrxMemoView.Create(b)", "TObject(b).Free",
       "Нельзя освободить TfrxMasterData: в нём Memo2, а этим объектом владеет отчёт"},
      {"b := TfrxReportPage.Create(nil); Page1.Parent := b", "TObject(b).Free",
       "Нельзя освободить TfrxReportPage: в нём Page1, а этим объектом владеет отчёт"},
      {"b := TfrxReportPage.Create(nil); Page1.Parent := b", "TfrxComponent(b).LoadFromStream(nil)",
       "Нельзя загрузить TfrxReportPage: в нём Page1, а этим объектом владеет отчёт"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attack);
    EXPECT_EQ(run(c.make, c.attack), rtl::Utf8ToAnsi(c.answer));
    for (const char* name : {"Page1", "ReportTitle1", "MasterData1", "Memo2"})
      EXPECT_NE(report.FindObject(name), nullptr) << name;
  }
}

// ---- the report tool

// Four rows of the process table: MasterData1 prints four times.
class ToolLifetime : public apptest::ToolReportScripts {
 protected:
  ToolLifetime() : ToolReportScripts(4) {}
};

TEST_F(ToolLifetime, ExpressionsFreeNothingTheEngineWalks) { CheckAttacks(recorder.Report(), prepare); }

TEST_F(ToolLifetime, TheReportsObjectsDoNotGoWithTheScripts) {
  CheckTheReportsObjectsDoNotGoWithTheScripts(recorder.Report());
  ASSERT_TRUE(prepare()) << recorder.Report().Errors().Text();
}

// ---- the program

class ProgramLifetime : public apptest::ProgramReportScripts {
 protected:
  void SetUp() override {
    ProgramReportScripts::SetUp();
    // No process is open: the data band prints four rows of its own.
    auto* band = dynamic_cast<report::TfrxDataBand*>(report().FindObject("MasterData1"));
    ASSERT_NE(band, nullptr);
    band->SetDataSet(nullptr);
    band->SetRowCount(4);
  }
};

TEST_F(ProgramLifetime, ExpressionsFreeNothingTheEngineWalks) { CheckAttacks(report(), prepare); }

TEST_F(ProgramLifetime, TheReportsObjectsDoNotGoWithTheScripts) {
  CheckTheReportsObjectsDoNotGoWithTheScripts(report());
  ASSERT_TRUE(prepare()) << report().Errors().Text();
}

// A handler may not free its own sender while the sender's call runs: a
// form freed in its own OnShow went on being shown from freed memory. The
// refusal reaches the handler as an error; the form is freed once Show has
// returned.
TEST_F(ProgramLifetime, AFormIsNotFreedInItsOwnOnShow) {
  report().SetScriptLanguage("PascalScript");
  MemoOf(report(), "Memo1")
      .SetAnsiText(
          "[0; Set('e', '''not called'''); Set('f', TForm.Create(nil)); TForm(Get('f')).OnShow := 'P'; "
          "TForm(Get('f')).Show; TObject(Get('f')).Free; Result := Get('e') end; "
          "procedure P(Sender: TObject); begin try TObject(Sender).Free except "
          "Set('e', '''' + ExceptionMessage + '''') end]");
  ASSERT_TRUE(prepare()) << report().Errors().Text();
  EXPECT_NE(report().PreviewPages()->GetPage(0), nullptr);
  EXPECT_EQ(TitleText(report()), "Нельзя освободить TForm, пока выполняется его вызов\r\n"_cp);
}

}  // namespace
