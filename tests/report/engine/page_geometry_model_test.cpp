// A report page's paper, margins, orientation, columns and band geometry over
// random inputs against a few lines of independent arithmetic: sizes are
// kept to 8 decimals and a user size makes the paper number 256; the page's
// pixel size is the paper rounded to whole pixels (3.77953 per millimetre);
// turning the paper swaps its sides and turns the margins with it; n columns
// share the width between the margins; aligning the bands gives them the
// printable width (a column's width on a page with columns) and a vertical
// band the printable height under its top, and leaves the page at its paper
// size; a data band's column n stands at (n − 1) · (width + gap).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "engine_fixture.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassPage.h"

namespace engine_test {
namespace {

constexpr double kMm = 3.77953;  // report pixels per millimetre

double Eight(double x) { return std::round(x * 1e8) / 1e8; }

double Number(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

struct Paper {
  double width, height, left, right, top, bottom;
  bool landscape = false;
  void Turn(bool toLandscape) {
    if (toLandscape == landscape) return;
    std::swap(width, height);
    const double l = left, r = right, t = top, b = bottom;
    if (toLandscape) {
      left = t, right = b, top = r, bottom = l;
    } else {
      left = b, right = t, top = l, bottom = r;
    }
    landscape = toLandscape;
  }
};

void ExpectPage(report::TfrxReportPage& page, const Paper& p, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_NEAR(static_cast<double>(page.PaperWidth()), p.width, 1e-11);
  EXPECT_NEAR(static_cast<double>(page.PaperHeight()), p.height, 1e-11);
  EXPECT_NEAR(static_cast<double>(page.LeftMargin()), p.left, 1e-12);
  EXPECT_NEAR(static_cast<double>(page.RightMargin()), p.right, 1e-12);
  EXPECT_NEAR(static_cast<double>(page.TopMargin()), p.top, 1e-12);
  EXPECT_NEAR(static_cast<double>(page.BottomMargin()), p.bottom, 1e-12);
  EXPECT_EQ(page.Orientation() == report::poLandscape, p.landscape);
  EXPECT_EQ(static_cast<double>(page.Width()), std::round(p.width * kMm));
  EXPECT_EQ(static_cast<double>(page.Height()), std::round(p.height * kMm));
}

TEST(PageGeometryModel, RandomPapersMarginsTurnsAndColumnsFollowTheArithmetic) {
  std::mt19937 rng(1213);
  auto real = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  EngineScope scope;
  for (int run = 0; run < 300; ++run) {
    ReportBuilder b;
    auto* page = b.AddPage();
    const double rawWidth = real(50, 600), rawHeight = real(50, 600);
    Paper p{Eight(rawWidth), Eight(rawHeight), real(0, 20), real(0, 20), real(0, 20), real(0, 20)};
    std::ostringstream what;
    what.precision(17);
    what << "run " << run << " paper " << p.width << "x" << p.height;
    SCOPED_TRACE(what.str());
    page->SetPaperWidth(rawWidth);
    page->SetPaperHeight(rawHeight);
    EXPECT_EQ(page->PaperSize(), 256);
    page->SetLeftMargin(p.left);
    page->SetRightMargin(p.right);
    page->SetTopMargin(p.top);
    page->SetBottomMargin(p.bottom);
    ExpectPage(*page, p, "as set");
    for (int turn = whole(0, 4); turn > 0; --turn) {
      const bool toLandscape = whole(0, 1) == 1;
      page->SetOrientation(toLandscape ? report::poLandscape : report::poPortrait);
      p.Turn(toLandscape);
      ExpectPage(*page, p, toLandscape ? "turned to landscape" : "turned to portrait");
    }

    // Columns share the width between the margins.
    const int columns = whole(1, 6);
    page->SetColumns(columns);
    const double columnWidth = (p.width - p.left - p.right) / columns;
    EXPECT_NEAR(static_cast<double>(page->ColumnWidth()), columnWidth, 1e-9);
    ASSERT_EQ(page->ColumnPositions()->Count(), columns);
    for (int i = 0; i < columns; ++i)
      EXPECT_NEAR(Number(rtl::AnsiToUtf8((*page->ColumnPositions())[i])), i * columnWidth, 1e-9) << "column " << i;

    // Aligning the bands.
    const double printableWidth = (p.width - p.left - p.right) * kMm;
    const double printableHeight = (p.height - p.top - p.bottom) * kMm;
    const double vTop = real(0, 100), vLeft = real(0, 100), headLeft = real(0, 50);
    auto* head = b.AddBand<report::TfrxPageHeader>(page, 0, 20, "Head");
    head->SetLeft(headLeft);
    auto* data = b.AddBand<report::TfrxMasterData>(page, 100, 20, "Data");
    auto* vertical = b.AddBand<report::TfrxMasterData>(page, vTop, 20, "Across");
    vertical->SetVertical(true);
    vertical->SetLeft(vLeft);
    page->AlignChildren();
    EXPECT_NEAR(static_cast<double>(vertical->Height()), printableHeight - vTop, 1e-6);
    if (columns > 1) {
      EXPECT_NEAR(static_cast<double>(data->Width()), columnWidth * kMm, 1e-6);
      EXPECT_NEAR(static_cast<double>(head->Width()), printableWidth - headLeft, 1e-6);
    } else {
      EXPECT_NEAR(static_cast<double>(data->Width()), printableWidth, 1e-6);
      EXPECT_NEAR(static_cast<double>(head->Width()), printableWidth - headLeft, 1e-6);
    }
    ExpectPage(*page, p, "after aligning the bands");

    // A data band's own columns.
    const int bandColumns = whole(1, 5);
    const double bandColumnWidth = real(10, 200), gap = real(0, 30);
    data->SetColumns(bandColumns);
    data->SetColumnWidth(bandColumnWidth);
    data->SetColumnGap(gap);
    for (int n = 1; n <= bandColumns + 1; ++n) {
      data->SetCurColumn(n);
      const int expected = n > bandColumns ? 1 : n;
      EXPECT_EQ(data->CurColumn(), expected) << "column " << n;
      EXPECT_NEAR(static_cast<double>(data->Left()), (expected - 1) * (bandColumnWidth + gap), 1e-9) << "column " << n;
    }
    if (HasFailure()) break;
  }
}

// The paper table: A4 either way round and the sizes a template expects.
TEST(PageGeometryModel, TableSizesTurnWithTheOrientation) {
  EngineScope scope;
  ReportBuilder b;
  auto* page = b.AddPage();
  page->SetPaperSize(9);
  EXPECT_EQ(page->Width(), 794);
  EXPECT_EQ(page->Height(), 1123);
  page->SetLeftMargin(20);
  page->SetRightMargin(5);
  page->SetTopMargin(10);
  page->SetBottomMargin(10);
  page->SetOrientation(report::poLandscape);
  EXPECT_EQ(page->PaperWidth(), 297);
  EXPECT_EQ(page->PaperHeight(), 210);
  EXPECT_EQ(page->LeftMargin(), 10);
  EXPECT_EQ(page->RightMargin(), 10);
  EXPECT_EQ(page->TopMargin(), 5);
  EXPECT_EQ(page->BottomMargin(), 20);
  EXPECT_EQ(page->Width(), 1123);
  // A table size on a landscape page comes turned.
  page->SetPaperSize(9);
  EXPECT_EQ(page->PaperWidth(), 297);
  EXPECT_EQ(page->PaperHeight(), 210);
  page->SetOrientation(report::poPortrait);
  EXPECT_EQ(page->LeftMargin(), 20);
  EXPECT_EQ(page->RightMargin(), 5);
  EXPECT_EQ(page->TopMargin(), 10);
  EXPECT_EQ(page->BottomMargin(), 10);
  // A number the table does not know changes only the number.
  page->SetPaperSize(31999);
  EXPECT_EQ(page->PaperSize(), 31999);
  EXPECT_EQ(page->PaperWidth(), 210);
  EXPECT_EQ(page->PaperHeight(), 297);
}

}  // namespace
}  // namespace engine_test
