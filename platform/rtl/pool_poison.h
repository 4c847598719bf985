// What a pool of memory blocks tells the sanitizers, so that a build with
// one runs the same pools as the shipped build and still sees misuse inside
// them. Under the address sanitizer a kept block is poisoned until it is
// handed out again (a use after release is reported as a use after poison),
// and so is whatever of a block lies past the size asked for and any gap
// between blocks (an overrun is reported at its first byte). Under the
// memory sanitizer a block handed out again counts as never written. In a
// build without either, all of it compiles to nothing.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define RTL_POOLS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RTL_POOLS_POISONED 1
#endif
#endif
#ifndef RTL_POOLS_POISONED
#define RTL_POOLS_POISONED 0
#endif

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#define RTL_POOLS_UNWRITTEN 1
#endif
#endif
#ifndef RTL_POOLS_UNWRITTEN
#define RTL_POOLS_UNWRITTEN 0
#endif

#if RTL_POOLS_UNWRITTEN
#include <sanitizer/msan_interface.h>
#endif

namespace rtl {

// True in the address-sanitizer build, where pooled blocks are poisoned.
inline constexpr bool kPoolsPoisoned = RTL_POOLS_POISONED;

// A gap left after every block a pool carves from a larger chunk, poisoned
// for good, so that an overrun into the next block is caught even while that
// block is in use. None in a build without the address sanitizer: the
// shipped layout packs the blocks.
inline constexpr std::size_t kPoolRedZone = kPoolsPoisoned ? 32 : 0;

// PoolPoison marks bytes out of bounds (a kept block, a gap); PoolUnpoison
// makes bytes of a poisoned block usable again (for the pool itself: the
// link to the next kept block, which lives in the block). In the sanitizer
// build they live in pool_poison.cpp, with the leak checker's setting that
// the pools need.
#if RTL_POOLS_POISONED
void PoolPoison(const void* p, std::size_t n) noexcept;
void PoolUnpoison(const void* p, std::size_t n) noexcept;
#else
inline void PoolPoison(const void*, std::size_t) noexcept {}
inline void PoolUnpoison(const void*, std::size_t) noexcept {}
#endif

// A block of `span` bytes handed out for `size` of them: those are usable
// (and, to the memory sanitizer, not yet written), the rest stays out of
// bounds. span is a multiple of 8, as the address sanitizer's granule needs.
inline void PoolHandOut(void* block, std::size_t size, std::size_t span) noexcept {
  PoolUnpoison(block, size);
  if (span > size) PoolPoison(static_cast<char*>(block) + size, span - size);
#if RTL_POOLS_UNWRITTEN
  __msan_allocated_memory(block, size);
#endif
}

}  // namespace rtl
