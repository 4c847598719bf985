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

}  // namespace

void vuzMatrixProgressGuiStartup() {
  TfrxIEMProgressHooks& hooks = vuzMatrixProgressHooks();
  hooks.Start = [](int maximum, const AnsiString& message) {
    Window() = std::make_unique<TfrxProgress>();
    // With Cancel: the layout step covers the window of the work it is a
    // step of, and a stop pressed here is that work's stop.
    Window()->Execute(maximum, message, true, true);
  };
  hooks.Tick = [] {
    if (Window()) Window()->Tick();
  };
  hooks.Stop = [] { Window().reset(); };
  hooks.Terminated = [] { return Window() && Window()->Terminated(); };
}

void vuzMatrixProgressGuiShutdown() {
  vuzMatrixProgressHooks() = TfrxIEMProgressHooks{};
  Window().reset();
}

}  // namespace report
