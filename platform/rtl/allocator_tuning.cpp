// glibc's malloc: mallopt for the growth, trim and mmap thresholds, and one
// madvise that asks for huge pages over the span the heap has reserved.
#include "platform/rtl/allocator_tuning.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define RTL_ALLOCATOR_IS_OURS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define RTL_ALLOCATOR_IS_OURS 0
#endif
#endif
#ifndef RTL_ALLOCATOR_IS_OURS
#define RTL_ALLOCATOR_IS_OURS 1
#endif

namespace rtl {

void TuneAllocatorForLargeRuns() {
#if defined(__GLIBC__) && RTL_ALLOCATOR_IS_OURS
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr std::size_t kHugePage = 2 * kMiB;
  // One step of heap growth: more than the largest run needs, so the span
  // advised below holds the whole run. Only reserved until touched.
  constexpr std::size_t kGrowth = 192 * kMiB;
  // A fixed threshold also stops glibc's sliding one: buffers up to this
  // size (its largest allowed value) are carved from the heap and reused
  // rather than mapped afresh.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(32 * kMiB));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(256 * kMiB));
  mallopt(M_TOP_PAD, static_cast<int>(kGrowth));
  // A block larger than what is left on top of the heap makes it grow now,
  // by kGrowth; freed, it goes back to the top chunk.
  // (volatile: the compiler would otherwise drop an unused malloc and free)
  void* volatile first = std::malloc(kMiB);
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::free(first);
  if (top == static_cast<std::uintptr_t>(-1) || top < kGrowth) return;
  const std::uintptr_t begin = (top - kGrowth + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = top & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace rtl
