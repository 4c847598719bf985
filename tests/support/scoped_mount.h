// Disks that fail on purpose, for tests of what the user reads when a save
// cannot be done: a small full file system, a read-only one, and a file size
// limit that fails a write as a full disk would.
#pragma once
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace support {

// A file system mounted over a folder for one test and taken away at its
// end. Mounting needs privileges a test may not have: Error() then says why
// it was refused, and the test skips.
class ScopedMount {
 public:
  // A tmpfs that holds at most `size` (as mount(8) writes it, "64k").
  static std::unique_ptr<ScopedMount> SmallTmpfs(const std::filesystem::path& at, const std::string& size) {
    auto m = std::unique_ptr<ScopedMount>(new ScopedMount(at));
    const std::string options = "size=" + size;
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0)
      m->mounted_ = true;
    else
      m->Refused("tmpfs");
    return m;
  }
  // The folder itself again, read-only: nothing can be created in it, not
  // even by the superuser.
  static std::unique_ptr<ScopedMount> ReadOnly(const std::filesystem::path& at) {
    auto m = std::unique_ptr<ScopedMount>(new ScopedMount(at));
    if (::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      m->Refused("bind");
      return m;
    }
    m->mounted_ = true;
    if (::mount(nullptr, at.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      m->Refused("read-only remount");
    return m;
  }
  ~ScopedMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  const std::string& Error() const { return error_; }

 private:
  explicit ScopedMount(std::filesystem::path at) : at_(std::move(at)) {}
  void Refused(const char* what) {
    error_ = std::string("mounting (") + what + ") over " + at_.string() + " was refused: " + std::strerror(errno);
  }
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string error_;
};

// Files this process writes may grow to `bytes` at most while it lives:
// writing beyond fails (EFBIG) as on a full disk, without a mount.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldSignal_ = SIG_DFL;
};

}  // namespace support
