// A chain of objects each inside the one before, built through the API as a
// script builds it (templates stop far sooner), then freed with its report.
// Argument: the depth. Each level costs the same whatever its depth when
// the tree's walks are linear; a walk up to the top for every object made
// it quadratic (16 s for 20,000 levels).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/report_engine_scope.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"

using namespace report;

namespace {

void BM_DeepTreeBuild(benchmark::State& state) {
  bench_support::ReportEngineScope started;
  const int depth = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto owner = std::make_unique<TfrxReport>();
    TfrxComponent* last = new TfrxReportPage(owner.get());
    for (int i = 0; i < depth; ++i) last = new TfrxMemoView(last);
    benchmark::DoNotOptimize(last);
    owner.reset();
  }
  state.counters["s_per_level"] = benchmark::Counter(
      static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeepTreeBuild)
    ->ArgName("depth")
    ->Arg(2'500)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
