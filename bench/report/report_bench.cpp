// The report engine's foundations: reading and writing a 20 MB XML document
// (prepared pages are this big and bigger) and the CRC-32 of 100 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "report/codec/vuzXML.h"
#include "report/codec/vuzZLib.h"
#include "report/vuzUtils.h"

using namespace report;

namespace {

// A prepared-pages-like document of about 20 MB: pages of text objects with
// a dozen attributes each, some needing escapes.
const std::string& TwentyMegabyteDocument() {
  // Built on the first call and shared by every benchmark here: pages of 200 memos are added until
  // one save of the document reaches 20 MiB, so later calls pay nothing.
  static const std::string text = [] {
    TfrxXMLDocument doc;
    doc.Root()->Name = "preparedreport";
    rtl::TMemoryStream out;
    int page = 0;
    // The loop has no bound of its own; it ends only at the return, once a save is at least 20 *
    // 1024 * 1024 = 20,971,520 bytes.
    for (;;) {
      TfrxXMLItem* p = doc.Root()->Add("page");
      p->SetProp("n", std::to_string(page++));
      for (int k = 0; k < 200; ++k) {
        TfrxXMLItem* m = p->Add("TfrxMemoView");
        m->SetProp("l", "37.7953");
        m->SetProp("t", std::to_string(k * 18));
        m->SetProp("w", "680.31");
        m->SetProp("h", "18.89765");
        m->SetProp("Font.Name", "Arial");
        m->SetProp("Font.Height", "-13");
        m->SetProp("Frame.Typ", "15");
        m->SetProp("HAlign", "haCenter");
        // This value holds <, & and quotes, so writing must escape it and reading must unescape
        // it.
        m->SetProp("u", "Sample " + std::to_string(k) + " <value> & \"quoted\" text for the row");
      }
      // The size is checked only every tenth page because each check serializes the whole document
      // again, so the result can overshoot by up to nine pages.
      if (page % 10 == 0) {
        // Cleared so that Size() measures this one save, not every save before it.
        out.Clear();
        doc.SaveToStream(out);
        if (out.Size() >= 20 * 1024 * 1024) return out.Bytes();
      }
    }
  }();
  return text;
}

void BM_XMLRead(benchmark::State& state) {
  const std::string& text = TwentyMegabyteDocument();
  for (auto _ : state) {
    // A fresh stream and an empty document on every pass, so each parse starts from the beginning.
    rtl::TMemoryStream in(text);
    TfrxXMLDocument doc;
    doc.LoadFromStream(in);
    benchmark::DoNotOptimize(doc.Root()->Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XMLRead)->Unit(benchmark::kMillisecond);

void BM_XMLWrite(benchmark::State& state) {
  const std::string& text = TwentyMegabyteDocument();
  rtl::TMemoryStream in(text);
  TfrxXMLDocument doc;
  // Parsed once before the loop, so only serialization is timed.
  doc.LoadFromStream(in);
  for (auto _ : state) {
    rtl::TMemoryStream out;
    doc.SaveToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
  // Bytes are counted from the source text, keeping the rate comparable with the read benchmark.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XMLWrite)->Unit(benchmark::kMillisecond);

void BM_StreamCRC32(benchmark::State& state) {
  rtl::TMemoryStream data(std::string(100 * 1024 * 1024, '\x5A'));
  for (auto _ : state) benchmark::DoNotOptimize(vuzStreamCRC32(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.Size());
}
BENCHMARK(BM_StreamCRC32)->Unit(benchmark::kMillisecond);

// Escaping alone, on a string like the memo text above.
void BM_EscapeAttribute(benchmark::State& state) {
  const std::string value = "Sample <value> & \"quoted\" text for the row, long enough to matter";
  for (auto _ : state) benchmark::DoNotOptimize(vuzStrToXML(value));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_EscapeAttribute);

}  // namespace

BENCHMARK_MAIN();
