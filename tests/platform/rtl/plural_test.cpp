/*
 * Checks Russian three-form noun agreement. CountText joins the number with the chosen noun.
 * PluralForm returns a reference to one of the three forms it is given.
 */
#include "platform/rtl/plural.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/rtl/strings.h"

namespace {

using rtl::operator""_cp;

TEST(Plural, NounAgreesWithTheNumber) {
  struct Case {
    std::int64_t n;
    const char* expected;
  };
  // The teens take the many form whatever their last digit; the hundreds do
  // not change the rule; a negative count reads as its magnitude.
  const Case cases[] = {
      {0, "0 байт"},       {1, "1 байт"},        {2, "2 байта"},    {4, "4 байта"},    {5, "5 байт"},
      {11, "11 байт"},     {12, "12 байт"},      {14, "14 байт"},   {15, "15 байт"},   {21, "21 байт"},
      {22, "22 байта"},    {25, "25 байт"},      {101, "101 байт"}, {111, "111 байт"}, {112, "112 байт"},
      {1441, "1441 байт"}, {1002, "1002 байта"}, {-1, "-1 байт"},   {-3, "-3 байта"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // one and many are the same word here, so these rows tell only few from the rest; the next
    // test uses three distinct words.
    const rtl::AnsiString one = "байт"_cp, few = "байта"_cp, many = "байт"_cp;
    EXPECT_EQ(rtl::CountText(c.n, one, few, many), rtl::Utf8ToAnsi(c.expected));
  }
}

TEST(Plural, ThreeFormsAreTellApart) {
  struct Case {
    std::int64_t n;
    int form;  // 0 one, 1 few, 2 many
  };
  const Case cases[] = {{1, 0},
                        {21, 0},
                        {1441, 0},
                        {3, 1},
                        {24, 1},
                        {1002, 1},
                        {0, 2},
                        {11, 2},
                        {13, 2},
                        {100, 2},
                        {111, 2},
                        {114, 2},
                        {std::numeric_limits<std::int64_t>::min(), 2}};
  const rtl::AnsiString forms[] = {"точка"_cp, "точки"_cp, "точек"_cp};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Comparing addresses proves the argument itself is returned. The minimum int64, whose
    // magnitude does not fit in int64, must still land on many.
    EXPECT_EQ(&rtl::PluralForm(c.n, forms[0], forms[1], forms[2]), &forms[c.form]);
  }
}

}  // namespace
