// What the reports' scripts reach in the program and in the report tool, as
// their own start-up objects make them:
// - every member of the report-class bindings, from a program in the scope
//   of the report's script (as the memos' expressions are compiled), run
//   while the program's report is built (one table of cases);
// - the engine's anchors and a script's own streams in the tool as well
//   (both raised "Abstract Error" or "Invalid class typecast" there);
// - an expression that evaluates itself ends with one short error line, at
//   once (it took 47 s and 1.2 GB, and left thousands of ever longer lines).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/vuzClassPicture.h"
#include "report/vuzDialogControl.h"
#include "report/vuzDialogPage.h"
#include "report/vuzEngine.h"
#include "script/fs_iinterpreter.h"
#include "tests/app/report_scripts_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;

namespace {

using apptest::Named;
using apptest::TitleText;
using rtl::AnsiString;

// ---- an expression that evaluates itself

struct Recursion {
  const char* what;
  const char* language;
  const char* memo;  // the object that carries the expression
  const char* text;
};

// Each case leaves Memo1's TagStr holding the expression "Report.Calc(Memo1.TagStr)" (set in the
// loop below). Calculating that tag therefore calculates the same tag again, with no end but the
// nesting limit. The second case instead shows the band ReportTitle1 from within its memo's own
// expression. The four last cases run the same text in each script language.
const Recursion kRecursions[] = {
    {"a memo that calls Report.Calc of its own tag", "PascalScript", "Memo1",
     "[0; Memo1.TagStr := 'Report.Calc(Memo1.TagStr)'; Result := Report.Calc(Memo1.TagStr)]"},
    {"a memo that shows its own band", "PascalScript", "Memo1", "[0; Engine.ShowBand(ReportTitle1)]"},
    {"an expression that calcs itself", "PascalScript", "Memo1", "[Report.Calc(Memo1.TagStr)]"},
    {"an expression that calcs itself", "C++Script", "Memo1", "[Report.Calc(Memo1.TagStr)]"},
    {"an expression that calcs itself", "JScript", "Memo1", "[Report.Calc(Memo1.TagStr)]"},
    {"an expression that calcs itself", "BasicScript", "Memo1", "[Report.Calc(Memo1.TagStr)]"},
};

// The run fails with one short line that says what happened; the report
// then runs again.
void CheckRecursionEndsWithOneError(report::TfrxReport& report, const std::function<bool()>& prepare) {
  // The cases share one report, so each one puts Memo1's text back before the next case starts.
  for (const Recursion& r : kRecursions) {
    SCOPED_TRACE(std::string(r.what) + " in " + r.language);
    support::Watchdog watchdog;  // the recursion used to run for most of a minute
    // The language is set before the text, so the memo's expression is compiled in that case's
    // syntax.
    report.SetScriptLanguage(r.language);
    auto& memo = Named<report::TfrxMemoView>(report, r.memo);
    // Kept here and restored after the checks, so that later cases and the final run start from
    // the memo's own text.
    const AnsiString kept = memo.AnsiText();
    memo.SetAnsiText(r.text);
    // The tag is the expression that reads the tag. Any Calc of it nests one level deeper each
    // time until the limit stops it.
    memo.SetTagStr("Report.Calc(Memo1.TagStr)");
    // Prepare returns false when the build fails, which is what a stopped recursion must cause.
    EXPECT_FALSE(prepare());
    const AnsiString errors = report.Errors().Text();
    // At most two error lines are allowed. A failure prints only the first 2000 characters, so a
    // runaway error list still gives a readable message.
    EXPECT_LE(report.Errors().Count(), 2) << errors.substr(0, 2000);
    EXPECT_LT(errors.size(), 1000u) << errors.substr(0, 2000);
    // The expected text is written in UTF-8 here and converted to Ansi, because the report's error
    // list holds Ansi text. It names the limit of 64 levels.
    EXPECT_NE(errors.find(rtl::Utf8ToAnsi("Слишком глубокая вложенность выражений (предел уровней: 64)")),
              AnsiString::npos)
        << errors.substr(0, 2000);
    // The memo is looked up by name again and given its kept text; its TagStr is left as the case
    // set it.
    Named<report::TfrxMemoView>(report, r.memo).SetAnsiText(kept);
  }
  // After every case, one plain PascalScript build must succeed. This shows the failed runs left
  // the report able to build.
  report.SetScriptLanguage("PascalScript");
  Named<report::TfrxMemoView>(report, "Memo1").SetAnsiText("[Report.ClassName] again");
  ASSERT_TRUE(prepare()) << report.Errors().Text();
  // "[Report.ClassName] again" expands to the report's class name followed by " again", and the
  // title ends its text with CR LF.
  EXPECT_EQ(TitleText(report), "TfrxReport again\r\n");
}

// The same check runs in the tool's setup and in the program's setup, through two otherwise empty
// fixtures.
class ToolRecursion : public apptest::ToolReportScripts {};
class ProgramRecursion : public apptest::ProgramReportScripts {};

TEST_F(ToolRecursion, AnExpressionThatEvaluatesItselfEndsWithOneShortError) {
  // The lambda captures the fixture, so each prepare() call builds this fixture's report.
  CheckRecursionEndsWithOneError(report(), [this] { return Prepare(); });
}

TEST_F(ProgramRecursion, AnExpressionThatEvaluatesItselfEndsWithOneShortError) {
  CheckRecursionEndsWithOneError(report(), [this] { return Prepare(); });
}

// ---- every member of the report-class bindings

// A member's use: PascalScript statements in a function the title's memo
// calls while the report is built, leaving their answer in r (variables
// r, o, s, l and x are free). "{dir}" is a scratch folder. The expected
// text is r, or "error: " and a part of the run's errors.
struct Member {
  // The member's label is used as the trace text, and it is matched exactly in the test to choose
  // the SetFocus case.
  std::string member;
  // These statements are pasted into a program body and followed by a semicolon, so they must not
  // end with one. "{dir}" and "{png}" are replaced before the run.
  std::string statements;
  // Compared whole with the answer. When it starts with "error: ", only the rest must appear
  // somewhere in an answer that also starts with "error: ".
  std::string expected;
  // What the run left, checked afterwards (appended to r).
  std::function<std::string(report::TfrxReport&)> after = nullptr;
  // Members that free, clear or reload an object the script made run after
  // the build: while an engine walks, no report object may go or be
  // reloaded (script_lifetime_test.cpp).
  bool afterTheRun = false;
};

// A window control that only counts its focus.
struct FocusCounter : report::TfrxDialogControlWindow {
  // Holds a reference to the fixture's counter, so the counter must live as long as the control
  // does.
  explicit FocusCounter(int& focused) : focused_(focused) {}
  // Every override but SetFocus either does nothing or returns a fixed value, so the control draws
  // and stores nothing.
  void SetBounds(int, int, int, int) override {}
  void SetVisible(bool) override {}
  bool ShowsCaption() const override { return false; }
  AnsiString Caption() const override { return {}; }
  void SetCaption(const AnsiString&) override {}
  gfx::TColor Color() const override { return gfx::clBtnFace; }
  void SetColor(gfx::TColor) override {}
  bool Enabled() const override { return true; }
  void SetEnabled(bool) override {}
  void SetHint(const AnsiString&) override {}
  void SetShowHint(bool) override {}
  bool IsWindowControl() const override { return true; }
  bool TabStop() const override { return true; }
  void SetTabStop(bool) override {}
  // The only override with an effect: each call adds one, and the test reads the total after the
  // run.
  void SetFocus() override { ++focused_; }
  void SetParentFont(bool) override {}
  void SetFont(const gfx::TFont&) override {}
  void SetParentControl(TfrxDialogControlWindow*) override {}
  void SetParentWindow(report::TfrxDialogWindow*) override {}
  void SetParentHidden() override {}
  void PaintTo(gfx::TCanvas&) override {}
  void Bind(Events) override {}
  int& focused_;
};

// Builds one statement and its expected answer, joined by a newline. For a set the i-th name is
// the bit 1 << i; otherwise it is just i. Example: ftLeft, ftRight, ftTop, ftBottom as a set give
// "r := '' + IntToStr(ftLeft) + ',' + …" and "1,2,4,8,".
std::string Enumeration(const std::vector<std::string>& names, bool isSet) {
  std::string statement = "r := ''", expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    statement += " + IntToStr(" + names[i] + ") + ','";
    // Thirteen names is the longest list (pb…), so the largest bit is 1 << 12 = 4096, well within
    // an int.
    expected += std::to_string(isSet ? 1 << i : static_cast<int>(i)) + ",";
  }
  return statement + "\n" + expected;
}

// Returns the whole table: the written members first, then one member per enumeration, then one
// member for every class that has no members of its own.
std::vector<Member> Members() {
  // Members marked true run once the build is over. The others run inside the build, just before
  // Memo2 prints.
  std::vector<Member> members = {
      // Constants.
      {"fr01cm", "r := Round(fr01cm * 100000)", "377953"},
      {"fr1cm", "r := Round(fr1cm * 10000)", "377953"},
      {"fr01in", "r := Round(fr01in * 10)", "96"},
      {"fr1in", "r := Round(fr1in)", "96"},
      {"fr1CharX", "r := Round(fr1CharX * 10)", "96"},
      {"fr1CharY", "r := Round(fr1CharY)", "17"},
      {"clTransparent", "r := clTransparent", "536870911"},
      {"crHand, crZoom, crFormat", "r := IntToStr(crHand) + IntToStr(crZoom) + IntToStr(crFormat)", "150151152"},
      {"no pbOutline", "r := pbOutline", "error: pbOutline"},
      // The process-wide variables and the functions.
      {"vuzGlobalVariables", "vuzGlobalVariables['Probe'] := 5; r := vuzGlobalVariables['Probe'] + 1", "6"},
      {"DayOf, MonthOf, YearOf",
       "x := EncodeDate(2012, 3, 27); r := IntToStr(DayOf(x)) + ' ' + IntToStr(MonthOf(x)) + ' ' + IntToStr(YearOf(x))",
       "27 3 2012"},
      {"IIF", "r := IIF(1 > 0, 'yes', 'no')", "yes"},
      // Outside a text object's expression the aggregates have no band to add up.
      {"SUM, AVG, MIN, MAX, COUNT",
       "x := SUM(1, MasterData1); x := AVG(1, MasterData1); x := MIN(1, MasterData1); x := MAX(1, MasterData1); "
       "x := COUNT(MasterData1); r := 'called'",
       "called"},
      // TWideStrings.
      {"TWideStrings: Create, Add, Insert, IndexOf, Count, Strings",
       "o := TWideStrings.Create; o.Add('a'); o.Add('c'); o.Insert(2, 'b'); "
       "r := IntToStr(o.Count) + o.Strings[0] + o[2] + IntToStr(o.IndexOf('c')); o.Free",
       "3ab1"},
      // Inside the list Insert writes over the line (the lists' own rule).
      {"TWideStrings: Insert inside the list",
       "o := TWideStrings.Create; o.Add('a'); o.Insert(0, 'b'); r := IntToStr(o.Count) + o[0]; o.Free", "1b"},
      {"TWideStrings: AddObject, Objects",
       "o := TWideStrings.Create; o.AddObject('p', Page1); r := TObject(o.Objects[0]).ClassName; "
       "o.Objects[0] := Report; r := r + ' ' + TObject(o.Objects[0]).ClassName; o.Free",
       "TfrxReportPage TfrxReport"},
      {"TWideStrings: Text, Delete, Clear",
       "o := TWideStrings.Create; o.Text := 'a' + #13#10 + 'b'; o.Delete(0); r := o[0] + Trim(o.Text); o.Clear; "
       "r := r + IntToStr(o.Count); o.Free",
       "bb0"},
      {"TWideStrings: SaveToStream, LoadFromStream",
       "s := TMemoryStream.Create; o := TWideStrings.Create; o.Add('x'); o.SaveToStream(s); s.Position := 0; "
       "l := TWideStrings.Create; l.LoadFromStream(s); r := l[0]; o.Free; l.Free; s.Free",
       "x"},
      {"TWideStrings: SaveToFile, LoadFromFile",
       "o := TWideStrings.Create; o.Add('y'); o.SaveToFile('{dir}/w.txt'); l := TWideStrings.Create; "
       "l.LoadFromFile('{dir}/w.txt'); r := l[0]; o.Free; l.Free",
       "y"},
      // TfrxDataSet.
      {"TfrxDataSet: Open, First, Next, Prior, Eof, RecNo, RecordCount, Close",
       "o := Report.GetDataset('vuzUserDataSet1'); o.Close; o.Open; o.First; o.Next; r := IntToStr(o.RecNo); o.Prior; "
       "r := r + IntToStr(o.RecNo) + ' ' + IntToStr(o.RecordCount) + ' ' + VarToStr(o.Eof); o.First",
       "10 0 False"},
      {"TfrxDataSet: FieldsCount, HasField, IsBlobField, GetFieldList",
       "o := Report.GetDataset('vuzUserDataSet1'); l := TStringList.Create; o.GetFieldList(l); "
       "r := IntToStr(o.FieldsCount) + ' ' + l.CommaText + ' ' + VarToStr(o.HasField('A')) + "
       "VarToStr(o.HasField('none')) + VarToStr(o.IsBlobField('A')); l.Free",
       "0  FalseFalseFalse"},
      {"TfrxDataSet: DisplayText, DisplayWidth, FieldType, Value",
       "o := Report.GetDataset('vuzUserDataSet1'); l := TStringList.Create; o.GetFieldList(l); "
       "r := '[' + o.DisplayText['A'] + '] ' + IntToStr(o.DisplayWidth['A']) + ' ' + IntToStr(o.FieldType['A']) + "
       "' [' + VarToStr(o.Value['A']) + ']'; l.Free",
       "[] 10 0 []"},
      // TfrxComponent.
      {"TfrxComponent: FindObject, Parent, Page", "r := Report.FindObject('Memo2').Parent.Name + ' ' + Memo2.Page.Name",
       "ReportTitle1 Page1"},
      {"TfrxComponent: Objects, AllObjects",
       "r := IntToStr(ReportTitle1.Objects.Count) + ' ' + IntToStr(Page1.AllObjects.Count)", "5 20"},
      {"TfrxComponent: Parent (write), SetBounds, AbsLeft, AbsTop",
       "o := TfrxMasterData.Create(nil); o.SetBounds(5, 7, 100, 50); l := TfrxMemoView.Create(nil); l.Parent := o; "
       "l.SetBounds(10, 20, 30, 40); r := IntToStr(Round(l.AbsLeft)) + ' ' + IntToStr(Round(l.AbsTop)) + ' ' + "
       "IntToStr(Round(l.Width)); o.Free",
       "15 27 30", nullptr, true},
      {"TfrxComponent: SaveToStream, LoadFromStream",
       "s := TMemoryStream.Create; Memo2.SaveToStream(s); s.Position := 0; o := TfrxMemoView.Create(nil); "
       "o.LoadFromStream(s); r := IntToStr(Round(o.Width)) + ' ' + IntToStr(Round(o.Height)); o.Free; s.Free",
       "265 19", nullptr, true},
      {"TfrxComponent: Clear",
       "o := TfrxMasterData.Create(nil); TfrxMemoView.Create(o); r := IntToStr(o.Objects.Count); o.Clear; "
       "r := r + IntToStr(o.Objects.Count); o.Free",
       "10", nullptr, true},
      // Views, text, pictures, bands.
      {"TfrxView: TagStr", "Memo2.TagStr := 'tag'; r := Memo2.TagStr", "tag"},
      {"TfrxStretcheable: CalcHeight", "if Memo2.CalcHeight > 0 then r := 'h'", "h"},
      {"TfrxCustomMemoView: Text, AnsiText, Lines, CalcWidth",
       "o := TfrxMemoView.Create(nil); o.Text := 'ab'; r := Trim(o.AnsiText) + IntToStr(o.Lines.Count); "
       "o.AnsiText := 'cd'; r := r + Trim(o.Text); o.Lines := Memo2.Lines; r := r + IntToStr(o.Lines.Count); "
       "if o.CalcWidth > 0 then r := r + 'w'; o.Free",
       "ab1cd1w", nullptr, true},
      {"TfrxCustomMemoView: Value", "r := Memo1.Value", "7"},
      {"TfrxPictureView: LoadFromFile", "Picture1.LoadFromFile('{png}'); r := 'loaded'", "loaded picture",
       [](report::TfrxReport& report) {
         // The picture is read through the C++ side. A LoadFromFile that only returned, without
         // setting a graphic of some width, appends " no picture" and fails the match.
         auto& picture = Named<report::TfrxPictureView>(report, "Picture1");
         return picture.Picture()->Graphic() && picture.Picture()->Width() > 0 ? std::string(" picture")
                                                                               : std::string(" no picture");
       }},
      {"TfrxBand: Overflow",
       "x := ReportTitle1.Overflow; o := TfrxMasterData.Create(nil); r := VarToStr(o.Overflow); o.Free", "False",
       nullptr, true},
      // Dialog pages and controls.
      {"TfrxDialogPage: ShowModal, ModalResult",
       "r := IntToStr(DialogPage1.ShowModal) + ' ' + IntToStr(DialogPage1.ModalResult); DialogPage1.ModalResult := 3; "
       "r := r + ' ' + IntToStr(DialogPage1.ModalResult)",
       "1 1 3"},
      {"TfrxDialogControl: SetFocus", "Control1.SetFocus; r := 'focused'", "focused 1"},
      // Collections, options and the report.
      {"TfrxEngineOptions: DestroyForms",
       "Report.EngineOptions.DestroyForms := False; if not Report.EngineOptions.DestroyForms then r := 'kept'", "kept"},
      {"TfrxVariables: Create, Variables",
       "o := TfrxVariables.Create; o['a'] := 5; o.Variables['b'] := 2; r := o['a'] + o.Variables['b']; o.Free", "7"},
      {"TfrxStyles: Create, Add, Find, Items, GetList, Apply",
       "o := TfrxStyles.Create(nil); x := o.Add; x.Name := 'S1'; r := o.Find('S1').Name + o[0].Name + "
       "o.Items[0].Name; l := TStringList.Create; o.GetList(l); r := r + l.CommaText; Report.Styles.Apply; l.Free; "
       "o.Free",
       "S1S1S1S1"},
      {"TfrxStyles: SaveToStream, LoadFromStream",
       "s := TMemoryStream.Create; o := TfrxStyles.Create(Report); o.Add.Name := 'S2'; o.SaveToStream(s); "
       "s.Position := 0; l := TfrxStyles.Create(nil); l.LoadFromStream(s); r := l[0].Name; o.Free; l.Free; s.Free",
       "S2"},
      {"TfrxStyles: SaveToFile, LoadFromFile",
       "o := TfrxStyles.Create(nil); o.Add.Name := 'S3'; o.SaveToFile('{dir}/s.fs3'); l := TfrxStyles.Create(nil); "
       "l.LoadFromFile('{dir}/s.fs3'); r := l[0].Name; o.Free; l.Free",
       "S3"},
      {"TfrxArray: Create, Variables",
       "o := TfrxArray.Create; o[1] := 'one'; o.Variables[2] := 'two'; "
       "r := o[1] + o.Variables[2]; o.Free",
       "onetwo"},
      {"TfrxReport: Calc, GetDataset",
       "r := VarToStr(Report.Calc('1 + 2')) + Report.GetDataset('vuzUserDataSet1').ClassName", "3TfrxUserDataSet"},
      {"TfrxReport: SaveToFile, LoadFromFile",
       "Report.SaveToFile('{dir}/r.fr3'); o := TfrxReport.Create(nil); if o.LoadFromFile('{dir}/r.fr3') then "
       "r := TfrxComponent(o.FindObject('Memo2')).Name; o.Free",
       "Memo2", nullptr, true},
      {"TfrxReport: LoadFromFile of the report being built", "Report.LoadFromFile('{dir}/none.fr3')",
       std::string("error: ") + "Нельзя загрузить"_cp},
      {"TfrxReport: ShowReport", "Report.ShowReport", std::string("error: ") + "Нельзя показать"_cp},
      {"TfrxReport: Terminated, Variables, Styles",
       "r := Report.Variables.ClassName + ' ' + Report.Styles.ClassName; if not Report.Terminated then "
       "r := r + ' running'; Report.Terminated := True; if Report.Terminated then r := r + ' ended'",
       "TfrxVariables TfrxStyles running ended"},
      // The engine and the outline.
      {"TfrxCustomEngine: AddAnchor, GetAnchorPage",
       "Engine.AddAnchor('a'); r := IntToStr(Engine.GetAnchorPage('a')) + IntToStr(Engine.GetAnchorPage('none'))",
       "11"},
      {"TfrxCustomEngine: FreeSpace", "if Engine.FreeSpace > 0 then r := 'free'", "free"},
      {"TfrxCustomEngine: NewPage", "Engine.NewPage; r := 'new'", "new 2 pages",
       [](report::TfrxReport& report) { return " " + std::to_string(report.PreviewPages()->GetCount()) + " pages"; }},
      {"TfrxCustomEngine: NewColumn", "Engine.NewColumn; r := 'column'", "column"},
      {"TfrxCustomEngine: ShowBand", "Engine.ShowBand(PageFooter1); r := 'shown'", "shown"},
      {"TfrxCustomEngine: StopReport", "Engine.StopReport; if Report.Terminated then r := 'stopped'", "stopped"},
      {"TfrxCustomOutline: AddItem, LevelUp, LevelRoot",
       "Outline.AddItem('top'); Outline.LevelUp; Outline.LevelRoot; Outline.AddItem('next'); Outline.LevelRoot; "
       "r := 'outline'",
       "outline 2",
       [](report::TfrxReport& report) {
         // The outline is moved to its root before counting. The script added "top" and "next"
         // after LevelRoot calls, and the expected count is 2.
         report.PreviewPages()->Outline()->LevelRoot();
         return " " + std::to_string(report.PreviewPages()->Outline()->GetCount());
       }},
      {"TfrxEngine, TfrxOutline",
       "if TfrxEngine(Engine).FreeSpace > 0 then r := 'engine'; TfrxOutline(Outline).LevelRoot", "engine"},
      {"TfrxCheckBoxView", "o := TfrxCheckBoxView.Create(nil); r := o.ClassName; o.Free", "TfrxCheckBoxView", nullptr,
       true},
  };
  // The enumerations and sets, with exactly the scripts' lists of names.
  const std::vector<std::pair<std::vector<std::string>, bool>> enumerations = {
      {{"smDontStretch", "smActualHeight", "smMaxHeight"}, false},
      {{"smDontShift", "smAlways", "smWhenOverlapped"}, false},
      {{"dmNone", "dmVertical", "dmHorizontal", "dmSimplex"}, false},
      {{"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"}, false},
      {{"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"}, false},
      {{"ftLeft", "ftRight", "ftTop", "ftBottom"}, true},
      {{"haLeft", "haRight", "haCenter", "haBlock"}, false},
      {{"vaTop", "vaBottom", "vaCenter"}, false},
      {{"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete"}, true},
      {{"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond", "skDiagonal1", "skDiagonal2"},
       false},
      {{"pbPrint", "pbLoad", "pbSave", "pbExport", "pbZoom", "pbFind", "pbTree", "pbPageSetup", "pbRefresh", "pbTools",
        "pbEdit", "pbNavigator", "pbExportQuick"},
       true},
      {{"zmDefault", "zmWholePage", "zmPageWidth", "zmManyPages"}, false},
      {{"ppAll", "ppOdd", "ppEven"}, false},
      {{"fsxBold", "fsxItalic", "fsxUnderline", "fsxSuperScript", "fsxSubScript", "fsxCondensed", "fsxWide", "fsx12cpi",
        "fsx15cpi"},
       true},
      {{"rbFirst", "rbCurrent"}, false},
      {{"reLast", "reCurrent", "reCount"}, false},
      {{"fftNumeric", "fftString", "fftBoolean"}, false},
      {{"fkText", "fkNumeric", "fkDateTime", "fkBoolean"}, false},
      {{"csCross", "csCheck", "csLineCross", "csPlus"}, false},
      {{"usEmpty", "usCross", "usLineCross", "usMinus"}, false},
  };
  // Each list becomes one member, named by its first name plus "...". It has no after-check and
  // runs while the report is built.
  for (const auto& [names, isSet] : enumerations) {
    const std::string both = Enumeration(names, isSet);
    // The cut is at the newline that Enumeration puts between the statement and its answer; no
    // name contains a newline.
    const std::size_t cut = both.find('\n');
    members.push_back({names.front() + "...", both.substr(0, cut), both.substr(cut + 1), nullptr});
  }
  // The classes without members of their own: each one is declared.
  std::string declared = "r := 'declared'";
  // Each name is used as a typecast, "x := Name(nil)", which compiles only if the script knows the
  // class. One missing class turns the whole member into a compile error.
  for (const char* name :
       {"TJPEGImage",          "TPNGObject",         "TfrxUserDataSet",   "TfrxCustomDBDataSet", "TfrxReportComponent",
        "TfrxDialogComponent", "TfrxFrameLine",      "TfrxFrame",         "TfrxHighlight",       "TfrxFormat",
        "TfrxPrintOptions",    "TfrxPreviewOptions", "TfrxReportOptions", "TfrxShapeView",       "TfrxDMPCommand",
        "TfrxSubreport",       "TfrxMemoView",       "TfrxSysMemoView",   "TfrxDMPMemoView",     "TfrxCustomLineView",
        "TfrxLineView",        "TfrxDMPLineView",    "TfrxDataBand",      "TfrxHeader",          "TfrxFooter",
        "TfrxPageHeader",      "TfrxPageFooter",     "TfrxColumnHeader",  "TfrxColumnFooter",    "TfrxGroupHeader",
        "TfrxGroupFooter",     "TfrxReportTitle",    "TfrxReportSummary", "TfrxChild",           "TfrxOverlay",
        "TfrxMasterData",      "TfrxDetailData",     "TfrxSubdetailData", "TfrxDataBand4",       "TfrxDataBand5",
        "TfrxDataBand6",       "TfrxPage",           "TfrxReportPage",    "TfrxDataPage",        "TfrxDMPPage",
        "TfrxVariable",        "TfrxStyleItem",      "TfrxEngine",        "TfrxOutline"})
    declared += std::string("; x := ") + name + "(nil)";
  // All the casts sit in one program, so the answer is "declared" only when every class listed is
  // declared.
  members.push_back({"the classes without members", declared, "declared", nullptr});
  return members;
}

// Replaces every occurrence. The search resumes after the inserted text, so a replacement that
// contains `from` cannot loop. Example: "{dir}/w.txt" with "/tmp/a" gives "/tmp/a/w.txt".
std::string Substituted(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Runs a PascalScript program in the scope of the report's script while
// the report is built (just before Memo2 is printed, so Memo1 has its
// value), or once it is built: the program's r, or "error: " and what went
// wrong.
enum class TWhen { WhileBuilt, AfterTheRun };
std::string AnswerWhileBuilt(report::TfrxReport& report, const std::function<bool()>& prepare,
                             const std::string& statements, TWhen when = TWhen::WhileBuilt) {
  // The marker also makes the run happen only at the first before-print of Memo2. If Memo2 never
  // prints, the answer stays "(not run)" and matches no expected text.
  std::string answer = "(not run)";
  auto run = [&] {
    script::TfsScript program(nullptr);
    // With the report's script as parent, the program can name Report, Engine, Outline and the
    // report's objects such as Memo2.
    program.ParentScript = report.Script();
    program.SyntaxType = "PascalScript";
    // Declares the five Variant names the members may use and starts r as empty text. The
    // statements get their closing semicolon here, and the lines end with CR LF.
    program.Lines.SetText("var r, o, s, l, x: Variant;\r\nbegin\r\n  r := '';\r\n  " + statements + ";\r\nend.");
    // A failed compile ends here with "error: " and the compiler's message; this is how an unknown
    // name such as pbOutline shows up.
    if (!program.Compile()) {
      answer = "error: " + program.ErrorMessage;
      return;
    }
    // An exception from the script's run becomes the answer, so a member like ShowReport is
    // checked by its message.
    try {
      program.Execute();
      // r is read back as text. For example, Round(fr1in) gives "96".
      answer = rtl::VarToStr(program.GetVariables("r"));
    } catch (const std::exception& e) {
      answer = std::string("error: ") + e.what();
    }
  };
  // The hook captures this call's locals by reference, so it is cleared again below, before they
  // go out of scope.
  report.OnBeforePrint = [&](report::TfrxReportComponent* c) {
    if (when == TWhen::WhileBuilt && c->Name() == "Memo2" && answer == "(not run)") run();
  };
  // Memo1 prints 7 before Memo2 prints, which is what the Value member reads.
  Named<report::TfrxMemoView>(report, "Memo1").SetAnsiText("[7]");
  const bool built = prepare();
  report.OnBeforePrint = nullptr;
  // A failed build gives a "not built:" answer that no expected text matches; the run's errors are
  // appended.
  if (!built) return "not built: " + report.Errors().Text();
  // Members that free or reload objects the script made run here, once the engine has stopped
  // walking.
  if (when == TWhen::AfterTheRun) run();
  return answer;
}

class ProgramMembers : public apptest::ProgramReportScripts {
 protected:
  void SetUp() override {
    ProgramReportScripts::SetUp();
    // The objects the members are tried on stay the same across the runs.
    report().EngineOptions()->DestroyForms = false;
    // The dialog page is created with the report as its parent and named so that scripts can reach
    // it as DialogPage1.
    auto* page = new report::TfrxDialogPage(&report());
    page->SetName("DialogPage1");
    auto* control = new report::TfrxDialogControl(page);
    control->SetName("Control1");
    // The control's window is the counter, so Control1.SetFocus in a script increments `focused`.
    control->InitControl(std::make_unique<FocusCounter>(focused));
  }
  // Set back to zero before each member, so the SetFocus member has to report exactly 1.
  int focused = 0;
};

TEST_F(ProgramMembers, EveryMemberOfTheReportClassBindingsIsReached) {
  support::ScratchFolder files("zarnik-members-");
  // ZARNIK_APP_TEST_DATA comes from the build and points at the test data folder that holds the
  // picture.
  const std::string png = std::string(ZARNIK_APP_TEST_DATA) + "/preview_thumbnails.png";
  // Every member runs its own Prepare, but all of them use the one fixture report, with whatever
  // the earlier members left on it.
  for (const Member& m : Members()) {
    SCOPED_TRACE(m.member);
    support::Watchdog watchdog;
    focused = 0;
    // The modal dialog is closed with OK as soon as it shows.
    dialogs.OnModal([](gui::TForm& dialog) { dialog.SetModalResult(gui::mrOk); });
    // "{dir}" is replaced first, then "{png}", giving the file paths the members load from and
    // save to.
    const std::string statements =
        Substituted(Substituted(m.statements, "{dir}", files.Folder().string()), "{png}", png);
    std::string answer = AnswerWhileBuilt(
        report(), [this] { return Prepare(); }, statements, m.afterTheRun ? TWhen::AfterTheRun : TWhen::WhileBuilt);
    // substr(7) drops "error: ", and only the rest must appear somewhere in the answer.
    if (m.expected.rfind("error: ", 0) == 0) {
      EXPECT_EQ(answer.rfind("error: ", 0), 0u) << answer;
      EXPECT_NE(answer.find(m.expected.substr(7)), std::string::npos) << answer;
      continue;
    }
    // Adds the focus count, so "focused 1" shows that the call reached the window control exactly
    // once.
    if (m.member == "TfrxDialogControl: SetFocus") answer += " " + std::to_string(focused);
    // The after-check's text is appended to r. For example, NewPage gives "new" and then " 2
    // pages".
    if (m.after) answer += m.after(report());
    EXPECT_EQ(answer, m.expected);
  }
}

// ---- the tool: anchors and a script's own streams

class ToolMembers : public apptest::ToolReportScripts {};

// Runs inside the build in the tool. The anchor 'end' and the unknown 'none' both report page 1,
// giving "11", and a stream that received data adds " saved".
TEST_F(ToolMembers, AnchorsAndAScriptsOwnStreamsWork) {
  EXPECT_EQ(AnswerWhileBuilt(
                report(), [this] { return Prepare(); },
                "Engine.AddAnchor('end'); s := TMemoryStream.Create; Memo2.SaveToStream(s); "
                "o := TWideStrings.Create; o.Add('w'); o.SaveToStream(s); "
                "r := IntToStr(Engine.GetAnchorPage('end')) + IntToStr(Engine.GetAnchorPage('none')); "
                "if s.Size > 0 then r := r + ' saved'; o.Free; s.Free"),
            "11 saved");
}

}  // namespace
