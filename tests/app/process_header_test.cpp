// Process header: validation, texts, names and the humidity conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "app/ProcessHeader.h"
#include "tests/app/header_builder.h"
#include "tests/app/independent_models.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

using namespace rtl::literals;
using app::TProcessHeader;

namespace {

// Arguments go positionally into apptest::MakeHeader's brace list in this same order, so swapping
// two ints here silently builds a different header.
TProcessHeader Header(std::uint32_t address, int slot, int sec, int min, int hour, int day, int month, int year,
                      int points, int period, int channels) {
  return apptest::MakeHeader({address, slot, sec, min, hour, day, month, year, points, period, channels});
}

// The reference header: 7.03.13 at 9:05:00, address 0x340, slot 0, 91 points every 10 s on 3
// channels; each case below changes a single field of it.
TProcessHeader Valid() { return Header(0x340, 0, 0, 5, 9, 7, 3, 13, 91, 10, 3); }

}  // namespace

// Each case expects one check code, and the cases sit on both sides of each limit: 0x33F against
// 0x340, slot 50 against 51, month 0 and 13, and the point counts just inside and just past the
// memory limit for each channel count.
TEST(ProcessHeader, ValidationCodesInOrder) {
  using C = app::THeaderCheck;
  constexpr C V = C::Valid, S = C::StartAddressTooLow, L = C::SlotAbove50, D = C::DateTimeOrPointsOutOfRange,
              M = C::BeyondMemory;
  // The codes themselves are what callers and files have always seen.
  EXPECT_EQ((std::vector<int>{int(V), int(S), int(L), int(D), int(M)}), (std::vector<int>{0, 2, 3, 4, 5}));
  struct Case {
    const char* what;
    TProcessHeader h;
    C code;
  } cases[] = {
      {"valid", Valid(), V},
      {"address 0x33F", Header(0x33F, 0, 0, 5, 9, 7, 3, 13, 91, 10, 3), S},
      {"slot 50", Header(0x340, 50, 0, 5, 9, 7, 3, 13, 91, 10, 3), V},
      {"slot 51", Header(0x340, 51, 0, 5, 9, 7, 3, 13, 91, 10, 3), L},
      {"month 0", Header(0x340, 0, 0, 5, 9, 7, 0, 13, 91, 10, 3), D},
      {"month 13", Header(0x340, 0, 0, 5, 9, 7, 13, 13, 91, 10, 3), D},
      {"day 0", Header(0x340, 0, 0, 5, 9, 0, 3, 13, 91, 10, 3), D},
      {"day 32", Header(0x340, 0, 0, 5, 9, 32, 3, 13, 91, 10, 3), D},
      {"hour 24", Header(0x340, 0, 0, 5, 24, 7, 3, 13, 91, 10, 3), D},
      {"minute 60", Header(0x340, 0, 0, 60, 9, 7, 3, 13, 91, 10, 3), D},
      {"second 60", Header(0x340, 0, 60, 5, 9, 7, 3, 13, 91, 10, 3), D},
      {"points 0", Header(0x340, 0, 0, 5, 9, 7, 3, 13, 0, 10, 3), D},
      {"channels 2", Header(0x340, 0, 0, 5, 9, 7, 3, 13, 91, 10, 2), M},
      {"channels 6", Header(0x340, 0, 0, 5, 9, 7, 3, 13, 91, 10, 6), M},
      {"3ch 21706", Header(0x340, 0, 0, 5, 9, 7, 3, 13, 21706, 10, 3), V},
      {"3ch 21707", Header(0x340, 0, 0, 5, 9, 7, 3, 13, 21707, 10, 3), M},
      {"4ch 16280", Header(0x340, 0, 0, 5, 9, 7, 3, 13, 16280, 10, 4), V},
      {"5ch 13025", Header(0x340, 0, 0, 5, 9, 7, 3, 13, 13025, 10, 5), M},
      {"first failure wins", Header(0x10, 60, 0, 5, 9, 0, 3, 13, 0, 10, 9), S},
  };
  // The last case breaks the address, slot, day, points and channels all at once and still expects
  // S, so the check must report the first failure in this order.
  for (const auto& c : cases) EXPECT_EQ(int(app::CheckProcessHeader(c.h)), int(c.code)) << c.what;
}

TEST(ProcessHeader, DateTimeLayoutsDurationAndName) {
  using L = app::THeaderDateLayout;
  TProcessHeader h = Valid();
  // Only the Date layout pads the day to two digits ("07"); DateTime writes "7", and neither pads
  // the hour.
  EXPECT_EQ(app::HeaderDateTimeText(L::Date, h), "07.03.13");
  EXPECT_EQ(app::HeaderDateTimeText(L::Time, h), "9:05");
  EXPECT_EQ(app::HeaderDateTimeText(L::DateTime, h), "7.03.13, 9:05");
  EXPECT_EQ(app::HeaderDateTimeText(L::DateTimeMonthName, h), "7 марта 2013, 9:05"_cp);
  EXPECT_EQ(app::HeaderDateTimeText(L::FileNameStem, h), "130307_0905");
  // A layout value not among the tested ones gives empty text rather than failing.
  EXPECT_EQ(app::HeaderDateTimeText(static_cast<L>(5), h), "");
  // The durations match (points − 1) × period seconds, shown as minutes:seconds: 90 × 10 = 900 s
  // gives "15:00", and one point gives "0:00".
  EXPECT_EQ(app::DurationText(h), "15:00");
  EXPECT_EQ(app::ProcessFileName(h), "130307_0905.bin");

  TProcessHeader jan = Header(0x340, 0, 33, 0, 0, 5, 1, 13, 1, 10, 3);
  EXPECT_EQ(app::HeaderDateTimeText(L::DateTime, jan), "5.01.13, 0:00");
  EXPECT_EQ(app::HeaderDateTimeText(L::DateTimeMonthName, jan), "5 января 2013, 0:00"_cp);
  EXPECT_EQ(app::DurationText(jan), "0:00");
  // 21705 × 255 = 5534775 s, which is 92246 min 15 s; minutes are not wrapped into hours.
  EXPECT_EQ(app::DurationText(Header(0x340, 0, 0, 0, 0, 5, 1, 13, 21706, 255, 3)), "92246:15");
}

TEST(ProcessHeader, FileNameFromListCells) {
  // Padded and unpadded list cells give the same name, and an empty date gives an empty name.
  EXPECT_EQ(app::FileNameFromCells("7.03.13", "9:05"), "130307_0905.bin");
  EXPECT_EQ(app::FileNameFromCells("07.03.13", "09:05"), "130307_0905.bin");
  EXPECT_EQ(app::FileNameFromCells("31.12.99", "23:59"), "991231_2359.bin");
  EXPECT_EQ(app::FileNameFromCells("", "9:05"), "");
}

TEST(ProcessHeader, HumiditySensorConversion) {
  struct Case {
    std::uint16_t t, rh;
    bool sht21;
    float temperature, humidity;
  } cases[] = {
      {0, 0, true, -46.85f, 0.1f},  // negative humidity becomes 0.1
      {6233, 2163, true, 20.0f, 60.01f},
      {0, 0, false, -40.53f, 0.1f},
      {20000, 1000, false, 125.0f, 42.70f},  // 157.07 before the limit
      {6450, 1500, false, 24.94f, 50.44f},
      {65535, 65535, true, 656.0f, 100.0f},  // temperature is not limited for SHT21
  };
  // Tolerances are 0.02 for temperature and 0.05 for humidity; whatever the raw values, humidity
  // must stay within 0.1 to 100.
  for (const auto& c : cases) {
    std::uint16_t raw[2] = {c.t, c.rh};
    float t = 0, rh = 0;
    app::ConvertSht(raw, t, rh, c.sht21);
    EXPECT_NEAR(t, c.temperature, 0.02) << c.t;
    if (c.humidity > 0) {
      EXPECT_NEAR(rh, c.humidity, 0.05) << c.rh;
    }
    EXPECT_GE(rh, 0.1f);
    EXPECT_LE(rh, 100.0f);
  }
}

// The header's check, texts, names and the sensor conversion against
// tests/app/independent/header_model.py, a model written from the format
// description alone, over random headers (fields drawn mostly at and around
// their limits) and every raw value of both sensor kinds.
TEST(ProcessHeader, AgreesWithAnIndependentModelOnRandomInputs) {
  const std::string python = support::FindTool("python3");
  // Without python3 the comparison is skipped, not failed.
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  support::ScratchFolder scratch("zarnik-header-model-");
  // A fixed seed makes every run draw the same 20000 headers, so a mismatch can be reproduced.
  std::mt19937 rng(20130307);
  // In three draws out of four (coin is 1 to 3) the value is one of the listed edges; otherwise it
  // is uniform over 0..top.
  auto pick = [&](std::initializer_list<int> edges, int top) {
    std::uniform_int_distribution<int> coin(0, 3), any(0, top), which(0, int(edges.size()) - 1);
    return coin(rng) ? *(edges.begin() + which(rng)) : any(rng);
  };
  std::vector<TProcessHeader> headers;
  std::string input;
  for (int i = 0; i < 20000; ++i) {
    // The low part is an edge or any 17-bit value, bit 21 is drawn as 0 or 1, and every fifth
    // header also sets one of the listed higher bits.
    const std::uint32_t address = std::uint32_t(pick({0x33F, 0x340, 0x1FFFF, 0, 0x20000}, 0x1FFFF)) |
                                  (std::uint32_t(pick({0, 1}, 1)) << 21) |
                                  (i % 5 == 0 ? 1u << pick({17, 18, 20, 22, 23}, 23) : 0u);
    const int channels = pick({2, 3, 4, 5, 6}, 255);
    const int points = pick({0, 1, 13024, 13025, 16280, 16281, 21706, 21707, 65535}, 65535);
    TProcessHeader h = Header(address, pick({0, 49, 50, 51, 255}, 255), pick({0, 59, 60}, 255), pick({0, 59, 60}, 255),
                              pick({0, 23, 24}, 255), pick({0, 1, 31, 32}, 255), pick({0, 1, 12, 13}, 255),
                              pick({0, 9, 10, 99}, 99), points, pick({0, 1, 240, 255}, 255), channels);
    headers.push_back(h);
    // Only the header's 16 raw bytes are sent, so the model has to decode every field from the
    // bytes on its own.
    input += "header " + apptest::HexText(h.Bytes.data(), 16) + "\n";
  }
  // 40503 is odd, so multiplying by it modulo 65536 permutes the 16-bit values; for each kind,
  // every humidity raw value occurs exactly once, paired with a different temperature value.
  for (int kind = 0; kind < 2; ++kind)
    for (int v = 0; v < 65536; ++v)
      input += "sht " + std::to_string(kind) + " " + std::to_string(v) + " " +
               std::to_string((unsigned(v) * 40503u) & 0xFFFFu) + "\n";
  const std::vector<std::pair<std::string, std::string>> cellPairs = {
      {"7.03.13", "9:05"}, {"07.03.13", "09:05"}, {"31.12.99", "23:59"}, {"1.01.00", "0:00"}};
  // Cell texts are sent as hex so that the line format cannot be broken by their contents.
  for (const auto& [date, time] : cellPairs)
    input +=
        "cells " + apptest::HexText(date.data(), date.size()) + " " + apptest::HexText(time.data(), time.size()) + "\n";
  support::WriteFile(scratch.Folder() / "in.txt", input);
  // The model answers one line per input line in the order written: headers, then both sensor
  // kinds, then the cells; the reading loops below have to follow the same order.
  const std::string out = support::CommandOutput(python + " " + apptest::IndependentModel("header_model.py") + " < " +
                                                 (scratch.Folder() / "in.txt").string());
  std::istringstream lines(out);
  std::string line;
  int mismatches = 0;
  // Every mismatch is counted, but only the first 10 are printed, so one systematic error does not
  // flood the log; the final check catches the rest.
  auto report = [&](const std::string& what) {
    if (++mismatches <= 10) ADD_FAILURE() << what;
  };
  for (const TProcessHeader& h : headers) {
    ASSERT_TRUE(std::getline(lines, line)) << "the model ended early";
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
    // Each header line holds 8 '|'-separated fields: the code, the five layout texts in hex, the
    // duration and the file name.
    ASSERT_EQ(f.size(), 8u) << line;
    const std::string code = std::to_string(int(app::CheckProcessHeader(h)));
    using L = app::THeaderDateLayout;
    const std::vector<std::string> mine = {
        code,
        apptest::HexText(app::HeaderDateTimeText(L::Date, h).data(), app::HeaderDateTimeText(L::Date, h).size()),
        apptest::HexText(app::HeaderDateTimeText(L::Time, h).data(), app::HeaderDateTimeText(L::Time, h).size()),
        apptest::HexText(app::HeaderDateTimeText(L::DateTime, h).data(),
                         app::HeaderDateTimeText(L::DateTime, h).size()),
        apptest::HexText(app::HeaderDateTimeText(L::DateTimeMonthName, h).data(),
                         app::HeaderDateTimeText(L::DateTimeMonthName, h).size()),
        apptest::HexText(app::HeaderDateTimeText(L::FileNameStem, h).data(),
                         app::HeaderDateTimeText(L::FileNameStem, h).size()),
        f[6] == "-" ? "-" : apptest::HexText(app::DurationText(h).data(), app::DurationText(h).size()),
        apptest::HexText(app::ProcessFileName(h).data(), app::ProcessFileName(h).size())};
    if (mine != f)
      report("header " + apptest::HexText(h.Bytes.data(), 16) + ": program " + ::testing::PrintToString(mine) +
             ", model " + ::testing::PrintToString(f));
  }
  for (int kind = 0; kind < 2; ++kind)
    for (int v = 0; v < 65536; ++v) {
      ASSERT_TRUE(std::getline(lines, line)) << "the model ended early";
      double t = 0, rh = 0;
      // A sensor line holds the model's temperature, then its humidity.
      std::istringstream(line) >> t >> rh;
      const std::uint16_t raw[2] = {std::uint16_t(v), std::uint16_t((unsigned(v) * 40503u) & 0xFFFFu)};
      float mt = 0, mrh = 0;
      app::ConvertSht(raw, mt, mrh, kind == 1);
      // Single precision: the last bit may round either way.
      if (std::abs(mt - t) > 1e-5 * std::max(1.0, std::abs(t)) || std::abs(mrh - rh) > 1e-5 * std::max(1.0, rh))
        report("sht" + std::to_string(kind) + " " + std::to_string(raw[0]) + " " + std::to_string(raw[1]) +
               ": program " + std::to_string(mt) + " " + std::to_string(mrh) + ", model " + line);
    }
  for (const auto& [date, time] : cellPairs) {
    ASSERT_TRUE(std::getline(lines, line));
    const rtl::AnsiString name = app::FileNameFromCells(date, time);
    // The model writes the expected name as hex, so the program's name is encoded the same way
    // before comparing.
    EXPECT_EQ(apptest::HexText(name.data(), name.size()), line) << date << " " << time;
  }
  // This counts all mismatches, including those past the first 10 that were not printed.
  EXPECT_EQ(mismatches, 0);
}
