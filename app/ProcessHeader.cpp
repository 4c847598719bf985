/*
 * Checks a 16-byte process header field by field, and turns its start date and time into the
 * process list's cells, other texts and the archive name YYMMDD_HHMM.bin. It also turns a list
 * row's date and time cells back into that name. CheckProcessHeader reports only the first
 * failure, and HeaderNamesArchiveFile adds the two-digit test on top of it. The date texts unpack
 * the packed time and date words rather than the header itself, so any pair of words can be shown.
 * ConvertSht turns two raw sensor words into clamped temperature and humidity, and Recorder()
 * hands out one TRecorderState for the whole program.
 */
#include "app/ProcessHeader.h"

#include <cmath>

#include "platform/rtl/files.h"
#include "platform/rtl/textcase.h"

namespace app {

using namespace rtl::literals;

namespace {

// Pads to two digits only: 5 gives "05", 13 stays "13", and 123 keeps all three digits, which is
// why NameFitsArchive refuses fields above 99.
AnsiString TwoDigits(int v) {
  AnsiString s = rtl::IntToStr(v);
  return s.size() < 2 ? "0" + s : s;
}

// A month outside 1..12 gives the empty name instead of reading past the table.
const AnsiString& MonthName(int month) {
  static const AnsiString names[12] = {"января"_cp,   "февраля"_cp, "марта"_cp,  "апреля"_cp,
                                       "мая"_cp,      "июня"_cp,    "июля"_cp,   "августа"_cp,
                                       "сентября"_cp, "октября"_cp, "ноября"_cp, "декабря"_cp};
  static const AnsiString none;
  return month >= 1 && month <= 12 ? names[month - 1] : none;
}

}  // namespace

// The order of the tests decides which code is returned: a header with a low start address and a
// slot of 60 reports StartAddressTooLow. A point count of 0 is caught as
// DateTimeOrPointsOutOfRange, so the memory test below only needs an upper bound.
THeaderCheck CheckProcessHeader(const TProcessHeader& h) {
  if (h.StartAddress() < kDataStart) return THeaderCheck::StartAddressTooLow;
  if (h.Slot() > 50) return THeaderCheck::SlotAbove50;
  if (h.Month() > 12 || h.Month() == 0 || h.Day() > 31 || h.Day() == 0 || h.Hour() > 23 || h.Minute() > 59 ||
      h.Second() > 59 || h.Points() == 0)
    return THeaderCheck::DateTimeOrPointsOutOfRange;
  // The channel range is tested first, so MaxPoints never divides by 0 channels. With 3 channels
  // the limit is (0x20000 − 0x340) / 6 = 21706 points; with 5 it is 13024.
  if (h.Channels() > 5 || h.Channels() < 3 || h.Points() > MaxPoints(h.Channels())) return THeaderCheck::BeyondMemory;
  return THeaderCheck::Valid;
}

// Seconds are not part of the name, so they are not tested; a year of 0 still gives "00".
bool NameFitsArchive(const TProcessHeader& h) {
  return h.Year() <= 99 && h.Month() <= 99 && h.Day() <= 99 && h.Hour() <= 99 && h.Minute() <= 99;
}

bool HeaderNamesArchiveFile(const TProcessHeader& h) {
  // The archive lists only names of the form YYMMDD_HHMM.bin: a year of
  // three digits would make a file nobody can see or remove.
  return CheckProcessHeader(h) == THeaderCheck::Valid && NameFitsArchive(h);
}

// timeWord holds the second in its low byte (unused here), then minute, hour and day; dateWord
// holds month low and year high. For a 9:05 start on 7 March 2013, FileNameStem gives
// "130307_0905".
AnsiString HeaderDateTimeText(THeaderDateLayout layout, std::uint32_t timeWord, std::uint16_t dateWord) {
  const int minute = (timeWord >> 8) & 0xFF, hour = (timeWord >> 16) & 0xFF, day = timeWord >> 24;
  const int month = dateWord & 0xFF, year = dateWord >> 8;
  using rtl::IntToStr;
  switch (layout) {
    case THeaderDateLayout::Date: return TwoDigits(day) + "." + TwoDigits(month) + "." + TwoDigits(year);
    case THeaderDateLayout::Time: return IntToStr(hour) + ":" + TwoDigits(minute);
    case THeaderDateLayout::DateTime:
      return IntToStr(day) + "." + TwoDigits(month) + "." + TwoDigits(year) + ", " + IntToStr(hour) + ":" +
             TwoDigits(minute);
    case THeaderDateLayout::DateTimeMonthName:
      return IntToStr(day) + " " + MonthName(month) + " 20" + TwoDigits(year) + ", " + IntToStr(hour) + ":" +
             TwoDigits(minute);
    case THeaderDateLayout::FileNameStem:
      return TwoDigits(year) + TwoDigits(month) + TwoDigits(day) + "_" + TwoDigits(hour) + TwoDigits(minute);
    default: return {};
  }
}

AnsiString DurationText(const TProcessHeader& h) {
  // A process of n points spans n − 1 periods: 10 points every 15 minutes give 135 minutes, shown
  // as "2:15". Hours are not padded or capped, so 1500 minutes read "25:00".
  const long minutes = long(h.Period()) * (long(h.Points()) - 1);
  return rtl::IntToStr(minutes / 60) + ":" + TwoDigits(int(minutes % 60));
}

AnsiString ProcessFileName(const TProcessHeader& h) {
  return HeaderDateTimeText(THeaderDateLayout::FileNameStem, h) + ".bin";
}

// Parses the list cells back into the name ProcessFileName gives: "7.03.13" and "9:05" become
// "130307_0905.bin". A missing field becomes "00", and a longer one keeps its last two characters.
AnsiString FileNameFromCells(const AnsiString& date, const AnsiString& time) {
  if (date.empty()) return {};
  // Day, month and hour may have one digit or two; year and minute have two.
  std::size_t pos = 0;
  auto field = [&](const AnsiString& s, char sep, std::size_t& p) {
    AnsiString out;
    while (p < s.size() && s[p] != sep) out += s[p++];
    // Steps over the separator so the next call starts on the following field; at the end of the
    // text p stays put, and later fields come back empty.
    if (p < s.size()) ++p;
    return out;
  };
  auto two = [](AnsiString s) {
    while (s.size() < 2) s = "0" + s;
    return s.substr(s.size() - 2);
  };
  AnsiString day = field(date, '.', pos), month = field(date, '.', pos), year = field(date, '.', pos);
  std::size_t tp = 0;
  AnsiString hour = field(time, ':', tp), minute = field(time, ':', tp);
  return two(year) + two(month) + two(day) + "_" + two(hour) + two(minute) + ".bin";
}

void ConvertSht(const std::uint16_t raw[2], float& temperature, float& humidity, bool sht21) {
  const std::uint16_t rawT = raw[0], rawRH = raw[1];
  float t, rh;
  if (sht21) {
    t = static_cast<float>(rawT * 0.01072509765625 - 46.85);
    rh = static_cast<float>(rawRH * 0.030517578125 - 6);
  } else {
    // The correction works on rawT − 7000 as a signed 16-bit value and squares it in 64 bits, so
    // the product cannot overflow.
    const std::int16_t d = static_cast<std::int16_t>(rawT - 7000);
    const long long d2 = static_cast<long long>(d) * d;
    t = static_cast<float>(-2e-8 * static_cast<double>(d2) + 0.01 * rawT - 39.55);
    if (t < -55) t = -55;
    if (t > 125) t = 125;
    const float linear = static_cast<float>((-2.8e-6 * rawRH + 0.0405) * rawRH - 4);
    // Humidity here uses the temperature after its −55..125 clamp, so those bounds also limit the
    // temperature correction.
    rh = static_cast<float>((0.00008 * rawRH + 0.01) * (double(t) - 25) + linear);
  }
  // Both sensor kinds share these final clamps: humidity is held to 0.1..100, and any non-finite
  // result zeroes both outputs.
  if (rh > 100) rh = 100;
  if (rh < 0.1f) rh = 0.1f;
  if (!std::isfinite(t) || !std::isfinite(rh)) t = rh = 0;
  temperature = t;
  humidity = rh;
}

AnsiString DataFolder() { return rtl::ProgramFolder() + "Data/"; }

// A function-local static, so every caller shares one state, built on first use.
TRecorderState& Recorder() {
  static TRecorderState state;
  return state;
}

std::array<AnsiString, 5> ProcessListCells(const TProcessHeader& h) {
  return {HeaderDateTimeText(THeaderDateLayout::Date, h), HeaderDateTimeText(THeaderDateLayout::Time, h),
          DurationText(h), rtl::IntToStr(h.Period()), rtl::IntToStr(h.Points())};
}

}  // namespace app
