// Every window of the program on the real screen, one row of a table each:
// how it opens, where its frame stands when it opens, which control has the
// focus, what Esc and Enter do, and, for a window the user may resize, that
// its controls stay whole at the least size the window manager lets the
// user drag it to, that its layout fills the maximised window, and that
// restoring brings the frame back where it was. A fixed-size window offers
// no resizing and stays as it is when asked to maximise. Measured from the
// frame the window manager draws (xwininfo, xprop), with the pointer, the
// keys and the window manager's requests sent through the X server. ctest
// runs this on Xvfb with openbox (windows_on_screen_xvfb); elsewhere it
// skips. A new window joins by adding its row.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cctype>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/About_gui.h"
#include "app/CalibrTC.h"
#include "app/GetSHTType.h"
#include "app/Job.h"
#include "app/NoteEdit.h"
#include "app/ProgramStartup.h"
#include "app/ShrinkBase.h"
#include "app/frmSelfTest.h"
#include "platform/chart/preview_dialog.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/forms.h"
#include "preview/vuzPreviewControl.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPrinter.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"
#include "report/vuzDsgnIntf.h"
#include "report/vuzProgress.h"
#include "tests/app/form_fixture.h"
#include "tests/preview/recording_printer.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_frame.h"
#include "tests/support/x_input.h"

using namespace rtl::literals;
using rtl::AnsiString;
using support::XFrame;

namespace {

class WindowsOnScreen;

// Where the frame stands when the window opens.
enum class Place {
  NotChecked,        // placed by another part of the program's tests
  AsStored,          // at the place the program gave it
  MainWindowCentre,  // centred over the main window's frame
  ScreenCentre,      // centred on the screen's free area
};

// Runs the measuring script while the window is open; the script leaves
// the window closed or closes it.
using Inside = std::function<void(gui::TForm&)>;

struct Row {
  const char* window;
  std::function<void(WindowsOnScreen&, const Inside&)> open;
  // The control that has the focus when the window opens; null: not asked.
  std::function<gui::TControl*(gui::TForm&)> focus;
  Place place;
  // What Esc and Enter pressed at the first focus close the window with;
  // mrNone: it stays open. Not asked where keysChecked is false.
  gui::TModalResult esc, enter;
  bool keysChecked;
  bool resizable;
  // The least size (without the frame) the user can drag a resizable
  // window to.
  int minWidth, minHeight;
  // No frame at all: the window manager draws nothing around it, and its
  // body drags it.
  bool borderless = false;
};

// Runs the program's events until done() holds, at most a few seconds.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

QRect GlobalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// The shown controls of the window that do not lie whole inside its client
// area, by name (or class and caption), with where they are.
void CollectCut(const gui::TControl& parent, const QRect& client, std::vector<std::string>& cut) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    const gui::TControl& c = *parent.Controls(i);
    if (!c.Showing() || !c.Handle()) continue;
    const QRect r = GlobalRect(*c.Handle());
    if (!client.contains(r)) {
      std::ostringstream s;
      s << (c.Name().empty() ? c.ClassName() + " \"" + rtl::AnsiToUtf8(c.Caption()) + "\"" : c.Name()) << " at "
        << r.x() - client.x() << "," << r.y() - client.y() << " " << r.width() << "x" << r.height();
      cut.push_back(s.str());
    }
    CollectCut(c, client, cut);
  }
}

std::string CutControls(gui::TForm& form) {
  std::vector<std::string> cut;
  CollectCut(form, GlobalRect(*form.ClientHandle()), cut);
  std::string all;
  for (const std::string& c : cut) all += (all.empty() ? "" : "; ") + c;
  return all;
}

// How far the window's layout falls short of its client area's right and
// bottom edges: the room no control of the window reaches.
QSize UnusedRoom(gui::TForm& form) {
  const QRect client = GlobalRect(*form.ClientHandle());
  QRect used;
  for (int i = 0; i < form.ControlCount(); ++i) {
    const gui::TControl& c = *form.Controls(i);
    if (c.Showing() && c.Handle()) used |= GlobalRect(*c.Handle());
  }
  return {client.right() - used.right(), client.bottom() - used.bottom()};
}

std::string Describe(const gui::TControl* c) {
  if (!c) return "nothing";
  if (!c->Name().empty()) return c->Name();
  return c->ClassName() + " \"" + rtl::AnsiToUtf8(c->Caption()) + "\"";
}

std::string Describe(const XFrame& f) {
  std::ostringstream s;
  if (!f.Known) return "unknown (" + f.Error + ")";
  s << f.Left << "," << f.Top << " " << f.Width << "x" << f.Height;
  return s.str();
}

class WindowsOnScreen : public apptest::FormFixture {
 public:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
    if (!input.Available()) GTEST_SKIP() << input.Reason();
    if (support::FindTool("xwininfo").empty() || support::FindTool("xprop").empty())
      GTEST_SKIP() << support::Missing("xwininfo and xprop", "x11-utils");
    // A printer that only records, and a chart print that only answers.
    preview::vuzResetPrinters();
    preview::vuzPrinters().AddPrinter(std::make_unique<preview_test::RecordingPrinter>());
    preview::vuzPrinters().SetPrinterIndex(0);
    chart::SetChartPrintSink([](const std::string&) { return true; });
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
    Create();
    FirstTick();
    // Off the screen's centre, so a window centred on it and one centred
    // on the main window stand apart.
    form->SetBounds(40, 30, 820, 620);
    gui::Application->SetMainForm(form.get());
    form->Show();
    form->FormResize(form.get());
    form->StringGridProcessList->SetRow(1);
    form->ShowProcess();
    support::WaitForFrame(*form->Handle());
    support::SettleEvents();
  }
  void TearDown() override {
    gui::Application->SetMainForm(nullptr);
    chart::SetChartPrintSink(nullptr);
    preview::vuzResetPrinters();
  }
  ~WindowsOnScreen() override { form.reset(); }  // before the start-up goes

  // Shows a dialog made for one use modally, the script running inside.
  template <class Dialog>
  void ShowDialog(Dialog& d, const Inside& inside) {
    dialogs.OnModal(inside);
    d.ShowModal();
  }

  // "Печать отчета": the preview of the selected process, built, then the
  // script; closed afterwards if the script left it open.
  void WithPreview(const std::function<void(preview::TfrxPreviewForm&, gui::TForm&)>& inside) {
    dialogs.OnModal([&](gui::TForm& window) {
      preview::TfrxPreviewForm* p = preview::vuzPreviewFormOf(&window);
      ASSERT_NE(p, nullptr) << "the modal window is the preview";
      preview::TfrxPreview& control = preview::vuzPreviewFormControl(*p);
      RunUntil([&] { return !control.Building() && control.PageCount() > 0; }, 60000);
      inside(*p, window);
      if (window.Modal() && window.ModalResult() == gui::mrNone) window.SetModalResult(gui::mrCancel);
    });
    form->APrintReport->Execute();
  }
  // A dialog the preview opens, the preview's own window behind it.
  void FromPreview(const std::function<void(preview::TfrxPreview&)>& open, const Inside& inside) {
    WithPreview([&](preview::TfrxPreviewForm& p, gui::TForm&) {
      dialogs.OnModal(inside);
      open(preview::vuzPreviewFormControl(p));
    });
  }
  // The export dialog of the main window's filter of that class.
  void ExportDialog(const char* filterClass, const Inside& inside) {
    FromPreview(
        [&](preview::TfrxPreview& control) {
          report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
          for (int i = 0; i < filters.Count(); ++i) {
            report::TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
            if (filter->ClassName() != filterClass) continue;
            filter->ShowDialog = true;
            control.Export(filter);
            return;
          }
          ADD_FAILURE() << "no export filter " << filterClass;
        },
        inside);
  }

  // The first measurement: place, focus, and the sizes the user can give it.
  void Measure(const Row& row, gui::TForm& f) {
    QWidget& w = *f.Handle();
    ASSERT_TRUE(RunUntil([&] { return f.Active(); })) << "the window manager did not activate it";
    if (!row.borderless) {
      ASSERT_TRUE(support::WaitForFrame(w)) << "no window manager framed it";
    }
    support::SettleEvents();
    const QRect area = w.screen()->availableGeometry();
    const XFrame opened = support::MeasureFrame(w);
    ASSERT_TRUE(opened.Known) << opened.Error;
    if (row.borderless) {
      EXPECT_EQ(opened.LeftEdge + opened.TopEdge + opened.RightEdge + opened.BottomEdge, 0) << "framed";
      EXPECT_EQ(opened.Width, f.ClientWidth());
      EXPECT_EQ(opened.Height, f.ClientHeight());
    }
    // Whole on the screen, where it belongs.
    EXPECT_TRUE(area.contains(QRect(opened.Left, opened.Top, opened.Width, opened.Height)))
        << "opened at " << Describe(opened);
    // Within 3 pixels: a window is centred before it has a frame, with the
    // main window's frame widths, and a dialog's frame has no resizing
    // handle at its foot (2 pixels higher than centred under openbox). A
    // borderless window gets no frame: within the rounding of a halved odd
    // pixel.
    const int slack = row.borderless ? 1 : 6;
    auto centredOn = [&](int left, int top, int width, int height) {
      EXPECT_LE(std::abs(2 * opened.Left + opened.Width - (2 * left + width)), slack)
          << "opened at " << Describe(opened) << ", not centred across " << left << "+" << width;
      EXPECT_LE(std::abs(2 * opened.Top + opened.Height - (2 * top + height)), slack)
          << "opened at " << Describe(opened) << ", not centred down " << top << "+" << height;
    };
    if (row.place == Place::ScreenCentre) centredOn(area.x(), area.y(), area.width(), area.height());
    if (row.place == Place::MainWindowCentre) {
      const XFrame main = support::MeasureFrame(*form->Handle());
      centredOn(main.Left, main.Top, main.Width, main.Height);
    }
    if (row.place == Place::AsStored) {
      EXPECT_EQ(opened.Left, f.Left());
      EXPECT_EQ(opened.Top, f.Top());
    }
    if (row.focus) {
      EXPECT_EQ(Describe(f.ActiveControl()), Describe(row.focus(f))) << "the first focus";
    } else {
      std::printf("%s: the first focus is %s\n", row.window, Describe(f.ActiveControl()).c_str());
    }
    EXPECT_EQ(CutControls(f), "") << "cut when opened";

    const std::string actions = support::AllowedActions(w);
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE") != std::string::npos, row.resizable) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE_HORZ") != std::string::npos, row.resizable) << actions;

    // The user drags the frame's lower right corner up to its upper left.
    const int x = opened.Right() - 2, y = opened.Bottom() - 2;
    input.MoveTo(x, y);
    support::SettleEvents(100);
    input.Press(1);
    for (int step = 1; step <= 10; ++step) {
      input.MoveTo(x - (x - opened.Left) * step / 10, y - (y - opened.Top) * step / 10);
      support::SettleEvents(60);
    }
    input.Release(1);
    const XFrame shrunk = support::MeasureFrameWhen(
        w, [&](const XFrame& fr) { return !row.resizable || fr.Width != opened.Width || fr.Height != opened.Height; });
    if (row.borderless) {
      // The corner is body too: the drag moves the window whole.
      EXPECT_EQ(shrunk.Width, opened.Width) << "a borderless window was resized to " << Describe(shrunk);
      EXPECT_EQ(shrunk.Height, opened.Height) << "a borderless window was resized to " << Describe(shrunk);
    } else if (!row.resizable) {
      EXPECT_EQ(Describe(shrunk), Describe(opened)) << "a fixed-size window was resized";
    } else {
      EXPECT_GE(f.Width(), row.minWidth) << "dragged to " << Describe(shrunk);
      EXPECT_GE(f.Height(), row.minHeight) << "dragged to " << Describe(shrunk);
      EXPECT_EQ(CutControls(f), "") << "cut at the least size, " << f.ClientWidth() << "x" << f.ClientHeight();
    }

    // Maximised by the window manager, as the frame's button does.
    const XFrame before = support::MeasureFrame(w);
    input.RequestState(w.winId(), true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    const XFrame maximised =
        support::MeasureFrameWhen(w, [&](const XFrame& fr) { return !row.resizable || fr.Width == area.width(); });
    if (!row.resizable) {
      EXPECT_EQ(Describe(maximised), Describe(before)) << "a fixed-size window was maximised";
    } else {
      EXPECT_EQ(maximised.Width, area.width()) << Describe(maximised);
      EXPECT_EQ(maximised.Height, area.height()) << Describe(maximised);
      EXPECT_EQ(CutControls(f), "") << "cut when maximised";
      // The layout follows the window: something reaches its far edges.
      const QSize unused = UnusedRoom(f);
      EXPECT_LE(unused.width(), 16) << "the layout leaves room at the right when maximised";
      EXPECT_LE(unused.height(), 16) << "the layout leaves room at the bottom when maximised";
      // Restored: back where it was before, at the size it had.
      if (row.place == Place::NotChecked) return;
      input.RequestState(w.winId(), false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
      const XFrame restored = support::MeasureFrameWhen(w, [&](const XFrame& fr) {
        return fr.Width == before.Width && fr.Height == before.Height && fr.Left == before.Left && fr.Top == before.Top;
      });
      EXPECT_EQ(Describe(restored), Describe(before)) << "restored from maximised";
      EXPECT_EQ(CutControls(f), "") << "cut when restored";
    }
  }

  // A key pressed at the first focus: what the window closes with.
  gui::TModalResult PressKey(gui::TForm& f, const char* key) {
    if (!RunUntil([&] { return f.Active(); })) {
      ADD_FAILURE() << "the window manager did not activate it";
      return gui::mrNone;
    }
    support::WaitForFrame(*f.Handle());
    support::SettleEvents();
    input.Key(key);
    RunUntil([&] { return f.ModalResult() != gui::mrNone || !f.Visible(); }, 1500);
    const gui::TModalResult result = f.ModalResult();
    if (f.Modal() && result == gui::mrNone) f.SetModalResult(gui::mrCancel);
    return result;
  }

  // As the program starts: the engines' windows and handlers.
  app::TProgramStartup startup;
  support::XInput input;
  support::Watchdog watchdog{std::chrono::seconds(540)};
};

gui::TControl* Named(gui::TForm& f, const char* name) { return dynamic_cast<gui::TControl*>(f.FindComponent(name)); }

// A dialog of the program made for one use, shown modally.
template <class Dialog, class... Args>
std::function<void(WindowsOnScreen&, const Inside&)> OneUse(Args... args) {
  return [=](WindowsOnScreen& t, const Inside& inside) {
    Dialog d(t.form.get(), args...);
    t.ShowDialog(d, inside);
  };
}
// A dialog that talks to the recorder as it opens: after the spacing the
// link keeps between requests, on a port that answers nothing.
template <class Dialog>
std::function<void(WindowsOnScreen&, const Inside&)> OnClosedPort() {
  return [](WindowsOnScreen& t, const Inside& inside) {
    t.line->Close();
    t.clock.Advance(3000);
    Dialog d(t.form.get(), *t.form);
    t.ShowDialog(d, inside);
  };
}
template <class Dialog, class Control>
std::function<gui::TControl*(gui::TForm&)> Member(Control* Dialog::*member) {
  return [member](gui::TForm& f) -> gui::TControl* { return dynamic_cast<Dialog&>(f).*member; };
}
std::function<gui::TControl*(gui::TForm&)> NamedControl(const char* name) {
  return [name](gui::TForm& f) { return Named(f, name); };
}
std::function<void(WindowsOnScreen&, const Inside&)> Export(const char* filterClass) {
  return [filterClass](WindowsOnScreen& t, const Inside& inside) { t.ExportDialog(filterClass, inside); };
}

app::TRecordingJob jobOfTheRows{0, 1441, 1};
float shrinkBaseOfTheRows = 150000;

const Row kRows[] = {
    // window, open, first focus, place, Esc, Enter, keys asked, resizable, least client size
    {"the main window", [](WindowsOnScreen& t, const Inside& inside) { inside(*t.form); },
     Member<app::TForm1>(&app::TForm1::StringGridProcessList), Place::AsStored, gui::mrNone, gui::mrNone, false, true,
     360, 440},
    {"the chart's print preview",
     [](WindowsOnScreen& t, const Inside& inside) {
       t.dialogs.OnModal(inside);
       t.form->APrintGraph->Execute();
     },
     nullptr, Place::ScreenCentre, gui::mrCancel, gui::mrNone, true, true, 390, 230},
    {"the humidity sensor's kind", OneUse<app::TGetSHT>(), Member<app::TGetSHT>(&app::TGetSHT::Memo1),
     Place::MainWindowCentre, gui::mrCancel, gui::mrOk, true, false, 0, 0},
    {"the recording job", OneUse<app::TfrmJob>(std::ref(jobOfTheRows), 3),
     Member<app::TfrmJob>(&app::TfrmJob::EditDuration), Place::MainWindowCentre, gui::mrCancel, gui::mrOk, true, false,
     0, 0},
    {"the calibration", OnClosedPort<app::TfrmCalibrTC>(), Member<app::TfrmCalibrTC>(&app::TfrmCalibrTC::EditA0),
     Place::MainWindowCentre, gui::mrCancel, gui::mrNone, true, false, 0, 0},
    {"the diagnostics", OnClosedPort<app::TfrmTest>(), Member<app::TfrmTest>(&app::TfrmTest::ButtonMeas),
     Place::MainWindowCentre, gui::mrCancel, gui::mrNone, true, false, 0, 0},
    {"the notes",
     [](WindowsOnScreen& t, const Inside& inside) {
       app::TfrmNoteEdit d(t.form.get(), *t.form);
       t.ShowDialog(d, inside);
     },
     Member<app::TfrmNoteEdit>(&app::TfrmNoteEdit::EditNote1), Place::MainWindowCentre, gui::mrCancel, gui::mrOk, true,
     false, 0, 0},
    {"the shrink base", OneUse<app::TfrmShrinkBase>(std::ref(shrinkBaseOfTheRows)),
     Member<app::TfrmShrinkBase>(&app::TfrmShrinkBase::EditShrinkBase), Place::MainWindowCentre, gui::mrCancel,
     gui::mrOk, true, false, 0, 0},
    {"the program information", OneUse<app::TAboutBox>(), Member<app::TAboutBox>(&app::TAboutBox::OKButton),
     Place::MainWindowCentre, gui::mrCancel, gui::mrOk, true, false, 0, 0},
    // The preview's place when it opens, is restored or leaves full screen
    // is ThePreviewsFrameFollowsEachWindowState's.
    {"the report preview",
     [](WindowsOnScreen& t, const Inside& inside) {
       t.WithPreview([&](preview::TfrxPreviewForm&, gui::TForm& window) { inside(window); });
     },
     nullptr, Place::NotChecked, gui::mrCancel, gui::mrNone, true, true, 300, 200},
    {"the print dialog",
     [](WindowsOnScreen& t, const Inside& inside) {
       t.FromPreview([](preview::TfrxPreview& p) { p.Print(); }, inside);
     },
     NamedControl("PrintersCB"), Place::ScreenCentre, gui::mrCancel, gui::mrOk, true, false, 0, 0},
    {"the page settings",
     [](WindowsOnScreen& t, const Inside& inside) {
       t.FromPreview([](preview::TfrxPreview& p) { p.PageSetupDlg(); }, inside);
     },
     NamedControl("SizeCB"), Place::ScreenCentre, gui::mrCancel, gui::mrOk, true, false, 0, 0},
    {"the search",
     [](WindowsOnScreen& t, const Inside& inside) { t.FromPreview([](preview::TfrxPreview& p) { p.Find(); }, inside); },
     NamedControl("TextE"), Place::ScreenCentre, gui::mrCancel, gui::mrOk, true, false, 0, 0},
    {"the PDF export", Export("TfrxPDFExport"), nullptr, Place::ScreenCentre, gui::mrCancel, gui::mrOk, true, false, 0,
     0},
    {"the HTML export", Export("TfrxHTMLExport"), NamedControl("AllRB"), Place::ScreenCentre, gui::mrCancel, gui::mrOk,
     true, false, 0, 0},
    {"the RTF export", Export("TfrxRTFExport"), NamedControl("AllRB"), Place::ScreenCentre, gui::mrCancel, gui::mrOk,
     true, false, 0, 0},
    {"the ODS export", Export("TfrxODSExport"), NamedControl("AllRB"), Place::ScreenCentre, gui::mrCancel, gui::mrOk,
     true, false, 0, 0},
    {"the ODT export", Export("TfrxODTExport"), NamedControl("AllRB"), Place::ScreenCentre, gui::mrCancel, gui::mrOk,
     true, false, 0, 0},
    {"the text export", Export("TfrxTXTExport"), NamedControl("E_ScaleX"), Place::ScreenCentre, gui::mrCancel,
     gui::mrOk, true, false, 0, 0},
    {"the workbook export", Export("TfrxBIFFExport"), nullptr, Place::ScreenCentre, gui::mrCancel, gui::mrOk, true,
     false, 0, 0},
    {"the export by automation", Export("TfrxXLSExport"), NamedControl("AllRB"), Place::ScreenCentre, gui::mrCancel,
     gui::mrOk, true, false, 0, 0},
    // As an export from the preview shows it, over the main window.
    {"the progress window",
     [](WindowsOnScreen&, const Inside& inside) {
       report::TfrxProgress progress;
       progress.Execute(10, "Экспорт страниц"_cp, true, true);
       inside(*progress.Form());
     },
     nullptr, Place::ScreenCentre, gui::mrCancel, gui::mrCancel, true, false, 0, 0, true},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.window; }

std::string RowName(const testing::TestParamInfo<Row>& info) {
  std::string name;
  for (char c : std::string(info.param.window))
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

class EachWindow : public WindowsOnScreen, public testing::WithParamInterface<Row> {};

TEST_P(EachWindow, KeepsItsPlaceLayoutAndKeys) {
  const Row& row = GetParam();
  SCOPED_TRACE(row.window);
  bool shown = false;
  row.open(*this, [&](gui::TForm& f) {
    shown = true;
    Measure(row, f);
    if (f.Modal() && f.ModalResult() == gui::mrNone) f.SetModalResult(gui::mrCancel);
  });
  ASSERT_TRUE(shown) << "the window did not open";
  if (!row.keysChecked) return;
  gui::TModalResult esc = gui::mrNone, enter = gui::mrNone;
  row.open(*this, [&](gui::TForm& f) { esc = PressKey(f, "Escape"); });
  row.open(*this, [&](gui::TForm& f) { enter = PressKey(f, "Return"); });
  EXPECT_EQ(esc, row.esc) << "Esc";
  EXPECT_EQ(enter, row.enter) << "Enter";
}

INSTANTIATE_TEST_SUITE_P(Rows, EachWindow, testing::ValuesIn(kRows), RowName);

// The report preview, which the program opens maximised, through normal,
// maximised and full screen, each entered from each of the others by F11,
// the full-screen button and the frame's maximise and restore (the window
// manager's requests): after each step the frame the window manager drew is
// measured. Maximised fills the screen's free area with a frame; full
// screen fills it without one, the toolbar and the status bar hidden;
// normal is the stored client area of 803 x 584, its frame centred on the
// screen, and the same frame after every round trip.
TEST_F(WindowsOnScreen, ThePreviewsFrameFollowsEachWindowState) {
  WithPreview([&](preview::TfrxPreviewForm& p, gui::TForm& window) {
    QWidget& w = *window.Handle();
    ASSERT_TRUE(RunUntil([&] { return window.Active(); })) << "the window manager did not activate it";
    ASSERT_TRUE(support::WaitForFrame(w)) << "no window manager framed it";
    const QRect area = w.screen()->availableGeometry();
    auto fills = [&](const XFrame& f) {
      return f.Left == area.x() && f.Top == area.y() && f.Width == area.width() && f.Height == area.height();
    };
    auto maximised = [&](const XFrame& f) { return fills(f) && f.TopEdge > 0; };
    auto fullScreen = [&](const XFrame& f) {
      return fills(f) && f.LeftEdge == 0 && f.TopEdge == 0 && f.RightEdge == 0 && f.BottomEdge == 0;
    };
    // Within 3 pixels of the centre, as the rows measure it.
    auto normal = [&](const XFrame& f) {
      return f.Width - f.LeftEdge - f.RightEdge == 803 && f.Height - f.TopEdge - f.BottomEdge == 584 && f.TopEdge > 0 &&
             std::abs(2 * f.Left + f.Width - (2 * area.x() + area.width())) <= 6 &&
             std::abs(2 * f.Top + f.Height - (2 * area.y() + area.height())) <= 6;
    };
    auto bars = [&] {
      int shown = 0;
      for (int i = 0; i < window.ControlCount(); ++i) {
        gui::TControl* c = window.Controls(i);
        if ((dynamic_cast<gui::TToolBar*>(c) || dynamic_cast<gui::TStatusBar*>(c)) && c->Showing()) ++shown;
      }
      return shown;
    };
    auto expect = [&](const char* step, const std::function<bool(const XFrame&)>& wanted, bool full) {
      SCOPED_TRACE(step);
      const XFrame f = support::MeasureFrameWhen(w, wanted);
      EXPECT_TRUE(wanted(f)) << "frame " << Describe(f) << ", edges " << f.LeftEdge << "," << f.TopEdge << ","
                             << f.RightEdge << "," << f.BottomEdge << " on " << area.width() << "x" << area.height();
      EXPECT_EQ(preview::vuzPreviewFormFullScreen(p), full);
      EXPECT_EQ(bars(), full ? 0 : 2) << "the toolbar and the status bar shown";
      EXPECT_EQ(CutControls(window), "");
      return f;
    };
    auto pressF11 = [&] {
      RunUntil([&] { return window.Active(); }, 1000);
      input.Key("F11");
    };
    auto pressButton = [&] {
      gui::TControl* button = Named(window, "FullScreenBtn");
      ASSERT_NE(button, nullptr);
      // The toolbar laid out again after the window's last change.
      RunUntil([&] { return button->Showing() && window.Active(); }, 1000);
      support::SettleEvents();
      const QPoint at = button->Handle()->mapToGlobal(QPoint(button->Width() / 2, button->Height() / 2));
      input.Click(at.x(), at.y());
    };
    auto frameButton = [&](bool maximise) {
      input.RequestState(w.winId(), maximise, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    };

    expect("opened", maximised, false);
    frameButton(false);
    const XFrame first = expect("restored from maximised", normal, false);
    auto asFirst = [&](const XFrame& f) { return normal(f) && Describe(f) == Describe(first); };
    frameButton(true);
    expect("maximised from normal", maximised, false);
    pressF11();
    expect("F11 from maximised", fullScreen, true);
    pressF11();
    expect("F11 back to maximised", maximised, false);
    pressButton();
    expect("the button from maximised", fullScreen, true);
    pressF11();
    expect("F11 back to maximised again", maximised, false);
    frameButton(false);
    expect("restored after full screen", asFirst, false);
    pressButton();
    expect("the button from normal", fullScreen, true);
    pressF11();
    expect("F11 back to normal", asFirst, false);
    frameButton(true);
    expect("maximised again", maximised, false);
    frameButton(false);
    expect("restored again", asFirst, false);
  });
}

}  // namespace
