// Work that must happen when a scope ends, however it ends (a return, a
// break, an exception): giving back a value set for the scope, leaving a
// state entered at its start, undoing a step a later failure must not keep.
#pragma once
#include <utility>

namespace rtl {

// Runs the action once when the guard goes out of scope, unless Dismiss was
// called first (the scope's work succeeded and the undo is not wanted).
// The action must not throw: it may run while an exception unwinds.
template <class Action>
class ScopeGuard {
 public:
  explicit ScopeGuard(Action action) : action_(std::move(action)) {}
  ~ScopeGuard() {
    if (active_) action_();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  void Dismiss() { active_ = false; }

 private:
  Action action_;
  bool active_ = true;
};

// Holds a variable at a value for the scope and gives back the value it had
// before when the scope ends.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& variable, T value) : variable_(variable), saved_(std::move(variable)) { variable_ = std::move(value); }
  ~ScopedValue() { variable_ = std::move(saved_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& variable_;
  T saved_;
};

}  // namespace rtl
