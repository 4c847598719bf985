/*
 * Implements a list of untyped pointers with checked indexes and a notification hook. Add, Insert,
 * Delete and SetItems call the virtual Notify for each non-null item added or deleted, and Extract
 * calls it with lnExtracted. TObjectList overrides Notify to delete its objects on deletion when
 * it owns them. Sort orders the items through StableOrder, a merge sort over indexes.
 */
#include "platform/rtl/lists.h"

#include <algorithm>
#include <numeric>

namespace rtl {

void ListIndexError(int index) {
  throw EListError("Индекс списка вне допустимых границ ("_cp + std::to_string(index) + ")");
}

// Bottom-up merge sort of the indexes 0..n-1, where n <= 0 gives an empty order. less always
// receives original indexes. Runs double in width each pass: with n = 3, width 1 merges [0,1] and
// leaves [2], then width 2 merges [0,2) with [2,3).
std::vector<int> StableOrder(int n, const std::function<bool(int, int)>& less) {
  std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> buffer(order.size());
  for (std::size_t width = 1; width < order.size(); width *= 2) {
    for (std::size_t lo = 0; lo < order.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, order.size()), hi = std::min(lo + 2 * width, order.size());
      std::size_t a = lo, b = mid, out = lo;
      // Take from the right run only when it is strictly smaller: stable.
      while (a < mid && b < hi) buffer[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
      while (a < mid) buffer[out++] = order[a++];
      while (b < hi) buffer[out++] = order[b++];
    }
    // Each pass fills every position of buffer, so swapping makes it the input for the next pass.
    order.swap(buffer);
  }
  return order;
}

TList::~TList() {
  // Derived lists clear themselves in their own destructors, where their
  // Notify still runs; here the entries are just dropped.
  items_.clear();
}

void* TList::Items(int index) const {
  Check(index);
  return items_[static_cast<std::size_t>(index)];
}

// The old item is notified as deleted before the new one as added, so an owning TObjectList
// deletes the replaced object. Storing the same pointer notifies nothing.
void TList::SetItems(int index, void* item) {
  Check(index);
  void*& slot = items_[static_cast<std::size_t>(index)];
  if (slot == item) return;
  void* old = slot;
  slot = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

// reserve never shrinks, so a smaller capacity that is still at least Count has no effect.
void TList::SetCapacity(int capacity) {
  if (capacity < Count())
    throw EListError("Ёмкость списка вне допустимых границ ("_cp + std::to_string(capacity) + ")");
  items_.reserve(static_cast<std::size_t>(capacity));
}

int TList::Add(void* item) {
  items_.push_back(item);
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  // index == Count is allowed and appends.
  if (index < 0 || index > Count()) ListIndexError(index);
  items_.insert(items_.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

// The entry is erased before Notify, so the notification sees the list without it.
void TList::Delete(int index) {
  Check(index);
  void* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  // lnExtracted tells TObjectList not to delete the item, which passes back to the caller.
  Notify(item, lnExtracted);
  return item;
}

int TList::IndexOf(const void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Clear() {
  // Delete from the end so that a notification sees a consistent list.
  while (!items_.empty()) Delete(Count() - 1);
  // Clears and releases the storage.
  items_.shrink_to_fit();
}

// Swapping notifies nothing, and neither do Move, Pack and Sort.
void TList::Exchange(int a, int b) {
  Check(a);
  Check(b);
  std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
}

void TList::Move(int from, int to) {
  if (from == to) return;
  Check(from);
  Check(to);
  void* item = items_[static_cast<std::size_t>(from)];
  items_.erase(items_.begin() + from);
  // to indexes the final position: Move(0, 2) on [A,B,C] gives [B,C,A].
  items_.insert(items_.begin() + to, item);
}

// Removes null entries; Notify is never called for null items.
void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

void TList::Sort(const std::function<int(void*, void*)>& compare) {
  auto order = StableOrder(Count(), [&](int a, int b) {
    // A compare result below zero means "before". Items comparing equal keep their order.
    return compare(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]) < 0;
  });
  std::vector<void*> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(items_[static_cast<std::size_t>(i)]);
  items_ = std::move(sorted);
}

void TList::Notify(void*, TListNotification) {}

void TObjectList::Notify(void* item, TListNotification action) {
  // Only deletion frees an object; extraction and addition never do.
  if (owns_ && action == lnDeleted) delete static_cast<TObject*>(item);
}

}  // namespace rtl
