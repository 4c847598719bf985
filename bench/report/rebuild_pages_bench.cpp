// The cost every export of a prepared report pays before its own writing:
// the recorder report of the largest process (21,706 points, 214 pages) is
// prepared once, then each of its pages is rebuilt from the XML the store
// keeps (template objects plus each object's differences), as an export
// asks for them one after the other; and the preparation itself, whose
// store writes every page's objects as that XML.
//
// Counters: pages, objects (rebuilt per pass over the report).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "app/ProcessReport.h"
#include "app/ReportEngineStartup.h"
#include "preview/vuzPreviewPages.h"
#include "report/vuzClassReport.h"
#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"

namespace {

struct PreparedLargestProcess {
  PreparedLargestProcess() {
    support::ProcessFileSpec spec;
    spec.points = support::kLargestProcessPoints;
    spec.period = 1;
    path = support::WriteProcessFile(dir.Path(), spec);
    loaded = report.Load(path) == app::TProcessLoadResult::Loaded && report.Prepare();
    pages = dynamic_cast<preview::TfrxPreviewPages*>(report.Report().PreviewPages());
  }
  app::TReportEngineStartup engine;
  support::ScratchFolder dir{"rebuild-pages-bench-"};
  std::string path;
  app::TProcessFileReport report;
  bool loaded = false;
  preview::TfrxPreviewPages* pages = nullptr;
};

PreparedLargestProcess& Prepared() {
  static PreparedLargestProcess p;
  return p;
}

int CountObjects(report::TfrxComponent* c) {
  int n = 0;
  for (report::TfrxComponent* child : c->Objects()) n += 1 + CountObjects(child);
  return n;
}

void BM_RebuildPreparedPages(benchmark::State& state) {
  PreparedLargestProcess& p = Prepared();
  if (!p.loaded || !p.pages) {
    state.SkipWithError("cannot prepare the largest process");
    return;
  }
  const int count = p.pages->GetCount();
  int objects = 0;
  for (auto _ : state) {
    objects = 0;
    for (int i = 0; i < count; ++i) {
      p.pages->ClearPageCache();
      report::TfrxComponent* page = p.pages->GetPage(i);
      if (page) objects += CountObjects(page);
      benchmark::DoNotOptimize(page);
    }
  }
  p.pages->ClearPageCache();
  state.counters["pages"] = count;
  state.counters["objects"] = objects;
}
BENCHMARK(BM_RebuildPreparedPages)->Unit(benchmark::kMillisecond);

void BM_PrepareLargestProcess(benchmark::State& state) {
  PreparedLargestProcess& p = Prepared();
  if (!p.loaded) {
    state.SkipWithError("cannot prepare the largest process");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(p.report.Prepare());
  state.counters["pages"] = p.report.Report().PreviewPages()->GetCount();
}
BENCHMARK(BM_PrepareLargestProcess)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
