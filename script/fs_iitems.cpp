// The item base, plain and string variables, type entries, parameters, set
// constructors, and host classes and objects as script values.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include "platform/rtl/components.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/textcase.h"
#include "script/fs_iconst.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_ilifetime.h"

namespace script {

// ---- host objects ----------------------------------------------------------

Variant fsObjectToVariant(rtl::TObject* object) { return Variant(rtl::ObjectHandles::HandleOf<rtl::TObject>(object)); }

rtl::TObject* fsVariantToObject(const Variant& value) {
  if (rtl::VarIsClear(value)) return nullptr;
  return rtl::ObjectHandles::Resolve<rtl::TObject>(value.AsInteger());
}

namespace {

// The handles of the objects scripts made. A handle names one object only
// (its slot's generation moves on when the object goes), so an address the
// host reuses for an object of its own is never taken for a script's.
struct TScriptMade {
  std::mutex lock;
  std::unordered_set<std::int32_t> handles;
  std::size_t sweepAt = 1024;
};
TScriptMade& ScriptMade() {
  static TScriptMade made;
  return made;
}

}  // namespace

void fsNoteScriptMade(const Variant& made) {
  if (!rtl::VarIsOrdinal(made)) return;
  const std::int32_t handle = made.AsInteger();
  if (!rtl::ObjectHandles::IsValid(handle)) return;
  TScriptMade& m = ScriptMade();
  std::lock_guard guard(m.lock);
  // Objects their owners freed (a component made with an owner) leave stale
  // handles behind: swept out as the set grows.
  if (m.handles.size() >= m.sweepAt) {
    std::erase_if(m.handles, [](std::int32_t h) { return !rtl::ObjectHandles::IsValid(h); });
    m.sweepAt = std::max<std::size_t>(1024, 2 * m.handles.size());
  }
  m.handles.insert(handle);
}

namespace {

AnsiString Describe(const rtl::TObject& object) {
  AnsiString what = object.ClassName();
  if (auto* component = dynamic_cast<const rtl::TComponent*>(&object); component && !component->Name().empty())
    what += " '" + component->Name() + "'";
  return what;
}

// The handles of the objects whose calls are running on this thread,
// innermost last.
thread_local std::vector<std::int32_t> t_inUse;

struct TFreeGuards {
  std::mutex lock;
  std::vector<TfsFreeGuard> guards;
  std::vector<TfsHolderOf> holders;
};
TFreeGuards& FreeGuards() {
  static TFreeGuards guards;
  return guards;
}

// Raises when a call that is still running uses the object or something it
// holds: freeing it would pull the object from under that call.
void RefuseInUse(rtl::TObject& object, const std::vector<TfsHolderOf>& holders) {
  for (const std::int32_t handle : t_inUse) {
    if (!rtl::ObjectHandles::IsValid(handle)) continue;
    rtl::TObject* used = rtl::ObjectHandles::Resolve<rtl::TObject>(handle);
    // Up every chain of holders; short, but bounded all the same.
    std::vector<rtl::TObject*> pending{used};
    for (int steps = 0; !pending.empty() && steps < 4096; ++steps) {
      rtl::TObject* at = pending.back();
      pending.pop_back();
      if (at == &object) {
        if (used == &object) throw rtl::EInvalidOperation(rtl::StringReplace(SFreeInUse(), "%s", Describe(object), {}));
        AnsiString text = rtl::StringReplace(SFreeHeldInUse(), "%s", Describe(object), {});
        throw rtl::EInvalidOperation(rtl::StringReplace(text, "%s", Describe(*used), {}));
      }
      if (auto* component = dynamic_cast<rtl::TComponent*>(at); component && component->Owner())
        pending.push_back(component->Owner());
      for (TfsHolderOf holderOf : holders)
        if (rtl::TObject* holder = holderOf(*at)) pending.push_back(holder);
    }
  }
}

}  // namespace

bool fsIsScriptMade(const rtl::TObject* object) {
  const std::int32_t handle = rtl::ObjectHandles::Find(object);
  if (!handle) return false;
  TScriptMade& m = ScriptMade();
  std::lock_guard guard(m.lock);
  return m.handles.count(handle) != 0;
}

TfsInUse::TfsInUse(std::int32_t handle) : handle_(handle) {
  if (handle_) t_inUse.push_back(handle_);
}

TfsInUse::~TfsInUse() {
  if (!handle_) return;
  auto it = std::find(t_inUse.rbegin(), t_inUse.rend(), handle_);
  if (it != t_inUse.rend()) t_inUse.erase(std::next(it).base());
}

void fsAddFreeGuard(TfsFreeGuard guard, TfsHolderOf holderOf) {
  TFreeGuards& g = FreeGuards();
  std::lock_guard lock(g.lock);
  if (guard && std::find(g.guards.begin(), g.guards.end(), guard) == g.guards.end()) g.guards.push_back(guard);
  if (holderOf && std::find(g.holders.begin(), g.holders.end(), holderOf) == g.holders.end())
    g.holders.push_back(holderOf);
}

void fsRemoveFreeGuard(TfsFreeGuard guard, TfsHolderOf holderOf) {
  TFreeGuards& g = FreeGuards();
  std::lock_guard lock(g.lock);
  std::erase(g.guards, guard);
  std::erase(g.holders, holderOf);
}

void fsFreeScriptMade(rtl::TObject* object) {
  if (!object) return;
  const std::int32_t handle = rtl::ObjectHandles::HandleOf<rtl::TObject>(object);
  if (!fsIsScriptMade(object))
    throw rtl::EInvalidOperation(rtl::StringReplace(SFreeNotScriptMade(), "%s", Describe(*object), {}));
  std::vector<TfsFreeGuard> guards;
  std::vector<TfsHolderOf> holders;
  {
    TFreeGuards& g = FreeGuards();
    std::lock_guard lock(g.lock);
    guards = g.guards;
    holders = g.holders;
  }
  RefuseInUse(*object, holders);
  for (TfsFreeGuard guard : guards) guard(*object);
  {
    TScriptMade& m = ScriptMade();
    std::lock_guard guard(m.lock);
    m.handles.erase(handle);
  }
  delete object;
}

// ---- item list -------------------------------------------------------------

TfsItemList::~TfsItemList() { TfsItemList::Clear(); }

void TfsItemList::Clear() {
  // Take each child out before freeing it, so a child that looks at its
  // owner while it goes never sees itself.
  while (!items_.empty()) {
    rtl::TObject* first = items_.front();
    items_.erase(items_.begin());
    delete first;
  }
}

void TfsItemList::Remove(rtl::TObject* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
}

// ---- items -----------------------------------------------------------------

TfsCustomVariable::TfsCustomVariable(const AnsiString& name, TfsVarType type, const AnsiString& typeName)
    : Name(name), VarType(type), TypeIdent(typeName), UpperName(rtl::AnsiUpperCase(name)) {}

Variant TfsCustomVariable::GetValue() { return Value; }

void TfsCustomVariable::SetValue(const Variant& value) {
  if (!ReadOnly) Value = value;
}

TfsParamItem* TfsCustomVariable::GetParam(int index) const {
  if (index < 0 || index >= Count()) rtl::ListIndexError(index);
  return static_cast<TfsParamItem*>(RawItem(index));
}

AnsiString TfsCustomVariable::GetFullTypeName() const {
  switch (VarType) {
    case fvtInt: return "Integer";
    case fvtBool: return "Boolean";
    case fvtFloat: return "Extended";
    case fvtChar: return "Char";
    case fvtString: return "String";
    case fvtClass: return TypeIdent;
    case fvtArray: return "Array";
    case fvtVariant: return "Variant";
    case fvtEnum: return TypeIdent;
    case fvtConstructor: return "Variant";
    case fvtInt64: return "Int64";
  }
  return "Variant";
}

int TfsCustomVariable::GetNumberOfRequiredParams() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (!GetParam(i)->Optional) ++n;
  return n;
}

TfsVariable::TfsVariable(const AnsiString& name, TfsVarType type, const AnsiString& typeName)
    : TfsCustomVariable(name, type, typeName) {
  kind_ = TfsItemKind::Variable;
}

// The hook may supply a value for any read; Null from it means "no answer".
static Variant AskHook(const TfsCustomVariable& item, Variant stored) {
  Variant answer = item.OnGetVarValue(item.Name, item.VarType, stored);
  return answer.IsNull() ? stored : answer;
}

Variant TfsVariable::GetValue() {
  if (OnGetVarValue) return AskHook(*this, Value);
  return Value;
}

// The value converted by a type tag; tags without a conversion keep it.
static Variant ConvertByTag(TfsVarType type, const Variant& value) {
  switch (type) {
    case fvtInt: return Variant(value.AsInteger());
    case fvtBool: return Variant(value.AsBoolean());
    case fvtFloat: return Variant(value.AsDouble());
    case fvtString: return value.IsAnsiString() ? value : Variant(value.AsString());
    default: return value;
  }
}

void TfsVariable::SetValue(const Variant& value) {
  if (ReadOnly) return;
  // Convert first: a value that does not convert leaves the old one.
  Value = ConvertByTag(VarType, value);
}

TfsStringVariable::TfsStringVariable(const AnsiString& name, TfsVarType type, const AnsiString& typeName)
    : TfsVariable(name, type, typeName) {
  Value = Variant(AnsiString());
}

Variant TfsStringVariable::GetValue() {
  if (OnGetVarValue) return AskHook(*this, Value);
  return Value;
}

void TfsStringVariable::SetValue(const Variant& value) {
  Value = value.IsAnsiString() ? value : Variant(value.AsString());
}

TfsTypeVariable::TfsTypeVariable(const AnsiString& name, TfsVarType type, const AnsiString& typeName)
    : TfsCustomVariable(name, type, typeName) {
  kind_ = TfsItemKind::Type;
}

TfsParamItem::TfsParamItem(const AnsiString& name, bool byRef, bool optional, TfsVarType type,
                           const AnsiString& typeName)
    : TfsCustomVariable(name, type, typeName), Optional(optional), ByRef(byRef) {
  kind_ = TfsItemKind::Param;
}

const AnsiString& TfsCustomExpression::SourceText() const {
  static const AnsiString none;
  return none;
}

// ---- set constructors ------------------------------------------------------

TfsSetExpression::TfsSetExpression() : TfsCustomVariable("", fvtVariant, "") { kind_ = TfsItemKind::SetExpression; }

Variant TfsSetExpression::GetValue() {
  std::vector<Variant> values;
  values.reserve(items_.size());
  for (int i = 0; i < Count(); ++i) values.push_back(GetItem(i) ? GetItem(i)->GetValue() : Variant::Null());
  if (values.empty()) return rtl::VarArrayCreate({0, -1}, rtl::varVariant);
  return rtl::VarArrayOf(values);
}

bool TfsSetExpression::Check(const Variant& value) {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    TfsCustomExpression* element = GetItem(i);
    if (!element) continue;
    if (i + 2 < count && GetItem(i + 1) == nullptr) {
      bool inside = value >= element->GetValue() && value <= GetItem(i + 2)->GetValue();
      if (inside) return true;
      i += 2;
    } else if (value == element->GetValue()) {
      return true;
    }
  }
  return false;
}

}  // namespace script
