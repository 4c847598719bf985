#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/print/cups_library_p.h"
#include "platform/rtl/strings.h"

namespace print::detail {

using namespace rtl::literals;

namespace {

// The soname Debian's libcups2 installs; the development link name is the
// fallback for a build that has only that.
constexpr const char* kLibraryNames[] = {"libcups.so.2", "libcups.so"};

void* OpenLibrary() {
  for (const char* name : kLibraryNames)
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
  return nullptr;
}

}  // namespace

void* CupsFunction(const char* name) {
  // Opened once for the process and never closed: functions already handed
  // out must stay valid, and the library keeps its own state between calls.
  // The loader's own reason is English and names files the user cannot act
  // on; what is missing is the package.
  static void* const library = OpenLibrary();
  if (!library)
    throw ECupsUnavailable("Не могу загрузить библиотеку системы печати "_cp + kLibraryNames[0] +
                           " (установите пакет libcups2)"_cp);
  static std::mutex lookUpLock;  // dlerror's text is per thread, but keep look-ups orderly
  std::lock_guard lock(lookUpLock);
  dlerror();
  void* function = dlsym(library, name);
  if (!function) throw ECupsUnavailable("В библиотеке системы печати нет функции "_cp + name);
  return function;
}

}  // namespace print::detail
