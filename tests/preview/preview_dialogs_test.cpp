// The preview's dialog windows, offscreen, answered through the dialog
// script: the print dialog shows the options and writes the choices back
// (printer, mode with its sheet, copies, duplex, print to file, cancelling),
// the page settings dialog keeps itself open until every field is a number,
// and the search dialog remembers the last confirmed text.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/font_engine.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/print/print_destinations.h"
#include "platform/rtl/files.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
#include "preview/vuzCtrls_gui.h"
#include "preview/vuzDock_gui.h"
#include "preview/vuzPageSettingsModel.h"
#include "preview/vuzPageSettings_gui.h"
#include "preview/vuzPrintDialog_gui.h"
#include "preview/vuzPrinter.h"
#include "preview/vuzPrinterList.h"
#include "preview/vuzScriptPrintDialogs_gui.h"
#include "preview/vuzSearchDialog_gui.h"
#include "preview/vuzTextSearch.h"
#include "report/res/vuzRes.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_idialogsrtti.h"
#include "script/fs_iinterpreter.h"
#include "tests/preview/recording_printer.h"
#include "tests/preview/store_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace preview_test {

using rtl::operator""_cp;

namespace {

template <class T>
T& Control(gui::TForm& form, const char* name) {
  auto* c = dynamic_cast<T*>(form.FindComponent(name));
  if (!c) throw std::runtime_error(std::string("no control ") + name);
  return *c;
}

// What a user's choice in a list does (code alone runs no handler).
void Choose(gui::TForm& form, const char* name, int index) {
  auto& box = Control<gui::TComboBox>(form, name);
  box.SetItemIndex(index);
  if (box.OnSelect) box.OnSelect(&box);
}

void Press(gui::TForm& form, gui::TModalResult result) { form.SetModalResult(result); }

class PrintDialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    preview::vuzResetPrinters();
    preview::vuzPrinters().AddPrinter(std::make_unique<RecordingPrinter>(true, "First", std::vector<int>{9, 11}));
    preview::vuzPrinters().AddPrinter(std::make_unique<RecordingPrinter>(true, "Second", std::vector<int>{11}));
    preview::vuzPrinters().SetPrinterIndex(0);
  }
  void TearDown() override { preview::vuzResetPrinters(); }
  gui::DialogScript script_;
};

}  // namespace

TEST_F(PrintDialogWindow, ShowsTheOptionsAndWritesTheChoicesBack) {
  preview::TfrxPrintSettings s;
  s.Copies = 2;
  s.Collate = false;
  s.PageNumbers = "2-3";
  s.Duplex = preview::dmNone;
  script_.OnModal([](gui::TForm& f) {
    EXPECT_EQ(f.Caption(), report::vuzGet(report::TfrxTextId::PrintCaption));
    EXPECT_EQ(Control<gui::TEdit>(f, "CopiesE").Caption(), "2");
    EXPECT_FALSE(Control<gui::TCheckBox>(f, "CollateCB").Checked());
    EXPECT_TRUE(Control<gui::TRadioButton>(f, "PageNumbersRB").Checked());
    EXPECT_EQ(Control<gui::TEdit>(f, "PageNumbersE").Caption(), "2-3");
    EXPECT_FALSE(Control<gui::TComboBox>(f, "PagPageSizeCB").Enabled());
    EXPECT_EQ(Control<gui::TLabel>(f, "WhereL1").Caption(), "port-First");
    // Join mode without a sheet takes A4.
    Choose(f, "PrintModeCB", 2);
    auto& sheet = Control<gui::TComboBox>(f, "PagPageSizeCB");
    EXPECT_TRUE(sheet.Enabled());
    EXPECT_EQ(sheet.Caption(), "Paper9");
    // Another printer without A4: the sheet falls back to the default.
    Choose(f, "PrintersCB", 1);
    EXPECT_EQ(sheet.ItemIndex(), 0);
    EXPECT_EQ(Control<gui::TLabel>(f, "WhereL1").Caption(), "port-Second");
    Control<gui::TEdit>(f, "CopiesE").SetCaption(" 1 ");  // blanks around a count are taken
    Choose(f, "DuplexCB", 2);
    Control<gui::TRadioButton>(f, "AllRB").SetChecked(true);
    Press(f, gui::mrOk);
  });
  ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
  EXPECT_EQ(s.Copies, 1);
  EXPECT_EQ(s.PrintMode, 2);
  EXPECT_EQ(s.PrintOnSheet, report::DMPAPER_USER);
  EXPECT_EQ(s.Duplex, preview::dmHorizontal);
  EXPECT_EQ(s.PageNumbers, "");
  EXPECT_EQ(preview::vuzPrinters().PrinterIndex(), 1);  // the chosen printer stays current
}

// The sheet stored in the options, in a mode that prints on a sheet, as the
// real window's closed list shows it: a paper of the printer by its name; a
// paper the printer lacks, and its own paper (256), as "По умолчанию" (it
// showed A4, the sheet a mode takes when none is chosen). Closing with OK
// then keeps the printer's own paper. On Xvfb with a window manager
// (preview_window_xvfb), and offscreen alike.
TEST_F(PrintDialogWindow, TheSheetListShowsTheStoredPaperOrTheDefault) {
  support::Watchdog watchdog(std::chrono::seconds(30));
  struct Case {
    int stored;
    const char* shown;
    int written;
  };
  const AnsiString byDefault = report::vuzResources().Get("pgDefault");
  for (const Case c : {Case{11, "Paper11", 11}, Case{8, nullptr, report::DMPAPER_USER},
                       Case{report::DMPAPER_USER, nullptr, report::DMPAPER_USER}}) {
    preview::TfrxPrintSettings s;
    s.PrintMode = 3;
    s.PrintOnSheet = c.stored;
    QString shown;
    script_.OnModal([&](gui::TForm& f) {
      shown = static_cast<QComboBox*>(Control<gui::TComboBox>(f, "PagPageSizeCB").Handle())->currentText();
      Press(f, gui::mrOk);
    });
    ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
    const AnsiString expected = c.shown ? AnsiString(c.shown) : byDefault;
    EXPECT_EQ(shown.toStdU16String(), rtl::AnsiToWide(expected)) << c.stored;
    EXPECT_EQ(s.PrintOnSheet, c.written) << c.stored;
  }
}

namespace {

// Opens a combo box's list and grabs its items as drawn (a null image when
// the list does not show within five seconds).
QImage DropDownAndGrab(gui::TComboBox& combo) {
  combo.SetDroppedDown(true);
  QAbstractItemView* view = static_cast<QComboBox*>(combo.Handle())->view();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!view->isVisible() && std::chrono::steady_clock::now() < until) gui::Application->HandleMessage(2);
  return view->isVisible() ? view->viewport()->grab().toImage() : QImage();
}

// A picture as the toolkit shows it: 0xRRGGBB.
std::uint32_t Shown(gfx::TColor c) {
  const std::uint32_t bgr = static_cast<std::uint32_t>(gfx::ColorToRGB(c));
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Where an item drawn at item (in img) has the printer picture and its name:
// the picture pixel for pixel 2 pixels from the item's left edge (the item's
// background where the picture is transparent), and the name's first ink 24
// to 26 pixels from that edge, nothing between the two.
void ExpectPrinterItem(const QImage& img, const QRect& item) {
  const gfx::TBitmap& picture = preview::vuzPrinterListPicture();
  const std::uint32_t back = img.pixel(item.left() + 22, item.top()) & 0xFFFFFF;
  // A closed box's field may be a pixel or two lower than the picture.
  const int rows = std::min(picture.Height(), item.height());
  EXPECT_GE(rows, 14);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const gfx::TColor p = picture.PixelColor(x, y);
      ASSERT_EQ(img.pixel(item.left() + 2 + x, item.top() + y) & 0xFFFFFF, p == gfx::clOlive ? back : Shown(p))
          << x << ", " << y;
    }
  int firstInk = -1;
  for (int x = item.left() + 20; x < item.right() && firstInk < 0; ++x)
    for (int y = item.top(); y <= item.bottom(); ++y)
      if ((img.pixel(x, y) & 0xFFFFFF) != back) {
        firstInk = x - item.left();
        break;
      }
  EXPECT_GE(firstInk, 24);
  EXPECT_LE(firstInk, 26);
}

}  // namespace

// The dialog's client area, and its printer list drawn by its owner, closed
// and open alike: the printer picture at the item's left + 2, the name at
// left + 24, items 16 pixels high.
TEST_F(PrintDialogWindow, ThePrinterListShowsThePictureAndTheName) {
  support::Watchdog watchdog(std::chrono::seconds(30));
  preview::TfrxPrintSettings s;
  script_.OnModal([](gui::TForm& f) {
    EXPECT_EQ(f.ClientWidth(), 557);
    EXPECT_EQ(f.ClientHeight(), 333);
    auto& printers = Control<gui::TComboBox>(f, "PrintersCB");
    EXPECT_EQ(printers.Style(), gui::csOwnerDrawFixed);
    EXPECT_EQ(printers.ItemHeight(), 16);
    EXPECT_EQ(printers.Items(), (std::vector<AnsiString>{"First", "Second"}));
    auto* box = static_cast<QComboBox*>(printers.Handle());
    // The controls' help topics.
    const std::pair<const char*, int> topics[] = {{"PrintersCB", 142}, {"PropButton", 152},    {"AllRB", 108},
                                                  {"CurPageRB", 118},  {"PageNumbersRB", 124}, {"PageNumbersE", 133},
                                                  {"CopiesE", 99},     {"CollateCB", 188},     {"PrintPagesCB", 196},
                                                  {"OkB", 40},         {"CancelB", 50}};
    for (const auto& [name, topic] : topics) EXPECT_EQ(Control<gui::TControl>(f, name).HelpContext(), topic) << name;

    // Closed: the chosen printer in the box's field.
    {
      SCOPED_TRACE("closed");
      QStyleOptionComboBox option;
      option.initFrom(box);
      option.editable = false;
      option.frame = box->hasFrame();
      const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
      const QImage closed = box->grab().toImage();
      ExpectPrinterItem(closed, field);
    }

    // Open: each item of the list.
    QAbstractItemView* view = box->view();
    const QImage list = DropDownAndGrab(printers);
    ASSERT_FALSE(list.isNull());
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const QRect item = view->visualRect(box->model()->index(i, 0));
      EXPECT_EQ(item.height(), 16);
      ExpectPrinterItem(list, item);
    }
    printers.SetDroppedDown(false);
    Press(f, gui::mrCancel);
  });
  EXPECT_FALSE(preview::vuzShowPrintDialog(nullptr, s));
}

// Printers whose queues' names have characters 1251 lacks: the toolkit's
// list holds the real names, and the open list draws "Büro" as wide as
// "Buro" (not the bytes the program keeps it in). The list read back gives
// the kept names, and the chosen one still names its queue exactly.
TEST_F(PrintDialogWindow, ThePrinterListShowsNamesOutside1251AsThemselves) {
  support::Watchdog watchdog(std::chrono::seconds(30));
  const std::vector<std::string> queues = {"Büro", "打印机", "Buro"};
  preview::vuzResetPrinters();
  for (const std::string& queue : queues)
    preview::vuzPrinters().AddPrinter(
        std::make_unique<RecordingPrinter>(true, preview::vuzPrinterNameOfQueue(queue), std::vector<int>{9}));
  preview::vuzPrinters().SetPrinterIndex(1);
  preview::TfrxPrintSettings s;
  script_.OnModal([&](gui::TForm& f) {
    auto& printers = Control<gui::TComboBox>(f, "PrintersCB");
    auto* box = static_cast<QComboBox*>(printers.Handle());
    ASSERT_EQ(box->count(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(box->itemText(i).toStdString(), queues[static_cast<std::size_t>(i)]);
      EXPECT_EQ(printers.Item(i), preview::vuzPrinterNameOfQueue(queues[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(box->currentText().toStdString(), queues[1]);
    EXPECT_EQ(printers.Caption(), preview::vuzPrinterNameOfQueue(queues[1]));

    // The open list: the ink of each name, from the item's left + 24.
    QAbstractItemView* view = box->view();
    const QImage list = DropDownAndGrab(printers);
    ASSERT_FALSE(list.isNull());
    auto inkRight = [&](int i) {
      const QRect item = view->visualRect(box->model()->index(i, 0));
      const std::uint32_t back = list.pixel(item.left() + 22, item.top()) & 0xFFFFFF;
      int right = -1;
      for (int x = item.left() + 22; x <= item.right(); ++x)
        for (int y = item.top(); y <= item.bottom(); ++y)
          if ((list.pixel(x, y) & 0xFFFFFF) != back) right = x - item.left();
      return right;
    };
    EXPECT_GT(inkRight(2), 24);
    EXPECT_NEAR(inkRight(0), inkRight(2), 1);
    printers.SetDroppedDown(false);
    Choose(f, "PrintersCB", 0);
    Press(f, gui::mrOk);
  });
  ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
  ASSERT_EQ(preview::vuzPrinters().PrinterIndex(), 0);
  EXPECT_EQ(preview::vuzQueueOfPrinterName(preview::vuzPrinters().GetCurrentPrinter()->Name()), queues[0]);
}

// A script's print dialog is this dialog: its copies and pages go in and
// the user's choice comes back; the printer set-up dialog is it too.
TEST_F(PrintDialogWindow, ScriptsPrintDialogsAreTheReportsPrintDialog) {
  script::fsClassesRTTIStartup();
  script::fsDialogsRTTIStartup();
  const script::TfsDialogHandlers saved = script::fsDialogHandlers();
  preview::vuzUseScriptPrintDialogs();
  script::TfsScript program(nullptr);
  program.AddRTTI();
  program.SyntaxType = "PascalScript";
  program.Lines.SetText(
      "var p: TPrintDialog; s: TPrinterSetupDialog; printed, setup: Boolean; copies, first: Integer; range: "
      "TPrintRange;\r\n"
      "begin\r\n"
      "  p := TPrintDialog.Create(nil); p.Copies := 2; p.PrintRange := prPageNums;\r\n"
      "  p.FromPage := 2; p.ToPage := 3;\r\n"
      "  printed := p.Execute; copies := p.Copies; range := p.PrintRange; first := p.FromPage;\r\n"
      "  s := TPrinterSetupDialog.Create(nil); setup := s.Execute;\r\n"
      "  p.Free; s.Free;\r\n"
      "end.");
  ASSERT_TRUE(program.Compile()) << rtl::AnsiToUtf8(program.ErrorMessage);
  script_.OnModal([](gui::TForm& f) {
    EXPECT_EQ(Control<gui::TEdit>(f, "CopiesE").Caption(), "2");
    EXPECT_EQ(Control<gui::TEdit>(f, "PageNumbersE").Caption(), "2-3");
    Control<gui::TEdit>(f, "CopiesE").SetCaption("5");
    Control<gui::TEdit>(f, "PageNumbersE").SetCaption("4-6");
    Press(f, gui::mrOk);
  });
  script_.OnModal([](gui::TForm& f) { Press(f, gui::mrCancel); });
  program.Execute();
  EXPECT_EQ(program.ErrorMessage, "");
  EXPECT_TRUE(program.GetVariables("printed").AsBoolean());
  EXPECT_EQ(program.GetVariables("copies").AsInteger(), 5);
  EXPECT_EQ(program.GetVariables("range").AsInteger(), 2);
  EXPECT_EQ(program.GetVariables("first").AsInteger(), 4);
  EXPECT_FALSE(program.GetVariables("setup").AsBoolean());
  EXPECT_EQ(script_.PendingAnswers(), 0);
  script::fsDialogHandlers() = saved;
  script::fsDialogsRTTIShutdown();
  script::fsClassesRTTIShutdown();
}

TEST_F(PrintDialogWindow, CancelKeepsTheOptionsAndTheEarlierPrinter) {
  preview::TfrxPrintSettings s;
  s.Copies = 4;
  const preview::TfrxPrintSettings before = s;
  script_.OnModal([](gui::TForm& f) {
    Choose(f, "PrintersCB", 1);
    Control<gui::TEdit>(f, "CopiesE").SetCaption("9");
    Press(f, gui::mrCancel);
  });
  EXPECT_FALSE(preview::vuzShowPrintDialog(nullptr, s));
  EXPECT_TRUE(s == before);
  EXPECT_EQ(preview::vuzPrinters().PrinterIndex(), 0);
}

TEST_F(PrintDialogWindow, PrintToFileAsksForAFileNamedPrn) {
  support::ScratchFolder folder("print-file-");
  preview::TfrxPrintSettings s;
  script_.ChooseFile(folder.File("report.pdf"));
  script_.OnModal([](gui::TForm& f) {
    Choose(f, "PrintersCB", 1);
    Control<gui::TCheckBox>(f, "FileCB").SetChecked(true);
    Press(f, gui::mrOk);
  });
  ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
  EXPECT_EQ(s.OutputFile, folder.File("report.prn"));
  ASSERT_EQ(script_.FileDialogs().size(), 1u);
  EXPECT_TRUE(script_.FileDialogs()[0].Save);
  EXPECT_EQ(script_.FileDialogs()[0].Title, report::vuzGet(report::TfrxTextId::PrintToFileTitle));

  // Cancelling the file dialog cancels the print and brings the printer
  // that was current before the dialog back.
  preview::vuzPrinters().SetPrinterIndex(0);
  script_.CancelFileDialog();
  script_.OnModal([](gui::TForm& f) {
    Choose(f, "PrintersCB", 1);
    Control<gui::TCheckBox>(f, "FileCB").SetChecked(true);
    Press(f, gui::mrOk);
  });
  preview::TfrxPrintSettings t;
  EXPECT_FALSE(preview::vuzShowPrintDialog(nullptr, t));
  EXPECT_EQ(preview::vuzPrinters().PrinterIndex(), 0);
}

TEST_F(PrintDialogWindow, PageSettingsStayOpenUntilEveryFieldIsANumber) {
  TestPage page;
  page.SetPaperWidth(210);
  page.SetPaperHeight(297);
  script_.OnModal([](gui::TForm& f) {
    EXPECT_EQ(f.Caption(), report::vuzGet(report::TfrxTextId::PageSettingsCaption));
    EXPECT_EQ(Control<gui::TEdit>(f, "MarginLeftE").Caption(), "1");  // 10 mm in centimetres
    EXPECT_EQ(Control<gui::TLabel>(f, "UnitL3").Caption(), report::vuzResources().Get("uCm"));
    Control<gui::TEdit>(f, "MarginLeftE").SetCaption("2");
    Control<gui::TEdit>(f, "MarginBottomE").SetCaption("a lot");
    Press(f, gui::mrOk);
  });
  script_.OnModal([](gui::TForm& f) {
    // Shown again with what was typed; the page is still as it was.
    EXPECT_EQ(Control<gui::TEdit>(f, "MarginBottomE").Caption(), "a lot");
    Control<gui::TEdit>(f, "MarginBottomE").SetCaption("1,5");
    Control<gui::TRadioButton>(f, "ApplyToAllRB").SetChecked(true);
    Press(f, gui::mrOk);
  });
  bool all = false;
  ASSERT_TRUE(preview::vuzShowPageSettings(nullptr, &page, all));
  ASSERT_EQ(script_.MessageBoxes().size(), 1u);
  EXPECT_NE(script_.MessageBoxes()[0].Text.find("a lot"), AnsiString::npos);
  EXPECT_TRUE(all);
  EXPECT_EQ(page.LeftMargin, 20);
  EXPECT_EQ(page.BottomMargin, 15);

  // Cancelled: nothing changes, even after the orientation was switched.
  script_.OnModal([](gui::TForm& f) {
    Control<gui::TRadioButton>(f, "LandscapeRB").SetChecked(true);
    Control<gui::TEdit>(f, "MarginLeftE").SetCaption("5");
    Press(f, gui::mrCancel);
  });
  EXPECT_FALSE(preview::vuzShowPageSettings(nullptr, &page, all));
  EXPECT_EQ(page.Orientation, 0);
  EXPECT_EQ(page.LeftMargin, 20);
}

// Every edit of the page settings dialog at its extremes, and margins that
// leave no room to print: the dialog stays open with a Russian message that
// names the field, and the page keeps its paper and margins. A size the
// paper table, the printers and the exports can hold is taken.
TEST_F(PrintDialogWindow, PageSettingsRefuseSizesAndMarginsThatLeaveNoPage) {
  const char* const edits[] = {"WidthE", "HeightE", "MarginLeftE", "MarginTopE", "MarginRightE", "MarginBottomE"};
  const char* const values[] = {"0",          "-1",          "1e40", "-1e40", "1e-50",
                                "-0,001",     "NaN",         "inf",  "-inf",  "12345678901234567890",
                                "2147483648", "-2147483649", "509",  "0,05",  "-0"};
  struct Case {
    std::vector<std::pair<const char*, const char*>> typed;
    bool taken;
  };
  std::vector<Case> cases;
  for (const char* edit : edits)
    for (const char* value : values) {
      const bool margin = std::string(edit).rfind("Margin", 0) == 0;
      // A margin of 0 (or -0, or next to nothing) prints to the paper's edge.
      const std::string v = value;
      const bool taken = margin && (v == "0" || v == "-0" || v == "1e-50" || v == "0,05");
      cases.push_back({{{edit, value}}, taken});
    }
  // Margins that meet or cross: no printable page is left.
  cases.push_back({{{"MarginLeftE", "10"}, {"MarginRightE", "11"}}, false});
  cases.push_back({{{"MarginTopE", "15"}, {"MarginBottomE", "14,7"}}, false});
  cases.push_back({{{"HeightE", "2"}}, false});
  // The largest paper: 508 cm (200 inches) each way with its margins.
  cases.push_back({{{"WidthE", "508"}, {"HeightE", "508"}}, true});
  cases.push_back({{{"WidthE", "2,2"}, {"MarginLeftE", "0"}, {"MarginRightE", "0"}}, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed[0].first) + "=" + c.typed[0].second);
    TestPage page;
    page.SetPaperWidth(210);
    page.SetPaperHeight(297);
    const std::size_t boxes = script_.MessageBoxes().size();
    script_.OnModal([&](gui::TForm& f) {
      for (const auto& [edit, value] : c.typed) Control<gui::TEdit>(f, edit).SetCaption(value);
      Press(f, gui::mrOk);
    });
    // Refused, the dialog shows again; with no script it is cancelled there.
    bool all = false;
    const bool accepted = preview::vuzShowPageSettings(nullptr, &page, all);
    EXPECT_EQ(accepted, c.taken);
    if (c.taken) {
      EXPECT_EQ(script_.MessageBoxes().size(), boxes);
      continue;
    }
    ASSERT_EQ(script_.MessageBoxes().size(), boxes + 1);
    const std::string said = rtl::AnsiToUtf8(script_.MessageBoxes().back().Text);
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0xD0; }))
        << said;
    EXPECT_EQ(said.find("NAN"), std::string::npos) << said;
    EXPECT_EQ(said.find("INF"), std::string::npos) << said;
    EXPECT_EQ(page.PaperWidth(), 210);
    EXPECT_EQ(page.PaperHeight(), 297);
    EXPECT_EQ(page.LeftMargin, 10);
    EXPECT_EQ(page.TopMargin, 10);
    EXPECT_EQ(page.RightMargin, 10);
    EXPECT_EQ(page.BottomMargin, 10);
  }
}

namespace {

// The white sheet of the orientation picture: width and height of the
// white pixels' bounding box.
std::pair<int, int> SheetSize(gui::TControl& picture) {
  const gui::TGrabbedImage img = gui::GrabImage(picture);
  int left = img.Width, top = img.Height, right = -1, bottom = -1;
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x)
      if ((img.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {right - left + 1, bottom - top + 1};
}

}  // namespace

// One of the two pictures shows: an upright sheet for portrait, a turned one
// for landscape, as the page opens and as the user clicks the choices.
TEST_F(PrintDialogWindow, TheOrientationPictureFollowsTheChoice) {
  for (int orientation : {0, 1}) {
    SCOPED_TRACE(orientation);
    TestPage page;
    page.SetPaperWidth(210);
    page.SetPaperHeight(297);
    page.Orientation = orientation;
    std::vector<std::pair<int, int>> sheets;
    std::vector<std::string> shown;
    script_.OnModal([&](gui::TForm& f) {
      auto look = [&] {
        std::string names;
        for (const char* name : {"PortraitImg", "LandscapeImg"}) {
          gui::TControl& picture = Control<gui::TControl>(f, name);
          if (!picture.Showing()) continue;
          names += name;
          sheets.push_back(SheetSize(picture));
        }
        shown.push_back(names);
      };
      look();
      gui::TControl& other = Control<gui::TRadioButton>(f, orientation == 0 ? "LandscapeRB" : "PortraitRB");
      gui::simulate::Click(other, 4, other.Height() / 2);
      look();
      Press(f, gui::mrCancel);
    });
    bool all = false;
    preview::vuzShowPageSettings(nullptr, &page, all);
    const bool portraitFirst = orientation == 0;
    EXPECT_EQ(shown, portraitFirst ? (std::vector<std::string>{"PortraitImg", "LandscapeImg"})
                                   : (std::vector<std::string>{"LandscapeImg", "PortraitImg"}));
    ASSERT_EQ(sheets.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const bool portrait = (i == 0) == portraitFirst;
      SCOPED_TRACE(portrait ? "portrait" : "landscape");
      EXPECT_GT(sheets[i].first, 10);
      if (portrait)
        EXPECT_GT(sheets[i].second, sheets[i].first);
      else
        EXPECT_GT(sheets[i].first, sheets[i].second);
    }
  }
}

namespace {
// No printer installed: the virtual printer, whose papers of the table have
// no names of their own, is the only one.
class NoPrinterDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    print::SetServer("/nonexistent-zarnik/cups.sock");
    preview::vuzResetPrinters();
  }
  void TearDown() override {
    preview::vuzResetPrinters();
    print::SetServer("");
  }
  gui::DialogScript script_;
};
}  // namespace

// OK on an untouched page settings dialog leaves the page as it was: the
// paper is read back by its place in the list, not by its (empty) name,
// which used to find the first paper of the table and turn A4 into Letter.
TEST_F(NoPrinterDialogs, AnUntouchedPageSettingsDialogKeepsThePaper) {
  struct Case {
    int paper, orientation;
    long double width, height;
    const char* shown;
  } cases[] = {{9, 0, 210, 297, "210 x 297 мм"},
               {11, 1, 210, 148, "148 x 210 мм"},
               {66, 0, 420, 594, "420 x 594 мм"},
               {256, 0, 100, 150, "Пользовательский"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    TestPage page;
    page.PaperSize = c.paper;
    page.Orientation = c.orientation;
    page.SetPaperWidth(c.width);
    page.SetPaperHeight(c.height);
    AnsiString shown;
    script_.OnModal([&](gui::TForm& f) {
      shown = Control<gui::TComboBox>(f, "SizeCB").Caption();
      Press(f, gui::mrOk);
    });
    bool all = true;
    ASSERT_TRUE(preview::vuzShowPageSettings(nullptr, &page, all));
    EXPECT_EQ(shown, rtl::Utf8ToAnsi(c.shown));
    EXPECT_EQ(page.PaperSize, c.paper);
    EXPECT_NEAR(static_cast<double>(page.PaperWidth()), static_cast<double>(c.width), 1e-9);
    EXPECT_NEAR(static_cast<double>(page.PaperHeight()), static_cast<double>(c.height), 1e-9);
    EXPECT_EQ(page.Orientation, c.orientation);
    EXPECT_FALSE(all);
  }

  // A paper chosen in the list is the one written, and its size comes along.
  TestPage page;
  page.SetPaperWidth(210);
  page.SetPaperHeight(297);
  script_.OnModal([](gui::TForm& f) {
    Choose(f, "SizeCB", preview::vuzPrinters().GetCurrentPrinter()->PaperIndex(8));  // A3
    EXPECT_EQ(Control<gui::TEdit>(f, "WidthE").Caption(), "29,70");
    Press(f, gui::mrOk);
  });
  bool all = false;
  ASSERT_TRUE(preview::vuzShowPageSettings(nullptr, &page, all));
  EXPECT_EQ(page.PaperSize, 8);
  EXPECT_NEAR(static_cast<double>(page.PaperWidth()), 297, 1e-9);
  EXPECT_NEAR(static_cast<double>(page.PaperHeight()), 420, 1e-9);
}

// The print dialog's sheet is the paper chosen, found by its place too.
TEST_F(NoPrinterDialogs, ThePrintDialogsSheetIsThePaperChosen) {
  preview::TfrxPrintSettings s;
  script_.OnModal([](gui::TForm& f) {
    Choose(f, "PrintModeCB", 3);  // scaled: the sheet becomes A4
    EXPECT_EQ(Control<gui::TComboBox>(f, "PagPageSizeCB").Caption(), "210 x 297 мм"_cp);
    Press(f, gui::mrOk);
  });
  ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
  EXPECT_EQ(s.PrintOnSheet, 9);

  script_.OnModal([](gui::TForm& f) {
    Choose(f, "PrintModeCB", 1);
    Choose(f, "PagPageSizeCB", 11);  // the eleventh paper of the table: A5
    Press(f, gui::mrOk);
  });
  ASSERT_TRUE(preview::vuzShowPrintDialog(nullptr, s));
  EXPECT_EQ(s.PrintOnSheet, 11);
}

TEST(SearchDialogWindow, OffersTheLastConfirmedText) {
  gui::DialogScript script;
  preview::vuzLastSearchText().clear();
  script.OnModal([](gui::TForm& f) {
    EXPECT_EQ(f.Caption(), report::vuzGet(report::TfrxTextId::SearchCaption));
    // The replacement line is there, hidden.
    EXPECT_FALSE(Control<gui::TPanel>(f, "ReplacePanel").Visible());
    EXPECT_EQ(Control<gui::TLabel>(f, "ReplaceL").Caption(), report::vuzGet(report::TfrxTextId::SearchReplace));
    EXPECT_FALSE(Control<gui::TEdit>(f, "ReplaceE").Showing());
    Control<gui::TEdit>(f, "TextE").SetCaption("Итого"_cp);
    Control<gui::TCheckBox>(f, "CaseCB").SetChecked(true);
    Press(f, gui::mrOk);
  });
  rtl::WideString text;
  bool fromTop = true, matchCase = false;
  ASSERT_TRUE(preview::vuzShowSearchDialog(text, fromTop, matchCase));
  EXPECT_EQ(text, u"Итого");
  EXPECT_FALSE(fromTop);
  EXPECT_TRUE(matchCase);

  script.OnModal([](gui::TForm& f) {
    EXPECT_EQ(Control<gui::TEdit>(f, "TextE").Caption(), "Итого"_cp);
    Control<gui::TEdit>(f, "TextE").SetCaption("other");
    Press(f, gui::mrCancel);
  });
  EXPECT_FALSE(preview::vuzShowSearchDialog(text, fromTop, matchCase));
  EXPECT_EQ(preview::vuzLastSearchText(), u"Итого");
}

// What is typed beyond 1251 is searched for as typed: "Müller" finds itself,
// not "Mäller" (the "?" 1251 would make of ü), and is offered again as typed.
TEST(SearchDialogWindow, TextBeyond1251IsSearchedAsTyped) {
  gui::DialogScript script;
  preview::vuzLastSearchText().clear();
  script.OnModal([](gui::TForm& f) {
    static_cast<QLineEdit*>(Control<gui::TEdit>(f, "TextE").Handle())->setText(QString::fromUtf16(u"Müller€ж"));
    Press(f, gui::mrOk);
  });
  rtl::WideString text;
  bool fromTop = false, matchCase = false;
  ASSERT_TRUE(preview::vuzShowSearchDialog(text, fromTop, matchCase));
  EXPECT_EQ(text, u"Müller€ж");
  for (bool withCase : {false, true}) {
    SCOPED_TRACE(withCase);
    EXPECT_TRUE(preview::vuzTextMatches(u"Herr Müller€ж", text, withCase));
    EXPECT_FALSE(preview::vuzTextMatches(u"Herr Mäller€ж", text, withCase));
  }
  EXPECT_TRUE(preview::vuzTextMatches(u"HERR MÜLLER€Ж", text, false));
  EXPECT_FALSE(preview::vuzTextMatches(u"HERR MÜLLER€Ж", text, true));

  script.OnModal([](gui::TForm& f) {
    EXPECT_EQ(Control<gui::TEdit>(f, "TextE").WideText(), u"Müller€ж");
    Press(f, gui::mrCancel);
  });
  EXPECT_FALSE(preview::vuzShowSearchDialog(text, fromTop, matchCase));
}

// A real form whose stored place lies far off the screen, wider than any
// screen and of a negative height comes back whole within the screen's free
// area, as wide as it and as high as it was.
TEST(DockWidgets, AFormStoredOffTheScreenComesBackOnIt) {
  support::ScratchFolder folder("dock-widgets-");
  rtl::TMemIniFile ini(folder.File("layout.ini"));
  ini.WriteInteger("Form4.TfrxPreviewForm", "Left", -2147483647);
  ini.WriteInteger("Form4.TfrxPreviewForm", "Top", 2147483647);
  ini.WriteInteger("Form4.TfrxPreviewForm", "Width", 2147483647);
  ini.WriteInteger("Form4.TfrxPreviewForm", "Height", -100);
  gui::TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  preview::TfrxGuiFormFace face(form, "TfrxPreviewForm");
  preview::vuzRestoreFormPosition(ini, face);
  const gui::TRect area = gui::Screen->WorkAreaRect();
  ASSERT_GT(area.Width(), 0);
  EXPECT_EQ(form.Left(), area.Left);
  EXPECT_EQ(form.Width(), area.Width());
  EXPECT_EQ(form.Height(), 200);
  EXPECT_EQ(form.Top() + form.Height(), area.Bottom);
}

// A real form's place through the layout routines and the settings store;
// toolbar panels stack from the top in a vertical tool area.
TEST(DockWidgets, FormPlaceRoundTripAndToolbarPanels) {
  support::ScratchFolder folder("dock-widgets-");
  rtl::TMemIniFile ini(folder.File("layout.ini"));
  gui::TForm saved(nullptr);
  saved.SetBounds(40, 30, 500, 400);
  preview::TfrxGuiFormFace savedFace(saved, "TfrxPreviewForm");
  preview::vuzSaveFormPosition(ini, savedFace);
  EXPECT_EQ(ini.ReadInteger("Form4.TfrxPreviewForm", "Width", 0), 500);

  gui::TForm restored(nullptr);
  restored.SetBounds(0, 0, 200, 100);
  preview::TfrxGuiFormFace face(restored, "TfrxPreviewForm");
  preview::vuzRestoreFormPosition(ini, face);
  EXPECT_EQ(restored.Width(), 500);
  EXPECT_EQ(restored.Height(), 400);

  gui::TForm form(nullptr);
  auto* side = new gui::TPanel(&form);
  side->SetParent(&form);
  side->SetAlign(gui::alLeft);
  auto* area = new gui::TPanel(&form);
  area->SetParent(side);
  auto* panel = new preview::TfrxTBPanel(&form);
  panel->SetParent(area);
  EXPECT_EQ(panel->Align(), gui::alTop);
  auto* top = new gui::TPanel(&form);
  top->SetParent(&form);
  top->SetAlign(gui::alTop);
  auto* row = new gui::TPanel(&form);
  row->SetParent(top);
  auto* other = new preview::TfrxTBPanel(&form);
  other->SetParent(row);
  EXPECT_EQ(other->Align(), gui::alLeft);
}

// The flat combo box chooses from its list into its edit part; the font box
// lists the machine's fonts and moves a chosen one to the top; the combo
// edit's button sits at its right end.
TEST(ControlWidgets, FlatComboAndFontBox) {
  support::ScratchFolder folder("control-widgets-");
  rtl::SetSettingsFolder(folder.Path() + "/");
  gui::TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* combo = new preview::TfrxComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 59, 19);
  combo->SetItems({"25%", "50%", "100%"});
  int selected = 0;
  combo->OnSelect = [&](gui::TObject*) { ++selected; };
  combo->Choose(1);
  EXPECT_EQ(combo->Caption(), "50%");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(selected, 1);
  combo->Choose(7);  // no such item
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(combo->PaintState(), preview::cpsNormal);
  // The edit part sits inside the frame, left of the button.
  EXPECT_EQ(combo->Edit().Left(), 3);
  EXPECT_EQ(combo->Edit().Width(), 59 - 11 - 8);

  auto* fonts = new preview::TfrxFontComboBox(&form);
  fonts->SetParent(&form);
  fonts->PopulateList();
  const std::vector<preview::TfrxFontItem>& items = fonts->List().Items();
  ASSERT_GT(items.size(), 2u);
  int clicks = 0;
  fonts->OnClick = [&](gui::TObject*) { ++clicks; };
  const AnsiString chosen = items.back().Name;
  fonts->CloseUp(static_cast<int>(items.size()) - 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(fonts->List().Items().front().Name, chosen);
  EXPECT_EQ(fonts->List().MRUCount(), 0);
  EXPECT_EQ(fonts->Caption(), chosen);

  auto* edit = new preview::TfrxComboEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 60, 120, 21);
  EXPECT_EQ(edit->Button().Left(), 101);
  EXPECT_EQ(edit->Button().Width(), 17);
  EXPECT_EQ(edit->Edit().Width(), 95);
  int pressed = 0;
  edit->OnButtonClick = [&](gui::TObject*) { ++pressed; };
  edit->Button().Click();
  EXPECT_EQ(pressed, 1);
  rtl::SetSettingsFolder("");
}

// A font whose family 1251 cannot spell (a CJK face, a designer's "é") is
// listed by the font box as its name, and the name chosen draws with that
// face. The machine's fonts are all named in ASCII here, so a copy of one is
// installed for this process under such a name.
TEST(ControlWidgets, FontBoxListsAFamilyNamedBeyond1251AsItself) {
  const std::string family =
      "\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82 B\xC3\xBCro \xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80";
  support::ScratchFolder folder("font-box-names-");
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, wanted, &result);
  FcChar8* file = nullptr;
  ASSERT_TRUE(match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch);
  const std::filesystem::path copy = folder.Folder() / "renamed.ttf";
  std::filesystem::copy_file(reinterpret_cast<const char*>(file), copy);
  FcPatternDestroy(match);
  FcPatternDestroy(wanted);
  const std::string rename =
      "<?xml version=\"1.0\"?><fontconfig><match target=\"scan\"><test name=\"file\">"
      "<string>" +
      copy.string() +
      "</string></test><edit name=\"family\" mode=\"assign_replace\">"
      "<string>" +
      family + "</string></edit></match></fontconfig>";
  ASSERT_TRUE(
      FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rename.c_str()), FcTrue));
  ASSERT_TRUE(FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(copy.c_str())));

  support::ScratchFolder settings("font-box-settings-");
  rtl::SetSettingsFolder(settings.Path());
  gui::TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* fonts = new preview::TfrxFontComboBox(&form);
  fonts->SetParent(&form);
  fonts->PopulateList();
  const AnsiString held = rtl::FromNativeText(family);
  const int at = fonts->List().IndexOf(held);
  ASSERT_GE(at, 0) << "the family is not listed";
  auto* box = fonts->Handle()->findChild<QComboBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->itemText(at).toStdString(), family);
  for (int i = 0; i < box->count(); ++i) EXPECT_FALSE(box->itemText(i).contains(QChar('?'))) << i;

  fonts->CloseUp(at);
  EXPECT_EQ(fonts->Caption(), held);
  gfx::TFont chosen;
  chosen.SetName(fonts->Caption());
  chosen.SetHeight(-20);
  EXPECT_EQ(gfx::TFontInstance::Get(chosen)->FamilyName(), family);
  rtl::SetSettingsFolder("");
}

}  // namespace preview_test
