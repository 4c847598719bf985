// Inside the report-class bindings: the argument helpers shared by the
// member dispatchers, and the dispatchers of the view, text, band and
// report classes, which live beside the classes they reach.
#pragma once
#include <functional>

#include "platform/rtl/streams.h"
#include "platform/rtl/stringlists.h"
#include "script/fs_iinterpreter.h"

namespace report {

class TfrxComponent;

namespace rtti {

rtl::Variant Arg(script::TfsMethodHelper* caller, int index);
rtl::AnsiString ArgText(script::TfsMethodHelper* caller, int index);
rtl::TObject* ArgObject(script::TfsMethodHelper* caller, int index);
// Raises EInvalidCast when the argument is not an object of that kind.
rtl::TStream& ArgStream(script::TfsMethodHelper* caller, int index);
rtl::TStrings& ArgStrings(script::TfsMethodHelper* caller, int index);
[[noreturn]] void WrongObject(const char* className);
rtl::Variant Object(const rtl::TObject* object);
rtl::Variant Float(long double value);
// The class the member was registered on has that name.
bool Is(script::TClass classType, std::string_view name);

template <class T>
T& Need(rtl::TObject* instance, const char* className) {
  auto* typed = dynamic_cast<T*>(instance);
  if (!typed) WrongObject(className);
  return *typed;
}

using MethodHandler =
    std::function<rtl::Variant(rtl::TObject*, script::TClass, const rtl::AnsiString&, script::TfsMethodHelper*)>;
using GetHandler = std::function<rtl::Variant(rtl::TObject*, script::TClass, const rtl::AnsiString&)>;
using SetHandler = std::function<void(rtl::TObject*, script::TClass, const rtl::AnsiString&, const rtl::Variant&)>;

// The classes a parent name and a class name give (nil when the class is unknown).
script::TfsClassVariable* AddReportClass(script::TfsScript& script, const char* name, const char* parent);

// Views, text, pictures, bands, dialog pages (registered when their classes exist).
void RegisterViewClasses(script::TfsScript& script, const MethodHandler& method, const GetHandler& getter,
                         const SetHandler& setter);
bool CallViewMethod(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                    script::TfsMethodHelper* caller, rtl::Variant& result);
bool GetViewProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name, rtl::Variant& result);
bool SetViewProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                 const rtl::Variant& value);

// Raises EInvalidOperation ("Cannot <action> <name> while the report is
// being built") for a report object while an engine walks a template on
// this thread (vuzWalking): freeing or reloading objects then
// would pull them from under the walk, which holds them by address.
void RefuseWhileBuilding(rtl::TObject& object, const rtl::AnsiString& action);
// Raises ("Cannot <action> b: it holds Memo2, which the report owns") when
// an object the script made holds objects the script did not make: freeing
// or clearing it would free what the report owns.
void RefuseToFreeWhatTheReportOwns(TfrxComponent& component, const rtl::AnsiString& action);
// Raises ("Cannot put Page1 under Memo2, which it holds") when the new
// parent lies in the object's own subtree: the tree would become a loop.
void RefuseToMoveUnderItself(TfrxComponent& component, const TfrxComponent* parent);
// The script engine's guard and holder for report objects
// (script::fsAddFreeGuard): no report object is freed during a walk, nor
// one of the script's that holds the report's; a report object is held
// by its parent.
void GuardReportObjectFree(rtl::TObject& object);
rtl::TObject* ReportObjectHolder(rtl::TObject& object);

// The report and its engine options.
void RegisterReportClasses(script::TfsScript& script, const MethodHandler& method, const GetHandler& getter,
                           const SetHandler& setter);
bool CallReportMethod(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                      script::TfsMethodHelper* caller, rtl::Variant& result);
bool GetReportProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name, rtl::Variant& result);
bool SetReportProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                   const rtl::Variant& value);

}  // namespace rtti

}  // namespace report
