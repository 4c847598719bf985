/*
 * Maps objects to positive 32-bit script handles and back, so that a handle kept after its object
 * is freed is caught rather than followed. One process-wide table under a mutex holds slots
 * indexed by a handle's low bits, each with a generation that changes whenever the slot is
 * released, plus a reverse map from object to handle. Acquire registers an object, Lookup and
 * IsValid check a handle, and ReleaseRegistered empties the slot and queues it for later reuse.
 * Find first checks an atomic live count and a bit filter, returning 0 without the lock when
 * either rules the object out.
 */
#include "platform/rtl/object_handles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace rtl {
namespace {

// handle = generation << kIndexBits | index; index 0 is never used, so no
// handle is 0, and every handle is positive.
constexpr int kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
// 1 << 11 = 2048 generations; the largest handle, 2047 << 20 | 1048575, is 2^31 - 1, so the sign
// bit stays clear.
constexpr uint32_t kGenerationLimit = 1u << (31 - kIndexBits);
constexpr std::size_t kMinFreeBeforeReuse = 4096;

struct Slot {
  void* object = nullptr;
  const std::type_info* type = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots{1};  // slot 0 stays empty
  std::deque<uint32_t> free;   // oldest first: a slot rests before it is reused
  // Holds the full handle, not the index; callers mask it to reach the slot.
  std::unordered_map<const void*, int32_t> byObject;
};

Table& TheTable() {
  static Table* table = new Table;  // outlives objects freed by late finalisers
  return *table;
}

int32_t MakeHandle(uint32_t index, uint32_t generation) {
  return static_cast<int32_t>((generation << kIndexBits) | index);
}

}  // namespace

int32_t ObjectHandles::Acquire(void* object, const std::type_info& type) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  // Acquiring an already registered object returns its existing handle, but only under the same
  // dynamic type.
  if (auto it = t.byObject.find(object); it != t.byObject.end()) {
    const Slot& slot = t.slots[static_cast<uint32_t>(it->second) & kIndexMask];
    if (*slot.type != type) throw EInvalidCast("Недопустимое приведение типа класса"_cp);
    return it->second;
  }
  uint32_t index;
  // Freed slots wait in line while the table can still grow, so a slot's
  // generation wraps only after millions of objects, not after a few
  // thousand creations and frees of one object.
  if (!t.free.empty() && (t.free.size() >= kMinFreeBeforeReuse || t.slots.size() > kIndexMask)) {
    index = t.free.front();
    t.free.pop_front();
  } else {
    // Reached only with no free slot; slots 0..1048575 exist, so index 1048576 could not fit in
    // kIndexBits.
    if (t.slots.size() > kIndexMask) throw EOutOfMemory("Too many objects have script handles");
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& slot = t.slots[index];
  slot.object = object;
  slot.type = &type;
  int32_t handle = MakeHandle(index, slot.generation);
  t.byObject.emplace(object, handle);
  const std::size_t bit = FilterBit(object);
  // Bits are set here and never cleared in this file, so a set bit means "maybe registered" and
  // Find still confirms under the lock.
  registered_[bit / 64].fetch_or(std::uint64_t{1} << (bit % 64), std::memory_order_release);
  live_.fetch_add(1, std::memory_order_release);
  return handle;
}

void* ObjectHandles::Lookup(int32_t handle, const std::type_info& type) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto h = static_cast<uint32_t>(handle);
  uint32_t index = h & kIndexMask;
  uint32_t generation = h >> kIndexBits;
  // A negative handle cannot come from MakeHandle; a changed generation means the slot now holds
  // another object or none.
  if (handle < 0 || index == 0 || index >= t.slots.size() || t.slots[index].object == nullptr ||
      t.slots[index].generation != generation)
    throw EInvalidPointer("Недопустимая ссылка на объект"_cp);
  if (*t.slots[index].type != type) throw EInvalidCast("Недопустимое приведение типа класса"_cp);
  return t.slots[index].object;
}

bool ObjectHandles::IsValid(int32_t handle) noexcept {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto h = static_cast<uint32_t>(handle);
  uint32_t index = h & kIndexMask;
  return handle > 0 && index != 0 && index < t.slots.size() && t.slots[index].object != nullptr &&
         t.slots[index].generation == (h >> kIndexBits);
}

int32_t ObjectHandles::Find(const void* object) noexcept {
  // 0 serves as "no handle" because no real handle is 0.
  if (!object || live_.load(std::memory_order_acquire) == 0) return 0;
  const std::size_t bit = FilterBit(object);
  if (!(registered_[bit / 64].load(std::memory_order_acquire) & (std::uint64_t{1} << (bit % 64)))) return 0;
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.byObject.find(object);
  return it == t.byObject.end() ? 0 : it->second;
}

std::atomic<int> ObjectHandles::live_{0};
std::atomic<std::uint64_t> ObjectHandles::registered_[ObjectHandles::kFilterBits / 64] = {};

void ObjectHandles::ReleaseRegistered(const void* object) noexcept {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.byObject.find(object);
  if (it == t.byObject.end()) return;
  uint32_t index = static_cast<uint32_t>(it->second) & kIndexMask;
  t.byObject.erase(it);
  live_.fetch_sub(1, std::memory_order_release);
  Slot& slot = t.slots[index];
  slot.object = nullptr;
  slot.type = nullptr;
  // Generation 0 is skipped so that a handle is never the plain index.
  slot.generation = slot.generation + 1 < kGenerationLimit ? slot.generation + 1 : 1;
  // Appended at the back, so it is reused only after every slot freed before it.
  t.free.push_back(index);
}

int ObjectHandles::Count() noexcept {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  return static_cast<int>(t.byObject.size());
}

}  // namespace rtl
