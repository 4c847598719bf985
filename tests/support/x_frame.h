// A window's frame as the X server and the window manager tell it, for
// tests on Xvfb with a window manager: the client window's place and size
// (xwininfo) with the frame's widths around it (_NET_FRAME_EXTENTS, which
// the window manager sets), and the actions it allows on the window
// (_NET_WM_ALLOWED_ACTIONS). The toolkit's events run while the tests wait,
// so the window answers what the window manager does to it.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "tests/support/external_tools.h"

namespace support {

struct XFrame {
  bool Known = false;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  // The frame's widths around the client window.
  int LeftEdge = 0, TopEdge = 0, RightEdge = 0, BottomEdge = 0;
  std::string Error;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
};

// Runs the toolkit's events for a while.
inline void SettleEvents(int milliseconds = 300) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the toolkit's events until the window manager has framed the
// window, at most a few seconds; false when nothing framed it.
inline bool WaitForFrame(QWidget& window) {
  QElapsedTimer waited;
  waited.start();
  while (window.frameGeometry() == window.geometry()) {
    if (waited.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// The integer after "label:" in xwininfo's text, -1 when missing. Read by
// hand: instrumented gcc warns falsely inside std::regex, and every test
// unit that includes this header would have to silence it.
inline int XFrameField(const std::string& text, const char* label) {
  const std::string key = std::string(label) + ":";
  const auto at = text.find(key);
  int value = -1;
  if (at == std::string::npos || std::sscanf(text.c_str() + at + key.size(), " %d", &value) != 1) return -1;
  return value;
}

inline XFrame MeasureFrame(QWidget& window) {
  XFrame f;
  const std::string xwininfo = FindTool("xwininfo"), xprop = FindTool("xprop");
  if (xwininfo.empty() || xprop.empty()) {
    f.Error = Missing("xwininfo and xprop", "x11-utils");
    return f;
  }
  const std::string id = std::to_string(window.winId());
  const std::string info = CommandOutput(xwininfo + " -id " + id, std::chrono::seconds(10));
  const std::string extents = CommandOutput(xprop + " -id " + id + " _NET_FRAME_EXTENTS", std::chrono::seconds(10));
  const auto equals = extents.find("= ");
  if (equals == std::string::npos || std::sscanf(extents.c_str() + equals, "= %d, %d, %d, %d", &f.LeftEdge,
                                                 &f.RightEdge, &f.TopEdge, &f.BottomEdge) != 4) {
    f.Error = "no frame extents: " + extents;
    return f;
  }
  f.Left = XFrameField(info, "Absolute upper-left X") - f.LeftEdge;
  f.Top = XFrameField(info, "Absolute upper-left Y") - f.TopEdge;
  f.Width = XFrameField(info, "Width") + f.LeftEdge + f.RightEdge;
  f.Height = XFrameField(info, "Height") + f.TopEdge + f.BottomEdge;
  f.Known = true;
  return f;
}

// The frame measured again after each settling pause until done(frame)
// holds, for up to three seconds: a loaded machine may answer a move or a
// resize later than one pause, and a window that stays wrong still fails.
template <class Done>
XFrame MeasureFrameWhen(QWidget& window, Done done) {
  XFrame f;
  QElapsedTimer waited;
  waited.start();
  do {
    SettleEvents();
    f = MeasureFrame(window);
  } while (f.Known && !done(f) && waited.elapsed() < 3000);
  return f;
}

inline XFrame MeasureFrameOnceAt(QWidget& window, int left, int top) {
  return MeasureFrameWhen(window, [&](const XFrame& f) { return f.Left == left && f.Top == top; });
}

// The actions the window manager allows on the window (_NET_WM_ALLOWED_ACTIONS).
inline std::string AllowedActions(QWidget& window) {
  const std::string xprop = FindTool("xprop");
  if (xprop.empty()) return {};
  return CommandOutput(xprop + " -id " + std::to_string(window.winId()) + " _NET_WM_ALLOWED_ACTIONS",
                       std::chrono::seconds(10));
}

}  // namespace support
