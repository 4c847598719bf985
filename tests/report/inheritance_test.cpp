// Templates that inherit from a parent template: loading the parent, saving
// only the differences, clearing the parent, hostile parent chains, and
// merging a report into a template with the three modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzGuiHooks.h"
#include "tests/report/test_util.h"
#include "tests/support/watchdog.h"

namespace report_test {
namespace {

using namespace report;

std::string RunTool(const std::string& command) { return support::CommandOutput(command); }

class Inheritance : public ::testing::Test {
 public:
  void SetUp() override {
    ReportClassesStartup();
    savedAsk_ = vuzGuiHooks().AskInheritMode;
  }
  void TearDown() override {
    vuzGuiHooks().AskInheritMode = savedAsk_;
    ReportClassesShutdown();
  }
  std::function<int()> savedAsk_;

  // Page1 > MasterData1 > the named memos, each holding its own name as text.
  static void Build(TfrxReport& report, std::initializer_list<const char*> memos, const char* band = "MasterData1") {
    auto* page = new TfrxReportPage(&report);
    page->SetName("Page1");
    auto* data = new TfrxMasterData(page);
    data->SetName(band);
    for (const char* name : memos) {
      auto* memo = new TfrxMemoView(data);
      memo->SetName(name);
      memo->SetText(rtl::AnsiToWide(name));
    }
  }

  static TfrxMemoView* Memo(const TfrxReport& report, const char* name) {
    return dynamic_cast<TfrxMemoView*>(report.FindObject(name));
  }

  std::string Save(TfrxReport& report, const std::string& name) {
    const std::string path = folder_.File(name);
    // The default printer's name is Russian, written as 1251 bytes under a
    // "utf-8" header that the independent readers refuse; a plain name
    // keeps the files readable to them.
    report.PrintOptions()->Printer = "Default";
    report.SaveToFile(path);
    return path;
  }

  std::string SaveTemp(const std::string& name, const std::string& text) {
    support::WriteFile(folder_.File(name), text);
    return folder_.File(name);
  }

  support::ScratchFolder folder_;
};

TEST_F(Inheritance, ParentObjectsAreAncestorsAndOnlyDifferencesAreSaved) {
  {
    TfrxReport parent;
    Build(parent, {"ParentMemo"});
    Memo(parent, "ParentMemo")->SetLeft(10);
    Save(parent, "parent.fr3");
  }
  const std::string childPath = folder_.File("child.fr3");
  {
    TfrxReport child;
    child.SetFileName(childPath);
    child.SetParentReport("parent.fr3");
    ASSERT_NE(Memo(child, "ParentMemo"), nullptr);
    EXPECT_TRUE(Memo(child, "ParentMemo")->IsAncestor());
    ASSERT_NE(child.ParentReportObject(), nullptr);
    auto* own = new TfrxMemoView(child.FindObject("MasterData1"));
    own->SetName("ChildMemo");
    Memo(child, "ParentMemo")->SetTop(30);
    Save(child, "child.fr3");
  }
  EXPECT_EQ(RunTool("xmllint --noout " + childPath + " 2>&1 && echo ok"), "ok\n");
  // The parent's memo is written with its changed Top only; the child's own
  // memo in full.
  const std::string script =
      "import sys,xml.etree.ElementTree as E\n"
      "r=E.parse(sys.argv[1]).getroot()\n"
      "i=[e for e in r.iter() if e.get('Name')=='ParentMemo'][0]\n"
      "c=[e for e in r.iter() if e.get('Name')=='ChildMemo'][0]\n"
      "print(r.get('ParentReport'), i.get('Top'), i.get('Left'), i.get('Text'), c.tag)\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 " + SaveTemp("read.py", script) + " " + childPath),
            "parent.fr3 30 None None TfrxMemoView\n");

  TfrxReport back;
  ASSERT_TRUE(back.LoadFromFile(childPath));
  EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
  ASSERT_NE(Memo(back, "ParentMemo"), nullptr);
  EXPECT_EQ(Memo(back, "ParentMemo")->Left(), 10);
  EXPECT_EQ(Memo(back, "ParentMemo")->Top(), 30);
  EXPECT_TRUE(Memo(back, "ParentMemo")->IsAncestor());
  ASSERT_NE(Memo(back, "ChildMemo"), nullptr);
  EXPECT_FALSE(Memo(back, "ChildMemo")->IsAncestor());
  EXPECT_EQ(back.ParentReport(), "parent.fr3");

  // An empty parent clears the marks of every object.
  back.SetParentReport("");
  EXPECT_EQ(back.ParentReportObject(), nullptr);
  EXPECT_FALSE(back.IsAncestor());
  for (TfrxComponent* c : back.GetAllObjects()) EXPECT_FALSE(c->IsAncestor()) << c->Name();
}

// Clear keeps the objects that come from the parent template, which carry
// the ancestor flag inheritance sets (nothing sets the runtime's ancestor
// state, so a band once freed them all); the report's own clear still
// frees everything, and the report loads a template of its own afterwards.
TEST_F(Inheritance, ClearKeepsTheParentsObjectsAndTheReportsClearFreesAll) {
  {
    TfrxReport parent;
    Build(parent, {"ParentMemo"});
    Save(parent, "parent.fr3");
  }
  TfrxReport child;
  child.SetFileName(folder_.File("child.fr3"));
  child.SetParentReport("parent.fr3");
  auto* band = child.FindObject("MasterData1");
  ASSERT_NE(band, nullptr);
  auto* own = new TfrxMemoView(band);
  own->SetName("ChildMemo");
  ASSERT_EQ(band->Objects().size(), 2u);

  band->Clear();
  ASSERT_EQ(band->Objects().size(), 1u);
  EXPECT_EQ(band->Objects()[0], Memo(child, "ParentMemo"));
  EXPECT_EQ(child.FindObject("ChildMemo"), nullptr);

  TfrxReport plain;
  Build(plain, {"ParentMemo"});
  const std::string plainPath = Save(plain, "plain.fr3");
  ASSERT_TRUE(child.LoadFromFile(plainPath));
  EXPECT_EQ(child.Errors().Count(), 0) << child.Errors().Text();
  ASSERT_NE(Memo(child, "ParentMemo"), nullptr);
  EXPECT_FALSE(Memo(child, "ParentMemo")->IsAncestor());
  EXPECT_EQ(child.ParentReport(), "");
}

// Reports the program makes or loads have no name: the report itself still
// finds the parent's report as its ancestor, so its own properties are
// written only where they differ and a later change of the parent reaches it.
TEST_F(Inheritance, ANamelessReportsOwnPropertiesFollowTheParent) {
  const auto writeParent = [&](const char* script) {
    TfrxReport parent;
    Build(parent, {"ParentMemo"});
    parent.ScriptText()->SetText(script);
    parent.ReportOptions()->Name = "Parent's title";
    Save(parent, "parent.fr3");
  };
  writeParent("// parent");
  const std::string childPath =
      SaveTemp("child.fr3",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ParentReport=\"parent.fr3\">"
               "<inherited Name=\"Page1\"/></TfrxReport>");
  {
    TfrxReport child;
    ASSERT_TRUE(child.LoadFromFile(childPath));
    ASSERT_EQ(child.Name(), "");
    EXPECT_EQ(child.ScriptText()->Text(), "// parent\r\n");
    child.SaveToFile(childPath);
  }
  // Nothing of the report's own differs from the parent's: no script, no
  // options are written.
  const std::string script =
      "import sys,xml.etree.ElementTree as E\n"
      "r=E.parse(sys.argv[1]).getroot()\n"
      "print(r.tag, sorted(r.keys()))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 " + SaveTemp("keys.py", script) + " " + childPath),
            "TfrxReport ['ParentReport']\n");

  writeParent("// parent v2");
  TfrxReport back;
  ASSERT_TRUE(back.LoadFromFile(childPath));
  EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
  EXPECT_EQ(back.ScriptText()->Text(), "// parent v2\r\n");
  EXPECT_NE(Memo(back, "ParentMemo"), nullptr);

  // A change of the child's own is still written, and only it.
  back.ScriptText()->SetText("// child");
  back.SaveToFile(childPath);
  const std::string out = RunTool("/usr/bin/python3 " + SaveTemp("keys.py", script) + " " + childPath);
  EXPECT_EQ(out, "TfrxReport ['ParentReport', 'ScriptText.Text']\n");
  TfrxReport again;
  ASSERT_TRUE(again.LoadFromFile(childPath));
  EXPECT_EQ(again.ScriptText()->Text(), "// child\r\n");
}

TEST_F(Inheritance, ParentFoundBesideTheProgramWhenNotBesideTheReport) {
  TfrxReport parent;
  Build(parent, {"Shared"});
  const std::string parentPath = Save(parent, "shared.fr3");
  TfrxReport child;
  child.SetFileName("/nonexistent-folder/child.fr3");
  // An absolute Linux path is taken as it is.
  child.SetParentReport(parentPath);
  EXPECT_NE(Memo(child, "Shared"), nullptr);
  EXPECT_EQ(child.Errors().Count(), 0);
}

// Each chain ends with an error line naming the file, and never hangs.
TEST_F(Inheritance, HostileParentChainsEndWithAClearError) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  struct Case {
    const char* what;
    std::function<std::string(Inheritance&)> make;  // answers the file to load
    const char* error;
  };
  auto writeWithParent = [](Inheritance& t, const std::string& name, const std::string& parent) {
    // Written by hand: setting ParentReport would load the parent now.
    support::WriteFile(t.folder_.File(name), "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ParentReport=\"" +
                                                 parent + "\"><TfrxReportPage Name=\"P" +
                                                 name.substr(0, name.find('.')) + "\"/></TfrxReport>");
    return t.folder_.File(name);
  };
  const Case cases[] = {
      {"missing file", [&](Inheritance& t) { return writeWithParent(t, "a.fr3", "gone.fr3"); }, "gone.fr3"},
      {"cycle",
       [&](Inheritance& t) {
         writeWithParent(t, "b.fr3", "c.fr3");
         return writeWithParent(t, "c.fr3", "b.fr3");
       },
       "ссылается сам на себя"},
      {"self", [&](Inheritance& t) { return writeWithParent(t, "s.fr3", "s.fr3"); }, "ссылается сам на себя"},
      {"1000-deep chain",
       [&](Inheritance& t) {
         for (int i = 0; i < 1000; ++i)
           writeWithParent(t, "d" + std::to_string(i) + ".fr3", "d" + std::to_string(i + 1) + ".fr3");
         return t.folder_.File("d0.fr3");
       },
       "вложены слишком глубоко"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrxReport report;
    report.LoadFromFile(c.make(*this));
    const std::string errors = report.Errors().Text();
    EXPECT_NE(errors.find(rtl::Utf8ToAnsi(c.error)), std::string::npos) << errors;
  }
}

TEST_F(Inheritance, InheritingFromTheReportsOwnFileChangesNothing) {
  TfrxReport report;
  Build(report, {"Memo1"});
  const std::string path = Save(report, "self.fr3");
  EXPECT_FALSE(report.InheritFromTemplate(path, imRename));
  EXPECT_EQ(report.ParentReport(), "");
  EXPECT_NE(Memo(report, "Memo1"), nullptr);
  EXPECT_FALSE(Memo(report, "Memo1")->IsAncestor());
}

TEST_F(Inheritance, InheritingFromAMissingTemplateFailsAndChangesNothing) {
  TfrxReport report;
  Build(report, {"Memo1"});
  report.SetFileName(folder_.File("report.fr3"));
  EXPECT_FALSE(report.InheritFromTemplate(folder_.File("missing.fr3"), imRename));
  EXPECT_EQ(report.ParentReport(), "");
  ASSERT_NE(Memo(report, "Memo1"), nullptr);
  EXPECT_FALSE(Memo(report, "Memo1")->IsAncestor());
  EXPECT_EQ(report.FileName(), folder_.File("report.fr3"));
  EXPECT_EQ(report.Errors().Count(), 0) << report.Errors().Text();
}

// The template holds Memo1; the report holds a Memo2 that flows into its own
// Memo1 (written before it, so the reference waits in the fix-up list).
class InheritModes : public Inheritance {
 protected:
  void SetUp() override {
    Inheritance::SetUp();
    TfrxReport templ;
    Build(templ, {"Memo1"});
    templ.ScriptText()->SetText("parent script");
    templatePath_ = Save(templ, "template.fr3");
    Build(report_, {"Memo2", "Memo1"}, "OwnBand");
    Memo(report_, "Memo2")->SetFlowTo(Memo(report_, "Memo1"));
    report_.SetFileName(folder_.File("report.fr3"));
    report_.ScriptText()->SetText("own script");
  }
  std::string templatePath_;
  TfrxReport report_;
};

TEST_F(InheritModes, RenameKeepsTheObjectUnderANewNameAndReferencesFollow) {
  ASSERT_TRUE(report_.InheritFromTemplate(templatePath_, imRename));
  EXPECT_EQ(report_.ParentReport(), "template.fr3");
  TfrxMemoView* templ = Memo(report_, "Memo1");
  ASSERT_NE(templ, nullptr);
  EXPECT_EQ(rtl::WideToAnsi(templ->Text()), "Memo1\r\n");
  EXPECT_TRUE(templ->IsAncestor());
  TfrxMemoView* flowing = Memo(report_, "Memo2");
  ASSERT_NE(flowing, nullptr);
  ASSERT_NE(flowing->FlowTo(), nullptr);
  EXPECT_NE(flowing->FlowTo(), templ);
  EXPECT_NE(flowing->FlowTo()->Name(), "Memo1");
  EXPECT_EQ(rtl::WideToAnsi(flowing->FlowTo()->Text()), "Memo1\r\n");
  EXPECT_FALSE(flowing->FlowTo()->IsAncestor());
  EXPECT_EQ(flowing->FlowTo()->Parent()->Name(), "OwnBand");
}

// The fresh name of a renamed object may be one the report's own objects
// carry further on: Dup's fresh name would be "Child1". A reference made
// before the merge still reaches the object it named, in the report and
// after a save and a load.
TEST_F(Inheritance, RenameKeepsEarlierReferencesOnTheObjectsTheyNamed) {
  TfrxReport templ;
  Build(templ, {"Dup"});
  const std::string templatePath = Save(templ, "template.fr3");

  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  page->SetName("Page1");
  auto* bandA = new TfrxMasterData(page);
  bandA->SetName("BandA");
  auto* dup = new TfrxChild(page);
  dup->SetName("Dup");
  dup->SetHeight(44);
  auto* child1 = new TfrxChild(page);
  child1->SetName("Child1");
  child1->SetHeight(55);
  bandA->SetChild(child1);
  report.SetFileName(folder_.File("report.fr3"));
  ASSERT_TRUE(report.InheritFromTemplate(templatePath, imRename));

  const auto check = [](TfrxReport& r) {
    auto* band = dynamic_cast<TfrxBand*>(r.FindObject("BandA"));
    ASSERT_NE(band, nullptr);
    ASSERT_NE(band->Child(), nullptr);
    EXPECT_EQ(band->Child()->Height(), 55);
    EXPECT_TRUE(band->Child()->Name() != "Dup") << band->Child()->Name();
    ASSERT_NE(Memo(r, "Dup"), nullptr);  // the template's
    EXPECT_TRUE(Memo(r, "Dup")->IsAncestor());
    int children = 0;
    std::vector<std::string> names;
    for (TfrxComponent* c : r.GetAllObjects()) {
      if (!c->Name().empty()) names.push_back(c->Name());
      if (c->IsA("TfrxChild")) {
        ++children;
        EXPECT_TRUE(c->Height() == 44 || c->Height() == 55) << c->Name();
      }
    }
    EXPECT_EQ(children, 2);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name twice";
  };
  check(report);
  const std::string path = Save(report, "report.fr3");
  EXPECT_EQ(RunTool("xmllint --noout " + path + " 2>&1 && echo ok"), "ok\n");
  TfrxReport back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
  check(back);
}

TEST_F(InheritModes, DeleteDropsTheObjectAndTheTemplatesOneStays) {
  ASSERT_TRUE(report_.InheritFromTemplate(templatePath_, imDelete));
  TfrxMemoView* templ = Memo(report_, "Memo1");
  ASSERT_NE(templ, nullptr);
  EXPECT_TRUE(templ->IsAncestor());
  EXPECT_EQ(Memo(report_, "Memo2")->FlowTo(), templ);
  // The template's data page, Page1 (shared), MasterData1 and Memo1; the
  // report's own OwnBand and Memo2.
  std::vector<std::string> names;
  for (TfrxComponent* c : report_.GetAllObjects())
    if (!c->IsA("TfrxDataPage")) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Page1", "MasterData1", "Memo1", "OwnBand", "Memo2"}));
}

TEST_F(InheritModes, WithoutAnyoneToAskTheReportStaysAsItWas) {
  vuzGuiHooks().AskInheritMode = nullptr;  // as in a program without a GUI
  EXPECT_FALSE(report_.InheritFromTemplate(templatePath_, imDefault));
  EXPECT_EQ(report_.ParentReport(), "");
  ASSERT_NE(Memo(report_, "Memo1"), nullptr);
  EXPECT_FALSE(Memo(report_, "Memo1")->IsAncestor());
  EXPECT_EQ(Memo(report_, "Memo2")->FlowTo(), Memo(report_, "Memo1"));
  EXPECT_EQ(report_.FileName(), folder_.File("report.fr3"));
}

TEST_F(InheritModes, TheAskedAnswerChoosesTheMode) {
  vuzGuiHooks().AskInheritMode = [] { return static_cast<int>(imRename); };
  ASSERT_TRUE(report_.InheritFromTemplate(templatePath_, imDefault));
  EXPECT_NE(Memo(report_, "Memo2")->FlowTo(), Memo(report_, "Memo1"));
}

TEST_F(InheritModes, TheParentsScriptFollowsInTheLanguagesCommentMarkers) {
  struct Case {
    const char* language;
    const char* opener;
    const char* closer;
  };
  for (const Case& c : {Case{"PascalScript", "{", "}"}, Case{"C++Script", "/*", "*/"}, Case{"JScript", "/*", "*/"},
                        Case{"BasicScript", "/\\", "/\\"}}) {
    SCOPED_TRACE(c.language);
    TfrxReport report;
    Build(report, {"Own"}, "OwnBand");
    report.SetScriptLanguage(c.language);
    report.ScriptText()->SetText("own script");
    ASSERT_TRUE(report.InheritFromTemplate(templatePath_, imRename));
    EXPECT_EQ(report.ScriptText()->Text(), std::string("own script\r\n") + c.opener +
                                               "\r\n**********Script from parent report**********\r\n"
                                               "parent script\r\n" +
                                               c.closer + "\r\n");
    EXPECT_EQ(report.ScriptLanguage(), c.language);
  }
}

TEST_F(InheritModes, SavedInheritedReportReadsBackThroughIndependentReaders) {
  ASSERT_TRUE(report_.InheritFromTemplate(templatePath_, imRename));
  const std::string path = Save(report_, "report.fr3");
  EXPECT_EQ(RunTool("xmllint --noout " + path + " 2>&1 && echo ok"), "ok\n");
  const std::string script =
      "import sys,xml.etree.ElementTree as E\n"
      "r=E.parse(sys.argv[1]).getroot()\n"
      "print(r.get('ParentReport'), sorted(e.get('Name') for e in r.iter('TfrxMemoView')))\n";
  const std::string out = RunTool("/usr/bin/python3 " + SaveTemp("read2.py", script) + " " + path);
  EXPECT_EQ(out.substr(0, out.find('[')), "template.fr3 ");
  EXPECT_NE(out.find("'Memo1'"), std::string::npos) << out;
  EXPECT_NE(out.find("'Memo2'"), std::string::npos) << out;
  TfrxReport back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
  ASSERT_NE(Memo(back, "Memo2"), nullptr);
  ASSERT_NE(Memo(back, "Memo2")->FlowTo(), nullptr);
  EXPECT_EQ(rtl::WideToAnsi(Memo(back, "Memo2")->FlowTo()->Text()), "Memo1\r\n");
  EXPECT_NE(Memo(back, "Memo2")->FlowTo(), Memo(back, "Memo1"));
}

// A template in a folder beside the report's: the report names it relative
// to its own folder, an outside XML reader sees that name, and the saved
// report finds its parent through it again. With delete, the report's own
// object of a clashing name is gone from the file and the template's stays
// an ancestor, written without attributes of its own.
TEST_F(InheritModes, TemplateInAnotherFolderIsNamedRelativeToTheReport) {
  std::filesystem::create_directories(folder_.File("forms"));
  std::filesystem::create_directories(folder_.File("reports"));
  std::filesystem::rename(templatePath_, folder_.File("forms/template.fr3"));
  report_.SetFileName(folder_.File("reports/report.fr3"));
  ASSERT_TRUE(report_.InheritFromTemplate(folder_.File("forms/template.fr3"), imDelete));
  EXPECT_EQ(report_.ParentReport(), "../forms/template.fr3");
  const std::string path = Save(report_, "reports/report.fr3");
  const std::string script =
      "import sys,xml.etree.ElementTree as E\n"
      "r=E.parse(sys.argv[1]).getroot()\n"
      "m=[e for e in r.iter() if e.get('Name')=='Memo1']\n"
      "print(r.get('ParentReport'), len(m), sorted(m[0].keys()), m[0].get('Text'))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 " + SaveTemp("read3.py", script) + " " + path),
            "../forms/template.fr3 1 ['Name'] None\n");
  TfrxReport back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
  ASSERT_NE(Memo(back, "Memo1"), nullptr);
  EXPECT_TRUE(Memo(back, "Memo1")->IsAncestor());
  EXPECT_EQ(rtl::WideToAnsi(Memo(back, "Memo1")->Text()), "Memo1\r\n");
  ASSERT_NE(Memo(back, "Memo2"), nullptr);
  EXPECT_FALSE(Memo(back, "Memo2")->IsAncestor());
}

// A child saved, loaded, changed and saved again, three times over: each file
// reads in an outside XML parser and holds only what the child changed; the
// parent's later changes reach the child where the child kept the parent's
// value, through a chain of two parents too.
TEST_F(Inheritance, ChangesOfTheParentReachTheChildAfterEverySaveAndLoad) {
  const std::string dump =
      SaveTemp("dump.py",
               "import sys,xml.etree.ElementTree as E\n"
               "r=E.parse(sys.argv[1]).getroot()\n"
               "print(sorted(r.keys()), [(e.get('Name'),sorted(e.keys())) for e in r.iter('TfrxMemoView')])\n");
  {
    TfrxReport grand;
    Build(grand, {"M", "N"});
    Memo(grand, "M")->SetLeft(10);
    grand.ScriptText()->SetText("// g1");
    Save(grand, "grand.fr3");
  }
  {
    TfrxReport parent;
    parent.SetFileName(folder_.File("parent.fr3"));
    parent.SetParentReport("grand.fr3");
    Save(parent, "parent.fr3");
  }
  const std::string childPath = folder_.File("child.fr3");
  {
    TfrxReport child;
    child.SetFileName(childPath);
    child.SetParentReport("parent.fr3");
    Memo(child, "M")->SetTop(30);
    auto* own = new TfrxMemoView(child.FindObject("MasterData1"));
    own->SetName("C");
    own->SetFlowTo(Memo(child, "N"));
    child.SaveToFile(childPath);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TfrxReport back;
    ASSERT_TRUE(back.LoadFromFile(childPath));
    EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
    ASSERT_NE(Memo(back, "M"), nullptr);
    EXPECT_EQ(Memo(back, "M")->Top(), 30);
    EXPECT_EQ(Memo(back, "M")->Left(), round == 0 ? 10 : 10 + round);
    ASSERT_NE(Memo(back, "C"), nullptr);
    EXPECT_EQ(Memo(back, "C")->FlowTo(), Memo(back, "N"));
    EXPECT_EQ(back.GetAllObjects().size(), 6u);  // data page, page, band and three memos
    Memo(back, "M")->SetLeft(11 + round);
    back.SaveToFile(childPath);
    const std::string out = RunTool("/usr/bin/python3 " + dump + " " + childPath);
    EXPECT_EQ(out.substr(0, out.find("[('M'")), "['ParentReport'] ") << out;
    EXPECT_NE(out.find("('M', ['Left', 'Name', 'Top']), ('N', ['Name'])"), std::string::npos) << out;
  }
  {
    TfrxReport grand;
    ASSERT_TRUE(grand.LoadFromFile(folder_.File("grand.fr3")));
    Memo(grand, "N")->SetWidth(77);
    Memo(grand, "M")->SetTop(6);
    grand.ScriptText()->SetText("// g2");
    grand.SaveToFile(folder_.File("grand.fr3"));
  }
  TfrxReport back;
  ASSERT_TRUE(back.LoadFromFile(childPath));
  EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
  EXPECT_EQ(Memo(back, "N")->Width(), 77);
  EXPECT_EQ(Memo(back, "M")->Top(), 30);
  EXPECT_EQ(Memo(back, "M")->Left(), 13);
  EXPECT_EQ(back.ScriptText()->Text(), "// g2\r\n");
}

// A child template saved into another folder ("Save as") names its parent
// as seen from there ("../parent.fr3"), so it opens with the parent's
// objects (it kept "parent.fr3" and said "Родительский шаблон не найден");
// saved into its own folder it is written byte for byte as before.
TEST_F(Inheritance, AChildSavedIntoAnotherFolderStillFindsItsParent) {
  {
    TfrxReport parent;
    Build(parent, {"ParentMemo"});
    Save(parent, "parent.fr3");
  }
  {
    TfrxReport child;
    child.SetFileName(folder_.File("child.fr3"));
    child.SetParentReport("parent.fr3");
    Save(child, "child.fr3");
  }
  std::filesystem::create_directories(folder_.File("other"));
  {
    TfrxReport child;
    ASSERT_TRUE(child.LoadFromFile(folder_.File("child.fr3")));
    const std::string before = support::ReadFile(folder_.File("child.fr3"));
    Save(child, "child.fr3");
    EXPECT_EQ(support::ReadFile(folder_.File("child.fr3")), before);
    Save(child, "other/child.fr3");
    EXPECT_EQ(child.ParentReport(), "../parent.fr3");
  }
  TfrxReport back;
  back.LoadFromFile(folder_.File("other/child.fr3"));
  EXPECT_EQ(back.Errors().Count(), 0) << back.Errors().Text();
  ASSERT_NE(Memo(back, "ParentMemo"), nullptr);
  EXPECT_TRUE(Memo(back, "ParentMemo")->IsAncestor());
}

}  // namespace
}  // namespace report_test
