/*
 * Implements TfsOLEHelper's late-bound calls. GetValue and SetValue evaluate the parameters into a
 * vector and pass it to DispatchInvoke. DispatchInvoke looks up Name's dispatch id on the
 * IDispatch held in PrevValue and invokes that member. Arguments are passed in reverse order, and
 * a property put adds its value last as the single named argument. Any negative HResult becomes an
 * EOleError whose text carries the hex code plus whatever source, description and help file the
 * server filled in.
 */
#include "script/fs_idisp.h"

#include <cstdint>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/plural.h"
#include "platform/rtl/textcase.h"

namespace script {

using namespace rtl::literals;

TfsOLEHelper::TfsOLEHelper(const AnsiString& name) : TfsCustomHelper(name, fvtVariant, "") {}

Variant TfsOLEHelper::GetValue() {
  std::vector<Variant> args;
  for (int i = 0; i < Count(); ++i) args.push_back(GetParam(i)->GetValue());
  Variant result;
  DispatchInvoke(args, Count(), &result, rtl::DISPATCH_METHOD);
  return result;
}

void TfsOLEHelper::SetValue(const Variant& value) {
  std::vector<Variant> args;
  for (int i = 0; i < Count(); ++i) args.push_back(GetParam(i)->GetValue());
  args.push_back(value);
  // Count()+1 includes the value, so a put with 64 parameters passes 65 and is refused by the
  // limit check.
  DispatchInvoke(args, Count() + 1, nullptr, rtl::DISPATCH_PROPERTYPUT);
}

void TfsOLEHelper::DispatchInvoke(const std::vector<Variant>& args, int count, Variant* result, unsigned flags) {
  // The argument list of a call has room for 64: more would overrun it.
  if (count > kMaxDispatchArguments || count < 0 || static_cast<std::size_t>(count) > args.size())
    throw rtl::Exception("Вызов автоматизации "_cp + Name + ": "_cp +
                         rtl::CountText(count, "аргумент"_cp, "аргумента"_cp, "аргументов"_cp) +
                         ", допустимо не больше 64"_cp);
  // PrevValue is the value of the previous designator step; any other variant type leaves dispatch
  // null, and the call throws.
  rtl::IDispatch* dispatch = PrevValue.Type() == rtl::varDispatch ? PrevValue.AsDispatch() : nullptr;
  if (!dispatch) throw rtl::EOleError("Для вызова "_cp + Name + " нужен объект автоматизации"_cp, rtl::E_FAIL);

  rtl::ExcepInfo info;
  auto fail = [&](rtl::HResult code) {
    AnsiString text = "OLE error " + rtl::IntToHex(static_cast<std::uint32_t>(code), 8) + ": " + Name + ": " +
                      rtl::OleErrorMessage(code);
    if (!info.Source.empty()) text += "\r\nSource        ::  " + info.Source;
    if (!info.Description.empty()) text += "\r\nDescription ::  " + info.Description;
    if (!info.HelpFile.empty()) text += "\r\nHelp File     ::  " + info.HelpFile;
    throw rtl::EOleError(text, code, info.Source, info.HelpFile);
  };

  std::int32_t dispId = 0;
  // A negative code is a failure (positive ones are successes with a remark).
  if (rtl::HResult code = rtl::DispatchGetIDOfName(*dispatch, Name, dispId); code < 0) fail(code);
  rtl::DispParams params;
  // Last argument first; a put's value, the last, is its one named argument.
  params.Args.assign(args.rbegin() + static_cast<std::ptrdiff_t>(args.size() - static_cast<std::size_t>(count)),
                     args.rend());
  if (flags == rtl::DISPATCH_PROPERTYPUT) params.Named.push_back(rtl::DISPID_PROPERTYPUT);
  Variant* wanted = nullptr;
  // A result is requested only when the caller both passes a slot and wants one. The slot is reset
  // first, and the call is flagged as both method and property get, so either kind of member can
  // answer.
  if (result && WantsResult && flags != rtl::DISPATCH_PROPERTYPUT) {
    *result = Variant();
    flags = rtl::DISPATCH_METHOD | rtl::DISPATCH_PROPERTYGET;
    wanted = result;
  }
  if (rtl::HResult code = rtl::DispatchInvoke(*dispatch, dispId, flags, params, wanted, info); code < 0) fail(code);
}

}  // namespace script
