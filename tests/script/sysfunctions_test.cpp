// The system library as scripts see it: each function's edges as a table of
// PascalScript expressions, the procedures with by-reference arguments, the
// errors that must raise, and ShowMessage through the GUI message box.
#include <gtest/gtest.h>

#include "platform/gui/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/format_settings.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_isysrtti.h"
#include "script/fs_isysrtti_gui.h"

using namespace script;
using rtl::Variant;
using namespace rtl::literals;

namespace {

Variant Eval(const std::string& expression) {
  TfsScript script;
  script.AddRTTI();
  Variant v = script.Evaluate(expression);
  if (script.EvaluateFailed) ADD_FAILURE() << expression << ": " << v.AsString();
  return v;
}

// Runs a PascalScript body with a String variable s and an Integer i; answers s.
std::string RunWithS(const std::string& body) {
  TfsScript script;
  script.AddRTTI();
  script.Lines.SetText("var s: String; i, y, m, d: Integer; v: Variant;\r\nbegin\r\n" + body + "\r\nend.");
  if (!script.Compile()) {
    ADD_FAILURE() << body << ": " << script.ErrorMessage << " at " << script.ErrorPosition;
    return {};
  }
  script.Execute();
  return script.GetVariables("s").AsString();
}

}  // namespace

TEST(ScriptSysFunctions, ExpressionTable) {
  rtl::FormatSettingsScope settings;
  struct Case {
    const char* expression;
    std::string text;  // the result as text
  } cases[] = {
      {"Copy('abcdef', 0, 2)", "ab"},
      {"Copy('abcdef', 7, 2)", ""},
      {"Copy('abcdef', 2, -1)", ""},
      {"Copy('abcdef', 5, 10)", "ef"},
      {"Pos('', 'abc')", "0"},
      {"Pos('c', 'abcabc')", "3"},
      {"Length(12345)", "5"},
      {"Length(VarArrayCreate([2, 5], 12))", "4"},
      {"Length('')", "0"},
      {"Round(2.5)", "2"},
      {"Round(3.5)", "4"},
      {"Round(-2.5)", "-2"},
      {"Trunc(-2.7)", "-2"},
      {"Int(2.7) = 2", "True"},
      {"VarType(Int(2.7)) = varDouble", "True"},
      {"VarType(Pi) = varDouble", "True"},
      {"NameCase('big RED box')", "Big Red Box"},
      {"NameCase(' abc')", " abc"},
      {"DaysInMonth(2000, 2)", "29"},
      {"DaysInMonth(1900, 2)", "28"},
      {"DaysInMonth(2001, 12)", "31"},
      {"BoolToStr(True)", "-1"},
      {"BoolToStr(False)", "0"},
      {"StrToBool('True') = True", "True"},
      {"VarType(StrToBool('True')) = varBoolean", "True"},
      {"ValidDate('31.02.2020')", "False"},
      {"ValidInt('12x')", "False"},
      {"ValidFloat('1,5')", "True"},
      {"inttostr(5)", "5"},
      {"INTTOSTR(6)", "6"},
      {"UpperCase('abc') + LowerCase('DEF')", "ABCdef"},
      {"Trim(#9'  x  '#13)", "x"},
      {"Chr(321)", "A"},
      {"Ord('A')", "65"},
      {"ExtractFilePath('C:\\data\\f.txt')", "C:\\data\\"},
      {"ExtractFilePath('f.txt')", ""},
      {"VarToStr(Null)", ""},
      {"Format('%d-%s', [7, 'x'])", "7-x"},
      {"FormatFloat('0.00', 2.5)", "2,50"},
      {"IntToStr(DayOfWeek(EncodeDate(2024, 1, 7)))", "1"},
      {"IsLeapYear(2024)", "True"},
      {"varString + varArray", "8448"},
      {"Tan(0) + Sqrt(16) + Abs(-1)", "5"},
      // Results near the edges of a double are numbers still.
      {"Exp(709) > 1E307", "True"},
      {"Ln(1E-300) < -690", "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Eval(c.expression).AsString(), c.text);
  }
}

// FormatFloat with formats of plain zeros as long as a script may build
// them: the formatter's direct path once wrote into a fixed buffer whatever
// the count of zeros. In each language every length gives the general
// format walk's text (300 zeros and 1.5 are 299 zeros and "2").
TEST(ScriptSysFunctions, FormatFloatTakesZeroFormatsOfAnyLength) {
  rtl::FormatSettingsScope settings(rtl::FormatSettings::Russian());
  const struct {
    const char* language;
    char quote;
  } languages[] = {{"PascalScript", '\''}, {"JScript", '"'}};
  for (const auto& l : languages)
    for (int length : {63, 64, 65, 70, 300, 5000})
      for (const bool decimals : {false, true})
        for (const char* value : {"1.5", "-1.5"}) {
          const std::string format =
              std::string(decimals ? length - 19 : length, '0') + (decimals ? "." + std::string(18, '0') : "");
          SCOPED_TRACE(std::string(l.language) + " " + std::to_string(length) + (decimals ? " with decimals " : " ") +
                       value);
          TfsScript script;
          script.AddRTTI();
          script.SyntaxType = l.language;
          const Variant v = script.Evaluate("FormatFloat(" + std::string(1, l.quote) + format +
                                            std::string(1, l.quote) + ", " + value + ")");
          ASSERT_FALSE(script.EvaluateFailed) << v.AsString();
          EXPECT_EQ(v.AsString(),
                    rtl::detail::FormatFloatBySections(format, std::stold(value), rtl::CurrentFormatSettings()));
        }
  TfsScript script;
  script.AddRTTI();
  EXPECT_EQ(script.Evaluate("FormatFloat('" + std::string(300, '0') + "', 1.5)").AsString(),
            std::string(299, '0') + "2");
}

TEST(ScriptSysFunctions, CyrillicCaseInScripts) {
  EXPECT_EQ(Eval("UpperCase('" + std::string("привет ёж"_cp) + "')").AsString(), std::string("ПРИВЕТ ЁЖ"_cp));
  EXPECT_EQ(Eval("LowerCase('" + std::string("ПРИВЕТ"_cp) + "')").AsString(), std::string("привет"_cp));
  EXPECT_EQ(Eval("CompareText('" + std::string("абв"_cp) + "', '" + std::string("АБВ"_cp) + "')").AsInteger(), 0);
}

TEST(ScriptSysFunctions, ByReferenceProcedures) {
  struct Case {
    const char* body;
    const char* s;
  } cases[] = {
      {"s := 'abc'; Delete(s, 0, 1)", "abc"},
      {"s := 'abc'; Delete(s, 2, 10)", "a"},
      {"s := 'abc'; DeleteStr(s, 1, 1)", "bc"},
      {"s := 'abc'; Insert('X', s, 10)", "abcX"},
      {"s := 'abc'; Insert('X', s, 0)", "Xabc"},
      {"s := 'abcdef'; SetLength(s, 2)", "ab"},
      {"i := 5; Inc(i); Inc(i, 10); Dec(i, 5); s := IntToStr(i)", "11"},
      {"DecodeDate(EncodeDate(2021, 3, 14), y, m, d); s := IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d)",
       "2021-3-14"},
      {"try RaiseException('stop') except s := ExceptionMessage end", "stop"},
      // A date value is formatted first; the declared String parameter takes it through a variant.
      {"v := Date; s := BoolToStr(ValidDate(v))", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(RunWithS(c.body), c.s);
  }
}

TEST(ScriptSysFunctions, FormatPassesLongStringsWhole) {
  std::string body = "s := ''; for i := 1 to 300 do s := s + 'x'; s := Format('[%s]', [s])";
  EXPECT_EQ(RunWithS(body), "[" + std::string(300, 'x') + "]");
}

TEST(ScriptSysFunctions, OutOfRangeArgumentsRaise) {
  const char* expressions[] = {"Ord('')",
                               "DaysInMonth(2000, 13)",
                               "DaysInMonth(2000, 0)",
                               "StrToInt('x')",
                               "CreateOleObject('Excel.Application')",
                               "Round(1e12)"};
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    TfsScript script;
    script.AddRTTI();
    EXPECT_THROW(script.Evaluate(expression), rtl::Exception);
    EXPECT_FALSE(script.EvaluateFailed);
  }
}

TEST(ScriptSysFunctions, RegisteredNamesAndTypes) {
  TfsScript script;
  script.AddRTTI();
  for (const char* name : {"Byte", "TDateTime", "Constructor", "True", "nil", "Null", "varByRef", "__StringHelper",
                           "__ArrayHelper", "ExceptionMessage", "FormatMaskText", "VarType"})
    EXPECT_NE(script.Find(name), nullptr) << name;
  EXPECT_EQ(script.Find("Int64"), nullptr);
  EXPECT_EQ(script.Find("varByRef")->Value.AsInteger(), 16384);
  auto* category = dynamic_cast<TfsMethodHelper*>(script.Find("Sqrt"));
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->Category, "ctMath");
}

TEST(ScriptSysFunctions, ShowMessageUsesTheGuiMessageBox) {
  fsUseGuiMessageBoxes();
  gui::DialogScript dialogs;
  dialogs.AnswerMessageBox(gui::IDOK);
  TfsScript script;
  script.AddRTTI();
  script.Lines.SetText("begin ShowMessage('hello ' + IntToStr(3)) end.");
  ASSERT_TRUE(script.Compile()) << script.ErrorMessage;
  script.Execute();
  ASSERT_EQ(dialogs.MessageBoxes().size(), 1u);
  EXPECT_EQ(dialogs.MessageBoxes()[0].Text, "hello 3");
  fsSetShowMessageHandler(nullptr);
}

namespace {

// The message of the error a PascalScript program raises (empty when none).
std::string ErrorOfProgram(const std::string& program) {
  TfsScript script;
  script.AddRTTI();
  script.Lines.SetText(program);
  if (!script.Compile()) return "compile error: " + script.ErrorMessage;
  try {
    script.Execute();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

bool HasCyrillic(const std::string& text) {
  // 1251: А..я are 0xC0..0xFF, Ё and ё are 0xA8 and 0xB8.
  for (unsigned char c : text)
    if (c >= 0xC0 || c == 0xA8 || c == 0xB8) return true;
  return false;
}

}  // namespace

// The errors the library and the designators raise themselves reach the
// user as they are: a report expression's error becomes a line of the
// report's error list ("Memo1: " and the message), shown in the Russian
// message box at the end of the run. Each must be Russian, not English
// ("Round: value out of the integer range" was one of them).
TEST(ScriptSysFunctions, ErrorsTheLibraryRaisesAreRussian) {
  const char* programs[] = {
      "begin Round(1e12) end.",
      "begin Trunc(-1e12) end.",
      "begin Ord('') end.",
      "begin DaysInMonth(2000, 13) end.",
      "var s: String; begin SetLength(s, -1) end.",
      "var v: Variant; begin v := 5; VarArrayCreate(v, varVariant) end.",
      "begin VarArrayCreate([0], varVariant) end.",
      "var s: String; begin s := 'abc'; s := s[0] end.",
      "var s: String; begin s := 'abc'; s[4] := 'x' end.",
      "var s: String; begin s := 'abc'; s[1] := '' end.",
      "function R(n: Integer): Integer; begin Result := R(n + 1) end; begin R(0) end.",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    const std::string error = ErrorOfProgram(program);
    ASSERT_FALSE(error.empty());
    EXPECT_TRUE(HasCyrillic(error)) << error;
  }
}

// A math function whose result has no number raises as the runtime's
// floating-point unit does, with its Russian text and class, instead of
// answering a NaN or an infinity that would print as "NAN" and then pass
// silently through every later sum (0/0 already raised).
TEST(ScriptSysFunctions, MathFunctionsOutsideTheirDomainRaise) {
  struct Case {
    const char* program;
    std::string error;
  } cases[] = {
      {"begin Sqrt(-1) end.", "Недопустимая операция с плавающей точкой"_cp},
      {"begin FloatToStr(Sqrt(-1)) end.", "Недопустимая операция с плавающей точкой"_cp},
      {"begin Ln(-1) end.", "Недопустимая операция с плавающей точкой"_cp},
      {"begin Ln(0) end.", "Деление на ноль"_cp},
      {"begin Exp(1000) end.", "Переполнение при операции с плавающей точкой"_cp},
      {"begin Exp(710) end.", "Переполнение при операции с плавающей точкой"_cp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(ErrorOfProgram(c.program), c.error);
  }
  // The class tells the errors apart for whoever ignores some of them.
  TfsScript script;
  script.AddRTTI();
  EXPECT_THROW(script.Evaluate("Ln(0)"), rtl::EZeroDivide);
  EXPECT_THROW(script.Evaluate("Exp(1000)"), rtl::EOverflow);
  EXPECT_THROW(script.Evaluate("Sqrt(-2)"), rtl::EInvalidOp);
}

// The runtime's conversion errors that scripts meet at every wrong
// argument or assignment pass to the user unchanged and are Russian, like
// the other texts of the same runtime ("Недопустимые значения для даты").
// The two number texts the runtime keeps English on purpose ("'x' is not a
// valid integer value") are left out.
TEST(ScriptSysFunctions, ConversionErrorsScriptsMeetAreRussian) {
  const char* programs[] = {
      "var i: Integer; v: Variant; begin v := 'x'; i := v end.",
      "var i: Integer; v: Variant; begin v := 1e10; i := v end.",
      "var i: Integer; begin i := 2147483647; Inc(i) end.",
      "begin Length(Null) end.",
      "begin StrToBool('yes') end.",
      "var v: Variant; begin v := VarArrayCreate([0, 1], varVariant); v[2] := 1 end.",
      "begin VarArrayCreate([5, 2], varVariant) end.",
      "begin CreateOleObject('No.Such.Server') end.",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    const std::string error = ErrorOfProgram(program);
    ASSERT_FALSE(error.empty());
    EXPECT_TRUE(HasCyrillic(error)) << error;
  }
}

// The date functions take their numbers as the declarations say, 32-bit
// integers: a 64-bit value outside that range must raise the range error
// (as EncodeDate(67536, 1, 1) raises the date error), not be cut to its
// low 32 bits, which would make a valid date of a nonsense year silently.
TEST(ScriptSysFunctions, DateArgumentsBeyondTheIntegerRangeAreNotCutToTheirLowBits) {
  const char* expressions[] = {
      "EncodeDate(4294969296, 1, 1)",     // 2^32 + 2000: gives 01.01.2000
      "EncodeTime(4294967297, 0, 0, 0)",  // 2^32 + 1: gives 1:00
      "DaysInMonth(4294969196, 2)",       // 2^32 + 1900, a leap year: gives 28 (of 1900)
  };
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    TfsScript script;
    script.AddRTTI();
    Variant v;
    EXPECT_THROW(v = script.Evaluate(expression), rtl::Exception) << rtl::VarToStr(v);
  }
}

// SetLength of a wide string (a host's text) keeps it wide: its length
// becomes L and its characters stay; turned into 1251 first, every
// character outside 1251 would become "?".
TEST(ScriptSysFunctions, SetLengthKeepsAWideString) {
  TfsScript script;
  script.AddRTTI();
  script.AddVariable("W", "Variant", Variant(std::u16string_view(u"\u03b1\u03b2\u0436\u65e5")));
  script.Lines.SetText("begin SetLength(W, 2) end.");
  ASSERT_TRUE(script.Compile()) << script.ErrorMessage;
  script.Execute();
  const Variant w = script.GetVariables("W");
  EXPECT_EQ(w.Type(), rtl::varOleStr);
  EXPECT_TRUE(w.AsWideString() == u"\u03b1\u03b2") << w.AsString();
}

// SetLength of a value that is neither a string nor an array (a number in
// a variant) has no length to set: it must raise as the array path does
// ("not an array"), not become its text cut to L characters (17 becoming
// the string "1").
TEST(ScriptSysFunctions, SetLengthOfANumberIsRefused) {
  const std::string error = ErrorOfProgram("var v: Variant; begin v := 17; SetLength(v, 1) end.");
  EXPECT_FALSE(error.empty()) << "v became a string";
}
