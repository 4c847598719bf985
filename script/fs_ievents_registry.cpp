// Event adapters: a host event calls a script procedure.
#include "script/fs_ievents_registry.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/object_handles.h"
#include "platform/rtl/textcase.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_ilifetime.h"

namespace script {

namespace {
// Connected adapters; scripts run on one thread, as do their hosts' events.
std::vector<TfsCustomEvent*>& Connected() {
  // Holds raw pointers: an adapter adds itself in Connect and removes itself in Release, which its
  // destructor calls, so a destroyed adapter is never left in the list.
  static std::vector<TfsCustomEvent*> adapters;
  return adapters;
}
}  // namespace

void fsRememberEvent(TfsCustomEvent* adapter) { Connected().push_back(adapter); }

void fsForgetEvent(TfsCustomEvent* adapter) {
  auto& all = Connected();
  all.erase(std::remove(all.begin(), all.end(), adapter), all.end());
}

TfsCustomEvent* fsConnectedEvent(const rtl::TObject* host, std::string_view eventName) {
  for (TfsCustomEvent* adapter : Connected())
    if (adapter->HostObject() == host && rtl::SameText(adapter->EventName(), eventName)) return adapter;
  return nullptr;
}

void fsForgetEventHandler(TfsProcVariable* handler) {
  // Matches are gathered first because Release erases from this same list, which would invalidate
  // the loop's iterators.
  std::vector<TfsCustomEvent*> calling;
  for (TfsCustomEvent* adapter : Connected())
    if (adapter->HandlerProc == handler) calling.push_back(adapter);
  for (TfsCustomEvent* adapter : calling) {
    adapter->Release();
    // Cleared so that CallHandler returns at once for this adapter from now on.
    adapter->HandlerProc = nullptr;
  }
}

TfsCustomEvent::TfsCustomEvent(rtl::TObject* hostObject, TfsProcVariable* handler)
    : HandlerProc(handler), hostHandle_(rtl::ObjectHandles::HandleOf<rtl::TObject>(hostObject)) {}

TfsCustomEvent::~TfsCustomEvent() { Release(); }

rtl::TObject* TfsCustomEvent::HostObject() const {
  // The host is held by handle rather than by pointer, so a freed host resolves to null instead of
  // dangling.
  return rtl::ObjectHandles::IsValid(hostHandle_) ? rtl::ObjectHandles::Resolve<rtl::TObject>(hostHandle_) : nullptr;
}

void TfsCustomEvent::Connect(const AnsiString& eventName) {
  // Releasing first drops any earlier hook, so connecting twice never leaves two hooks or two list
  // entries.
  Release();
  rtl::TObject* host = HostObject();
  if (!host) return;
  eventName_ = eventName;
  unhook_ = Hook(host, eventName);
  connected_ = true;
  fsRememberEvent(this);
}

void TfsCustomEvent::Release() {
  if (!connected_) return;
  connected_ = false;
  fsForgetEvent(this);
  // With the host already gone, only the bookkeeping is undone.
  if (rtl::TObject* host = HostObject())
    if (unhook_) unhook_(host);
  unhook_ = nullptr;
}

void TfsCustomEvent::CallHandler(std::span<const Variant> arguments) {
  TfsProcVariable* proc = HandlerProc;
  // Running blocks re-entry: an event raised while its own handler is running is ignored instead
  // of recursing.
  if (!proc || proc->Running) return;
  // The host's call that raised the event goes on with its object after
  // the handler: the handler may not free it.
  const TfsInUse inUse(hostHandle_);
  for (int i = 0; i < proc->Count(); ++i)
    proc->GetParam(i)->SetValue(static_cast<size_t>(i) < arguments.size() ? arguments[static_cast<size_t>(i)]
                                                                          : Variant::Null());
  proc->WantsResult = false;
  proc->GetValue();
}

}  // namespace script
