// Every window and dialog the program can show, opened as the program opens
// it at its default size: each caption, label, check box, radio button,
// group title and button text must fit its widget, and no two visible
// widgets may overlap. A page control is checked on each of its pages. Each
// window checked is printed with its size, each fault with the widget's
// text and place. ctest runs this as windows_text_fits on an X server, so
// the message boxes are the toolkit's real ones.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/About_gui.h"
#include "app/CalibrTC.h"
#include "app/GetSHTType.h"
#include "app/Job.h"
#include "app/NoteEdit.h"
#include "app/ProcessReport.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "app/ShrinkBase.h"
#include "app/frmSelfTest.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzExportImage_gui.h"
#include "export/text/vuzExportTXT.h"
#include "export/text/vuzExportTXT_gui.h"
#include "platform/chart/preview_dialog.h"
#include "platform/gui/answering.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/simulate.h"
#include "platform/gui/text_fits.h"
#include "platform/rtl/format.h"
#include "preview/vuzPageSettings_gui.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPrintDialog_gui.h"
#include "preview/vuzPrinter.h"
#include "preview/vuzSearchDialog_gui.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "report/vuzProgress.h"
#include "tests/app/form_fixture.h"
#include "tests/app/recorder_report_of.h"
#include "tests/preview/recording_printer.h"
#include "tests/support/process_files.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;

namespace {

// Checks what the window shows now; answers the faults found.
int CheckShown(const std::string& name, gui::TControl& window) {
  std::cout << "checked: " << name << " (" << window.Width() << " x " << window.Height() << ")" << std::endl;
  const std::vector<gui::TWidgetFit> widgets = gui::DescribeWindow(window);
  int faults = 0;
  for (const gui::TFitProblem& p : gui::FindFitProblems(widgets)) {
    ADD_FAILURE() << name << ": " << gui::DescribeFitProblem(widgets, p);
    ++faults;
  }
  return faults;
}

void PageControls(gui::TControl& c, std::vector<gui::TPageControl*>& out) {
  if (auto* pc = dynamic_cast<gui::TPageControl*>(&c)) out.push_back(pc);
  for (int i = 0; i < c.ControlCount(); ++i) PageControls(*c.Controls(i), out);
}

// The window, and each page of every page control on it.
void Check(const std::string& name, gui::TControl& window) {
  std::vector<gui::TPageControl*> pageControls;
  PageControls(window, pageControls);
  if (pageControls.empty()) {
    CheckShown(name, window);
    return;
  }
  for (gui::TPageControl* pc : pageControls) {
    const int active = pc->ActivePageIndex();
    for (int i = 0; i < pc->PageCount(); ++i) {
      pc->SetActivePageIndex(i);
      CheckShown(name + ", page \"" + rtl::AnsiToUtf8(pc->Pages(i)->Caption()) + "\"", window);
    }
    pc->SetActivePageIndex(active);
  }
}

// Runs open (which shows a modal dialog) and checks the dialog it shows.
void CheckModal(gui::DialogScript& script, const std::string& name, const std::function<void()>& open) {
  bool seen = false;
  script.OnModal([&](gui::TForm& f) {
    seen = true;
    Check(name, f);
    f.SetModalResult(gui::mrCancel);
  });
  open();
  EXPECT_TRUE(seen) << name << " was not shown";
}

class WindowsTextFits : public apptest::FormFixture {
 protected:
  void SetUp() override {
    model = std::make_unique<sim::RecorderModel>();
    Create();
    form->Show();
  }
  support::Watchdog watchdog{std::chrono::minutes(3)};
};

}  // namespace

TEST_F(WindowsTextFits, TheMainWindowAndItsDialogs) {
  Check("main window", *form);
  {
    app::TRecordingJob job{0, 1441, 1};
    app::TfrmJob d(form.get(), job, 3);
    CheckModal(dialogs, "job", [&] { d.ShowModal(); });
  }
  {
    app::TfrmNoteEdit d(form.get(), *form);
    CheckModal(dialogs, "note", [&] { d.ShowModal(); });
  }
  {
    float base = 150000;
    app::TfrmShrinkBase d(form.get(), base);
    CheckModal(dialogs, "shrink base", [&] { d.ShowModal(); });
  }
  {
    app::TGetSHT d(form.get());
    CheckModal(dialogs, "sensor type", [&] { d.ShowModal(); });
  }
  {
    app::TAboutBox d(form.get());
    CheckModal(dialogs, "about", [&] { d.ShowModal(); });
  }
  {
    clock.Advance(3000);
    app::TfrmCalibrTC d(form.get(), *form);
    CheckModal(dialogs, "calibration", [&] { d.ShowModal(); });
  }
  {
    clock.Advance(3000);
    app::TfrmTest d(form.get(), *form);
    CheckModal(dialogs, "self-test", [&] { d.ShowModal(); });
  }
  CheckModal(dialogs, "chart print preview", [&] { chart::ChartPreview(form.get(), *form->Chart1); });
}

// The recorder report's preview and the dialogs it opens: print, page
// settings, search, every export filter the program registers, the picture
// export, the text export's printer dialog and the printer's properties.
TEST_F(WindowsTextFits, ThePreviewAndTheReportDialogs) {
  const app::TProgramStartup startup;
  app::TReportEngineStartup engine;
  preview::vuzResetPrinters();
  preview::vuzPrinters().AddPrinter(std::make_unique<preview_test::RecordingPrinter>(true, "Recorder"));
  preview::vuzPrinters().SetPrinterIndex(0);
  apptest::RecorderReportOf rr(scratch.Path(), 300);
  ASSERT_TRUE(rr.Loaded());
  report::TfrxReport& r = rr.Report();
  r.PreviewOptions()->Modal = false;
  r.PreviewOptions()->Maximized = false;
  ASSERT_TRUE(rr.Prepare()) << r.Errors().Text();

  r.ShowPreparedReport();
  preview::TfrxPreviewForm* preview = nullptr;
  for (int i = 0; i < gui::Screen->FormCount() && !preview; ++i)
    preview = preview::vuzPreviewFormOf(gui::Screen->Forms(i));
  ASSERT_NE(preview, nullptr);
  for (int i = 0; i < 20; ++i) gui::Application->ProcessMessages();
  Check("preview", preview::vuzPreviewFormWindow(*preview));

  preview::TfrxPrintSettings settings;
  CheckModal(dialogs, "print", [&] { preview::vuzShowPrintDialog(&r, settings); });
  CheckModal(dialogs, "page settings", [&] {
    bool all = false;
    preview::vuzShowPageSettings(&r, r.Pages(0), all);
  });
  CheckModal(dialogs, "search", [&] {
    rtl::WideString text;
    bool fromTop = false, matchCase = false;
    preview::vuzShowSearchDialog(text, fromTop, matchCase);
  });

  // The main window and the report engine each register the program's
  // filters; each kind is checked once.
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  std::set<std::string> kinds;
  for (int i = 0; i < filters.Count(); ++i) {
    report::TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
    if (!kinds.insert(filter->ClassName()).second) continue;
    filter->Report = &r;
    CheckModal(dialogs, "export " + rtl::AnsiToUtf8(filter->GetDescription()), [&] { filter->ShowModal(); });
  }
  EXPECT_EQ(kinds.size(), 8u);
  report::TfrxPNGExport png(nullptr);
  png.Report = &r;
  CheckModal(dialogs, "picture export", [&] { report::vuzShowIMGExportDialog(png); });
  report::TfrxTXTExport txt(nullptr);
  txt.Report = &r;
  CheckModal(dialogs, "text export printer", [&] { report::vuzShowPrnInitDialog(txt); });
  // The printer's own properties (a queue that offers nothing here; the
  // queue's settings are checked on the tests' print server in
  // printer_properties_dialog_test).
  preview::TfrxPrinter queueless("ZarnikNoSuchQueue", "");
  CheckModal(dialogs, "printer properties", [&] { queueless.PropertiesDlg(); });

  // The progress window as a report is built (no bar, the page count) and
  // as an export runs (with its bar).
  {
    report::TfrxProgress progress;
    progress.Execute(0, {}, false, true);
    progress.SetMessage(rtl::Format(report::vuzResources().Get("prRunningFirst"), {rtl::Variant(2222)}));
    Check("report progress", *progress.Form());
  }
  {
    report::TfrxProgress progress;
    progress.Execute(100, report::vuzResources().Get("ProgressWait"), true, true);
    progress.SetMessage(rtl::Format(report::vuzResources().Get("prExporting"), {rtl::Variant(2222)}));
    Check("export progress", *progress.Form());
  }
  preview::vuzResetPrinters();
}

// The toolkit's message boxes as the program asks them (they lay
// themselves out; a text is cut only where the toolkit would cut it).
TEST(WindowsTextFitsBoxes, MessageBoxes) {
  gui::Application->Initialize();
  if (!gui::UserCanAnswer()) GTEST_SKIP() << "no display: message boxes are not shown";
  support::Watchdog watchdog;
  const struct {
    const char* name;
    rtl::AnsiString text;
    unsigned flags;
  } boxes[] = {
      {"warning box", "Выбранный процесс содержит ошибочные данные"_cp, gui::MB_OK | gui::MB_ICONWARNING},
      {"question box", "Файл уже существует. Заменить?"_cp, gui::MB_YESNOCANCEL | gui::MB_ICONQUESTION},
      {"retry box", "Не могу создать папку /data/Data"_cp, gui::MB_RETRYCANCEL | gui::MB_ICONWARNING},
  };
  for (const auto& box : boxes) {
    auto seen = gui::simulate::PressKeyInNextDialog(gui::VK_ESCAPE);
    gui::MessageBox(box.text, "Зарник"_cp, box.flags);
    ASSERT_TRUE(seen->Seen) << box.name;
    std::cout << "checked: " << box.name << std::endl;
    for (const gui::TFitProblem& p : gui::FindFitProblems(seen->Widgets))
      ADD_FAILURE() << box.name << ": " << gui::DescribeFitProblem(seen->Widgets, p);
  }
}
