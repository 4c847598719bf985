#include "tools/zarnik-report/OutputFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <system_error>

namespace zreport {

namespace {

fs::path ParentOf(const fs::path& output) { return output.has_parent_path() ? output.parent_path() : fs::path("."); }

enum class TKind { None, File, Folder, Other };

TKind KindAt(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT ? TKind::None : TKind::Other;
  if (S_ISREG(st.st_mode)) return TKind::File;
  if (S_ISDIR(st.st_mode)) return TKind::Folder;
  return TKind::Other;
}

std::string KindText(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folder holds the mark a work folder of process digits gets first.
bool MarkedAsWorkFolder(const fs::path& folder, const std::string& digits) {
  const fs::path mark = folder / kWorkFolderMark;
  if (KindAt(mark) != TKind::File) return false;
  std::ifstream in(mark, std::ios::binary);
  std::string text(32, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text == digits;
}

bool ProcessIsGone(const std::string& digits) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const pid_t pid = static_cast<pid_t>(std::stol(digits));
  return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string OutputRefusal(const fs::path& output, const fs::path& input) {
  switch (KindAt(output)) {
    case TKind::None: return "";
    case TKind::File: return SameFile(output, input) ? output.string() + " is the process file itself" : std::string();
    default: {
      // A name too long, a folder on the way that is not one or not open.
      struct stat st {};
      if (::lstat(output.c_str(), &st) != 0) return "cannot write " + output.string() + ": " + std::strerror(errno);
      return output.string() + " is " + KindText(output) + ", not a regular file";
    }
  }
}

std::size_t LongestName(const fs::path& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

void RemoveAbandonedWorkFolders(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kWorkFolderPrefix, 0) != 0 || KindAt(e.path()) != TKind::Folder) continue;
    const std::string digits = name.substr(std::strlen(kWorkFolderPrefix));
    if (MarkedAsWorkFolder(e.path(), digits) && ProcessIsGone(digits)) fs::remove_all(e.path(), ec);
  }
}

TWorkFolder::TWorkFolder(const fs::path& output) : output_(output), parent_(ParentOf(output)) {
  const std::string pid = std::to_string(::getpid());
  folder_ = parent_ / (kWorkFolderPrefix + pid);
  results_ = folder_ / "new";
  std::error_code ec;
  if (!fs::create_directory(folder_, ec)) return;
  // The mark first, so that a later run may take away what a killed one
  // left, and nothing else.
  std::ofstream mark(folder_ / kWorkFolderMark, std::ios::binary);
  mark << pid;
  mark.close();
  created_ = mark.good() && fs::create_directory(results_, ec);
  if (!created_) fs::remove_all(folder_, ec);
}

TWorkFolder::~TWorkFolder() {
  std::error_code ec;
  if (created_) fs::remove_all(folder_, ec);
}

std::string TWorkFolder::MoveOut(const fs::path& input, const std::vector<std::string>& companions) {
  struct TMove {
    fs::path from, to, keptAt;
    bool placed = false;
  };
  std::vector<TMove> moves;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(results_, ec)) {
    TMove m{e.path(), parent_ / e.path().filename(), {}};
    const TKind made = KindAt(m.from), there = KindAt(m.to);
    if (there != TKind::None && (there != made || SameFile(m.to, input)))
      return there == TKind::File && made == TKind::File
                 ? OutputRefusal(m.to, input)
                 : m.to.string() + " is " + KindText(m.to) + ", cannot replace it";
    moves.push_back(std::move(m));
  }
  if (ec) return "cannot read " + results_.string() + ": " + ec.message();
  if (moves.empty()) return "the export wrote nothing";
  // A folder of the earlier result that this one has no need of goes with it.
  for (const std::string& companion : companions) {
    const fs::path earlier = parent_ / companion;
    bool made = false;
    for (const TMove& m : moves) made = made || m.to == earlier;
    if (!made && KindAt(earlier) == TKind::Folder) moves.push_back(TMove{{}, earlier, {}});
  }

  // First the earlier results step aside into the work folder, then the new
  // ones take their places; a failure on the way puts everything back.
  const fs::path kept = folder_ / "old";
  fs::create_directory(kept, ec);
  auto undo = [&] {
    std::error_code ignored;
    for (TMove& m : moves) {
      if (m.placed) fs::rename(m.to, m.from, ignored);
      if (!m.keptAt.empty()) fs::rename(m.keptAt, m.to, ignored);
    }
  };
  for (TMove& m : moves) {
    if (KindAt(m.to) == TKind::None) continue;
    const fs::path aside = kept / m.to.filename();
    fs::rename(m.to, aside, ec);
    if (ec) {
      undo();
      return "cannot replace " + m.to.string() + ": " + ec.message();
    }
    m.keptAt = aside;
  }
  for (TMove& m : moves) {
    if (m.from.empty()) continue;  // only taken away
    fs::rename(m.from, m.to, ec);
    if (ec) {
      undo();
      return "cannot write " + m.to.string() + ": " + ec.message();
    }
    m.placed = true;
  }
  return "";
}

}  // namespace zreport
