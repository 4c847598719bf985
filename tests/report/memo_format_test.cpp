// The text object's value formatting and expression filling: display
// formats, inline formats, hidden zeros, the bracketed-expression scan and
// the draw-time placeholders.
#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"
#include "report/text/vuzUnicodeUtils.h"
#include "report/vuzClassMemoFormat.h"

namespace report_test {
namespace {

using report::TfrxValueFormat;
using rtl::Variant;
using rtl::WideString;

rtl::FormatSettings PointSettings() {
  rtl::FormatSettings fs = rtl::FormatSettings::Invariant();
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  return fs;
}

TfrxValueFormat Fmt(int kind, const char* formatStr, const char* decimal = "", const char* thousand = "") {
  TfrxValueFormat f;
  f.Kind = kind;
  f.FormatStr = formatStr;
  f.DecimalSeparator = decimal;
  f.ThousandSeparator = thousand;
  return f;
}

TEST(MemoFormat, DisplayFormatsTable) {
  // The scope holds PointSettings for the whole test, so every table row expects '.' as the
  // decimal and ',' as the thousand separator, whatever the machine's locale is.
  rtl::FormatSettingsScope scope(PointSettings());
  struct Case {
    const char* name;
    Variant value;
    TfrxValueFormat format;
    const char16_t* expected;
  };
  // In these rows, kinds that cannot format the value print its plain text instead of failing.
  // This covers text under a number or date format, a %s specifier and a missing second argument.
  // A one-word boolean format is treated as the false half: true prints "" and false prints "Yes".
  // Rows with empty separators print with the scoped settings.
  const Case cases[] = {
      {"null prints nothing", Variant::Null(), Fmt(report::kFormatNumeric, "%2.2f"), u""},
      {"text kind is the plain value", Variant(3.5), Fmt(report::kFormatText, "%d"), u"3.5"},
      {"float specifier", Variant(3.14159), Fmt(report::kFormatNumeric, "%2.2f"), u"3.14"},
      {"decimal separator of the format", Variant(3.14159), Fmt(report::kFormatNumeric, "%2.2f", ","), u"3,14"},
      {"integer specifier rounds", Variant(41.6), Fmt(report::kFormatNumeric, "%d"), u"42"},
      {"hex is an integer format", Variant(255), Fmt(report::kFormatNumeric, "%x"), u"FF"},
      {"float format with a 'u' in its text", Variant(2.5), Fmt(report::kFormatNumeric, "%.1f units"), u"2.5 units"},
      {"section format", Variant(1234.5), Fmt(report::kFormatNumeric, "#,##0.00"), u"1,234.50"},
      {"leading zero is a section format", Variant(7), Fmt(report::kFormatNumeric, "000"), u"007"},
      {"both separators swapped", Variant(1234.5), Fmt(report::kFormatNumeric, "#,##0.00", ",", "."), u"1.234,50"},
      {"boolean true", Variant(true), Fmt(report::kFormatBoolean, "Yes,No"), u"Yes"},
      {"boolean false", Variant(false), Fmt(report::kFormatBoolean, "Yes,No"), u"No"},
      {"boolean without comma, true", Variant(true), Fmt(report::kFormatBoolean, "Yes"), u""},
      {"boolean without comma, false", Variant(false), Fmt(report::kFormatBoolean, "Yes"), u"Yes"},
      {"date", Variant::FromDate(rtl::EncodeDate(2024, 3, 9)), Fmt(report::kFormatDateTime, "dd.mm.yyyy"),
       u"09.03.2024"},
      {"time", Variant::FromDate(rtl::EncodeTime(7, 5, 0, 0)), Fmt(report::kFormatDateTime, "hh:nn"), u"07:05"},
      {"text for a number format falls back", Variant("abc"), Fmt(report::kFormatNumeric, "%2.2f"), u"abc"},
      {"string specifier for a number falls back", Variant(2.5), Fmt(report::kFormatNumeric, "%s"), u"2.5"},
      {"missing argument falls back", Variant(2), Fmt(report::kFormatNumeric, "%d %d"), u"2"},
      {"text for a date format falls back", Variant("soon"), Fmt(report::kFormatDateTime, "dd.mm"), u"soon"},
  };
  // kNoConversion skips any font code page, so the rows test only the formatting.
  for (const Case& c : cases)
    EXPECT_EQ(report::vuzFormatValue(c.value, c.format, report::kNoConversion), c.expected) << c.name;
}

// A number format that is a single fixed-point specifier is laid out
// without Format's parser: the text must be Format's, to the blank.
TEST(MemoFormat, FixedPointFormatsAgreeWithFormat) {
  // Each format and value runs under both separator conventions. A difference from Format then
  // shows whether the fixed-point shortcut misreads the scoped decimal separator.
  for (const rtl::FormatSettings& fs : {PointSettings(), rtl::FormatSettings::Russian()}) {
    rtl::FormatSettingsScope scope(fs);
    // Some of these are not a single specifier, such as trailing text, "%%", an index like "%1:"
    // or a huge width. These take the general path, but they must still match Format.
    for (const char* f : {"%2.2f", "%-8.3f", "%f", "%.f", "%.0f", "%12F", "%-1.1f", "%0.25f", "%5.f", "%.2f %%",
                          "x%2.2f", "%2.2f ", "%-f", "%1:2.2f", "%999.1f"}) {
      // The values include halves that round differently under binary rounding (1.005, -2.675,
      // 99.995), negative zero, a tiny negative, and magnitudes too wide for the given widths.
      for (double v : {0.0, -0.0, 1.005, -2.675, 46.125, 123456789.987654321, -1e-7, 1e20, 0.5, 99.995}) {
        const WideString got =
            report::vuzFormatValue(Variant(v), Fmt(report::kFormatNumeric, f), report::kNoConversion);
        WideString expected;
        // When Format throws for a format, the expected text is the value's plain text. That is
        // the same fallback the table rows rely on.
        try {
          expected = rtl::AnsiToWide(rtl::Format(f, {Variant::FromExtended(v)}));
        } catch (const std::exception&) {
          expected = report::vuzValueText(Variant(v), report::kNoConversion);
        }
        EXPECT_EQ(got, expected) << f << " " << v;
      }
    }
  }
}

// Both cases pass their own separators, so the result must not take the Russian settings'
// separators.
TEST(MemoFormat, RussianSettingsKeepTheirSeparators) {
  rtl::FormatSettingsScope scope(rtl::FormatSettings::Russian());
  EXPECT_EQ(report::vuzFormatValue(Variant(3.14159), Fmt(report::kFormatNumeric, "%2.2f", ","), report::kNoConversion),
            u"3,14");
  // The no-break thousand separator of the locale becomes the format's.
  EXPECT_EQ(report::vuzFormatValue(Variant(1234567.5), Fmt(report::kFormatNumeric, "#,##0.0", ".", " "),
                                   report::kNoConversion),
            u"1 234 567.5");
}

TEST(MemoFormat, TextGoesThroughTheFontsCodePage) {
  const Variant russian(WideString(u"Привет"));
  EXPECT_EQ(report::vuzFormatValue(russian, TfrxValueFormat(), report::kNoConversion), u"Привет");
  EXPECT_EQ(report::vuzFormatValue(russian, TfrxValueFormat(), report::RUSSIAN_CHARSET), u"Привет");
  // Wide text is never narrowed through another code page on the way.
  EXPECT_EQ(report::vuzFormatValue(russian, TfrxValueFormat(), report::ANSI_CHARSET), u"Привет");
  // 8-bit text is read in the font's code page: E9 is é in 1252, й in 1251.
  EXPECT_EQ(report::vuzFormatValue(Variant(rtl::AnsiString("caf\xE9")), TfrxValueFormat(), report::ANSI_CHARSET),
            u"café");
  // The same byte with kNoConversion is expected as the 1251 letter, not the 1252 one.
  EXPECT_EQ(report::vuzFormatValue(Variant(rtl::AnsiString("caf\xE9")), TfrxValueFormat(), report::kNoConversion),
            u"cafй");
}

// An inline format follows a space and '#', then a kind letter in either case: n numeric, b
// boolean, d date, t time. Any other letter, or none, gives text. In a numeric format, the
// character after the width becomes the decimal separator and '.' takes its place: "%2,2f" gives
// "%2.2f" with ','.
TEST(MemoFormat, InlineFormatsTable) {
  struct Case {
    const char16_t* text;
    bool split;
    const char16_t* expression;
    int kind;
    const char* formatStr;
    const char* decimal;
  };
  // The split must fail in three cases: when the '#' sits inside parentheses, when there is no
  // '#', and when no space comes before it. The expression loses the blank before '#'.
  const Case cases[] = {
      {u"Total #n%2,2f", true, u"Total", report::kFormatNumeric, "%2.2f", ","},
      {u"Total #N%2-2f", true, u"Total", report::kFormatNumeric, "%2.2f", "-"},
      {u"Flag #BYes,No", true, u"Flag", report::kFormatBoolean, "Yes,No", ""},
      {u"<Date> #ddd.mm.yyyy", true, u"<Date>", report::kFormatDateTime, "dd.mm.yyyy", ""},
      {u"Time #thh:nn", true, u"Time", report::kFormatDateTime, "hh:nn", ""},
      {u"Name #x", true, u"Name", report::kFormatText, "", ""},
      {u"Name #", true, u"Name", report::kFormatText, "", ""},
      {u"F(a #n%d)", false, u"", 0, "", ""},
      {u"Total", false, u"", 0, "", ""},
      {u"Total#n%d", false, u"", 0, "", ""},
  };
  for (const Case& c : cases) {
    WideString expression;
    TfrxValueFormat format;
    ASSERT_EQ(report::vuzSplitInlineFormat(c.text, expression, format), c.split) << rtl::WideToUtf8(c.text);
    // A failed split leaves expression and format unchecked, so only the return value is tested
    // for those rows.
    if (!c.split) continue;
    EXPECT_EQ(expression, c.expression);
    EXPECT_EQ(format.Kind, c.kind);
    EXPECT_EQ(format.FormatStr, c.formatStr);
    EXPECT_EQ(format.DecimalSeparator, c.decimal);
  }
}

// Only numeric zero and false count as hidden. The string "0", null and a tiny nonzero double are
// shown.
TEST(MemoFormat, HiddenZeros) {
  struct Case {
    Variant value;
    bool hidden;
  };
  const Case cases[] = {
      {Variant(0), true},    {Variant(0.0), true},     {Variant(false), true}, {Variant(1), false},
      {Variant("0"), false}, {Variant::Null(), false}, {Variant(1e-9), false},
  };
  for (const Case& c : cases) EXPECT_EQ(report::vuzIsHiddenZero(c.value), c.hidden) << rtl::VarToStr(c.value);
}

// The pair is split at the comma, and each side may be longer than one character. Without a comma
// the open delimiter is expected to be empty.
TEST(MemoFormat, Delimiters) {
  WideString open, close;
  report::vuzSplitDelimiters(u"[,]", open, close);
  EXPECT_EQ(open, u"[");
  EXPECT_EQ(close, u"]");
  report::vuzSplitDelimiters(u"<%,%>", open, close);
  EXPECT_EQ(open, u"<%");
  EXPECT_EQ(close, u"%>");
  report::vuzSplitDelimiters(u"[]", open, close);
  EXPECT_EQ(open, u"");
}

// Evaluates by echoing the expression in braces, counting the calls.
struct Echo {
  int calls = 0;
  WideString operator()(const WideString& e) {
    ++calls;
    return u"{" + e + u"}";
  }
};

TEST(MemoFormat, ExpressionScanTable) {
  struct Case {
    const char16_t* text;
    const char16_t* open;
    const char16_t* close;
    const char16_t* expected;
    int calls;
  };
  // Rows cover several cases. Brackets nest, so the inner [x] stays part of the outer expression.
  // A closing bracket inside single or double quotes does not end the expression. An unclosed
  // opener leaves the text untouched with no call. Only the given delimiters are scanned, so "[b]"
  // survives under <% %>.
  const Case cases[] = {
      {u"no expression", u"[", u"]", u"no expression", 0},
      {u"Sum: [Total]", u"[", u"]", u"Sum: {Total}", 1},
      {u"[a] and [b]", u"[", u"]", u"{a} and {b}", 2},
      {u"[IIF([x] > 0, 'a', 'b')]", u"[", u"]", u"{IIF([x] > 0, 'a', 'b')}", 1},
      {u"[Copy(']', 1)] end", u"[", u"]", u"{Copy(']', 1)} end", 1},
      {u"[\"a]b\"]", u"[", u"]", u"{\"a]b\"}", 1},
      {u"open [never closed", u"[", u"]", u"open [never closed", 0},
      {u"<%a%> [b]", u"<%", u"%>", u"{a} [b]", 1},
      {u"Итого: [Сумма] руб.", u"[", u"]", u"Итого: {Сумма} руб.", 1},
  };
  for (const Case& c : cases) {
    Echo echo;
    WideString text = c.text;
    // std::ref makes the scan call this echo object rather than a copy, so echo.calls sees every
    // evaluation.
    report::vuzExpandExpressions(text, c.open, c.close, std::ref(echo));
    EXPECT_EQ(text, c.expected) << rtl::WideToUtf8(c.text);
    EXPECT_EQ(echo.calls, c.calls) << rtl::WideToUtf8(c.text);
  }
}

// The evaluator returns text that itself looks like an expression. The scan resumes after each
// inserted value, so it makes exactly two calls instead of expanding "[x]" again or looping.
TEST(MemoFormat, InsertedValuesAreNotScannedAgain) {
  WideString text = u"[a][b]";
  int calls = 0;
  report::vuzExpandExpressions(text, u"[", u"]", [&](const WideString&) {
    ++calls;
    return WideString(u"[x]");
  });
  EXPECT_EQ(text, u"[x][x]");
  EXPECT_EQ(calls, 2);
}

// Macros end with '#' inside brackets, and their names match in any case. The call returns true
// because something was replaced.
TEST(MemoFormat, Macros) {
  WideString text = u"Page 1 of [TotalPages#], [totalpages#]; copy [CopyName#]";
  EXPECT_TRUE(report::vuzReplaceMacros(text, 12, u"Копия"));
  EXPECT_EQ(text, u"Page 1 of 12, 12; copy Копия");
  // Without '#' the text is not a macro, so nothing changes and the call returns false.
  WideString plain = u"[TotalPages] stays";
  EXPECT_FALSE(report::vuzReplaceMacros(plain, 3, u""));
  EXPECT_EQ(plain, u"[TotalPages] stays");

  // Only the first placeholder is expected to change. The upper-case second one stays as it is.
  rtl::AnsiString component = "[TotalPages] and [TOTALPAGES]";
  report::vuzReplaceFirstTotalPages(component, 7);
  EXPECT_EQ(component, "7 and [TOTALPAGES]");
}

}  // namespace
}  // namespace report_test
