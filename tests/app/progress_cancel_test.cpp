// Отмена and Esc in every long operation but the exports (those walk
// export_cancel_test.cpp's table): the recorder's download, deletion and
// flash dump, whose bar and "Отмена" stand in the main window's status bar;
// the preview's page build of "Печать отчета" (the build is the report's
// preparation in this program: the pages come into the open preview, whose
// close button reads "Отмена" meanwhile); the same build with the report's
// OldStyleProgress on, in the report's own progress window before the
// preview opens; the print from the preview, in
// the report's progress window over it. Each row is stopped by a mouse
// click posted where its "Отмена" shows, or by Esc posted where the
// keyboard is, once its bar or page count has moved, so it reaches the
// program only when the running loop handles its waiting messages. Each
// row then says what is left (what the folder README promises), that the
// stop came within a second of the current step (the recorder's on its
// clock, the others in real time), that the program takes its commands
// again, and runs the same operation again whole. A new long operation
// joins the table. ctest runs it once more on Xvfb under openbox
// (progress_cancel_xvfb), where an Esc waits for its window to hold the
// keyboard, as a user's key goes where the window manager put the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/FlashImage.h"
#include "export/biff/biffExcelStandIn.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/print/print_destinations.h"
#include "platform/rtl/scope_guard.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPrinter.h"
#include "report/gui/vuzClass_gui.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "tests/app/form_fixture.h"
#include "tests/app/progress_windows.h"
#include "tests/platform/print/private_print_server.h"
#include "tests/support/process_files.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;
using rtl::AnsiString;

namespace {

enum class Stop { Click, Esc };

using apptest::PostClick;
using apptest::PostEsc;
using apptest::ProgressMessage;
using apptest::ShownProgress;

preview::TfrxPreviewForm* OpenPreview() {
  for (int i = 0; i < gui::Screen->FormCount(); ++i)
    if (auto* f = preview::vuzPreviewFormOf(gui::Screen->Forms(i))) return f;
  return nullptr;
}

class ProgressCancel;

// A long operation of the table.
struct Place {
  const char* name;
  // Runs the operation, returning when it has ended.
  std::function<void(ProgressCancel&)> run;
  // Where the stop goes while the operation is under way (its bar or count
  // has moved): the control showing "Отмена", and the window whose keys are
  // the user's meanwhile; null while not yet.
  std::function<gui::TControl*(ProgressCancel&)> cancel;
  std::function<gui::TForm*(ProgressCancel&)> window;
  // The operation's stop is seen: its "Отмена" has gone (or says "Закрыть").
  std::function<bool(ProgressCancel&)> stopped;
  // On the recorder's clock (its loop sleeps on it), else in real time.
  bool recorderClock;
  // What a stopped operation leaves, and its run again whole.
  std::function<void(ProgressCancel&)> checkStopped;
  std::function<void(ProgressCancel&)> runAgain;
};

// Watches the running operation from a timer and the recorder's sleeps, and
// sends the stop once the wanted place shows twice (the first sight is its
// start), noting when it went and when the stop was seen.
class Stopper {
 public:
  Stopper(ProgressCancel& t, const Place& p, Stop how, rtl::ManualClock& clock)
      : test_(t), place_(p), how_(how), clock_(clock) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
    clock_.OnSleep = [this](std::uint32_t) { Look(); };
  }
  ~Stopper() { clock_.OnSleep = nullptr; }

  void Look() {
    if (!delivered_) {
      gui::TControl* cancel = place_.cancel(test_);
      gui::TForm* window = place_.window(test_);
      if (!cancel || !window || ++sightings_ < 2) return;
      // A key goes where the keyboard is: a window just shown holds it
      // once the window manager has answered.
      if (how_ == Stop::Esc && !apptest::HoldsKeyboard(*window)) return;
      delivered_ = true;
      sentMs_ = clock_.NowMs();
      sent_ = std::chrono::steady_clock::now();
      if (how_ == Stop::Click)
        PostClick(*cancel);
      else
        PostEsc(*window);
      return;
    }
    Seen();
  }
  // The stop seen now, if it was not before.
  void Seen() {
    if (!delivered_ || stoppedSeen_ || !place_.stopped(test_)) return;
    stoppedSeen_ = true;
    tookMs_ = place_.recorderClock
                  ? double(clock_.NowMs() - sentMs_)
                  : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent_).count();
  }
  bool Delivered() const { return delivered_; }
  bool StoppedSeen() const { return stoppedSeen_; }
  double TookMs() const { return tookMs_; }

 private:
  ProgressCancel& test_;
  const Place& place_;
  Stop how_;
  rtl::ManualClock& clock_;
  QTimer timer_;
  int sightings_ = 0;
  bool delivered_ = false, stoppedSeen_ = false;
  std::uint64_t sentMs_ = 0;
  std::chrono::steady_clock::time_point sent_;
  double tookMs_ = -1;
};

class ProgressCancel : public apptest::FormFixture {
 public:
  void SetUp() override {
    // As the program starts: the report's windows (its progress window
    // among them) and the preview.
    report::ReportClassesGuiStartup();
    preview::vuzPreviewGuiStartup();
    report::BiffExcelStandInStartup();
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
    Create();
    FirstTick();
    form->Timer1->SetEnabled(false);
    ASSERT_EQ(DataFiles().size(), 3u);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    form->FormResize(form.get());
    gui::Application->ProcessMessages();
  }
  void TearDown() override {
    report::vuzReportHooks().CreatePreviewForm = nullptr;
    report::ReportClassesGuiShutdown();
  }

  bool Busy() { return form->btnLinkCancel->Visible(); }
  // The recorder holds the demo processes again, the computer none of them.
  void FreshRecorder() {
    line->model = *model;
    for (const std::string& name : DataFiles()) std::filesystem::remove(DataFile(name));
    form->RefreshProcessList();
  }
  void Read() {
    clock.Advance(3000);
    form->ADataRead->Execute();
  }
  void Pump() {
    for (int i = 0; i < 20; ++i) gui::Application->ProcessMessages();
  }

  // The processes on the computer, whole (every ".bin" as the recorder
  // holds it) and nothing else.
  void ExpectWholeArchive(const sim::RecorderModel& m, int atLeast) {
    int whole = 0;
    for (const std::string& name : DataFiles()) {
      EXPECT_EQ(name.substr(name.size() - 4), ".bin") << name << " was left";
      for (int slot = 0; slot < m.ProcessCount(); ++slot)
        if (apptest::ArchiveName(m, slot) == name) {
          EXPECT_EQ(apptest::ReadFile(DataFile(name)), apptest::ExpectedArchive(m, slot)) << name;
          ++whole;
        }
    }
    EXPECT_GE(whole, atLeast);
  }

  // "Печать отчета" with what to do once the preview is open (the build
  // still running); the preview is closed afterwards as the user does.
  void WithPreview(std::function<void(preview::TfrxPreviewForm&)> inside) {
    bool opened = false;
    dialogs.OnModal([&](gui::TForm& window) {
      preview::TfrxPreviewForm* p = preview::vuzPreviewFormOf(&window);
      ASSERT_NE(p, nullptr) << "the modal window is the preview";
      opened = true;
      inside(*p);
      if (window.Visible()) window.Close();
    });
    form->APrintReport->Execute();
    EXPECT_TRUE(opened);
    Pump();
    EXPECT_EQ(OpenPreview(), nullptr);
  }
  // "Печать отчета" of a report whose OldStyleProgress is on (a template's
  // script or its owner may set it; loading a template keeps the
  // program's): the pages are built first, in the report's own progress
  // window over the main window, and the preview opens afterwards. Notes
  // whether it opened and with how many pages; it is closed at once.
  void OldStyleRun() {
    for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3}) r->SetOldStyleProgress(true);
    rtl::ScopeGuard back([&] {
      for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3})
        r->SetOldStyleProgress(false);
    });
    previewOpenAfterStop = false;
    pagesAfterStop = 0;
    dialogs.OnModal([&](gui::TForm& window) {
      if (preview::TfrxPreviewForm* p = preview::vuzPreviewFormOf(&window)) {
        previewOpenAfterStop = true;
        AwaitBuild(preview::vuzPreviewFormControl(*p));
        pagesAfterStop = preview::vuzPreviewFormControl(*p).PageCount();
      }
      if (window.Visible()) window.Close();
    });
    form->APrintReport->Execute();
    Pump();
    // A run that opened no window leaves its script unused: a window of
    // the test's own takes it.
    if (!previewOpenAfterStop && dialogs.PendingAnswers() > 0) {
      gui::TForm spare(nullptr);
      spare.ShowModal();
    }
    EXPECT_EQ(OpenPreview(), nullptr);
  }
  // Runs the messages until the preview's build has ended (a minute at most).
  void AwaitBuild(preview::TfrxPreview& control) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    gui::Application->ProcessMessages();
    while ((control.Building() || control.PageCount() == 0) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      gui::Application->ProcessMessages();
    }
    Pump();
  }

  // The pages of the largest process's whole report, counted once.
  int wholePages = 0;
  int deletionsBefore = -1;  // the deletions sent before the row's own
  int pagesAfterStop = 0;
  bool previewOpenAfterStop = false;
  AnsiString closeCaptionAfterStop;
  std::unique_ptr<PrivatePrintServer> server;
};

// The close button of the open preview, while it reads "Отмена".
gui::TControl* BuildCancel(ProgressCancel&) {
  preview::TfrxPreviewForm* p = OpenPreview();
  if (!p) return nullptr;
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*p);
  auto* close = dynamic_cast<gui::TControl*>(preview::vuzPreviewFormWindow(*p).FindComponent("CancelB"));
  if (!control.Building() || control.PageCount() < 3 || !close || close->Caption() != "Отмена"_cp) return nullptr;
  return close;
}

std::vector<Place> Places() {
  using T = ProgressCancel;
  const auto mainWindow = [](T& t) -> gui::TForm* { return t.form.get(); };
  const auto linkIdle = [](T& t) { return !t.Busy(); };
  return {
      // The start-up read downloads every process; stopped within one.
      {"download",
       [](T& t) {
         t.FreshRecorder();
         t.Read();
       },
       [](T& t) -> gui::TControl* {
         gui::TProgressBar& bar = *t.form->ProgressBar1;
         return t.Busy() && bar.Visible() && bar.Position() > 50 && bar.Position() < bar.Max() ? t.form->btnLinkCancel
                                                                                               : nullptr;
       },
       mainWindow, linkIdle, true,
       [](T& t) {
         EXPECT_EQ(t.Panel(1), "Чтение отменено"_cp);
         EXPECT_LT(t.DataFiles().size(), 3u) << "the read went on";
         t.ExpectWholeArchive(t.line->model, 0);
       },
       [](T& t) {
         t.Read();
         EXPECT_EQ(t.Panel(1), "Чтение завершено"_cp);
         EXPECT_EQ(t.DataFiles().size(), 3u);
         t.ExpectWholeArchive(t.line->model, 3);
       }},
      // Deleting the three processes in the recorder, each answered slowly:
      // the stop comes while the program waits in silence.
      {"deletion",
       [](T& t) {
         t.FreshRecorder();
         t.Read();
         ASSERT_EQ(t.DataFiles().size(), 3u) << rtl::AnsiToUtf8(t.Panel(0));
         t.line->latencyMs = 1500;  // a recorder slow to answer, well within its time-out
         t.form->StringGridProcessList->SetRow(1);
         t.form->StringGridProcessList->SetSelection({0, 1, 6, 3});
         t.clock.Advance(3000);
         t.dialogs.AnswerMessageBox(gui::IDYES);
         ASSERT_TRUE(t.form->ADeleteGaugeProcess->Enabled());
         t.deletionsBefore = t.Sent(0x07, 0x07);
         t.form->ADeleteGaugeProcess->Execute();
         t.deletionsBefore = -1;
         t.line->latencyMs = 0;
       },
       [](T& t) -> gui::TControl* {
         // One process deleted, the next under way.
         return t.Busy() && t.deletionsBefore >= 0 && t.Sent(0x07, 0x07) > t.deletionsBefore ? t.form->btnLinkCancel
                                                                                             : nullptr;
       },
       mainWindow, linkIdle, true,
       [](T& t) {
         EXPECT_NE(t.Panel(1), "Процесс удален"_cp);
         EXPECT_GT(t.line->model.ProcessCount(), 0) << "the deletion went on";
         EXPECT_EQ(t.DataFiles().size(), 3u) << "the computer's copies stay";
       },
       [](T& t) {
         t.clock.Advance(3000);
         t.dialogs.AnswerMessageBox(gui::IDYES);
         t.form->ADeleteGaugeProcess->Execute();
         EXPECT_EQ(t.Panel(1), "Процесс удален"_cp);
         EXPECT_EQ(t.line->model.ProcessCount(), 0);
         EXPECT_EQ(t.DataFiles().size(), 3u);
       }},
      // The copy of the recorder's flash; an earlier copy is kept.
      {"flash dump",
       [](T& t) {
         std::ofstream(t.folder / "Flash.bin", std::ios::binary | std::ios::trunc) << std::string(app::kFlashSize, '<');
         t.clock.Advance(3000);
         t.form->AFlash->Execute();
       },
       [](T& t) -> gui::TControl* {
         gui::TProgressBar& bar = *t.form->ProgressBar1;
         return t.Busy() && bar.Visible() && bar.Position() >= 3 ? t.form->btnLinkCancel : nullptr;
       },
       mainWindow, linkIdle, true,
       [](T& t) {
         EXPECT_EQ(t.Panel(1), "Чтение прервано"_cp);
         EXPECT_EQ(apptest::ReadFile(t.folder / "Flash.bin"), std::string(app::kFlashSize, '<'));
         EXPECT_FALSE(std::filesystem::exists(t.folder / "Flash.bin.part"));
       },
       [](T& t) {
         t.clock.Advance(3000);
         t.form->AFlash->Execute();
         const auto& flash = t.line->model.Flash();
         EXPECT_EQ(apptest::ReadFile(t.folder / "Flash.bin"), std::string(flash.begin(), flash.end()));
       }},
      // "Печать отчета" of the largest process: its pages are built into
      // the open preview; the stop leaves it open on the pages built so far.
      {"report preparation in the preview",
       [](T& t) {
         t.WithPreview([&](preview::TfrxPreviewForm& p) {
           preview::TfrxPreview& control = preview::vuzPreviewFormControl(p);
           t.AwaitBuild(control);
           t.pagesAfterStop = control.PageCount();
           gui::TForm& window = preview::vuzPreviewFormWindow(p);
           t.previewOpenAfterStop = window.Visible();
           if (auto* close = dynamic_cast<gui::TControl*>(window.FindComponent("CancelB")))
             t.closeCaptionAfterStop = close->Caption();
         });
       },
       BuildCancel,
       [](T& t) -> gui::TForm* { return BuildCancel(t) ? &preview::vuzPreviewFormWindow(*OpenPreview()) : nullptr; },
       [](T&) {
         preview::TfrxPreviewForm* p = OpenPreview();
         return !p || !preview::vuzPreviewFormControl(*p).Building();
       },
       false,
       [](T& t) {
         EXPECT_TRUE(t.previewOpenAfterStop) << "the stop closed the preview";
         EXPECT_GT(t.pagesAfterStop, 0);
         EXPECT_LT(t.pagesAfterStop, t.wholePages) << "the build went on";
         EXPECT_EQ(t.closeCaptionAfterStop, "Закрыть"_cp);
       },
       [](T& t) {
         int pages = 0;
         t.WithPreview([&](preview::TfrxPreviewForm& p) {
           preview::TfrxPreview& control = preview::vuzPreviewFormControl(p);
           t.AwaitBuild(control);
           pages = control.PageCount();
         });
         EXPECT_EQ(pages, t.wholePages);
       }},
      // The old-style preparation: its own progress window, with Отмена,
      // over the main window while the pages are built. A stopped build
      // opens the preview on the pages built so far, as the preview's own
      // build keeps them.
      {"old-style preparation window", [](T& t) { t.OldStyleRun(); },
       [](T&) -> gui::TControl* {
         // Once a few pages are built.
         gui::TForm* w = ShownProgress();
         const AnsiString m = w ? ProgressMessage(*w) : AnsiString();
         const std::size_t space = m.rfind(' ');
         return space != AnsiString::npos && std::atoi(m.c_str() + space + 1) >= 3 ? w->CancelButton() : nullptr;
       },
       [](T&) { return ShownProgress(); }, [](T&) { return ShownProgress() == nullptr; }, false,
       [](T& t) {
         EXPECT_TRUE(t.previewOpenAfterStop) << "the stopped build opened no preview";
         EXPECT_GT(t.pagesAfterStop, 0);
         EXPECT_LT(t.pagesAfterStop, t.wholePages) << "the build went on";
       },
       [](T& t) {
         t.OldStyleRun();
         EXPECT_TRUE(t.previewOpenAfterStop);
         EXPECT_EQ(t.pagesAfterStop, t.wholePages);
       }},
      // The print from the preview of the 7-page report, to the tests' own
      // print server: a stopped print sends nothing.
      {"print from the preview",
       [](T& t) {
         t.WithPreview([&](preview::TfrxPreviewForm& p) {
           preview::TfrxPreview& control = preview::vuzPreviewFormControl(p);
           t.AwaitBuild(control);
           ASSERT_EQ(control.PageCount(), 7);
           control.Print();
           t.Pump();
           t.previewOpenAfterStop = preview::vuzPreviewFormWindow(p).Visible();
         });
       },
       [](T&) -> gui::TControl* {
         gui::TForm* w = ShownProgress();
         return w && ProgressMessage(*w) != "Печатается страница 1"_cp && !ProgressMessage(*w).empty()
                    ? w->CancelButton()
                    : nullptr;
       },
       [](T&) { return ShownProgress(); }, [](T&) { return ShownProgress() == nullptr; }, false,
       [](T& t) {
         EXPECT_TRUE(t.previewOpenAfterStop) << "the stop closed the preview";
         auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
         ASSERT_NE(printer, nullptr);
         EXPECT_TRUE(printer->LastJobs().empty()) << "the stopped print was sent";
       },
       [](T& t) {
         t.WithPreview([&](preview::TfrxPreviewForm& p) {
           preview::TfrxPreview& control = preview::vuzPreviewFormControl(p);
           t.AwaitBuild(control);
           EXPECT_TRUE(control.Print());
         });
         auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
         ASSERT_NE(printer, nullptr);
         EXPECT_EQ(printer->LastJobs().size(), 1u);
         EXPECT_TRUE(t.server->WaitForJobs()) << t.server->ErrorLog();
       }},
  };
}

}  // namespace

TEST_F(ProgressCancel, EveryLongOperationStopsAtAClickOrEscWithinASecondAndRunsAgain) {
  support::Watchdog watchdog(std::chrono::seconds(400));
  server = std::make_unique<PrivatePrintServer>();
  if (!server->Available()) GTEST_SKIP() << server->Reason();
  print::SetServer(server->Server());
  preview::vuzResetPrinters();
  rtl::ScopeGuard restore([] {
    preview::vuzResetPrinters();
    print::SetServer("");
  });
  preview::vuzPrinters().SetPrinterIndex(preview::vuzPrinters().IndexOf(PrivatePrintServer::kQueue));
  for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3}) {
    r->PrintOptions()->ShowDialog = false;
    r->PrintOptions()->Printer = PrivatePrintServer::kQueue;
  }

  for (const Place& place : Places()) {
    for (Stop how : {Stop::Click, Stop::Esc}) {
      SCOPED_TRACE(std::string(place.name) + (how == Stop::Click ? " Отмена" : " Esc"));
      // The report rows: the largest process for the build, the 7-page
      // demo process for the print.
      if (std::string(place.name) == "report preparation in the preview" ||
          std::string(place.name) == "old-style preparation window") {
        if (wholePages == 0) {
          support::ProcessFileRecipe recipe;
          recipe.points = support::kLargestProcessPoints;
          recipe.start = {2024, 5, 6, 7, 8};
          support::WriteProcessFile((folder / "Data").string(), recipe);
          form->RefreshProcessList();
        }
        for (int row = 1; row < Rows(); ++row)
          if (Cell(4, row) == std::to_string(support::kLargestProcessPoints)) form->StringGridProcessList->SetRow(row);
        form->ShowProcess();
        if (wholePages == 0)
          WithPreview([&](preview::TfrxPreviewForm& p) {
            AwaitBuild(preview::vuzPreviewFormControl(p));
            wholePages = preview::vuzPreviewFormControl(p).PageCount();
          });
        ASSERT_GT(wholePages, 200);
      } else if (std::string(place.name) == "print from the preview") {
        for (int row = 1; row < Rows(); ++row)
          if (Cell(4, row) == "577") form->StringGridProcessList->SetRow(row);
        form->ShowProcess();
      }
      {
        Stopper stop(*this, place, how, clock);
        place.run(*this);
        stop.Seen();
        EXPECT_TRUE(stop.Delivered()) << "the operation was not seen under way";
        EXPECT_TRUE(stop.StoppedSeen()) << "the stop was not seen";
        EXPECT_GE(stop.TookMs(), 0);
        EXPECT_LT(stop.TookMs(), 1000) << "the stop took too long";
        std::cout << "  " << place.name << (how == Stop::Click ? ", Отмена" : ", Esc") << ": stopped after "
                  << stop.TookMs() << " ms\n";
      }
      Pump();
      place.checkStopped(*this);
      EXPECT_FALSE(Busy());
      EXPECT_FALSE(form->Link().Busy());
      EXPECT_TRUE(form->Enabled()) << "the main window stays disabled";
      EXPECT_EQ(ShownProgress(), nullptr) << "a progress window stayed";
      place.runAgain(*this);
    }
  }
}
