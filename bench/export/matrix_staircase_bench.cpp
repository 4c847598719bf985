// The layout matrix over a staircase of N small text objects (3 x 3 pixels,
// each 2 pixels right of and below the last) with the white fill on, as the
// RTF export sets it: the fill is cut into a fragment for nearly every row,
// and the fragments left of the stairs reach down to the bottom of the grid.
// Argument: N. The counters give the grid's cells and the fragments made.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "export/core/vuzExportMatrix.h"
#include "report/vuzClass.h"
#include "report/vuzClassMemo.h"

using namespace report;

namespace {

void BM_MatrixStaircase(benchmark::State& state) {
  ReportClassesStartup();
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
  for (int i = 0; i < count; ++i) {
    memos.push_back(std::make_unique<TfrxMemoView>(nullptr));
    memos.back()->SetBounds(i * 2.0L, i * 2.0L, 3, 3);
    memos.back()->SetText(u"s");
  }
  double cells = 0, objects = 0;
  for (auto _ : state) {
    TfrxIEMatrix m;
    m.ShowProgress = false;
    m.Inaccuracy = 0.5;
    m.WhiteFill = true;
    m.WhiteFillCropped = true;
    for (auto& memo : memos) m.AddObject(memo.get());
    m.AddPage(poPortrait, 210, 297, 10, 10, 10, 10, false, 0);
    m.Prepare();
    cells = static_cast<double>(m.ColumnCount) * m.RowCount;
    objects = m.GetObjectsCount();
  }
  state.counters["cells"] = cells;
  state.counters["objects"] = objects;
}
BENCHMARK(BM_MatrixStaircase)
    ->ArgName("memos")
    ->Arg(400)
    ->Arg(800)
    ->Arg(1'600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
