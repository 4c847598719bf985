// The printer's own properties dialog in the program: the program's GUI
// start-up installs it for every system printer ("Свойства..." of the print
// dialog and "Настройки..." of the text export's printer dialog call it), and
// a termination signal while it is open ends the program with status 0, as
// with every other window. Nothing outside the program can open that dialog
// in the running program, so the second test runs the program's start-up,
// termination handling and message loop in a child process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/ProgramStartup.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/termination.h"
#include "preview/vuzPrinter.h"

namespace {

TEST(ProgramPrinterProperties, TheStartUpInstallsTheDialog) {
  preview::vuzPrinterPropertiesHandler() = nullptr;
  const app::TProgramStartup startup;
  ASSERT_TRUE(static_cast<bool>(preview::vuzPrinterPropertiesHandler()));
  gui::DialogScript script;
  std::string shown;
  script.OnModal([&](gui::TForm& f) {
    shown = f.Name();
    f.SetModalResult(gui::mrCancel);
  });
  // A queue that does not answer still has its dialog (with nothing to set).
  preview::TfrxPrinter printer("ZarnikNoSuchQueue", "");
  printer.PropertiesDlg();
  EXPECT_EQ(shown, "PrinterPropertiesDialog");
}

// What the program's main does, with the properties dialog opened from the
// loop and SIGTERM sent while it is open. Exits 0 only when the signal
// closed the dialog as cancelled and ended the loop; the alarm ends a child
// whose dialog stayed open with a signal instead.
[[noreturn]] void RunWithThePropertiesDialogOpen() {
  alarm(20);
  gui::Application->Initialize();
  gui::CloseMainFormOnTerminationSignals();
  const app::TProgramStartup startup;
  auto* main = gui::Application->CreateForm<gui::TForm>();
  main->SetCaption("main");
  gui::DialogScript script;
  bool shown = false;
  script.OnModal([&](gui::TForm&) {
    shown = true;
    kill(getpid(), SIGTERM);  // and no answer: only the signal can end it
  });
  preview::TfrxPrinter printer("ZarnikNoSuchQueue", "");
  bool returned = false;
  auto* timer = new gui::TTimer(main);
  timer->SetInterval(50);
  timer->OnTimer = [&](gui::TObject*) {
    timer->SetEnabled(false);
    printer.PropertiesDlg();
    returned = true;
  };
  gui::Application->Run();
  gui::Application->DestroyComponents();
  std::_Exit(shown && returned && printer.Duplex() == -1 ? 0 : 3);
}

TEST(ProgramPrinterPropertiesDeathTest, ATerminationSignalWhileItIsOpenEndsTheProgramWithStatus0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithThePropertiesDialogOpen(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
