// The RTF document writer alone, over a prepared layout matrix of a log
// table: rows of seven framed memos (a time and six values) on A4 pages of
// 60 rows, the matrix set up as the RTF export sets it. Only the writing is
// timed; the matrix is built once. Argument: the rows (the smoke run takes
// the smallest).
//
// Counters: the document's size (MB) and the time per 1,000 table rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export/core/vuzExportMatrix.h"
#include "export/rtf/vuzExportRTFDocument.h"
#include "platform/rtl/streams.h"
#include "report/vuzClass.h"
#include "report/vuzClassMemo.h"

using namespace report;

namespace {

constexpr int kRowsPerPage = 60;
constexpr long double kRowHeight = 16;

std::unique_ptr<TfrxIEMatrix> LogTable(int rows) {
  auto m = std::make_unique<TfrxIEMatrix>();
  m->ShowProgress = false;
  m->Inaccuracy = 0.5L;
  m->RotatedAsPicture = true;
  m->KeepRichText = true;
  m->RichAsPlainText = false;
  m->WhiteFill = m->WhiteFillCropped = true;
  m->MetafilePictures = true;
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
  for (int c = 0; c < 7; ++c) {
    auto memo = std::make_unique<TfrxMemoView>(nullptr);
    memo->Frame()->SetTyp(15);
    memo->Font()->SetName("Arial");
    memo->SetHAlign(haCenter);
    memos.push_back(std::move(memo));
  }
  char text[32];
  for (int r = 0; r < rows; ++r) {
    const long double top = 40 + (r % kRowsPerPage) * kRowHeight;
    for (int c = 0; c < 7; ++c) {
      TfrxMemoView& memo = *memos[static_cast<std::size_t>(c)];
      memo.SetBounds(c == 0 ? 40 : 170 + (c - 1) * 95, top, c == 0 ? 130 : 95, kRowHeight);
      if (c == 0)
        std::snprintf(text, sizeof text, "%02d:%02d", r / 60 % 24, r % 60);
      else
        std::snprintf(text, sizeof text, "%.1f", 20.0 + 10 * c + (r * 7 + c * 13) % 97 * 0.1);
      memo.SetText(rtl::Utf8ToWide(text));
      m->AddObject(&memo);
    }
    if ((r + 1) % kRowsPerPage == 0 || r + 1 == rows)
      m->AddPage(poPortrait, 794, 1123, 10, 10, 10, 10, false, r / kRowsPerPage);
  }
  m->Prepare();
  return m;
}

// Counts what it is given and keeps nothing: the writer is measured, not a
// growing copy of the document.
class TCountingStream : public rtl::TStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t count) override {
    written_ += count;
    return count;
  }
  std::int64_t Seek(std::int64_t, rtl::TSeekOrigin) override { return written_; }
  std::int64_t Written() const { return written_; }

 private:
  std::int64_t written_ = 0;
};

void BM_RtfWriterLogTable(benchmark::State& state) {
  ReportClassesStartup();
  const int rows = static_cast<int>(state.range(0));
  const std::unique_ptr<TfrxIEMatrix> m = LogTable(rows);
  TfrxRTFDocumentOptions options;
  double bytes = 0;
  for (auto _ : state) {
    TCountingStream out;
    vuzWriteRTFDocument(*m, options, out);
    bytes = static_cast<double>(out.Written());
  }
  state.counters["rtf_MB"] = bytes / 1e6;
  state.counters["ms_per_1000_rows"] =
      benchmark::Counter(rows / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RtfWriterLogTable)->Arg(1'000)->Arg(21'706)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
