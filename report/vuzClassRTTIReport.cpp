// Script members of the report object and its engine options.
#include "platform/rtl/exceptions.h"
#include "report/vuzClassRTTI_p.h"
#include "report/vuzClassReport.h"
#include "report/vuzWalk.h"
#include "script/fs_ilifetime.h"

using rtl::operator""_cp;

namespace report::rtti {

// Each class is added only when AddReportClass returns a class variable, so a class missing from
// this program skips its whole block. Every member shares the one method handler, getter and
// setter, and the dispatchers below tell members apart by their name in capitals.
void RegisterReportClasses(script::TfsScript& script, const MethodHandler& method, const GetHandler& getter,
                           const SetHandler& setter) {
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxEngineOptions", "TPersistent"))
    c->AddProperty("DestroyForms", "Boolean", getter, setter);
  if (script::TfsClassVariable* c = AddReportClass(script, "TfrxReport", "TfrxComponent")) {
    for (const char* d :
         {"function Calc(const Expr: String): Variant", "function GetDataset(const Alias: String): TfrxDataset",
          "function LoadFromFile(const FileName: String): Boolean", "procedure SaveToFile(const FileName: String)",
          "procedure ShowReport"})
      c->AddMethod(d, method);
    c->AddProperty("Terminated", "Boolean", getter, setter);
    // Variables and Styles are registered with a getter only. A script reaches the objects and
    // works through their own members, but the report property has no setter.
    c->AddProperty("Variables", "TfrxVariables", getter);
    c->AddProperty("Styles", "TfrxStyles", getter);
  }
}

// An object that is not a component passes, and so does any object while no walk runs on this
// thread. The message names the object by its Name, or by its class name when the Name is empty.
void RefuseWhileBuilding(rtl::TObject& object, const rtl::AnsiString& action) {
  auto* component = dynamic_cast<TfrxComponent*>(&object);
  if (!component || !vuzWalking()) return;
  const rtl::AnsiString what = component->Name().empty() ? component->ClassName() : component->Name();
  throw rtl::EInvalidOperation("Нельзя "_cp + action + " " + what + " во время построения отчёта"_cp);
}

namespace {

// An object a script may free with its holder: one it made, or one that a
// report it made made for itself (loading a template).
bool ScriptsOwn(const TfrxComponent& c) {
  // Both cases count. One is an object the script made itself; the other is, for example, a memo
  // that a script-made report created for itself while loading a template into it.
  return script::fsIsScriptMade(&c) || (c.Owner() && script::fsIsScriptMade(c.Owner()));
}

rtl::AnsiString NameOf(const TfrxComponent& c) { return c.Name().empty() ? c.ClassName() : c.Name(); }

}  // namespace

void RefuseToFreeWhatTheReportOwns(TfrxComponent& component, const rtl::AnsiString& action) {
  if (!ScriptsOwn(component)) return;  // the report's own object frees the report's objects
  // GetAllObjects reaches every descendant, not only the direct children, so one report-owned
  // object anywhere below is enough to refuse.
  for (const TfrxComponent* held : component.GetAllObjects())
    if (!ScriptsOwn(*held))
      throw rtl::EInvalidOperation("Нельзя "_cp + action + " " + NameOf(component) + ": в нём "_cp + NameOf(*held) +
                                   ", а этим объектом владеет отчёт"_cp);
}

void RefuseToMoveUnderItself(TfrxComponent& component, const TfrxComponent* parent) {
  // Climbs from the proposed parent through Parent() to the root. Meeting the component itself
  // means the parent lies inside it: for Memo2 → Band1 → Page1, putting Page1 under Memo2 throws.
  // A null parent passes at once.
  for (const TfrxComponent* p = parent; p; p = p->Parent())
    if (p == &component)
      throw rtl::EInvalidOperation("Нельзя поместить "_cp + NameOf(component) + " в "_cp + NameOf(*parent) + ": "_cp +
                                   NameOf(*parent) + " находится внутри "_cp + NameOf(component));
}

// The walk check runs first, so during a build that message is raised even for an object the
// report owns.
void GuardReportObjectFree(rtl::TObject& object) {
  auto* component = dynamic_cast<TfrxComponent*>(&object);
  if (!component) return;
  RefuseWhileBuilding(*component, "освободить"_cp);
  RefuseToFreeWhatTheReportOwns(*component, "освободить"_cp);
}

// A component is held by its Parent(). An object that is not a component, or a root component,
// yields nullptr.
rtl::TObject* ReportObjectHolder(rtl::TObject& object) {
  auto* component = dynamic_cast<TfrxComponent*>(&object);
  return component ? component->Parent() : nullptr;
}

bool CallReportMethod(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                      script::TfsMethodHelper* caller, rtl::Variant& result) {
  // Returns false when the member was registered on another class, so the caller can try the next
  // dispatcher. Once the class matches it returns true even for an unknown name, and result is
  // left untouched.
  if (!Is(classType, "TfrxReport")) return false;
  // Need raises through WrongObject when the instance is not a TfrxReport, before any name is
  // looked at.
  auto& report = Need<TfrxReport>(instance, "TfrxReport");
  if (name == "CALC")
    result = report.Calc(ArgText(caller, 0), TfrxReport::ScriptCallMarker());
  else if (name == "GETDATASET")
    result = Object(report.GetDataset(ArgText(caller, 0)));
  else if (name == "LOADFROMFILE") {
    // Loading replaces the report's objects, so it is refused while an engine walks the template
    // on this thread. SaveToFile has no such guard.
    RefuseWhileBuilding(report, "загрузить"_cp);
    result = rtl::Variant(report.LoadFromFile(ArgText(caller, 0)));
  } else if (name == "SAVETOFILE")
    report.SaveToFile(ArgText(caller, 0));
  else if (name == "SHOWREPORT") {
    RefuseWhileBuilding(report, "показать"_cp);
    report.ShowReport(true);
  }
  return true;
}

bool GetReportProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                   rtl::Variant& result) {
  // The engine options are claimed before the report check. Any name other than DESTROYFORMS still
  // returns true, with result unchanged.
  if (Is(classType, "TfrxEngineOptions")) {
    if (name == "DESTROYFORMS")
      result = rtl::Variant(Need<TfrxEngineOptions>(instance, "TfrxEngineOptions").DestroyForms);
    return true;
  }
  if (!Is(classType, "TfrxReport")) return false;
  auto& report = Need<TfrxReport>(instance, "TfrxReport");
  if (name == "TERMINATED")
    result = rtl::Variant(report.Terminated());
  else if (name == "VARIABLES")
    result = Object(report.Variables());
  else if (name == "STYLES")
    result = Object(report.Styles());
  return true;
}

bool SetReportProp(rtl::TObject* instance, script::TClass classType, const rtl::AnsiString& name,
                   const rtl::Variant& value) {
  if (Is(classType, "TfrxEngineOptions")) {
    // The value goes through AsBoolean. Other names on this class are ignored but still claimed.
    if (name == "DESTROYFORMS") Need<TfrxEngineOptions>(instance, "TfrxEngineOptions").DestroyForms = value.AsBoolean();
    return true;
  }
  if (!Is(classType, "TfrxReport")) return false;
  // Terminated is written through SetTerminated, the same setter the engine's OnSetTerminated
  // callback reaches.
  if (name == "TERMINATED") Need<TfrxReport>(instance, "TfrxReport").SetTerminated(value.AsBoolean());
  return true;
}

}  // namespace report::rtti
