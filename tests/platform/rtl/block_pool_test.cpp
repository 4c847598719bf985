#include "platform/rtl/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/rtl/pool_poison.h"

namespace {

using rtl::TBlockPool;

constexpr const char* kNoAddressSanitizer =
    "only the address sanitizer reports a touch of a kept block or of the bytes past a block";

// Every block holds its size, whichever way it came: fresh, reused within
// its class (sizes that round to the same class), freed on another thread,
// or larger than the pool keeps.
TEST(BlockPool, BlocksHoldTheirSizeWhateverTheirPath) {
  const std::size_t sizes[] = {0, 1, 8, 16, 17, 40, 100, 2272, 4095, 4096, 4097, 100000};
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<void*, std::size_t>> held;
    for (std::size_t size : sizes)
      for (std::size_t k = 0; k < 50; ++k) {
        // Sizes a little under the rounded size share its blocks.
        const std::size_t s = size > 8 && k % 2 ? size - 7 : size;
        void* b = TBlockPool::Allocate(s);
        ASSERT_NE(b, nullptr);
        std::memset(b, 0xAB, s);
        held.emplace_back(b, s);
      }
    // Half are freed on another thread, the rest here.
    std::thread other([&] {
      for (std::size_t i = 0; i < held.size(); i += 2) TBlockPool::Free(held[i].first, held[i].second);
    });
    other.join();
    for (std::size_t i = 1; i < held.size(); i += 2) TBlockPool::Free(held[i].first, held[i].second);
  }
  TBlockPool::Free(nullptr, 40);
}

// A freed block is the next one given for its size, and what is kept per
// size is bounded: in every build, the sanitizer's included.
TEST(BlockPool, ReusesTheLastBlockFreedAndKeepsABoundedNumber) {
  void* a = TBlockPool::Allocate(2272);
  TBlockPool::Free(a, 2272);
  EXPECT_EQ(TBlockPool::Allocate(2270), a);  // the same class of sizes
  TBlockPool::Free(a, 2270);

  const std::size_t size = 4000;
  std::vector<void*> many;
  for (std::size_t i = 0; i < 2 * TBlockPool::kKeptBytes / size; ++i) many.push_back(TBlockPool::Allocate(size));
  for (void* b : many) TBlockPool::Free(b, size);
  EXPECT_LE(TBlockPool::Kept(size) * size, TBlockPool::kKeptBytes + size);
  EXPECT_GT(TBlockPool::Kept(size), 0u);
  EXPECT_EQ(TBlockPool::Kept(TBlockPool::kLargest + 1), 0u);
}

// The pool keeps the block, poisoned: a stale pointer's write is reported as
// a use after poison (the general allocator would report a use after free).
TEST(BlockPoolDeathTest, ABlockTouchedAfterItsReleaseIsReported) {
  if (!rtl::kPoolsPoisoned) GTEST_SKIP() << kNoAddressSanitizer;
  auto* b = static_cast<volatile char*>(TBlockPool::Allocate(40));
  b[20] = 1;
  TBlockPool::Free(const_cast<char*>(b), 40);
  EXPECT_DEATH(b[20] = 2, "AddressSanitizer: use-after-poison");
}

// One byte past the size asked for is reported, whether it falls in the rest
// of the block's class (poisoned by the pool) or just past the class (the
// general allocator's red zone); on a fresh block and on one taken back from
// the pool after a larger size of its class used all of it.
TEST(BlockPoolDeathTest, WritingOneBytePastABlockIsReported) {
  if (!rtl::kPoolsPoisoned) GTEST_SKIP() << kNoAddressSanitizer;
  const std::size_t sizes[] = {0, 1, 7, 40, 48, 100, 4095, 4096};
  for (std::size_t size : sizes)
    for (bool reused : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << (reused ? "reused" : "fresh"));
      // The class's blocks kept so far are held, so the next one is fresh.
      std::vector<void*> held;
      while (TBlockPool::Kept(size) > 0) held.push_back(TBlockPool::Allocate(size));
      if (reused) {
        const std::size_t whole = size == 0 ? 16 : (size + 15) / 16 * 16;
        void* before = TBlockPool::Allocate(whole);
        std::memset(before, 0xAB, whole);
        TBlockPool::Free(before, whole);
      }
      auto* b = static_cast<volatile char*>(TBlockPool::Allocate(size));
      EXPECT_EQ(TBlockPool::Kept(size), 0u);
      for (std::size_t i = 0; i < size; ++i) b[i] = 1;
      EXPECT_DEATH(b[size] = 1, "AddressSanitizer: (use-after-poison|heap-buffer-overflow)");
      TBlockPool::Free(const_cast<char*>(b), size);
      for (void* h : held) TBlockPool::Free(h, size);
    }
}

}  // namespace
