/*
 * Tests of the interpreter's statements, built directly into the script's main statement through a
 * Builder rather than parsed from source text. Each test adds loops, case, try, call and
 * assignment statements, runs Execute, and checks the "Log" text and the variables the statements
 * changed. Append is the common probe: it writes a value into a fresh String temporary, then adds
 * that temporary and a space to Log. Tests that loop over cases clear the main statement and reset
 * Log first, so each case runs only its own statements.
 */
#include <gtest/gtest.h>

#include "script_builder.h"

using namespace script;
using namespace script::testing;
using namespace rtl::literals;

namespace {

// A main program built statement by statement, with a "Log" text that the
// statements append to.
struct StatementsTest : ::testing::Test {
  TfsScript script;
  // Declared after script because members are built in declaration order, so the builder gets an
  // already constructed script.
  Builder b{script};
  TfsStatement* main = script.MainStatement();
  // Log starts empty, so a test that appends values 1, 2 and 3 reads back "1 2 3 ".
  TfsVariable* log = b.Var("Log", fvtString, Variant(""));

  // Log := Log + <expression> + ' '
  void Append(TfsStatement* into, TfsDesignator* what, TfsScript* in = nullptr) {
    // A procedure body passes its local scope so that its temporaries and designators belong to
    // that scope. Without one, the fixture's own script is used.
    TfsScript* owner = in ? in : &script;
    // ++temp gives every call its own temporary (__t1, __t2, ...), so two Appends never share one.
    // The temporary is String-typed, so the value is turned into text by this assignment. For
    // example, 0.5 is stored as "0,5" under the current format settings.
    TfsVariable* text = b.Var(("__t" + std::to_string(++temp)).c_str(), fvtString, Variant(), owner);
    b.Assign(into, b.D(text, {}, owner), b.E({what}, owner), owner);
    b.Assign(into, b.D(log, {}, owner),
             b.E({b.D(log, {}, owner), Op{"+"}, b.D(text, {}, owner), Op{"+"}, Str{" "}}, owner), owner);
  }
  // Reads Log's current value as text after a run.
  std::string Log() { return log->GetValue().AsString(); }
  // Counts the temporaries made so far. Only Append uses it, to number their names.
  int temp = 0;
};

TEST_F(StatementsTest, PascalForRoundsAndFinalCounter) {
  struct Case {
    int start, stop;
    bool downward;
    bool bodyAssignsTen;
    const char* rounds;
    int finalCounter;  // 77: unchanged
  };
  // Start above stop in an upward loop, or below stop in a downward one, runs no round. The
  // counter then keeps its initial 77. The last case shows that assigning 10 to i in the body
  // neither ends the loop early nor changes the final counter.
  const Case cases[] = {
      {1, 3, false, false, "1 2 3 ", 3}, {5, 1, false, false, "", 77},     {1, 5, true, false, "", 77},
      {1, 1, false, false, "1 ", 1},     {3, 1, true, false, "3 2 1 ", 1}, {1, 3, false, true, "1 2 3 ", 3},
  };
  for (const Case& c : cases) {
    // Drops the previous case's loop so that only this case's statements run.
    main->Clear();
    log->SetValue(Variant(""));
    TfsVariable* i = b.Var("i", fvtInt, Variant(77));
    auto* loop = b.Add<TfsForStmt>(main);
    loop->Counter = i;
    loop->StartExpr = b.E({c.start});
    loop->StopExpr = b.E({c.stop});
    loop->Downward = c.downward;
    Append(loop, b.D(i));
    // Added after Append, so each round logs the counter before the body overwrites it.
    if (c.bodyAssignsTen) b.Assign(loop, b.D(i), b.E({10}));
    script.Execute();
    EXPECT_EQ(Log(), c.rounds) << c.start << ".." << c.stop;
    EXPECT_EQ(i->GetValue().AsInteger(), c.finalCounter) << c.start << ".." << c.stop;
  }
}

// With bounds 0.5 and 2.5 rounded to 0 and 2, the loop logs 0, 1 and 2.
TEST_F(StatementsTest, PascalForBoundsAreFloatsRoundedHalfToEven) {
  TfsVariable* i = b.Var("i", fvtInt);
  auto* loop = b.Add<TfsForStmt>(main);
  loop->Counter = i;
  loop->StartExpr = b.E({0.5});  // 0
  loop->StopExpr = b.E({2.5});   // 2
  Append(loop, b.D(i));
  script.Execute();
  EXPECT_EQ(Log(), "0 1 2 ");
}

TEST_F(StatementsTest, BasicForWithFractionalAndNegativeSteps) {
  struct Case {
    Variant start, stop, step;
    const char* rounds;
  };
  // A step of 0.5 visits 0, 0.5 and 1, logged in comma-decimal text. With no step, 1..3 counts up,
  // but 3..1 runs no round, so the default step does not turn downward.
  const Case cases[] = {
      {Variant(0), Variant(1), Variant(0.5), "0 0,5 1 "},
      {Variant(3), Variant(1), Variant(-1), "3 2 1 "},
      {Variant(1), Variant(3), Variant(), "1 2 3 "},
      {Variant(3), Variant(1), Variant(), ""},
  };
  for (const Case& c : cases) {
    main->Clear();
    log->SetValue(Variant(""));
    TfsVariable* i = b.Var("i", fvtVariant);
    auto* loop = b.Add<TfsVbForStmt>(main);
    loop->Counter = i;
    loop->StartExpr = b.E({c.start});
    loop->StopExpr = b.E({c.stop});
    // An empty step variant means StepExpr stays unset, which selects the default step.
    if (!c.step.IsEmpty()) loop->StepExpr = b.E({c.step});
    Append(loop, b.D(i));
    script.Execute();
    EXPECT_EQ(Log(), c.rounds);
  }
}

// With step 0 the counter never reaches the stop value. The body counts rounds in n and breaks
// when n is 5, so n ends at exactly 5.
TEST_F(StatementsTest, StepZeroLoopsUntilTheBodyLeaves) {
  TfsVariable* i = b.Var("i", fvtVariant);
  TfsVariable* n = b.Var("n", fvtInt, Variant(0));
  auto* loop = b.Add<TfsVbForStmt>(main);
  loop->Counter = i;
  loop->StartExpr = b.E({1});
  loop->StopExpr = b.E({2});
  loop->StepExpr = b.E({0});
  b.Assign(loop, b.D(n), b.E({b.D(n), Op{"+"}, 1}));
  auto* stop = b.Add<TfsIfStmt>(loop);
  stop->Test = b.E({b.D(n), Op{"="}, 5});
  b.Add<TfsBreakStmt>(stop);
  script.Execute();
  EXPECT_EQ(n->GetValue().AsInteger(), 5);
}

// The If with the break comes before the inner Append, so j = 2 leaves before logging. Trace: i=1
// logs j 1 then i 1; i=2 logs j 1 then i 2, giving "1 1 1 2 ".
TEST_F(StatementsTest, InnerBreakLeavesOnlyTheInnerLoop) {
  TfsVariable* i = b.Var("i", fvtInt);
  TfsVariable* j = b.Var("j", fvtInt);
  auto* outer = b.Add<TfsForStmt>(main);
  outer->Counter = i;
  outer->StartExpr = b.E({1});
  outer->StopExpr = b.E({2});
  auto* inner = b.Add<TfsForStmt>(outer);
  inner->Counter = j;
  inner->StartExpr = b.E({1});
  inner->StopExpr = b.E({3});
  auto* leave = b.Add<TfsIfStmt>(inner);
  leave->Test = b.E({b.D(j), Op{"="}, 2});
  b.Add<TfsBreakStmt>(leave);
  Append(inner, b.D(j));
  Append(outer, b.D(i));
  script.Execute();
  EXPECT_EQ(Log(), "1 1 1 2 ");
}

// Continue skips the Append but still reaches the until-test. n goes 1, 2, 3, and the loop ends
// when n >= 3 instead of repeating forever.
TEST_F(StatementsTest, ContinueInRepeatStillEvaluatesTheTest) {
  TfsVariable* n = b.Var("n", fvtInt, Variant(0));
  auto* loop = b.Add<TfsRepeatStmt>(main);
  loop->Test = b.E({b.D(n), Op{">="}, 3});
  b.Assign(loop, b.D(n), b.E({b.D(n), Op{"+"}, 1}));
  b.Add<TfsContinueStmt>(loop);
  Append(loop, b.D(n));  // never reached
  script.Execute();
  EXPECT_EQ(n->GetValue().AsInteger(), 3);
  EXPECT_EQ(Log(), "");
}

// Trace: the while loop raises n from 0 to 3. The do-while form runs its body before its test,
// adding 10 once to give 13, and then n < 0 is false.
TEST_F(StatementsTest, WhileAndDoWhileAndCppFor) {
  TfsVariable* n = b.Var("n", fvtInt, Variant(0));
  // while n < 3 do n := n + 1
  auto* w = b.Add<TfsWhileStmt>(main);
  w->Test = b.E({b.D(n), Op{"<"}, 3});
  b.Assign(w, b.D(n), b.E({b.D(n), Op{"+"}, 1}));
  // do { n := n + 10 } while (n < 0): runs once
  auto* d = b.Add<TfsRepeatStmt>(main);
  d->WhileForm = true;
  d->Test = b.E({b.D(n), Op{"<"}, 0});
  b.Assign(d, b.D(n), b.E({b.D(n), Op{"+"}, 10}));
  // for (i = 0; i < 3; i++) Log += i
  TfsVariable* i = b.Var("i", fvtInt);
  auto* f = b.Add<TfsCppForStmt>(main);
  b.Assign(f->InitPart, b.D(i), b.E({0}));
  f->Test = b.E({b.D(i), Op{"<"}, 3});
  // The step is a call statement on i with the "+" modifier, which increments i, as the last
  // call-statement test shows.
  b.Call(f->StepPart, b.D(i))->Modifier = "+";
  Append(f, b.D(i));
  script.Execute();
  EXPECT_EQ(n->GetValue().AsInteger(), 13);
  EXPECT_EQ(Log(), "0 1 2 ");
}

// Pick is a host function that counts how often it is read. The check reads == 1 shows the case
// value is evaluated once, not once per selector.
TEST_F(StatementsTest, CaseValueIsEvaluatedOnceAndOnlyOneBranchRuns) {
  int reads = 0;
  TfsMethodHelper* value =
      script.AddMethod("function Pick: Integer", [&](rtl::TObject*, TClass, const AnsiString&, TfsMethodHelper*) {
        ++reads;
        return Variant(4);
      });
  for (bool withMatch : {true, false}) {
    main->Clear();
    log->SetValue(Variant(""));
    reads = 0;
    auto* c = b.Add<TfsCaseStmt>(main);
    c->CaseValue = b.E({b.D(value)});
    // With a match, the value 4 fits both 3..5 and the label 4. Only the first fitting selector,
    // k=1, runs, so Log is "1 ". Without a match, the labels become 3..3 and 6..6, and the else
    // part runs.
    const int labels[][2] = {{1, 2}, {3, withMatch ? 5 : 3}, {withMatch ? 4 : 6, withMatch ? 4 : 6}};
    for (int k = 0; k < 3; ++k) {
      auto* sel = b.Add<TfsCaseSelector>(c);
      sel->Labels = b.Set({b.E({labels[k][0]}), nullptr, b.E({labels[k][1]})});
      // Each selector logs a variable holding its own index k, so Log shows which branch ran.
      Append(sel, b.D(&script, {{b.Var(("k" + std::to_string(k)).c_str(), fvtInt, Variant(k)), {}}}));
    }
    if (!withMatch) Append(c->ElsePart, b.D(&script, {{b.Var("e", fvtString, Variant("else")), {}}}));
    script.Execute();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Log(), withMatch ? "1 " : "else ");
  }
  // No match and no else: nothing runs.
  main->Clear();
  log->SetValue(Variant(""));
  auto* c = b.Add<TfsCaseStmt>(main);
  // The value 9 fits no label and there is no else part, so no statement runs and Log stays empty.
  c->CaseValue = b.E({9});
  auto* sel = b.Add<TfsCaseSelector>(c);
  sel->Labels = b.Set({b.E({1})});
  Append(sel, b.D(log));
  script.Execute();
  EXPECT_EQ(Log(), "");
}

TEST_F(StatementsTest, TryExceptSetsTheExceptionVariablesAndGoesOn) {
  // The handler fills these two script variables, so they must exist before the run.
  script.AddVariable("ExceptionClassName", "String", Variant(""));
  script.AddVariable("ExceptionMessage", "String", Variant(""));
  TfsVariable* x = b.Var("x", fvtInt, Variant(0));
  auto* t = b.Add<TfsTryStmt>(main);
  // CatchForm makes HandlerPart an except block. Without it, the next test shows HandlerPart
  // acting as a finally block.
  t->CatchForm = true;
  b.Assign(t, b.D(x), b.E({Str{"oops"}}));  // a conversion error
  Append(t, b.D(x));                        // not reached
  // The except part logs the message. The statement after the try then logs the class name, which
  // shows that execution goes on after the handler.
  Append(t->HandlerPart, b.D(script.FindLocal("ExceptionMessage")));
  Append(main, b.D(script.FindLocal("ExceptionClassName")));
  script.Execute();
  EXPECT_EQ(Log(), std::string("Нельзя преобразовать значение типа (String) в тип (Integer) EConvertError "_cp));
}

TEST_F(StatementsTest, TryFinallyRunsTheFinallyPartAndPassesTheError) {
  TfsVariable* x = b.Var("x", fvtInt, Variant(0));
  auto* t = b.Add<TfsTryStmt>(main);
  b.Assign(t, b.D(x), b.E({Str{"oops"}}));
  // Both statements in the finally part run, with x still 0, before the error leaves Execute.
  Append(t->HandlerPart, b.D(x));
  Append(t->HandlerPart, b.D(x));
  EXPECT_THROW(script.Execute(), rtl::EConvertError);
  EXPECT_EQ(Log(), "0 0 ");
  // Both flags are cleared even though the run ended by an exception, so the script can run again.
  EXPECT_FALSE(script.BodyRunning);
  EXPECT_FALSE(script.ExitPending);
}

TEST_F(StatementsTest, ExitAndBreakThroughFinallyRunTheWholeFinallyPart) {
  // function F: try Result := 1; exit; Result := 2 finally Log += 'a'; Log += 'b' end; Result := 3
  TfsProcVariable* f = b.Proc("F", true, fvtInt);
  TfsScript* local = f->LocalScope;
  Builder lb(*local);
  // The statements go into F's local scope through its own builder lb, while a and bb are script
  // variables designated from that scope.
  auto* t = lb.Add<TfsTryStmt>(local->MainStatement());
  lb.Assign(t, lb.D(f->LinkedItem), lb.E({1}, local));
  lb.Add<TfsExitStmt>(t);
  lb.Assign(t, lb.D(f->LinkedItem), lb.E({2}, local));
  TfsVariable* a = b.Var("a", fvtString, Variant("a"));
  TfsVariable* bb = b.Var("bb", fvtString, Variant("b"));
  Append(t->HandlerPart, b.D(a, {}, local), local);
  Append(t->HandlerPart, b.D(bb, {}, local), local);
  lb.Assign(local->MainStatement(), lb.D(f->LinkedItem), lb.E({3}, local));
  // Exit skips Result := 2 and Result := 3, so F returns 1. Both finally statements still run.
  EXPECT_EQ(script.CallFunction("F", Variant::Null()).AsInteger(), 1);
  EXPECT_EQ(Log(), "a b ");

  // while true do try break finally Log += 'c'; Log += 'd' end
  log->SetValue(Variant(""));
  auto* w = b.Add<TfsWhileStmt>(main);
  // The loop condition is always true, so only the break inside the try ends it. The whole finally
  // part must still run, giving "c d ".
  w->Test = b.E({true});
  auto* t2 = b.Add<TfsTryStmt>(w);
  b.Add<TfsBreakStmt>(t2);
  TfsVariable* c = b.Var("c", fvtString, Variant("c"));
  TfsVariable* d = b.Var("d", fvtString, Variant("d"));
  Append(t2->HandlerPart, b.D(c));
  Append(t2->HandlerPart, b.D(d));
  script.Execute();
  EXPECT_EQ(Log(), "c d ");
}

TEST_F(StatementsTest, StrayBreakDoesNotCutLaterRunsShort) {
  // procedure P: break; (outside any loop) then Log += 'p'
  TfsProcVariable* p = b.Proc("P", false, fvtClass);
  TfsScript* local = p->LocalScope;
  // This break sits outside any loop in P. The main for loop that follows must still run both
  // rounds.
  b.Add<TfsBreakStmt>(local->MainStatement());
  // main: P; for i := 1 to 2 do Log += i
  b.Call(main, b.D(p));
  TfsVariable* i = b.Var("i", fvtInt);
  auto* loop = b.Add<TfsForStmt>(main);
  loop->Counter = i;
  loop->StartExpr = b.E({1});
  loop->StopExpr = b.E({2});
  Append(loop, b.D(i));
  script.Execute();
  EXPECT_EQ(Log(), "1 2 ");
  EXPECT_FALSE(local->BreakPending);
  // A stray break in the main program does not stop the next run.
  b.Add<TfsBreakStmt>(main);
  script.Execute();
  script.Execute();
  EXPECT_EQ(Log(), "1 2 1 2 1 2 ");
}

TEST_F(StatementsTest, OnRunLineFollowsTheStatementsInOrder) {
  std::vector<std::string> lines;
  script.OnRunLine = [&](TfsScript*, const AnsiString&, const AnsiString& pos) { lines.push_back(pos); };
  TfsVariable* i = b.Var("i", fvtInt);
  // Restarts the builder's position numbering, so the next statements report as 1:1, 2:1 and so
  // on.
  b.line = 0;
  b.Assign(main, b.D(i), b.E({0}));     // 1:1
  auto* w = b.Add<TfsWhileStmt>(main);  // 2:1
  w->Test = b.E({b.D(i), Op{"<"}, 2});
  b.Assign(w, b.D(i), b.E({b.D(i), Op{"+"}, 1}));  // 3:1
  auto* never = b.Add<TfsWhileStmt>(main);         // 4:1
  never->Test = b.E({false});
  b.Assign(never, b.D(i), b.E({0}));  // 5:1
  b.Add<TfsBreakStmt>(main);          // 6:1: reports nothing
  script.Execute();
  // The while statement is reported once, not once per test, and its body once per round. The
  // never-run body at 5:1 and the break report nothing.
  EXPECT_EQ(lines, (std::vector<std::string>{"1:1", "2:1", "3:1", "3:1", "4:1"}));
}

TEST_F(StatementsTest, TerminateStopsTheProcedureAndTheMainProgram) {
  script.AddMethod("procedure Stop", [&](rtl::TObject*, TClass, const AnsiString&, TfsMethodHelper*) {
    // Terminate, called from inside a host method, stops both the rest of P and the rest of main,
    // so neither the "inner" nor the "outer" Append runs.
    script.Terminate();
    return Variant();
  });
  TfsProcVariable* p = b.Proc("P", false, fvtClass);
  TfsScript* local = p->LocalScope;
  TfsVariable* afterStop = b.Var("AfterStop", fvtString, Variant("inner"));
  b.Call(local->MainStatement(), b.D(script.FindLocal("Stop"), {}, local));
  Append(local->MainStatement(), b.D(afterStop, {}, local), local);
  b.Call(main, b.D(p));
  Append(main, b.D(b.Var("Outer", fvtString, Variant("outer"))));
  script.Execute();
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(script.TerminateRequested);  // cleared when the run ends
}

TEST_F(StatementsTest, CallStatementIncrementsAndWithStoresTheObject) {
  TfsVariable* n = b.Var("n", fvtInt, Variant(5));
  // Two "+" calls and one "-" call: 5 + 1 + 1 - 1 = 6.
  b.Call(main, b.D(n))->Modifier = "+";
  b.Call(main, b.D(n))->Modifier = "+";
  b.Call(main, b.D(n))->Modifier = "-";
  TfsVariable* hidden = b.Var("_WithList_0", fvtVariant);
  auto* with = b.Add<TfsWithStmt>(main);
  with->ObjectDesignator = b.D(n);
  // The with statement stores its object's value, 6, in the hidden variable.
  with->WithVariable = hidden;
  script.Execute();
  EXPECT_EQ(n->GetValue().AsInteger(), 6);
  EXPECT_EQ(hidden->GetValue().AsInteger(), 6);
}

TEST_F(StatementsTest, CompoundAssignmentStatements) {
  struct Case {
    std::function<TfsAssignmentStmt*(TfsScript*)> make;
    Variant start, operand, expected;
  };
  // The div case gives 2.5 from 5 / 2, which is float division. That is why x is a Variant
  // variable and not an Integer.
  const Case cases[] = {
      {[](TfsScript* s) { return new TfsAssignPlusStmt(s); }, Variant(5), Variant(2), Variant(7)},
      {[](TfsScript* s) { return new TfsAssignMinusStmt(s); }, Variant(5), Variant(2), Variant(3)},
      {[](TfsScript* s) { return new TfsAssignMulStmt(s); }, Variant(5), Variant(2), Variant(10)},
      {[](TfsScript* s) { return new TfsAssignDivStmt(s); }, Variant(5), Variant(2), Variant(2.5)},
  };
  for (const Case& c : cases) {
    main->Clear();
    TfsVariable* x = b.Var("x", fvtVariant, c.start);
    TfsAssignmentStmt* st = c.make(&script);
    st->TargetDesignator = b.D(x);
    st->ValueExpr = b.E({c.operand});
    // Optimize is called after the target and value are set and before the statement joins main.
    st->Optimize();
    main->Add(st);
    script.Execute();
    EXPECT_TRUE(rtl::VarSameValue(x->GetValue(), c.expected)) << rtl::VarToStr(x->GetValue());
  }
}

}  // namespace
