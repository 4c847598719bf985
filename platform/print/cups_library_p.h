// libcups is opened on first use instead of being linked: a program that
// never prints (the report tool exporting a file) then starts without it and
// the two dozen libraries it pulls in (TLS, Kerberos, service discovery),
// which cost every run several milliseconds of loading.
//
// A call names the library's function as it stands, so the compiler checks
// every argument against the library's own declaration:
//   const int count = ZARNIK_CUPS(cupsGetDests2)(CUPS_HTTP_DEFAULT, &dests);
// Each call site looks its function up once. A library or function that
// cannot be found raises ECupsUnavailable, whose text says which.
// The including file includes the CUPS headers that declare what it calls.
#pragma once
#include "platform/rtl/exceptions.h"

namespace print {

class ECupsUnavailable : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

namespace detail {
// The address of the named function of libcups; raises when it is missing.
void* CupsFunction(const char* name);
}  // namespace detail

}  // namespace print

#define ZARNIK_CUPS(name)                                                                                   \
  ([]() -> decltype(&::name) {                                                                              \
    static const auto function = reinterpret_cast<decltype(&::name)>(::print::detail::CupsFunction(#name)); \
    return function;                                                                                        \
  }())
