/*
 * Chooses a noun form from a count's last two decimal digits and puts the count in front of it.
 */
#include "platform/rtl/plural.h"

#include <string>

namespace rtl {

const AnsiString& PluralForm(std::int64_t n, const AnsiString& one, const AnsiString& few, const AnsiString& many) {
  // Unsigned, so that the smallest number has a magnitude too.
  const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  const std::uint64_t tens = m % 100, units = m % 10;
  // Teens come first: 112 gives tens 12, so many, though its units digit is 2.
  if (tens >= 11 && tens <= 14) return many;
  if (units == 1) return one;
  if (units >= 2 && units <= 4) return few;
  return many;
}

AnsiString CountText(std::int64_t n, const AnsiString& one, const AnsiString& few, const AnsiString& many) {
  return std::to_string(n) + " " + PluralForm(n, one, few, many);
}

}  // namespace rtl
