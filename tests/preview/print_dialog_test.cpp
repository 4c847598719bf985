// The print dialog's controls against the print options, both ways, on two
// recording printers with different papers.
#include <gtest/gtest.h>

#include <memory>

#include "preview/vuzPrintDialogModel.h"
#include "preview/vuzPrintPlan.h"
#include "preview/vuzPrinter.h"
#include "preview/vuzPrinterList.h"
#include "recording_printer.h"
#include "report/res/vuzRes.h"

namespace preview_test {

using preview::TfrxPrintDialogModel;
using preview::TfrxPrintSettings;

namespace {
class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    preview::vuzResetPrinters();
    preview::TfrxPrinters& list = preview::vuzPrinters();
    list.AddPrinter(std::make_unique<RecordingPrinter>(true, "First", std::vector<int>{9, 11, 1}));
    list.AddPrinter(std::make_unique<RecordingPrinter>(true, "Second", std::vector<int>{11, 1}));
    list.SetPrinterIndex(0);
  }
  void TearDown() override { preview::vuzResetPrinters(); }
  preview::TfrxPrinters& printers() { return preview::vuzPrinters(); }
};
}  // namespace

TEST_F(PrintDialog, OptionsIntoTheControls) {
  TfrxPrintDialogModel dialog(printers());
  auto& st = dialog.State();
  EXPECT_EQ(st.Printers, (std::vector<AnsiString>{"First", "Second"}));
  EXPECT_EQ(st.Where, "port-First");
  ASSERT_EQ(st.Sheets.size(), 4u);  // "По умолчанию" and three papers, the custom one left out
  EXPECT_EQ(st.Sheets[0], report::vuzResources().Get("pgDefault"));
  TfrxPrintSettings s;
  s.Copies = 3;
  s.Collate = false;
  s.PageNumbers = "2-4";
  s.PrintPages = 2;
  s.Reverse = true;
  s.PrintMode = 3;
  s.PrintOnSheet = 11;
  s.Duplex = 2;
  dialog.Show(s);
  EXPECT_EQ(st.Copies, "3");
  EXPECT_FALSE(st.Collate);
  EXPECT_EQ(st.Pages, preview::pcNumbers);
  EXPECT_EQ(st.PageNumbers, "2-4");
  EXPECT_EQ(st.PrintPages, 2);
  EXPECT_EQ(st.Order, 1);
  EXPECT_EQ(st.PrintMode, 3);
  EXPECT_EQ(st.Duplex, 2);
  EXPECT_TRUE(st.SheetEnabled);
  EXPECT_EQ(st.Sheets[static_cast<std::size_t>(st.Sheet)], "Paper11");
}

TEST_F(PrintDialog, ControlsIntoTheOptions) {
  TfrxPrintDialogModel dialog(printers());
  auto& st = dialog.State();
  dialog.Show(TfrxPrintSettings{});
  struct Case {
    preview::TfrxPagesChoice pages;
    const char* copies;
    const char* pageNumbers;  // expected
    int expectedCopies;
  } cases[] = {{preview::pcAll, "2", "", 2},
               {preview::pcCurrent, "4", "7", 4},
               {preview::pcNumbers, "", "1,3", 1},    // empty copies count as 1
               {preview::pcNumbers, "x", "1,3", 5}};  // not a number: the copies stay
  for (const Case& c : cases) {
    TfrxPrintSettings s;
    s.Copies = 5;
    st.Pages = c.pages;
    st.PageNumbers = "1,3";
    st.Copies = c.copies;
    ASSERT_TRUE(dialog.Accept(s, 7, nullptr));
    EXPECT_EQ(s.PageNumbers, c.pageNumbers);
    EXPECT_EQ(s.Copies, c.expectedCopies) << c.copies;
  }
  TfrxPrintSettings s;
  st.Order = 1;
  st.PrintPages = 1;
  st.Duplex = 3;
  dialog.ChoosePrintMode(2);
  ASSERT_TRUE(dialog.Accept(s, 1, nullptr));
  EXPECT_TRUE(s.Reverse);
  EXPECT_EQ(s.PrintPages, 1);
  EXPECT_EQ(s.Duplex, 3);
  EXPECT_EQ(s.PrintMode, 2);
  EXPECT_EQ(s.PrintOnSheet, 9);  // a mode chosen with no sheet takes A4
  dialog.ChoosePrintMode(0);
  EXPECT_FALSE(st.SheetEnabled);
  ASSERT_TRUE(dialog.Accept(s, 1, nullptr));
  EXPECT_EQ(s.PrintOnSheet, 256);  // "По умолчанию": the printer's own paper
}

// Options with a mode and no sheet (0) show the sheet a print without the
// dialog takes: A4 where the printer has it, else its own paper.
TEST_F(PrintDialog, AModeWithoutASheetShowsTheDefaultSheet) {
  struct Case {
    int printer;
    int sheet;  // expected PrintOnSheet
  } cases[] = {{0, report::DMPAPER_A4}, {1, report::DMPAPER_USER}};
  for (const Case& c : cases) {
    printers().SetPrinterIndex(c.printer);
    TfrxPrintDialogModel dialog(printers());
    TfrxPrintSettings s;
    s.PrintMode = preview::pmkScale;
    s.PrintOnSheet = preview::kNoSheet;
    dialog.Show(s);
    ASSERT_TRUE(dialog.Accept(s, 1, nullptr));
    EXPECT_EQ(s.PrintOnSheet, c.sheet) << c.printer;
    EXPECT_EQ(s.PrintOnSheet, preview::vuzModeSheet(*printers().GetItem(c.printer), preview::kNoSheet));
  }
}

TEST_F(PrintDialog, AnotherPrinterKeepsTheSheetWhenItHasIt) {
  TfrxPrintDialogModel dialog(printers());
  auto& st = dialog.State();
  dialog.ChoosePrintMode(1);
  st.Sheet = TfrxPrintDialogModel::SheetItemOf(*printers().GetItem(0), 11);
  dialog.ChoosePrinter(1);
  EXPECT_EQ(printers().PrinterIndex(), 1);  // current at once
  EXPECT_EQ(st.Where, "port-Second");
  EXPECT_EQ(st.Sheets[static_cast<std::size_t>(st.Sheet)], "Paper11");
  dialog.ChoosePrinter(0);
  st.Sheet = TfrxPrintDialogModel::SheetItemOf(*printers().GetItem(0), 9);
  dialog.ChoosePrinter(1);  // the second has no A4
  EXPECT_EQ(st.Sheet, 0);
  dialog.Cancel();
  EXPECT_EQ(printers().PrinterIndex(), 0);
}

// "Где:" keeps a long device URI to one line: its start and its end.
TEST(PrintDialogWhere, LongPortsKeepTheirStartAndEnd) {
  const struct {
    const char* port;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"ipp://printer.local:631/ipp/print", "ipp://printer.local:631/ipp/print"},
      {"usb://Maker/Model%20Series?serial=0123456", "usb://Maker/Model%20Series?serial=0123456"},
      {"dnssd://Maker%20Model%20Series%20(A1B2C3)._ipp._tcp.local/?uuid=4509a320-00a0-008f-00b6-002507510eca",
       "dnssd://Maker%20Mode...08f-00b6-002507510eca"},
  };
  for (const auto& c : cases) {
    const AnsiString shown = TfrxPrintDialogModel::WhereText(c.port);
    EXPECT_EQ(shown, c.shown) << c.port;
    EXPECT_LE(shown.size(), 44u);
  }
}

TEST_F(PrintDialog, PropertiesDuplexAndPrintToFile) {
  TfrxPrintDialogModel dialog(printers());
  auto& st = dialog.State();
  struct Case {
    int windows, shown;
  } cases[] = {{3, 2}, {2, 1}, {1, 3}, {0, 3}, {-1, 3}};  // 0 and below change nothing
  for (const Case& c : cases) {
    dialog.PropertiesChosen(c.windows);
    EXPECT_EQ(st.Duplex, c.shown) << c.windows;
  }
  EXPECT_EQ(TfrxPrintDialogModel::PrintFileName("/tmp/out.pdf"), "/tmp/out.prn");
  EXPECT_EQ(TfrxPrintDialogModel::PrintFileName("/tmp/out"), "/tmp/out.prn");
  EXPECT_EQ(TfrxPrintDialogModel::PrintFileName("/tmp/a.b/out"), "/tmp/a.b/out.prn");

  st.PrintToFile = true;
  dialog.ChoosePrinter(1);
  TfrxPrintSettings s;
  ASSERT_TRUE(dialog.Accept(s, 1, [](AnsiString& file) {
    file = "/tmp/job.txt";
    return true;
  }));
  EXPECT_EQ(s.OutputFile, "/tmp/job.prn");
  // Cancelling the file dialog cancels the print and brings the earlier
  // printer back.
  EXPECT_FALSE(dialog.Accept(s, 1, [](AnsiString&) { return false; }));
  EXPECT_EQ(printers().PrinterIndex(), 0);
}

// An item of the printer list drawn into a bitmap: the background, the
// printer picture from 2 pixels right of the item's left edge with its olive
// left out, and the name from 24 pixels, in an item that does not start at
// the bitmap's corner.
TEST(PrinterList, AnItemIsThePictureAndTheName) {
  const gfx::TBitmap& picture = preview::vuzPrinterListPicture();
  ASSERT_EQ(picture.Width(), 18);
  ASSERT_EQ(picture.Height(), 16);
  EXPECT_EQ(picture.PixelColor(0, 0), gfx::clOlive);  // the transparent colour around it
  EXPECT_EQ(picture.TransparentColor(), gfx::clOlive);
  int printerPixels = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 18; ++x) printerPixels += picture.PixelColor(x, y) != gfx::clOlive;
  EXPECT_GT(printerPixels, 100);  // the printer itself, not an empty square

  gfx::TBitmap item(240, 24, gfx::pf24bit);
  item.Canvas().Brush().SetColor(gfx::clBlue);
  item.Canvas().FillRect(gfx::Rect(0, 0, 240, 24));
  const gfx::TRect rect = gfx::Rect(10, 4, 230, 20);
  item.Canvas().Brush().SetColor(gfx::clWhite);
  item.Canvas().Font().SetColor(gfx::clBlack);
  preview::vuzDrawPrinterListItem(item.Canvas(), rect, "Printer");

  // Outside the item nothing changed; inside, the background was filled.
  EXPECT_EQ(item.PixelColor(9, 10), gfx::clBlue);
  EXPECT_EQ(item.PixelColor(10, 3), gfx::clBlue);
  EXPECT_EQ(item.PixelColor(11, 10), gfx::clWhite);
  // The picture, pixel for pixel, at 2 pixels from the left edge.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 18; ++x) {
      const gfx::TColor p = picture.PixelColor(x, y);
      ASSERT_EQ(item.PixelColor(rect.Left + 2 + x, rect.Top + y), p == gfx::clOlive ? gfx::clWhite : p)
          << x << ", " << y;
    }
  // The name: dark pixels from 24 pixels on, none between the picture and it.
  int firstInk = -1;
  for (int x = rect.Left + 20; x < rect.Right && firstInk < 0; ++x)
    for (int y = rect.Top; y < rect.Bottom; ++y)
      if (gfx::ColorToRGB(item.PixelColor(x, y)) != 0xFFFFFF) {
        firstInk = x - rect.Left;
        break;
      }
  EXPECT_GE(firstInk, 24);
  EXPECT_LE(firstInk, 26);
  // Nothing of the text above its line, 1 pixel below the item's top.
  for (int x = rect.Left + 24; x < rect.Right; ++x) EXPECT_EQ(item.PixelColor(x, rect.Top), gfx::clWhite) << x;
}

// A printer's name with characters 1251 lacks, as the program keeps it
// (vuzPrinterNameOfQueue), is drawn as the name itself: the same pixels as
// the item's picture with the queue's name written in UTF-16 beside it.
TEST(PrinterList, ANameOutside1251IsDrawnAsItself) {
  for (const char* queue : {"Büro", "打印机\\2"}) {
    SCOPED_TRACE(queue);
    const gfx::TRect rect = gfx::Rect(0, 0, 200, 16);
    auto blank = [&] {
      auto b = std::make_unique<gfx::TBitmap>(200, 16, gfx::pf24bit);
      b->Canvas().Brush().SetColor(gfx::clWhite);
      b->Canvas().Font().SetColor(gfx::clBlack);
      return b;
    };
    const auto drawn = blank();
    preview::vuzDrawPrinterListItem(drawn->Canvas(), rect, preview::vuzPrinterNameOfQueue(queue));
    const auto expected = blank();
    preview::vuzDrawPrinterListItem(expected->Canvas(), rect, "");
    expected->Canvas().TextOutW(rect.Left + 24, rect.Top + 1, rtl::Utf8ToWide(queue));
    int differing = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 200; ++x) differing += drawn->PixelColor(x, y) != expected->PixelColor(x, y);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace preview_test
