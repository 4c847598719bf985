// The page flow of whole report runs against a small independent model: random
// layouts (paper size and margins, a report title, a page header with or
// without PrintOnFirstPage, data rows of random heights under a data header
// (reprinted on each new page of the rows or not) and over a data footer, a
// page footer with or without PrintOnFirstPage and PrintOnLastPage, a report
// summary, the title before or after the header) are run, and every band the
// prepared pages hold is compared with where the model puts it: page and top.
//
// The model, from the rules alone: the printable height is (paper height −
// top margin − bottom margin) · 3.77953. A page starts at 0 with the title
// (first page only) and the page header in the page's order; the header is
// left out of the first page without PrintOnFirstPage. A band fits when its
// height is not above the printable height − the footer height − the current
// top (the footer's room is kept even where the footer is not printed);
// otherwise the page ends and it goes on the next. The summary follows the
// last row under the same rule. The footer sits at printable height − its
// height, left out of the first page without PrintOnFirstPage and of the
// last page without PrintOnLastPage; a page that ends only because the
// summary did not fit is not the last one. A reprinted data header follows
// the page header on each new page until the data footer has been placed,
// except on the page that the header itself opened by not fitting. With page
// columns, a band that does not fit goes to the next column first, at the
// height where the page's columns start (under the title and page header on
// the first page, under the page header on the others), with the reprinted
// data header on top; a summary that opens a new page starts it in the first
// column, as every new page does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassPage.h"

namespace engine_test {
namespace {

struct Layout {
  int paperSize = 256;
  double paperWidth = 210, paperHeight = 297;
  double left = 10, top = 10, right = 10, bottom = 10;
  bool landscape = false;
  bool titleFirst = true;
  double title = 0, header = 0, footer = 0, summary = 0;  // 0: no such band
  double dataHeader = 0, dataFooter = 0;                  // around the rows
  bool reprint = false;                                   // the data header starts each page of the rows
  int columns = 0;                                        // page columns
  bool headerOnFirst = true, footerOnFirst = true, footerOnLast = true;
  std::vector<int> lines;  // text lines of each data row
  std::string Describe() const {
    std::ostringstream s;
    s << "paper " << paperSize << " " << paperWidth << "x" << paperHeight << (landscape ? " landscape" : "")
      << " margins " << left << "/" << top << "/" << right << "/" << bottom << " title " << title << " header "
      << header << (headerOnFirst ? "" : " (not on first)") << " footer " << footer
      << (footerOnFirst ? "" : " (not on first)") << (footerOnLast ? "" : " (not on last)") << " summary " << summary
      << (titleFirst ? "" : " header before title") << " rows " << lines.size() << " data header " << dataHeader
      << (reprint ? " (reprinted)" : "") << " data footer " << dataFooter << " columns " << columns;
    return s.str();
  }
};

struct Spot {
  std::string name;
  int page = 0;
  double top = 0, height = 0, left = 0;
};

std::string Show(const std::vector<Spot>& spots) {
  std::ostringstream s;
  for (const Spot& p : spots)
    s << "  " << p.name << " p" << p.page << " @" << p.top << " h" << p.height << " x" << p.left << "\n";
  return s.str();
}

// Where the model puts every band; data row heights are given in order.
std::vector<Spot> Model(const Layout& l, double printableHeight, const std::vector<double>& rows) {
  std::vector<Spot> out;
  const int columns = std::max(l.columns, 1);
  const double columnWidth = (l.paperWidth - l.left - l.right) / columns * 3.77953;
  int column = 1;
  double x = 0, columnTop = 0;  // a new column starts at columnTop
  const double footerRoom = l.footer;
  int page = -1;
  double y = 0;
  bool firstPage = true;
  bool titleDue = l.title > 0;
  bool headerListed = false;  // the data header waits in the page's header list
  std::string causing;        // the band that did not fit
  auto place = [&](const std::string& name, double h) {
    out.push_back({name, page, y, h, name == "Foot" ? 0 : x});
    y += h;
  };
  auto startPage = [&] {
    ++page;
    y = 0;
    x = 0;
    column = 1;
    columnTop = 0;
    auto header = [&] {
      if (l.header > 0 && (!firstPage || l.headerOnFirst)) {
        place("Head", l.header);
        columnTop = l.header;
      }
    };
    auto title = [&] {
      if (titleDue) place("Title", l.title);
      titleDue = false;
    };
    if (l.titleFirst) {
      title();
      header();
    } else {
      header();
      title();
    }
    if (firstPage) columnTop = y;
    if (headerListed && causing != "DHead") place("DHead", l.dataHeader);
  };
  auto endPage = [&](bool last) {
    if (l.footer > 0 && !(firstPage && !l.footerOnFirst) && !(last && !l.footerOnLast)) {
      y = printableHeight - l.footer;
      place("Foot", l.footer);
    }
    firstPage = false;
  };
  auto put = [&](const std::string& name, double h) {
    if (h > printableHeight - footerRoom - y) {
      causing = name;
      if (column < columns) {
        ++column;
        x = (column - 1) * columnWidth;
        y = columnTop;
        if (headerListed && causing != "DHead") place("DHead", l.dataHeader);
      } else {
        endPage(false);
        startPage();
      }
      causing.clear();
    }
    place(name, h);
  };
  startPage();
  if (!rows.empty() && l.dataHeader > 0) {
    headerListed = l.reprint;
    put("DHead", l.dataHeader);
  }
  for (double h : rows) put("Data", h);
  if (!rows.empty() && l.dataFooter > 0) put("DFoot", l.dataFooter);
  headerListed = false;
  if (l.summary > 0) put("Sum", l.summary);
  endPage(true);
  return out;
}

std::string RowText(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += (i ? "\r\n" : "") + std::string("row line");
  return s;
}

Layout RandomLayout(std::mt19937& rng) {
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  Layout l;
  if (chance(0.25)) {
    l.paperSize = 9;  // A4, either way round
    l.paperWidth = 210;
    l.paperHeight = 297;
    l.landscape = chance(0.5);
    if (l.landscape) std::swap(l.paperWidth, l.paperHeight);
  } else {
    l.paperWidth = whole(80, 300);
    l.paperHeight = whole(90, 420);
  }
  l.left = whole(0, 25);
  l.right = whole(0, 25);
  l.top = whole(0, 30);
  l.bottom = whole(0, 30);
  l.titleFirst = chance(0.7);
  if (chance(0.6)) l.title = whole(5, 160) + (chance(0.3) ? 0.5 : 0);
  if (chance(0.7)) l.header = whole(5, 90);
  if (chance(0.7)) l.footer = whole(5, 90) + (chance(0.3) ? 0.25 : 0);
  if (chance(0.6)) l.summary = whole(5, 220);
  if (chance(0.5)) l.dataHeader = whole(5, 60);
  if (chance(0.5)) l.dataFooter = whole(5, 60);
  l.reprint = chance(0.6);
  if (chance(0.4)) l.columns = whole(2, 3);
  l.headerOnFirst = chance(0.5);
  l.footerOnFirst = chance(0.5);
  l.footerOnLast = chance(0.5);
  // Now and then a title that leaves only a little room under it.
  if (chance(0.15)) l.title = (l.paperHeight - l.top - l.bottom) * 3.77953 - l.header - l.footer - whole(0, 70);
  if (l.title < 0) l.title = 0;
  const int rows = chance(0.1) ? 0 : whole(1, 60);
  for (int i = 0; i < rows; ++i) l.lines.push_back(whole(1, 6));
  return l;
}

TEST(PageFlowModel, RandomLayoutsPutEveryBandWhereTheModelDoes) {
  std::mt19937 rng(20261213);
  const double mm = 3.77953;      // report pixels per millimetre
  const double tallestRow = 120;  // six lines of the default font, with room to spare
  int runs = 0, multiPage = 0;
  for (int attempt = 0; attempt < 4000 && runs < 300; ++attempt) {
    const Layout l = RandomLayout(rng);
    const double printable = (l.paperHeight - l.top - l.bottom) * mm;
    // Every band must fit on a fresh page: splitting is another matter.
    if (l.title + l.header + l.footer > printable) continue;
    if (l.header + l.footer + l.summary > printable) continue;
    if (l.header + l.footer + l.dataHeader + std::max(tallestRow, l.dataFooter) > printable) continue;
    if (l.paperWidth - l.left - l.right < 60) continue;
    ++runs;
    SCOPED_TRACE(l.Describe());

    EngineScope scope;
    ReportBuilder b;
    PageSetup recipe;
    recipe.paperSize = l.paperSize;
    recipe.paperWidth = l.paperSize == 256 ? l.paperWidth : 210;
    recipe.paperHeight = l.paperSize == 256 ? l.paperHeight : 297;
    recipe.landscape = l.landscape;
    recipe.leftMargin = l.left;
    recipe.topMargin = l.top;
    recipe.rightMargin = l.right;
    recipe.bottomMargin = l.bottom;
    recipe.columns = l.columns;
    auto* page = b.AddPage(recipe);
    page->SetTitleBeforeHeader(l.titleFirst);
    ASSERT_NEAR(static_cast<double>(page->PaperWidth()), l.paperWidth, 1e-9);
    ASSERT_NEAR(static_cast<double>(page->PaperHeight()), l.paperHeight, 1e-9);
    if (l.title > 0) b.AddBand<report::TfrxReportTitle>(page, 0, l.title, "Title");
    if (l.header > 0)
      b.AddBand<report::TfrxPageHeader>(page, 200, l.header, "Head")->SetPrintOnFirstPage(l.headerOnFirst);
    if (l.dataHeader > 0)
      b.AddBand<report::TfrxHeader>(page, 300, l.dataHeader, "DHead")->SetReprintOnNewPage(l.reprint);
    std::vector<TableDataSet::Row> table;
    for (int n : l.lines) table.push_back({rtl::Variant(rtl::Utf8ToWide(RowText(n)))});
    auto& rows = b.AddDataSet("Rows", {"T"}, table);
    auto* data = b.AddDataBand(page, 400, 4, rows, "Data");
    data->SetStretched(true);
    MemoSetup grows;
    grows.stretch = report::smActualHeight;
    b.AddMemo(data, 0, 0, 150, 4, "[Rows.\"T\"]", grows, "Text");
    if (l.dataFooter > 0) b.AddBand<report::TfrxFooter>(page, 500, l.dataFooter, "DFoot");
    if (l.footer > 0) {
      auto* foot = b.AddBand<report::TfrxPageFooter>(page, 600, l.footer, "Foot");
      foot->SetPrintOnFirstPage(l.footerOnFirst);
      foot->SetPrintOnLastPage(l.footerOnLast);
    }
    if (l.summary > 0) b.AddBand<report::TfrxReportSummary>(page, 800, l.summary, "Sum");
    ASSERT_TRUE(b.Prepare()) << b.Errors();

    std::vector<Spot> actual;
    std::vector<double> rowHeights;
    preview::TfrxPreviewPages& store = b.Store();
    for (int p = 0; p < store.GetCount(); ++p) {
      report::TfrxComponent* sheet = store.GetPage(p);
      ASSERT_NE(sheet, nullptr);
      // The page follows its paper in whole pixels.
      EXPECT_EQ(static_cast<double>(sheet->Width()), std::round(l.paperWidth * mm)) << "page " << p;
      EXPECT_EQ(static_cast<double>(sheet->Height()), std::round(l.paperHeight * mm)) << "page " << p;
      for (report::TfrxComponent* band : sheet->Objects()) {
        const std::string name = rtl::AnsiToUtf8(band->Name());
        static const std::set<std::string> kNames = {"Title", "Head", "DHead", "Data", "DFoot", "Foot", "Sum"};
        if (!kNames.count(name)) continue;
        actual.push_back({name, p, static_cast<double>(band->Top()), static_cast<double>(band->Height()),
                          static_cast<double>(band->Left())});
        if (name == "Data") rowHeights.push_back(static_cast<double>(band->Height()));
      }
    }
    ASSERT_EQ(rowHeights.size(), l.lines.size());
    // A row's height follows from its line count alone and never beats the
    // tallest row the layouts leave room for.
    std::map<int, double> byLines;
    for (size_t i = 0; i < rowHeights.size(); ++i) {
      auto [it, fresh] = byLines.emplace(l.lines[i], rowHeights[i]);
      if (!fresh) {
        EXPECT_NEAR(rowHeights[i], it->second, 1e-6) << "row " << i;
      }
      EXPECT_LE(rowHeights[i], tallestRow);
    }
    const std::vector<Spot> expected = Model(l, printable, rowHeights);
    ASSERT_EQ(actual.size(), expected.size()) << "engine:\n" << Show(actual) << "model:\n" << Show(expected);
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("band " + std::to_string(i) + " " + expected[i].name);
      EXPECT_EQ(actual[i].name, expected[i].name);
      EXPECT_EQ(actual[i].page, expected[i].page);
      EXPECT_NEAR(actual[i].top, expected[i].top, 0.01);
      EXPECT_NEAR(actual[i].height, expected[i].height, 1e-6);
      EXPECT_NEAR(actual[i].left, expected[i].left, 0.01);
    }
    EXPECT_EQ(store.GetCount(), expected.empty() ? 1 : expected.back().page + 1);
    multiPage += store.GetCount() > 1;
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
  EXPECT_GE(runs, 100);
  EXPECT_GE(multiPage, 30);  // the layouts do reach page breaks
}

}  // namespace
}  // namespace engine_test
