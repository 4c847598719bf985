// Text layout as text objects use it: measuring the height of a long wrapped
// Russian memo, hyphenating one very long word, and laying out and drawing a
// page of 200 memos to a 96-dpi bitmap. All measure through the font engine
// (Liberation substitutes).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gfx/bitmap.h"
#include "report/text/vuzDrawText.h"

using namespace report;

namespace {

std::u16string RussianText(std::size_t n) {
  const std::u16string words =
      u"Процесс сушки кирпича идёт при температуре 23,5 °C и влажности 45 %, усадка образца составляет 0,125 мм. ";
  std::u16string s;
  while (s.size() < n) s += words;
  s.resize(n);
  return s;
}

gfx::TFont MemoFont(int size, bool bold = false) {
  gfx::TFont font;
  font.SetName("Arial");
  font.SetSize(size);
  font.SetColor(gfx::clBlack);
  if (bold) font.SetStyle({gfx::fsBold});
  return font;
}

// What a text object's CalcHeight does: configure, lay out, measure.
void BM_CalcHeightOf2000CharacterRussianMemo(benchmark::State& state) {
  TfrxDrawText layout;
  TWideStrings memo;
  memo.Add(RussianText(2000));
  const gfx::TFont font = MemoFont(10);
  const gfx::TRect rect = gfx::Rect(0, 0, 300, 10000);
  double height = 0;
  for (auto _ : state) {
    layout.SetFont(font);
    layout.SetOptions(true, false, false, state.range(0) != 0, true, true, 0);
    layout.SetGaps(0, 0, 2);
    layout.SetDimensions(1, 1, 1, rect, rect);
    layout.SetText(memo);
    height = layout.CalcHeight();
    benchmark::DoNotOptimize(height);
  }
  state.counters["lines"] = static_cast<double>(layout.WrappedLineCount());
}
BENCHMARK(BM_CalcHeightOf2000CharacterRussianMemo)->Arg(0)->Arg(1)->ArgName("wordBreak")->Unit(benchmark::kMicrosecond);

// One word with no blank (a pasted string) in a narrow memo that breaks
// words: it is cut and hyphenated line by line, so the time should grow with
// the word's length, not with its square. Consonants only (no position
// qualifies, each cut reads up to the word's end) and repeated syllables.
void BM_LayOutOneLongWordWithWordBreak(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::u16string word;
  if (state.range(1) == 0) {
    word.assign(n, u'Ж');
  } else {
    while (word.size() < n) word += u"МОЛОКО";
    word.resize(n);
  }
  TfrxDrawText layout;
  TWideStrings memo;
  memo.Add(word);
  const gfx::TFont font = MemoFont(10);
  const gfx::TRect rect = gfx::Rect(0, 0, 100, 10000);
  for (auto _ : state) {
    layout.SetFont(font);
    layout.SetOptions(true, false, false, true, true, true, 0);
    layout.SetGaps(0, 0, 0);
    layout.SetDimensions(1, 1, 1, rect, rect);
    layout.SetText(memo);
    benchmark::DoNotOptimize(layout.WrappedLineCount());
  }
  state.counters["lines"] = static_cast<double>(layout.WrappedLineCount());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayOutOneLongWordWithWordBreak)
    ->ArgsProduct({{2000, 8000, 32000}, {0, 1}})
    ->ArgNames({"letters", "syllables"})
    ->Unit(benchmark::kMillisecond);

// An A4 page at 96 dpi with 200 text objects in two columns, each laid out
// and drawn (the page's own drawing: background, then every memo).
void BM_Draw200MemosToA96DpiPage(benchmark::State& state) {
  gfx::TBitmap page(794, 1123);
  gfx::TCanvas& canvas = page.Canvas();
  TfrxDrawText layout;
  const std::u16string texts[4] = {u"Температура окружающей среды, °C", u"Начало процесса: 12.05.2024 10:30",
                                   u"Усадка образца за время сушки, мм 0,125", u"Относительная влажность 45 %"};
  const gfx::TFont fonts[2] = {MemoFont(8), MemoFont(8, true)};
  TWideStrings memo;
  for (auto _ : state) {
    canvas.Brush().SetColor(gfx::clWhite);
    canvas.FillRect(gfx::Rect(0, 0, 794, 1123));
    for (int i = 0; i < 200; ++i) {
      const int column = i % 2, row = i / 2;
      const gfx::TRect r = gfx::Bounds(40 + column * 360, 20 + row * 11, 176, 22);
      memo.Clear();
      memo.Add(texts[i % 4]);
      TfrxDrawTextLock lock;
      layout.SetFont(fonts[i % 5 == 0]);
      layout.SetOptions(true, false, false, false, true, true, 0);
      layout.SetGaps(0, 0, 2);
      layout.SetDimensions(1, 1, 1, gfx::Rect(0, 0, r.Width(), r.Height()), r);
      layout.SetText(memo);
      layout.DrawText(canvas, i % 3 == 0 ? haBlock : haLeft, vaTop);
    }
    benchmark::DoNotOptimize(page.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Draw200MemosToA96DpiPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  vuzDrawTextStartup();  // the layout lock the page benchmark takes
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vuzDrawTextShutdown();
  return 0;
}
