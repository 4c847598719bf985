// The pieces of an object's stored difference from its template: a
// ` name="value"` attribute written onto the end of the text, and the
// tolerance under which two positions or sizes count as equal. Every object
// of every row comes through here while pages are stored, so nothing makes
// a temporary text.
#pragma once

#include <cmath>
#include <string_view>

#include "platform/rtl/strings.h"

namespace report {

inline void vuzAppendAttr(rtl::AnsiString& s, std::string_view name, std::string_view value) {
  s += ' ';
  s += name;
  s += "=\"";
  s += value;
  s += '"';
}

inline bool vuzFloatDiffers(long double a, long double b) { return std::fabs(a - b) > 0.0001L; }

}  // namespace report
