// The program's dialogs driven by the keyboard as a user drives them: keys
// sent through the X server (XTest) to the real window, framed and focused
// by a window manager. ctest runs these on Xvfb with openbox
// (dialog_keys_xvfb); elsewhere they skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/CalibrTC.h"
#include "app/GetSHTType.h"
#include "tests/app/form_fixture.h"
#include "tests/support/process_files.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_input.h"

using namespace rtl::literals;

namespace {

// Runs the program's events until done() holds, at most a few seconds.
bool RunUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Lets the events of the keys just sent be handled.
void Settle() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class ProgramDialogKeys : public apptest::FormFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
    if (!input.Available()) GTEST_SKIP() << input.Reason();
    model = std::make_unique<sim::RecorderModel>();
  }
  support::XInput input;
  support::Watchdog watchdog;
};

// With no mode checked (the port closed, so nothing was read), Down on a
// mode button checks the next one and runs its click: its markers go into
// both edits and the edits are disabled. Up comes back and does the same.
TEST_F(ProgramDialogKeys, AnArrowKeyChecksTheCalibrationModeItMovesTo) {
  Create();
  line->Close();
  clock.Advance(3000);
  bool active = false;
  bool noneCheckedAtFirst = false;
  app::TCalibrMode afterDown{}, afterUp{};
  rtl::AnsiString a1AfterDown, a0AfterDown, a1AfterUp;
  bool editsEnabledAfterDown = true;
  dialogs.OnModal([&](gui::TForm& f) {
    auto& d = dynamic_cast<app::TfrmCalibrTC&>(f);
    active = RunUntil([&] { return d.Active(); });
    noneCheckedAtFirst = !d.RadioButtonNoDS1820->Checked() && !d.RadioButtonDS1820->Checked() &&
                         !d.RadioButtonU->Checked() && !d.RadioButtonTCDebug->Checked() && !d.RadioButtonT->Checked();
    d.RadioButtonNoDS1820->SetFocus();
    Settle();
    input.Key("Down");
    RunUntil([&] { return d.RadioButtonDS1820->Checked(); });
    afterDown = d.CheckedMode();
    a1AfterDown = d.EditA1->Text();
    a0AfterDown = d.EditA0->Text();
    editsEnabledAfterDown = d.EditA1->Enabled() || d.EditA0->Enabled();
    input.Key("Up");
    RunUntil([&] { return d.RadioButtonNoDS1820->Checked(); });
    afterUp = d.CheckedMode();
    a1AfterUp = d.EditA1->Text();
    d.SetModalResult(gui::mrCancel);
  });
  form->ACalibrExecute(form->ACalibr);
  ASSERT_TRUE(active) << "the window manager did not activate the dialog";
  EXPECT_TRUE(noneCheckedAtFirst);
  EXPECT_EQ(afterDown, app::TCalibrMode::DS1820);
  EXPECT_EQ(a1AfterDown, "0xFFFFFFFF");
  EXPECT_EQ(a0AfterDown, "0xFFFFFFFF");
  EXPECT_FALSE(editsEnabledAfterDown);
  EXPECT_EQ(afterUp, app::TCalibrMode::NoDS1820);
  EXPECT_EQ(a1AfterUp, "0xEEEEEEEE");
}

// The sensor-kind question has no kind checked: Tab brings the focus to the
// first kind without choosing it, Down chooses the next one, which answers
// the question (its click closes the dialog).
TEST_F(ProgramDialogKeys, AnArrowKeyAnswersTheSensorKindQuestion) {
  Create();
  app::TGetSHT d(form.get());
  bool active = false, firstFocusedUnchecked = false;
  dialogs.OnModal([&](gui::TForm& f) {
    active = RunUntil([&] { return f.Active(); });
    input.Key("Tab");
    RunUntil([&] { return d.ActiveControl() == d.RadioButtonSHT15; });
    firstFocusedUnchecked = d.ActiveControl() == d.RadioButtonSHT15 && !d.RadioButtonSHT15->Checked();
    input.Key("Down");
    if (!RunUntil([&] { return d.ModalResult() != gui::mrNone; })) f.SetModalResult(gui::mrCancel);
  });
  const gui::TModalResult result = d.ShowModal();
  ASSERT_TRUE(active) << "the window manager did not activate the dialog";
  EXPECT_TRUE(firstFocusedUnchecked);
  EXPECT_EQ(result, gui::mrOk);
  EXPECT_EQ(d.Result(), 33);  // SHT21
  EXPECT_TRUE(d.RadioButtonSHT21->Checked());
}

// The main window with no dialog script: its message boxes are the
// toolkit's own, answered by the keys a user presses.
class MenuQuestionKeys : public ::testing::Test {
 protected:
  MenuQuestionKeys() : use_(clock_) {
    std::filesystem::create_directories(folder_ / "Data");
    rtl::SetProgramFileName(rtl::FromNativePath((folder_ / "zarnik").string()));
    gui::Application->Initialize();
    gui::Application->SetTitle(app::kApplicationTitle);
    app::Recorder() = app::TRecorderState{};
  }
  ~MenuQuestionKeys() override { form.reset(); }
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
    if (!input.Available()) GTEST_SKIP() << input.Reason();
    for (int day : {1, 2, 3}) {
      support::ProcessFileRecipe r;
      r.points = 20;
      r.start = {2013, 3, day, 9, 0, 0};
      support::WriteProcessFile((folder_ / "Data").string(), r);
    }
    app::TForm1Setup s;
    s.makePort = [this](comm::TThreadComm&) {
      return std::unique_ptr<app::TLinkPort>(std::make_unique<apptest::FakeLine>(clock_));
    };
    s.portNames = [] { return std::vector<std::string>{"COM1"}; };
    s.halt = [](int) {};
    form.reset(new app::TForm1(nullptr, s));
    form->Timer1->SetEnabled(false);
    form->SetBounds(40, 40, 800, 600);
    form->Show();
  }
  // The main menu's item that runs the action, "" path parts on the way.
  static gui::TMenuItem* ItemOf(gui::TMenuItem* parent, gui::TAction* action) {
    for (int i = 0; i < parent->Count(); ++i) {
      gui::TMenuItem* item = parent->Items(i);
      if (item->Action() == action) return item;
      if (gui::TMenuItem* found = ItemOf(item, action)) return found;
    }
    return nullptr;
  }
  std::size_t ArchiveFiles() {
    std::size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(folder_ / "Data")) n += e.path().extension() == ".bin";
    return n;
  }

  rtl::ManualClock clock_{1000000};
  rtl::ScopedClock use_;
  support::ScratchFolder scratch_{"zarnik-keys-"};
  std::filesystem::path folder_ = scratch_.Folder();
  std::unique_ptr<app::TForm1> form;
  support::XInput input;
  support::Watchdog watchdog{std::chrono::seconds(90)};
};

// A question opened from a menu and declined with Esc closes as "Нет" does:
// nothing is deleted, and the Enter the user presses next on the list opens
// the notes dialog (a box that Esc left open took that Enter as its answer).
TEST_F(MenuQuestionKeys, EscDeclinesAMenusQuestionAndTheNextEnterReachesTheList) {
  struct Case {
    const char* menu;
    gui::TAction* app::TForm1::*action;
  } cases[] = {
      {"Удаление процесса регистрации на компьютере", &app::TForm1::ADeleteProgProcess},
      {"Полное удаление процесса", &app::TForm1::ADeleteProcessTotal},
      {"Очистка архива на компьютере", &app::TForm1::AClearProgArch},
      {"Очистка архива в приборе", &app::TForm1::AClearGaugeArch},
  };
  ASSERT_TRUE(RunUntil([&] { return form->Active(); })) << "the window manager did not activate the window";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    gui::TMenuItem* item = ItemOf(form->Menu()->Items(), form.get()->*c.action);
    ASSERT_NE(item, nullptr) << "the main menu has no item for it";
    form->StringGridProcessList->SetRow(2);
    form->StringGridProcessList->SetFocus();
    Settle();
    // Inside the box's own loop: Esc as soon as the box is active, then
    // Enter a moment later, as a user types them.
    enum { WaitBox, WaitNotes, Done } stage = WaitBox;
    bool boxOpenAfterEsc = false;
    rtl::AnsiString notesTitle;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::function<void()> poll = [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (stage == WaitBox && qobject_cast<QMessageBox*>(modal) && modal->isActiveWindow()) {
        input.Key("Escape");
        Settle();
        boxOpenAfterEsc = QApplication::activeModalWidget() == modal;
        input.Key("Return");
        stage = WaitNotes;
      } else if (stage == WaitNotes && modal && !qobject_cast<QMessageBox*>(modal) && modal->isActiveWindow()) {
        notesTitle = rtl::FromNativePath(modal->windowTitle().toStdString());
        input.Key("Escape");
        stage = Done;
      }
      if (stage != Done && std::chrono::steady_clock::now() < deadline) QTimer::singleShot(10, poll);
    };
    QTimer::singleShot(0, poll);
    const std::size_t files = ArchiveFiles();
    item->Click();
    RunUntil([&] { return stage == Done; });
    Settle();
    if (QWidget* left = QApplication::activeModalWidget()) left->close();
    EXPECT_FALSE(boxOpenAfterEsc) << "Esc left the question open";
    EXPECT_EQ(notesTitle, "Примечания к текущему процессу"_cp) << "the Enter after Esc did not reach the list";
    EXPECT_EQ(ArchiveFiles(), files);
    stage = Done;
  }
}

}  // namespace
