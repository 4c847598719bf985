// The character screen against a plain model of its rules: the model
// splits, pads, converts and sets every text byte by byte and cuts rows by
// repeated erasing, as the screen's rules read; the screen draws in runs
// and cuts each row once. Random texts, boxes (also off the screen), frames
// and alignments must give the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "export/text/vuzTextScreen.h"
#include "platform/rtl/strings.h"
#include "tests/support/watchdog.h"

namespace export_test {

namespace {

using report::TfrxTextScreen;
using rtl::AnsiString;

// Wrapping as the rules read: each line is cut off the front of the rest.
AnsiString ModelWrap(const AnsiString& text, int width, int maxLines) {
  // The wrapped text is built up in result while each line is cut off the front of rest. A width
  // below one gives an empty result, and so does a maxLines of zero or less, because the loop is
  // never entered. Example: "ab cd" at width 3 breaks back at the space, giving "ab \r\ncd".
  AnsiString result, rest = text;
  const std::size_t w = static_cast<std::size_t>(std::max(0, width));
  if (w == 0) return result;
  auto isBreak = [](char c) { return c == '\t' || c == ' ' || c == '-'; };
  for (int lines = 0; lines < maxLines && !rest.empty(); ++lines) {
    // Text that fits whole is appended without a closing "\r\n".
    if (w >= rest.size()) {
      result += rest;
      break;
    }
    const char ch = rest[w];
    // The candidate reaches one or two cells past the width when the cell just beyond it starts a
    // line end. That way a "\r\n" straddling the cut is still found; substr clamps the length at
    // the end of rest.
    const AnsiString candidate = rest.substr(0, ch == '\n' ? w + 1 : ch == '\r' ? w + 2 : w);
    AnsiString line;
    bool ownEnd = false;
    // A line end inside the candidate ends the line there and is kept as the line's own ending, so
    // no second "\r\n" is added.
    if (const std::size_t p = candidate.find("\r\n"); p != AnsiString::npos) {
      line = candidate.substr(0, p + 2);
      ownEnd = true;
    } else if (isBreak(ch)) {
      line = rest.substr(0, w);
      // Together with the erase below, this removes w + 1 characters, which drops the break
      // character standing just past the width.
      rest.erase(0, 1);
    } else {
      std::size_t at = AnsiString::npos;
      // This scans back from the last cell that fits for a tab, space or hyphen, keeping it on the
      // line. With none found, the line is cut hard at the width.
      for (std::size_t i = w; i-- > 0;)
        if (isBreak(rest[i])) {
          at = i;
          break;
        }
      line = rest.substr(0, at == AnsiString::npos ? w : at + 1);
    }
    rest.erase(0, line.size());
    result += line;
    if (!ownEnd) result += "\r\n";
  }
  return result;
}

class ModelScreen {
 public:
  ModelScreen(int width, int height, const AnsiString& set, bool oem)
      : w_(width), h_(height), set_(set), oem_(oem), cells_(static_cast<std::size_t>(width * height), ' ') {}
  char Get(int x, int y) const {
    return x < 0 || y < 0 || x >= w_ || y >= h_ ? ' ' : cells_[static_cast<std::size_t>(y * w_ + x)];
  }
  void Set(int x, int y, char c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    // Outside OEM mode, a 0xA0 byte is stored as a plain space.
    if (!oem_ && static_cast<unsigned char>(c) == 0xA0) c = ' ';
    cells_[static_cast<std::size_t>(y * w_ + x)] = c;
  }
  // This draws length + 1 cells, with the first and last ones being the corner characters.
  void Side(int x0, int y0, int length, bool vertical, char first, char last, char line) {
    for (int i = 0; i <= length; ++i) {
      const char c = i == 0 ? first : i == length ? last : line;
      vertical ? Set(x0, y0 + i, c) : Set(x0 + i, y0, c);
    }
  }
  void DrawMemo(int x, int y, int dx, int dy, const AnsiString& text, unsigned sides, bool borders,
                TfrxTextScreen::TVAlign va, TfrxTextScreen::THAlign ha, bool oemConvert) {
    const auto& s = set_;
    if (sides && borders) {
      auto joins = [&](char c) { return c == s[0] || c == s[2] || c == s[3]; };
      // If a vertical edge or top corner already stands beside the box's left column, the box
      // moves one cell toward it so the frames share that column. The right neighbour is tried
      // first.
      if (joins(Get(x + 1, y))) {
        ++x;
        --dx;
      } else if (joins(Get(x - 1, y))) {
        --x;
        ++dx;
      }
      // Bit 1 is the left edge, 2 the right, 4 the top and 8 the bottom. Each edge takes its
      // corners and its line from fixed positions of the frame set.
      if (sides & 1) Side(x, y, dy, true, s[2], s[4], s[0]);
      if (sides & 2) Side(x + dx, y, dy, true, s[3], s[5], s[0]);
      if (sides & 4) Side(x, y, dx, false, s[2], s[3], s[1]);
      if (sides & 8) Side(x, y + dy, dx, false, s[4], s[5], s[1]);
    }
    // Text sits inside the frame's columns, so the box's text is drawn even without borders.
    const int w = dx - 1;
    if (w <= 0) return;
    const AnsiString wrapped = ModelWrap(text, w, dy - 1);
    // The list starts with one empty line, and every '\r' (with a following '\n' swallowed) opens
    // a new one. A trailing "\r\n" therefore leaves an empty last line that counts for alignment.
    std::vector<AnsiString> lines(1);
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
      if (wrapped[i] == '\r') {
        lines.emplace_back();
        if (i + 1 < wrapped.size() && wrapped[i + 1] == '\n') ++i;
      } else {
        lines.back() += wrapped[i];
      }
    }
    const int count = static_cast<int>(lines.size());
    // Line i goes to row c + i. For y = 0, dy = 5 and two lines, bottom gives c = 2 (rows 3 and
    // 4), center gives c = 1 (rows 2 and 3), and top gives rows 1 and 2.
    const int c = va == TfrxTextScreen::vaBottom   ? y + dy - count - 1
                  : va == TfrxTextScreen::vaCenter ? y + (dy - count - 1) / 2
                                                   : y;
    for (int i = 1; i <= count && c + i <= y + dy; ++i) {
      AnsiString line = lines[static_cast<std::size_t>(i - 1)];
      const int len = static_cast<int>(line.size());
      if (len < w) {
        if (ha == TfrxTextScreen::haRight) {
          line = AnsiString(static_cast<std::size_t>(w - len), ' ') + line;
        } else if (ha == TfrxTextScreen::haCenter) {
          // Center padding puts w/2 - len/2 spaces in front, then fills to w. For w = 7 and "ab"
          // that gives two spaces in front and three behind.
          line = AnsiString(static_cast<std::size_t>(std::max(0, w / 2 - len / 2)), ' ') + line;
          while (static_cast<int>(line.size()) < w) line += ' ';
        } else {
          line += AnsiString(static_cast<std::size_t>(w - len), ' ');
        }
      }
      // The code-page conversion runs after padding, so the padding spaces are converted too.
      if (oemConvert) line = report::AnsiToOem(line);
      for (std::size_t k = 0; k < line.size(); ++k) Set(x + 1 + static_cast<int>(k), c + i, line[k]);
    }
  }
  // Junctions are resolved cell by cell in reading order, each by the
  // screen's rule on the cells as they are at that moment.
  std::vector<AnsiString> Rows(bool borders, bool leadSpaces) {
    if (borders) {
      // The probe is a real screen holding the model's cells. Each junction is asked of it and
      // written back at once, so later cells see the earlier results.
      TfrxTextScreen probe(w_, h_, set_, true);
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) probe.Set(x, y, Get(x, y));
      for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
          if (set_.find(Get(x, y), report::fcTopLeft) != AnsiString::npos) {
            const char j = probe.Junction(x, y);
            cells_[static_cast<std::size_t>(y * w_ + x)] = j;
            probe.Set(x, y, j);
          }
    }
    std::vector<AnsiString> rows;
    std::size_t indent = static_cast<std::size_t>(w_);
    for (int y = 0; y < h_; ++y) {
      AnsiString row(cells_.begin() + y * w_, cells_.begin() + (y + 1) * w_);
      const std::size_t lead = row.find_first_not_of(' ');
      // The shared indent is the smallest count of leading spaces over all rows. A row of spaces
      // only counts as its full width and so never lowers it.
      indent = std::min(indent, lead == AnsiString::npos ? row.size() : lead);
      while (!row.empty() && static_cast<unsigned char>(row.back()) <= ' ') row.pop_back();
      rows.push_back(row);
    }
    // The indent is capped at each row's size because trimming may have left a row shorter than
    // the indent.
    for (AnsiString& row : rows) row.erase(0, leadSpaces ? 0 : std::min(indent, row.size()));
    return rows;
  }

 private:
  int w_, h_;
  AnsiString set_;
  bool oem_;
  std::vector<char> cells_;
};

}  // namespace

TEST(TextScreenModel, WrapMatchesTheModelOnRandomTexts) {
  support::Watchdog watchdog;
  std::mt19937 rng(20261212);
  const char alphabet[] = {'a', 'b', ' ', ' ', '-', '\t', '\r', '\n', '\xC0', '\xA0', 'z', '.'};
  // Negative and zero widths and line counts are included, and the space appears twice to make
  // breaks more frequent.
  for (int round = 0; round < 20000; ++round) {
    AnsiString text;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % sizeof alphabet];
    const int width = static_cast<int>(rng() % 12) - 1, lines = static_cast<int>(rng() % 8) - 1;
    ASSERT_EQ(report::WrapForScreen(text, width, lines), ModelWrap(text, width, lines))
        << "round " << round << " width " << width << " lines " << lines;
  }
}

TEST(TextScreenModel, DrawnRowsMatchTheModelOnRandomPages) {
  support::Watchdog watchdog;
  std::mt19937 rng(7);
  const char alphabet[] = {'a', 'B', ' ', ' ', '-', '\t', '\r', '\n', '\xC0', '\xFF', '\xA0', '|', '+', '\x01'};
  auto pick = [&](int from, int to) { return from + static_cast<int>(rng() % static_cast<unsigned>(to - from + 1)); };
  for (int round = 0; round < 3000; ++round) {
    const int width = pick(1, 30), height = pick(1, 16);
    const bool oem = rng() % 2, graphic = rng() % 2, borders = rng() % 2;
    const AnsiString set = report::ChooseFrameSet("", graphic);
    TfrxTextScreen screen(width, height, set, oem);
    ModelScreen model(width, height, set, oem);
    const int objects = pick(0, 6);
    for (int k = 0; k < objects; ++k) {
      AnsiString text;
      for (int i = pick(0, 30); i > 0; --i) text += alphabet[rng() % sizeof alphabet];
      // Boxes may start left of or above the screen and have sizes down to -1, so clipping and
      // empty boxes are exercised.
      const int x = pick(-4, width), y = pick(-3, height), dx = pick(-1, width), dy = pick(-1, height);
      const unsigned sides = rng() % 16;
      const auto va = static_cast<TfrxTextScreen::TVAlign>(rng() % 3);
      const auto ha = static_cast<TfrxTextScreen::THAlign>(rng() % 3);
      const bool oemConvert = rng() % 2;
      screen.DrawMemo(x, y, dx, dy, text, sides, borders, va, ha, oemConvert);
      model.DrawMemo(x, y, dx, dy, text, sides, borders, va, ha, oemConvert);
    }
    const bool leadSpaces = rng() % 2;
    ASSERT_EQ(screen.Flush(borders, leadSpaces), model.Rows(borders, leadSpaces)) << "round " << round;
  }
}

}  // namespace export_test
