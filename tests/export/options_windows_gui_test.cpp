// The export filters' options windows as the program installs them, with
// real message boxes: a value refused on OK is said above the window, which
// stays up (shown by the toolkit, mapped on the X server, under the message
// in the window manager's stacking), and the focus comes back to the field
// to correct; on Xvfb with openbox (options_windows_xvfb) the keys go
// through the X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "export/biff/vuzExportBIFF.h"
#include "export/biff/vuzExportBIFF_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzExportImage_gui.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/pdf/vuzExportPDF_gui.h"
#include "export/text/vuzExportTXT.h"
#include "export/text/vuzExportTXT_gui.h"
#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/strings.h"
#include "report/res/vuzRes.h"
#include "tests/support/external_tools.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_input.h"

namespace export_test {

namespace {

using namespace rtl::literals;
using rtl::AnsiString;

template <class T>
T& Find(gui::TForm& form, const char* name) {
  auto* c = dynamic_cast<T*>(form.FindComponent(name));
  if (!c) throw std::runtime_error(std::string("no control ") + name);
  return *c;
}

gui::TForm* ShownForm(const char* name) {
  for (int i = 0; i < gui::Screen->FormCount(); ++i)
    if (gui::TForm* f = gui::Screen->Forms(i); f->Name() == name && f->Visible()) return f;
  return nullptr;
}

bool OnX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The X server's map state of a window ("IsViewable", "IsUnMapped"), as
// xwininfo reads it; empty off X or without the tool.
std::string MapState(QWidget& window) {
  const std::string xwininfo = support::FindTool("xwininfo");
  if (!OnX() || xwininfo.empty()) return {};
  const std::string info =
      support::CommandOutput(xwininfo + " -id " + std::to_string(window.winId()), std::chrono::seconds(10));
  const auto at = info.find("Map State: ");
  if (at == std::string::npos) return "?";
  return info.substr(at + 11, info.find('\n', at) - at - 11);
}

// What was seen while the refusal showed and after it was answered.
struct Seen {
  bool shownWhileAsked = false;  // the options window, by the toolkit
  std::string mapWhileAsked;     // and by the X server
  bool askedAbove = false;       // the message over the window
  AnsiString message;
  bool shownAfter = false, focusAfter = false;
  std::string focusedInstead;
};

// Shows filter's options window (the handler the GUI start-up installed),
// lets fill put a refused value in and give the focus to the field where
// Enter is pressed, then watches the message box that follows, answers it
// with Enter and looks where the focus went; the window is then cancelled.
// A message box is taken to be the refusal's when it is the active modal
// window.
Seen RefuseAndAnswer(report::TfrxCustomExportFilter& filter, const char* window,
                     const std::function<void(gui::TForm&)>& fill, const char* field, support::XInput* x) {
  Seen seen;
  int step = 0;
  int quietTicks = 0;
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    gui::TForm* form = ShownForm(window);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    switch (step) {
      case 0: {  // the window is up: the refused value in, Enter in its field
        if (!form || (x && !form->Active())) return;
        step = 1;
        fill(*form);
        auto& edit = Find<gui::TEdit>(*form, field);
        for (gui::TControl* c = &edit; c; c = c->Parent())
          if (auto* page = dynamic_cast<gui::TTabSheet*>(c); page && page->PageControl())
            page->PageControl()->SetActivePage(page);
        edit.SetFocus();
        gui::Application->ProcessMessages();
        if (x) {
          x->Key("Return");
        } else {
          gui::simulate::PressKey(edit, gui::VK_RETURN);
        }
        return;
      }
      case 1: {  // the message is up (and has the keys)
        if (!box || !box->isVisible() || (x && !box->isActiveWindow())) return;
        step = 2;
        seen.message = rtl::Utf8ToAnsi(box->text().toStdString());
        gui::TForm* options = nullptr;
        for (int i = 0; i < gui::Screen->FormCount(); ++i)
          if (gui::Screen->Forms(i)->Name() == window) options = gui::Screen->Forms(i);
        if (options) {
          QWidget& w = *options->Handle()->window();
          seen.shownWhileAsked = options->Visible() && w.isVisible();
          seen.mapWhileAsked = MapState(w);
          // Above it in the window manager's stacking (without one, the
          // message is the modal window in front).
          if (x) {
            const std::vector<unsigned long> order = x->Stacking();
            const auto mine = std::find(order.begin(), order.end(), static_cast<unsigned long>(w.winId()));
            const auto its = std::find(order.begin(), order.end(), static_cast<unsigned long>(box->winId()));
            seen.askedAbove = mine != order.end() && its != order.end() && its > mine;
          } else {
            seen.askedAbove = true;
          }
        }
        if (x) {
          x->Key("Return");
        } else {
          QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
          QCoreApplication::sendEvent(box, &enter);
        }
        return;
      }
      case 2: {  // answered: the window is back to the user
        if (box || !form) return;
        if (++quietTicks < 10) return;
        step = 3;
        seen.shownAfter = form->Visible();
        auto& edit = Find<gui::TEdit>(*form, field);
        seen.focusAfter = edit.Focused();
        if (!seen.focusAfter)
          for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<gui::TControl*>(form->Components(i)); c && c->Focused())
              seen.focusedInstead = c->Name();
        form->SetModalResult(gui::mrCancel);
        return;
      }
      default:
        // Shown again after the refusal (as the window once was): cancel it.
        if (form) form->SetModalResult(gui::mrCancel);
    }
  });
  tick.start();
  EXPECT_EQ(filter.ShowModal(), gui::mrCancel);
  tick.stop();
  EXPECT_EQ(step, 3) << "the refusal was not seen through";
  return seen;
}

class OptionsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::Application->Initialize();
    report::vuzLoadExportResources();
    report::vuzExportImageGuiStartup();
    report::vuzExportTXTGuiStartup();
    report::vuzExportBIFFGuiStartup();
    report::vuzExportPDFGuiStartup();
  }
  void TearDown() override {
    report::TfrxCustomImageExport::SetDialogHandler(nullptr);
    report::TfrxTXTExport::SetDialogHandler(nullptr);
    report::TfrxTXTExport::SetPrinterDialogHandler(nullptr);
    report::TfrxBIFFExport::SetDialogHandler(nullptr);
    report::TfrxPDFExport::SetDialogHandler(nullptr);
  }
  support::Watchdog watchdog{std::chrono::seconds(90)};
};

}  // namespace

// A refused value in each options window that judges its values: the
// picture export's resolution (the reviewers' case: "abc" and Enter), the
// text export's scale, the workbook's password confirmation and the PDF
// window's JPEG quality. The window was withdrawn while the message showed
// (X map state IsUnMapped) and came back only after it was answered, with
// the focus on its first control.
TEST_F(OptionsWindows, ARefusedValueKeepsTheWindowUpUnderItsMessage) {
  // Where nobody can answer (offscreen) the program opens no options window
  // at all and keeps the filter's settings; the windows are measured on an X
  // server of their own (options_windows_xvfb).
  if (!gui::UserCanAnswer()) GTEST_SKIP() << "no one can answer a window here: measured on Xvfb";
  support::XInput input;
  support::XInput* x = OnX() && input.Available() ? &input : nullptr;
  report::TfrxPNGExport png(nullptr);
  report::TfrxTXTExport txt(nullptr);
  report::TfrxBIFFExport biff(nullptr);
  report::TfrxPDFExport pdf(nullptr);
  struct Case {
    report::TfrxCustomExportFilter* filter;
    const char* window;
    std::function<void(gui::TForm&)> fill;
    const char* field;
    AnsiString message;
  } cases[] = {
      {&png, "TfrxIMGExportDialog", [](gui::TForm& f) { Find<gui::TEdit>(f, "Resolution").SetText("abc"); },
       "Resolution", "Разрешение должно быть целым числом от 1 до 1200"_cp},
      {&png, "TfrxIMGExportDialog", [](gui::TForm& f) { Find<gui::TEdit>(f, "Resolution").SetText("5000"); },
       "Resolution", "Разрешение должно быть целым числом от 1 до 1200"_cp},
      {&txt, "TfrxTXTExportDialog", [](gui::TForm& f) { Find<gui::TEdit>(f, "E_ScaleY").SetText("abc"); }, "E_ScaleY",
       "Масштаб должен быть целым числом процентов от 1 до 10000"_cp},
      {&biff, "BIFFExportDialog",
       [](gui::TForm& f) {
         Find<gui::TEdit>(f, "edPass1").SetText("secret");
         Find<gui::TEdit>(f, "edPass2").SetText("secreT");
       },
       "edPass2", report::vuzGet(report::TfrxTextId::BiffPasswordMismatch)},
      {&pdf, "TfrxPDFExportDialog", [](gui::TForm& f) { Find<gui::TEdit>(f, "QualityE").SetText("0"); }, "QualityE",
       "Качество JPEG должно быть целым числом от 1 до 100"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.field);
    const Seen seen = RefuseAndAnswer(*c.filter, c.window, c.fill, c.field, x);
    EXPECT_EQ(seen.message, c.message);
    EXPECT_TRUE(seen.shownWhileAsked) << "the options window went away under its message";
    if (!seen.mapWhileAsked.empty()) {
      EXPECT_EQ(seen.mapWhileAsked, "IsViewable");
    }
    EXPECT_TRUE(seen.askedAbove) << "the message is not above the options window";
    EXPECT_TRUE(seen.shownAfter);
    EXPECT_TRUE(seen.focusAfter) << "the focus is on " << seen.focusedInstead;
  }
}

}  // namespace export_test
