/*
 * Writes report objects as XML attribute text and reads that text back into objects. ObjToXML
 * walks each stored, readable property of the object's reflected class and appends prefix, name
 * and value, skipping values equal to the ancestor's or the default; sub-objects recurse with a
 * dotted prefix, and memo text and defined (PropData) data come last. FillItem and
 * WriteRootComponent turn a component tree into XML items without recursion. ReadRootComponent and
 * ReadComponentStr create or reuse objects and apply each attribute through ApplyAttribute;
 * component references are queued as fixups and resolved by FixupReferences only after every
 * object exists. After that the loading flags are cleared and Loaded is called on each object that
 * is not a report.
 */
#include "report/vuzXMLSerializer.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/textcase.h"
#include "report/codec/vuzZLib.h"
#include "report/res/vuzRes.h"
#include "report/text/vuzUnicodeUtils.h"
#include "report/vuzFastCast.h"
#include "report/vuzUtils.h"

using rtl::operator""_cp;

namespace report {

namespace {

// The object as a report object, nil when it is none. The reflected class
// answers (a walk up a few class infos): a class's reflected ancestry
// follows its C++ one, which a test holds every registered class to, and a
// dynamic_cast compares type names all along a deep class chain.
TfrxComponent* AsComponent(rtl::TPersistent* object) {
  if (!object) return nullptr;
  // The static_cast holds because the reflected ancestry follows the C++ one.
  if (object->ClassType().InheritsFrom(TfrxComponent::StaticClass())) return static_cast<TfrxComponent*>(object);
  return nullptr;
}

// The same for a persistent object (a property's sub-object).
rtl::TPersistent* AsPersistent(rtl::TObject* object) {
  if (!object) return nullptr;
  if (object->ClassType().InheritsFrom(rtl::TPersistent::StaticClass())) return static_cast<rtl::TPersistent*>(object);
  return nullptr;
}

// Marks an object (and its ancestor) as being written while its text is built.
class WritingScope {
 public:
  // Either object may be nil or not a report component; only report components are flagged. The
  // destructor clears the flags, so they are cleared again also when writing throws.
  // vuzWriteCollection reads this flag through IsWriting.
  WritingScope(rtl::TPersistent* a, rtl::TPersistent* b) : a_(AsComponent(a)), b_(AsComponent(b)) {
    if (a_) a_->SetIsWriting(true);
    if (b_) b_->SetIsWriting(true);
  }
  ~WritingScope() {
    if (a_) a_->SetIsWriting(false);
    if (b_) b_->SetIsWriting(false);
  }

 private:
  TfrxComponent* a_;
  TfrxComponent* b_;
};

AnsiString WithoutLastLineBreak(AnsiString text) { return vuzWithoutLastLineBreak(std::move(text)); }

}  // namespace

// A class's property by name. The class keeps its own index by name now, so
// this is its lookup (kept as the serializer's one entry point for names).
const rtl::TPropInfo* vuzCachedProperty(const rtl::TClassInfo& cls, std::string_view name) {
  // Returns whatever the class's own FindProperty answers for that name.
  return cls.FindProperty(name);
}

TWideStrings* vuzMemoLinesOf(TfrxComponent* c) {
  // Only custom memo views can have lines; any other object, or nil, gives nil.
  if (!c || !c->IsKind(TfrxComponent::ckCustomMemoView)) return nullptr;
  // Asked for every object read; pages hold text objects of one class.
  thread_local const rtl::TClassInfo* lastClass = nullptr;
  thread_local const rtl::TPropInfo* lastMemo = nullptr;
  const rtl::TClassInfo& cls = c->ClassType();
  // The cache is keyed by the class info's address. A class without a Memo property caches nil, so
  // it is not looked up again either; a run of text objects of one class looks "Memo" up once.
  if (&cls != lastClass) {
    lastMemo = vuzCachedProperty(cls, "Memo");
    lastClass = &cls;
  }
  const rtl::TPropInfo* p = lastMemo;
  // A Memo property of any kind other than wide strings counts as no lines.
  if (!p || p->Kind != rtl::pkWideStrings) return nullptr;
  return vuzFastCast<TWideStrings>(p->GetObject(*c));
}

AnsiString vuzWithoutLastLineBreak(AnsiString text) {
  // Only one trailing CRLF goes: "a\r\n\r\n" becomes "a\r\n", and a lone "\n" stays.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

namespace {

const rtl::TPropInfo* FindProperty(const rtl::TClassInfo& cls, std::string_view name) {
  return vuzCachedProperty(cls, name);
}

// A stored text of ASCII characters and no references (a table cell's
// number or date) is its own UTF-16 text, widened as it stands.
bool SetPlainText(TWideStrings& lines, std::string_view value) {
  // Returning false sends the caller to the full decoding. That happens for texts over 256
  // characters, for any byte of 0x80 or more, and for '&', which starts an XML escape. "12.5" is
  // widened one character at a time.
  constexpr std::size_t kMax = 256;
  if (value.size() > kMax) return false;
  char16_t wide[kMax];
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80 || c == '&') return false;
    wide[i] = c;
  }
  lines.SetTextStr(std::u16string_view(wide, value.size()));
  return true;
}

bool IsReportObject(TfrxComponent* c) { return c && c->IsKind(TfrxComponent::ckReport); }

TWideStrings* MemoLinesOf(TfrxComponent* c) { return vuzMemoLinesOf(c); }

TWideStrings* MemoLines(rtl::TPersistent* object) { return MemoLinesOf(AsComponent(object)); }

// The value goes in as it stands; the caller must have escaped it.
AnsiString Attribute(const AnsiString& name, const AnsiString& value) { return " " + name + "=\"" + value + "\""; }

}  // namespace

// FloatToStr's text: whole values of at most 15 digits are written as the
// integer itself (the general form keeps 15 digits), which most sizes and
// positions of a template are, without the general conversion.
AnsiString detail::vuzStoredFloatText(long double v) {
  // 120.0 gives "120". Fractions, values of 1e15 or more and infinities go to FloatToStr; a NaN
  // fails the equality and goes there too.
  if (v == std::trunc(v) && std::fabs(v) < 1e15L) return std::to_string(static_cast<long long>(v));
  return rtl::FloatToStr(v);
}

TfrxXMLSerializer::TfrxXMLSerializer(rtl::TStream* stream) : stream_(stream) {
  // Sorted with duplicates ignored: each distinct message is kept once, in sorted order rather
  // than in the order it occurred.
  errors_.SetSorted(true);
  errors_.Duplicates = rtl::dupIgnore;
}

TfrxXMLSerializer::~TfrxXMLSerializer() = default;

void TfrxXMLSerializer::AddError(const AnsiString& text) { errors_.Add(text); }

// ---------------------------------------------------------------- writing

void TfrxXMLSerializer::WriteDefinedData(rtl::TPersistent* object, rtl::TPersistent* ancestor,
                                         rtl::TMemoryStream& out) {
  rtl::TWriter writer(out);
  // The owner and the ancestor are handed to the writer, so the written data is relative to them.
  writer.Root = owner_;
  writer.Ancestor = ancestor;
  writer.WriteDefinedProperties(*object);
}

// Gives empty text when the object writes no defined data, or when its bytes have the same CRC32
// as the ancestor's own data written with no ancestor; otherwise the stream's bytes as text.
AnsiString TfrxXMLSerializer::DefinedData(rtl::TPersistent* object, rtl::TPersistent* ancestor) {
  rtl::TMemoryStream own;
  WriteDefinedData(object, ancestor, own);
  if (own.Size() == 0) return AnsiString();
  if (ancestor) {
    rtl::TMemoryStream theirs;
    WriteDefinedData(ancestor, nullptr, theirs);
    if (vuzStreamCRC32(own) == vuzStreamCRC32(theirs)) return AnsiString();
  }
  return vuzStreamToString(own);
}

AnsiString TfrxXMLSerializer::ObjToXML(rtl::TPersistent* object, const AnsiString& prefix, rtl::TPersistent* ancestor) {
  if (!object) return AnsiString();
  // An ancestor is asked for only when none was given, and only for TComponent objects.
  if (!ancestor && OnGetAncestor)
    if (auto* c = dynamic_cast<rtl::TComponent*>(object)) ancestor = OnGetAncestor(*c);
  // The ancestor is kept only when the object's class is its class or inherits from it.
  if (ancestor && &ancestor->ClassType() != &object->ClassType() &&
      !object->ClassType().InheritsFrom(ancestor->ClassType()))
    ancestor = nullptr;  // an ancestor of another kind answers nothing
  WritingScope writing(object, ancestor);
  // With SerializeDefaultValues set, values equal to the ancestor's or the default are written as
  // well.
  const bool all = SerializeDefaultValues;
  AnsiString s;
  s.reserve(256);
  // Each attribute goes straight onto the text: a template has some twenty
  // per object, and building each in pieces first cost more than the rest.
  const rtl::TPropInfo* p = nullptr;
  // p is captured by reference and set before each call; the recursive call for sub-objects has
  // its own p.
  auto attribute = [&](std::string_view suffix, const AnsiString& value) {
    s += ' ';
    s += prefix;
    s += p->Name;
    s += suffix;
    s += "=\"";
    s += value;
    s += '"';
  };
  auto emit = [&](const AnsiString& value) {
    // Empty values are never written through emit.
    if (!value.empty()) attribute({}, value);
  };

  for (const rtl::TPropInfo* property : object->ClassType().Properties()) {
    p = property;
    if (!p->IsStored(*object) || !p->HasGetter()) continue;
    switch (p->Kind) {
      case rtl::pkEnumeration:
      case rtl::pkInteger:
      case rtl::pkChar:
      case rtl::pkWideChar:
      case rtl::pkInt64:
      case rtl::pkSet: {
        const long long v = p->GetOrd(*object);
        // With an ancestor, the value is compared with the ancestor's. Without one, only a
        // declared default counts: an Integer of 0 with default 0 is skipped, while one with no
        // default is written. Enumerations are written by name when their type is known.
        const bool same = ancestor ? v == p->GetOrd(*ancestor) : p->HasDefault && v == p->Default;
        if (same && !all) break;
        emit(p->Kind == rtl::pkEnumeration && p->EnumType ? p->EnumType->NameOf(v) : rtl::IntToStr(v));
        break;
      }
      case rtl::pkFloat: {
        const long double v = p->GetFloat(*object);
        // Floats are compared only with an ancestor, within 0.000001: 10.0000005 against 10 is
        // skipped. Without an ancestor a float is always written, defaults included.
        if (ancestor && !all && std::fabs(v - p->GetFloat(*ancestor)) <= 0.000001L) break;
        emit(detail::vuzStoredFloatText(v));
        break;
      }
      case rtl::pkString:
      case rtl::pkWideString: {
        const AnsiString v = p->GetStr(*object);
        // Without an ancestor, only empty text counts as unchanged.
        if (!all && (ancestor ? v == p->GetStr(*ancestor) : v.empty())) break;
        emit(vuzStrToXML(v));
        break;
      }
      case rtl::pkVariant: {
        const rtl::Variant v = p->GetVariant(*object);
        // Null and Empty both become empty text. Against an ancestor, a value counts as unchanged
        // only when both the texts and the nullness match.
        const AnsiString text = v.IsNull() || v.IsEmpty() ? AnsiString() : v.AsString();
        if (ancestor && !all) {
          const rtl::Variant a = p->GetVariant(*ancestor);
          const AnsiString theirs = a.IsNull() || a.IsEmpty() ? AnsiString() : a.AsString();
          if (text == theirs && v.IsNull() == a.IsNull()) break;
        }
        emit(vuzStrToXML(text));
        break;
      }
      case rtl::pkComponent: {
        auto* v = dynamic_cast<rtl::TComponent*>(p->GetObject(*object));
        if (ancestor) {
          auto* a = dynamic_cast<rtl::TComponent*>(p->GetObject(*ancestor));
          // References with the same name, compared case-insensitively, or both nil, count as
          // unchanged. A reference that is nil while the ancestor has one is written as "nil",
          // which FixupReferences reads to clear it.
          if (!all && ((!v && !a) || (v && a && rtl::AnsiSameText(v->Name(), a->Name())))) break;
          if (!v && a) {
            emit("nil");
            break;
          }
        }
        if (!v) break;
        // Any other reference is written as a full name relative to owner_.
        emit(vuzGetFullName(owner_, v));
        break;
      }
      case rtl::pkStrings: {
        auto* v = dynamic_cast<rtl::TStrings*>(p->GetObject(*object));
        if (!v) break;
        // The trailing CRLF is dropped for writing, but the ancestor is compared on the full text.
        const AnsiString text = WithoutLastLineBreak(v->Text());
        if (ancestor && !all)
          if (auto* a = dynamic_cast<rtl::TStrings*>(p->GetObject(*ancestor)); a && a->Text() == v->Text()) break;
        attribute(".Text", vuzStrToXML(text));  // an empty list still writes its empty text
        break;
      }
      case rtl::pkPersistent: {
        auto* v = dynamic_cast<rtl::TPersistent*>(p->GetObject(*object));
        if (!v) break;
        rtl::TPersistent* a = ancestor ? dynamic_cast<rtl::TPersistent*>(p->GetObject(*ancestor)) : nullptr;
        // With property Font and prefix "", the sub-object's attributes come out as "Font.Name"
        // and so on, against the ancestor's Font.
        s += ObjToXML(v, prefix + p->Name + ".", a);
        break;
      }
      default:  // wide string lists, events
        break;
    }
  }

  // The memo text is converted to UTF-8, escaped and written under "Text". It is skipped when the
  // ancestor's memo text is the same.
  if (TWideStrings* lines = MemoLines(object)) {
    TWideStrings* theirs = MemoLines(ancestor);
    if (!theirs || theirs->GetTextStr() != lines->GetTextStr()) {
      // A text may be large: each form is made in place of the one before.
      const AnsiString escaped = vuzUtf8ToXML(WithoutLastLineBreak(rtl::WideToUtf8(lines->GetTextStr())));
      // With room for what follows: a class name before, PropData after.
      s.reserve(s.size() + prefix.size() + escaped.size() + 256);
      s += ' ';
      s += prefix;
      s += "Text=\"";
      s += escaped;
      s += '"';
    }
  }

  const AnsiString data = DefinedData(object, ancestor);
  // Defined data is always the object's last attribute.
  if (!data.empty()) s += Attribute(prefix + "PropData", data);
  return s;
}

// The root item gets its class name and attributes with no Name attribute. Every other item starts
// with a Name attribute, and takes "inherited" in place of its class name when the object is
// ancestor-marked and saveRealClass is off.
void TfrxXMLSerializer::FillItem(TfrxComponent* object, TfrxXMLItem* item, bool saveChildren, bool saveRealClass,
                                 bool isRoot) {
  // Without recursion: the tree may be as deep as a file made it.
  struct Work {
    TfrxComponent* object;
    TfrxXMLItem* item;
    bool isRoot;
  };
  std::vector<Work> stack{{object, item, isRoot}};
  while (!stack.empty()) {
    Work w = stack.back();
    stack.pop_back();
    if (w.isRoot) {
      w.item->Name = w.object->ClassName();
      w.item->Prop = ObjToXML(w.object);
    } else {
      w.item->Name = w.object->GetIsAncestor() && !saveRealClass ? AnsiString("inherited") : w.object->ClassName();
      w.item->Prop = Attribute("Name", w.object->Name()) + ObjToXML(w.object);
    }
    if (!saveChildren) continue;
    const auto& children = w.object->Objects();
    std::vector<Work> next;
    // Child items are added to the parent's item here, in Objects order, so the XML keeps that
    // order whatever order the work runs in. They are pushed in reverse so they are also filled in
    // that order.
    for (TfrxComponent* child : children) next.push_back({child, w.item->Add(), false});
    stack.insert(stack.end(), next.rbegin(), next.rend());
  }
}

void TfrxXMLSerializer::WriteRootComponent(TfrxComponent* root, bool saveChildren, TfrxXMLItem* item,
                                           bool saveRealClass) {
  // owner_ is set only when none was set, so a later root keeps the first owner.
  if (!owner_) owner_ = root;
  // A given item is filled in place, and nothing goes to the stream.
  if (item) {
    FillItem(root, item, saveChildren, saveRealClass, true);
    return;
  }
  TfrxXMLDocument doc;
  doc.AutoIndent = true;
  FillItem(root, doc.Root(), saveChildren, saveRealClass, true);
  // With no stream, the document is built and then dropped.
  if (stream_) doc.SaveToStream(*stream_);
}

// Attributes start with a blank, so "ClassName" before " Left=..." forms "ClassName Left=...".
AnsiString TfrxXMLSerializer::WriteComponentStr(TfrxComponent* object) {
  // The class name goes before the attributes in place when they left room
  // for it: a large text's string is then neither copied nor grown to twice
  // its length.
  AnsiString s = ObjToXML(object);
  const AnsiString name = object->ClassName();
  // The inserted name fits into the room that ObjToXML reserved (256 spare after a memo text), so
  // the string is not reallocated.
  if (s.capacity() - s.size() >= name.size()) {
    s.insert(0, name);
    return s;
  }
  AnsiString joined;
  joined.reserve(name.size() + s.size());
  joined += name;
  joined += s;
  return joined;
}

void TfrxXMLSerializer::WriteComponent(TfrxComponent* object) {
  // Wrapped as a self-closing element; with no stream nothing is written.
  const AnsiString s = "<" + WriteComponentStr(object) + "/>";
  if (stream_) stream_->WriteBuffer(s.data(), static_cast<std::int64_t>(s.size()));
}

// ---------------------------------------------------------------- reading

AnsiString TfrxXMLSerializer::DecodeString(const AnsiString& escaped) const {
  // A character 1251 lacks is held with kept bytes, never as "?".
  return OldFormat ? vuzXMLToStr(escaped) : rtl::FromNativeText(vuzXMLToUtf8(escaped));
}

void TfrxXMLSerializer::ReadPropData(rtl::TPersistent* object, const AnsiString& hex) {
  // The stream is emptied first, so nothing of a longer earlier value is read
  // again.
  readerStream_.SetSize(0);
  vuzStringToStream(hex, readerStream_);
  ReadPropStream(object);
}

// Takes raw bytes rather than encoded text.
void TfrxXMLSerializer::ReadPropBytes(rtl::TPersistent* object, const AnsiString& bytes) {
  readerStream_.SetSize(0);
  readerStream_.SetPosition(0);
  readerStream_.WriteString(bytes);
  ReadPropStream(object);
}

void TfrxXMLSerializer::ReadPropStream(rtl::TPersistent* object) {
  // The position is reset so the reader starts at the data's first byte.
  readerStream_.SetPosition(0);
  rtl::TReader reader(readerStream_);
  reader.Root = owner_;
  try {
    // Properties read before a failing record keep their values.
    reader.ReadProperties(*object);
  } catch (const std::exception&) {
    // The first bad record ends the property data without a message.
  }
  // References the reader collected become fixups only when the object's class has a property of
  // that name; the others are dropped.
  for (const auto& ref : reader.References)
    if (const rtl::TPropInfo* p = FindProperty(ref.object->ClassType(), ref.property))
      AddFixup(ref.object, p, ref.name);
}

void TfrxXMLSerializer::ApplyProperty(rtl::TPersistent* object, const rtl::TPropInfo& p, std::string_view name,
                                      const AnsiString& value) {
  // A property without a setter is ignored silently.
  if (!p.HasSetter()) return;
  switch (p.Kind) {
    case rtl::pkEnumeration: {
      std::int64_t ordinal = 0;
      // Numeric text is taken as the ordinal itself: "2" sets ordinal 2 without a name lookup.
      if (rtl::TryStrToInt64(value, ordinal)) return p.SetOrd(*object, ordinal, name);
      const int v = p.EnumType ? p.EnumType->ValueOf(value) : -1;
      // An unknown name would store an ordinal no enumeration holds: refuse it
      // and keep the value.
      if (v < 0)
        throw rtl::EPropertyError("Недопустимое значение свойства: "_cp + AnsiString(name) + "=\"" + value + "\"");
      return p.SetOrd(*object, v, name);
    }
    case rtl::pkFloat: return p.SetFloat(*object, vuzStrToFloat(value));
    case rtl::pkString: return p.SetStr(*object, DecodeString(value));
    case rtl::pkWideString:
      return p.SetWideStr(*object,
                          OldFormat ? rtl::AnsiToWide(vuzXMLToStr(value)) : rtl::Utf8ToWide(vuzXMLToUtf8(value)));
    // A reference waits as a fixup until every object has been read.
    case rtl::pkComponent: return AddFixup(object, &p, value);
    case rtl::pkVariant: return p.SetVariant(*object, rtl::Variant(DecodeString(value)));
    case rtl::pkInteger:
    case rtl::pkChar:
    case rtl::pkWideChar:
    case rtl::pkSet: return p.SetOrd(*object, rtl::StrToInt(value), name);
    case rtl::pkInt64: return p.SetOrd(*object, rtl::StrToInt64(value), name);
    default:  // objects and events take no attribute value
      return;
  }
}

void TfrxXMLSerializer::ApplyAttribute(rtl::TPersistent* object, const AnsiString& name, const AnsiString& value) {
  // Works out the object's traits on each call; XMLToObj works them out once per object.
  ApplyAttribute(object, ObjectTraits::Of(object), name, value);
}

TfrxXMLSerializer::ObjectTraits TfrxXMLSerializer::ObjectTraits::Of(rtl::TPersistent* object) {
  ObjectTraits t;
  t.component = AsComponent(object);
  t.report = IsReportObject(t.component);
  t.lines = MemoLinesOf(t.component);
  return t;
}

void TfrxXMLSerializer::ApplyAttribute(rtl::TPersistent* object, const ObjectTraits& traits, std::string_view name,
                                       std::string_view value) {
  // "Font.Color" walks to the Font sub-object, then sets its Color. A part that names no object
  // property, or an object that is nil, drops the whole attribute without an error.
  rtl::TPersistent* target = object;
  std::string_view rest = name;
  const bool dotted = rest.find('.') != std::string_view::npos;
  for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
    const rtl::TPropInfo* p = FindProperty(target->ClassType(), rest.substr(0, dot));
    if (!p || !rtl::IsObjectKind(p->Kind)) return;  // a part that names no object: ignored
    target = AsPersistent(p->GetObject(*target));
    if (!target) return;
    rest.remove_prefix(dot + 1);
  }
  const std::string_view last = rest;

  // Undotted names apply to the object itself, whose kind was found once.
  if (!dotted && last.size() == 1) {
    // Short undotted names: l, t, w and h set a component's position and size, and do nothing on
    // any other object. u and x set the memo text: u as escaped UTF-8, x through vuzXMLToStr
    // widened from ANSI text.
    TfrxComponent* c = traits.component;
    switch (last[0]) {
      case 'l':
        if (c) c->SetLeft(vuzStrToFloat(AnsiString(value)));
        return;
      case 't':
        if (c) c->SetTop(vuzStrToFloat(AnsiString(value)));
        return;
      case 'w':
        if (c) c->SetWidth(vuzStrToFloat(AnsiString(value)));
        return;
      case 'h':
        if (c) c->SetHeight(vuzStrToFloat(AnsiString(value)));
        return;
      case 'u':
      case 'x':
        if (TWideStrings* lines = traits.lines) {
          // For u, the plain ASCII path is tried before the full decoding.
          if (last[0] == 'u' && SetPlainText(*lines, value)) return;
          lines->SetTextStr(last[0] == 'u' ? rtl::Utf8ToWide(vuzXMLMemoToUtf8(value))
                                           : rtl::AnsiToWide(vuzXMLToStr(value)));
          return;
        }
        // On an object without memo lines, u and x go on to the ordinary lookup of a property of
        // that name.
        break;
      default: break;
    }
  }
  // A TStrings target gets decoded text, a TWideStrings target widened ANSI text. Otherwise the
  // text goes to the memo lines: the target's own for a dotted name, the cached ones for an
  // undotted name.
  if (last == "Text") {
    if (auto* list = dynamic_cast<rtl::TStrings*>(target)) return list->SetText(DecodeString(AnsiString(value)));
    if (auto* wide = dynamic_cast<TWideStrings*>(target)) return wide->SetTextStr(rtl::AnsiToWide(vuzXMLToStr(value)));
    if (TWideStrings* lines = dotted ? MemoLines(target) : traits.lines)
      return lines->SetTextStr(rtl::Utf8ToWide(vuzXMLMemoToUtf8(value)));
  }
  if (last == "PropData") return ReadPropData(target, AnsiString(value));
  // An undotted Name on a report object is ignored, so reading never renames the report.
  if (!dotted && traits.report && rtl::SameText(last, "Name")) return;
  // Unknown names are ignored. The full dotted name is passed on for error text.
  if (const rtl::TPropInfo* p = FindProperty(target->ClassType(), last))
    ApplyProperty(target, *p, name, AnsiString(value));
}

namespace {

// An undotted attribute that sets a text object's whole text.
bool IsTextAttribute(std::string_view name) { return name == "u" || name == "x" || name == "Text"; }

}  // namespace

void TfrxXMLSerializer::XMLToObj(std::string_view text, rtl::TPersistent* object) { XMLToObj(text, object, false); }

void TfrxXMLSerializer::XMLToObj(std::string_view text, rtl::TPersistent* object, bool skipText) {
  // A nil object does nothing.
  if (!object) return;
  XMLToObj(text, object, ObjectTraits::Of(object), skipText);
}

void TfrxXMLSerializer::XMLToObj(std::string_view text, rtl::TPersistent* object, const ObjectTraits& traits,
                                 bool skipText) {
  detail::ForEachAttribute(text, [&](std::string_view name, std::size_t from, std::size_t to) {
    // skipText leaves out u, x and Text, and only on objects that have memo lines.
    if (skipText && traits.lines && IsTextAttribute(name)) return;
    try {
      // Each attribute is applied on its own, so one failure does not stop the ones after it.
      ApplyAttribute(object, traits, name, text.substr(from, to - from));
    } catch (const std::exception& e) {
      AddError(vuzExceptionText(e));
    }
  });
}

void TfrxXMLSerializer::AddFixup(rtl::TPersistent* object, const rtl::TPropInfo* property, const AnsiString& value) {
  // The value is kept unresolved until FixupReferences runs.
  fixups_.push_back({object, property, value});
}

void TfrxXMLSerializer::ClearFixups() { fixups_.clear(); }

void TfrxXMLSerializer::CopyFixupList(std::vector<TfrxFixupItem>* list) const {
  // Copies are appended; a nil list is ignored.
  if (list) list->insert(list->end(), fixups_.begin(), fixups_.end());
}

void TfrxXMLSerializer::FixupReferences() {
  std::vector<TfrxFixupItem> pending;
  // After the swap the list is empty, so each fixup is tried once and a later call does not repeat
  // it.
  pending.swap(fixups_);
  for (const TfrxFixupItem& f : pending) {
    try {
      // "nil" clears a reference, also one an inherited object brought along.
      if (rtl::SameText(f.Value, "nil")) {
        f.Property->SetObject(*f.Object, nullptr);
        continue;
      }
      // The owner's FindObject is tried first, then vuzFindComponent. A name neither one finds
      // leaves the property unchanged.
      rtl::TComponent* found = owner_ ? owner_->FindObject(f.Value) : nullptr;
      if (!found) found = vuzFindComponent(owner_, f.Value);
      if (found) f.Property->SetObject(*f.Object, found);
    } catch (const std::exception&) {
      // An unresolvable reference stays as it was.
    }
  }
}

void TfrxXMLSerializer::ReadRootComponent(TfrxComponent* root, TfrxXMLItem* item) {
  std::unique_ptr<TfrxXMLDocument> doc;
  // Without an item, the document is read from the stream and OldFormat taken from its version.
  // The document lives until the function returns, since item points into it.
  if (!item) {
    doc = std::make_unique<TfrxXMLDocument>();
    if (stream_) doc->LoadFromStream(*stream_);
    OldFormat = doc->OldVersion();
    item = doc->Root();
  }
  if (!owner_) owner_ = root;
  // The objects whose loading flag was set, finished only after the fixups.
  std::vector<TfrxComponent*> touched;

  struct Work {
    TfrxXMLItem* item;
    TfrxComponent* parent;  // nil for the root item
    int depth;
  };
  // The root item maps to root itself at depth 0. An item deeper than kMaxDepth is skipped with an
  // error, and so is its whole subtree, since its children are never pushed.
  std::vector<Work> stack{{item, nullptr, 0}};
  while (!stack.empty()) {
    const Work w = stack.back();
    stack.pop_back();
    const bool inherited = rtl::SameText(w.item->Name, "inherited");
    TfrxComponent* object = nullptr;
    if (!w.parent) {
      object = root;
    } else {
      if (w.depth > kMaxDepth) {
        AddError("Слишком глубокая вложенность: "_cp + w.item->Name);
        continue;
      }
      // An inherited item names no class, so none is looked up.
      const rtl::TClassEntry* entry = inherited ? nullptr : rtl::GetClass(w.item->Name);
      if (!inherited && !entry) {
        AddError(vuzResources().Get("xrCantFindClass") + " " + w.item->Name);
        continue;
      }
      // An object of that name owned by owner_ is reused instead of being made twice. For an
      // inherited item this is the only way to get an object; objects owned elsewhere are not
      // used.
      const AnsiString name = w.item->GetProp("Name");
      if (!name.empty() && owner_) {
        // An object of that name the owner already holds is reused.
        object = owner_->FindObject(name);
        if (object && object->Owner() != owner_) object = nullptr;
      }
      if (!object && !inherited) {
        // Made with the parent as its owner. The unique_ptr frees it when it turns out not to be a
        // report component.
        std::unique_ptr<rtl::TPersistent> made(entry->create(w.parent));
        object = dynamic_cast<TfrxComponent*>(made.get());
        if (!object) {
          AddError(vuzResources().Get("xrCantFindClass") + " " + w.item->Name);
          continue;
        }
        made.release();  // the parent (through the report) owns it now
      }
      if (!object) continue;  // an inherited item without its object
    }
    // The loading flag is set before any attribute applies. Children are pushed in reverse, so
    // they are read in file order, each after its parent.
    object->SetIsLoading(true);
    XMLToObj(w.item->Prop, object);
    touched.push_back(object);
    for (int i = w.item->Count() - 1; i >= 0; --i) stack.push_back({w.item->Items(i), object, w.depth + 1});
  }

  // Fixups wait for the whole tree, so a reference to an object later in the file still resolves.
  FixupReferences();
  for (TfrxComponent* c : touched) {
    c->SetIsLoading(false);
    if (!c->IsKind(TfrxComponent::ckReport)) c->Loaded();
  }
}

TfrxComponent* TfrxXMLSerializer::ReadComponentStr(rtl::TComponent* owner, std::string_view text, bool dontFixup) {
  return ReadComponentStr(owner, text, {}, dontFixup);
}

TfrxComponent* TfrxXMLSerializer::ReadComponentStr(rtl::TComponent* owner, std::string_view text, std::string_view more,
                                                   bool dontFixup) {
  // Only a report component becomes owner_; any other owner leaves owner_ as it was.
  if (TfrxComponent* fr = AsComponent(owner)) owner_ = fr;
  // Trimmed as the two joined by a blank would be: the first text's leading
  // and the second's trailing control characters and blanks.
  auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blankOrControl(text.front())) text.remove_prefix(1);
  // A blank first part lets the second part stand alone.
  if (text.empty()) {
    text = more;
    more = {};
    while (!text.empty() && blankOrControl(text.front())) text.remove_prefix(1);
  }
  while (!more.empty() && blankOrControl(more.back())) more.remove_suffix(1);
  // The first part's trailing blanks are trimmed only when no second part follows it.
  if (more.empty())
    while (!text.empty() && blankOrControl(text.back())) text.remove_suffix(1);
  if (text.empty()) return nullptr;
  // The class name runs up to the first blank; text with no blank has no attributes.
  const std::size_t blank = text.find(' ');
  const std::string_view className = text.substr(0, blank);
  const std::string_view attributes = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  std::unique_ptr<rtl::TPersistent> made(ClassNamed(className).create(owner));
  TfrxComponent* object = AsComponent(made.get());
  // A class whose instance is no report component is refused; the unique_ptr frees the instance.
  if (!object) throw rtl::EClassNotFound("Класс "_cp + AnsiString(className) + " не найден"_cp);
  made.release();
  object->SetIsLoading(true);
  // Runs on return and on exceptions alike: fixups are resolved, or discarded with dontFixup, the
  // loading flag is cleared, and Loaded is called unless the object is a report.
  rtl::ScopeGuard finish([&] {
    if (dontFixup)
      ClearFixups();
    else
      FixupReferences();
    object->SetIsLoading(false);
    if (!object->IsKind(TfrxComponent::ckReport)) object->Loaded();
  });
  // A text the second part sets replaces the first part's whole: the first
  // one's is not read (a prepared page's text object over its template).
  bool moreSetsText = false;
  // For example, a template's text is not read when the second part carries a "u".
  detail::ForEachAttribute(more, [&](std::string_view name, std::size_t, std::size_t) {
    moreSetsText = moreSetsText || IsTextAttribute(name);
  });
  const ObjectTraits traits = ObjectTraits::Of(object);
  ApplyTemplate(attributes, object, traits, moreSetsText);
  // The second part is applied last, so its values win over the first part's.
  if (!more.empty()) XMLToObj(more, object, traits, false);
  return object;
}

const rtl::TClassEntry& TfrxXMLSerializer::ClassNamed(std::string_view name) {
  // Without templateCache_ each name is looked up directly. With it, a linear search of up to 16
  // remembered classes comes first; classes beyond 16 are still found, just not remembered.
  if (!templateCache_) return rtl::FindClass(name);
  for (const auto& [known, entry] : classes_)
    if (known == name) return *entry;
  const rtl::TClassEntry& entry = rtl::FindClass(name);
  // A page holds a handful of classes; a crafted one cannot grow the list.
  if (classes_.size() < 16) classes_.emplace_back(name, &entry);
  return entry;
}

TfrxComponent* TfrxXMLSerializer::ReadComponent(rtl::TComponent* owner) {
  // With no stream there is nothing to read, and nil is returned.
  if (!stream_) return nullptr;
  TfrxXMLReader reader(*stream_);
  AnsiString name, text;
  reader.ReadItem(name, text);
  // The '/' of a self-closing element is dropped, and the name and attributes are joined by a
  // blank into "Class attrs".
  if (!text.empty() && text.back() == '/') text.pop_back();
  return ReadComponentStr(owner, name + " " + text);
}

void TfrxXMLSerializer::ReadPersistentStr(TfrxComponent* root, rtl::TPersistent* object, const AnsiString& text) {
  // owner_ is set only when unset; the references are resolved at once, after the attributes.
  if (!owner_) owner_ = root;
  XMLToObj(text, object);
  FixupReferences();
}

// ---------------------------------------------------------------- collections

void vuzWriteCollection(rtl::TCollection& collection, rtl::TWriter& writer, TfrxComponent* component) {
  // Plain collection writing, unless the serializer is writing this component, as its IsWriting
  // flag shows.
  if (!component || !component->IsWriting()) {
    writer.WriteCollection(collection);
    return;
  }
  TfrxXMLSerializer serializer(nullptr);
  // Names are resolved relative to the report when there is one.
  serializer.SetOwner(component->GetReport() ? component->GetReport() : component);
  writer.WriteListBegin();
  for (int i = 0; i < collection.Count(); ++i) {
    writer.WriteListBegin();
    const AnsiString text = serializer.ObjToXML(collection.Items(i));
    writer.WriteValue(rtl::vaLString);
    // Each item is a list holding one long string: the vaLString marker, a 4-byte length in host
    // byte order, then the bytes.
    const auto n = static_cast<std::uint32_t>(text.size());
    writer.Stream().WriteBuffer(&n, 4);
    writer.Stream().WriteBuffer(text.data(), n);
    writer.WriteListEnd();
  }
  writer.WriteListEnd();
}

namespace {
// Older streams kept characters above 127 as code 1 followed by the code less 128.
AnsiString DecodeHighCharacters(const AnsiString& s) {
  // "\x01\x41" becomes the single byte 0xC1. A trailing \x01 with nothing after it is kept as it
  // stands.
  AnsiString out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x01' && i + 1 < s.size()) {
      out += static_cast<char>(static_cast<unsigned char>(s[i + 1]) + 128);
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}
}  // namespace

void vuzReadCollection(rtl::TCollection& collection, rtl::TReader& reader, TfrxComponent* component) {
  // A collection in binary form is read the standard way, then string and variant-string
  // properties are decoded.
  if (reader.NextValue() == rtl::vaCollection) {
    reader.ReadCollection(collection);
    for (int i = 0; i < collection.Count(); ++i) {
      rtl::TCollectionItem* item = collection.Items(i);
      for (const rtl::TPropInfo* p : item->ClassType().Properties()) {
        if (!p->HasSetter()) continue;
        if (p->Kind == rtl::pkString || p->Kind == rtl::pkWideString) {
          const AnsiString v = p->GetStr(*item);
          const AnsiString decoded = DecodeHighCharacters(v);
          // A value is set again only when decoding changed it.
          if (decoded != v) p->SetStr(*item, decoded);
        } else if (p->Kind == rtl::pkVariant) {
          const rtl::Variant v = p->GetVariant(*item);
          if (v.IsString()) p->SetVariant(*item, rtl::Variant(DecodeHighCharacters(v.AsString())));
        }
      }
    }
    return;
  }
  TfrxComponent* report = component ? component->GetReport() : nullptr;
  TfrxReportServices* services = component ? component->GetReportServices() : nullptr;
  // The running serializer of the report services is used when there is one, so its fixups join
  // that load. Otherwise a temporary one resolves them after each string.
  TfrxXMLSerializer* loading = services ? services->ActiveSerializer() : nullptr;
  std::unique_ptr<TfrxXMLSerializer> temporary;
  if (!loading) {
    temporary = std::make_unique<TfrxXMLSerializer>(nullptr);
    temporary->SetOwner(report ? report : component);
  }
  collection.Clear();
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    reader.ReadListBegin();
    rtl::TCollectionItem* item = collection.Add();
    // An item's list may hold several strings, each applied in order to the same item.
    while (!reader.EndOfList()) {
      const AnsiString text = reader.ReadString();
      if (loading)
        loading->XMLToObj(text, item);
      else
        temporary->ReadPersistentStr(report ? report : component, item, text);
    }
    reader.ReadListEnd();
  }
  reader.ReadListEnd();
}

}  // namespace report
