/*
 * Exercises the component ownership tree, free notifications, name checks, the loading state and
 * item collections through small test subclasses. Probe writes its destruction and every removal
 * it reacts to into the shared g_log, so a test clears g_log first and then compares the recorded
 * order. Column and CountingCollection show how TCollection copies items and reports updates and
 * notifications. Children are made with new and freed by their owner's destructor, so deleting a
 * child by hand or moving it to another owner must also take it out of the first owner's list.
 */
#include "platform/rtl/components.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rtl;

namespace {

// Shared by every test in the file, so each test that checks it clears it first.
std::vector<std::string> g_log;

// Logs its destruction and the removals it hears of; keeps a link to
// another component that it must drop when that one goes away.
class Probe : public TComponent {
 public:
  explicit Probe(TComponent* owner, const char* name) : TComponent(owner) { SetName(name); }
  // The derived destructor runs before TComponent's, so a probe logs itself before its own
  // children are freed, which gives the parent-first entries expected in
  // OwnerFreesChildrenLastFirst.
  ~Probe() override { g_log.push_back("~" + Name()); }
  void Link(TComponent* other) {
    linked = other;
    // Registering here is what makes other's destruction reach Notification with opRemove; a null
    // other only clears the link.
    if (other) other->FreeNotification(this);
  }
  TComponent* linked = nullptr;
  int loadedCalls = 0;
  // Counts the calls so LoadingStateAndLoaded can check that EndLoading reached each component
  // exactly once.
  void Loaded() override {
    TComponent::Loaded();
    ++loadedCalls;
  }

 protected:
  // The dying component has already logged its "~" entry, so "drops link" always follows it;
  // clearing linked here keeps later tests from touching a freed object.
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == linked) {
      g_log.push_back(Name() + " drops link");
      linked = nullptr;
    }
  }
};

class Column : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  AnsiString Title;
  // Only Title is copied between Columns; any other source goes to the base class.
  void Assign(const TPersistent* source) override {
    if (auto* c = dynamic_cast<const Column*>(source)) {
      Title = c->Title;
      return;
    }
    TCollectionItem::Assign(source);
  }
};

class CountingCollection : public TCollection {
 public:
  // Of<Column>() sets the item class that Add and Insert create, which is what makes the
  // static_casts to Column in the tests valid.
  CountingCollection() : TCollection(TCollection::Of<Column>()) {}
  int updates = 0;
  std::vector<TCollectionNotification> notes;

 protected:
  void Update(TCollectionItem*) override { ++updates; }
  void Notify(TCollectionItem*, TCollectionNotification n) override { notes.push_back(n); }
};

}  // namespace

// Timer1, added after Comm1, is freed before it, and Inner goes with Comm1, its owner.
TEST(TComponent, OwnerFreesChildrenLastFirst) {
  g_log.clear();
  auto* form = new Probe(nullptr, "Form1");
  auto* a = new Probe(form, "Comm1");
  new Probe(form, "Timer1");
  new Probe(a, "Inner");
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->Components(1)->Name(), "Timer1");
  EXPECT_EQ(a->ComponentIndex(), 0);
  EXPECT_EQ(form->FindComponent("COMM1"), a);
  EXPECT_EQ(form->FindComponent("Inner"), nullptr);  // only directly owned ones
  // Index 2 is one past the last of two components.
  EXPECT_THROW(form->Components(2), EListError);
  delete form;
  EXPECT_EQ(g_log, (std::vector<std::string>{"~Form1", "~Timer1", "~Comm1", "~Inner"}));
}

TEST(TComponent, DeletingAChildLeavesItsOwner) {
  g_log.clear();
  Probe form(nullptr, "Form1");
  auto* child = new Probe(&form, "Child");
  // Deleting the child by hand takes it out of the form's list; otherwise the form's destructor
  // would free it a second time.
  delete child;
  EXPECT_EQ(form.ComponentCount(), 0);
  auto* moved = new Probe(&form, "Moved");
  Probe other(nullptr, "Other");
  // Inserting into another owner takes moved out of form's list, so only other frees it.
  other.InsertComponent(moved);
  EXPECT_EQ(form.ComponentCount(), 0);
  EXPECT_EQ(moved->Owner(), &other);
}

TEST(TComponent, NamesAreValidatedAndUniqueWithoutCase) {
  Probe form(nullptr, "Form1");
  auto* a = new Probe(&form, "Button1");
  auto* b = new Probe(&form, "");
  struct Case {
    const char* name;
    AnsiString error;
  };
  const Case cases[] = {
      {"button1", "Компонент с именем button1 уже существует"_cp},
      {"1st", "'1st' не является допустимым именем компонента"_cp},
      {"has space", "'has space' не является допустимым именем компонента"_cp},
  };
  // Each case must throw; ADD_FAILURE is reached only if SetName accepts the name.
  for (const auto& c : cases) {
    try {
      b->SetName(c.name);
      ADD_FAILURE() << c.name;
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }
  EXPECT_THROW(b->SetName("Кнопка"_cp), EComponentError);  // identifiers are ASCII
  a->SetName("BUTTON1");                                   // a change of case of its own name is fine
  b->SetName("_ok2");
  EXPECT_EQ(form.FindComponent("_OK2"), b);
  // An empty name is accepted, and FindComponent never matches it.
  b->SetName("");
  EXPECT_EQ(form.FindComponent(""), nullptr);
}

TEST(TComponent, FreeNotificationAcrossOwners) {
  g_log.clear();
  auto* report = new Probe(nullptr, "Report");
  auto* dataset = new Probe(nullptr, "DataSet");
  auto* memo = new Probe(report, "Memo1");
  memo->Link(dataset);
  delete dataset;  // the memo, owned elsewhere, hears of it
  EXPECT_EQ(memo->linked, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"~DataSet", "Memo1 drops link"}));

  // Removed notification: nothing is heard, and nothing dangles.
  auto* second = new Probe(nullptr, "Second");
  memo->Link(second);
  // After this, second's deletion is not heard, so linked still holds the freed pointer; the test
  // only compares it with nullptr and resets it by hand.
  second->RemoveFreeNotification(memo);
  delete second;
  EXPECT_NE(memo->linked, nullptr);
  memo->linked = nullptr;

  // The listener goes first: the other side must not call it later.
  auto* third = new Probe(nullptr, "Third");
  memo->Link(third);
  // Deleting report frees memo while it is still registered with third.
  delete report;
  g_log.clear();
  delete third;
  EXPECT_EQ(g_log, (std::vector<std::string>{"~Third"}));
}

TEST(TComponent, SiblingsHearThroughTheirOwner) {
  g_log.clear();
  Probe form(nullptr, "Form1");
  auto* grid = new Probe(&form, "Grid");
  auto* source = new Probe(&form, "Source");
  // Grid and Source have the same owner, and the expected log holds "drops link" just once.
  grid->Link(source);
  delete source;
  EXPECT_EQ(grid->linked, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"~Source", "Grid drops link"}));
}

TEST(TComponent, LoadingStateAndLoaded) {
  Probe form(nullptr, "Form1");
  auto* child = new Probe(&form, "Child");
  // csLoading is set on the form and on its child, and EndLoading clears both and calls Loaded on
  // each.
  form.BeginLoading();
  EXPECT_TRUE(child->HasState(csLoading));
  form.EndLoading();
  EXPECT_FALSE(child->HasState(csLoading));
  EXPECT_FALSE(form.HasState(csLoading));
  EXPECT_EQ(child->loadedCalls, 1);
  EXPECT_EQ(form.loadedCalls, 1);
  form.SetDesigning(true);
  EXPECT_TRUE(child->HasState(csDesigning));
  form.Tag = 42;
  EXPECT_EQ(form.Tag, 42);
}

// Trace: a gets ID 0, b ID 1, c ID 2 and is inserted at index 0, so the order is c, a, b and
// FindItemID(1) is b.
TEST(TCollection, ItemsIndexIdAndUpdates) {
  CountingCollection columns;
  auto* a = static_cast<Column*>(columns.Add());
  auto* b = static_cast<Column*>(columns.Add());
  auto* c = static_cast<Column*>(columns.Insert(0));
  EXPECT_EQ(columns.Count(), 3);
  EXPECT_EQ(c->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(c->ID(), 2);
  EXPECT_EQ(columns.FindItemID(1), b);
  EXPECT_EQ(c->Collection(), &columns);

  columns.updates = 0;
  columns.BeginUpdate();
  // Deleting c and moving b to the front gives the order b, a; inside the update both changes
  // cause a single Update call at EndUpdate.
  columns.Delete(0);
  b->SetIndex(0);
  EXPECT_EQ(columns.updates, 0);
  columns.EndUpdate();
  EXPECT_EQ(columns.updates, 1);
  EXPECT_EQ(columns[0], b);
  // IDs 0 to 2 were handed out before, so the new item gets 3 although c, holding 2, is gone.
  EXPECT_EQ(columns.Add()->ID(), 3);  // ids are never reused
  EXPECT_THROW(columns.Items(9), EListError);

  columns.notes.clear();
  // Deleting an item directly takes it out of the collection, which is reported once as
  // cnExtracting; the count falls from 3 to 2.
  delete a;
  EXPECT_EQ(columns.notes, (std::vector<TCollectionNotification>{cnExtracting}));
  EXPECT_EQ(columns.Count(), 2);
}

TEST(TCollection, AssignCopiesItemsAndReportsWrongClasses) {
  TCollection source(TCollection::Of<Column>()), copy(TCollection::Of<Column>());
  static_cast<Column*>(source.Add())->Title = "t1";
  static_cast<Column*>(source.Add())->Title = "t2";
  copy.Add();
  // copy held one item before, and afterwards holds exactly the source's two, so Assign replaces
  // the items rather than appending to them.
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(static_cast<Column*>(copy[1])->Title, "t2");

  Probe component(nullptr, "P");
  try {
    // A component is not a collection, so Assign throws EConvertError, naming both classes.
    copy.Assign(&component);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "Нельзя присвоить Probe объекту TCollection"_cp);
  }
  // Moving an item between collections.
  auto* item = copy[0];
  // The item moves: copy goes from 2 items to 1 and source from 2 to 3.
  item->SetCollection(&source);
  EXPECT_EQ(copy.Count(), 1);
  EXPECT_EQ(source.Count(), 3);
}
