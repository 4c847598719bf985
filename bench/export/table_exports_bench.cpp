// The program's recorder report of a process with the recorder's memory full
// (21,706 points of 3 channels), as zarnik-report makes it, exported to
// HTML, ODS and ODT. Each run reports apart: prepare_ms (the engine building
// the pages), export_ms (the filter, matrix included) and matrix_ms (the
// same pages through a filter that only fills and prepares the layout
// matrix: the matrix's share of export_ms); out_MB is the output's size.
//
// BM_OdfPy writes a table of the same shape (a time and four values a row)
// with python3-odf, as a subprocess of /usr/bin/python3; its own clock, so
// the interpreter's start does not count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/ProcessReport.h"
#include "bench/recorder_process.h"
#include "bench/report_engine_scope.h"
#include "export/core/vuzExportMatrix.h"
#include "export/markup/vuzExportHTML.h"
#include "export/markup/vuzExportODF.h"
#include "platform/rtl/format.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "tests/support/process_files.h"

using namespace report;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from a to b as a double, so a stage under one millisecond still shows in the
// counters.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Fills and prepares a layout matrix as the table exports do, nothing more.
class TableOptionsMatrixOnly : public TfrxCustomExportFilter {
 public:
  TableOptionsMatrixOnly() = default;
  // Each export run gets a new matrix with progress off, and Finish resets it, so every Export
  // call through this filter starts from an empty matrix.
  bool Start() override {
    matrix_ = std::make_unique<TfrxIEMatrix>();
    matrix_->ShowProgress = false;
    matrix_->Inaccuracy = 0.5L;
    return true;
  }
  // Every object the report hands over goes into the matrix, as in the table exports. The null
  // check covers a call made when no matrix is live.
  void ExportObject(TfrxComponent* object) override {
    if (matrix_) matrix_->AddObject(object);
  }
  // Only report pages add their geometry and margins to the matrix. Any other component passed as
  // a page is ignored.
  void FinishPage(TfrxComponent* page, int index, bool /*completed*/) override {
    if (auto* p = dynamic_cast<TfrxReportPage*>(page))
      matrix_->AddPage(p->Orientation(), p->Width(), p->Height(), p->LeftMargin(), p->TopMargin(), p->RightMargin(),
                       p->BottomMargin(), p->MirrorMargins(), index);
  }
  // Prepare is the layout work whose time matrix_ms reports. The reset frees the matrix before the
  // real export is timed.
  void Finish(bool /*completed*/) override {
    matrix_->Prepare();
    matrix_.reset();
  }

 private:
  // Owned matrix, live from Start to Finish and null otherwise.
  std::unique_ptr<TfrxIEMatrix> matrix_;
};

// Maps the format argument to a filter: 0 is HTML, 1 is ODS and any other value is ODT. The order
// must match kExt.
std::unique_ptr<TfrxCustomExportFilter> MakeFilter(int kind) {
  if (kind == 0) return std::make_unique<TfrxHTMLExport>();
  if (kind == 1) return std::make_unique<TfrxODSExport>();
  return std::make_unique<TfrxODTExport>();
}

// Output extensions indexed by the same kind, so kind must stay within 0..2.
const char* const kExt[] = {".html", ".ods", ".odt"};

// Each iteration prepares the report, passes it through the matrix-only filter, then through the
// real filter to a file. matrix_ms comes from its own pass, so export_ms still contains the matrix
// work.
void BM_RecorderReport(benchmark::State& state) {
  bench_support::ReportEngineScope started;
  const int kind = static_cast<int>(state.range(0));
  // The process with range(1) points is written once, before the loop, so writing it is not timed.
  // Its folder also receives the output.
  const bench_support::RecorderProcess process("table_exports_bench-", static_cast<int>(state.range(1)));
  const std::filesystem::path& dir = process.Folder();
  double prepare = 0, exportMs = 0, matrixMs = 0, size = 0;
  // With Iterations(1) the loop runs once, and the counters keep that iteration's values.
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::string error;
    // prepare_ms is the time to build the pages from the process file. On failure, the error text
    // becomes the skip message.
    const std::unique_ptr<app::TProcessFileReport> recorder = process.Prepare(error);
    if (!recorder) {
      state.SkipWithError(error.c_str());
      break;
    }
    TfrxReport& r = recorder->Report();
    const auto t1 = Clock::now();
    // The matrix pass runs on the same prepared pages before the real export and is timed from t1
    // to t2.
    TableOptionsMatrixOnly matrix;
    matrix.ShowDialog = false;
    matrix.ShowProgress = false;
    r.Export(&matrix);
    const auto t2 = Clock::now();
    // Setting up the filter between t2 and t3 counts toward none of the counters.
    std::unique_ptr<TfrxCustomExportFilter> filter = MakeFilter(kind);
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    // Kind 1, for example, writes report.ods in the process folder.
    const std::string out = (dir / (std::string("report") + kExt[kind])).string();
    filter->FileName = rtl::Utf8ToAnsi(out);
    const auto t3 = Clock::now();
    // A failed export marks the run skipped and leaves the loop, so the counters stay 0.
    if (!r.Export(filter.get())) {
      state.SkipWithError("the export failed");
      break;
    }
    const auto t4 = Clock::now();
    prepare = Ms(t0, t1);
    matrixMs = Ms(t1, t2);
    exportMs = Ms(t3, t4);
    // Decimal megabytes: 2,500,000 bytes gives 2.5.
    size = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
  }
  state.counters["prepare_ms"] = prepare;
  state.counters["export_ms"] = exportMs;
  state.counters["matrix_ms"] = matrixMs;
  state.counters["out_MB"] = size;
}
// Six runs: each format at 500 points and at kLargestProcessPoints, one iteration each, reported
// in wall time.
BENCHMARK(BM_RecorderReport)
    ->ArgNames({"format", "points"})
    ->Args({0, 500})
    ->Args({1, 500})
    ->Args({2, 500})
    ->Args({0, support::kLargestProcessPoints})
    ->Args({1, support::kLargestProcessPoints})
    ->Args({2, support::kLargestProcessPoints})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The script takes the row count and the output path. It times only building and saving the
// document and prints the milliseconds on stdout. For row 100 and value column 2 it stores 20 + 20
// + 3/10 = 40.3 and shows the text 40,3.
const char* kOdfPyScript = R"(
import sys, time
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P
rows, out = int(sys.argv[1]), sys.argv[2]
t0 = time.perf_counter()
doc = OpenDocumentSpreadsheet()
table = Table(name='Page 1')
for r in range(rows):
    row = TableRow()
    cell = TableCell(valuetype='string')
    cell.addElement(P(text='%02d.12.2026 %02d:%02d' % (1 + r // 144, (r // 6) % 24, (r % 6) * 10)))
    row.addElement(cell)
    for c in range(4):
        v = 20.0 + 10 * c + (r % 97) / 10.0
        cell = TableCell(valuetype='float', value=v)
        cell.addElement(P(text=('%.1f' % v).replace('.', ',')))
        row.addElement(cell)
    table.addElement(row)
doc.spreadsheet.addElement(table)
doc.save(out)
print('%.1f' % ((time.perf_counter() - t0) * 1000))
)";

void BM_OdfPy(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  // Without the interpreter the run is skipped before any file is written.
  if (!std::filesystem::exists("/usr/bin/python3")) {
    state.SkipWithError("needs /usr/bin/python3 (Debian python3-odf)");
    return;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "table_exports_bench_odfpy";
  std::filesystem::create_directories(dir);
  // The script is written once, outside the loop.
  const std::string script = (dir / "table.py").string(), out = (dir / "table.ods").string();
  std::ofstream(script) << kOdfPyScript;
  double ms = 0;
  for (auto _ : state) {
    // Both paths are single-quoted for the shell. stderr is merged into the pipe, so a Python
    // error reaches the skip message.
    const std::string command = "/usr/bin/python3 '" + script + "' " + std::to_string(rows) + " '" + out + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    std::string log;
    while (pipe && fgets(buffer, sizeof buffer, pipe)) log += buffer;
    // A failed popen or a nonzero exit status from pclose skips the run with the collected output.
    if (!pipe || pclose(pipe) != 0) {
      state.SkipWithError(("python3-odf failed: " + log).c_str());
      break;
    }
    // atof reads the leading number: "812.4\n" gives 812.4.
    ms = std::atof(log.c_str());
  }
  state.counters["odfpy_ms"] = ms;
  // out_MB is read after the loop, before the folder is removed.
  state.counters["out_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
  std::filesystem::remove_all(dir);
}
// Same two sizes as the recorder runs, so the rows match the points.
BENCHMARK(BM_OdfPy)
    ->Arg(500)
    ->Arg(support::kLargestProcessPoints)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
