// Cell looks of the layout matrix as workbook cell formats and fonts:
// rotations, line styles, fills, number formats, indents and the variants
// a style gets with and without fill, read back from the written XF records.
#include <gtest/gtest.h>

#include "export/biff/biffWorkbook.h"
#include "export/biff/vuzBiffStyles.h"
#include "export/core/vuzExportMatrix.h"
#include "platform/rtl/format_settings.h"
#include "tests/export/biff/biff_test_util.h"

namespace {

using namespace report;
using bifftest::U;

// The cases fit this rule: reduce the angle to -180..180; beyond a quarter turn add or take 180 so
// it lies in -90..90; keep 0..90 and write a negative angle d as 90 − d. For example 135 becomes
// -45 and then 135, 225 becomes 45, and -1 becomes 91.
TEST(BiffStyles, Rotations) {
  // Beyond a quarter turn a cell takes the same line read from its other end.
  const std::pair<int, int> cases[] = {{0, 0},    {90, 90},  {45, 45},  {270, 180}, {-90, 180}, {135, 135}, {-45, 135},
                                       {180, 0},  {360, 0},  {450, 90}, {-135, 45}, {315, 135}, {1, 1},     {-1, 91},
                                       {91, 179}, {-179, 1}, {-180, 0}, {269, 89},  {225, 45},  {271, 179}};
  // The angle is streamed into the failure message, so a failing row of the table shows which
  // input broke.
  for (const auto& [degrees, code] : cases) EXPECT_EQ(BiffRotation(degrees), code) << degrees;
}

// Widths below 1 give no line, widths from 1 to below 1.5 give the thin form, widths from 1.5 to
// below 2.5 the medium form, and 2.5 or more the thick one. Dotted, double, hair and square frames
// keep one form at every width.
TEST(BiffStyles, LineStylesByFrameStyleAndWidth) {
  struct Case {
    TfrxFrameStyle style;
    TBiffLineStyle thin, medium, thick;
  };
  // Dash and dash-dot frames have no thick form here, so widths of 2.5 and up stay at their medium
  // style.
  const Case cases[] = {
      {fsSolid, lsThin, lsMedium, lsThick},
      {fsDash, lsDashed, lsMediumDashed, lsMediumDashed},
      {fsDot, lsDotted, lsDotted, lsDotted},
      {fsDashDot, lsThinDashDotted, lsMediumDashDotted, lsMediumDashDotted},
      {fsDashDotDot, lsThinDashDotDotted, lsMediumDashDotDotted, lsMediumDashDotDotted},
      {fsDouble, lsDouble, lsDouble, lsDouble},
      {fsAltDot, lsHair, lsHair, lsHair},
      {fsSquare, lsThin, lsThin, lsThin},
  };
  for (const Case& c : cases) {
    // Both zero and a tiny positive width are checked, so the cut is at 1 and not at zero.
    EXPECT_EQ(BiffLineStyle(c.style, 0), lsNone) << c.style;
    EXPECT_EQ(BiffLineStyle(c.style, 0.000001), lsNone) << c.style;
    EXPECT_EQ(BiffLineStyle(c.style, 1), c.thin) << c.style;
    EXPECT_EQ(BiffLineStyle(c.style, 1.4999), c.thin) << c.style;
    EXPECT_EQ(BiffLineStyle(c.style, 1.5), c.medium) << c.style;
    EXPECT_EQ(BiffLineStyle(c.style, 2.4999), c.medium) << c.style;
    EXPECT_EQ(BiffLineStyle(c.style, 2.5), c.thick) << c.style;
    EXPECT_EQ(BiffLineStyle(c.style, 12), c.thick) << c.style;
  }
}

// A clear brush gets pattern 1, as solid does; StyleVariantsAndTheirRecords shows a transparent
// colour still giving no fill.
TEST(BiffStyles, FillPatterns) {
  const std::pair<gfx::TBrushStyle, int> cases[] = {
      {gfx::bsSolid, 1},      {gfx::bsClear, 1},      {gfx::bsHorizontal, 11}, {gfx::bsVertical, 12},
      {gfx::bsFDiagonal, 13}, {gfx::bsBDiagonal, 14}, {gfx::bsCross, 15},      {gfx::bsDiagCross, 16}};
  for (const auto& [brush, pattern] : cases) EXPECT_EQ(BiffFillPattern(brush), pattern) << brush;
}

TEST(BiffStyles, NumberFormatsFromDisplayFormats) {
  // Format settings are process-wide, so they are saved here and restored after the loop;
  // otherwise the currency symbol and placement set below would leak into later tests.
  rtl::FormatSettings saved = rtl::CurrentFormatSettings();
  rtl::CurrentFormatSettings().CurrencyString = "\xF0.";  // "р."
  struct Case {
    const char* format;
    TfrxFormatKind kind;
    std::u16string text;
    // The currency placement is 3 unless a row sets it. The rows show 0 as symbol before, 1 as
    // symbol after, 2 as symbol and space before, and 3 as space and symbol after.
    int currencyFormat = 3;
  };
  const Case cases[] = {
      {"%2.2n", fkNumeric, u"#,##0.00"},
      {"%2.2f", fkNumeric, u"0.00"},
      {"%.3f", fkNumeric, u"0.000"},
      {"%g", fkNumeric, u""},
      {"%2.2x", fkNumeric, u"%2.2x"},  // an unknown letter: the text as it is
      {"%2.zf", fkNumeric, u"%2.zf"},  // a count that is no number
      {"%d", fkNumeric, u"0"},         // whole numbers: no "." without decimals
      {"%2.2d", fkNumeric, u"#.##"},
      {"%2.0n", fkNumeric, u"#,##0"},
      {"0.0##", fkNumeric, u"0.0##"},  // a workbook format is taken as it is
      {"dd.mm.yyyy", fkDateTime, u"dd.mm.yyyy"},
      {"", fkDateTime, u""},  // date and time without a format: General
      {"", fkText, u""},
      {"", fkBoolean, u""},
      {"%2.2m", fkNumeric, u"#,##0.00 \"\u0440.\"", 3},
      {"%2.2m", fkNumeric, u"\"\u0440.\"#,##0.00", 0},
      {"%2.2m", fkNumeric, u"#,##0.00\"\u0440.\"", 1},
      {"%2.2m", fkNumeric, u"\"\u0440.\" #,##0.00", 2},
  };
  for (const Case& c : cases) {
    // This is set on every pass, so a row with the default 3 is not affected by an earlier row's
    // placement.
    rtl::CurrentFormatSettings().CurrencyFormat = static_cast<unsigned char>(c.currencyFormat);
    TfrxFormat f;
    f.SetFormatStr(c.format);
    f.SetKind(c.kind);
    EXPECT_EQ(rtl::WideToUtf8(BiffNumberFormat(f)), rtl::WideToUtf8(c.text)) << c.format;
  }
  rtl::CurrentFormatSettings() = saved;

  // Indexes: the built-in 0.00 for a numeric kind without text, General for
  // the others, the same index for the same text.
  TBiffWorkbook book;
  TfrxFormat numeric, date, g, n1, n2;
  numeric.SetKind(fkNumeric);
  date.SetKind(fkDateTime);
  g.SetFormatStr("%g");
  n1.SetFormatStr("%2.2n");
  n2.SetFormatStr("%9.2n");
  // Kind numeric with no format text gets built-in index 2, the 0.00 format; "%g" turns to an
  // empty text and so gets General, 0, as a null format does.
  EXPECT_EQ(BiffNumberFormatIndex(book, &numeric), 2);
  EXPECT_EQ(BiffNumberFormatIndex(book, &date), 0);
  EXPECT_EQ(BiffNumberFormatIndex(book, &g), 0);
  EXPECT_EQ(BiffNumberFormatIndex(book, nullptr), 0);
  const int first = BiffNumberFormatIndex(book, &n1);
  // Written format texts get indexes from 164 up, above the built-in ones.
  EXPECT_GE(first, 164);
  // "%9.2n" turns into the same text as "%2.2n", so the book reuses the index instead of adding a
  // second format record.
  EXPECT_EQ(BiffNumberFormatIndex(book, &n2), first);
}

// The XF records of a workbook, in index order.
std::vector<std::string> XfPayloads(TBiffWorkbook& book) {
  // The whole book is flushed into a fresh in-memory stream. The n-th XF record found is taken as
  // cell format n, so the result can be indexed by the values AddStyle returns.
  TBiffStream stream(false);
  book.Flush(stream);
  std::vector<std::string> out;
  for (const auto& r : bifftest::Records(bifftest::Bytes(stream)))
    if (r.id == 0x00E0) out.push_back(r.payload);
  return out;
}

// Decodes an XF payload by bit fields. Byte 6 0x1B, for example, gives hAlign 0x1B & 7 = 3, wrap
// (0x1B >> 3) & 1 = 1 and vAlign (0x1B >> 4) & 7 = 1. Border styles are four nibbles of the dword
// at 10, the pattern is the top 6 bits of the dword at 14, and the two 7-bit colours share the
// word at 18.
struct Xf {
  explicit Xf(const std::string& p)
      : font(U(p, 0, 2)),
        format(U(p, 2, 2)),
        hAlign(U(p, 6, 1) & 7),
        wrap((U(p, 6, 1) >> 3) & 1),
        vAlign((U(p, 6, 1) >> 4) & 7),
        rotation(U(p, 7, 1)),
        indent(U(p, 8, 1) & 15),
        textDir((U(p, 8, 1) >> 6) & 3),
        left(U(p, 10, 4) & 15),
        right((U(p, 10, 4) >> 4) & 15),
        top((U(p, 10, 4) >> 8) & 15),
        bottom((U(p, 10, 4) >> 12) & 15),
        pattern((U(p, 14, 4) >> 26) & 63),
        patternColor(U(p, 18, 2) & 127),
        backColor((U(p, 18, 2) >> 7) & 127) {}
  unsigned font, format, hAlign, wrap, vAlign, rotation, indent, textDir, left, right, top, bottom, pattern,
      patternColor, backColor;
};

// A transparent Arial 10 base, so a look has no fill and a known font unless a test sets them.
std::unique_ptr<TfrxIEMStyle> Style() {
  auto s = std::make_unique<TfrxIEMStyle>();
  s->Font->SetName("Arial");
  s->Font->SetSize(10);
  s->Color = gfx::clTransparent;
  return s;
}

TEST(BiffStyles, StyleVariantsAndTheirRecords) {
  TBiffWorkbook book;
  // There are three style slots: indexes 0 to 2 are valid, and 3 throws below. The 8 is the pixel
  // width the indent comments divide by.
  TfrxBiffStyles styles(3, &book, 8);
  auto filled = Style();
  filled->Color = 0x00FFCC;
  filled->HAlign = haRight;
  filled->VAlign = vaCenter;
  filled->WordWrap = true;
  filled->FrameSides = FrameBit(ftLeft) | FrameBit(ftBottom);
  filled->FrameLineWidth = 2;
  filled->FrameLineStyle = fsDash;
  filled->Rotation = 270;
  auto clear = Style();
  clear->HAlign = haLeft;
  clear->ParagraphGap = 1;  // a gap of 1 gives no indent
  auto indented = Style();
  indented->ParagraphGap = 10;  // 10 mm = 37.8 px over 8 px: 5 spaces
  indented->Font->SetStyle({gfx::fsBold, gfx::fsItalic});

  // The same style under a picture (no fill) is another cell format.
  const int withFill = styles.AddStyle(0, filled.get(), true, false);
  const int noFill = styles.AddStyle(0, filled.get(), false, false);
  const int rtl = styles.AddStyle(0, filled.get(), true, true);
  EXPECT_NE(withFill, noFill);
  EXPECT_NE(withFill, rtl);
  // Adding the same slot and variant again returns the cached cell format and writes no new
  // record.
  EXPECT_EQ(styles.AddStyle(0, filled.get(), true, false), withFill);
  EXPECT_EQ(styles.GetStyle(0, false, false), noFill);
  // A variant never added for the slot reads back as -1, not as another variant's format.
  EXPECT_EQ(styles.GetStyle(0, false, true), -1);
  const int plain = styles.AddStyle(1, clear.get(), true, false);
  const int indent = styles.AddStyle(2, indented.get(), true, false);
  EXPECT_EQ(styles.CreateStyle(nullptr, true, false), kBiffDefaultXF);
  EXPECT_THROW(styles.GetStyle(3, true, false), rtl::Exception);
  EXPECT_THROW(styles.AddStyle(-1, clear.get(), true, false), rtl::Exception);
  // 11 fits four variants per slot, fill by reading order: 2 × 4 + 3.
  EXPECT_EQ(TfrxBiffStyles::GetEntryIndex(2, true, true), 11);

  const auto xfs = XfPayloads(book);
  // This guards the indexing below, since the highest format index asked for is the last one
  // added.
  ASSERT_GT(xfs.size(), static_cast<std::size_t>(indent));
  const Xf a(xfs[static_cast<std::size_t>(withFill)]);
  EXPECT_EQ(a.hAlign, 3u);  // right
  EXPECT_EQ(a.vAlign, 1u);  // centred
  EXPECT_EQ(a.wrap, 1u);
  // 270 degrees maps to code 180, as in the Rotations table.
  EXPECT_EQ(a.rotation, 180u);
  EXPECT_EQ(a.textDir, 1u);  // left to right
  // Width 2 lies from 1.5 to below 2.5, so a dash frame gives its medium dashed style on both
  // framed sides.
  EXPECT_EQ(a.left, static_cast<unsigned>(lsMediumDashed));
  EXPECT_EQ(a.bottom, static_cast<unsigned>(lsMediumDashed));
  EXPECT_EQ(a.top, 0u);
  EXPECT_EQ(a.right, 0u);
  EXPECT_EQ(a.pattern, 1u);
  // The solid fill shows its colour through the pattern colour; the background is index 65.
  EXPECT_EQ(a.backColor, 65u);  // the window colour behind a solid fill
  // The pattern colour is a palette index. It is looked up and masked to 24 bits before it is
  // compared with the style colour.
  EXPECT_EQ(book.Palette()[a.patternColor] & 0xFFFFFF, 0x00FFCCu);
  const Xf b(xfs[static_cast<std::size_t>(noFill)]);
  EXPECT_EQ(b.pattern, 0u);
  EXPECT_EQ(Xf(xfs[static_cast<std::size_t>(rtl)]).textDir, 2u);
  const Xf c(xfs[static_cast<std::size_t>(plain)]);
  EXPECT_EQ(c.pattern, 0u);  // transparent: no fill even where fill is allowed
  EXPECT_EQ(c.indent, 0u);
  EXPECT_EQ(c.wrap, 0u);
  EXPECT_EQ(c.hAlign, 1u);
  const Xf d(xfs[static_cast<std::size_t>(indent)]);
  // 10 mm is 37.8 px, and 37.8 / 8 = 4.725, which rounds to 5 indent steps.
  EXPECT_EQ(d.indent, 5u);
  // Bold italic needs a font record apart from plain Arial 10.
  EXPECT_NE(d.font, c.font);
}

TEST(BiffStyles, FontsAndTheFontCache) {
  TBiffWorkbook book;
  TfrxBiffStyles styles(0, &book, 8);
  gfx::TFont f;
  f.SetName("Courier New");
  f.SetSize(12);
  f.SetPitch(gfx::fpFixed);
  f.SetStyle({gfx::fsBold, gfx::fsUnderline, gfx::fsStrikeOut});
  f.SetColor(0x0000FF);
  const int index = styles.CreateFont(&f);
  EXPECT_EQ(styles.CreateFont(&f), index);  // equal fonts share one entry
  EXPECT_EQ(styles.CreateFont(nullptr), 0);
  // Workbook font indexes skip 4, so an index above 4 is one past its place in the book's font
  // list.
  TBiffFont* made = book.GetFont(index > 4 ? index - 1 : index);
  ASSERT_NE(made, nullptr);
  // Font height is in twentieths of a point: 12 × 20 = 240. Bold gives weight 700, and the
  // strike-out bit gives option 8.
  EXPECT_EQ(made->Height, 240);
  EXPECT_EQ(made->Weight, 700);
  EXPECT_EQ(made->Underline, 1);
  EXPECT_EQ(made->Options, 8);
  EXPECT_EQ(made->Family, ffModern);
  EXPECT_EQ(made->Name, u"Courier New");
  EXPECT_EQ(book.Palette()[made->Color] & 0xFFFFFF, 0x0000FFu);
  // CreateFont does not register the font in the styles' own cache. GetFont finds it only after
  // AddFont, which returns the same shared index.
  EXPECT_EQ(styles.GetFont(&f), -1);
  EXPECT_EQ(styles.AddFont(&f), index);
  EXPECT_EQ(styles.GetFont(&f), index);
}

// The cell formats of many looks, each on one cell, read back by xlrd: line
// style and colour of every side by frame style and width, fill patterns
// and their two colours, alignments, wrapping, rotation, indent, reading
// order and the font; the expected values are the tables' and the
// spreadsheet's own numbering (line styles 1 thin .. 12 medium dash-dot-dot,
// horizontal 1 left, 2 centred, 3 right, 5 justified; vertical 0 top,
// 1 centred, 2 bottom).
TEST(BiffStyles, XlrdReadsEveryLook) {
  // Without the Python module the test is skipped, not failed.
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  TBiffWorkbook book;
  std::vector<std::unique_ptr<TfrxIEMStyle>> looks;
  std::string expected;  // one line per cell, as the script prints it
  const TfrxFrameStyle frames[] = {fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare};
  // Spreadsheet line style numbers for each frame style at widths 1, 2 and 3, in the order of
  // frames. Solid gives 1 thin, 2 medium and 5 thick.
  const int lines[][3] = {{1, 2, 5}, {3, 8, 8}, {4, 4, 4}, {9, 10, 10}, {11, 12, 12}, {6, 6, 6}, {7, 7, 7}, {1, 1, 1}};
  for (int f = 0; f < 8; ++f)
    for (int w = 0; w < 3; ++w) {
      auto s = Style();
      s->FrameSides = FrameBit(ftLeft) | FrameBit(ftRight) | FrameBit(ftTop) | FrameBit(ftBottom);
      s->FrameLineStyle = frames[f];
      s->FrameLineWidth = 1 + w;
      s->FrameLineColor = 0x0080FF;  // red 255, green 128, blue 0
      looks.push_back(std::move(s));
      const std::string l = std::to_string(lines[f][w]);
      expected += "border " + l + " " + l + " " + l + " " + l + " (255, 128, 0)\n";
    }
  const std::pair<gfx::TBrushStyle, int> brushes[] = {
      {gfx::bsSolid, 1},      {gfx::bsHorizontal, 11}, {gfx::bsVertical, 12}, {gfx::bsFDiagonal, 13},
      {gfx::bsBDiagonal, 14}, {gfx::bsCross, 15},      {gfx::bsDiagCross, 16}};
  for (const auto& [brush, pattern] : brushes) {
    auto s = Style();
    s->Color = 0x00FFCC;  // red 204, green 255, blue 0
    s->BrushStyle = brush;
    looks.push_back(std::move(s));
    // With pattern 1 the script reports the fill colour as the pattern colour and the raw index
    // 65, because it prints indexes of 64 and up unresolved. Other patterns draw black over the
    // style colour as background.
    expected +=
        "fill " + std::to_string(pattern) + (pattern == 1 ? " (204, 255, 0) 65\n" : " (0, 0, 0) (204, 255, 0)\n");
  }
  const std::pair<TfrxHAlign, int> hAligns[] = {{haLeft, 1}, {haCenter, 2}, {haRight, 3}, {haBlock, 5}};
  const std::pair<TfrxVAlign, int> vAligns[] = {{vaTop, 0}, {vaCenter, 1}, {vaBottom, 2}};
  for (const auto& [h, hx] : hAligns)
    for (const auto& [v, vx] : vAligns) {
      auto s = Style();
      s->HAlign = h;
      s->VAlign = v;
      // Only the bottom-aligned rows wrap, so both wrap values are read back.
      s->WordWrap = v == vaBottom;
      looks.push_back(std::move(s));
      expected += "align " + std::to_string(hx) + " " + std::to_string(vx) + " " + (v == vaBottom ? "1" : "0") + "\n";
    }
  const std::pair<int, int> rotations[] = {{90, 90}, {270, 180}, {-45, 135}, {30, 30}};
  for (const auto& [degrees, code] : rotations) {
    auto s = Style();
    s->Rotation = degrees;
    looks.push_back(std::move(s));
    expected += "rotation " + std::to_string(code) + "\n";
  }
  {
    auto s = Style();
    s->HAlign = haLeft;
    s->ParagraphGap = 10;  // 37.8 pixels over 8-pixel spaces: 5
    looks.push_back(std::move(s));
    expected += "indent 5\n";
    auto f = Style();
    f->Font->SetName("Courier New");
    f->Font->SetSize(12);
    f->Font->SetStyle({gfx::fsBold, gfx::fsItalic, gfx::fsUnderline, gfx::fsStrikeOut});
    f->Font->SetColor(0x0000FF);
    looks.push_back(std::move(f));
    expected += "font Courier New 240 700 1 1 1 (255, 0, 0)\n";
  }
  // One more slot than there are looks holds the right-to-left variant added after the loop.
  TfrxBiffStyles styles(static_cast<int>(looks.size()) + 1, &book, 8);
  auto sheet = std::make_unique<TBiffSheet>(&book);
  for (int i = 0; i < static_cast<int>(looks.size()); ++i) {
    auto c = std::make_unique<TBiffTextCell>(book.AddString(u"x"));
    c->Row = i;
    c->XF = styles.AddStyle(i, looks[static_cast<std::size_t>(i)].get(), true, false);
    sheet->AddCell(std::move(c));
  }
  // The reading order of the last look, right to left.
  auto rtl = std::make_unique<TBiffTextCell>(book.AddString(u"x"));
  rtl->Row = static_cast<int>(looks.size());
  // The right-to-left variant of the last look (the font look), so the script can compare this
  // row's direction with the row above.
  rtl->XF = styles.AddStyle(static_cast<int>(looks.size()), looks.back().get(), true, true);
  sheet->AddCell(std::move(rtl));
  expected += "direction 1 2\n";
  book.AddSheet(std::move(sheet));

  ScratchFolder folder;
  bifftest::WriteText(folder.File("looks.xls"), bifftest::WorkbookFile(book, true));
  // The script prints one line per row in the same wording as expected. Cell formats that are
  // style formats or have another parent are reported, and colour indexes are resolved through the
  // workbook's colour map.
  const std::string script = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
rgb = lambda i: b.colour_map.get(i)
kinds = sys.argv[2].split(",")
for r, kind in enumerate(kinds):
    xf = b.xf_list[s.cell_xf_index(r, 0)]
    if xf.is_style or xf.parent_style_index != 0: print("row", r, "not a cell format of the normal style")
    bo, bg, al = xf.border, xf.background, xf.alignment
    if kind == "border":
        print("border", bo.left_line_style, bo.right_line_style, bo.top_line_style, bo.bottom_line_style,
              rgb(bo.left_colour_index) if len({bo.left_colour_index, bo.right_colour_index, bo.top_colour_index,
                                                bo.bottom_colour_index}) == 1 else "colours differ")
    elif kind == "fill":
        back = bg.background_colour_index
        print("fill", bg.fill_pattern, rgb(bg.pattern_colour_index), back if back >= 64 else rgb(back))
    elif kind == "align": print("align", al.hor_align, al.vert_align, al.text_wrapped)
    elif kind == "rotation": print("rotation", al.rotation)
    elif kind == "indent": print("indent", al.indent_level)
    elif kind == "font":
        f = b.font_list[xf.font_index]
        print("font", f.name, f.height, f.weight, f.italic, f.underline_type, f.struck_out, rgb(f.colour_index))
    elif kind == "direction":
        print("direction", b.xf_list[s.cell_xf_index(r - 1, 0)].alignment.text_direction, al.text_direction)
)PY";
  std::string kinds;
  // The kinds are the first word of each expected line, joined by commas. The loop ends only
  // because each line ends in a newline: the last find then puts at on expected.size().
  for (std::size_t at = 0; at < expected.size(); at = expected.find('\n', at) + 1)
    kinds += (kinds.empty() ? "" : ",") + expected.substr(at, expected.find(' ', at) - at);
  // The script gets the file path and the kind list as its two arguments, and its whole output
  // must match expected line for line.
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("looks.xls") + " " + kinds), expected);
}

}  // namespace
