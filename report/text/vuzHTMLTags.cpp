/*
 * Turns HTML-like tags in a source line into one format record per character that stays in the
 * text, kept per output line, and measures a line's characters using those records. ExpandHTMLTags
 * strips the recognised tags and appends records carrying the current style, colour, size,
 * lowering and no-wrap state held on the list. Wrap then splits the last line's records at the
 * counts where layout cuts the text, so each output line owns its records. FillCharSpacingArray
 * reads them back by line index. SetDefaults comes before a text's first line: it resets the
 * current state and NextPos to 1 and calls Clear.
 */
#include "report/text/vuzHTMLTags.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "report/text/vuzTextMeasurer.h"

using rtl::operator""_cp;

namespace report {

namespace {

// Raises rtl::EListError with the index appended in parentheses; every GetItems below uses it for
// an index outside 0..Count()-1.
[[noreturn]] void IndexError(int index) {
  throw rtl::EListError("Индекс списка вне границ ("_cp + std::to_string(index) + ")");
}

// Whether text continues at pos with the ASCII tag, letters compared without case.
bool TagAt(const rtl::WideString& text, std::size_t pos, std::string_view tag) {
  // The remaining length is checked first so the loop never reads past the end; the caller passes
  // a pos inside the text, so the subtraction does not wrap.
  if (text.size() - pos < tag.size()) return false;
  for (std::size_t k = 0; k < tag.size(); ++k) {
    char16_t c = text[pos + k];
    // Only ASCII capitals are folded, by adding 32 ("B", 66, becomes "b", 98); the tag strings are
    // lower case, so "<B>" matches "<b>".
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<unsigned char>(tag[k])) return false;
  }
  return true;
}

// The colour of a font tag's value: "#RRGGBB" in double quotes, or a colour
// name without the "cl" prefix. False when it is neither.
bool FontTagColor(const rtl::WideString& value, gfx::TColor& color) {
  // At least one character must sit between "# and the closing quote: for "\"#FF0000\"" (9
  // characters) substr(2, 6) gives FF0000, parsed as "$FF0000".
  if (value.size() > 3 && value.front() == u'"' && value[1] == u'#' && value.back() == u'"') {
    rtl::AnsiString hex = "$";
    hex += rtl::WideToAnsi(value.substr(2, value.size() - 3));
    const auto rgb = static_cast<std::uint32_t>(rtl::StrToInt(hex));  // raises EConvertError
    // Swaps the outer bytes into TColor order: #FF0000 (0xFF0000) becomes 0x0000FF.
    color = static_cast<gfx::TColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    return true;
  }
  // A name such as red is tried as clred; any character at or above 0x80 fails at once.
  std::string ident = "cl";
  for (char16_t c : value) {
    if (c >= 0x80) return false;
    ident.push_back(static_cast<char>(c));
  }
  return gfx::IdentToColor(ident, color);
}

}  // namespace

// Copies every field but keeps this record's own NoWrap.
void TfrxHTMLTag::Assign(const TfrxHTMLTag& source) {
  const bool noWrap = NoWrap;
  *this = source;
  NoWrap = noWrap;
}

// The returned reference lasts only until the next Add on this list, since the vector may
// reallocate.
TfrxHTMLTag& TfrxHTMLTags::Add() { return items_.emplace_back(); }

TfrxHTMLTag& TfrxHTMLTags::GetItems(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

const TfrxHTMLTag& TfrxHTMLTags::GetItems(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- the list

void TfrxHTMLTagsList::SetDefaults(gfx::TColor color, int size, gfx::TFontStyles style) {
  DefaultColor = CurColor = color;
  DefaultSize = CurSize = size;
  DefaultStyle = CurStyle = style;
  CurLowered = 0;
  CurNoWrap = false;
  // Source positions count from 1.
  NextPos = 1;
  Clear();
}

// Adds a list only after the first exists; the first line's list comes from the first Add, so
// NewLine before any record leaves no empty list in front.
void TfrxHTMLTagsList::NewLine() {
  if (!lines_.empty()) lines_.push_back(std::make_unique<TfrxHTMLTags>());
}

TfrxHTMLTag& TfrxHTMLTagsList::Add() {
  if (lines_.empty()) lines_.push_back(std::make_unique<TfrxHTMLTags>());
  return lines_.back()->Add();
}

// The record before the newest: the one before last on the current line, else the last of the
// previous line; null when there is none. record() calls it just after AddCurrent, so the newest
// is the one just added.
const TfrxHTMLTag* TfrxHTMLTagsList::GetPrevTag() const {
  if (lines_.empty()) return nullptr;
  const auto& current = lines_.back()->Items();
  if (current.size() >= 2) return &current[current.size() - 2];
  if (lines_.size() < 2) return nullptr;
  const auto& previous = lines_[lines_.size() - 2]->Items();
  return previous.empty() ? nullptr : &previous.back();
}

TfrxHTMLTags& TfrxHTMLTagsList::GetItems(int line) {
  if (line < 0 || line >= Count()) IndexError(line);
  return *lines_[static_cast<std::size_t>(line)];
}

const TfrxHTMLTags& TfrxHTMLTagsList::GetItems(int line) const {
  if (line < 0 || line >= Count()) IndexError(line);
  return *lines_[static_cast<std::size_t>(line)];
}

void TfrxHTMLTagsList::DeleteFrom(int line) {
  if (line >= 0 && line < Count()) lines_.resize(static_cast<std::size_t>(line));
}

void TfrxHTMLTagsList::Delete(int from, int to) {
  from = std::clamp(from, 0, Count());
  to = std::clamp(to, from, Count());
  lines_.erase(lines_.begin() + from, lines_.begin() + to);
}

void TfrxHTMLTagsList::Wrap(int count, bool hyphen) { Wrap(std::vector<TWrapCut>{{count, hyphen}}); }

void TfrxHTMLTagsList::Wrap(const std::vector<TWrapCut>& cuts) {
  if (lines_.empty() || cuts.empty()) return;
  // The last line's records are taken out and cut again; each count is relative to the previous
  // cut, so 10 records cut {4} and {3} give lines of 4, 3 and a rest of 3.
  std::vector<TfrxHTMLTag> all = std::move(lines_.back()->Items());
  lines_.pop_back();
  std::size_t pos = 0;
  for (const TWrapCut& cut : cuts) {
    // A negative count, or one that would leave nothing after the cut, ends the cutting, so the
    // rest line always keeps at least one record.
    if (cut.count < 0 || all.size() - pos <= static_cast<std::size_t>(cut.count)) break;
    const auto count = static_cast<std::size_t>(cut.count);
    auto line = std::make_unique<TfrxHTMLTags>();
    line->Items().assign(all.begin() + static_cast<std::ptrdiff_t>(pos),
                         all.begin() + static_cast<std::ptrdiff_t>(pos + count));
    TfrxHTMLTag& next = all[pos + count];
    if (count > 0) {
      const TfrxHTMLTag last = line->Items().back();
      // The added hyphen needs a record of its own in the last character's format, so a hyphenated
      // line holds one record more than its cut count.
      if (cut.hyphen) {
        TfrxHTMLTag mark;
        mark.Assign(last);
        mark.SameAsPrevious = true;
        line->Items().push_back(mark);
      } else if (next.SameAsPrevious) {
        // The new line starts in the format it continues. Its position stays
        // its own: taken from the character before, a text cut there would
        // repeat that character in the next part.
        next.FontSize = last.FontSize;
        next.Lowered = last.Lowered;
        next.FontStyle = last.FontStyle;
        next.FontColor = last.FontColor;
        next.Reduced = last.Reduced;
      }
    }
    lines_.push_back(std::move(line));
    pos += count;
  }
  auto rest = std::make_unique<TfrxHTMLTags>();
  rest->Items().assign(all.begin() + static_cast<std::ptrdiff_t>(pos), all.end());
  lines_.push_back(std::move(rest));
}

TfrxHTMLTag& TfrxHTMLTagsList::AddCurrent() {
  TfrxHTMLTag& tag = Add();
  tag.SourcePos = NextPos;
  tag.FontSize = CurSize;
  tag.Lowered = CurLowered;
  tag.FontStyle = CurStyle;
  tag.FontColor = CurColor;
  tag.NoWrap = CurNoWrap;
  // Only <sub> and <sup> change the size, so Reduced marks their characters.
  tag.Reduced = CurSize != DefaultSize;
  return tag;
}

void TfrxHTMLTagsList::ExpandFirstOnly(rtl::WideString& text) {
  // ExpandHTMLTags's first record, tags not allowed.
  AddCurrent().SameAsPrevious = true;
  // An empty line becomes one space so its single record has a character; with text, NextPos moves
  // past every character since none is stripped.
  if (text.empty())
    text.assign(1, u' ');
  else
    NextPos += static_cast<int>(text.size());
}

void TfrxHTMLTagsList::WrapFirstOnly(const std::vector<TWrapCut>& cuts, int length) {
  // Tags not allowed: each new line gets a copy of the first record, its SourcePos moved by the
  // characters before the cut. First SourcePos 1, cuts {5} and {4}, length 12: new lines start at
  // 6 and 10.
  if (lines_.empty() || lines_.back()->Items().empty()) return;
  const TfrxHTMLTag first = lines_.back()->Items().front();
  // The cuts Wrap would make, each line starting with its first record.
  std::size_t pos = 0;
  const auto n = static_cast<std::size_t>(std::max(0, length));
  for (const TWrapCut& cut : cuts) {
    if (cut.count < 0 || n - pos <= static_cast<std::size_t>(cut.count)) break;
    pos += static_cast<std::size_t>(cut.count);
    TfrxHTMLTag& tag = lines_.emplace_back(std::make_unique<TfrxHTMLTags>())->Add();
    tag = first;
    tag.SourcePos = first.SourcePos + static_cast<int>(pos);
  }
}

void TfrxHTMLTagsList::ExpandHTMLTags(rtl::WideString& text) {
  rtl::WideString out;
  out.reserve(text.size());
  if (lines_.empty()) lines_.push_back(std::make_unique<TfrxHTMLTags>());
  // At most one record per character, plus one for a line left empty, so the records grow at most
  // once.
  lines_.back()->Items().reserve(lines_.back()->Items().size() + text.size() + 1);
  auto record = [&] {
    TfrxHTMLTag& tag = AddCurrent();
    if (!TagsAllowed) {
      tag.SameAsPrevious = true;
    } else if (const TfrxHTMLTag* prev = GetPrevTag()) {
      tag.SameAsPrevious = prev->FontStyle == CurStyle && prev->FontColor == CurColor && prev->FontSize == CurSize &&
                           prev->Lowered == CurLowered && prev->NoWrap == CurNoWrap;
    } else {
      // The very first record is compared with the defaults only; lowering and no-wrap are not
      // compared.
      tag.SameAsPrevious = CurStyle == DefaultStyle && CurColor == DefaultColor && CurSize == DefaultSize;
    }
  };
  // Sub- and superscript size: 10 / 1.5 = 6.67 rounds to 7, 12 gives 8.
  const int reduced = static_cast<int>(std::nearbyint(DefaultSize / 1.5));
  auto style = [&](gfx::TFontStyle s, bool on) {
    if (on)
      CurStyle.Include(s);
    else
      CurStyle.Exclude(s);
  };
  // The length of a recognised tag at pos, its effect applied; 0 otherwise.
  auto tagAt = [&](std::size_t pos) -> std::size_t {
    struct Simple {
      std::string_view text;
      int action;
    };
    static constexpr Simple kTags[] = {
        {"<b>", 0},      {"<i>", 1},        {"<u>", 2},       {"</b>", 3},       {"</i>", 4},
        {"</u>", 5},     {"<sub>", 6},      {"<sup>", 7},     {"</sub>", 8},     {"</sup>", 8},
        {"<strike>", 9}, {"</strike>", 10}, {"<nowrap>", 11}, {"</nowrap>", 12}, {"</font>", 13},
    };
    for (const Simple& t : kTags) {
      if (!TagAt(text, pos, t.text)) continue;
      switch (t.action) {
        case 0: style(gfx::fsBold, true); break;
        case 1: style(gfx::fsItalic, true); break;
        case 2: style(gfx::fsUnderline, true); break;
        case 3: style(gfx::fsBold, false); break;
        case 4: style(gfx::fsItalic, false); break;
        case 5: style(gfx::fsUnderline, false); break;
        // Nesting is not counted: any </sub> or </sup> restores the default size and baseline, and
        // </font> restores the default colour, not the one before.
        case 6: CurSize = reduced, CurLowered = 1; break;
        case 7: CurSize = reduced, CurLowered = 0; break;
        case 8: CurSize = DefaultSize, CurLowered = 0; break;
        case 9: style(gfx::fsStrikeOut, true); break;
        case 10: style(gfx::fsStrikeOut, false); break;
        case 11: CurNoWrap = true; break;
        case 12: CurNoWrap = false; break;
        case 13: CurColor = DefaultColor; break;
      }
      return t.text.size();
    }
    if (TagAt(text, pos, "<font color")) {
      // The search starts after "<font color" (11 characters); an '=' missing or after the '>'
      // leaves the '<' as plain text.
      const std::size_t eq = text.find(u'=', pos + 11);
      const std::size_t close = text.find(u'>', pos + 11);
      if (eq == rtl::WideString::npos || close == rtl::WideString::npos || eq > close) return 0;
      std::size_t v = eq + 1;
      while (v < close && text[v] == u' ') ++v;
      gfx::TColor color;
      if (!FontTagColor(text.substr(v, close - v), color)) return 0;
      CurColor = color;
      // The tag's length through its '>'.
      return close - pos + 1;
    }
    return 0;
  };

  for (std::size_t i = 0; i < text.size();) {
    if (TagsAllowed && text[i] == u'<') {
      if (const std::size_t n = tagAt(i)) {
        i += n;
        // NextPos also steps over tags, so each record's SourcePos is its character's place in the
        // tagged line: in "<b>ab", 'a' gets 4.
        NextPos += static_cast<int>(n);
        continue;
      }
    }
    record();
    out.push_back(text[i]);
    ++NextPos;
    ++i;
  }
  // A line empty or made only of tags gets one space and one record.
  if (out.empty()) {
    record();
    out.assign(1, u' ');
  }
  text = std::move(out);
}

int TfrxHTMLTagsList::FillCharSpacingArray(std::vector<int>& out, const rtl::WideString& text,
                                           const gfx::TCanvas& canvas, int line, int spacing, bool cumulative,
                                           bool useDefault, const TfrxTextMeasurer* measurer) const {
  return FillCharSpacingArray(out, text, canvas.Font(), line, spacing, cumulative, useDefault, measurer);
}

int TfrxHTMLTagsList::FillCharSpacingArray(std::vector<int>& out, const rtl::WideString& text, const gfx::TFont& font,
                                           int line, int spacing, bool cumulative, bool useDefault,
                                           const TfrxTextMeasurer* measurer) const {
  const TfrxTextMeasurer& m = measurer ? *measurer : vuzTextMeasurer();
  const rtl::WideString measured = vuzFontCharsetText(text, font.Charset(), useDefault);
  const std::size_t n = measured.size();
  // One advance per character of the charset-converted text, which decides the length.
  out.assign(n, 0);  // sized to the line, however long
  if (n == 0) return 0;
  // Styles come from the records only when tags are allowed; the Reduced shrink below uses the
  // line's records either way.
  const TfrxHTMLTags* tags = TagsAllowed ? Find(line) : nullptr;
  auto styleOf = [&](std::size_t k, gfx::TFontStyles current) {
    const TfrxHTMLTag* tag = tags ? tags->Find(static_cast<int>(k)) : nullptr;
    return tag ? tag->FontStyle : current;
  };
  // Characters of one style are measured together (advances add up: no kerning).
  gfx::TFont styled(font);
  gfx::TFontStyles style = styleOf(0, font.Style());
  std::size_t runStart = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const gfx::TFontStyles next = k < n ? styleOf(k, style) : style;
    if (k < n && next == style) continue;
    styled.SetStyle(style);
    m.Advances(styled, std::u16string_view(measured).substr(runStart, k - runStart), out.data() + runStart);
    runStart = k;
    style = next;
  }
  const TfrxHTMLTags* all = Find(line);
  // Summed in 64 bits and held within int: a spacing far beyond any page (a
  // template's 1e300) must not wrap the positions round.
  auto held = [](long long v) {
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  long long total = 0;
  for (std::size_t k = 0; k < n; ++k) {
    long long width = static_cast<long long>(out[k]) + spacing;
    const TfrxHTMLTag* tag = all ? all->Find(static_cast<int>(k)) : nullptr;
    // A reduced character's advance with spacing is divided by 1.5: 90 + 6 = 96 gives 64.
    if (tag && tag->Reduced) width = static_cast<long long>(std::nearbyint(static_cast<double>(width) / 1.5));
    total += width;
    // Cumulative: each entry is where character k ends from the line start, so widths 64 and 60
    // give 64 and 124; out[k-1] is already held within int.
    out[k] = held(cumulative && k > 0 ? width + out[k - 1] : width);
  }
  return held(total);
}

rtl::AnsiString HTMLRGBColor(gfx::TColor color) {
  // The "#RRGGBB" form FontTagColor reads, in upper-case hex: red gives #FF0000; eight bytes hold
  // seven characters and the terminator.
  const gfx::TColorRef rgb = gfx::ColorToRGB(color);
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", gfx::GetRValue(rgb), gfx::GetGValue(rgb), gfx::GetBValue(rgb));
  return out;
}

}  // namespace report
