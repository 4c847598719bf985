// The XML items' pool runs in every build. The address-sanitizer build
// poisons the blocks it keeps and a gap after every block, so a stale item
// pointer or an overrun inside the pool is reported there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/pool_poison.h"
#include "report/codec/vuzXML.h"

using report::TfrxXMLItem;

namespace {

constexpr const char* kNoAddressSanitizer =
    "only the address sanitizer reports a touch of a kept item or of the bytes past an item";

// The block of the item just freed is the next item's: the pool is on, in
// the sanitizer build too, and the reused block is whole again.
TEST(XMLItemPool, AFreedItemsBlockMakesTheNextItem) {
  auto* a = new TfrxXMLItem("a");
  const auto at = reinterpret_cast<std::uintptr_t>(a);
  delete a;
  auto* b = new TfrxXMLItem("b");
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b), at);
  b->SetProp("x", "1");
  b->SetText("text");
  b->SetOffset(std::uint64_t{1} << 39);
  EXPECT_EQ(b->Name, "b");
  EXPECT_EQ(b->GetProp("x"), "1");
  EXPECT_EQ(b->GetOffset(), std::uint64_t{1} << 39);
  EXPECT_TRUE(b->Loaded);
  delete b;
}

// A child pointer kept past its parent's Clear reaches a kept block.
TEST(XMLItemPoolDeathTest, AChildReadAfterItsParentClearedIsReported) {
  if (!rtl::kPoolsPoisoned) GTEST_SKIP() << kNoAddressSanitizer;
  TfrxXMLItem root("root");
  TfrxXMLItem* child = root.Add("child");
  child->SetProp("x", "1");
  root.Clear();
  EXPECT_DEATH((void)child->GetProp("x"), "AddressSanitizer: use-after-poison");
}

// Items made in a row take neighbouring blocks of a slab. The byte past the
// item with the nearest neighbour would be that neighbour's first without
// the gap the sanitizer build leaves, and the neighbour is in use.
TEST(XMLItemPoolDeathTest, WritingOneBytePastAnItemIsReportedThoughTheNextIsInUse) {
  if (!rtl::kPoolsPoisoned) GTEST_SKIP() << kNoAddressSanitizer;
  std::vector<std::unique_ptr<TfrxXMLItem>> items;
  std::vector<std::uintptr_t> at;
  for (int i = 0; i < 64; ++i) {
    items.push_back(std::make_unique<TfrxXMLItem>());
    at.push_back(reinterpret_cast<std::uintptr_t>(items.back().get()));
  }
  std::sort(at.begin(), at.end());
  std::size_t nearest = 0;
  for (std::size_t i = 1; i + 1 < at.size(); ++i)
    if (at[i + 1] - at[i] < at[nearest + 1] - at[nearest]) nearest = i;
  ASSERT_LT(at[nearest + 1] - at[nearest], 2 * sizeof(TfrxXMLItem));
  auto* bytes = reinterpret_cast<volatile char*>(at[nearest]);
  bytes[sizeof(TfrxXMLItem) - 1] = 0;  // the item's own last byte is its own
  EXPECT_DEATH(bytes[sizeof(TfrxXMLItem)] = 1, "AddressSanitizer: use-after-poison");
}

}  // namespace
