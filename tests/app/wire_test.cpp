// The program's main window, its real serial component and a recorder we did
// not write: tests/app/independent/recorder_line.py, a recorder built from the
// protocol description alone (its own checksum, frames and renumbering),
// served as a network serial port. It logs every request it recognised with
// the arrival time of each byte, the line settings and control lines, and
// writes each process it sent whole; these tests read that log and compare
// the archive with what went over the line.
//
// The clock runs in real time (the recorder answers in real time) but its
// tick count is set near 2^32 and 2^31 ms, so the 2 s time-outs and the
// 2 s spacing are measured across the wrap of the 32-bit tick.
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "platform/serial/port_map.h"
#include "tests/app/form_fixture.h"
#include "tests/app/independent_models.h"
#include "tests/support/external_tools.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;

namespace {

// Real time, shifted: the tick count a machine shows after weeks of uptime.
class ShiftedClock : public rtl::Clock {
 public:
  std::uint64_t NowMs() override { return real_.NowMs() + shift_; }
  void Sleep(std::uint32_t ms) override {
    real_.Sleep(ms);
    if (OnSleep) OnSleep();
  }
  // Moves the tick count forward (never back) so that it reads tick now.
  void SetTick(std::uint32_t tick) {
    const std::uint64_t now = NowMs();
    shift_ += std::uint32_t(tick - std::uint32_t(now));
  }
  std::function<void()> OnSleep;

 private:
  rtl::SystemClock real_;
  std::uint64_t shift_ = 0;
};

struct Frame {
  double ms = 0;
  std::string hex;
  std::vector<double> gaps;  // between its bytes as they arrived
};

struct WireLog {
  std::vector<Frame> frames;
  std::map<std::string, std::string> line;
  std::vector<std::string> control, clock, deleted, errors;
  // The frames in order, as hex texts.
  std::vector<std::string> Hex() const {
    std::vector<std::string> out;
    for (const auto& f : frames) out.push_back(f.hex);
    return out;
  }
  double Time(std::size_t i) const { return frames.at(i).ms; }
};

WireLog ReadWireLog(const std::filesystem::path& path) {
  WireLog log;
  std::ifstream in(path);
  std::string kind, rest;
  while (in >> kind && std::getline(in, rest)) {
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::istringstream s(rest);
    if (kind == "frame") {
      Frame f;
      std::string gaps;
      s >> f.ms >> f.hex >> gaps;
      std::istringstream g(gaps);
      for (std::string one; std::getline(g, one, ',');)
        if (one != "-") f.gaps.push_back(std::stod(one));
      log.frames.push_back(f);
    } else if (kind == "line") {
      std::string k, v;
      s >> k >> v;
      log.line[k] = v;
    } else if (kind == "control") {
      double t;
      std::string c;
      s >> t >> c;
      log.control.push_back(c);
    } else if (kind == "clock") {
      log.clock.push_back(rest);
    } else if (kind == "deleted") {
      log.deleted.push_back(rest);
    } else if (kind == "error") {
      log.errors.push_back(rest);
    }
  }
  return log;
}

// The frames as hex texts; a clock frame as "02fd" alone (the recorder
// checks its time and checksum, and logs the time separately).
std::vector<std::string> FramesWithoutClockBytes(const WireLog& log) {
  std::vector<std::string> out;
  for (const auto& f : log.frames) out.push_back(f.hex.rfind("02fd", 0) == 0 ? "02fd" : f.hex);
  return out;
}

class RecorderWire : public apptest::FormFixture {
 public:
  void SetUp() override {
    python = support::FindTool("python3");
    if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  }
  void TearDown() override {
    form.reset();
    serial::ResetPortMapForTesting();
    StopRecorder();
  }

  // Starts the recorder with this scenario and names it COM1.
  void StartRecorder(const std::string& scenario) {
    const auto scenarioFile = folder / "scenario.json";
    std::ofstream(scenarioFile) << scenario;
    const std::string script = apptest::IndependentModel("recorder_line.py");
    const std::string command = python + " " + script + " " + scenarioFile.string() + " " + LogFile().string() + " " +
                                (folder / "served").string();
    pipe_ = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe_, nullptr);
    char text[64] = {};
    ASSERT_NE(std::fgets(text, sizeof text, pipe_), nullptr);
    int port = 0;
    ASSERT_EQ(std::sscanf(text, "PORT %d", &port), 1) << text;
    std::ofstream(folder / "ports") << "COM1=rfc2217://127.0.0.1:" << port << "\n";
    serial::SetPortsFilePathForTesting((folder / "ports").string());
    serial::SetDeviceScanForTesting("", "");
  }
  // Closes the window (and with it the connection) and reads the log.
  WireLog Finish() {
    form.reset();
    StopRecorder();
    return ReadWireLog(LogFile());
  }
  void StopRecorder() {
    if (pipe_) ::pclose(pipe_);
    pipe_ = nullptr;
  }
  std::filesystem::path LogFile() { return folder / "wire.log"; }
  std::string Served(const std::string& name) { return apptest::ReadFile(folder / "served" / name); }

  // The window exactly as the program makes it, boxes answered Ignore so
  // that a failed presence test would show instead of looping.
  void CreateWindow() {
    dialogs.AnswerOtherMessageBoxes(gui::IDIGNORE);
    form.reset(new app::TForm1(nullptr));
    form->Timer1->SetEnabled(false);
  }
  void Select(int top, int bottom) {
    form->StringGridProcessList->SetRow(top);
    form->StringGridProcessList->SetSelection({0, top, 6, bottom});
  }

  std::string python;
  ShiftedClock shifted;
  rtl::ScopedClock useShifted{shifted};

 private:
  FILE* pipe_ = nullptr;
};

// Four processes in start order; the recorder numbers its directory from 1,
// so a slot number mixed up with a directory index shows on the wire.
const char* kFourProcesses = R"({
 "version": "27.03.2012", "device_type": "2x1", "slot_base": 1, "seed": 7,
 "processes": [
  {"second": 7, "minute": 5, "hour": 9, "day": 7, "month": 3, "year": 2013,
   "points": 40, "period": 10, "channels": 3, "address": 832, "sht21": 0},
  {"second": 0, "minute": 30, "hour": 0, "day": 1, "month": 12, "year": 2013,
   "points": 25, "period": 1, "channels": 4, "address": 4000, "sht21": 1},
  {"second": 59, "minute": 59, "hour": 23, "day": 31, "month": 12, "year": 2013,
   "points": 3, "period": 240, "channels": 5, "address": 9000, "sht21": 0},
  {"second": 0, "minute": 0, "hour": 10, "day": 2, "month": 1, "year": 2014,
   "points": 30, "period": 5, "channels": 5, "address": 131071, "sht21": 1}],
 "no_process_once": [2], "cut": {"3": 7}, "bad_header_once": [1]
})";

TEST_F(RecorderWire, ReadRereadAndDeleteAgainstAnIndependentRecorder) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  StartRecorder(kFourProcesses);
  CreateWindow();
  ASSERT_TRUE(form->Comm1->Enabled());
  EXPECT_TRUE(dialogs.MessageBoxes().empty()) << "the presence test failed on a recorder whose CTS follows RTS";

  // The first read, its tick count wrapping at 2^32 during the 2 s silence
  // of the pulled cable.
  shifted.SetTick(0xFFFFFFFFu - 400);
  form->Timer1Timer(form->Timer1);
  EXPECT_EQ(Panel(1), "Чтение завершено"_cp);
  EXPECT_EQ(Panel(0), "Версия программы прибора 27.03.2012"_cp);
  EXPECT_FALSE(form->AProcStart->Enabled()) << "device type 2x1 disables recording";
  // The progress bar counts every point of the directory once: the records
  // of the cut attempt are taken back, the skipped process is counted.
  EXPECT_EQ(form->ProgressBar1->Max(), 40 + 25 + 3 + 30);
  EXPECT_EQ(form->ProgressBar1->Position(), form->ProgressBar1->Max());
  const std::vector<std::string> names = {"130307_0905.bin", "131201_0030.bin", "131231_2359.bin", "140102_1000.bin"};
  EXPECT_EQ(DataFiles(), (std::vector<std::string>{names[0], names[1], names[3]}));
  for (const auto& n : DataFiles()) EXPECT_EQ(apptest::ReadFile(DataFile(n)), Served(n)) << n;
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(form->StringGridProcessList->Row(), 3);

  // The second read at 2^31 - 300 ms: one file is a byte short.
  std::filesystem::resize_file(DataFile(names[1]), std::filesystem::file_size(DataFile(names[1])) - 1);
  shifted.SetTick(0x80000000u - 300);
  form->ADataReadExecute(form->ADataRead);
  EXPECT_EQ(Panel(1), "Чтение завершено"_cp);
  EXPECT_EQ(DataFiles(), names);
  for (const auto& n : names) EXPECT_EQ(apptest::ReadFile(DataFile(n)), Served(n)) << n;
  ASSERT_EQ(Rows(), 5);

  // Deleting rows 2 and 3 (directory positions 1 and 2, slots 2 and 3) right after that
  // read: the spacing holds it until 2 s after the read began, across 2^31.
  Select(2, 3);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteGaugeProcessExecute(form->ADeleteGaugeProcess);
  EXPECT_EQ(Panel(1), "Процесс удален"_cp);

  const WireLog log = Finish();
  EXPECT_TRUE(log.errors.empty()) << ::testing::PrintToString(log.errors);
  // Line settings: 38400 baud, 8 data bits, no parity (RFC 2217 value 1), 1 stop bit.
  EXPECT_EQ(log.line.at("baud"), "38400");
  EXPECT_EQ(log.line.at("datasize"), "8");
  EXPECT_EQ(log.line.at("parity"), "1");
  EXPECT_EQ(log.line.at("stopsize"), "1");
  // The presence test: RTS on and DTR off, then RTS off and DTR on, which it leaves.
  ASSERT_GE(log.control.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.control.end() - 4, log.control.end()),
            (std::vector<std::string>{"RTS+", "DTR-", "RTS-", "DTR+"}));
  // Every clock frame carried the window's time, checksum checked by the recorder.
  ASSERT_EQ(log.clock.size(), 2u);
  EXPECT_EQ(log.clock[0], "30 20 10 20 3 26");

  const std::vector<std::string> expected = {
      // first read
      "01fe", "11ee", "02fd", "05fa", "0505", "06f904", "0606",  // cut after 7 records
      "06f904", "0606",                                          // asked again after 2 s of silence
      "06f903",                                                  // answered FF: skipped
      "06f902", "06f902", "0606",                                // a wrong header checksum asks again at once
      "06f901", "0606",
      // second read
      "01fe", "11ee", "02fd", "05fa", "0505", "06f904", "0000", "06f903", "0606",  // skipped the first time
      "06f902", "0606",                                                            // a byte short: fetched again
      "06f901", "0000",
      // deletion: position 1 twice, the recorder having moved position 2 up
      "07f802", "0707", "07f802", "0707"};
  EXPECT_EQ(FramesWithoutClockBytes(log), expected);
  EXPECT_EQ(log.deleted, (std::vector<std::string>{"131201_0030", "131231_2359"}));

  if (log.frames.size() == expected.size()) {
    // The pulled cable: the request comes again after 2 s of silence (the
    // tick wrapped meanwhile), not at once and not much later.
    const double silence = log.Time(7) - log.Time(6);
    EXPECT_GE(silence, 2000.0);
    EXPECT_LT(silence, 3000.0);
    // The FF answer is taken after the 2 s wait for the full header.
    EXPECT_GE(log.Time(10) - log.Time(9), 2000.0);
    // The deletion started no earlier than 2 s after the second read (the
    // first byte of each arrives a few ms after its start).
    EXPECT_GE(log.Time(28) - log.Time(15), 1990.0);
    // Bytes of a frame leave one by one, at least 2 ms apart. Measured where
    // they arrive, on a loaded machine two may come in one read: the median
    // gap holds the rule, and most gaps keep it on their own.
    std::vector<double> gaps;
    for (const auto& f : log.frames) gaps.insert(gaps.end(), f.gaps.begin(), f.gaps.end());
    ASSERT_FALSE(gaps.empty());
    std::sort(gaps.begin(), gaps.end());
    const double median = gaps[gaps.size() / 2];
    const auto kept = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g >= 1.8; });
    EXPECT_GE(median, 2.0);
    EXPECT_GE(double(kept), 0.8 * double(gaps.size()));
    std::printf("gaps between the bytes of a request: median %.2f ms, %d of %d at 1.8 ms or more\n", median, int(kept),
                int(gaps.size()));
  }
}

// A version answer that trickles in over 2.6 s with 1.3 s gaps is awaited
// without a resend; a cancel in the middle of the records leaves no file.
TEST_F(RecorderWire, TrickledAnswerIsAwaitedAndCancelLeavesNoFile) {
  support::Watchdog watchdog(std::chrono::seconds(40));
  StartRecorder(R"({
 "version": "01.01.2013", "device_type": "1A0", "slot_base": 0, "seed": 3,
 "trickle_version": [3, 1300], "pace": [60, 10],
 "processes": [
  {"second": 0, "minute": 1, "hour": 2, "day": 3, "month": 4, "year": 2015,
   "points": 400, "period": 1, "channels": 3, "address": 832, "sht21": 0}]
})");
  CreateWindow();
  ASSERT_TRUE(form->Comm1->Enabled());
  shifted.SetTick(0x7FFFFFFFu - 1000);
  // Cancel once 50 records are in (the recorder sends them 10 at a time).
  shifted.OnSleep = [&] {
    if (form->ProgressBar1->Position() >= 50) form->btnLinkCancelClick(nullptr);
  };
  form->Timer1Timer(form->Timer1);
  shifted.OnSleep = nullptr;
  EXPECT_EQ(Panel(1), "Чтение отменено"_cp);
  EXPECT_TRUE(form->AProcStart->Enabled()) << "a version dated 01.01.2013 enables recording";
  EXPECT_TRUE(DataFiles().empty()) << ::testing::PrintToString(DataFiles());
  EXPECT_FALSE(form->Link().Busy());

  const WireLog log = Finish();
  EXPECT_TRUE(log.errors.empty()) << ::testing::PrintToString(log.errors);
  EXPECT_EQ(FramesWithoutClockBytes(log),
            (std::vector<std::string>{"01fe", "11ee", "02fd", "05fa", "0505", "06f900", "0606"}));
  if (log.frames.size() >= 2) {
    EXPECT_GE(log.Time(1) - log.Time(0), 2600.0) << "the whole trickled answer was awaited";
  }
}

}  // namespace

namespace {

// A late version answer, a refused clock frame, a directory whose final
// checksum is wrong once, a process of no points; then clearing the archive
// (refused once), starting and stopping recording with each answer.
TEST_F(RecorderWire, DirectoryRetriesAndTheSingleCommands) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  StartRecorder(R"({
 "version": "27.03.2012", "device_type": "1A0", "slot_base": 5, "seed": 11,
 "version_delay_ms": 1500, "clock_answers": [0], "bad_directory_once": true, "clear_answers": [0],
 "start_answers": ["0d01", "0d0d", "0d02"], "stop_answers": ["0e00", "0e0e"],
 "processes": [
  {"second": 0, "minute": 0, "hour": 12, "day": 15, "month": 6, "year": 2012,
   "points": 5, "period": 2, "channels": 3, "address": 832, "sht21": 0},
  {"second": 0, "minute": 0, "hour": 13, "day": 15, "month": 6, "year": 2012,
   "points": 0, "period": 2, "channels": 3, "address": 900, "sht21": 0}]
})");
  CreateWindow();
  ASSERT_TRUE(form->Comm1->Enabled());
  shifted.SetTick(0xFFFFFFFFu - 500);  // the tick wraps while the version is awaited
  // The lamp's colour changes with their tick, sampled at every sleep.
  std::vector<std::pair<std::uint32_t, gui::TColor>> lamp;
  shifted.OnSleep = [&] {
    const gui::TColor c = form->ShapeLink->BrushColor();
    if (lamp.empty() || lamp.back().second != c) lamp.push_back({rtl::GetTickCount(), c});
  };
  form->ADataReadExecute(form->ADataRead);
  shifted.OnSleep = nullptr;
  // The version answer comes after 1.5 s: lime while the request goes out,
  // red from 1 s of silence on, and the answer taken without a resend.
  ASSERT_GE(lamp.size(), 2u);
  EXPECT_EQ(lamp[0].second, gui::RGB(0, 255, 0));
  EXPECT_EQ(lamp[1].second, gui::RGB(255, 0, 0));
  const std::uint32_t redAfter = lamp[1].first - lamp[0].first;  // across the wrap of the tick
  EXPECT_GE(redAfter, 1000u);
  EXPECT_LT(redAfter, 1300u);
  EXPECT_EQ(Panel(1), "Чтение завершено"_cp);
  EXPECT_EQ(DataFiles(), (std::vector<std::string>{"120615_1200.bin"}));
  EXPECT_EQ(apptest::ReadFile(DataFile("120615_1200.bin")), Served("120615_1200.bin"));
  EXPECT_TRUE(form->AProcStart->Enabled());

  dialogs.AnswerMessageBox(gui::IDYES);
  form->AClearGaugeArchExecute(form->AClearGaugeArch);
  EXPECT_EQ(Panel(0), "Архив очищен"_cp);

  const std::vector<std::string> results = {"Процесс уже был запущен ранее"_cp, "Процесс запущен"_cp, "",
                                            "Процесс уже был остановлен ранее"_cp, "Процесс остановлен"_cp};
  for (std::size_t i = 0; i < results.size(); ++i) {
    shifted.SetTick(rtl::GetTickCount() + 2001);  // past the spacing
    const std::size_t boxes = dialogs.MessageBoxes().size();
    if (i < 3)
      form->AProcStartExecute(form->AProcStart);
    else
      form->AProcStopExecute(form->AProcStop);
    EXPECT_EQ(Panel(0), results[i]) << i;
    // 0D 02 is no answer of the recorder's: the link error box.
    EXPECT_EQ(dialogs.MessageBoxes().size() - boxes, i == 2 ? 1u : 0u) << i;
    if (i == 2 && dialogs.MessageBoxes().size() > boxes) {
      EXPECT_EQ(dialogs.MessageBoxes().back().Text, "Ошибка связи с прибором"_cp);
      EXPECT_EQ(dialogs.MessageBoxes().back().Buttons(), unsigned(gui::MB_OK));
    }
  }

  const WireLog log = Finish();
  EXPECT_TRUE(log.errors.empty()) << ::testing::PrintToString(log.errors);
  const std::vector<std::string> expected = {
      "01fe",     "11ee",                              // the version after 1.5 s: no resend
      "02fd",     "02fd",                              // 00 for the clock: sent again at once
      "05fa",     "0505",     "05fa",     "0505",      // the wrong final checksum: again after the quiet
      "06f906",   "0000",                              // no points: declined
      "06f905",   "0606",     "08f71bf9", "08f71bf9",  // 00 for the clear: sent again
      "0df23f5a", "0df23f5a", "0df23f5a", "0ef1c0a5", "0ef1c0a5"};
  EXPECT_EQ(FramesWithoutClockBytes(log), expected);
  ASSERT_EQ(log.clock.size(), 2u);
  if (log.frames.size() == expected.size()) {
    EXPECT_GE(log.Time(1) - log.Time(0), 1500.0);
    EXPECT_LT(log.Time(3) - log.Time(2), 500.0);
    EXPECT_GE(log.Time(6) - log.Time(5), 2000.0) << "asked again only after 2 s of quiet";
    EXPECT_LT(log.Time(13) - log.Time(12), 500.0);
  }
}

// Directories that end the read (no process, 50 and 200 processes), then a
// real one, whose last process starts in 2200: its file name would have a
// three-digit year, which the list never shows, so every read would fetch it
// again into a file nobody sees; it is declined. Then a deletion whose first
// answer has a wrong checksum and whose confirmation comes after two other
// bytes.
TEST_F(RecorderWire, EmptyAndDamagedDirectoriesAndDeletionRetries) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  StartRecorder(R"({
 "version": "27.03.2012", "device_type": "1A0", "slot_base": 0, "seed": 13,
 "directory_counts": [0, 50, 200], "deletion_checksums": ["bad"], "confirm_prefix": [85, 0],
 "processes": [
  {"second": 0, "minute": 10, "hour": 8, "day": 1, "month": 2, "year": 2019,
   "points": 12, "period": 3, "channels": 4, "address": 832, "sht21": 1},
  {"second": 0, "minute": 20, "hour": 8, "day": 1, "month": 2, "year": 2019,
   "points": 9, "period": 3, "channels": 3, "address": 900, "sht21": 0},
  {"second": 0, "minute": 30, "hour": 8, "day": 1, "month": 2, "year": 2200,
   "points": 4, "period": 3, "channels": 3, "address": 960, "sht21": 0}]
})");
  CreateWindow();
  ASSERT_TRUE(form->Comm1->Enabled());
  struct Read {
    std::string panel0, panel1;
  } reads[] = {{"Версия программы прибора 27.03.2012"_cp, "Процессов нет"_cp},
               {"Испорчены параметры прибора. Очистите архив."_cp, "Чтение параметров..."_cp},
               {"Испорчены параметры прибора. Очистите архив."_cp, "Чтение параметров..."_cp},
               {"Версия программы прибора 27.03.2012"_cp, "Чтение завершено"_cp}};
  for (const Read& r : reads) {
    shifted.SetTick(rtl::GetTickCount() + 2001);  // past the spacing
    form->ADataReadExecute(form->ADataRead);
    EXPECT_EQ(Panel(0), r.panel0);
    EXPECT_EQ(Panel(1), r.panel1);
    EXPECT_FALSE(form->Link().Busy());
    EXPECT_FALSE(form->btnLinkCancel->Visible());
    EXPECT_FALSE(form->ProgressBar1->Visible());
  }
  EXPECT_EQ(DataFiles(), (std::vector<std::string>{"190201_0810.bin", "190201_0820.bin"}));
  for (const auto& n : DataFiles()) EXPECT_EQ(apptest::ReadFile(DataFile(n)), Served(n)) << n;

  shifted.SetTick(rtl::GetTickCount() + 2001);
  form->StringGridProcessList->SetRow(1);
  form->StringGridProcessList->SetSelection({0, 1, 6, 1});
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteGaugeProcessExecute(form->ADeleteGaugeProcess);
  EXPECT_EQ(Panel(1), "Процесс удален"_cp);

  const WireLog log = Finish();
  EXPECT_TRUE(log.errors.empty()) << ::testing::PrintToString(log.errors);
  const std::vector<std::string> none = {"01fe", "11ee", "02fd", "05fa"};
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), none.begin(), none.end());  // 0, 50, 200
  for (const char* f : {"01fe", "11ee", "02fd", "05fa", "0505", "06f902", "0000",         // 2200: declined
                        "06f901", "0606", "06f900", "0606", "07f800", "07f800", "0707"})
    expected.push_back(f);
  EXPECT_EQ(FramesWithoutClockBytes(log), expected);
  EXPECT_EQ(log.deleted, (std::vector<std::string>{"190201_0810"}));
}

}  // namespace
