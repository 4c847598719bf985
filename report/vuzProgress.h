// The progress window of report runs, printing and export: a small
// borderless window with a message, a bar and a Cancel button. It is shown
// without a loop of its own, in front of the window that was active (a modal
// preview too), takes the input and disables that window while it lives;
// the report polls Terminated after each progress step. The report holds it
// as a TfrxCustomProgress made through vuzCreateProgress (none without a
// GUI); the window itself, TfrxProgress, is the GUI companion's
// (vuzProgress_gui.cpp).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/strings.h"

namespace gui {
class TForm;
class TLabel;
class TButton;
class TProgressBar;
}  // namespace gui

namespace report {

using rtl::AnsiString;

// What the report asks of its progress window.
class TfrxCustomProgress {
 public:
  virtual ~TfrxCustomProgress() = default;
  virtual void Execute(int maxValue, const AnsiString& message, bool showBar, bool showCancel) = 0;
  virtual void SetMessage(const AnsiString& text) = 0;
  virtual const AnsiString& Message() const = 0;
  virtual bool Terminated() const = 0;
  // One step on: the window shows it and handles the messages waiting, so
  // Cancel can be pressed while a long phase runs. Without a window, nothing.
  virtual void Tick() {}
  // Handles the window messages waiting without moving the bar, at most a
  // few dozen times a second: a step longer than a bar's step (a page of
  // many rows) still hears Cancel and Esc. Without a window, nothing.
  virtual void HandleMessages() {}
  // Handles the window messages waiting, now: a click on Отмена or an Esc
  // that came with a phase's last step is heard before the caller lets the
  // window go (a window that goes drops the input still waiting for it, and
  // a bar at its end handles none). Without a window, nothing.
  virtual void Settle() {}
  // Called when the user stops the work (Cancel or Esc), at once: a print
  // or export stops before its next page instead of at its next progress step.
  std::function<void()> OnTerminate;
};

// The progress window the GUI installed (vuzGuiHooks); null without a GUI.
std::unique_ptr<TfrxCustomProgress> vuzCreateProgress();

class TfrxProgress final : public TfrxCustomProgress {
 public:
  // Builds the window (hidden), remembers the active form and disables it.
  TfrxProgress();
  // Hears the input still waiting for the window (a stop among it stops
  // the work), then enables the remembered form again.
  ~TfrxProgress() override;
  TfrxProgress(const TfrxProgress&) = delete;
  TfrxProgress& operator=(const TfrxProgress&) = delete;

  // Clears Terminated, shows or hides the bar and the Cancel button, sets the
  // range 0..maximum, shows the message and the window, handles waiting messages.
  void Execute(int maxValue, const AnsiString& message, bool showBar, bool showCancel) override;
  // One step on while below the maximum.
  void Tick() override;
  void HandleMessages() override;
  void Settle() override;
  void Reset() { SetPosition(0); }
  void SetPosition(int value);
  int Position() const;
  void SetMessage(const AnsiString& text) override;
  const AnsiString& Message() const override;
  // True also hides the window (Cancel pressed). A window shown over
  // another progress window is a step of the same work: its stop is also
  // the stop of every window beneath it, so the work ends at its next check
  // even when the step's own window is gone by then.
  void SetTerminated(bool value);
  bool Terminated() const override;
  // True while the window goes (its last look at its input).
  bool Closing() const;
  // The form is this window, or the one it disabled while it lives.
  bool Covers(gui::TForm& form) const;
  // Shows or hides the bar; the message sits at top 15 with it, 35 without.
  void SetProgress(bool showBar);
  bool ShowProgress() const;

  // The window and its controls (for the tests and for dragging).
  gui::TForm* Form() const;
  gui::TLabel* MessageLabel() const;
  gui::TButton* CancelButton() const;
  gui::TProgressBar* Bar() const;

  // The progress windows that exist now, the oldest first.
  static const std::vector<TfrxProgress*>& Live();

 private:
  void EnableActiveForm();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace report
