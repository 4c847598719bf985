#include "platform/rtl/block_pool.h"

#include <new>
#include <utility>

// Under the address sanitizer every block comes from its allocator, so a
// freed object's use is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define RTL_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define RTL_BLOCK_POOL 0
#endif
#endif
#ifndef RTL_BLOCK_POOL
#define RTL_BLOCK_POOL 1
#endif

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
    while (h) ::operator delete(std::exchange(h, h->next));
}

}  // namespace

void* TBlockPool::Allocate(std::size_t size) {
  if (!RTL_BLOCK_POOL || size > kLargest) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  if (t_poolsGone) return ::operator new(c* kGrain);
  Pools& p = t_pools;
  if (FreeBlock* b = p.head[c]) {
    p.head[c] = b->next;
    --p.count[c];
    return b;
  }
  return ::operator new(c* kGrain);
}

void TBlockPool::Free(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (!RTL_BLOCK_POOL || size > kLargest || t_poolsGone) return ::operator delete(block);
  const std::size_t c = ClassOf(size);
  Pools& p = t_pools;
  if (p.count[c] * c * kGrain >= kKeptBytes) return ::operator delete(block);
  auto* b = static_cast<FreeBlock*>(block);
  b->next = p.head[c];
  p.head[c] = b;
  ++p.count[c];
}

std::size_t TBlockPool::Kept(std::size_t size) noexcept {
  if (!RTL_BLOCK_POOL || size > kLargest || t_poolsGone) return 0;
  return t_pools.count[ClassOf(size)];
}

}  // namespace rtl
