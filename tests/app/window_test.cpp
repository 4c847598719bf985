// The main window's own behaviour around the device operations: the port menu
// of the status bar, Esc, the archive folder question, the file question
// answered Retry, the lamp, and the bounds written at exit.
#include <QWidget>

#include "platform/rtl/inifiles.h"
#include "tests/app/form_fixture.h"
#include "tests/platform/gui/gui_test_util.h"

using namespace rtl::literals;
using apptest::ArchiveName;
using apptest::ExpectedArchive;
using apptest::ReadFile;

namespace {

// The window with a hook on its questions (the answers still come from the script).
class HookedForm : public app::TForm1 {
 public:
  using app::TForm1::TForm1;
  std::function<void(const rtl::AnsiString&)> beforeAsk;
  int Ask(const rtl::AnsiString& text, unsigned flags) override {
    if (beforeAsk) beforeAsk(text);
    return app::TForm1::Ask(text, flags);
  }
};

class WindowTest : public apptest::FormFixture {
 public:
  HookedForm* CreateHooked() {
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
    app::TForm1Setup s;
    s.makePort = [this](comm::TThreadComm&) {
      auto l = std::make_unique<apptest::FakeLine>(clock);
      line = l.get();
      line->model = *model;
      return std::unique_ptr<app::TLinkPort>(std::move(l));
    };
    s.portNames = [] { return std::vector<std::string>{"COM1", "COM4"}; };
    auto* f = new HookedForm(nullptr, s);
    form.reset(f);
    form->Timer1->SetEnabled(false);
    return f;
  }
};

}  // namespace

TEST_F(WindowTest, PortMenuOnlyOverThePortPanel) {
  Create();
  gui::TStatusBar* bar = form->StatusBar1;
  form->SetBounds(0, 0, 600, 500);
  const gui::TRect port = bar->PanelRect(2), results = bar->PanelRect(0);
  form->StatusBar1MouseDown(bar, gui::mbRight, {}, port.Left + 5, 3);
  EXPECT_TRUE(form->itmPopupStatusCOM[0]->Visible());
  EXPECT_TRUE(form->itmPopupStatusCOM[1]->Visible());
  EXPECT_FALSE(form->itmPopupStatusCOM[2]->Visible());
  form->PopupMenuStatusBar->CloseMenu();
  form->StatusBar1MouseDown(bar, gui::mbRight, {}, results.Left + 5, 3);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(form->itmPopupStatusCOM[i]->Visible()) << i;
  form->PopupMenuStatusBar->CloseMenu();
  // The left button opens nothing.
  const auto before = form->PopupMenuStatusBar->PopupPoint();
  form->StatusBar1MouseDown(bar, gui::mbLeft, {}, port.Left + 5, 3);
  EXPECT_EQ(form->PopupMenuStatusBar->PopupPoint(), before);
}

// Opening the menu over another panel hides only the menu's port items: the
// port actions stay, in the menu "№ COM-порта" and for the next time the menu
// opens over the port panel.
TEST_F(WindowTest, PortMenuOverAnotherPanelKeepsThePortActions) {
  Create();
  gui::TStatusBar* bar = form->StatusBar1;
  form->SetBounds(0, 0, 600, 500);
  const gui::TRect port = bar->PanelRect(2), results = bar->PanelRect(0);
  form->StatusBar1MouseDown(bar, gui::mbRight, {}, results.Left + 5, 3);
  form->PopupMenuStatusBar->CloseMenu();
  EXPECT_TRUE(form->ACOM[0]->Visible());
  EXPECT_TRUE(form->ACOM[1]->Visible());
  form->StatusBar1MouseDown(bar, gui::mbRight, {}, port.Left + 5, 3);
  EXPECT_TRUE(form->itmPopupStatusCOM[0]->Visible());
  EXPECT_TRUE(form->itmPopupStatusCOM[1]->Visible());
  form->PopupMenuStatusBar->CloseMenu();
}

// The results panel shows its message whole, measured in the bar's own font
// on the shown window, at the smallest window and a wider one: it keeps at
// least 100 pixels and grows into panel 1, which has the rest (and at the
// smallest window into the empty last panel); the port panel and the lamp
// keep their sizes, on the bar, and where there is room their places. While
// the progress bar lies over panel 1, panel 1 keeps its 35 %; with the
// message gone, the layout is back.
TEST_F(WindowTest, ResultsPanelShowsItsMessageWhole) {
  const char* messages[] = {
      "Задание на процесс регистрации изменено",
      "Коэффициенты термопары считаны",
      "COM-порт занят другой программой или не работает",
      "Испорчены параметры прибора. Очистите архив.",
      "Версия программы прибора 2.05 12.13",
      "Архив очищен",
  };
  Create();
  gui::TStatusBar* bar = form->StatusBar1;
  form->Show();
  // The room a panel gives its text: the text is drawn 3 pixels in from
  // either side of the panel's frame, which ends 2 pixels before the next panel.
  auto whole = [&](int panel, const char* utf8) {
    const int need = bar->Handle()->fontMetrics().horizontalAdvance(QString::fromUtf8(utf8));
    return need <= bar->PanelRect(panel).Width() - 8;
  };
  for (int width : {360, 600}) {
    form->SetBounds(0, 0, width, 440);
    gui::Application->ProcessMessages();
    const int w = bar->Width(), p1 = int(0.35 * w);
    const gui::TRect port = bar->PanelRect(2), lamp = bar->PanelRect(3);
    const gui::TRect shape = form->PanelShapeLink->BoundsRect();
    for (const char* m : messages) {
      form->SetPanelText(1, "Задание записано"_cp);
      form->SetPanelText(0, rtl::Utf8ToAnsi(m));
      EXPECT_TRUE(whole(0, m)) << width << ": " << m << " in " << bar->PanelRect(0).Width() << " px";
      EXPECT_GE(bar->PanelRect(0).Width(), 100) << m;
      // Where there is room for both, panel 1's text stays whole too.
      if (width == 600) {
        EXPECT_TRUE(whole(1, "Задание записано")) << m;
      }
      EXPECT_EQ(bar->PanelRect(2).Width(), 42) << m;
      EXPECT_EQ(bar->PanelRect(3).Width(), 20) << m;
      EXPECT_LE(bar->PanelRect(3).Right, bar->Width()) << m;
      EXPECT_EQ(form->PanelShapeLink->BoundsRect(), bar->PanelRect(3)) << m;
      if (width == 600) {
        EXPECT_EQ(bar->PanelRect(2), port) << m;
        EXPECT_EQ(bar->PanelRect(3), lamp) << m;
        EXPECT_EQ(form->PanelShapeLink->BoundsRect(), shape) << m;
      }
    }
    form->ShowProgressBar(true);
    EXPECT_EQ(bar->PanelRect(1).Width(), p1) << width;
    EXPECT_EQ(form->ProgressBar1->Left(), bar->PanelRect(1).Left) << width;
    form->ShowProgressBar(false);
    form->ClearStatusPanels();
    EXPECT_EQ(bar->PanelRect(1).Width(), p1) << width;
    EXPECT_EQ(bar->PanelRect(0).Width(), w - p1 - 42 - 20 - 20) << width;
    EXPECT_EQ(bar->PanelRect(2), port) << width;
    EXPECT_EQ(form->PanelShapeLink->BoundsRect(), shape) << width;
  }
  // At the smallest window the longest message needed more than the layout
  // gave panel 0, so the test shows the growing.
  form->SetBounds(0, 0, 360, 440);
  gui::Application->ProcessMessages();
  EXPECT_FALSE(whole(0, "COM-порт занят другой программой или не работает"));
}

TEST_F(WindowTest, EscCancelsOnlyWhileTheCancelButtonShows) {
  Create();
  gui::Word esc = gui::VK_ESCAPE;
  form->FormKeyDown(form.get(), esc, {});
  EXPECT_FALSE(form->Link().Cancelled());
  form->btnLinkCancel->SetVisible(true);
  form->FormKeyDown(form.get(), esc, {});
  EXPECT_TRUE(form->Link().Cancelled());
}

TEST_F(WindowTest, ArchiveFolderThatCannotBeMadeEndsTheRead) {
  Create();
  std::filesystem::remove_all(folder / "Data");
  std::ofstream(folder / "Data") << "a file where the folder belongs";
  dialogs.AnswerMessageBox(gui::IDRETRY);
  dialogs.AnswerMessageBox(gui::IDCANCEL);
  form->ADataReadExecute(form->ADataRead);
  ASSERT_EQ(dialogs.MessageBoxes().size(), 2u);
  EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "Не могу создать папку "_cp + rtl::ProgramFolder() + "Data/");
  EXPECT_EQ(dialogs.MessageBoxes()[0].Flags,
            gui::MB_RETRYCANCEL | gui::MB_ICONQUESTION | gui::MB_DEFBUTTON2 | gui::MB_TASKMODAL);
  EXPECT_EQ(dialogs.MessageBoxes()[0].Caption, app::kApplicationTitle);
  EXPECT_FALSE(form->Link().Busy());
  EXPECT_TRUE(line->written.empty());
}

TEST_F(WindowTest, RetryTwiceOnTheFileQuestionThenTheSameProcessAndTheNext) {
  HookedForm* f = CreateHooked();
  std::filesystem::create_directories(DataFile("130307_0905.b"));
  int asked = 0;
  f->beforeAsk = [&](const rtl::AnsiString&) {
    if (++asked == 2) std::filesystem::remove_all(DataFile("130307_0905.b"));
  };
  dialogs.AnswerMessageBox(gui::IDRETRY);
  dialogs.AnswerMessageBox(gui::IDRETRY);
  FirstTick();
  EXPECT_EQ(asked, 2);
  for (int slot = 0; slot < 3; ++slot)
    EXPECT_EQ(ReadFile(DataFile(ArchiveName(line->model, slot))), ExpectedArchive(line->model, slot)) << slot;
  EXPECT_EQ(Sent(0x06, 0xF9), 3);
  EXPECT_EQ(Sent(0x00, 0x00), 0);
}

TEST_F(WindowTest, TimerTicksLampAndProgress) {
  model = std::make_unique<sim::RecorderModel>();
  sim::AddDemoProcesses(*model);
  Create();
  int ticks = 0;
  clock.OnSleep = [&](std::uint32_t) { ticks += form->ProgressBar1->Visible() && form->btnLinkCancel->Visible(); };
  FirstTick();
  clock.OnSleep = nullptr;
  EXPECT_GT(ticks, 0);  // both showed while the read ran
  EXPECT_EQ(form->Timer1->Interval(), 5000u);
  EXPECT_EQ(form->ShapeLink->BrushColor(), gui::clBtnFace);
  // It waits for its second tick, unless the read took longer than the
  // interval on a busy machine and the real timer has ticked already.
  if (form->Timer1->Enabled()) form->Timer1Timer(form->Timer1);  // the version came: nothing to cancel
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_FALSE(form->Link().Cancelled());
  form->SetLamp(app::TLamp::Red);
  EXPECT_EQ(form->ShapeLink->BrushColor(), gui::RGB(255, 0, 0));
  form->SetLamp(app::TLamp::Green);
  EXPECT_EQ(form->ShapeLink->BrushColor(), gui::RGB(0, 255, 0));
}

TEST_F(WindowTest, StartAndStopFollowTheFirmware) {
  model = std::make_unique<sim::RecorderModel>();
  model->firmware = "26.03.2012";
  Create();
  FirstTick();
  EXPECT_FALSE(form->AProcStart->Enabled());
  EXPECT_FALSE(form->AProcAlarm->Enabled());
  EXPECT_EQ(Sent(0x11, 0xEE), 0);  // no device type for old firmware
  line->model.firmware = "27.03.2012";
  clock.Advance(3000);
  form->ADataReadExecute(form->ADataRead);
  EXPECT_TRUE(form->AProcStop->Enabled());
  clock.Advance(3000);
  form->AProcStart->Execute();
  EXPECT_EQ(Panel(0), "Процесс запущен"_cp);
}

TEST_F(WindowTest, TheLinkAsksAndWarnsThroughTheWindowsBoxes) {
  model = std::make_unique<sim::RecorderModel>();
  model->firmware = "27.03.2012";
  Create();
  FirstTick();
  const std::size_t before = dialogs.MessageBoxes().size();
  // Clearing the recorder's archive: Yes/No with No as default.
  dialogs.AnswerMessageBox(gui::IDNO);
  form->AClearGaugeArchExecute(nullptr);
  ASSERT_EQ(dialogs.MessageBoxes().size(), before + 1);
  const gui::MessageBoxRecord& clear = dialogs.MessageBoxes().back();
  EXPECT_EQ(clear.Flags, gui::MB_YESNO | gui::MB_ICONQUESTION | gui::MB_DEFBUTTON2 | gui::MB_TASKMODAL);
  EXPECT_EQ(clear.Caption, app::kApplicationTitle);
  EXPECT_EQ(Sent(0x08, 0xF7), 0);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->AClearGaugeArchExecute(nullptr);
  EXPECT_EQ(Sent(0x08, 0xF7), 1);
  // A start the recorder does not answer: a plain box with OK.
  line->plugged = false;
  clock.Advance(3000);
  form->AProcStart->Execute();
  const gui::MessageBoxRecord& error = dialogs.MessageBoxes().back();
  EXPECT_EQ(error.Text, "Ошибка связи с прибором"_cp);
  EXPECT_EQ(error.Flags, unsigned(gui::MB_OK));
}

TEST_F(WindowTest, DiagnosticsAreRefusedWhileAnExchangeRuns) {
  Create();
  form->Link().SetBusy(true);
  const auto next = form->Link().NextOperationTick();
  clock.Advance(5000);
  form->ASelfcheckExecute(nullptr);
  EXPECT_EQ(form->Link().NextOperationTick(), next);  // it did not even start
  EXPECT_TRUE(line->written.empty());
  EXPECT_TRUE(dialogs.MessageBoxes().empty());
  form->Link().SetBusy(false);
}

TEST_F(WindowTest, StoredLeftAndTopAreTheFramesSoTheTitleBarStaysOnScreen) {
  std::ofstream(folder / "Zarnik.ini") << "[FormMain]\nLeft=0\nTop=0\nWidth=500\nHeight=480\n";
  Create();
  form->Show();
  gui::Application->ProcessMessages();
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Top(), 0);
  // The window's frame is at 0, 0: its client area starts inside it (where
  // something frames windows: not a bare X server without a window manager).
  if (gui_test::WindowIsFramed(*form)) {
    EXPECT_GT(form->ClientToScreen({0, 0}).X, 0);
  }
  gui::TCloseAction action = gui::caFree;
  form->FormClose(form.get(), action);
  auto ini = [&](const char* key) {
    return rtl::GetPrivateProfileString("FormMain", key, "", 20, (folder / "Zarnik.ini").string());
  };
  EXPECT_EQ(ini("Left"), "0");
  EXPECT_EQ(ini("Top"), "0");
}

TEST_F(WindowTest, MaximizedWindowStoresItsNormalBounds) {
  std::ofstream(folder / "Zarnik.ini") << "[FormMain]\nLeft=10\nTop=20\nWidth=500\nHeight=480\nMaximized=1\n";
  Create();
  form->Show();
  gui::Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), gui::wsMaximized);
  gui::TCloseAction action = gui::caFree;
  form->FormClose(form.get(), action);
  auto ini = [&](const char* key) {
    return rtl::GetPrivateProfileString("FormMain", key, "", 20, (folder / "Zarnik.ini").string());
  };
  EXPECT_EQ(ini("Maximized"), "1");
  EXPECT_EQ(ini("Width"), "500");
  EXPECT_EQ(ini("Height"), "480");
  EXPECT_EQ(ini("Left"), "10");
}

TEST_F(WindowTest, NoSerialPortsAtAll) {
  app::TForm1Setup s;
  s.makePort = [this](comm::TThreadComm&) {
    auto l = std::make_unique<apptest::FakeLine>(clock);
    line = l.get();
    return std::unique_ptr<app::TLinkPort>(std::move(l));
  };
  s.portNames = [] { return std::vector<std::string>{}; };
  dialogs.AnswerMessageBox(gui::IDIGNORE);
  form.reset(new app::TForm1(nullptr, s));
  form->Timer1->SetEnabled(false);
  ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
  EXPECT_EQ(dialogs.MessageBoxes()[0].Text,
            "Выбранный COM-порт (COM1) не существует.\nСвязь с прибором невозможна.\nПродолжить выполнение?"_cp);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(form->ACOM[i]->Visible()) << i;
  EXPECT_FALSE(line->Enabled());
  form->ADataReadExecute(form->ADataRead);
  EXPECT_EQ(Panel(0), "COM-порт занят другой программой или не работает"_cp);
}

// The toolkit's own dialogs and menus speak the program's language.
TEST(WindowLanguage, ToolkitTextsAreRussian) { EXPECT_TRUE(gui::ToolkitSpeaksRussian()); }

// The window with its frame stays within the screen, whatever bounds
// Zarnik.ini holds: the status bar (with the read-out and every status text)
// is never below the bottom edge. ctest runs this on Xvfb with a window
// manager (main_window_screen_xvfb); the offscreen platform frames windows
// too, with a thinner frame.
class MainWindowOnScreen : public WindowTest {};

TEST_F(MainWindowOnScreen, StoredBoundsKeepTheFramedWindowAndItsStatusBarOnScreen) {
  const int screenW = gui::Screen->Width(), screenH = gui::Screen->Height();
  struct Case {
    const char* what;
    int left, top, width, height;
  } cases[] = {
      {"larger than the screen", 0, 0, 2000, 1400},
      {"as large as the screen", 0, 0, screenW, screenH},
      {"inner bottom edge on the screen's", 100, 100, screenW - 100, screenH - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(folder / "Zarnik.ini", std::ios::trunc) << "[FormMain]\nLeft=" << c.left << "\nTop=" << c.top
                                                          << "\nWidth=" << c.width << "\nHeight=" << c.height << "\n";
    Create();
    form->Show();
    if (!gui_test::WindowIsFramed(*form)) GTEST_SKIP() << "nothing frames the window (no window manager)";
    auto within = [&] {
      const gui::TPoint bar = form->StatusBar1->ClientToScreen({0, 0});
      return form->Left() >= 0 && form->Top() >= 0 && form->Left() + form->OuterWidth() <= screenW &&
             form->Top() + form->OuterHeight() <= screenH && bar.Y + form->StatusBar1->Height() <= screenH &&
             bar.X + form->StatusBar1->Width() <= screenW;
    };
    gui_test::PumpUntil(within, 6000);
    const gui::TPoint bar = form->StatusBar1->ClientToScreen({0, 0});
    EXPECT_LE(form->Top() + form->OuterHeight(), screenH);
    EXPECT_LE(form->Left() + form->OuterWidth(), screenW);
    EXPECT_GE(form->Top(), 0);
    EXPECT_GE(form->Left(), 0);
    EXPECT_LE(bar.Y + form->StatusBar1->Height(), screenH) << "status bar at y " << bar.Y;
    EXPECT_LE(bar.X + form->StatusBar1->Width(), screenW);
    EXPECT_EQ(form->StatusBar1->Height(), 22);
    // The bar spans the client area's width: nothing of it is cut off.
    EXPECT_EQ(form->StatusBar1->Width(), form->ClientWidth());
    form.reset();
  }
}

// A window the window manager frames but does not activate (a busy desktop
// may also activate it before it tells the frame) is brought within the
// screen when its frame becomes known, not only on an activation.
TEST_F(MainWindowOnScreen, AWindowFramedWithoutAnActivationIsPlacedToo) {
  const int screenW = gui::Screen->Width(), screenH = gui::Screen->Height();
  std::ofstream(folder / "Zarnik.ini", std::ios::trunc)
      << "[FormMain]\nLeft=0\nTop=0\nWidth=" << screenW << "\nHeight=" << screenH << "\n";
  Create();
  form->Handle()->setAttribute(Qt::WA_ShowWithoutActivating);
  form->Show();
  if (!gui_test::WindowIsFramed(*form)) GTEST_SKIP() << "nothing frames the window (no window manager)";
  gui_test::PumpUntil([&] { return form->Top() >= 0 && form->Left() >= 0; }, 3000);
  EXPECT_GE(form->Top(), 0);
  EXPECT_GE(form->Left(), 0);
  EXPECT_LE(form->Top() + form->OuterHeight(), screenH);
  EXPECT_LE(form->Left() + form->OuterWidth(), screenW);
  // A loaded window manager sometimes activates the window all the same;
  // then the placing on activation may be what brought it on the screen.
  const bool activated = form->Active();
  form.reset();
  if (activated) GTEST_SKIP() << "the window manager activated the window anyway";
}
