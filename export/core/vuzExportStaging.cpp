#include "export/core/vuzExportStaging.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "export/core/vuzFileUtils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "report/res/vuzRes.h"

namespace report {

namespace fs = std::filesystem;

TfrxExportStaging::TfrxExportStaging(const rtl::AnsiString& targetFolder) {
  target_ = targetFolder.empty() ? rtl::AnsiString() : rtl::IncludeTrailingPathDelimiter(targetFolder);
  // Beside the target, so that moving into place is a rename on one file
  // system; a hidden name that no export of ours would choose.
  std::string pattern = rtl::NativePath(target_.empty() ? rtl::AnsiString("./") : target_) + ".zarnik-export-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw rtl::EInOutError(
        vuzOwnText("zrExportFolder", {target_.empty() ? rtl::AnsiString("./") : target_, vuzSystemErrorText(errno)}));
  native_ = pattern;
}

TfrxExportStaging::~TfrxExportStaging() {
  std::error_code ec;
  fs::remove_all(native_, ec);
}

rtl::AnsiString TfrxExportStaging::Path(const rtl::AnsiString& relative) const {
  return rtl::FromNativePath(native_) + "/" + relative;
}

rtl::AnsiString TfrxExportStaging::FinalPath(const rtl::AnsiString& relative) const { return target_ + relative; }

void TfrxExportStaging::Commit() {
  const fs::path to = rtl::NativePath(target_.empty() ? rtl::AnsiString("./") : target_);
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(native_, ec)) entries.push_back(e.path());
  if (ec) throw rtl::EInOutError(vuzOwnText("zrExportWriteInto", {target_, vuzSystemErrorText(ec.value())}));
  int n = 0;
  for (const fs::path& entry : entries) {
    const fs::path dest = to / entry.filename();
    std::error_code ignore;
    // A folder of the same name from an earlier export cannot be renamed
    // over: it is moved aside into this folder first and goes with it.
    if (fs::is_directory(fs::symlink_status(entry, ignore)) && fs::is_directory(fs::symlink_status(dest, ignore)))
      fs::rename(dest, fs::path(native_) / (".old" + std::to_string(n++)), ignore);
    // A file that replaces one keeps the permissions the user gave the old
    // one, as every file the program saves does.
    if (fs::is_regular_file(fs::symlink_status(entry, ignore)) && fs::is_regular_file(fs::symlink_status(dest, ignore)))
      fs::permissions(entry, fs::status(dest, ignore).permissions(), ignore);
    std::error_code moved;
    fs::rename(entry, dest, moved);
    if (moved)
      throw rtl::EInOutError(
          vuzOwnText("zrExportWrite", {rtl::FromNativePath(dest.string()), vuzSystemErrorText(moved.value())}));
  }
}

TfrxExportStaging::TNames TfrxExportStaging::Names() const { return {rtl::FromNativePath(native_) + "/", target_}; }

void TfrxExportStaging::TNames::Apply(rtl::Exception& e) const {
  if (Work.empty()) return;
  rtl::AnsiString text = e.Message();
  for (std::size_t at = text.find(Work); at != rtl::AnsiString::npos; at = text.find(Work, at + Target.size()))
    text.replace(at, Work.size(), Target);
  e.SetMessage(text);
}

}  // namespace report
