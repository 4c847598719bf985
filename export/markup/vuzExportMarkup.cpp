/*
 * Turns report values into markup text: colours as hex triplets, frame patterns and widths as
 * border values, text with markup characters replaced by entities, and paths percent-encoded byte
 * by byte. These are stateless conversions that share only their constant tables.
 */
#include "export/markup/vuzExportMarkup.h"

#include <cstdio>

namespace report {

std::string HtmlColor(gfx::TColor color) {
  const gfx::TColorRef rgb = gfx::ColorToRGB(color);
  char buf[8];
  // Eight bytes fit "#", six hex digits and the terminator; red 255, green 0, blue 128 gives
  // "#ff0080".
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", gfx::GetRValue(rgb), gfx::GetGValue(rgb), gfx::GetBValue(rgb));
  return buf;
}

const char* CssBorderStyle(TfrxFrameStyle style) {
  switch (style) {
    case fsDash:
    case fsDashDot:
    case fsDashDotDot: return "dashed";
    case fsDot:
    case fsAltDot:
    case fsSquare: return "dotted";
    case fsDouble: return "double";
    case fsSolid: break;
  }
  return "solid";
}

long double CssBorderWidth(TfrxFrameStyle style, long double width) { return style == fsDouble ? 3 * width : width; }

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  // An eighth more room lets a few entities grow the text without reallocating.
  out.reserve(utf8.size() + utf8.size() / 8);
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // The unsigned cast lets UTF-8 bytes of 0x80 and up pass unchanged.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

std::string UrlPath(std::string_view utf8) {
  static constexpr std::string_view kKept = "-._~/!$()*+,;=@";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
        kKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      // A space (0x20) becomes "%20"; byte 0xD0 becomes "%D0".
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace report
