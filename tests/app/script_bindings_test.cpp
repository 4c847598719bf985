// The reports' scripts as the program and the report tool start them: with
// their own start-up objects only (the program's TProgramStartup and the
// TReportEngineStartup its main window makes; the tool's
// TReportEngineStartup), every binding module is there, used here from each
// of the four languages: the report classes in a memo of a report run, and
// the runtime classes, ini files, dialogs, check boxes and (in the program,
// which has windows) pictures, bitmaps and forms from a program in the scope
// of the report's script, as the expression cache compiles memo texts.
//
// And a script cannot free what the report, the engine or the program owns:
// a memo "[Page1.Free] after" freed the page while the engine went on
// writing into it. Each such memo now stops the run with a clear error and
// every object is still there (the sanitizer build runs these too); so does
// a memo that clears the template the engine is walking.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/ProcessReport.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "platform/rtl/object_handles.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "script/fs_iinterpreter.h"
#include "tests/app/report_scripts_fixture.h"
#include "tests/support/script_programs.h"

using namespace rtl::literals;

namespace {

using apptest::TitleText;
using rtl::AnsiString;
using support::ScriptWayInfo;

// A use of one module: neutral statements that leave their answer in r and
// free what they made.
struct Use {
  const char* module;
  std::vector<std::string> statements;
  const char* expected;
  bool windowed;  // forms and graphics: the program only
};

const std::vector<Use>& Uses() {
  static const std::vector<Use> uses = {
      {"report classes: the report", {"r := Report.ClassName()"}, "TfrxReport", false},
      {"report classes: a page", {"r := Page1.ClassName()"}, "TfrxReportPage", false},
      {"check box", {"r := csCheck"}, "1", false},
      {"runtime classes: a string list",
       {"o := new TStringList()", "o.Add(\"b\")", "o.Add(\"a\")", "o.Sort()", "r := o.CommaText", "o.Free()"},
       "a,b",
       false},
      {"runtime classes: a memory stream",
       {"o := new TMemoryStream()", "o.Write(\"abc\", 3)", "r := o.Size", "o.Free()"},
       "3",
       false},
      {"ini files: a file in memory",
       {"o := new TMemIniFile(\"\")", "o.WriteString(\"S\", \"k\", \"v\")", "r := o.ReadString(\"S\", \"k\", \"\")",
        "o.Free()"},
       "v",
       false},
      {"dialogs: a dialog object's property",
       {"o := new TOpenDialog(nil)", "o.Filter := \"Text|*.txt\"", "r := o.Filter", "o.Free()"},
       "Text|*.txt",
       false},
      {"graphics: a picture", {"o := new TPicture()", "r := o.ClassName()", "o.Free()"}, "TPicture", true},
      {"graphics: a bitmap", {"o := new TBitmap()", "o.Width := 4", "r := o.Width", "o.Free()"}, "4", true},
      {"forms: a form", {"o := new TForm(nil)", "o.Caption := \"F\"", "r := o.Caption", "o.Free()"}, "F", true},
  };
  return uses;
}

// The answer of a use's program run in the scope of the report's script (its
// objects and bindings, prepared for a run), or its error.
std::string Answer(report::TfrxReport& report, const Use& use, const ScriptWayInfo& way) {
  script::TfsScript program(nullptr);
  program.ParentScript = report.Script();
  program.SyntaxType = way.language;
  program.Lines.SetText(support::NeutralProgram({{"o", "Variant"}, {"r", "Variant"}}, use.statements, way.way));
  if (!program.Compile()) return "compile: " + program.ErrorMessage;
  try {
    program.Execute();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
  return program.GetVariables("r").AsString();
}

report::TfrxMemoView& Memo1(report::TfrxReport& report) {
  auto* memo = dynamic_cast<report::TfrxMemoView*>(report.FindObject("Memo1"));
  if (!memo) throw std::runtime_error("the template has no Memo1");
  return *memo;
}

// Every module, in every language, seen by the report's memos and programs.
void CheckEveryModule(report::TfrxReport& report, bool windows, const std::function<bool()>& prepare) {
  for (const ScriptWayInfo* way : support::kScriptLanguages) {
    SCOPED_TRACE(way->language);
    report.SetScriptLanguage(way->language);
    Memo1(report).SetAnsiText(support::TranslateNeutral("[Report.ClassName()] [Page1.ClassName()]", way->way));
    ASSERT_TRUE(prepare()) << report.Errors().Text();
    EXPECT_EQ(TitleText(report), "TfrxReport TfrxReportPage\r\n");
    ASSERT_TRUE(report.PrepareScript());
    for (const Use& use : Uses())
      if (windows || !use.windowed) {
        EXPECT_EQ(Answer(report, use, *way), use.expected) << use.module;
      }
  }
}

// An object the script may reach but must not free: how a memo names it, and
// how the test finds it. The template's own objects are made anew when a run
// reads the template back, so only the others keep their handle across it.
struct Owned {
  std::string what;
  std::string expression;  // neutral
  std::function<rtl::TObject*()> find;
  bool inTemplate = false;
};

// A script's handle of an object: how a script that forged it names it.
std::string Forged(rtl::TObject* object) {
  return "TObject(" + std::to_string(script::fsObjectToVariant(object).AsInteger()) + ")";
}

std::vector<Owned> OwnedBy(report::TfrxReport& report) {
  auto named = [&report](const char* name) {
    return [&report, name]() -> rtl::TObject* { return report.FindObject(name); };
  };
  rtl::TObject* filter = report::vuzExportFilters().GetExportFilterItem(0)->Filter;
  return {
      {"the report", "Report", [&report] { return &report; }},
      {"a page", "Page1", named("Page1"), true},
      {"a band", "ReportTitle1", named("ReportTitle1"), true},
      {"a picture object", "Picture1", named("Picture1"), true},
      {"a text object", "Memo2", named("Memo2"), true},
      {"a dataset", "Report.GetDataset(\"vuzUserDataSet1\")",
       [&report] { return report.GetDataset("vuzUserDataSet1"); }},
      {"the variables", "Report.Variables", [&report] { return report.Variables(); }},
      {"the engine", "Engine", [&report] { return report.Engine(); }},
      {"the outline of the prepared pages", "Outline", [&report] { return report.PreviewPages()->Outline(); }},
      {"the prepared pages", Forged(report.PreviewPages()), [&report] { return report.PreviewPages(); }},
      {"an export filter", Forged(filter), [filter] { return filter; }},
  };
}

// A memo that frees what the report or the program owns stops the run with
// the refusal, and nothing is freed; the report then runs again.
void CheckNothingOwnedIsFreed(report::TfrxReport& report, const std::vector<Owned>& owned,
                              const std::function<bool()>& prepare) {
  ASSERT_GT(report::vuzExportFilters().Count(), 0);
  for (const ScriptWayInfo* way : support::kScriptLanguages) {
    SCOPED_TRACE(way->language);
    report.SetScriptLanguage(way->language);
    for (const Owned& o : owned) {
      SCOPED_TRACE(o.what);
      rtl::TObject* object = o.find();
      ASSERT_NE(object, nullptr);
      const AnsiString className = object->ClassName();
      const std::int32_t handle = rtl::ObjectHandles::HandleOf<rtl::TObject>(object);
      Memo1(report).SetAnsiText(support::TranslateNeutral("[" + o.expression + ".Free()] after", way->way));
      EXPECT_FALSE(prepare());
      EXPECT_NE(report.Errors().Text().find("Нельзя освободить "_cp + className), AnsiString::npos)
          << report.Errors().Text();
      if (o.inTemplate) {
        EXPECT_NE(o.find(), nullptr);
      } else {
        EXPECT_TRUE(rtl::ObjectHandles::IsValid(handle));
      }
    }
    Memo1(report).SetAnsiText("[Report.ClassName()] still here");
    ASSERT_TRUE(prepare()) << report.Errors().Text();
    EXPECT_EQ(TitleText(report), "TfrxReport still here\r\n");
  }
}

// A memo that clears the template while the engine walks it (the walk
// then read freed objects) stops the run with the refusal; the template
// comes back whole and runs again.
void CheckTemplateIsNotClearedWhileBuilt(report::TfrxReport& report, const std::function<bool()>& prepare) {
  for (const ScriptWayInfo* way : support::kScriptLanguages) {
    SCOPED_TRACE(way->language);
    report.SetScriptLanguage(way->language);
    for (const char* target : {"Report", "Page1", "ReportTitle1"}) {
      SCOPED_TRACE(target);
      Memo1(report).SetAnsiText(support::TranslateNeutral(std::string("[") + target + ".Clear()] after", way->way));
      EXPECT_FALSE(prepare());
      EXPECT_NE(report.Errors().Text().find(rtl::Utf8ToAnsi("во время построения отчёта")), AnsiString::npos)
          << report.Errors().Text();
      for (const char* name : {"Page1", "ReportTitle1", "Picture1", "Memo2"})
        EXPECT_NE(report.FindObject(name), nullptr) << name;
    }
    Memo1(report).SetAnsiText("[Report.ClassName()] still here");
    ASSERT_TRUE(prepare()) << report.Errors().Text();
    EXPECT_EQ(TitleText(report), "TfrxReport still here\r\n");
  }
}

// ---- the report tool: TReportEngineStartup and the recorder report

using ToolScripts = apptest::ToolReportScripts;

TEST_F(ToolScripts, EveryHeadlessModuleInEveryLanguage) { CheckEveryModule(recorder.Report(), false, prepare); }

TEST_F(ToolScripts, TheTemplateIsNotClearedWhileItIsBuilt) {
  CheckTemplateIsNotClearedWhileBuilt(recorder.Report(), prepare);
}

TEST_F(ToolScripts, NothingTheReportOwnsCanBeFreed) {
  report::TfrxReport& report = recorder.Report();
  CheckNothingOwnedIsFreed(report, OwnedBy(report), prepare);
}

// ---- the program: TProgramStartup and the main window's reports

using ProgramScripts = apptest::ProgramReportScripts;

TEST_F(ProgramScripts, EveryModuleInEveryLanguage) { CheckEveryModule(report(), true, prepare); }

TEST_F(ProgramScripts, TheTemplateIsNotClearedWhileItIsBuilt) {
  CheckTemplateIsNotClearedWhileBuilt(report(), prepare);
}

TEST_F(ProgramScripts, NothingTheReportOrTheProgramOwnsCanBeFreed) {
  std::vector<Owned> owned = OwnedBy(report());
  // The component that holds the main window's reports, dataset and filters.
  owned.push_back({"the main window's report holder", "Report.Owner", [this] { return report().Owner(); }});
  CheckNothingOwnedIsFreed(report(), owned, prepare);
}

}  // namespace
