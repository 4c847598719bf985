// Finding the independent programs tests check our output with (LibreOffice,
// ImageMagick, poppler, libwmf, xmllint, gzip, Debian's Python). A test whose
// program is missing skips with a message naming the Debian package:
//
//   std::string convert = support::FindTool("convert");
//   if (convert.empty()) GTEST_SKIP() << support::Missing("convert", "imagemagick");
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace support {

// A regular file someone may execute.
inline bool IsProgram(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  return !ec && fs::is_regular_file(st) &&
         (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
             fs::perms::none;
}

// The full name of a program, or "" when it is not installed. /usr/bin comes
// first: other copies on PATH may be wrappers or builds without Debian's
// modules (a pyenv python3, for one).
inline std::string FindTool(const std::string& name) {
  if (IsProgram("/usr/bin/" + name)) return "/usr/bin/" + name;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && IsProgram(dir + "/" + name)) return dir + "/" + name;
  return {};
}

// The skip message for a missing program.
inline std::string Missing(const std::string& tool, const std::string& package) {
  return "needs " + tool + " (Debian package " + package + ")";
}

// What a shell command writes to its standard output ("" when it cannot
// start). The command runs in a process group of its own; once the limit has
// passed, the group is killed (a command that hangs, and whatever it
// started) and the output read so far is the answer.
inline std::string CommandOutput(const std::string& command,
                                 std::chrono::milliseconds limit = std::chrono::seconds(300)) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return {};
  }
  if (child == 0) {
    ::setpgid(0, 0);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(child, child);  // also here: no race with the child's own call
  ::close(pipeEnds[1]);
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool expired = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      expired = true;
      break;
    }
    pollfd readable{pipeEnds[0], POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(pipeEnds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // every writer has closed its end
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  // A command may close its output and still go on: it too has the limit.
  int status = 0;
  for (;;) {
    if (!expired && std::chrono::steady_clock::now() >= deadline) expired = true;
    if (expired) {
      std::fprintf(stderr, "CommandOutput: stopped after %lld ms: %s\n", static_cast<long long>(limit.count()),
                   command.c_str());
      ::kill(-child, SIGKILL);
    }
    const pid_t ended = ::waitpid(child, &status, expired ? 0 : WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) break;
    if (ended == 0) ::usleep(10000);
  }
  return out;
}

// The start of a LibreOffice headless command line: a private profile in
// profileDir, no restore dialog, and a time bound that also kills (its
// launcher has been seen to ignore the stop and wait for ever once the
// office process behind it had died).
inline std::string LibreOfficeCommand(const std::string& soffice, const std::string& profileDir, int seconds = 300) {
  return "timeout -k 10 " + std::to_string(seconds) + " '" + soffice + "' -env:UserInstallation=file://" + profileDir +
         " --headless --norestore";
}

}  // namespace support
