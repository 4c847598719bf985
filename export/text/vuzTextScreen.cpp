// Character screen, wrapping and frame junctions of the dot-matrix export.
#include "export/text/vuzTextScreen.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/rtl/strings.h"

namespace report {

// The simple set is exactly kFrameChars characters, one per TfrxFrameChar in the enum's order.
const char kSimpleFrameSet[kFrameChars + 1] = "|-+++++++++";
const char kGraphicFrameSet[kFrameChars + 1] = "\xB3\xC4\xDA\xBF\xC0\xD9\xC1\xC3\xC2\xB4\xC5";

// A custom set of 11 or more characters is cut to its first 11. A non-empty but shorter set gives
// the simple set even when graphic frames are asked for.
AnsiString ChooseFrameSet(const AnsiString& custom, bool graphic) {
  if (custom.size() >= static_cast<std::size_t>(kFrameChars)) return custom.substr(0, kFrameChars);
  if (!custom.empty()) return kSimpleFrameSet;
  return graphic ? kGraphicFrameSet : kSimpleFrameSet;
}

// A negative size becomes 0, and a frame set that is not exactly 11 bytes becomes the simple set.
// This lets set_[fc...] index safely everywhere else.
TfrxTextScreen::TfrxTextScreen(int width, int height, const AnsiString& frameSet, bool oem)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      set_(frameSet.size() == static_cast<std::size_t>(kFrameChars) ? frameSet : AnsiString(kSimpleFrameSet)),
      oem_(oem),
      cells_(static_cast<std::size_t>(width_) * height_, ' ') {}

// The cells are row-major. With a width of 80, the cell (3, 2) is at index 2 * 80 + 3 = 163.
char TfrxTextScreen::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return ' ';
  return cells_[static_cast<std::size_t>(y) * width_ + x];
}

void TfrxTextScreen::Set(int x, int y, char c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (!oem_ && static_cast<unsigned char>(c) == 0xA0) c = ' ';
  cells_[static_cast<std::size_t>(y) * width_ + x] = c;
}

// A side covers length + 1 cells, with first at 0 and last at length. For length 3 that is first,
// line, line, last; for length 0 only first is set.
void TfrxTextScreen::DrawSide(int x0, int y0, int length, bool vertical, char first, char last, char line) {
  for (int i = 0; i <= length; ++i) {
    const char c = i == 0 ? first : i == length ? last : line;
    if (vertical)
      Set(x0, y0 + i, c);
    else
      Set(x0 + i, y0, c);
  }
}

void TfrxTextScreen::DrawMemo(int x, int y, int dx, int dy, const AnsiString& text, unsigned frameSides, bool borders,
                              TVAlign vAlign, THAlign hAlign, bool oemConvert) {
  if (frameSides && borders) {
    // A vertical line or top corner directly right of x moves the box one column right and narrows
    // it by one. One directly left moves it one column left and widens it.
    auto joins = [&](char c) { return c == set_[fcVertical] || c == set_[fcTopLeft] || c == set_[fcTopRight]; };
    if (joins(Get(x + 1, y))) {
      ++x;
      --dx;
    } else if (joins(Get(x - 1, y))) {
      --x;
      ++dx;
    }
    const char v = set_[fcVertical], h = set_[fcHorizontal];
    // Each side is drawn on top of the cells already there, so the later sides overwrite the
    // shared corners.
    if (frameSides & 1) DrawSide(x, y, dy, true, set_[fcTopLeft], set_[fcBottomLeft], v);
    if (frameSides & 2) DrawSide(x + dx, y, dy, true, set_[fcTopRight], set_[fcBottomRight], v);
    if (frameSides & 4) DrawSide(x, y, dx, false, set_[fcTopLeft], set_[fcTopRight], h);
    if (frameSides & 8) DrawSide(x, y + dy, dx, false, set_[fcBottomLeft], set_[fcBottomRight], h);
  }
  // The text gets the dx - 1 columns inside the frame, starting at x + 1.
  const int w = dx - 1;
  // A box narrower than one column has no room for a character.
  if (w <= 0) return;
  // A text that fits the width comes out of the wrapping as it is.
  AnsiString wrappedText;
  std::string_view wrapped = text;
  // Wrapping runs when there is no interior row or the text is wider than w. With dy of 1,
  // maxLines is 0 and the wrapped text is empty.
  if (dy - 1 < 1 || text.size() > static_cast<std::size_t>(w)) {
    wrappedText = WrapForScreen(text, w, dy - 1);
    wrapped = wrappedText;
  }
  // The lines end at CR LF or a lone CR; a lone LF stays in its line.
  lines_.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    if (wrapped[i] != '\r') continue;
    lines_.emplace_back(wrapped.data() + start, i - start);
    if (i + 1 < wrapped.size() && wrapped[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines_.emplace_back(wrapped.data() + start, wrapped.size() - start);
  const int count = static_cast<int>(lines_.size());
  // With y = 0, dy = 5 and 2 lines, top alignment uses rows 1 and 2. Bottom alignment gives c = 2,
  // so rows 3 and 4, and centre gives c = (5 - 2 - 1) / 2 = 1, so rows 2 and 3.
  int c = y;
  if (vAlign == vaBottom)
    c = y + dy - count - 1;
  else if (vAlign == vaCenter)
    c = y + (dy - count - 1) / 2;
  for (int i = 1; i <= count; ++i) {
    const int row = c + i;
    // Lines that would fall below the box's bottom row y + dy are dropped.
    if (row > y + dy) break;
    const std::string_view line = lines_[static_cast<std::size_t>(i - 1)];
    const int len = static_cast<int>(line.size());
    // Blanks before and after the text fill the box's width.
    int lead = 0, trail = 0;
    if (len < w) {
      if (hAlign == haRight) {
        lead = w - len;
      } else if (hAlign == haCenter) {
        // For w = 10 and a 3-character line, lead = 5 - 1 = 4 and trail = 10 - 4 - 3 = 3.
        lead = std::max(0, w / 2 - len / 2);
        trail = std::max(0, w - lead - len);
      } else {
        trail = w - len;
      }
    }
    // The padding is converted together with the line. AnsiToOem keeps the length, so the run
    // still covers exactly w columns.
    if (oemConvert) {
      AnsiString padded(static_cast<std::size_t>(lead), ' ');
      padded += line;
      padded.append(static_cast<std::size_t>(trail), ' ');
      PutRun(x + 1, row, AnsiToOem(padded));
    } else {
      FillRun(x + 1, row, lead);
      PutRun(x + 1 + lead, row, line);
      FillRun(x + 1 + lead + len, row, trail);
    }
  }
}

void TfrxTextScreen::PutRun(int x, int y, std::string_view bytes) {
  if (y < 0 || y >= height_) return;
  // Only the part of the run on the screen is set.
  const long long first = std::max<long long>(0, -static_cast<long long>(x));
  const long long last = std::min<long long>(static_cast<long long>(bytes.size()), static_cast<long long>(width_) - x);
  char* cells = cells_.data() + static_cast<std::size_t>(y) * width_;
  for (long long k = first; k < last; ++k) {
    char ch = bytes[static_cast<std::size_t>(k)];
    if (!oem_ && static_cast<unsigned char>(ch) == 0xA0) ch = ' ';
    cells[x + k] = ch;
  }
}

void TfrxTextScreen::FillRun(int x, int y, int count) {
  if (y < 0 || y >= height_ || count <= 0) return;
  // The blank run is clipped to the row on both sides the same way.
  const int from = std::max(0, x), to = std::min(width_, x + count);
  if (from < to)
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + from,
              cells_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + to, ' ');
}

// The four neighbours decide the result. A stroke on only one side keeps that line, straight runs
// stay lines, then come the cross, the four tees and the four corners, and anything else is left
// unchanged.
char TfrxTextScreen::Junction(int x, int y) const {
  const char j = Get(x, y);
  const char L = Get(x - 1, y), R = Get(x + 1, y), U = Get(x, y - 1), D = Get(x, y + 1);
  const char V = set_[fcVertical], H = set_[fcHorizontal];
  const bool l = IsLine(L), r = IsLine(R), u = IsLine(U), d = IsLine(D);
  if (!l && !r && !u && d) return V;
  if (!l && !r && !d && u) return V;
  if (!l && !u && !d && r) return H;
  if (!r && !u && !d && l) return H;
  if (!IsFrameChar(R) && !IsFrameChar(L) && D == V && U == V) return V;
  if (R == H && L == H && !IsFrameChar(D) && !IsFrameChar(U)) return H;
  if (R == H && L == H && D == V && U == V) return set_[fcCross];
  if (R == H && L == H && D == V && U != V) return set_[fcTeeDown];
  if (R == H && L == H && U == V && D != V) return set_[fcTeeUp];
  if (U == V && D == V && R == H && L != H) return set_[fcTeeRight];
  if (U == V && D == V && L == H && R != H) return set_[fcTeeLeft];
  if (R == H && L != H && D == V && U != V) return set_[fcTopLeft];
  if (R == H && L != H && U == V && D != V) return set_[fcBottomLeft];
  if (L == H && R != H && U == V && D != V) return set_[fcBottomRight];
  if (L == H && R != H && D == V && U != V) return set_[fcTopRight];
  return j;
}

std::vector<AnsiString> TfrxTextScreen::Flush(bool borders, bool leadSpaces) {
  if (borders) {
    // Junction characters by byte: the screen is scanned cell by cell.
    bool junction[256] = {};
    // Only the bytes from the corners onward are marked, so plain vertical and horizontal strokes
    // are never rewritten. Cells are resolved in place, row by row, so a cell already resolved is
    // what its later neighbours see.
    for (std::size_t i = fcTopLeft; i < set_.size(); ++i) junction[static_cast<unsigned char>(set_[i])] = true;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        char& cell = cells_[static_cast<std::size_t>(y) * width_ + x];
        if (junction[static_cast<unsigned char>(cell)]) cell = Junction(x, y);
      }
  }
  // Each row's first non-blank and its end without trailing blanks and
  // control characters; the rows are cut once the common indentation is known.
  std::vector<std::pair<std::size_t, std::size_t>> spans(static_cast<std::size_t>(height_));
  // An all-blank row has lead equal to the width, so it never lowers the common indentation.
  std::size_t indent = static_cast<std::size_t>(width_);
  for (int y = 0; y < height_; ++y) {
    const char* row = cells_.data() + static_cast<std::size_t>(y) * width_;
    std::size_t lead = 0;
    while (lead < static_cast<std::size_t>(width_) && row[lead] == ' ') ++lead;
    indent = std::min(indent, lead);
    std::size_t end = static_cast<std::size_t>(width_);
    while (end > 0 && static_cast<unsigned char>(row[end - 1]) <= ' ') --end;
    spans[static_cast<std::size_t>(y)] = {lead, end};
  }
  if (leadSpaces) indent = 0;
  std::vector<AnsiString> rows;
  rows.reserve(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    const char* row = cells_.data() + static_cast<std::size_t>(y) * width_;
    const std::size_t end = spans[static_cast<std::size_t>(y)].second;
    // A blank row has end 0, so from is 0 and the row comes out empty.
    const std::size_t from = std::min(indent, end);
    rows.emplace_back(row + from, end - from);
  }
  return rows;
}

AnsiString WrapForScreen(const AnsiString& text, int width, int maxLines) {
  AnsiString result;
  std::string_view rest = text;
  const std::size_t w = static_cast<std::size_t>(std::max(0, width));
  if (w == 0) return result;
  int lines = 0;
  auto isBreak = [](char c) { return c == '\t' || c == ' ' || c == '-'; };
  while (lines < maxLines && !rest.empty()) {
    // Text that fits is appended without a CR LF, and wrapping stops there.
    if (w >= rest.size()) {
      result += rest;
      break;
    }
    const char ch = rest[w];
    // Looking one or two bytes past w lets a line end standing right at the boundary count as the
    // line's own end.
    const std::size_t take = ch == '\n' ? w + 1 : ch == '\r' ? w + 2 : w;
    const std::string_view candidate = rest.substr(0, take);
    std::string_view line;
    bool ownEnd = false;
    const std::size_t p = candidate.find("\r\n");
    if (p != std::string_view::npos) {
      line = candidate.substr(0, p + 2);
      rest.remove_prefix(line.size());
      ownEnd = true;
    } else if (isBreak(ch)) {
      line = rest.substr(0, w);
      rest.remove_prefix(w + 1);
    } else {
      // This looks for the last break character within the first w and cuts just after it, keeping
      // the break at the line's end. For example, with w = 8, "hello world foo" gives "hello " and
      // leaves "world foo"; a text with no break is cut hard at w.
      std::size_t at = std::string_view::npos;
      for (std::size_t i = w; i-- > 0;)
        if (isBreak(rest[i])) {
          at = i;
          break;
        }
      line = rest.substr(0, at == std::string_view::npos ? w : at + 1);
      rest.remove_prefix(line.size());
    }
    result += line;
    if (!ownEnd) result += "\r\n";
    ++lines;
  }
  return result;
}

AnsiString AnsiToOem(const AnsiString& text) {
  std::string oem = rtl::WideToAnsi(rtl::AnsiToWide(text), 866);
  // One byte per character both ways; keep the length whatever happens.
  oem.resize(text.size(), '?');
  return oem;
}

}  // namespace report
