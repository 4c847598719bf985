// Blocks of the sizes that objects are made and freed in by the hundred
// thousand (the objects of a prepared page, rebuilt for every export), kept
// per thread for reuse once freed: the next object of that size takes the
// block just freed, still in the cache, without the general allocator's
// search of its bins. Blocks come from the general allocator and go back to
// it past a bound, so a block may be freed on another thread than the one
// that took it.
#pragma once
#include <cstddef>

namespace rtl {

class TBlockPool {
 public:
  // Sizes up to this are kept; larger ones pass straight through.
  static constexpr std::size_t kLargest = 4096;
  // Bytes kept per size: more freed blocks go back to the general allocator.
  static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

  static void* Allocate(std::size_t size);
  // size is the one given to Allocate.
  static void Free(void* block, std::size_t size) noexcept;
  // Blocks of that size kept by the calling thread (for tests).
  static std::size_t Kept(std::size_t size) noexcept;
};

}  // namespace rtl
