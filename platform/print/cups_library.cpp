#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/print/cups_library_p.h"

namespace print::detail {

namespace {

// The soname Debian's libcups2 installs; the development link name is the
// fallback for a build that has only that.
constexpr const char* kLibraryNames[] = {"libcups.so.2", "libcups.so"};

void* OpenLibrary(std::string& error) {
  for (const char* name : kLibraryNames) {
    if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    if (const char* why = dlerror()) error = why;
  }
  return nullptr;
}

}  // namespace

void* CupsFunction(const char* name) {
  // Opened once for the process and never closed: functions already handed
  // out must stay valid, and the library keeps its own state between calls.
  static std::string openError;
  static void* const library = OpenLibrary(openError);
  if (!library) throw ECupsUnavailable("The printing system library cannot be loaded: " + openError);
  static std::mutex lookUpLock;  // dlerror's text is per thread, but keep look-ups orderly
  std::lock_guard lock(lookUpLock);
  dlerror();
  void* function = dlsym(library, name);
  if (!function) throw ECupsUnavailable(std::string("The printing system library has no function ") + name);
  return function;
}

}  // namespace print::detail
