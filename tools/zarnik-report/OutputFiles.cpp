#include "tools/zarnik-report/OutputFiles.h"

#include <fcntl.h>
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

namespace {

// A work folder holds, beside its mark, the results as the export writes
// them ("new"), the earlier outputs a result of several names steps aside
// ("old"), and, from the moment every earlier output is aside until "old"
// is gone, a sign that the results are moving in: a run killed with the
// sign present goes forward (what "new" still holds moves out), without it
// back (what "old" holds returns). So a kill at any step leaves the earlier
// output or the new one whole once the folder is settled.
constexpr const char* kResults = "new";
constexpr const char* kEarlier = "old";
constexpr const char* kMovingIn = "moving-in";

bool MakeEmptyFile(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd >= 0 && ::close(fd) == 0;
}

// Every entry of from moved to the name it has in to, where that name is
// free; a folder whose name is taken by a folder has its entries moved into
// that one the same way (a folder of pictures beside files of the user's).
// False when one could not go: a name taken since, a failure.
bool MoveEachWhereFree(const fs::path& from, const fs::path& to) {
  if (KindAt(from) != TKind::Folder) return true;
  std::error_code ec;
  std::vector<fs::path> entries;  // listed first: the folder changes as they go
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  if (ec) return false;
  bool all = true;
  for (const fs::path& entry : entries) {
    const fs::path target = to / entry.filename();
    const TKind there = KindAt(target);
    if (there == TKind::Folder && KindAt(entry) == TKind::Folder) {
      all = MoveEachWhereFree(entry, target) && all;
      continue;
    }
    if (there != TKind::None) {
      all = false;
      continue;
    }
    fs::rename(entry, target, ec);
    all = all && !ec;
  }
  return all;
}

// The permissions of the file at to, given to the file at from that takes
// its place: a file the user made private stays private.
void KeepPermissions(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(from.c_str(), st.st_mode & 07777);
}

// Finishes what the run of folder was doing when it stopped (forward or
// back, as above). True when the folder holds nothing of the user's any
// more and may go.
bool Settle(const fs::path& folder, const fs::path& parent) {
  if (KindAt(folder / kMovingIn) != TKind::None) return MoveEachWhereFree(folder / kResults, parent);
  return MoveEachWhereFree(folder / kEarlier, parent);
}

// Removes a settled folder, its mark last: a run killed on the way leaves a
// folder that still says whose it was (or, after the mark, an empty one).
void RemoveSettled(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder / kResults, ec);
  fs::remove_all(folder / kEarlier, ec);
  fs::remove(folder / kMovingIn, ec);
  fs::remove(folder / kWorkFolderMark, ec);
  fs::remove(folder, ec);  // only if nothing else is in it
}

// The folder is what a run killed before its mark was whole leaves: empty,
// or holding only a mark with the first digits of its number.
bool OnlyAnUnfinishedMark(const fs::path& folder, const std::string& digits) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  if (it == fs::directory_iterator()) return true;
  if (it->path().filename() != kWorkFolderMark || KindAt(it->path()) != TKind::File) return false;
  if (++it != fs::directory_iterator()) return false;
  std::ifstream in(folder / kWorkFolderMark, std::ios::binary);
  std::string text(32, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return digits.rfind(text, 0) == 0;
}

}  // namespace

void RemoveAbandonedWorkFolders(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> candidates;  // listed first: settling adds names to the folder
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kWorkFolderPrefix, 0) == 0 && KindAt(it->path()) == TKind::Folder) candidates.push_back(it->path());
  }
  for (const fs::path& candidate : candidates) {
    const std::string digits = candidate.filename().string().substr(std::strlen(kWorkFolderPrefix));
    if (!ProcessIsGone(digits)) continue;
    if (MarkedAsWorkFolder(candidate, digits)) {
      if (Settle(candidate, folder)) RemoveSettled(candidate);
    } else if (OnlyAnUnfinishedMark(candidate, digits)) {
      RemoveSettled(candidate);
    }
  }
}

TWorkFolder::TWorkFolder(const fs::path& output) : output_(output), parent_(ParentOf(output)) {
  const std::string pid = std::to_string(::getpid());
  folder_ = parent_ / (kWorkFolderPrefix + pid);
  results_ = folder_ / kResults;
  std::error_code ec;
  if (!fs::create_directory(folder_, ec)) return;
  // The mark first, so that a later run may take away what a killed one
  // left, and nothing else.
  std::ofstream mark(folder_ / kWorkFolderMark, std::ios::binary);
  mark << pid;
  mark.close();
  created_ = mark.good() && fs::create_directory(results_, ec);
  if (!created_) RemoveSettled(folder_);
}

TWorkFolder::~TWorkFolder() {
  if (created_ && Settle(folder_, parent_)) RemoveSettled(folder_);
}

std::string TWorkFolder::MoveOut(const fs::path& input) {
  struct TMove {
    fs::path from, to, keptAt;
    bool placed = false;
  };
  std::vector<TMove> moves;
  // Each result takes the place of what has its name; a folder of a name a
  // folder already has goes in entry by entry, so that the files there that
  // this result does not write (the user's own, beside the pictures) stay.
  std::string refusal;
  auto plan = [&](auto& self, const fs::path& made, const fs::path& place) -> void {
    std::error_code ec;
    for (fs::directory_iterator it(made, ec), end; !ec && it != end && refusal.empty(); it.increment(ec)) {
      TMove m{it->path(), place / it->path().filename(), {}};
      const TKind kind = KindAt(m.from), there = KindAt(m.to);
      if (kind == TKind::Folder && there == TKind::Folder) {
        self(self, m.from, m.to);
        continue;
      }
      if (there != TKind::None && (there != kind || SameFile(m.to, input))) {
        refusal = there == TKind::File && kind == TKind::File
                      ? OutputRefusal(m.to, input)
                      : m.to.string() + " is " + KindText(m.to) + ", cannot replace it";
        return;
      }
      moves.push_back(std::move(m));
    }
    if (ec && refusal.empty()) refusal = "cannot read " + made.string() + ": " + ec.message();
  };
  plan(plan, results_, parent_);
  if (!refusal.empty()) return refusal;
  if (moves.empty()) return "the export wrote nothing";
  for (const TMove& m : moves) KeepPermissions(m.from, m.to);

  std::error_code ec;
  // One file takes the place of the earlier one in one step.
  if (moves.size() == 1 && KindAt(moves[0].from) == TKind::File) {
    fs::rename(moves[0].from, moves[0].to, ec);
    return ec ? "cannot write " + moves[0].to.string() + ": " + ec.message() : std::string();
  }

  // Several names: the earlier results step aside into the work folder, the
  // sign goes up, and the new ones take their places. A failure on the way
  // puts everything back, the new ones first, while the sign still says
  // forward; a kill on the way is settled by the next run.
  const fs::path kept = folder_ / kEarlier, sign = folder_ / kMovingIn;
  fs::create_directory(kept, ec);
  auto undo = [&] {
    std::error_code ignored;
    for (TMove& m : moves) {
      if (!m.placed) continue;
      fs::rename(m.to, m.from, ignored);
      // One that cannot go back leaves the sign up: the clean-up then
      // finishes the move, and the new result stands whole.
      if (ignored) return;
    }
    fs::remove(sign, ignored);
    for (TMove& m : moves)
      if (!m.keptAt.empty()) fs::rename(m.keptAt, m.to, ignored);
  };
  for (TMove& m : moves) {
    if (KindAt(m.to) == TKind::None) continue;
    // Aside under the name it has below the output's folder, so that going
    // back finds its folder.
    const fs::path aside = kept / m.to.lexically_relative(parent_);
    fs::create_directories(aside.parent_path(), ec);
    if (!ec) fs::rename(m.to, aside, ec);
    if (ec) {
      undo();
      return "cannot replace " + m.to.string() + ": " + ec.message();
    }
    m.keptAt = aside;
  }
  if (!MakeEmptyFile(sign)) {
    const std::string why = std::strerror(errno);
    undo();
    return "cannot write " + output_.string() + ": " + why;
  }
  for (TMove& m : moves) {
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
