#include "platform/rtl/block_pool.h"

#include <new>
#include <utility>

#include "platform/rtl/pool_poison.h"

// The pools run in every build. Under the address sanitizer a kept block is
// poisoned, and so is the part of a block past the size asked for: a use
// after release or an overrun is reported as the general allocator's would
// be (the blocks come from it one by one, so its own red zones lie between
// them).

namespace rtl {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = TBlockPool::kLargest / kGrain + 1;

// Every block of a class is as large as the class's largest size, whichever
// way it was made, so any thread may reuse any block of the class.
std::size_t ClassOf(std::size_t size) { return size == 0 ? 1 : (size + kGrain - 1) / kGrain; }

struct FreeBlock {
  FreeBlock* next;
};

// The kept block's link to the next, read from under its poison.
FreeBlock* NextOf(FreeBlock* b) {
  PoolUnpoison(b, sizeof(FreeBlock));
  return b->next;
}

void* HandOut(void* block, std::size_t size, std::size_t c) {
  PoolHandOut(block, size, c * kGrain);
  return block;
}

struct Pools {
  FreeBlock* head[kClasses] = {};
  std::size_t count[kClasses] = {};
  ~Pools();
};

// Set once the thread's pools are gone: blocks freed later (by the
// destructors of static objects) go straight back.
thread_local bool t_poolsGone = false;
thread_local Pools t_pools;

Pools::~Pools() {
  t_poolsGone = true;
  for (FreeBlock*& h : head)
    while (h) ::operator delete(std::exchange(h, NextOf(h)));
}

}  // namespace

void* TBlockPool::Allocate(std::size_t size) {
  if (size > kLargest) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  if (t_poolsGone) return HandOut(::operator new(c* kGrain), size, c);
  Pools& p = t_pools;
  if (FreeBlock* b = p.head[c]) {
    p.head[c] = NextOf(b);
    --p.count[c];
    return HandOut(b, size, c);
  }
  return HandOut(::operator new(c* kGrain), size, c);
}

void TBlockPool::Free(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size > kLargest || t_poolsGone) return ::operator delete(block);
  const std::size_t c = ClassOf(size);
  Pools& p = t_pools;
  if (p.count[c] * c * kGrain >= kKeptBytes) return ::operator delete(block);
  auto* b = static_cast<FreeBlock*>(block);
  PoolUnpoison(b, sizeof(FreeBlock));  // a block of fewer bytes than the link
  b->next = p.head[c];
  PoolPoison(b, c * kGrain);
  p.head[c] = b;
  ++p.count[c];
}

std::size_t TBlockPool::Kept(std::size_t size) noexcept {
  if (size > kLargest || t_poolsGone) return 0;
  return t_pools.count[ClassOf(size)];
}

}  // namespace rtl
