// A report's run on an X server with a window manager (ctest runs these as
// preview_window_xvfb), read back from the window manager's own list of
// windows and from the real windows' labels: ShowReport with the default
// options shows the modal preview before the build starts on the 50 ms
// timer's tick, the pages then appearing in the open window; the old-style
// progress window shows the building, exporting and printing texts; and a
// real click on its Cancel button stops the build. A failed run shows no
// preview in the old style and leaves the open one empty in the default
// style, its errors in a box either way. A modeless preview is a window of
// its own, and a real click on a shown view reaches the report's
// OnClickObject. Elsewhere they skip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/scope_guard.h"
#include "preview/vuzPreviewPages.h"
#include "preview/vuzPrinter.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/vuzClassMemo.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzProgress.h"
#include "tests/preview/log_report.h"
#include "tests/preview/preview_window_support.h"
#include "tests/preview/recording_printer.h"
#include "tests/preview/x_input.h"
#include "tests/support/external_tools.h"
#include "tests/support/watchdog.h"

namespace preview_test {

using rtl::operator""_cp;

namespace {

// Counts the pages an export is handed.
class CountingFilter : public report::TfrxCustomExportFilter {
 public:
  using TfrxCustomExportFilter::TfrxCustomExportFilter;
  void StartPage(report::TfrxComponent*, int) override { ++pages; }
  void ExportObject(report::TfrxComponent*) override {}
  int pages = 0;
};

class ReportRunOnX : public OnXServer {
 protected:
  void SetUp() override {
    OnXServer::SetUp();
    if (IsSkipped()) return;
    if (!server.Available()) GTEST_SKIP() << server.Reason();
    started = std::make_unique<PreviewWindowStarted>();
    // The start timer and the progress window are the GUI's.
    savedHooks = report::vuzGuiHooks();
    report::vuzUseGuiHandlers();
    hooksSaved = true;
  }
  void TearDown() override {
    if (hooksSaved) report::vuzGuiHooks() = savedHooks;
    if (started) Pump();
    log.reset();
    started.reset();
  }
  // Runs the toolkit until the condition holds (at most five seconds).
  static bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  // The window manager lists the window (it is mapped and managed).
  bool Managed(gui::TForm& form) {
    const std::vector<unsigned long> windows = server.Stacking();
    return std::find(windows.begin(), windows.end(), form.Handle()->winId()) != windows.end();
  }

  support::XInput server;
  std::unique_ptr<PreviewWindowStarted> started;
  std::unique_ptr<LogReport> log;
  report::TfrxGuiHooks savedHooks;
  bool hooksSaved = false;
};

}  // namespace

// ShowReport (True) with the default options: the modal preview is shown
// with no page in it, the build begins no sooner than the start timer's
// 50 ms later inside the window's loop, and the pages then appear in the
// same window, which the window manager lists. (When the window manager
// lists it depends on its own pace, so that is not timed.)
TEST_F(ReportRunOnX, ShowReportOpensThePreviewFirstAndBuildsInIt) {
  support::Watchdog watchdog(std::chrono::seconds(90));
  log = std::make_unique<LogReport>(600);
  report::TfrxReport& r = log->Report();
  r.EngineOptions()->DoublePass = false;
  r.SetShowProgress(true);
  ASSERT_TRUE(r.PreviewOptions()->Modal);
  ASSERT_FALSE(r.OldStyleProgress());

  QElapsedTimer clock;
  qint64 beganAt = -1;
  bool windowShownAtBegin = false;
  bool listed = false;
  int pagesAtBegin = -1;
  int pagesAtEnd = 0;
  bool sameWindowAtEnd = false;
  bool progressWindowSeen = false;
  gui::TForm* window = nullptr;
  r.OnBeginDoc = [&](rtl::TObject*) {
    beganAt = clock.elapsed();
    preview::TfrxPreviewForm* form = OpenPreview();
    if (!form) return;
    window = &preview::vuzPreviewFormWindow(*form);
    windowShownAtBegin = window->Handle()->isVisible();
    pagesAtBegin = preview::vuzPreviewFormControl(*form).PageCount();
  };
  r.OnProgress = [&](report::TfrxReport*, report::TfrxProgressType, int) {
    progressWindowSeen = progressWindowSeen || r.ProgressWindow() != nullptr;
  };
  // The window's own loop: look when it is listed, close it once built.
  gui::TTimer look(nullptr);
  look.SetInterval(5);
  bool closing = false;
  look.OnTimer = [&](gui::TObject*) {
    preview::TfrxPreviewForm* form = OpenPreview();
    if (!form || closing) return;
    gui::TForm& shown = preview::vuzPreviewFormWindow(*form);
    preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
    listed = listed || Managed(shown);
    if (listed && beganAt >= 0 && !control.Building() && control.PageCount() > 0) {
      pagesAtEnd = control.PageCount();
      sameWindowAtEnd = &shown == window;
      closing = true;
      shown.Close();
    }
  };
  look.SetEnabled(true);
  clock.start();
  r.ShowReport(true);
  look.SetEnabled(false);

  EXPECT_TRUE(windowShownAtBegin) << "the preview was shown when the build began";
  EXPECT_TRUE(listed) << "the window manager never listed the preview";
  EXPECT_EQ(pagesAtBegin, 0);
  EXPECT_GE(beganAt, 45) << "the build waits for the 50 ms timer";
  EXPECT_GT(pagesAtEnd, 1);
  EXPECT_TRUE(sameWindowAtEnd);
  EXPECT_FALSE(progressWindowSeen) << "a build of the default style reports to the preview only";
  EXPECT_EQ(OpenPreview(), nullptr);
}

// With OldStyleProgress the progress window shows while the report builds,
// exports and prints, and its label reads the texts of each:
// the first of two passes, the final pass, the export and the print, each
// with the page number.
TEST_F(ReportRunOnX, TheOldStyleProgressWindowReadsEachStepsText) {
  support::Watchdog watchdog(std::chrono::seconds(90));
  log = std::make_unique<LogReport>(200);
  report::TfrxReport& r = log->Report();
  r.SetOldStyleProgress(true);
  r.SetShowProgress(true);
  r.EngineOptions()->DoublePass = true;

  // The label of the real window, read when the next step begins (the step's
  // event comes before its text) and when the window goes.
  std::vector<std::string> texts;
  bool shown = false;
  auto label = [&] {
    auto* progress = dynamic_cast<report::TfrxProgress*>(r.ProgressWindow());
    if (!progress) return;
    const std::string text = progress->MessageLabel()->Caption();
    if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
    shown = shown || progress->Form()->Handle()->isVisible();
  };
  r.OnProgress = [&](report::TfrxReport*, report::TfrxProgressType, int) { label(); };
  r.OnProgressStop = [&](report::TfrxReport*, report::TfrxProgressType, int) { label(); };

  ASSERT_TRUE(r.PrepareReport(true)) << r.Errors().Text();
  const int pages = r.PreviewPages()->GetCount();
  ASSERT_GE(pages, 3);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_TRUE(shown) << "the progress window was shown";
  std::vector<std::string> expected;
  for (int p = 1; p <= pages; ++p) expected.push_back("Первый проход: страница "_cp + std::to_string(p));
  for (int p = 1; p <= pages; ++p) expected.push_back("Готовится страница "_cp + std::to_string(p));
  EXPECT_EQ(texts, expected);

  texts.clear();
  shown = false;
  CountingFilter filter(nullptr);
  filter.ShowDialog = false;
  filter.ShowProgress = true;
  ASSERT_TRUE(r.Export(&filter));
  EXPECT_EQ(filter.pages, pages);
  EXPECT_TRUE(shown);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Экспорт страницы 1"_cp);
  EXPECT_EQ(texts.back(), "Экспорт страницы "_cp + std::to_string(pages));

  preview::vuzResetPrinters();
  rtl::ScopeGuard printers([] { preview::vuzResetPrinters(); });
  auto printer = std::make_unique<RecordingPrinter>();
  preview::vuzPrinters().SetPrinterIndex(preview::vuzPrinters().AddPrinter(std::move(printer)));
  r.PrintOptions()->ShowDialog = false;
  r.PrintOptions()->Printer = "Recorder";
  texts.clear();
  shown = false;
  ASSERT_TRUE(r.Print());
  EXPECT_TRUE(shown);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Печатается страница 1"_cp);
  EXPECT_EQ(texts.back(), "Печатается страница "_cp + std::to_string(pages));
}

// A real click on the old-style progress window's Cancel button during a
// build sets Terminated at the next step: the build ends early.
TEST_F(ReportRunOnX, ARealClickOnCancelStopsTheBuild) {
  support::Watchdog watchdog(std::chrono::seconds(90));
  log = std::make_unique<LogReport>(3000);
  report::TfrxReport& r = log->Report();
  r.SetOldStyleProgress(true);
  r.SetShowProgress(true);
  r.EngineOptions()->DoublePass = false;
  bool clicked = false, hidden = false;
  r.OnProgress = [&](report::TfrxReport*, report::TfrxProgressType, int progress) {
    auto* window = dynamic_cast<report::TfrxProgress*>(r.ProgressWindow());
    if (clicked || progress < 2 || !window) return;
    clicked = true;
    // On the screen, on top and active, as a user sees it before clicking.
    const unsigned long id = window->Form()->Handle()->winId();
    if (!RunUntil([&] {
          const std::vector<unsigned long> order = server.Stacking();
          return !order.empty() && order.back() == id && server.ActiveWindow() == id;
        }))
      return;
    QWidget* cancel = window->CancelButton()->Handle();
    const QPoint at = cancel->mapToGlobal(cancel->rect().center());
    server.Click(at.x(), at.y());
    hidden = RunUntil([&] { return !window->Form()->Visible(); });
  };
  r.PrepareReport(true);
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(hidden) << "Cancel hides the progress window";
  EXPECT_TRUE(r.Terminated());
  EXPECT_LT(r.PreviewPages()->GetCount(), 10) << "the build went on";
}

// Esc pressed in the progress window while the build runs stops it, as
// Cancel does; the same report then runs again whole: the window shows
// again, and nothing of the stopped run is left (neither Terminated nor a
// short page count).
TEST_F(ReportRunOnX, AReportStoppedByEscRunsWholeAfterwards) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  log = std::make_unique<LogReport>(3000);
  report::TfrxReport& r = log->Report();
  r.SetOldStyleProgress(true);
  r.SetShowProgress(true);
  r.EngineOptions()->DoublePass = false;
  bool pressed = false, hidden = false, shownAgain = false;
  int run = 0;
  r.OnProgress = [&](report::TfrxReport*, report::TfrxProgressType, int progress) {
    auto* window = dynamic_cast<report::TfrxProgress*>(r.ProgressWindow());
    if (!window || progress < 2) return;
    if (run == 1) {
      shownAgain = shownAgain || window->Form()->Visible();
      return;
    }
    if (pressed) return;
    pressed = true;
    const unsigned long id = window->Form()->Handle()->winId();
    if (!RunUntil([&] { return server.ActiveWindow() == id; })) return;
    server.Key("Escape");
    hidden = RunUntil([&] { return !window->Form()->Visible(); });
  };
  r.PrepareReport(true);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(hidden) << "Esc hides the progress window";
  EXPECT_TRUE(r.Terminated());
  const int stopped = r.PreviewPages()->GetCount();

  run = 1;
  EXPECT_TRUE(r.PrepareReport(true));
  EXPECT_FALSE(r.Terminated()) << "the second run was stopped too";
  EXPECT_TRUE(shownAgain) << "the progress window of the second run";
  EXPECT_GT(r.PreviewPages()->GetCount(), stopped);

  LogReport fresh(3000);
  fresh.Report().EngineOptions()->DoublePass = false;
  fresh.Report().SetShowProgress(false);
  fresh.Report().PrepareReport(true);
  EXPECT_EQ(r.PreviewPages()->GetCount(), fresh.Report().PreviewPages()->GetCount());
}

namespace {

// A DataSets item whose dataset is gone: the run stops before building.
void AddMissingDataSet(report::TfrxReport& r) {
  static_cast<report::TfrxDataSetItem*>(r.DataSets()->rtl::TCollection::Add())->SetDataSetName("Gone");
}

const std::string kMissing = "Были обнаружены следующие ошибки:\r\nНабор данных \"Gone\" не найден\r\n"_cp;

}  // namespace

// With OldStyleProgress a failed preparation opens no preview: nothing new
// reaches the window manager's list; its errors go as the silent mode says,
// a message box with the error icon through the GUI's handler, or an
// exception from ShowReport whose text begins with the errors heading.
TEST_F(ReportRunOnX, AFailedOldStyleRunShowsNoPreview) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  log = std::make_unique<LogReport>(50);
  report::TfrxReport& r = log->Report();
  r.SetOldStyleProgress(true);
  AddMissingDataSet(r);
  const std::size_t windowsBefore = server.Stacking().size();

  for (report::TfrxSilentMode mode : {report::simMessageBoxes, report::simReThrow}) {
    r.EngineOptions()->NewSilentMode = mode;
    gui::DialogScript boxes;
    std::string raised;
    try {
      r.ShowReport(true);
    } catch (const rtl::Exception& e) {
      raised = e.Message();
    }
    Pump();
    EXPECT_EQ(OpenPreview(), nullptr);
    EXPECT_EQ(server.Stacking().size(), windowsBefore) << "a window was shown";
    EXPECT_EQ(r.PreviewPages()->GetCount(), 0);
    if (mode == report::simReThrow) {
      EXPECT_EQ(raised, kMissing);
      EXPECT_TRUE(boxes.MessageBoxes().empty());
    } else {
      EXPECT_EQ(raised, "");
      ASSERT_EQ(boxes.MessageBoxes().size(), 1u);
      EXPECT_EQ(boxes.MessageBoxes()[0].Text, kMissing);
      EXPECT_EQ(boxes.MessageBoxes()[0].Caption, "Ошибка"_cp);
      EXPECT_EQ(boxes.MessageBoxes()[0].Icon(), gui::MB_ICONERROR);
    }
  }
}

// With the default style the preview is already open when the run fails on
// the timer's tick: the errors reach the user in a box (through the GUI's
// handler, or, re-thrown, through the application's handler of the
// window's loop), and the window stays open without pages until closed.
TEST_F(ReportRunOnX, AFailedRunOfTheDefaultStyleLeavesThePreviewOpenAndEmpty) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  log = std::make_unique<LogReport>(50);
  report::TfrxReport& r = log->Report();
  AddMissingDataSet(r);
  for (report::TfrxSilentMode mode : {report::simMessageBoxes, report::simReThrow}) {
    r.EngineOptions()->NewSilentMode = mode;
    gui::DialogScript boxes;
    int pagesWhenClosed = -1;
    bool listed = false;
    gui::TTimer look(nullptr);
    look.SetInterval(5);
    look.OnTimer = [&](gui::TObject*) {
      preview::TfrxPreviewForm* form = OpenPreview();
      if (!form || boxes.MessageBoxes().empty()) return;
      gui::TForm& window = preview::vuzPreviewFormWindow(*form);
      listed = listed || Managed(window);
      if (!listed || pagesWhenClosed >= 0) return;
      pagesWhenClosed = preview::vuzPreviewFormControl(*form).PageCount();
      window.Close();
    };
    look.SetEnabled(true);
    boxes.OnModal([](gui::TForm&) {});  // the preview stays open until the look closes it
    EXPECT_NO_THROW(r.ShowReport(true));
    look.SetEnabled(false);
    EXPECT_EQ(pagesWhenClosed, 0);
    ASSERT_EQ(boxes.MessageBoxes().size(), 1u);
    EXPECT_EQ(boxes.MessageBoxes()[0].Text.rfind(kMissing, 0), 0u) << boxes.MessageBoxes()[0].Text;
    EXPECT_EQ(boxes.MessageBoxes()[0].Icon(), gui::MB_ICONERROR);
  }
}

// A modeless preview (not an MDI child) is a window of its own in the
// taskbar, as the application-window style asks: xprop finds no owner
// window and no skip-taskbar state on it.
TEST_F(ReportRunOnX, AModelessPreviewIsAnApplicationWindow) {
  const std::string xprop = support::FindTool("xprop");
  if (xprop.empty()) GTEST_SKIP() << support::Missing("xprop", "x11-utils");
  support::Watchdog watchdog(std::chrono::seconds(60));
  log = std::make_unique<LogReport>(20);
  report::TfrxReport& r = log->Report();
  r.PreviewOptions()->Modal = false;
  r.PreviewOptions()->Maximized = false;
  ASSERT_TRUE(r.PrepareReport(true));
  r.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  ASSERT_TRUE(RunUntil([&] { return Managed(window); }));
  const std::string props = support::CommandOutput(xprop + " -id " + std::to_string(window.Handle()->winId()) +
                                                   " WM_TRANSIENT_FOR _NET_WM_STATE 2>&1");
  EXPECT_NE(props.find("WM_TRANSIENT_FOR:  not found"), std::string::npos) << props;
  EXPECT_EQ(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props;
  window.Close();
  Pump();
  EXPECT_EQ(OpenPreview(), nullptr) << "a modeless preview frees itself when closed";
  EXPECT_EQ(r.Preview(), nullptr);
}

// A real click on a memo of the shown page reaches OnClickObject with that
// view and the left button; the handler's modified flag comes back, so the
// change it made is kept in the prepared page (read back from the store).
TEST_F(ReportRunOnX, AClickOnAShownViewReachesTheReportAndItsChangeStays) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  log = std::make_unique<LogReport>(20);
  report::TfrxReport& r = log->Report();
  r.PreviewOptions()->Modal = false;
  r.PreviewOptions()->Maximized = false;
  std::string clicked;
  int button = -1;
  r.OnClickObject = [&](report::TfrxComponent* view, int b, unsigned, bool& modified) {
    clicked = view->Name();
    button = b;
    if (auto* memo = dynamic_cast<report::TfrxMemoView*>(view)) {
      memo->SetText(rtl::Utf8ToWide("clicked"));
      modified = true;
    }
  };
  ASSERT_TRUE(r.PrepareReport(true));
  r.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  ASSERT_TRUE(RunUntil([&] { return Managed(window) && server.ActiveWindow() == window.Handle()->winId(); }));
  preview::vuzPreviewFormEnterZoom(*form, "100");
  Pump();
  preview::TfrxPreviewWorkspace& w = preview::vuzPreviewFormControl(*form).MainWorkspace();
  const gfx::TRect page = w.Pages.GetPageBounds(0, w.Horz.Page(), false, w.Zoom);
  gui::TControl& area = preview::vuzPreviewFormPages(*form);
  // The page header's memo: 10 mm margins, 300 x 16 pixels at 100 %.
  const double margin = 10 * 96 / 25.4;
  const QPoint at = area.Handle()->mapToGlobal(
      QPoint(page.Left - w.Horz.Position() + int(margin + 100), page.Top - w.Vert.Position() + int(margin + 8)));
  server.Click(at.x(), at.y());
  EXPECT_TRUE(RunUntil([&] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, "Memo1");
  EXPECT_EQ(button, 0);
  // From the stored page, not the built one the handler changed.
  auto* store = dynamic_cast<preview::TfrxPreviewPages*>(r.PreviewPages());
  ASSERT_NE(store, nullptr);
  store->ClearPageCache();
  bool kept = false;
  if (report::TfrxComponent* built = r.PreviewPages()->GetPage(0))
    for (report::TfrxComponent* c : built->GetAllObjects())
      if (auto* memo = dynamic_cast<report::TfrxMemoView*>(c))
        kept = kept || rtl::WideToUtf8(memo->Text()).rfind("clicked", 0) == 0;
  EXPECT_TRUE(kept) << "the modified page was not kept";
  window.Close();
  Pump();
}

// A report destroyed while its modeless preview is open closes the window,
// which forgets the report: the window goes and nothing reaches the freed
// report afterwards (the window's later messages included).
TEST_F(ReportRunOnX, DestroyingTheReportClosesItsOpenPreview) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  log = std::make_unique<LogReport>(20);
  report::TfrxReport& r = log->Report();
  r.PreviewOptions()->Modal = false;
  ASSERT_TRUE(r.PrepareReport(true));
  r.ShowPreparedReport();
  preview::TfrxPreviewForm* form = OpenPreview();
  ASSERT_NE(form, nullptr);
  const unsigned long id = preview::vuzPreviewFormWindow(*form).Handle()->winId();
  ASSERT_TRUE(RunUntil([&] {
    const std::vector<unsigned long> windows = server.Stacking();
    return std::find(windows.begin(), windows.end(), id) != windows.end();
  }));
  log.reset();  // the report, and the dataset behind it
  EXPECT_TRUE(RunUntil([&] {
    const std::vector<unsigned long> windows = server.Stacking();
    return OpenPreview() == nullptr && std::find(windows.begin(), windows.end(), id) == windows.end();
  })) << "the preview stayed open";
  Pump();
}

}  // namespace preview_test
