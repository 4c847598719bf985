// The progress windows on the screen, as the tables of Отмена and Esc
// (export_cancel_test.cpp, progress_cancel_test.cpp) find and stop them: a
// stop is a mouse click or a key posted to the toolkit's event queue, so it
// reaches a window only when the running work handles its waiting
// messages, as a user's does.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/strings.h"
#include "report/vuzProgress.h"

namespace apptest {

using namespace rtl::literals;

// A progress window on the screen now: the borderless form whose cancel
// button reads "Отмена" (shown or not), the text of its message and its bar.
struct ShownWindow {
  gui::TForm* form = nullptr;
  rtl::AnsiString message;
  int bar = -1;  // the bar's position; -1 without a bar shown
};

inline bool IsProgressWindow(gui::TForm& f) {
  return f.Visible() && f.BorderStyle() == gui::bsNone && f.CancelButton() &&
         f.CancelButton()->Caption() == "Отмена"_cp;
}

// Every progress window shown, as the screen lists them (as they were made:
// the one shown last stands over the others, all centred on the screen).
inline std::vector<ShownWindow> ShownProgressWindows() {
  std::vector<ShownWindow> shown;
  for (int i = 0; i < gui::Screen->FormCount(); ++i) {
    gui::TForm* f = gui::Screen->Forms(i);
    if (!IsProgressWindow(*f)) continue;
    ShownWindow w{f, {}};
    for (int c = 0; c < f->ComponentCount(); ++c)
      if (auto* label = dynamic_cast<gui::TLabel*>(f->Components(c)))
        w.message = label->Caption();
      else if (auto* bar = dynamic_cast<gui::TProgressBar*>(f->Components(c)); bar && bar->Visible())
        w.bar = bar->Position();
    shown.push_back(w);
  }
  return shown;
}

// The first progress window shown now (the work's own), or null.
inline gui::TForm* ShownProgress() {
  const std::vector<ShownWindow> shown = ShownProgressWindows();
  return shown.empty() ? nullptr : shown.front().form;
}

inline rtl::AnsiString ProgressMessage(gui::TForm& f) {
  for (int c = 0; c < f.ComponentCount(); ++c)
    if (auto* label = dynamic_cast<gui::TLabel*>(f.Components(c))) return label->Caption();
  return {};
}

// The report's progress window whose form this is, or null.
inline report::TfrxProgress* ProgressOf(gui::TForm* form) {
  for (report::TfrxProgress* p : report::TfrxProgress::Live())
    if (p->Form() == form) return p;
  return nullptr;
}

// A press and release of the left button posted to a widget at a point of
// its own.
inline void PostClickTo(QWidget* target, QPoint local) {
  const QPointF global = target->mapToGlobal(local);
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// A click posted at a point of a window's client area: the widget under it
// (a hidden button is none) takes it.
inline void PostClickAt(gui::TForm& window, QPoint at) {
  QWidget* top = window.Handle();
  QWidget* target = top->childAt(at);
  if (!target) target = top;
  PostClickTo(target, target->mapFrom(top, at));
}

// A click posted on a control's middle.
inline void PostClick(gui::TControl& control) { PostClickTo(control.Handle(), control.Handle()->rect().center()); }

// Where "Отмена" stands in a progress window, in its client area.
inline QPoint CancelPlace(gui::TForm& window) {
  QWidget* cancel = window.CancelButton()->Handle();
  return cancel->mapTo(window.Handle(), cancel->rect().center());
}

// A press and release of Esc posted to a widget.
inline void PostEscTo(QWidget* target) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}

// Esc posted where the keyboard is: the active window's focused widget.
inline void PostEsc(gui::TForm& fallback) {
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) target = fallback.Handle();
  PostEscTo(target);
}

// The window holds the keyboard: a key a user presses now goes to it. Under
// a window manager a window just shown holds it some milliseconds later
// (the manager's answer); until then a key lands in the window it covers.
inline bool HoldsKeyboard(gui::TForm& window) { return QApplication::activeWindow() == window.Handle(); }

// Runs the messages until the window holds the keyboard, a second at most
// (a loaded window manager answers late): a program slowed by a user who
// waits for the window before pressing a key.
inline bool AwaitKeyboard(gui::TForm& window) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!HoldsKeyboard(window) && window.Visible() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
  }
  return HoldsKeyboard(window);
}

}  // namespace apptest
