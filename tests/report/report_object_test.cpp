// The report object: options and their defaults, loading and saving,
// passwords, the run with its error handling, and showing the preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/streams.h"
#include "report/codec/vuzXML.h"
#include "report/res/vuzRes.h"
#include "report/vuzClass.h"
#include "report/vuzClassReport.h"
#include "report/vuzDataSet.h"
#include "report_fakes.h"
#include "tests/support/scratch_folder.h"

using namespace report;
using namespace report_test;
using namespace rtl::literals;
using support::ScratchFolder;

namespace {

// The heading line plus CRLF that begins both the error message box text and the message of a
// re-thrown run error; checks compare it as a prefix with rfind(..., 0) == 0.
const std::string kErrorsHeading = std::string("Были обнаружены следующие ошибки:"_cp) + "\r\n";

// Fixture shared by every case: the report classes are started before each case and shut down
// after it. The hooks member gives each case the recorded timers, the shared log, the fake engine
// per report and the modal callback. The default DialogScript keeps any dialog a case does not
// script from waiting for input.
class ReportObject : public ::testing::Test {
 protected:
  // ReportClassesStartup runs before the dataset class is registered. The GetClassInfo guard skips
  // a second registration when an earlier case already registered TfrxUserDataSet.
  void SetUp() override {
    ReportClassesStartup();
    // The program registers the dataset classes it uses; so do the tests.
    if (!rtl::GetClassInfo("TfrxUserDataSet")) rtl::RegisterClass(TfrxUserDataSet::StaticClass());
  }
  // Pairs with the startup call in SetUp, so each case starts from the same class setup.
  void TearDown() override { ReportClassesShutdown(); }
  ReportHooksScope hooks;
  gui::DialogScript noBlockingDialogs;  // tests that look at the boxes open their own
};

// Serialises the whole report into memory and rewinds to 0 before reading. Without the rewind the
// read would start at the end of what was just written.
std::string Save(TfrxReport& report) {
  rtl::TMemoryStream stream;
  report.SaveToStream(stream);
  stream.SetPosition(0);
  return stream.ReadRest();
}

// The inverse of Save: the bytes are written, then the stream is rewound so LoadFromStream starts
// at the first byte rather than at the end.
void Load(TfrxReport& report, const std::string& bytes) {
  rtl::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  report.LoadFromStream(stream);
}

// A page with one view whose caption the runs change.
TfrxTestView* AddView(TfrxReport& report, const char* caption) {
  // The names Page1 and View1 are the ones FindObject and FindView look up later. Renaming them
  // here breaks every lookup, including the case that takes Page1 off the tree.
  auto* page = new TfrxTestPage(&report);
  page->SetName("Page1");
  auto* view = new TfrxTestView(page);
  view->SetName("View1");
  view->SetCaption(caption);
  return view;
}

// Yields null both when no View1 exists and when the object is not a TfrxTestView. The password
// case relies on this to tell a report emptied by a wrong password.
TfrxTestView* FindView(TfrxReport& report) { return dynamic_cast<TfrxTestView*>(report.FindObject("View1")); }

// Counts every directory entry, files and folders alike. It is used to see the temporary template
// file appear during a run and disappear after it.
std::size_t FileCount(const ScratchFolder& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Folder())) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- defaults

TEST_F(ReportObject, ANewReportHasTheDocumentedDefaults) {
  TfrxReport r;
  EXPECT_EQ(r.Version(), "4.14");
  EXPECT_EQ(r.IniFile(), "\\Software\\Dodo Vavezev");
  EXPECT_TRUE(r.ShowProgress());
  EXPECT_TRUE(r.StoreInDFM());
  EXPECT_FALSE(r.OldStyleProgress());
  EXPECT_EQ(r.ScriptLanguage(), "PascalScript");
  EXPECT_EQ(r.ScriptText()->Text(), "begin\r\n\r\nend.\r\n");
  EXPECT_EQ(r.SysVariables()->CommaText(), "Date,Time,Page,Page#,TotalPages,TotalPages#,Line,Line#,CopyName#");
  EXPECT_FALSE(r.StartTimer()->Enabled());
  // Index 0 is the first timer created under this hooks scope, which is the report's start timer.
  // Its 50 ms interval is the delay ShowReport waits before building.
  EXPECT_EQ(hooks.timers.at(0)->interval, 50u);

  const TfrxEngineOptions& e = *r.EngineOptions();
  EXPECT_TRUE(e.ConvertNulls);
  EXPECT_FALSE(e.DoublePass);
  EXPECT_EQ(e.MaxMemSize, 10);
  EXPECT_TRUE(e.PrintIfEmpty);
  EXPECT_EQ(e.NewSilentMode, simMessageBoxes);
  EXPECT_TRUE(e.DestroyForms);
  EXPECT_FALSE(e.EnableThreadSafe);
  EXPECT_TRUE(e.UseGlobalDataSetList);

  const TfrxPreviewOptions& p = *r.PreviewOptions();
  // 0xFFF has the low 12 bits set, one per preview button.
  EXPECT_EQ(p.Buttons, 0xFFFu);  // pbPrint .. pbExportQuick
  EXPECT_TRUE(p.Maximized && p.Modal && p.AllowEdit && p.OutlineExpand);
  EXPECT_EQ(p.OutlineWidth, 120);
  EXPECT_EQ(p.PagesInCache, 50);
  // Zoom is compared as a long double; 1.0 means 100 percent.
  EXPECT_EQ(p.Zoom, 1.0L);

  const TfrxPrintOptions& o = *r.PrintOptions();
  EXPECT_EQ(o.Printer, std::string("По умолчанию"_cp));
  EXPECT_EQ(o.Copies, 1);
  EXPECT_EQ(o.SplicingLine, 3);
}

// SilentMode() reads true only for simSilent, so simReThrow reads as false. SetSilentMode(false)
// always lands on simMessageBoxes and does not return to simReThrow.
TEST_F(ReportObject, SilentModeAndNewSilentModeAreOneSetting) {
  TfrxEngineOptions e;
  e.NewSilentMode = simReThrow;
  EXPECT_FALSE(e.SilentMode());
  e.SetSilentMode(true);
  EXPECT_EQ(e.NewSilentMode, simSilent);
  e.SetSilentMode(false);
  EXPECT_EQ(e.NewSilentMode, simMessageBoxes);
}

// Runs Clear once with InfoOnly off and once with it on. Name and Password are emptied in both
// runs, while Author and VersionMajor survive only when InfoOnly is set.
TEST_F(ReportObject, ClearKeepsTheInformationFieldsOnlyWhenAsked) {
  for (bool infoOnly : {false, true}) {
    TfrxReportOptions o;
    o.Author = "A";
    o.Name = "N";
    o.Password = "P";
    o.VersionMajor = "2";
    o.InfoOnly = infoOnly;
    o.Clear();
    EXPECT_EQ(o.Name, "");
    EXPECT_EQ(o.Password, "");
    EXPECT_EQ(o.Author, infoOnly ? "A" : "");
    EXPECT_EQ(o.VersionMajor, infoOnly ? "2" : "");
  }
}

// ---------------------------------------------------------------- loading and saving

TEST_F(ReportObject, LoadingATemplateKeepsTheRunningProgramsSettings) {
  // The template: every option differs from the defaults.
  TfrxReport source;
  // The view proves the objects themselves come through the load, separately from the options.
  AddView(source, "x");
  {
    TfrxEngineOptions& e = *source.EngineOptions();
    e.ConvertNulls = false;
    e.IgnoreDevByZero = true;
    e.DoublePass = true;
    e.MaxMemSize = 77;
    e.PrintIfEmpty = false;
    e.TempDir = "/template/tmp";
    e.UseFileCache = true;
    TfrxPreviewOptions& p = *source.PreviewOptions();
    p.OutlineVisible = true;
    p.OutlineWidth = 333;
    p.OutlineExpand = false;
    p.PagesInCache = 7;
    p.ThumbnailVisible = true;
    p.Modal = false;
    p.Zoom = 3;
    p.AllowEdit = false;
    source.SetIniFile("template.ini");
    source.SetShowProgress(false);
    source.SetOldStyleProgress(true);
  }
  // Each option set on source above differs from its default, so a value equal to the template
  // afterwards can only have come from the loaded bytes.
  const std::string bytes = Save(source);

  TfrxReport target;
  // The preview is attached before loading to show the load leaves it in place (see Preview in the
  // kept list).
  FakePreview preview(&hooks.log);
  target.SetPreview(&preview);
  target.SetIniFile("program.ini");
  target.SetOldStyleProgress(false);
  target.SetStoreInDFM(false);
  target.EngineOptions()->MaxMemSize = 20;
  target.EngineOptions()->NewSilentMode = simSilent;
  target.EngineOptions()->TempDir = "/program/tmp";
  target.PreviewOptions()->Zoom = 2;

  // The target's settings were changed from their defaults beforehand, so each "kept" check can
  // tell the program's value from both the template's and the default.
  Load(target, bytes);
  EXPECT_EQ(target.Errors().Count(), 0) << target.Errors().Text();
  ASSERT_NE(FindView(target), nullptr);

  // Each entry pairs the option's name with a bool evaluated when the array is built. The loop at
  // the end can then name every option that was not kept, instead of stopping at the first.
  struct Case {
    const char* what;
    bool kept;
  };
  const TfrxEngineOptions& e = *target.EngineOptions();
  const TfrxPreviewOptions& p = *target.PreviewOptions();
  // Taken from the template.
  EXPECT_FALSE(e.ConvertNulls);
  EXPECT_TRUE(e.IgnoreDevByZero);
  EXPECT_TRUE(e.DoublePass);
  EXPECT_TRUE(p.OutlineVisible);
  EXPECT_EQ(p.OutlineWidth, 333);
  EXPECT_FALSE(p.OutlineExpand);
  EXPECT_EQ(p.PagesInCache, 7);
  EXPECT_TRUE(p.ThumbnailVisible);
  // The program's own.
  const Case kept[] = {
      {"MaxMemSize", e.MaxMemSize == 20},
      {"PrintIfEmpty", e.PrintIfEmpty},
      {"NewSilentMode", e.NewSilentMode == simSilent},
      {"TempDir", e.TempDir == "/program/tmp"},
      {"UseFileCache", !e.UseFileCache},
      {"Modal", p.Modal},
      {"Zoom", p.Zoom == 2},
      {"AllowEdit", p.AllowEdit},
      {"IniFile", target.IniFile() == "program.ini"},
      {"Preview", target.Preview() == &preview},
      {"ShowProgress", target.ShowProgress()},
      {"OldStyleProgress", !target.OldStyleProgress()},
      {"StoreInDFM", !target.StoreInDFM()},
  };
  // Each failure names the option through c.what.
  for (const Case& c : kept) EXPECT_TRUE(c.kept) << c.what;
  // preview is declared after target, so it is destroyed first. Detaching here keeps target's
  // destructor from reaching an already destroyed preview.
  target.SetPreview(nullptr);
}

TEST_F(ReportObject, ATemplateCarriesItsDatasetsVariablesStylesAndScript) {
  // Runs the same round trip with StoreInDFM true and false; the expectations do not change
  // between the two.
  for (bool storeInDFM : {true, false}) {  // a form-stream switch: templates keep everything
    TfrxReport source;
    source.SetStoreInDFM(storeInDFM);
    auto* data = new TfrxUserDataSet(&source);
    data->SetName("Orders");
    source.DataSets()->Add(data);
    // The leading space makes " Totals" a category, under which "Rate" is added next.
    source.Variables()->Add()->SetName(" Totals");  // a category
    // The value is the text "2+3", and it comes back as that same text, not evaluated.
    source.Variables()->AddVariable("Totals", "Rate", rtl::Variant("2+3"));
    source.Styles()->Add()->SetName("Heading");
    source.SetScriptLanguage("BasicScript");
    source.ScriptText()->SetText("dim a\r\n");
    source.ReportOptions()->Name = "Drying";
    const std::string bytes = Save(source);

    TfrxReport target;
    Load(target, bytes);
    EXPECT_EQ(target.Errors().Count(), 0) << target.Errors().Text();
    ASSERT_EQ(target.DataSets()->Count(), 1);
    EXPECT_EQ(target.DataSets()->GetItem(0)->DataSetName(), "Orders");
    // The name lookup and the object lookup must return the very same loaded dataset object.
    EXPECT_EQ(target.GetDataset("Orders"), target.FindObject("Orders"));
    EXPECT_EQ(target.Variables()->GetVariable("Rate").AsString(), "2+3");
    EXPECT_NE(target.Styles()->Find("Heading"), nullptr);
    EXPECT_EQ(target.ScriptLanguage(), "BasicScript");
    EXPECT_EQ(target.ScriptText()->Text(), "dim a\r\n");
    EXPECT_EQ(target.ReportOptions()->Name, "Drying");
  }
}

// The checks cover what is written to the stream, what stays in memory, and what a fresh report
// reads back.
TEST_F(ReportObject, PasswordsAreStoredShiftedByTenModulo256) {
  struct Case {
    std::string plain;
    std::string stored;
  };
  // Each stored byte is the plain byte minus 10, wrapping modulo 256. Example: 's' (115) becomes
  // 105 'i' and 'e' (101) becomes 91 '['. Byte 0x05 becomes 5 - 10 + 256 = 251 = 0xFB, and 0xFF
  // becomes 245 = 0xF5. An empty password stays empty.
  const Case cases[] = {
      {"", ""},
      {"secret", "i[Yh[j"},                                // each byte lowered by 10
      {std::string("\x05\xFF"), std::string("\xFB\xF5")},  // wraps below 0
      {std::string("пароль"_cp), std::string("еЦждбт"_cp)},
  };
  for (const Case& c : cases) {
    TfrxReport source;
    source.ReportOptions()->Password = c.plain;
    const std::string bytes = Save(source);
    // The shift is applied only to the written bytes; the options in memory keep the plain text.
    EXPECT_EQ(source.ReportOptions()->Password, c.plain) << "the plain password comes back after the write";

    // The stored attribute, read with the XML reader.
    TfrxXMLDocument doc;
    rtl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    doc.LoadFromStream(stream);
    EXPECT_EQ(std::string(doc.Root()->GetProp("ReportOptions.Password")), c.stored) << c.plain;

    // Loading raises each byte again; the thread-safe switch skips the dialog.
    TfrxReport target;
    // With EnableThreadSafe set, no password dialog is shown, so the load just reverses the shift.
    target.EngineOptions()->EnableThreadSafe = true;
    Load(target, bytes);
    EXPECT_EQ(target.ReportOptions()->Password, c.plain);
  }
}

// Three cases: the right password with OK loads the view; a wrong password with OK, or the right
// one with Cancel, leaves no view and puts the password error in Errors.
TEST_F(ReportObject, APasswordIsAskedForAndAWrongOneEmptiesTheReport) {
  TfrxReport source;
  AddView(source, "secret data");
  source.ReportOptions()->Password = "open";
  const std::string bytes = Save(source);

  struct Case {
    const char* typed;
    bool ok;
    bool loaded;
  };
  const Case cases[] = {{"open", true, true}, {"wrong", true, false}, {"open", false, false}};
  for (const Case& c : cases) {
    gui::DialogScript script;
    // Fills every edit on the modal form with the typed text, then closes the form with OK or
    // Cancel as the case says.
    script.OnModal([&c](gui::TForm& form) {
      for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<gui::TEdit*>(form.Components(i))) edit->SetText(c.typed);
      form.SetModalResult(c.ok ? gui::mrOk : gui::mrCancel);
    });
    TfrxReport target;
    // simSilent sends the password error to Errors without opening a message box.
    target.EngineOptions()->NewSilentMode = simSilent;
    Load(target, bytes);
    EXPECT_EQ(FindView(target) != nullptr, c.loaded) << c.typed << c.ok;
    EXPECT_EQ(target.Errors().IndexOf("Неверный пароль"_cp) >= 0, !c.loaded);
    if (c.loaded) {
      // After a successful open, PrevPassword holds the password that was accepted.
      EXPECT_EQ(target.ReportOptions()->PrevPassword, "open");
    }
  }
}

// The class name in the XML is not registered, so reading fails. Under the default simMessageBoxes
// mode, exactly one box appears, and its text starts with the errors heading.
TEST_F(ReportObject, ReadErrorsAreCollectedAndReported) {
  gui::DialogScript script;
  TfrxReport r;
  Load(r, "<?xml version=\"1.0\"?><TfrxReport><TfrxNoSuchClass Name=\"X\"/></TfrxReport>");
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].Text.rfind(kErrorsHeading, 0), 0u) << script.MessageBoxes()[0].Text;
  EXPECT_GE(r.Errors().Count(), 1);
}

namespace {
// Stands for the bands' data page while this program has none.
class TfrxStandInDataPage : public TfrxTestPage {
  // Declares the StaticClass defined just below.
  RTL_CLASS_INFO
 public:
  using TfrxTestPage::TfrxTestPage;
};
// Describes this class under the name TfrxDataPage, derived from TfrxTestPage's class info.
// Creatable lets the loader construct it by that name.
const rtl::TClassInfo& TfrxStandInDataPage::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxStandInDataPage>("TfrxDataPage", &TfrxTestPage::StaticClass()).Creatable().Build();
  return info;
}
}  // namespace

TEST_F(ReportObject, ALoadedReportGetsADataPageFirstAndItsDialogComponents) {
  if (!rtl::GetClassInfo("TfrxDataPage")) rtl::RegisterClass(TfrxStandInDataPage::StaticClass());
  TfrxReport source;
  auto* page = new TfrxTestPage(&source);
  page->SetName("Data");  // the name is taken: the data page gets another
  auto* a = new TfrxUserDataSet(&source);
  a->SetParent(page);
  a->SetName("A");
  auto* b = new TfrxUserDataSet(&source);
  b->SetParent(page);
  b->SetName("B");
  const std::string bytes = Save(source);

  // On load, a data page is put first. The datasets that sat on the "Data" page move onto it at
  // set positions: A at Left 60, B at Left 124 and Top 20. The original page stays second.
  TfrxReport r;
  Load(r, bytes);
  EXPECT_EQ(r.Errors().Count(), 0) << r.Errors().Text();
  ASSERT_EQ(r.PagesCount(), 2);
  TfrxComponent* dataPage = r.Pages(0);
  EXPECT_TRUE(dataPage->IsA("TfrxDataPage"));
  EXPECT_NE(dataPage->Name(), "Data");
  EXPECT_EQ(r.Pages(1)->Name(), "Data");
  ASSERT_EQ(dataPage->Objects().size(), 2u);
  EXPECT_EQ(dataPage->Objects()[0]->Name(), "A");
  EXPECT_EQ(dataPage->Objects()[0]->Left(), 60);
  EXPECT_EQ(dataPage->Objects()[1]->Left(), 124);
  EXPECT_EQ(dataPage->Objects()[1]->Top(), 20);

  // A second check finds the page and adds no other.
  r.CheckDataPage();
  EXPECT_EQ(r.PagesCount(), 2);
}

// ---------------------------------------------------------------- datasets

// Complex names split at the first `."`, the field losing its last
// character; aliases and the dataset list, each worked out by hand.
TEST_F(ReportObject, DatasetNamesAliasesAndListsAsWorkedOutByHand) {
  // Datasets, aliases and lists are checked against values worked out by hand below.
  TfrxReport r;
  auto* orders = new TfrxUserDataSet(&r);
  orders->SetName("Orders");
  auto* outside = new TfrxUserDataSet(&r);
  outside->SetName("Outside");
  r.DataSets()->Add(orders);
  // Adds an item through the plain collection Add, with the name "Gone" and no dataset component
  // attached, so the name matches nothing.
  static_cast<TfrxDataSetItem*>(r.DataSets()->rtl::TCollection::Add())->SetDataSetName("Gone");

  struct Case {
    const char* name;
    TfrxDataSet* dataSet;
    const char* field;
  };
  // Examples: "Orders.\"Name\"" splits after Orders, and the rest Name" loses its last character,
  // leaving Name. With "Orders.\"Na.\"me\"" the first `."` splits, so the field is Na."me. Without
  // `."` nothing is found, and the field is empty.
  const Case cases[] = {
      {"Orders.\"Name\"", orders, "Name"},
      {"orders.\"Name\"", orders, "Name"},        // aliases match in any letter case
      {"Orders.\"Na.\"me\"", orders, "Na.\"me"},  // the first `."` splits
      {"Orders.\"", orders, ""},
      {"Orders.\"Name", orders, "Nam"},  // the last character goes, quote or not
      {"Orders.Name", nullptr, ""},      // no `."`: nothing
      {"Gone.\"X\"", nullptr, "X"},
      {"Outside.\"X\"", nullptr, "X"},  // not in DataSets
      {".\"X\"", nullptr, "X"},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with stale values, so each case shows the call overwrites them, even when
    // the dataset comes back null.
    TfrxDataSet* dataSet = outside;
    AnsiString field = "stale";
    r.GetDatasetAndField(c.name, dataSet, field);
    EXPECT_EQ(dataSet, c.dataSet) << c.name;
    EXPECT_EQ(field, c.field) << c.name;
  }

  // A null dataset has an empty alias. A dataset that is not in DataSets gets the fixed notice
  // text instead of its name.
  EXPECT_EQ(r.GetAlias(nullptr), "");
  EXPECT_EQ(r.GetAlias(orders), "Orders");
  EXPECT_EQ(r.GetAlias(outside), std::string("(компонент не включен в Report.DataSets)"_cp));

  // The stale entry shows that GetDataSetList clears the list before filling it.
  rtl::TStringList list;
  list.Add("stale");
  r.GetDataSetList(list);
  EXPECT_EQ(list.CommaText(), "Orders");  // the item without a dataset is left out
  EXPECT_EQ(list.Objects(0), orders);
  // The second argument limits the list to database datasets, and a user dataset does not count as
  // one, so the list comes back empty.
  r.GetDataSetList(list, true);  // user datasets are not database ones
  EXPECT_EQ(list.Count(), 0);

  // The active list: the process-wide one by default, else the enabled datasets.
  r.EnabledDataSets()->Add(outside);
  // With UseGlobalDataSetList on (the default), the list comes from the process-wide set, which
  // holds both Orders and Outside. With it off, only EnabledDataSets is used.
  r.GetActiveDataSetList(list);
  EXPECT_NE(list.IndexOf("Orders"), -1);
  EXPECT_NE(list.IndexOf("Outside"), -1);
  r.EngineOptions()->UseGlobalDataSetList = false;
  r.GetActiveDataSetList(list);
  EXPECT_EQ(list.CommaText(), "Outside");

  // A dataset that goes takes its items with it and is no longer the
  // report's. Fault mended: the report looked at the class of the dataset
  // being destroyed, which by then is no longer a dataset, and kept
  // dangling references.
  r.SetDataSet(orders);
  // DataSetName follows the dataset given to SetDataSet.
  EXPECT_EQ(r.DataSetName(), "Orders");
  // Deleting Orders clears the report's current dataset and drops its item. Only the item named
  // "Gone" remains.
  delete orders;
  EXPECT_EQ(r.DataSet(), nullptr);
  EXPECT_EQ(r.DataSets()->Count(), 1);  // the item named "Gone" stays
  // Deleting Outside also removes it from EnabledDataSets.
  delete outside;
  EXPECT_EQ(r.EnabledDataSets()->Count(), 0);

  // So does one that another component owns, or nobody (the program's
  // datasets live on its form): the report keeps no dangling reference.
  for (bool owned : {true, false}) {
    rtl::TComponent form(nullptr);
    auto* rows = new TfrxUserDataSet(owned ? &form : nullptr);
    rows->SetName("Rows");
    r.DataSets()->Add(rows);
    r.EnabledDataSets()->Add(rows);
    r.SetDataSet(rows);
    delete rows;
    EXPECT_EQ(r.DataSet(), nullptr) << owned;
    EXPECT_EQ(r.DataSets()->Find("Rows"), nullptr) << owned;
    // One item is left: "Gone".
    EXPECT_EQ(r.DataSets()->Count(), 1) << owned;
    EXPECT_EQ(r.EnabledDataSets()->Count(), 0) << owned;
  }
}

// ---------------------------------------------------------------- running

TEST_F(ReportObject, EveryMissingDatasetIsOneErrorLineAndNothingIsBuilt) {
  TfrxReport r;
  r.EngineOptions()->NewSilentMode = simSilent;
  for (const char* name : {"Orders", "Customers", "Orders"}) {
    auto* item = static_cast<TfrxDataSetItem*>(r.DataSets()->rtl::TCollection::Add());
    item->SetDataSetName(name);
  }
  EXPECT_FALSE(r.PrepareReport());
  // runs counts how many times the fake engine ran; 0 means the check stopped the build before it.
  EXPECT_EQ(ReportHooksScope::Engine(r).runs, 0);
  EXPECT_EQ(r.PreviewPages()->GetCount(), 0);
  ASSERT_EQ(r.Errors().Count(), 2) << r.Errors().Text();  // the same text is listed once
  // Customers comes before Orders, even though Orders was added first.
  EXPECT_EQ(r.Errors()[0], std::string("Набор данных \"Customers\" не найден"_cp));
  EXPECT_EQ(r.Errors()[1], std::string("Набор данных \"Orders\" не найден"_cp));
}

// Each silent mode handles the same engine error differently: simMessageBoxes shows one box,
// simSilent stays quiet, and simReThrow throws an exception whose message is the heading plus the
// error line.
TEST_F(ReportObject, RunErrorsGoThroughTheSilentMode) {
  struct Case {
    TfrxSilentMode mode;
    bool raises;
    std::size_t boxes;
  };
  const Case cases[] = {{simMessageBoxes, false, 1}, {simSilent, false, 0}, {simReThrow, true, 0}};
  for (const Case& c : cases) {
    gui::DialogScript script;
    TfrxReport r;
    r.EngineOptions()->NewSilentMode = c.mode;
    // Every run throws, so only the silent mode decides what the caller sees.
    ReportHooksScope::Engine(r).onRun = [](FakeEngine&) -> bool { throw rtl::Exception("engine broke"); };
    std::string raised;
    try {
      EXPECT_FALSE(r.PrepareReport());
    } catch (const rtl::Exception& e) {
      raised = e.Message();
    }
    // raised stays empty unless an rtl::Exception came out of PrepareReport.
    EXPECT_EQ(!raised.empty(), c.raises);
    if (c.raises) {
      EXPECT_EQ(raised, kErrorsHeading + "engine broke\r\n");
    }
    ASSERT_EQ(script.MessageBoxes().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(script.MessageBoxes()[0].Text, kErrorsHeading + "engine broke\r\n");
      EXPECT_EQ(script.MessageBoxes()[0].Caption, std::string("Ошибка"_cp));
    }
  }
}

// With DestroyForms on, the template is restored after the run, so the run's caption change is
// undone. With it off, the change stays.
TEST_F(ReportObject, DestroyFormsUndoesWhatTheRunChangedInTheTemplate) {
  for (bool destroyForms : {true, false}) {
    TfrxReport r;
    AddView(r, "template");
    r.EngineOptions()->DestroyForms = destroyForms;
    // The run edits the template object itself, which the restore must undo.
    ReportHooksScope::Engine(r).onRun = [&r](FakeEngine&) {
      FindView(r)->SetCaption("changed by the run");
      return true;
    };
    bool began = false, ended = false;
    r.OnBeginDoc = [&](rtl::TObject*) { began = true; };
    r.OnEndDoc = [&](rtl::TObject*) { ended = true; };
    EXPECT_TRUE(r.PrepareReport());
    EXPECT_TRUE(began && ended);
    ASSERT_NE(FindView(r), nullptr);
    EXPECT_EQ(FindView(r)->Caption(), destroyForms ? "template" : "changed by the run");
  }
}

// The run first changes the template and adds an error, then throws. The template is restored,
// both error lines stay in order, and options such as the password and SplicingLine keep their
// values.
TEST_F(ReportObject, TheTemplateComesBackAlsoWhenTheRunFailsAndTheErrorsStay) {
  TfrxReport r;
  AddView(r, "template");
  r.ReportOptions()->Password = "kept";
  r.PrintOptions()->SplicingLine = 9;
  r.EngineOptions()->NewSilentMode = simSilent;
  ReportHooksScope::Engine(r).onRun = [&r](FakeEngine&) -> bool {
    FindView(r)->SetCaption("half done");
    r.Errors().Add("first");
    throw rtl::Exception("second");
  };
  EXPECT_FALSE(r.PrepareReport());
  EXPECT_EQ(FindView(r)->Caption(), "template");
  EXPECT_EQ(r.Errors().Text(), "first\r\nsecond\r\n");
  EXPECT_EQ(r.ReportOptions()->Password, "kept");
  EXPECT_EQ(r.PrintOptions()->SplicingLine, 9);

  // Something that is not an Exception passes through, the template restored.
  ReportHooksScope::Engine(r).onRun = [&r](FakeEngine&) -> bool {
    FindView(r)->SetCaption("half done");
    throw 42;
  };
  EXPECT_THROW(r.PrepareReport(), int);
  EXPECT_EQ(FindView(r)->Caption(), "template");
}

// A run that takes the template's page off the tree leaves it the report's,
// named; the template read back makes the page anew under its name (the
// names the report keeps off its tree are refused to renames only).
TEST_F(ReportObject, TheTemplateComesBackWhenTheRunTookAPageOffTheTree) {
  // The run takes Page1 off the tree and fails. The taken page stays owned by the report with no
  // parent, while the restore builds a new Page1 holding the view with its template caption.
  TfrxReport r;
  AddView(r, "template");
  TfrxComponent* taken = nullptr;
  ReportHooksScope::Engine(r).onRun = [&r, &taken](FakeEngine&) -> bool {
    taken = r.FindObject("Page1");
    taken->SetParent(nullptr);
    throw rtl::Exception("stopped");
  };
  r.EngineOptions()->NewSilentMode = simSilent;
  EXPECT_FALSE(r.PrepareReport());
  EXPECT_EQ(r.Errors().Text(), "stopped\r\n");
  ASSERT_NE(taken, nullptr);
  // The detached page is still the report's component, though it is no longer on the tree.
  EXPECT_EQ(taken->Owner(), &r);
  EXPECT_EQ(taken->Parent(), nullptr);
  TfrxComponent* page = r.FindObject("Page1");
  ASSERT_NE(page, nullptr);
  // The lookup finds the rebuilt page, not the detached one.
  EXPECT_NE(page, taken);
  ASSERT_NE(FindView(r), nullptr);
  EXPECT_EQ(FindView(r)->Caption(), "template");
  EXPECT_EQ(FindView(r)->Parent(), page);
}

// OnBeginDoc comes before the engine and OnEndDoc only after a run the
// engine finished.
TEST_F(ReportObject, TheDocumentEventsFrameASuccessfulRunOnly) {
  for (bool engineOk : {true, false}) {
    TfrxReport r;
    r.EngineOptions()->NewSilentMode = simSilent;
    hooks.log.clear();
    // Logs "begin?" or "end?" if the sender is not the report itself.
    r.OnBeginDoc = [&](rtl::TObject* sender) { hooks.log.push_back(sender == &r ? "begin" : "begin?"); };
    r.OnEndDoc = [&](rtl::TObject* sender) { hooks.log.push_back(sender == &r ? "end" : "end?"); };
    ReportHooksScope::Engine(r).onRun = [&](FakeEngine&) {
      hooks.log.push_back("engine.Run");
      return engineOk;
    };
    // When the engine returns false, OnEndDoc is not called and PrepareReport returns false.
    EXPECT_EQ(r.PrepareReport(), engineOk);
    EXPECT_EQ(hooks.log, engineOk ? (Log{"begin", "engine.Run", "end"}) : (Log{"begin", "engine.Run"}));
  }
}

TEST_F(ReportObject, ATemporaryFileHoldsTheTemplateWithTheFileCache) {
  TfrxReport r;
  AddView(r, "template");
  r.EngineOptions()->UseFileCache = true;
  // TempDir points into a scratch folder, so the files can be counted.
  ScratchFolder dir("report-temp");
  r.EngineOptions()->TempDir = dir.Path();
  ReportHooksScope::Engine(r).onRun = [&](FakeEngine&) {
    FindView(r)->SetCaption("run");
    // While the run is going, exactly one file exists: the saved template.
    EXPECT_EQ(FileCount(dir), 1u);
    return true;
  };
  EXPECT_TRUE(r.PrepareReport());
  EXPECT_EQ(FindView(r)->Caption(), "template");
  EXPECT_EQ(FileCount(dir), 0u) << "the temporary file is deleted";

  // A run that fails, with an Exception or anything else, leaves none either.
  r.EngineOptions()->NewSilentMode = simSilent;
  ReportHooksScope::Engine(r).onRun = [&](FakeEngine&) -> bool {
    EXPECT_EQ(FileCount(dir), 1u);
    throw rtl::Exception("broken");
  };
  EXPECT_FALSE(r.PrepareReport());
  EXPECT_EQ(FileCount(dir), 0u);
  ReportHooksScope::Engine(r).onRun = [&](FakeEngine&) -> bool { throw 7; };
  EXPECT_THROW(r.PrepareReport(), int);
  EXPECT_EQ(FileCount(dir), 0u);
}

TEST_F(ReportObject, ShowReportOpensThePreviewBeforeTheBuild) {
  TfrxReport r;
  FakeEngine& engine = ReportHooksScope::Engine(r);
  engine.onRun = [&](FakeEngine& e) {
    hooks.log.push_back("engine.Run");
    e.PreviewPages->Initialize();
    e.PreviewPages->AddPage(nullptr);
    e.PreviewPages->AddPage(nullptr);
    e.PreviewPages->Finish();
    return true;
  };
  // The window's loop: 50 ms later the timer ticks.
  FakeTimer* timer = hooks.timers.at(0);
  hooks.duringModal = [&] {
    EXPECT_TRUE(timer->enabled);
    EXPECT_EQ(engine.runs, 0);
    timer->Fire();
  };
  // Forms are made by the hook when ShowPreparedReport runs, after this assignment.
  r.ShowReport();
  // After firing, the timer is off again, so the build runs only once.
  EXPECT_FALSE(timer->enabled);
  // The form is created and shown modal before the engine runs. The preview then receives the two
  // pages, and the form is freed last.
  const Log expected = {"form.Init",      "form.designed",  "form.ShowModal", "engine.Run", "preview.start",
                        "preview.page 0", "preview.page 1", "preview.stop",   "form.freed"};
  EXPECT_EQ(hooks.log, expected);
  // Closing the form leaves the report with no preview attached.
  EXPECT_EQ(r.Preview(), nullptr) << "the window's control detached itself";
  EXPECT_EQ(r.PreviewPages()->GetCount(), 2);
}

// Old-style progress builds first. The preview form appears only after a successful build, so a
// failed build logs only the engine run.
TEST_F(ReportObject, OldStyleProgressBuildsFirstAndAFailedBuildShowsNothing) {
  for (bool engineOk : {true, false}) {
    TfrxReport r;
    r.SetOldStyleProgress(true);
    r.SetShowProgress(false);
    r.EngineOptions()->NewSilentMode = simSilent;
    ReportHooksScope::Engine(r).onRun = [&](FakeEngine&) {
      hooks.log.push_back("engine.Run");
      if (!engineOk) r.Errors().Add("no luck");
      return engineOk;
    };
    hooks.log.clear();
    r.ShowReport();
    const Log expected =
        engineOk ? Log{"engine.Run", "form.Init", "form.designed", "form.ShowModal", "form.freed"} : Log{"engine.Run"};
    EXPECT_EQ(hooks.log, expected);
  }
}

// Under simReThrow, the exception out of ShowReport carries the errors heading at the start of its
// message.
TEST_F(ReportObject, ReThrowFromShowReportStartsWithTheErrorsHeading) {
  TfrxReport r;
  r.SetOldStyleProgress(true);
  r.SetShowProgress(false);
  r.EngineOptions()->NewSilentMode = simReThrow;
  ReportHooksScope::Engine(r).onRun = [](FakeEngine&) -> bool { throw rtl::Exception("boom"); };
  try {
    r.ShowReport();
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(std::string(e.Message()).rfind(kErrorsHeading, 0), 0u);
  }
}

// Two cases: a modeless preview form that removes itself from the report when deleted, and an
// already attached preview that is reused without creating a form.
TEST_F(ReportObject, AModelessPreviewFreesItselfAndAnAttachedPreviewIsReused) {
  {
    TfrxReport r;
    r.PreviewOptions()->Modal = false;
    r.PreviewOptions()->Maximized = false;
    hooks.log.clear();
    r.ShowPreparedReport();
    // Non-modal, non-maximised: the form is initialised and shown as an application window, not
    // run modally.
    EXPECT_EQ(hooks.log, (Log{"form.Init", "form.Show+appwindow"}));
    ASSERT_NE(r.PreviewForm(), nullptr);
    // The progress message reaches the open form's hint.
    r.SetProgressMessage("hello", true);
    EXPECT_EQ(hooks.log.back(), "form.hint hello");
    // Deleting the form clears both the report's preview and its form pointer.
    delete r.PreviewForm();  // as the window does when closed
    EXPECT_EQ(r.Preview(), nullptr);
    EXPECT_EQ(r.PreviewForm(), nullptr);
  }
  {
    TfrxReport r;
    FakePreview preview(&hooks.log);
    r.SetPreview(&preview);
    hooks.log.clear();
    r.ShowPreparedReport();
    // With a preview attached, no form is created; the preview is initialised with this report and
    // its pages.
    EXPECT_EQ(hooks.log, (Log{"preview.Init"}));
    EXPECT_EQ(preview.Report, &r);
    EXPECT_EQ(preview.PreviewPages, r.PreviewPages());
  }
}

// The last DoPreviewClick argument picks the handler: false goes to OnClickObject with the button,
// shift and view, true goes to OnDblClickObject.
TEST_F(ReportObject, ClicksReachTheReportsEvents) {
  TfrxReport r;
  auto* view = new TfrxTestView(&r);
  std::string seen;
  r.OnClickObject = [&](TfrxComponent* v, int button, unsigned shift, bool& modified) {
    seen = "click " + std::to_string(button) + " " + std::to_string(shift) + (v == view ? " view" : "");
    modified = true;
  };
  r.OnDblClickObject = [&](TfrxComponent*, int, unsigned, bool&) { seen = "double"; };
  bool modified = false;
  // The handler sets modified through the reference, and the caller's flag sees it.
  r.DoPreviewClick(view, 1, 4, modified, false);
  EXPECT_EQ(seen, "click 1 4 view");
  EXPECT_TRUE(modified);
  r.DoPreviewClick(view, 0, 0, modified, true);
  EXPECT_EQ(seen, "double");
}

// The default IniFile, a key path starting with a backslash, yields a registry-backed store. A
// file path yields a TIniFile.
TEST_F(ReportObject, SettingsStoreFollowsTheIniFileName) {
  ScratchFolder dir("report-ini");
  // Settings go to the scratch folder and are reset to "" at the end, so other cases are not
  // affected.
  rtl::SetSettingsFolder(dir.Path());
  TfrxReport r;
  {
    std::unique_ptr<rtl::TCustomIniFile> ini = r.GetIniFile();
    ASSERT_NE(dynamic_cast<rtl::TRegistryIniFile*>(ini.get()), nullptr);
    ini->WriteString("Preview", "Zoom", "3");
  }
  rtl::TRegistry registry;
  // The value written through the store is found under the default key path plus "\Preview".
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Dodo Vavezev\\Preview"));
  EXPECT_EQ(registry.ReadString("Zoom"), "3");

  r.SetIniFile(dir.Path() + "settings.ini");
  std::unique_ptr<rtl::TCustomIniFile> ini = r.GetIniFile();
  ASSERT_NE(dynamic_cast<rtl::TIniFile*>(ini.get()), nullptr);
  ini->WriteString("Preview", "Zoom", "2");
  // A fresh store from GetIniFile reads the value back, so the write reached the file.
  EXPECT_EQ(r.GetIniFile()->ReadString("Preview", "Zoom", ""), "2");
  rtl::SetSettingsFolder("");
}

TEST_F(ReportObject, AConnectionNameHandsItsStoredStringsToTheReport) {
  ScratchFolder dir("report-connections");
  rtl::SetSettingsFolder(dir.Path());
  // Stores the text under "Main" in three places: the machine key "Connections", the user key
  // "Connections" and the user key "ConnectionsFIB".
  for (auto [root, key, text] : {std::tuple{rtl::HKEY_LOCAL_MACHINE, "Connections", "machine"},
                                 std::tuple{rtl::HKEY_CURRENT_USER, "Connections", "user"},
                                 std::tuple{rtl::HKEY_CURRENT_USER, "ConnectionsFIB", "fib"}}) {
    rtl::TRegistry registry;
    registry.SetRootKey(root);
    ASSERT_TRUE(registry.OpenKey(std::string("\\Software\\Dodo Vavezev\\") + key, true));
    registry.WriteString("Main", text);
  }
  TfrxReport r;
  std::vector<std::string> got;
  // No handler is set yet, so nothing is reported.
  r.ReportOptions()->SetConnectionName("Main");  // no handler: nothing to tell
  r.OnSetConnection = [&](const rtl::AnsiString& text) { got.push_back(text); };
  // Nothing is stored under "Other", so the handler is not called.
  r.ReportOptions()->SetConnectionName("Other");
  EXPECT_TRUE(got.empty());
  r.ReportOptions()->SetConnectionName("Main");
  // The handler receives the stored strings in this order: machine, user, then the FIB key.
  // ConnectionName keeps the name that was set.
  EXPECT_EQ(got, (std::vector<std::string>{"machine", "user", "fib"}));
  EXPECT_EQ(r.ReportOptions()->ConnectionName, "Main");
  rtl::SetSettingsFolder("");
}

TEST_F(ReportObject, SelectPrinterAsksThePrinterListThroughItsHook) {
  TfrxReport r;
  std::string selected = "(none)";
  // The hook stands in for the printer list and records the name it is asked to select.
  vuzReportHooks().SelectPrinter = [&](const rtl::AnsiString& name) { selected = name; };
  r.PrintOptions()->Printer = "Office";
  r.SelectPrinter();
  EXPECT_EQ(selected, "Office");
}
