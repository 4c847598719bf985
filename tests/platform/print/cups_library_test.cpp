#include <gtest/gtest.h>

#include <string>

#include "platform/print/cups_library_p.h"

namespace {

using namespace rtl::literals;

// The library is opened on first use: a function it has is found, the same
// address every time; one it lacks is a clear error, not a null call.
TEST(CupsLibrary, FindsItsFunctionsAndNamesAMissingOne) {
  void* first = print::detail::CupsFunction("cupsServer");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(print::detail::CupsFunction("cupsServer"), first);
  try {
    print::detail::CupsFunction("cupsNoSuchFunction");
    FAIL() << "no error for a missing function";
  } catch (const print::ECupsUnavailable& e) {
    EXPECT_EQ(e.Message(), "В библиотеке системы печати нет функции cupsNoSuchFunction"_cp);
  }
}

}  // namespace
