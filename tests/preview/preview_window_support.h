// What the preview window's tests share: the engine and the window started
// for a test, pumping the window's messages, finding the open preview
// window, and how many pixels two grabs differ in.
#pragma once
#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPreviewStartup.h"
#include "report/vuzClass.h"
#include "report/vuzClassRTTI.h"

namespace preview_test {

struct PreviewWindowStarted {
  PreviewWindowStarted() {
    report::ReportClassesStartup();
    report::vuzClassRTTIStartup();
    preview::vuzPreviewStartup();
    preview::vuzPreviewGuiStartup();
  }
  ~PreviewWindowStarted() {
    gui::simulate::MoveMouseAway();
    report::vuzReportHooks().CreatePreviewForm = nullptr;
    preview::vuzPreviewShutdown();
    report::vuzClassRTTIShutdown();
    report::ReportClassesShutdown();
  }
};

inline void Pump() {
  for (int i = 0; i < 20; ++i) gui::Application->ProcessMessages();
}

inline preview::TfrxPreviewForm* OpenPreview() {
  for (int i = 0; i < gui::Screen->FormCount(); ++i)
    if (auto* f = preview::vuzPreviewFormOf(gui::Screen->Forms(i))) return f;
  return nullptr;
}

// How many pixels two grabs of the same size differ in (-1 for other sizes).
inline long Differing(const gui::TGrabbedImage& a, const gui::TGrabbedImage& b) {
  if (a.Width != b.Width || a.Height != b.Height) return -1;
  long n = 0;
  for (std::size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i) n += a.Pixels[i] != b.Pixels[i];
  return n;
}

}  // namespace preview_test
