// ShowProcess of the largest processes the recorder holds (21,706 points of
// 3 channels, 13,024 points of 5) with the first paint of the chart or the
// data table, in the main window at 800 x 600 (the offscreen screen).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/FormMain.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/rtl/files.h"
#include "tests/app/fake_line.h"
#include "tests/app/header_builder.h"
#include "tests/support/scratch_folder.h"

namespace {

// One main window over a scratch folder, built once and shared by all four benchmarks. Members are
// built in declaration order, so scratch exists before folder reads its path. The destructor body
// drops the form before any member goes.
struct Window {
  rtl::ManualClock clock{1000000};
  rtl::ScopedClock use{clock};
  gui::DialogScript dialogs;
  support::ScratchFolder scratch{"zarnik-bench-"};
  std::filesystem::path folder = scratch.Folder();
  std::unique_ptr<app::TForm1> form;

  Window() {
    // With the overwrite flag 0 the display is offscreen unless QT_QPA_PLATFORM is already set. It
    // has to be set before Initialize creates the application.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::filesystem::create_directories(folder / "Data");
    // The program path points into the scratch folder, beside the Data folder and Zarnik.ini
    // written below.
    rtl::SetProgramFileName(rtl::FromNativePath((folder / "zarnik").string()));
    gui::Application->Initialize();
    gui::Application->SetTitle(app::kApplicationTitle);
    AddProcess(sim::MakeProcess(21706, 3, sim::DateTime{2013, 3, 1, 8, 0, 0}, 1));
    AddProcess(sim::MakeProcess(13024, 5, sim::DateTime{2013, 3, 7, 9, 5, 0}, 2));
    std::ofstream(folder / "Zarnik.ini") << "[FormMain]\nGraphVisible=1\n";
    app::TForm1Setup s;
    // The form's port is a FakeLine driven by the manual clock, COM1 is the only port offered, and
    // halt does nothing, so nothing the form does can end the benchmark process.
    s.makePort = [this](comm::TThreadComm&) { return std::make_unique<apptest::FakeLine>(clock); };
    s.portNames = [] { return std::vector<std::string>{"COM1"}; };
    s.halt = [](int) {};
    form.reset(new app::TForm1(nullptr, s));
    // With the timer off, a timed iteration does only the work ShowAndPaint asks for.
    form->Timer1->SetEnabled(false);
    form->SetBounds(0, 0, 1024, 720);
    form->Show();
  }
  ~Window() {
    form.reset();  // before the scratch folder goes
  }
  // Writes one process file: the header's bytes, then every 16-bit sample low byte first, so
  // 0x1234 becomes 0x34, 0x12. The year is stored as its offset from 2000, so 2013 gives 13.
  void AddProcess(const sim::ProcessRecipe& p) {
    const app::TProcessHeader h = apptest::MakeHeader({.address = 0x340 | (1u << 21),  // SHT21
                                                       .min = p.start.minute,
                                                       .hour = p.start.hour,
                                                       .day = p.start.day,
                                                       .month = p.start.month,
                                                       .year = p.start.year - 2000,
                                                       .points = p.Points(),
                                                       .period = p.period,
                                                       .channels = p.channels});
    std::string bytes(h.Bytes.begin(), h.Bytes.end());
    for (std::uint16_t w : p.samples) {
      bytes += static_cast<char>(w & 0xFF);
      bytes += static_cast<char>(w >> 8);
    }
    // The file name comes from the header, and binary mode keeps the sample bytes as written.
    std::ofstream(folder / "Data" / app::ProcessFileName(h), std::ios::binary) << bytes;
  }
};

// A function-local static rather than a global Window, so main can reset it by hand before exit.
std::unique_ptr<Window>& WindowSlot() {
  static std::unique_ptr<Window> w;
  return w;
}

Window& TheWindow() {
  // Built by the first benchmark that runs, after benchmark::Initialize, and kept for the rest.
  if (!WindowSlot()) WindowSlot() = std::make_unique<Window>();
  return *WindowSlot();
}

// row 1: 21,706 points of 3 channels; row 2: 13,024 points of 5.
void ShowAndPaint(benchmark::State& state, int row, bool chartView) {
  Window& w = TheWindow();
  w.form->StringGridProcessList->SetRow(row);
  if (chartView)
    w.form->ADataGraphic->Execute(w.form->ADataGraphic);
  else
    w.form->ADataTable->Execute(w.form->ADataTable);
  // The control that is grabbed is the chart or the data grid, whichever view was chosen above.
  gui::TControl& view = chartView ? static_cast<gui::TControl&>(*w.form->Chart1) : *w.form->StringGridData;
  for (auto _ : state) {
    // Each iteration loads the selected process again. Grabbing the view then forces the paint
    // that is timed.
    w.form->ShowProcess();
    gui::TGrabbedImage img = gui::GrabImage(view);  // the first paint
    benchmark::DoNotOptimize(img.Pixels.data());
  }
  // Taken from Series1 in both views, after the last iteration.
  state.counters["points"] = w.form->Series1->Count();
}

void BM_Show21706x3_Chart(benchmark::State& s) { ShowAndPaint(s, 1, true); }
void BM_Show21706x3_Table(benchmark::State& s) { ShowAndPaint(s, 1, false); }
void BM_Show13024x5_Chart(benchmark::State& s) { ShowAndPaint(s, 2, true); }
void BM_Show13024x5_Table(benchmark::State& s) { ShowAndPaint(s, 2, false); }
BENCHMARK(BM_Show21706x3_Chart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show21706x3_Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show13024x5_Chart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show13024x5_Table)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window goes while the GUI is still there: left to the exit handlers it
  // would be destroyed after Qt and crash, leaving its scratch folder behind.
  WindowSlot().reset();
  return 0;
}
