// The expression cache: one compiled function per distinct text, numbered
// fr3f0, fr3f1, ...; failed texts not kept; the same values in all four
// script languages; the exact error texts.
#include <gtest/gtest.h>

#include "platform/rtl/strings.h"
#include "report/res/vuzRes.h"
#include "report/vuzExpressionCache.h"
#include "script/fs_iinterpreter.h"

namespace report_test {
namespace {

using report::TfrxCalcError;
using report::TfrxExpressionCache;
using rtl::AnsiString;
using rtl::Variant;
using namespace rtl::literals;

// A report-like script: the system library and two variables the
// expressions can read through the parent chain.
struct CacheFixture : ::testing::Test {
  CacheFixture() {
    main.AddRTTI();
    main.AddVariable("a", "Integer", Variant(7));
    main.AddVariable("flag", "Boolean", Variant(true));
  }
  // The error text is cleared before each call so that a test sees only this call's message. The
  // kind is not reset here, so it keeps whatever the last call set.
  Variant Calc(const AnsiString& text) {
    error.clear();
    return cache.Calc(text, error, &main, &kind);
  }
  script::TfsScript main;
  TfrxExpressionCache cache{&main};
  AnsiString error;
  TfrxCalcError kind = TfrxCalcError::None;
};

// Four calls on two distinct texts compile twice: both repeats of "a + 1" reuse fr3f0, and "a * 2"
// takes the next number, fr3f1.
TEST_F(CacheFixture, EachDistinctTextCompilesOnceUnderTheNextNumber) {
  EXPECT_EQ(Calc("a + 1"), Variant(8));
  EXPECT_EQ(Calc("a + 1"), Variant(8));
  EXPECT_EQ(Calc("a * 2"), Variant(14));
  EXPECT_EQ(Calc("a + 1"), Variant(8));
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.CompileCount(), 2u);
  ASSERT_NE(cache.Find("a + 1"), nullptr);
  EXPECT_EQ(cache.Find("a + 1")->Name, "fr3f0");
  EXPECT_EQ(cache.Find("a * 2")->Name, "fr3f1");
  // The compiled functions live in the cache's own script, not the report's.
  EXPECT_NE(cache.OwnScript()->FindLocal("fr3f1"), nullptr);
  EXPECT_EQ(main.FindLocal("fr3f0"), nullptr);
}

// The two texts are kept apart even before SetCaseSensitive(true), giving Count 2. Switching the
// setting on adds no entry: the upper-case text is found again.
TEST_F(CacheFixture, TextsDifferingOnlyInCaseGetTheirOwnFunctions) {
  // Sharing one function would print "Yes" for both.
  EXPECT_EQ(Calc("'Yes: ' + IntToStr(a)"), Variant("Yes: 7"));
  EXPECT_EQ(Calc("'YES: ' + IntToStr(a)"), Variant("YES: 7"));
  EXPECT_EQ(cache.Count(), 2);
  cache.SetCaseSensitive(true);
  EXPECT_TRUE(cache.CaseSensitive());
  EXPECT_EQ(Calc("'YES: ' + IntToStr(a)"), Variant("YES: 7"));
  EXPECT_EQ(cache.Count(), 2);
}

// The bad text is compiled at each use, giving CompileCount 2 but Count 0, with the same message
// both times. The next good text still gets fr3f0.
TEST_F(CacheFixture, AFailedTextIsNotKeptAndIsCompiledAgainAtEachUse) {
  EXPECT_EQ(Calc("a +"), Variant::Null());
  EXPECT_EQ(kind, TfrxCalcError::Compile);
  const AnsiString first = error;
  EXPECT_EQ(Calc("a +"), Variant::Null());
  EXPECT_EQ(error, first);
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.CompileCount(), 2u);
  EXPECT_EQ(cache.OwnScript()->FindLocal("fr3f0"), nullptr);
  // The failed text did not use up a number.
  EXPECT_EQ(Calc("a - 1"), Variant(6));
  EXPECT_EQ(cache.Find("a - 1")->Name, "fr3f0");
}

TEST_F(CacheFixture, ACompileErrorNamesTheExpressionAndTheCompilerMessage) {
  Calc("nosuchname + 1");
  // The error puts the expression text in quotes, then a colon, then the compiler's own message.
  EXPECT_EQ(error, "Ошибка в выражении 'nosuchname + 1': Неопределенный идентификатор: 'nosuchname'"_cp);
}

// Clear empties the cache and restarts numbering at fr3f0, but CompileCount keeps counting: two
// compiles before and one after make 3.
TEST_F(CacheFixture, ClearForgetsTheFunctionsAndNumbersFromZeroAgain) {
  Calc("a + 1");
  Calc("a + 2");
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.OwnScript()->FindLocal("fr3f0"), nullptr);
  EXPECT_EQ(Calc("a + 2"), Variant(9));
  EXPECT_EQ(cache.Find("a + 2")->Name, "fr3f0");
  EXPECT_EQ(cache.CompileCount(), 3u);
}

// Both "/" and "div" by zero report DivideByZero, and other raised errors report Runtime with a
// nonempty message. Unlike a compile failure, a run failure leaves the compiled function in the
// cache.
TEST_F(CacheFixture, RunTimeErrorsCarryTheirKindAndMessage) {
  EXPECT_EQ(Calc("a / 0"), Variant::Null());
  EXPECT_EQ(kind, TfrxCalcError::DivideByZero);
  EXPECT_EQ(error, "Floating point division by zero");
  EXPECT_EQ(Calc("a div 0"), Variant::Null());
  EXPECT_EQ(kind, TfrxCalcError::DivideByZero);
  EXPECT_EQ(Calc("StrToInt('x')"), Variant::Null());
  EXPECT_EQ(kind, TfrxCalcError::Runtime);
  EXPECT_FALSE(error.empty());
  // The function stays compiled: only the run failed.
  EXPECT_NE(cache.Find("a / 0"), nullptr);
}

// Probe reads IsMainProgram while the compiled function runs and sees false there. The flag is
// true again after Calc returns, also when the function throws, whose message becomes the error
// text.
TEST_F(CacheFixture, TheReportScriptIsNotAMainProgramWhileAFunctionRuns) {
  main.IsMainProgram = true;
  bool seen = true;
  main.AddMethod("function Probe: Boolean", [&](rtl::TObject*, script::TClass, const AnsiString&, Variant&) {
    seen = main.IsMainProgram;
    return Variant(true);
  });
  EXPECT_EQ(Calc("Probe"), Variant(true));
  EXPECT_FALSE(seen);
  EXPECT_TRUE(main.IsMainProgram);
  // Put back also when the function raises.
  main.AddMethod("function Boom: Integer", [&](rtl::TObject*, script::TClass, const AnsiString&, Variant&) -> Variant {
    throw rtl::EConvertError("boom");
  });
  Calc("Boom");
  EXPECT_EQ(error, "boom");
  EXPECT_TRUE(main.IsMainProgram);
}

// The cache is cleared first so the function compiled under the default language cannot answer. An
// unknown language then fails as a compile error naming the language, and nothing is cached.
TEST_F(CacheFixture, AnUnknownLanguageIsACompileErrorNotAMissingFunction) {
  Calc("a + 1");
  cache.Clear();
  cache.SetScriptLanguage("Cobol");
  EXPECT_EQ(Calc("a + 1"), Variant::Null());
  EXPECT_EQ(kind, TfrxCalcError::Compile);
  EXPECT_EQ(error, "Ошибка в выражении 'a + 1': Язык 'Cobol' не найден"_cp);
  EXPECT_EQ(cache.Count(), 0);
}

// One expression in a language's own syntax and the value it must give with a = 7.
struct LanguageCase {
  const char* language;
  const char* expression;
  Variant expected;
};

TEST(ExpressionCacheLanguages, TheFourLanguagesGiveTheSameValues) {
  // With a = 7: 7*2+1 = 15, 7 mod 4 = 3 and 7-10 = -3. The last case spells the language in lower
  // case and must still work.
  const LanguageCase cases[] = {
      {"PascalScript", "a * 2 + 1", Variant(15)},
      {"C++Script", "a * 2 + 1", Variant(15)},
      {"JScript", "a * 2 + 1", Variant(15)},
      {"BasicScript", "a * 2 + 1", Variant(15)},
      {"PascalScript", "'x' + IntToStr(a)", Variant("x7")},
      {"C++Script", "\"x\" + IntToStr(a)", Variant("x7")},
      {"JScript", "\"x\" + IntToStr(a)", Variant("x7")},
      {"BasicScript", "\"x\" + IntToStr(a)", Variant("x7")},
      {"PascalScript", "(a > 5) and (a < 10)", Variant(true)},
      {"C++Script", "(a > 5) && (a < 10)", Variant(true)},
      {"JScript", "(a > 5) && (a < 10)", Variant(true)},
      {"BasicScript", "(a > 5) and (a < 10)", Variant(true)},
      {"PascalScript", "a mod 4", Variant(3)},
      {"C++Script", "a % 4", Variant(3)},
      {"JScript", "a % 4", Variant(3)},
      {"BasicScript", "a mod 4", Variant(3)},
      {"pascalscript", "a - 10", Variant(-3)},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.expression);
    script::TfsScript main;
    main.AddRTTI();
    main.AddVariable("a", "Integer", Variant(7));
    TfrxExpressionCache cache(&main);
    cache.SetScriptLanguage(c.language);
    AnsiString error;
    // Each case gets a fresh script and cache and runs twice; CompileCount 1 shows the second run
    // reused the compiled function.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(cache.Calc(c.expression, error, &main), c.expected);
      EXPECT_EQ(error, "");
    }
    EXPECT_EQ(cache.CompileCount(), 1u);
  }
}

// The wrapper is named fr3f plus the given number and returns the expression as its result, in
// each language's own form. An unknown language gives an empty text.
TEST(ExpressionCacheLanguages, WrappersAreOneLineFunctions) {
  EXPECT_EQ(TfrxExpressionCache::WrapperText("PascalScript", 3, "x"),
            "function fr3f3: Variant; begin Result := x end; begin end.");
  EXPECT_EQ(TfrxExpressionCache::WrapperText("C++Script", 0, "x"), "Variant fr3f0() { return x; } {}");
  EXPECT_EQ(TfrxExpressionCache::WrapperText("BasicScript", 1, "x"), "function fr3f1\r\nreturn x\r\nend function");
  EXPECT_EQ(TfrxExpressionCache::WrapperText("JScript", 2, "x"), "function fr3f2() { return x; }");
  EXPECT_EQ(TfrxExpressionCache::WrapperText("Cobol", 2, "x"), "");
}

}  // namespace
}  // namespace report_test
