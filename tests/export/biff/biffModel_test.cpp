// Records, the sheet and the workbook model: payload bytes, row blocks with
// their DBCELL offsets, deduplication, formats, palette and the globals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "export/biff/biffWorkbook.h"
#include "tests/export/biff/biff_test_util.h"
#include "tests/support/errors.h"
#include "tests/support/external_tools.h"

namespace {

using namespace report;
using bifftest::Hex;
using bifftest::Records;
using bifftest::U;

template <class T>
std::string PayloadOf(T& object) {
  TBiffStream stream(false);
  object.Flush(stream);
  return Records(bifftest::Bytes(stream)).at(0).payload;
}

std::vector<bifftest::Record> RecordsOf(TBiffObject& object) {
  TBiffStream stream(false);
  object.Flush(stream);
  return Records(bifftest::Bytes(stream));
}

TEST(BiffRecords, FontHeightsAndHashes) {
  for (auto [height, written] : {std::pair{10, 0}, {20, 20}, {240, 240}, {10000, 8191}}) {
    TBiffFont f;
    f.Height = height;
    EXPECT_EQ(U(PayloadOf(f), 0, 2), static_cast<std::uint32_t>(written));
  }
  TBiffFont a, b, c;
  c.Name = u"Arimo";
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_TRUE(a.Equals(b));
  EXPECT_NE(a.GetHashCode(), c.GetHashCode());
  EXPECT_FALSE(a.Equals(c));
  // The name is always written with 16-bit characters.
  const auto recs = RecordsOf(a);
  EXPECT_EQ(Hex(recs[0].payload.substr(14)), "05 01 41 00 72 00 69 00 61 00 6C 00");
  EXPECT_EQ(a.StrWidth(u""), 0);
  EXPECT_GT(a.StrWidth(u"Brick"), 10);
  EXPECT_GT(a.ZeroWidth(), 3);
  TBiffFont tiny;  // too small to measure: still a width to divide by
  tiny.Height = 0;
  EXPECT_GE(tiny.ZeroWidth(), 1);
}

// A name longer than the record's 8-bit length field said 44 characters
// while 300 followed. Names are cut to what the spreadsheet takes, never
// between the halves of a surrogate pair, and the record's size agrees.
TEST(BiffRecords, LongFontNamesAreCutAndTheRecordStaysWhole) {
  struct Case {
    WideString name;
    std::size_t written;
  } cases[] = {
      {WideString(300, u'n'), 31},
      {WideString(256, u'n'), 31},
      {WideString(31, u'n'), 31},
      {WideString(30, u'n') + u"\U0001F600", 30},  // the pair would end past 31: left out
      {WideString(29, u'n') + u"\U0001F600", 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    TBiffFont f;
    f.Name = c.name;
    const auto recs = RecordsOf(f);
    ASSERT_EQ(recs.size(), 1u);
    const std::string& payload = recs[0].payload;
    EXPECT_EQ(U(payload, 14, 1), c.written);
    EXPECT_EQ(U(payload, 15, 1), 1u);  // 16-bit characters
    EXPECT_EQ(payload.size(), 16 + 2 * c.written);
    EXPECT_EQ(U(payload, 16 + 2 * (c.written - 1), 2), c.name[c.written - 1]);
  }
}

// A face that is not installed measures as a face of its family would: a
// modern font fixed pitch, like the face fontconfig gives for "monospace",
// where it measured as the proportional default whatever its family.
TEST(BiffRecords, AMissingFaceMeasuresByItsFamily) {
  const std::string fcMatch = support::FindTool("fc-match");
  if (fcMatch.empty()) GTEST_SKIP() << support::Missing("fc-match", "fontconfig");
  const auto width = [](const WideString& name, TBiffFontFamily family, const WideString& text) {
    TBiffFont f;
    f.Name = name;
    f.Family = family;
    f.Height = 200;
    return f.StrWidth(text);
  };
  const WideString missing = u"Zarnik Absent Face";
  const WideString narrow = u"iiiiiiiiii", wide = u"WWWWWWWWWW", sample = u"Brick 0123 iW";
  struct Case {
    TBiffFontFamily family;
    const char* generic;
    bool fixed;
  } cases[] = {{ffModern, "monospace", true}, {ffSwiss, "sans-serif", false}, {ffNone, "sans-serif", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generic);
    const std::string face = support::CommandOutput(fcMatch + " -f '%{family[0]}' " + c.generic);
    ASSERT_FALSE(face.empty());
    EXPECT_EQ(width(missing, c.family, sample), width(rtl::Utf8ToWide(face), ffNone, sample)) << face;
    EXPECT_EQ(width(missing, c.family, narrow) == width(missing, c.family, wide), c.fixed);
  }
  // A face that is there wins over its family.
  EXPECT_EQ(width(u"DejaVu Sans", ffModern, sample), width(u"DejaVu Sans", ffNone, sample));
}

TEST(BiffRecords, RowPayloads) {
  TBiffRow plain;
  plain.Index = 7;
  plain.FirstCol = 1;
  plain.LastCol = 3;
  EXPECT_EQ(Hex(PayloadOf(plain)), "07 00 01 00 04 00 00 80 00 00 00 00 00 01 0F 00");
  TBiffRow tall;
  tall.Index = 7;
  tall.FirstCol = 1;
  tall.LastCol = 3;
  tall.Height = 300;
  tall.Hidden = true;
  tall.OutlineLevel = 2;
  EXPECT_EQ(Hex(PayloadOf(tall)), "07 00 01 00 04 00 2C 01 00 00 00 00 62 01 0F 00");
}

TEST(BiffRecords, XFPayloads) {
  TBiffWorkbook book;
  TBiffStream stream(false);
  book.Flush(stream);
  std::vector<std::string> xfs;
  for (const auto& r : Records(bifftest::Bytes(stream)))
    if (r.id == 0x00E0) xfs.push_back(r.payload);
  ASSERT_EQ(xfs.size(), 16u);
  EXPECT_EQ(static_cast<unsigned char>(xfs[0][9]), 0x03);
  for (int i = 1; i < 15; ++i) EXPECT_EQ(static_cast<unsigned char>(xfs[static_cast<std::size_t>(i)][9]), 0xF7);
  EXPECT_EQ(static_cast<unsigned char>(xfs[15][9]), 0x00);

  TBiffXF xf;
  xf.HAlign = xfhaJustified;
  xf.Wrap = false;
  xf.VAlign = xfvaBottom;
  xf.Left = {lsThin, 8};
  xf.Bottom = {lsDouble, 9};
  xf.Pattern = 1;
  xf.PatternColor = 10;
  xf.BackColor = 65;
  xf.Font = 5;
  xf.Format = 164;
  const std::string p = xf.Payload();
  ASSERT_EQ(p.size(), 20u);
  EXPECT_EQ(static_cast<unsigned char>(p[6]) & 7, 5);
  EXPECT_EQ(U(p, 0, 2), 5u);
  EXPECT_EQ(U(p, 2, 2), 164u);
  EXPECT_EQ(U(p, 4, 2), 0xFFF1u);
  EXPECT_EQ(U(p, 10, 4), 1u | 6u << 12 | 8u << 16);
  EXPECT_EQ(U(p, 14, 4), 9u << 7 | 1u << 26);
  EXPECT_EQ(U(p, 18, 2), 10u | 65u << 7);
  TBiffXF same = xf;
  EXPECT_TRUE(same.Equals(xf));
}

TEST(BiffRecords, SettingsPayloads) {
  TBiffStyle normal;
  EXPECT_EQ(Hex(PayloadOf(normal)), "00 80 00 FF");
  TBiffStyle user;
  user.XF = 17;
  user.Name = u"Mine";
  EXPECT_EQ(Hex(PayloadOf(user)), "11 00 04 00 00 4D 69 6E 65");
  TBiffPageSetup setup;
  const std::string s = PayloadOf(setup);
  ASSERT_EQ(s.size(), 34u);
  EXPECT_EQ(U(s, 10, 2), 0x0482u);
  setup.Orientation = bpoLandscape;
  setup.Colored = false;
  EXPECT_EQ(U(PayloadOf(setup), 10, 2), 0x0488u);
  TBiffWindow2 window;
  EXPECT_EQ(Hex(PayloadOf(window)), "B6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00");
  TBiffColInfo col(3, 15, 2560);
  EXPECT_EQ(Hex(PayloadOf(col)), "03 00 03 00 00 0A 0F 00 00 00 00 00");
}

std::unique_ptr<TBiffCell> Blank(int row, int col) {
  auto c = std::make_unique<TBiffCell>();
  c->Row = row;
  c->Col = col;
  return c;
}

std::vector<bifftest::Record> SheetRecords(TBiffSheet& sheet) {
  TBiffStream stream(false);
  sheet.Flush(stream);
  return Records(bifftest::Bytes(stream));
}

std::vector<bifftest::Record> Only(const std::vector<bifftest::Record>& all, int id) {
  std::vector<bifftest::Record> out;
  for (const auto& r : all)
    if (r.id == id) out.push_back(r);
  return out;
}

// Characters that follow a 16-bit string's header in a record and the
// CONTINUE records after it (each of which starts with an options byte).
std::size_t WideCharsWritten(const std::vector<bifftest::Record>& recs, std::size_t at, std::size_t header) {
  std::size_t bytes = recs[at].payload.size() - header;
  for (std::size_t k = at + 1; k < recs.size() && recs[k].id == 0x003C; ++k) bytes += recs[k].payload.size() - 1;
  return bytes / 2;
}

// A style named with 70,000 characters: the record says 4,464 and readers show another name.
TEST(BiffRecords, StyleNamesLongerThanTheirLengthFieldAgreeWithIt) {
  TBiffStyle style;
  style.XF = 16;
  style.Name = WideString(70000, u'\u0436');
  const auto recs = RecordsOf(style);
  ASSERT_EQ(recs.at(0).id, 0x0293);
  // u16 XF, u16 character count, options byte, then the characters.
  EXPECT_EQ(U(recs[0].payload, 2, 2), WideCharsWritten(recs, 0, 5));
}

TEST(BiffSheet, EmptySheetWritesZeroDimensions) {
  TBiffWorkbook book;
  TBiffSheet sheet(&book);
  const auto recs = SheetRecords(sheet);
  EXPECT_EQ(Hex(Only(recs, 0x0200).at(0).payload), "00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_TRUE(Only(recs, 0x0208).empty());
  EXPECT_TRUE(Only(recs, 0x00D7).empty());
  EXPECT_EQ(recs.front().id, 0x0809);
  EXPECT_EQ(recs.back().id, 0x000A);
}

TEST(BiffSheet, RowBlocksAndTheirIndex) {
  TBiffWorkbook book;
  TBiffSheet three(&book);
  for (int r = 0; r < 3; ++r) three.AddCell(Blank(r, 0));
  const auto recs = SheetRecords(three);
  const auto rows = Only(recs, 0x0208);
  const auto cells = Only(recs, 0x0201);
  const auto dbcell = Only(recs, 0x00D7);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(dbcell.size(), 1u);
  const std::int64_t p = rows[0].offset;
  EXPECT_EQ(rows[1].offset, p + 20);
  EXPECT_EQ(rows[2].offset, p + 40);
  EXPECT_EQ(cells[0].offset, p + 60);
  EXPECT_EQ(dbcell[0].offset, p + 90);
  EXPECT_EQ(Hex(dbcell[0].payload), "5A 00 00 00 28 00 0A 00 0A 00");

  struct Case {
    std::vector<int> rows;
    std::vector<std::size_t> blockSizes;
  } cases[] = {{{0, 10, 40}, {2, 1}}, {{}, {}}, {{5}, {1}}};
  std::vector<int> forty;
  for (int r = 0; r <= 40; ++r) forty.push_back(r);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({forty, {32, 9}});
  for (const auto& c : all) {
    TBiffSheet sheet(&book);
    for (int r : c.rows) sheet.AddCell(Blank(r, 0));
    const auto d = Only(SheetRecords(sheet), 0x00D7);
    ASSERT_EQ(d.size(), c.blockSizes.size());
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ((d[i].payload.size() - 4) / 2, c.blockSizes[i]);
  }
}

TEST(BiffSheet, CellsBeyondTheSheetAreRefused) {
  // The records hold 16-bit positions: these wrapped onto other cells (row
  // 65,536 onto A1, 70,000 onto row 4,464, -1 onto 65,535) or broke readers.
  const struct {
    int row, col;
    const char* error;
  } cases[] = {
      {65536, 0, "Строка 65536 вне листа (от 0 до 65535)"}, {70000, 3, "Строка 70000 вне листа (от 0 до 65535)"},
      {-1, 0, "Строка -1 вне листа (от 0 до 65535)"},       {0, 256, "Столбец 256 вне листа (от 0 до 255)"},
      {0, -1, "Столбец -1 вне листа (от 0 до 255)"},
  };
  TBiffWorkbook book;
  TBiffSheet sheet(&book);
  sheet.AddCell(Blank(0, 0));
  sheet.AddCell(Blank(65535, 255));  // the last cell still fits
  for (const auto& c : cases) {
    EXPECT_EQ(support::ErrorOf([&] { sheet.AddCell(Blank(c.row, c.col)); }), rtl::Utf8ToAnsi(c.error))
        << c.row << "," << c.col;
    EXPECT_THROW(sheet.AddCell(Blank(c.row, c.col)), EBiffCellOutOfRange);
  }
  std::vector<std::pair<unsigned, unsigned>> written;
  for (const auto& r : Only(SheetRecords(sheet), 0x0201)) written.push_back({U(r.payload, 0, 2), U(r.payload, 2, 2)});
  EXPECT_EQ(written, (std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {65535, 255}}));
}

TEST(BiffSheet, CellsRowsSizesMergesAndBreaks) {
  TBiffWorkbook book;
  TBiffSheet sheet(&book);
  for (int col : {3, 1, 2}) sheet.AddCell(Blank(5, col));
  sheet.SetRowHeight(2, 400);
  EXPECT_EQ(sheet.GetRowHeight(2), 400);
  EXPECT_EQ(sheet.GetRowHeight(3), 0);
  EXPECT_EQ(sheet.GetRow(2)->Cells[0]->XF, 15);
  sheet.SetColWidth(255, 100);
  sheet.SetColWidth(4, 100);
  sheet.SetColWidth(4, 200);
  EXPECT_EQ(sheet.GetColWidth(4), 200);
  EXPECT_EQ(sheet.GetColWidth(255), 0);
  sheet.MergeCells({1, 1, 1, 1});
  for (int i = 0; i < 2000; ++i) sheet.MergeCells({0, i, 1, i});
  EXPECT_THROW(sheet.MergeCells({2, 0, 1, 0}), EAssertionFailed);
  sheet.AddPageBreak(30);
  sheet.AddPageBreak(60);
  const auto recs = SheetRecords(sheet);
  const auto rows = Only(recs, 0x0208);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(U(rows[1].payload, 2, 2), 1u);
  EXPECT_EQ(U(rows[1].payload, 4, 2), 4u);
  std::vector<int> order;
  for (const auto& r : Only(recs, 0x0201))
    if (U(r.payload, 0, 2) == 5) order.push_back(static_cast<int>(U(r.payload, 2, 2)));
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
  const auto merged = Only(recs, 0x00E5);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(U(merged[0].payload, 0, 2), 1026u);
  EXPECT_EQ(U(merged[1].payload, 0, 2), 974u);
  EXPECT_EQ(Hex(Only(recs, 0x001B).at(0).payload), "02 00 1E 00 00 00 FE 00 3C 00 00 00 FE 00");
  EXPECT_EQ(Only(recs, 0x007D).size(), 2u);
  EXPECT_EQ(sheet.LastRowIndex(), 5);
}

// A merge or a page break beyond the sheet was written wrapped to 16 bits:
// a merge from row 65,531 to row 70,001 became one ending at row 4,465, above
// its start (xlrd: "MERGEDCELLS bad range"), and a break at row 70,000 landed
// at row 4,464. Each is refused as a cell there is, and nothing is written;
// the sheet's last row and column still take them.
TEST(BiffSheet, MergesAndBreaksBeyondTheSheetAreNotWrapped) {
  TBiffWorkbook book;
  TBiffSheet sheet(&book);
  sheet.AddCell(Blank(0, 0));
  const struct {
    TBiffRect rect;
    const char* error;
  } merges[] = {
      {{0, 65530, 1, 70000}, "Строка 70000 вне листа (от 0 до 65535)"},
      {{250, 0, 300, 1}, "Столбец 300 вне листа (от 0 до 255)"},
      {{0, -2, 1, 3}, "Строка -2 вне листа (от 0 до 65535)"},
      {{-1, 0, 1, 0}, "Столбец -1 вне листа (от 0 до 255)"},
      {{256, 0, 256, 0}, "Столбец 256 вне листа (от 0 до 255)"},  // one cell, but beyond
  };
  for (const auto& m : merges) {
    EXPECT_EQ(support::ErrorOf([&] { sheet.MergeCells(m.rect); }), rtl::Utf8ToAnsi(m.error)) << m.error;
    EXPECT_THROW(sheet.MergeCells(m.rect), EBiffCellOutOfRange);
  }
  for (int row : {70000, 65536, -1}) {
    EXPECT_EQ(support::ErrorOf([&] { sheet.AddPageBreak(row); }),
              rtl::Utf8ToAnsi("Строка " + std::to_string(row) + " вне листа (от 0 до 65535)"));
  }
  EXPECT_TRUE(sheet.MergedRanges().empty());
  auto recs = SheetRecords(sheet);
  EXPECT_TRUE(Only(recs, 0x00E5).empty());
  EXPECT_TRUE(Only(recs, 0x001B).empty());

  sheet.MergeCells({254, 65534, 255, 65535});
  sheet.AddPageBreak(65535);
  recs = SheetRecords(sheet);
  EXPECT_EQ(Hex(Only(recs, 0x00E5).at(0).payload), "01 00 FE FF FF FF FE 00 FF 00");
  EXPECT_EQ(Hex(Only(recs, 0x001B).at(0).payload), "01 00 FF FF 00 00 FE 00");
}

TEST(BiffWorkbook, DeduplicatesFontsXfsAndStrings) {
  TBiffWorkbook book;
  auto font = [] {
    auto f = std::make_unique<TBiffFont>();
    f->Weight = 700;
    return f;
  };
  EXPECT_EQ(book.AddFont(font()), 5);
  EXPECT_EQ(book.AddFont(font()), 5);
  EXPECT_EQ(book.GetFontsCount(), 5);
  EXPECT_EQ(book.AddFont(std::make_unique<TBiffFont>()), 6);  // equal to a default, still new
  EXPECT_EQ(book.AddXF(std::make_unique<TBiffXF>()), 16);
  EXPECT_EQ(book.AddXF(std::make_unique<TBiffXF>()), 16);
  EXPECT_EQ(book.AddString(u"a"), 0);
  EXPECT_EQ(book.AddString(u"b"), 1);
  EXPECT_EQ(book.AddString(u"a"), 0);
  // The same text with other runs is another entry.
  auto rich = std::make_unique<TBiffUCS>(u"a", true);
  rich->AddFormat(0, 5);
  EXPECT_EQ(book.AddString(std::move(rich)), 2);
  EXPECT_EQ(book.UniqueStringsCount(), 3);
}

// The shared-string table against a map over many random texts, plain and
// with runs, with plenty of repeats and enough entries to grow the table
// several times; texts past the cell limit are cut (never inside a
// surrogate pair) before they are looked up.
TEST(BiffWorkbook, SharedStringsMatchAMapOverRandomTexts) {
  TBiffWorkbook book;
  std::map<std::pair<WideString, std::string>, int> model;
  std::uint32_t seed = 4242;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char16_t alphabet[] = u"ab\u0416\r\n 0";
  for (int i = 0; i < 20000; ++i) {
    WideString text;
    const std::uint32_t length = next(100) == 0 ? 32760 + next(20) : next(5);
    for (std::uint32_t k = 0; k < length; ++k) text += alphabet[next(7)];
    if (length > 32767 && next(2) == 0) {
      text[32766] = 0xD83D;  // a pair across the limit goes as a whole
      text[32767] = 0xDE00;
    }
    WideString kept = text.substr(0, TBiffWorkbook::kMaxCellText);
    if (kept.size() == TBiffWorkbook::kMaxCellText && kept.back() == 0xD83D) kept.pop_back();
    std::string runs;
    int got;
    if (next(4) == 0) {
      auto rich = std::make_unique<TBiffUCS>(text, true);
      const int run = static_cast<int>(next(3));
      rich->AddFormat(run, 5 + run);
      runs = rich->Runs();
      got = book.AddString(std::move(rich));
    } else {
      got = book.AddString(text);
    }
    const auto [at, added] = model.emplace(std::make_pair(kept, runs), static_cast<int>(model.size()));
    ASSERT_EQ(got, at->second) << i << (added ? " new" : " repeated");
    ASSERT_TRUE(book.GetString(got)->Text() == kept);
  }
  EXPECT_EQ(book.UniqueStringsCount(), static_cast<int>(model.size()));
  EXPECT_GT(model.size(), 2000u);
}

TEST(BiffWorkbook, FormatsColoursAndLineBreaks) {
  TBiffWorkbook book;
  EXPECT_EQ(book.AddFormat(u""), 0);
  EXPECT_EQ(book.AddFormat(u"0.00"), 164);
  EXPECT_EQ(book.AddFormat(u"0.000"), 165);
  EXPECT_EQ(book.AddFormat(u"0.00"), 164);
  try {
    book.SetFormat(165, u"x");
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Format #165 already exists");
  }
  EXPECT_EQ(book.AddColor(0x000000), 8);
  EXPECT_EQ(book.AddColor(0xFFFF00), 7);
  EXPECT_EQ(book.AddColor(0x123456), 9);
  EXPECT_EQ(book.AddColor(0x123456), 9);
  for (std::uint32_t i = 0; book.PaletteCount() < 64; ++i) book.AddColor(0x010101u * (i + 20));
  const int n = book.AddColor(0x123457);
  EXPECT_EQ(n, 9);  // the nearest of entries 7..63
  std::uint32_t palette[3] = {0x000000, 0x0000F0, 0x0000F1};
  EXPECT_EQ(NearestColor(palette, 3, 0x0000F1), 2);
  EXPECT_EQ(NearestColor(palette, 0, 5), 0);
  WideString text = u"a\r\nb";
  ValidateLineBreaks(text);
  EXPECT_EQ(text, u"a\nb");
}

TEST(BiffWorkbook, GlobalsOfAnEmptyWorkbook) {
  TBiffWorkbook book;
  TBiffStream stream(false);
  book.Flush(stream);
  const auto recs = Records(bifftest::Bytes(stream));
  EXPECT_EQ(Only(recs, 0x00E0).size(), 16u);
  EXPECT_EQ(Only(recs, 0x0031).size(), 4u);
  EXPECT_EQ(Only(recs, 0x0293).size(), 1u);
  EXPECT_EQ(Only(recs, 0x0092).at(0).payload, std::string("\x38\x00", 2) + std::string(224, '\0'));
  EXPECT_TRUE(Only(recs, 0x013D).at(0).payload.empty());
  EXPECT_TRUE(Only(recs, 0x0085).empty());
  EXPECT_TRUE(Only(recs, 0x00FC).empty());
  EXPECT_TRUE(Only(recs, 0x01AE).empty());
  EXPECT_EQ(Only(recs, 0x005C).at(0).payload.size(), 112u);
  EXPECT_EQ(recs.back().id, 0x000A);
}

TEST(BiffWorkbook, SheetsStringsAndBoundSheetPositions) {
  TBiffWorkbook book;
  for (int s = 0; s < 2; ++s) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = s == 0 ? u"One" : u"Two";
    for (int r = 0; r < 3; ++r) {
      auto c = std::make_unique<TBiffTextCell>(book.AddString(u"same"));
      c->Row = r;
      sheet->AddCell(std::move(c));
    }
    book.AddSheet(std::move(sheet));
  }
  EXPECT_EQ(book.StringsCount(), 6);
  EXPECT_EQ(book.GetSheet(2), nullptr);
  TBiffStream stream(false);
  book.Flush(stream);
  const std::string bytes = bifftest::Bytes(stream);
  const auto recs = Records(bytes);
  const auto bound = Only(recs, 0x0085);
  ASSERT_EQ(bound.size(), 2u);
  for (const auto& b : bound) EXPECT_EQ(U(bytes, U(b.payload, 0, 4), 2), 0x0809u);
  EXPECT_EQ(Hex(Only(recs, 0x00FC).at(0).payload.substr(0, 8)), "06 00 00 00 01 00 00 00");
  EXPECT_EQ(Hex(Only(recs, 0x013D).at(0).payload), "01 00 02 00");
}

TEST(BiffWorkbook, ManySheetsDropTheTabIds) {
  TBiffWorkbook book;
  for (int s = 0; s < 4113; ++s) book.AddSheet(std::make_unique<TBiffSheet>(&book));
  TBiffStream stream(false);
  book.Flush(stream);
  EXPECT_TRUE(Only(Records(bifftest::Bytes(stream)), 0x013D).empty());
}

// A 70,000-character number format: LibreOffice shows the cell as "1.50""жжж…" with broken characters.
TEST(BiffWorkbook, FormatCodesLongerThanTheirLengthFieldAgreeWithIt) {
  TBiffWorkbook book;
  book.AddFormat(u"0.00\"" + WideString(69994, u'\u0436') + u"\"");
  TBiffStream stream(false);
  book.Flush(stream);
  const auto recs = Records(bifftest::Bytes(stream));
  std::size_t at = 0;
  while (at < recs.size() && recs[at].id != 0x041E) ++at;
  ASSERT_LT(at, recs.size());
  // u16 format number, u16 character count, options byte, then the characters.
  EXPECT_EQ(U(recs[at].payload, 2, 2), WideCharsWritten(recs, at, 5));
}

// SetFormat(165) then an automatic format: two FORMAT records say 165, so cells of both show one format.
TEST(BiffWorkbook, AutomaticFormatNumbersSkipExplicitOnes) {
  TBiffWorkbook book;
  EXPECT_EQ(book.SetFormat(165, u"0.000"), 165);
  const int automatic = book.AddFormat(u"0.0");
  EXPECT_NE(automatic, 165);
  EXPECT_GE(automatic, 164);
}

// 65,373 distinct number formats: the last is written as number 0, so plain cells show 0"65372" (about 10 s).
TEST(BiffWorkbook, AutomaticFormatNumbersNeverWrapToBuiltInOnes) {
  TBiffWorkbook book;
  int last = -1;
  for (int i = 0; i < 65373; ++i) last = book.AddFormat(u"0\"" + rtl::Utf8ToWide(std::to_string(i)) + u"\"");
  EXPECT_EQ(last, 0) << "a code past the last number is General";
  TBiffStream stream(false);
  book.Flush(stream);
  std::map<std::uint32_t, int> numbers;
  for (const auto& r : Only(Records(bifftest::Bytes(stream)), 0x041E)) ++numbers[U(r.payload, 0, 2)];
  ASSERT_FALSE(numbers.empty());
  EXPECT_GE(numbers.begin()->first, 164u) << "a FORMAT record redefines a built-in format";
  for (const auto& [number, count] : numbers) EXPECT_EQ(count, 1) << "format number " << number;
}

// Over 65,520 distinct cell looks: the next cell's XF field wraps to 0, a style XF that readers refuse in a cell.
TEST(BiffWorkbook, CellFormatsBeyondTheCellFieldAreNotWrapped) {
  TBiffWorkbook book;
  int last = 0;
  for (int i = 0; i <= 65520; ++i) {
    auto xf = std::make_unique<TBiffXF>();
    xf->Parent = 0;
    xf->Rotation = static_cast<std::uint8_t>(i & 0xFF);
    xf->Indent = static_cast<std::uint8_t>((i >> 8) & 15);
    xf->Pattern = static_cast<std::uint8_t>((i >> 12) & 63);
    last = book.AddXF(std::move(xf));
  }
  EXPECT_EQ(last, 15) << "past the last cell XF, the default cell XF";
  auto style = std::make_unique<TBiffXF>();
  style->Protection = 1 | 4;
  style->Rotation = 90;
  EXPECT_EQ(book.AddXF(std::move(style)), 0) << "past it, a new style XF is the Normal style's";
}

}  // namespace
