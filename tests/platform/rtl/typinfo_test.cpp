/*
 * Tests the reflection layer and the binary property records built on it. Each test class builds
 * its TClassInfo once, in a function-local static inside StaticClass, with TClassBuilder. Each
 * Property, Enum, Set or Event call adds an entry, and a following Default or Stored call modifies
 * the entry just added. Lookups, kinds, dotted paths, Variant get and set, range checks on narrow
 * integers and the class registry all read these tables. The record tests then drive TWriter and
 * TReader over a TMemoryStream, through defined properties and published ones, and then through
 * malformed bytes.
 */
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/components.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/object_handles.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/textcase.h"
#include "tests/support/errors.h"

using namespace rtl;

namespace {

// The enumerators keep their declared order, so taNone, taLeft and taRight are ordinals 0, 1 and
// 2; setting Align to 1 through a Variant therefore gives taLeft.
enum TTestAlign { taNone, taLeft, taRight };
// The type info is a function-local static, so it is built on first use and shared by every
// property and set type that points at it.
const TEnumType& TestAlignType() {
  static const TEnumType t{"TTestAlign", {"taNone", "taLeft", "taRight"}};
  return t;
}
// Builds a set type over the TTestAlign values; the Sides property stores it in an unsigned value,
// and the round-trip test writes 5 and reads 5 back.
const TSetType& TestSidesType() {
  static const TSetType t{"TTestSides", &TestAlignType()};
  return t;
}

// A side line of a frame: its weight and offset are narrower than 32 bits.
class TTestLine : public TPersistent {
  // The macro declares StaticClass, which is defined below and builds this class's property table.
  RTL_CLASS_INFO
 public:
  int Color() const { return color_; }
  void SetColor(int c) { color_ = c; }
  // Weight is 8-bit unsigned and Offset is 16-bit signed, so their properties accept only 0..255
  // and -32768..32767; the narrow-integer test probes both edges.
  std::uint8_t Weight() const { return weight_; }
  void SetWeight(std::uint8_t w) { weight_ = w; }
  std::int16_t Offset() const { return offset_; }
  void SetOffset(std::int16_t o) { offset_ = o; }

 private:
  int color_ = 0;
  std::uint8_t weight_ = 1;
  std::int16_t offset_ = 0;
};

// A frame whose colour setter colours its line too: the reader must keep
// such side effects, so a stored line colour after the frame colour wins.
class TTestFrame : public TPersistent {
  RTL_CLASS_INFO
 public:
  int Color() const { return color_; }
  void SetColor(int c) {
    color_ = c;
    line_.SetColor(c);
  }
  // Returns the embedded line itself, so a path such as Frame.LeftLine.Color writes into this
  // frame's own line and not into a copy; the const_cast only lets the getter stay const.
  TTestLine* LeftLine() const { return const_cast<TTestLine*>(&line_); }
  // Assigning a whole line copies only its colour; the weight and offset of the argument are
  // dropped.
  void SetLeftLine(const TTestLine* l) { line_.SetColor(l->Color()); }

 private:
  int color_ = 0;
  TTestLine line_;
};

class TTestBox : public TComponent {
  RTL_CLASS_INFO
 public:
  using TComponent::TComponent;
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  long double Left() const { return left_; }
  void SetLeft(long double v) { left_ = v; }
  TTestAlign Align() const { return align_; }
  void SetAlign(TTestAlign a) { align_ = a; }
  unsigned Sides() const { return sides_; }
  void SetSides(unsigned s) { sides_ = s; }
  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& c) { caption_ = c; }
  // Like LeftLine, this exposes the box's own frame, so dotted paths and the reader change it in
  // place.
  TTestFrame* Frame() const { return const_cast<TTestFrame*>(&frame_); }
  // Only the colour is taken, through SetColor, so assigning a frame also recolours this box's
  // line.
  void SetFrame(const TTestFrame* f) { frame_.SetColor(f->Color()); }
  TComponent* Link() const { return link_; }
  void SetLink(TComponent* c) { link_ = c; }
  TStringList* Lines() const { return const_cast<TStringList*>(&lines_); }
  // Assign copies the contents of the given list into the box's own list, so the caller keeps
  // ownership of the argument.
  void SetLines(const TStringList* l) { lines_.Assign(l); }
  Variant Value() const { return value_; }
  void SetValue(const Variant& v) { value_ = v; }
  // The stored test for Caption: the caption is written unless it is exactly "skip".
  bool IsCaptionStored() const { return caption_ != "skip"; }

 private:
  bool visible_ = true;
  long double left_ = 0;
  TTestAlign align_ = taNone;
  unsigned sides_ = 0;
  AnsiString caption_;
  TTestFrame frame_;
  // A reference to another component, which this box does not own; the Link property stores and
  // returns this pointer.
  TComponent* link_ = nullptr;
  TStringList lines_;
  Variant value_;
};

// Publishes Visible again and adds its own property: Visible keeps its place.
class TTestBigBox : public TTestBox {
  RTL_CLASS_INFO
 public:
  using TTestBox::TTestBox;
  int Extra() const { return extra_; }
  void SetExtra(int e) { extra_ = e; }

 private:
  int extra_ = 0;
};

}  // namespace

// No Creatable call, so the class is abstract: RegisterClass leaves it out and Create raises
// EClassNotFound. Default(0) applies to Color, the property declared just before it.
const TClassInfo& TTestLine::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestLine>("TTestLine", &TPersistent::StaticClass())
                                     .Property("Color", &TTestLine::Color, &TTestLine::SetColor)
                                     .Default(0)
                                     .Property("Weight", &TTestLine::Weight, &TTestLine::SetWeight)
                                     .Property("Offset", &TTestLine::Offset, &TTestLine::SetOffset)
                                     .Build();
  return info;
}

const TClassInfo& TTestFrame::StaticClass() {
  // Creatable marks the frame as a class the registry may make; its Color default is 0.
  static const TClassInfo info = TClassBuilder<TTestFrame>("TTestFrame", &TPersistent::StaticClass())
                                     .Creatable()
                                     .Property("Color", &TTestFrame::Color, &TTestFrame::SetColor)
                                     .Default(0)
                                     .Property("LeftLine", &TTestFrame::LeftLine, &TTestFrame::SetLeftLine)
                                     .Build();
  return info;
}

const TClassInfo& TTestBox::StaticClass() {
  // Published properties follow the inherited Name and Tag in call order. Enum and Set attach type
  // infos, so text like "taright" maps to an ordinal. Stored binds IsCaptionStored to Caption.
  // Event adds OnClick, which has no getter or setter here.
  static const TClassInfo info = TClassBuilder<TTestBox>("TTestBox", &TComponent::StaticClass())
                                     .Creatable()
                                     .Property("Visible", &TTestBox::Visible, &TTestBox::SetVisible)
                                     .Default(true)
                                     .Property("Left", &TTestBox::Left, &TTestBox::SetLeft)
                                     .Enum("Align", TestAlignType(), &TTestBox::Align, &TTestBox::SetAlign)
                                     .Default(taNone)
                                     .Set("Sides", TestSidesType(), &TTestBox::Sides, &TTestBox::SetSides)
                                     .Default(0)
                                     .Property("Caption", &TTestBox::Caption, &TTestBox::SetCaption)
                                     .Stored(&TTestBox::IsCaptionStored)
                                     .Property("Frame", &TTestBox::Frame, &TTestBox::SetFrame)
                                     .Property("Link", &TTestBox::Link, &TTestBox::SetLink)
                                     .Property("Lines", &TTestBox::Lines, &TTestBox::SetLines)
                                     .Property("Value", &TTestBox::Value, &TTestBox::SetValue)
                                     .Event("OnClick")
                                     .Build();
  return info;
}

const TClassInfo& TTestBigBox::StaticClass() {
  // Extra is declared before "visible", yet the listing keeps visible in the slot its parent gave
  // it and puts Extra last; the lower-case name and Default(false) replace the inherited name and
  // default.
  static const TClassInfo info = TClassBuilder<TTestBigBox>("TTestBigBox", &TTestBox::StaticClass())
                                     .Creatable()
                                     .Property("Extra", &TTestBigBox::Extra, &TTestBigBox::SetExtra)
                                     .Property("visible", &TTestBox::Visible, &TTestBox::SetVisible)
                                     .Default(false)
                                     .Build();
  return info;
}

namespace {

// Collects the published names in listing order, so tests can compare whole listings at once.
std::vector<AnsiString> Names(const TClassInfo& c) {
  std::vector<AnsiString> names;
  for (const TPropInfo* p : c.Properties()) names.push_back(p->Name);
  return names;
}

}  // namespace

// InheritsFrom accepts either a class info or a name, and the name matches without regard to case.
// Reached through a TObject reference, ClassType still gives the most derived class.
TEST(Reflection, ClassesKnowTheirParents) {
  const TClassInfo& big = TTestBigBox::StaticClass();
  EXPECT_EQ(big.Parent(), &TTestBox::StaticClass());
  EXPECT_TRUE(big.InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(big.InheritsFrom("tpersistent"));
  EXPECT_FALSE(TTestBox::StaticClass().InheritsFrom(big));
  EXPECT_FALSE(TStringList::StaticClass().InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(TStringList::StaticClass().InheritsFrom(TStrings::StaticClass()));

  TTestBigBox box;
  const TObject& asObject = box;
  EXPECT_EQ(&asObject.ClassType(), &big);
  EXPECT_TRUE(asObject.InheritsFrom(TTestBox::StaticClass()));
  EXPECT_EQ(box.ClassName(), big.Name());
}

TEST(Reflection, PropertiesListBaseClassesFirstAndKeepTheFirstPlaceOfARepublishedOne) {
  EXPECT_EQ(Names(TTestBox::StaticClass()),
            (std::vector<AnsiString>{"Name", "Tag", "Visible", "Left", "Align", "Sides", "Caption", "Frame", "Link",
                                     "Lines", "Value", "OnClick"}));
  EXPECT_EQ(Names(TTestBigBox::StaticClass()),
            (std::vector<AnsiString>{"Name", "Tag", "visible", "Left", "Align", "Sides", "Caption", "Frame", "Link",
                                     "Lines", "Value", "OnClick", "Extra"}));
  // The republished one carries the descendant's default.
  const TPropInfo* v = TTestBigBox::StaticClass().FindProperty("VISIBLE");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Default, 0);
  // Boolean defaults are kept as integers, so true reads as 1 and false as 0.
  EXPECT_EQ(TTestBox::StaticClass().FindProperty("Visible")->Default, 1);
}

// Each listed property must be found under its exact, upper-case and lower-case name. Prefixes,
// longer names, a trailing space, a dotted path and a descendant's Extra must not resolve on
// TTestBox.
TEST(Reflection, LookupFindsEveryListedPropertyInAnyCaseAndNothingElse) {
  for (const TClassInfo* info : {&TTestBox::StaticClass(), &TTestBigBox::StaticClass()})
    for (const TPropInfo* p : info->Properties()) {
      EXPECT_EQ(info->FindProperty(p->Name), p) << p->Name;
      EXPECT_EQ(info->FindProperty(UpperCase(p->Name)), p) << p->Name;
      EXPECT_EQ(info->FindProperty(LowerCase(p->Name)), p) << p->Name;
    }
  for (const char* missing : {"", "Visibl", "Visiblee", "Extra", "Frame.Color", "Visible "})
    EXPECT_EQ(TTestBox::StaticClass().FindProperty(missing), nullptr) << missing;
  EXPECT_NE(TTestBigBox::StaticClass().FindProperty("extra"), nullptr);
}

// Each row pairs a declared C++ type with the kind and type name the builder derived: bool becomes
// an enumeration named Boolean, long double becomes Extended, and an embedded object, a component
// pointer and a string list each get their own kind.
TEST(Reflection, KindsFollowTheDeclaredTypes) {
  struct Case {
    const char* name;
    TPropKind kind;
    const char* typeName;
  };
  const Case cases[] = {
      {"Visible", pkEnumeration, "Boolean"},  {"Left", pkFloat, "Extended"},
      {"Align", pkEnumeration, "TTestAlign"}, {"Sides", pkSet, "TTestSides"},
      {"Caption", pkString, "String"},        {"Frame", pkPersistent, "TTestFrame"},
      {"Link", pkComponent, "TComponent"},    {"Lines", pkStrings, "TStringList"},
      {"Value", pkVariant, "Variant"},        {"OnClick", pkEvent, "TNotifyEvent"},
      {"Tag", pkInteger, "Integer"},
  };
  for (const Case& c : cases) {
    const TPropInfo* p = TTestBox::StaticClass().FindProperty(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->Kind, c.kind) << c.name;
    EXPECT_EQ(p->TypeName(), c.typeName) << c.name;
  }
}

// Each segment of a dotted path matches without regard to case. Setting frame.color runs
// TTestFrame::SetColor, so the line takes the colour as well. A path through a non-object
// property, or to an unknown name, gives null from FindPropPath, and SetPropValue raises
// EPropertyError for it.
TEST(Reflection, DottedNamesReachSubObjectsAndSettersKeepTheirEffects) {
  TTestBox box;
  SetPropValue(box, "frame.color", 5);
  EXPECT_EQ(box.Frame()->Color(), 5);
  EXPECT_EQ(box.Frame()->LeftLine()->Color(), 5);  // the frame's setter coloured the line
  SetPropValue(box, "Frame.LeftLine.Color", 7);
  EXPECT_EQ(box.Frame()->Color(), 5);
  EXPECT_EQ(GetPropValue(box, "FRAME.LEFTLINE.COLOR").AsInteger(), 7);

  TObject* target = nullptr;
  EXPECT_EQ(FindPropPath(box, "Frame.NoSuch", target), nullptr);
  EXPECT_EQ(FindPropPath(box, "Caption.Color", target), nullptr);  // not an object
  EXPECT_THROW(SetPropValue(box, "Frame.NoSuch", 1), EPropertyError);
}

TEST(Reflection, ValuesTravelAsVariants) {
  TComponent owner;
  auto* box = new TTestBox(&owner);
  auto* other = new TComponent(&owner);

  SetPropValue(*box, "Visible", false);
  EXPECT_FALSE(box->Visible());
  EXPECT_EQ(GetPropValue(*box, "Visible").Type(), varBoolean);
  // An enumeration accepts an element name, matched without regard to case, or its ordinal.
  SetPropValue(*box, "Align", "taright");
  EXPECT_EQ(box->Align(), taRight);
  SetPropValue(*box, "Align", 1);
  EXPECT_EQ(box->Align(), taLeft);
  EXPECT_THROW(SetPropValue(*box, "Align", "taMiddle"), EPropertyError);
  EXPECT_EQ(box->Align(), taLeft);  // an unknown name keeps the value
  // The getter is looked up by "left" in lower case and still reaches Left.
  SetPropValue(*box, "Left", 2.5);
  EXPECT_DOUBLE_EQ(GetPropValue(*box, "left").AsDouble(), 2.5);
  SetPropValue(*box, "Caption", "Привет"_cp);
  EXPECT_EQ(GetPropText(*box, "Caption"), "Привет"_cp);
  EXPECT_EQ(GetPropText(*box, "Align"), "taLeft");

  // Objects travel as handles; a sub-object property copies, a reference stores.
  SetPropValue(*box, "Link", ObjectHandles::HandleOf<TObject>(other));
  EXPECT_EQ(box->Link(), other);
  // The handle reads back as the same integer that was set, and handle 0 below clears the
  // reference.
  EXPECT_EQ(GetPropValue(*box, "Link").AsInteger(), ObjectHandles::HandleOf<TObject>(other));
  SetPropValue(*box, "Link", 0);
  EXPECT_EQ(box->Link(), nullptr);
  TTestFrame red;
  red.SetColor(255);
  SetPropValue(*box, "Frame", ObjectHandles::HandleOf<TObject>(&red));
  EXPECT_EQ(box->Frame()->Color(), 255);
  // The Frame setter copies the colour into the box's own frame, so the box never holds a pointer
  // to red.
  EXPECT_NE(box->Frame(), &red);
  // A reference of the wrong class is refused.
  TStringList list;
  EXPECT_THROW(SetPropValue(*box, "Frame", ObjectHandles::HandleOf<TObject>(&list)), EPropertyError);
  // OnClick has no handler here, so its value reads as Null.
  EXPECT_TRUE(GetPropValue(*box, "OnClick").IsNull());
}

// An integer narrower than 32 bits takes only what its type holds: a value
// beyond it would be cut to another (999 as a byte is 231). It is refused
// naming the property, or the path the caller gives, and the value stays.
TEST(Reflection, NarrowIntegersRefuseWhatTheirTypeCannotHold) {
  // Each narrow type is probed at its last accepted value and at the first refused one on both
  // sides; Color, a full 32-bit int, accepts both of its extremes.
  const struct {
    const char* name;
    long long value;
    bool refused;
  } cases[] = {
      {"Weight", 0, false},
      {"Weight", 255, false},
      {"Weight", 256, true},
      {"Weight", -1, true},
      {"Weight", 999, true},
      {"Offset", -32768, false},
      {"Offset", 32767, false},
      {"Offset", 32768, true},
      {"Offset", -32769, true},
      {"Color", 2147483647, false},
      {"Color", -2147483647 - 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    TTestLine line;
    const TPropInfo& p = *TTestLine::StaticClass().FindProperty(c.name);
    // The value before the attempt, kept to show that a refused set leaves the field as it was.
    const long long before = p.GetOrd(line);
    // Holds checks the range without writing, and it must agree with what SetOrd accepts.
    EXPECT_EQ(p.Holds(c.value), !c.refused);
    if (!c.refused) {
      p.SetOrd(line, c.value);
      EXPECT_EQ(p.GetOrd(line), c.value);
      continue;
    }
    try {
      // The third argument is the path to name in the error; for 256 on Weight the message starts
      // "Invalid property value: LeftLine.Weight=256 (" and the range follows.
      p.SetOrd(line, c.value, "LeftLine." + p.Name);
      ADD_FAILURE() << "not refused";
    } catch (const EPropertyError& e) {
      EXPECT_EQ(
          std::string(e.what()).rfind(
              "Invalid property value: LeftLine." + std::string(c.name) + "=" + std::to_string(c.value) + " (", 0),
          0u)
          << e.what();
    }
    // SetPropValue runs the same range check when the value comes in as a Variant.
    EXPECT_THROW(SetPropValue(line, c.name, Variant(c.value)), EPropertyError);
    EXPECT_EQ(p.GetOrd(line), before);
  }
  // Without a given path the message names the property alone and ends with its accepted range.
  EXPECT_EQ(support::ErrorOf([] {
              TTestLine line;
              SetPropValue(line, "Weight", 999);
            }),
            "Invalid property value: Weight=999 (0..255)");
}

TEST(Reflection, StoredTestsAndDefaults) {
  TTestBox box;
  const TPropInfo* caption = TTestBox::StaticClass().FindProperty("Caption");
  const TPropInfo* name = TTestBox::StaticClass().FindProperty("Name");
  // A fresh box has an empty caption, which is not "skip", so Caption counts as stored.
  EXPECT_TRUE(caption->IsStored(box));
  box.SetCaption("skip");
  EXPECT_FALSE(caption->IsStored(box));
  // Name is not stored for this box, whose name was never set, and the OnClick event is not stored
  // either.
  EXPECT_FALSE(name->IsStored(box));
  EXPECT_FALSE(TTestBox::StaticClass().FindProperty("OnClick")->IsStored(box));
  // Left never got a Default call, so it has no default to compare against.
  EXPECT_FALSE(TTestBox::StaticClass().FindProperty("Left")->HasDefault);
}

TEST(Reflection, RegisteredClassesAreMadeByNameWithTheirInfo) {
  // GetClassInfo finds a registered class by a name in any case; the create hook passes the owner
  // on to the component constructor.
  RegisterClass(TTestBigBox::StaticClass());
  EXPECT_EQ(GetClassInfo("ttestbigbox"), &TTestBigBox::StaticClass());
  TComponent owner;
  TPersistent* made = FindClass("TTestBigBox").create(&owner);
  ASSERT_NE(dynamic_cast<TTestBigBox*>(made), nullptr);
  EXPECT_EQ(static_cast<TComponent*>(made)->Owner(), &owner);
  // An abstract class cannot be made and is not registered.
  RegisterClass(TTestLine::StaticClass());
  EXPECT_EQ(GetClass("TTestLine"), nullptr);
  EXPECT_THROW(TTestLine::StaticClass().Create(), EClassNotFound);
  // The registry outlives this test, so the class is removed again to leave it as it was before.
  UnRegisterClass("TTestBigBox");
}

// ---------------------------------------------------------------- records

namespace {

// An object with one defined text property and one binary one.
class TTestBlob : public TPersistent {
  RTL_CLASS_INFO
 public:
  AnsiString text;
  std::vector<std::uint8_t> bytes;
  // Each defined property takes a name, a reader, a writer, and a flag that says whether to write
  // it: Text is written only when it is non-empty, and Data only when it has bytes.
  void DefineProperties(TFiler& filer) override {
    filer.DefineProperty(
        "Text", [this](TReader& r) { text = r.ReadString(); }, [this](TWriter& w) { w.WriteString(text); },
        !text.empty());
    filer.DefineBinaryProperty(
        "Data",
        [this](TStream& s) {
          // The reader gets a stream holding exactly the payload, so its Size is the byte count to
          // read.
          bytes.resize(static_cast<std::size_t>(s.Size()));
          s.ReadBuffer(bytes.data(), s.Size());
        },
        [this](TStream& s) { s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size())); }, !bytes.empty());
  }
};

// Copies everything the stream holds, from offset 0 to Size, whatever its current position is.
std::vector<std::uint8_t> BytesOf(TMemoryStream& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.Memory());
  return {p, p + s.Size()};
}

}  // namespace

const TClassInfo& TTestBlob::StaticClass() {
  // No published properties: everything this class writes goes through DefineProperties.
  static const TClassInfo info = TClassBuilder<TTestBlob>("TTestBlob", &TPersistent::StaticClass()).Build();
  return info;
}

TEST(PropertyRecords, IntegersTakeTheSmallestFormThatHoldsThem) {
  struct Case {
    std::int64_t value;
    std::vector<std::uint8_t> bytes;
  };
  // A value goes in the smallest signed form that holds it, in little-endian order. -128 fits Int8
  // as 0x80; 128 does not, so it takes Int16. -32769 is 0xFFFF7FFF, stored as FF 7F FF FF. 70000
  // is 0x00011170, and 1 << 40 puts 1 in byte 5 of the eight.
  const Case cases[] = {
      {0, {vaInt8, 0}},
      {-128, {vaInt8, 0x80}},
      {128, {vaInt16, 0x80, 0}},
      {-32769, {vaInt32, 0xFF, 0x7F, 0xFF, 0xFF}},
      {70000, {vaInt32, 0x70, 0x11, 0x01, 0}},
      {1LL << 40, {vaInt64, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    TWriter w(s);
    w.WriteInteger(c.value);
    EXPECT_EQ(BytesOf(s), c.bytes) << c.value;
    s.SetPosition(0);
    TReader r(s);
    EXPECT_EQ(r.ReadInteger(), c.value);
  }
}

TEST(PropertyRecords, DefinedPropertiesRoundTrip) {
  TTestBlob blob;
  blob.text = AnsiString(300, 'x');  // beyond 255 bytes: a long string
  blob.bytes = {1, 2, 3};
  TMemoryStream s;
  TWriter w(s);
  w.WriteDefinedProperties(blob);
  const auto bytes = BytesOf(s);
  ASSERT_GE(bytes.size(), 6u);
  // A name is written as a length byte and then its characters, so bytes 1 to 4 are "Text" and
  // byte 5 is the value type.
  EXPECT_EQ(bytes[0], 4);  // "Text"
  EXPECT_EQ(bytes[5], vaLString);
  // The last 13 bytes are one length byte, the four letters of "Data", the type byte, a 4-byte
  // length of 3 in little-endian order, and the three data bytes.
  const std::vector<std::uint8_t> tail(bytes.end() - 13, bytes.end());
  EXPECT_EQ(tail, (std::vector<std::uint8_t>{4, 'D', 'a', 't', 'a', vaBinary, 3, 0, 0, 0, 1, 2, 3}));

  TTestBlob back;
  s.SetPosition(0);
  TReader r(s);
  // ReadProperties sends each record, by its name, to the reader that DefineProperties gave for
  // it.
  r.ReadProperties(back);
  EXPECT_EQ(back.text, blob.text);
  EXPECT_EQ(back.bytes, blob.bytes);
}

TEST(PropertyRecords, PublishedPropertiesRoundTrip) {
  TTestBox box;
  box.SetAlign(taRight);
  box.SetSides(5);
  box.SetCaption("Заголовок"_cp);
  box.Frame()->SetColor(9);
  box.Lines()->SetText("a\r\nb");
  box.SetVisible(false);
  TMemoryStream s;
  TWriter w(s);
  w.WriteProperties(box);
  TTestBox back;
  s.SetPosition(0);
  TReader r(s);
  r.ReadProperties(back);
  EXPECT_EQ(back.Align(), taRight);
  EXPECT_EQ(back.Sides(), 5u);
  EXPECT_EQ(back.Caption(), "Заголовок"_cp);
  EXPECT_EQ(back.Frame()->Color(), 9);
  // The list's text ends every line with CRLF, so the last line gains one that the input did not
  // have.
  EXPECT_EQ(back.Lines()->Text(), "a\r\nb\r\n");
  EXPECT_FALSE(back.Visible());
}

TEST(PropertyRecords, HostileBytesRaiseReadErrors) {
  // Each input is one malformed record; the reader must raise EReadError, not read past the end or
  // accept it.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {4, 'T', 'e', 'x', 't', vaLString, 0xFF, 0xFF, 0xFF, 0x7F},  // a length beyond the bytes
      {4, 'T', 'e', 'x', 't'},                                     // a name with no value
      {4, 'N', 'o', 'n', 'e', vaInt8, 1},                          // no such property
      {4, 'T', 'e', 'x', 't', 99},                                 // no such value type
      {4, 'D', 'a', 't', 'a', vaInt8, 1},                          // binary expected
  };
  for (const auto& in : inputs) {
    TMemoryStream s;
    s.WriteBuffer(in.data(), static_cast<std::int64_t>(in.size()));
    s.SetPosition(0);
    TReader r(s);
    TTestBlob blob;
    EXPECT_THROW(r.ReadProperties(blob), EReadError);
  }
  // Lists nested without end are refused before the stack runs out.
  TMemoryStream deep;
  // Every byte opens another nested list, so walking them by recursion would go 100000 levels
  // deep.
  const std::vector<std::uint8_t> lists(100000, vaList);
  deep.WriteBuffer(lists.data(), static_cast<std::int64_t>(lists.size()));
  deep.SetPosition(0);
  TReader r(deep);
  EXPECT_THROW(r.SkipValue(), EReadError);
}
