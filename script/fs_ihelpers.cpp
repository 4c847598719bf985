// Member helpers: properties, methods and indexed properties, components,
// events, and character and element access.
#include "platform/rtl/textcase.h"
#include "script/fs_iconst.h"
#include "script/fs_ievents_registry.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_ilifetime.h"
#include "script/fs_ipublished.h"
#include "script/fs_itools.h"

namespace script {

using namespace rtl::literals;

// Checks a script character index against a string length and yields the position to use.
size_t fsCheckedCharIndex(const Variant& index, size_t length);
char fsCharToWrite(const Variant& value);

// Marks the item as a helper, so the interpreter treats it as a member access on a previous value
// rather than as a plain variable.
TfsCustomHelper::TfsCustomHelper(const AnsiString& name, TfsVarType type, const AnsiString& typeName)
    : TfsCustomVariable(name, type, typeName) {
  kind_ = TfsItemKind::Helper;
}

// The object a member is accessed on comes from the value evaluated just before it, held in
// PrevValue.
rtl::TObject* TfsCustomHelper::Instance() const { return fsVariantToObject(PrevValue); }

namespace {
// The handle a call's object came as, which marks it in use while the call
// runs (0: nothing to mark).
std::int32_t InUseHandle(const rtl::TObject* instance, const Variant& prevValue) {
  // Only an ordinal previous value is a handle, so a member reached without an object, or on a
  // non-handle value, marks nothing.
  return instance && rtl::VarIsOrdinal(prevValue) ? prevValue.AsInteger() : 0;
}
}  // namespace

// ---- properties ------------------------------------------------------------

TfsPropertyHelper::TfsPropertyHelper(const AnsiString& name, TfsVarType type, const AnsiString& typeName)
    : TfsCustomHelper(name, type, typeName) {}

Variant TfsPropertyHelper::GetValue() {
  Variant result = Variant::Null();
  rtl::TObject* instance = Instance();
  // Published properties are read by name from the object itself and need an instance; otherwise
  // the plain handler is preferred over the extended one.
  if (FromPublished) {
    if (instance) result = fsReadPublishedProperty(instance, Name);
  } else if (GetHandler) {
    result = GetHandler(instance, HostClass, UpperName);
  } else if (GetHandlerEx) {
    result = GetHandlerEx(instance, HostClass, UpperName, this);
  }
  // Hosts may answer booleans as integers.
  if (VarType == fvtBool) return Variant(!rtl::VarIsClear(result) && !(result == Variant(0)));
  return result;
}

void TfsPropertyHelper::SetValue(const Variant& value) {
  // Writes to a read-only property are ignored silently.
  if (ReadOnly) return;
  rtl::TObject* instance = Instance();
  // The object is marked in use for the whole write, while a handler may run script code.
  const TfsInUse inUse(InUseHandle(instance, PrevValue));
  if (FromPublished) {
    if (instance) fsWritePublishedProperty(instance, Name, value, VarType == fvtBool);
  } else if (SetHandler) {
    SetHandler(instance, HostClass, UpperName, value);
  } else if (SetHandlerEx) {
    SetHandlerEx(instance, HostClass, UpperName, value, this);
  }
}

// ---- methods ---------------------------------------------------------------

TfsMethodHelper::TfsMethodHelper(const AnsiString& declaration, TfsScript* script)
    : TfsCustomHelper("", fvtVariant, ""), Declaration(declaration) {
  // The declaration text is parsed into a temporary variable, whose name, types and parameters are
  // taken over below.
  std::unique_ptr<TfsCustomVariable> parsed = ParseMethodSyntax(declaration, script);
  Name = parsed->Name;
  UpperName = parsed->UpperName;
  VarType = parsed->VarType;
  TypeIdent = parsed->TypeIdent;
  MacroFlag = parsed->MacroFlag;
  // The parameters move over from the parsed declaration.
  while (parsed->Count() > 0) {
    rtl::TObject* param = parsed->RawItem(0);
    parsed->Remove(param);
    Add(param);
  }
  ReadOnly = true;
  // An indexed property's reads and writes reach the host under these suffixed names, for example
  // PIXELS.GET and PIXELS.SET.
  getName_ = UpperName + ".GET";
  setName_ = UpperName + ".SET";
  // The block is sized once, with one slot per parameter (three parameters give bounds 0 to 2),
  // and is reused by every call.
  if (Count() > 0) ParamBlock = rtl::VarArrayCreate({0, Count() - 1}, rtl::varVariant);
}

Variant TfsMethodHelper::GetValue() {
  // A null previous value means a call without an object, and the handler then gets a null
  // instance.
  rtl::TObject* instance = PrevValue.IsNull() ? nullptr : Instance();
  const AnsiString& name = IndexAccessor ? getName_ : UpperName;
  // Free is the one call whose object goes while it runs.
  const TfsInUse inUse(UpperName == "FREE" ? 0 : InUseHandle(instance, PrevValue));
  if (CallProc) {
    // Arguments are copied into the block before the call, and var parameters are written back
    // from it afterwards, so host changes reach the script's variables.
    for (int32_t i = 0; i < Count(); ++i) ParamBlock.ElementRef({&i, 1}) = GetParam(i)->GetValue();
    Variant result = CallProc(instance, HostClass, name, ParamBlock);
    for (int32_t i = 0; i < Count(); ++i)
      if (GetParam(i)->ByRef) GetParam(i)->SetValue(ParamBlock[i]);
    // Objects returned by constructors are noted as made by the script.
    if (VarType == fvtConstructor) fsNoteScriptMade(result);
    return result;
  }
  if (CallProcEx) {
    Variant result = CallProcEx(instance, HostClass, name, this);
    if (VarType == fvtConstructor) fsNoteScriptMade(result);
    return result;
  }
  // A method with no handler answers 0.
  return Variant(0);
}

void TfsMethodHelper::SetValue(const Variant& value) {
  // Only an indexed property accepts assignment; for an ordinary method it does nothing.
  if (!IndexAccessor) return;
  rtl::TObject* instance = Instance();
  const TfsInUse inUse(InUseHandle(instance, PrevValue));
  if (CallProc) {
    // The block has one slot beyond the indices, and the assigned value goes in the last one; two
    // indices give slots 0 and 1 with the value in slot 2.
    Variant block = rtl::VarArrayCreate({0, Count()}, rtl::varVariant);
    for (int32_t i = 0; i < Count(); ++i) block.ElementRef({&i, 1}) = GetParam(i)->GetValue();
    int32_t last = Count();
    block.ElementRef({&last, 1}) = value;
    CallProc(instance, HostClass, setName_, block);
  } else if (CallProcEx) {
    // An extended handler reads the value through GetVParam(Count()); it is cleared after the call
    // so it cannot leak into a later one.
    AssignedValue = value;
    CallProcEx(instance, HostClass, setName_, this);
    AssignedValue = Variant::Null();
  }
}

Variant TfsMethodHelper::GetVParam(int index) {
  // The index one past the last parameter names the value being assigned.
  if (index == Count()) return AssignedValue;
  return GetParam(index)->GetValue();
}

void TfsMethodHelper::SetVParam(int index, const Variant& value) { GetParam(index)->SetValue(value); }

// ---- components ------------------------------------------------------------

TfsComponentHelper::TfsComponentHelper(rtl::TComponent* component)
    : TfsCustomHelper(component->Name(), fvtClass, component->ClassName()),
      HostComponent(component),
      handle_(fsObjectToVariant(component).AsInteger()) {}

TfsComponentHelper::~TfsComponentHelper() = default;

// The handle made at registration: a freed component gives a stale handle,
// which raises where it is used, instead of a dangling address.
Variant TfsComponentHelper::GetValue() { return Variant(handle_); }

// ---- events ----------------------------------------------------------------

TfsEventHelper::TfsEventHelper(const AnsiString& name, TfsEventClass eventClass)
    : TfsCustomHelper(name, fvtString, ""), EventClass(std::move(eventClass)) {}

// An event reads as an empty string; it can only be assigned.
Variant TfsEventHelper::GetValue() { return Variant(AnsiString()); }

void TfsEventHelper::SetValue(const Variant& value) {
  rtl::TObject* instance = Instance();
  if (!instance) throw rtl::EInvalidPointer("Событие "_cp + Name + " можно назначить только объекту"_cp);
  TfsCustomEvent* previous = fsConnectedEvent(instance, Name);
  // Assigning "0" disconnects the object's current handler and connects nothing.
  if (value.AsString() == "0") {
    if (previous) previous->Release();
    return;
  }
  TfsCustomVariable* found = HelperScript ? HelperScript->Find(value.AsString()) : nullptr;
  // The value must name a procedure of the script, and the event must have an adapter class;
  // otherwise the assignment raises.
  if (!found || found->Kind() != TfsItemKind::Proc || !EventClass) throw rtl::Exception(SEventError());
  auto* proc = static_cast<TfsProcVariable*>(found);
  std::unique_ptr<TfsCustomEvent> adapter(EventClass(instance, proc));
  if (!adapter) throw rtl::Exception(SEventError());
  // The previous handler is released only after the new adapter exists, so a failed creation
  // leaves the old connection in place.
  if (previous) previous->Release();
  adapter->Connect(Name);
  // The script takes ownership of the adapter by adding it under an empty name.
  HelperScript->Add("", adapter.release());
}

// ---- string and array elements ---------------------------------------------

TfsStringHelper::TfsStringHelper() : TfsCustomHelper("__StringHelper", fvtChar, "") {
  // The single integer parameter is the character index.
  Add(new TfsParamItem("", false, false, fvtInt, ""));
}

Variant TfsStringHelper::GetValue() {
  // The string is copied and indexed after a checked conversion of the index, and one character is
  // returned as a string.
  AnsiString text = PrevValue.AsString();
  size_t i = fsCheckedCharIndex(GetParam(0)->GetValue(), text.size());
  return Variant(std::string_view(&text[i], 1));
}

void TfsStringHelper::SetValue(const Variant& value) {
  // Writing needs the item the string came from, because the whole modified string is stored back
  // into it.
  if (!PrevItem) throw rtl::EInvalidOperation("Символ некуда записать: нет строки"_cp);
  AnsiString text = PrevValue.AsString();
  size_t i = fsCheckedCharIndex(GetParam(0)->GetValue(), text.size());
  text[i] = fsCharToWrite(value);
  PrevItem->SetValue(Variant(std::move(text)));
}

TfsArrayHelper::TfsArrayHelper(const AnsiString& name, int dims, TfsVarType type, const AnsiString& typeName)
    : TfsCustomHelper(name, type, typeName) {
  // dims of -1 gives three integer parameters: the first made like the rest, the other two with
  // the third argument set.
  if (dims == -1) {
    Add(new TfsParamItem("", false, false, fvtInt, ""));
    Add(new TfsParamItem("", false, true, fvtInt, ""));
    Add(new TfsParamItem("", false, true, fvtInt, ""));
  } else {
    for (int i = 0; i < dims; ++i) Add(new TfsParamItem("", false, false, fvtInt, ""));
  }
}

// The indices of an n-dimensional access from the parameters; false when the
// array has no 1 to 3 dimensions or the helper too few parameters.
static bool ArrayIndices(TfsArrayHelper& helper, const Variant& array, int32_t (&indices)[3], int& n) {
  n = rtl::VarArrayDimCount(array);
  // Only arrays of one to three dimensions are served, and each dimension needs a parameter.
  if (n < 1 || n > 3 || n > helper.Count()) return false;
  for (int k = 0; k < n; ++k) indices[k] = helper.GetParam(k)->GetValue().AsInteger();
  return true;
}

Variant TfsArrayHelper::GetValue() {
  if (!PrevItem) return Variant::Null();
  // The stored array is reached through its address, so PutElement below changes it in place.
  const Variant& array = *PrevItem->GetPValue();
  int32_t indices[3];
  int n = 0;
  // Without an item, or with a dimension mismatch, a read answers null and a write does nothing.
  if (!ArrayIndices(*this, array, indices, n)) return Variant::Null();
  return array.GetElement({indices, static_cast<size_t>(n)});
}

void TfsArrayHelper::SetValue(const Variant& value) {
  if (!PrevItem) return;
  Variant& array = *PrevItem->GetPValue();
  int32_t indices[3];
  int n = 0;
  if (!ArrayIndices(*this, array, indices, n)) return;
  array.PutElement({indices, static_cast<size_t>(n)}, value);
}

}  // namespace script
