// Text layout: wrapping, hyphenation, measuring and cutting, on fixed metrics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "drawtext_fixture.h"
#include "platform/gfx/font_engine.h"
#include "platform/rtl/exceptions.h"
#include "report/res/vuzGraphicUtils.h"
#include "report/text/vuzHyphenation.h"
#include "tests/support/external_tools.h"
#include "tests/support/watchdog.h"

using namespace report;
using namespace report_test;
using rtl::literals::operator""_cp;

namespace {

struct WrapCase {
  const char* name;
  std::u16string text;
  int widthChars;
  bool tags, wordBreak;
  std::vector<std::u16string> lines;
  std::vector<int> flags;
};

TEST(TextLayoutWrap, Table) {
  const WrapCase cases[] = {
      {"short line is one paragraph", u"abc", 10, false, false, {u"abc"}, {3}},
      {"exactly the width", u"abcdefghij", 10, false, false, {u"abcdefghij"}, {3}},
      {"break at the last blank, blank dropped", u"aaa bbb ccc", 7, false, false, {u"aaa bbb", u"ccc"}, {1, 2}},
      {"blank that overflows is dropped", u"aaaa bbbb", 4, false, false, {u"aaaa", u"bbbb"}, {1, 2}},
      {"word longer than the width is cut", u"abcdefghij", 4, false, false, {u"abcd", u"efgh", u"ij"}, {1, 0, 2}},
      {"width below one character", u"abc", 0, false, false, {u"a", u"b", u"c"}, {1, 0, 2}},
      {"two paragraphs", u"aa bb\r\ncc", 3, false, false, {u"aa", u"bb", u"cc"}, {1, 2, 3}},
      {"a blank inside nowrap is no wrap point",
       u"<nowrap>aa bbbb</nowrap>",
       5,
       true,
       false,
       {u"aa bb", u"bb"},
       {1, 2}},
      {"the same without nowrap", u"aa bbbb", 5, false, false, {u"aa", u"bbbb"}, {1, 2}},
      {"tags take no width", u"<b>aa</b> <i>bb</i>", 6, true, false, {u"aa bb"}, {3}},
      {"hyphenated after МОЛО", u"МОЛОКО", 5, false, true, {u"МОЛО-", u"КО"}, {1, 2}},
      {"hyphenated after МО", u"МОЛОКО", 3, false, true, {u"МО-", u"ЛО-", u"КО"}, {1, 0, 2}},
      {"hyphenation keeps the case", u"Пей молоко", 8, false, true, {u"Пей мо-", u"локо"}, {1, 2}},
      {"without word break the word moves down", u"Пей молоко", 8, false, false, {u"Пей", u"молоко"}, {1, 2}},
      {"a word without syllables is cut", u"ВСТРЕЧ", 3, false, true, {u"ВСТ", u"РЕЧ"}, {1, 2}},
      {"latin words are not hyphenated", u"ab milkshake", 8, false, true, {u"ab", u"milkshak", u"e"}, {1, 0, 2}},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    DrawTextFixture f;
    f.Options(true, c.tags, c.wordBreak);
    f.Lay(c.text, Chars(c.widthChars));
    EXPECT_EQ(f.Lines(), c.lines);
    EXPECT_EQ(f.Flags(), c.flags);
    // One tag line per output line; with tags a tag for every character (a
    // line that lost its closing blank keeps the blank's tag), without them
    // only the first character's, which holds where the line starts.
    ASSERT_EQ(f.layout.TagList().Count(), f.layout.WrappedLineCount());
    for (int i = 0; i < f.layout.WrappedLineCount(); ++i) {
      const TfrxHTMLTags& tags = f.layout.TagList().GetItems(i);
      if (c.tags) {
        EXPECT_GE(tags.Count(), static_cast<int>(f.layout.WrappedLine(i).size())) << i;
      } else {
        ASSERT_EQ(tags.Count(), 1) << i;
        // Positions are 1-based in the source text, a line end counting 2.
        const std::u16string line = f.layout.WrappedLine(i);
        EXPECT_EQ(c.text.substr(static_cast<std::size_t>(tags[0].SourcePos - 1), line.size() - (line.back() == u'-')),
                  line.substr(0, line.size() - (line.back() == u'-')))
            << i;
      }
    }
  }
}

TEST(TextLayoutWrap, EmptyLinesAndParagraphGap) {
  DrawTextFixture f;
  TWideStrings lines;
  lines.Add(u"");
  lines.Add(u"aaa bbb");
  f.layout.SetGaps(Chars(2), 0, 0);  // the first line of a paragraph is two characters narrower
  f.layout.SetDimensions(1, 1, 1, gfx::Rect(0, 0, Chars(7), 100), gfx::Rect(0, 0, Chars(7), 100));
  f.layout.SetText(lines);
  EXPECT_EQ(f.Lines(), (std::vector<std::u16string>{u" ", u"aaa", u"bbb"}));
  EXPECT_EQ(f.Flags(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(f.layout.GetWrappedText(), u" \r\naaa\r\nbbb\r\n");
  EXPECT_EQ(f.layout.GetInBoundsText(), u"\r\naaa bbb\r\n");
  f.layout.SetParaBreaks(true, true);
  EXPECT_EQ(f.Flags(), (std::vector<int>{2, 1, 0}));
}

TEST(TextLayoutWrap, WithoutWordWrapEveryLineStays) {
  DrawTextFixture f;
  f.Options(false);
  f.Lay(u"aaa bbb ccc\r\nd", Chars(3));
  EXPECT_EQ(f.Lines(), (std::vector<std::u16string>{u"aaa bbb ccc", u"d"}));
}

TEST(TextLayoutWrap, RotatedTextWrapsOnTheHeight) {
  for (int rotation : {90, 270, -90, 135}) {
    SCOPED_TRACE(rotation);
    DrawTextFixture f;
    f.Options(true, false, false, rotation);
    f.layout.SetDimensions(1, 1, 1, gfx::Rect(0, 0, Chars(100), Chars(3)), gfx::Rect(0, 0, Chars(100), Chars(3)));
    TWideStrings lines;
    lines.Add(u"aaa bbb");
    f.layout.SetText(lines);
    EXPECT_EQ(f.Lines(), (std::vector<std::u16string>{u"aaa", u"bbb"}));
  }
}

// Lines far beyond the 32,768 entries the advance arrays once had.
TEST(TextLayoutWrap, LinesLongerThan32768Characters) {
  DrawTextFixture f;
  const std::u16string word(40000, u'a');
  f.Lay(word, Chars(100));
  ASSERT_EQ(f.layout.WrappedLineCount(), 400);
  EXPECT_EQ(f.layout.WrappedLine(399), std::u16string(100, u'a'));

  std::u16string words;
  for (int i = 0; i < 10000; ++i) words += u"abc ";
  f.Options(false);
  f.Lay(words, Chars(50), 100);
  ASSERT_EQ(f.layout.WrappedLineCount(), 1);
  gfx::TRecordingCanvas canvas;
  f.layout.DrawText(canvas, haBlock, vaTop);  // one paragraph line: left-aligned
  const auto texts = canvas.CallsOf(gfx::TCanvasOp::ExtTextOut);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->dx.size(), 40000u);
  EXPECT_EQ(f.layout.CalcWidth(), 40000 * 8);
}

// A character beyond U+FFFF (an emoji) is two UTF-16 halves; a cut never
// falls between them. It moves to the next line whole, or, in a column
// narrower than itself, keeps a line of its own like any character wider
// than the column (and a blank after it then takes a line too).
TEST(TextLayoutWrap, ACharacterBeyondTheBasicPlaneStaysWhole) {
  const struct {
    const char* name;
    std::u16string text;
    int widthChars;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"narrower than one character",
       u"a\U0001F600\U0001F600 \U00020000b",
       1,
       {u"a", u"\U0001F600", u"\U0001F600", u" ", u"\U00020000", u"b"}},
      {"the pair reaches past the edge", u"ab\U0001F600cd", 3, {u"ab", u"\U0001F600c", u"d"}},
  };
  for (const auto& c : cases) {
    for (bool wordBreak : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (wordBreak ? ", with word break" : ", without word break"));
      DrawTextFixture f;
      f.Options(true, false, wordBreak);
      f.Lay(c.text, Chars(c.widthChars));
      for (const std::u16string& line : f.Lines()) {
        ASSERT_FALSE(line.empty());
        EXPECT_FALSE(line.front() >= 0xDC00 && line.front() < 0xE000) << "a line starts with a low surrogate";
        EXPECT_FALSE(line.back() >= 0xD800 && line.back() < 0xDC00) << "a line ends with a high surrogate";
      }
      EXPECT_EQ(f.Lines(), c.lines);
    }
  }
}

// ---------------------------------------------------------------- hyphenation

TEST(Hyphenation, SyllablePositions) {
  const struct {
    const char* word;  // UTF-8, upper case
    std::vector<int> positions;
  } cases[] = {
      {"МОЛОКО", {2, 4}}, {"ВАННА", {3}},         {"ЧАЙКА", {3}}, {"ПОДЪЕЗД", {2}}, {"ДОМ", {}},
      {"ВСТРЕЧ", {}},     {"КОЛБАСА", {2, 3, 5}}, {"LATIN", {}},  {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(vuzSyllablePositions(rtl::Utf8ToAnsi(c.word)), c.positions);
  }
}

// Positions are integers: words beyond 254 letters hyphenate where they should.
TEST(Hyphenation, LongWordsHyphenateBeyond254Letters) {
  std::string word;
  for (int i = 0; i < 150; ++i) word += "МО";
  const std::vector<int> positions = vuzSyllablePositions(rtl::Utf8ToAnsi(word));
  ASSERT_EQ(positions.size(), 149u);
  EXPECT_EQ(positions.back(), 298);

  DrawTextFixture f;
  f.Options(true, false, true);
  f.Lay(rtl::Utf8ToWide(word), Chars(281));
  ASSERT_EQ(f.layout.WrappedLineCount(), 2);
  EXPECT_EQ(f.layout.WrappedLine(0).size(), 281u);
  EXPECT_EQ(f.layout.WrappedLine(0).back(), u'-');
  EXPECT_EQ(f.layout.WrappedLine(1).size(), 20u);
}

// A cut reads only the start of a word (the letters up to two past the cut),
// its length and its last vowel, and finds the same position as the whole
// word's list: random words over vowels, consonants, signs, Й, a Latin
// letter and doubled letters, at every cut.
TEST(Hyphenation, TheLastPositionBeforeACutReadsOnlyTheWordsStart) {
  const rtl::AnsiString letters = rtl::Utf8ToAnsi("АОЁЯБВННЛЛЬЪЙX");
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    rtl::AnsiString word;
    const int length = static_cast<int>(random() % 13);
    for (int k = 0; k < length; ++k) word += letters[random() % letters.size()];
    std::ptrdiff_t lastVowel = -1;
    for (int k = 0; k < length; ++k)
      if (vuzIsVowel(word[static_cast<std::size_t>(k)])) lastVowel = k;
    const std::vector<int> all = vuzSyllablePositions(word);
    for (int limit = 0; limit <= length; ++limit) {
      int expected = 0;
      for (int p : all)
        if (p < limit) expected = p;
      const std::string_view head = std::string_view(word).substr(0, static_cast<std::size_t>(limit) + 2);
      ASSERT_EQ(vuzLastSyllablePosition(head, word.size(), lastVowel, limit), expected)
          << rtl::AnsiToUtf8(word) << " cut at " << limit;
    }
  }
}

// A memo with word breaking and one long word (a pasted 20,000-letter string)
// never finishes laying out: each cut of the word reads and hyphenates the
// whole rest of it again.
TEST(Hyphenation, AVeryLongWordFinishesItsLayout) {
  support::Watchdog watchdog(std::chrono::seconds(20));
  const struct {
    const char* name;
    std::u16string word;
  } cases[] = {
      {"consonants only", std::u16string(20000, u'Ж')},
      {"syllables",
       [] {
         std::u16string w;
         while (w.size() < 200000) w += u"МОЛОКО";
         return w;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawTextFixture f;
    f.Options(true, false, true);
    f.Lay(c.word, Chars(12));
    // Every line holds at most 12 characters, a hyphen included, and the
    // lines without their hyphens give the word back.
    std::u16string joined;
    for (std::u16string line : f.Lines()) {
      EXPECT_LE(line.size(), 12u);
      if (!line.empty() && line.back() == u'-') line.pop_back();
      joined += line;
    }
    EXPECT_EQ(joined, c.word);
  }
}

// ---------------------------------------------------------------- measuring

TEST(TextLayoutMetrics, TenPointsAre83LayoutPixels) {
  DrawTextFixture f;
  f.font.SetSize(10);
  f.layout.SetFont(f.font);
  f.layout.SetGaps(0, 0, 2);
  EXPECT_EQ(f.layout.LayoutCanvas().Font().Height(), -83);
  EXPECT_EQ(f.layout.PointSize(), 10);
  EXPECT_DOUBLE_EQ(f.layout.TextHeight(), 13.28);
  EXPECT_DOUBLE_EQ(f.layout.LineHeight(), 15.28);
  EXPECT_EQ(f.layout.CalcHeight(), 0);
  f.Lay(u"one\r\ntwo\r\nthree", 200);
  EXPECT_NEAR(f.layout.CalcHeight(), 45.84, 1e-9);
  f.layout.SetGaps(0, 0, -2);  // negative spacing: one more |LineSpacing|
  EXPECT_NEAR(f.layout.CalcHeight(), 3 * 11.28 + 2, 1e-9);
}

// A font given by its cell height (Height above 0) or by Height 0 has no
// size in points; it lays out at the em the font engine makes of it, as the
// preview draws it, not upside down at a negative height.
TEST(TextLayoutMetrics, AFontGivenByCellHeightLaysOutAtItsEm) {
  for (int cellHeight : {20, 0}) {
    DrawTextFixture f;
    f.font.SetHeight(cellHeight);
    f.layout.SetFont(f.font);
    const double points = gfx::TFontInstance::Get(f.font)->PixelsPerEm() * 72 / f.font.PixelsPerInch();
    EXPECT_EQ(f.layout.PointSize(), std::max(1, static_cast<int>(std::lround(points)))) << cellHeight;
    EXPECT_GT(f.layout.TextHeight(), 0) << cellHeight;
    f.Lay(u"one\r\ntwo", 200);
    EXPECT_NEAR(f.layout.CalcHeight(), 2 * f.layout.LineHeight(), 2) << cellHeight;
    EXPECT_GT(f.layout.CalcHeight(), 0) << cellHeight;
  }
}

TEST(TextLayoutMetrics, CalcWidth) {
  const struct {
    const char* name;
    std::u16string text;
    double paragraphGap, charSpacing;
    bool tags;
    double width;
  } cases[] = {
      {"widest line", u"aaa\r\nbbbbb", 0, 0, false, 40},
      {"character spacing", u"aaa\r\nbbbbb", 0, 1, false, (250 + 31) / 6.25},
      {"paragraph gap on the first line", u"aaaaa\r\nbb", 2, 0, false, (250 + 12) / 6.25},
      {"bold run", u"<b>aa</b>bbb", 0, 0, true, (120 + 150) / 6.25},
      {"tags not allowed are text", u"<b>", 0, 0, false, 24},
      {"nothing", u"", 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawTextFixture f;
    f.Options(true, c.tags);
    f.layout.SetGaps(c.paragraphGap, c.charSpacing, 0);
    f.Lay(c.text, 10000);
    EXPECT_NEAR(f.layout.CalcWidth(), c.width, 1e-9);
  }
}

// Uneven advances by character and style, so sums and wrap points differ
// from line to line.
class UnevenMeasurer : public TfrxTextMeasurer {
 public:
  void Advances(const gfx::TFont& font, std::u16string_view text, int* out) const override {
    const int bold = font.Style().Contains(gfx::fsBold) ? 7 : 0;
    for (char16_t c : text) *out++ = (c * 37 % 23 + 9 + bold) * std::abs(font.Height()) / 40;
  }
};

// A character spacing far beyond any page (a template's 1e300, held to 1e9
// layout units a character) added up past int: the positions wrapped round
// to negative ones, and a line seemed to fit. The sums are held within int:
// positions only grow, the line wraps, and the one-line width agrees.
TEST(TextLayoutMetrics, HugeCharacterSpacingHoldsPositionsWithinInt) {
  TfrxFixedTextMeasurer fixed{0.5, 0.6};
  TfrxDrawText layout;
  layout.SetMeasurer(&fixed);
  gfx::TFont font;
  font.SetName("Arial");
  font.SetSize(10);
  layout.SetFont(font);
  layout.SetOptions(true, false, false, false, true, true, 0);
  layout.SetGaps(0, 1e300, 0);
  const gfx::TRect rect = gfx::Rect(0, 0, 200, 100);
  layout.SetDimensions(1, 1, 1, rect, rect);
  std::vector<int> positions;
  const int total =
      layout.TagList().FillCharSpacingArray(positions, u"abcd", layout.LayoutCanvas(), 0, 1'000'000'000, true, false);
  ASSERT_EQ(positions.size(), 4u);
  EXPECT_EQ(total, std::numeric_limits<int>::max());
  for (std::size_t k = 1; k < positions.size(); ++k) EXPECT_GE(positions[k], positions[k - 1]) << k;
  EXPECT_EQ(positions.back(), std::numeric_limits<int>::max());
  double width = 0;
  EXPECT_FALSE(layout.PlainLineWidth(u"abcd", width)) << "the line does not fit: it wraps";
  TWideStrings one;
  one.Add(u"abcd");
  layout.SetText(one);
  EXPECT_GT(layout.WrappedLineCount(), 1);
}

// PlainLineWidth stands for SetText of one line and CalcWidth: wherever it
// answers, the layout agrees to the last bit, over random lines, widths,
// spacings, rotations and charsets; where the line wraps it declines.
TEST(TextLayoutMetrics, PlainLineWidthAgreesWithTheLayout) {
  UnevenMeasurer uneven;
  TfrxFixedTextMeasurer fixed{0.5, 0.6};
  const std::u16string alphabet = u"aW .,-1Яж\u00A0i";
  std::mt19937 random(20261212);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int answered = 0, declined = 0;
  for (int round = 0; round < 4000; ++round) {
    TfrxDrawText layout;
    layout.SetMeasurer(round % 2 ? static_cast<const TfrxTextMeasurer*>(&uneven) : &fixed);
    gfx::TFont font;
    font.SetName("Arial");
    font.SetSize(6 + pick(14));
    if (pick(3) == 0) font.SetStyle({gfx::fsBold});
    if (pick(5) == 0) font.SetCharset(gfx::GREEK_CHARSET);
    layout.SetFont(font);
    layout.SetUseDefaultCharset(pick(2) == 0);
    const bool tags = pick(8) == 0, wrap = pick(4) != 0;
    const int rotation = std::array{0, 0, 90, 180, 270, 30, -90}[static_cast<std::size_t>(pick(7))];
    layout.SetOptions(wrap, tags, false, pick(4) == 0, true, true, rotation);
    layout.SetGaps(pick(3) == 0 ? pick(9) - 2 : 0, pick(3) == 0 ? (pick(7) - 2) / 2.0 : 0, pick(4));
    std::u16string line;
    for (int n = pick(14); n >= 0; --n) line += alphabet[static_cast<std::size_t>(pick(int(alphabet.size())))];
    const int width = pick(160), height = pick(160);
    const gfx::TRect rect = gfx::Rect(3, 5, 3 + width, 5 + height);
    layout.SetDimensions(1, 1, 1, rect, rect);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    double fast = -1;
    const bool plain = layout.PlainLineWidth(line, fast);
    TWideStrings one;
    one.Add(line);
    layout.SetText(one);
    if (!plain) {
      ++declined;
      if (!tags) {  // else only a line that could wrap is declined
        EXPECT_TRUE(wrap);
        EXPECT_GE(line.size(), 2u);
      }
      continue;
    }
    ++answered;
    EXPECT_FALSE(tags);
    ASSERT_EQ(layout.WrappedLineCount(), 1);
    EXPECT_EQ(layout.WrappedLine(0), line);
    EXPECT_EQ(fast, layout.CalcWidth());
  }
  // Both ways are taken often.
  EXPECT_GT(answered, 1500);
  EXPECT_GT(declined, 300);
}

TEST(TextLayoutMetrics, UnusedSpace) {
  DrawTextFixture f;  // 12 points: 16 report pixels a line, 18 with spacing 2
  f.layout.SetGaps(0, 0, 2);
  const struct {
    int height;
    double unused;
  } cases[] = {{35, 0.0001}, {16, 0}, {39, 4}, {53, 0.0001}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    f.Lay(u"text", 100, c.height);
    EXPECT_DOUBLE_EQ(f.layout.UnusedSpace(), c.unused);
  }
}

// ---------------------------------------------------------------- cutting

TEST(TextLayoutCut, GetOutBoundsText) {
  const struct {
    const char* name;
    std::u16string text;
    int widthChars, linesThatFit;
    bool tags, wordBreak;
    std::u16string rest, inBounds;
    bool inParagraph;
    int linesLeft;
  } cases[] = {
      {"everything fits", u"aaa bbb", 10, 1, false, false, u"", u"aaa bbb\r\n", false, 1},
      {"cut at a blank", u"aaa bbb ccc ddd", 7, 1, false, false, u"ccc ddd\r\n", u"aaa bbb", true, 1},
      {"a hyphen of the text's own is not doubled", u"aaa- bbbbbb", 5, 1, false, true, u"bbbbbb\r\n", u"aaa-", true, 1},
      {"cut at a paragraph end", u"aaa\r\nbbb", 7, 1, false, false, u"bbb\r\n", u"aaa\r\n", false, 1},
      {"cut inside a word repeats nothing", u"abcdefghij", 4, 1, false, false, u"efghij\r\n", u"abcd", true, 1},
      {"cut after a hyphen", u"МОЛОКО", 5, 1, false, true, u"КО\r\n", u"МОЛО-", true, 1},
      {"not one line fits", u"aaa bbb", 3, 0, false, false, u"aaa bbb\r\n", u"", false, 0},
      {"format carried over", u"<b>aaa <font color=Red>bbb</font></b>", 4, 1, true, false,
       u"<font color=\"#FF0000\"><b>bbb</font></b>\r\n", u"<b>aaa <font color=Red>", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawTextFixture f;
    f.Options(true, c.tags, c.wordBreak);
    f.Lay(c.text, Chars(c.widthChars), c.linesThatFit * 16 + 14);
    bool inParagraph = !c.inParagraph;
    EXPECT_EQ(f.layout.GetOutBoundsText(inParagraph), c.rest);
    EXPECT_EQ(inParagraph, c.inParagraph);
    EXPECT_EQ(f.layout.GetInBoundsText(), c.inBounds);
    EXPECT_EQ(f.layout.WrappedLineCount(), c.linesLeft);
  }
}

// Splitting a text part by part loses and repeats nothing.
TEST(TextLayoutCut, PartsJoinToTheWholeText) {
  const std::u16string text = u"Кирпич сохнет неделю, потом его обжигают в печи.\r\nВторой абзац текста.";
  DrawTextFixture f;
  std::u16string remainder = text, joined;
  for (int guard = 0; !remainder.empty() && guard < 50; ++guard) {
    f.Lay(remainder, Chars(9), 2 * 16 + 14);
    bool inParagraph = false;
    const std::u16string rest = f.layout.GetOutBoundsText(inParagraph);
    joined += f.layout.GetInBoundsText();
    remainder = rest;
  }
  std::u16string expected = text + u"\r\n", got = joined;
  // Cuts at blanks drop the blank; compare without blanks and line ends.
  std::erase_if(expected, [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; });
  std::erase_if(got, [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n'; });
  EXPECT_EQ(got, expected);
}

TEST(TextLayoutCut, DeleteTags) {
  DrawTextFixture f;
  f.Options(true, true);
  EXPECT_EQ(f.layout.DeleteTags(u"<b>a</b><font color=Red>b</font><x>"), u"ab<x>");
  EXPECT_EQ(f.layout.DeleteTags(u""), u"");
  f.Options(true, false);
  EXPECT_EQ(f.layout.DeleteTags(u"<b>a</b>"), u"<b>a</b>");
}

// ---------------------------------------------------------------- the shared object and its lock

TEST(TextLayoutLock, StartupMakesTheSharedObjectAndTheLock) {
  // Another test of this program may have left the report classes started.
  if (!vuzDrawText()) {
    EXPECT_THROW(TfrxDrawText::Lock(), rtl::EInvalidOperation);
  }
  const bool before = vuzDrawText() != nullptr;
  vuzDrawTextStartup();
  vuzDrawTextStartup();
  ASSERT_NE(vuzDrawText(), nullptr);
  {
    TfrxDrawTextLock outer;
    TfrxDrawTextLock inner;  // the lock is recursive, as callers nest it
  }
  vuzDrawTextShutdown();
  EXPECT_NE(vuzDrawText(), nullptr);
  vuzDrawTextShutdown();
  EXPECT_EQ(vuzDrawText() != nullptr, before);
  if (!before) {
    vuzDrawTextShutdown();  // one too many does nothing
    EXPECT_EQ(vuzDrawText(), nullptr);
  }
}

// Two threads configure, lay out and query the shared object, each holding
// the lock for its whole sequence: neither sees the other's settings.
TEST(TextLayoutLock, SequencesOnTheSharedObjectDoNotMix) {
  vuzDrawTextStartup();
  static const TfrxFixedTextMeasurer metrics(0.5, 0.5);
  auto run = [](int widthChars, int expectedLines, int& wrong) {
    TWideStrings lines;
    lines.Add(u"aa bb cc dd ee ff gg hh ii jj kk ll");
    gfx::TFont font;
    font.SetSize(12);
    for (int k = 0; k < 300; ++k) {
      TfrxDrawTextLock lock;
      TfrxDrawText& layout = *vuzDrawText();
      layout.SetMeasurer(&metrics);
      layout.SetFont(font);
      layout.SetOptions(true, false, false, false, true, true, 0);
      layout.SetGaps(0, 0, 0);
      layout.SetDimensions(1, 1, 1, gfx::Rect(0, 0, Chars(widthChars), 100), gfx::Rect(0, 0, Chars(widthChars), 100));
      layout.SetText(lines);
      if (layout.WrappedLineCount() != expectedLines) ++wrong;
    }
  };
  int wrongA = 0, wrongB = 0;
  std::thread a(run, 2, 12, std::ref(wrongA)), b(run, 5, 6, std::ref(wrongB));
  a.join();
  b.join();
  EXPECT_EQ(wrongA, 0);
  EXPECT_EQ(wrongB, 0);
  vuzDrawText()->SetMeasurer(nullptr);
  vuzDrawTextShutdown();
}

}  // namespace

// Wrapping without hyphenation and the height of the result, over random
// lines of words, widths and spacings, against a few lines of Python that
// wrap by the rule afresh: the advances of the fixed metrics (plus the
// character spacing) summed in layout pixels (6.25 a report pixel), a line
// broken at its last blank before the character that overflows (the blank
// dropped), a word longer than the line cut where it overflows, the first
// line of a paragraph narrower by the paragraph gap.
TEST(TextLayoutWrap, RandomLinesAgainstAnIndependentModel) {
  const char* python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "needs python3";
  TfrxFixedTextMeasurer fixed{0.5, 0.5};
  std::mt19937 random(20261213);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::ostringstream cases;
  for (int round = 0; round < 1500; ++round) {
    TfrxDrawText layout;
    layout.SetMeasurer(&fixed);
    gfx::TFont font;
    font.SetName("Arial");
    const int size = std::array{6, 12, 18, 24}[static_cast<std::size_t>(pick(4))];
    font.SetSize(size);
    layout.SetFont(font);
    layout.SetOptions(true, false, false, false, true, true, 0);
    const double gap = std::array{0.0, 3.0, 7.5}[static_cast<std::size_t>(pick(3))];
    const double spacing = std::array{0.0, 0.5, 1.0, 2.0}[static_cast<std::size_t>(pick(4))];
    const double lineSpacing = std::array{0.0, 2.0, -1.0}[static_cast<std::size_t>(pick(3))];
    layout.SetGaps(gap, spacing, lineSpacing);
    std::string text;
    for (int n = pick(30); n >= 0; --n) text += pick(4) == 0 ? ' ' : static_cast<char>('a' + pick(26));
    const int width = pick(120);
    layout.SetDimensions(1, 1, 1, gfx::Rect(0, 0, width, 500), gfx::Rect(0, 0, width, 500));
    TWideStrings lines;
    lines.Add(std::u16string(text.begin(), text.end()));
    layout.SetText(lines);
    cases << size << '|' << gap << '|' << spacing << '|' << lineSpacing << '|' << width << '|' << text << '|'
          << layout.CalcHeight();
    for (int i = 0; i < layout.WrappedLineCount(); ++i) {
      const std::u16string& out = layout.WrappedLine(i);
      cases << '|' << std::string(out.begin(), out.end()) << '|' << layout.WrappedLineFlags(i);
    }
    cases << '\n';
  }
  const auto dir = std::filesystem::temp_directory_path() / ("zarnik-wrap-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream((dir / "cases.txt").string()) << cases.str();
  std::ofstream((dir / "model.py").string()) << R"PY(
import sys
bad = 0
for row in open(sys.argv[1]):
    f = row.rstrip("\n").split("|")
    size, gap, cs, ls, width, s, height = int(f[0]), float(f[1]), float(f[2]), float(f[3]), int(f[4]), f[5], float(f[6])
    got = [(f[k], int(f[k + 1])) for k in range(7, len(f), 2)]
    em = round(size * 600 / 72)
    adv = round(em * 0.5) + round(cs * 6.25)
    W, first = round(width * 6.25), round((width - gap) * 6.25)
    s = s if s else " "
    out = []
    if len(s) < 2 or adv * len(s) < first:
        out = [s]
    else:
        A = [adv * (k + 1) for k in range(len(s))]
        start = wp = 1; offset = 0; limit = first; i = 1
        while i <= len(s):
            if s[i - 1] == " ":
                wp = i
            if A[i - 1] - offset <= limit:
                i += 1
                continue
            if wp != start:
                out.append(s[start - 1:wp - 1])
            elif i == start:
                out.append(s[start - 1]); wp = start
            else:
                out.append(s[start - 1:i - 1]); wp = i - 1
            offset = A[wp - 1]; start = wp + 1; i = start; wp = start; limit = W
        if start <= len(s):
            out.append(s[start - 1:])
    flags = [0] * len(out)
    flags[0] |= 1; flags[-1] |= 2
    want_h = (em / 6.25 + ls) * len(out) + (abs(ls) if ls < 0 else 0)
    if list(zip(out, flags)) != got or abs(want_h - height) > 1e-6:
        bad += 1
        if bad <= 5:
            print("width %d size %d gap %g cs %g: %r -> %r (%g), model %r (%g)" % (width, size, gap, cs, s, got, height, out, want_h))
print("mismatches", bad)
)PY";
  const std::string out = support::CommandOutput(std::string(python) + " " + (dir / "model.py").string() + " " +
                                                 (dir / "cases.txt").string() + " 2>&1");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(out, "mismatches 0\n");
}
