// Real input on an X server: keys and mouse clicks sent through the
// server's XTEST extension, so they reach whichever window the server and
// the window manager give them to (the focused window, the window on top
// under the pointer), as a user's would; and what the window manager says
// about its windows (their stacking order, the active one). The X libraries
// are loaded when the object is made: Available() is false, with Reason()
// saying why, without a display or without them (the tests skip then).
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace support {

class XInput {
 public:
  XInput() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
      reason_ = "no X display";
      return;
    }
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtst_) {
      reason_ = "the X libraries are missing (Debian packages libx11-6, libxtst6)";
      return;
    }
    if (!Load(x11_, "XOpenDisplay", open_) || !Load(x11_, "XCloseDisplay", close_) ||
        !Load(x11_, "XKeysymToKeycode", keycode_) || !Load(x11_, "XSync", sync_) ||
        !Load(x11_, "XDefaultRootWindow", root_) || !Load(x11_, "XInternAtom", atom_) ||
        !Load(x11_, "XGetWindowProperty", property_) || !Load(x11_, "XFree", free_) ||
        !Load(xtst_, "XTestFakeKeyEvent", key_) || !Load(xtst_, "XTestFakeMotionEvent", motion_) ||
        !Load(xtst_, "XTestFakeButtonEvent", button_)) {
      reason_ = "the X libraries lack XTEST";
      return;
    }
    display_ = open_(name);
    if (!display_) reason_ = std::string("cannot open the display ") + name;
  }
  ~XInput() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  bool Available() const { return display_ != nullptr; }
  const std::string& Reason() const { return reason_; }

  // Presses and releases the key of an X key symbol (0xFF1B Escape,
  // 0xFF56 Next, 0xFF57 End) in the window that has the keyboard focus.
  void Key(unsigned long keysym) {
    KeyEvent(keysym, true);
    KeyEvent(keysym, false);
    Flush();
  }
  // Moves the pointer to a point of the screen and clicks the left button there.
  void Click(int x, int y) {
    MoveTo(x, y);
    Button(1, true);
    Button(1, false);
    Flush();
  }
  // The single steps, for a caller that lets its toolkit answer between
  // them (a menu that opens on the press): a key symbol or a button (1
  // left, 3 right) going down or up, and the pointer moving. They reach the
  // server at the next Flush.
  void KeyEvent(unsigned long keysym, bool down) { key_(display_, keycode_(display_, keysym), down ? 1 : 0, 0); }
  void Button(unsigned button, bool down) { button_(display_, button, down ? 1 : 0, 0); }
  void MoveTo(int x, int y) { motion_(display_, -1, x, y, 0); }
  void Flush() { sync_(display_, 0); }
  // The window manager's windows from the bottom to the top
  // (_NET_CLIENT_LIST_STACKING); empty without a window manager.
  std::vector<unsigned long> Stacking() { return RootWindows("_NET_CLIENT_LIST_STACKING"); }
  // The window the window manager made active (_NET_ACTIVE_WINDOW), 0 for none.
  unsigned long ActiveWindow() {
    const std::vector<unsigned long> w = RootWindows("_NET_ACTIVE_WINDOW");
    return w.empty() ? 0 : w.front();
  }

 private:
  template <class F>
  static bool Load(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
  }

  std::vector<unsigned long> RootWindows(const char* name) {
    std::vector<unsigned long> windows;
    unsigned long type = 0, count = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    const unsigned long atom = atom_(display_, name, 0);
    if (property_(display_, root_(display_), atom, 0, 4096, 0, /*AnyPropertyType*/ 0, &type, &format, &count, &after,
                  &data) == 0 &&
        data) {
      // Format 32 comes as an array of C longs.
      if (format == 32) {
        const auto* ids = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) windows.push_back(static_cast<unsigned long>(ids[i]));
      }
      free_(data);
    }
    return windows;
  }

  using Display = void;
  Display* (*open_)(const char*) = nullptr;
  int (*close_)(Display*) = nullptr;
  unsigned char (*keycode_)(Display*, unsigned long) = nullptr;
  int (*sync_)(Display*, int) = nullptr;
  unsigned long (*root_)(Display*) = nullptr;
  unsigned long (*atom_)(Display*, const char*, int) = nullptr;
  int (*property_)(Display*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                   unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*free_)(void*) = nullptr;
  int (*key_)(Display*, unsigned, int, unsigned long) = nullptr;
  int (*motion_)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button_)(Display*, unsigned, int, unsigned long) = nullptr;
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  Display* display_ = nullptr;
  std::string reason_;
};

}  // namespace support
