// The program's own recorder report of a process file (21,706 points: the
// recorder's memory full, as zarnik-report makes it), prepared once and
// exported as pictures at 96 dpi in both modes:
//
// - Run/one_<format>: all pages in one picture (held to 30,000 pixels
//   high, so the first 27 pages; TIFF cuts it into page-sized images);
// - Run/pages_<format>: a file per page, pages 1-27.
//
// Counters: export_ms, peak_MB (the process's peak resident memory during
// the export: the high-water mark is reset before it starts), before_MB (the
// resident memory when it starts: the prepared report), file_MB (what was
// written). The goal is a peak of at most 100 MB for any picture export of
// this process. The benchmark runs one iteration; the smoke run takes the
// 500-point process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/recorder_process.h"
#include "bench/report_engine_scope.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "report/vuzClassReport.h"

using namespace report;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A /proc/self/status field in kB, as MB.
double StatusMB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

// Resets the peak resident memory to the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Prepared {
  explicit Prepared(int points) : process("picture_bench_", points) {
    std::string error;
    recorder = process.Prepare(error);
  }
  bench_support::RecorderProcess process;
  std::unique_ptr<app::TProcessFileReport> recorder;
};

Prepared& Report(int points) {
  static bench_support::ReportEngineScope started;
  static std::map<int, std::unique_ptr<Prepared>> reports;
  auto& p = reports[points];
  if (!p) {
    vuzLoadExportResources();
    p = std::make_unique<Prepared>(points);
  }
  return *p;
}

std::unique_ptr<TfrxCustomImageExport> NewFilter(const std::string& format) {
  if (format == "bmp") return std::make_unique<TfrxBMPExport>();
  if (format == "jpeg") return std::make_unique<TfrxJPEGExport>();
  if (format == "tiff") return std::make_unique<TfrxTIFFExport>();
  if (format == "png") return std::make_unique<TfrxPNGExport>();
  return std::make_unique<TfrxGIFExport>();
}

void Run(benchmark::State& state, const std::string& format, bool onePicture) {
  Prepared& p = Report(static_cast<int>(state.range(0)));
  if (!p.recorder) {
    state.SkipWithError("the process did not load or prepare");
    return;
  }
  const fs::path out = p.process.Folder() / (onePicture ? "one" : "pages");
  double ms = 0, peak = 0, before = 0, bytes = 0;
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    auto f = NewFilter(format);
    f->ShowDialog = false;
    f->ShowProgress = false;
    f->Resolution = 96;
    f->SeparateFiles = !onePicture;
    f->MultiImage = onePicture;
    if (!onePicture) f->PageNumbers = "1-27";
    f->FileName = (out / ("report" + f->DefaultExt)).string();
    before = StatusMB("VmRSS");
    ResetPeak();
    const auto t0 = Clock::now();
    if (!p.recorder->Report().Export(f.get())) {
      state.SkipWithError("the export failed");
      break;
    }
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    peak = StatusMB("VmHWM");
    bytes = 0;
    for (const auto& e : fs::directory_iterator(out)) bytes += static_cast<double>(e.file_size());
  }
  fs::remove_all(out);
  state.counters["export_ms"] = ms;
  state.counters["peak_MB"] = peak;
  state.counters["before_MB"] = before;
  state.counters["file_MB"] = bytes / 1e6;
}

void Points(benchmark::internal::Benchmark* b) {
  b->Arg(500)->Arg(support::kLargestProcessPoints)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

}  // namespace

// Named Run/one_<format>/<points> and Run/pages_<format>/<points>.
#define PICTURE_BENCH(format)                                                      \
  BENCHMARK_CAPTURE(Run, one_##format, std::string(#format), true)->Apply(Points); \
  BENCHMARK_CAPTURE(Run, pages_##format, std::string(#format), false)->Apply(Points)

PICTURE_BENCH(bmp);
PICTURE_BENCH(jpeg);
PICTURE_BENCH(tiff);
PICTURE_BENCH(png);
PICTURE_BENCH(gif);

BENCHMARK_MAIN();
