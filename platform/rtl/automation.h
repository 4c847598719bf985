// Automation: the servers this process offers by name, and calls on their
// objects as an automation client makes them. There is no system-wide
// registry of applications here: a program registers the servers it has at
// start-up (the workbook stand-in of export/biff, a recording fake in tests)
// and any layer above creates them by their programmatic identifier.
//
// A call by identifier (DispatchGetIDOfName, DispatchInvoke) passes its
// arguments last first, a property put's value as the named argument
// DISPID_PROPERTYPUT, and answers a result code with exception information
// instead of raising. An object that knows its members implements
// IDispatchByID beside IDispatch; one that only answers calls by name
// (IDispatch::Invoke, variant.h) gets both through the defaults here.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/variant.h"

namespace rtl {

// Result codes of automation calls (the published values).
using HResult = std::int32_t;
inline constexpr HResult S_OK = 0;
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult DISP_E_MEMBERNOTFOUND = static_cast<HResult>(0x80020003u);
inline constexpr HResult DISP_E_PARAMNOTFOUND = static_cast<HResult>(0x80020004u);
inline constexpr HResult DISP_E_TYPEMISMATCH = static_cast<HResult>(0x80020005u);
inline constexpr HResult DISP_E_UNKNOWNNAME = static_cast<HResult>(0x80020006u);
inline constexpr HResult DISP_E_NONAMEDARGS = static_cast<HResult>(0x80020007u);
inline constexpr HResult DISP_E_EXCEPTION = static_cast<HResult>(0x80020009u);
inline constexpr HResult DISP_E_BADPARAMCOUNT = static_cast<HResult>(0x8002000Eu);
inline constexpr HResult DISP_E_PARAMNOTOPTIONAL = static_cast<HResult>(0x8002000Fu);
inline constexpr HResult CO_E_CLASSSTRING = static_cast<HResult>(0x800401F3u);

// What a call by identifier does (flags may combine method and get).
enum : unsigned { DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4 };
// The name of a property put's value among the named arguments.
inline constexpr std::int32_t DISPID_PROPERTYPUT = -3;

// The arguments of a call by identifier: Args holds the named arguments
// first (their identifiers in Named, in the same order), then the positional
// ones, last first.
struct DispParams {
  std::vector<Variant> Args;
  std::vector<std::int32_t> Named;
};

// What a server says about a failure it reports as DISP_E_EXCEPTION.
struct ExcepInfo {
  AnsiString Source, Description, HelpFile;
};

// A failed automation request: the result code, and for DISP_E_EXCEPTION
// the server's source and help file beside the message (the description).
class EOleError : public Exception {
 public:
  explicit EOleError(AnsiString message, HResult code = DISP_E_EXCEPTION, AnsiString source = {},
                     AnsiString helpFile = {})
      : Exception(std::move(message)), code_(code), source_(std::move(source)), helpFile_(std::move(helpFile)) {}
  HResult ErrorCode() const noexcept { return code_; }
  const AnsiString& Source() const noexcept { return source_; }
  const AnsiString& HelpFile() const noexcept { return helpFile_; }

 private:
  HResult code_;
  AnsiString source_, helpFile_;
};

// Calls by identifier answered by the object itself.
class IDispatchByID {
 public:
  // S_OK and the member's identifier, or an error code (DISP_E_UNKNOWNNAME).
  virtual HResult GetIDOfName(std::string_view name, std::int32_t& dispId) = 0;
  // A nil result: none is wanted.
  virtual HResult InvokeByID(std::int32_t dispId, unsigned flags, const DispParams& params, Variant* result,
                             ExcepInfo& info) = 0;

 protected:
  virtual ~IDispatchByID() = default;
};

// The identifier of a member. Objects without IDispatchByID: every name has
// one process-wide identifier, told apart without regard to case.
HResult DispatchGetIDOfName(IDispatch& object, std::string_view name, std::int32_t& dispId);
// A call by identifier. Objects without IDispatchByID get IDispatch::Invoke
// with the arguments in written order (a put's value last); an EOleError
// raised there answers its code (with its message, source and help file as
// exception information for DISP_E_EXCEPTION), any other error
// DISP_E_EXCEPTION with its message.
HResult DispatchInvoke(IDispatch& object, std::int32_t dispId, unsigned flags, const DispParams& params,
                       Variant* result, ExcepInfo& info);

// The platform's message for a result code, in Russian as the system gives
// it ("Неизвестное имя." ...).
AnsiString OleErrorMessage(HResult code);

// Makes a new object of a server (a Variant holding an IDispatch).
using TAutomationFactory = std::function<Variant()>;
// Registers (or, with an empty factory, removes) the server of progId;
// identifiers are told apart without regard to case.
void RegisterAutomationServer(const AnsiString& progId, TAutomationFactory factory);
bool AutomationServerExists(const AnsiString& progId);
// A new object of the server. An unknown identifier raises EOleError
// "Недопустимое имя класса: " and the identifier (CO_E_CLASSSTRING).
Variant CreateOleObject(const AnsiString& progId);

}  // namespace rtl
