/*
 * Tests for the dot-matrix objects: how positions snap to a grid of 9.6 by 17 pixel cells, how
 * command strings turn into bytes, and what the page's defaults are. Also checked: how the page's
 * font style reaches its bands, lines and texts, the designer's registration, how text is cut to
 * its cells, where a text's frame is drawn, and how styles survive a save and a load. Pages, bands
 * and views are built directly, mostly with no owner. The tests that need registered classes or
 * text layout start and shut down the report classes themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/gfx/recording_canvas.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/streams.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassReport.h"
#include "report/vuzDMPClass.h"
#include "report/vuzDMPMemo.h"
#include "report/vuzDsgnIntf.h"
#include "test_util.h"

using namespace report_test;
using namespace report;

namespace {
// Converts a long double to double, so gtest's floating-point checks can compare the values.
double D(long double v) { return static_cast<double>(v); }
}  // namespace

// Where each dot-matrix position lands: text and commands on whole cells,
// lines in the middle of a cell (cells are 9.6 x 17 pixels).
TEST(DotMatrix, SnappingTable) {
  using Snap = std::function<long double(long double)>;
  // what names the row in the failure output. snap is the function under test, x is its input and
  // expected is where x must land.
  struct Case {
    const char* what;
    Snap snap;
    long double x, expected;
  };
  const Snap memoLeft = [](long double x) { return vuzDMPMemoLeft(x, baNone); };
  const Snap memoLeftRight = [](long double x) { return vuzDMPMemoLeft(x, baRight); };
  const Snap lineLeft = [](long double x) { return vuzDMPLineLeft(x, baNone); };
  const Snap lineLeftRight = [](long double x) { return vuzDMPLineLeft(x, baRight); };
  const Snap lineWidth = [](long double x) { return vuzDMPLineWidth(x, baNone); };
  const Snap lineWidthWidth = [](long double x) { return vuzDMPLineWidth(x, baWidth); };
  // Traces: 14 / 9.6 = 1.46 rounds to one cell, 9.6, and 15 / 9.6 = 1.56 rounds to two, 19.2. A
  // right-aligned text truncates 15 to one cell. Lines add half a cell: 9.6 + 4.8 = 14.4 across
  // and 17 + 8.5 = 25.5 down.
  const Case cases[] = {
      {"text left rounds", memoLeft, 14, 9.6L},
      {"text left rounds up", memoLeft, 15, 19.2L},
      {"text left, right aligned, truncates", memoLeftRight, 14, 9.6L},
      {"text left, right aligned, 15", memoLeftRight, 15, 9.6L},
      {"text left, half a cell: halves to even", memoLeft, 4.8L, 0},
      {"text width", vuzDMPMemoWidth, 100, 96},
      {"text top", vuzDMPMemoTopOrHeight, 20, 17},
      {"text height", vuzDMPMemoTopOrHeight, 26, 34},
      {"line left: middle of the cell", lineLeft, 14, 14.4L},
      {"line left, negative", lineLeft, -14, -14.4L},
      {"line left, right aligned", lineLeftRight, 15, 14.4L},
      {"line top", vuzDMPLineTop, 20, 25.5L},
      {"line top stays where it snapped", vuzDMPLineTop, 25.5L, 25.5L},
      {"line width rounds", lineWidth, 15, 19.2L},
      {"line width, aligned to width, truncates", lineWidthWidth, 15, 9.6L},
      {"command left", vuzDMPCommandLeft, 15, 19.2L},
      {"command top", vuzDMPCommandTop, 9, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each snapped value is compared within 1e-12.
    EXPECT_NEAR(D(c.snap(c.x)), D(c.expected), 1e-12);
  }
}

TEST(DotMatrix, CommandBytes) {
  struct Case {
    const char* command;
    std::string bytes;
  };
  // Plain text is read as hex pairs, and a trailing single digit is dropped ("1B4" gives only
  // 0x1B). "#n" is a decimal byte. Empty text gives no bytes.
  const Case cases[] = {
      {"1B40", Bytes({0x1B, 0x40})},
      {"#27#64", Bytes({27, 64})},
      {"1B4", Bytes({0x1B})},
      {"#255", Bytes({255})},
      {"ff00", Bytes({255, 0})},
      {"", ""},
      {"#0", Bytes({0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(vuzDMPCommandBytes(c.command), c.bytes);
  }
  // Not numbers, or numbers that are not bytes: the conversion error, never
  // a cut-down byte that would send another command.
  for (const char* bad : {"#27#x", "#27##64", "#", "#27#", "1G", "#256", "#300", "#-1", "#99999999999", "-1"}) {
    // Each of these strings must throw EConvertError.
    SCOPED_TRACE(bad);
    EXPECT_THROW(vuzDMPCommandBytes(bad), rtl::EConvertError);
  }
}

TEST(DotMatrix, PageDefaultsAreWholeCells) {
  // SetDefaults sizes the page to A4 cut down to whole cells.
  TfrxDMPPage page(nullptr);
  page.SetDefaults();
  EXPECT_NEAR(D(page.LeftMargin()), 2.54, 1e-5);
  EXPECT_NEAR(D(page.RightMargin()), 2.54, 1e-5);
  // The top margin is one row, 17 pixels, expressed in the page's own unit.
  EXPECT_NEAR(D(page.TopMargin()), D(17 / fr01cm), 1e-12);
  // A4 cut down to whole cells: 82 columns of 9.6, 66 rows of 17 pixels.
  EXPECT_NEAR(D(page.PaperWidth() * fr01cm), 82 * 9.6, 1e-9);
  EXPECT_NEAR(D(page.PaperHeight() * fr01cm), 66 * 17, 1e-9);
  EXPECT_DOUBLE_EQ(D(page.Width()), 787);

  page.SetPaperWidth(100);  // 377.95 px: rounded to 39 cells
  EXPECT_NEAR(D(page.PaperWidth() * fr01cm), 39 * 9.6, 1e-9);
  page.SetPaperHeight(100);  // 22.2 rows: 22
  EXPECT_NEAR(D(page.PaperHeight() * fr01cm), 22 * 17, 1e-9);
  page.SetPaperSize(9);  // 793.7 px: 82.7 cells, rounded to 83
  EXPECT_NEAR(D(page.PaperWidth() * fr01cm), 83 * 9.6, 1e-9);
  EXPECT_NEAR(D(page.PaperHeight() * fr01cm), 66 * 17, 1e-9);
}

// The page starts with Courier New 12. Its style bits turn into font styles, which reach every
// band that follows the parent font.
TEST(DotMatrix, PageFontFollowsTheStyleAndReachesTheBands) {
  TfrxDMPPage page(nullptr);
  EXPECT_EQ(page.Font()->Name(), "Courier New");
  EXPECT_EQ(page.Font()->Size(), 12);
  auto* band = new TfrxMasterData(&page);
  auto* own = new TfrxHeader(&page);
  own->SetParentFont(false);
  // Bold, underline and condensed are set, and italic must stay off.
  page.SetFontStyle((1u << fsxBold) | (1u << fsxUnderline) | (1u << fsxCondensed));
  EXPECT_TRUE(page.Font()->Style().Contains(gfx::fsBold));
  EXPECT_FALSE(page.Font()->Style().Contains(gfx::fsItalic));
  EXPECT_TRUE(page.Font()->Style().Contains(gfx::fsUnderline));
  EXPECT_TRUE(band->Font()->Style().Contains(gfx::fsBold));
  EXPECT_TRUE(band->ParentFont());
  // The header set not to follow the parent font keeps its plain font.
  EXPECT_FALSE(own->Font()->Style().Contains(gfx::fsBold));
}

TEST(DotMatrix, BandsOnADotMatrixPageSnapToCells) {
  TfrxDMPPage dmp(nullptr);
  TfrxReportPage plain(nullptr);
  auto* onDmp = new TfrxMasterData(&dmp);
  auto* onPlain = new TfrxMasterData(&plain);
  // The same bounds go on a band of a dot-matrix page and on a band of a plain page. Only the
  // first snaps.
  for (TfrxBand* b : {static_cast<TfrxBand*>(onDmp), static_cast<TfrxBand*>(onPlain)}) {
    b->SetLeft(14);
    b->SetTop(20);
    b->SetHeight(26);
    b->SetWidth(100);
  }
  EXPECT_NEAR(D(onDmp->Left()), 9.6, 1e-12);
  EXPECT_DOUBLE_EQ(D(onDmp->Top()), 17);
  EXPECT_DOUBLE_EQ(D(onDmp->Height()), 34);
  // Left, top and height snap to cells (14 to 9.6, 20 to 17, 26 to 34), while the width stays at
  // 100.
  EXPECT_DOUBLE_EQ(D(onDmp->Width()), 100);  // widths follow the page
  EXPECT_DOUBLE_EQ(D(onPlain->Left()), 14);
  EXPECT_DOUBLE_EQ(D(onPlain->Top()), 20);
}

TEST(DotMatrix, TheTemplateReaderKnowsThePage) {
  ReportClassesStartup();
  const rtl::TClassInfo* info = rtl::GetClassInfo("TfrxDMPPage");
  ASSERT_NE(info, nullptr);
  // The page is registered at start-up and derives from TfrxReportPage.
  EXPECT_TRUE(info->InheritsFrom("TfrxReportPage"));
  ReportClassesShutdown();
}

TEST(DotMatrix, LinesAndCommandsSnapThroughTheirSetters) {
  TfrxDMPLineView line(nullptr);
  // A line snaps through SetBounds: left 14 to 14.4, top 20 to 25.5, width 15 to 19.2.
  line.SetBounds(14, 20, 15, 0);
  EXPECT_NEAR(D(line.Left()), 14.4, 1e-12);
  EXPECT_NEAR(D(line.Top()), 25.5, 1e-12);
  EXPECT_NEAR(D(line.Width()), 19.2, 1e-12);
  // Aligned to the width, the line's width truncates, so 15 gives 9.6.
  line.SetAlign(baWidth);
  line.SetWidth(15);
  EXPECT_NEAR(D(line.Width()), 9.6, 1e-12);

  TfrxDMPCommand command(nullptr);
  // A command snaps its left (15 to 19.2) and its top (9 to 17) only.
  command.SetBounds(15, 9, 30, 30);
  EXPECT_NEAR(D(command.Left()), 19.2, 1e-12);
  EXPECT_DOUBLE_EQ(D(command.Top()), 17);
  EXPECT_DOUBLE_EQ(D(command.Width()), 30);  // sizes are the view's own
  // ToChr uses the same conversion as vuzDMPCommandBytes, so #256 throws there too.
  command.SetCommand("#27#64");
  EXPECT_EQ(command.ToChr(), Bytes({27, 64}));
  command.SetCommand("#27#256");
  EXPECT_THROW(command.ToChr(), rtl::EConvertError);
}

TEST(DotMatrix, LinesTakeThePagesStyleWhileTheyFollowIt) {
  TfrxDMPPage page(nullptr);
  auto* band = new TfrxMasterData(&page);
  auto* line = new TfrxDMPLineView(band);
  // A line that follows the page takes the page's style.
  page.SetFontStyle(1u << fsxCondensed);
  EXPECT_EQ(line->FontStyle(), 1u << fsxCondensed);
  // Setting its own style turns ParentFont off, so later page changes no longer reach the line.
  line->SetFontStyle(1u << fsxWide);  // its own style: stops following
  EXPECT_FALSE(line->ParentFont());
  page.SetFontStyle(1u << fsxBold);
  EXPECT_EQ(line->FontStyle(), 1u << fsxWide);
  // Following again takes the page's current style at once.
  line->SetParentFont(true);
  EXPECT_EQ(line->FontStyle(), 1u << fsxBold);
}

TEST(DotMatrix, DescriptionsOfLinesAndCommands) {
  TfrxDMPLineView line(nullptr), otherLine(nullptr);
  line.SetBounds(14, 20, 15, 0);
  otherLine.SetBounds(14, 20, 15, 0);
  // Equal lines give an empty description.
  EXPECT_EQ(line.Diff(&otherLine), "");
  line.SetFontStyle(0x1FF);
  const AnsiString lineDiff = line.Diff(&otherLine);
  // FontStyle is written last, as decimal, so 0x1FF appears as 511.
  EXPECT_EQ(lineDiff.substr(lineDiff.size() - 16), " FontStyle=\"511\"") << lineDiff;

  TfrxDMPCommand command(nullptr), other(nullptr);
  command.SetCommand("#27#64");
  const AnsiString diff = command.Diff(&other);
  EXPECT_NE(diff.find(" Command=\"#27#64\""), AnsiString::npos) << diff;
  other.SetCommand("#27#64");
  // Command is written only when it differs from the other object's command.
  EXPECT_EQ(command.Diff(&other).find("Command="), AnsiString::npos);
}

TEST(DotMatrix, TheDesignerOffersTheDotMatrixObjects) {
  ReportClassesStartup();
  int found = 0;
  // Counts the registered objects of the three dot-matrix classes and checks each is in the ctDMP
  // category.
  for (int i = 0; i < vuzObjects().Count(); ++i) {
    const TfrxObjectItem* item = vuzObjects().GetObjectItem(i);
    if (item->ClassRef == &TfrxDMPLineView::StaticClass() || item->ClassRef == &TfrxDMPCommand::StaticClass() ||
        item->ClassRef == &TfrxDMPMemoView::StaticClass()) {
      EXPECT_EQ(item->Category, static_cast<TfrxObjectCategories>(ctDMP));
      ++found;
    }
  }
  // Exactly 3 matches means each class is registered once.
  EXPECT_EQ(found, 3);
  ReportClassesShutdown();
}

TEST(DotMatrixText, SnapsToCellsAndUsesThePrinterFont) {
  TfrxDMPMemoView memo(nullptr);
  EXPECT_EQ(memo.Font()->Name(), "Courier New");
  EXPECT_EQ(memo.Font()->Size(), 12);
  EXPECT_DOUBLE_EQ(D(memo.GapX()), 0);
  EXPECT_DOUBLE_EQ(D(memo.GapY()), 0);
  EXPECT_DOUBLE_EQ(D(memo.LineSpacing()), 1);
  EXPECT_DOUBLE_EQ(D(memo.CharSpacing()), 0);

  struct Case {
    TfrxAlign align;
    long double left, expected;
  };
  // The same left snapping as the table above, now applied through the text's own SetLeft with the
  // alignment changed per row.
  const Case cases[] = {{baNone, 14, 9.6L}, {baRight, 14, 9.6L}, {baNone, 15, 19.2L}, {baRight, 15, 9.6L}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.left));
    memo.SetAlign(c.align);
    memo.SetLeft(c.left);
    EXPECT_NEAR(D(memo.Left()), D(c.expected), 1e-12);
  }
  // The text's width snaps as well, 100 to 96, unlike a band's width.
  memo.SetBounds(14, 20, 100, 26);
  EXPECT_DOUBLE_EQ(D(memo.Top()), 17);
  EXPECT_DOUBLE_EQ(D(memo.Width()), 96);
  EXPECT_DOUBLE_EQ(D(memo.Height()), 34);
  // SetBoundsDirect stores the values without snapping.
  memo.SetBoundsDirect(1, 2, 3, 4);  // as given
  EXPECT_DOUBLE_EQ(D(memo.Left()), 1);
  EXPECT_DOUBLE_EQ(D(memo.Height()), 4);

  // An own style turns ParentFont off, sets the matching font style and keeps the printer font.
  memo.SetFontStyle(1u << fsxItalic);
  EXPECT_FALSE(memo.ParentFont());
  EXPECT_TRUE(memo.Font()->Style().Contains(gfx::fsItalic));
  EXPECT_EQ(memo.Font()->Name(), "Courier New");
}

TEST(DotMatrixText, FollowsThePagesStyle) {
  TfrxDMPPage page(nullptr);
  auto* band = new TfrxMasterData(&page);
  auto* memo = new TfrxDMPMemoView(band);
  page.SetFontStyle((1u << fsxBold) | (1u << fsx12cpi));
  EXPECT_EQ(memo->FontStyle(), (1u << fsxBold) | (1u << fsx12cpi));
  EXPECT_TRUE(memo->ParentFont());
}

TEST(DotMatrixText, TextThatFitsTheCells) {
  TfrxDMPMemoView memo(nullptr);
  // The text box holds 5 columns and 2 rows.
  memo.SetBounds(0, 0, 5 * 9.6L, 2 * 17);  // 5 columns, 2 rows
  memo.SetText(u"Привет, мир\r\nab\r\nthird line");
  // Each line is cut to 5 characters and only 2 lines are kept, each ending in CR LF. "Привет,
  // мир" becomes "Приве" and "third line" is dropped.
  EXPECT_EQ(memo.GetoutBoundText(), rtl::WideToAnsi(u"Приве\r\nab\r\n"));
  // With no rows there is nothing to print.
  memo.SetHeight(0);
  EXPECT_EQ(memo.GetoutBoundText(), "");
}

TEST(DotMatrixText, FrameLiesHalfACellOutside) {
  ReportClassesStartup();  // the text layout the drawing needs
  rtl::ScopeGuard shutdown([] { ReportClassesShutdown(); });
  TfrxDMPMemoView memo(nullptr);
  // The text covers 9.6 to 105.6 across and 17 to 51 down, with all four frame sides set.
  memo.SetBounds(9.6L, 17, 96, 34);
  memo.Frame()->SetTyp(15);
  gfx::TRecordingCanvas canvas;
  memo.Draw(canvas, 1, 1, 0, 0);
  // Tracks the bounding box of the frame's points.
  int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
  for (const gfx::TCanvasCall& c : canvas.Calls()) {
    // Only MoveTo and LineTo points count, so the text's drawing calls cannot widen the box.
    if (c.op != gfx::TCanvasOp::MoveTo && c.op != gfx::TCanvasOp::LineTo) continue;
    for (const gfx::TPoint& p : c.points) {
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
    }
  }
  // round(9.6 - 4.8) = 5, round(17 - 8.5) = 8 (halves to even), round(110.4)
  // = 110, round(59.5) = 60.
  EXPECT_EQ(minX, 5) << canvas.Dump();
  EXPECT_EQ(minY, 8);
  EXPECT_EQ(maxX, 110);
  EXPECT_EQ(maxY, 60);
}

TEST(DotMatrixText, DescriptionAddsTheFontStyle) {
  TfrxDMPMemoView memo(nullptr), other(nullptr);
  EXPECT_EQ(memo.Diff(&other).find("FontStyle"), AnsiString::npos);
  memo.SetFontStyle(3);
  EXPECT_NE(memo.Diff(&other).find(" FontStyle=\"3\""), AnsiString::npos) << memo.Diff(&other);
}

// Objects put on a band of a page that already has a style follow it as soon
// as they are placed, not only after the page's style changes again.
// The user sees: a text added to a bold dot-matrix page prints plain.
TEST(DotMatrix, ObjectsPlacedOnAStyledPageTakeItsStyle) {
  TfrxDMPPage page(nullptr);
  // The style is set before the band and the objects exist, so they must take it when they are
  // created.
  page.SetFontStyle((1u << fsxBold) | (1u << fsxCondensed));
  auto* band = new TfrxMasterData(&page);
  auto* memo = new TfrxDMPMemoView(band);
  auto* line = new TfrxDMPLineView(band);
  EXPECT_EQ(memo->FontStyle(), (1u << fsxBold) | (1u << fsxCondensed));
  EXPECT_TRUE(memo->Font()->Style().Contains(gfx::fsBold));
  EXPECT_EQ(line->FontStyle(), (1u << fsxBold) | (1u << fsxCondensed));
}

// A following object stores no style of its own, so it must take the page's
// style again when the template is read back.
// The user sees: a dot-matrix template saved with a bold page loads plain.
TEST(DotMatrix, FollowingObjectsKeepThePagesStyleThroughSaveAndLoad) {
  ReportClassesStartup();
  rtl::ScopeGuard shutdown([] { ReportClassesShutdown(); });
  TfrxReport report(nullptr);
  auto* page = new TfrxDMPPage(&report);
  page->SetName("Page1");
  // This first style is set before any band exists. The second call below brings both objects into
  // following it.
  page->SetFontStyle(1u << fsxBold);
  auto* band = new TfrxMasterData(page);
  band->SetName("MasterData1");
  auto* memo = new TfrxDMPMemoView(band);
  memo->SetName("Memo1");
  auto* line = new TfrxDMPLineView(band);
  line->SetName("Line1");
  page->SetFontStyle(1u << fsxBold);  // so both follow before saving
  ASSERT_EQ(memo->FontStyle(), 1u << fsxBold);
  rtl::TMemoryStream xml;
  report.SaveToStream(xml);
  TfrxReport back(nullptr);
  xml.SetPosition(0);
  back.LoadFromStream(xml);
  // The loaded objects are found by the names given above. The checks show they follow the page
  // again and carry its bold style.
  auto* memoBack = dynamic_cast<TfrxDMPMemoView*>(back.FindObject("Memo1"));
  auto* lineBack = dynamic_cast<TfrxDMPLineView*>(back.FindObject("Line1"));
  ASSERT_NE(memoBack, nullptr);
  ASSERT_NE(lineBack, nullptr);
  EXPECT_TRUE(memoBack->ParentFont());
  EXPECT_EQ(memoBack->FontStyle(), 1u << fsxBold);
  EXPECT_TRUE(memoBack->Font()->Style().Contains(gfx::fsBold));
  EXPECT_EQ(lineBack->FontStyle(), 1u << fsxBold);
}
