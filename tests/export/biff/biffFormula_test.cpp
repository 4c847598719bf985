// The formula lexer, parser and compiler: token orders, operand classes and
// the emitted bytes, and the errors that let a cell fall back to text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "export/biff/biffFormulaCompiler.h"
#include "export/biff/biffSheet.h"
#include "tests/export/biff/biff_test_util.h"
#include "tests/support/errors.h"

namespace {

using namespace report;
using namespace rtl::literals;

// Tokens as text: operands by their text, operators by kind number, calls as
// NAME/arguments.
std::string Rpn(const AnsiString& formula) {
  TBiffFormulaParser parser;
  parser.Parse(formula);
  std::string out;
  for (const auto& t : parser.Tokens()) {
    if (!out.empty()) out += ' ';
    if (t.Kind == ftkArg)
      out += t.Text;
    else if (t.Op == fokPush)
      out += "push";
    else if (t.Op == fokFunc)
      out += t.Text + "/" + std::to_string(t.Value);
    else
      out += "op" + std::to_string(static_cast<int>(t.Op));
  }
  return out;
}

TEST(BiffFormulaParser, TokenOrders) {
  const std::string add = "op" + std::to_string(fokAdd), mul = "op" + std::to_string(fokMul),
                    pow = "op" + std::to_string(fokPow), div = "op" + std::to_string(fokDiv),
                    join = "op" + std::to_string(fokJoin), eq = "op" + std::to_string(fokE),
                    area = "op" + std::to_string(fokArea), isect = "op" + std::to_string(fokIsect),
                    id = "op" + std::to_string(fokId), ext = "op" + std::to_string(fokExt),
                    neg = "op" + std::to_string(fokNeg), pct = "op" + std::to_string(fokDiv100);
  const std::pair<const char*, std::string> cases[] = {
      {"1+2*3", "1 push 2 push 3 push " + mul + " " + add},
      {"SUM(A1:B2)", "A1 B2 " + area + " SUM/1"},
      {"(1)", "1 push " + id},
      {"A1 A2", "A1 push A2 push " + isect},
      {"A1 + A2", "A1 push A2 push " + add},
      {"1&2=3", "1 push 2 push 3 push " + eq + " " + join},
      {"2^3^2", "2 push 3 push 2 push " + pow + " " + pow},
      {"8/4/2", "8 push 4 push " + div + " 2 push " + div},
      {"LOG10(100)", "100 push LOG10/1"},
      {"'My Sheet'!A1:B2", "My Sheet A1 B2 " + ext},
      {"Sheet1!A1", "Sheet1 A1 " + ext},
      {"IF(A1,,2)", "A1 push void push 2 push IF/3"},
      {"-5%", "5 push " + neg + " " + pct},  // equal priorities: left to right
      {"12.", "12.0 push"},
      {"\"a\"\"b\"", "a\"b push"},
      {"'it''s'!A1", "it's A1 " + ext},
      // Only the quote that encloses a text is doubled in it: a sheet name
      // may hold two double quotes.
      {"'a\"\"b'!A1", "a\"\"b A1 " + ext},
      {"\"it''s\"", "it''s push"},
      {"NOW()", "NOW/0"},
      {"true", "TRUE push"},
  };
  for (const auto& [formula, rpn] : cases) EXPECT_EQ(Rpn(formula), rpn) << formula;
}

TEST(BiffFormulaParser, AbsoluteFlags) {
  TBiffFormulaParser parser;
  parser.Parse("$A$1+A$1+$A1");
  std::vector<int> flags;
  for (const auto& t : parser.Tokens())
    if (t.Op == fokCell) flags.push_back(t.Value);
  EXPECT_EQ(flags, (std::vector<int>{3, 1, 2}));
}

TEST(BiffFormulaParser, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"ERROR.TYPE(A1)", "Invalid formula"},
      {"IF(A1,)", "Invalid formula"},
      {"1+", "Invalid formula"},
      {"--1", "Invalid formula"},
      {"5%%", "Operator \"%\" is unknown"},
      {"", "Invalid formula"},
      // Text after a complete expression is not silently dropped.
      {"1)", "Invalid formula"},
      {"A1B2", "Invalid formula"},
      {"SUM(1", "Invalid formula"},
  };
  for (const auto& [formula, message] : cases) {
    TBiffFormulaParser parser;
    try {
      parser.Parse(formula);
      ADD_FAILURE() << formula;
    } catch (const EBiffFormulaParserError& e) {
      EXPECT_STREQ(e.what(), message) << formula;
    }
  }
}

TEST(BiffFormulaParser, DeepNestingKeepsCounts) {
  // 300 pending operands around a parenthesis: counts do not wrap at 256.
  std::string formula;
  for (int i = 0; i < 300; ++i) formula += "1+(";
  formula += "1";
  for (int i = 0; i < 300; ++i) formula += ")";
  TBiffFormulaCompiler compiler;
  ASSERT_NO_THROW(compiler.Compile(formula));
  EXPECT_EQ(compiler.Code().size(), 301u * 3 + 300u * 2);
}

TEST(BiffFormulaParser, NestingIsBounded) {
  // Each parenthesis or call recursed once: 25,000 levels crashed the process.
  auto nested = [](const std::string& open, int levels) {
    std::string f;
    for (int i = 0; i < levels; ++i) f += open;
    return f + "1" + std::string(static_cast<std::size_t>(levels), ')');
  };
  const char* const kTooDeep = "Слишком глубокая вложенность формулы (предел уровней: 1000)";
  const std::pair<std::string, const char*> cases[] = {
      {nested("(", 25000), kTooDeep},
      {nested("ABS(", 20000), kTooDeep},
      {nested("(", 1001), kTooDeep},
      {nested("ABS(", 1000), "no error"},
  };
  for (const auto& [formula, error] : cases) {
    TBiffFormulaCompiler compiler;
    EXPECT_EQ(support::ErrorOf([&] { compiler.Compile(formula); }), rtl::Utf8ToAnsi(error)) << formula.substr(0, 12);
  }
  // A refused formula leaves the parser ready for the next one.
  TBiffFormulaParser parser;
  EXPECT_THROW(parser.Parse(nested("(", 1001)), EBiffFormulaParserError);
  EXPECT_NO_THROW(parser.Parse(nested("(", 1000)));
}

TEST(BiffFormulaCompiler, TokensBeyondTheRecordAreRefused) {
  // 20,000 terms compiled to 79,999 token bytes behind a 16-bit size field
  // that said 14,463.
  std::string formula = "1";
  for (int i = 1; i < 20000; ++i) formula += "+1";
  TBiffFormulaCompiler compiler;
  EXPECT_EQ(support::ErrorOf([&] { compiler.Compile(formula); }),
            rtl::Utf8ToAnsi("Формула слишком длинная (размер лексем: 79999 Б, в запись помещается: 8202 Б)"));
  EXPECT_THROW(compiler.Compile(formula), EBiffFormulaTooLong);
  // 2,050 terms: 8,199 bytes, the longest that fits this way.
  formula = "1";
  for (int i = 1; i < 2050; ++i) formula += "+1";
  ASSERT_NO_THROW(compiler.Compile(formula));
  EXPECT_EQ(compiler.Code().size(), 8199u);
  EXPECT_NO_THROW(TBiffFormulaCell(std::string(kBiffMaxFormulaTokens, '\x03')));
  EXPECT_THROW(TBiffFormulaCell(std::string(kBiffMaxFormulaTokens + 1, '\x03')), EBiffFormulaTooLong);
}

std::string Code(const AnsiString& formula, TBiffLinkTable* links = nullptr) {
  TBiffFormulaCompiler compiler;
  compiler.LinkTable = links;
  compiler.Compile(formula);
  return bifftest::Hex(compiler.Code());
}

TEST(BiffFormulaCompiler, EmittedBytes) {
  TBiffLinkTable links;
  links.GetInternalSheetRef("Other");
  const std::pair<AnsiString, const char*> cases[] = {
      {"SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0 42 01 04 00"},
      {"1+2", "1E 01 00 1E 02 00 03"},
      {"-5", "1E 05 00 13"},
      {"1.5", "1F 00 00 00 00 00 00 F8 3F"},
      {"70000", "1F 00 00 00 00 00 17 F1 40"},
      {"A1", "44 00 00 00 C0"},
      {"NOW()", "41 4A 00"},
      {"$B$3", "44 02 00 01 00"},
      {"IF(A1>0,1,2)", "44 00 00 00 C0 1E 00 00 0D 1E 01 00 1E 02 00 42 03 01 00"},
      {"DATEDIF(A1,B1,\"d\")", "44 00 00 00 C0 44 00 00 01 C0 17 01 00 64 41 5F 01"},
      {"'Data'!A1", "5A 01 00 00 00 00 C0"},
      {"Data!A1:B2", "5B 01 00 00 00 01 00 00 C0 01 C0"},
      {"SUM(Data!A1:B2)", "3B 01 00 00 00 01 00 00 C0 01 C0 42 01 04 00"},
      {"IF(TRUE,,1)", "1D 01 16 1E 01 00 42 03 01 00"},
      {"(1)%", "1E 01 00 15 14"},
      {"A1 B1", "24 00 00 00 C0 24 00 00 01 C0 0F"},
      {"\"ab\"&\"c\"", "17 02 00 61 62 17 01 00 63 08"},
      // Texts beyond Latin-1 are written with 16-bit characters.
      {"\"Ж\""_cp, "17 01 01 16 04"},
      {AnsiString("\"\xA0\""), "17 01 00 A0"},  // no-break space, U+00A0
  };
  for (const auto& [formula, bytes] : cases) EXPECT_EQ(Code(formula, &links), bytes) << formula;
  EXPECT_EQ(links.GetRefsCount(), 2);
  EXPECT_EQ(links.FindSheet("Data"), 1);
}

// The grouping here ranks "&" below the comparisons and lets "^" group from
// the right, while readers rebuild the text from the tokens and read it by
// their own rules: a parenthesis token goes wherever the two differ, and
// nowhere else.
TEST(BiffFormulaCompiler, ParenthesesWhereReadersGroupOtherwise) {
  const std::pair<AnsiString, const char*> cases[] = {
      {"2^3^2", "1E 02 00 1E 03 00 1E 02 00 07 15 07"},
      {"2^(3^2)", "1E 02 00 1E 03 00 1E 02 00 07 15 07"},  // written once
      {"(2^3)^2", "1E 02 00 1E 03 00 07 15 1E 02 00 07"},
      {"1&2=3", "1E 01 00 1E 02 00 1E 03 00 0B 15 08"},
      {"1=2&3", "1E 01 00 1E 02 00 0B 15 1E 03 00 08"},
      {"\"a\"&1=1&\"b\"", "17 01 00 61 1E 01 00 1E 01 00 0B 15 08 17 01 00 62 08"},
      {"SUM(1&2=3)", "1E 01 00 1E 02 00 1E 03 00 0B 15 08 42 01 04 00"},
      // The intersection binds like "*" here, tighter than any operator for readers.
      {"2*A1 B1", "1E 02 00 44 00 00 00 C0 05 15 24 00 00 01 C0 0F"},
      {"-A1 B1", "44 00 00 00 C0 13 15 24 00 00 01 C0 0F"},
      // Where both read alike, nothing is added.
      {"A1 B1*2", "24 00 00 00 C0 24 00 00 01 C0 0F 1E 02 00 05"},
      {"8/4/2", "1E 08 00 1E 04 00 06 1E 02 00 06"},
      {"8/(4/2)", "1E 08 00 1E 04 00 1E 02 00 06 15 06"},
      {"1+2&3", "1E 01 00 1E 02 00 03 1E 03 00 08"},
      {"1<2=TRUE", "1E 01 00 1E 02 00 09 1D 01 0B"},
      {"-2^2", "1E 02 00 13 1E 02 00 07"},
      {"2^-2", "1E 02 00 1E 02 00 13 07"},
      {"-5%", "1E 05 00 13 14"},
      {"2^3%", "1E 02 00 1E 03 00 14 07"},
  };
  for (const auto& [formula, bytes] : cases) EXPECT_EQ(Code(formula), bytes) << formula;
}

TEST(BiffFormulaCompiler, Errors) {
  const std::pair<AnsiString, const char*> cases[] = {
      {"FOO(1)", "Function FOO is not supported"},
      {"ROUND(1)", "Function ROUND cannot be called with 1 arguments"},
      {"ROUND(1,2,3)", "Function ROUND cannot be called with 3 arguments"},
      {"\"" + std::string(256, 'x') + "\"", "String is too long"},
      {"IW1", "Column index is out of bounds"},
      {"A65537", "Row index is out of bounds"},
      {"A0", "Row index is out of bounds"},
      {"Data!A1", "Link table is not assigned"},
  };
  for (const auto& [formula, message] : cases) {
    TBiffFormulaCompiler compiler;
    try {
      compiler.Compile(formula);
      ADD_FAILURE() << formula;
    } catch (const rtl::Exception& e) {
      EXPECT_STREQ(e.what(), message) << formula;
    }
  }
}

// A formula constant is one bit off the number a number cell holds for the
// same text ("=A1-125.82205029" beside A1 = 125.82205029 is not 0): the
// decimals are divided by a power of ten instead of read as one decimal.
TEST(BiffFormulaCompiler, DecimalConstantsAreCorrectlyRounded) {
  for (const char* text : {"125.82205029", "0.1", "123.456", "2147483647.2147483647", "0.000000001"}) {
    TBiffFormulaCompiler compiler;
    compiler.Compile(text);
    ASSERT_EQ(compiler.Code().size(), 9u) << text;
    double value = 0;
    std::memcpy(&value, compiler.Code().data() + 1, 8);
    EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
  }
}

TEST(BiffFormulaFunctions, TableLookups) {
  EXPECT_EQ(TBiffFormulaFuncList::GetCount(), 120);
  EXPECT_TRUE(TBiffFormulaFuncList::Exists("vlookup"));
  EXPECT_EQ(TBiffFormulaFuncList::Get("ERROR.TYPE")->Id, 261);
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType("VLOOKUP", 0), 'V');
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType("VLOOKUP", 2), 'R');
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType("SUM", 29), 'R');
  EXPECT_THROW(TBiffFormulaFuncList::GetArgType("SUM", 30), EAssertionFailed);
  EXPECT_TRUE(TBiffFormulaFuncList::Get("TODAY")->Flag);
  for (int i = 1; i < TBiffFormulaFuncList::GetCount(); ++i)
    EXPECT_LT(TBiffFormulaFuncList::GetFunc(i - 1).Name, TBiffFormulaFuncList::GetFunc(i).Name);
}

TEST(BiffLinkTable, ReferencesAndMissingSheets) {
  TBiffLinkTable links;
  EXPECT_EQ(links.GetInternalSheetRef("A"), 0);
  EXPECT_EQ(links.GetInternalSheetRef("B"), 1);
  EXPECT_EQ(links.GetInternalSheetRef("A"), 0);
  EXPECT_EQ(links.FindSheet("C"), 2);
  links.SheetCount = 3;
  links.SetSheetIndex("B", 2);
  links.SetSheetIndex("C", 1);
  EXPECT_EQ(links.MissingSheets(), std::vector<AnsiString>{"A"});
  TBiffStream stream(false);
  links.Flush(stream);
  const auto recs = bifftest::Records(bifftest::Bytes(stream));
  EXPECT_EQ(bifftest::Hex(recs.at(0).payload), "03 00 01 04");
  // A sheet that does not exist refers to no sheet (#REF!), not to the first.
  EXPECT_EQ(bifftest::Hex(recs.at(1).payload), "02 00 00 00 FF FF FF FF 00 00 02 00 02 00");
}

// The user's ='страница 1'!A1 shows #REF! although the workbook has the
// sheet "Страница 1": readers take sheet names regardless of case (they
// refuse two sheets "A" and "a"), the link table matches them exactly.
TEST(BiffLinkTable, SheetNamesResolveRegardlessOfCase) {
  TBiffLinkTable links;
  links.GetInternalSheetRef("страница 1"_cp);
  links.GetInternalSheetRef("sheet2");
  links.SheetCount = 2;
  links.SetSheetIndex("Страница 1"_cp, 0);
  links.SetSheetIndex("Sheet2", 1);
  EXPECT_TRUE(links.MissingSheets().empty());
  // References that differ only in case are one entry, found either way.
  EXPECT_EQ(links.GetInternalSheetRef("СТРАНИЦА 1"_cp), 0);
  EXPECT_EQ(links.GetInternalSheetRef("SHEET2"), 1);
  EXPECT_EQ(links.FindSheet("Sheet2"), 1);
  EXPECT_EQ(links.GetRefsCount(), 2);
  TBiffStream stream(false);
  links.Flush(stream);
  const auto recs = bifftest::Records(bifftest::Bytes(stream));
  EXPECT_EQ(bifftest::Hex(recs.at(1).payload), "02 00 00 00 00 00 00 00 00 00 01 00 01 00");
}

// A workbook whose sheets differ only in case (readers refuse it, the writer
// does not stop it): a sheet spelled exactly as the reference still wins,
// whichever comes first, and a letter of another case is another letter
// when no sheet matches (Е is not Ё).
TEST(BiffLinkTable, ExactSpellingWinsOverCase) {
  TBiffLinkTable links;
  links.GetInternalSheetRef("b");
  links.GetInternalSheetRef("A");
  links.GetInternalSheetRef("Ёлка"_cp);
  links.SheetCount = 4;
  links.SetSheetIndex("B", 0);
  links.SetSheetIndex("b", 1);
  links.SetSheetIndex("A", 2);
  links.SetSheetIndex("a", 3);
  links.SetSheetIndex("елка"_cp, 3);
  EXPECT_EQ(links.MissingSheets(), std::vector<AnsiString>{"Ёлка"_cp});
  TBiffStream stream(false);
  links.Flush(stream);
  const auto recs = bifftest::Records(bifftest::Bytes(stream));
  EXPECT_EQ(bifftest::Hex(recs.at(1).payload), "03 00 00 00 01 00 01 00 00 00 02 00 02 00 00 00 FF FF FF FF");
}

}  // namespace
