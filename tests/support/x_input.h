// Input as a keyboard and a mouse give it: key presses, pointer moves and
// button presses sent to the X server through its test extension (XTest),
// so they reach the program the way a user's do, through the window
// manager and the toolkit's own event reading. For tests on Xvfb with a
// window manager; the libraries are loaded when the test runs, so nothing
// links them:
//
//   support::XInput input;
//   if (!input.Ready()) GTEST_SKIP() << input.Why();
//   input.Key("Down");
//
// Each call is flushed and waited for by the server; the program reads the
// events when its loop next runs.
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace support {

class XInput {
 public:
  XInput() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      why_ = "needs an X server (DISPLAY is not set)";
      return;
    }
    x11_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtst_) {
      why_ = "needs libX11.so.6 and libXtst.so.6 (Debian packages libx11-6, libxtst6)";
      return;
    }
    openDisplay_ = reinterpret_cast<OpenDisplay>(::dlsym(x11_, "XOpenDisplay"));
    closeDisplay_ = reinterpret_cast<CloseDisplay>(::dlsym(x11_, "XCloseDisplay"));
    sync_ = reinterpret_cast<Sync>(::dlsym(x11_, "XSync"));
    stringToKeysym_ = reinterpret_cast<StringToKeysym>(::dlsym(x11_, "XStringToKeysym"));
    keysymToKeycode_ = reinterpret_cast<KeysymToKeycode>(::dlsym(x11_, "XKeysymToKeycode"));
    queryExtension_ = reinterpret_cast<QueryExtension>(::dlsym(xtst_, "XTestQueryExtension"));
    fakeKey_ = reinterpret_cast<FakeKey>(::dlsym(xtst_, "XTestFakeKeyEvent"));
    fakeButton_ = reinterpret_cast<FakeButton>(::dlsym(xtst_, "XTestFakeButtonEvent"));
    fakeMotion_ = reinterpret_cast<FakeMotion>(::dlsym(xtst_, "XTestFakeMotionEvent"));
    if (!openDisplay_ || !closeDisplay_ || !sync_ || !stringToKeysym_ || !keysymToKeycode_ || !queryExtension_ ||
        !fakeKey_ || !fakeButton_ || !fakeMotion_) {
      why_ = "the X libraries lack the test extension's calls";
      return;
    }
    display_ = openDisplay_(display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display_) {
      why_ = std::string("cannot open the display ") + display;
    } else if (!queryExtension_(display_, &event, &error, &major, &minor)) {
      why_ = "the X server has no XTEST extension";
    } else {
      ready_ = true;
    }
  }
  ~XInput() {
    if (display_) closeDisplay_(display_);
    if (xtst_) ::dlclose(xtst_);
    if (x11_) ::dlclose(x11_);
  }
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }

  // Presses and releases the key of a keysym name ("Down", "Tab", "1",
  // "Return"); false when the keyboard has no such key.
  bool Key(const char* keysym) { return Keys({keysym}); }
  // Keys by their keysym names, all sent before the program reads any:
  // as fast as a user types them.
  bool Keys(std::initializer_list<const char*> keysyms) {
    for (const char* keysym : keysyms) {
      const unsigned code = Code(keysym);
      if (code == 0) return false;
      fakeKey_(display_, code, 1, 0);
      fakeKey_(display_, code, 0, 0);
    }
    sync_(display_, 0);
    return true;
  }
  // The pointer to a point of the screen.
  void MoveTo(int x, int y) {
    fakeMotion_(display_, -1, x, y, 0);
    sync_(display_, 0);
  }
  // Button 1 is the left one.
  void Press(unsigned button) {
    fakeButton_(display_, button, 1, 0);
    sync_(display_, 0);
  }
  void Release(unsigned button) {
    fakeButton_(display_, button, 0, 0);
    sync_(display_, 0);
  }

 private:
  using Display = void;
  using OpenDisplay = Display* (*)(const char*);
  using CloseDisplay = int (*)(Display*);
  using Sync = int (*)(Display*, int);
  using StringToKeysym = unsigned long (*)(const char*);
  using KeysymToKeycode = unsigned char (*)(Display*, unsigned long);
  using QueryExtension = int (*)(Display*, int*, int*, int*, int*);
  using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
  using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
  using FakeMotion = int (*)(Display*, int, int, int, unsigned long);

  unsigned Code(const char* keysym) const {
    const unsigned long sym = stringToKeysym_(keysym);
    return sym == 0 ? 0 : keysymToKeycode_(display_, sym);
  }

  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  Display* display_ = nullptr;
  bool ready_ = false;
  std::string why_;
  OpenDisplay openDisplay_ = nullptr;
  CloseDisplay closeDisplay_ = nullptr;
  Sync sync_ = nullptr;
  StringToKeysym stringToKeysym_ = nullptr;
  KeysymToKeycode keysymToKeycode_ = nullptr;
  QueryExtension queryExtension_ = nullptr;
  FakeKey fakeKey_ = nullptr;
  FakeButton fakeButton_ = nullptr;
  FakeMotion fakeMotion_ = nullptr;
};

}  // namespace support
