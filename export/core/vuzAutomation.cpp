/*
 * Carries out late-bound calls on automation objects, provides the marker for a left-out optional
 * argument, and keeps the single in-process picture clipboard.
 */
#include "export/core/vuzAutomation.h"

#include <vector>

#include "report/res/vuzRes.h"

namespace report {

rtl::Variant OleInvoke(const rtl::Variant& object, std::string_view member, rtl::DispatchKind kind,
                       std::initializer_list<rtl::Variant> args) {
  // Any value that does not hold an IDispatch, an empty one included, raises EOleError naming the
  // member.
  rtl::IDispatch* target = object.Type() == rtl::varDispatch ? object.AsDispatch() : nullptr;
  if (!target) throw EOleError(vuzOwnText("zrOleNotAutomation", {AnsiString(member)}));
  // The arguments are copied because the elements of an initializer_list are const, while the span
  // passed to Invoke is mutable.
  std::vector<rtl::Variant> list(args);
  return target->Invoke(member, kind, std::span<rtl::Variant>(list));
}

rtl::Variant OleEmptyParam() { return rtl::Variant::FromError(rtl::DISP_E_PARAMNOTFOUND); }

bool OleIsEmptyParam(const rtl::Variant& v) {
  // Both an empty Variant and the param-not-found error count as a left-out argument.
  return v.IsEmpty() || (v.Type() == rtl::varError && v.RawInt() == rtl::DISP_E_PARAMNOTFOUND);
}

TAutomationPicture& vuzAutomationClipboard() {
  // A function-local static: there is one clipboard per process, made on first use.
  static TAutomationPicture clipboard;
  return clipboard;
}

}  // namespace report
