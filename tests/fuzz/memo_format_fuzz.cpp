// Any input, read as a memo text (its first line a display format): every
// bracketed expression is found and replaced (never re-scanned), every value
// formats through the runtime's formatter or falls back to its plain text,
// and the placeholders fill in; nothing else escapes and nothing hangs.
// Every value is also formatted without the direct paths of the usual
// formats (plain zeros, a single fixed-point format), and any difference
// aborts. The input gives the format, so the values walk what those direct
// paths depend on: many significant digits (also negated and as a whole
// integer), all nines (rounding carries into a new digit) and a lone 5 (a
// tie), each scaled to 0 to 20 integer digits and to two numbers below 0.1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "first_line.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/variant.h"
#include "report/vuzClassMemoFormat.h"
#include "walks.h"

using namespace report;

namespace {

rtl::WideString FormatCompared(const rtl::Variant& v, const TfrxValueFormat& format, int charset) {
  const rtl::WideString direct = vuzFormatValue(v, format, charset);
  const rtl::WideString general = detail::vuzFormatValueWithoutShortcuts(v, format, charset);
  if (direct != general) {
    std::fprintf(stderr,
                 "display format differs for kind %d, format \"%s\" and value \"%s\":\n  direct:  \"%s\"\n"
                 "  general: \"%s\"\n",
                 format.Kind, format.FormatStr.substr(0, 200).c_str(), rtl::WideToUtf8(rtl::VarToWideStr(v)).c_str(),
                 rtl::WideToUtf8(direct).c_str(), rtl::WideToUtf8(general).c_str());
    std::abort();
  }
  return direct;
}

std::vector<rtl::Variant> WalkedValues() {
  std::vector<rtl::Variant> values;
  for (int integerDigits = -2; integerDigits <= fuzz_support::kLastWalkedIntegerDigits; ++integerDigits) {
    const long double many = fuzz_support::WithIntegerDigits(1.23456789012345678L, integerDigits);
    values.emplace_back(static_cast<double>(many));
    values.emplace_back(static_cast<double>(-many));
    if (many < 9e18L) values.emplace_back(static_cast<std::int64_t>(many));
    for (const long double digits : {9.99999999999999999L, 5.0L})
      values.emplace_back(static_cast<double>(fuzz_support::WithIntegerDigits(digits, integerDigits)));
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<rtl::Variant> walked = WalkedValues();
  const auto [head, rest] = fuzz_support::SplitFirstLine(data, size);
  const rtl::WideString text = rtl::AnsiToWide(rest);

  TfrxValueFormat format;
  format.Kind = head.empty() ? 0 : static_cast<unsigned char>(head[0]) % 4;
  format.FormatStr = head.size() > 1 ? head.substr(1) : std::string();
  format.DecimalSeparator.assign(1, ',');
  const rtl::Variant values[] = {rtl::Variant(3.14159),          rtl::Variant(-42), rtl::Variant(true),
                                 rtl::Variant("текст"),          rtl::Variant(0.0), rtl::Variant::Null(),
                                 rtl::Variant::FromDate(45000.5)};
  for (const rtl::Variant& v : values) {
    (void)FormatCompared(v, format, kNoConversion);
    (void)FormatCompared(v, format, 0);
  }
  // Only numbers take the direct paths. A long format only repeats its
  // placeholders, which the fixed values above see.
  if (format.Kind == kFormatNumeric && format.FormatStr.size() <= 256)
    for (const rtl::Variant& v : walked) (void)FormatCompared(v, format, kNoConversion);

  rtl::WideString scanned = text;
  std::size_t calls = 0;
  vuzExpandExpressions(scanned, u"[", u"]", [&](const rtl::WideString& expression) {
    ++calls;
    rtl::WideString e;
    TfrxValueFormat inlineFormat;
    if (vuzSplitInlineFormat(expression, e, inlineFormat)) return FormatCompared(rtl::Variant(7.5), inlineFormat, 1);
    return rtl::WideString(u"[v]");
  });
  // Each expression takes at least its two delimiters.
  if (calls > text.size() / 2) throw std::logic_error("an expression was scanned twice");
  vuzReplaceMacros(scanned, 12, u"[CopyName#]");
  return 0;
}
