// When a script may free an object it made. A script frees only what it
// made (fsFreeScriptMade); besides, nothing a running call still uses goes
// (below), and a host may refuse through a guard of its own (a report
// object while an engine walks a template).
#pragma once
#include <cstdint>

#include "platform/rtl/object.h"

namespace script {

// True when a script made the object (and it lives). Registers nothing:
// an object no script has seen answers false.
bool fsIsScriptMade(const rtl::TObject* object);

// Objects in use: while a script calls a method on an object, sets one of
// its properties, or runs a handler of one of its events, neither that
// object nor anything that holds it (its owner, up the chain, and the
// holders hosts name below) may be freed by a script: the host's call goes
// on with the object once the script returns. Kept by handle, per thread;
// a handle of 0 marks nothing.
class TfsInUse {
 public:
  explicit TfsInUse(std::int32_t handle);
  ~TfsInUse();
  TfsInUse(const TfsInUse&) = delete;
  TfsInUse& operator=(const TfsInUse&) = delete;

 private:
  std::int32_t handle_;
};

// What holds an object besides its owner, so that freeing the holder frees
// it too (a report object's parent); nil when nothing does.
using TfsHolderOf = rtl::TObject* (*)(rtl::TObject& object);
// A host's last word before a script frees an object it made: raises to
// refuse.
using TfsFreeGuard = void (*)(rtl::TObject& object);
// Each is added once (adding again does nothing) and taken out by its
// host's shut-down.
void fsAddFreeGuard(TfsFreeGuard guard, TfsHolderOf holderOf);
void fsRemoveFreeGuard(TfsFreeGuard guard, TfsHolderOf holderOf);

}  // namespace script
