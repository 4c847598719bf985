// The command line of zarnik-report: its options, and the checks of texts
// that must reach the exports unchanged.
#pragma once
#include <string>
#include <string_view>

namespace zreport {

struct TOptions {
  std::string process, output, format, pages, password;
  bool hasPages = false, hasPassword = false;
};

// Fills o from the arguments; false with error set on a usage mistake.
bool ParseArguments(int argc, char** argv, TOptions& o, std::string& error);

// Well-formed UTF-8: no stray continuation byte, overlong form, surrogate or
// code point beyond U+10FFFF.
bool IsUtf8(std::string_view text);
// The UTF-8 text survives the round trip through Windows-1251, the code page
// of the engines' 8-bit strings.
bool FitsCp1251(std::string_view utf8);

// The page list's syntax: numbers and ranges ("1-3", "2-" up to the last
// page) separated by commas, blanks ignored. Whether it selects a page is up
// to the export, which knows the page count.
bool PageListIsValid(std::string_view pages);

}  // namespace zreport
