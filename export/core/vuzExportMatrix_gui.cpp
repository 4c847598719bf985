#include "export/core/vuzExportMatrix_gui.h"

#include <memory>

#include "export/core/vuzExportMatrix.h"
#include "report/vuzProgress.h"

namespace report {

namespace {

std::unique_ptr<TfrxProgress>& Window() {
  static std::unique_ptr<TfrxProgress> window;
  return window;
}

// The user's stop in the window, heard while it ran or as it went.
bool& Stopped() {
  static bool stopped = false;
  return stopped;
}

}  // namespace

void vuzMatrixProgressGuiStartup() {
  TfrxIEMProgressHooks& hooks = vuzMatrixProgressHooks();
  hooks.Start = [](int maximum, const AnsiString& message) {
    Window() = std::make_unique<TfrxProgress>();
    Stopped() = false;
    Window()->OnTerminate = [] { Stopped() = true; };
    // With Cancel: the layout step covers the window of the work it is a
    // step of, and a stop pressed here is that work's stop.
    Window()->Execute(maximum, message, true, true);
  };
  hooks.Tick = [] {
    if (Window()) Window()->Tick();
  };
  hooks.Stop = [] { Window().reset(); };
  hooks.Terminated = [] { return Stopped(); };
}

void vuzMatrixProgressGuiShutdown() {
  vuzMatrixProgressHooks() = TfrxIEMProgressHooks{};
  Window().reset();
}

}  // namespace report
