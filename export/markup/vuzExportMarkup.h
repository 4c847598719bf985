// Escaping and colours shared by the exports that write markup (HTML, the
// OpenDocument XML files).
#pragma once
#include <string>
#include <string_view>

#include "platform/gfx/colors.h"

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

}  // namespace report
