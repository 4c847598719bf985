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
#include "export/core/vuzExportMatrix_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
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
#include "tests/support/watchdog.h"

using namespace rtl::literals;
using rtl::AnsiString;

namespace {

// A progress window on the screen now: the borderless form whose cancel
// button reads "Отмена" (shown or not), and the text of its message.
struct ShownWindow {
  gui::TForm* form = nullptr;
  AnsiString message;
  int bar = -1;  // the bar's position; -1 without a bar shown
};

std::vector<ShownWindow> ShownProgressWindows() {
  std::vector<ShownWindow> shown;
  for (int i = 0; i < gui::Screen->FormCount(); ++i) {
    gui::TForm* f = gui::Screen->Forms(i);
    if (!f->Visible() || f->BorderStyle() != gui::bsNone || !f->CancelButton() ||
        f->CancelButton()->Caption() != "Отмена"_cp)
      continue;
    ShownWindow w{f, {}};
    for (int c = 0; c < f->ComponentCount(); ++c)
      if (auto* label = dynamic_cast<gui::TLabel*>(f->Components(c)))
        w.message = label->Caption();
      else if (auto* bar = dynamic_cast<gui::TProgressBar*>(f->Components(c)); bar && bar->Visible())
        w.bar = bar->Position();
    shown.push_back(w);
  }
  return shown;
}

// The window a user sees on top: they all stand centred on the screen,
// one over another, and the one shown last is over the others (the screen
// lists forms as they were made).
const ShownWindow& OnTop(const std::vector<ShownWindow>& shown) { return shown.back(); }

enum class Stop { Click, Esc };

// Where the wanted window stands: alone (a filter's own window), over
// another progress window (a step's window over its export's), or either.
enum class Where { Alone, Over, Any };

// Where "Отмена" stands in every progress window, in its client area.
QPoint CancelPlace(gui::TForm& window) {
  QWidget* cancel = window.CancelButton()->Handle();
  return cancel->mapTo(window.Handle(), cancel->rect().center());
}

// A press and release of the left button posted at a point of a window:
// the widget under it (a hidden button is none) takes it.
void PostClick(gui::TForm& window, QPoint at) {
  QWidget* top = window.Handle();
  QWidget* target = top->childAt(at);
  if (!target) target = top;
  const QPoint local = target->mapFrom(top, at);
  const QPointF global = top->mapToGlobal(at);
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Esc posted where the keyboard is: the active window's focused widget.
void PostEsc(gui::TForm& fallback) {
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) target = fallback.Handle();
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}

// Stops the export the second time the wanted window is seen on top (the
// first is when it appears: the export has not started its loop yet), and
// for a window with a bar once its bar has moved; Esc once that window
// holds the keyboard.
class StopMidExport {
 public:
  StopMidExport(std::function<bool(const AnsiString&)> wanted, Where where, bool bar, Stop how)
      : wanted_(std::move(wanted)), where_(where), needBar_(bar), how_(how) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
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
    if (how_ == Stop::Esc && QApplication::activeWindow() != top.form->Handle()) return;
    delivered_ = true;
    deliveredIn_ = top.message;
    if (how_ == Stop::Click)
      PostClick(*top.form, CancelPlace(*shown.front().form));
    else
      PostEsc(*top.form);
  }

  std::function<bool(const AnsiString&)> wanted_;
  Where where_;
  bool needBar_;
  Stop how_;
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
      report::TfrxCustomExportFilter* filter = nullptr;
      if (row.make) {
        made = row.make();
        filter = made.get();
      } else {
        for (int i = 0; i < filters.Count(); ++i)
          if (filters.GetExportFilterItem(i)->Filter->ClassName() == row.windowFilter)
            filter = filters.GetExportFilterItem(i)->Filter;
      }
      ASSERT_NE(filter, nullptr) << row.name;
      walked.insert(filter->ClassName());
      filter->ShowDialog = false;
      filter->ShowProgress = true;
      filter->OverwritePrompt = false;
      filter->FileName = rtl::FromNativePath((out / (std::string("report") + row.extension)).string());
      if (row.options) row.options(*filter, true);
      rtl::ScopeGuard takeBack([&] {
        if (row.options) row.options(*filter, false);
      });
      for (Stop how : {Stop::Click, Stop::Esc}) {
        SCOPED_TRACE(std::string(row.name) + (how == Stop::Click ? " Отмена" : " Esc"));
        const std::set<std::string> before = FilesIn(out);
        bool delivered = false;
        {
          StopMidExport stop(row.window, row.where, row.bar, how);
          control.Export(filter);
          delivered = stop.Delivered();
          std::string seen;
          for (const AnsiString& m : stop.Seen()) seen += "[" + rtl::AnsiToUtf8(m) + "] ";
          EXPECT_TRUE(delivered) << "the window was not seen on top twice; seen: " << seen;
          if (row.bar) {
            EXPECT_GT(stop.Bar(), 0) << "the bar did not move; seen: " << seen;
          }
          if (delivered)
            std::cout << "  " << row.name << ": stopped in [" << rtl::AnsiToUtf8(stop.DeliveredIn()) << "]\n";
        }
        for (int i = 0; i < 10; ++i) gui::Application->ProcessMessages();
        EXPECT_EQ(FilesIn(out), before) << "the stopped export left files";
        EXPECT_TRUE(previewWindow.Visible()) << "the preview closed";
        EXPECT_TRUE(previewWindow.Enabled());
        EXPECT_TRUE(ShownProgressWindows().empty()) << "a progress window stayed";
        // The same export runs again whole.
        EXPECT_TRUE(control.Export(filter));
        EXPECT_NE(FilesIn(out), before) << "the export after the stop wrote nothing";
        for (const auto& e : std::filesystem::directory_iterator(out))
          if (!before.count(e.path().string())) std::filesystem::remove_all(e.path());
      }
    }
    // Every filter of the window is in the table.
    for (int i = 0; i < filters.Count(); ++i)
      EXPECT_TRUE(walked.count(filters.GetExportFilterItem(i)->Filter->ClassName()))
          << filters.GetExportFilterItem(i)->Filter->ClassName().c_str();
  });
  EXPECT_EQ(apptest::ReadFile(keep), "notes");
}
