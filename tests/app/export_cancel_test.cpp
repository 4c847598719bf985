// Отмена and Esc in every export, as a user stops one from the preview of
// "Печать отчета": the progress windows are the ones the program installs
// (the report's, the layout step's, the RTF export's), and the stop is a
// mouse click or a key posted to the toolkit's event queue from a timer, so
// it reaches a window only when the running export handles its waiting
// messages. The click lands where "Отмена" shows on the screen: on the
// progress window on top, whichever that is. Each row of the table is an
// export and the window whose showing it is stopped in; the stop comes the
// second time that window is seen, and where it has a bar once the bar has
// moved, so the export is under way. A stopped
// export leaves the folder as it was and the preview open; the same export
// then runs again whole. A new export filter joins the table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "export/biff/biffExcelStandIn.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/core/vuzExportMatrix.h"
#include "export/core/vuzExportMatrix_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/rtf/vuzExportRTF_gui.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/scope_guard.h"
#include "preview/vuzPreviewForm_gui.h"
#include "report/gui/vuzClass_gui.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassServices.h"
#include "report/vuzDsgnIntf.h"
#include "tests/app/form_fixture.h"
#include "tests/app/progress_windows.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;
using rtl::AnsiString;

namespace {

using apptest::ShownProgressWindows;
using apptest::ShownWindow;

// The window a user sees on top: they all stand centred on the screen,
// one over another, and the one shown last is over the others (the screen
// lists forms as they were made).
const ShownWindow& OnTop(const std::vector<ShownWindow>& shown) { return shown.back(); }

enum class Stop { Click, Esc };

// Where the wanted window stands: alone (a filter's own window), over
// another progress window (a step's window over its export's), or either.
enum class Where { Alone, Over, Any };

// Stops the export the second time the wanted window is seen on top (the
// first is when it appears: the export has not started its loop yet), and
// for a window with a bar once its bar has moved; Esc once that window
// holds the keyboard.
//
// The program is slowed as a user is who waits to see the window before
// stopping it: until the stop has gone, each step of the layout step, of
// the RTF writing and of the export's pages lets the screen run a few
// milliseconds, and for an Esc waits (a second at most) for the progress
// window on top to hold the keyboard. On an X server a step's window
// otherwise comes and goes between two looks, and under a window manager
// before the manager has given it the keyboard.
class StopMidExport {
 public:
  StopMidExport(std::function<bool(const AnsiString&)> wanted, Where where, bool bar, Stop how,
                std::vector<report::TfrxReport*> reports)
      : wanted_(std::move(wanted)), where_(where), needBar_(bar), how_(how), reports_(std::move(reports)) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
    report::TfrxIEMProgressHooks& matrix = report::vuzMatrixProgressHooks();
    matrixTick_ = matrix.Tick;
    if (matrixTick_)
      matrix.Tick = [this] {
        matrixTick_();
        AwaitKeyboard();
      };
    report::TfrxRTFProgressHooks& rtf = report::vuzRTFProgressHooks();
    rtfTick_ = rtf.Tick;
    if (rtfTick_)
      rtf.Tick = [this] {
        const bool stopped = rtfTick_();
        AwaitKeyboard();
        return stopped;
      };
    for (report::TfrxReport* r : reports_)
      r->OnProgress = [this](report::TfrxReport*, report::TfrxProgressType, int) { AwaitKeyboard(); };
  }
  ~StopMidExport() {
    report::vuzMatrixProgressHooks().Tick = matrixTick_;
    report::vuzRTFProgressHooks().Tick = rtfTick_;
    for (report::TfrxReport* r : reports_) r->OnProgress = nullptr;
  }
  StopMidExport(const StopMidExport&) = delete;
  StopMidExport& operator=(const StopMidExport&) = delete;
  bool Delivered() const { return delivered_; }
  const AnsiString& DeliveredIn() const { return deliveredIn_; }
  const std::set<AnsiString>& Seen() const { return seen_; }
  // The furthest the bar of a wanted window was seen.
  int Bar() const { return bar_; }

 private:
  void Look() {
    const std::vector<ShownWindow> shown = ShownProgressWindows();
    for (const ShownWindow& w : shown) seen_.insert(w.message);
    if (shown.empty()) return;
    const ShownWindow& top = OnTop(shown);
    const bool placed = where_ == Where::Any || (where_ == Where::Alone) == (shown.size() == 1);
    if (!wanted_(top.message) || !placed) return;
    bar_ = std::max(bar_, top.bar);
    // With a bar: once it has moved, so the loop is under way.
    if (delivered_ || ++sightings_ < 2 || (needBar_ && top.bar <= 0)) return;
    // A key goes where the keyboard is: under a window manager a window
    // just shown holds it some milliseconds later (the manager's answer),
    // and until then the key lands in the preview it covers, disabled and
    // blocked, as a user's would.
    if (how_ == Stop::Esc && !apptest::HoldsKeyboard(*top.form)) return;
    delivered_ = true;
    deliveredIn_ = top.message;
    if (how_ == Stop::Click)
      apptest::PostClickAt(*top.form, apptest::CancelPlace(*shown.front().form));
    else
      apptest::PostEsc(*top.form);
  }

  void AwaitKeyboard() {
    if (delivered_) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    while (!delivered_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      QCoreApplication::processEvents();
    }
    const std::vector<ShownWindow> shown = ShownProgressWindows();
    if (how_ == Stop::Esc && !delivered_ && !shown.empty()) apptest::AwaitKeyboard(*OnTop(shown).form);
  }

  std::function<bool(const AnsiString&)> wanted_;
  Where where_;
  bool needBar_;
  Stop how_;
  std::vector<report::TfrxReport*> reports_;
  std::function<void()> matrixTick_;
  std::function<bool()> rtfTick_;
  QTimer timer_;
  int sightings_ = 0;
  int bar_ = -1;
  bool delivered_ = false;
  AnsiString deliveredIn_;
  std::set<AnsiString> seen_;
};

// Every file and folder under a folder, by path.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) names.insert(e.path().string());
  return names;
}

// The messages of the windows a stopper saw, for a failure's message.
std::string SeenText(const std::set<AnsiString>& seen) {
  std::string text;
  for (const AnsiString& m : seen) text += "[" + rtl::AnsiToUtf8(m) + "] ";
  return text;
}

bool StartsWith(const AnsiString& text, const AnsiString& head) { return text.compare(0, head.size(), head) == 0; }

// An export of the table: the filter (one of the main window's, or made
// here), its file, and the window it is stopped in.
struct ExportRow {
  const char* name;
  const char* extension;
  // The filter's class among the window's filters; empty: made by `make`.
  const char* windowFilter;
  std::function<std::unique_ptr<report::TfrxCustomExportFilter>()> make;
  // The message of the window the stop is meant for, and where it stands.
  std::function<bool(const AnsiString&)> window;
  Where where;
  // Its bar shows the work's steps (the driver's window shows the page).
  bool bar;
  // Options of the run, taken back afterwards.
  std::function<void(report::TfrxCustomExportFilter&, bool on)> options = nullptr;
};

bool WaitWindow(const AnsiString& m) { return m == report::vuzResources().Get("ProgressWait"); }
bool PageWindow(const AnsiString& m) { return StartsWith(m, "Экспорт страницы "_cp) && m != "Экспорт страницы 1"_cp; }

std::vector<ExportRow> ExportRows() {
  const auto styles = [](const AnsiString& m) { return StartsWith(m, report::vuzResources().Get("ProgressStyles")); };
  return {
      // The filter's own window while the tables are written and the
      // package packed; the layout step's window over it before.
      {"ods", ".ods", "TfrxODSExport", nullptr, WaitWindow, Where::Alone, true},
      {"ods layout", ".ods", "TfrxODSExport", nullptr, WaitWindow, Where::Over, true},
      {"odt", ".odt", "TfrxODTExport", nullptr, WaitWindow, Where::Alone, true},
      {"html", ".html", "TfrxHTMLExport", nullptr, WaitWindow, Where::Alone, true},
      {"html layout", ".html", "TfrxHTMLExport", nullptr, WaitWindow, Where::Over, true},
      // One sheet a page: the layout step's window (its own, over the
      // driver's "Экспорт страницы N") shows while a page is laid out.
      {"workbook", ".xls", "TfrxBIFFExport", nullptr, WaitWindow, Where::Over, true},
      // One sheet for the whole report: the converter's phases.
      {"workbook one sheet", ".xls", "TfrxBIFFExport", nullptr,
       [](const AnsiString& m) {
         return m != report::vuzResources().Get("ProgressWait") && !StartsWith(m, "Экспорт страницы"_cp);
       },
       Where::Alone, true,
       [](report::TfrxCustomExportFilter& f, bool on) { dynamic_cast<report::TfrxBIFFExport&>(f).SingleSheet = on; }},
      // The spreadsheet by automation: its styles steps.
      {"automation", ".automation.xls", "TfrxXLSExport", nullptr, styles, Where::Alone, true},
      // The driver's window from the second page on.
      {"pdf", ".pdf", "TfrxPDFExport", nullptr, PageWindow, Where::Any, false},
      {"rtf", ".rtf", "TfrxRTFExport", nullptr, PageWindow, Where::Any, false},
      // The RTF export's layout step, then its own window while the
      // document is written (both alone, both "Подождите, пожалуйста").
      {"rtf layout and writing", ".rtf", "TfrxRTFExport", nullptr, WaitWindow, Where::Alone, true},
      {"txt", ".txt", "TfrxTXTExport", nullptr, PageWindow, Where::Any, false},
      {"png", ".png", "", [] { return std::make_unique<report::TfrxPNGExport>(nullptr); }, PageWindow, Where::Any,
       false},
      {"tiff", ".tif", "", [] { return std::make_unique<report::TfrxTIFFExport>(nullptr); }, PageWindow, Where::Any,
       false},
  };
}

class ExportCancel : public apptest::FormFixture {
 protected:
  void SetUp() override {
    // As the program starts: the report's windows (its progress window
    // among them), the preview, the layout step's and the RTF export's
    // progress, the spreadsheet application of the automation export.
    report::ReportClassesGuiStartup();
    preview::vuzPreviewGuiStartup();
    report::BiffExcelStandInStartup();
    report::vuzExportRTFGuiStartup();
    report::vuzMatrixProgressGuiStartup();
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
    Create();
    FirstTick();
    ASSERT_EQ(DataFiles().size(), 3u);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    form->FormResize(form.get());
    form->StringGridProcessList->SetRow(1);  // the 3-channel process: 577 points, 7 pages
    form->ShowProcess();
  }
  void TearDown() override {
    report::vuzMatrixProgressGuiShutdown();
    report::vuzReportHooks().CreatePreviewForm = nullptr;
    report::ReportClassesGuiShutdown();
  }

  // A filter set to export into a file with its progress window and no
  // question.
  static report::TfrxCustomExportFilter* ExportingTo(report::TfrxCustomExportFilter* filter,
                                                     const std::filesystem::path& file) {
    if (!filter) return nullptr;
    filter->ShowDialog = false;
    filter->ShowProgress = true;
    filter->OverwritePrompt = false;
    filter->FileName = rtl::FromNativePath(file.string());
    return filter;
  }

  // The preview window's filter of a class, set to export into a file.
  static report::TfrxCustomExportFilter* WindowFilter(const char* className, const std::filesystem::path& file) {
    report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
    report::TfrxCustomExportFilter* filter = nullptr;
    for (int i = 0; i < filters.Count(); ++i)
      if (filters.GetExportFilterItem(i)->Filter->ClassName() == className)
        filter = filters.GetExportFilterItem(i)->Filter;
    return ExportingTo(filter, file);
  }

  // What a stopped export leaves: the folder as it was before it, the
  // preview open and usable, no progress window; the same export then runs
  // again whole, and what it wrote is removed for the next row.
  static void ExpectStoppedAndRunsAgain(preview::TfrxPreview& control, gui::TForm& previewWindow,
                                        report::TfrxCustomExportFilter* filter, const std::filesystem::path& out,
                                        const std::set<std::string>& before, const char* leftFiles) {
    for (int i = 0; i < 10; ++i) gui::Application->ProcessMessages();
    EXPECT_EQ(FilesIn(out), before) << leftFiles;
    ASSERT_TRUE(previewWindow.Visible()) << "the preview closed";
    EXPECT_TRUE(previewWindow.Enabled());
    EXPECT_TRUE(ShownProgressWindows().empty()) << "a progress window stayed";
    EXPECT_TRUE(control.Export(filter));
    EXPECT_NE(FilesIn(out), before) << "the export after the stop wrote nothing";
    for (const auto& e : std::filesystem::directory_iterator(out))
      if (!before.count(e.path().string())) std::filesystem::remove_all(e.path());
  }

  // An export of the preview window's filters that a test stops once.
  struct WindowExportRow {
    const char* name;
    const char* filter;  // the filter's class
    const char* extension;
    // The message of the window the stop is meant for, and where it stands.
    std::function<bool(const AnsiString&)> window = nullptr;
    Where where = Where::Any;
    // Options of the run, taken back afterwards.
    std::function<void(report::TfrxCustomExportFilter&, bool on)> options = nullptr;
  };
  using StopOnce = std::function<void(const WindowExportRow&, preview::TfrxPreview&, gui::TForm& previewWindow,
                                      report::TfrxCustomExportFilter*)>;

  // In the preview of "Печать отчета", each export of the rows stopped once
  // by `stop`, which runs it, into a folder of its own; then what it left
  // and the same export run again whole.
  void StopEachOnce(const std::vector<WindowExportRow>& rows, const char* leftFiles, const StopOnce& stop) {
    report::vuzLoadExportResources();
    const std::filesystem::path out = folder / "exports";
    std::filesystem::create_directories(out);
    WithPreview([&](preview::TfrxPreviewForm& preview) {
      preview::TfrxPreview& control = preview::vuzPreviewFormControl(preview);
      ASSERT_EQ(control.PageCount(), 7);
      gui::TForm& previewWindow = preview::vuzPreviewFormWindow(preview);
      for (const WindowExportRow& row : rows) {
        SCOPED_TRACE(row.name);
        report::TfrxCustomExportFilter* filter =
            WindowFilter(row.filter, out / (std::string("report") + row.extension));
        ASSERT_NE(filter, nullptr);
        if (row.options) row.options(*filter, true);
        rtl::ScopeGuard takeBack([&] {
          if (row.options) row.options(*filter, false);
        });
        const std::set<std::string> before = FilesIn(out);
        stop(row, control, previewWindow, filter);
        ExpectStoppedAndRunsAgain(control, previewWindow, filter, out, before, leftFiles);
        if (HasFatalFailure()) return;
      }
    });
  }

  // "Печать отчета" with what to do in the open preview, built whole.
  void WithPreview(std::function<void(preview::TfrxPreviewForm&)> inside) {
    bool opened = false;
    dialogs.OnModal([&](gui::TForm& window) {
      preview::TfrxPreviewForm* preview = preview::vuzPreviewFormOf(&window);
      ASSERT_NE(preview, nullptr) << "the modal window is the preview";
      opened = true;
      preview::TfrxPreview& control = preview::vuzPreviewFormControl(*preview);
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      gui::Application->ProcessMessages();
      while ((control.Building() || control.PageCount() == 0) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gui::Application->ProcessMessages();
      }
      for (int i = 0; i < 20; ++i) gui::Application->ProcessMessages();
      inside(*preview);
      if (window.Visible()) gui::simulate::PressKey(window, gui::VK_ESCAPE);
      if (window.ModalResult() == gui::mrNone) window.Close();
    });
    form->APrintReport->Execute();
    EXPECT_TRUE(opened);
  }
};

}  // namespace

TEST_F(ExportCancel, EveryExportStopsAtAClickOrEscInItsProgressWindowAndLeavesNoFile) {
  support::Watchdog watchdog(std::chrono::seconds(240));
  report::vuzLoadExportResources();
  const std::filesystem::path out = folder / "exports";
  std::filesystem::create_directories(out);
  const std::filesystem::path keep = out / "keep.txt";
  std::ofstream(keep) << "notes";

  WithPreview([&](preview::TfrxPreviewForm& preview) {
    preview::TfrxPreview& control = preview::vuzPreviewFormControl(preview);
    ASSERT_EQ(control.PageCount(), 7);
    gui::TForm& previewWindow = preview::vuzPreviewFormWindow(preview);
    report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
    std::set<std::string> walked;
    for (const ExportRow& row : ExportRows()) {
      std::unique_ptr<report::TfrxCustomExportFilter> made;
      const std::filesystem::path file = out / (std::string("report") + row.extension);
      report::TfrxCustomExportFilter* filter = nullptr;
      if (row.make) {
        made = row.make();
        filter = ExportingTo(made.get(), file);
      } else {
        filter = WindowFilter(row.windowFilter, file);
      }
      ASSERT_NE(filter, nullptr) << row.name;
      walked.insert(filter->ClassName());
      if (row.options) row.options(*filter, true);
      rtl::ScopeGuard takeBack([&] {
        if (row.options) row.options(*filter, false);
      });
      for (Stop how : {Stop::Click, Stop::Esc}) {
        SCOPED_TRACE(std::string(row.name) + (how == Stop::Click ? " Отмена" : " Esc"));
        const std::set<std::string> before = FilesIn(out);
        bool delivered = false;
        {
          StopMidExport stop(row.window, row.where, row.bar, how,
                             {form->vuzReport1, form->vuzReport2, form->vuzReport3});
          control.Export(filter);
          delivered = stop.Delivered();
          const std::string seen = SeenText(stop.Seen());
          EXPECT_TRUE(delivered) << "the window was not seen on top twice; seen: " << seen;
          if (row.bar) {
            EXPECT_GT(stop.Bar(), 0) << "the bar did not move; seen: " << seen;
          }
          if (delivered)
            std::cout << "  " << row.name << ": stopped in [" << rtl::AnsiToUtf8(stop.DeliveredIn()) << "]\n";
        }
        ExpectStoppedAndRunsAgain(control, previewWindow, filter, out, before, "the stopped export left files");
        if (HasFatalFailure()) return;
      }
    }
    // Every filter of the window is in the table.
    for (int i = 0; i < filters.Count(); ++i)
      EXPECT_TRUE(walked.count(filters.GetExportFilterItem(i)->Filter->ClassName()))
          << filters.GetExportFilterItem(i)->Filter->ClassName().c_str();
  });
  EXPECT_EQ(apptest::ReadFile(keep), "notes");
}

namespace {

// Clicks "Отмена" of the wanted window while it goes: the click is posted
// from a timer that runs in the window's last look at its input, so it
// waits among the input the window still has to hear.
class StopAsItGoes {
 public:
  StopAsItGoes(std::function<bool(const AnsiString&)> wanted, Where where) : wanted_(std::move(wanted)), where_(where) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  bool Delivered() const { return delivered_; }
  const std::set<AnsiString>& Seen() const { return seen_; }

 private:
  void Look() {
    const std::vector<ShownWindow> shown = ShownProgressWindows();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const ShownWindow& w = shown[i];
      seen_.insert(w.message);
      report::TfrxProgress* progress = apptest::ProgressOf(w.form);
      const bool placed = where_ == Where::Any || (where_ == Where::Alone) == (i == 0);
      if (delivered_ || !progress || !progress->Closing() || !wanted_(w.message) || !placed) continue;
      delivered_ = true;
      apptest::PostClickAt(*w.form, apptest::CancelPlace(*w.form));
    }
  }

  std::function<bool(const AnsiString&)> wanted_;
  Where where_;
  QTimer timer_;
  bool delivered_ = false;
  std::set<AnsiString> seen_;
};

}  // namespace

// A click on "Отмена" that comes while a progress window goes is the
// user's stop all the same: a step's window (the layout step, a workbook
// phase) stops the export it is a step of, and the export's own window,
// going after the last page, stops it before the file is written. Each
// leaves no file, and the same export then runs again whole.
TEST_F(ExportCancel, AClickOnAWindowThatIsGoingStillStopsTheExport) {
  support::Watchdog watchdog(std::chrono::seconds(180));
  const auto exporting = [](const AnsiString& m) { return StartsWith(m, "Экспорт страницы"_cp); };
  const auto phase = [](const AnsiString& m) { return !WaitWindow(m) && !StartsWith(m, "Экспорт страницы"_cp); };
  const auto singleSheet = [](report::TfrxCustomExportFilter& f, bool on) {
    dynamic_cast<report::TfrxBIFFExport&>(f).SingleSheet = on;
  };
  const std::vector<WindowExportRow> rows = {
      {"ods, the layout step of a page", "TfrxODSExport", ".ods", WaitWindow, Where::Over},
      {"html, the layout step of a page", "TfrxHTMLExport", ".html", WaitWindow, Where::Over},
      {"workbook, the layout step of a page", "TfrxBIFFExport", ".xls", WaitWindow, Where::Over},
      {"workbook one sheet, a converter phase", "TfrxBIFFExport", ".xls", phase, Where::Alone, singleSheet},
      {"rtf, the layout step before writing", "TfrxRTFExport", ".rtf", WaitWindow, Where::Alone},
      {"txt, the export's window after the last page", "TfrxTXTExport", ".txt", exporting, Where::Alone},
      {"pdf, the export's window after the last page", "TfrxPDFExport", ".pdf", exporting, Where::Alone},
      {"odt, the export's window after the last page", "TfrxODTExport", ".odt", exporting, Where::Alone},
  };
  StopEachOnce(rows, "the export stopped as its window went left files",
               [](const WindowExportRow& row, preview::TfrxPreview& control, gui::TForm&,
                  report::TfrxCustomExportFilter* filter) {
                 StopAsItGoes stop(row.window, row.where);
                 control.Export(filter);
                 EXPECT_TRUE(stop.Delivered()) << "the window was not seen going; seen: " << SeenText(stop.Seen());
               });
}

namespace {

// Posts Esc where the keyboard still is when a page's window has just
// shown: in the window that the export's progress windows cover (the
// preview), until a window manager gives the new window the keyboard.
class EscBeneath {
 public:
  EscBeneath(gui::TForm& beneath, std::function<bool(const AnsiString&)> wanted)
      : beneath_(beneath), wanted_(std::move(wanted)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  bool Delivered() const { return delivered_; }

 private:
  void Look() {
    if (delivered_) return;
    const std::vector<ShownWindow> shown = ShownProgressWindows();
    if (shown.empty() || !wanted_(OnTop(shown).message)) return;
    delivered_ = true;
    QWidget* target = beneath_.Handle()->focusWidget();
    if (!target) target = beneath_.Handle();
    apptest::PostEscTo(target);
  }

  gui::TForm& beneath_;
  std::function<bool(const AnsiString&)> wanted_;
  QTimer timer_;
  bool delivered_ = false;
};

}  // namespace

// An Esc pressed while an export runs stops it, wherever the keyboard is
// among the program's windows that the export's progress windows cover:
// between two pages' windows, and before a window manager has given a
// window just shown the keyboard, the key lands in the preview beneath. It
// stops the export (no file) and leaves the preview open.
TEST_F(ExportCancel, AnEscInTheWindowBeneathStopsTheExportAndKeepsThePreview) {
  support::Watchdog watchdog(std::chrono::seconds(180));
  const auto page = [](const AnsiString& m) { return m == "Экспорт страницы 3"_cp; };
  const std::vector<WindowExportRow> rows = {
      {"rtf", "TfrxRTFExport", ".rtf", page},    {"txt", "TfrxTXTExport", ".txt", page},
      {"pdf", "TfrxPDFExport", ".pdf", page},    {"ods", "TfrxODSExport", ".ods", page},
      {"html", "TfrxHTMLExport", ".html", page}, {"workbook", "TfrxBIFFExport", ".xls", page},
  };
  StopEachOnce(rows, "the export went on after the Esc",
               [](const WindowExportRow& row, preview::TfrxPreview& control, gui::TForm& previewWindow,
                  report::TfrxCustomExportFilter* filter) {
                 EscBeneath esc(previewWindow, row.window);
                 control.Export(filter);
                 EXPECT_TRUE(esc.Delivered());
               });
}
