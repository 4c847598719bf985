// Every export of the recorder report beside the tool a user would pick
// instead, on the same table in the same run. Ours is zarnik-report run as a
// program from the process file to the output (loading and preparing the
// report included); the peer writes the table our workbook export holds (read
// with xlrd once, beforehand) or renders our PDF:
//
//   tiff, png  pdftoppm -r 96 of our PDF, the same pages (1-27)
//   txt        pdftotext -layout of our PDF
//   rtf        Perl RTF::Writer (Debian librtf-writer-perl), one row a row
//   xls        xlwt (python3-xlwt)
//   xls-automation  the spreadsheet export by automation (-f xls-automation:
//              the in-process spreadsheet application) beside xlwt
//   html       python3-dominate
//   pdf        ReportLab's canvas (python3-reportlab), framed cells
//   ods, odt   python3-odf
//
// Each benchmark runs pairs (ours, then the peer) and reports the medians:
// ours_s (wall time of the whole program), peer_s (the peer's own writing
// clock for the Python and Perl writers, the whole program for poppler),
// ratio (ours / peer, the median of the pairs' ratios), ours_cpu_s, peer_cpu_s
// and cpu_ratio (processor seconds of each whole program, the interpreter's
// start included: steadier than wall time on a loaded machine), ours_MB and
// peer_MB (peak resident memory of each program; ours stays under 100 MB
// for every export of the 21,706-point process), ours_file_MB and
// peer_file_MB.
//
// Run: build/bin/peers_bench [--points=N] [--pairs=N] [--load=N]
//   --points  the process's points (21,706 by default: the recorder's memory)
//   --pairs   pairs per format (3 by default)
//   --load    N busy processes run beside the benchmark (a loaded machine)
//   --tool    another build of zarnik-report as ours (e.g. a saved older one)
// build/bin/peers_bench --write-processes=DIR writes the process files that
// compare_exports.sh exports with two builds of zarnik-report, and exits.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int g_points = support::kLargestProcessPoints;
int g_pairs = 3;
int g_load = 0;
std::string g_tool = ZARNIK_REPORT_TOOL;

// One program run: wall and processor seconds, peak resident memory, its
// standard output.
struct TRun {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMB = 0;
  std::string out;
};

TRun Spawn(const std::vector<std::string>& args) {
  TRun run;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return run;
  }
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    run.out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The size of a file, or of all files whose names start with the output's
// stem (a picture export may write one file a page).
double FilesMB(const fs::path& output) {
  double bytes = 0;
  std::error_code ec;
  const std::string stem = output.stem().string();
  for (const fs::directory_entry& e : fs::directory_iterator(output.parent_path(), ec))
    if (e.path().filename().string().rfind(stem, 0) == 0 && e.path().extension() == output.extension())
      bytes += static_cast<double>(e.file_size(ec));
  return bytes / 1e6;
}

// The process, our PDF and workbook of it and the table file the writers
// read, made once.
struct TShared {
  TShared() {
    support::ProcessFileRecipe recipe;
    recipe.points = g_points;
    recipe.period = 1;
    process = support::WriteProcessFile(dir.Path(), recipe);
    pdf = dir.File("source.pdf");
    const std::string xls = dir.File("source.xls");
    table = dir.File("table.tsv");
    ready = Spawn({g_tool, process, "-o", pdf}).ok && Spawn({g_tool, process, "-o", xls}).ok &&
            Spawn({"/usr/bin/python3", Script("table_peers.py"), "tsv", xls, table}).ok;
  }
  static std::string Script(const char* name) { return std::string(ZARNIK_PEERS_BENCH_DIR) + "/" + name; }
  support::ScratchFolder dir{"zarnik-peers-bench-"};
  std::string process, pdf, table;
  bool ready = false;
};

TShared& Shared() {
  static TShared shared;
  return shared;
}

// Pages of the picture exports: those that fit the one picture's 30,000
// pixels at 96 dpi.
constexpr const char* kPicturePages = "1-27";

struct TFormat {
  const char* ext;
  bool pages;  // ours and the peer take the picture pages only
  std::vector<std::string> (*peer)(const TShared&, const std::string& out);
  bool peerClock;  // the peer prints its own writing seconds
  // The tool's format when the extension does not tell it (-f).
  const char* toolFormat = nullptr;
};

std::vector<std::string> Pdftoppm(const TShared& s, const std::string& out, const char* kind) {
  return {"pdftoppm", kind, "-r", "96", "-f", "1", "-l", "27", s.pdf, fs::path(out).replace_extension().string()};
}
std::vector<std::string> Writer(const TShared& s, const std::string& out, const char* kind) {
  return {"/usr/bin/python3", TShared::Script("table_peers.py"), kind, s.table, out};
}

const TFormat kFormats[] = {
    {"tif", true, [](const TShared& s, const std::string& o) { return Pdftoppm(s, o, "-tiff"); }, false},
    {"png", true, [](const TShared& s, const std::string& o) { return Pdftoppm(s, o, "-png"); }, false},
    {"rtf", false,
     [](const TShared& s, const std::string& o) {
       return std::vector<std::string>{"/usr/bin/perl", TShared::Script("rtf_table.pl"), s.table, o};
     },
     true},
    {"xls", false, [](const TShared& s, const std::string& o) { return Writer(s, o, "xls"); }, true},
    {"xls", false, [](const TShared& s, const std::string& o) { return Writer(s, o, "xls"); }, true, "xls-automation"},
    {"html", false, [](const TShared& s, const std::string& o) { return Writer(s, o, "html"); }, true},
    {"pdf", false, [](const TShared& s, const std::string& o) { return Writer(s, o, "pdf"); }, true},
    {"ods", false, [](const TShared& s, const std::string& o) { return Writer(s, o, "ods"); }, true},
    {"odt", false, [](const TShared& s, const std::string& o) { return Writer(s, o, "odt"); }, true},
    {"txt", false,
     [](const TShared& s, const std::string& o) {
       return std::vector<std::string>{"pdftotext", "-layout", s.pdf, o};
     },
     false},
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A fresh folder for one side of one pair.
fs::path Fresh(const std::string& name) {
  const fs::path dir = fs::path(Shared().dir.Path()) / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

void BM_OursAndPeer(benchmark::State& state) {
  const TFormat& f = kFormats[state.range(0)];
  state.SetLabel(f.toolFormat ? f.toolFormat : f.ext);
  TShared& s = Shared();
  if (!s.ready) {
    state.SkipWithError("cannot make the process, our PDF and workbook, or the table file (python3-xlrd)");
    return;
  }
  std::vector<double> ours, peer, ratio, oursCpu, peerCpu, cpuRatio, oursMB, peerMB;
  double oursFile = 0, peerFile = 0;
  for (auto _ : state) {
    for (int pair = 0; pair < g_pairs; ++pair) {
      const fs::path oursOut = Fresh("ours") / (std::string("report.") + f.ext);
      std::vector<std::string> args = {g_tool, s.process, "-o", oursOut.string()};
      if (f.pages) args.insert(args.end(), {"--pages", kPicturePages});
      if (f.toolFormat) args.insert(args.end(), {"-f", f.toolFormat});
      const TRun a = Spawn(args);
      const fs::path peerOut = Fresh("peer") / (std::string("table.") + f.ext);
      const TRun b = Spawn(f.peer(s, peerOut.string()));
      if (!a.ok || !b.ok) {
        state.SkipWithError(!a.ok ? "zarnik-report failed" : "the peer failed or is not installed");
        return;
      }
      const double peerSeconds = f.peerClock ? std::atof(b.out.c_str()) : b.seconds;
      ours.push_back(a.seconds);
      peer.push_back(peerSeconds);
      ratio.push_back(peerSeconds > 0 ? a.seconds / peerSeconds : 0);
      oursCpu.push_back(a.cpuSeconds);
      peerCpu.push_back(b.cpuSeconds);
      cpuRatio.push_back(b.cpuSeconds > 0 ? a.cpuSeconds / b.cpuSeconds : 0);
      oursMB.push_back(a.peakMB);
      peerMB.push_back(b.peakMB);
      oursFile = FilesMB(oursOut);
      peerFile = FilesMB(peerOut);
    }
    state.SetIterationTime(Median(ours));
  }
  state.counters["ours_s"] = Median(ours);
  state.counters["peer_s"] = Median(peer);
  state.counters["ratio"] = Median(ratio);
  state.counters["ours_cpu_s"] = Median(oursCpu);
  state.counters["peer_cpu_s"] = Median(peerCpu);
  state.counters["cpu_ratio"] = Median(cpuRatio);
  state.counters["ours_MB"] = Median(oursMB);
  state.counters["peer_MB"] = Median(peerMB);
  state.counters["ours_file_MB"] = oursFile;
  state.counters["peer_file_MB"] = peerFile;
}
BENCHMARK(BM_OursAndPeer)
    ->DenseRange(0, static_cast<int>(std::size(kFormats)) - 1)
    ->ArgName("format")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

// Busy processes beside the benchmark, stopped at the end.
class TLoad {
 public:
  explicit TLoad(int n) {
    for (int i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~TLoad() {
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

 private:
  std::vector<pid_t> pids_;
};

// Processes of every channel count, small and full, with notes that hold
// markup and escape characters of every output format.
void WriteComparisonProcesses(const std::string& folder) {
  const std::string hostile = "<b>&amp; \"\x22\" {\\rtf1} \\par ' ; \t \xCF\xF0\xEE\xE1\xE0 ]]> %s";
  int minute = 0;
  for (const int channels : {3, 4, 5})
    for (const int points : {1, 150, 2000}) {
      support::ProcessFileRecipe recipe;
      recipe.channels = channels;
      recipe.points = points;
      recipe.start.minute = minute++;
      recipe.note1 = hostile;
      recipe.note2 = points == 150 ? std::string(3000, 'W') : std::string();
      support::WriteProcessFile(folder, recipe);
    }
  support::ProcessFileRecipe largest;
  largest.points = support::kLargestProcessPoints;
  largest.period = 1;
  largest.start.minute = minute;
  support::WriteProcessFile(folder, largest);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--write-processes=", 18) == 0) {
      // The folder is made when missing, as a shell script passing a fresh
      // name expects.
      const std::string folder = argv[i] + 18;
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      if (error) {
        std::fprintf(stderr, "peers_bench: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
      }
      WriteComparisonProcesses(folder + "/");
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--points=", 9) == 0) g_points = std::max(10, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--pairs=", 8) == 0) g_pairs = std::max(1, std::atoi(argv[i] + 8));
    if (std::strncmp(argv[i], "--load=", 7) == 0) g_load = std::max(0, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--tool=", 7) == 0) g_tool = argv[i] + 7;
  }
  TLoad load(g_load);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
