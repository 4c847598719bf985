// Shared helpers of the GUI tests.
#pragma once
#include <chrono>

#include "platform/gui/application.h"
#include "platform/gui/forms.h"

namespace gui_test {

// Handles messages until pred holds; false if it does not within the limit
// (a failing test ends instead of hanging).
template <class Pred>
bool PumpUntil(Pred pred, int limitMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    gui::Application->HandleMessage(2);
  }
  return true;
}

// Whether something frames the shown window: the offscreen platform always
// does, an X server only when a window manager runs. Placing a frame and
// maximizing a window are the window manager's work, so tests of them skip
// on a bare X server instead of failing there.
inline bool WindowIsFramed(gui::TForm& form) {
  return PumpUntil([&] { return form.OuterWidth() > form.Width() || form.OuterHeight() > form.Height(); }, 2000);
}

}  // namespace gui_test
