/*
 * Keeps a process-wide table, blind to case, that maps programmatic identifiers to factories, and
 * lets callers that work by dispatch identifier reach objects that only answer by name. Names
 * become identifiers through one shared table guarded by its own mutex. DispatchInvoke maps an
 * identifier back to its name, puts the arguments back in order, calls IDispatch::Invoke and turns
 * exceptions into result codes. Objects that also implement IDispatchByID skip both tables.
 */
#include "platform/rtl/automation.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/rtl/textcase.h"

namespace rtl {

namespace {

// Keys are stored lower-cased, so two identifiers that differ only in case share one slot, and the
// later registration replaces the earlier.
struct ServerRegistry {
  std::mutex lock;
  std::map<AnsiString, TAutomationFactory> servers;
};

ServerRegistry& Servers() {
  static ServerRegistry registry;
  return registry;
}

// Member names of objects that call by name, numbered once per process
// (identifiers from 1) and told apart without regard to case.
struct NameTable {
  std::mutex lock;
  std::map<AnsiString, std::int32_t> ids;
  std::vector<AnsiString> names;  // identifier - 1 -> name as first asked
};

NameTable& Names() {
  static NameTable table;
  return table;
}

// More distinct member names than any program uses: beyond, names are unknown
// rather than growing the table without end.
constexpr std::size_t kMaxMemberNames = 1 << 20;

bool NameOfID(std::int32_t dispId, AnsiString& name) {
  NameTable& t = Names();
  std::lock_guard<std::mutex> hold(t.lock);
  // Zero, negatives and numbers past the table all answer false, which DispatchInvoke turns into
  // DISP_E_MEMBERNOTFOUND.
  if (dispId < 1 || static_cast<std::size_t>(dispId) > t.names.size()) return false;
  name = t.names[static_cast<std::size_t>(dispId - 1)];
  return true;
}

}  // namespace

AnsiString OleErrorMessage(HResult code) {
  switch (code) {
    case S_OK: return "Операция успешно завершена."_cp;
    case E_FAIL: return "Неопознанная ошибка"_cp;
    case DISP_E_MEMBERNOTFOUND: return "Член группы не найден."_cp;
    case DISP_E_PARAMNOTFOUND: return "Параметр не найден."_cp;
    case DISP_E_TYPEMISMATCH: return "Несоответствие типа."_cp;
    case DISP_E_UNKNOWNNAME: return "Неизвестное имя."_cp;
    case DISP_E_NONAMEDARGS: return "Именованные аргументы не поддерживаются."_cp;
    case DISP_E_EXCEPTION: return "Возникла исключительная ситуация."_cp;
    case DISP_E_BADPARAMCOUNT: return "Недопустимое число параметров."_cp;
    case DISP_E_PARAMNOTOPTIONAL: return "Параметр является обязательным."_cp;
    case CO_E_CLASSSTRING: return "Недопустимая строка с указанием класса"_cp;
    // A code not listed gets the generic text followed by the code in eight hex digits, read as
    // unsigned.
    default: return "Неизвестная ошибка "_cp + IntToHex(static_cast<std::uint32_t>(code), 8);
  }
}

void RegisterAutomationServer(const AnsiString& progId, TAutomationFactory factory) {
  ServerRegistry& r = Servers();
  std::lock_guard<std::mutex> hold(r.lock);
  if (factory)
    r.servers[LowerCase(progId)] = std::move(factory);
  else
    r.servers.erase(LowerCase(progId));
}

bool AutomationServerExists(const AnsiString& progId) {
  ServerRegistry& r = Servers();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.servers.count(LowerCase(progId)) != 0;
}

Variant CreateOleObject(const AnsiString& progId) {
  // The factory is copied out and called only after the lock is released, so a factory that itself
  // registers or creates servers does not block on this non-recursive mutex.
  TAutomationFactory factory;
  {
    ServerRegistry& r = Servers();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.servers.find(LowerCase(progId));
    if (it == r.servers.end()) throw EOleError("Недопустимое имя класса: "_cp + progId, CO_E_CLASSSTRING);
    factory = it->second;
  }
  Variant object = factory();
  // A factory that returns anything but a non-null dispatch object fails here with E_FAIL.
  if (object.Type() != varDispatch || !object.AsDispatch())
    throw EOleError(progId + ": сервер не создал объект"_cp, E_FAIL);
  return object;
}

HResult DispatchGetIDOfName(IDispatch& object, std::string_view name, std::int32_t& dispId) {
  if (auto* own = dynamic_cast<IDispatchByID*>(&object)) return own->GetIDOfName(name, dispId);
  NameTable& t = Names();
  const AnsiString key = LowerCase(AnsiString(name));
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.ids.find(key);
  if (it == t.ids.end()) {
    // An empty name or a full table is refused without adding. The key is lower-cased, but the
    // stored name keeps the spelling of the first request, so "Value" and then "VALUE" get the
    // same identifier, and Invoke is always called with "Value".
    if (name.empty() || t.names.size() >= kMaxMemberNames) return DISP_E_UNKNOWNNAME;
    t.names.emplace_back(name);
    it = t.ids.emplace(key, static_cast<std::int32_t>(t.names.size())).first;
  }
  dispId = it->second;
  return S_OK;
}

HResult DispatchInvoke(IDispatch& object, std::int32_t dispId, unsigned flags, const DispParams& params,
                       Variant* result, ExcepInfo& info) {
  if (auto* own = dynamic_cast<IDispatchByID*>(&object)) return own->InvokeByID(dispId, flags, params, result, info);
  AnsiString name;
  if (!NameOfID(dispId, name)) return DISP_E_MEMBERNOTFOUND;
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  // A put names exactly its value; other calls take no named arguments.
  if (params.Named.size() > params.Args.size()) return DISP_E_BADPARAMCOUNT;
  if (put && (params.Named.size() != 1 || params.Named[0] != DISPID_PROPERTYPUT)) return DISP_E_PARAMNOTFOUND;
  if (!put && !params.Named.empty()) return DISP_E_NONAMEDARGS;

  // Back to the written order: the positional arguments first to last, then
  // a put's value.
  std::vector<Variant> args(params.Args.rbegin(),
                            params.Args.rend() - static_cast<std::ptrdiff_t>(params.Named.size()));
  // For a put of f(a, b) with value v, Args is [v, b, a] and Named is [DISPID_PROPERTYPUT]. The
  // reversed range without its last named entry gives a, b, and Args[0] appends v.
  if (put) args.push_back(params.Args[0]);
  const DispatchKind kind = put                         ? DispatchKind::PropertyPut
                            : (flags & DISPATCH_METHOD) ? DispatchKind::Method
                                                        : DispatchKind::PropertyGet;
  try {
    Variant value = object.Invoke(name, kind, std::span<Variant>(args));
    if (result) *result = std::move(value);
    return S_OK;
  } catch (const EOleError& e) {
    // Only DISP_E_EXCEPTION fills info; any other code from an EOleError is returned with info
    // left as it was.
    if (e.ErrorCode() != DISP_E_EXCEPTION) return e.ErrorCode();
    info = {e.Source(), e.Message(), e.HelpFile()};
    return DISP_E_EXCEPTION;
  } catch (const std::exception& e) {
    info = {AnsiString(), AnsiString(e.what()), AnsiString()};
    return DISP_E_EXCEPTION;
  }
}

}  // namespace rtl
