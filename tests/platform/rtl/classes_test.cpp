#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace rtl;

namespace {
struct TTestPanel : TComponent {
  using TComponent::TComponent;
};
struct TTestFrame : TPersistent {};
}  // namespace

TEST(ClassRegistry, MakesObjectsByNameWithoutRegardToCase) {
  RegisterClass<TTestPanel>("TTestPanel");
  RegisterClass<TTestFrame>("TTestFrame");
  RegisterClass<TTestFrame>("TTestPanel");  // the first entry stays

  TComponent owner;
  std::unique_ptr<TPersistent> made(FindClass("ttestpanel").create(&owner));
  auto* panel = dynamic_cast<TTestPanel*>(made.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Owner(), &owner);
  owner.RemoveComponent(panel);  // the test keeps it, not the owner

  std::unique_ptr<TPersistent> frame(GetClass("TTESTFRAME")->create(nullptr));
  EXPECT_NE(dynamic_cast<TTestFrame*>(frame.get()), nullptr);

  EXPECT_EQ(GetClass("TNoSuchThing"), nullptr);
  try {
    FindClass("TNoSuchThing");
    ADD_FAILURE();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class TNoSuchThing not found");
  }
  UnRegisterClass("TTestFrame");
  EXPECT_EQ(GetClass("TTestFrame"), nullptr);
  UnRegisterClass("TTestPanel");
}

// Names as written are found through an index: it must follow the entries
// when one in the middle goes (the ones after it move) and still refuse a
// second class under another case of a known name.
TEST(ClassRegistry, FindsEveryClassAfterOneBeforeItIsUnregistered) {
  RegisterClass<TTestPanel>("TTestFirst");
  RegisterClass<TTestFrame>("TTestMiddle");
  RegisterClass<TTestPanel>("TTestLast");
  RegisterClass<TTestFrame>("TTESTLAST");  // refused: the same name in another case
  UnRegisterClass("ttestfirst");
  EXPECT_EQ(GetClass("TTestFirst"), nullptr);
  for (const char* name : {"TTestMiddle", "ttestmiddle"}) {
    const TClassEntry* e = GetClass(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->name, "TTestMiddle");
    std::unique_ptr<TPersistent> made(e->create(nullptr));
    EXPECT_NE(dynamic_cast<TTestFrame*>(made.get()), nullptr) << name;
  }
  for (const char* name : {"TTestLast", "TTESTLAST"}) {
    const TClassEntry* e = GetClass(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->name, "TTestLast") << name;
  }
  UnRegisterClass("TTestMiddle");
  UnRegisterClass("TTestLast");
  EXPECT_EQ(GetClass("TTestLast"), nullptr);
  EXPECT_EQ(GetClass("TTESTLAST"), nullptr);
}
