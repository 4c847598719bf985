// The writers' own work after the layout matrix, without a report: the HTML
// cell texts of a page of the recorder's table (times, values, a heading with
// formatting tags) and the dot-matrix screen drawing and cutting a page of
// the same table. Run: build/bin/markup_text_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "export/markup/vuzExportHTML.h"
#include "export/text/vuzTextScreen.h"
#include "platform/rtl/strings.h"

namespace {

// One page of the table: a time and four values per row.
std::vector<rtl::WideString> PageTexts(int rows) {
  std::vector<rtl::WideString> texts;
  for (int r = 0; r < rows; ++r) {
    texts.push_back(rtl::AnsiToWide("13.03.2007 " + std::to_string(r % 24) + ":" + std::to_string(10 + r % 50)));
    for (int v = 0; v < 4; ++v) texts.push_back(rtl::AnsiToWide(std::to_string(40 + (r * 7 + v) % 60) + ",5"));
  }
  texts.push_back(u"<b>Камера 3</b> сушка: <font color=\"#c00000\">режим 2</font> & \"итог\"\r\n");
  return texts;
}

void BM_HtmlCellTexts(benchmark::State& state) {
  const std::vector<rtl::WideString> texts = PageTexts(100);
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) report::AppendHtmlCellText(out, texts[i], i + 1 == texts.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(texts.size()));
}
BENCHMARK(BM_HtmlCellTexts);

// A page of 100 rows of five framed cells, drawn and cut into its rows.
void BM_TextScreenPage(benchmark::State& state) {
  const bool borders = state.range(0) != 0;
  std::vector<rtl::AnsiString> texts;
  for (const rtl::WideString& t : PageTexts(100)) texts.push_back(rtl::WideToAnsi(t));
  for (auto _ : state) {
    report::TfrxTextScreen screen(120, 210, report::ChooseFrameSet("", true), false);
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
      const int row = static_cast<int>(i / 5), column = static_cast<int>(i % 5);
      screen.DrawMemo(column == 0 ? 0 : 20 + column * 16, row * 2, column == 0 ? 20 : 16, 2, texts[i], 15, borders,
                      report::TfrxTextScreen::vaTop,
                      column == 0 ? report::TfrxTextScreen::haLeft : report::TfrxTextScreen::haRight, false);
    }
    benchmark::DoNotOptimize(screen.Flush(borders, false));
  }
}
BENCHMARK(BM_TextScreenPage)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
