/*
 * Looks up media types in the globs2 files of the XDG data folders, deletes folders without
 * following links, finds file sizes and searches streams. The media-type table is built on the
 * first lookup from the configured folders, or from the environment's defaults when none are set.
 * It stays cached until SetMIMEDataFolders drops it. One mutex guards both the folder list and the
 * cache, so lookups and reconfiguration can come from any thread. DeleteFolder checks the top
 * entry itself and hands real folders to DeleteTree, which recurses entry by entry.
 */
#include "export/core/vuzFileUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

#include "platform/rtl/files.h"
#include "platform/rtl/system_errors.h"
#include "platform/rtl/textcase.h"

namespace report {

namespace {

// ---------------------------------------------------------------- MIME types

// "*.ext" patterns of the globs2 files: the extension (with its dot) to the
// heaviest type. Case-insensitive patterns are kept lower-case.
struct MimeGlobs {
  // A weight of -1 marks an empty slot, so any parsed weight, even 0 from a non-numeric field,
  // takes it.
  struct Hit {
    int weight = -1;
    AnsiString type;
  };
  // caseSensitive is keyed by the extension exactly as written; anyCase is keyed by its lower-case
  // form.
  std::map<AnsiString, Hit> caseSensitive, anyCase;
};

// Guards both ConfiguredFolders and CachedGlobs; every public entry point takes it before touching
// either.
std::mutex& MimeLock() {
  static std::mutex m;
  return m;
}

// Empty means DefaultMimeFolders is used.
std::vector<AnsiString>& ConfiguredFolders() {
  static std::vector<AnsiString> folders;
  return folders;
}

// The user's folder comes first, then the system ones, since earlier folders win ties. With
// XDG_DATA_HOME unset, HOME=/home/u and XDG_DATA_DIRS unset, this gives "/home/u/.local/share",
// "/usr/local/share", "/usr/share".
std::vector<AnsiString> DefaultMimeFolders() {
  std::vector<AnsiString> out;
  const char* home = std::getenv("XDG_DATA_HOME");
  const char* user = std::getenv("HOME");
  if (home && *home)
    out.push_back(rtl::FromNativePath(home));
  else if (user && *user)
    out.push_back(rtl::FromNativePath(std::string(user) + "/.local/share"));
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
  std::string dir;
  // Empty items, from "::" or a trailing ":", are skipped.
  while (std::getline(list, dir, ':'))
    if (!dir.empty()) out.push_back(rtl::FromNativePath(dir));
  return out;
}

void ReadGlobs2(const AnsiString& folder, MimeGlobs& globs) {
  // A missing file leaves the stream failed, so the loop never runs and the folder adds nothing.
  std::ifstream in(rtl::NativePath(rtl::IncludeTrailingPathDelimiter(folder) + "mime/globs2"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // weight:type:pattern[:flags[:...]]
    std::vector<std::string> f;
    std::stringstream parts(line);
    std::string part;
    while (std::getline(parts, part, ':')) f.push_back(part);
    if (f.size() < 3) continue;
    const std::string& pattern = f[2];
    // Only plain "*.ext" patterns name an extension.
    if (pattern.size() < 3 || pattern[0] != '*' || pattern[1] != '.' ||
        pattern.find_first_of("*?[", 1) != std::string::npos)
      continue;
    // Any flags field containing "cs" marks the pattern case-sensitive.
    const bool cs = f.size() > 3 && f[3].find("cs") != std::string::npos;
    const int weight = std::atoi(f[0].c_str());
    // Keeps the dot, so "*.png" gives ".png", the form GetFileMIMEType looks up.
    AnsiString ext = rtl::FromNativePath(pattern.substr(1));
    auto& table = cs ? globs.caseSensitive : globs.anyCase;
    if (!cs) ext = rtl::LowerCase(ext);
    // operator[] creates an empty Hit (weight -1) the first time an extension is seen.
    MimeGlobs::Hit& hit = table[ext];
    // The first folder and line win among equal weights.
    if (weight > hit.weight) hit = {weight, rtl::FromNativePath(f[1])};
  }
}

std::unique_ptr<MimeGlobs>& CachedGlobs() {
  static std::unique_ptr<MimeGlobs> cached;
  return cached;
}

// Read on first use; the caller holds MimeLock.
const MimeGlobs& Globs() {
  auto& cached = CachedGlobs();
  if (!cached) {
    cached = std::make_unique<MimeGlobs>();
    const auto& configured = ConfiguredFolders();
    // The environment is read only when the cache is built; later changes to it are seen only
    // after SetMIMEDataFolders drops the cache.
    for (const auto& folder : configured.empty() ? DefaultMimeFolders() : configured) ReadGlobs2(folder, *cached);
  }
  return *cached;
}

// ---------------------------------------------------------------- folders

bool WritableByAnyone(const std::filesystem::file_status& st) {
  using std::filesystem::perms;
  // Any one of the owner, group or others write bits counts.
  return (st.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) != perms::none;
}

void DeleteTree(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> entries;
  // Entries are collected before any removal so deleting does not disturb the iterator; a read
  // error ends the listing early.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const auto& p : entries) {
    // An entry whose status cannot be read is skipped and stays.
    const fs::file_status st = fs::symlink_status(p, ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (fs::is_directory(st)) {
      // A subfolder that keeps a read-only file also stays, and so in turn does this folder.
      DeleteTree(p);
    } else if (fs::is_symlink(st) || WritableByAnyone(st)) {
      // A link goes as a link: its target, wherever it is, stays.
      fs::remove(p, ec);
      ec.clear();
    }
    // A read-only file stays, as the desktop protects it from deletion.
  }
  fs::remove(folder, ec);  // fails quietly while something stayed inside
}

}  // namespace

// The leading dot is optional: "png" becomes ".png". The any-case hit replaces the case-sensitive
// one only with a strictly greater weight, so ties go to the case-sensitive pattern.
AnsiString GetFileMIMEType(const AnsiString& extension) {
  if (extension.empty()) return {};
  const AnsiString ext = extension[0] == '.' ? extension : "." + extension;
  std::lock_guard<std::mutex> lock(MimeLock());
  const MimeGlobs& g = Globs();
  auto cs = g.caseSensitive.find(ext);
  auto any = g.anyCase.find(rtl::LowerCase(ext));
  const MimeGlobs::Hit* best = nullptr;
  if (cs != g.caseSensitive.end()) best = &cs->second;
  if (any != g.anyCase.end() && (!best || any->second.weight > best->weight)) best = &any->second;
  return best ? best->type : AnsiString();
}

void SetMIMEDataFolders(const std::vector<AnsiString>& folders) {
  std::lock_guard<std::mutex> lock(MimeLock());
  ConfiguredFolders() = folders;
  // Dropping the cache makes the next lookup read the new folders.
  CachedGlobs().reset();
}

void DeleteFolder(const AnsiString& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return;
  std::error_code ec;
  // The trailing delimiter is stripped so that symlink_status examines a link itself rather than
  // the folder it leads to.
  const fs::path p(rtl::NativePath(rtl::ExcludeTrailingPathDelimiter(path)));
  const fs::file_status st = fs::symlink_status(p, ec);
  // A missing path fails here and is left alone.
  if (ec) return;
  if (fs::is_symlink(st)) {
    // A link standing for a folder: the link goes, its target stays.
    fs::remove(p, ec);
    return;
  }
  // A plain file is not a folder and is not deleted.
  if (!fs::is_directory(st)) return;
  DeleteTree(p);
}

std::int64_t GetFileSize(const AnsiString& fileName) {
  rtl::TSearchRec rec;
  std::int64_t size = -1;
  // Folders are excluded from the mask, and the loop still checks each hit's attributes, taking
  // the first that is not a folder.
  if (rtl::FindFirst(fileName, rtl::faAnyFile & ~(rtl::faDirectory | rtl::faVolumeID), rec) == 0) {
    do {
      if ((rec.Attr & rtl::faDirectory) == 0) {
        size = rec.Size;
        break;
      }
    } while (rtl::FindNext(rec) == 0);
  }
  rtl::FindClose(rec);
  return size;
}

// Reads everything from start to the end into memory and searches it. The result is absolute: with
// start 10 and a match 5 bytes into the rest, it is 15. If the original position cannot be read,
// it returns -1 before moving the stream.
std::int64_t StreamSearch(rtl::TStream& stream, std::int64_t start, const AnsiString& pattern) {
  if (pattern.empty() || start < 0) return -1;
  std::int64_t result = -1;
  std::int64_t position = 0;
  try {
    position = stream.Position();
  } catch (...) {
    return -1;
  }
  try {
    // A start equal to or past the size returns -1 without reading.
    if (start < stream.Size()) {
      stream.SetPosition(start);
      const std::string rest = stream.ReadRest();
      const auto it = std::search(rest.begin(), rest.end(), pattern.begin(), pattern.end());
      if (it != rest.end()) result = start + (it - rest.begin());
    }
  } catch (...) {
    result = -1;
  }
  try {
    // Restoring the position is attempted even after a failure; an error here is swallowed.
    stream.SetPosition(position);
  } catch (...) {
  }
  return result;
}

// Not picked, given "out" gives "out/"; picked with chosen "" gives "".
AnsiString BrowseDialogResult(const AnsiString& given, bool picked, const AnsiString& chosen) {
  const AnsiString result = picked ? chosen : given;
  return result.empty() ? result : rtl::IncludeTrailingPathDelimiter(result);
}

AnsiString vuzSystemErrorText(int code) { return rtl::SystemErrorText(code); }

}  // namespace report
