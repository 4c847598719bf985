#include "platform/rtl/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using rtl::TBlockPool;

bool Pooling() {
  void* b = TBlockPool::Allocate(40);
  TBlockPool::Free(b, 40);
  return TBlockPool::Kept(40) > 0;
}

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
// size is bounded.
TEST(BlockPool, ReusesTheLastBlockFreedAndKeepsABoundedNumber) {
  if (!Pooling()) GTEST_SKIP() << "blocks are not pooled under the address sanitizer";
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

}  // namespace
