// The tree of objects that a growing object pushes down, built once per band
// (PrepareShiftTree) for one band holding N text objects. Two layouts: a
// table of rows of 20 cells, 2 pixels between the rows (every object
// has an object right above it), one long row of objects side by side
// (all of them hang from the band itself), and a pile of objects over each
// other a pixel or two apart (no two of them are linked). Argument: N.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/report_engine_scope.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzEngine.h"

using namespace report;

namespace {

constexpr int kCellsPerRow = 20;

enum class Layout { Table, Row, Pile };

void BuildTree(benchmark::State& state, Layout layout) {
  bench_support::ReportEngineScope started;
  const int count = static_cast<int>(state.range(0));
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  band->SetBounds(0, 100, layout == Layout::Row ? count * 60.0L : 1'200, 20);
  for (int i = 0; i < count; ++i) {
    auto* memo = new TfrxMemoView(band);
    if (layout == Layout::Table)
      memo->SetBounds((i % kCellsPerRow) * 60.0L, (i / kCellsPerRow) * 20.0L, 58, 18);
    else if (layout == Layout::Row)
      memo->SetBounds(i * 60.0L, 0, 58, 18);
    else
      memo->SetBounds(i % 7, i % 5, 50, 40);
  }
  auto* engine = static_cast<TfrxEngine*>(report.Engine());
  std::size_t children = 0;
  for (auto _ : state) {
    band->ShiftChildren().clear();
    engine->PrepareShiftTree(band);
    children = band->ShiftChildren().size();
  }
  state.counters["objects"] = count;
  state.counters["under_band"] = static_cast<double>(children);
}

void BM_ShiftTreeTable(benchmark::State& state) { BuildTree(state, Layout::Table); }
void BM_ShiftTreeRow(benchmark::State& state) { BuildTree(state, Layout::Row); }
void BM_ShiftTreePile(benchmark::State& state) { BuildTree(state, Layout::Pile); }

// The sizes the slow pairwise search was measured at, each built once.
void ObjectCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("objects")->Arg(12'500)->Arg(25'000)->Arg(100'000);
  b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

BENCHMARK(BM_ShiftTreeTable)->Apply(ObjectCounts);
BENCHMARK(BM_ShiftTreeRow)->Apply(ObjectCounts);
BENCHMARK(BM_ShiftTreePile)->Apply(ObjectCounts);

}  // namespace

BENCHMARK_MAIN();
