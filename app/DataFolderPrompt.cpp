// Making the archive folder, asking the user when it cannot be made. Apart
// from the header and file-name rules, which read and compute only.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/ProcessHeader.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/rtl/files.h"

namespace app {

using namespace rtl::literals;

namespace {

// A folder of the kernel's or the devices' own (Data a link to /proc): it
// holds no files of the user's and takes none.
bool IsSystemFolder(const AnsiString& folder) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(rtl::NativePath(folder), ec);
  if (ec) return false;
  for (const char* system : {"/proc", "/sys", "/dev"})
    if (real == system || real.string().rfind(std::string(system) + "/", 0) == 0) return true;
  return false;
}

}  // namespace

bool EnsureDataFolder() {
  const AnsiString folder = DataFolder();
  for (;;) {
    // A system folder can hold no archive, nor can one the user may not
    // list or write into: refused as one that cannot be made.
    const bool usable = !IsSystemFolder(folder) &&
                        (rtl::DirectoryExists(folder) || rtl::CreateDir(rtl::ExcludeTrailingPathDelimiter(folder))) &&
                        rtl::MayUseFolder(folder);
    if (usable) return true;
    const int answer =
        gui::MessageBox("Не могу создать папку "_cp + folder, gui::Application->Title(),
                        gui::MB_RETRYCANCEL | gui::MB_ICONQUESTION | gui::MB_DEFBUTTON2 | gui::MB_TASKMODAL);
    if (answer != gui::IDRETRY) return false;
  }
}

}  // namespace app
