// Number reading: each direct path against the general conversion it
// stands in for, on the same text; any difference aborts.
//   - TryStrToFloat (short plain decimals by one exact division) against
//     the full conversion of every text;
//   - TryStrToPlainDecimal, where it answers, against strtold;
//   - the reports' vuzStrToFloat (stored sizes read straight) against its
//     general conversion, values and error texts alike.
// Each input also walks what the one-division reading depends on: the
// text's number (its first run of digits and separators) is replaced by
// every number of 1 to 23 digits, its own digits repeated, with no point,
// a point last, first or anywhere between, keeping what stands before and
// after it (sign, blanks, exponent) and its separator (the settings' when
// it has none). 19 digits are the most the direct reading takes, and 24
// characters the most the stored-size reading looks at.
// Input: a first line naming the settings ("ru", anything else for the
// invariant ones), then the text to read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "first_line.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/strings.h"
#include "report/vuzUtils.h"

namespace {

bool Same(long double a, long double b) {
  // Bit for bit over the value's ten bytes, so a zero keeps its sign.
  return std::memcmp(&a, &b, 10) == 0;
}

[[noreturn]] void Differ(const char* what, const std::string& text, const std::string& direct,
                         const std::string& general) {
  std::fprintf(stderr, "%s differs for \"%s\":\n  direct:  %s\n  general: %s\n", what, text.substr(0, 200).c_str(),
               direct.c_str(), general.c_str());
  std::abort();
}

std::string Show(bool ok, long double v) {
  if (!ok) return "not a number";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.21Lg (%La)", v, v);
  return buf;
}

// vuzStrToFloat's answer: the value, or the error it raises.
template <typename F>
std::string Outcome(F read) {
  try {
    const long double v = read();
    return Show(true, v);
  } catch (const std::exception& e) {
    return std::string("raised ") + e.what();
  }
}

void CompareReadings(const std::string& text, const rtl::FormatSettings& fs) {
  long double direct = 0, general = 0;
  const bool directOk = rtl::TryStrToFloat(text, direct, fs);
  const bool generalOk = rtl::detail::TryStrToFloatByConversion(text, general, fs);
  if (directOk != generalOk || (directOk && !Same(direct, general)))
    Differ("TryStrToFloat", text, Show(directOk, direct), Show(generalOk, general));

  long double plain = 0;
  if (rtl::TryStrToPlainDecimal(text, plain)) {
    char* end = nullptr;
    const long double converted = std::strtold(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !Same(plain, converted))
      Differ("TryStrToPlainDecimal", text, Show(true, plain), Show(end == text.c_str() + text.size(), converted));
  }

  const std::string stored = Outcome([&] { return report::vuzStrToFloat(text); });
  const std::string storedGeneral = Outcome([&] { return report::detail::vuzStrToFloatByConversion(text); });
  if (stored != storedGeneral) Differ("vuzStrToFloat", text, stored, storedGeneral);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '.' || c == ','; }

// The text's number replaced by each length and point position of the walk.
void WalkNumbers(const std::string& text, const rtl::FormatSettings& fs) {
  constexpr std::size_t kLongest = 23;
  // The number: the first digit, or separator before a digit, and every
  // digit and separator after it.
  std::size_t from = 0;
  while (from < text.size() &&
         !(IsDigit(text[from]) || (IsSeparator(text[from]) && from + 1 < text.size() && IsDigit(text[from + 1]))))
    ++from;
  std::size_t to = from;
  while (to < text.size() && (IsDigit(text[to]) || IsSeparator(text[to]))) ++to;
  const std::string before = text.substr(0, from), after = text.substr(to);
  char separator = 0;
  std::string own;
  for (std::size_t i = from; i < to; ++i) {
    if (IsDigit(text[i])) own += text[i];
    if (IsSeparator(text[i]) && !separator) separator = text[i];
  }
  if (!separator) separator = fs.DecimalSeparator;
  // A text without digits lends its bytes.
  if (own.empty())
    for (const char c : text) own += static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
  if (own.empty()) own = "1";
  std::string digits;
  while (digits.size() < kLongest) digits += own;
  for (std::size_t length = 1; length <= kLongest; ++length) {
    CompareReadings(before + digits.substr(0, length) + after, fs);
    for (std::size_t decimals = 0; decimals <= length; ++decimals)
      CompareReadings(
          before + digits.substr(0, length - decimals) + separator + digits.substr(length - decimals, decimals) + after,
          fs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_support::FirstLine input = fuzz_support::SplitFirstLine(data, size);
  const std::string& settings = input.head;
  const std::string& text = input.rest;
  const rtl::FormatSettingsScope scope(settings == "ru" ? rtl::FormatSettings::Russian()
                                                        : rtl::FormatSettings::Invariant());
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();

  CompareReadings(text, fs);
  WalkNumbers(text, fs);
  return 0;
}
