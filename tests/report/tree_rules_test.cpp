// The object tree's rules on the real report classes, against values worked
// out by hand from the rules: the base names of the classes the template
// reader knows from the start, the owner of a new object, renaming and its
// texts byte for byte, the walk order, positions under a dialog page, fonts
// taken on moving, the stored attribute text, and the object registry's
// categories and the component editors' choice.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/format.h"
#include "platform/rtl/streams.h"
#include "report/res/vuzRes.h"
#include "report/vuzChBox.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassShape.h"
#include "report/vuzClassSubreport.h"
#include "report/vuzDataSet.h"
#include "report/vuzDialogComponent.h"
#include "report/vuzDialogControl.h"
#include "report/vuzDialogPage.h"
#include "report/vuzDsgnIntf.h"

namespace report_test {
namespace {

using namespace report;
using namespace rtl::literals;

class TreeRules : public ::testing::Test {
 protected:
  void SetUp() override { ReportClassesStartup(); }
  void TearDown() override { ReportClassesShutdown(); }
};

// What a call raises: its class family and text.
template <class E, class F>
std::string Raised(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (...) {
    return "another error";
  }
  return "nothing";
}

TEST_F(TreeRules, EveryStartUpClassIsFoundByNameAndObjectsHaveTheirBaseNames) {
  // The 34 classes in registration order, with the base name worked out by
  // hand from the class name without its first "Tfrx" and its first "View"
  // ("" for the classes that are no report objects).
  const std::vector<std::pair<const char*, const char*>> classes = {
      {"TfrxChild", "Child"},
      {"TfrxColumnFooter", "ColumnFooter"},
      {"TfrxColumnHeader", "ColumnHeader"},
      {"TfrxCustomMemoView", "CustomMemo"},
      {"TfrxMasterData", "MasterData"},
      {"TfrxDetailData", "DetailData"},
      {"TfrxSubdetailData", "SubdetailData"},
      {"TfrxDataBand4", "DataBand4"},
      {"TfrxDataBand5", "DataBand5"},
      {"TfrxDataBand6", "DataBand6"},
      {"TfrxDialogPage", "DialogPage"},
      {"TfrxFooter", "Footer"},
      {"TfrxFrame", ""},
      {"TfrxGroupFooter", "GroupFooter"},
      {"TfrxGroupHeader", "GroupHeader"},
      {"TfrxHeader", "Header"},
      {"TfrxHighlight", ""},
      {"TfrxLineView", "Line"},
      {"TfrxMemoView", "Memo"},
      {"TfrxOverlay", "Overlay"},
      {"TfrxPageFooter", "PageFooter"},
      {"TfrxPageHeader", "PageHeader"},
      {"TfrxPictureView", "Picture"},
      {"TfrxReport", "Report"},
      {"TfrxReportPage", "Page"},  // the report page sets its own
      {"TfrxReportSummary", "ReportSummary"},
      {"TfrxReportTitle", "ReportTitle"},
      {"TfrxShapeView", "Shape"},
      {"TfrxSubreport", "Subreport"},
      {"TfrxSysMemoView", "SysMemo"},
      {"TfrxStyleItem", ""},
      {"TfrxNullBand", "NullBand"},
      {"TfrxCustomLineView", "CustomLine"},
      {"TfrxDataPage", "DataPage"},
  };
  ASSERT_EQ(classes.size(), 34u);
  std::vector<AnsiString> names;
  for (const auto& c : classes) names.push_back(c.first);
  EXPECT_EQ(vuzStandardClassNames(), names);
  for (const auto& [name, base] : classes) {
    SCOPED_TRACE(name);
    const rtl::TClassEntry* entry = rtl::GetClass(name);
    ASSERT_NE(entry, nullptr);
    if (!*base) continue;
    // As the template reader makes an object of a class it found by name.
    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    std::unique_ptr<rtl::TPersistent> made(entry->create(page));
    auto* object = dynamic_cast<TfrxComponent*>(made.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ClassName(), name);
    EXPECT_EQ(object->BaseName(), base);
    if (object->Owner() == &report) made.release();  // the report frees it
    // The same through a template: the element's class name is enough.
    if (AnsiString(name) == "TfrxReport") continue;  // reports do not nest
    TfrxReport reader;
    const std::string text =
        std::string("<?xml version=\"1.0\"?><TfrxReport><") + name + " Name=\"Obj\"/></TfrxReport>";
    rtl::TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    stream.SetPosition(0);
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.Errors().Count(), 0) << reader.Errors().Text();
    TfrxComponent* read = reader.FindObject("Obj");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ClassName(), name);
  }
}

TEST_F(TreeRules, TheOwnerIsTheReportOfAnOwnerInTheTreeAndAnyOtherOwnerAsGiven) {
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  auto* memo = new TfrxMemoView(band);
  EXPECT_EQ(memo->Owner(), &report);
  EXPECT_EQ(memo->Parent(), band);
  // An owner in a tree without a report: no rtl owner, but still the parent.
  TfrxMasterData loose(nullptr);
  auto* child = new TfrxMemoView(&loose);
  EXPECT_EQ(child->Owner(), nullptr);
  EXPECT_EQ(child->Parent(), &loose);
  // Any other owner is the owner; the object has no parent.
  rtl::TComponent form(nullptr);
  auto* owned = new TfrxMemoView(&form);
  EXPECT_EQ(owned->Owner(), &form);
  EXPECT_EQ(owned->Parent(), nullptr);
  EXPECT_EQ(form.ComponentCount(), 1);
}

TEST_F(TreeRules, RenamingRaisesTheReportsTextsAndKeepsTheName) {
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  auto* memo1 = new TfrxMemoView(band);
  memo1->SetName("Memo1");
  auto* memo2 = new TfrxMemoView(page);
  memo2->SetName("Memo2");
  // The duplicate's text is the resource key itself: the table has no entry.
  EXPECT_EQ(Raised<rtl::EDuplicateName>([&] { memo1->SetName("MEMO2"); }), "prDupl");
  EXPECT_EQ(memo1->Name(), "Memo1");
  memo1->SetName("memo1");
  EXPECT_EQ(memo1->Name(), "Memo1");  // the case alone does not change
  // An object from a parent template (either mark), byte for byte.
  for (int mark = 0; mark < 2; ++mark) {
    SCOPED_TRACE(mark);
    auto* inherited = new TfrxMemoView(band);
    inherited->SetName("Old");
    if (mark == 0)
      inherited->SetIsAncestor(true);
    else
      inherited->SetComponentState(rtl::csAncestor);
    EXPECT_EQ(Raised<rtl::Exception>([&] { inherited->SetName("New"); }),
              "Невозможно переименовать Old, объект был объявлен в родительском отчёте"_cp);
    EXPECT_EQ(inherited->Name(), "Old");
    // Another object's name: the duplicate is found first.
    EXPECT_EQ(Raised<rtl::EDuplicateName>([&] { inherited->SetName("Memo2"); }), "prDupl");
    inherited->SetName("OLD");  // the case alone: nothing to refuse
    EXPECT_EQ(inherited->Name(), "Old");
    inherited->SetName("");  // an empty name is allowed, even here
    EXPECT_EQ(inherited->Name(), "");
    if (mark == 1) inherited->ClearComponentState(rtl::csAncestor);
    delete inherited;
  }
  // Outside a report nothing is checked against other objects.
  TfrxMasterData loose(nullptr);
  auto* a = new TfrxMemoView(&loose);
  auto* b = new TfrxMemoView(&loose);
  a->SetName("Same");
  b->SetName("Same");
  EXPECT_EQ(b->Name(), "Same");
}

TEST_F(TreeRules, UniqueNamesCountTheWholeReportIgnoringCase) {
  TfrxReport report;
  auto* page1 = new TfrxReportPage(&report);
  auto* page2 = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page2);
  (new TfrxMemoView(page1))->SetName("memo1");
  (new TfrxShapeView(band))->SetName("MEMO3");
  auto* fresh = new TfrxMemoView(band);
  fresh->CreateUniqueName();
  EXPECT_EQ(fresh->Name(), "Memo2");
  // An object that carries the first free name already counts too.
  auto* named = new TfrxMemoView(band);
  named->SetName("Memo4");
  named->CreateUniqueName();
  EXPECT_EQ(named->Name(), "Memo5");
  auto* shape = new TfrxShapeView(page1);
  shape->CreateUniqueName();
  EXPECT_EQ(shape->Name(), "Shape1");
  auto* data = new TfrxMasterData(page1);
  data->CreateUniqueName();
  EXPECT_EQ(data->Name(), "MasterData1");
}

// The names the rule gives, worked out by walking the tree as described (no
// kept index): random moves, renames, deletions and new names in a row.
TEST_F(TreeRules, NamesAndLookUpsFollowTheRuleThroughRandomChanges) {
  std::mt19937 rng(4104);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto upper = [](AnsiString s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  auto variant = [&](const AnsiString& s) {  // the same name in a random letter case
    AnsiString v = s;
    for (char& c : v) c = static_cast<char>(pick(0, 1) ? std::toupper(c) : std::tolower(c));
    return v;
  };
  TfrxReport report;
  TfrxReport elsewhere;
  std::vector<TfrxComponent*> containers = {new TfrxReportPage(&report), new TfrxReportPage(&report)};
  containers.push_back(new TfrxMasterData(containers[0]));
  containers.push_back(new TfrxPageHeader(containers[1]));
  for (TfrxComponent* c : containers) c->CreateUniqueName();
  TfrxComponent* away = new TfrxReportPage(&elsewhere);
  std::vector<TfrxComponent*> objects;
  auto walkFind = [&](const AnsiString& name) -> TfrxComponent* {
    for (TfrxComponent* c : report.GetAllObjects())
      if (upper(c->Name()) == upper(name)) return c;
    return nullptr;
  };
  auto ruleName = [&](const AnsiString& base) {
    std::set<AnsiString> taken;
    for (TfrxComponent* c : report.GetAllObjects()) taken.insert(upper(c->Name()));
    for (int n = 1;; ++n)
      if (!taken.count(upper(base + std::to_string(n)))) return base + std::to_string(n);
  };
  int checked = 0;
  for (int step = 0; step < 3000; ++step) {
    const int what = pick(0, 9);
    if (what <= 3 || objects.size() < 3) {
      TfrxComponent* parent = containers[std::size_t(pick(0, 3))];
      TfrxComponent* o = pick(0, 2) ? static_cast<TfrxComponent*>(new TfrxMemoView(parent)) : new TfrxShapeView(parent);
      const AnsiString expected = ruleName(o->BaseName());
      o->CreateUniqueName();
      ASSERT_EQ(o->Name(), expected) << "step " << step;
      objects.push_back(o);
      ++checked;
    } else if (what == 4) {
      const std::size_t i = std::size_t(pick(0, int(objects.size()) - 1));
      delete objects[i];
      objects.erase(objects.begin() + long(i));
    } else if (what == 5) {
      // A rename to a free name, to a taken one, or to another case.
      TfrxComponent* o = objects[std::size_t(pick(0, int(objects.size()) - 1))];
      if (o->Parent() == away) continue;  // the other report's names are not this walk's
      const AnsiString before = o->Name();
      const AnsiString to = pick(0, 2) ? "Memo" + std::to_string(pick(1, 40)) : variant(before);
      // (Moves bring no check: a name may come back to a report that
      // gave it out again meanwhile.)
      TfrxComponent* holder = upper(to) == upper(before) ? o : walkFind(to);
      if (holder && holder != o) {
        EXPECT_THROW(o->SetName(to), rtl::EDuplicateName) << "step " << step << " " << to;
        EXPECT_EQ(o->Name(), before);
      } else {
        o->SetName(to);
        EXPECT_EQ(o->Name(), holder == o ? before : to);
      }
    } else if (what == 6) {
      // Away to another report and back, or within this one.
      TfrxComponent* o = objects[std::size_t(pick(0, int(objects.size()) - 1))];
      if (o->Parent() == away)
        o->SetParent(containers[std::size_t(pick(0, 3))]);
      else
        o->SetParent(pick(0, 1) ? away : containers[std::size_t(pick(0, 3))]);
    } else {
      const AnsiString name =
          variant(pick(0, 1) ? "Memo" + std::to_string(pick(1, 40)) : "Shape" + std::to_string(pick(1, 20)));
      EXPECT_EQ(report.FindObject(name), walkFind(name)) << "step " << step << " " << name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1500);
}

TEST_F(TreeRules, AllObjectsAreEveryDescendantDepthFirstEachBeforeItsChildren) {
  TfrxReport report;
  auto* p1 = new TfrxReportPage(&report);
  auto* b1 = new TfrxMasterData(p1);
  auto* m1 = new TfrxMemoView(b1);
  auto* m2 = new TfrxMemoView(m1);  // objects may hold objects
  auto* m3 = new TfrxMemoView(b1);
  auto* b2 = new TfrxPageHeader(p1);
  auto* p2 = new TfrxReportPage(&report);
  auto* m4 = new TfrxMemoView(p2);
  EXPECT_EQ(report.GetAllObjects(), (std::vector<TfrxComponent*>{p1, b1, m1, m2, m3, b2, p2, m4}));
  EXPECT_EQ(b1->GetAllObjects(), (std::vector<TfrxComponent*>{m1, m2, m3}));
  // A move changes the answer of every tree.
  m1->SetParent(p2);
  EXPECT_EQ(report.GetAllObjects(), (std::vector<TfrxComponent*>{p1, b1, m3, b2, p2, m4, m1, m2}));
  EXPECT_EQ(b1->GetAllObjects(), (std::vector<TfrxComponent*>{m3}));
  EXPECT_TRUE(m4->GetAllObjects().empty());
}

TEST_F(TreeRules, AbsolutePositionsStopAtADialogPage) {
  TfrxReport report;
  report.SetBounds(1000, 1000, 0, 0);
  auto* dialog = new TfrxDialogPage(&report);
  dialog->SetLeft(300);
  dialog->SetTop(200);
  auto* control = new TfrxMemoView(dialog);
  control->SetBounds(10, 20, 50, 30);
  auto* inner = new TfrxMemoView(control);
  inner->SetBounds(3, 4, 5, 6);
  EXPECT_EQ(control->GetAbsLeft(), 10);
  EXPECT_EQ(control->GetAbsTop(), 20);
  EXPECT_EQ(inner->GetAbsLeft(), 13);
  EXPECT_EQ(inner->GetAbsTop(), 24);
  // A report page adds up to the root.
  auto* page = new TfrxReportPage(&report);
  page->SetBounds(7, 8, 0, 0);
  auto* band = new TfrxMasterData(page);
  band->SetBounds(1, 2, 100, 20);
  auto* memo = new TfrxMemoView(band);
  memo->SetBounds(-5, -6, 1, 1);
  EXPECT_EQ(memo->GetAbsLeft(), 1000 + 7 + 1 - 5);
  EXPECT_EQ(memo->GetAbsTop(), 1000 + 8 + 2 - 6);
  const TfrxRect r = memo->GetRealBounds();
  EXPECT_EQ(r.Left, 1003);
  EXPECT_EQ(r.Bottom, 1005);
}

TEST_F(TreeRules, AnObjectTakesItsNewParentsFontOnlyWhileItFollowsItsParent) {
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  auto* tahoma = new TfrxMasterData(page);
  tahoma->Font()->SetName("Tahoma");
  tahoma->Font()->SetSize(14);
  auto* courier = new TfrxMasterData(page);
  courier->Font()->SetName("Courier New");
  auto* follower = new TfrxMemoView(tahoma);
  auto* own = new TfrxMemoView(tahoma);
  own->Font()->SetColor(0xFF);
  EXPECT_EQ(follower->Font()->Name(), "Tahoma");
  EXPECT_EQ(follower->Font()->Size(), 14);
  follower->SetParent(courier);
  own->SetParent(courier);
  EXPECT_EQ(follower->Font()->Name(), "Courier New");
  EXPECT_EQ(follower->Font()->Size(), 10);
  EXPECT_TRUE(follower->ParentFont());
  EXPECT_EQ(own->Font()->Name(), "Tahoma");  // its own font stays
  EXPECT_EQ(own->Font()->Color(), 0xFF);
  EXPECT_FALSE(own->ParentFont());
  // A grandchild follows through its parent.
  auto* inner = new TfrxMemoView(follower);
  courier->Font()->SetStyle({gfx::fsItalic});
  EXPECT_EQ(follower->Font()->Style().Bits(), 2u);
  EXPECT_EQ(inner->Font()->Style().Bits(), 2u);
  EXPECT_EQ(inner->Font()->Name(), "Courier New");
  // Taken off its parent it keeps the font it had.
  follower->SetParent(nullptr);
  EXPECT_EQ(follower->Font()->Name(), "Courier New");
  delete follower;
}

TEST_F(TreeRules, AllDiffIsTheStoredAttributesAndANullBandsPositionLast) {
  // A written form without attributes gives an empty text; otherwise the
  // attributes between the element's name and its closing "/>".
  // (A printing object of no class of its own publishes only its Name, Tag
  // and Description.)
  struct Bare : TfrxReportComponent {
    using TfrxReportComponent::TfrxReportComponent;
    void Draw(gfx::TCanvas&, long double, long double, long double, long double) override {}
  };
  Bare bare(nullptr);
  EXPECT_EQ(bare.AllDiff(nullptr), "");
  bare.Tag = 5;
  bare.SetDescription("a b");
  EXPECT_EQ(bare.AllDiff(nullptr), "Tag=\"5\" Description=\"a b\"");
  Bare other(nullptr);
  other.SetLeft(1);
  EXPECT_EQ(bare.AllDiff(&other), "Tag=\"5\" Description=\"a b\"  l=\"0\" Tag=\"5\"");
  TfrxNullBand null(nullptr);
  null.SetBounds(12.5, -3, 40, 10);
  const AnsiString n = null.AllDiff(nullptr);
  const AnsiString end = " l=\"" + rtl::FloatToStr(12.5L) + "\" t=\"-3\"";
  ASSERT_GE(n.size(), end.size());
  EXPECT_EQ(n.substr(n.size() - end.size()), end);
  EXPECT_NE(n.front(), ' ');  // the text after the element name's blank
}

// Which objects the prepared pages keep, and which they describe whole.
TEST_F(TreeRules, ComponentStylesOfTheClassFamilies) {
  const unsigned keep = csPreviewVisible, whole = csDefaultDiff;
  struct Case {
    std::function<TfrxComponent*()> make;
    const char* what;
    unsigned style;
  };
  const std::vector<Case> cases = {
      {[] { return new TfrxCheckBoxView(nullptr); }, "a plain view", keep | whole},
      {[] { return new TfrxMemoView(nullptr); }, "text", keep},
      {[] { return new TfrxSysMemoView(nullptr); }, "system text", keep},
      {[] { return new TfrxShapeView(nullptr); }, "shape", keep},
      {[] { return new TfrxLineView(nullptr); }, "line", keep},
      {[] { return new TfrxPictureView(nullptr); }, "picture", keep},
      {[] { return new TfrxSubreport(nullptr); }, "subreport", whole},
      {[] { return new TfrxDialogComponent(nullptr); }, "dialog component", 0},
      {[] { return new TfrxUserDataSet(nullptr); }, "dataset", 0},
      {[] { return new TfrxMasterData(nullptr); }, "band", keep},
      {[] { return new TfrxReportPage(nullptr); }, "page", keep},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TfrxComponent> object(c.make());
    EXPECT_EQ(object->FrComponentStyle(), c.style) << c.what;
  }
}

// Loading under a report: the report knows the serializer while it reads,
// gets its error lines, and with the thread-safe switch on never sees a
// reading error raised.
TEST_F(TreeRules, LoadingPassesErrorsToTheReportAndTheThreadSafeSwitchSwallowsFailures) {
  RegisterTestClasses();
  struct Case {
    const char* what;
    std::string text;
    bool threadSafe, raises;
    std::vector<AnsiString> errors;
  };
  const AnsiString cantFind = "Не удалось найти класс"_cp;
  const std::string broken = "<?xml version=\"1.0\"?><TfrxTestBand><TfrxTestView";
  const std::string unknown =
      "<?xml version=\"1.0\"?><TfrxTestBand Left=\"3\"><TfrxNoSuchView Name=\"X\"/><TfrxTestView Name=\"V\"/>"
      "</TfrxTestBand>";
  const std::vector<Case> cases = {
      {"unknown class", unknown, false, false, {cantFind + " TfrxNoSuchView"}},
      {"unknown class, thread-safe", unknown, true, false, {cantFind + " TfrxNoSuchView"}},
      {"broken text", broken, false, true, {}},
      {"broken text, thread-safe", broken, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrxTestReport report;
    report.threadSafe = c.threadSafe;
    auto* page = new TfrxTestPage(&report);
    auto* band = new TfrxTestBand(page);
    auto* old = new TfrxTestView(band);  // Clear comes first
    (void)old;
    rtl::TMemoryStream stream;
    stream.WriteBuffer(c.text.data(), static_cast<std::int64_t>(c.text.size()));
    stream.SetPosition(0);
    bool raised = false;
    try {
      band->LoadFromStream(stream);
    } catch (const rtl::Exception&) {
      raised = true;
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(report.ActiveSerializer(), nullptr);
    std::vector<AnsiString> errors;
    for (int i = 0; i < report.Errors().Count(); ++i) errors.push_back(report.Errors()[i]);
    if (!c.raises && c.text == unknown) {
      EXPECT_EQ(errors, c.errors);
      ASSERT_EQ(band->Objects().size(), 1u);
      EXPECT_EQ(band->Objects()[0]->Name(), "V");
      EXPECT_EQ(band->Left(), 3);
    }
  }
}

TEST_F(TreeRules, ObjectCategoriesFollowTheClassFamilies) {
  struct Case {
    const rtl::TClassInfo* cls;
    TfrxObjectCategories given, expected;
  };
  const Case cases[] = {
      {&TfrxUserDataSet::StaticClass(), 0, ctData},
      {&TfrxCustomDatabase::StaticClass(), 0, ctData},  // a dialog component, but a database first
      {&TfrxDialogControl::StaticClass(), 0, ctDialog},
      {&TfrxDialogComponent::StaticClass(), 0, ctDialog},
      {&TfrxMemoView::StaticClass(), 0, ctReport},
      {&TfrxMasterData::StaticClass(), 0, ctReport},
      {&TfrxMemoView::StaticClass(), ctDMP, ctDMP},  // a given category stays
      {&TfrxUserDataSet::StaticClass(), ctReport | ctDialog, ctReport | ctDialog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->Name());
    TfrxObjectCollection objects;
    objects.RegisterObject1(c.cls, nullptr, "", "", 0, -1, c.given);
    ASSERT_EQ(objects.Count(), 1);
    EXPECT_EQ(objects.GetObjectItem(0)->Category, c.expected);
  }
  // The same class with other flags is another entry; categories never
  // count as the same.
  TfrxObjectCollection objects;
  objects.RegisterObject1(&TfrxMemoView::StaticClass(), nullptr, "", "", 0);
  objects.RegisterObject1(&TfrxMemoView::StaticClass(), nullptr, "", "", 1);
  objects.RegisterObject1(&TfrxMemoView::StaticClass(), nullptr, "other hint", "", 1);
  objects.RegisterCategory("Lines", nullptr, "Lines", 4);
  objects.RegisterCategory("Lines", nullptr, "Lines", 4);
  ASSERT_EQ(objects.Count(), 4);
  EXPECT_EQ(objects.GetObjectItem(2)->Category, 0u);
  EXPECT_EQ(objects.GetObjectItem(2)->ButtonImageIndex, 4);
  EXPECT_EQ(objects.GetObjectItem(2)->Flags, 0);
  objects.Unregister(&TfrxMemoView::StaticClass());
  EXPECT_EQ(objects.Count(), 2);
}

TEST_F(TreeRules, AComponentEditorIsTheFirstForTheClassElseTheLastForAnAncestor) {
  struct Case {
    const char* what;
    std::vector<std::pair<const rtl::TClassInfo*, std::string>> registered;
    std::string chosen;  // for a text object
  };
  const rtl::TClassInfo* memo = &TfrxMemoView::StaticClass();
  const rtl::TClassInfo* custom = &TfrxCustomMemoView::StaticClass();
  const rtl::TClassInfo* view = &TfrxView::StaticClass();
  const rtl::TClassInfo* shape = &TfrxShapeView::StaticClass();
  const std::vector<Case> cases = {
      {"exact after ancestors", {{view, "view"}, {memo, "memo"}, {custom, "custom"}}, "memo"},
      {"the first exact one", {{memo, "memo 1"}, {memo, "memo 2"}}, "memo 1"},
      {"the last ancestor, nearer or not", {{custom, "custom"}, {view, "view"}}, "view"},
      {"the last ancestor", {{view, "view"}, {custom, "custom"}}, "custom"},
      {"no relation", {{shape, "shape"}}, ""},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrxComponentEditorCollection editors;
    std::string made;
    for (const auto& [cls, tag] : c.registered)
      editors.Register(cls, &rtl::TObject::StaticClass(),
                       [&made, tag = tag](TfrxComponent*, rtl::TObject*, rtl::TObject*) {
                         made = tag;
                         return std::make_unique<rtl::TObject>();
                       });
    TfrxMemoView text(nullptr);
    const bool any = editors.GetComponentEditor(&text, nullptr, nullptr) != nullptr;
    EXPECT_EQ(made, c.chosen);
    EXPECT_EQ(any, !c.chosen.empty());
  }
}

}  // namespace
}  // namespace report_test
