/*
 * Runs a report page as a dialog form whose window Window() creates on first use and then keeps in
 * step with the page's place, size, caption, colour and font. Until the window exists, setters
 * store on the page only, and client sizes are held in clientWidth_ and clientHeight_ so a
 * template can be written without making a window. ShowModal initialises the window and runs it.
 * Activation reads the window's bounds back, runs the page handler, then every dialog control's
 * OnActivate callback. Other window events go to named script handlers, and key and close-query
 * answers are copied back.
 */
#include "report/vuzDialogPage.h"

#include <cmath>

#include "platform/rtl/scope_guard.h"
#include "platform/rtl/variant.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzDialogControl.h"

namespace report {

// Built once on first use and shared. The names match the enum values registered for BorderStyle
// in StaticClass.
const rtl::TEnumType& FormBorderStyleType() {
  static const rtl::TEnumType type{"TFormBorderStyle",
                                   {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
  return type;
}

const rtl::TEnumType& PositionType() {
  static const rtl::TEnumType type{"TPosition",
                                   {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                    "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}};
  return type;
}

const rtl::TEnumType& WindowStateType() {
  static const rtl::TEnumType type{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
  return type;
}

namespace {
// Clamps the same way as the control's helper, so 1e12 gives INT32_MAX.
int Rounded(long double v) {
  if (!(v > -2147483648.0L)) return INT32_MIN;  // NaN too
  if (v >= 2147483647.0L) return INT32_MAX;
  return static_cast<int>(std::nearbyint(v));
}
}  // namespace

TfrxDialogPage::TfrxDialogPage(rtl::TComponent* owner) : TfrxPage(owner) { InitDialogPage(); }

TfrxDialogPage::TfrxDialogPage(rtl::TComponent* owner, std::uint16_t flags) : TfrxPage(owner, flags) {
  InitDialogPage();
}

// Both constructors set the dialog font, which Window() hands to the window when it is made.
void TfrxDialogPage::InitDialogPage() {
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
}

TfrxDialogPage::~TfrxDialogPage() = default;

AnsiString TfrxDialogPage::GetDescription() const { return vuzResources().Get("obDlgPage"); }

TfrxDialogWindow& TfrxDialogPage::Window() {
  // Later calls return the window made on the first call.
  if (!window_) {
    // A thread-safe run makes the window without its stored form: the
    // window sees the mark in the page's Tag while it is made.
    auto* services = GetReportServices();
    const auto savedTag = Tag;
    if (services && services->EngineThreadSafe()) Tag = kSkipStoredFormTag;
    // The guard restores Tag after creation, even when creation throws.
    rtl::ScopeGuard restore([&] { Tag = savedTag; });
    window_ = vuzCreateDialogWindow(*this);
    window_->SetCaption(caption_);
    window_->SetColor(color_);
    window_->SetFont(*Font());
    // A place set before any size counts as well: a new page made by a
    // script may be placed first and sized by its client size afterwards.
    window_->SetLeft(Rounded(Left()));
    window_->SetTop(Rounded(Top()));
    // A page with Width and Height both 0 keeps the window's own size. Width 300 with Height 0
    // sends both values, including a height of 0.
    if (Width() != 0 || Height() != 0) {
      window_->SetWidth(Rounded(Width()));
      window_->SetHeight(Rounded(Height()));
    }
  }
  return *window_;
}

// The setters here store through the base and mirror to the window only when it already exists.
void TfrxDialogPage::SetLeft(long double value) {
  TfrxPage::SetLeft(value);
  if (window_) window_->SetLeft(Rounded(Left()));
}

void TfrxDialogPage::SetTop(long double value) {
  TfrxPage::SetTop(value);
  if (window_) window_->SetTop(Rounded(Top()));
}

// A template stores the outer size before the client size: a stored client
// size wins over the outer size the page read first.
void TfrxDialogPage::SetWidth(long double value) {
  TfrxPage::SetWidth(value);
  // Outside loading, or before any client width is known, the window follows the new width at
  // once.
  if (window_ && !(GetIsLoading() && clientWidth_ != 0)) window_->SetWidth(Rounded(Width()));
}

void TfrxDialogPage::SetHeight(long double value) {
  TfrxPage::SetHeight(value);
  if (window_ && !(GetIsLoading() && clientHeight_ != 0)) window_->SetHeight(Rounded(Height()));
}

void TfrxDialogPage::FontChanged() {
  TfrxPage::FontChanged();
  if (window_) window_->SetFont(*Font());
}

void TfrxDialogPage::SetCaption(const AnsiString& value) {
  caption_ = value;
  if (window_) window_->SetCaption(value);
}

void TfrxDialogPage::SetColor(gfx::TColor value) {
  color_ = value;
  if (window_) window_->SetColor(value);
}

// Without a window the size last set: writing a template makes no window.
int TfrxDialogPage::ClientWidth() const { return window_ ? window_->ClientWidth() : clientWidth_; }
int TfrxDialogPage::ClientHeight() const { return window_ ? window_->ClientHeight() : clientHeight_; }
// Client sizes are stored once a window exists or either client size was set. A page with neither
// stores only its outer size.
bool TfrxDialogPage::IsClientSizeStored() const { return window_ || clientWidth_ != 0 || clientHeight_ != 0; }

// Creating the window if needed, the client width is set and remembered, and the outer width the
// window then reports is copied through the base setter. That way this class's SetWidth does not
// send it back to the window.
void TfrxDialogPage::SetClientWidth(int value) {
  Window().SetClientWidth(value);
  clientWidth_ = value;
  TfrxPage::SetWidth(Window().Width());
}

// Mirrors SetClientWidth for the height.
void TfrxDialogPage::SetClientHeight(int value) {
  Window().SetClientHeight(value);
  clientHeight_ = value;
  TfrxPage::SetHeight(Window().Height());
}

void TfrxDialogPage::Initialize() { Window().Initialize(); }

// The window is initialised again on every show.
rtl::TModalResult TfrxDialogPage::ShowModal() {
  Initialize();
  return Window().ShowModal();
}

// The modal result lives on the window, so reading or setting it creates the window.
rtl::TModalResult TfrxDialogPage::GetModalResult() { return Window().ModalResult(); }
void TfrxDialogPage::SetModalResult(rtl::TModalResult value) { Window().SetModalResult(value); }

// Reads the window's bounds back through the base setters, so nothing is resent to the window. The
// page then matches where the window actually is.
void TfrxDialogPage::DoModify() {
  TfrxDialogWindow& w = Window();
  TfrxPage::SetLeft(w.Left());
  TfrxPage::SetTop(w.Top());
  TfrxPage::SetWidth(w.Width());
  TfrxPage::SetHeight(w.Height());
}

// ---- events

void TfrxDialogPage::Notify(const AnsiString& handler) {
  if (auto* report = dynamic_cast<TfrxReport*>(GetReport())) report->DoNotifyEvent(this, handler);
}

namespace {
rtl::Variant Sender(const TfrxDialogPage* page) {
  return rtl::Variant(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(page)));
}
}  // namespace

// Does nothing without a report or a handler. Item 1 of the answer is cast back to 16 bits, so
// 65537 becomes 1.
void TfrxDialogPage::KeyEvent(const AnsiString& handler, std::uint16_t& key, unsigned shift) {
  auto* report = dynamic_cast<TfrxReport*>(GetReport());
  if (!report || handler.empty()) return;
  rtl::Variant params =
      rtl::VarArrayOf({Sender(this), rtl::Variant(static_cast<int>(key)), rtl::Variant(static_cast<int>(shift))});
  report->DoParamEvent(handler, params);
  key = static_cast<std::uint16_t>(params[1].AsInteger());
}

// Order: bounds are read back first, then the page's script handler runs, then each dialog control
// with a callback gets this page.
void TfrxDialogPage::DoOnActivate() {
  DoModify();
  Notify(OnActivate);
  for (TfrxComponent* c : GetAllObjects())
    if (auto* control = dynamic_cast<TfrxDialogControl*>(c); control && control->OnActivate) control->OnActivate(this);
}

void TfrxDialogPage::DoOnClick() { Notify(OnClick); }
void TfrxDialogPage::DoOnDeactivate() { Notify(OnDeactivate); }
void TfrxDialogPage::DoOnHide() { Notify(OnHide); }
void TfrxDialogPage::DoOnShow() { Notify(OnShow); }
void TfrxDialogPage::DoOnResize() { Notify(OnResize); }

// canClose goes in as the current answer and comes back as item 1 of the script's answer. With no
// report or no handler, it is left unchanged.
void TfrxDialogPage::DoOnCloseQuery(bool& canClose) {
  auto* report = dynamic_cast<TfrxReport*>(GetReport());
  if (!report || OnCloseQuery.empty()) return;
  rtl::Variant params = rtl::VarArrayOf({Sender(this), rtl::Variant(canClose)});
  report->DoParamEvent(OnCloseQuery, params);
  canClose = params[1].AsBoolean();
}

void TfrxDialogPage::DoOnKeyDown(std::uint16_t& key, unsigned shift) { KeyEvent(OnKeyDown, key, shift); }
void TfrxDialogPage::DoOnKeyUp(std::uint16_t& key, unsigned shift) { KeyEvent(OnKeyUp, key, shift); }

// The key travels as a one-character string, as in the control's key press.
void TfrxDialogPage::DoOnKeyPress(char& key) {
  auto* report = dynamic_cast<TfrxReport*>(GetReport());
  if (!report || OnKeyPress.empty()) return;
  rtl::Variant params = rtl::VarArrayOf({Sender(this), rtl::Variant(AnsiString(1, key))});
  report->DoParamEvent(OnKeyPress, params);
  const AnsiString back = params[1].AsString();
  key = back.empty() ? '\0' : back[0];  // an empty answer cancels the key
}

// Runs no script handler; it only clears both messages, whether or not a control had set one.
void TfrxDialogPage::DoOnMouseMove() {
  auto* report = dynamic_cast<TfrxReport*>(GetReport());
  if (!report) return;
  report->SetProgressMessage(AnsiString());
  // A control's mouse move shows its long hint as a hint message: that one
  // is cleared as well once the mouse has left the control.
  report->SetProgressMessage(AnsiString(), true);
}

// ---- reflection

const rtl::TClassInfo& TfrxDialogPage::StaticClass() {
  using P = TfrxDialogPage;
  // Height is listed before ClientHeight and Width before ClientWidth, the outer-before-client
  // order that SetWidth and SetHeight expect while loading. Event properties hold script handler
  // names typed by OfType.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<P>("TfrxDialogPage", &TfrxPage::StaticClass())
          .Creatable()
          .Enum("BorderStyle", FormBorderStyleType(), &P::BorderStyle, &P::SetBorderStyle)
          .Default(bsSizeable)
          .Property("Caption", &P::Caption, &P::SetCaption)
          .Property("Color", &P::Color, &P::SetColor)
          .OfType("TColor")
          .Default(gfx::clBtnFace)
          .Property("Height", &TfrxComponent::Height, &P::SetHeight)
          .Property("ClientHeight", &P::ClientHeight, &P::SetClientHeight)
          .Stored(&P::IsClientSizeStored)
          .Property("Left", &TfrxComponent::Left, &P::SetLeft)
          .Enum("Position", PositionType(), &P::Position, &P::SetPosition)
          .Default(poScreenCenter)
          .Property("Top", &TfrxComponent::Top, &P::SetTop)
          .Property("Width", &TfrxComponent::Width, &P::SetWidth)
          .Property("ClientWidth", &P::ClientWidth, &P::SetClientWidth)
          .Stored(&P::IsClientSizeStored)
          .Enum("WindowState", WindowStateType(), &P::WindowState, &P::SetWindowState)
          .Default(wsNormal)
          .Property(
              "OnActivate", [](const P& p) { return p.OnActivate; },
              [](P& p, const AnsiString& v) { p.OnActivate = v; })
          .OfType("TfrxNotifyEvent")
          .Property(
              "OnClick", [](const P& p) { return p.OnClick; }, [](P& p, const AnsiString& v) { p.OnClick = v; })
          .OfType("TfrxNotifyEvent")
          .Property(
              "OnCloseQuery", [](const P& p) { return p.OnCloseQuery; },
              [](P& p, const AnsiString& v) { p.OnCloseQuery = v; })
          .OfType("TfrxCloseQueryEvent")
          .Property(
              "OnDeactivate", [](const P& p) { return p.OnDeactivate; },
              [](P& p, const AnsiString& v) { p.OnDeactivate = v; })
          .OfType("TfrxNotifyEvent")
          .Property(
              "OnHide", [](const P& p) { return p.OnHide; }, [](P& p, const AnsiString& v) { p.OnHide = v; })
          .OfType("TfrxNotifyEvent")
          .Property(
              "OnKeyDown", [](const P& p) { return p.OnKeyDown; }, [](P& p, const AnsiString& v) { p.OnKeyDown = v; })
          .OfType("TfrxKeyEvent")
          .Property(
              "OnKeyPress", [](const P& p) { return p.OnKeyPress; },
              [](P& p, const AnsiString& v) { p.OnKeyPress = v; })
          .OfType("TfrxKeyPressEvent")
          .Property(
              "OnKeyUp", [](const P& p) { return p.OnKeyUp; }, [](P& p, const AnsiString& v) { p.OnKeyUp = v; })
          .OfType("TfrxKeyEvent")
          .Property(
              "OnShow", [](const P& p) { return p.OnShow; }, [](P& p, const AnsiString& v) { p.OnShow = v; })
          .OfType("TfrxNotifyEvent")
          .Property(
              "OnResize", [](const P& p) { return p.OnResize; }, [](P& p, const AnsiString& v) { p.OnResize = v; })
          .OfType("TfrxNotifyEvent")
          .Build();
  return info;
}

}  // namespace report
