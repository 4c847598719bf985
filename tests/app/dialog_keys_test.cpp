// The program's dialogs driven by the keyboard as a user drives them: keys
// sent through the X server (XTest) to the real window, framed and focused
// by a window manager. ctest runs these on Xvfb with openbox
// (dialog_keys_xvfb); elsewhere they skip.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "app/CalibrTC.h"
#include "app/GetSHTType.h"
#include "tests/app/form_fixture.h"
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

}  // namespace
