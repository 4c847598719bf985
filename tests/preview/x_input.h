// The preview tests' real input: the X server's own pointer and keyboard
// (support::XInput), with the toolkit running its events after each step,
// so the window has answered a press (a context menu opening on it, focus
// following a click) before the next step or the test's look.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>

#include "platform/gui/application.h"
#include "tests/support/x_input.h"

namespace preview_test {

class XInput {
 public:
  bool Ready() const { return x_.Available(); }

  // Keysyms of the keys the tests press.
  static constexpr unsigned long kF11 = 0xFFC8, kDown = 0xFF54, kEscape = 0xFF1B;
  // Buttons: 1 left, 3 right.
  static constexpr unsigned kLeft = 1, kRight = 3;

  void MoveTo(QPoint global) {
    x_.MoveTo(global.x(), global.y());
    Settle(60);
  }
  void Click(QPoint global, unsigned button = kLeft) {
    MoveTo(global);
    x_.Button(button, true);
    Settle(80);
    x_.Button(button, false);
    Settle(150);
  }
  // A button held down and let go apart, for drags.
  void Down(unsigned button = kLeft) {
    x_.Button(button, true);
    Settle(80);
  }
  void Up(unsigned button = kLeft) {
    x_.Button(button, false);
    Settle(150);
  }
  void Press(unsigned long keysym) {
    x_.KeyEvent(keysym, true);
    Settle(30);
    x_.KeyEvent(keysym, false);
    Settle(150);
  }
  // Runs the toolkit's events for a while, the server's events sent first.
  void Settle(int milliseconds) {
    x_.Flush();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

 private:
  support::XInput x_;
};

// A test on the X server, driven through it: skipped where there is no X
// server or no test extension.
class OnXServer : public testing::Test {
 protected:
  void SetUp() override {
    gui::Application->ProcessMessages();  // the toolkit started, its platform known
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    if (!x.Ready()) GTEST_SKIP() << "the X server's test extension is missing (libxtst6)";
  }
  XInput x;
};

}  // namespace preview_test
