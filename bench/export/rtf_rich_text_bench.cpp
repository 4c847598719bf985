// Merging a memo that holds RTF into the RTF export's tables
// (RTFRemapRichText): parsing, dropping every paragraph reset and
// renumbering the fonts and colours. Two shapes, each by its size:
//   - paragraphs: N x "\pard x\par " after a small font and colour table;
//   - fonts: a font table of N entries and a body that uses each of them.
// The time per 1,000 items shows whether the work grows with the size
// alone (it used to grow with its square). The smoke run takes the
// smallest of each.
#include <benchmark/benchmark.h>

#include <string>

#include "export/rtf/vuzExportRTFText.h"

namespace {

std::string Paragraphs(int count) {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Courier New;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\cf1 ";
  for (int i = 0; i < count; ++i) rtf += "\\pard x\\par ";
  return rtf + "}";
}

std::string Fonts(int count) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
  for (int i = 0; i < count; ++i) rtf += "{\\f" + std::to_string(i) + "\\fcharset204 Font " + std::to_string(i) + ";}";
  rtf += "}\\pard ";
  for (int i = 0; i < count; ++i) rtf += "\\f" + std::to_string(i) + " x";
  return rtf + "\\par}";
}

void Run(benchmark::State& state, const std::string& rtf) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    report::TfrxRTFTables tables;
    bytes = report::RTFRemapRichText(rtf, tables).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["memo_kB"] = static_cast<double>(rtf.size()) / 1e3;
  state.counters["out_kB"] = static_cast<double>(bytes) / 1e3;
  state.counters["ms_per_1000"] =
      benchmark::Counter(static_cast<double>(state.range(0)) / 1000.0,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RtfRichTextParagraphs(benchmark::State& state) { Run(state, Paragraphs(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_RtfRichTextParagraphs)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_RtfRichTextFonts(benchmark::State& state) { Run(state, Fonts(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_RtfRichTextFonts)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
