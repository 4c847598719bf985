// Letter case of UTF-16 text by the Unicode data, for formats that define
// their order by it (the names in a compound file's directory).
#pragma once

namespace rtl {

// The capital of a UTF-16 code unit by Unicode's simple upper-case mapping
// (one character to one, no language tailoring): "ß" (U+00DF) and
// surrogates stay as they are, "µ" (U+00B5) gives U+039C. The table is
// generated from the Unicode data by tools/gen-unicode-upper.py.
char16_t WideUpperChar(char16_t c);

}  // namespace rtl
