// The text pieces of the HTML export: escaping, a cell's formatted text and
// the style sheet block of a cell look.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "export/core/vuzExportMatrix.h"
#include "export/markup/vuzExportHTML.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "report/text/vuzHTMLTags.h"

namespace report {

namespace {

long Round(long double v) { return std::lrint(static_cast<double>(v)); }

// Characters no HTML reader accepts in a document: C0 controls other than
// tab, line feed and carriage return, and the two non-characters.
bool Forbidden(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// A CSS font family as its own characters (kept bytes, a family named
// beyond 1251, given back). A name of plain words stays as it is
// ("Times New Roman"); any other is a quoted string, its quote and backslash
// escaped, "<" written as an escape so that no "</style" can end the style
// element, and control characters left out.
std::string CssName(const AnsiString& name) {
  const std::string utf8 = rtl::WideToUtf8(rtl::Utf8ToWide(rtl::NativeText(name)));
  bool plain = !utf8.empty(), wordStart = true;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    const bool letter = b >= 0x80 || std::isalpha(b) || c == '_';
    if (c == ' ') {
      wordStart = true;
      continue;
    }
    if (!(letter || (!wordStart && (std::isdigit(b) || c == '-')))) plain = false;
    wordStart = false;
  }
  if (plain && utf8.back() != ' ') return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '<') {
      out += "\\3c ";
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  }
  return out + "\"";
}

// A run of UTF-16 text as escaped UTF-8: a surrogate pair is one
// character, a lone surrogate U+FFFD.
void AppendEscapedUtf8(std::string& out, std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c < 0x80) {
      switch (c) {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'"': out += "&quot;"; break;
        case u'\'': out += "&#39;"; break;
        default:
          if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') out += static_cast<char>(c);
      }
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
    } else {
      if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      }
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One piece of a cell's text: escaped, CR LF as <br>, then wrapped in the
// elements of its format (none when nothing of it remains). The characters
// between two line breaks are converted together, so a surrogate pair split
// only by dropped characters is still one character.
void EmitPiece(std::string& out, std::u16string_view piece, gfx::TFontStyles style, gfx::TColor color,
               std::u16string& segment) {
  const std::size_t start = out.size();
  if (color != 0) {
    out += "<span style=\"color:";
    out += HtmlColor(color);
    out += "\">";
  }
  if (style.Contains(gfx::fsStrikeOut)) out += "<s>";
  if (style.Contains(gfx::fsUnderline)) out += "<u>";
  if (style.Contains(gfx::fsItalic)) out += "<i>";
  if (style.Contains(gfx::fsBold)) out += "<b>";
  const std::size_t textStart = out.size();
  // A table's cells are mostly numbers, dates and words in plain ASCII,
  // which go out as they are.
  const bool plain = std::all_of(piece.begin(), piece.end(), [](char16_t c) {
    return c >= 0x20 && c < 0x7F && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\'';
  });
  if (plain) {
    const std::size_t at = out.size();
    out.resize(at + piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) out[at + i] = static_cast<char>(piece[i]);
    piece = {};
  }
  segment.clear();
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char16_t c = piece[i];
    if (c == u'\r') continue;
    if (c == u'\n' && i > 0 && piece[i - 1] == u'\r') {
      AppendEscapedUtf8(out, segment);
      segment.clear();
      out += "<br>";
    } else if (!Forbidden(c)) {
      segment += c;
    }
  }
  AppendEscapedUtf8(out, segment);
  if (out.size() == textStart) {
    out.resize(start);
    return;
  }
  if (style.Contains(gfx::fsBold)) out += "</b>";
  if (style.Contains(gfx::fsItalic)) out += "</i>";
  if (style.Contains(gfx::fsUnderline)) out += "</u>";
  if (style.Contains(gfx::fsStrikeOut)) out += "</s>";
  if (color != 0) out += "</span>";
}

}  // namespace

void AppendHtmlCellText(std::string& out, std::u16string_view text, bool allowTags) {
  if (text.size() >= 2 && text.substr(text.size() - 2) == u"\r\n") text.remove_suffix(2);
  const std::size_t start = out.size();
  thread_local std::u16string segment;
  // Tags are formatting only where the object allows them; elsewhere
  // "<b>" is text like any other.
  if (!allowTags || text.empty()) {
    EmitPiece(out, text, gfx::TFontStyles(), 0, segment);
  } else {
    rtl::WideString expanded(text);
    TfrxHTMLTagsList tags;
    tags.SetDefaults(0, 0, gfx::TFontStyles());
    tags.ExpandHTMLTags(expanded);
    const TfrxHTMLTags* runs = tags.Find(0);
    if (!runs || runs->Count() != static_cast<int>(expanded.size())) {
      EmitPiece(out, expanded, gfx::TFontStyles(), 0, segment);
    } else {
      std::size_t from = 0;
      for (std::size_t i = 1; i <= expanded.size(); ++i) {
        const TfrxHTMLTag& prev = (*runs)[static_cast<int>(i - 1)];
        if (i < expanded.size()) {
          const TfrxHTMLTag& cur = (*runs)[static_cast<int>(i)];
          if (cur.FontStyle == prev.FontStyle && cur.FontColor == prev.FontColor) continue;
        }
        EmitPiece(out, std::u16string_view(expanded).substr(from, i - from), prev.FontStyle, prev.FontColor, segment);
        from = i;
      }
    }
  }
  // Trimmed as a whole: blanks and line breaks at either end go.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  std::size_t b = start, e = out.size();
  while (b < e && blank(out[b])) ++b;
  while (e > b && blank(out[e - 1])) --e;
  out.resize(e);
  out.erase(start, b - start);
  if (out.size() == start) out += "&nbsp;";
}

std::string HtmlCellText(const rtl::WideString& text, bool allowTags) {
  std::string out;
  AppendHtmlCellText(out, text, allowTags);
  return out;
}

std::string HtmlStyleBlock(const TfrxIEMStyle& s, int n) {
  std::string out = ".s" + std::to_string(n) + " {";
  if (s.Font) {
    const gfx::TFont& f = *s.Font;
    out += " font-family: " + CssName(f.Name()) +
           ";\r\n font-size: " + std::to_string(Round(vuzFontPoints(f) * 96.0L / 72)) +
           "px;\r\n color: " + HtmlColor(f.Color()) + ";";
    const gfx::TFontStyles st = f.Style();
    if (st.Contains(gfx::fsBold)) out += " font-weight: bold;";
    out += st.Contains(gfx::fsItalic) ? " font-style: italic;" : " font-style: normal;";
    // Both decorations are one space-separated value.
    const bool u = st.Contains(gfx::fsUnderline), lt = st.Contains(gfx::fsStrikeOut);
    if (u || lt) out += std::string(" text-decoration:") + (u ? " underline" : "") + (lt ? " line-through" : "") + ";";
  }
  out += s.Color == gfx::clTransparent ? std::string(" background-color: transparent;")
                                       : " background-color: " + HtmlColor(s.Color) + ";";
  if (s.ParagraphGap > 0) {
    // Room for the widest double in fixed notation with two decimals: a
    // fixed 32 bytes cut gaps from 1e31 up to a wrong number.
    char gap[std::numeric_limits<double>::max_exponent10 + 4 + 2];
    if (s.ParagraphGap == std::floor(s.ParagraphGap))
      std::snprintf(gap, sizeof gap, "%.0f", static_cast<double>(s.ParagraphGap));
    else
      std::snprintf(gap, sizeof gap, "%.2f", static_cast<double>(s.ParagraphGap));
    out += std::string("  text-indent: ") + gap + "px;";
  }
  if (s.FrameSides != 0) {
    out += " border-color:" + HtmlColor(s.FrameLineColor) + "; border-style: " + CssBorderStyle(s.FrameLineStyle) + ";";
    const char* sides[] = {"left", "right", "top", "bottom"};
    for (int b = 0; b < 4; ++b) {
      out += std::string(" border-") + sides[b] + "-width: ";
      // CSS lengths other than 0 need their unit.
      out += (s.FrameSides & (1u << b))
                 ? std::to_string(Round(CssBorderWidth(s.FrameLineStyle, s.FrameLineWidth))) + "px;"
                 : std::string("0px;");
    }
  }
  const char* h = s.HAlign == haRight    ? "Right"
                  : s.HAlign == haCenter ? "Center"
                  : s.HAlign == haBlock  ? "Justify"
                                         : "Left";
  const char* v = s.VAlign == vaBottom ? "Bottom" : s.VAlign == vaCenter ? "Middle" : "Top";
  out += std::string(" text-align: ") + h + "; vertical-align: " + v + ";";
  return out + "}";
}

}  // namespace report
