// Real input on an X server: keys, pointer moves and button presses sent
// through the server's test extension (XTest), so they reach whichever
// window the server and the window manager give them to (the focused
// window, the window on top under the pointer), through the toolkit's own
// event reading, as a user's do; and what the window manager says about
// its windows (their stacking order, the active one). For tests on Xvfb
// with a window manager. The X libraries are loaded when the object is
// made, so nothing links them: Available() is false, with Reason() saying
// why, without a display, the libraries or the extension (the tests skip).
//
//   support::XInput input;
//   if (!input.Available()) GTEST_SKIP() << input.Reason();
//   input.Key("Down");
//
// Each whole call is sent and waited for by the server; the program reads
// the events when its loop next runs. The single steps (KeyEvent, Button)
// reach the server at the next Flush, for a caller that lets its toolkit
// answer between them (tests/preview/x_input.h).
#pragma once
#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace support {

class XInput {
 public:
  XInput() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
      reason_ = "no X display (DISPLAY is not set)";
      return;
    }
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtst_) {
      reason_ = "the X libraries are missing (Debian packages libx11-6, libxtst6)";
      return;
    }
    if (!Load(x11_, "XOpenDisplay", open_) || !Load(x11_, "XCloseDisplay", close_) ||
        !Load(x11_, "XKeysymToKeycode", keycode_) || !Load(x11_, "XStringToKeysym", keysym_) ||
        !Load(x11_, "XSync", sync_) || !Load(x11_, "XDefaultRootWindow", root_) || !Load(x11_, "XInternAtom", atom_) ||
        !Load(x11_, "XGetWindowProperty", property_) || !Load(x11_, "XFree", free_) ||
        !Load(x11_, "XDisplayKeycodes", keycodes_) || !Load(x11_, "XGetKeyboardMapping", getMapping_) ||
        !Load(x11_, "XChangeKeyboardMapping", changeMapping_) || !Load(x11_, "XSendEvent", send_) ||
        !Load(xtst_, "XTestQueryExtension", query_) || !Load(xtst_, "XTestFakeKeyEvent", key_) ||
        !Load(xtst_, "XTestFakeMotionEvent", motion_) || !Load(xtst_, "XTestFakeButtonEvent", button_)) {
      reason_ = "the X libraries lack XTEST";
      return;
    }
    display_ = open_(name);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display_) {
      reason_ = std::string("cannot open the display ") + name;
    } else if (!query_(display_, &event, &error, &major, &minor)) {
      reason_ = "the X server has no XTEST extension";
      close_(display_);
      display_ = nullptr;
    }
  }
  ~XInput() {
    if (display_) {
      Unbind();
      close_(display_);
    }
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
  // The same by the key symbol's name ("Down", "Tab", "1", "Return");
  // false when the keyboard has no such key.
  bool Key(const char* keysym) { return Keys({keysym}); }
  // Keys by their names, all sent before the program reads any: as fast
  // as a user types them.
  bool Keys(std::initializer_list<const char*> keysyms) {
    for (const char* name : keysyms) {
      const unsigned long sym = keysym_(name);
      if (sym == 0 || keycode_(display_, sym) == 0) return false;
      KeyEvent(sym, true);
      KeyEvent(sym, false);
    }
    Flush();
    return true;
  }
  // Types text as a user whose keyboard layout has each of its characters
  // (ü, € and ж, which the server's US keyboard lacks): every character is
  // bound to a spare key code, as a layout binds it, the same on both
  // levels so that no Shift is needed; settle then lets the program read
  // the new mapping before the keys come. The bindings stay until the
  // object goes (so a character typed again finds its key). False when too
  // few key codes are spare.
  bool TypeText(const std::u32string& text, const std::function<void()>& settle) {
    bool bound = false;
    for (char32_t c : text)
      if (!bound_.count(c)) {
        const unsigned char code = SpareKeyCode();
        if (code == 0) return false;
        // Latin-1 characters are their own key symbols; the others are
        // Unicode key symbols.
        unsigned long syms[2] = {c < 0x100 ? c : 0x01000000ul | c, 0};
        syms[1] = syms[0];
        changeMapping_(display_, code, 2, syms, 1);
        bound_[c] = code;
        bound = true;
      }
    if (bound) {
      Flush();
      if (settle) settle();
    }
    for (char32_t c : text) {
      key_(display_, bound_[c], 1, 0);
      key_(display_, bound_[c], 0, 0);
    }
    Flush();
    return true;
  }

  // Moves the pointer to a point of the screen and clicks the left button there.
  void Click(int x, int y) {
    MoveTo(x, y);
    Button(1, true);
    Button(1, false);
    Flush();
  }
  // The pointer to a point of the screen.
  void MoveTo(int x, int y) {
    motion_(display_, -1, x, y, 0);
    Flush();
  }
  // A button (1 left, 3 right) going down or up, sent at once.
  void Press(unsigned button) {
    Button(button, true);
    Flush();
  }
  void Release(unsigned button) {
    Button(button, false);
    Flush();
  }
  // The single steps: a key symbol or a button going down or up.
  void KeyEvent(unsigned long keysym, bool down) { key_(display_, keycode_(display_, keysym), down ? 1 : 0, 0); }
  void Button(unsigned button, bool down) { button_(display_, button, down ? 1 : 0, 0); }
  void Flush() { sync_(display_, 0); }

  // Asks the window manager to add (or remove) states of a client window
  // (_NET_WM_STATE: "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_FULLSCREEN"),
  // as a task bar or the frame's buttons do; second may be null.
  void RequestState(unsigned long window, bool add, const char* first, const char* second = nullptr) {
    struct ClientMessage {
      int type;
      unsigned long serial;
      int send_event;
      Display* display;
      unsigned long window;
      unsigned long message_type;
      int format;
      long data[5];
    };
    union {
      ClientMessage message;
      long pad[24];  // the size of an XEvent
    } event{};
    event.message.type = 33;  // ClientMessage
    event.message.send_event = 1;
    event.message.display = display_;
    event.message.window = window;
    event.message.message_type = atom_(display_, "_NET_WM_STATE", 0);
    event.message.format = 32;
    event.message.data[0] = add ? 1 : 0;
    event.message.data[1] = static_cast<long>(atom_(display_, first, 0));
    event.message.data[2] = second ? static_cast<long>(atom_(display_, second, 0)) : 0;
    event.message.data[3] = 1;  // from an application
    // SubstructureRedirectMask | SubstructureNotifyMask
    send_(display_, root_(display_), 0, (1L << 20) | (1L << 19), &event);
    Flush();
  }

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

  // A key code with no key symbol on any level, not bound by TypeText yet; 0 for none.
  unsigned char SpareKeyCode() {
    int first = 0, last = 0, perCode = 0;
    keycodes_(display_, &first, &last);
    unsigned long* syms = getMapping_(display_, static_cast<unsigned char>(first), last - first + 1, &perCode);
    if (!syms) return 0;
    unsigned char found = 0;
    for (int code = last; code >= first && !found; --code) {
      bool empty = true;
      for (int k = 0; k < perCode; ++k) empty = empty && syms[(code - first) * perCode + k] == 0;
      bool taken = false;
      for (const auto& b : bound_) taken = taken || b.second == code;
      if (empty && !taken) found = static_cast<unsigned char>(code);
    }
    free_(syms);
    return found;
  }
  void Unbind() {
    for (const auto& b : bound_) {
      unsigned long none[2] = {0, 0};
      changeMapping_(display_, b.second, 2, none, 1);
    }
    bound_.clear();
    Flush();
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
  unsigned long (*keysym_)(const char*) = nullptr;
  int (*sync_)(Display*, int) = nullptr;
  unsigned long (*root_)(Display*) = nullptr;
  unsigned long (*atom_)(Display*, const char*, int) = nullptr;
  int (*property_)(Display*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                   unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*free_)(void*) = nullptr;
  int (*send_)(Display*, unsigned long, int, long, void*) = nullptr;
  int (*query_)(Display*, int*, int*, int*, int*) = nullptr;
  int (*keycodes_)(Display*, int*, int*) = nullptr;
  unsigned long* (*getMapping_)(Display*, unsigned char, int, int*) = nullptr;
  int (*changeMapping_)(Display*, int, int, unsigned long*, int) = nullptr;
  std::map<char32_t, unsigned char> bound_;  // characters TypeText bound, and their key codes
  int (*key_)(Display*, unsigned, int, unsigned long) = nullptr;
  int (*motion_)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button_)(Display*, unsigned, int, unsigned long) = nullptr;
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  Display* display_ = nullptr;
  std::string reason_;
};

}  // namespace support
