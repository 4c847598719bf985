// SIGTERM while a dialog of the report windows is open (each export's
// options, the picture and printer-init dialogs, print, page settings,
// search): the dialog ends as cancelled, the main window closes as the user
// would close it, and the export writes no file. The program's own windows
// and start-up are used, with nothing scripted, so each dialog really waits
// for a user until the signal comes.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ProcessReport.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzExportImage_gui.h"
#include "export/text/vuzExportTXT.h"
#include "export/text/vuzExportTXT_gui.h"
#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/termination.h"
#include "preview/vuzPageSettings_gui.h"
#include "preview/vuzPrintDialog_gui.h"
#include "preview/vuzPrinter.h"
#include "preview/vuzSearchDialog_gui.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "tests/app/recorder_report_of.h"
#include "tests/preview/recording_printer.h"
#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace {

struct OpenDialog {
  std::string what;
  std::function<void()> open;
};

TEST(DialogExit, ASignalEndsEachReportDialogAsCancelledLeavingNoFile) {
  const app::TProgramStartup startup;
  app::TReportEngineStartup engine;
  gui::Application->Initialize();
  gui::CloseMainFormOnTerminationSignals();
  preview::vuzResetPrinters();
  preview::vuzPrinters().AddPrinter(std::make_unique<preview_test::RecordingPrinter>(true, "Recorder"));
  preview::vuzPrinters().SetPrinterIndex(0);
  support::ScratchFolder folder("dialog-exit-");
  apptest::RecorderReportOf rr(folder.Path(), 100);
  ASSERT_TRUE(rr.Loaded());
  report::TfrxReport& r = rr.Report();
  ASSERT_TRUE(rr.Prepare()) << r.Errors().Text();
  const std::string out = (folder.Folder() / "out").string();
  std::filesystem::create_directory(out);

  std::vector<OpenDialog> dialogs;
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  // Offscreen nobody can answer an export's options window: none opens and
  // the settings hold, so those rows run where a display answers (on Xvfb,
  // dialog_exit_xvfb).
  const bool exportWindowsOpen = gui::UserCanAnswer();
  for (int i = 0; exportWindowsOpen && i < filters.Count(); ++i) {
    report::TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
    dialogs.push_back({rtl::AnsiToUtf8(filter->GetDescription()), [&r, filter, out] {
                         filter->DefaultPath = out;
                         filter->FileName = out + "/report.out";
                         EXPECT_FALSE(r.Export(filter));
                       }});
  }
  report::TfrxPNGExport png(nullptr);
  png.DefaultPath = out;
  if (exportWindowsOpen) dialogs.push_back({"picture export", [&] { EXPECT_FALSE(r.Export(&png)); }});
  report::TfrxTXTExport txt(nullptr);
  dialogs.push_back({"printer-init", [&] { EXPECT_NE(report::vuzShowPrnInitDialog(txt), gui::mrOk); }});
  preview::TfrxPrintSettings settings;
  dialogs.push_back({"print", [&] { EXPECT_FALSE(preview::vuzShowPrintDialog(&r, settings)); }});
  dialogs.push_back({"page settings", [&] {
                       bool all = false;
                       EXPECT_FALSE(preview::vuzShowPageSettings(&r, r.Pages(0), all));
                     }});
  dialogs.push_back({"search", [&] {
                       rtl::WideString text;
                       bool fromTop = false, matchCase = false;
                       EXPECT_FALSE(preview::vuzShowSearchDialog(text, fromTop, matchCase));
                     }});
  EXPECT_EQ(dialogs.size(), exportWindowsOpen ? 13u : 4u);

  for (const OpenDialog& d : dialogs) {
    SCOPED_TRACE(d.what);
    gui::TForm main(nullptr);
    int closes = 0;
    main.OnClose = [&](gui::TObject*, gui::TCloseAction&) { ++closes; };
    gui::Application->SetMainForm(&main);
    main.Show();
    bool shown = false;
    gui::TTimer timer(nullptr);
    timer.SetInterval(200);
    timer.OnTimer = [&](gui::TObject*) {
      timer.SetEnabled(false);
      // The dialog is the active modal window by now.
      for (int i = 0; i < gui::Screen->FormCount(); ++i)
        shown = shown || (gui::Screen->Forms(i) != &main && gui::Screen->Forms(i)->Modal());
      std::raise(SIGTERM);
    };
    {
      support::Watchdog watchdog;
      d.open();
    }
    EXPECT_TRUE(shown) << "the dialog was not open when the signal came";
    EXPECT_TRUE(gui::Application->Terminated());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "a file was left behind";
    gui::Application->SetMainForm(nullptr);
    gui::Application->ResetTerminated();
  }
  preview::vuzResetPrinters();
}

}  // namespace
