/*
 * Implements the docking widgets on top of the window-free model. Dock and UnDock ask the panel's
 * TfrxDockSite whether to accept a control, by comparing owner names. They then reparent the
 * control and size the panel through SetSiteSize, and DoResize copies the panel's rectangle back
 * into the model. Splitter mouse events change the model's size through GripClick or Drag, and the
 * panel then takes Site().Size(). Saving first refreshes the model's Layout from the docked
 * controls. Restoring reads the model, docks the named controls again, then reapplies the stored
 * size.
 */
#include "preview/vuzDock_gui.h"

#include <algorithm>

#include "platform/gui/placement.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/exceptions.h"
#include "report/vuzGlobalComponent.h"
#include "report/vuzUtils.h"

namespace preview {

namespace {
// Any value other than the first three, daRight included, maps to alRight.
gui::TAlign GuiAlign(TfrxDockAlign align) {
  switch (align) {
    case daTop: return gui::alTop;
    case daBottom: return gui::alBottom;
    case daLeft: return gui::alLeft;
    case daRight: break;
  }
  return gui::alRight;
}

// Empty when there is no component or it has no owner.
AnsiString OwnerName(const gui::TComponent* c) { return c && c->Owner() ? c->Owner()->Name() : AnsiString(); }

// The form a place to undock to belongs to: a form is its own.
AnsiString TargetFormName(const gui::TControl* target) {
  // A null target fails the cast and then gives an empty name through OwnerName.
  if (dynamic_cast<const gui::TForm*>(target)) return target->Name();
  return OwnerName(target);
}
}  // namespace

TfrxTBPanel::TfrxTBPanel(gui::TComponent* owner) : gui::TCustomControl(owner) {
  // A toolbar places its children itself, so the panel takes an alignment
  // only when it goes onto a panel (SetParent).
  SetBounds(0, 0, 8, 8);
  SetColor(gfx::clBtnFace);
}

void TfrxTBPanel::SetParent(gui::TControl* parent) {
  gui::TCustomControl::SetParent(parent);
  // Only a panel parent sets alignment: in an area aligned left or right the panel stacks with
  // alTop; anywhere else it lines up with alLeft.
  if (!dynamic_cast<gui::TPanel*>(parent)) return;
  const gui::TControl* area = parent->Parent();
  const bool vertical = area && (area->Align() == gui::alLeft || area->Align() == gui::alRight);
  SetAlign(vertical ? gui::alTop : gui::alLeft);
}

void TfrxTBPanel::Paint() {
  Canvas().Brush().SetStyle(gfx::bsSolid);
  Canvas().Brush().SetColor(gfx::clBtnFace);
  Canvas().FillRect({0, 0, Width(), Height()});
  gui::TCustomControl::Paint();
}

// ---- the dock site

TfrxDockSitePanel::TfrxDockSitePanel(gui::TComponent* owner, const AnsiString& name, TfrxDockAlign align)
    : gui::TPanel(owner), site_(name, align), splitter_(new TDockSplitter(*this)) {
  SetName(name);
  SetCaption(" ");
  SetBevelOuter(gui::bvNone);
  SetBevelInner(gui::bvNone);
  // The splitter stays hidden until the model reports it visible after a dock.
  splitter_->SetVisible(false);
  SetAlign(GuiAlign(align));
  // Matches the model's starting bounds of {0, 0, 10, 10}.
  SetBounds(0, 0, 10, 10);
}

void TfrxDockSitePanel::SetOwnerForm(gui::TComponent* form) {
  ownerForm_ = form;
  // A null form stores an empty owner name, which the model treats as accepting any owner.
  site_.OwnerForm = form ? form->Name() : AnsiString();
}

void TfrxDockSitePanel::SetParent(gui::TControl* parent) {
  gui::TPanel::SetParent(parent);
  // Sharing the parent lets the splitter align beside the panel rather than inside it.
  splitter_->SetParent(parent);
}

void TfrxDockSitePanel::SetBounds(int left, int top, int width, int height) {
  gui::TPanel::SetBounds(left, top, width, height);
  // Positioning happens only while the splitter's alignment differs from the panel's, which is
  // normally the first call. Example: a top site at Top 0 with Height 10 puts the splitter at y =
  // 16, past the inner edge, so alignment packs it after the panel.
  if (splitter_->Align() == Align()) return;
  // Placed past the site's inner edge, so that alignment packs it there.
  const int t = TfrxDockSite::SplitterThickness;
  switch (site_.Align()) {
    case daTop: splitter_->SetBounds(Left(), Top() + Height() + t, Width(), t); break;
    case daBottom: splitter_->SetBounds(Left(), Top() - t, Width(), t); break;
    case daLeft: splitter_->SetBounds(Left() + Width() + t, Top(), t, Height()); break;
    case daRight: splitter_->SetBounds(Left() - t, Top(), t, Height()); break;
  }
  splitter_->SetAlign(Align());
}

void TfrxDockSitePanel::DoResize() {
  gui::TPanel::DoResize();
  // Stored as left, top, right, bottom, so the model follows the panel's current extent.
  site_.SetBounds({Left(), Top(), Left() + Width(), Top() + Height()});
}

void TfrxDockSitePanel::SetSiteSize(int size) {
  // A negative size clamps to 0.
  size = std::max(0, size);
  if (site_.Horizontal())
    SetHeight(size);
  else
    SetWidth(size);
}

bool TfrxDockSitePanel::Dock(gui::TControl& control) {
  // A control that is already docked counts as docked, and no duplicate entry is added.
  if (std::find(docked_.begin(), docked_.end(), &control) != docked_.end()) return true;
  const AnsiString owner = OwnerName(&control);
  if (!site_.DockOver(owner, control.Width(), control.Height())) return false;
  int size = site_.Horizontal() ? control.Height() : control.Width();
  // DockDrop may change size; the value it returns is the one used below.
  if (!site_.DockDrop(owner, size)) return false;
  // Auto-size: an empty site takes the control's size, one with controls
  // grows to it.
  const int siteSize = docked_.empty() ? size : std::max(site_.Size(), size);
  docked_.push_back(&control);
  control.SetParent(this);
  // A top or bottom site lays controls side by side; a left or right site stacks them.
  control.SetAlign(site_.Horizontal() ? gui::alLeft : gui::alTop);
  SetSiteSize(siteSize);
  splitter_->SetVisible(site_.SplitterVisible());
  return true;
}

bool TfrxDockSitePanel::UnDock(gui::TControl& control, gui::TControl* newParent) {
  const auto at = std::find(docked_.begin(), docked_.end(), &control);
  if (at == docked_.end()) return false;
  // When refused, the control stays docked and nothing changes.
  if (!site_.UnDock(TargetFormName(newParent))) return false;
  docked_.erase(at);
  // Alignment is cleared before reparenting so the control does not align inside its new parent.
  control.SetAlign(gui::alNone);
  control.SetParent(newParent);
  // Auto-size: an empty site shrinks away.
  if (docked_.empty()) SetSiteSize(0);
  splitter_->SetVisible(site_.SplitterVisible());
  return true;
}

gui::TControl* TfrxDockSitePanel::ReloadDockedControl(const AnsiString& name) const {
  if (name.empty()) return nullptr;
  // Without an owner form (or one without components) the name is the
  // application's global component of that name.
  if (!ownerForm_ || ownerForm_->ComponentCount() == 0)
    return dynamic_cast<gui::TControl*>(report::vuzFindGlobalComponent(name));
  for (int i = 0; i < ownerForm_->ComponentCount(); ++i) {
    gui::TComponent* c = ownerForm_->Components(i);
    // Matches by substring and takes the first hit: "Bar" finds "ToolBar1". A hit that is no
    // control gives nullptr.
    if (c->Name().find(name) != AnsiString::npos) return dynamic_cast<gui::TControl*>(c);
  }
  return nullptr;
}

std::vector<std::uint8_t> TfrxDockSitePanel::LayoutBytes() const {
  AnsiString text;
  // Each name ends with "\r\n": two controls A and B give "A\r\nB\r\n"; an empty site gives no
  // bytes.
  for (const gui::TControl* c : docked_) text += c->Name() + "\r\n";
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void vuzSaveDock(rtl::TCustomIniFile& ini, TfrxDockSitePanel& site) {
  // Refreshed first so the store records the controls docked now.
  site.Site().Layout = site.LayoutBytes();
  vuzSaveDock(ini, site.Site());
}

void vuzRestoreDock(rtl::TCustomIniFile& ini, TfrxDockSitePanel& site) {
  vuzRestoreDock(ini, site.Site());
  // Captured before redocking, because each Dock resizes the panel and DoResize overwrites the
  // model's bounds.
  const gfx::TRect r = site.Site().Bounds();
  // The controls the layout names dock again; then the stored size holds.
  const AnsiString layout(site.Site().Layout.begin(), site.Site().Layout.end());
  std::size_t from = 0;
  while (from < layout.size()) {
    std::size_t end = layout.find("\r\n", from);
    // A last name with no terminator runs to the end of the text.
    if (end == AnsiString::npos) end = layout.size();
    if (gui::TControl* c = site.ReloadDockedControl(layout.substr(from, end - from))) site.Dock(*c);
    // Skips the two-byte terminator. For "A\r\nB\r\n", from goes 0, 3, then 6, which ends the
    // loop; an empty name finds no control.
    from = end + 2;
  }
  site.SetSiteSize(site.Site().Horizontal() ? r.Bottom - r.Top : r.Right - r.Left);
}

// ---- the splitter

TDockSplitter::TDockSplitter(TfrxDockSitePanel& site) : gui::TCustomControl(&site), site_(site) {
  SetColor(gfx::clBtnFace);
}

bool TDockSplitter::OnGrip(int x, int y) const {
  const bool horizontal = site_.Site().Horizontal();
  // Position and length are measured along the splitter: x and width for a top or bottom site.
  return site_.Site().OnGrip(horizontal ? x : y, horizontal ? Width() : Height());
}

void TDockSplitter::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y) {
  gui::TCustomControl::MouseDown(button, shift, x, y);
  if (button != gui::mbLeft) return;
  if (OnGrip(x, y)) {
    SetCursor(gui::crHandPoint);
    dragging_ = false;
    // A grip click toggles collapse and starts no drag; the panel then takes the model's new size.
    site_.Site().GripClick();
    site_.SetSiteSize(site_.Site().Size());
    return;
  }
  dragging_ = true;
  pressX_ = x;
  pressY_ = y;
}

void TDockSplitter::MouseMove(gui::TShiftState shift, int x, int y) {
  gui::TCustomControl::MouseMove(shift, x, y);
  if (!dragging_) {
    // Hand cursor on the grip; otherwise the split cursor that matches the site's orientation.
    SetCursor(OnGrip(x, y) ? gui::crHandPoint : site_.Site().Horizontal() ? gui::crVSplit : gui::crHSplit);
    return;
  }
  // The offset from where the button went down: the splitter moves with the
  // site, so the pointer stays at that point of it.
  site_.Site().Drag(x - pressX_, y - pressY_);
  site_.SetSiteSize(site_.Site().Size());
}

void TDockSplitter::MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y) {
  // The drag ends before the base handler runs.
  dragging_ = false;
  gui::TCustomControl::MouseUp(button, shift, x, y);
}

void TDockSplitter::Paint() {
  gui::TCustomControl::Paint();
  TfrxDockSite::PaintGrip(Canvas(), Width(), Height(), site_.Site().Horizontal());
}

// ---- the faces

gfx::TRect TfrxGuiFormFace::Bounds() const {
  const gui::TRect r = form_.NormalBounds();
  return {r.Left, r.Top, r.Right, r.Bottom};
}

AnsiString TfrxGuiFormFace::HostDockSite() const {
  // Only a TfrxDockSitePanel parent counts as a host site.
  const auto* site = dynamic_cast<const TfrxDockSitePanel*>(form_.Parent());
  return site ? site->Name() : AnsiString();
}

bool TfrxGuiFormFace::DockInto(const AnsiString& siteName) {
  rtl::TComponent* found = nullptr;
  try {
    found = report::vuzFindComponent(form_.Owner(), siteName);
  } catch (const rtl::Exception&) {
    // A failed lookup is treated as no such site.
    return false;
  }
  auto* target = dynamic_cast<gui::TControl*>(found);
  if (!target || target == &form_) return false;
  // Already inside the target: success with nothing to do.
  if (target == form_.Parent()) return true;
  // Dock sites apply their owner rules; any other control simply becomes the form's parent.
  if (auto* site = dynamic_cast<TfrxDockSitePanel*>(target)) return site->Dock(form_);
  form_.SetParent(target);
  return true;
}

TfrxToolbarFloatWindow::TfrxToolbarFloatWindow(gui::TForm& owner, gui::TControl* home, gui::TAlign homeAlign)
    : gui::TForm(&owner), home_(home), homeAlign_(homeAlign) {
  SetBorderStyle(gui::bsToolWindow);
  SetCaption(owner.Caption());
  gui::KeepInFrontOf(*this, owner);
}

gfx::TRect TfrxGuiToolbarFace::Bounds() const {
  return {toolbar_.Left(), toolbar_.Top(), toolbar_.Left() + toolbar_.Width(), toolbar_.Top() + toolbar_.Height()};
}

gfx::TRect TfrxGuiToolbarFace::FloatingBounds() const {
  const TfrxToolbarFloatWindow* window = Window();
  // A toolbar that is not floating reports its own bounds.
  if (!window) return Bounds();
  return {window->Left(), window->Top(), window->Left() + window->Width(), window->Top() + window->Height()};
}

bool TfrxGuiToolbarFace::Visible() const {
  const TfrxToolbarFloatWindow* window = Window();
  // Visible only when the toolbar and its tool window, if any, are both visible.
  return toolbar_.Visible() && (!window || window->Visible());
}

void TfrxGuiToolbarFace::SetVisible(bool visible) {
  toolbar_.SetVisible(visible);
  if (TfrxToolbarFloatWindow* window = Window()) window->SetVisible(visible);
}

AnsiString TfrxGuiToolbarFace::ParentName() const {
  const gui::TControl* parent = toolbar_.Parent();
  // While floating, the name is the home control's, so restoring can dock back into it.
  if (const TfrxToolbarFloatWindow* window = Window()) parent = window->Home();
  return parent ? parent->Name() : "";
}

void TfrxGuiToolbarFace::FloatIn(const gfx::TRect& r) {
  TfrxToolbarFloatWindow* window = Window();
  if (!window) {
    gui::TForm* form = toolbar_.ParentForm();
    if (!form) return;
    // Made on the first float only, remembering the home control and alignment; later calls just
    // move the window.
    window = new TfrxToolbarFloatWindow(*form, toolbar_.Parent(), toolbar_.Align());
    toolbar_.SetParent(window);
    toolbar_.SetAlign(gui::alClient);
  }
  window->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  // The window is shown only when the toolbar itself is visible.
  window->SetVisible(toolbar_.Visible());
}

bool TfrxGuiToolbarFace::DockInto(const AnsiString& name) {
  TfrxToolbarFloatWindow* window = Window();
  if (!window || !window->Home() || window->Home()->Name() != name) return false;
  // The toolbar is moved home and realigned before the window is deleted, so it is no longer that
  // window's child.
  toolbar_.SetParent(window->Home());
  toolbar_.SetAlign(window->HomeAlign());
  delete window;
  return true;
}

void TfrxGuiToolbarFace::SetBounds(int left, int top, int width, int height) {
  toolbar_.SetBounds(left, top, width, height);
}

}  // namespace preview
