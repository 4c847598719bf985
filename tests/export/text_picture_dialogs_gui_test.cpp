// The windows of the text and picture exports, driven as a user drives them
// (clicks, keys, typing through platform/gui/simulate.h) with the file
// dialogs and message boxes answered by a DialogScript: the text options
// dialog with its live preview, the printer dialog, the picture dialog, and
// the dialogs installed as the filters' own. Each window is also grabbed
// into the test's folder and compared with the screenshot kept in
// data/screens (see the README there for how those were taken).
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialog_screens.h"
#include "engine_fixture.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/biff/vuzExportBIFF_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzExportImage_gui.h"
#include "export/markup/vuzExportHTML_gui.h"
#include "export/markup/vuzExportODF.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/rtf/vuzExportRTF_gui.h"
#include "export/text/vuzExportTXT.h"
#include "export/text/vuzExportTXT_gui.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "raw_printer.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/vuzGuiHooks.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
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

void ClickOn(gui::TControl& c) { gui::simulate::Click(c, 5, c.Height() / 2); }

// Two pages "Page 1" and "Page 2" (plus a framed cell on each), prepared.
struct TwoPages {
  TwoPages() {
    report::TfrxReportPage* page = b.AddPage();
    auto& data = b.AddDataSet("Rows", {"N"}, {{rtl::Variant(1)}, {rtl::Variant(2)}});
    auto* band = b.AddDataBand(page, 0, 40, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 0, 0, 140, 16, "Page [Rows.\"N\"]");
    auto* cell = b.AddMemo(band, 0, 16, 70, 24, "X");
    cell->Frame()->SetTyp(15);
    EXPECT_TRUE(b.Prepare()) << b.Errors();
    b.Report().SetFileName("/data/drying.fr3");
  }
  engine_test::ReportBuilder b;
};

class ExportDialogsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::Application->Initialize();
    report::vuzLoadExportResources();
  }
  engine_test::EngineScope scope;
  support::ScratchFolder dir;
  support::Watchdog watchdog{std::chrono::seconds(60)};
};

}  // namespace

// The options dialog: the narrow window, the preview beside it with page 1
// as the export writes it, page turning, the OEM rule on the frame buttons,
// a scale that is no number, for which the preview waits without a message
// and which does not freeze the scales, OK with a refused scale that says so
// and keeps the window open, and the save dialog.
TEST_F(ExportDialogsGui, TextOptionsDialogWithLivePreview) {
  TwoPages r;
  report::TfrxTXTExport f(nullptr);
  f.Report = &r.b.Report();
  f.Borders = true;
  gui::DialogScript script;
  int widthNarrow = 0, widthWide = 0;
  AnsiString page1, page2, page9, pgWidth, refusedScalePreview;
  rtl::WideString oemPreview;
  bool graphEnabledAfter = true, simpleAfter = false, panelHidden = false;
  script.OnModal([&](gui::TForm& form) {
    widthNarrow = form.ClientWidth();
    panelHidden = !Find<gui::TPanel>(form, "Panel2").Visible();
    Screenshot(form, "txt_export_dialog", dir);
    ClickOn(Find<gui::TSpeedButton>(form, "BtnPreview"));
    widthWide = form.ClientWidth();
    auto& memo = Find<gui::TMemo>(form, "Preview");
    page1 = memo.Text();
    pgWidth = Find<gui::TLabel>(form, "PgWidth").Caption();
    Screenshot(form, "txt_export_dialog_preview", dir);
    auto& page = Find<gui::TEdit>(form, "EPage");
    page.SetText("2");
    page2 = memo.Text();
    page.SetText("9");
    page9 = memo.Text();
    page.SetText("1");
    // OEM on, graphic frames, OEM off: the simple frames are chosen.
    ClickOn(Find<gui::TCheckBox>(form, "CB_OEM"));
    ClickOn(Find<gui::TRadioButton>(form, "RB_Graph"));
    oemPreview = memo.WideText();
    ClickOn(Find<gui::TCheckBox>(form, "CB_OEM"));
    graphEnabledAfter = Find<gui::TRadioButton>(form, "RB_Graph").Enabled();
    simpleAfter = Find<gui::TRadioButton>(form, "RB_Simple").Checked();
    // A scale that is no number: the preview waits, saying nothing, and
    // the scales still answer afterwards.
    auto& scaleX = Find<gui::TEdit>(form, "E_ScaleX");
    scaleX.SetText("abc");
    refusedScalePreview = memo.Text();
    scaleX.SetText("200");
    EXPECT_EQ(scaleX.Text(), "200");
    EXPECT_NE(memo.Text().find("Page 1"), AnsiString::npos) << memo.Text();
    scaleX.SetText("x");  // kept for OK: refused there too
    form.SetModalResult(gui::mrOk);
  });
  script.AnswerMessageBox(gui::IDOK);  // the refused OK
  script.OnModal([&](gui::TForm& form) {
    Find<gui::TEdit>(form, "E_ScaleX").SetText("200");
    Find<gui::TEdit>(form, "E_Range").SetText("2");
    Find<gui::TCheckBox>(form, "CB_PrintAfter").SetChecked(true);
    gui::simulate::PressKey(form, gui::VK_RETURN);
  });
  script.ChooseFile(dir.File("chosen.txt"));
  EXPECT_EQ(report::vuzShowTXTExportDialog(f), gui::mrOk);
  EXPECT_EQ(widthNarrow, 277);
  EXPECT_EQ(widthWide, 631);
  EXPECT_TRUE(panelHidden);
  // The frame's left edge is the first column, so the text keeps one space.
  EXPECT_EQ(page1.substr(0, 7), " Page 1") << page1;
  EXPECT_EQ(pgWidth, "11");
  EXPECT_EQ(page2.substr(0, 7), " Page 2") << page2;
  EXPECT_EQ(page9, "");
  // The graphic frames are shown as the box characters the file holds.
  EXPECT_NE(oemPreview.find(u"┌─────────┐"), rtl::WideString::npos) << rtl::WideToUtf8(oemPreview);
  EXPECT_NE(oemPreview.find(u"│X"), rtl::WideString::npos) << rtl::WideToUtf8(oemPreview);
  EXPECT_EQ(oemPreview.find(u"+-"), rtl::WideString::npos) << rtl::WideToUtf8(oemPreview);
  EXPECT_FALSE(graphEnabledAfter);
  EXPECT_TRUE(simpleAfter);
  EXPECT_EQ(refusedScalePreview.substr(0, 7), " Page 1") << refusedScalePreview;
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].Text, "Масштаб должен быть целым числом процентов от 1 до 10000"_cp);
  // What OK wrote into the filter, and the save dialog's first name.
  EXPECT_EQ(f.ScaleWidth, 2);
  EXPECT_EQ(f.PageNumbers, "2");
  EXPECT_TRUE(f.Borders);
  EXPECT_FALSE(f.Pseudogrpahic);
  EXPECT_TRUE(f.PrintAfter);
  EXPECT_EQ(f.FileName, dir.File("chosen.txt"));
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_EQ(script.FileDialogs()[0].FileName, "drying.txt");

  // Cancelling the save dialog cancels the export; Esc cancels the options.
  script.OnModal([](gui::TForm& form) { gui::simulate::PressKey(form, gui::VK_RETURN); });
  script.CancelFileDialog();
  EXPECT_EQ(report::vuzShowTXTExportDialog(f), gui::mrCancel);
  script.OnModal([](gui::TForm& form) { gui::simulate::PressKey(form, gui::VK_ESCAPE); });
  EXPECT_EQ(report::vuzShowTXTExportDialog(f), gui::mrCancel);
}

namespace {

// Runs the toolkit's events for a while: what the keys and clicks just sent
// through the X server do is done.
void Settle(int ms = 300) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool WaitUntilActive(gui::TForm& form) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!form.Active()) {
    if (std::chrono::steady_clock::now() > end) return false;
    gui::Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The family fontconfig gives for a name, as fc-match tells it.
std::string FontconfigFamily(const std::string& name) {
  const std::string fcMatch = support::FindTool("fc-match");
  if (fcMatch.empty()) return {};
  return support::CommandOutput(fcMatch + " -f '%{family[0]}' '" + name + "'", std::chrono::seconds(20));
}

// The text options dialog on the real window, its preview shown: on Xvfb
// with a window manager (text_export_dialog_xvfb), keys and clicks sent
// through the X server.
class TextExportDialogOnScreen : public ExportDialogsGui {
 protected:
  static void ShowWithPreview(const std::function<void(gui::TForm&)>& check) {
    TwoPages r;
    report::TfrxTXTExport f(nullptr);
    f.Report = &r.b.Report();
    gui::DialogScript script;
    script.OnModal([&](gui::TForm& form) {
      ClickOn(Find<gui::TSpeedButton>(form, "BtnPreview"));
      check(form);
      form.SetModalResult(gui::mrCancel);
    });
    report::vuzShowTXTExportDialog(f);
  }
};

// The other export dialogs on the real window, likewise
// (text_export_dialog_xvfb).
class ExportDialogOnScreen : public ExportDialogsGui {};

}  // namespace

// The preview's face is the one the desktop's font rules give its family,
// read from the real memo: "Courier New" and, with "OEM-кодировка",
// "Terminal" resolve to fixed-pitch faces as fc-match resolves them
// ("Terminal" was shown in a proportional sans-serif face, so frames and
// columns drifted).
TEST_F(TextExportDialogOnScreen, ThePreviewsFontIsFixedPitchInBothCodePages) {
  if (support::FindTool("fc-match").empty()) GTEST_SKIP() << support::Missing("fc-match", "fontconfig");
  struct Shown {
    std::string asked, family;
    bool fixedPitch = false;
  };
  std::vector<Shown> shown;
  ShowWithPreview([&](gui::TForm& form) {
    auto& memo = Find<gui::TMemo>(form, "Preview");
    auto& oem = Find<gui::TCheckBox>(form, "CB_OEM");
    for (bool oemOn : {false, true}) {
      if (oem.Checked() != oemOn) ClickOn(oem);
      const QFontInfo info(memo.Handle()->font());
      shown.push_back({memo.Font().Name(), info.family().toStdString(), info.fixedPitch()});
    }
  });
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].asked, "Courier New");
  EXPECT_EQ(shown[1].asked, "Terminal");
  for (const Shown& s : shown) {
    EXPECT_EQ(s.family, FontconfigFamily(s.asked)) << s.asked;
    EXPECT_TRUE(s.fixedPitch) << s.asked << " shown as " << s.family;
  }
}

// Keys typed fast into the X scale while the preview refreshes (the
// refresh handles the events waiting, so the later keys arrive during it)
// are all kept, and the preview ends up refreshed for what was typed; they
// were thrown away, the scale's text put back.
TEST_F(TextExportDialogOnScreen, KeysTypedIntoAScaleDuringARefreshAreKept) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  // The program's handlers: the refresh's export pumps the messages, as
  // it does in the program.
  const report::TfrxGuiHooks saved = report::vuzGuiHooks();
  report::vuzUseGuiHandlers();
  struct Restore {
    const report::TfrxGuiHooks& hooks;
    ~Restore() { report::vuzGuiHooks() = hooks; }
  } restore{saved};
  AnsiString typed, typedPreview, typedWidth, freshPreview, freshWidth;
  bool active = false;
  ShowWithPreview([&](gui::TForm& form) {
    active = WaitUntilActive(form);
    auto& scaleX = Find<gui::TEdit>(form, "E_ScaleX");
    auto& memo = Find<gui::TMemo>(form, "Preview");
    auto& width = Find<gui::TLabel>(form, "PgWidth");
    scaleX.SetFocus();
    Settle();
    input.Keys({"End", "BackSpace", "BackSpace", "BackSpace", "2", "5", "0"});
    Settle(1000);
    typed = scaleX.Text();
    typedPreview = memo.Text();
    typedWidth = width.Caption();
    // The same scale refreshed with nothing else waiting.
    scaleX.SetText("100");
    scaleX.SetText("250");
    freshPreview = memo.Text();
    freshWidth = width.Caption();
  });
  ASSERT_TRUE(active) << "the window manager did not activate the dialog";
  EXPECT_EQ(typed, "250");
  EXPECT_EQ(typedWidth, freshWidth);
  EXPECT_EQ(typedPreview, freshPreview);
  EXPECT_NE(freshWidth, "11");  // the width at 100 %
}

// The page selector's arrows stand side by side: a click on the right half
// turns to the next page, one on the left half back (with the arrows one
// above the other, the lower right quarter turned back and the upper left
// one forward).
TEST_F(TextExportDialogOnScreen, ThePageArrowsAreHorizontal) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  AnsiString afterRight, afterLeft, pageAfterRight;
  bool active = false;
  ShowWithPreview([&](gui::TForm& form) {
    active = WaitUntilActive(form);
    auto& arrows = Find<gui::TUpDown>(form, "PageUpDown");
    auto& page = Find<gui::TEdit>(form, "EPage");
    auto& memo = Find<gui::TMemo>(form, "Preview");
    const QWidget& w = *arrows.Handle();
    Settle();
    auto clickAt = [&](int x, int y) {
      const QPoint at = w.mapToGlobal(QPoint(x, y));
      input.MoveTo(at.x(), at.y());
      input.Press(1);
      input.Release(1);
      Settle();
    };
    clickAt(w.width() * 3 / 4, w.height() * 3 / 4);
    afterRight = page.Text();
    pageAfterRight = memo.Text().substr(0, 6);
    clickAt(w.width() / 4, w.height() / 4);
    afterLeft = page.Text();
  });
  ASSERT_TRUE(active) << "the window manager did not activate the dialog";
  EXPECT_EQ(afterRight, "2");
  EXPECT_EQ(pageAfterRight, "Page 2");
  EXPECT_EQ(afterLeft, "1");
}

// Tab typed in the page numbers goes on to the next control, as it does
// from every other field (and as Shift+Tab does): the numbers' key filter
// took the Tab as a refused character and swallowed it, so keyboard users
// were caught in the field and never reached "Печать после экспорта", OK
// or Cancel.
TEST_F(TextExportDialogOnScreen, TabLeavesThePageNumbers) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  TwoPages r;
  report::TfrxTXTExport f(nullptr);
  f.Report = &r.b.Report();
  gui::DialogScript script;
  bool active = false, inRangeBefore = false, inRangeAfterTab = true, inRangeAfterBackTab = true;
  script.OnModal([&](gui::TForm& form) {
    active = WaitUntilActive(form);
    auto& range = Find<gui::TEdit>(form, "E_Range");
    range.SetFocus();
    Settle();
    inRangeBefore = range.Focused();
    input.Key("Tab");
    Settle();
    inRangeAfterTab = range.Focused();
    range.SetFocus();
    Settle();
    const unsigned long shift = 0xffe1, tab = 0xff09;  // XK_Shift_L, XK_Tab
    input.KeyEvent(shift, true);
    input.KeyEvent(tab, true);
    input.KeyEvent(tab, false);
    input.KeyEvent(shift, false);
    input.Flush();
    Settle();
    inRangeAfterBackTab = range.Focused();
    form.SetModalResult(gui::mrCancel);
  });
  report::vuzShowTXTExportDialog(f);
  ASSERT_TRUE(active) << "the window manager did not activate the dialog";
  ASSERT_TRUE(inRangeBefore);
  EXPECT_FALSE(inRangeAfterTab) << "Tab stayed in the page numbers";
  EXPECT_FALSE(inRangeAfterBackTab) << "Shift+Tab stayed in the page numbers";
}

// The same for the page numbers of the other export dialogs: the group
// the PDF, RTF, HTML and spreadsheet dialogs share (here the RTF one's),
// and the picture and workbook dialogs' own fields, all of which took
// only digits, "," and "-" and swallowed the Tab.
TEST_F(ExportDialogOnScreen, TabLeavesThePageNumbersOfTheOtherDialogs) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  report::vuzExportRTFGuiStartup();
  report::vuzExportImageGuiStartup();
  report::vuzExportBIFFGuiStartup();
  struct Restore {
    ~Restore() {
      report::TfrxRTFExport::SetDialogHandler(nullptr);
      report::TfrxCustomImageExport::SetDialogHandler(nullptr);
      report::TfrxBIFFExport::SetDialogHandler(nullptr);
    }
  } restore;
  report::TfrxRTFExport rtf(nullptr);
  report::TfrxPNGExport png(nullptr);
  report::TfrxBIFFExport biff(nullptr);
  for (report::TfrxCustomExportFilter* filter :
       std::initializer_list<report::TfrxCustomExportFilter*>{&rtf, &png, &biff}) {
    SCOPED_TRACE(filter->ClassName());
    gui::DialogScript script;
    bool active = false, inNumbersBefore = false, inNumbersAfterTab = true;
    script.OnModal([&](gui::TForm& form) {
      active = WaitUntilActive(form);
      auto& numbers = Find<gui::TEdit>(form, "PageNumbersE");
      numbers.SetFocus();
      Settle();
      inNumbersBefore = numbers.Focused();
      input.Keys({"2", "Tab"});
      Settle();
      inNumbersAfterTab = numbers.Focused();
      form.SetModalResult(gui::mrCancel);
    });
    filter->ShowModal();
    ASSERT_TRUE(active) << "the window manager did not activate the dialog";
    ASSERT_TRUE(inNumbersBefore);
    EXPECT_FALSE(inNumbersAfterTab) << "Tab stayed in the page numbers";
  }
}

// Retyping a scale while the preview is shown (End, three BackSpaces, then
// "250", as a user replaces "100") passes through an empty field on the
// way: the preview refreshed on it and put up the message "Масштаб должен
// быть целым числом процентов от 1 до 10000" in the middle of the typing.
// A scale that is still being typed is no refusal; the message belongs to
// OK (and the preview may wait for a whole number).
TEST_F(TextExportDialogOnScreen, RetypingAScaleShowsNoMessage) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  AnsiString typed, preview;
  bool active = false;
  std::size_t boxes = 0;
  TwoPages r;
  report::TfrxTXTExport f(nullptr);
  f.Report = &r.b.Report();
  gui::DialogScript script;
  script.AnswerOtherMessageBoxes(gui::IDOK);
  script.OnModal([&](gui::TForm& form) {
    active = WaitUntilActive(form);
    ClickOn(Find<gui::TSpeedButton>(form, "BtnPreview"));
    auto& scaleX = Find<gui::TEdit>(form, "E_ScaleX");
    scaleX.SetFocus();
    Settle();
    input.Keys({"End", "BackSpace", "BackSpace", "BackSpace"});
    Settle();
    input.Keys({"2", "5", "0"});
    Settle(1000);
    typed = scaleX.Text();
    preview = Find<gui::TMemo>(form, "Preview").Text();
    boxes = script.MessageBoxes().size();
    form.SetModalResult(gui::mrCancel);
  });
  report::vuzShowTXTExportDialog(f);
  ASSERT_TRUE(active) << "the window manager did not activate the dialog";
  EXPECT_EQ(typed, "250");
  EXPECT_NE(preview.find("Page 1"), AnsiString::npos) << preview;
  EXPECT_EQ(boxes, 0u) << (boxes ? script.MessageBoxes()[0].Text : AnsiString());
}

// The printer dialog: printers and types listed, a type and a command chosen
// and the printer changed, then cancelled (the type stays, the printer comes
// back); then copies and OK; printer-init files loaded and saved.
TEST_F(ExportDialogsGui, PrinterDialog) {
  RawPrinterScope printers;
  report::TfrxTXTExport f(nullptr);
  gui::DialogScript script;
  std::vector<AnsiString> commands;
  script.OnModal([&](gui::TForm& form) {
    auto& types = Find<gui::TComboBox>(form, "ComboBox1");
    EXPECT_EQ(types.ItemCount(), 4);
    EXPECT_EQ(types.ItemIndex(), 0);
    gui::simulate::PressKey(types, gui::VK_DOWN);  // "EPSON ..."
    for (int i = 0; i < 12; ++i)
      commands.push_back(Find<gui::TCheckBox>(form, ("Command" + std::to_string(i)).c_str()).Caption());
    ClickOn(Find<gui::TCheckBox>(form, "Command0"));  // Reset
    auto& list = Find<gui::TComboBox>(form, "CB1");
    EXPECT_EQ(list.ItemCount(), 2);
    gui::simulate::PressKey(list, gui::VK_DOWN);  // "Second"
    EXPECT_EQ(preview::vuzPrinters().GetCurrentPrinter()->Name(), "Second");
    Screenshot(form, "txt_printer_dialog", dir);
    gui::simulate::PressKey(form, gui::VK_ESCAPE);
  });
  EXPECT_EQ(report::vuzShowPrnInitDialog(f), gui::mrCancel);
  ASSERT_EQ(commands.size(), 12u);
  EXPECT_EQ(commands[0], "Reset");
  EXPECT_EQ(commands[11], "Linefeed 1/6\"");
  EXPECT_EQ(f.SelectedPrinterType, 1);
  EXPECT_TRUE(f.PrinterTypes[1].Commands[0].Enabled);
  EXPECT_EQ(preview::vuzPrinters().GetCurrentPrinter()->Name(), "First");
  EXPECT_EQ(f.Copies, 1);

  // Copies typed, the settings saved to a file, another type, the file read
  // back; OK keeps the copies.
  const std::string fpi = dir.File("epson.fpi");
  script.OnModal([&](gui::TForm& form) {
    auto& copies = Find<gui::TMaskEdit>(form, "E1");
    copies.SetText("3");
    ClickOn(Find<gui::TSpeedButton>(form, "Button2"));
    gui::simulate::PressKey(Find<gui::TComboBox>(form, "ComboBox1"), gui::VK_DOWN);  // "HP PCL"
    EXPECT_EQ(f.SelectedPrinterType, 2);
    ClickOn(Find<gui::TSpeedButton>(form, "Button1"));
    EXPECT_EQ(Find<gui::TComboBox>(form, "ComboBox1").ItemIndex(), 1);
    EXPECT_TRUE(Find<gui::TCheckBox>(form, "Command0").Checked());
    form.SetModalResult(gui::mrOk);
  });
  script.ChooseFile(fpi);
  script.ChooseFile(fpi);
  EXPECT_EQ(report::vuzShowPrnInitDialog(f), gui::mrOk);
  EXPECT_EQ(f.Copies, 3);
  EXPECT_EQ(f.SelectedPrinterType, 1);
  EXPECT_EQ(support::ReadFile(fpi).substr(0, 9), "1\r\nTrue\r\n");
  ASSERT_EQ(script.FileDialogs().size(), 2u);
  EXPECT_EQ(script.FileDialogs()[0].DefaultExt, ".fpi");

  // A hostile file: the error is shown, the dialog stays usable.
  ASSERT_TRUE(support::WriteFile(fpi, "9\r\n"));
  script.OnModal([&](gui::TForm& form) {
    ClickOn(Find<gui::TSpeedButton>(form, "Button1"));
    form.SetModalResult(gui::mrOk);
  });
  script.ChooseFile(fpi);
  EXPECT_EQ(report::vuzShowPrnInitDialog(f), gui::mrOk);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_NE(script.MessageBoxes()[0].Text.find("epson.fpi"), AnsiString::npos) << script.MessageBoxes()[0].Text;
  EXPECT_EQ(f.SelectedPrinterType, 1);
}

// "Настройки..." opens the current system printer's own properties.
TEST_F(ExportDialogsGui, PrinterDialogSettingsOpenThePrintersProperties) {
  preview::vuzResetPrinters();
  preview::vuzPrinters().AddPrinter(std::make_unique<preview::TfrxPrinter>("ZarnikNoSuchQueue", ""));
  preview::vuzPrinters().SetPrinterIndex(0);
  std::string opened;
  preview::vuzPrinterPropertiesHandler() = [&](preview::TfrxPrinter& printer) {
    opened = printer.Name();
    return true;
  };
  report::TfrxTXTExport f(nullptr);
  gui::DialogScript script;
  script.OnModal([&](gui::TForm& form) {
    auto& settings = Find<gui::TButton>(form, "PropButton");
    EXPECT_EQ(settings.Caption(), "Настройки..."_cp);
    ClickOn(settings);
    form.SetModalResult(gui::mrCancel);
  });
  EXPECT_EQ(report::vuzShowPrnInitDialog(f), gui::mrCancel);
  preview::vuzPrinterPropertiesHandler() = nullptr;
  preview::vuzResetPrinters();
  EXPECT_EQ(opened, "ZarnikNoSuchQueue");
}

// Installed as the filter's dialogs: an export shows the options, and
// printing afterwards asks the printer dialog, whose copies are printed.
TEST_F(ExportDialogsGui, InstalledDialogsDriveAnExportAndItsPrinting) {
  RawPrinterScope printers;
  report::vuzExportTXTGuiStartup();
  TwoPages r;
  report::TfrxTXTExport f(nullptr);
  f.Report = &r.b.Report();
  f.ShowProgress = false;
  gui::DialogScript script;
  script.OnModal([](gui::TForm& form) {
    Find<gui::TCheckBox>(form, "CB_PrintAfter").SetChecked(true);
    form.SetModalResult(gui::mrOk);
  });
  script.ChooseFile(dir.File("out.txt"));
  script.OnModal([](gui::TForm& form) {
    Find<gui::TMaskEdit>(form, "E1").SetText("2");
    form.SetModalResult(gui::mrOk);
  });
  ASSERT_TRUE(r.b.Store().Export(&f));
  EXPECT_EQ(script.PendingAnswers(), 0);
  const std::string text = support::ReadFile(dir.File("out.txt"));
  EXPECT_EQ(text.substr(0, 6), "Page 1");
  ASSERT_EQ(printers.a->jobs.size(), 2u);
  std::string printed;
  for (const auto& block : printers.a->jobs[1]) printed += block;
  EXPECT_EQ(printed, text);  // type "NONE": nothing in front
  report::TfrxTXTExport::SetDialogHandler(nullptr);
  report::TfrxTXTExport::SetPrinterDialogHandler(nullptr);
}

// The picture dialog: quality only for JPEG, monochrome not for GIF, the page
// edit's keys, a refused resolution keeps the window open, OK and the save
// dialog with the filter's own filter text.
TEST_F(ExportDialogsGui, PictureDialog) {
  TwoPages r;
  report::TfrxJPEGExport jpeg(nullptr);
  jpeg.Report = &r.b.Report();
  gui::DialogScript script;
  script.OnModal([&](gui::TForm& form) {
    EXPECT_TRUE(Find<gui::TEdit>(form, "Quality").Enabled());
    EXPECT_TRUE(Find<gui::TCheckBox>(form, "Mono").Enabled());
    EXPECT_TRUE(Find<gui::TCheckBox>(form, "SeparateCB").Checked());
    auto& pages = Find<gui::TEdit>(form, "PageNumbersE");
    gui::simulate::TypeText(pages, "1a-2;");
    EXPECT_EQ(pages.Text(), "1-2");
    EXPECT_TRUE(Find<gui::TRadioButton>(form, "PageNumbersRB").Checked());
    Find<gui::TEdit>(form, "Resolution").SetText("5000");
    Screenshot(form, "picture_export_dialog", dir);
    gui::simulate::PressKey(form, gui::VK_RETURN);
  });
  script.AnswerMessageBox(gui::IDOK);
  script.OnModal([&](gui::TForm& form) {
    EXPECT_EQ(Find<gui::TEdit>(form, "Resolution").Text(), "5000");  // as typed, for a correction
    Find<gui::TEdit>(form, "Resolution").SetText("150");
    Find<gui::TEdit>(form, "Quality").SetText("70");
    ClickOn(Find<gui::TCheckBox>(form, "CropPage"));
    gui::simulate::PressKey(form, gui::VK_RETURN);
  });
  script.ChooseFile(dir.File("p.jpg"));
  EXPECT_EQ(report::vuzShowIMGExportDialog(jpeg), gui::mrOk);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_NE(script.MessageBoxes()[0].Text.find("1200"), AnsiString::npos);
  EXPECT_EQ(jpeg.Resolution, 150);
  EXPECT_EQ(jpeg.JPEGQuality, 70);
  EXPECT_TRUE(jpeg.CropImages);
  EXPECT_EQ(jpeg.PageNumbers, "1-2");
  EXPECT_EQ(jpeg.FileName, dir.File("p.jpg"));
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_EQ(script.FileDialogs()[0].FileName, "drying.jpg");
  EXPECT_EQ(script.FileDialogs()[0].Filter, jpeg.FileFilter);

  // GIF: no quality, no monochrome; into the temporary folder no separate
  // files and no save dialog. The disabled controls show the stored values
  // and OK gives them back as they were: a quality out of range that the
  // user cannot edit there is no reason to refuse, and a stored monochrome
  // setting is not lost.
  report::TfrxGIFExport gif(nullptr);
  gif.Report = &r.b.Report();
  gif.ExportToTemp = true;
  gif.Monochrome = true;
  gif.JPEGQuality = 0;
  script.OnModal([&](gui::TForm& form) {
    EXPECT_FALSE(Find<gui::TEdit>(form, "Quality").Enabled());
    EXPECT_EQ(Find<gui::TEdit>(form, "Quality").Text(), "0");
    EXPECT_FALSE(Find<gui::TCheckBox>(form, "Mono").Enabled());
    EXPECT_TRUE(Find<gui::TCheckBox>(form, "Mono").Checked());
    EXPECT_FALSE(Find<gui::TCheckBox>(form, "SeparateCB").Visible());
    gui::simulate::PressKey(form, gui::VK_RETURN);
  });
  EXPECT_EQ(report::vuzShowIMGExportDialog(gif), gui::mrOk);
  EXPECT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_FALSE(gif.SeparateFiles);
  EXPECT_TRUE(gif.Monochrome);
  EXPECT_EQ(gif.JPEGQuality, 0);

  // Installed: the export driver shows it, and a cancel ends the export.
  report::vuzExportImageGuiStartup();
  report::TfrxPNGExport png(nullptr);
  png.ShowProgress = false;
  script.OnModal([](gui::TForm& form) { gui::simulate::PressKey(form, gui::VK_ESCAPE); });
  EXPECT_FALSE(r.b.Store().Export(&png));
  report::TfrxCustomImageExport::SetDialogHandler(nullptr);
}

// The OpenDocument options dialog on a real window (odf_export_dialog_xvfb):
// Tab leaves the page-numbers edit for the next control, as it leaves
// every other control, so the options and the buttons are reached by the
// keyboard. The edit took Tab for a character it refuses and dropped it,
// so the focus stayed in the edit for good (typing the page numbers and
// the range selection worked).
TEST_F(ExportDialogsGui, OdfDialogOnScreenTabLeavesThePageNumbers) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server's windows";
  support::XInput input;
  if (!input.Available()) GTEST_SKIP() << input.Reason();
  report::vuzExportODFGuiStartup();
  struct Restore {
    ~Restore() { report::TfrxODFExport::SetDialogHandler({}); }
  } restore;
  TwoPages r;
  report::TfrxODSExport f(nullptr);
  f.Report = &r.b.Report();
  gui::DialogScript script;
  bool active = false, typedIn = false, leftByTab = false;
  AnsiString typed;
  script.OnModal([&](gui::TForm& form) {
    active = WaitUntilActive(form);
    auto& numbers = Find<gui::TEdit>(form, "PageNumbersE");
    numbers.SetFocus();
    Settle();
    typedIn = numbers.Handle()->hasFocus();
    input.Keys({"2", "x", "minus", "3"});  // the letter is refused
    Settle();
    typed = numbers.Text();
    input.Keys({"Tab"});
    Settle();
    leftByTab = !numbers.Handle()->hasFocus();
    form.SetModalResult(gui::mrCancel);
  });
  EXPECT_EQ(f.ShowModal(), gui::mrCancel);
  ASSERT_TRUE(active) << "the window manager did not activate the dialog";
  ASSERT_TRUE(typedIn);
  EXPECT_EQ(typed, "2-3");
  EXPECT_TRUE(leftByTab) << "Tab stayed in the page-numbers edit";
}

}  // namespace export_test
