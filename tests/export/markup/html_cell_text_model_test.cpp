// A cell's HTML text against a plain model of its rules: the model cuts
// the text at its formatting runs, converts each run's lines to UTF-8,
// escapes them, wraps them in their elements and trims the whole; the export
// escapes and converts in one pass straight into the document. Random texts
// of markup characters, line ends, controls, surrogates and tags must give
// the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "export/markup/vuzExportHTML.h"
#include "export/markup/vuzExportMarkup.h"
#include "platform/rtl/strings.h"
#include "report/text/vuzHTMLTags.h"
#include "tests/support/watchdog.h"

namespace export_test {

namespace {

bool ModelForbidden(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

void ModelPiece(std::string& out, std::u16string_view piece, gfx::TFontStyles style, gfx::TColor color) {
  std::string text;
  std::u16string segment;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char16_t c = piece[i];
    if (c == u'\r') continue;
    if (c == u'\n' && i > 0 && piece[i - 1] == u'\r') {
      text += report::HtmlEscape(rtl::WideToUtf8(segment));
      segment.clear();
      text += "<br>";
    } else if (!ModelForbidden(c)) {
      segment += c;
    }
  }
  text += report::HtmlEscape(rtl::WideToUtf8(segment));
  if (text.empty()) return;
  if (style.Contains(gfx::fsBold)) text = "<b>" + text + "</b>";
  if (style.Contains(gfx::fsItalic)) text = "<i>" + text + "</i>";
  if (style.Contains(gfx::fsUnderline)) text = "<u>" + text + "</u>";
  if (style.Contains(gfx::fsStrikeOut)) text = "<s>" + text + "</s>";
  if (color != 0) text = "<span style=\"color:" + report::HtmlColor(color) + "\">" + text + "</span>";
  out += text;
}

std::string ModelCellText(rtl::WideString text, bool allowTags) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
  std::string out;
  if (!allowTags) {
    ModelPiece(out, text, gfx::TFontStyles(), 0);
  } else {
    report::TfrxHTMLTagsList tags;
    tags.SetDefaults(0, 0, gfx::TFontStyles());
    const bool wasEmpty = text.empty();
    tags.ExpandHTMLTags(text);
    const report::TfrxHTMLTags* runs = tags.Find(0);
    if (wasEmpty || !runs || runs->Count() != static_cast<int>(text.size())) {
      ModelPiece(out, wasEmpty ? rtl::WideString() : text, gfx::TFontStyles(), 0);
    } else {
      std::size_t start = 0;
      for (std::size_t i = 1; i <= text.size(); ++i) {
        const report::TfrxHTMLTag& prev = (*runs)[static_cast<int>(i - 1)];
        if (i < text.size()) {
          const report::TfrxHTMLTag& cur = (*runs)[static_cast<int>(i)];
          if (cur.FontStyle == prev.FontStyle && cur.FontColor == prev.FontColor) continue;
        }
        ModelPiece(out, std::u16string_view(text).substr(start, i - start), prev.FontStyle, prev.FontColor);
        start = i;
      }
    }
  }
  std::size_t b = 0, e = out.size();
  while (b < e && static_cast<unsigned char>(out[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(out[e - 1]) <= 0x20) --e;
  out = out.substr(b, e - b);
  return out.empty() ? std::string("&nbsp;") : out;
}

}  // namespace

TEST(HtmlCellTextModel, SameBytesAsTheModelOnRandomTexts) {
  support::Watchdog watchdog;
  const std::u16string tokens[] = {
      u"a",       u"Ж",
      u" ",       u"  ",
      u"&",       u"<",
      u">",       u"\"",
      u"'",       u"\r\n",
      u"\r",      u"\n",
      u"\t",      u"\x01",
      u"\x1f",    u"\xFFFE",
      u"\xD83D",  u"\xDE00",
      u"\xDC00",  u"<b>",
      u"</b>",    u"<i>",
      u"</i>",    u"<u>",
      u"<s>",     u"</s>",
      u"<sub>",   u"<font color=\"#ff0000\">",
      u"</font>", u"<font color=red>",
      u"&amp;",   u"&lt;",
      u"\x20AC",  u"\xA0",
  };
  std::mt19937 rng(12122026);
  for (int round = 0; round < 20000; ++round) {
    rtl::WideString text;
    for (int n = static_cast<int>(rng() % 14); n > 0; --n) text += tokens[rng() % std::size(tokens)];
    const bool allowTags = rng() % 2 != 0;
    std::string appended = "<td>";
    report::AppendHtmlCellText(appended, text, allowTags);
    const std::string expected = ModelCellText(text, allowTags);
    ASSERT_EQ(report::HtmlCellText(text, allowTags), expected) << "round " << round;
    // Appended after other bytes, the text is the same and those bytes stay.
    ASSERT_EQ(appended, "<td>" + expected) << "round " << round;
  }
}

}  // namespace export_test
