// zarnik-sim-run: starts the recorder program against a simulated recorder.
// It prepares a run folder beside the build's bin folder (the program with
// its own Data folder and Zarnik.ini), serves a simulated recorder holding a
// few processes of 3, 4 and 5 channels on a loopback RFC 2217 port, names it
// COM1 in a ports file of a configuration folder of its own (the user's
// configuration is never touched), runs the program (offscreen when there is
// no display) and stops the recorder when the program has ended. Ended
// itself (SIGTERM, SIGINT, SIGHUP when its terminal closes), it passes the
// signal on to the program, waits for it and only then stops the recorder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/serial/rfc2217_server.h"
#include "tests/support/simulated_recorder.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

void Usage() {
  std::printf(
      "usage: zarnik-sim-run [options]\n"
      "  --run-dir DIR   the run folder (default: run/ beside the build's bin/)\n"
      "  --fresh         empty the run folder's Data first\n"
      "  --no-pacing     the recorder answers at once instead of at 38400 baud\n"
      "  --seconds N     end the program after N seconds\n");
}

// The program while it runs, and the signal that asked the runner to end.
volatile sig_atomic_t runningProgram = 0;
volatile sig_atomic_t endSignal = 0;

void PassOn(int signal) {
  endSignal = signal;
  if (runningProgram > 0) ::kill(static_cast<pid_t>(runningProgram), signal);
}

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void BlockEndSignals(int how) {
  sigset_t set;
  ::sigemptyset(&set);
  for (int s : kEndSignals) ::sigaddset(&set, s);
  ::sigprocmask(how, &set, nullptr);
}

// The folder's entries, a line each; a Data that is no folder says so.
void ListArchive(const fs::path& data) {
  std::error_code ec;
  if (!fs::is_directory(data, ec)) {
    std::printf("  (%s is not a folder)\n", data.c_str());
    return;
  }
  for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    const std::uintmax_t size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
    std::printf("  %s  %ju bytes\n", it->path().filename().c_str(), static_cast<std::uintmax_t>(sizeError ? 0 : size));
  }
}

// Starts the program in the run folder with its environment, and answers
// its process id (-1 when it cannot start). Everything the child needs is
// made before the fork: the recorder's threads run meanwhile.
pid_t StartProgram(const fs::path& run, const fs::path& config, bool headless) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || (headless && entry.rfind("QT_QPA_PLATFORM=", 0) == 0)) continue;
    environment.push_back(entry);
  }
  environment.push_back("XDG_CONFIG_HOME=" + config.string());
  if (headless) environment.push_back("QT_QPA_PLATFORM=offscreen");
#ifdef ZARNIK_LSAN_SUPPRESSIONS
  // A sanitizer build: the leaks the font and desktop libraries leave at
  // every exit are suppressed, so a clean session ends with status 0.
  if (!std::getenv("LSAN_OPTIONS"))
    environment.push_back(std::string("LSAN_OPTIONS=suppressions=") + ZARNIK_LSAN_SUPPRESSIONS +
                          ":print_suppressions=0");
#endif
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string folder = run.string();
  char name[] = "zarnik";
  char* argv[] = {name, nullptr};

  BlockEndSignals(SIG_BLOCK);
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int s : kEndSignals) ::sigaction(s, &standard, nullptr);
    BlockEndSignals(SIG_UNBLOCK);
    if (::chdir(folder.c_str()) == 0) ::execve("./zarnik", argv, envp.data());
    ::_exit(127);
  }
  if (pid > 0) runningProgram = pid;
  BlockEndSignals(SIG_UNBLOCK);  // a signal that came meanwhile is passed on now
  return pid;
}

// Waits for the program. With a limit, the program is asked to end (SIGTERM)
// once it has passed; one asked to end that has not after a grace period is
// killed, so the runner never waits for ever. Answers the wait status.
int WaitForProgram(pid_t pid, long seconds, bool& timedOut) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto askedAt = Clock::time_point::max();
  constexpr auto kGrace = std::chrono::seconds(30);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 1 << 8;
    const auto now = Clock::now();
    if (askedAt == Clock::time_point::max()) {
      if (endSignal != 0) {
        askedAt = now;
      } else if (seconds > 0 && now - start >= std::chrono::seconds(seconds)) {
        timedOut = true;
        askedAt = now;
        ::kill(pid, SIGTERM);
      }
    } else if (now - askedAt >= kGrace) {
      std::fprintf(stderr, "zarnik-sim-run: the program did not end; killed\n");
      ::kill(pid, SIGKILL);
      askedAt = Clock::time_point::max() - kGrace;  // killed once
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = rtl::NativePath(rtl::ProgramFolder());
  fs::path run = bin.parent_path().parent_path() / "run";
  bool fresh = false, pacing = true;
  long seconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--run-dir" && i + 1 < argc)
      run = argv[++i];
    else if (a == "--fresh")
      fresh = true;
    else if (a == "--no-pacing")
      pacing = false;
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::atol(argv[++i]);
    else {
      Usage();
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }

  const fs::path program = bin / "zarnik";
  if (!fs::exists(program)) {
    std::fprintf(stderr, "zarnik-sim-run: %s is not built\n", program.c_str());
    return 1;
  }
  // The program finds Data and Zarnik.ini beside its own file, so it runs from a copy.
  std::error_code ec;
  fs::create_directories(run / "Data", ec);
  // A Data that is no folder stays as it is: the program says it cannot
  // make its archive folder.
  if (fresh && fs::is_directory(run / "Data", ec))
    for (fs::directory_iterator it(run / "Data", ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code removeError;
      fs::remove_all(it->path(), removeError);
    }
  ec.clear();
  // Copied beside and renamed into place: a copy of the program that still
  // runs from the old file keeps it, and writing over it would fail.
  fs::copy_file(program, run / "zarnik.new", fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(run / "zarnik.new", run / "zarnik", ec);
  if (ec) {
    std::fprintf(stderr, "zarnik-sim-run: cannot copy the program into %s: %s\n", run.c_str(), ec.message().c_str());
    return 1;
  }

  auto recorder = std::make_shared<sim::SimulatedRecorder>();
  recorder->WithModel([](sim::RecorderModel& m) {
    sim::AddDemoProcesses(m);
    return 0;
  });
  if (pacing) recorder->SetPacing(38400);
  serial::Rfc2217Server server(recorder);
  if (!server.Listen("127.0.0.1", 0)) {
    std::fprintf(stderr, "zarnik-sim-run: cannot listen on the loopback address\n");
    return 1;
  }
  const fs::path config = run / "config";
  fs::create_directories(config / "zarnik", ec);
  std::ofstream(config / "zarnik" / "ports")
      << "# written by zarnik-sim-run\nCOM1=rfc2217://127.0.0.1:" << server.BoundPort() << "\n";

  const bool headless = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  struct sigaction action {};
  action.sa_handler = PassOn;
  ::sigemptyset(&action.sa_mask);
  for (int s : kEndSignals) ::sigaction(s, &action, nullptr);
  std::printf("Recorder on COM1 = rfc2217://127.0.0.1:%d; program in %s%s\n", server.BoundPort(), run.c_str(),
              headless ? " (offscreen: no display)" : "");
  std::fflush(stdout);
  const pid_t pid = StartProgram(run, config, headless);
  if (pid < 0) {
    std::fprintf(stderr, "zarnik-sim-run: cannot start the program\n");
    server.Stop();
    return 1;
  }
  bool timedOut = false;
  const int status = WaitForProgram(pid, seconds, timedOut);
  runningProgram = 0;
  server.Stop();

  std::printf("Program ended. Archive in %s:\n", (run / "Data").c_str());
  ListArchive(run / "Data");
  // Ended because --seconds ran out, or passed on the runner's own end: that is the plan.
  const bool planned = timedOut || endSignal != 0;
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return clean || (planned && WIFSIGNALED(status)) ? 0 : 1;
}
