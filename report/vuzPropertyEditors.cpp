/*
 * Picks and drives the editors of the designer's property grid. A lazily built registry maps a
 * property's type name (or its alias), its owner class and its name to an editor class; a null
 * editor class hides the property. TfrxPropertyList reads an object's non-event properties in name
 * order, takes each editor from the registry or from the property kind, and nests sub-lists for
 * set elements and object values. For several objects, vuzCreatePropertyList keeps the
 * multi-select rows they all share and attaches every object to the first list's editors, so a
 * write reaches all of them while reads show the first.
 */
#include "report/vuzPropertyEditors.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/gfx/colors.h"
#include "platform/gfx/pen_brush_font.h"
#include "platform/rtl/components.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/vuzClass.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzUtils.h"

namespace report {

// ---------------------------------------------------------------- type aliases

namespace {
// Aliases are keyed by the address of the property info. Being a function-local static, the map
// exists at its first use, whatever order static objects are built in.
std::map<const rtl::TPropInfo*, AnsiString>& Aliases() {
  static std::map<const rtl::TPropInfo*, AnsiString> aliases;
  return aliases;
}

// The invalid-value error: the "prInvProp" text, "Неверное значение свойства".
[[noreturn]] void InvalidProperty() { throw rtl::Exception(vuzResources().Get("prInvProp")); }
}  // namespace

// A null property is ignored. A second alias for the same property replaces the first.
void vuzSetPropertyTypeAlias(const rtl::TPropInfo* property, const AnsiString& typeName) {
  if (property) Aliases()[property] = typeName;
}

// Returns the alias if one was set, else the type name the property declares. GetPropertyEditor
// compares against this name, so an alias moves a property to another type's editor.
AnsiString vuzPropertyTypeName(const rtl::TPropInfo& property) {
  auto it = Aliases().find(&property);
  return it != Aliases().end() ? it->second : property.TypeName();
}

// ---------------------------------------------------------------- registry

void TfrxPropertyEditorCollection::Register(const AnsiString& propertyType, const rtl::TClassInfo* componentClass,
                                            const AnsiString& propertyName,
                                            const TfrxPropertyEditorClass* editorClass) {
  // Items are appended with no duplicate check. Because GetPropertyEditor scans from the end, a
  // later item wins a match by type and name or by class and name, while for a match by type alone
  // the earliest item wins.
  auto item = std::make_unique<TfrxPropertyEditorItem>();
  item->PropertyType = propertyType;
  item->ComponentClass = componentClass;
  item->PropertyName = propertyName;
  item->EditorClass = editorClass;
  items_.push_back(std::move(item));
}

// The event editor is stored with an empty type, no class and an empty name, which the scan in
// GetPropertyEditor can never match. It is reached only through eventEditorIndex_. Registering
// another event editor moves the index and leaves the old item in place.
void TfrxPropertyEditorCollection::RegisterEventEditor(const TfrxPropertyEditorClass* editorClass) {
  Register(AnsiString(), nullptr, AnsiString(), editorClass);
  eventEditorIndex_ = Count() - 1;
}

void TfrxPropertyEditorCollection::UnRegister(const TfrxPropertyEditorClass* editorClass) {
  // The walk runs backward, so erasing an item never shifts one still to be visited. The event
  // index follows the erasures: it becomes -1 when its own item goes, and drops by one when an
  // earlier item goes (index 5 becomes 4 after item 2 is erased).
  for (std::size_t i = items_.size(); i-- > 0;) {
    if (items_[i]->EditorClass != editorClass) continue;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    if (eventEditorIndex_ == static_cast<int>(i))
      eventEditorIndex_ = -1;
    else if (eventEditorIndex_ > static_cast<int>(i))
      --eventEditorIndex_;
  }
}

int TfrxPropertyEditorCollection::GetPropertyEditor(const AnsiString& propertyType, const rtl::TObject* object,
                                                    const AnsiString& name) const {
  // Any type whose name, in any case, begins with tfrx and ends with event goes to the event
  // editor. That gives -1 when no event editor is registered, and the registry items are not
  // consulted.
  const AnsiString lower = rtl::LowerCase(propertyType);
  if (lower.starts_with("tfrx") && lower.ends_with("event")) return eventEditorIndex_;
  // Holds the match by type alone, which is used only when no item matches by name. Each lower
  // match overwrites it, so it ends at the lowest such index.
  int typeOnly = -1;
  for (int i = Count() - 1; i >= 0; --i) {
    const TfrxPropertyEditorItem& item = *items_[static_cast<std::size_t>(i)];
    const bool sameType = !item.PropertyType.empty() && rtl::SameText(item.PropertyType, propertyType);
    // An item without a class needs the same type, and then either the same name (returned at
    // once) or no name (kept as the fallback). An item with a class matches any object whose class
    // inherits from it and has the same property name; its type is not compared.
    if (!item.ComponentClass) {
      if (item.PropertyName.empty() && sameType)
        typeOnly = i;  // the first registered wins
      else if (sameType && rtl::SameText(item.PropertyName, name))
        return i;
    } else if (object && object->ClassType().InheritsFrom(*item.ComponentClass) &&
               rtl::SameText(item.PropertyName, name)) {
      return i;
    }
  }
  // Returns -1 when nothing matched. FillProperties then falls back to the editor for the property
  // kind.
  return typeOnly;
}

// Each name in the ';'-separated text gets an item with the class and name but no editor class.
// FillProperties skips a property whose match has no editor, so these properties vanish from the
// grid for the class and every class derived from it.
void vuzHideProperties(const rtl::TClassInfo* componentClass, const AnsiString& names) {
  rtl::TStringList list;
  vuzSetCommaText(names, list, ';');
  for (int i = 0; i < list.Count(); ++i)
    vuzPropertyEditors().Register(AnsiString(), componentClass, list.Strings(i), nullptr);
}

// ---------------------------------------------------------------- the base editor

TfrxPropertyEditor::TfrxPropertyEditor(rtl::TObject* designer) : designer_(designer) {}

// objects_ and props_ stay parallel: entry i is the property info through which object i is read
// and written. Entry 0 is what the grid shows.
void TfrxPropertyEditor::AddEdited(rtl::TPersistent* object, const rtl::TPropInfo* property) {
  objects_.push_back(object);
  props_.push_back(property);
}

// Null before the first AddEdited.
rtl::TPersistent* TfrxPropertyEditor::GetComponent() const { return objects_.empty() ? nullptr : objects_[0]; }
// Also null when the first object is not a report component.
TfrxComponent* TfrxPropertyEditor::GetfrComponent() const { return dynamic_cast<TfrxComponent*>(GetComponent()); }
const rtl::TPropInfo* TfrxPropertyEditor::GetPropInfo() const { return props_.empty() ? nullptr : props_[0]; }

// These getters read only the first edited object. They need at least one AddEdited before them,
// because GetPropInfo and GetComponent are dereferenced without a test.
long long TfrxPropertyEditor::GetOrdValue() const { return GetPropInfo()->GetOrd(*GetComponent()); }
long double TfrxPropertyEditor::GetFloatValue() const { return GetPropInfo()->GetFloat(*GetComponent()); }
AnsiString TfrxPropertyEditor::GetStrValue() const { return GetPropInfo()->GetStr(*GetComponent()); }
rtl::Variant TfrxPropertyEditor::GetVarValue() const { return GetPropInfo()->GetVariant(*GetComponent()); }

// Writes every edited object, each through its own property info. An object whose property has no
// setter is passed over without an error. The other setters below follow the same rule.
void TfrxPropertyEditor::SetOrdValue(long long value) {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (props_[i]->HasSetter()) props_[i]->SetOrd(*objects_[i], value);
}
void TfrxPropertyEditor::SetFloatValue(long double value) {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (props_[i]->HasSetter()) props_[i]->SetFloat(*objects_[i], value);
}
void TfrxPropertyEditor::SetStrValue(const AnsiString& value) {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (props_[i]->HasSetter()) props_[i]->SetStr(*objects_[i], value);
}
void TfrxPropertyEditor::SetVarValue(const rtl::Variant& value) {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (props_[i]->HasSetter()) props_[i]->SetVariant(*objects_[i], value);
}
void TfrxPropertyEditor::SetObjectValue(rtl::TObject* value) {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (props_[i]->HasSetter()) props_[i]->SetObject(*objects_[i], value);
}

// Cycles through the value list, as a double click does. With values False, True and the value
// True, at is 1 and 1 + 1 >= 2, so False is set. An empty list changes nothing and returns false.
bool TfrxPropertyEditor::Edit() {
  GetValues();
  if (values_.Count() == 0) return false;
  const int at = values_.IndexOf(GetValue());
  // After the last entry back to the first; a value not in the list gives the first.
  SetValue(values_.Strings(at < 0 || at + 1 >= values_.Count() ? 0 : at + 1));
  return true;
}

// The base editor allows only multi-selection: no value list, no dialog and no sorting.
TfrxPropertyAttributes TfrxPropertyEditor::GetAttributes() { return paMultiSelect; }
// The property's own name, or empty text when no property was added.
AnsiString TfrxPropertyEditor::GetName() { return GetPropInfo() ? GetPropInfo()->Name : AnsiString(); }
// A drop-down row is two pixels taller than ItemHeight.
int TfrxPropertyEditor::GetExtraLBSize() { return ItemHeight + 2; }
// An editor that overrides neither GetValue nor SetValue shows this text and ignores what is
// typed.
AnsiString TfrxPropertyEditor::GetValue() { return "(Unknown)"; }
// Every editor's list starts empty, sorted as it fills when the editor says
// so: a second call gives the same list, not the list twice.
void TfrxPropertyEditor::GetValues() {
  values_.SetSorted(false);
  values_.Clear();
  // Sorting comes from the paSortList bit of the most-derived GetAttributes. So the enum editor's
  // names come out sorted, while the modal-result and shortcut lists keep the order they are added
  // in.
  values_.SetSorted((GetAttributes() & paSortList) != 0);
}
void TfrxPropertyEditor::SetValue(const AnsiString&) {}

// Clears the row and writes its text ItemHeight + 4 from the left, which leaves room for a swatch
// such as the colour editor draws. An index outside the list draws only the cleared background.
void TfrxPropertyEditor::OnDrawLBItem(gfx::TCanvas& canvas, int index, const gfx::TRect& rect) {
  canvas.FillRect(rect);
  if (index >= 0 && index < values_.Count())
    canvas.TextOut(rect.Left + ItemHeight + 4, rect.Top + 1, values_.Strings(index));
  canvas.Pen().SetColor(8421504);
}

void TfrxPropertyEditor::OnDrawItem(gfx::TCanvas& canvas, const gfx::TRect& rect) {
  // The current value starts ItemHeight - 2 from the row's left edge, which is further left than
  // the list rows.
  canvas.TextOut(rect.Left + ItemHeight - 2, rect.Top, GetValue());
  canvas.Pen().SetColor(8421504);
}

// ---------------------------------------------------------------- the editor family

namespace {

class TfrxIntegerProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  // The text round-trips through the ordinal value; text StrToInt cannot read is left to its own
  // error.
  AnsiString GetValue() override { return rtl::IntToStr(GetOrdValue()); }
  void SetValue(const AnsiString& value) override { SetOrdValue(rtl::StrToInt(value)); }
};

class TfrxFloatProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  AnsiString GetValue() override { return rtl::FloatToStr(GetFloatValue()); }
  void SetValue(const AnsiString& value) override {
    AnsiString text = value;
    // Both ',' and '.' become the current decimal separator, so "1.5" and "1,5" read as the same
    // number under any format settings. The surrounding blanks are trimmed before parsing.
    const char separator = rtl::CurrentFormatSettings().DecimalSeparator;
    for (char& c : text)
      if (c == ',' || c == '.') c = separator;
    SetFloatValue(rtl::StrToFloat(rtl::Trim(text)));
  }
};

class TfrxCharProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  AnsiString GetValue() override {
    const long long code = GetOrdValue();
    // Codes below 33, which are control characters and the space, show as #n: a space shows as #32
    // and stays visible. Every other code shows as its character.
    if (code < 33) return "#" + rtl::IntToStr(code);
    return AnsiString(1, static_cast<char>(code));
  }
  void SetValue(const AnsiString& value) override {
    long long code = 0;
    // A single character is taken as itself, so "#" alone is its own code and not a prefix. Longer
    // text must be # followed by a decimal code ("#9" gives 9). Empty text gives 0.
    if (value.size() == 1) {
      code = static_cast<unsigned char>(value[0]);
    } else if (!value.empty()) {
      if (value[0] != '#') InvalidProperty();
      code = rtl::StrToInt(value.substr(1));
    }
    SetOrdValue(code);
  }
};

class TfrxStringProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  AnsiString GetValue() override { return GetStrValue(); }
  void SetValue(const AnsiString& value) override { SetStrValue(value); }
};

class TfrxNameProperty : public TfrxStringProperty {
 public:
  using TfrxStringProperty::TfrxStringProperty;
  // No attributes at all, not even paMultiSelect. FillCommonProperties keeps only multi-select
  // rows, so Name drops out whenever several objects are selected.
  TfrxPropertyAttributes GetAttributes() override { return 0; }
};

class TfrxEnumProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  TfrxPropertyAttributes GetAttributes() override { return paValueList | paSortList | paMultiSelect; }
  // The names come from the property's enum type. A property without one is treated as Boolean.
  AnsiString GetValue() override { return Type().NameOf(GetOrdValue()); }
  void SetValue(const AnsiString& value) override {
    const int v = Type().ValueOf(value);
    // A name the type does not know raises the invalid-value error before any object is written.
    if (v < 0) InvalidProperty();
    SetOrdValue(v);
  }
  void GetValues() override {
    TfrxPropertyEditor::GetValues();
    for (const AnsiString& name : Type().Names) GetStrProc(name);
  }

 private:
  const rtl::TEnumType& Type() const {
    const rtl::TEnumType* type = GetPropInfo()->EnumType;
    return type ? *type : rtl::BooleanType();
  }
};

class TfrxSetProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  // The set itself is read-only. It is edited through one TfrxSetElementProperty per element,
  // which FillProperties places beneath it.
  TfrxPropertyAttributes GetAttributes() override { return paMultiSelect | paSubProperties | paReadOnly; }
  AnsiString GetValue() override {
    const rtl::TSetType* type = GetPropInfo()->SetType;
    // Bit i of the ordinal is element i. Bits 5 (binary 101) over the names a, b, c give "[a,c]".
    // Without an element type the result is "[]".
    const long long bits = GetOrdValue();
    AnsiString text;
    if (type && type->Element)
      for (std::size_t i = 0; i < type->Element->Names.size(); ++i)
        if (bits & (1LL << i)) text += (text.empty() ? "" : ",") + type->Element->Names[i];
    return "[" + text + "]";
  }
};

class TfrxClassProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  // Shows the property's class in brackets, such as "(TFont)", or "(TObject)" without one.
  // FillProperties lists the value's own properties beneath this row.
  TfrxPropertyAttributes GetAttributes() override { return paMultiSelect | paSubProperties | paReadOnly; }
  AnsiString GetValue() override {
    const rtl::TClassInfo* cls = GetPropInfo()->PropClass;
    return "(" + (cls ? cls->Name() : AnsiString("TObject")) + ")";
  }
};

class TfrxComponentProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  TfrxPropertyAttributes GetAttributes() override { return paValueList | paSortList | paMultiSelect; }
  AnsiString GetValue() override {
    // The referenced object's Name, or empty text when the reference is null or is not a
    // component.
    auto* c = dynamic_cast<rtl::TComponent*>(GetPropInfo()->GetObject(*GetComponent()));
    return c ? c->Name() : AnsiString();
  }
  void SetValue(const AnsiString& value) override {
    rtl::TObject* found = nullptr;
    // Empty text clears the reference. Otherwise the name is looked up in the report of the first
    // edited object. The invalid-value error follows when that object is not a report component,
    // has no report, or the report lacks the name.
    if (!value.empty()) {
      TfrxComponent* self = GetfrComponent();
      TfrxComponent* report = self ? self->GetReport() : nullptr;
      found = report ? report->FindObject(value) : nullptr;
      if (!found) InvalidProperty();
      // An object of another class than a property takes is refused as a
      // name not found is, before any object is written.
      for (int i = 0; i < EditedCount(); ++i) {
        const rtl::TClassInfo* wanted = EditedProperty(i)->PropClass;
        if (wanted && !found->InheritsFrom(*wanted)) InvalidProperty();
      }
    }
    SetObjectValue(found);
  }
  void GetValues() override {
    TfrxPropertyEditor::GetValues();
    TfrxComponent* self = GetfrComponent();
    if (!self) return;
    // The candidates for a report component come from its page; any other object searches its own
    // objects. The edited object itself, unnamed objects and objects not of the property's class
    // are left out.
    TfrxComponent* scope = self->AsReportComponent() ? self->GetPage() : self;
    if (!scope) return;
    const rtl::TClassInfo* wanted = GetPropInfo()->PropClass;
    for (TfrxComponent* c : scope->GetAllObjects())
      if (c != self && !c->Name().empty() && (!wanted || c->ClassType().InheritsFrom(*wanted))) GetStrProc(c->Name());
  }
};

// The colour identifiers the colour editor lists.
const char* const kColorNames[] = {"clBlack",
                                   "clMaroon",
                                   "clGreen",
                                   "clOlive",
                                   "clNavy",
                                   "clPurple",
                                   "clTeal",
                                   "clGray",
                                   "clSilver",
                                   "clRed",
                                   "clLime",
                                   "clYellow",
                                   "clBlue",
                                   "clFuchsia",
                                   "clAqua",
                                   "clWhite",
                                   "clMoneyGreen",
                                   "clSkyBlue",
                                   "clCream",
                                   "clMedGray",
                                   "clActiveBorder",
                                   "clActiveCaption",
                                   "clAppWorkSpace",
                                   "clBackground",
                                   "clBtnFace",
                                   "clBtnHighlight",
                                   "clBtnShadow",
                                   "clBtnText",
                                   "clCaptionText",
                                   "clDefault",
                                   "clGrayText",
                                   "clHighlight",
                                   "clHighlightText",
                                   "clInactiveBorder",
                                   "clInactiveCaption",
                                   "clInactiveCaptionText",
                                   "clInfoBk",
                                   "clInfoText",
                                   "clMenu",
                                   "clMenuText",
                                   "clNone",
                                   "clScrollBar",
                                   "cl3DDkShadow",
                                   "cl3DLight",
                                   "clWindow",
                                   "clWindowFrame",
                                   "clWindowText"};

class TfrxColorProperty : public TfrxIntegerProperty {
 public:
  using TfrxIntegerProperty::TfrxIntegerProperty;
  TfrxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect | paOwnerDraw; }
  // Shows a colour identifier where the colour has one, and otherwise what ColorToString makes of
  // the number.
  AnsiString GetValue() override { return gfx::ColorToString(static_cast<gfx::TColor>(GetOrdValue())); }
  void SetValue(const AnsiString& value) override {
    gfx::TColor color = 0;
    // An identifier such as clRed is tried first, and anything else is read as an integer.
    if (gfx::IdentToColor(value, color))
      SetOrdValue(color);
    else
      SetOrdValue(rtl::StrToInt(value));
  }
  void GetValues() override {
    TfrxPropertyEditor::GetValues();
    for (const char* name : kColorNames) GetStrProc(name);
  }
  bool Edit() override {
    int color = static_cast<int>(GetOrdValue());
    // Opens the GUI's colour dialog at the current colour. Without an installed handler, or on
    // Cancel, nothing is written and false goes back, so a program without a GUI never asks.
    if (!vuzGuiHooks().ChooseColor || !vuzGuiHooks().ChooseColor(color)) return false;
    SetOrdValue(color);
    return true;
  }
  void OnDrawLBItem(gfx::TCanvas& canvas, int index, const gfx::TRect& rect) override {
    TfrxPropertyEditor::OnDrawLBItem(canvas, index, rect);
    gfx::TColor color = gfx::clNone;
    // The row's name is turned into the swatch colour. A name IdentToColor does not know leaves
    // clNone.
    if (index >= 0 && index < Values().Count()) gfx::IdentToColor(Values().Strings(index), color);
    Swatch(canvas, rect, color);
  }
  void OnDrawItem(gfx::TCanvas& canvas, const gfx::TRect& rect) override {
    TfrxPropertyEditor::OnDrawItem(canvas, rect);
    Swatch(canvas, rect, static_cast<gfx::TColor>(GetOrdValue()));
  }

 private:
  // A square of the item's height less 4, left of the text.
  void Swatch(gfx::TCanvas& canvas, const gfx::TRect& rect, gfx::TColor color) {
    // The side is ItemHeight - 4 and never negative: an ItemHeight of 16 gives a 12-pixel square
    // whose corner is 2 pixels in from the row's top left. The brush colour is put back
    // afterwards, so the next row's background is unchanged.
    const int side = std::max(0, ItemHeight - 4);
    const gfx::TColor saved = canvas.Brush().Color();
    canvas.Brush().SetColor(color);
    canvas.Pen().SetColor(gfx::clBlack);
    canvas.Rectangle(rect.Left + 2, rect.Top + 2, rect.Left + 2 + side, rect.Top + 2 + side);
    canvas.Brush().SetColor(saved);
    canvas.Pen().SetColor(8421504);
  }
};

class TfrxFontProperty : public TfrxClassProperty {
 public:
  using TfrxClassProperty::TfrxClassProperty;
  TfrxPropertyAttributes GetAttributes() override { return paDialog | paMultiSelect | paSubProperties | paReadOnly; }
  bool Edit() override {
    // Works on a copy of the first object's font, so Cancel leaves every font as it was. On OK,
    // SetObjectValue writes the copy to every edited object. With no font or no font dialog
    // handler, false comes back.
    auto* font = dynamic_cast<gfx::TFont*>(GetPropInfo()->GetObject(*GetComponent()));
    if (!font || !vuzGuiHooks().ChooseFont) return false;
    gfx::TFont chosen;
    chosen.Assign(font);
    if (!vuzGuiHooks().ChooseFont(chosen)) return false;
    SetObjectValue(&chosen);
    return true;
  }
};

class TfrxFontNameProperty : public TfrxStringProperty {
 public:
  using TfrxStringProperty::TfrxStringProperty;
  TfrxPropertyAttributes GetAttributes() override { return paValueList | paSortList | paMultiSelect; }
  // The faces the graphics layer draws (Windows names mapped to
  // metric-compatible fonts).
  void GetValues() override {
    // A fixed list, so faces installed on the machine are not offered; the text is still free,
    // since this is a string editor.
    TfrxPropertyEditor::GetValues();
    for (const char* name :
         {"Arial", "Courier New", "Microsoft Sans Serif", "MS Sans Serif", "Tahoma", "Times New Roman", "Verdana"})
      GetStrProc(name);
  }
};

// Identifier tables of integer editors.
struct Ident {
  const char* name;
  int value;
};

// Character-set names with their numbers. A value outside the table still shows, and reads back,
// as a plain number.
const Ident kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255}};

// Cursor names with their numbers. -5 has no name here, so it shows as "-5".
const Ident kCursors[] = {{"crDefault", 0},     {"crNone", -1},     {"crArrow", -2},      {"crCross", -3},
                          {"crIBeam", -4},      {"crSizeNESW", -6}, {"crSizeNS", -7},     {"crSizeNWSE", -8},
                          {"crSizeWE", -9},     {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
                          {"crNoDrop", -13},    {"crHSplit", -14},  {"crVSplit", -15},    {"crMultiDrag", -16},
                          {"crSQLWait", -17},   {"crNo", -18},      {"crAppStart", -19},  {"crHelp", -20},
                          {"crHandPoint", -21}, {"crSizeAll", -22}};

// An integer editor over a name table. GetValue shows the first name whose value equals the
// ordinal, and the number otherwise. SetValue accepts a name in any case or a number. With
// kCursors, -21 shows as crHandPoint and "crhandpoint" writes -21.
template <const Ident* Table, std::size_t N>
class IdentProperty : public TfrxIntegerProperty {
 public:
  using TfrxIntegerProperty::TfrxIntegerProperty;
  TfrxPropertyAttributes GetAttributes() override { return paValueList | paSortList | paMultiSelect; }
  AnsiString GetValue() override {
    const long long v = GetOrdValue();
    for (std::size_t i = 0; i < N; ++i)
      if (Table[i].value == v) return Table[i].name;
    return rtl::IntToStr(v);
  }
  void SetValue(const AnsiString& value) override {
    for (std::size_t i = 0; i < N; ++i)
      if (rtl::SameText(Table[i].name, value)) return SetOrdValue(Table[i].value);
    SetOrdValue(rtl::StrToInt(value));
  }
  void GetValues() override {
    TfrxPropertyEditor::GetValues();
    for (std::size_t i = 0; i < N; ++i) GetStrProc(Table[i].name);
  }
};
using TfrxFontCharsetProperty = IdentProperty<kCharsets, std::size(kCharsets)>;
using TfrxCursorProperty = IdentProperty<kCursors, std::size(kCursors)>;

// The position in this array is the result value, 0 to 10. GetValue and SetValue index it
// directly, so it has to stay eleven entries in this order.
const char* const kModalResults[] = {"mrNone", "mrOk", "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                     "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};

class TfrxModalResultProperty : public TfrxIntegerProperty {
 public:
  using TfrxIntegerProperty::TfrxIntegerProperty;
  TfrxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect; }
  AnsiString GetValue() override {
    const long long v = GetOrdValue();
    // Values 0 to 10 show by name (2 as mrCancel); any other value shows as its number.
    return v >= 0 && v <= 10 ? AnsiString(kModalResults[v]) : rtl::IntToStr(v);
  }
  void SetValue(const AnsiString& value) override {
    // Empty text counts as 0 and so sets mrNone.
    const AnsiString text = value.empty() ? AnsiString("0") : value;
    for (int i = 0; i <= 10; ++i)
      if (rtl::SameText(kModalResults[i], text)) return SetOrdValue(i);
    SetOrdValue(rtl::StrToInt(text));
  }
  void GetValues() override {
    TfrxPropertyEditor::GetValues();
    for (const char* name : kModalResults) GetStrProc(name);
  }
};

// Shortcuts: a key code with the modifier bits Shift 0x2000, Ctrl 0x4000,
// Alt 0x8000.
constexpr int scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
// The text of shortcut 0, both offered in the list and accepted back.
const char* const kNoShortCut = "(None)";

// The names keys have in shortcut texts. Letters and digits are their own
// character: a code shown as a number would read back as another key
// ("Ctrl+1" is not the key of code 1).
AnsiString KeyName(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return AnsiString(1, static_cast<char>(key));
  // Codes 112 to 123 are the function keys: 112 - 111 gives F1.
  if (key >= 112 && key <= 123) return "F" + rtl::IntToStr(key - 111);
  static const std::pair<int, const char*> named[] = {
      {8, "BkSp"},  {9, "Tab"},   {13, "Enter"}, {27, "Esc"},   {32, "Space"}, {33, "PgUp"}, {34, "PgDn"}, {35, "End"},
      {36, "Home"}, {37, "Left"}, {38, "Up"},    {39, "Right"}, {40, "Down"},  {45, "Ins"},  {46, "Del"}};
  for (const auto& [code, name] : named)
    if (code == key) return name;
  // Any other code shows as #n. TextToShortCut reads it back, because it compares the name of
  // every code.
  return "#" + rtl::IntToStr(key);
}

AnsiString ShortCutToText(int shortCut) {
  // Only the low byte is the key, and the modifiers always come in the order Shift, Ctrl, Alt:
  // 0x4000 | 'S' gives "Ctrl+S".
  if (shortCut == 0) return kNoShortCut;
  AnsiString text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + KeyName(shortCut & 0xFF);
}

// Strips modifier prefixes in any order and case, then looks for the code from 1 to 255 whose
// KeyName equals the rest. "ctrl+shift+f5" gives 0x4000 | 0x2000 | 116. If no key has that name,
// the invalid-value error is raised.
int TextToShortCut(const AnsiString& text) {
  AnsiString rest = text;
  int bits = 0;
  for (;;) {
    auto take = [&rest](const char* prefix) {
      const std::size_t n = std::char_traits<char>::length(prefix);
      // A prefix is taken only when text is left after it, so the key part is never empty:
      // "Shift+" alone falls through to the key search.
      if (rest.size() <= n || !rtl::SameText(rest.substr(0, n), prefix)) return false;
      rest = rest.substr(n);
      return true;
    };
    if (take("Shift+"))
      bits |= scShift;
    else if (take("Ctrl+"))
      bits |= scCtrl;
    else if (take("Alt+"))
      bits |= scAlt;
    else
      break;
  }
  for (int key = 1; key < 256; ++key)
    if (rtl::SameText(KeyName(key), rest)) return bits | key;
  InvalidProperty();
}

class TfrxShortCutProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  TfrxPropertyAttributes GetAttributes() override { return paValueList | paMultiSelect; }
  AnsiString GetValue() override { return ShortCutToText(static_cast<int>(GetOrdValue())); }
  void SetValue(const AnsiString& value) override {
    // Empty text or (None) clears the shortcut.
    SetOrdValue(value.empty() || value == kNoShortCut ? 0 : TextToShortCut(value));
  }
  void GetValues() override {
    // The offered list, kept in this order: (None), then Ctrl and Ctrl+Alt with each letter, then
    // F1 to F12 plain and with Ctrl, Shift and Shift+Ctrl, then the Ins, Del and Alt+BkSp forms.
    // That is 1 + 26 + 26 + 48 + 8 = 109 entries.
    TfrxPropertyEditor::GetValues();
    GetStrProc(kNoShortCut);
    for (int k = 'A'; k <= 'Z'; ++k) GetStrProc(ShortCutToText(scCtrl | k));
    for (int k = 'A'; k <= 'Z'; ++k) GetStrProc(ShortCutToText(scCtrl | scAlt | k));
    for (int modifiers : {0, scCtrl, scShift, scShift | scCtrl})
      for (int k = 112; k <= 123; ++k) GetStrProc(ShortCutToText(modifiers | k));
    for (int shortCut : {45, scShift | 45, scCtrl | 45, 46, scShift | 46, scCtrl | 46, scAlt | 8, scShift | scAlt | 8})
      GetStrProc(ShortCutToText(shortCut));
  }
};

enum class DateKind { DateTime, Date, Time };

template <DateKind Kind>
class DateProperty : public TfrxPropertyEditor {
 public:
  using TfrxPropertyEditor::TfrxPropertyEditor;
  // A date-time is a float. 0 shows as empty text and empty text writes 0, so an unset value stays
  // blank. Kind chooses whether the date, the time or both are converted.
  AnsiString GetValue() override {
    const long double v = GetFloatValue();
    if (v == 0) return AnsiString();
    if (Kind == DateKind::Date) return rtl::DateToStr(v);
    if (Kind == DateKind::Time) return rtl::TimeToStr(v);
    return rtl::DateTimeToStr(v);
  }
  void SetValue(const AnsiString& value) override {
    if (value.empty()) return SetFloatValue(0);
    if (Kind == DateKind::Date) return SetFloatValue(rtl::StrToDate(value));
    if (Kind == DateKind::Time) return SetFloatValue(rtl::StrToTime(value));
    SetFloatValue(rtl::StrToDateTime(value));
  }
};
using TfrxDateTimeProperty = DateProperty<DateKind::DateTime>;
using TfrxDateProperty = DateProperty<DateKind::Date>;
using TfrxTimeProperty = DateProperty<DateKind::Time>;

// A named factory whose lambda captures nothing and builds an editor E for the given designer.
template <class E>
TfrxPropertyEditorClass MakeClass(const char* name) {
  return {name,
          [](rtl::TObject* designer) -> std::unique_ptr<TfrxPropertyEditor> { return std::make_unique<E>(designer); }};
}

// Built once, at first use. vuzEditorClass hands out pointers into this vector, which never
// changes afterwards, so those pointers stay valid for the registry's items and for the
// comparisons in FillProperties.
const std::vector<TfrxPropertyEditorClass>& EditorClasses() {
  static const std::vector<TfrxPropertyEditorClass> classes = {
      MakeClass<TfrxPropertyEditor>("TfrxPropertyEditor"),
      MakeClass<TfrxIntegerProperty>("TfrxIntegerProperty"),
      MakeClass<TfrxFloatProperty>("TfrxFloatProperty"),
      MakeClass<TfrxCharProperty>("TfrxCharProperty"),
      MakeClass<TfrxStringProperty>("TfrxStringProperty"),
      MakeClass<TfrxEnumProperty>("TfrxEnumProperty"),
      MakeClass<TfrxSetProperty>("TfrxSetProperty"),
      MakeClass<TfrxClassProperty>("TfrxClassProperty"),
      MakeClass<TfrxComponentProperty>("TfrxComponentProperty"),
      MakeClass<TfrxNameProperty>("TfrxNameProperty"),
      MakeClass<TfrxColorProperty>("TfrxColorProperty"),
      MakeClass<TfrxFontProperty>("TfrxFontProperty"),
      MakeClass<TfrxFontNameProperty>("TfrxFontNameProperty"),
      MakeClass<TfrxFontCharsetProperty>("TfrxFontCharsetProperty"),
      MakeClass<TfrxModalResultProperty>("TfrxModalResultProperty"),
      MakeClass<TfrxShortCutProperty>("TfrxShortCutProperty"),
      MakeClass<TfrxCursorProperty>("TfrxCursorProperty"),
      MakeClass<TfrxDateTimeProperty>("TfrxDateTimeProperty"),
      MakeClass<TfrxDateProperty>("TfrxDateProperty"),
      MakeClass<TfrxTimeProperty>("TfrxTimeProperty"),
  };
  return classes;
}

std::unique_ptr<TfrxPropertyEditorCollection>& Registry() {
  static std::unique_ptr<TfrxPropertyEditorCollection> registry;
  return registry;
}

}  // namespace

// A case-insensitive search by class name; an unknown name gives null.
const TfrxPropertyEditorClass* vuzEditorClass(const AnsiString& name) {
  for (const TfrxPropertyEditorClass& c : EditorClasses())
    if (rtl::SameText(c.Name, name)) return &c;
  return nullptr;
}

TfrxPropertyEditorCollection& vuzPropertyEditors() {
  auto& registry = Registry();
  // The first call builds the registry with the built-in bindings. After
  // vuzPropertyEditorsShutdown the next call builds it afresh, and registrations made in the
  // meantime are gone.
  if (!registry) {
    registry = std::make_unique<TfrxPropertyEditorCollection>();
    TfrxPropertyEditorCollection& r = *registry;
    // Properties find these by their declared type (the class builders'
    // OfType: every colour, cursor, date and time, and a component's Name).
    r.Register("TComponentName", nullptr, "Name", vuzEditorClass("TfrxNameProperty"));
    r.Register("TColor", nullptr, AnsiString(), vuzEditorClass("TfrxColorProperty"));
    r.Register("TFont", nullptr, AnsiString(), vuzEditorClass("TfrxFontProperty"));
    // The font's Name and Charset are bound through the owner class and the property name. That
    // branch does not compare the type, so they match on TFont and every class derived from it.
    r.Register("String", &gfx::TFont::StaticClass(), "Name", vuzEditorClass("TfrxFontNameProperty"));
    r.Register("Integer", &gfx::TFont::StaticClass(), "Charset", vuzEditorClass("TfrxFontCharsetProperty"));
    r.Register("TModalResult", nullptr, AnsiString(), vuzEditorClass("TfrxModalResultProperty"));
    r.Register("TShortCut", nullptr, AnsiString(), vuzEditorClass("TfrxShortCutProperty"));
    r.Register("TCursor", nullptr, AnsiString(), vuzEditorClass("TfrxCursorProperty"));
    r.Register("TDateTime", nullptr, AnsiString(), vuzEditorClass("TfrxDateTimeProperty"));
    r.Register("TDate", nullptr, AnsiString(), vuzEditorClass("TfrxDateProperty"));
    r.Register("TTime", nullptr, AnsiString(), vuzEditorClass("TfrxTimeProperty"));
  }
  return *registry;
}

// Frees the registry and all its items; the next vuzPropertyEditors call builds a new one.
void vuzPropertyEditorsShutdown() { Registry().reset(); }

// ---------------------------------------------------------------- set elements

TfrxSetElementProperty::TfrxSetElementProperty(rtl::TObject* designer, int element)
    : TfrxPropertyEditor(designer), element_(element) {}

TfrxPropertyAttributes TfrxSetElementProperty::GetAttributes() { return paValueList | paSortList | paMultiSelect; }

// The element's name from the set's element type, or its index as a number when there is none.
AnsiString TfrxSetElementProperty::GetName() {
  const rtl::TSetType* type = GetPropInfo()->SetType;
  if (!type || !type->Element) return rtl::IntToStr(element_);
  return type->Element->NameOf(element_);
}

// True when the element's bit is set: element 2 of the value 5 (binary 101) is True.
AnsiString TfrxSetElementProperty::GetValue() { return (GetOrdValue() & (1LL << element_)) ? "True" : "False"; }

void TfrxSetElementProperty::GetValues() {
  TfrxPropertyEditor::GetValues();
  GetStrProc("False");
  GetStrProc("True");
}

void TfrxSetElementProperty::SetValue(const AnsiString& value) {
  // Takes the first object's bits, changes the one element and writes the result to every edited
  // object. In a multi-selection the other objects therefore also receive the first object's other
  // elements.
  long long bits = GetOrdValue();
  if (rtl::SameText(value, "True"))
    bits |= 1LL << element_;
  else if (rtl::SameText(value, "False"))
    bits &= ~(1LL << element_);
  else
    InvalidProperty();
  SetOrdValue(bits);
}

// ---------------------------------------------------------------- lists

TfrxPropertyList::TfrxPropertyList(rtl::TObject* designer) : designer_(designer) {}
TfrxPropertyList::~TfrxPropertyList() = default;

// The new item has no editor. The caller must set one, because Find dereferences every item's
// editor.
TfrxPropertyItem* TfrxPropertyList::Add() {
  items_.push_back(std::make_unique<TfrxPropertyItem>());
  return items_.back().get();
}

// A case-sensitive match on each row's first property; the first row that matches is returned.
TfrxPropertyItem* TfrxPropertyList::Find(const AnsiString& name) const {
  for (const auto& item : items_)
    if (item->Editor->GetPropInfo() && item->Editor->GetPropInfo()->Name == name) return item.get();
  return nullptr;
}

void TfrxPropertyList::SetComponent(rtl::TPersistent* object) {
  // The previous rows and their editors are freed before the list is filled again.
  items_.clear();
  FillProperties(object);
}

namespace {
// The fallback when the registry has no match. A kind not handled here gets no row at all.
const TfrxPropertyEditorClass* DefaultEditor(rtl::TPropKind kind) {
  switch (kind) {
    case rtl::pkInteger:
    case rtl::pkInt64: return vuzEditorClass("TfrxIntegerProperty");
    case rtl::pkChar:
    case rtl::pkWideChar: return vuzEditorClass("TfrxCharProperty");
    case rtl::pkEnumeration: return vuzEditorClass("TfrxEnumProperty");
    case rtl::pkFloat: return vuzEditorClass("TfrxFloatProperty");
    case rtl::pkString:
    case rtl::pkWideString: return vuzEditorClass("TfrxStringProperty");
    case rtl::pkSet: return vuzEditorClass("TfrxSetProperty");
    case rtl::pkComponent: return vuzEditorClass("TfrxComponentProperty");
    case rtl::pkStrings:
    case rtl::pkWideStrings:
    case rtl::pkPersistent: return vuzEditorClass("TfrxClassProperty");
    default: return nullptr;  // variants and events are not listed
  }
}
}  // namespace

void TfrxPropertyList::FillProperties(rtl::TPersistent* object) {
  // Remembered even when null; a null object leaves the list empty.
  component_ = object;
  if (!object) return;
  std::vector<const rtl::TPropInfo*> props;
  for (const rtl::TPropInfo* p : object->ClassType().Properties())
    if (p->Kind != rtl::pkEvent) props.push_back(p);
  // Case-insensitive alphabetical order. The sort is stable, so equal names keep the order the
  // class lists them in.
  std::stable_sort(props.begin(), props.end(), [](const rtl::TPropInfo* a, const rtl::TPropInfo* b) {
    return rtl::CompareText(a->Name, b->Name) < 0;
  });
  TfrxPropertyEditorCollection& registry = vuzPropertyEditors();
  for (const rtl::TPropInfo* p : props) {
    const TfrxPropertyEditorClass* editorClass = nullptr;
    // A registry match takes precedence over the default for the kind, even when it carries no
    // editor class and so hides the property.
    const int found = registry.GetPropertyEditor(vuzPropertyTypeName(*p), object, p->Name);
    if (found >= 0) {
      editorClass = registry.GetPropertyEditorItem(found)->EditorClass;
      if (!editorClass) continue;  // hidden
    } else {
      editorClass = DefaultEditor(p->Kind);
      if (!editorClass) continue;
    }
    auto item = std::make_unique<TfrxPropertyItem>();
    item->Editor = editorClass->Create(designer_);
    item->Editor->AddEdited(object, p);
    // A set with a known element type gets one sub-row per element. Each sub-row edits the same
    // property of the same object through its own bit.
    if (p->Kind == rtl::pkSet && p->SetType && p->SetType->Element) {
      item->SubProperty = std::make_unique<TfrxPropertyList>(designer_);
      item->SubProperty->Parent = this;
      item->SubProperty->component_ = object;
      for (std::size_t e = 0; e < p->SetType->Element->Names.size(); ++e) {
        TfrxPropertyItem* sub = item->SubProperty->Add();
        sub->Editor = std::make_unique<TfrxSetElementProperty>(designer_, static_cast<int>(e));
        sub->Editor->AddEdited(object, p);
      }
    } else if (editorClass == vuzEditorClass("TfrxClassProperty") ||
               editorClass == vuzEditorClass("TfrxFontProperty")) {
      // Class and font editors expand into the value's own properties. A value that is null or not
      // persistent fills an empty sub-list, and a row whose sub-list stays empty is dropped at
      // 1080.
      auto* value = dynamic_cast<rtl::TPersistent*>(p->GetObject(*object));
      if (!value && p->Kind != rtl::pkComponent) continue;
      item->SubProperty = std::make_unique<TfrxPropertyList>(designer_);
      item->SubProperty->Parent = this;
      item->SubProperty->FillProperties(value);
      if (item->SubProperty->Count() == 0) continue;  // nothing to show inside
    }
    items_.push_back(std::move(item));
  }
}

void TfrxPropertyList::FillCommonProperties(const TfrxPropertyList& other) {
  std::vector<std::unique_ptr<TfrxPropertyItem>> kept;
  for (auto& item : items_) {
    // A row survives only if its editor allows multi-selection and the other list has a property
    // of the same kind and name. The rows keep their order.
    if (!(item->Editor->GetAttributes() & paMultiSelect)) continue;
    const rtl::TPropInfo* mine = item->Editor->GetPropInfo();
    bool shared = false;
    for (const auto& theirs : other.items_) {
      const rtl::TPropInfo* p = theirs->Editor->GetPropInfo();
      // Only the kind and the name are compared; the type and the editor class are not.
      if (p->Kind == mine->Kind && p->Name == mine->Name) shared = true;
    }
    if (shared) kept.push_back(std::move(item));
  }
  items_ = std::move(kept);
}

// Pairs rows by position, up to the shorter list, so it relies on both lists holding the same rows
// in the same order. Each row's editor gains the other list's object and property, and sub-lists
// are joined the same way, so a set element or a font field also writes every selected object.
void TfrxPropertyList::AddProperties(const TfrxPropertyList& other) {
  const std::size_t n = std::min(items_.size(), other.items_.size());
  for (std::size_t i = 0; i < n; ++i) {
    TfrxPropertyItem& mine = *items_[i];
    const TfrxPropertyItem& theirs = *other.items_[i];
    mine.Editor->AddEdited(theirs.Editor->GetComponent(), theirs.Editor->GetPropInfo());
    if (mine.SubProperty && theirs.SubProperty) mine.SubProperty->AddProperties(*theirs.SubProperty);
  }
}

std::unique_ptr<TfrxPropertyList> vuzCreatePropertyList(const std::vector<rtl::TPersistent*>& objects,
                                                        rtl::TObject* designer) {
  // No objects, no list.
  if (objects.empty()) return nullptr;
  std::vector<std::unique_ptr<TfrxPropertyList>> lists;
  for (rtl::TPersistent* object : objects) {
    lists.push_back(std::make_unique<TfrxPropertyList>(designer));
    lists.back()->FillProperties(object);
  }
  TfrxPropertyList& first = *lists[0];
  // The first pass narrows the first list to the rows that every object shares.
  for (std::size_t i = 1; i < lists.size(); ++i) first.FillCommonProperties(*lists[i]);
  // The second pass narrows each other list to the first list's rows, then attaches its objects to
  // the first list's editors. Three selected labels give one list whose editors each hold three
  // objects.
  for (std::size_t i = 1; i < lists.size(); ++i) {
    lists[i]->FillCommonProperties(first);
    first.AddProperties(*lists[i]);
  }
  // The other lists are freed together with their editors when lists goes out of scope; the
  // objects they pointed at stay reachable through the first list's editors.
  return std::move(lists[0]);
}

// ---------------------------------------------------------------- component editors

void TfrxComponentEditor::AddItem(const AnsiString& caption, int tag, bool checked) {
  // The item is added only when Menu is a TfrxEditorMenu; otherwise it is dropped without notice.
  if (auto* menu = dynamic_cast<TfrxEditorMenu*>(Menu)) menu->Items.push_back({caption, tag, checked});
}

}  // namespace report
