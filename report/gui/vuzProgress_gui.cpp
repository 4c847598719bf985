// The progress window on the GUI layer.
#include <algorithm>
#include <chrono>

#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"
#include "report/vuzProgress.h"

namespace report {

namespace {
constexpr int kMessageTopWithBar = 15;
constexpr int kMessageTopWithoutBar = 35;

// The window that was active is enabled again only while it still exists.
bool FormAlive(gui::TForm* form) {
  for (int i = 0; i < gui::Screen->FormCount(); ++i)
    if (gui::Screen->Forms(i) == form) return true;
  return false;
}

// Messages are handled between bar steps no more often than this.
constexpr std::chrono::milliseconds kMessagesEvery{25};

std::vector<TfrxProgress*>& LiveWindows() {
  static std::vector<TfrxProgress*> windows;
  return windows;
}

// An Esc in a window a progress window disabled (the window the work was
// started from, or the work's own progress window under a step's) is the
// stop of the newest progress window: the keyboard is still there while
// the window manager has not yet given it to the window over it, as
// between two pages' windows of an export.
bool EscBeneath(gui::TForm& form, unsigned key) {
  if (key != gui::VK_ESCAPE || LiveWindows().empty()) return false;
  bool covered = false;
  for (TfrxProgress* p : LiveWindows()) covered = covered || p->Covers(form);
  if (!covered) return false;
  LiveWindows().back()->SetTerminated(true);
  return true;
}

void SetTahoma8(gui::TControl& control) {
  control.Font().SetName("Tahoma");
  control.Font().SetHeight(-11);
}
}  // namespace

struct TfrxProgress::Impl {
  std::unique_ptr<gui::TForm> form;
  gui::TPanel* panel = nullptr;
  gui::TLabel* message = nullptr;
  gui::TProgressBar* bar = nullptr;
  gui::TButton* cancel = nullptr;
  gui::TForm* activeForm = nullptr;
  int position = 0;
  int maxValue = 100;
  AnsiString text;
  bool terminated = false;
  bool showBar = false;
  // Set while the window goes: input still waiting for it is taken here,
  // so an Esc meant for it does not reach the window beneath.
  bool closing = false;
  std::chrono::steady_clock::time_point handled{};
};

TfrxProgress::TfrxProgress() : impl_(std::make_unique<Impl>()) {
  Impl& p = *impl_;
  p.form = std::make_unique<gui::TForm>(nullptr);
  gui::TForm& f = *p.form;
  f.SetBorderStyle(gui::bsNone);
  f.SetPosition(gui::poScreenCenter);
  f.SetClientWidth(271);
  f.SetClientHeight(101);
  // Its size is fixed: the window manager would otherwise offer to maximise
  // a borderless window and let it fill the screen.
  f.SetConstraints({271, 101, 271, 101});
  // Borderless, so the whole body drags the window.
  f.SetDragByBody(true);

  p.panel = new gui::TPanel(&f);
  p.panel->SetParent(&f);
  p.panel->SetAlign(gui::alClient);
  p.panel->SetBevelWidth(2);

  p.message = new gui::TLabel(&f);
  p.message->SetParent(p.panel);
  p.message->SetAutoSize(false);
  p.message->SetBounds(16, 11, 237, 20);
  p.message->SetAlignment(gui::taCenter);
  SetTahoma8(*p.message);

  p.bar = new gui::TProgressBar(&f);
  p.bar->SetParent(p.panel);
  p.bar->SetBounds(16, 37, 237, 17);
  p.bar->SetStep(1);

  p.cancel = new gui::TButton(&f);
  p.cancel->SetParent(p.panel);
  p.cancel->SetBounds(100, 64, 75, 25);
  p.cancel->SetCancel(true);
  p.cancel->SetModalResult(gui::mrCancel);
  SetTahoma8(*p.cancel);
  // A click or an Esc that comes while the window goes is still the user's
  // stop: the work it is a step of (the windows beneath) ends, and the
  // caller, which looks once the window is gone, keeps nothing of a work
  // that was not whole.
  p.cancel->OnClick = [this](rtl::TObject*) { SetTerminated(true); };

  // What the stored layout's creation handler does.
  p.cancel->SetCaption(vuzGet(TfrxTextId::Cancel));
  // A window made while another progress window is shown is a step of the
  // same work and stands over it. The window manager may not have given
  // that window the keyboard yet, and the active form is then still the
  // one beneath it: remembered here, it would be enabled again when this
  // step goes, while the work runs on.
  p.activeForm = gui::Screen->ActiveForm();
  for (TfrxProgress* live : LiveWindows())
    if (live->Form()->Visible()) p.activeForm = live->Form();
  if (p.activeForm) p.activeForm->SetEnabled(false);
  p.bar->SetMin(0);
  p.bar->SetMax(100);
  p.bar->SetPosition(0);
  f.OnHide = [this](rtl::TObject*) { EnableActiveForm(); };
  LiveWindows().push_back(this);
  gui::Application->OnKeyInDisabledForm = EscBeneath;
}

TfrxProgress::~TfrxProgress() {
  // Keys and clicks that came while the work ran are handled while the
  // window that was active is still disabled: they end here, not in it
  // (an Esc pressed for this window would close a preview). Two passes, as
  // in Settle: input posted while the first ran is heard too. The window
  // stays on the list meanwhile, so a stop heard now reaches the windows
  // beneath.
  impl_->closing = true;
  impl_->form->OnHide = nullptr;
  if (impl_->form->Visible()) {
    gui::Application->ProcessMessages();
    gui::Application->ProcessMessages();
  }
  auto& live = LiveWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  EnableActiveForm();
}

bool TfrxProgress::Closing() const { return impl_->closing; }

bool TfrxProgress::Covers(gui::TForm& form) const { return impl_->activeForm == &form || impl_->form.get() == &form; }

const std::vector<TfrxProgress*>& TfrxProgress::Live() { return LiveWindows(); }

void TfrxProgress::EnableActiveForm() {
  gui::TForm* form = impl_->activeForm;
  impl_->activeForm = nullptr;
  if (!form || !FormAlive(form)) return;
  form->SetEnabled(true);
  // The window goes on where it was: keys reach it again.
  if (form->Visible()) form->SetFocus();
}

void TfrxProgress::Execute(int maxValue, const AnsiString& message, bool showBar, bool showCancel) {
  Impl& p = *impl_;
  p.terminated = false;
  p.cancel->SetVisible(showCancel);
  SetProgress(showBar);
  p.bar->SetMin(0);
  Reset();
  p.maxValue = maxValue;
  p.bar->SetMax(maxValue);
  SetMessage(message);
  // Over the window that started the work, a modal preview among them, so
  // that Cancel and Esc can be reached while it runs.
  p.form->ShowInFront(p.activeForm && FormAlive(p.activeForm) ? p.activeForm : nullptr);
  gui::Application->ProcessMessages();
}

void TfrxProgress::Tick() {
  if (impl_->position < impl_->maxValue && impl_->position >= 0) SetPosition(impl_->position + 1);
}

void TfrxProgress::HandleMessages() {
  const auto now = std::chrono::steady_clock::now();
  if (now - impl_->handled < kMessagesEvery) return;
  impl_->handled = now;
  gui::Application->ProcessMessages();
}

void TfrxProgress::Settle() {
  impl_->handled = std::chrono::steady_clock::now();
  // A second pass hears input posted while the first one ran (a click that
  // came with the phase's last step), before the window goes.
  gui::Application->ProcessMessages();
  gui::Application->ProcessMessages();
}

void TfrxProgress::SetPosition(int value) {
  impl_->position = value;
  impl_->bar->SetPosition(value);
  impl_->form->BringToFront();
  impl_->handled = std::chrono::steady_clock::now();
  gui::Application->ProcessMessages();
}

int TfrxProgress::Position() const { return impl_->position; }

void TfrxProgress::SetMessage(const AnsiString& text) {
  impl_->text = text;
  impl_->message->SetCaption(text);
  impl_->message->Repaint();
}

const AnsiString& TfrxProgress::Message() const { return impl_->text; }

void TfrxProgress::SetTerminated(bool value) {
  if (value && impl_->terminated) return;
  impl_->terminated = value;
  if (!value) return;
  impl_->form->Close();
  if (OnTerminate) OnTerminate();
  // The windows beneath, the newest first: each passes it on no further,
  // as the ones beneath it are on this list too.
  const std::vector<TfrxProgress*> live = LiveWindows();
  auto self = std::find(live.begin(), live.end(), this);
  for (auto it = std::make_reverse_iterator(self); it != live.rend(); ++it) {
    TfrxProgress* outer = *it;
    if (outer->impl_->terminated) continue;
    outer->impl_->terminated = true;
    outer->impl_->form->Close();
    if (outer->OnTerminate) outer->OnTerminate();
  }
}

bool TfrxProgress::Terminated() const { return impl_->terminated; }

void TfrxProgress::SetProgress(bool showBar) {
  impl_->bar->SetVisible(showBar);
  impl_->showBar = showBar;
  impl_->message->SetTop(showBar ? kMessageTopWithBar : kMessageTopWithoutBar);
}

bool TfrxProgress::ShowProgress() const { return impl_->showBar; }

gui::TForm* TfrxProgress::Form() const { return impl_->form.get(); }
gui::TLabel* TfrxProgress::MessageLabel() const { return impl_->message; }
gui::TButton* TfrxProgress::CancelButton() const { return impl_->cancel; }
gui::TProgressBar* TfrxProgress::Bar() const { return impl_->bar; }

}  // namespace report
