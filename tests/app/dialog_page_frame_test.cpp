// A dialog page's Width and Height are its window's outer size: the frame
// the window manager draws around the window is part of them. Tried on a
// real window of the program's report: ctest runs this on Xvfb with a
// window manager (dialog_page_frame_xvfb); where no window manager frames
// windows (the offscreen platform) it skips.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>

#include "platform/gui/forms.h"
#include "report/vuzDialogPage.h"
#include "tests/app/report_scripts_fixture.h"
#include "tests/support/watchdog.h"

namespace {

// Runs the toolkit's events until the window manager has framed the
// window, at most a few seconds; false when nothing framed it.
bool WaitForFrame(QWidget& window) {
  QElapsedTimer waited;
  waited.start();
  while (window.frameGeometry() == window.geometry()) {
    if (waited.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

void Settle() {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ProgramDialogFrame : public apptest::ProgramReportScripts {};

TEST_F(ProgramDialogFrame, APagesWidthAndHeightAreTheFramedWindowsOuterSize) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  support::Watchdog watchdog;
  auto* page = new report::TfrxDialogPage(&report());
  page->SetName("DialogPage1");
  bool framed = false;
  QRect outerAfterClientSize, outerAfterSize;
  int pageWidth = 0, pageHeight = 0, clientWidth = 0, clientHeight = 0;
  dialogs.OnModal([&](gui::TForm& dialog) {
    QWidget& window = *dialog.Handle();
    framed = WaitForFrame(window);
    if (framed) {
      // A client size makes the page the outer size.
      page->SetClientWidth(300);
      page->SetClientHeight(200);
      Settle();
      outerAfterClientSize = window.frameGeometry();
      pageWidth = static_cast<int>(page->Width());
      pageHeight = static_cast<int>(page->Height());
      // An outer size leaves the frame inside it.
      page->SetWidth(500);
      page->SetHeight(400);
      Settle();
      outerAfterSize = window.frameGeometry();
      clientWidth = page->ClientWidth();
      clientHeight = page->ClientHeight();
    }
    dialog.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(page->ShowModal(), gui::mrOk);
  if (!framed) GTEST_SKIP() << "no window manager framed the window";
  EXPECT_GT(outerAfterClientSize.width(), 300);
  EXPECT_GT(outerAfterClientSize.height(), 200);
  EXPECT_EQ(pageWidth, outerAfterClientSize.width());
  EXPECT_EQ(pageHeight, outerAfterClientSize.height());
  EXPECT_EQ(outerAfterSize.width(), 500);
  EXPECT_EQ(outerAfterSize.height(), 400);
  EXPECT_LT(clientWidth, 500);
  EXPECT_LT(clientHeight, 400);
}

}  // namespace
