// The report's own windows on the GUI layer (offscreen): the progress window
// with its message position, Cancel and the form it disables, and the
// password and inherit-error dialogs with their captions.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/report_fakes.h"
#include "report/vuzClassReport.h"
#include "report/vuzInheritError.h"
#include "report/vuzPassw.h"
#include "report/vuzProgress.h"

using namespace report;
using namespace report_test;
using namespace rtl::literals;

namespace {

class ReportWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::Application->Initialize();
    ReportClassesStartup();
  }
  void TearDown() override { ReportClassesShutdown(); }
  // As members, the hooks and the dialog script are built before SetUp and destroyed after
  // TearDown, so they span the report classes' start-up and shutdown.
  ReportHooksScope hooks;
  // While a DialogScript is current, the installed GUI handlers send boxes through it instead of
  // writing to the error output and taking default answers.
  gui::DialogScript noBlockingDialogs;
};

}  // namespace

TEST_F(ReportWindows, TheMessageSitsHigherWhenTheBarShows) {
  struct Case {
    bool showBar;
    int messageTop;
  };
  // With the bar shown the label sits at top 15, and without it at 35; the form's client size is
  // 271x101 either way.
  for (const Case c : {Case{true, 15}, Case{false, 35}}) {
    TfrxProgress progress;
    // The first argument is the maximum; with the fourth argument false the Cancel button stays
    // hidden.
    progress.Execute(10, "Работа"_cp, c.showBar, false);
    EXPECT_EQ(progress.MessageLabel()->Top(), c.messageTop);
    EXPECT_EQ(progress.Bar()->Visible(), c.showBar);
    EXPECT_FALSE(progress.CancelButton()->Visible());
    EXPECT_EQ(progress.MessageLabel()->Caption(), std::string("Работа"_cp));
    EXPECT_EQ(progress.Form()->ClientWidth(), 271);
    EXPECT_EQ(progress.Form()->ClientHeight(), 101);
    EXPECT_EQ(progress.CancelButton()->Caption(), std::string("Отмена"_cp));
  }
}

TEST_F(ReportWindows, TickStopsAtTheMaximum) {
  TfrxProgress progress;
  progress.Execute(2, "", true, true);
  progress.Tick();
  progress.Tick();
  EXPECT_EQ(progress.Position(), 2);
  // The maximum is 2: two ticks reach it, and a third leaves the position at 2; Reset brings it
  // back to 0.
  progress.Tick();
  EXPECT_EQ(progress.Position(), 2);
  progress.Reset();
  EXPECT_EQ(progress.Position(), 0);
}

TEST_F(ReportWindows, TheWindowIsDraggedByItsBody) {
  TfrxProgress progress;
  progress.Execute(0, "", false, true);
  gui::TForm& form = *progress.Form();
  const int left = form.Left(), top = form.Top();
  // Dragging the label from (100,10) to (130,0) moves the form 30 right and 10 up, so a drag on
  // the body moves the whole window.
  gui::simulate::Drag(*progress.MessageLabel(), 100, 10, 130, 0);
  EXPECT_EQ(form.Left(), left + 30);
  EXPECT_EQ(form.Top(), top - 10);
}

TEST_F(ReportWindows, CancelClosesTheWindowAndTheNextStepTerminatesTheRun) {
  TfrxReport r;
  // Old-style progress makes PrepareReport open the progress window that onRun finds through
  // ProgressWindow.
  r.SetOldStyleProgress(true);
  r.EngineOptions()->NewSilentMode = simSilent;
  std::string seen;
  ReportHooksScope::Engine(r).onRun = [&](FakeEngine& e) {
    e.PreviewPages->Initialize();
    e.PreviewPages->AddPage(nullptr);
    auto* progress = dynamic_cast<TfrxProgress*>(r.ProgressWindow());
    EXPECT_NE(progress, nullptr);
    if (!progress) return false;
    EXPECT_EQ(progress->Message(), std::string("Готовится страница 1"_cp));
    // Cancel hides the form at once, but Terminated only turns true at the next AddPage;
    // PrepareReport still returns true because onRun does, and the window is gone afterwards.
    gui::simulate::Click(*progress->CancelButton(), 10, 10);
    EXPECT_FALSE(progress->Form()->Visible()) << "Cancel closes the window at once";
    EXPECT_FALSE(r.Terminated()) << "the report hears of it at its next step";
    e.PreviewPages->AddPage(nullptr);
    EXPECT_TRUE(r.Terminated());
    seen = "terminated";
    e.PreviewPages->Finish();
    return true;
  };
  EXPECT_TRUE(r.PrepareReport());
  EXPECT_EQ(seen, "terminated");
  EXPECT_EQ(r.ProgressWindow(), nullptr);
}

TEST_F(ReportWindows, TheDisabledFormIsEnabledAgainHoweverTheRunEnds) {
  enum Ending { kFinishes, kRaisesException, kRaisesOther };
  for (Ending ending : {kFinishes, kRaisesException, kRaisesOther}) {
    gui::TForm owner(nullptr);
    owner.Show();
    gui::Application->ProcessMessages();
    // owner must be the active form, as it is the one the progress window is expected to disable.
    ASSERT_EQ(gui::Screen->ActiveForm(), &owner);

    TfrxReport r;
    r.SetOldStyleProgress(true);
    r.EngineOptions()->NewSilentMode = simSilent;
    ReportHooksScope::Engine(r).onRun = [&](FakeEngine& e) -> bool {
      e.PreviewPages->Initialize();
      EXPECT_FALSE(owner.Enabled()) << "disabled while the progress window shows";
      e.PreviewPages->AddPage(nullptr);
      if (ending == kRaisesException) throw rtl::Exception("broken");
      if (ending == kRaisesOther) throw 7;
      e.PreviewPages->Finish();
      return true;
    };
    // An int is not an rtl::Exception, so it leaves PrepareReport; an rtl::Exception instead ends
    // the run with false.
    if (ending == kRaisesOther)
      EXPECT_THROW(r.PrepareReport(), int);
    else
      EXPECT_EQ(r.PrepareReport(), ending == kFinishes);
    EXPECT_TRUE(owner.Enabled()) << static_cast<int>(ending);
    EXPECT_EQ(r.ProgressWindow(), nullptr);
  }
}

TEST_F(ReportWindows, BuildingProgressGoesToThePreviewUnlessOldStyle) {
  // Printing and export always show the window; a build only in the old style.
  struct Case {
    bool oldStyle;
    TfrxProgressType type;
    bool window;
  };
  // Only a build without the old style skips the window; with the old style, or when printing, a
  // window opens and shows the page number given to InternalOnProgress, here 3.
  const Case cases[] = {{false, ptRunning, false}, {true, ptRunning, true}, {false, ptPrinting, true}};
  for (const Case& c : cases) {
    TfrxReport r;
    r.SetOldStyleProgress(c.oldStyle);
    r.InternalOnProgressStart(c.type);
    EXPECT_EQ(r.ProgressWindow() != nullptr, c.window);
    r.InternalOnProgress(c.type, 3);
    if (c.window) {
      EXPECT_EQ(r.ProgressWindow()->Message(),
                std::string(c.type == ptPrinting ? "Печатается страница 3"_cp : "Готовится страница 3"_cp));
    }
    r.InternalOnProgressStop(c.type);
    EXPECT_EQ(r.ProgressWindow(), nullptr);
  }
  // The thread-safe switch silences every progress operation.
  TfrxReport quiet;
  // Even printing, which opened a window above, then opens none and calls no OnProgressStart
  // handler.
  quiet.EngineOptions()->EnableThreadSafe = true;
  int events = 0;
  quiet.OnProgressStart = [&](TfrxReport*, TfrxProgressType, int) { ++events; };
  quiet.InternalOnProgressStart(ptPrinting);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(quiet.ProgressWindow(), nullptr);
}

TEST_F(ReportWindows, ThePasswordDialogSpeaksRussianAndHidesTheText) {
  gui::DialogScript script;
  // The script answers the modal form with mrOk at once, so ShowModal returns true without waiting
  // and the text "abc" typed before is read back.
  script.OnModal([](gui::TForm& form) { form.SetModalResult(gui::mrOk); });
  TfrxPasswordForm dialog;
  EXPECT_EQ(dialog.Form()->Caption(), std::string("Пароль"_cp));
  EXPECT_EQ(dialog.PasswordL()->Caption(), std::string("Введите пароль:"_cp));
  EXPECT_EQ(dialog.OkB()->Caption(), std::string("ОК"_cp));
  EXPECT_EQ(dialog.CancelB()->Caption(), std::string("Отмена"_cp));
  EXPECT_EQ(dialog.PasswordE()->PasswordChar(), '*');
  dialog.PasswordE()->SetText("abc");
  EXPECT_TRUE(dialog.ShowModal());
  EXPECT_EQ(dialog.Password(), "abc");
}

TEST_F(ReportWindows, TheInheritErrorDialogOffersDeletingFirst) {
  gui::DialogScript script;
  script.OnModal([](gui::TForm& form) { form.SetModalResult(gui::mrOk); });
  TfrxInheritErrorForm dialog;
  EXPECT_EQ(dialog.Form()->Caption(), std::string("Ошибка"_cp));
  EXPECT_EQ(dialog.DeleteRB()->Caption(), std::string("Удалить дубликаты"_cp));
  EXPECT_EQ(dialog.RenameRB()->Caption(), std::string("Переименовать дубликаты"_cp));
  EXPECT_NE(dialog.MessageL()->Caption(), "6001");
  // The Delete choice is checked by default, so OK alone gives DeleteDuplicates true; checking
  // Rename turns it false.
  EXPECT_TRUE(dialog.ShowModal());
  EXPECT_TRUE(dialog.DeleteDuplicates());
  dialog.RenameRB()->SetChecked(true);
  EXPECT_FALSE(dialog.DeleteDuplicates());
}

TEST_F(ReportWindows, TheGuiStartTimerTicksInTheMessageLoop) {
  std::unique_ptr<TfrxTimer> timer = vuzCreateGuiTimer();
  int ticks = 0;
  timer->OnTimer = [&] {
    ++ticks;
    timer->SetEnabled(false);  // as the report's tick does
  };
  EXPECT_FALSE(timer->Enabled());
  timer->SetInterval(1);
  timer->SetEnabled(true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ticks == 0 && std::chrono::steady_clock::now() < end) gui::Application->HandleMessage(2);
  EXPECT_EQ(ticks, 1);
  // The handler's SetEnabled(false) leaves the timer off after its tick.
  EXPECT_FALSE(timer->Enabled());
}
