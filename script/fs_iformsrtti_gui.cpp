/*
 * Exposes the GUI library's forms and standard controls to scripts. A static table lists each
 * script class with its ancestor and, for the classes a script may create, a factory. fsFormsClass
 * turns that table into class descriptions once. TFunctions registers those classes with a script,
 * together with constants, enum types, methods, properties and events. Script calls and property
 * accesses then arrive at CallMethod, GetProp and SetProp, which choose a branch by the class the
 * member was registered on and by its upper-case name. Event connectors bind a script adapter's
 * method to the control's own event, converting argument types along the way.
 */
#include "script/fs_iformsrtti_gui.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/textcase.h"
#include "script/fs_ibindings.h"
#include "script/fs_idialogsrtti.h"
#include "script/fs_ievents.h"
#include "script/fs_igraphicsrtti_gui.h"

namespace script {

namespace {

// The script classes of this module: name, ancestor's name, and whether
// TComponent.Create can make one (the GUI's control classes carry no
// reflection of their own, so each gets a description here).
struct FormsClass {
  // Script class name; fsFormsClass matches it case-insensitively.
  const char* name;
  // Ancestor name: either TPersistent or TComponent, which resolve to runtime classes, or the name
  // of an entry that appears earlier in this table.
  const char* parent;
  // Null for classes a script cannot create; fsFormsRTTIStartup registers only the non-null ones.
  TfsClassFactory make;
};

// Builds a factory that makes a T owned by the given component, so the owner decides when the new
// control is freed.
template <class T>
TfsClassFactory Maker() {
  return [](rtl::TComponent* owner) -> rtl::TObject* { return new T(owner); };
}

const std::vector<FormsClass>& FormsClasses() {
  // Order matters here: fsFormsClass resolves a parent only against entries it has already built,
  // and TFunctions adds classes in this order, so each ancestor must come before its descendants.
  static const std::vector<FormsClass> classes = {
      {"TControl", "TComponent", nullptr},
      {"TWinControl", "TControl", nullptr},
      {"TCustomControl", "TWinControl", nullptr},
      {"TGroupBox", "TWinControl", Maker<gui::TGroupBox>()},
      {"TEdit", "TWinControl", Maker<gui::TEdit>()},
      {"TMemo", "TWinControl", Maker<gui::TMemo>()},
      {"TButton", "TWinControl", Maker<gui::TButton>()},
      {"TCheckBox", "TWinControl", Maker<gui::TCheckBox>()},
      {"TRadioButton", "TWinControl", Maker<gui::TRadioButton>()},
      {"TGraphicControl", "TControl", nullptr},
      {"TLabel", "TControl", Maker<gui::TLabel>()},
      {"TCustomComboBox", "TWinControl", nullptr},
      {"TComboBox", "TCustomComboBox", Maker<gui::TComboBox>()},
      {"TCustomListBox", "TWinControl", nullptr},
      {"TListBox", "TCustomListBox", Maker<gui::TListBox>()},
      {"TControlScrollBar", "TPersistent", nullptr},
      {"TScrollingWinControl", "TWinControl", nullptr},
      {"TScrollBox", "TScrollingWinControl", nullptr},
      {"TCustomForm", "TScrollingWinControl", nullptr},
      {"TForm", "TCustomForm", Maker<gui::TForm>()},
      {"TDataModule", "TComponent", nullptr},
      {"TApplication", "TComponent", nullptr},
  };
  // A function-local static, so the table is built on the first call and shared by every later
  // one.
  return classes;
}

// Returns null for any name other than these two, which tells fsFormsClass to look among the
// table's own classes instead.
const rtl::TClassInfo* RuntimeParent(const char* name) {
  if (rtl::SameText(name, "TPersistent")) return &rtl::TPersistent::StaticClass();
  if (rtl::SameText(name, "TComponent")) return &rtl::TComponent::StaticClass();
  return nullptr;
}

// Scripts receive the shift state as its bit mask, not as the GUI's set type.
unsigned ShiftBits(gui::TShiftState shift) { return shift.Bits(); }

// ---- connectors: a control's event of the GUI's own type <-> the adapter's
// method. An empty method empties the event.

template <class C>
C& Host(rtl::TObject* host) {
  // Every connector and accessor below views the script's host object as C through fsNeed, so the
  // C chosen decides which GUI type a call acts on.
  return fsNeed<C>(host);
}

using NotifyMethod = TfsNotifyEvent::Method;
using NotifySlot = gui::TNotifyEvent& (*)(gui::TControl&);

// The slot returns a pointer to the event to set; if it returns null, nothing is assigned. An
// empty method stores a default-constructed event, which unbinds the script.
TfsEventConnector<rtl::TObject*> NotifyConnector(std::function<gui::TNotifyEvent*(rtl::TObject*)> slot) {
  return [slot](rtl::TObject* host, NotifyMethod method) {
    if (gui::TNotifyEvent* event = slot(host)) *event = method ? gui::TNotifyEvent(method) : gui::TNotifyEvent();
  };
}

// Uses the member pointer to pick which notify event of C is bound, so OnClick, OnShow and the
// rest all share this one template.
template <class C, gui::TNotifyEvent C::*Member>
TfsEventConnector<rtl::TObject*> Notify() {
  return NotifyConnector([](rtl::TObject* host) { return &(Host<C>(host).*Member); });
}

// The wrapper converts the GUI's button to its integer value and the shift state to bits, and
// passes the coordinates through unchanged.
template <gui::TMouseEvent gui::TControl::*Member>
TfsEventConnector<rtl::TObject*, int, unsigned, int, int> Mouse() {
  return [](rtl::TObject* host, TfsMouseEvent::Method method) {
    auto& event = Host<gui::TControl>(host).*Member;
    if (!method) {
      event = nullptr;
      return;
    }
    event = [method](rtl::TObject* sender, gui::TMouseButton button, gui::TShiftState shift, int x, int y) {
      method(sender, static_cast<int>(button), ShiftBits(shift), x, y);
    };
  };
}

// Works like Mouse, but without a button argument.
TfsEventConnector<rtl::TObject*, unsigned, int, int> MouseMove() {
  return [](rtl::TObject* host, TfsMouseMoveEvent::Method method) {
    auto& event = Host<gui::TControl>(host).OnMouseMove;
    if (!method) {
      event = nullptr;
      return;
    }
    event = [method](rtl::TObject* sender, gui::TShiftState shift, int x, int y) {
      method(sender, ShiftBits(shift), x, y);
    };
  };
}

// The key is passed by reference, so a script that changes or clears it writes straight into the
// Word the control handed to its event.
template <gui::TKeyEvent gui::TControl::*Member>
TfsEventConnector<rtl::TObject*, std::uint16_t&, unsigned> Key() {
  return [](rtl::TObject* host, TfsKeyEvent::Method method) {
    auto& event = Host<gui::TControl>(host).*Member;
    if (!method) {
      event = nullptr;
      return;
    }
    event = [method](rtl::TObject* sender, gui::Word& key, gui::TShiftState shift) {
      method(sender, key, ShiftBits(shift));
    };
  };
}

// The adapter method is wrapped directly, so the char& reaches the script unchanged and any edit
// to it goes back to the control.
TfsEventConnector<rtl::TObject*, char&> KeyPress() {
  return [](rtl::TObject* host, TfsKeyPressEvent::Method method) {
    auto& event = Host<gui::TControl>(host).OnKeyPress;
    event = method ? gui::TKeyPressEvent(method) : gui::TKeyPressEvent();
  };
}

// Unlike the other connectors, this one converts the close action in both directions.
TfsEventConnector<rtl::TObject*, int&> Close() {
  return [](rtl::TObject* host, TfsCloseEvent::Method method) {
    auto& event = Host<gui::TForm>(host).OnClose;
    if (!method) {
      event = nullptr;
      return;
    }
    event = [method](rtl::TObject* sender, gui::TCloseAction& action) {
      // The action is copied into an int so the script can edit it through its int& parameter.
      int value = static_cast<int>(action);
      method(sender, value);
      // A value outside gui::caNone..gui::caMinimize is dropped and the action stays as it was.
      // For example, if the script sets the action to 99, the form keeps the action it already
      // had.
      if (value >= gui::caNone && value <= gui::caMinimize) action = static_cast<gui::TCloseAction>(value);
    };
  };
}

// The bool& flag goes straight to the script, so setting it to false is what the form sees.
TfsEventConnector<rtl::TObject*, bool&> CloseQuery() {
  return [](rtl::TObject* host, TfsCloseQueryEvent::Method method) {
    auto& event = Host<gui::TForm>(host).OnCloseQuery;
    event = method ? gui::TCloseQueryEvent(method) : gui::TCloseQueryEvent();
  };
}

// The GUI library has no can-resize event: the adapter is bound and kept,
// and never called.
TfsEventConnector<rtl::TObject*, int&, int&, bool&> CanResize() {
  return [](rtl::TObject*, TfsCanResizeEvent::Method) {};
}

}  // namespace

// On the first call, builds one description per table entry. Each parent comes from RuntimeParent
// or from an entry already built; for example, TComboBox finds TCustomComboBox, which was built
// earlier. Lookup is case-insensitive, and an unknown name gives null.
TClass fsFormsClass(std::string_view name) {
  // The descriptions are held through unique_ptr, so the pointers handed out stay valid when the
  // vector grows.
  static std::vector<std::unique_ptr<rtl::TClassInfo>> infos;
  if (infos.empty())
    for (const FormsClass& c : FormsClasses()) {
      const rtl::TClassInfo* parent = RuntimeParent(c.parent);
      if (!parent)
        for (auto& i : infos)
          if (rtl::SameText(i->Name(), c.parent)) parent = i.get();
      infos.push_back(std::make_unique<rtl::TClassInfo>(c.name, parent));
    }
  for (auto& i : infos)
    if (rtl::SameText(i->Name(), name)) return i.get();
  return nullptr;
}

namespace fs_iformsrtti {

namespace {

// The script object of a form's canvas: made once per form and freed with
// it (a component the form owns holds it), so a script's reference to it
// goes stale when the form goes.
class TfsFormCanvasHolder : public rtl::TComponent {
 public:
  // Passing the form as owner ties the holder's lifetime, and so the canvas object's lifetime, to
  // the form.
  TfsFormCanvasHolder(gui::TForm& form, gfx::TCanvas& canvas) : rtl::TComponent(&form), canvas_(&canvas) {}
  TfsCanvasObject* Canvas() { return &canvas_; }

 private:
  TfsCanvasObject canvas_;
};

// Asking the form for its canvas each time sizes it to the client area and
// has what the script draws shown.
TfsCanvasObject* FormCanvas(gui::TForm& form) {
  // The canvas is fetched even when a holder already exists, because the call itself resizes the
  // canvas and shows the drawing.
  gfx::TCanvas& canvas = form.Canvas();
  // Searches the form's owned components for an existing holder, so after the first call each form
  // keeps a single holder.
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* holder = dynamic_cast<TfsFormCanvasHolder*>(form.Components(i))) return holder->Canvas();
  // The new holder is not kept here: the form owns it as a component.
  return (new TfsFormCanvasHolder(form, canvas))->Canvas();
}

// classType is the class a member was registered on, not the instance's own class, and names
// arrive in upper case. Procedures and unmatched names return 0.
Variant CallMethod(rtl::TObject* instance, TClass classType, const AnsiString& name, TfsMethodHelper* caller) {
  if (classType == fsFormsClass("TControl")) {
    auto& c = Host<gui::TControl>(instance);
    if (name == "HIDE") c.Hide();
    if (name == "SHOW") c.Show();
    if (name == "SETBOUNDS")
      c.SetBounds(fsArgInt(caller, 0), fsArgInt(caller, 1), fsArgInt(caller, 2), fsArgInt(caller, 3));
  } else if (classType == fsFormsClass("TWinControl")) {
    // SetFocus is registered on TWinControl but called through the TControl view.
    if (name == "SETFOCUS") Host<gui::TControl>(instance).SetFocus();
  } else if (classType == fsFormsClass("TCustomListBox")) {
    auto& l = Host<gui::TListBox>(instance);
    // SELECTED.GET and SELECTED.SET serve the Selected index property: argument 0 is the item
    // index, and argument 1 is the new value.
    if (name == "SELECTED.GET") return Variant(l.Selected(fsArgInt(caller, 0)));
    if (name == "SELECTED.SET") l.SetSelected(fsArgInt(caller, 0), fsArgBool(caller, 1));
  } else if (classType == fsFormsClass("TCustomForm")) {
    auto& f = Host<gui::TForm>(instance);
    if (name == "CLOSE") f.Close();
    if (name == "HIDE") f.Hide();
    if (name == "SHOW") f.Show();
    // ShowModal hands the script the modal result as an integer, for comparison with the mr
    // constants.
    if (name == "SHOWMODAL") return Variant(static_cast<std::int32_t>(gui::ShowModalWhereAnswered(f)));
  } else if (classType == fsFormsClass("TApplication")) {
    auto& a = Host<gui::TApplication>(instance);
    // Minimize and Restore act on the main form, and do nothing when there is none.
    if (name == "MINIMIZE" && a.MainForm()) a.MainForm()->SetWindowState(gui::wsMinimized);
    if (name == "PROCESSMESSAGES") a.ProcessMessages();
    if (name == "RESTORE" && a.MainForm()) a.MainForm()->SetWindowState(gui::wsNormal);
  }
  return Variant(0);
}

// Properties are read by name for the class that registered them. An unmatched class or name reads
// as 0.
Variant GetProp(rtl::TObject* instance, TClass classType, const AnsiString& name) {
  if (classType == fsFormsClass("TControl")) {
    auto& c = Host<gui::TControl>(instance);
    if (name == "PARENT") return fsObjectToVariant(c.Parent());
    // What the GUI library's controls publish, by hand.
    if (name == "LEFT") return Variant(c.Left());
    if (name == "TOP") return Variant(c.Top());
    if (name == "WIDTH") return Variant(c.Width());
    if (name == "HEIGHT") return Variant(c.Height());
    if (name == "CLIENTWIDTH") return Variant(c.ClientWidth());
    if (name == "CLIENTHEIGHT") return Variant(c.ClientHeight());
    if (name == "CAPTION" || name == "TEXT") return Variant(c.Caption());
    if (name == "VISIBLE") return Variant(c.Visible());
    if (name == "ENABLED") return Variant(c.Enabled());
    if (name == "HINT") return Variant(c.Hint());
    if (name == "SHOWHINT") return Variant(c.ShowHint());
    if (name == "COLOR") return Variant(static_cast<std::int32_t>(c.Color()));
    if (name == "TABORDER") return Variant(c.TabOrder());
    // Checked is registered on every control, but only check boxes and radio buttons hold it; any
    // other control reads false.
    if (name == "CHECKED") {
      if (auto* box = dynamic_cast<gui::TCheckBox*>(&c)) return Variant(box->Checked());
      if (auto* radio = dynamic_cast<gui::TRadioButton*>(&c)) return Variant(radio->Checked());
      return Variant(false);
    }
    // ModalResult is registered on every control; for anything but a button this falls through and
    // reads 0.
    if (name == "MODALRESULT")
      if (auto* button = dynamic_cast<gui::TButton*>(&c))
        return Variant(static_cast<std::int32_t>(button->ModalResult()));
  } else if (classType == fsFormsClass("TCustomComboBox")) {
    auto& c = Host<gui::TComboBox>(instance);
    if (name == "DROPPEDDOWN") return Variant(c.DroppedDown());
    if (name == "ITEMINDEX") return Variant(c.ItemIndex());
  } else if (classType == fsFormsClass("TCustomListBox")) {
    auto& l = Host<gui::TListBox>(instance);
    if (name == "ITEMINDEX") return Variant(l.ItemIndex());
    if (name == "SELCOUNT") return Variant(l.SelCount());
  } else if (classType == fsFormsClass("TCustomForm")) {
    auto& f = Host<gui::TForm>(instance);
    // Hands out the form's single canvas object, which goes stale once the form is freed.
    if (name == "CANVAS") return fsObjectToVariant(FormCanvas(f));
    if (name == "MODALRESULT") return Variant(static_cast<std::int32_t>(f.ModalResult()));
  } else if (classType == fsFormsClass("TApplication")) {
    if (name == "EXENAME") return Variant(Host<gui::TApplication>(instance).ExeName());
  }
  return Variant(0);
}

// Mirrors GetProp: an unmatched class or name is ignored silently.
void SetProp(rtl::TObject* instance, TClass classType, const AnsiString& name, const Variant& value) {
  if (classType == fsFormsClass("TControl")) {
    auto& c = Host<gui::TControl>(instance);
    // The new parent is taken from the variant as a TControl, although the property is declared as
    // TWinControl.
    if (name == "PARENT") c.SetParent(fsAs<gui::TControl>(value));
    if (name == "LEFT") c.SetLeft(value.AsInteger());
    if (name == "TOP") c.SetTop(value.AsInteger());
    if (name == "WIDTH") c.SetWidth(value.AsInteger());
    if (name == "HEIGHT") c.SetHeight(value.AsInteger());
    if (name == "CLIENTWIDTH") c.SetClientWidth(value.AsInteger());
    if (name == "CLIENTHEIGHT") c.SetClientHeight(value.AsInteger());
    if (name == "CAPTION" || name == "TEXT") c.SetCaption(value.AsString());
    if (name == "VISIBLE") c.SetVisible(value.AsBoolean());
    if (name == "ENABLED") c.SetEnabled(value.AsBoolean());
    if (name == "HINT") c.SetHint(value.AsString());
    if (name == "SHOWHINT") c.SetShowHint(value.AsBoolean());
    if (name == "COLOR") c.SetColor(static_cast<gui::TColor>(value.AsInteger()));
    if (name == "TABORDER") c.SetTabOrder(value.AsInteger());
    // Setting Checked on a control that is neither a check box nor a radio button does nothing.
    if (name == "CHECKED") {
      if (auto* box = dynamic_cast<gui::TCheckBox*>(&c)) box->SetChecked(value.AsBoolean());
      if (auto* radio = dynamic_cast<gui::TRadioButton*>(&c)) radio->SetChecked(value.AsBoolean());
    }
    // Only buttons accept ModalResult here; the value is ignored on other controls.
    if (name == "MODALRESULT")
      if (auto* button = dynamic_cast<gui::TButton*>(&c)) button->SetModalResult(value.AsInteger());
  } else if (classType == fsFormsClass("TCustomComboBox")) {
    auto& c = Host<gui::TComboBox>(instance);
    if (name == "DROPPEDDOWN") c.SetDroppedDown(value.AsBoolean());
    if (name == "ITEMINDEX") c.SetItemIndex(value.AsInteger());
  } else if (classType == fsFormsClass("TCustomListBox")) {
    if (name == "ITEMINDEX") Host<gui::TListBox>(instance).SetItemIndex(value.AsInteger());
  } else if (classType == fsFormsClass("TCustomForm")) {
    if (name == "MODALRESULT") Host<gui::TForm>(instance).SetModalResult(value.AsInteger());
  }
}

}  // namespace

// Registers constants, integer types, enums, the classes with their members, and finally the
// Application object, in that order.
TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  // The name argument is only a label for each group; each pair becomes an Integer constant with
  // that value.
  auto add = [&s](const char* name, std::initializer_list<std::pair<const char*, int>> constants) {
    (void)name;
    for (const auto& [n, v] : constants) s.AddConst(n, "Integer", Variant(v));
  };
  add("modal results", {{"mrNone", 0},
                        {"mrOk", 1},
                        {"mrCancel", 2},
                        {"mrAbort", 3},
                        {"mrRetry", 4},
                        {"mrIgnore", 5},
                        {"mrYes", 6},
                        {"mrNo", 7},
                        {"mrAll", 8},
                        {"mrNoToAll", 9},
                        {"mrYesToAll", 10}});
  add("cursors", {{"crDefault", 0},   {"crNone", -1},       {"crArrow", -2},    {"crCross", -3},    {"crIBeam", -4},
                  {"crSize", -22},    {"crSizeNESW", -6},   {"crSizeNS", -7},   {"crSizeNWSE", -8}, {"crSizeWE", -9},
                  {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},    {"crNoDrop", -13},  {"crHSplit", -14},
                  {"crVSplit", -15},  {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},      {"crAppStart", -19},
                  {"crHelp", -20},    {"crHandPoint", -21}, {"crSizeAll", -22}});
  add("border styles",
      {{"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5}});
  add("virtual keys",
      {{"VK_RBUTTON", 2},    {"VK_CANCEL", 3},    {"VK_MBUTTON", 4},    {"VK_BACK", 8},      {"VK_TAB", 9},
       {"VK_RETURN", 13},    {"VK_SHIFT", 16},    {"VK_CONTROL", 17},   {"VK_MENU", 18},     {"VK_PAUSE", 19},
       {"VK_CAPITAL", 20},   {"VK_ESCAPE", 27},   {"VK_SPACE", 32},     {"VK_PRIOR", 33},    {"VK_NEXT", 34},
       {"VK_END", 35},       {"VK_HOME", 36},     {"VK_LEFT", 37},      {"VK_UP", 38},       {"VK_RIGHT", 39},
       {"VK_DOWN", 40},      {"VK_INSERT", 45},   {"VK_DELETE", 46},    {"VK_HELP", 47},     {"VK_LWIN", 91},
       {"VK_RWIN", 92},      {"VK_APPS", 93},     {"VK_MULTIPLY", 106}, {"VK_ADD", 107},     {"VK_SEPARATOR", 108},
       {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111},   {"VK_NUMLOCK", 144}, {"VK_SCROLL", 145}});
  // Gives VK_NUMPAD0 through VK_NUMPAD9 the values 96 through 105.
  for (int i = 0; i <= 9; ++i) s.AddConst("VK_NUMPAD" + rtl::IntToStr(i), "Integer", Variant(96 + i));
  // Gives VK_F1 through VK_F12 the values 112 through 123; for example, VK_F1 = 111 + 1 = 112.
  for (int i = 1; i <= 12; ++i) s.AddConst("VK_F" + rtl::IntToStr(i), "Integer", Variant(111 + i));

  // These types are plain integers to the script, so the alignment and border-style constants are
  // used as Integer values.
  for (const char* type : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"}) s.AddType(type, fvtInt);
  add("alignment", {{"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}});

  // TShiftState, TAnchors and TBorderIcons are registered as sets; the rest are single-choice
  // enums.
  s.AddEnumSet("TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble");
  s.AddEnum("TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient");
  s.AddEnum("TMouseButton", "mbLeft, mbRight, mbMiddle");
  s.AddEnumSet("TAnchors", "akLeft, akTop, akRight, akBottom");
  s.AddEnum("TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace");
  s.AddEnum("TTextLayout", "tlTop, tlCenter, tlBottom");
  s.AddEnum("TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase");
  s.AddEnum("TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth");
  s.AddEnum("TComboBoxStyle", "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable");
  s.AddEnum("TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed");
  s.AddEnum("TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable");
  s.AddEnum("TWindowState", "wsNormal, wsMinimized, wsMaximized");
  s.AddEnum("TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop");
  s.AddEnumSet("TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp");
  s.AddEnum("TPosition", "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter");
  s.AddEnum("TCloseAction", "caNone, caHide, caFree, caMinimize");

  // Follows the table's order, so each ancestor is registered before its descendants and members
  // are inherited down the chain.
  for (const FormsClass& c : FormsClasses()) {
    TfsClassVariable* cls = s.AddClass(fsFormsClass(c.name), c.parent);
    // If AddClass gives no class variable, the members for that entry are skipped.
    if (!cls) continue;
    const AnsiString name = c.name;
    if (name == "TControl") {
      for (const char* d :
           {"procedure Hide", "procedure Show", "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)"})
        cls->AddMethod(d, CallMethod);
      // Parent, along with every property below, is read and written through the shared GetProp
      // and SetProp dispatch.
      cls->AddProperty("Parent", "TWinControl", GetProp, SetProp);
      // ModalResult and Checked sit on TControl, so every control shows them; GetProp and SetProp
      // act only on the controls that support them.
      for (const char* p :
           {"Left", "Top", "Width", "Height", "ClientWidth", "ClientHeight", "Color", "TabOrder", "ModalResult"})
        cls->AddProperty(p, "Integer", GetProp, SetProp);
      for (const char* p : {"Caption", "Text", "Hint"}) cls->AddProperty(p, "String", GetProp, SetProp);
      for (const char* p : {"Visible", "Enabled", "ShowHint", "Checked"})
        cls->AddProperty(p, "Boolean", GetProp, SetProp);
      cls->AddEvent("OnCanResize", fsEventClass<TfsCanResizeEvent>(CanResize()));
      cls->AddEvent("OnClick", fsEventClass<TfsNotifyEvent>(Notify<gui::TControl, &gui::TControl::OnClick>()));
      cls->AddEvent("OnDblClick", fsEventClass<TfsNotifyEvent>(Notify<gui::TControl, &gui::TControl::OnDblClick>()));
      cls->AddEvent("OnMouseDown", fsEventClass<TfsMouseEvent>(Mouse<&gui::TControl::OnMouseDown>()));
      cls->AddEvent("OnMouseMove", fsEventClass<TfsMouseMoveEvent>(MouseMove()));
      cls->AddEvent("OnMouseUp", fsEventClass<TfsMouseEvent>(Mouse<&gui::TControl::OnMouseUp>()));
      cls->AddEvent("OnResize", fsEventClass<TfsNotifyEvent>(Notify<gui::TControl, &gui::TControl::OnResize>()));
    } else if (name == "TWinControl") {
      cls->AddMethod("procedure SetFocus", CallMethod);
      cls->AddEvent("OnEnter", fsEventClass<TfsNotifyEvent>(Notify<gui::TControl, &gui::TControl::OnEnter>()));
      cls->AddEvent("OnExit", fsEventClass<TfsNotifyEvent>(Notify<gui::TControl, &gui::TControl::OnExit>()));
      cls->AddEvent("OnKeyDown", fsEventClass<TfsKeyEvent>(Key<&gui::TControl::OnKeyDown>()));
      cls->AddEvent("OnKeyPress", fsEventClass<TfsKeyPressEvent>(KeyPress()));
      cls->AddEvent("OnKeyUp", fsEventClass<TfsKeyEvent>(Key<&gui::TControl::OnKeyUp>()));
    } else if (name == "TCustomComboBox") {
      cls->AddProperty("DroppedDown", "Boolean", GetProp, SetProp);
      cls->AddProperty("ItemIndex", "Integer", GetProp, SetProp);
      cls->AddEvent("OnChange", fsEventClass<TfsNotifyEvent>(Notify<gui::TComboBox, &gui::TComboBox::OnChange>()));
      cls->AddEvent("OnDropDown", fsEventClass<TfsNotifyEvent>(Notify<gui::TComboBox, &gui::TComboBox::OnDropDown>()));
      // The GUI's combo box tells of its list closing as a selection.
      cls->AddEvent("OnCloseUp", fsEventClass<TfsNotifyEvent>(Notify<gui::TComboBox, &gui::TComboBox::OnSelect>()));
    } else if (name == "TCustomListBox") {
      cls->AddProperty("ItemIndex", "Integer", GetProp, SetProp);
      // Read-only, because no setter is given.
      cls->AddProperty("SelCount", "Integer", GetProp);
      // The Selected index property goes through CallMethod as SELECTED.GET and SELECTED.SET, not
      // through GetProp and SetProp.
      cls->AddIndexProperty("Selected", "Integer", "Boolean", CallMethod);
    } else if (name == "TCustomForm") {
      for (const char* d : {"procedure Close", "procedure Hide", "procedure Show", "function ShowModal: Integer"})
        cls->AddMethod(d, CallMethod);
      // Read-only; reading it creates the form's canvas holder on first use.
      cls->AddProperty("Canvas", "TCanvas", GetProp);
      cls->AddProperty("ModalResult", "Integer", GetProp, SetProp);
      cls->AddEvent("OnActivate", fsEventClass<TfsNotifyEvent>(Notify<gui::TForm, &gui::TForm::OnActivate>()));
      cls->AddEvent("OnClose", fsEventClass<TfsCloseEvent>(Close()));
      cls->AddEvent("OnCloseQuery", fsEventClass<TfsCloseQueryEvent>(CloseQuery()));
      // The GUI's forms have no create event of their own: a script's form
      // exists before it could bind one, so OnCreate is bound and kept.
      cls->AddEvent("OnCreate", fsEventClass<TfsNotifyEvent>(TfsEventConnector<rtl::TObject*>()));
      cls->AddEvent("OnDestroy", fsEventClass<TfsNotifyEvent>(Notify<gui::TForm, &gui::TForm::OnDestroy>()));
      cls->AddEvent("OnDeactivate", fsEventClass<TfsNotifyEvent>(Notify<gui::TForm, &gui::TForm::OnDeactivate>()));
      cls->AddEvent("OnHide", fsEventClass<TfsNotifyEvent>(Notify<gui::TForm, &gui::TForm::OnHide>()));
      cls->AddEvent("OnPaint", fsEventClass<TfsNotifyEvent>(Notify<gui::TForm, &gui::TForm::OnPaint>()));
      cls->AddEvent("OnShow", fsEventClass<TfsNotifyEvent>(Notify<gui::TForm, &gui::TForm::OnShow>()));
    } else if (name == "TApplication") {
      for (const char* d : {"procedure Minimize", "procedure ProcessMessages", "procedure Restore"})
        cls->AddMethod(d, CallMethod);
      cls->AddProperty("ExeName", "String", GetProp);
    }
  }
  // The global Application object is exposed only when the GUI has one.
  if (gui::Application) s.AddObject("Application", gui::Application);
}

}  // namespace fs_iformsrtti

namespace {
// Each script gets its own module instance from this factory.
TfsRTTIModule* MakeFormsRTTI(TfsScript* script) { return new fs_iformsrtti::TFunctions(script); }
}  // namespace

// Must run before scripts are created, so that creatable classes have factories and new scripts
// receive this module.
void fsFormsRTTIStartup() {
  for (const FormsClass& c : FormsClasses())
    if (c.make) fsRegisterClassFactory(c.name, c.make);
  fsAddBindingModule(&MakeFormsRTTI);
}

// Removes only the binding module, so scripts created afterwards no longer get the forms classes.
void fsFormsRTTIShutdown() { fsRemoveBindingModule(&MakeFormsRTTI); }

// Starts forms first, then dialogs, then graphics.
void fsGuiBindingsStartup() {
  fsFormsRTTIStartup();
  fsDialogsRTTIStartup();
  fsGraphicsRTTIStartup();
}

// Shuts down in the reverse order of fsGuiBindingsStartup.
void fsGuiBindingsShutdown() {
  fsGraphicsRTTIShutdown();
  fsDialogsRTTIShutdown();
  fsFormsRTTIShutdown();
}

}  // namespace script
