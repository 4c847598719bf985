#include "export/core/vuzExportStaging.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "export/core/vuzFileUtils.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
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

namespace {

[[noreturn]] void CannotWrite(const fs::path& dest, int error) {
  throw rtl::EInOutError(vuzOwnText("zrExportWrite", {rtl::FromNativePath(dest.string()), vuzSystemErrorText(error)}));
}

// Puts one written entry in its place. A file replaces the file of its name
// whole, or the file a link of that name leads to, with that file's
// permissions. A folder goes in whole where its name is free; where a folder
// of its name is already there (an earlier export's pictures, with files of
// the user's beside them), its files go in one by one and the rest of that
// folder stays.
void MoveIntoPlace(const fs::path& entry, const fs::path& dest) {
  std::error_code ec;
  const fs::file_status made = fs::symlink_status(entry, ec);
  if (fs::is_directory(made)) {
    const fs::file_status there = fs::symlink_status(dest, ec);
    if (there.type() == fs::file_type::not_found) {
      fs::rename(entry, dest, ec);
      if (ec) CannotWrite(dest, ec.value());
      return;
    }
    if (!fs::is_directory(fs::status(dest, ec))) CannotWrite(dest, ENOTDIR);
    std::vector<fs::path> inside;
    for (const fs::directory_entry& e : fs::directory_iterator(entry, ec)) inside.push_back(e.path());
    if (ec) CannotWrite(dest, ec.value());
    for (const fs::path& p : inside) MoveIntoPlace(p, dest / p.filename());
    return;
  }
  const rtl::AnsiString to = rtl::FromNativePath(dest.string());
  if (rtl::ReplaceFile(to, rtl::FromNativePath(entry.string()))) return;
  const int error = errno;
  if (error != EXDEV) {
    // A name that is no file says so itself.
    if (error == EINVAL) rtl::FileToReplace(to);
    CannotWrite(dest, error);
  }
  // A link leading to another file system: the bytes are copied there
  // through a file of their own beside the target.
  rtl::TFileStream from(rtl::FromNativePath(entry.string()), rtl::fmOpenRead);
  rtl::SaveFileAtomically(to, [&from](rtl::TStream& out) { out.CopyFrom(from, 0); });
}

}  // namespace

void TfrxExportStaging::Commit() {
  const fs::path to = rtl::NativePath(target_.empty() ? rtl::AnsiString("./") : target_);
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(native_, ec)) entries.push_back(e.path());
  if (ec) throw rtl::EInOutError(vuzOwnText("zrExportWriteInto", {target_, vuzSystemErrorText(ec.value())}));
  for (const fs::path& entry : entries) MoveIntoPlace(entry, to / entry.filename());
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
