/*
 * Checks the report's number helpers against fixed settings. It covers vuzStrToFloat and
 * vuzIsValidFloat reading text under either decimal separator, frFloat2Str and vuzFloatToStr
 * writing numbers, and vuzValueToXML turning variants into attribute text. Each test pins the
 * current separator with a FormatSettingsScope built from WithSeparator, so results do not depend
 * on the machine's own settings. The second test is a differential check: vuzStrToFloat must give
 * exactly what rtl::StrToFloat gives, or fail with the same message. It runs over hand-picked edge
 * cases plus twenty thousand seeded random texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"
#include "report/codec/vuzXML.h"
#include "report/vuzUtils.h"

using namespace report;

namespace {
// Starts from the Russian settings and changes only the decimal separator, so each test differs
// from the default in that one field.
rtl::FormatSettings WithSeparator(char sep) {
  rtl::FormatSettings fs = rtl::FormatSettings::Russian();
  fs.DecimalSeparator = sep;
  return fs;
}
}  // namespace

TEST(Numbers, StrToFloatUnderEitherSeparator) {
  // The expected values are the same under ',' and '.'. Reading must therefore accept both
  // separators whichever one is current, and must drop the blank in "1 234,5".
  for (char sep : {',', '.'}) {
    rtl::FormatSettingsScope scope(WithSeparator(sep));
    EXPECT_EQ(vuzStrToFloat("1 234,5"), 1234.5L) << sep;
    EXPECT_EQ(vuzStrToFloat("1234.5"), 1234.5L) << sep;
    EXPECT_EQ(vuzStrToFloat("-0,25"), -0.25L) << sep;
    EXPECT_TRUE(vuzIsValidFloat("3"));
    // Both separators in one text make it invalid rather than a thousands-grouped number.
    EXPECT_FALSE(vuzIsValidFloat("1,234.5"));
    EXPECT_FALSE(vuzIsValidFloat(""));
    // ADD_FAILURE only runs if no exception was thrown.
    try {
      vuzStrToFloat("1,234.5");
      ADD_FAILURE();
    } catch (const rtl::EConvertError& e) {
      // The message quotes the text after it is cleaned: both separators become the current one.
      // Under '.' the message quotes '1.234.5', and under ',' it quotes '1,234,5'.
      const std::string cleaned = std::string("1") + sep + "234" + sep + "5";
      EXPECT_EQ(std::string(e.what()), "'" + cleaned + "' is not a valid floating point value");
    }
  }
}

// Stored sizes take a direct reading; whatever the text, the answer (or the
// error) is the general conversion's of the text with both separators made
// the current one and blanks left out.
TEST(Numbers, StrToFloatReadsStoredSizesAsTheGeneralConversion) {
  // The reference reading drops blanks and maps ',' and '.' to the current separator before
  // calling rtl::StrToFloat. With " 1,5" under '.', it parses "1.5".
  auto general = [](const std::string& text) -> std::string {
    std::string s;
    for (char c : text)
      if (c != ' ') s.push_back(c == ',' || c == '.' ? rtl::CurrentFormatSettings().DecimalSeparator : c);
    try {
      const long double v = rtl::StrToFloat(s);
      char bits[64];
      // "%La" prints the exact binary value in hex, so the comparison catches differences in the
      // last bit that decimal text would round away.
      std::snprintf(bits, sizeof bits, "%La", v);
      return bits;
    } catch (const rtl::EConvertError& e) {
      // Errors become text too, so a mismatch in the error message fails the comparison just as a
      // wrong value does.
      return std::string("error ") + e.what();
    }
  };
  auto ours = [](const std::string& text) -> std::string {
    try {
      const long double v = vuzStrToFloat(text);
      char bits[64];
      std::snprintf(bits, sizeof bits, "%La", v);
      return bits;
    } catch (const rtl::EConvertError& e) {
      return std::string("error ") + e.what();
    }
  };
  // The fixed cases include a lone sign, a lone separator, signs in wrong places, an exponent, a
  // hex prefix, tabs and trailing blanks. They also include integers of 19 and 20 digits, either
  // side of the signed 64-bit limit, and more digits than a long double holds.
  std::vector<std::string> texts = {"18,89765",
                                    "-13",
                                    "+0,5",
                                    ".5",
                                    "5.",
                                    ",",
                                    "-",
                                    "+",
                                    "-0",
                                    "0,0",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0,1234567890123456789",
                                    "1 000,5",
                                    "1e3",
                                    "1,2.3",
                                    "",
                                    "--1",
                                    "1-",
                                    "0x10",
                                    "1,5 ",
                                    "\t1,5",
                                    "99999999999999999999999",
                                    "1,0000000000000000000000001"};
  // A fixed seed gives the same twenty thousand texts on every run, so a failure can be
  // reproduced.
  std::mt19937_64 random(7);
  for (int n = 0; n < 20000; ++n) {
    // About one text in four gets a leading minus.
    std::string t = random() % 4 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 22);
    // The position ranges over 0 to digits+1, but the loop only reaches k < digits. When point is
    // digits or digits+1, no separator is inserted. With digits = 3, point 0 gives ",123" and
    // point 3 or 4 gives "123".
    const int point = static_cast<int>(random() % (digits + 2));
    for (int k = 0; k < digits; ++k) {
      if (k == point) t.push_back(random() % 2 ? ',' : '.');
      t.push_back(static_cast<char>('0' + random() % 10));
    }
    texts.push_back(t);
  }
  for (char sep : {',', '.'}) {
    rtl::FormatSettingsScope scope(WithSeparator(sep));
    // ASSERT stops at the first mismatch instead of reporting thousands, and the message names the
    // text and the separator in force.
    for (const std::string& t : texts) ASSERT_EQ(ours(t), general(t)) << '"' << t << "\" " << sep;
  }
}

// frFloat2Str prints whole values without decimals and other values with exactly the requested
// count, always with '.', even under ','. vuzFloatToStr uses the current separator and two
// decimals.
TEST(Numbers, FloatToStrAndFloat2Str) {
  rtl::FormatSettingsScope scope(WithSeparator(','));
  struct Case {
    long double value;
    int digits;
    const char* expected;
  } cases[] = {
      {3.0L, 2, "3"},
      {2.5L, 2, "2.50"},
      {-0.5L, 1, "-0.5"},
      {0.0L, 3, "0"},
      {-7.0L, 2, "-7"},
      {1e10L, 2, "10000000000"},  // beyond 32 bits: still the whole number
      {-3e9L, 2, "-3000000000"},
      {1e20L, 2, "100000000000000000000"},
      {12345678901.25L, 2, "12345678901.25"},
      {1.0L / 3, 4, "0.3333"},
  };
  // The value is cast to double only for the failure message.
  for (const auto& c : cases) EXPECT_EQ(frFloat2Str(c.value, c.digits), c.expected) << static_cast<double>(c.value);
  // Not numbers: no undefined conversion, some text.
  EXPECT_FALSE(frFloat2Str(std::numeric_limits<long double>::infinity(), 2).empty());
  EXPECT_FALSE(frFloat2Str(std::numeric_limits<long double>::quiet_NaN(), 2).empty());

  // Under ',' half prints as "0,50", while a whole value keeps no decimals.
  EXPECT_EQ(vuzFloatToStr(0.5L), "0,50");
  EXPECT_EQ(vuzFloatToStr(3.0L), "3");
  // For 1e20, vuzFloatToStr's result equals rtl::FloatToStr's.
  EXPECT_EQ(vuzFloatToStr(1e20L), rtl::FloatToStr(1e20L));
  // A second scope switches to '.' for the rest of the test, which changes vuzFloatToStr but not
  // frFloat2Str.
  rtl::FormatSettingsScope point(WithSeparator('.'));
  EXPECT_EQ(vuzFloatToStr(0.5L), "0.50");
  EXPECT_EQ(frFloat2Str(2.5L, 2), "2.50");
  // "%2.2f" rounds an exact half away from zero (C's printf gives "0.12").
  EXPECT_EQ(vuzFloatToStr(0.125L), "0.13");
  EXPECT_EQ(vuzFloatToStr(-0.125L), "-0.13");
  // Beyond a double's range the reader refuses, though a long double holds it.
  EXPECT_FALSE(vuzIsValidFloat("1e400"));
  EXPECT_FALSE(vuzIsValidFloat("-1e400"));
}

// Booleans become 1 and 0, integers print plainly, and a double follows the current ','. Narrow
// and wide strings escape '<' and '"' as numeric character references. A date value of 2.0 prints
// as 01.01.1900. Unassigned, null and long long variants all give empty text.
TEST(Numbers, ValueToXML) {
  rtl::FormatSettingsScope scope(WithSeparator(','));
  EXPECT_EQ(vuzValueToXML(rtl::Variant(true)), "1");
  EXPECT_EQ(vuzValueToXML(rtl::Variant(false)), "0");
  EXPECT_EQ(vuzValueToXML(rtl::Variant(42)), "42");
  EXPECT_EQ(vuzValueToXML(rtl::Variant(static_cast<short>(-3))), "-3");
  EXPECT_EQ(vuzValueToXML(rtl::Variant(1.5)), "1,5");
  EXPECT_EQ(vuzValueToXML(rtl::Variant("a<b")), "a&#60;b");
  EXPECT_EQ(vuzValueToXML(rtl::Variant(u"\"x\"")), "&#34;x&#34;");
  EXPECT_EQ(vuzValueToXML(rtl::Variant::FromDate(2.0)), "01.01.1900");
  EXPECT_EQ(vuzValueToXML(rtl::Variant()), "");
  EXPECT_EQ(vuzValueToXML(rtl::Variant::Null()), "");
  EXPECT_EQ(vuzValueToXML(rtl::Variant(static_cast<long long>(5))), "");  // not a type the format knows
}
