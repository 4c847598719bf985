// The property-inspector model: which editor each property gets, hidden
// properties, sets with their member items, enumeration wrap, the shared
// properties of a multiple selection written to every object, character
// properties, and the texts of the integer editors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/pen_brush_font.h"
#include "platform/rtl/components.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/stringlists.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzPropertyEditors.h"
#include "tests/support/errors.h"

namespace report_test {
namespace {

using namespace report;

// A static local, so the single enum type referenced by the class info stays alive for the
// program. Its names map to 0, 1 and 2.
const rtl::TEnumType& SideType() {
  static const rtl::TEnumType type{"TSide", {"sdLeft", "sdMiddle", "sdRight"}};
  return type;
}

// A component with a property of each kind the editors care for.
class TEdited : public rtl::TComponent {
  // The fields are plain ints, but SetUp gives Color, Result and When type aliases, so each gets
  // the editor of its alias rather than the integer or float editor.
  RTL_CLASS_INFO
 public:
  using rtl::TComponent::TComponent;
  int Color = 0;
  int Count = 0;
  int Result = 0;
  int Side = 0;
  // Registered as a pkChar ordinal, which is what selects the character editor.
  char Separator = ',';
  long double Ratio = 0;
  // Stored as double but published as long double; the TDateTime alias set in SetUp then selects
  // the date editor.
  double When = 0;
  gfx::TFont* Font() const { return font_.get(); }
  // Copies through Assign, so the component keeps its own font object.
  void SetFont(const gfx::TFont* f) { font_->Assign(f); }
  rtl::TComponent* Link = nullptr;

 private:
  std::unique_ptr<gfx::TFont> font_ = std::make_unique<gfx::TFont>();
};

// Built once. The lambdas are the property's getter and setter, and the property names are what
// the lists and editor registrations match on.
const rtl::TClassInfo& TEdited::StaticClass() {
  using C = TEdited;
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<C>("TEdited", &rtl::TComponent::StaticClass())
          .Property(
              "Color", [](const C& c) { return c.Color; }, [](C& c, int v) { c.Color = v; })
          .Property(
              "Count", [](const C& c) { return c.Count; }, [](C& c, int v) { c.Count = v; })
          .Property(
              "Result", [](const C& c) { return c.Result; }, [](C& c, int v) { c.Result = v; })
          .Enum(
              "Side", SideType(), [](const C& c) { return c.Side; }, [](C& c, int v) { c.Side = v; })
          .Ordinal(
              "Separator", rtl::pkChar, [](const C& c) { return c.Separator; },
              [](C& c, long long v) { c.Separator = static_cast<char>(v); })
          .Property(
              "Ratio", [](const C& c) { return c.Ratio; }, [](C& c, long double v) { c.Ratio = v; })
          .Property(
              "When", [](const C& c) { return static_cast<long double>(c.When); },
              [](C& c, long double v) { c.When = static_cast<double>(v); })
          .Property("Font", &C::Font, &C::SetFont)
          .Build();
  return info;
}

// Shares only Count and the inherited component properties with TEdited. Caption is a string,
// which TEdited does not have.
class TOther : public rtl::TComponent {
  RTL_CLASS_INFO
 public:
  using rtl::TComponent::TComponent;
  int Count = 0;
  AnsiString Caption;
};

const rtl::TClassInfo& TOther::StaticClass() {
  using C = TOther;
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<C>("TOther", &rtl::TComponent::StaticClass())
          .Property(
              "Count", [](const C& c) { return c.Count; }, [](C& c, int v) { c.Count = v; })
          .Property(
              "Caption", [](const C& c) { return c.Caption; }, [](C& c, const AnsiString& v) { c.Caption = v; })
          .Build();
  return info;
}

// Adds no properties. It shows that hidden properties and class-specific editor registrations
// carry over to descendants.
class TDerived : public TEdited {
  RTL_CLASS_INFO
 public:
  using TEdited::TEdited;
};
const rtl::TClassInfo& TDerived::StaticClass() {
  static const rtl::TClassInfo info = rtl::TClassBuilder<TDerived>("TDerived", &TEdited::StaticClass()).Build();
  return info;
}

// The invalid-value message: the language table's "prInvProp" text.
std::string InvalidText() { return vuzResources().Get("prInvProp"); }

class PropertyEditors : public ::testing::Test {
 protected:
  // Editors are registered before the aliases are set. Without the aliases, Color and Result would
  // get the integer editor and When the float editor.
  void SetUp() override {
    vuzPropertyEditors();
    const rtl::TClassInfo& c = TEdited::StaticClass();
    vuzSetPropertyTypeAlias(c.FindProperty("Color"), "TColor");
    vuzSetPropertyTypeAlias(c.FindProperty("Result"), "TModalResult");
    vuzSetPropertyTypeAlias(c.FindProperty("When"), "TDateTime");
  }
  void TearDown() override { vuzPropertyEditorsShutdown(); }

  // Creates one probe of each candidate editor and compares exact dynamic types, so an editor
  // derived from a listed class reads as "(other)". It returns the first match.
  static AnsiString EditorOf(TfrxPropertyList& list, const char* name) {
    TfrxPropertyItem* item = list.Find(name);
    if (!item) return "(not listed)";
    for (const char* e : {"TfrxIntegerProperty", "TfrxFloatProperty", "TfrxCharProperty", "TfrxStringProperty",
                          "TfrxEnumProperty", "TfrxSetProperty", "TfrxClassProperty", "TfrxComponentProperty",
                          "TfrxNameProperty", "TfrxColorProperty", "TfrxFontProperty", "TfrxFontNameProperty",
                          "TfrxFontCharsetProperty", "TfrxModalResultProperty", "TfrxDateTimeProperty"}) {
      auto probe = vuzEditorClass(e)->Create(nullptr);
      if (typeid(*probe) == typeid(*item->Editor)) return e;
    }
    return "(other)";
  }

  TEdited edited{nullptr};
};

TEST_F(PropertyEditors, EachPropertyGetsItsEditor) {
  TfrxPropertyList list(nullptr);
  list.SetComponent(&edited);
  struct Case {
    const char* property;
    const char* editor;
  };
  // Tag, inherited from the component, gets the integer editor.
  for (const Case& c :
       {Case{"Name", "TfrxNameProperty"}, Case{"Color", "TfrxColorProperty"}, Case{"Count", "TfrxIntegerProperty"},
        Case{"Result", "TfrxModalResultProperty"}, Case{"Side", "TfrxEnumProperty"},
        Case{"Separator", "TfrxCharProperty"}, Case{"Ratio", "TfrxFloatProperty"}, Case{"When", "TfrxDateTimeProperty"},
        Case{"Font", "TfrxFontProperty"}, Case{"Tag", "TfrxIntegerProperty"}})
    EXPECT_EQ(EditorOf(list, c.property), c.editor) << c.property;
  // Sorted by name.
  std::vector<std::string> names;
  // List items are kept sorted by property name.
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetPropertyItem(i)->Editor->GetName());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  // Inside the font: its Name and Charset have editors of their own.
  TfrxPropertyList* font = list.Find("Font")->SubProperty.get();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(EditorOf(*font, "Name"), "TfrxFontNameProperty");
  EXPECT_EQ(EditorOf(*font, "Charset"), "TfrxFontCharsetProperty");
  EXPECT_EQ(EditorOf(*font, "Color"), "TfrxColorProperty");
  // A class property shows its class name in brackets as its value.
  EXPECT_EQ(list.Find("Font")->Editor->GetValue(), "(TFont)");
}

// Hiding on TEdited also hides on TDerived, but not on TOther, which has its own Count. Side,
// which was not named, stays listed.
TEST_F(PropertyEditors, HiddenPropertiesStayHiddenOnDescendantsOnly) {
  vuzHideProperties(&TEdited::StaticClass(), "Count;Ratio");
  TDerived derived(nullptr);
  TOther other(nullptr);
  TfrxPropertyList a(nullptr), b(nullptr), c(nullptr);
  a.SetComponent(&edited);
  b.SetComponent(&derived);
  c.SetComponent(&other);
  EXPECT_EQ(a.Find("Count"), nullptr);
  EXPECT_EQ(a.Find("Ratio"), nullptr);
  EXPECT_EQ(b.Find("Count"), nullptr);
  EXPECT_NE(a.Find("Side"), nullptr);
  EXPECT_NE(c.Find("Count"), nullptr);
}

TEST_F(PropertyEditors, SetsShowTheirMembersAndOneItemPerElement) {
  // Bits 1 and 2 are bold and italic, as the expected "[fsBold,fsItalic]" shows.
  edited.Font()->SetStyle(gfx::TFontStyles::FromBits(1 | 2));
  TfrxPropertyList list(nullptr);
  list.SetComponent(&edited);
  TfrxPropertyItem* style = list.Find("Font")->SubProperty->Find("Style");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->Editor->GetValue(), "[fsBold,fsItalic]");
  // The set editor itself is read-only; its value changes through one True/False item per member.
  EXPECT_EQ(style->Editor->GetAttributes(), unsigned(paMultiSelect | paSubProperties | paReadOnly));
  ASSERT_NE(style->SubProperty, nullptr);
  ASSERT_EQ(style->SubProperty->Count(), 4);
  std::string members;
  for (int i = 0; i < 4; ++i) {
    TfrxPropertyEditor& e = *style->SubProperty->GetPropertyItem(i)->Editor;
    members += e.GetName() + "=" + e.GetValue() + " ";
  }
  EXPECT_EQ(members, "fsBold=True fsItalic=True fsUnderline=False fsStrikeOut=False ");
  TfrxPropertyEditor& underline = *style->SubProperty->GetPropertyItem(2)->Editor;
  // Members accept "true" and "FALSE" in any letter case. Text that is neither raises the language
  // table's invalid-value message.
  underline.SetValue("true");
  style->SubProperty->GetPropertyItem(0)->Editor->SetValue("FALSE");
  EXPECT_EQ(style->Editor->GetValue(), "[fsItalic,fsUnderline]");
  EXPECT_EQ(support::ErrorOf([&] { underline.SetValue("maybe"); }), InvalidText());
}

// Edit on an enumeration steps to the next name and wraps from the last to the first: 2 goes to 0,
// then to 1. A name not in the type is refused and the value stays 1.
TEST_F(PropertyEditors, EditMovesToTheNextNameAndWrapsAround) {
  TfrxPropertyList list(nullptr);
  list.SetComponent(&edited);
  TfrxPropertyEditor& side = *list.Find("Side")->Editor;
  edited.Side = 2;
  EXPECT_TRUE(side.Edit());
  EXPECT_EQ(side.GetValue(), "sdLeft");
  EXPECT_TRUE(side.Edit());
  EXPECT_EQ(side.GetValue(), "sdMiddle");
  EXPECT_EQ(support::ErrorOf([&] { side.SetValue("sdTop"); }), InvalidText());
  EXPECT_EQ(edited.Side, 1);
  // An editor without values answers False.
  EXPECT_FALSE(list.Find("Count")->Editor->Edit());
}

TEST_F(PropertyEditors, AMultipleSelectionSharesItsCommonPropertiesAndWritesAll) {
  TOther other(nullptr);
  // The list holds only properties that every selected object has and that allow multiple
  // selection. A value set through it is written to each object. An empty selection gives no list.
  auto list = vuzCreatePropertyList({&edited, &other}, nullptr);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->GetPropertyItem(i)->Editor->GetName());
  // Name is not multi-select; Caption, Color, Font... are not shared.
  EXPECT_EQ(names, (std::vector<std::string>{"Count", "Tag"}));
  list->Find("Count")->Editor->SetValue("7");
  EXPECT_EQ(edited.Count, 7);
  EXPECT_EQ(other.Count, 7);
  EXPECT_EQ(vuzCreatePropertyList({}, nullptr), nullptr);
}

// Codes in the cases up to 32 come back as "#n", while 33 and ';' come back as the character
// itself. Empty text stores 0. Two characters are refused, and the last stored '!' stays.
TEST_F(PropertyEditors, CharacterProperties) {
  TfrxPropertyList list(nullptr);
  list.SetComponent(&edited);
  TfrxPropertyEditor& sep = *list.Find("Separator")->Editor;
  struct Case {
    const char* text;
    int code;
    const char* shown;
  };
  for (const Case& c :
       {Case{"#9", 9, "#9"}, Case{";", ';', ";"}, Case{"", 0, "#0"}, Case{"#32", 32, "#32"}, Case{"#33", 33, "!"}}) {
    sep.SetValue(c.text);
    EXPECT_EQ(edited.Separator, static_cast<char>(c.code)) << c.text;
    EXPECT_EQ(sep.GetValue(), c.shown) << c.text;
  }
  EXPECT_EQ(support::ErrorOf([&] { sep.SetValue("ab"); }), InvalidText());
  EXPECT_EQ(edited.Separator, '!');
}

TEST_F(PropertyEditors, IntegerEditorsTexts) {
  TfrxPropertyList list(nullptr);
  list.SetComponent(&edited);
  struct Case {
    const char* property;
    const char* set;
    int stored;
    const char* shown;
  };
  // Modal-result names are read without regard to letter case, and empty text stores mrNone. A
  // number with no name shows as the number. A colour with no name shows as "$" followed by eight
  // hex digits: 123456 is 0x1E240.
  for (const Case& c : {Case{"Result", "mrcancel", 2, "mrCancel"}, Case{"Result", "", 0, "mrNone"},
                        Case{"Result", "42", 42, "42"}, Case{"Color", "clRed", 255, "clRed"},
                        Case{"Color", "123456", 123456, "$0001E240"}, Case{"Count", "-5", -5, "-5"}}) {
    TfrxPropertyEditor& e = *list.Find(c.property)->Editor;
    e.SetValue(c.set);
    EXPECT_EQ(e.GetValue(), c.shown) << c.property << " " << c.set;
  }
  TfrxPropertyEditor& result = *list.Find("Result")->Editor;
  result.GetValues();
  // Eleven modal results are offered as values.
  EXPECT_EQ(result.Values().Count(), 11);
  // A date-time of zero shows as empty text.
  EXPECT_EQ(list.Find("When")->Editor->GetValue(), "");
}

// Shortcuts as the inspector shows and takes them, worked out by hand:
// the list is "(None)" and the 108 usual shortcuts in their order; every
// entry reads back as itself; digits and named keys show as the keys'
// names, not as their codes; text naming no key is refused.
TEST_F(PropertyEditors, ShortCutsReadAndWriteTheirTexts) {
  const rtl::TPropInfo* count = TEdited::StaticClass().FindProperty("Count");
  // The shortcut editor is made directly and attached to Count, since TEdited has no shortcut
  // property of its own.
  auto editor = vuzEditorClass("TfrxShortCutProperty")->Create(nullptr);
  editor->AddEdited(&edited, count);
  editor->GetValues();
  const rtl::TStringList& values = editor->Values();
  ASSERT_EQ(values.Count(), 109);
  const std::pair<int, const char*> at[] = {{0, "(None)"},           {1, "Ctrl+A"},    {26, "Ctrl+Z"},
                                            {27, "Ctrl+Alt+A"},      {53, "F1"},       {64, "F12"},
                                            {65, "Ctrl+F1"},         {77, "Shift+F1"}, {89, "Shift+Ctrl+F1"},
                                            {100, "Shift+Ctrl+F12"}, {101, "Ins"},     {102, "Shift+Ins"},
                                            {103, "Ctrl+Ins"},       {104, "Del"},     {107, "Alt+BkSp"},
                                            {108, "Shift+Alt+BkSp"}};
  for (const auto& [index, text] : at) EXPECT_EQ(values.Strings(index), text) << index;
  // Every listed shortcut is set and read back unchanged.
  for (int i = 0; i < values.Count(); ++i) {
    const AnsiString text = values.Strings(i);
    editor->SetValue(text);
    EXPECT_EQ(editor->GetValue(), text);
  }
  struct Case {
    const char* text;
    int stored;
    const char* shown;
  } cases[] = {{"", 0, "(None)"},
               {"ctrl+b", 0x4042, "Ctrl+B"},
               {"Ctrl+1", 0x4031, "Ctrl+1"},
               {"Alt+0", 0x8030, "Alt+0"},
               {"Shift+Enter", 0x200D, "Shift+Enter"},
               {"Esc", 27, "Esc"},
               {"Ctrl+Space", 0x4020, "Ctrl+Space"},
               {"Tab", 9, "Tab"},
               {"Ctrl+PgDn", 0x4022, "Ctrl+PgDn"},
               {"Alt+Home", 0x8024, "Alt+Home"},
               {"Up", 38, "Up"}};
  // The cases run in order, so after the last one Count holds 38, "Up". The refused texts after it
  // must leave that value alone.
  for (const Case& c : cases) {
    editor->SetValue(c.text);
    EXPECT_EQ(edited.Count, c.stored) << c.text;
    EXPECT_EQ(editor->GetValue(), c.shown) << c.text;
  }
  for (const char* bad : {"Ctrl+Foo", "Ctrl+", "49"}) {
    EXPECT_EQ(support::ErrorOf([&] { editor->SetValue(bad); }), InvalidText()) << bad;
    EXPECT_EQ(edited.Count, 38) << bad;
  }
}

// A float takes either separator, blanks trimmed; the editor's choice walks
// the registrations from the last: among editors for a type alone the first
// registered wins, a class's own editor for a name ignores the letter case
// and counts for descendants, and script events go to the event editor.
TEST_F(PropertyEditors, FloatTextAndTheRegistrationThatWins) {
  TfrxPropertyList list(nullptr);
  list.SetComponent(&edited);
  TfrxPropertyEditor& ratio = *list.Find("Ratio")->Editor;
  // Blanks are trimmed and either separator is accepted, but a trailing extra separator throws.
  for (const auto& [text, value] : {std::pair{" 1,5 ", 1.5L}, {"2.25", 2.25L}, {"-3", -3.0L}}) {
    ratio.SetValue(text);
    EXPECT_EQ(edited.Ratio, value) << text;
  }
  EXPECT_THROW(ratio.SetValue("1,5,"), rtl::Exception);

  TfrxPropertyEditorCollection& r = vuzPropertyEditors();
  const int colour = r.GetPropertyEditor("TColor", &edited, "Color");
  ASSERT_GE(colour, 0);
  // An editor registered later for the type alone does not replace the colour editor, because
  // among type-only registrations the first one wins.
  r.Register("TColor", nullptr, AnsiString(), vuzEditorClass("TfrxIntegerProperty"));
  EXPECT_EQ(r.GetPropertyEditor("TColor", &edited, "Color"), colour);
  r.Register("Integer", &TEdited::StaticClass(), "count", vuzEditorClass("TfrxIntegerProperty"));
  // The new registration was appended, so its index is the collection's last.
  const int own = r.Count() - 1;
  TDerived derived(nullptr);
  TOther other(nullptr);
  // The class-specific registration, made under "count", matches "COUNT" on a descendant but not
  // on the unrelated TOther.
  EXPECT_EQ(r.GetPropertyEditor("Integer", &derived, "COUNT"), own);
  EXPECT_EQ(r.GetPropertyEditor("Integer", &other, "Count"), -1);
  EXPECT_EQ(r.GetPropertyEditor("TfrxNotifyEvent", &edited, "OnBeforePrint"), r.EventEditorIndex());
  // The script-event type goes to the event editor; TNotifyEvent has no editor at all.
  EXPECT_EQ(r.GetPropertyEditor("TNotifyEvent", &edited, "OnClick"), -1);
}

TEST_F(PropertyEditors, ComponentEditorsFillTheirMenu) {
  struct Editor : TfrxComponentEditor {
    using TfrxComponentEditor::TfrxComponentEditor;
    void GetMenuItems() override {
      AddItem("Edit...", 1);
      AddItem("Visible", 2, true);
    }
  };
  TfrxEditorMenu menu;
  Editor editor(nullptr, nullptr, &menu);
  // A component editor answers False to Edit and reports no editor by default. AddItem appends the
  // caption, tag and checked state in call order.
  EXPECT_FALSE(editor.Edit());
  EXPECT_FALSE(editor.HasEditor());
  editor.GetMenuItems();
  ASSERT_EQ(menu.Items.size(), 2u);
  EXPECT_EQ(menu.Items[1].Caption, "Visible");
  EXPECT_TRUE(menu.Items[1].Checked);
  EXPECT_EQ(menu.Items[0].Tag, 1);
}

}  // namespace

// The report's own colours, cursors and dates reach their editors by the
// type their classes declare, not only the font's, pen's and brush's.
TEST_F(PropertyEditors, ReportPropertiesReachTheEditorsOfTheirDeclaredTypes) {
  TfrxMemoView memo(nullptr);
  memo.SetColor(gfx::clNone);
  memo.Frame()->SetColor(gfx::clRed);
  TfrxReportPage page(nullptr);
  page.SetColor(gfx::clTransparent);
  TfrxReport rep;
  rep.ReportOptions()->CreateDate = 41340.5;
  // The expected date text comes from the same conversion, so the case holds whatever the date
  // format is.
  const AnsiString created = rtl::DateTimeToStr(41340.5);
  // Walks the path through nested sub-property lists and returns the last item's shown value. The
  // bracketed texts report where the walk stopped.
  auto valueOf = [](rtl::TPersistent* object, std::vector<const char*> path) -> AnsiString {
    TfrxPropertyList list(nullptr);
    list.SetComponent(object);
    TfrxPropertyList* at = &list;
    TfrxPropertyItem* item = nullptr;
    for (const char* name : path) {
      if (!at) return "(no sub-properties)";
      item = at->Find(name);
      if (!item) return "(not listed)";
      at = item->SubProperty.get();
    }
    return item->Editor->GetValue();
  };
  const struct {
    const char* what;
    rtl::TPersistent* object;
    std::vector<const char*> path;
    AnsiString value;
  } cases[] = {
      {"memo colour", &memo, {"Color"}, "clNone"},
      {"frame colour", &memo, {"Frame", "Color"}, "clRed"},
      {"memo cursor", &memo, {"Cursor"}, "crDefault"},
      // clTransparent is clNone's value, which the colour table names first.
      {"page colour", &page, {"Color"}, "clNone"},
      {"creation date", &rep, {"ReportOptions", "CreateDate"}, created},
  };
  for (const auto& c : cases) EXPECT_EQ(valueOf(c.object, c.path), c.value) << c.what;
}

// A list of values starts empty each time and is in order when the editor
// says it is sorted.
TEST_F(PropertyEditors, ValueListsStartEmptyAndSortedListsAreInOrder) {
  TfrxMemoView memo(nullptr);
  TfrxPropertyList list(nullptr);
  list.SetComponent(&memo);
  for (const char* name : {"Cursor", "Color", "Align"}) {
    SCOPED_TRACE(name);
    TfrxPropertyItem* item = list.Find(name);
    ASSERT_NE(item, nullptr);
    TfrxPropertyEditor& editor = *item->Editor;
    // Calling GetValues twice must give the same count, so each call starts from an empty list
    // instead of appending.
    editor.GetValues();
    const int once = editor.Values().Count();
    ASSERT_GT(once, 1);
    editor.GetValues();
    EXPECT_EQ(editor.Values().Count(), once);
    // For sorted editors, a copy is sorted independently and compared, so the shown order must
    // equal the list's own sort.
    if (editor.GetAttributes() & paSortList) {
      rtl::TStringList sorted;
      sorted.Assign(&editor.Values());
      sorted.SetSorted(false);
      sorted.Sort();
      EXPECT_EQ(editor.Values().Text(), sorted.Text());
      if (AnsiString(name) == "Cursor") {
        EXPECT_EQ(editor.Values().Strings(0), "crAppStart");
      }
    }
  }
}

}  // namespace report_test
