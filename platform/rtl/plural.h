// Russian nouns after a number: "1 байт", "2 байта", "5 байт", "21 точка",
// "12 точек". Every count the program shows with a noun goes through here.
#pragma once
#include <cstdint>

#include "platform/rtl/strings.h"

namespace rtl {

// The form of the noun that agrees with n: one (after 1, 21, 101, but not
// 11, 111), few (after 2-4, 22-24, but not 12-14) or many (the rest, 0
// included). The sign of n does not matter.
const AnsiString& PluralForm(std::int64_t n, const AnsiString& one, const AnsiString& few, const AnsiString& many);

// The number and its noun: "2 байта".
AnsiString CountText(std::int64_t n, const AnsiString& one, const AnsiString& few, const AnsiString& many);

}  // namespace rtl
