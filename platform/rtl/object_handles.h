// Handles for host objects that scripts and variants carry as Integer values.
// A script never holds an address: it holds a handle made of a slot index and
// the slot's generation. When the object goes, its slot's generation moves on,
// so an old handle no longer resolves and raises instead of reaching freed
// memory. nil is 0 and is never a handle.
//
// An object is registered as its root class (the class every host object of
// an engine derives from) and resolved as that same class; callers then use
// dynamic_cast for the class they want. Resolving as another type raises.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "platform/rtl/exceptions.h"

namespace rtl {

class ObjectHandles {
 public:
  // The handle of the object, registering it on first use. nullptr gives 0.
  template <class Root>
  static int32_t HandleOf(Root* object) {
    return object ? Acquire(object, typeid(Root)) : 0;
  }
  // The object of a handle; 0 gives nullptr. A stale or unknown handle, or
  // one registered as another type, raises EInvalidPointer.
  template <class Root>
  static Root* Resolve(int32_t handle) {
    return handle ? static_cast<Root*>(Lookup(handle, typeid(Root))) : nullptr;
  }
  // True when the handle names a live object (0 is false).
  static bool IsValid(int32_t handle) noexcept;
  // The object's handle when it has one, else 0; registers nothing.
  static int32_t Find(const void* object) noexcept;
  // Forgets the object: every handle of it goes stale. Objects call this from
  // their destructor; an object that was never registered is ignored. While
  // nothing is registered (most runs of the engines) it is one load here.
  static void Release(const void* object) noexcept {
    if (live_.load(std::memory_order_acquire) == 0) return;
    const std::size_t bit = FilterBit(object);
    if (registered_[bit / 64].load(std::memory_order_acquire) & (std::uint64_t{1} << (bit % 64)))
      ReleaseRegistered(object);
  }
  // Number of live registrations (for tests and leak checks).
  static int Count() noexcept;

 private:
  static void ReleaseRegistered(const void* object) noexcept;
  static int32_t Acquire(void* object, const std::type_info& type);
  static std::atomic<int> live_;  // registrations, read without the lock by Release
  // Addresses ever registered, as bits of a small filter read without the
  // lock: an object whose bit is clear was never registered, so its
  // destructor skips the lock and the map. Every object of the class trees
  // releases itself, and rebuilding a prepared report frees about a million
  // of them. Bits are never cleared; a set bit only means "look in the map".
  static constexpr std::size_t kFilterBits = std::size_t{1} << 16;
  static std::size_t FilterBit(const void* object) noexcept {
    const auto a = reinterpret_cast<std::uintptr_t>(object);
    return static_cast<std::size_t>(((a >> 4) * 0x9E3779B97F4A7C15ull) >> 48) & (kFilterBits - 1);
  }
  static std::atomic<std::uint64_t> registered_[kFilterBits / 64];
  static void* Lookup(int32_t handle, const std::type_info& type);
};

}  // namespace rtl
