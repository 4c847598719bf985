/*
 * Wraps a window control for a report dialog: a subclass hands the control over through
 * InitControl, which binds the control's events to the Do* handlers and pushes the wrapper's
 * bounds, visibility, enabled state, hint, font and parent onto it. Each setter first updates the
 * wrapper or its base and then mirrors the value to the control when one is present, so enabled,
 * hint and position survive on a wrapper without a control. Events become report script calls
 * whose first parameter is the wrapper's address, and key results are copied back. Draw paints the
 * control into a bitmap for the designer.
 */
#include "report/vuzDialogControl.h"

#include <cmath>
#include <cstdint>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/textcase.h"
#include "platform/rtl/variant.h"
#include "report/vuzClassReport.h"
#include "report/vuzDialogPage.h"

namespace report {

namespace {
// Clamps to the int range before rounding. NaN and values at or below -2147483648 give INT32_MIN,
// values at or above 2147483647 give INT32_MAX. Anything else is rounded by nearbyint in the
// current rounding mode, which under the default round-to-nearest mode turns 2.5 into 2.
int Rounded(long double v) {
  if (!(v > -2147483648.0L)) return INT32_MIN;
  if (v >= 2147483647.0L) return INT32_MAX;
  return static_cast<int>(std::nearbyint(v));
}

// Scripts receive the sender as the wrapper's address packed into a 64-bit integer variant.
rtl::Variant Sender(const TfrxDialogControl* control) {
  return rtl::Variant(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(control)));
}

// The long part of a hint "short|long" (the whole hint without a bar).
AnsiString LongHint(const AnsiString& hint) {
  // Only the first bar splits: "Save|Saves the file|now" gives "Saves the file|now".
  const std::size_t bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(bar + 1);
}
}  // namespace

// Starts with ParentFont true, matching the stored default registered in StaticClass.
TfrxDialogControl::TfrxDialogControl(rtl::TComponent* owner) : TfrxReportComponent(owner) { SetParentFont(true); }

TfrxDialogControl::~TfrxDialogControl() = default;

void TfrxDialogControl::InitControl(std::unique_ptr<TfrxDialogControlWindow> control) {
  control_ = std::move(control);
  // The base name is set even when control is null. For example, TfrxButtonControl becomes
  // ButtonControl and then Button; only the first "Control" is erased.
  AnsiString base = ClassName();
  if (base.starts_with("Tfrx")) base = base.substr(4);
  if (const std::size_t at = base.find("Control"); at != AnsiString::npos) base.erase(at, 7);
  SetBaseName(base);
  if (!control_) return;
  TfrxDialogControlWindow::Events events;
  // The handlers capture this. The control is owned through control_ and is destroyed together
  // with the wrapper.
  events.Click = [this] { DoOnClick(); };
  events.DblClick = [this] { DoOnDblClick(); };
  events.MouseDown = [this](int b, unsigned s, int x, int y) { DoOnMouseDown(b, s, x, y); };
  events.MouseMove = [this](unsigned s, int x, int y) { DoOnMouseMove(s, x, y); };
  events.MouseUp = [this](int b, unsigned s, int x, int y) { DoOnMouseUp(b, s, x, y); };
  // Enter, exit and key handlers are bound only for window controls. Other controls get those
  // functions empty.
  if (control_->IsWindowControl()) {
    events.Enter = [this] { DoOnEnter(); };
    events.Exit = [this] { DoOnExit(); };
    events.KeyDown = [this](std::uint16_t& k, unsigned s) { DoOnKeyDown(k, s); };
    events.KeyPress = [this](char& k) { DoOnKeyPress(k); };
    events.KeyUp = [this](std::uint16_t& k, unsigned s) { DoOnKeyUp(k, s); };
  }
  control_->Bind(std::move(events));
  // Hands the control the state already held by the wrapper, so properties set before InitControl
  // are not lost. The parent is applied last.
  ApplyBounds();
  control_->SetVisible(Visible());
  control_->SetEnabled(enabled_);
  control_->SetHint(hint_);
  control_->SetShowHint(showHint_);
  control_->SetParentFont(ParentFont());
  control_->SetFont(*Font());
  ApplyParent();
}

// ---- tree and names

void TfrxDialogControl::SetParent(TfrxComponent* parent) {
  TfrxReportComponent::SetParent(parent);
  ApplyParent();
}

// A parent wrapper that has a control hosts this one. Otherwise a dialog page lends its window,
// which Window() creates on first use. Any other parent, or none, puts the control in the hidden
// parent.
void TfrxDialogControl::ApplyParent() {
  if (!control_) return;
  TfrxComponent* parent = Parent();
  if (auto* control = dynamic_cast<TfrxDialogControl*>(parent); control && control->Control())
    control_->SetParentControl(control->Control());
  else if (auto* page = dynamic_cast<TfrxDialogPage*>(parent))
    control_->SetParentWindow(&page->Window());
  else
    control_->SetParentHidden();
}

void TfrxDialogControl::SetName(const AnsiString& name) {
  // The old name is taken before the base call. The caption follows only if it still equals that
  // name, the control shows captions, and loading is not under way. So a button captioned Button1
  // and renamed OK shows OK, while one captioned Cancel keeps Cancel.
  const AnsiString old = Name();
  TfrxReportComponent::SetName(name);
  // A caption that showed the old name follows the new one.
  if (control_ && control_->ShowsCaption() && control_->Caption() == old && !GetIsLoading())
    control_->SetCaption(Name());
}

// ---- properties acting on the control

void TfrxDialogControl::ApplyBounds() {
  // Each value is rounded on its own, so Left 10.5 and Width 20.5 give 10 and 20 under the default
  // rounding mode.
  if (control_) control_->SetBounds(Rounded(Left()), Rounded(Top()), Rounded(Width()), Rounded(Height()));
}

// Each of the four setters stores through the base first, then resends all four bounds.
void TfrxDialogControl::SetLeft(long double value) {
  TfrxReportComponent::SetLeft(value);
  ApplyBounds();
}
void TfrxDialogControl::SetTop(long double value) {
  TfrxReportComponent::SetTop(value);
  ApplyBounds();
}
void TfrxDialogControl::SetWidth(long double value) {
  TfrxReportComponent::SetWidth(value);
  ApplyBounds();
}
void TfrxDialogControl::SetHeight(long double value) {
  TfrxReportComponent::SetHeight(value);
  ApplyBounds();
}

void TfrxDialogControl::SetVisible(bool value) {
  TfrxReportComponent::SetVisible(value);
  if (control_) control_->SetVisible(value);
}

void TfrxDialogControl::SetParentFont(bool value) {
  TfrxReportComponent::SetParentFont(value);
  if (control_) control_->SetParentFont(value);
}

void TfrxDialogControl::FontChanged() {
  TfrxReportComponent::FontChanged();
  if (control_) control_->SetFont(*Font());
}

// Caption and colour live only on the control. Without a control, Caption is empty, Color is
// clBtnFace, and the setters drop the value.
AnsiString TfrxDialogControl::Caption() const { return control_ ? control_->Caption() : AnsiString(); }
void TfrxDialogControl::SetCaption(const AnsiString& value) {
  if (control_) control_->SetCaption(value);
}
gfx::TColor TfrxDialogControl::Color() const { return control_ ? control_->Color() : gfx::clBtnFace; }
void TfrxDialogControl::SetColor(gfx::TColor value) {
  if (control_) control_->SetColor(value);
}

void TfrxDialogControl::SetEnabled(bool value) {
  enabled_ = value;
  if (control_) control_->SetEnabled(value);
}

void TfrxDialogControl::SetHint(const AnsiString& value) {
  hint_ = value;
  if (control_) control_->SetHint(value);
}

void TfrxDialogControl::SetShowHint(bool value) {
  showHint_ = value;
  if (control_) control_->SetShowHint(value);
}

// A missing control or a non-window control reports true and ignores SetTabStop.
bool TfrxDialogControl::TabStop() const { return control_ && control_->IsWindowControl() ? control_->TabStop() : true; }
void TfrxDialogControl::SetTabStop(bool value) {
  if (control_ && control_->IsWindowControl()) control_->SetTabStop(value);
}

void TfrxDialogControl::SetFocus() {
  if (control_ && control_->IsWindowControl()) control_->SetFocus();
}

// ---- drawing

void TfrxDialogControl::Draw(gfx::TCanvas& canvas, long double, long double, long double, long double) {
  const int w = Rounded(Width()), h = Rounded(Height());
  // Zero, negative, or over 16384 pixels per side draws nothing, which bounds the bitmap allocated
  // below.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return;
  gfx::TBitmap picture(w, h);
  gfx::TCanvas& c = picture.Canvas();
  c.Brush().SetColor(gfx::clBtnFace);
  // Fills the bitmap with the button face first, so a control that paints nothing still shows a
  // grey box.
  c.FillRect(gfx::TRect{0, 0, w, h});
  if (control_) control_->PaintTo(c);
  // The bitmap lands at the absolute position, so nested controls appear inside their parents.
  canvas.Draw(Rounded(GetAbsLeft()), Rounded(GetAbsTop()), picture);
}

// ---- events

void TfrxDialogControl::Notify(const AnsiString& handler) {
  // Runs only when the owning report is a TfrxReport. Unlike WithParams, an empty handler name is
  // not filtered here.
  if (auto* report = dynamic_cast<TfrxReport*>(GetReport())) report->DoNotifyEvent(this, handler);
}

void TfrxDialogControl::DoOnClick() { Notify(OnClick); }
void TfrxDialogControl::DoOnDblClick() { Notify(OnDblClick); }
void TfrxDialogControl::DoOnEnter() { Notify(OnEnter); }
void TfrxDialogControl::DoOnExit() { Notify(OnExit); }

namespace {
template <class F>
void WithParams(TfrxDialogControl* self, const AnsiString& handler, rtl::Variant params, F&& back) {
  auto* report = dynamic_cast<TfrxReport*>(self->GetReport());
  if (!report || handler.empty()) return;
  report->DoParamEvent(handler, params);
  back(params);
}
}  // namespace

void TfrxDialogControl::DoOnKeyDown(std::uint16_t& key, unsigned shift) {
  // Item 1 is the key. The script's value is cast back to 16 bits, so 65537 becomes 1.
  WithParams(
      this, OnKeyDown,
      rtl::VarArrayOf({Sender(this), rtl::Variant(static_cast<int>(key)), rtl::Variant(static_cast<int>(shift))}),
      [&key](rtl::Variant& p) { key = static_cast<std::uint16_t>(p[1].AsInteger()); });
}

void TfrxDialogControl::DoOnKeyUp(std::uint16_t& key, unsigned shift) {
  WithParams(
      this, OnKeyUp,
      rtl::VarArrayOf({Sender(this), rtl::Variant(static_cast<int>(key)), rtl::Variant(static_cast<int>(shift))}),
      [&key](rtl::Variant& p) { key = static_cast<std::uint16_t>(p[1].AsInteger()); });
}

void TfrxDialogControl::DoOnKeyPress(char& key) {
  // The key travels as a one-character string, and the first character of the answer is taken
  // back.
  WithParams(this, OnKeyPress, rtl::VarArrayOf({Sender(this), rtl::Variant(AnsiString(1, key))}),
             [&key](rtl::Variant& p) {
               const AnsiString back = p[1].AsString();
               key = back.empty() ? '\0' : back[0];  // an empty answer cancels the key
             });
}

void TfrxDialogControl::DoOnMouseDown(int button, unsigned shift, int x, int y) {
  // Mouse events copy nothing back to the control.
  WithParams(this, OnMouseDown,
             rtl::VarArrayOf({Sender(this), rtl::Variant(button), rtl::Variant(static_cast<int>(shift)),
                              rtl::Variant(x), rtl::Variant(y)}),
             [](rtl::Variant&) {});
}

void TfrxDialogControl::DoOnMouseUp(int button, unsigned shift, int x, int y) {
  WithParams(this, OnMouseUp,
             rtl::VarArrayOf({Sender(this), rtl::Variant(button), rtl::Variant(static_cast<int>(shift)),
                              rtl::Variant(x), rtl::Variant(y)}),
             [](rtl::Variant&) {});
}

void TfrxDialogControl::DoOnMouseMove(unsigned shift, int x, int y) {
  auto* report = dynamic_cast<TfrxReport*>(GetReport());
  if (!report) return;
  // The long hint is shown before the script runs, even when OnMouseMove is empty. The page's own
  // mouse move clears it once the pointer leaves the control.
  if (!hint_.empty() && showHint_) report->SetProgressMessage(LongHint(hint_), true);
  WithParams(this, OnMouseMove,
             rtl::VarArrayOf({Sender(this), rtl::Variant(static_cast<int>(shift)), rtl::Variant(x), rtl::Variant(y)}),
             [](rtl::Variant&) {});
}

// ---- reflection

const rtl::TClassInfo& TfrxDialogControl::StaticClass() {
  using C = TfrxDialogControl;
  // The defaults here match the member initialisers and the constructor: Enabled true, ShowHint
  // false, ParentFont true. Font is written only when IsFontStored allows.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<C>("TfrxDialogControl", &TfrxReportComponent::StaticClass())
          .Property("Left", &TfrxComponent::Left, &C::SetLeft)
          .Property("Top", &TfrxComponent::Top, &C::SetTop)
          .Property("Width", &TfrxComponent::Width, &C::SetWidth)
          .Property("Height", &TfrxComponent::Height, &C::SetHeight)
          .Property("Font", &TfrxComponent::Font, &TfrxComponent::SetFont)
          .Stored(&TfrxComponent::IsFontStored)
          .Property("GroupIndex", &TfrxComponent::GroupIndex, &TfrxComponent::SetGroupIndex)
          .Default(0)
          .Property("ParentFont", &TfrxComponent::ParentFont, &C::SetParentFont)
          .Default(true)
          .Property("Enabled", &C::Enabled, &C::SetEnabled)
          .Default(true)
          .Property("Hint", &C::Hint, &C::SetHint)
          .Property("ShowHint", &C::ShowHint, &C::SetShowHint)
          .Default(false)
          .Property("Visible", &TfrxComponent::Visible, &C::SetVisible)
          .Default(true)
          .Build();
  return info;
}

}  // namespace report
