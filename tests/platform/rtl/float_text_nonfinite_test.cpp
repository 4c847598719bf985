// Infinities and NaN as text. They print without an exponent, so the reader
// of printed digits must know them whatever the arithmetic took them for:
// this program also runs alone under valgrind (CMakeLists.txt), whose
// emulated x87 arithmetic compares an infinity equal to the largest finite
// value, so the checks before printing miss it. (There the other formats,
// which compare the value with their ranges first, print infinities as
// numbers: only emulation does that, so they are checked in format_test.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"

using namespace rtl;

TEST(FloatTextNonFinite, ValuesWithoutAnExponent) {
  FormatSettingsScope settings{FormatSettings::Russian()};
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const struct {
    long double value;
    const char* text;
  } cases[] = {
      {inf, "INF"},
      {-inf, "-INF"},
      {nan, "NAN"},
      {std::log(0.0L), "-INF"},
      {static_cast<long double>(std::numeric_limits<double>::infinity()), "INF"},
      {std::exp(100000.0L), "INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.value), c.text);
    const detail::DecimalDigits d = detail::Digits18(c.value);
    EXPECT_EQ(d.isNan || d.isInf, true);
    EXPECT_EQ(d.count, 0);
  }
}
