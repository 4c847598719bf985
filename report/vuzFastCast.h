// A down-cast that asks the class information first: rebuilding prepared
// pages casts every object several times, and a failing step of the
// language's cast compares type names as strings. An object whose class
// information says it inherits the target is cast statically (the class
// information follows the C++ hierarchy, without virtual bases); any other
// object gets the language's cast, so the answer is always the same. T must
// declare its own class information.
#pragma once
#include "platform/rtl/object.h"

namespace report {

template <class T>
T* vuzFastCast(rtl::TObject* object) {
  if (!object) return nullptr;
  if (object->InheritsFrom(T::StaticClass())) return static_cast<T*>(object);
  return dynamic_cast<T*>(object);
}

}  // namespace report
