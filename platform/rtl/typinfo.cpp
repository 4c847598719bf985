/*
 * Implements the reflection declared in the header. Each property's bound getter and setter
 * functions give checked typed access, with Variant and text views built on top. Each class keeps
 * a property list with lookup by name without regard to case. A TClassInfo starts from a copy of
 * its parent's list and name map, and each property it publishes either replaces an inherited
 * entry in place or is appended. FindPropPath follows dotted names through object properties to
 * the object that holds the last part; GetPropValue, SetPropValue and GetPropText build on it.
 * TObject and TPersistent register here as the roots.
 */
#include "platform/rtl/typinfo.h"

#include "platform/rtl/components.h"
#include "platform/rtl/format.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/textcase.h"

namespace rtl {

bool IsOrdinalKind(TPropKind kind) {
  switch (kind) {
    case pkInteger:
    case pkChar:
    case pkWideChar:
    case pkInt64:
    case pkEnumeration:
    case pkSet: return true;
    default: return false;
  }
}

bool IsObjectKind(TPropKind kind) {
  return kind == pkComponent || kind == pkStrings || kind == pkWideStrings || kind == pkPersistent;
}

int TEnumType::ValueOf(std::string_view name) const {
  // Linear search; with duplicate names the lowest index wins.
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], name)) return static_cast<int>(i);
  return -1;
}

AnsiString TEnumType::NameOf(long long value) const {
  // Negative or too-large values print as numbers: 7 in an enumeration of three names gives "7".
  if (value >= 0 && static_cast<std::size_t>(value) < Names.size()) return Names[static_cast<std::size_t>(value)];
  return IntToStr(value);
}

const TEnumType& BooleanType() {
  // Its address marks Boolean properties: SetOrd and GetValue compare EnumType against it.
  static const TEnumType type{"Boolean", {"False", "True"}};
  return type;
}

// ---------------------------------------------------------------- TPropInfo

namespace {
[[noreturn]] void KindError(const TPropInfo& p, const char* what) {
  // The message reads, for example, "Property Width cannot be read as text".
  throw EPropertyError("Property " + p.Name + " cannot be " + what);
}
}  // namespace

// Any bound setter of any kind counts. Event properties bind none, so they answer false.
bool TPropInfo::HasSetter() const { return setOrd_ || setFloat_ || setStr_ || setWStr_ || setVar_ || setObj_; }

bool TPropInfo::HasGetter() const { return getOrd_ || getFloat_ || getStr_ || getWStr_ || getVar_ || getObj_; }

AnsiString TPropInfo::TypeName() const {
  if (!DeclaredType.empty()) return DeclaredType;
  if (EnumType) return EnumType->Name;
  if (SetType) return SetType->Name;
  if (PropClass) return PropClass->Name();
  switch (Kind) {
    case pkInteger: return "Integer";
    case pkChar: return "Char";
    case pkWideChar: return "WideChar";
    case pkInt64: return "Int64";
    case pkFloat: return "Extended";
    case pkString: return "String";
    case pkWideString: return "WideString";
    case pkVariant: return "Variant";
    case pkEvent: return "TNotifyEvent";
    default: return "TObject";
  }
}

long long TPropInfo::GetOrd(const TObject& object) const {
  if (!getOrd_) KindError(*this, "read as an ordinal");
  return getOrd_(object);
}

void TPropInfo::SetOrd(TObject& object, long long value, std::string_view path) const {
  if (!setOrd_) KindError(*this, "written as an ordinal");
  // Throws. The message names the path when one is given, else the property's name, e.g. "Invalid
  // property value: Font.Charset=999 (0..255)".
  auto refuse = [&](const AnsiString& why) {
    throw EPropertyError("Invalid property value: " + (path.empty() ? Name : AnsiString(path)) + "=" + IntToStr(value) +
                         " (" + why + ")");
  };
  if (Kind == pkEnumeration && EnumType) {
    // Any true value is True; any other ordinal beyond the enumeration's
    // names would be stored into a C++ enumeration that cannot hold it.
    static const TEnumType* const boolean = &BooleanType();
    // Compared by address, so another TEnumType that also lists False and True is checked as an
    // ordinary enumeration. For Boolean, 5 is stored as 1 rather than refused.
    if (EnumType == boolean)
      value = value != 0;
    else if (value < 0 || static_cast<unsigned long long>(value) >= EnumType->Names.size())
      refuse(EnumType->Name + " has " + IntToStr(static_cast<long long>(EnumType->Names.size())) + " values");
  } else if (!Holds(value)) {
    // Cut to the type it would name another value (999 as a byte is 231).
    refuse(IntToStr(MinValue) + ".." + IntToStr(MaxValue));
  }
  setOrd_(object, value);
}

long double TPropInfo::GetFloat(const TObject& object) const {
  // A float read falls back to the ordinal getter, so integer properties can be read as numbers;
  // writing has no such fallback.
  if (getFloat_) return getFloat_(object);
  if (getOrd_) return static_cast<long double>(getOrd_(object));
  // KindError is [[noreturn]], so no return statement is needed after it.
  KindError(*this, "read as a number");
}

void TPropInfo::SetFloat(TObject& object, long double value) const {
  if (!setFloat_) KindError(*this, "written as a number");
  setFloat_(object, value);
}

AnsiString TPropInfo::GetStr(const TObject& object) const {
  if (getStr_) return getStr_(object);
  // A property with only a wide getter can still be read as narrow text, through WideToAnsi.
  if (getWStr_) return WideToAnsi(getWStr_(object));
  KindError(*this, "read as text");
}

void TPropInfo::SetStr(TObject& object, const AnsiString& value) const {
  // When both setters are bound, the narrow one is used.
  if (setStr_) return setStr_(object, value);
  if (setWStr_) return setWStr_(object, AnsiToWide(value));
  KindError(*this, "written as text");
}

WideString TPropInfo::GetWideStr(const TObject& object) const {
  if (getWStr_) return getWStr_(object);
  if (getStr_) return AnsiToWide(getStr_(object));
  KindError(*this, "read as text");
}

void TPropInfo::SetWideStr(TObject& object, const WideString& value) const {
  if (setWStr_) return setWStr_(object, value);
  if (setStr_) return setStr_(object, WideToAnsi(value));
  KindError(*this, "written as text");
}

Variant TPropInfo::GetVariant(const TObject& object) const {
  if (!getVar_) KindError(*this, "read as a variant");
  return getVar_(object);
}

void TPropInfo::SetVariant(TObject& object, const Variant& value) const {
  if (!setVar_) KindError(*this, "written as a variant");
  setVar_(object, value);
}

TObject* TPropInfo::GetObject(const TObject& object) const {
  if (!getObj_) KindError(*this, "read as an object");
  return getObj_(object);
}

void TPropInfo::SetObject(TObject& object, TObject* value) const {
  if (!setObj_) KindError(*this, "written as an object");
  setObj_(object, value);
}

Variant TPropInfo::GetValue(const TObject& object) const {
  switch (Kind) {
    case pkEnumeration:
      // Boolean is recognised by address and returned as a Variant boolean; other enumerations
      // return their ordinal.
      if (EnumType == &BooleanType()) return Variant(GetOrd(object) != 0);
      return Variant(static_cast<int>(GetOrd(object)));
    case pkInteger:
    case pkChar:
    case pkWideChar:
    case pkSet: return Variant(static_cast<int>(GetOrd(object)));
    // Int64 has its own case so the value keeps 64 bits; the ordinals above go through int.
    case pkInt64: return Variant(static_cast<std::int64_t>(GetOrd(object)));
    case pkFloat: return Variant::FromExtended(GetFloat(object));
    case pkString: return Variant(GetStr(object));
    case pkWideString: return Variant(GetWideStr(object));
    case pkVariant: return GetVariant(object);
    case pkEvent: return Variant::Null();
    // Object kinds become the integer handle from ObjectHandles, so callers receive a number, not
    // a pointer.
    default: return Variant(ObjectHandles::HandleOf<TObject>(GetObject(object)));
  }
}

void TPropInfo::SetValue(TObject& object, const Variant& value) const {
  switch (Kind) {
    case pkEnumeration:
      // A string is taken as a value name and turned into its index by ValueOf. An unknown name
      // raises before any setter runs.
      if (value.IsString() && EnumType) {
        const int v = EnumType->ValueOf(value.AsString());
        if (v < 0) throw EPropertyError("Invalid property value");
        return SetOrd(object, v);
      }
      // Any other value is taken as a number and meets SetOrd's range checks.
      return SetOrd(object, value.AsInt64());
    case pkInteger:
    case pkChar:
    case pkWideChar:
    case pkSet:
    case pkInt64: return SetOrd(object, value.AsInt64());
    case pkFloat: return SetFloat(object, value.AsExtended());
    case pkString: return SetStr(object, value.AsString());
    case pkWideString: return SetWideStr(object, value.AsWideString());
    case pkVariant: return SetVariant(object, value);
    // Event properties carry no value; assignments to them are ignored.
    case pkEvent: return;
    // The reverse of GetValue: the Variant holds a handle, and Resolve turns it back into an
    // object.
    default: return SetObject(object, ObjectHandles::Resolve<TObject>(static_cast<std::int32_t>(value.AsInt64())));
  }
}

// ---------------------------------------------------------------- TClassInfo

TClassInfo::TClassInfo(AnsiString name, const TClassInfo* parent) : name_(std::move(name)), parent_(parent) {
  // The parent's list and map are copied, not shared, so later publishing changes only this class.
  // The copied pointers and key views still refer to the parent's TPropInfo objects, so the
  // parent's info must outlive this one.
  if (parent_) {
    all_ = parent_->all_;
    byName_ = parent_->byName_;
  }
}

std::size_t TClassInfo::FoldedHash::operator()(std::string_view name) const noexcept {
  // FNV-1a over the bytes, with ASCII a–z folded to upper case, so any two names SameFolded calls
  // equal hash alike.
  std::size_t h = 14695981039346656037ull;
  for (const char c : name) {
    const unsigned char folded =
        (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : static_cast<unsigned char>(c);
    h = (h ^ folded) * 1099511628211ull;
  }
  return h;
}

namespace {
// SameText's comparison, kept here so that the lookups below inline it.
bool SameFolded(std::string_view a, std::string_view b) noexcept {
  // Only ASCII a–z is folded; any other byte, such as one of 128 or above, must match exactly.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i], y = b[i];
    if (x == y) continue;
    const char fx = (x >= 'a' && x <= 'z') ? static_cast<char>(x - 0x20) : x;
    const char fy = (y >= 'a' && y <= 'z') ? static_cast<char>(y - 0x20) : y;
    if (fx != fy) return false;
  }
  return true;
}
}  // namespace

bool TClassInfo::FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return SameFolded(a, b);
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  // Walks the parent chain by address, starting with the class itself.
  for (const TClassInfo* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

bool TClassInfo::InheritsFrom(std::string_view className) const {
  for (const TClassInfo* c = this; c; c = c->parent_)
    if (SameFolded(c->name_, className)) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  // One hash lookup; because keys are folded, "visible" finds Visible.
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

TObject* TClassInfo::Create(TComponent* owner) const {
  // A class built without Creatable or Factory has no factory and raises here.
  if (!factory_) throw EClassNotFound("Class " + name_ + " cannot be created");
  return factory_(owner);
}

void TClassInfo::Publish(std::unique_ptr<TPropInfo> prop) {
  // A property published again by a descendant keeps its first place.
  bool replaced = false;
  // Suppose a parent lists Left, Top and a child publishes Left again. all_ stays Left, Top, with
  // the first slot now pointing at the child's TPropInfo.
  for (auto& slot : all_)
    if (SameText(slot->Name, prop->Name)) {
      slot = prop.get();
      replaced = true;
      break;
    }
  if (!replaced) all_.push_back(prop.get());
  // The key views the name held by the newest property of that name.
  byName_.erase(prop->Name);
  // emplace never overwrites an existing key, hence the erase first. The erase also drops the old
  // key, which viewed the earlier property's name.
  byName_.emplace(prop->Name, prop.get());
  // own_ keeps the property alive; moving the unique_ptr leaves the TPropInfo where it is, so the
  // pointers stored above stay valid.
  own_.push_back(std::move(prop));
}

// ---------------------------------------------------------------- dotted access

const TPropInfo* FindPropPath(TObject& object, std::string_view path, TObject*& target) {
  TObject* current = &object;
  while (true) {
    // With no dot, dot is npos and substr takes the whole rest as the last part.
    const std::size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    const TPropInfo* p = current->ClassType().FindProperty(part);
    if (!p) return nullptr;
    if (dot == std::string_view::npos) {
      target = current;
      return p;
    }
    // A middle part must be an object-kind property with a non-null value; otherwise the lookup
    // answers nullptr rather than raising.
    if (!IsObjectKind(p->Kind)) return nullptr;
    TObject* next = p->GetObject(*current);
    if (!next) return nullptr;
    current = next;
    // For "Frame.LeftLine.Color", the walk reaches Frame's object, then LeftLine's, looks up Color
    // there, and sets target to the LeftLine object.
    path.remove_prefix(dot + 1);
  }
}

namespace {
const TPropInfo& RequireProp(TObject& object, std::string_view path, TObject*& target) {
  const TPropInfo* p = FindPropPath(object, path, target);
  if (!p) throw EPropertyError("Unknown property: " + AnsiString(path));
  return *p;
}
}  // namespace

Variant GetPropValue(TObject& object, std::string_view path) {
  TObject* target = nullptr;
  const TPropInfo& p = RequireProp(object, path, target);
  return p.GetValue(*target);
}

void SetPropValue(TObject& object, std::string_view path, const Variant& value) {
  TObject* target = nullptr;
  const TPropInfo& p = RequireProp(object, path, target);
  p.SetValue(*target, value);
}

AnsiString GetPropText(TObject& object, std::string_view path) {
  TObject* target = nullptr;
  const TPropInfo& p = RequireProp(object, path, target);
  switch (p.Kind) {
    // An enumeration without a type prints its ordinal.
    case pkEnumeration: return p.EnumType ? p.EnumType->NameOf(p.GetOrd(*target)) : IntToStr(p.GetOrd(*target));
    case pkFloat: return FloatToStr(p.GetFloat(*target));
    case pkString:
    case pkWideString: return p.GetStr(*target);
    case pkVariant: return p.GetVariant(*target).AsString();
    case pkComponent: {
      // A component reference is written as the component's Name; nil or a non-component gives
      // empty text.
      auto* c = dynamic_cast<TComponent*>(p.GetObject(*target));
      return c ? c->Name() : AnsiString();
    }
    case pkStrings: {
      auto* s = dynamic_cast<TStrings*>(p.GetObject(*target));
      return s ? s->Text() : AnsiString();
    }
    case pkWideStrings:
    case pkPersistent:
    // These kinds give empty text.
    case pkEvent: return AnsiString();
    // The remaining ordinals (integers, chars, Int64, sets) print in decimal; a set's mask is not
    // turned into names.
    default: return IntToStr(p.GetOrd(*target));
  }
}

// ---------------------------------------------------------------- the roots

const TClassInfo& TObject::StaticClass() {
  // The root: with no parent, every InheritsFrom walk ends here.
  static const TClassInfo info = TClassBuilder<TObject>("TObject", nullptr).Build();
  return info;
}

bool TObject::InheritsFrom(const TClassInfo& cls) const { return ClassType().InheritsFrom(cls); }

namespace {
// Out of StaticClass, which casts ask for every object: inlined, the
// building made each call save and restore registers.
[[gnu::noinline]] TClassInfo BuildPersistentClass() {
  return TClassBuilder<TPersistent>("TPersistent", &TObject::StaticClass()).Build();
}
}  // namespace

const TClassInfo& TPersistent::StaticClass() {
  // Its parent is TObject's static info, so TObject's info is built first.
  static const TClassInfo info = BuildPersistentClass();
  return info;
}

// Defines nothing extra at this level.
void TPersistent::DefineProperties(TFiler&) {}

}  // namespace rtl
