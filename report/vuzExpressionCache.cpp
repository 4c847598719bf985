/*
 * Compiles each report expression on first use into a one-function script in the chosen script
 * language and keeps the function under the exact expression text. Calc first asks Find, falls
 * back to Compile, then runs the function with the caller's script as parent. While it runs, a
 * scoped guard clears the main script's main-program flag. Exceptions become an error text plus a
 * kind. A failed compile is not kept, so the text is compiled again at its next use.
 */
#include "report/vuzExpressionCache.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "script/fs_iconst.h"
#include "script/fs_ilanguages.h"

namespace report {

using namespace rtl::literals;

using script::TfsProcVariable;
using script::TfsScript;

namespace {

// The number comes from Count at compile time: with three functions kept, the next one is fr3f3. A
// failed compile adds nothing to the map, so its name is reused by the next attempt.
AnsiString FunctionName(int number) { return "fr3f" + std::to_string(number); }

// Clears the report script's main-program flag while a compiled function
// runs and puts it back afterwards, also when the function raises.
class MainProgramOff {
 public:
  // With a null script the saved flag is false and neither constructor nor destructor touches
  // anything.
  explicit MainProgramOff(TfsScript* script) : script_(script), saved_(script && script->IsMainProgram) {
    if (script_) script_->IsMainProgram = false;
  }
  ~MainProgramOff() {
    if (script_) script_->IsMainProgram = saved_;
  }
  MainProgramOff(const MainProgramOff&) = delete;
  MainProgramOff& operator=(const MainProgramOff&) = delete;

 private:
  TfsScript* script_;
  bool saved_;
};

}  // namespace

TfrxExpressionCache::TfrxExpressionCache(TfsScript* mainScript)
    : script_(std::make_unique<TfsScript>(nullptr)), mainScript_(mainScript) {
  script_->ExtendedIdentifiers = true;
  vuzResources();  // the compiler's messages come from the language table
}

TfrxExpressionCache::~TfrxExpressionCache() = default;

void TfrxExpressionCache::Clear() {
  functions_.clear();
  script_->Clear();
}

TfsProcVariable* TfrxExpressionCache::Find(const AnsiString& expression) const {
  auto it = functions_.find(expression);
  return it == functions_.end() ? nullptr : it->second;
}

AnsiString TfrxExpressionCache::WrapperText(const AnsiString& language, int number, const AnsiString& expression) {
  const AnsiString name = FunctionName(number);
  if (rtl::SameText(language, "PascalScript"))
    return "function " + name + ": Variant; begin Result := " + expression + " end; begin end.";
  if (rtl::SameText(language, "C++Script")) return "Variant " + name + "() { return " + expression + "; } {}";
  if (rtl::SameText(language, "BasicScript"))
    return "function " + name + "\r\nreturn " + expression + "\r\nend function";
  if (rtl::SameText(language, "JScript")) return "function " + name + "() { return " + expression + "; }";
  return AnsiString();
}

TfsProcVariable* TfrxExpressionCache::Compile(const AnsiString& expression, AnsiString& error) {
  const int number = Count();
  const AnsiString name = FunctionName(number);
  const AnsiString wrapper = WrapperText(scriptLanguage_, number, expression);
  AnsiString message;
  TfsProcVariable* function = nullptr;
  ++compileCount_;
  if (wrapper.empty()) {
    // Compiling the previous wrapper again would leave no function of this
    // name: an unknown language is a compile error of its own.
    message = rtl::Format(script::SLangNotFound(), {rtl::Variant(scriptLanguage_)});
  } else {
    // Each compile replaces the whole script text with one wrapper, so the script holds only the
    // latest function's source.
    script_->SyntaxType = scriptLanguage_;
    script_->Lines.SetText(wrapper);
    bool compiled = script_->Compile();
    // FindLocal may return an item that is not a procedure; only a Proc is accepted as the
    // compiled function.
    script::TfsCustomVariable* item = script_->FindLocal(name);
    function = item && item->Kind() == script::TfsItemKind::Proc ? static_cast<TfsProcVariable*>(item) : nullptr;
    if (!compiled || !function) {
      // A failed or non-procedure item is removed and deleted so nothing stale stays under a name
      // the next compile will reuse.
      if (item) {
        script_->Remove(item);
        delete item;
      }
      function = nullptr;
      // A clean compile that yields no procedure of the expected name reports the name as
      // undeclared rather than an empty script error.
      message = compiled ? script::SIdUndeclared() + name : script_->ErrorMessage;
    }
  }
  if (!function) {
    // Compile failures are wrapped as the resource prefix, the quoted expression, then the
    // compiler's message.
    error = vuzResources().Get("clExprError") + " '" + expression + "': " + message;
    return nullptr;
  }
  functions_.emplace(expression, function);
  return function;
}

rtl::Variant TfrxExpressionCache::Calc(const AnsiString& expression, AnsiString& error, TfsScript* script,
                                       TfrxCalcError* kind) {
  error.clear();
  if (kind) *kind = TfrxCalcError::None;
  // Set before compiling and evaluating so the function resolves names in the caller's script on
  // every call, including cached ones.
  script_->ParentScript = script;

  TfsProcVariable* function = Find(expression);
  if (!function) {
    function = Compile(expression, error);
    if (!function) {
      if (kind) *kind = TfrxCalcError::Compile;
      return rtl::Variant::Null();
    }
  }

  // The guard restores the flag on every exit path: normal return, caught exception, or one that
  // passes through.
  MainProgramOff off(mainScript_);
  try {
    return function->GetValue();
  } catch (const rtl::EZeroDivide& e) {
    error = e.Message();
    if (kind) *kind = TfrxCalcError::DivideByZero;
  } catch (const rtl::Exception& e) {
    error = e.Message();
    if (kind) *kind = TfrxCalcError::Runtime;
  }
  return rtl::Variant::Null();
}

TfrxCalcHooks& vuzCalcHooks() {
  // A function-local static, created on the first call and shared by every caller.
  static TfrxCalcHooks hooks;
  return hooks;
}

AnsiString vuzCalcNestingText(int limit) {
  return "Слишком глубокая вложенность выражений (предел уровней: "_cp + rtl::IntToStr(limit) +
         "): выражение, которое вычисляет само себя (через Report.Calc или бэнд, в котором оно показано), "
         "никогда не закончится"_cp;
}

AnsiString vuzVariableCycleText(const AnsiString& name) { return "Циклическая ссылка в переменной '"_cp + name + "'"; }

}  // namespace report
