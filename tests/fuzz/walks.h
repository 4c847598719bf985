// The small parameter spaces the differential targets walk for every input:
// a fault at one decimal count or one integer digit count shows at once,
// not only when a mutation happens to hit that pair.
#pragma once
#include <cmath>
#include <string>

namespace fuzz_support {

// Decimal counts walked: 0 to 18, all the direct paths take, and 19, the
// first they hand to the general path.
constexpr int kLastWalkedDecimals = 19;
// Integer digit counts walked: 1 to 20, past the 18 integer digits the
// direct paths write themselves.
constexpr int kLastWalkedIntegerDigits = 20;

// "000.00": intZeros zeros, then a point and `decimals` zeros when there
// are any.
inline std::string PlainZeroFormat(int intZeros, int decimals) {
  std::string f(static_cast<std::size_t>(intZeros), '0');
  if (decimals > 0) f += "." + std::string(static_cast<std::size_t>(decimals), '0');
  return f;
}

// |value| scaled by a power of ten so that its integer part has
// `integerDigits` digits (0: below one, as 0.0123), keeping its significant
// digits; 0 for zero, and the value itself when it is not finite.
inline long double WithIntegerDigits(long double value, int integerDigits) {
  const long double a = std::fabs(value);
  if (!std::isfinite(a) || a == 0) return a;
  const int shift = integerDigits - (static_cast<int>(std::floor(std::log10(a))) + 1);
  // In two steps, so a subnormal's scale does not overflow on the way.
  return a * std::pow(10.0L, shift / 2) * std::pow(10.0L, shift - shift / 2);
}

}  // namespace fuzz_support
