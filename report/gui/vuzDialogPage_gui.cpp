// The window of a dialog page: a form without owner (caption a blank, client
// 115 x 59, clBtnFace, Tahoma 8; key preview and hints on also in a
// thread-safe run, which skips the stored form) whose events go to
// the page once the page has initialised it; until then it refuses to close.
#include <cmath>
#include <memory>

#include "platform/gui/answering.h"
#include "platform/gui/forms.h"
#include "platform/rtl/scope_guard.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/vuzDialogPage.h"

namespace report {
namespace {

class TfrxDialogForm final : public TfrxDialogWindow {
 public:
  explicit TfrxDialogForm(TfrxDialogPage& page) : page_(page), form_(std::make_unique<gui::TForm>(nullptr)) {
    form_->OnCloseQuery = [](rtl::TObject*, bool& canClose) { canClose = false; };
    // An outer size given before the window was framed counted no frame:
    // it is given again once the frame is known.
    form_->OnFrameKnown = [this](rtl::TObject*) {
      // The outer size is the normal window's: a maximised window's frame
      // is not the one it has when restored.
      if (form_->WindowState() == gui::wsNormal) ApplyPendingOuterSize();
      ApplyDueState();
    };
    // The page turns key preview and hints on for its window, whether or not
    // the window read its stored form.
    form_->SetKeyPreview(true);
    form_->SetShowHint(true);
    // A thread-safe run skips the stored form: only the refusal to close.
    skipResource_ = page.Tag == TfrxDialogPage::kSkipStoredFormTag;
    if (skipResource_) return;
    form_->SetCaption(" ");
    form_->SetClientWidth(115);
    form_->SetClientHeight(59);
    form_->SetColor(gfx::clBtnFace);
    form_->Font().SetName("Tahoma");
    form_->Font().SetHeight(-11);
  }
  ~TfrxDialogForm() override {
    // The page is going: no event of the closing window may reach it.
    form_->OnCloseQuery = nullptr;
    form_->OnFrameKnown = nullptr;
    form_->OnMoveSizeEnd = nullptr;
    form_->OnHide = nullptr;
    form_->OnDeactivate = nullptr;
    form_->OnResize = nullptr;
  }

  int Left() const override { return form_->Left(); }
  int Top() const override { return form_->Top(); }
  // The page's size is the window's outer one: the frame the window
  // manager draws is part of it.
  int Width() const override { return form_->OuterWidth(); }
  int Height() const override { return form_->OuterHeight(); }
  void SetLeft(int v) override { form_->SetLeft(v); }
  void SetTop(int v) override { form_->SetTop(v); }
  void SetWidth(int v) override {
    pendingWidth_ = form_->FrameKnown() ? 0 : v;
    form_->SetWidth(v - (form_->OuterWidth() - form_->Width()));
  }
  void SetHeight(int v) override {
    pendingHeight_ = form_->FrameKnown() ? 0 : v;
    form_->SetHeight(v - (form_->OuterHeight() - form_->Height()));
  }
  int ClientWidth() const override { return form_->ClientWidth(); }
  int ClientHeight() const override { return form_->ClientHeight(); }
  // A client size set later wins over an outer one waiting for the frame.
  void SetClientWidth(int v) override {
    pendingWidth_ = 0;
    form_->SetClientWidth(v);
  }
  void SetClientHeight(int v) override {
    pendingHeight_ = 0;
    form_->SetClientHeight(v);
  }
  void SetCaption(const AnsiString& text) override { form_->SetCaption(text); }
  void SetColor(gfx::TColor color) override { form_->SetColor(color); }
  void SetFont(const gfx::TFont& font) override {
    form_->Font().SetName(font.Name());
    form_->Font().SetSize(font.Size());
    form_->Font().SetColor(font.Color());
    form_->Font().SetBold(font.Style().Contains(gfx::fsBold));
    form_->Font().SetItalic(font.Style().Contains(gfx::fsItalic));
    form_->Font().SetUnderline(font.Style().Contains(gfx::fsUnderline));
  }

  void Initialize() override {
    if (form_->Visible()) form_->SetVisible(false);
    form_->SetPosition(page_.Position());
    // A window to be maximised before its frame is known is shown normal
    // first: its outer size and place are given to the normal frame, which
    // the window manager then keeps as the place to restore to.
    dueState_ = page_.WindowState();
    const bool waitForFrame = dueState_ == gui::wsMaximized && !form_->FrameKnown();
    form_->SetWindowState(waitForFrame ? gui::wsNormal : dueState_);
    if (!waitForFrame) dueState_ = gui::wsNormal;
    TfrxDialogPage& p = page_;
    // A window system that draws no frame tells none: the state is given
    // at the latest when the window is active.
    form_->OnActivate = [this, &p](rtl::TObject*) {
      ApplyDueState();
      p.DoOnActivate();
    };
    form_->OnClick = [&p](rtl::TObject*) { p.DoOnClick(); };
    form_->OnCloseQuery = [&p](rtl::TObject*, bool& canClose) { p.DoOnCloseQuery(canClose); };
    form_->OnDeactivate = [&p](rtl::TObject*) { p.DoOnDeactivate(); };
    form_->OnHide = [&p](rtl::TObject*) { p.DoOnHide(); };
    form_->OnKeyDown = [&p](rtl::TObject*, gui::Word& key, gui::TShiftState shift) {
      p.DoOnKeyDown(key, shift.Bits());
    };
    form_->OnKeyPress = [&p](rtl::TObject*, char& key) { p.DoOnKeyPress(key); };
    form_->OnKeyUp = [&p](rtl::TObject*, gui::Word& key, gui::TShiftState shift) { p.DoOnKeyUp(key, shift.Bits()); };
    form_->OnShow = [&p](rtl::TObject*) { p.DoOnShow(); };
    form_->OnResize = [&p](rtl::TObject*) { p.DoOnResize(); };
    form_->OnMouseMove = [&p](rtl::TObject*, gui::TShiftState, int, int) { p.DoOnMouseMove(); };
  }

  rtl::TModalResult ShowModal() override {
    form_->SetBorderStyle(page_.BorderStyle());
    form_->SetFormStyle(gui::fsNormal);
    // The end of a move or resize by the user: the page takes the window's
    // place and size.
    TfrxDialogPage& p = page_;
    form_->OnMoveSizeEnd = [&p](rtl::TObject*) { p.DoModify(); };
    rtl::ScopeGuard stayOnTop([&] { form_->SetFormStyle(gui::fsStayOnTop); });
    return gui::ShowModalWhereAnswered(*form_);
  }
  rtl::TModalResult ModalResult() const override { return form_->ModalResult(); }
  void SetModalResult(rtl::TModalResult value) override { form_->SetModalResult(value); }

 private:
  void ApplyDueState() {
    if (dueState_ == gui::wsNormal || !form_->Visible()) return;
    const gui::TWindowState state = dueState_;
    dueState_ = gui::wsNormal;
    form_->SetWindowState(state);
  }
  void ApplyPendingOuterSize() {
    const int width = pendingWidth_, height = pendingHeight_;
    if (width == 0 && height == 0) return;
    pendingWidth_ = pendingHeight_ = 0;
    // Sized where the page put it: while the window manager frames the
    // window, the window's own place may still be its client area's.
    const int clientWidth = width != 0 ? width - (form_->OuterWidth() - form_->Width()) : form_->Width();
    const int clientHeight = height != 0 ? height - (form_->OuterHeight() - form_->Height()) : form_->Height();
    auto whole = [](long double v) {
      return v > -2147483648.0L && v < 2147483647.0L ? static_cast<int>(std::lround(v)) : 0;  // NaN too
    };
    form_->SetBounds(whole(page_.Left()), whole(page_.Top()), clientWidth, clientHeight);
  }

  TfrxDialogPage& page_;
  std::unique_ptr<gui::TForm> form_;
  bool skipResource_ = false;
  // The outer size given before the frame was known (0: none).
  int pendingWidth_ = 0, pendingHeight_ = 0;
  // The state given once the frame is known (wsNormal: none).
  gui::TWindowState dueState_ = gui::wsNormal;
};

}  // namespace

std::unique_ptr<TfrxDialogWindow> vuzCreateDialogForm(TfrxDialogPage& page) {
  return std::make_unique<TfrxDialogForm>(page);
}

}  // namespace report
