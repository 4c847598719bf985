/*
 * Parses the command line into TOptions and checks texts before they reach the exports:
 * well-formed UTF-8, a lossless round trip through Windows-1251, and page-list syntax.
 * ParseArguments walks argv once; options take the next argument as their value, and one bare
 * argument is the process file.
 */
#include "tools/zarnik-report/Arguments.h"

#include <exception>

#include "platform/rtl/stringlists.h"
#include "platform/rtl/strings.h"
#include "report/vuzUtils.h"

namespace zreport {

bool ParseArguments(int argc, char** argv, TOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Takes the next argument by advancing i, so the loop skips it; at the end of argv it names
    // the option in error.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (a == "-o" || a == "--output") {
      if (!value(o.output)) return false;
    } else if (a == "-f" || a == "--format") {
      if (!value(o.format)) return false;
    } else if (a == "--pages") {
      if (!value(o.pages)) return false;
      o.hasPages = true;
    } else if (a == "--password") {
      if (!value(o.password)) return false;
      o.hasPassword = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option " + std::string(a);
      return false;
    } else if (o.process.empty()) {
      o.process = a;
    } else {
      error = "more than one process file given";
      return false;
    }
  }
  if (o.process.empty())
    error = "no process file given";
  else if (o.output.empty())
    error = "no output file given (-o OUT)";
  // Success is read from error alone, so error must come in empty.
  return error.empty();
}

bool IsUtf8(std::string_view text) { return rtl::IsUtf8(text); }

// Text outside the code page comes back changed, so the comparison fails.
bool FitsCp1251(std::string_view utf8) { return rtl::AnsiToUtf8(rtl::Utf8ToAnsi(utf8)) == utf8; }

bool PageListIsValid(std::string_view pages) {
  // Rejects letters and other characters before parsing; a parser exception marks bad syntax, and
  // the list is discarded.
  if (pages.find_first_not_of("0123456789-, ") != std::string_view::npos) return false;
  rtl::TStringList list;
  try {
    report::vuzParsePageNumbers(rtl::AnsiString(pages), list, 1);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace zreport
