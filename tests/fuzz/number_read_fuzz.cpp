// Number reading: each direct path against the general conversion it
// stands in for, on the same text; any difference aborts.
//   - TryStrToFloat (short plain decimals by one exact division) against
//     the full conversion of every text;
//   - TryStrToPlainDecimal, where it answers, against strtold;
//   - the reports' vuzStrToFloat (stored sizes read straight) against its
//     general conversion, values and error texts alike.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_support::FirstLine input = fuzz_support::SplitFirstLine(data, size);
  const std::string& settings = input.head;
  const std::string& text = input.rest;
  const rtl::FormatSettingsScope scope(settings == "ru" ? rtl::FormatSettings::Russian()
                                                        : rtl::FormatSettings::Invariant());
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();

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
  return 0;
}
