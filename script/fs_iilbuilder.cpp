// The program builder: the intermediate program of any language becomes the
// interpreter's items, statements, expressions and designators, with the
// static checks (declarations, types, parameter counts, assignability). Every
// fault raises with a message of the engine's table; ParseILScript turns it
// into the script's compile error at the position of the element last read.
#include <algorithm>
#include <memory>

#include "platform/rtl/components.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/textcase.h"
#include "platform/rtl/typinfo.h"
#include "script/fs_iconst.h"
#include "script/fs_idisp.h"
#include "script/fs_iexpression.h"
#include "script/fs_iilparser.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_istatements.h"
#include "script/fs_itools.h"

namespace script {

using namespace rtl::literals;

namespace {

// Wraps a name in single quotes for the end of an error message, so x becomes 'x'.
AnsiString Quoted(const AnsiString& name) { return "'" + name + "'"; }
// Lower-cases the element's name so the dispatchers can compare it with lower-case literals.
AnsiString Lowered(const TfsXMLItem* item) { return rtl::AnsiLowerCase(item->Name); }
// Compares an element's name with a literal regardless of case.
bool Named(const TfsXMLItem* item, std::string_view name) { return rtl::AnsiSameText(item->Name, name); }

// Gives the child that Find locates by name, or nullptr when Find returns a negative index, so
// callers can test for an optional child in one step.
const TfsXMLItem* ChildNamed(const TfsXMLItem* item, std::string_view name) {
  int i = item->Find(name);
  return i < 0 ? nullptr : item->Items(i);
}

// The largest array a declaration may ask for: bigger ones are refused at
// compile time rather than exhausting memory.
constexpr std::int64_t kMaxArrayElements = std::int64_t{1} << 22;

// A designator left to be built from its intermediate text when first used.
class TfsILLateBinding : public TfsLateBinding {
 public:
  // item_ is an object of its own rather than a pointer, because callers such as AddFirstStep pass
  // a local element that ends as soon as they return.
  TfsILLateBinding(const TfsXMLItem* item, bool declareVars) : declareVars_(declareVars) { item_.Assign(item); }
  // Runs on first use with a fresh parser that keeps the declare-variables setting. It is marked
  // as building late, so a second deferral fails in BindLate instead of producing an empty
  // designator.
  TfsDesignator* Build(TfsScript& script) override {
    TfsILParser parser(&script);
    parser.SetDeclareVars(declareVars_);
    parser.SetBuildingLate(true);
    return parser.DoDesignator(&item_, &script, emNone);
  }

 private:
  // The designator's intermediate text, kept until Build runs.
  TfsXMLItem item_;
  // Whether undeclared names are errors when the designator is finally built.
  bool declareVars_;
};

}  // namespace

// Counts the builder's nesting so hostile intermediate text ends in an error
// instead of a stack overflow.
class TfsILParser::DepthGuard {
 public:
  // The counter is stepped back before raising: a constructor that throws never gets its
  // destructor called, so without this the depth would stay one too high for the rest of the
  // build.
  explicit DepthGuard(TfsILParser& parser) : parser_(parser) {
    if (++parser_.buildDepth_ > kMaxBuildDepth) {
      --parser_.buildDepth_;
      throw rtl::Exception(NestedTooDeeplyText());
    }
  }
  // Runs on every exit, including a raise, so the depth always matches the builders still active.
  ~DepthGuard() { --parser_.buildDepth_; }
  // Copying is disabled because each copy would decrement the shared counter once more on
  // destruction.
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  TfsILParser& parser_;
};

// ---- entry ----

void TfsILParser::ParseILScript() {
  // Without a script there is nowhere to build or report, so nothing happens.
  if (!script_) return;
  // All per-build state is reset here, so a parser that built before starts clean and reports no
  // stale unit or position.
  withStack_.clear();
  script_->ErrorUnitName.clear();
  buildUnit_.clear();
  buildDepth_ = 0;
  errorPos_.clear();
  try {
    // Success clears ErrorPosition; the caller judges success by ErrorMessage alone.
    DoProgram(ilDocument_.Root(), script_);
    script_->ErrorPosition.clear();
  } catch (const std::exception& e) {
    script_->ErrorMessage = e.what();
    // An exception with no text is given a fixed default message, so an empty ErrorMessage keeps
    // meaning success.
    if (script_->ErrorMessage.empty()) script_->ErrorMessage = "Ошибка компиляции"_cp;
    // errorPos_ holds the pos of the last element read that carried one, and buildUnit_ names the
    // unit being built, because neither is restored on the way out of a raise.
    script_->ErrorPosition = errorPos_;
    script_->ErrorUnitName = buildUnit_;
  }
}

// An element without a pos leaves the previous position in place, so a fault points at the nearest
// earlier element that had one.
void TfsILParser::ErrorPos(const TfsXMLItem* item) {
  AnsiString pos = item->GetProp("pos");
  if (!pos.empty()) errorPos_ = pos;
}

// Every check in the builders raises through here with a message from the engine's table.
void TfsILParser::Fail(const AnsiString& message) { throw rtl::Exception(message); }

// FindLocal looks only at the current scope, so a name may hide one from an outer scope but may
// not appear twice in the same one.
void TfsILParser::CheckIdent(TfsScript* prog, const AnsiString& name) {
  if (prog->FindLocal(name)) Fail(SIdRedeclared() + Quoted(name));
}

// A known name is returned as found. Otherwise, if declarations are required, it is an error; if
// not, a Variant variable is created and added to the top script rather than to prog, so an
// implicit name is shared by every scope.
TfsCustomVariable* TfsILParser::FindVar(TfsScript* prog, const AnsiString& name) {
  if (TfsCustomVariable* found = prog->Find(name)) return found;
  if (declareVars_) Fail(SIdUndeclared() + Quoted(name));
  auto* variable = new TfsVariable(name, fvtVariant, "Variant");
  script_->Add(name, variable);
  return variable;
}

// The type name is first looked up among the aliases: the current program's "types" child if it
// has one, otherwise the grammar's list. A match is replaced by its alias's "type" property before
// StrToVarType maps it. A class type must also be registered with the script.
void TfsILParser::FindType(const AnsiString& name, TfsVarType& type, AnsiString& typeName) {
  typeName = name;
  const TfsXMLItem* aliases = programRoot_ ? ChildNamed(programRoot_, "types") : nullptr;
  if (!aliases && grammar_) aliases = grammar_->Types();
  if (aliases)
    if (const TfsXMLItem* alias = ChildNamed(aliases, name)) typeName = alias->GetProp("type");
  type = StrToVarType(typeName, script_);
  if (type == fvtClass && !script_->FindClass(typeName)) Fail(SUnknownType() + Quoted(typeName));
}

// The message names the target's full type first and the source's second.
void TfsILParser::CheckTypeCompatibility(TfsCustomVariable* target, TfsCustomVariable* source) {
  if (!AssignCompatible(target, source, script_))
    Fail(SIncompatibleTypes() + ": '" + target->GetFullTypeName() + "', '" + source->GetFullTypeName() + "'");
}

// ---- programs and declarations ----

void TfsILParser::DeclareRoutines(const TfsXMLItem* item, TfsScript* prog) {
  // This first pass declares every procedure and function, including those nested in compound
  // statements, before any statement is built. A call can therefore come before the routine's
  // text; DoProc2 builds the bodies later.
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    AnsiString name = Lowered(child);
    if (name == "procedure")
      DoProc1(child, prog, false);
    else if (name == "function")
      DoProc1(child, prog, true);
    else if (name == "compoundstmt")
      DeclareRoutines(child, prog);
  }
}

// programRoot_ is switched for the nested program so that FindType reads that program's own type
// aliases. Declarations come first, then every child is built into prog's main statement.
void TfsILParser::DoProgram(const TfsXMLItem* item, TfsScript* prog) {
  DepthGuard guard(*this);
  const TfsXMLItem* savedRoot = programRoot_;
  programRoot_ = item;
  DeclareRoutines(item, prog);
  for (int i = 0; i < item->Count(); ++i) DoStmt(item->Items(i), prog, prog->MainStatement());
  programRoot_ = savedRoot;
}

// Builds one variable or parameter for the ident child at identIndex of a declaration group.
// Parameters come with statements == nullptr, locals with the list that their initializers run in.
TfsCustomVariable* TfsILParser::CreateVar(const TfsXMLItem* item, TfsScript* prog, int identIndex,
                                          TfsStatement* statements, bool isParameter, bool byRef) {
  const TfsXMLItem* ident = item->Items(identIndex);
  const AnsiString name = ident->GetProp("text");
  int typeIndex = item->Find("type");
  // A type after the first child marks the group style, where the names precede a shared type. A
  // type at index 0, or no type at all (which means Variant), is the C-like style, where each name
  // owns what follows it.
  const bool groupStyle = typeIndex > 0;
  TfsVarType type;
  AnsiString typeName;
  FindType(typeIndex >= 0 ? item->Items(typeIndex)->GetProp("text") : AnsiString("Variant"), type, typeName);

  // The starting value by kind: false, empty text, Null for arrays, Variants, enums and
  // constructors, and 0 for every other type.
  Variant value;
  switch (type) {
    case fvtBool: value = false; break;
    case fvtChar:
    case fvtString: value = AnsiString(); break;
    case fvtArray:
    case fvtVariant:
    case fvtEnum:
    case fvtConstructor: value = Variant::Null(); break;
    default: value = 0;
  }

  // The children that belong to this name: up to the next name, or all of
  // them when the type stands behind the names of a group.
  int from = groupStyle ? 0 : identIndex + 1;
  // In the C-like style, "int a[3] = x, b" gives the children type, ident a, array, init, ident b;
  // for a (index 1) the scan covers indices 2 and 3 and stops at b. In the group style, any array
  // or init in the group applies to every name.
  int to = item->Count();
  if (!groupStyle)
    for (int i = identIndex + 1; i < item->Count(); ++i)
      if (Named(item->Items(i), "ident")) {
        to = i;
        break;
      }
  const TfsXMLItem* array = nullptr;
  const TfsXMLItem* init = nullptr;
  for (int i = from; i < to; ++i) {
    const TfsXMLItem* child = item->Items(i);
    if (Named(child, "array")) array = child;
    if (Named(child, "init")) init = child;
  }

  TfsArrayHelper* helper = nullptr;
  const AnsiString elementTypeName = typeName;
  const TfsVarType elementType = type;
  // Each dimension is evaluated at compile time. One value n means 0..n-1 and two mean low..high,
  // so [5] gives 0..4 and [1, 10] gives 1..10. Values after the second are never read.
  if (array) {
    ErrorPos(array);
    std::vector<int32_t> bounds;
    std::int64_t elements = 1;
    for (int d = 0; d < array->Count(); ++d) {
      const TfsXMLItem* dim = array->Items(d);
      if (!Named(dim, "dim")) continue;
      ErrorPos(dim);
      std::vector<std::int32_t> values;
      for (int k = 0; k < dim->Count() && values.size() < 2; ++k) {
        std::unique_ptr<TfsExpression> e(DoExpression(dim->Items(k), prog));
        values.push_back(e->GetValue().AsInteger());
      }
      // A dimension with no values is skipped rather than counted.
      if (values.empty()) continue;
      int32_t low = values.size() == 1 ? 0 : values[0];
      int32_t high = values.size() == 1 ? values[0] - 1 : values[1];
      // The product is kept in 64 bits so a huge span cannot wrap, and a span with high below low
      // counts as one element. For [2048][4096] the product 8388608 exceeds the 4194304 limit and
      // the declaration raises a range error.
      elements *= std::max<std::int64_t>(std::int64_t{high} - low + 1, 1);
      if (elements > kMaxArrayElements) throw rtl::ERangeError("Слишком большой массив"_cp);
      bounds.push_back(low);
      bounds.push_back(high);
    }
    // An array element without dimensions becomes a single element 0..0. More than six bound
    // entries means more than three dimensions, which is refused.
    if (bounds.empty()) bounds = {0, 0};
    if (bounds.size() > 6) throw rtl::ERangeError("Слишком много измерений массива"_cp);
    value = rtl::VarArrayCreate(bounds, rtl::varVariant);
    // The helper records the element type and the number of dimensions. It is linked to the
    // variable through LinkedItem, which AddNextStep follows when the array is indexed.
    helper = new TfsArrayHelper(elementTypeName, static_cast<int>(bounds.size() / 2), elementType, elementTypeName);
    prog->Add("", helper);
    type = fvtArray;
  }

  // The variable is held by unique_ptr until it is returned, so a raise while its initializer is
  // checked frees it.
  std::unique_ptr<TfsCustomVariable> variable;
  if (isParameter)
    variable = std::make_unique<TfsParamItem>(name, byRef, init != nullptr, type, typeName);
  else if (type == fvtChar || type == fvtString)
    variable = std::make_unique<TfsStringVariable>(name, type, typeName);
  else
    variable = std::make_unique<TfsVariable>(name, type, typeName);
  variable->SetValue(value);
  variable->LinkedItem = helper;
  variable->Position = ident->GetProp("pos");
  variable->DeclaringUnit = buildUnit_;
  variable->OnGetVarValue = script_->OnGetVarValue;

  // An init element with no expression is reported as a type fault.
  if (init) {
    ErrorPos(init);
    if (init->Count() == 0) Fail(SIncompatibleTypes());
    std::unique_ptr<TfsExpression> e(DoExpression(init->Items(0), prog));
    CheckTypeCompatibility(variable.get(), e.get());
    // Without a statement list (the parameter case), the initializer is evaluated now and becomes
    // the stored value. With one, an assignment statement is appended, so the initializer runs at
    // that point in execution.
    if (!statements) {
      variable->SetValue(e->GetValue());
    } else {
      auto* designator = new TfsDesignator(prog);
      std::unique_ptr<TfsDesignator> target(designator);
      designator->AddStep(variable.get(), variable->Position);
      designator->Finalize();
      // The designator's owner lets go only once AddStep and Finalize have succeeded;
      // fsSpecializeDesignator then gets it, and its result is owned by fast until the statement
      // takes it.
      target.release();
      std::unique_ptr<TfsDesignator> fast(fsSpecializeDesignator(designator));
      auto statement = std::make_unique<TfsAssignmentStmt>(prog, init->GetProp("pos"), buildUnit_);
      statement->TargetDesignator = fast.release();
      statement->ValueExpr = e.release();
      statement->Optimize();
      statements->Add(statement.release());
    }
  }
  // A parameter's default is its value at this point: the initializer's value, or the type's
  // starting value when there is none. CheckArguments fills left-out arguments with it.
  if (auto* param = dynamic_cast<TfsParamItem*>(variable.get())) param->DefaultValue = param->Value;
  return variable.release();
}

// Each ident child of the group becomes one variable. Non-ident children (type, array, init) are
// read by CreateVar for the names they belong to.
void TfsILParser::DoVar(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* ident = item->Items(i);
    if (!Named(ident, "ident")) continue;
    ErrorPos(ident);
    AnsiString name = ident->GetProp("text");
    // The redeclaration check runs before CreateVar, so a repeated name fails before its
    // initializer is built or evaluated.
    CheckIdent(prog, name);
    TfsCustomVariable* variable = CreateVar(item, prog, i, statements, false, false);
    prog->Add(name, variable);
  }
}

// A constant needs a name and an expression; with fewer than two children nothing is declared. Its
// type comes from the expression, and its value is computed once, at compile time.
void TfsILParser::DoConst(const TfsXMLItem* item, TfsScript* prog) {
  if (item->Count() < 2) return;
  ErrorPos(item->Items(0));
  AnsiString name = item->Items(0)->GetProp("text");
  CheckIdent(prog, name);
  std::unique_ptr<TfsExpression> e(DoExpression(item->Items(1), prog));
  // Owned here until the script takes it: the value may raise.
  auto constant = std::make_unique<TfsVariable>(name, e->VarType, e->TypeIdent);
  constant->Value = e->GetValue();
  constant->ReadOnly = true;
  constant->Position = item->GetProp("pos");
  constant->DeclaringUnit = buildUnit_;
  prog->Add(name, constant.release());
}

// Declares only the routine and its parameters; the body is built later by DoProc2 through
// DeclareRoutines' first pass. An element without a name child is ignored.
void TfsILParser::DoProc1(const TfsXMLItem* item, TfsScript* prog, bool isFunction) {
  ErrorPos(item);
  const TfsXMLItem* nameItem = ChildNamed(item, "name");
  if (!nameItem) return;
  TfsVarType type = fvtVariant;
  AnsiString typeName = "Variant";
  AnsiString declaredType;
  if (isFunction)
    if (const TfsXMLItem* typeItem = ChildNamed(item, "type")) {
      ErrorPos(typeItem);
      declaredType = typeItem->GetProp("text");
      FindType(declaredType, type, typeName);
    }
  // A procedure has no result, so its type name is emptied; a function without a type child keeps
  // Variant.
  if (!isFunction) typeName.clear();
  ErrorPos(nameItem);
  AnsiString name = nameItem->GetProp("text");
  CheckIdent(prog, name);
  // A C-like function of type void is a procedure.
  bool function = isFunction && !rtl::SameText(declaredType, "void");
  auto* proc = new TfsProcVariable(name, type, typeName, function, prog);
  proc->Position = item->GetProp("pos");
  proc->DeclaringUnit = buildUnit_;
  prog->Add(name, proc);
  // Parameters become the routine's local scope, where the body will find them.
  for (int i = 0; i < item->Count(); ++i)
    if (Named(item->Items(i), "parameters")) DoParameters(item->Items(i), proc);
}

// A "varparams" marker makes the whole following var group by reference; a "varparam" marker
// inside a group affects only the next ident. For the children varparams, var(a, b), var(c), a and
// b are by reference and c is by value. Both flags reset after the name or group they cover.
void TfsILParser::DoParameters(const TfsXMLItem* item, TfsProcVariable* proc) {
  bool byRefGroup = false;
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* group = item->Items(i);
    if (Named(group, "varparams")) {
      byRefGroup = true;
      continue;
    }
    if (!Named(group, "var")) continue;
    bool byRefName = false;
    for (int k = 0; k < group->Count(); ++k) {
      const TfsXMLItem* child = group->Items(k);
      if (Named(child, "varparam")) {
        byRefName = true;
        continue;
      }
      if (!Named(child, "ident")) continue;
      ErrorPos(child);
      CheckIdent(proc->LocalScope, child->GetProp("text"));
      auto* param =
          static_cast<TfsParamItem*>(CreateVar(group, proc->LocalScope, k, nullptr, true, byRefGroup || byRefName));
      proc->AddParam(param);
      byRefName = false;
    }
    byRefGroup = false;
  }
}

// Finds the routine that DoProc1 declared under the same name in this scope and builds its body
// into its local scope. If there is no name or no such routine, nothing is built.
void TfsILParser::DoProc2(const TfsXMLItem* item, TfsScript* prog) {
  const TfsXMLItem* nameItem = ChildNamed(item, "name");
  if (!nameItem) return;
  auto* proc = dynamic_cast<TfsProcVariable*>(prog->FindLocal(nameItem->GetProp("text")));
  if (!proc) return;
  DoProgram(item, proc->LocalScope);
}

// buildUnit_ names the unit for code lines, declaring units and error reports. It is not restored
// when a raise passes, so ParseILScript reports the unit where the fault arose.
void TfsILParser::DoUses(const TfsXMLItem* item, TfsScript* prog) {
  const AnsiString savedUnit = buildUnit_;
  buildUnit_ = item->GetProp("unit");
  AnsiString text;
  // Text supplied by the host's OnGetILUnit handler takes precedence. Otherwise any "program"
  // children embedded in the uses element are built. In both cases the unit's declarations go into
  // the current scope.
  if (script_->OnGetILUnit) script_->OnGetILUnit(script_, buildUnit_, text);
  if (!text.empty()) {
    TfsXMLDocument unit;
    unit.LoadFromString(text);
    DoProgram(unit.Root(), prog);
  } else {
    for (int i = 0; i < item->Count(); ++i)
      if (Named(item->Items(i), "program")) DoProgram(item->Items(i), prog);
  }
  buildUnit_ = savedUnit;
}

// ---- statements ----

void TfsILParser::DoStmt(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  // Dispatches on the lower-cased element name.
  DepthGuard guard(*this);
  ErrorPos(item);
  const AnsiString name = Lowered(item);
  const AnsiString pos = item->GetProp("pos");
  // Adds a statement that needs no further building straight to the list.
  auto simple = [&](TfsStatement* statement) { statements->Add(statement); };
  if (name == "assignstmt")
    DoAssign(item, prog, statements);
  else if (name == "callstmt")
    DoCall(item, prog, statements);
  else if (name == "ifstmt")
    DoIf(item, prog, statements);
  else if (name == "casestmt" || name == "switchstmt")
    DoCase(item, prog, statements);
  else if (name == "forstmt")
    DoFor(item, prog, statements);
  else if (name == "vbforstmt")
    DoVbFor(item, prog, statements);
  else if (name == "cppforstmt")
    DoCppFor(item, prog, statements);
  else if (name == "whilestmt")
    DoWhile(item, prog, statements);
  else if (name == "repeatstmt")
    DoRepeat(item, prog, statements);
  else if (name == "trystmt")
    DoTry(item, prog, statements);
  else if (name == "break")
    simple(new TfsBreakStmt(prog, pos, buildUnit_));
  else if (name == "continue")
    simple(new TfsContinueStmt(prog, pos, buildUnit_));
  else if (name == "exit")
    simple(new TfsExitStmt(prog, pos, buildUnit_));
  else if (name == "return")
    DoReturn(item, prog, statements);
  else if (name == "with")
    DoWith(item, prog, statements);
  else if (name == "delete")
    DoDelete(item, prog, statements);
  else if (name == "compoundstmt")
    DoCompoundStmt(item, prog, statements);
  else if (name == "uses")
    DoUses(item, prog);
  else if (name == "var")
    DoVar(item, prog, statements);
  else if (name == "const")
    DoConst(item, prog);
  else if (name == "procedure" || name == "function")
    DoProc2(item, prog);
  else
    return;  // names the builders do not know are ignored
  // Only statements that do work are recorded as code lines. Blocks, uses and declarations are
  // skipped even when they carry a pos.
  if (!pos.empty() && name != "compoundstmt" && name != "uses" && name != "var" && name != "const" &&
      name != "procedure" && name != "function")
    script_->AddCodeLine(buildUnit_, pos);
}

// Children go into the caller's list; a block opens no scope of its own.
void TfsILParser::DoCompoundStmt(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  for (int i = 0; i < item->Count(); ++i) DoStmt(item->Items(i), prog, statements);
}

void TfsILParser::DoAssign(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  // BasicScript's "set x = e" is an assignment wrapped in one more.
  if (item->Count() == 1 && Named(item->Items(0), "assignstmt")) return DoAssign(item->Items(0), prog, statements);
  // An assignment without a target and a value, or with a modifier but no value, is ignored.
  if (item->Count() < 2) return;
  std::unique_ptr<TfsDesignator> target(DoDesignator(item->Items(0), prog, emNone));
  AnsiString modifier;
  int exprIndex = 1;
  // A "modificator" child carries the compound operator; its first character picks the statement
  // class below, so "+=" gives TfsAssignPlusStmt.
  if (Named(item->Items(1), "modificator")) {
    modifier = item->Items(1)->GetProp("text");
    exprIndex = 2;
  }
  if (exprIndex >= item->Count()) return;
  std::unique_ptr<TfsExpression> value(DoExpression(item->Items(exprIndex), prog));
  // The read-only check comes after the value is built, so a fault inside the value is reported
  // first.
  if (target->ReadOnly) Fail(SLeftCantAssigned());
  CheckTypeCompatibility(target.get(), value.get());
  // Only a plain variable target with no explicit modifier is offered to Optimize. A result other
  // than " " is used as if it were a written modifier.
  if (modifier.empty() && dynamic_cast<TfsVariableDesignator*>(target.get())) {
    AnsiString optimized = value->Optimize(target.get());
    if (optimized != " ") modifier = optimized;
  }
  const AnsiString pos = item->GetProp("pos");
  std::unique_ptr<TfsAssignmentStmt> statement;
  // Any first character other than the four operators, or an empty modifier, gives a plain
  // assignment.
  switch (modifier.empty() ? ' ' : modifier[0]) {
    case '*': statement = std::make_unique<TfsAssignMulStmt>(prog, pos, buildUnit_); break;
    case '+': statement = std::make_unique<TfsAssignPlusStmt>(prog, pos, buildUnit_); break;
    case '-': statement = std::make_unique<TfsAssignMinusStmt>(prog, pos, buildUnit_); break;
    case '/': statement = std::make_unique<TfsAssignDivStmt>(prog, pos, buildUnit_); break;
    default: statement = std::make_unique<TfsAssignmentStmt>(prog, pos, buildUnit_);
  }
  statement->TargetDesignator = target.release();
  statement->ValueExpr = value.release();
  statement->Optimize();
  statements->Add(statement.release());
}

// A call with no designator child is ignored.
void TfsILParser::DoCall(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 1) return;
  std::unique_ptr<TfsDesignator> designator(DoDesignator(item->Items(0), prog, emNone));
  auto statement = std::make_unique<TfsCallStmt>(prog, item->GetProp("pos"), buildUnit_);
  if (const TfsXMLItem* modifier = ChildNamed(item, "modificator")) {
    statement->Modifier = modifier->GetProp("text");
    ErrorPos(modifier);
    // With a modifier the call writes through its designator, so a read-only one is refused.
    if (designator->ReadOnly) Fail(SLeftCantAssigned());
  }
  statement->CallDesignator = designator.release();
  statements->Add(statement.release());
}

// The first child is the test. "thenstmt" children add their statements to the if statement itself
// and "elsestmt" children to its else part.
void TfsILParser::DoIf(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 1) return;
  auto statement = std::make_unique<TfsIfStmt>(prog, item->GetProp("pos"), buildUnit_);
  statement->Test = DoExpression(item->Items(0), prog);
  for (int i = 1; i < item->Count(); ++i) {
    const TfsXMLItem* part = item->Items(i);
    if (Named(part, "thenstmt"))
      DoCompoundStmt(part, prog, statement.get());
    else if (Named(part, "elsestmt"))
      DoCompoundStmt(part, prog, statement->ElsePart);
  }
  statements->Add(statement.release());
}

// The first child is the value being tested. Each "caseselector" has its label set first and its
// statements after it; one without children is skipped.
void TfsILParser::DoCase(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 1) return;
  auto statement = std::make_unique<TfsCaseStmt>(prog, item->GetProp("pos"), buildUnit_);
  statement->SwitchForm = Named(item, "switchstmt");
  statement->CaseValue = DoExpression(item->Items(0), prog);
  for (int i = 1; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    if (!Named(child, "caseselector")) continue;
    if (child->Count() < 1) continue;
    ErrorPos(child);
    auto selector = std::make_unique<TfsCaseSelector>(prog, child->GetProp("pos"), buildUnit_);
    selector->Labels = DoSet(child->Items(0), prog);
    // A selector whose statement is empty still owns its values: they must
    // not fall through to the else branch.
    for (int k = 1; k < child->Count(); ++k) DoStmt(child->Items(k), prog, selector.get());
    statement->Add(selector.release());
  }
  // A final child that is not a selector is the else branch. The Count() > 1 test keeps a lone
  // value expression from being taken as one.
  const TfsXMLItem* last = item->Items(item->Count() - 1);
  if (item->Count() > 1 && !Named(last, "caseselector")) DoStmt(last, prog, statement->ElsePart);
  statements->Add(statement.release());
}

// The counter must be a writable, non-text variable of integer, float, Variant or 64-bit integer
// type. A name that is not declared may be created as a Variant by FindVar when declarations are
// optional.
TfsVariable* TfsILParser::ForCounter(const TfsXMLItem* item, TfsScript* prog) {
  ErrorPos(item);
  TfsCustomVariable* found = FindVar(prog, item->GetProp("text"));
  auto* counter = dynamic_cast<TfsVariable*>(found);
  // A constant is no variable: the loop would change its value.
  if (!counter || counter->ReadOnly || dynamic_cast<TfsStringVariable*>(found) ||
      (counter->VarType != fvtInt && counter->VarType != fvtFloat && counter->VarType != fvtVariant &&
       counter->VarType != fvtInt64))
    Fail(SForError());
  return counter;
}

// The layout is counter, start, an optional "downto" marker, stop, then the body. A loop without a
// stop is dropped, and the unique_ptr frees what was built.
void TfsILParser::DoFor(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 3) return;
  auto statement = std::make_unique<TfsForStmt>(prog, item->GetProp("pos"), buildUnit_);
  statement->Counter = ForCounter(item->Items(0), prog);
  int i = 1;
  statement->StartExpr = DoExpression(item->Items(i++), prog);
  CheckTypeCompatibility(statement->Counter, statement->StartExpr);
  if (i < item->Count() && Named(item->Items(i), "downto")) {
    statement->Downward = true;
    ++i;
  }
  if (i >= item->Count()) return;
  statement->StopExpr = DoExpression(item->Items(i++), prog);
  CheckTypeCompatibility(statement->Counter, statement->StopExpr);
  for (; i < item->Count(); ++i) DoStmt(item->Items(i), prog, statement.get());
  statements->Add(statement.release());
}

// Counter, start and stop sit at fixed indices 0 to 2. A fourth child named "expr" is the step;
// every later child is the body.
void TfsILParser::DoVbFor(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 3) return;
  auto statement = std::make_unique<TfsVbForStmt>(prog, item->GetProp("pos"), buildUnit_);
  statement->Counter = ForCounter(item->Items(0), prog);
  statement->StartExpr = DoExpression(item->Items(1), prog);
  CheckTypeCompatibility(statement->Counter, statement->StartExpr);
  statement->StopExpr = DoExpression(item->Items(2), prog);
  CheckTypeCompatibility(statement->Counter, statement->StopExpr);
  int i = 3;
  if (i < item->Count() && Named(item->Items(i), "expr")) {
    statement->StepExpr = DoExpression(item->Items(i++), prog);
    CheckTypeCompatibility(statement->Counter, statement->StepExpr);
  }
  for (; i < item->Count(); ++i) DoStmt(item->Items(i), prog, statement.get());
  statements->Add(statement.release());
}

// The first three children are the initializer statement, the test expression and the step
// statement, each in its own part of the loop; the rest is the body.
void TfsILParser::DoCppFor(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 3) return;
  auto statement = std::make_unique<TfsCppForStmt>(prog, item->GetProp("pos"), buildUnit_);
  DoStmt(item->Items(0), prog, statement->InitPart);
  statement->Test = DoExpression(item->Items(1), prog);
  DoStmt(item->Items(2), prog, statement->StepPart);
  for (int i = 3; i < item->Count(); ++i) DoStmt(item->Items(i), prog, statement.get());
  statements->Add(statement.release());
}

// The first child is the test; the rest is the body.
void TfsILParser::DoWhile(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 1) return;
  auto statement = std::make_unique<TfsWhileStmt>(prog, item->GetProp("pos"), buildUnit_);
  statement->Test = DoExpression(item->Items(0), prog);
  for (int i = 1; i < item->Count(); ++i) DoStmt(item->Items(i), prog, statement.get());
  statements->Add(statement.release());
}

void TfsILParser::DoRepeat(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  int count = item->Count();
  auto statement = std::make_unique<TfsRepeatStmt>(prog, item->GetProp("pos"), buildUnit_);
  // A trailing "inverse" marker selects the while form and is not counted. For s1, s2, expr,
  // inverse the body is s1 and s2 and the test is expr.
  if (count > 0 && Named(item->Items(count - 1), "inverse")) {
    statement->WhileForm = true;
    --count;
  }
  // With no test left the loop is dropped.
  if (count < 1) return;
  for (int i = 0; i < count - 1; ++i) DoStmt(item->Items(i), prog, statement.get());
  statement->Test = DoExpression(item->Items(count - 1), prog);
  statements->Add(statement.release());
}

// Children that are neither handler are the protected body. "exceptstmt" sets the catch form;
// "finallystmt" leaves it unset. Both fill the same handler part.
void TfsILParser::DoTry(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  auto statement = std::make_unique<TfsTryStmt>(prog, item->GetProp("pos"), buildUnit_);
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    if (Named(child, "exceptstmt")) {
      statement->CatchForm = true;
      DoCompoundStmt(child, prog, statement->HandlerPart);
    } else if (Named(child, "finallystmt")) {
      DoCompoundStmt(child, prog, statement->HandlerPart);
    } else {
      DoStmt(child, prog, statement.get());
    }
  }
  statements->Add(statement.release());
}

// "return x" is rewritten as an assignstmt element whose target is a designator naming Result,
// plus a copy of the expression. DoAssign then applies the same checks and choice of statement as
// a written assignment. An exit always follows.
void TfsILParser::DoReturn(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  const AnsiString pos = item->GetProp("pos");
  if (item->Count() > 0) {
    // return x: Result := x, then leave.
    const TfsXMLItem* expression = item->Items(0);
    AnsiString at = expression->GetProp("pos");
    TfsXMLItem assign;
    assign.Name = "assignstmt";
    assign.SetProp("pos", pos);
    TfsXMLItem* target = assign.Add();
    target->Name = "dsgn";
    target->SetProp("pos", at);
    TfsXMLItem* node = target->Add();
    node->Name = "node";
    node->SetProp("text", "Result");
    node->SetProp("pos", at);
    assign.Add()->Assign(expression);
    DoAssign(&assign, prog, statements);
  }
  statements->Add(new TfsExitStmt(prog, pos, buildUnit_));
}

// Each designator child except the body must be a class or a Variant. Its object is stored at run
// time in a hidden variable, and the pushed entry lets AddFirstStep resolve bare names in the body
// as that object's members.
void TfsILParser::DoWith(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  const std::size_t pushed = withStack_.size();
  int last = item->Count() - 1;
  // When the last child is itself a designator there is no body, and every child is taken as a
  // designator.
  if (last >= 0 && Named(item->Items(last), "dsgn")) last = item->Count();  // no body
  try {
    for (int i = 0; i < last; ++i) {
      const TfsXMLItem* child = item->Items(i);
      if (!Named(child, "dsgn")) continue;
      std::unique_ptr<TfsDesignator> designator(DoDesignator(child, prog, emNone));
      ErrorPos(child);
      if (designator->VarType != fvtClass && designator->VarType != fvtVariant) Fail(SClassRequired());
      AnsiString name;
      // The first free name is taken: the first with in a scope gets _WithList_0, and a with
      // nested inside it gets _WithList_1.
      for (int n = 0;; ++n) {
        name = "_WithList_" + rtl::IntToStr(n);
        bool taken = prog->FindLocal(name) != nullptr;
        for (const auto& entry : withStack_) taken = taken || rtl::AnsiSameText(entry.name, name);
        if (!taken) break;
      }
      auto* hidden = new TfsVariable(name, designator->VarType, designator->TypeIdent);
      prog->Add(name, hidden);
      auto statement = std::make_unique<TfsWithStmt>(prog, item->GetProp("pos"), buildUnit_);
      statement->ObjectDesignator = designator.release();
      statement->WithVariable = hidden;
      statements->Add(statement.release());
      withStack_.push_back({name, hidden, prog});
    }
    if (last >= 0 && last < item->Count()) DoStmt(item->Items(last), prog, statements);
  } catch (...) {
    // The stack goes back to its size on entry whether or not building raises, so entries live
    // only while their body is being built.
    withStack_.resize(pushed);
    throw;
  }
  withStack_.resize(pushed);
}

// emFree makes FinishDesignator append a call to Free, so deleting an object runs as an ordinary
// call statement.
void TfsILParser::DoDelete(const TfsXMLItem* item, TfsScript* prog, TfsStatement* statements) {
  if (item->Count() < 1) return;
  std::unique_ptr<TfsDesignator> designator(DoDesignator(item->Items(0), prog, emFree));
  auto statement = std::make_unique<TfsCallStmt>(prog, item->GetProp("pos"), buildUnit_);
  statement->CallDesignator = designator.release();
  statements->Add(statement.release());
}

// ---- expressions ----

AnsiString TfsILParser::SourceBetween(const AnsiString& from, const AnsiString& to) const {
  // Both positions are turned into 1-based offsets in the parser's text. The result runs from
  // start up to, but not including, end, so offsets 5 and 9 give four characters. An inverted or
  // out-of-range pair gives empty text.
  TfsPoint a = fsPosToPoint(from), b = fsPosToPoint(to);
  int start = parser_.GetPlainPosition(a.X, a.Y), end = parser_.GetPlainPosition(b.X, b.Y);
  if (start < 1 || end < start || end > parser_.Length() + 1) return {};
  return parser_.Text().substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start));
}

// Nested "expr" children are flattened, in order, into one expression. The expression's Position
// follows each child, so a fault points at the part being added.
void TfsILParser::AddExpressionItems(TfsExpression* expression, const TfsXMLItem* item, TfsScript* prog) {
  DepthGuard guard(*this);
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    ErrorPos(child);
    expression->Position = errorPos_;
    const AnsiString name = Lowered(child);
    if (name == "op") {
      AnsiString op = rtl::AnsiLowerCase(child->GetProp("text"));
      // A trailing operator is dropped unless it is a closing parenthesis.
      if (op != ")" && i == item->Count() - 1) continue;
      expression->AddOperator(op);
    } else if (name == "number" || name == "string") {
      expression->AddConst(ParserStringToVariant(child->GetProp("text")));
    } else if (name == "dsgn") {
      expression->AddDesignator(DoDesignator(child, prog, emNone));
    } else if (name == "set") {
      expression->AddSet(DoSet(child, prog));
    } else if (name == "new") {
      // "new" builds its designator with emCreate, which ends the designator in the class's
      // Create.
      if (child->Count() > 0) expression->AddDesignator(DoDesignator(child->Items(0), prog, emCreate));
    } else if (name == "expr") {
      AddExpressionItems(expression, child, prog);
    }
  }
}

TfsExpression* TfsILParser::DoExpression(const TfsXMLItem* item, TfsScript* prog) {
  std::unique_ptr<TfsExpression> expression(new TfsExpression(script_));
  ErrorPos(item);
  expression->Position = errorPos_;
  AddExpressionItems(expression.get(), item, prog);
  // Stored code may be damaged: an operator without its operands ("R + -",
  // "R <") would otherwise reach the run.
  if (expression->LacksOperand()) Fail("Expression expected");
  expression->ExprSource = SourceBetween(item->GetProp("pos"), item->GetProp("pos1"));
  // Finalize returns the position of a type fault, or empty text when the expression is sound.
  // That position replaces errorPos_ so the error points at the fault itself.
  AnsiString errorAt = expression->Finalize();
  if (!errorAt.empty()) {
    errorPos_ = errorAt;
    Fail(SIncompatibleTypes());
  }
  return expression.release();
}

// Each "expr" child becomes an element. A "range" child puts a marker between its two neighbours,
// so 1..5 arrives as expr, range, expr. Other children are ignored.
TfsSetExpression* TfsILParser::DoSet(const TfsXMLItem* item, TfsScript* prog) {
  auto set = std::make_unique<TfsSetExpression>();
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    if (Named(child, "expr"))
      set->AddElement(DoExpression(child, prog));
    else if (Named(child, "range"))
      set->AddRangeMarker();
  }
  return set.release();
}

// ---- designators ----

void TfsILParser::CheckArguments(TfsDesignator* designator,
                                 const std::vector<std::vector<const TfsXMLItem*>>& arguments) {
  // Steps with no item (such as the placeholder of "@") and steps whose item is a designator are
  // not checked. For each other step the count given must lie between the required count and the
  // item's count of parameters.
  for (int s = 0; s < designator->Count(); ++s) {
    TfsDesignatorItem* step = designator->GetItem(s);
    TfsCustomVariable* item = step->StepItem;
    if (!item || item->Kind() == TfsItemKind::Designator) continue;
    const int given = step->Count();
    if (given < item->GetNumberOfRequiredParams()) Fail(SNotEnoughParams());
    if (given > item->Count()) Fail(STooManyParams());
    for (int i = 0; i < given; ++i) {
      // Argument lists are kept per step, but not every step has one for each argument, so an
      // argument's element sets the error position only when it was recorded.
      if (static_cast<std::size_t>(s) < arguments.size() && static_cast<std::size_t>(i) < arguments[s].size())
        ErrorPos(arguments[s][static_cast<std::size_t>(i)]);
      CheckTypeCompatibility(item->GetParam(i), step->GetItem(i));
    }
    // Left-out optional arguments get their defaults.
    for (int i = given; i < item->Count(); ++i) {
      auto* fill = new TfsExpression(script_);
      step->Add(fill);
      fill->AddConst(item->GetParam(i)->DefaultValue);
      fill->Finalize();
    }
  }
}

struct TfsILParser::DesignatorBuild {
  // arguments holds one list per designator step, of the elements of that step's arguments, kept
  // aligned with the steps by an emplace_back after each AddStep. nodes counts the names met;
  // firstName is the first one, for "@".
  explicit DesignatorBuild(TfsScript* p) : prog(p), designator(std::make_unique<TfsDesignator>(p)) {}
  TfsScript* prog;
  std::unique_ptr<TfsDesignator> designator;
  std::vector<std::vector<const TfsXMLItem*>> arguments;
  bool address = false;
  int nodes = 0;
  std::vector<bool> indexed;  // per step: an indexed property that has had its "["
  AnsiString firstName;
  bool automation = false;  // the rest of the designator calls an automation object
  int arrayDims = 0;        // the last step is an array's element of this many dimensions
};

// The designator built so far is emptied and typed Variant, and it carries its source for
// TfsILLateBinding. The caller returns the released designator in place of a finished one.
TfsDesignator* TfsILParser::BindLate(DesignatorBuild& b, const TfsXMLItem* source, const AnsiString& text) {
  // Built while running, the designator has met a value that is nothing it
  // can go on from (unassigned, or a call's result): deferring again would
  // leave it empty, and every read and write through it would do nothing.
  if (buildingLate_) Fail(text == "[" ? SArrayRequired() : SClassRequired());
  // Drop what was built; the whole designator is built when first used.
  b.designator->Clear();
  b.designator->VarType = fvtVariant;
  b.designator->LateBindingSource = std::make_unique<TfsILLateBinding>(source, declareVars_);
  return b.designator.release();
}

// A member of an automation object: any name, any number of arguments.
void TfsILParser::AddAutomationStep(DesignatorBuild& b, const AnsiString& name, const AnsiString& pos) {
  // Each name gets its own helper, added to the scope. DoDesignator adds one Variant parameter to
  // it for every argument, so CheckArguments accepts whatever count is given.
  auto* helper = new TfsOLEHelper(name);
  b.prog->Add("", helper);
  b.designator->AddStep(helper, pos);
  b.arguments.emplace_back();
}

// The first name: a member of an enclosing with, or a name in scope.
TfsDesignator* TfsILParser::AddFirstStep(DesignatorBuild& b, const TfsXMLItem* item, const AnsiString& text,
                                         const AnsiString& pos, TfsEmitOp emitOp) {
  TfsScript* prog = b.prog;
  TfsDesignator* designator = b.designator.get();
  // Open withs are searched innermost first. Only entries made in this scope whose hidden variable
  // is still the one found under its name are used; "@" names skip the search.
  if (!b.address)
    for (auto entry = withStack_.rbegin(); entry != withStack_.rend(); ++entry) {
      if (entry->prog != prog || prog->FindLocal(entry->name) != entry->variable) continue;
      // For a Variant with, a name already in scope keeps its plain meaning. Any other name is
      // rewritten with the hidden variable's name in front and bound when the designator first
      // runs.
      if (entry->variable->VarType == fvtVariant) {
        if (prog->Find(text)) break;
        TfsXMLItem source;
        source.Assign(item);
        auto* hidden = new TfsXMLItem;
        hidden->Name = "node";
        hidden->SetProp("text", entry->name);
        hidden->SetProp("pos", pos);
        source.InsertItem(0, hidden);
        return BindLate(b, &source, text);
      }
      TfsClassVariable* cls = script_->FindClass(entry->variable->TypeIdent);
      // With a class with whose class has a member of this name, the designator becomes hidden
      // variable then member, and each step gets its argument list.
      if (TfsCustomHelper* member = cls ? cls->Find(text) : nullptr) {
        designator->AddStep(entry->variable, pos);
        b.arguments.emplace_back();
        designator->AddStep(member, pos);
        b.arguments.emplace_back();
        break;
      }
    }
  if (designator->Count() == 0) {
    // For "@" the name is not looked up, so an undeclared routine name raises no error here.
    TfsCustomVariable* found = b.address ? nullptr : FindVar(prog, text);
    if (b.address) {
      designator->AddStep(nullptr, pos);  // replaced when the designator is finished
    } else if (emitOp == emCreate) {
      auto* cls = dynamic_cast<TfsClassVariable*>(found);
      if (!cls) Fail(SClassRequired());
      designator->AddStep(cls, pos);
      b.arguments.emplace_back();
      TfsCustomHelper* create = cls->Find("Create");
      if (!create) Fail(SIdUndeclared() + Quoted("Create"));
      // "new T" becomes the class step followed by its Create. The class step's argument list is
      // added above and Create's below, which keeps the lists aligned with the steps.
      designator->AddStep(create, pos);
    } else {
      designator->AddStep(found, pos);
    }
    b.arguments.emplace_back();
  }
  return nullptr;
}

// A name or "[" after the first: a member, an index, a string's or an
// array's element, or the start of an automation call, by what the
// previous step gives.
TfsDesignator* TfsILParser::AddNextStep(DesignatorBuild& b, const TfsXMLItem* item, const AnsiString& text,
                                        const AnsiString& pos) {
  TfsDesignator* designator = b.designator.get();
  // From an automation value onwards, every name is one more automation step, and "[" adds
  // nothing: its indices go on filling the current step.
  if (b.automation) {
    if (text != "[") AddAutomationStep(b, text, pos);
    return nullptr;
  }

  const int previousIndex = designator->Count() - 1;
  TfsCustomVariable* previous = designator->GetItem(previousIndex)->StepItem;
  // A step with no item, as for the placeholder of "@", ends nothing and adds nothing.
  if (!previous) return nullptr;
  b.indexed.resize(static_cast<std::size_t>(designator->Count()), false);
  auto* method = dynamic_cast<TfsMethodHelper*>(previous);
  if (method && method->IndexAccessor && !b.indexed[static_cast<std::size_t>(previousIndex)]) {
    // The "[" of an indexed property: its indices follow as arguments.
    if (text != "[") Fail(SIndexRequired());
    b.indexed[static_cast<std::size_t>(previousIndex)] = true;
    return nullptr;
  }

  // An element of an array named with one "[" per dimension: m[1][2] is
  // m[1, 2]; the indices go on filling the element's step.
  if (text == "[" && b.arrayDims > designator->GetItem(previousIndex)->Count()) return nullptr;
  b.arrayDims = 0;

  TfsVarType type = previous->VarType;
  AnsiString typeName = previous->TypeIdent;
  // For a Variant the stored value decides. Only a variable's value, or a parameter's while
  // building late, is looked at; anything else counts as Null.
  if (type == fvtVariant) {
    // A parameter holds its call's value only while the routine runs.
    const bool stored =
        previous->Kind() == TfsItemKind::Variable || (buildingLate_ && previous->Kind() == TfsItemKind::Param);
    Variant value = stored ? previous->GetValue() : Variant::Null();
    if (value.IsNull() || value.IsEmpty()) {
      // What follows is bound when the designator first runs, but a step
      // short of its arguments is wrong whatever comes back.
      if (designator->GetItem(previousIndex)->Count() < previous->GetNumberOfRequiredParams()) Fail(SNotEnoughParams());
      return BindLate(b, item, text);
    }
    if (value.Type() == rtl::varDispatch) {
      b.automation = true;
      if (text != "[") AddAutomationStep(b, text, pos);
      return nullptr;
    }
    if (value.IsString()) {
      type = fvtString;
    } else if (value.IsArray()) {
      if (text != "[") Fail(SIndexRequired());
      // A Variant holding an array is indexed through the script's __ArrayHelper, with the
      // dimension count taken from the value so that repeated "[" work as for a declared array.
      TfsCustomVariable* helper = script_->Find("__ArrayHelper");
      if (!helper) Fail(SArrayRequired());
      designator->AddStep(helper, pos);
      b.arguments.emplace_back();
      b.arrayDims = rtl::VarArrayDimCount(value);
      return nullptr;
    } else if (rtl::TObject* object = fsVariantToObject(value)) {
      type = fvtClass;
      typeName = ScriptClassName(*object);
    } else {
      Fail(SClassRequired());
    }
  }

  TfsCustomVariable* next = nullptr;
  // Text allows only "[" for one character, through the script's __StringHelper.
  if (type == fvtString || type == fvtChar) {
    if (text != "[") Fail(SStringError());
    next = script_->Find("__StringHelper");
    if (!next) Fail(SStringError());
  } else if (type == fvtClass) {
    TfsClassVariable* cls = script_->FindClass(typeName);
    if (!cls) Fail(SUnknownType() + Quoted(typeName));
    if (text == "[") {
      // "[" on an object goes to its class's default member. The new step is marked as having had
      // its "[", so the indexed-property check does not demand another.
      if (!cls->DefaultMember) Fail(rtl::StringReplace(SClassError(), "%s", typeName, rtl::rfReplaceAll));
      next = cls->DefaultMember;
      b.indexed.resize(static_cast<std::size_t>(designator->Count()) + 1, false);
      b.indexed.back() = true;
    } else {
      next = cls->Find(text);
      // A name the class lacks is tried as a component the object owns, and only then bound late.
      if (!next) next = OwnedComponent(b, previous, text);
      if (!next) return BindLate(b, item, text);
    }
  } else if (type == fvtArray) {
    if (text != "[") Fail(SArrayRequired());
    // The helper linked by CreateVar. Its Count is compared with the indices given, as the
    // repeated-"[" check above shows.
    next = previous->LinkedItem;
    if (!next) Fail(SArrayRequired());
    designator->AddStep(next, pos);
    b.arguments.emplace_back();
    b.arrayDims = next->Count();
    return nullptr;
  } else {
    // Any other type cannot be followed by a name or an index.
    Fail(SArrayRequired());
  }
  designator->AddStep(next, pos);
  b.arguments.emplace_back();
  return nullptr;
}

// A name that is no member of the previous step's class: with class late
// binding and an object to bind to, the designator is bound when first run
// (nullptr); otherwise the component of that name the object owns, through a
// variable holding it; otherwise the name is undeclared.
TfsCustomVariable* TfsILParser::OwnedComponent(DesignatorBuild& b, TfsCustomVariable* previous,
                                               const AnsiString& text) {
  // Only a value that is stored (a variable's, or a parameter's while building late) can supply
  // the owning object.
  const bool stored =
      previous->Kind() == TfsItemKind::Variable || (buildingLate_ && previous->Kind() == TfsItemKind::Param);
  rtl::TObject* object = stored ? fsVariantToObject(previous->GetValue()) : nullptr;
  // While compiling, before the body runs, with class late binding switched on and an object
  // available, nullptr sends the caller to bind late. When building late or while the body runs,
  // the component is looked up now.
  if (object && !buildingLate_ && !script_->BodyRunning && script_->ClassLateBinding) return nullptr;
  auto* owner = dynamic_cast<rtl::TComponent*>(object);
  rtl::TComponent* owned = owner ? owner->FindComponent(text) : nullptr;
  if (!owned) Fail(SIdUndeclared() + Quoted(text));
  // What the owner owns is not replaced through it.
  auto* holder = new TfsVariable("", fvtClass, ScriptClassName(*owned));
  // The holder is added to the scope, typed by the component's nearest registered class.
  b.prog->Add("", holder);
  holder->Value = fsObjectToVariant(owned);
  holder->ReadOnly = true;
  return holder;
}

// "@Name" becomes the routine's name as text; a Free statement gets its
// call to Free.
void TfsILParser::FinishDesignator(DesignatorBuild& b, TfsEmitOp emitOp) {
  TfsDesignator* designator = b.designator.get();
  if (b.address) {
    // @Name yields the routine's name as text.
    if (b.nodes != 1) Fail(SVarRequired());
    auto* text = new TfsStringVariable("", fvtString, "String");
    text->SetValue(b.firstName);
    b.prog->Add("", text);
    designator->Clear();
    designator->AddStep(text, designator->Position);
    // The single remaining step gets a single empty argument list, keeping arguments aligned.
    b.arguments.assign(1, {});
  }
  // A designator with no name at all fails with an empty quoted name.
  if (designator->Count() == 0) Fail(SIdUndeclared() + Quoted(AnsiString()));
  if (emitOp == emFree) {
    TfsCustomVariable* last = designator->GetItem(designator->Count() - 1)->StepItem;
    // Only a class or a Variant can be freed. Free is taken from the registered TObject class and
    // becomes the last step.
    if (last->VarType != fvtClass && last->VarType != fvtVariant) Fail(SClassRequired());
    TfsClassVariable* object = script_->FindClass("TObject");
    TfsCustomHelper* free = object ? object->Find("Free") : nullptr;
    if (!free) Fail(SIdUndeclared() + Quoted("Free"));
    designator->AddStep(free, designator->Position);
    b.arguments.emplace_back();
  }
}

TfsDesignator* TfsILParser::DoDesignator(const TfsXMLItem* item, TfsScript* prog, TfsEmitOp emitOp) {
  DepthGuard guard(*this);
  ErrorPos(item);
  DesignatorBuild b(prog);
  b.designator->Position = item->GetProp("pos");

  // Children are read in order: "addr" marks "@", "expr" adds an argument to the latest step, and
  // "node" adds a name. Arguments before any name are ignored.
  for (int i = 0; i < item->Count(); ++i) {
    const TfsXMLItem* child = item->Items(i);
    ErrorPos(child);
    const AnsiString kind = Lowered(child);
    if (kind == "addr") {
      b.address = true;
      continue;
    }
    if (kind == "expr") {
      if (b.designator->Count() == 0) continue;
      TfsDesignatorItem* step = b.designator->GetItem(b.designator->Count() - 1);
      step->Add(DoExpression(child, prog));
      b.arguments.back().push_back(child);
      if (auto* member = b.automation ? dynamic_cast<TfsOLEHelper*>(step->StepItem) : nullptr)
        member->Add(new TfsParamItem("", false, false, fvtVariant, "Variant"));
      continue;
    }
    if (kind != "node") continue;
    const AnsiString text = child->GetProp("text");
    const AnsiString pos = child->GetProp("pos");
    if (++b.nodes == 1) b.firstName = text;
    TfsDesignator* late =
        b.designator->Count() == 0 ? AddFirstStep(b, item, text, pos, emitOp) : AddNextStep(b, item, text, pos);
    // A late-bound designator is returned as soon as a step defers, and the remaining children are
    // not read.
    if (late) return late;
  }

  FinishDesignator(b, emitOp);
  // The position is reset to the designator's own element, so faults from Finalize and the
  // argument checks point at its start rather than at its last child.
  ErrorPos(item);
  b.designator->Finalize();
  CheckArguments(b.designator.get(), b.arguments);
  // The designator's ownership passes to fsSpecializeDesignator, whose result is returned.
  return fsSpecializeDesignator(b.designator.release());
}

// Returns the object's own class name when the script has that class registered.
AnsiString TfsILParser::ScriptClassName(const rtl::TObject& object) const {
  AnsiString own = object.ClassName();
  if (script_->FindClass(own)) return own;
  // A class scripts do not know by name: its nearest registered ancestor.
  for (const rtl::TClassInfo* cls = &object.ClassType(); cls; cls = cls->Parent())
    if (script_->FindClass(cls->Name())) return cls->Name();
  return own;
}

// ---- the script's entries ----

bool fsBuildProgram(TfsScript& script) {
  // The grammar is chosen from the script's syntax type, and the program is built only if
  // producing the intermediate text succeeds. True when no error message is left.
  TfsILParser parser(&script);
  parser.SelectLanguage(script.SyntaxType);
  if (parser.MakeILScript(script.Lines.Text())) parser.ParseILScript();
  return script.ErrorMessage.empty();
}

bool fsWriteILCode(TfsScript& script, rtl::TStream& stream) {
  // Produces the intermediate text and saves it to the stream without building it.
  TfsILParser parser(&script);
  parser.SelectLanguage(script.SyntaxType);
  if (parser.MakeILScript(script.Lines.Text())) parser.ILScript().SaveToStream(stream);
  return script.ErrorMessage.empty();
}

bool fsReadILCode(TfsScript& script, rtl::TStream& stream) {
  TfsILParser parser(&script);
  parser.SelectLanguage(script.SyntaxType);
  // A stream that cannot be loaded is reported with its message and no position, and nothing is
  // built.
  try {
    parser.ILScript().LoadFromStream(stream);
  } catch (const std::exception& e) {
    script.ErrorMessage = e.what();
    script.ErrorPosition.clear();
    return false;
  }
  // Stored intermediate text is built like freshly produced text; DoExpression's operand check
  // guards against damaged input.
  parser.ParseILScript();
  return script.ErrorMessage.empty();
}

}  // namespace script
