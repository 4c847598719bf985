/*
 * Reads up to a given number of bytes from the start of a file into a string, growing it in 64 KiB
 * steps and stopping at end of file. A stream exception on open or read becomes false.
 */
#include "app/FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "platform/rtl/streams.h"

namespace app {

bool ReadFilePrefix(const rtl::AnsiString& path, std::size_t count, std::string& bytes) {
  try {
    rtl::TFileStream f(path, rtl::fmOpenRead | rtl::fmShareDenyNone);
    // Read in steps, so a generous limit costs nothing for a short file.
    constexpr std::size_t kStep = std::size_t{1} << 16;
    bytes.clear();
    // For count 100000 on a 70000-byte file: 65536 bytes, then 4464 of 34464 asked, then 0 of
    // 30000, so it stops at 70000.
    while (bytes.size() < count) {
      const std::size_t had = bytes.size();
      const std::size_t step = std::min(kStep, count - had);
      bytes.resize(had + step);
      const auto got = static_cast<std::size_t>(f.Read(bytes.data() + had, static_cast<std::int64_t>(step)));
      bytes.resize(had + got);
      if (got == 0) break;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace app
