// Programs that used to compile and run to the end while part of their work
// was silently lost: a write through chained indexes, the inner updates of a
// recursion through a var parameter, a break in a C-like switch that left
// the enclosing loop or program, and a statement that did not parse and
// took the rest of the program with it. One table of cases per behaviour,
// each in the languages it concerns.
#include <gtest/gtest.h>

#include <string>

#include "script/fs_iinterpreter.h"

using namespace script;
using rtl::Variant;

namespace {

// A script with the system library and Print, which writes its argument and
// a blank to the log (Null and Empty by name).
struct Printer {
  TfsScript script;
  std::string log;
  Printer() {
    script.AddRTTI();
    script.AddMethod("procedure Print(Value: Variant)",
                     [this](rtl::TObject*, TClass, const AnsiString&, Variant& params) {
                       const Variant& v = params[0];
                       log += v.IsEmpty() ? "Empty" : v.IsNull() ? "Null" : v.AsString();
                       log += ' ';
                       return Variant();
                     });
  }
  // Compiles and runs; the log, or the compile error with its position.
  std::string Run(const char* language, const std::string& text) {
    script.SyntaxType = language;
    script.Lines.SetText(text);
    if (!script.Compile()) return "error: " + script.ErrorMessage + " at " + script.ErrorPosition;
    try {
      script.Execute();
    } catch (const std::exception& e) {
      return log + "raised: " + e.what();
    }
    return log;
  }
};

struct Case {
  const char* language;
  const char* text;
  const char* expected;
};

void RunCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string(c->language) + ": " + c->text);
    Printer p;
    EXPECT_EQ(p.Run(c->language, c->text), c->expected);
  }
}

}  // namespace

// One "[" per dimension names the same element as one "[" with every index.
TEST(ScriptLostWork, ChainedIndexesReachTheElementOfAManyDimensionalArray) {
  const Case cases[] = {
      {"JScript", "var m[2, 3];\r\nm[1][2] = 5;\r\nPrint(m[1, 2]);\r\nPrint(m[1][2]);", "5 5 "},
      {"BasicScript", "dim m[2, 3]\r\nm[1][2] = 5\r\nPrint(m[1, 2])\r\nPrint(m[1][2])", "5 5 "},
      {"C++Script", "Variant m[2, 3]; { m[1][2] = 5; Print(m[1, 2]); Print(m[1][2]); }", "5 5 "},
      {"PascalScript",
       "var m: array[0..1, 0..2] of Variant;\r\n"
       "begin m[0][1] := 'y'; Print(m[0, 1]); Print(m[0][1]) end.",
       "y y "},
      {"PascalScript",
       "var m: array[0..1, 0..1, 0..1] of Integer;\r\n"
       "begin m[1][0][1] := 7; m[0, 1][1] := 8; Print(m[1, 0, 1]); Print(m[0][1][1]) end.",
       "7 8 "},
      // An array made at run time and held in a variant.
      {"PascalScript",
       "var v: Variant;\r\n"
       "begin v := VarArrayCreate([0, 1, 0, 2], varVariant); v[0][1] := 7; Print(v[0, 1]); Print(v[0][1]) end.",
       "7 7 "},
      {"JScript", "v = VarArrayCreate([0, 1, 0, 2], varVariant);\r\nv[1][2] = 7;\r\nPrint(v[1, 2]);", "7 "},
      // A variant parameter holds its argument's array while the routine runs.
      {"PascalScript",
       "procedure P(a: Variant); begin a[1][0] := 'z'; Print(a[1, 0]) end;\r\n"
       "begin P(VarArrayCreate([0, 1, 0, 1], varVariant)) end.",
       "z "},
      {"JScript", "function P(a) { Print(a[1]); }\r\nv = VarArrayCreate([0, 1], varVariant);\r\nv[1] = 6;\r\nP(v);",
       "6 "},
      // A value nothing can be read from at run time is an error, not a
      // write that goes nowhere.
      {"PascalScript", "var v: Variant;\r\nbegin v[0] := 7; Print(1) end.", "raised: Array type required"},
      {"JScript", "o.Size = 7;\r\nPrint(1);", "raised: Class type required"},
      // A step short of its arguments is refused where it is written.
      {"JScript", "var m[2, 3];\r\nPrint(m[1].Size);", "error: Not enough actual parameters at 2:16"},
      {"PascalScript", "var m: array[0..1, 0..2] of Variant;\r\nbegin m[0].x := 1 end.",
       "error: Not enough actual parameters at 2:13"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

// The caller's locals are put back after a recursive call, and only then
// does a var parameter's value go back to its argument.
TEST(ScriptLostWork, RecursionThroughAVarParameterKeepsTheInnerUpdates) {
  const Case cases[] = {
      {"PascalScript",
       "procedure R(var x: Integer; n: Integer);\r\n"
       "begin if n > 0 then begin x := x + 1; R(x, n - 1); end; end;\r\n"
       "var v: Integer;\r\n"
       "begin v := 0; R(v, 3); Print(v) end.",
       "3 "},
      // The caller's own locals still come back as they were.
      {"PascalScript",
       "procedure R(var x: Integer; n: Integer);\r\n"
       "var mine: Integer;\r\n"
       "begin mine := n; if n > 0 then begin x := x * 10 + n; R(x, n - 1); end; Print(mine) end;\r\n"
       "var v: Integer;\r\n"
       "begin v := 0; R(v, 3); Print(v) end.",
       "0 1 2 3 321 "},
      {"C++Script",
       "void R(int &x, int n) { if (n > 0) { x = x + 1; R(x, n - 1); } }\r\n"
       "int v; { v = 0; R(v, 3); Print(v); }",
       "3 "},
      {"BasicScript",
       "sub R(byref x, n)\r\n"
       "  if n > 0 then\r\n"
       "    x = x + 1\r\n"
       "    R(x, n - 1)\r\n"
       "  end if\r\n"
       "end sub\r\n"
       "v = 0\r\n"
       "R(v, 3)\r\n"
       "Print(v)",
       "3 "},
  };
  RunCases(std::begin(cases), std::end(cases));
}

// A break in a C-like switch ends the switch; in PascalScript's and
// BasicScript's case it still ends the loop around it.
TEST(ScriptLostWork, BreakInASwitchLeavesOnlyTheSwitch) {
  const Case cases[] = {
      {"C++Script", "{ int x = 1; switch (x) { case 1: { Print(\"a\"); break; } } Print(\"after\"); }", "a after "},
      {"C++Script",
       "int i; { for (i = 0; i < 3; i++) { switch (i) { case 1: { Print(\"one\"); break; } default: Print(i); } "
       "Print(\"end\"); } Print(\"done\"); }",
       "0 end one end 2 end done "},
      // continue in a switch goes on with the enclosing loop.
      {"C++Script",
       "int i; { for (i = 0; i < 3; i++) { switch (i) { case 1: continue; } Print(i); } Print(\"done\"); }",
       "0 2 done "},
      {"JScript", "x = 1;\r\nswitch (x) { case 1: { Print(\"a\"); break; } }\r\nPrint(\"after\");", "a after "},
      {"JScript",
       "for (i = 0; i < 3; i++) { switch (i) { case 1: break; default: Print(i); } Print(\"end\"); }\r\n"
       "Print(\"done\");",
       "0 end end 2 end done "},
      {"PascalScript",
       "var i: Integer;\r\n"
       "begin for i := 0 to 3 do begin case i of 1: break; end; Print(i) end; Print('done') end.",
       "0 done "},
  };
  RunCases(std::begin(cases), std::end(cases));
}

// Text after a program's end may be left; a statement that does not parse
// is a compile error at its position.
TEST(ScriptLostWork, AStatementThatDoesNotParseIsACompileError) {
  const Case cases[] = {
      {"JScript", "Print(1);\r\n@@@;\r\nPrint(2);", "error: Syntax error at 2:1"},
      {"JScript", "Print(1);\r\nPrint(2) Print(3) )\r\nPrint(4);", "error: Syntax error at 2:19"},
      {"BasicScript", "Print(0)\r\nfor n = 1 to 2 : Print(n) : next\r\nPrint(3)", "error: Syntax error at 2:16"},
      {"BasicScript",
       "set l = new TStringList\r\n"
       "with l\r\n"
       "  .Add(\"y\")\r\n"
       "end with\r\n"
       "Print(l.Count)",
       "error: Syntax error at 3:3"},
      {"BasicScript", "Print(1)\r\n@@@\r\nPrint(2)", "error: Syntax error at 2:1"},
      {"C++Script", "{ Print(1);\r\n@@@;\r\nPrint(2); }", "error: '}' expected at 2:1"},
      {"PascalScript", "begin Print(1);\r\n@@@;\r\nPrint(2) end.", "error: ';' expected at 2:1"},
      {"C++Script", "void f() { }\r\n@@@\r\n{ Print(1); }", "error: '{' expected at 2:1"},
      // After the program's end.
      {"PascalScript", "begin Print(1) end.\r\n@@@", "1 "},
      {"C++Script", "{ Print(1); }\r\n@@@", "1 "},
      // Blanks, comments and line ends after the last statement are fine.
      {"JScript", "Print(1);\r\n  // done\r\n/* really */\r\n\r\n", "1 "},
      {"BasicScript", "Print(1)\r\n' done\r\n\r\n", "1 "},
  };
  RunCases(std::begin(cases), std::end(cases));
}

// BasicScript's set statement is an assignment written inside another.
TEST(ScriptLostWork, BasicSetStatementAssigns) {
  const Case cases[] = {
      {"BasicScript", "set x = 5\r\nPrint(x)", "5 "},
      {"BasicScript", "x = 1\r\nset x = x + 1 : Print(x)", "2 "},
      {"BasicScript", "dim a[2]\r\nset a[1] = \"v\"\r\nPrint(a[1])", "v "},
  };
  RunCases(std::begin(cases), std::end(cases));
}

// A designator whose members are found while the script runs, met again
// after its first evaluation failed (the variable held no array or object
// yet): each evaluation must find them anew, reading the value the variable
// holds by then or raising again. A failed build that left a designator
// without steps would make every later read answer Null and every later
// write store nothing, silently.
TEST(ScriptLostWork, ARunTimeDesignatorThatFailedOnceIsBuiltAgain) {
  const Case cases[] = {
      // The read fails while v is unassigned, then reads what v holds.
      {"PascalScript",
       "var v: Variant; i: Integer;\r\n"
       "begin for i := 0 to 1 do begin\r\n"
       "  try Print(v[1]) except Print('failed') end;\r\n"
       "  v := VarArrayCreate([0, 2], varVariant); v[1] := 'set' end end.",
       "failed set "},
      {"JScript",
       "for (i = 0; i < 2; i++) {\r\n"
       "  try { Print(v[1]); } except { Print(\"failed\"); }\r\n"
       "  v = VarArrayCreate([0, 2], varVariant); v[1] = \"set\"; }",
       "failed set "},
      {"C++Script",
       "Variant v; int i;\r\n"
       "{ for (i = 0; i < 2; i++) {\r\n"
       "  try { Print(v[1]); } except { Print(\"failed\"); }\r\n"
       "  v = VarArrayCreate([0, 2], varVariant); v[1] = \"set\"; } }",
       "failed set "},
      {"BasicScript",
       "for i = 0 to 1\r\n"
       "  try\r\n"
       "    Print(v[1])\r\n"
       "  catch\r\n"
       "    Print(\"failed\")\r\n"
       "  end try\r\n"
       "  v = VarArrayCreate([0, 2], varVariant)\r\n"
       "  v[1] = \"set\"\r\n"
       "next",
       "failed set "},
      // A write to a member of a variable that never holds an object raises
      // every time, not only the first.
      {"PascalScript",
       "var o: Variant; i: Integer;\r\n"
       "begin for i := 0 to 2 do try o.Size := 7; Print('stored') except Print(ExceptionMessage) end end.",
       "Class type required Class type required Class type required "},
      {"JScript",
       "for (i = 0; i < 3; i++) { try { o.Size = 7; Print(\"stored\"); } except { Print(ExceptionMessage); } }",
       "Class type required Class type required Class type required "},
  };
  RunCases(std::begin(cases), std::end(cases));
}
