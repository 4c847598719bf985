// The pointer and the keyboard of the X server the tests run on, driven
// through its test extension: the events come from the server as a user's
// would, through the window manager and the toolkit's own handling (a
// context menu opening on the press, focus following a click). Loaded at
// run time, so the tests build without the X headers; Ready() is false
// where there is no X server or no extension.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>

#include "platform/gui/application.h"

namespace preview_test {

class XInput {
 public:
  XInput() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtst_) return;
    open_ = reinterpret_cast<OpenFn>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<CloseFn>(dlsym(x11_, "XCloseDisplay"));
    flush_ = reinterpret_cast<FlushFn>(dlsym(x11_, "XFlush"));
    keycode_ = reinterpret_cast<KeycodeFn>(dlsym(x11_, "XKeysymToKeycode"));
    motion_ = reinterpret_cast<MotionFn>(dlsym(xtst_, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<ButtonFn>(dlsym(xtst_, "XTestFakeButtonEvent"));
    key_ = reinterpret_cast<KeyFn>(dlsym(xtst_, "XTestFakeKeyEvent"));
    if (open_ && close_ && flush_ && keycode_ && motion_ && button_ && key_) display_ = open_(nullptr);
  }
  ~XInput() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  bool Ready() const { return display_ != nullptr; }

  // Keysyms of the keys the tests press.
  static constexpr unsigned long kF11 = 0xFFC8, kDown = 0xFF54, kEscape = 0xFF1B;
  // Buttons: 1 left, 3 right.
  static constexpr unsigned kLeft = 1, kRight = 3;

  void MoveTo(QPoint global) {
    motion_(display_, -1, global.x(), global.y(), 0);
    Settle(60);
  }
  void Click(QPoint global, unsigned button = kLeft) {
    MoveTo(global);
    button_(display_, button, 1, 0);
    Settle(80);
    button_(display_, button, 0, 0);
    Settle(150);
  }
  // A button held down and let go apart, for drags.
  void Down(unsigned button = kLeft) {
    button_(display_, button, 1, 0);
    Settle(80);
  }
  void Up(unsigned button = kLeft) {
    button_(display_, button, 0, 0);
    Settle(150);
  }
  void Press(unsigned long keysym) {
    const unsigned code = keycode_(display_, keysym);
    key_(display_, code, 1, 0);
    Settle(30);
    key_(display_, code, 0, 0);
    Settle(150);
  }
  // Runs the toolkit's events for a while, the server's events flushed first.
  void Settle(int milliseconds) {
    flush_(display_);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

 private:
  using OpenFn = void* (*)(const char*);
  using CloseFn = int (*)(void*);
  using FlushFn = int (*)(void*);
  using KeycodeFn = unsigned char (*)(void*, unsigned long);
  using MotionFn = int (*)(void*, int, int, int, unsigned long);
  using ButtonFn = int (*)(void*, unsigned, int, unsigned long);
  using KeyFn = int (*)(void*, unsigned, int, unsigned long);
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  OpenFn open_ = nullptr;
  CloseFn close_ = nullptr;
  FlushFn flush_ = nullptr;
  KeycodeFn keycode_ = nullptr;
  MotionFn motion_ = nullptr;
  ButtonFn button_ = nullptr;
  KeyFn key_ = nullptr;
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
