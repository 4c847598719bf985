// Late-bound calls on automation objects (platform/rtl/automation.h): values
// holding an IDispatch, made by CreateOleObject from the servers the program
// registered. TfsOLEHelper is the member of such an object that a designator
// step reaches: its parameters are the arguments written in the script.
#pragma once
#include <vector>

#include "platform/rtl/automation.h"
#include "script/fs_iinterpreter.h"

namespace script {

// The most arguments one call passes (a put's value included); more are
// refused.
inline constexpr int kMaxDispatchArguments = 64;

class TfsOLEHelper : public TfsCustomHelper {
 public:
  explicit TfsOLEHelper(const AnsiString& name);
  // Method call or property get with the current arguments.
  Variant GetValue() override;
  // Property put: the arguments followed by the value.
  void SetValue(const Variant& value) override;
  // Calls Name on the object in PrevValue with the first count arguments.
  void DispatchInvoke(const std::vector<Variant>& args, int count, Variant* result, unsigned flags);
};

}  // namespace script
