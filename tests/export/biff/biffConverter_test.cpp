// The matrix-to-sheet converter on small layouts: column and row limits,
// spans and merges, numbers from displayed text, formulas and their
// fallbacks, rich text runs, widths and heights, page breaks, sheet names,
// page setup, chunks of rows and the pictures they anchor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "export/biff/biffSheet.h"
#include "export/biff/biffWorkbook.h"
#include "export/biff/vuzBiffConverter_p.h"
#include "export/core/matrix_fixture.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"
#include "report/vuzClassShape.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzProgress.h"
#include "tests/export/biff/biff_test_util.h"
#include "tests/export/biff/cancel_progress.h"

namespace {

using namespace report;

struct Converted {
  TBiffWorkbook book;
  std::unique_ptr<TBiffSheet> sheet;

  // "r,c" -> "T:text", "N:value", "F:<bytes>", "B" for every cell written.
  std::map<std::string, std::string> Cells() {
    std::map<std::string, std::string> out;
    for (const auto& row : sheet->Rows())
      for (const auto& cell : row->Cells) {
        std::string v = "B";
        if (auto* t = dynamic_cast<TBiffTextCell*>(cell.get()))
          v = "T:" + rtl::WideToUtf8(book.GetString(t->SstIndex)->Text());
        else if (auto* n = dynamic_cast<TBiffNumberCell*>(cell.get()))
          v = "N:" + rtl::FloatToStr(n->Value, rtl::FormatSettings::Invariant());
        else if (auto* f = dynamic_cast<TBiffFormulaCell*>(cell.get()))
          v = "F:" + std::to_string(f->Tokens.size());
        out[std::to_string(cell->Row) + "," + std::to_string(cell->Col)] = v;
      }
    return out;
  }
  const TBiffCell* Cell(int r, int c) {
    for (const auto& row : sheet->Rows())
      for (const auto& cell : row->Cells)
        if (cell->Row == r && cell->Col == c) return cell.get();
    return nullptr;
  }
};

TfrxBiffPageOptions OptionsFor(TfrxIEMatrix& m, TBiffWorkbook& book) {
  TfrxBiffPageOptions o;
  o.Matrix = &m;
  o.Workbook = &book;
  o.ZeroWidth = 7;
  o.SpaceWidth = 9;
  o.PageInfo.PaperWidth = 210;
  o.PageInfo.PaperHeight = 297;
  o.PageInfo.LeftMargin = o.PageInfo.RightMargin = 10;
  o.PageInfo.TopMargin = o.PageInfo.BottomMargin = 10;
  return o;
}

void Convert(Converted& out, TfrxBiffPageOptions o) {
  o.Workbook = &out.book;
  out.sheet = vuzConvertMatrixToBiffSheet(o, false);
}

// The rows of a sheet's horizontal page breaks, as written.
std::vector<int> PageBreakRows(TBiffSheet& sheet) {
  TBiffStream stream(false);
  sheet.Flush(stream);
  std::vector<int> rows;
  for (const auto& r : bifftest::Records(bifftest::Bytes(stream)))
    if (r.id == 0x001B)
      for (std::size_t i = 0; i < bifftest::U(r.payload, 0, 2); ++i)
        rows.push_back(static_cast<int>(bifftest::U(r.payload, 2 + i * 6, 2)));
  return rows;
}

// The cells a sheet's picture is anchored on, as one readable text.
std::string AnchorOf(TBiffSheet& sheet, int shape) {
  const TEscherShapePos& a = sheet.DrawingGroup()->GetShape(shape)->Anchor;
  return "rows " + std::to_string(a.StartRow) + "-" + std::to_string(a.EndRow) + ", columns " +
         std::to_string(a.StartCol) + "-" + std::to_string(a.EndCol);
}

TEST(BiffConverter, ColumnLimits) {
  exporttest::MatrixFixture f;
  for (int c = 0; c < 300; ++c) f.AddMemo(c * 10, 0, 10, 10, u"x");
  f.m.Prepare();
  ASSERT_EQ(f.m.ColumnCount, 301);
  const struct { int first, sheetColumn, columns; } cases[] = {{0, 0, 255}, {200, 0, 55}, {0, 250, 5}, {290, 0, 0}};
  for (const auto& c : cases) {
    Converted out;
    TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
    o.FirstColumn = c.first;
    o.SheetColumn = c.sheetColumn;
    for (int id = 0; id < f.m.GetObjectsCount(); ++id) f.m.GetObjectById(id)->ExportMark = 0;
    Convert(out, o);
    int texts = 0;
    for (const auto& [at, cell] : out.Cells()) texts += cell == "T:x";
    EXPECT_EQ(texts, c.columns) << c.first << " " << c.sheetColumn;
    if (c.columns) {
      EXPECT_EQ(out.sheet->LastCol(), c.sheetColumn + c.columns - 1);
    }
  }
}

TEST(BiffConverter, RowsStopAtTheSheetsLastRow) {
  exporttest::MatrixFixture f;
  for (int r = 0; r < 10; ++r) f.AddMemo(0, r * 10, 10, 10, u"x");
  f.m.Prepare();
  Converted out;
  TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
  o.SheetRow = 65530;
  Convert(out, o);
  EXPECT_EQ(out.Cells().size(), 5u);
  EXPECT_EQ(out.sheet->LastRowIndex(), 65534);
  // Shifted by one, each way.
  Converted shifted;
  for (int id = 0; id < f.m.GetObjectsCount(); ++id) f.m.GetObjectById(id)->ExportMark = 0;
  TfrxBiffPageOptions s = OptionsFor(f.m, shifted.book);
  s.OffsetByOne = true;
  s.FirstRow = -3;
  Convert(shifted, s);
  EXPECT_EQ(shifted.Cells().count("1,1"), 1u);
  EXPECT_EQ(shifted.Cells().count("0,0"), 0u);
}

TEST(BiffConverter, SpansGiveOneContentCellBlanksAndAMerge) {
  exporttest::MatrixFixture f;
  f.AddMemo(0, 0, 10, 10, u"a");
  f.AddMemo(10, 0, 10, 10, u"b");
  f.AddMemo(20, 0, 10, 10, u"c");
  f.AddMemo(0, 10, 10, 10, u"d");
  f.AddMemo(0, 20, 10, 10, u"e");
  f.AddMemo(10, 10, 20, 20, u"big");               // 2 x 2 below b, c
  f.AddMemo(30, 0, 10, 30, u"tall");               // column 3, rows 0-2
  auto* wide = f.AddMemo(0, 30, 40, 20, u"wide");  // 4 x 1 at row 3
  wide->Frame()->SetTyp(15);
  f.m.Prepare();
  Converted out;
  Convert(out, OptionsFor(f.m, out.book));
  const auto cells = out.Cells();
  EXPECT_EQ(cells.at("1,1"), "T:big");
  EXPECT_EQ(cells.at("1,2"), "B");
  EXPECT_EQ(cells.at("2,1"), "B");
  EXPECT_EQ(cells.at("2,2"), "B");
  EXPECT_EQ(cells.at("3,0"), "T:wide");
  for (const char* blank : {"3,1", "3,2", "3,3"}) {
    EXPECT_EQ(cells.at(blank), "B") << blank;
    EXPECT_EQ(out.Cell(3, blank[2] - '0')->XF, out.Cell(3, 0)->XF) << blank;
  }
  std::vector<std::string> merged;
  for (const TBiffRect& r : out.sheet->MergedRanges())
    merged.push_back(std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) + "," +
                     std::to_string(r.Bottom));
  EXPECT_EQ(merged, (std::vector<std::string>{"3,0-3,2", "1,1-2,2", "0,3-3,3"}));
}

TEST(BiffConverter, NumbersFromDisplayedText) {
  const struct {
    std::u16string text;
    const char* separator;
    const char* expected;
  } cases[] = {
      {u"1 234,50", ",", "N:1234.5"},
      {u"-12", ",", "N:-12"},
      {u"1\u00A0234,5 \u0440.", ",", "N:1234.5"},
      {u"-0,25", ",", "N:-0.25"},
      {u"3.75", ".", "N:3.75"},
      {u"3.75", ",", "N:375"},  // the point is not the separator: a digit group
      {u"12,", ",", "N:12"},
      {u",5", ",", "N:0.5"},
      {u"\u043d\u0435\u0442", ",", "T:\u043d\u0435\u0442"},  // no digits: the text as it is
      {u"-", ",", "T:-"},
      {u"", ",", ""},
  };
  for (const auto& c : cases) {
    exporttest::MatrixFixture f;
    auto* memo = f.AddMemo(0, 0, 40, 10, c.text);
    (void)memo;
    f.m.Prepare();
    TfrxFormat format;
    format.SetKind(fkNumeric);
    format.SetDecimalSeparator(c.separator);
    f.m.GetObjectById(0)->CellStyle->SetDisplayFormat(format);
    Converted out;
    Convert(out, OptionsFor(f.m, out.book));
    const auto cells = out.Cells();
    const std::string expected = rtl::WideToUtf8(rtl::Utf8ToWide(c.expected));
    if (expected.empty()) {
      EXPECT_EQ(cells.count("0,0") ? cells.at("0,0") : "B", "B");
    } else {
      EXPECT_EQ(cells.at("0,0"), expected) << rtl::WideToUtf8(c.text);
    }
  }
  // Only the first separator splits: the rest is fraction digits.
  EXPECT_EQ(BiffNumberFromText(u"1,000,5", u','), 1.0005);
  EXPECT_FALSE(BiffNumberFromText(u"abc", u','));
  EXPECT_FALSE(BiffNumberFromText(std::u16string(400, u'9'), u','));
}

// Displayed numbers with digit groups, a currency and a sign (random values
// of up to 15 significant digits, 0 to 6 decimals) give the value the C
// library reads from the plain decimal text.
TEST(BiffConverter, NumbersFromDisplayedTextMatchTheDecimalValue) {
  std::mt19937_64 random(29);
  int differ = 0;
  for (int i = 0; i < 20000; ++i) {
    const int decimals = static_cast<int>(random() % 7);
    const std::uint64_t digits = random() % 1000000000000000ull;
    std::string plain = std::to_string(digits);
    if (decimals > 0) {
      plain.insert(
          0, std::string(static_cast<std::size_t>(std::max(0, decimals + 1 - static_cast<int>(plain.size()))), '0'));
      plain.insert(plain.size() - static_cast<std::size_t>(decimals), ".");
    }
    const bool negative = random() % 2 == 0;
    // Shown as "-1 234 567,89 р.": groups of three, a comma, a currency.
    const std::size_t point = plain.find('.');
    const std::string whole = plain.substr(0, point);
    std::u16string shown = negative ? u"-" : u"";
    for (std::size_t k = 0; k < whole.size(); ++k) {
      if (k > 0 && (whole.size() - k) % 3 == 0) shown += u'\u00A0';
      shown += static_cast<char16_t>(whole[k]);
    }
    if (point != std::string::npos) {
      shown += u',';
      for (char c : plain.substr(point + 1)) shown += static_cast<char16_t>(c);
    }
    shown += u" \u0440.";
    const double want = std::strtod(((negative ? "-" : "") + plain).c_str(), nullptr);
    const auto got = BiffNumberFromText(shown, u',');
    if (!got || *got != want) ++differ;
  }
  EXPECT_EQ(differ, 0);
  // Summing the digits in extended precision came one unit off here.
  EXPECT_EQ(BiffNumberFromText(u"506\u00A0681\u00A0433,016911", u','), 506681433.016911);
}

TEST(BiffConverter, FormulasAndTheirFallbacks) {
  const struct {
    std::u16string text;
    bool formulas;
    std::string expected;
  } cases[] = {
      {u"=SUM(A1:A3)", true, "F:"},
      {u"=SUM(A1:A3)", false, "T:=SUM(A1:A3)"},
      {u"=SUM(", true, "T:=SUM("},
      {u"=1+", true, "T:=1+"},
      {u"=A1*2", true, "F:"},
      {u"1+1", true, "T:1+1"},
      // A sheet named by letters beyond Latin, unquoted, as spreadsheets write it.
      {u"=\u041B\u0438\u0441\u04421!A1", true, "F:"},
      {u"=\u65E5\u672C!B2*2", true, "F:"},
      // Such letters are no column, nor a name this compiler knows.
      {u"=\u042F1", true,
       "T:=\xD0\xAF"
       "1"},
      {u"=\u65E5\u672C", true, "T:=\xE6\x97\xA5"},
  };
  for (const auto& c : cases) {
    exporttest::MatrixFixture f;
    f.AddMemo(0, 0, 40, 10, c.text);
    f.m.Prepare();
    Converted out;
    TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
    o.ExportFormulas = c.formulas;
    Convert(out, o);
    const std::string got = out.Cells().at("0,0");
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << rtl::WideToUtf8(c.text);
  }
}

// The user sees "M?ller" where the report's formula said ="Müller": the
// formula text goes through 1251 before it is compiled.
TEST(BiffConverter, FormulaTextsKeepCharactersBeyond1251) {
  const struct {
    std::u16string text;
    const char* tokens;
  } cases[] = {
      {u"=\"Müller\"", "17 06 00 4D FC 6C 6C 65 72"},
      {u"=\"\U0001F600\"", "17 02 01 3D D8 00 DE"},
  };
  for (const auto& c : cases) {
    exporttest::MatrixFixture f;
    f.AddMemo(0, 0, 40, 10, c.text);
    f.m.Prepare();
    Converted out;
    TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
    o.ExportFormulas = true;
    Convert(out, o);
    auto* cell = dynamic_cast<const TBiffFormulaCell*>(out.Cell(0, 0));
    ASSERT_NE(cell, nullptr) << rtl::WideToUtf8(c.text);
    EXPECT_EQ(bifftest::Hex(cell->Tokens), c.tokens) << rtl::WideToUtf8(c.text);
  }
}

TEST(BiffConverter, RichTextRuns) {
  exporttest::MatrixFixture f;
  for (const auto& [left, text] : {std::pair<int, std::u16string>{0, u"<b>a</b>b"},
                                   {60, u"x<font color=\"#FF0000\">yz</font>"},
                                   {120, u"one\r\n<i>two</i>"}}) {
    auto* memo = f.Memo(left, 0, 60, 10, text);
    memo->SetAllowHTMLTags(true);
    f.m.AddObject(memo);
  }
  f.m.Prepare();
  Converted out;
  Convert(out, OptionsFor(f.m, out.book));
  auto runs = [&](int col) {
    auto* cell = dynamic_cast<const TBiffTextCell*>(out.Cell(0, col));
    EXPECT_NE(cell, nullptr);
    const TBiffUCS* s = out.book.GetString(cell ? cell->SstIndex : -1);
    std::vector<std::pair<int, int>> r;
    for (std::size_t i = 0; s && i + 4 <= s->Runs().size(); i += 4)
      r.push_back({static_cast<int>(bifftest::U(s->Runs(), i, 2)), static_cast<int>(bifftest::U(s->Runs(), i + 2, 2))});
    return std::make_pair(s ? rtl::WideToUtf8(s->Text()) : std::string(), r);
  };
  auto [text, r] = runs(0);
  EXPECT_EQ(text, "ab");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].first, 0);
  EXPECT_EQ(r[1].first, 1);
  const TBiffFont* bold = out.book.GetFont(r[0].second > 4 ? r[0].second - 1 : r[0].second);
  const TBiffFont* plain = out.book.GetFont(r[1].second > 4 ? r[1].second - 1 : r[1].second);
  ASSERT_TRUE(bold && plain);
  EXPECT_EQ(bold->Weight, 700);
  EXPECT_EQ(plain->Weight, 400);
  auto [text2, r2] = runs(1);
  EXPECT_EQ(text2, "xyz");
  ASSERT_EQ(r2.size(), 2u);
  EXPECT_EQ(r2[1].first, 1);
  const TBiffFont* red = out.book.GetFont(r2[1].second > 4 ? r2[1].second - 1 : r2[1].second);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(out.book.Palette()[red->Color] & 0xFFFFFF, 0x0000FFu);  // red in BGR order
  auto [text3, r3] = runs(2);
  EXPECT_EQ(text3, "one\ntwo");  // the line break stays as a line feed
  ASSERT_EQ(r3.size(), 2u);
  EXPECT_EQ(r3[1].first, 4);
}

TEST(BiffConverter, SheetNamePageSetupMarginsAndGridLines) {
  exporttest::MatrixFixture f;
  f.AddMemo(0, 0, 10, 10, u"x");
  f.m.Prepare();
  const struct {
    int paper, orientation, expectedPaper;
    bool grid;
    std::u16string name, expectedName;
  } cases[] = {
      {9, 0, 9, true, u"", u"\u0421\u0442\u0440\u0430\u043d\u0438\u0446\u0430 3"},
      {117, 1, 117, false, u"Data", u"Data"},  // the last code the workbook knows
      {118, 1, 9, false, u"Data", u"Data"},    // the first it does not: A4
      {1, 0, 1, true, u"", u"\u0421\u0442\u0440\u0430\u043d\u0438\u0446\u0430 3"},
      {256, 0, 9, true, u"", u"\u0421\u0442\u0440\u0430\u043d\u0438\u0446\u0430 3"},
      {0, 0, 9, true, u"", u"\u0421\u0442\u0440\u0430\u043d\u0438\u0446\u0430 3"},
  };
  for (const auto& c : cases) {
    f.m.GetObjectById(0)->ExportMark = 0;
    Converted out;
    TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
    o.SheetIndex = 3;
    o.PageInfo.PaperSize = c.paper;
    o.PageInfo.Orientation = c.orientation;
    o.PageInfo.PageCount = 2;
    o.PageInfo.Name = c.name;
    o.PageInfo.LeftMargin = 25.4L;
    o.GridLines = c.grid;
    Convert(out, o);
    EXPECT_EQ(out.sheet->Name, c.expectedName);
    EXPECT_EQ(out.sheet->PageSetup.PaperSize, c.expectedPaper);
    EXPECT_EQ(out.sheet->PageSetup.Orientation, c.orientation ? bpoLandscape : bpoPortrait);
    EXPECT_EQ(out.sheet->PageSetup.Copies, 2);
    EXPECT_DOUBLE_EQ(out.sheet->LeftMargin, 1.0);
    EXPECT_EQ((out.sheet->Window.Options & 2) != 0, c.grid);
  }
}

TEST(BiffConverter, WidthsHeightsAndFitting) {
  exporttest::MatrixFixture f;
  f.AddMemo(0, 0, 96, 20, u"a");
  f.AddMemo(96, 0, 480, 20, u"b");
  f.AddMemo(0, 20, 96, 600, u"c");
  f.m.Prepare();
  Converted out;
  TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
  o.RowHeightScale = 1.5L;
  Convert(out, o);
  const double factor = 24576.0 / (7 * 72);
  EXPECT_EQ(out.sheet->GetColWidth(0), static_cast<int>(std::nearbyint(96 * factor)));
  EXPECT_EQ(out.sheet->GetColWidth(1), static_cast<int>(std::nearbyint(480 * factor)));
  EXPECT_EQ(out.sheet->GetRowHeight(0), 20 * 15 * 3 / 2);
  EXPECT_EQ(out.sheet->GetRowHeight(1), 8190);  // 600 px is above what a sheet row takes
  // Fitted: 576 px = 152.4 mm of columns into 190 mm of paper stays; on A6
  // (105 mm, 10 mm margins) they shrink.
  for (auto& id : {0, 1, 2}) f.m.GetObjectById(id)->ExportMark = 0;
  Converted fitted;
  TfrxBiffPageOptions g = OptionsFor(f.m, fitted.book);
  g.FitPages = true;
  g.PageInfo.PaperWidth = 105;
  g.PageInfo.PaperHeight = 148;
  Convert(fitted, g);
  const double scale = 85.0 / ((576.0 + 2) / 96 * 25.4);
  EXPECT_EQ(fitted.sheet->GetColWidth(1), static_cast<int>(std::nearbyint(480 * factor * scale)));
  EXPECT_LT(fitted.sheet->GetRowHeight(0), 300);
}

// A break before each page's first text "p": its objects start `gap` below
// the page's top, with an empty row between the pages' texts, kept or
// removed. With empty rows removed the breaks came later on every page (the
// page ends stayed where the rows had been), and a page whose first row
// starts right at its top had its first row on the page before.
TEST(BiffConverter, PageBreaksInOneSheet) {
  for (const bool keep : {true, false})
    for (const long double gap : {10.0L, 0.0L}) {
      SCOPED_TRACE(std::to_string(keep) + " " + std::to_string(static_cast<double>(gap)));
      exporttest::MatrixFixture f;
      f.m.EmptyLines = keep;
      for (int p = 0; p < 4; ++p) {
        f.AddMemo(0, gap, 50, 100, u"p");
        f.AddMemo(0, gap + 120, 50, 100, u"q");
        f.m.AddPage(poPortrait, 210, 297, 10, 10, 10, 10, false, p);
      }
      f.m.Prepare();
      Converted out;
      TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
      o.SingleSheet = true;
      Convert(out, o);
      const auto cells = out.Cells();
      std::vector<int> pageStarts;
      for (const auto& [at, cell] : cells)
        if (cell == "T:p" && at.substr(0, at.find(',')) != "0") pageStarts.push_back(std::stoi(at));  // not page 1
      std::sort(pageStarts.begin(), pageStarts.end());
      ASSERT_EQ(pageStarts.size(), 3u);
      EXPECT_EQ(PageBreakRows(*out.sheet), pageStarts);
    }
}

TEST(BiffConverter, ChunksWriteEachObjectOnceAndAnchorPicturesByTheirTopRow) {
  exporttest::MatrixFixture f;
  f.m.MetafilePictures = true;
  for (int r = 0; r < 100; ++r) f.AddMemo(0, r * 10, 30, 10, u"r" + rtl::AnsiToWide(std::to_string(r)));
  auto* inside = f.Make<TfrxShapeView>(30, 600, 20, 30);  // rows 60..62
  inside->SetShape(skEllipse);
  f.m.AddObject(inside);
  auto* crossing = f.Make<TfrxShapeView>(30, 980, 20, 40);  // rows 98..100: crosses into the next chunk
  crossing->SetShape(skEllipse);
  f.m.AddObject(crossing);
  auto* spanning = f.AddMemo(50, 480, 20, 40, u"span");  // rows 48..51 across the border
  (void)spanning;
  f.m.Prepare();
  std::vector<int> pictures;
  for (int id = 0; id < f.m.GetObjectsCount(); ++id)
    if (f.m.GetObjectById(id)->HasMetafilePicture() && f.m.GetObjectById(id)->MetafilePicture().Width() != 0)
      pictures.push_back(id);
  ASSERT_EQ(pictures.size(), 2u);
  auto chunk = [&](Converted& out, int firstRow) {
    TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
    o.FirstRow = firstRow;
    o.BlockRows = 50;
    o.PictureList = &pictures;
    Convert(out, o);
  };
  Converted first, second, third;
  chunk(first, 0);
  chunk(second, 50);
  chunk(third, 100);
  EXPECT_EQ(first.Cells().at("48,2"), "T:span");
  EXPECT_EQ(second.Cells().at("0,2"), "B");  // written once, in the first chunk
  EXPECT_EQ(second.Cells().at("0,0"), "T:r50");
  EXPECT_EQ(first.sheet->DrawingGroup(), nullptr);
  ASSERT_NE(second.sheet->DrawingGroup(), nullptr);
  ASSERT_EQ(second.sheet->DrawingGroup()->Count(), 2);
  EXPECT_EQ(AnchorOf(*second.sheet, 0), "rows 10-13, columns 1-2");
  const TEscherShapePos& b = second.sheet->DrawingGroup()->GetShape(1)->Anchor;
  EXPECT_EQ(b.StartRow, 48);
  EXPECT_EQ(b.EndRow, 51);  // reaches past the chunk's rows, anchored all the same
  // The last chunk holds only the rest of the crossing picture's cells.
  for (const auto& [at, cell] : third.Cells()) EXPECT_EQ(cell, "B") << at;
  EXPECT_EQ(third.sheet->DrawingGroup(), nullptr);
}

}  // namespace

namespace {

TEST(BiffConverter, CancelKeepsWhatWasConverted) {
  exporttest::MatrixFixture f;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) f.AddMemo(c * 10, r * 10, 10, 10, u"x");
  f.m.Prepare();
  const struct {
    const char* phase;
    std::size_t cells;
    bool widths;
  } cases[] = {{"BiffCell", 1, false}, {"BiffCol", 9, false}, {"BiffRow", 9, true}, {"none", 9, true}};
  for (const auto& c : cases) {
    for (int id = 0; id < f.m.GetObjectsCount(); ++id) f.m.GetObjectById(id)->ExportMark = 0;
    bifftest::CancelIn cancel(c.phase);
    Converted out;
    TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
    bool terminated = false;
    out.sheet = vuzConvertMatrixToBiffSheet(o, true, &terminated);
    EXPECT_EQ(terminated, std::string(c.phase) != "none") << c.phase;
    EXPECT_EQ(out.Cells().size(), c.cells) << c.phase;
    EXPECT_EQ(out.sheet->GetColWidth(1) > 0, c.widths) << c.phase;
    // Without progress nothing can cancel.
    for (int id = 0; id < f.m.GetObjectsCount(); ++id) f.m.GetObjectById(id)->ExportMark = 0;
    Converted quiet;
    EXPECT_EQ(vuzConvertMatrixToBiffSheet(OptionsFor(f.m, quiet.book), false, &terminated)->Rows().Count(), 3);
    EXPECT_FALSE(terminated);
  }
}

// With the sheet shifted by one, the user loses the block's last column:
// matrix column 254 belongs in sheet column 255 (the sheet's last, IV), but
// the block is cut to end at sheet column 254.
TEST(BiffConverter, OffsetByOneKeepsTheSheetsLastColumn) {
  exporttest::MatrixFixture f;
  for (int c = 0; c < 300; ++c) f.AddMemo(c * 10, 0, 10, 10, u"c" + rtl::AnsiToWide(std::to_string(c)));
  f.m.Prepare();
  Converted out;
  TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
  o.OffsetByOne = true;
  Convert(out, o);
  EXPECT_EQ(out.sheet->LastCol(), 255);
  EXPECT_EQ(out.Cells()["1,255"], "T:c254");
}

// A report wider and longer than a sheet still converts: spans that cross
// the sheet's last column or row are merged up to that edge (the sheet
// refuses a merge beyond it), and the sheet's records can be written.
TEST(BiffConverter, SpansPastTheSheetsEdgeAreMergedUpToIt) {
  exporttest::MatrixFixture f;
  for (int c = 0; c < 300; ++c) f.AddMemo(c * 10, 0, 10, 10, u"x");
  f.AddMemo(2500, 10, 100, 10, u"wide");  // columns 250 to 259
  f.AddMemo(0, 10, 10, 100, u"tall");     // rows 1 to 10
  for (int r = 1; r <= 10; ++r) f.AddMemo(10, r * 10, 10, 10, u"y");
  f.m.Prepare();
  Converted out;
  TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
  o.SheetRow = 65530;
  o.SingleSheet = true;
  Convert(out, o);
  EXPECT_EQ(out.Cells()["65531,250"], "T:wide");
  EXPECT_EQ(out.Cells()["65531,0"], "T:tall");
  std::vector<std::string> merged;
  for (const TBiffRect& r : out.sheet->MergedRanges())
    merged.push_back(std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) + "," +
                     std::to_string(r.Bottom));
  std::sort(merged.begin(), merged.end());
  EXPECT_EQ(merged, (std::vector<std::string>{"0,65531-0,65535", "250,65531-255,65531"}));
  TBiffStream stream(false);
  EXPECT_NO_THROW(out.sheet->Flush(stream));
}

// A formula such as ="日本" shows "??" in the spreadsheet: the formula text
// goes through the 8-bit code page before it is compiled, so its string
// constants lose every character outside 1251.
TEST(BiffConverter, FormulaStringsKeepCharactersOutside1251) {
  exporttest::MatrixFixture f;
  f.AddMemo(0, 0, 40, 10, u"=\"\u65E5\u672C\"");
  f.m.Prepare();
  Converted out;
  Convert(out, OptionsFor(f.m, out.book));
  const auto* formula = dynamic_cast<const TBiffFormulaCell*>(out.Cell(0, 0));
  ASSERT_NE(formula, nullptr);
  // The tStr token holds the two characters as UTF-16LE: E5 65 2C 67.
  EXPECT_NE(formula->Tokens.find(std::string("\xE5\x65\x2C\x67", 4)), std::string::npos)
      << bifftest::Hex(formula->Tokens);
}

// With empty rows removed, a picture that a later object partly covers is
// drawn one row lower for every removed row above it: its cut record keeps
// the rows it had before the removal, and the drawing is anchored there.
TEST(BiffConverter, PartlyCoveredPictureBelowRemovedRowsIsAnchoredOnItsRows) {
  exporttest::MatrixFixture f;
  f.m.MetafilePictures = true;
  f.m.EmptyLines = false;
  f.AddMemo(0, 0, 200, 20, u"top");
  auto* picture = f.Make<TfrxShapeView>(0, 100, 200, 100);  // rows 20..100 above it hold nothing
  picture->SetShape(skEllipse);
  f.m.AddObject(picture);
  f.AddMemo(150, 100, 50, 30, u"cover");  // covers the picture's upper-right corner
  f.m.Prepare();
  ASSERT_EQ(f.Ys(), (std::vector<long double>{0, 20, 50, 120}));  // the picture's rows are now 1 and 2
  Converted out;
  Convert(out, OptionsFor(f.m, out.book));
  ASSERT_NE(out.sheet->DrawingGroup(), nullptr);
  ASSERT_EQ(out.sheet->DrawingGroup()->Count(), 1);
  EXPECT_EQ(AnchorOf(*out.sheet, 0), "rows 1-3, columns 0-2");
}

// In one sheet, a page that holds nothing (a blank page between two others)
// gives the next page a second break below its first row: that row prints
// alone on a page of its own.
TEST(BiffConverter, AnEmptyPageBreaksTheNextPageOnlyAtItsStart) {
  exporttest::MatrixFixture f;
  for (int p = 0; p < 3; ++p) {
    if (p != 1) {
      f.AddMemo(0, 10, 50, 20, u"a");
      f.AddMemo(0, 30, 50, 20, u"b");
    }
    f.m.AddPage(poPortrait, 210, 297, 10, 10, 10, 10, false, p);
  }
  f.m.Prepare();
  ASSERT_EQ(f.m.GetPageBreak(0), f.m.GetPageBreak(1));
  Converted out;
  TfrxBiffPageOptions o = OptionsFor(f.m, out.book);
  o.SingleSheet = true;
  Convert(out, o);
  ASSERT_EQ(out.Cells().at("3,0"), "T:a");                    // the third page starts at sheet row 3
  EXPECT_EQ(PageBreakRows(*out.sheet), std::vector<int>{3});  // not also {3, 4}
}

// The converter's progress window never moves its bar, and as nothing
// handles the window's messages while a phase runs, its Cancel cannot be
// pressed until the phase is over: a long sheet looks hung.
TEST(BiffConverter, ProgressBarMovesWhileTheSheetIsFilled) {
  exporttest::MatrixFixture f;
  for (int r = 0; r < 1000; ++r) f.AddMemo(0, r * 10, 30, 10, u"x");
  f.m.Prepare();
  int highest = 0;
  auto saved = vuzGuiHooks().CreateProgress;
  vuzGuiHooks().CreateProgress = [&highest]() -> std::unique_ptr<TfrxCustomProgress> {
    auto window = std::make_unique<TfrxProgress>();
    for (QWidget* w : QApplication::allWidgets())
      if (auto* bar = qobject_cast<QProgressBar*>(w))
        QObject::connect(bar, &QProgressBar::valueChanged, [&highest](int v) { highest = std::max(highest, v); });
    return window;
  };
  Converted out;
  out.sheet = vuzConvertMatrixToBiffSheet(OptionsFor(f.m, out.book), true);
  vuzGuiHooks().CreateProgress = saved;
  ASSERT_EQ(out.Cells().size(), 1000u);
  EXPECT_GT(highest, 0);  // 1,000 rows: 7 steps of 128 rows, 10 of 100 row heights
}

}  // namespace
