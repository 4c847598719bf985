// The report classes as scripts see them: constants, enumerations and sets,
// the functions, the hand-written members (indexed ones included) and the
// start-up counter of the modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/rtl/datetime.h"
#include "report/vuzClass.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassRTTI.h"
#include "report/vuzClassServices.h"
#include "report/vuzDataSet.h"
#include "report/vuzVariables.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"
#include "tests/report/model_fixture.h"

namespace report_test {
namespace {

using rtl::AnsiString;
using rtl::Variant;

// An engine whose free space and anchors the test sets.
class FakeEngine : public report::TfrxCustomEngine {
 public:
  using TfrxCustomEngine::TfrxCustomEngine;
  // Both overrides only return or count fields the test sets, so a script's result shows the call
  // reached this object: FreeSpace answers freeSpace and each NewPage adds one to newPages.
  long double FreeSpace() override { return freeSpace; }
  void NewPage() override { ++newPages; }
  long double freeSpace = 0;
  int newPages = 0;
};

// Every test starts the report classes and the three binding modules before it makes the script
// and calls AddRTTI on it; TearDown drops the script first, then shuts the modules down in the
// reverse of their start order.
struct BindingsFixture : ::testing::Test {
  void SetUp() override {
    report::ReportClassesStartup();
    // As the programs start them: the runtime classes the report's build on.
    script::fsClassesRTTIStartup();
    report::vuzClassRTTIStartup();
    report::vuzChBoxRTTIStartup();
    script = std::make_unique<script::TfsScript>(nullptr);
    script->AddRTTI();
  }
  void TearDown() override {
    script.reset();
    report::vuzChBoxRTTIShutdown();
    report::vuzClassRTTIShutdown();
    script::fsClassesRTTIShutdown();
    report::ReportClassesShutdown();
  }
  // The value of a PascalScript expression; a compile error fails the test.
  Variant Eval(const AnsiString& expression) {
    // Evaluate answers a Variant even when the expression fails, so the EvaluateFailed flag
    // decides; on failure the value's text is printed after the expression.
    Variant v = script->Evaluate(expression);
    EXPECT_FALSE(script->EvaluateFailed) << expression << ": " << v.AsString();
    return v;
  }
  // The same evaluation, but the failure flag is the answer instead of a test failure, for names
  // that must not compile.
  bool Compiles(const AnsiString& expression) {
    script->Evaluate(expression);
    return !script->EvaluateFailed;
  }
  // Compiles and runs a PascalScript program; answers the compile error.
  AnsiString Run(const AnsiString& program) {
    // The program replaces the script's lines; a failed Compile answers ErrorMessage without
    // running anything, so an empty answer means it compiled and ran. Exceptions thrown by Execute
    // are not caught here and reach the test.
    script->Lines.SetText(program);
    if (!script->Compile()) return script->ErrorMessage;
    script->Execute();
    return "";
  }
  std::unique_ptr<script::TfsScript> script;
};

// Each name is evaluated as a bare expression and must equal the Variant listed beside it; the
// reals are given as doubles and the rest as integers.
TEST_F(BindingsFixture, ConstantsEnumerationsAndSetsAreTheScriptSideLists) {
  struct Case {
    const char* expression;
    Variant expected;
  } cases[] = {
      {"fr1cm", Variant(37.7953)},  {"fr01in", Variant(9.6)},
      {"fr1CharY", Variant(17.0)},  {"clTransparent", Variant(536870911)},
      {"crFormat", Variant(152)},   {"smMaxHeight", Variant(2)},
      {"fsDouble", Variant(5)},     {"ftBottom", Variant(8)},
      {"pbTree", Variant(64)},      {"pbExportQuick", Variant(4096)},
      {"rfDontDelete", Variant(8)}, {"fsx15cpi", Variant(256)},
      {"reCount", Variant(2)},      {"fftBoolean", Variant(2)},
      {"fkBoolean", Variant(3)},    {"csPlus", Variant(3)},
      {"usMinus", Variant(3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  // Names the component types have but scripts do not.
  for (const char* missing : {"pbOutline", "pbNoClose", "pbNoEmail", "fsWave", "rfDontEdit"})
    EXPECT_FALSE(Compiles(missing)) << missing;
}

// One date whose day, month and year all differ shows that each function returns its own part of
// what EncodeDate builds.
TEST_F(BindingsFixture, DayMonthAndYearOfADate) {
  EXPECT_EQ(Eval("DayOf(EncodeDate(2012, 3, 27))"), Variant(27));
  EXPECT_EQ(Eval("MonthOf(EncodeDate(2012, 3, 27))"), Variant(3));
  EXPECT_EQ(Eval("YearOf(EncodeDate(2012, 3, 27))"), Variant(2012));
}

// IIF and the aggregates compile in plain script and give 0 whatever their arguments; SUM is also
// looked up as a method helper, whose Category must be ctAggregate.
TEST_F(BindingsFixture, AggregatesAndIIFAreDeclarationsAnsweringZero) {
  EXPECT_EQ(Eval("IIF(True, 1, 2)"), Variant(0));
  EXPECT_EQ(Eval("SUM(5)"), Variant(0));
  EXPECT_EQ(Eval("COUNT"), Variant(0));
  auto* sum = static_cast<script::TfsMethodHelper*>(script->Find("SUM"));
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->Category, "ctAggregate");
}

// Values cross both ways: set from C++ and read in a script (12 + 1 gives 13), written in a script
// and read in C++ ('x' + 'y' stores 'xy'). The bracket form with no member name uses the default
// indexed property.
TEST_F(BindingsFixture, GlobalVariablesAreReachedThroughTheirDefaultIndexedProperty) {
  report::vuzGlobalVariables()->SetVariable("Total", Variant(12));
  EXPECT_EQ(Eval("vuzGlobalVariables['Total'] + 1"), Variant(13));
  EXPECT_EQ(Run("begin vuzGlobalVariables['Fresh'] := 'x' + 'y'; end."), "");
  EXPECT_EQ(report::vuzGlobalVariables()->GetVariable("Fresh"), Variant("xy"));
  // The full form of the indexed property and the ".GET"/".SET" names.
  EXPECT_EQ(Run("begin vuzGlobalVariables.Variables['Total'] := 5; end."), "");
  EXPECT_EQ(Eval("vuzGlobalVariables.Variables['Total']"), Variant(5));
}

// The one field, Temp, gets 21.5 from OnGetValue; Value, DisplayText and FieldType are indexed by
// its name, and HasField answers for a present and an absent name. DisplayText is compared as text
// with the same Variant's AsString, so no number format is fixed here.
TEST_F(BindingsFixture, DatasetFieldsAreIndexedByName) {
  report::TfrxUserDataSet ds(nullptr);
  ds.SetName("Rows");
  rtl::TStringList fields;
  fields.Add("Temp");
  ds.SetFields(&fields);
  ds.OnGetValue = [](const AnsiString& name, Variant& value) {
    if (name == "Temp") value = Variant(21.5);
  };
  script->AddObject("Rows", &ds);
  EXPECT_EQ(Eval("Rows.Value['Temp']"), Variant(21.5));
  EXPECT_EQ(Eval("Rows.DisplayText['Temp']").AsString(), Variant(21.5).AsString());
  EXPECT_EQ(Eval("Rows.FieldType['Temp']"), Variant(0));
  EXPECT_EQ(Eval("Rows.HasField('Temp')"), Variant(true));
  EXPECT_EQ(Eval("Rows.HasField('Other')"), Variant(false));
  EXPECT_EQ(Eval("Rows.FieldsCount"), Variant(1));
  EXPECT_EQ(Eval("Rows.RecNo"), Variant(0));
  // Read-only: the indexed fields cannot be written.
  EXPECT_NE(Run("begin Rows.Value['Temp'] := 1; end."), "");
}

// The view stands at left 10 on a page at left 5, so AbsLeft is 15. FindObject is given 'memo1' in
// lower case and still answers the view named Memo1; SetBounds takes left, top, width and height
// in that order.
TEST_F(BindingsFixture, ComponentMembersReachTheTree) {
  RegisterTestClasses();
  TfrxTestReport report;
  auto* page = new TfrxTestPage(&report);
  page->SetName("Page1");
  auto* view = new TfrxTestView(page);
  view->SetName("Memo1");
  view->SetLeft(10);
  page->SetLeft(5);
  // Objects go in under a class scripts know (the test classes are not bound).
  script->AddVariable("Report", "TfrxComponent", script::fsObjectToVariant(&report));
  script->AddVariable("Memo1", "TfrxComponent", script::fsObjectToVariant(view));
  script->AddVariable("Found", "TfrxComponent", Variant(0));
  EXPECT_EQ(Eval("Memo1.AbsLeft"), Variant(15.0));
  EXPECT_EQ(Run("begin Memo1.SetBounds(1, 2, 30, 40); end."), "");
  EXPECT_EQ(view->Width(), 30);
  EXPECT_EQ(view->Top(), 2);
  EXPECT_EQ(Run("begin Found := Report.FindObject('memo1'); end."), "");
  EXPECT_EQ(script->Find("Found")->GetValue(), script::fsObjectToVariant(view));
  EXPECT_EQ(Eval("Memo1.Parent"), script::fsObjectToVariant(page));
  // The child lists are handed over as lists of the objects.
  auto* list = dynamic_cast<rtl::TList*>(script::fsVariantToObject(Eval("Report.AllObjects")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(1), view);
}

TEST_F(BindingsFixture, TheEngineAnswersItsFreeSpace) {
  RegisterTestClasses();
  TfrxTestReport report;
  FakeEngine engine(&report);
  engine.freeSpace = 123.5;
  script->AddVariable("Engine", "TfrxCustomEngine", script::fsObjectToVariant(&engine));
  EXPECT_EQ(Eval("Engine.FreeSpace"), Variant(123.5));
  EXPECT_EQ(Run("begin Engine.NewPage; Engine.NewPage; end."), "");
  EXPECT_EQ(engine.newPages, 2);
}

// The band is added as an object, so the script resolves its members by its class; Overflow is
// read live, false and then true once C++ sets the field.
TEST_F(BindingsFixture, BandsAreBoundByTheirClassesWithTheirOverflowFlag) {
  report::TfrxMasterData band(nullptr);
  band.SetName("MasterData1");
  band.SetHeight(20);
  script->AddObject("MasterData1", &band);
  EXPECT_EQ(Eval("MasterData1.Overflow"), Variant(false));
  band.Overflow = true;
  EXPECT_EQ(Eval("MasterData1.Overflow"), Variant(true));
  // Published properties come from the class itself, members through the ancestors.
  EXPECT_EQ(Eval("MasterData1.Height"), Variant(20.0));
  EXPECT_EQ(Eval("MasterData1.AbsTop"), Variant(0.0));
  EXPECT_NE(script->FindClass("TfrxGroupHeader"), nullptr);
  EXPECT_NE(script->FindClass("TfrxBand"), nullptr);
  // Overflow is read-only.
  EXPECT_NE(Run("begin MasterData1.Overflow := False; end."), "");
}

// Text and AnsiText set from a script store one line, which reads back with a trailing CR LF.
// Lines hands the memo's own list to the script, so List.Add appends a line to the memo itself,
// and assigning Lines to another memo copies the text.
TEST_F(BindingsFixture, TextObjectsHaveTheirMembersAndTheComponentChain) {
  report::TfrxMemoView memo(nullptr);
  memo.SetName("Memo1");
  memo.SetAnsiText("one");
  memo.CurrentValue = Variant(7);
  script->AddObject("Memo1", &memo);
  script->AddVariable("List", "TWideStrings", Variant(0));
  // The memo classes reach TObject through the text object's own class.
  EXPECT_EQ(Eval("Memo1.ClassName").AsString(), "TfrxMemoView");
  EXPECT_EQ(Eval("Memo1.AnsiText").AsString(), "one\r\n");
  EXPECT_EQ(Eval("Memo1.Value"), Variant(7));
  EXPECT_GT(Eval("Memo1.CalcWidth").AsExtended(), 0);
  EXPECT_EQ(Run("begin Memo1.Text := 'two'; end."), "");
  EXPECT_EQ(memo.AnsiText(), "two\r\n");
  EXPECT_EQ(Run("begin Memo1.AnsiText := 'three'; List := Memo1.Lines; List.Add('four'); end."), "");
  EXPECT_EQ(memo.AnsiText(), "three\r\nfour\r\n");
  // Lines are copied from another list.
  report::TfrxMemoView other(nullptr);
  other.SetName("Memo2");
  script->AddObject("Memo2", &other);
  EXPECT_EQ(Run("begin Memo2.Lines := Memo1.Lines; end."), "");
  EXPECT_EQ(other.AnsiText(), "three\r\nfour\r\n");
  // Value is read-only.
  EXPECT_NE(Run("begin Memo1.Value := 1; end."), "");
}

// Prepared pages that keep the anchors the test reads.
class AnchorPages : public report::TfrxCustomPreviewPages {
 public:
  using TfrxCustomPreviewPages::TfrxCustomPreviewPages;
  // AddAnchor records each text it is given; GetAnchorPage answers 3 for 'total' and 1 for
  // anything else, so a 3 from the script shows the call reached these pages.
  void AddAnchor(const AnsiString& text) override { added.push_back(text); }
  int GetAnchorPage(const AnsiString& text) override { return text == "total" ? 3 : 1; }
  std::vector<AnsiString> added;
};

// The engine reaches the anchors through its PreviewPages pointer; with that pointer null,
// GetAnchorPage raises rtl::EInvalidPointer out of Evaluate.
TEST_F(BindingsFixture, EngineAnchorsGoToThePreparedPages) {
  RegisterTestClasses();
  TfrxTestReport report;
  FakeEngine engine(&report);
  AnchorPages pages(&report);
  engine.PreviewPages = &pages;
  script->AddVariable("Engine", "TfrxCustomEngine", script::fsObjectToVariant(&engine));
  EXPECT_EQ(Run("begin Engine.AddAnchor('total'); end."), "");
  EXPECT_EQ(pages.added, std::vector<AnsiString>{"total"});
  EXPECT_EQ(Eval("Engine.GetAnchorPage('total')"), Variant(3));
  // Without prepared pages the members raise instead of crashing.
  engine.PreviewPages = nullptr;
  EXPECT_THROW(script->Evaluate("Engine.GetAnchorPage('x')"), rtl::EInvalidPointer);
}

// Nothing is a TfrxComponent variable holding 0, so AbsLeft has no object behind it; the binding
// raises rtl::EInvalidCast, which passes out of Execute through Run.
TEST_F(BindingsFixture, AMemberOnTheWrongObjectRaisesInsteadOfCrashing) {
  RegisterTestClasses();
  script->AddVariable("Nothing", "TfrxComponent", Variant(0));
  EXPECT_THROW(Run("var x: Extended; begin x := Nothing.AbsLeft; end."), rtl::EInvalidCast);
}

// Startup and Shutdown are counted: two starts put the module into fsRTTIModules once, the first
// shutdown leaves it there and the second removes it.
TEST(ClassRTTIStartup, TheModulesJoinTheListOnceAndLeaveWithTheLastShutDown) {
  auto count = [] { return script::fsRTTIModules()->size(); };
  const size_t before = count();
  report::vuzClassRTTIStartup();
  report::vuzClassRTTIStartup();
  EXPECT_EQ(count(), before + 1);
  report::vuzClassRTTIShutdown();
  EXPECT_EQ(count(), before + 1);
  report::vuzClassRTTIShutdown();
  EXPECT_EQ(count(), before);
  report::vuzClassRTTIShutdown();  // one too many does nothing
  EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace report_test
