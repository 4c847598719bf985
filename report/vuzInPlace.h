// A sub-object that lives inside its owner instead of on the heap, reached
// as through a pointer (get(), ->, *). Report objects are made and freed by
// the hundred thousand when prepared pages are rebuilt, and each of their
// fonts, frames and texts used to be an allocation of its own. Like the
// pointer it replaces, a const owner still hands out a changeable
// sub-object.
#pragma once
#include <utility>

namespace report {

template <typename T>
class vuzInPlace {
 public:
  template <typename... Args>
  explicit vuzInPlace(Args&&... args) : value_(std::forward<Args>(args)...) {}
  vuzInPlace(const vuzInPlace&) = delete;
  vuzInPlace& operator=(const vuzInPlace&) = delete;

  T* get() const { return &value_; }
  T* operator->() const { return &value_; }
  T& operator*() const { return value_; }

 private:
  mutable T value_;
};

}  // namespace report
