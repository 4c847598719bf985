// A dialog page's Width and Height are its window's outer size: the frame
// the window manager draws around the window is part of them; Left and Top
// are the frame's place, and follow the window when the user moves it.
// Tried on a real window of the program's report: ctest runs this on Xvfb
// with a window manager (dialog_page_frame_xvfb); where no window manager
// frames windows (the offscreen platform) it skips. The frame is measured
// as the window manager tells it (xwininfo, xprop), the user's drag is
// the pointer moved through the X server.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <string>

#include "platform/gui/forms.h"
#include "report/vuzDialogPage.h"
#include "tests/app/report_scripts_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_frame.h"
#include "tests/support/x_input.h"

namespace {

using support::AllowedActions;
using support::MeasureFrame;
using support::MeasureFrameOnceAt;
using support::WaitForFrame;
using support::XFrame;

void Settle() { support::SettleEvents(); }

// Runs events until the window shows what the test then checks, at most a
// few seconds: a loaded machine answers a resize later than one pause, and a
// window that stays wrong still fails the checks that follow.
template <class Done>
void SettleUntil(Done done) {
  QElapsedTimer waited;
  waited.start();
  Settle();
  while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class ProgramDialogFrame : public apptest::ProgramReportScripts {
 protected:
  void SetUp() override {
    apptest::ProgramReportScripts::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  }
  // A new page of the report, placed where code puts it.
  report::TfrxDialogPage* NewPage(const char* name) {
    auto* page = new report::TfrxDialogPage(&report());
    page->SetName(name);
    page->SetPosition(report::poDesigned);
    return page;
  }
  support::Watchdog watchdog;
};

TEST_F(ProgramDialogFrame, APagesWidthAndHeightAreTheFramedWindowsOuterSize) {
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
      SettleUntil([&] {
        const QRect outer = window.frameGeometry();
        return page->ClientWidth() == 300 && page->ClientHeight() == 200 && outer.height() > 200 &&
               static_cast<int>(page->Width()) == outer.width() && static_cast<int>(page->Height()) == outer.height();
      });
      outerAfterClientSize = window.frameGeometry();
      pageWidth = static_cast<int>(page->Width());
      pageHeight = static_cast<int>(page->Height());
      // An outer size leaves the frame inside it.
      page->SetWidth(500);
      page->SetHeight(400);
      SettleUntil([&] { return window.frameGeometry().size() == QSize(500, 400); });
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

// A place and a size stored before the window exists, as a template or a
// script gives them: the window opens with its frame at the place and the
// outer size stored, the frame inside it (400 x 300 once showed an outer
// 402 x 325), whether the size came as the outer one or as the client one;
// a place given before a client size was lost (the window opened at 0, 0).
TEST_F(ProgramDialogFrame, AStoredPlaceAndSizeAreTheFramedWindowsOnes) {
  struct Case {
    const char* what;
    bool clientSize;
  };
  for (const Case c : {Case{"outer size", false}, Case{"client size", true}}) {
    report::TfrxDialogPage* page = NewPage(c.clientSize ? "ByClientSize" : "ByOuterSize");
    page->SetLeft(140);
    page->SetTop(90);
    if (c.clientSize) {
      page->SetClientWidth(380);
      page->SetClientHeight(260);
    } else {
      page->SetWidth(400);
      page->SetHeight(300);
    }
    XFrame shown;
    bool framed = false;
    int clientWidth = 0, clientHeight = 0;
    dialogs.OnModal([&](gui::TForm& dialog) {
      framed = WaitForFrame(*dialog.Handle());
      if (framed) shown = MeasureFrameOnceAt(*dialog.Handle(), 140, 90);
      // The frame's widths reach the client area a moment after the frame.
      SettleUntil([&] {
        return c.clientSize ? dialog.ClientWidth() == 380 && dialog.ClientHeight() == 260
                            : dialog.ClientWidth() < 400 && dialog.ClientHeight() < 300;
      });
      clientWidth = dialog.ClientWidth();
      clientHeight = dialog.ClientHeight();
      dialog.SetModalResult(gui::mrOk);
    });
    EXPECT_EQ(page->ShowModal(), gui::mrOk);
    if (!framed) GTEST_SKIP() << "no window manager framed the window";
    ASSERT_TRUE(shown.Known) << shown.Error;
    EXPECT_EQ(shown.Left, 140) << c.what;
    EXPECT_EQ(shown.Top, 90) << c.what;
    if (c.clientSize) {
      EXPECT_EQ(clientWidth, 380);
      EXPECT_EQ(clientHeight, 260);
      EXPECT_EQ(static_cast<int>(page->Width()), shown.Width);
      EXPECT_EQ(static_cast<int>(page->Height()), shown.Height);
    } else {
      EXPECT_EQ(shown.Width, 400);
      EXPECT_EQ(shown.Height, 300);
      EXPECT_LT(clientWidth, 400);
      EXPECT_LT(clientHeight, 300);
    }
  }
}

// The user drags the window by its title bar: once the move ends, the
// page's Left and Top are the frame's new place (they stayed 0, 0), and its
// size stays the outer one.
TEST_F(ProgramDialogFrame, APageTakesThePlaceTheUserMovedItsWindowTo) {
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  report::TfrxDialogPage* page = NewPage("Moved");
  page->SetLeft(100);
  page->SetTop(80);
  page->SetWidth(400);
  page->SetHeight(300);
  XFrame before, after;
  bool framed = false;
  int pageLeft = 0, pageTop = 0, pageWidth = 0, pageHeight = 0;
  dialogs.OnModal([&](gui::TForm& dialog) {
    framed = WaitForFrame(*dialog.Handle());
    Settle();
    if (framed) before = MeasureFrame(*dialog.Handle());
    if (before.Known) {
      // The title bar, half way through the frame's top.
      const int x = before.Left + 150, y = before.Top + (dialog.Handle()->geometry().top() - before.Top) / 2;
      input.MoveTo(x, y);
      input.Press(1);
      for (int step = 1; step <= 10; ++step) {
        input.MoveTo(x + step * 12, y + step * 7);
        Settle();
      }
      input.Release(1);
      after = support::MeasureFrameWhen(
          *dialog.Handle(), [&](const XFrame& f) { return f.Left - before.Left == 120 && f.Top - before.Top == 70; });
      // The page learns the place once the move has ended.
      SettleUntil(
          [&] { return static_cast<int>(page->Left()) == after.Left && static_cast<int>(page->Top()) == after.Top; });
      pageLeft = static_cast<int>(page->Left());
      pageTop = static_cast<int>(page->Top());
      pageWidth = static_cast<int>(page->Width());
      pageHeight = static_cast<int>(page->Height());
    }
    dialog.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(page->ShowModal(), gui::mrOk);
  if (!framed) GTEST_SKIP() << "no window manager framed the window";
  ASSERT_TRUE(before.Known) << before.Error;
  ASSERT_TRUE(after.Known) << after.Error;
  EXPECT_EQ(after.Left - before.Left, 120);
  EXPECT_EQ(after.Top - before.Top, 70);
  EXPECT_EQ(pageLeft, after.Left);
  EXPECT_EQ(pageTop, after.Top);
  EXPECT_EQ(pageWidth, after.Width);
  EXPECT_EQ(pageHeight, after.Height);
  EXPECT_EQ(after.Width, 400);
  EXPECT_EQ(after.Height, 300);
}

// A tool window's border is fixed: the window manager offers no resizing
// (a sizeable tool window's does).
TEST_F(ProgramDialogFrame, AToolWindowBorderIsFixedSize) {
  if (support::FindTool("xprop").empty()) GTEST_SKIP() << support::Missing("xprop", "x11-utils");
  struct Case {
    report::TFormBorderStyle border;
    bool resizable;
  };
  for (const Case c : {Case{report::bsToolWindow, false}, Case{report::bsSizeToolWin, true}}) {
    report::TfrxDialogPage* page = NewPage(c.resizable ? "SizeToolWindow" : "ToolWindow");
    page->SetBorderStyle(c.border);
    page->SetLeft(100);
    page->SetTop(100);
    page->SetWidth(300);
    page->SetHeight(200);
    std::string actions;
    dialogs.OnModal([&](gui::TForm& dialog) {
      if (WaitForFrame(*dialog.Handle())) {
        // The window manager sets the actions once it manages the window.
        SettleUntil([&] {
          actions = AllowedActions(*dialog.Handle());
          return actions.find("_NET_WM_ACTION_MOVE") != std::string::npos;
        });
      }
      dialog.SetModalResult(gui::mrOk);
    });
    EXPECT_EQ(page->ShowModal(), gui::mrOk);
    if (actions.find("_NET_WM_ACTION") == std::string::npos) GTEST_SKIP() << "no window manager: " << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE") != std::string::npos, c.resizable) << actions;
  }
}

}  // namespace
