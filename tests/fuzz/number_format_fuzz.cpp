// Number formatting: each direct path against the general one it stands in
// for, on the same value and format; any difference aborts.
//   - FormatFloat (plain-zero formats written directly) against the walk
//     over the format's sections, with the input's own format and with a
//     plain-zero format of the input's length (up to 6,000 zeros);
//   - a text object's display format (plain zeros, a single fixed-point
//     format) against the same format by the general paths alone;
//   - a stored float property's text against FloatToStr.
// Each input also walks the parameters these direct paths depend on:
// every plain-zero format of 1 to 20 integer zeros with 0 to 19 decimals
// for its value, and for each decimal count the negated value and the
// formats next to these that the direct path must refuse (grouped,
// exponent, a # or a literal added, a bare point); the fixed-point
// format with no precision, a bare point and 0 to 20 decimals, unpadded
// and padded to the text's length and one more, left or right, for the
// value as an extended and as a double; and the stored float text of the
// value's leading digits as whole values of 1 to 20 digits: about a
// thousand comparisons in all.
// Input: a first line "<settings> <zeros> <decimals> <value>" (settings "ru"
// or anything else for the invariant ones; the value as strtold reads it,
// hexadecimal, inf and nan included), then the format, which may hold line
// ends. Missing fields count as 0.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "first_line.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/variant.h"
#include "report/vuzClassMemoFormat.h"
#include "report/vuzXMLSerializer.h"
#include "walks.h"

namespace {

[[noreturn]] void Differ(const char* what, const std::string& format, long double value, const std::string& shortcut,
                         const std::string& general) {
  std::fprintf(stderr, "%s differs for format \"%s\" and value %.21Lg:\n  direct:  \"%s\"\n  general: \"%s\"\n", what,
               format.substr(0, 200).c_str(), value, shortcut.c_str(), general.c_str());
  std::abort();
}

void CompareFormatFloat(const std::string& format, long double value, const rtl::FormatSettings& fs) {
  const rtl::AnsiString direct = rtl::FormatFloat(format, value, fs);
  const rtl::AnsiString general = rtl::detail::FormatFloatBySections(format, value, fs);
  if (direct != general) Differ("FormatFloat", format, value, direct, general);
}

void CompareDisplayFormat(const std::string& format, const rtl::Variant& v, long double value, char separator) {
  report::TfrxValueFormat f;
  f.Kind = report::kFormatNumeric;
  f.FormatStr = format;
  if (separator) f.DecimalSeparator.assign(1, separator);
  // The character set only widens the finished text, the same for both.
  const rtl::WideString direct = report::vuzFormatValue(v, f, report::kNoConversion);
  const rtl::WideString general = report::detail::vuzFormatValueWithoutShortcuts(v, f, report::kNoConversion);
  if (direct != general) Differ("display format", format, value, rtl::WideToUtf8(direct), rtl::WideToUtf8(general));
}

// Every plain-zero format of the walk for the value as the input gives it;
// for each decimal count, the negated value and the formats next to these
// that the direct path must leave to the sections, at the input's zero
// count (20 at most: longer formats only add zeros); and the input's own
// format of this kind with both signs.
void WalkPlainZeros(long double value, int ownIntZeros, int ownDecimals, const rtl::FormatSettings& fs) {
  using fuzz_support::PlainZeroFormat;
  const int intZeros = std::min(ownIntZeros, fuzz_support::kLastWalkedIntegerDigits);
  for (int decimals = 0; decimals <= fuzz_support::kLastWalkedDecimals; ++decimals) {
    for (int zeros = 1; zeros <= fuzz_support::kLastWalkedIntegerDigits; ++zeros)
      CompareFormatFloat(PlainZeroFormat(zeros, decimals), value, fs);
    const std::string plain = PlainZeroFormat(intZeros, decimals);
    CompareFormatFloat(plain, -value, fs);
    for (const std::string& near : {"0," + plain, plain + "E+00", plain + "#", "#" + plain, "x" + plain})
      CompareFormatFloat(near, value, fs);
    if (decimals == 0) CompareFormatFloat(plain + ".", value, fs);
  }
  const std::string own = PlainZeroFormat(ownIntZeros, ownDecimals);
  CompareFormatFloat(own, value, fs);
  CompareFormatFloat(own, -value, fs);
}

// A single fixed-point format ("%-12.3f") of each precision: unpadded,
// and padded to the general text's length and to one more, to the right
// and to the left; the direct path pads by itself.
void WalkFixedPointFormat(const rtl::Variant& v, long double value) {
  std::vector<std::string> precisions = {"", "."};
  for (int decimals = 0; decimals <= fuzz_support::kLastWalkedDecimals + 1; ++decimals)
    precisions.push_back("." + std::to_string(decimals));
  for (const std::string& precision : precisions) {
    report::TfrxValueFormat f;
    f.Kind = report::kFormatNumeric;
    f.FormatStr = "%" + precision + "f";
    const std::size_t length = report::detail::vuzFormatValueWithoutShortcuts(v, f, report::kNoConversion).size();
    const std::string wider = std::to_string(length + 1) + precision + "f";
    for (const std::string& walked :
         {f.FormatStr, "%" + std::to_string(length) + precision + "f", "%" + wider, "%-" + wider})
      CompareDisplayFormat(walked, v, value, ',');
  }
}

// The stored text of whole values of 1 to 20 digits, the value's leading
// digits: the direct path writes those of up to 15 itself.
void WalkStoredWholeValues(long double value) {
  for (int digits = 1; digits <= fuzz_support::kLastWalkedIntegerDigits; ++digits) {
    const long double whole = std::floor(fuzz_support::WithIntegerDigits(value, digits));
    for (const long double v : {whole, -whole}) {
      const rtl::AnsiString stored = report::detail::vuzStoredFloatText(v);
      const rtl::AnsiString general = rtl::FloatToStr(v);
      if (stored != general) Differ("stored float", "", v, stored, general);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [head, format] = fuzz_support::SplitFirstLine(data, size);

  std::istringstream fields(head);
  std::string settings, valueText;
  unsigned long zeros = 0, decimals = 0;
  fields >> settings >> zeros >> decimals >> valueText;
  long double value = valueText.empty() ? 0 : std::strtold(valueText.c_str(), nullptr);

  const rtl::FormatSettingsScope scope(settings == "ru" ? rtl::FormatSettings::Russian()
                                                        : rtl::FormatSettings::Invariant());
  const rtl::FormatSettings& fs = rtl::CurrentFormatSettings();
  // A plain-zero format of the length the input asks: the direct path takes
  // up to 18 decimals, more go to the walk.
  const int ownIntZeros = 1 + static_cast<int>(zeros % 6000);
  const int ownDecimals = static_cast<int>(decimals % 22);
  const std::string plain = fuzz_support::PlainZeroFormat(ownIntZeros, ownDecimals);

  CompareFormatFloat(format, value, fs);
  CompareFormatFloat(format, -value, fs);
  WalkPlainZeros(value, ownIntZeros, ownDecimals, fs);
  // A single fixed-point format of the input's sizes ("%-12.3f").
  const std::string fixed = std::string("%") + (zeros & 1 ? "-" : "") + std::to_string(zeros % 1200) + "." +
                            std::to_string(decimals % 25) + "f";
  // The value as each kind of variant a report's data gives (within the
  // kind's range).
  const bool finite = std::isfinite(value);
  const double asDouble = finite && std::fabs(value) <= 1.7976931348623157e308L ? static_cast<double>(value) : 0.0;
  const std::int64_t asInteger = finite && std::fabs(value) < 9e18L ? static_cast<std::int64_t>(value) : 0;
  const rtl::Variant values[] = {rtl::Variant::FromExtended(value), rtl::Variant(asDouble), rtl::Variant(asInteger),
                                 rtl::Variant(rtl::AnsiString(valueText))};
  for (const rtl::Variant& v : values)
    for (const std::string& f : {format, plain, fixed})
      for (char separator : {'\0', ','}) CompareDisplayFormat(f, v, value, separator);
  // The two kinds whose values differ in their last digits.
  WalkFixedPointFormat(values[0], value);
  WalkFixedPointFormat(values[1], value);

  const rtl::AnsiString stored = report::detail::vuzStoredFloatText(value);
  const rtl::AnsiString general = rtl::FloatToStr(value);
  if (stored != general) Differ("stored float", "", value, stored, general);
  WalkStoredWholeValues(value);
  return 0;
}
