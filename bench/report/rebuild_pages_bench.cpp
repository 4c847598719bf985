// The cost every export of a prepared report pays before its own writing:
// the recorder report of the largest process (21,706 points, 214 pages) is
// prepared once, then each of its pages is rebuilt from the XML the store
// keeps (template objects plus each object's differences), as an export
// asks for them one after the other; and the preparation itself, whose
// store writes every page's objects as that XML.
//
// Counters: pages, objects (rebuilt per pass over the report).
//
// Beside it, what making and freeing objects costs alone: text objects made
// by class name on a band (as the serializer makes them) and freed with it,
// which is about half of every object's share of a rebuild.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "app/ReportEngineStartup.h"
#include "bench/recorder_process.h"
#include "platform/rtl/classes.h"
#include "preview/vuzPreviewPages.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"

namespace {

// The engine's classes, started once for every benchmark of the program.
app::TReportEngineStartup& Engine() {
  static app::TReportEngineStartup engine;
  return engine;
}

struct PreparedLargestProcess {
  PreparedLargestProcess() {
    std::string error;
    report = process.Prepare(error);
    loaded = report != nullptr;
    if (loaded) pages = dynamic_cast<preview::TfrxPreviewPages*>(report->Report().PreviewPages());
  }
  app::TReportEngineStartup& engine = Engine();
  bench_support::RecorderProcess process{"rebuild-pages-bench-", support::kLargestProcessPoints, 1};
  std::unique_ptr<app::TProcessFileReport> report;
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

// Registered first: it runs before the largest process is prepared, whose
// freed memory would slow every allocation it makes.
void BM_MakeAndFreeTextObjects(benchmark::State& state) {
  Engine();
  const rtl::TClassEntry& memo = rtl::FindClass("TfrxMemoView");
  const auto count = static_cast<int>(state.range(0));
  report::TfrxReportPage page(nullptr);  // made once: a page asks the printer
  for (auto _ : state) {
    auto band = std::make_unique<report::TfrxMasterData>(&page);
    for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(memo.create(band.get()));
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MakeAndFreeTextObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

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
  for (auto _ : state) benchmark::DoNotOptimize(p.report->Prepare());
  state.counters["pages"] = p.report->Report().PreviewPages()->GetCount();
}
BENCHMARK(BM_PrepareLargestProcess)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
