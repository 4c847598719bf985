/*
 * Implements the shared binding helpers: the script class name of a wrapped stream, the class a
 * constructor was really called on, a registry of object factories keyed by upper-cased class
 * name, and a use count per binding module. The counts decide when a module enters and leaves the
 * interpreter's module list. fsAddBindingModule and fsRemoveBindingModule work as a pair: only the
 * first add inserts the module, and only the last remove takes it out.
 */
#include "script/fs_ibindings.h"

#include <algorithm>
#include <map>

#include "platform/rtl/textcase.h"

namespace script {

// A class name given at construction wins. Otherwise the stream's dynamic type decides, so a lent
// file stream reports TFileStream, and any other stream kind falls back to TStream.
AnsiString TfsStreamObject::ClassName() const {
  if (!className_.empty()) return className_;
  if (dynamic_cast<const rtl::TFileStream*>(stream_)) return "TFileStream";
  if (dynamic_cast<const rtl::TMemoryStream*>(stream_)) return "TMemoryStream";
  return "TStream";
}

// A call through a script class variable that carries a host class (TStringList.Create reaching
// the constructor registered on TStrings) returns that host class. With no caller, no class
// variable or no host class, the registered class stands.
TClass fsCalledOn(TfsMethodHelper* caller, TClass registered) {
  if (auto* cls = caller ? dynamic_cast<TfsClassVariable*>(caller->PrevItem) : nullptr)
    if (cls->HostClass) return cls->HostClass;
  return registered;
}

rtl::TStream* fsStreamOf(const Variant& value) {
  TfsStreamObject* holder = fsAs<TfsStreamObject>(value);
  return holder ? &holder->Stream() : nullptr;
}

namespace {
// As a function-local static, the map is built on first use, whatever order static initialisation
// runs in.
std::map<AnsiString, TfsClassFactory, std::less<>>& Factories() {
  static std::map<AnsiString, TfsClassFactory, std::less<>> factories;
  return factories;
}
// Names are upper-cased, so a factory registered as "TButton" is found by "tbutton". Registering
// the same name again replaces the earlier factory.
AnsiString Key(const AnsiString& name) { return rtl::UpperCase(name); }
}  // namespace

void fsRegisterClassFactory(const AnsiString& name, TfsClassFactory factory) {
  if (factory)
    Factories()[Key(name)] = std::move(factory);
  else
    Factories().erase(Key(name));
}

rtl::TObject* fsCreateByFactory(const AnsiString& name, rtl::TComponent* owner) {
  auto it = Factories().find(Key(name));
  return it == Factories().end() ? nullptr : it->second(owner);
}

namespace {
std::map<TfsRTTIModuleClass, int>& Users() {
  static std::map<TfsRTTIModuleClass, int> users;
  return users;
}
}  // namespace

// Only the first add, when the count goes from 0 to 1, inserts the module. The position is at
// least index 1 (0 on an empty list), and it moves past the last listed module that was also added
// here. Example: the list is [sys, A, X], A is counted, and B is added. The position starts at 1,
// A at index 1 moves it to 2, and the list becomes [sys, A, B, X].
void fsAddBindingModule(TfsRTTIModuleClass module) {
  if (Users()[module]++ > 0) return;
  auto* modules = fsRTTIModules();
  if (!modules) return;
  // Host bindings go before the modules of higher layers (the report's
  // classes descend from TComponent and TPersistent registered here).
  std::size_t at = std::min<std::size_t>(1, modules->size());
  for (std::size_t i = 0; i < modules->size(); ++i)
    if ((*modules)[i] != module && Users().count((*modules)[i])) at = i + 1;
  modules->insert(modules->begin() + static_cast<std::ptrdiff_t>(at), module);
}

// An unknown module is ignored. A known one leaves the list only when its count reaches zero, and
// std::erase then removes every copy of it.
void fsRemoveBindingModule(TfsRTTIModuleClass module) {
  auto it = Users().find(module);
  if (it == Users().end() || --it->second > 0) return;
  Users().erase(it);
  if (auto* modules = fsRTTIModules()) std::erase(*modules, module);
}

}  // namespace script
