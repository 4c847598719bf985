// The report engine's own small windows on the real screen, framed by a
// window manager and driven by keys and clicks sent through the X server:
// the password window, the inheritance conflict window, the progress window
// and a dialog page's window. Measured from the frame the window manager
// draws (xwininfo, xprop). ctest runs these on Xvfb with openbox
// (report_dialogs_screen_xvfb); elsewhere they skip.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramStartup.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/text_fits.h"
#include "platform/rtl/streams.h"
#include "report/vuzClassReport.h"
#include "report/vuzDialogControl.h"
#include "report/vuzDialogPage.h"
#include "report/vuzInheritError.h"
#include "report/vuzPassw.h"
#include "report/vuzProgress.h"
#include "tests/app/form_fixture.h"
#include "tests/app/report_scripts_fixture.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_frame.h"
#include "tests/support/x_input.h"

using namespace rtl::literals;
using rtl::AnsiString;
using support::XFrame;

namespace {

bool RunUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string Describe(const XFrame& f) {
  std::ostringstream s;
  if (!f.Known) return "unknown (" + f.Error + ")";
  s << f.Left << "," << f.Top << " " << f.Width << "x" << f.Height << " edges " << f.LeftEdge << "," << f.TopEdge << ","
    << f.RightEdge << "," << f.BottomEdge;
  return s.str();
}

class ReportDialogsOnScreen : public apptest::FormFixture {
 public:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
    if (!input.Available()) GTEST_SKIP() << input.Reason();
    if (support::FindTool("xwininfo").empty() || support::FindTool("xprop").empty())
      GTEST_SKIP() << support::Missing("xwininfo and xprop", "x11-utils");
    Create();
    FirstTick();
    form->SetBounds(40, 30, 820, 620);
    gui::Application->SetMainForm(form.get());
    form->Show();
    support::WaitForFrame(*form->Handle());
    support::SettleEvents();
  }
  void TearDown() override { gui::Application->SetMainForm(nullptr); }
  ~ReportDialogsOnScreen() override { form.reset(); }

  // The window active and framed, its events settled.
  void Opened(gui::TForm& f, bool framed = true) {
    ASSERT_TRUE(RunUntil([&] { return f.Active(); })) << "the window manager did not activate it";
    if (framed) {
      ASSERT_TRUE(support::WaitForFrame(*f.Handle())) << "no window manager framed it";
    }
    support::SettleEvents();
  }
  // The window stands above the main window in the window manager's order.
  bool AboveMainWindow(gui::TForm& f) {
    const std::vector<unsigned long> order = input.Stacking();
    auto at = [&](unsigned long id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    const auto mine = at(f.Handle()->winId()), main = at(form->Handle()->winId());
    return mine < static_cast<long>(order.size()) && main < static_cast<long>(order.size()) && mine > main;
  }
  // A fixed-size window asked by the window manager to maximise and to go
  // full screen: its frame stays what it was each time.
  void StaysFixed(gui::TForm& f) {
    QWidget& w = *f.Handle();
    const XFrame before = support::MeasureFrame(w);
    ASSERT_TRUE(before.Known) << before.Error;
    struct Step {
      const char* what;
      const char* first;
      const char* second;
    };
    for (const Step s : {Step{"maximised", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
                         Step{"full screen", "_NET_WM_STATE_FULLSCREEN", nullptr}}) {
      input.RequestState(w.winId(), true, s.first, s.second);
      const XFrame asked =
          support::MeasureFrameWhen(w, [&](const XFrame& fr) { return Describe(fr) != Describe(before); });
      EXPECT_EQ(Describe(asked), Describe(before)) << "a fixed-size window went " << s.what;
      input.RequestState(w.winId(), false, s.first, s.second);
      support::MeasureFrameWhen(w, [&](const XFrame& fr) { return Describe(fr) == Describe(before); });
    }
  }
  // Centred on the screen's free area, within 3 pixels, and whole on it.
  void CentredOnScreen(gui::TForm& f) {
    QWidget& w = *f.Handle();
    const QRect area = w.screen()->availableGeometry();
    const XFrame opened = support::MeasureFrame(w);
    ASSERT_TRUE(opened.Known) << opened.Error;
    EXPECT_TRUE(area.contains(QRect(opened.Left, opened.Top, opened.Width, opened.Height))) << Describe(opened);
    EXPECT_LE(std::abs(2 * opened.Left + opened.Width - (2 * area.x() + area.width())), 6) << Describe(opened);
    EXPECT_LE(std::abs(2 * opened.Top + opened.Height - (2 * area.y() + area.height())), 6) << Describe(opened);
  }
  // Types text through the X server as a user whose layout has its characters.
  void Type(const std::u32string& text) {
    ASSERT_TRUE(input.TypeText(text, [] { support::SettleEvents(200); }));
    support::SettleEvents(200);
  }
  void PressAndRelease(std::initializer_list<unsigned long> chord) {
    for (unsigned long k : chord) input.KeyEvent(k, true);
    for (auto it = std::rbegin(chord); it != std::rend(chord); ++it) input.KeyEvent(*it, false);
    input.Flush();
  }

  app::TProgramStartup startup;
  support::XInput input;
  support::Watchdog watchdog{std::chrono::seconds(300)};
};

// ---- the password window

TEST_F(ReportDialogsOnScreen, ThePasswordWindowTakesTypedRussianAndAnswersItsKeys) {
  struct Case {
    const char* what;
    std::u32string typed;
    const char* key;
    bool ok;
    std::string password;
  };
  const Case cases[] = {
      {"typed and Enter", U"пароль", "Return", true, "пароль"_cp},
      {"typed and Esc", U"пароль", "Escape", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    report::TfrxPasswordForm d;
    dialogs.OnModal([&](gui::TForm& f) {
      Opened(f);
      EXPECT_EQ(f.ActiveControl(), d.PasswordE()) << "the first focus";
      CentredOnScreen(f);
      EXPECT_TRUE(AboveMainWindow(f));
      Type(c.typed);
      input.Key(c.key);
      RunUntil([&] { return f.ModalResult() != gui::mrNone; }, 2000);
      if (f.ModalResult() == gui::mrNone) f.SetModalResult(gui::mrAbort);
    });
    EXPECT_EQ(d.ShowModal(), c.ok);
    if (c.ok) {
      EXPECT_EQ(d.Password(), c.password);
    }
  }
}

TEST_F(ReportDialogsOnScreen, ThePasswordWindowKeepsItsSizeWhenAskedToMaximiseOrFillTheScreen) {
  report::TfrxPasswordForm d;
  dialogs.OnModal([&](gui::TForm& f) {
    Opened(f);
    StaysFixed(f);
    f.SetModalResult(gui::mrCancel);
  });
  d.ShowModal();
}

// A template with a password, loaded by a report as the program loads one:
// the window asks, the user types, and a wrong password is reported to the
// user in a message box. The box speaks Russian like the window that asked.
TEST_F(ReportDialogsOnScreen, AWrongTypedPasswordIsReportedInRussian) {
  report::TfrxReport source;
  source.ReportOptions()->Password = "секрет"_cp;
  rtl::TMemoryStream stream;
  source.SaveToStream(stream);
  for (const bool right : {true, false}) {
    dialogs.OnModal([&](gui::TForm& f) {
      Opened(f);
      Type(right ? U"секрет" : U"другой");
      input.Key("Return");
      RunUntil([&] { return f.ModalResult() != gui::mrNone; }, 2000);
      if (f.ModalResult() == gui::mrNone) f.SetModalResult(gui::mrCancel);
    });
    const std::size_t boxes = dialogs.MessageBoxes().size();
    stream.SetPosition(0);
    report::TfrxReport target;
    target.LoadFromStream(stream);
    EXPECT_EQ(target.ReportOptions()->PrevPassword, right ? std::string("секрет"_cp) : std::string());
    ASSERT_EQ(dialogs.MessageBoxes().size(), boxes + (right ? 0 : 1));
    if (right) continue;
    const AnsiString text = dialogs.MessageBoxes().back().Text;
    EXPECT_EQ(text.find("Invalid password"), AnsiString::npos) << rtl::AnsiToUtf8(text);
    EXPECT_NE(text.find("парол"_cp), AnsiString::npos) << rtl::AnsiToUtf8(text);
  }
}

// A character the 1251 password cannot hold is no character of it: typing
// "Ω" does not open a template whose password is "?".
TEST_F(ReportDialogsOnScreen, ACharacterOutside1251DoesNotPassForAQuestionMark) {
  report::TfrxReport source;
  source.ReportOptions()->Password = "?";
  rtl::TMemoryStream stream;
  source.SaveToStream(stream);
  dialogs.OnModal([&](gui::TForm& f) {
    Opened(f);
    Type(U"Ω");
    input.Key("Return");
    RunUntil([&] { return f.ModalResult() != gui::mrNone; }, 2000);
    if (f.ModalResult() == gui::mrNone) f.SetModalResult(gui::mrCancel);
  });
  stream.SetPosition(0);
  report::TfrxReport target;
  target.EngineOptions()->NewSilentMode = report::simSilent;
  target.LoadFromStream(stream);
  EXPECT_EQ(target.ReportOptions()->PrevPassword, "") << "Ω opened the template whose password is ?";
}

// ---- the inheritance conflict window

TEST_F(ReportDialogsOnScreen, TheConflictWindowAnswersItsKeysAndTheUsersChoice) {
  struct Case {
    const char* what;
    bool clickRename;
    const char* key;
    bool ok;
    bool deleteDuplicates;
  };
  const Case cases[] = {
      {"Enter", false, "Return", true, true},
      {"Esc", false, "Escape", false, true},
      {"rename clicked, Enter", true, "Return", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    report::TfrxInheritErrorForm d;
    dialogs.OnModal([&](gui::TForm& f) {
      Opened(f);
      std::printf("conflict window: the first focus is %s\n",
                  f.ActiveControl() ? f.ActiveControl()->ClassName().c_str() : "nothing");
      CentredOnScreen(f);
      EXPECT_TRUE(AboveMainWindow(f));
      if (c.clickRename) {
        QWidget* rb = d.RenameRB()->Handle();
        const QPoint at = rb->mapToGlobal(QPoint(8, rb->height() / 2));
        input.Click(at.x(), at.y());
        support::SettleEvents(200);
      }
      input.Key(c.key);
      RunUntil([&] { return f.ModalResult() != gui::mrNone; }, 2000);
      if (f.ModalResult() == gui::mrNone) f.SetModalResult(gui::mrAbort);
    });
    EXPECT_EQ(d.ShowModal(), c.ok);
    EXPECT_EQ(d.DeleteDuplicates(), c.deleteDuplicates);
  }
}

TEST_F(ReportDialogsOnScreen, TheConflictWindowKeepsItsSizeWhenAskedToMaximiseOrFillTheScreen) {
  report::TfrxInheritErrorForm d;
  dialogs.OnModal([&](gui::TForm& f) {
    Opened(f);
    StaysFixed(f);
    f.SetModalResult(gui::mrCancel);
  });
  d.ShowModal();
}

// ---- texts

// Every text of both windows whole in its widget, as shown on the screen.
TEST_F(ReportDialogsOnScreen, BothWindowsShowTheirRussianTextsWhole) {
  auto check = [&](const char* name, gui::TForm& f) {
    Opened(f);
    const std::vector<gui::TWidgetFit> widgets = gui::DescribeWindow(f);
    for (const gui::TFitProblem& p : gui::FindFitProblems(widgets))
      ADD_FAILURE() << name << ": " << gui::DescribeFitProblem(widgets, p);
    f.SetModalResult(gui::mrCancel);
  };
  {
    report::TfrxPasswordForm d;
    dialogs.OnModal([&](gui::TForm& f) { check("password", f); });
    d.ShowModal();
  }
  {
    report::TfrxInheritErrorForm d;
    dialogs.OnModal([&](gui::TForm& f) { check("conflict", f); });
    d.ShowModal();
  }
}

// ---- the progress window

TEST_F(ReportDialogsOnScreen, TheProgressWindowKeepsItsSizeWhenAskedToFillTheScreen) {
  report::TfrxProgress progress;
  progress.Execute(10, "Экспорт страниц"_cp, true, true);
  gui::TForm& f = *progress.Form();
  Opened(f, false);
  QWidget& w = *f.Handle();
  const XFrame before = support::MeasureFrame(w);
  ASSERT_TRUE(before.Known) << before.Error;
  EXPECT_EQ(before.Width, 271);
  EXPECT_EQ(before.Height, 101);
  input.RequestState(w.winId(), true, "_NET_WM_STATE_FULLSCREEN");
  const XFrame asked = support::MeasureFrameWhen(w, [&](const XFrame& fr) { return Describe(fr) != Describe(before); });
  EXPECT_EQ(Describe(asked), Describe(before)) << "the progress window went full screen";
  input.RequestState(w.winId(), false, "_NET_WM_STATE_FULLSCREEN");
}

// ---- a dialog page's window

class ReportDialogPageOnScreen : public ReportDialogsOnScreen {
 protected:
  report::TfrxDialogPage* NewPage(const char* name) {
    auto* page = new report::TfrxDialogPage(form->vuzReport1);
    page->SetName(name);
    return page;
  }
};

// A page stored maximised opens maximised (it opened at its normal size);
// restored it stands at its stored place and outer size (it stood 19 pixels
// higher and 2 x 6 pixels larger); full screen and back again from each
// state.
TEST_F(ReportDialogPageOnScreen, APagesWindowGoesThroughEachStateAndBack) {
  report::TfrxDialogPage* page = NewPage("States");
  page->SetPosition(report::poDesigned);
  page->SetLeft(140);
  page->SetTop(90);
  page->SetWidth(400);
  page->SetHeight(300);
  page->SetWindowState(report::wsMaximized);
  dialogs.OnModal([&](gui::TForm& f) {
    Opened(f);
    QWidget& w = *f.Handle();
    const QRect area = w.screen()->availableGeometry();
    auto fills = [&](const XFrame& fr) {
      return fr.Left == area.x() && fr.Top == area.y() && fr.Width == area.width() && fr.Height == area.height();
    };
    auto maximised = [&](const XFrame& fr) { return fills(fr) && fr.TopEdge > 0; };
    auto full = [&](const XFrame& fr) { return fills(fr) && fr.TopEdge == 0 && fr.LeftEdge == 0; };
    auto normal = [&](const XFrame& fr) {
      return fr.Left == 140 && fr.Top == 90 && fr.Width == 400 && fr.Height == 300 && fr.TopEdge > 0;
    };
    auto expect = [&](const char* step, const std::function<bool(const XFrame&)>& wanted) {
      const XFrame fr = support::MeasureFrameWhen(w, wanted);
      EXPECT_TRUE(wanted(fr)) << step << ": " << Describe(fr) << " on " << area.width() << "x" << area.height();
    };
    auto state = [&](bool add, const char* a, const char* b = nullptr) { input.RequestState(w.winId(), add, a, b); };
    const char* mv = "_NET_WM_STATE_MAXIMIZED_VERT";
    const char* mh = "_NET_WM_STATE_MAXIMIZED_HORZ";
    const char* fs = "_NET_WM_STATE_FULLSCREEN";
    expect("opened", maximised);
    state(false, mv, mh);
    expect("restored from maximised", normal);
    state(true, fs);
    expect("full screen from normal", full);
    state(false, fs);
    expect("normal from full screen", normal);
    state(true, mv, mh);
    expect("maximised from normal", maximised);
    state(true, fs);
    expect("full screen from maximised", full);
    state(false, fs);
    expect("maximised from full screen", maximised);
    state(false, mv, mh);
    expect("normal from maximised again", normal);
    f.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(page->ShowModal(), gui::mrOk);
}

// A new page is centred on the screen, and again each time it is shown (it
// opened 13 pixels too high, and 20 pixels higher on each later showing,
// not even active the second time); Esc and Enter do nothing on a page
// without buttons; the window manager's close (Alt+F4) closes it with
// Cancel.
TEST_F(ReportDialogPageOnScreen, ANewPageIsCentredEachTimeAndClosesByTheFrameOnly) {
  report::TfrxDialogPage* page = NewPage("Plain");
  page->SetWidth(400);
  page->SetHeight(300);
  page->SetCaption("Выбор периода"_cp);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    gui::TModalResult afterEsc = gui::mrNone, afterEnter = gui::mrNone;
    dialogs.OnModal([&](gui::TForm& f) {
      Opened(f);
      CentredOnScreen(f);
      EXPECT_TRUE(AboveMainWindow(f));
      EXPECT_EQ(f.Caption(), std::string("Выбор периода"_cp));
      input.Key("Escape");
      support::SettleEvents(300);
      afterEsc = f.ModalResult();
      input.Key("Return");
      support::SettleEvents(300);
      afterEnter = f.ModalResult();
      PressAndRelease({0xFFE9 /* Alt_L */, 0xFFC1 /* F4 */});
      RunUntil([&] { return f.ModalResult() != gui::mrNone; }, 2000);
      if (f.ModalResult() == gui::mrNone) f.SetModalResult(gui::mrAbort);
    });
    EXPECT_EQ(page->ShowModal(), gui::mrCancel);
    EXPECT_EQ(afterEsc, gui::mrNone);
    EXPECT_EQ(afterEnter, gui::mrNone);
  }
}

// A control of the kind a program adds: an edit in the page's window.
class EditWindow : public report::TfrxDialogControlWindow {
 public:
  EditWindow() : edit_(new gui::TEdit(nullptr)) {}
  gui::TEdit& Edit() { return *edit_; }
  void SetBounds(int l, int t, int w, int h) override { edit_->SetBounds(l, t, w, h); }
  // Shown once the test puts it in the page's window.
  void SetVisible(bool) override {}
  bool ShowsCaption() const override { return false; }
  AnsiString Caption() const override { return edit_->Text(); }
  void SetCaption(const AnsiString& t) override { edit_->SetText(t); }
  gfx::TColor Color() const override { return edit_->Color(); }
  void SetColor(gfx::TColor c) override { edit_->SetColor(c); }
  bool Enabled() const override { return edit_->Enabled(); }
  void SetEnabled(bool v) override { edit_->SetEnabled(v); }
  void SetHint(const AnsiString& t) override { edit_->SetHint(t); }
  void SetShowHint(bool v) override { edit_->SetShowHint(v); }
  bool IsWindowControl() const override { return true; }
  bool TabStop() const override { return edit_->TabStop(); }
  void SetTabStop(bool v) override { edit_->SetTabStop(v); }
  void SetFocus() override { edit_->SetFocus(); }
  void SetParentFont(bool) override {}
  void SetFont(const gfx::TFont&) override {}
  void SetParentControl(report::TfrxDialogControlWindow*) override {}
  void SetParentWindow(report::TfrxDialogWindow*) override {}
  void SetParentHidden() override {}
  void PaintTo(gfx::TCanvas&) override {}
  void Bind(Events) override {}

 private:
  std::unique_ptr<gui::TEdit> edit_;
};

class TfrxEditControl : public report::TfrxDialogControl {
 public:
  explicit TfrxEditControl(rtl::TComponent* owner) : TfrxDialogControl(owner) {
    auto window = std::make_unique<EditWindow>();
    edit = window.get();
    InitControl(std::move(window));
  }
  EditWindow* edit = nullptr;
};

// What the user types in a page's edit is what the report reads as the
// control's caption, and a caption set through the property is what the
// edit shows.
TEST_F(ReportDialogPageOnScreen, AnEditsTypedTextAndItsPropertyAgree) {
  report::TfrxDialogPage* page = NewPage("Ask");
  page->SetWidth(300);
  page->SetHeight(120);
  auto* control = new TfrxEditControl(page);
  control->SetParent(page);
  control->SetLeft(10);
  control->SetTop(10);
  control->SetWidth(200);
  control->SetHeight(22);
  AnsiString typed;
  std::u16string shownAfterProperty;
  dialogs.OnModal([&](gui::TForm& f) {
    // The edit lies in the page's window (the face only says so).
    control->edit->Edit().SetParent(&f);
    control->edit->Edit().SetVisible(true);
    Opened(f);
    control->SetFocus();
    support::SettleEvents(200);
    Type(U"Привет, мир №1");
    typed = control->Caption();
    control->SetCaption("Ответ € 5"_cp);
    support::SettleEvents(200);
    shownAfterProperty = control->edit->Edit().WideText();
    control->edit->Edit().SetParent(nullptr);
    f.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(page->ShowModal(), gui::mrOk);
  EXPECT_EQ(typed, std::string("Привет, мир №1"_cp));
  EXPECT_TRUE(shownAfterProperty == u"Ответ € 5");
}

// ---- a page's window made in a thread-safe run

class ReportDialogPageWindow : public apptest::ProgramReportScripts {};

// The page turns key preview and hints on for its window whether or not the
// window read its stored form: a thread-safe run skips only the stored form,
// so its page still sees the keys typed in its controls and shows hints.
TEST_F(ReportDialogPageWindow, AThreadSafeRunsPageWindowStillPreviewsKeysAndShowsHints) {
  report().EngineOptions()->EnableThreadSafe = true;
  auto* page = new report::TfrxDialogPage(&report());
  page->SetName("Fast");
  page->SetWidth(200);
  page->SetHeight(100);
  bool keyPreview = false, showHint = false;
  dialogs.OnModal([&](gui::TForm& f) {
    keyPreview = f.KeyPreview();
    showHint = f.ShowHint();
    f.SetModalResult(gui::mrOk);
  });
  EXPECT_EQ(page->ShowModal(), gui::mrOk);
  EXPECT_TRUE(keyPreview);
  EXPECT_TRUE(showHint);
}

}  // namespace
