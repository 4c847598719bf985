// Escaping and colours shared by the exports that write markup (HTML, the
// OpenDocument XML files).
#pragma once
#include <string>
#include <string_view>

#include "platform/gfx/colors.h"
#include "report/vuzClassView.h"

namespace report {

// Text and attribute values in UTF-8 with "&", "<", ">", '"' and "'" as
// entities; control characters other than tab, line feed and carriage
// return dropped (no markup reader accepts them).
std::string HtmlEscape(std::string_view utf8);
// A path in UTF-8 as the path of a relative URL: letters, digits, "-", ".",
// "_", "~", "/" and the delimiters "!$()*+,;=@" stay; every other byte
// becomes "%XX" (upper-case digits). So a file named "a#b" or "x?y=1", a
// space, "%41" or a name in any script is linked to as itself and not read
// as a fragment, a query or an escape; ":" goes too, lest a first segment
// read as a scheme, and "&" and "'", which markup would have to escape.
std::string UrlPath(std::string_view utf8);
// A colour as "#rrggbb" (lower case, red first).
std::string HtmlColor(gfx::TColor color);
// A frame's pattern as a CSS (and OpenDocument fo:border) border style, the
// nearest to the preview's: dashes "dashed", dots "dotted", the double line
// "double"; solid otherwise.
const char* CssBorderStyle(TfrxFrameStyle style);
// The width such a border is given for a frame line of the width: the
// preview draws a double line as two lines of the width with a gap of it
// between, so a double border spans three widths.
long double CssBorderWidth(TfrxFrameStyle style, long double width);

}  // namespace report
