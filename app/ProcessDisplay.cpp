/*
 * Turns the bytes of an archive file into one vector per curve and supplies the chart's title,
 * time axis, shrink axis windows, drag zones and read-out texts. DecodeProcessFile reads the
 * 16-byte header, refuses a start that is no calendar day, trims the points to the complete
 * records, and scans the shrink words for their extent before converting each sample. DataCellText
 * then formats those vectors for the table, caching the last text of each column in thread-local
 * state. The remaining functions are pure arithmetic on the values they are passed.
 */
#include "app/ProcessDisplay.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"

namespace app {

using namespace rtl::literals;

// The header's year counts from 2000, and an impossible date gives 0. For example, 9:05 adds 9/24
// + 5/1440 ≈ 0.378 day.
double ProcessStartTime(const TProcessHeader& h) {
  double date = 0;
  if (!rtl::TryEncodeDate(2000 + h.Year(), h.Month(), h.Day(), date)) return 0;
  return date + h.Hour() / 24.0 + h.Minute() / 1440.0;
}

AnsiString ChartTitleText(double start) {
  return AnsiString("Начало "_cp) + rtl::FormatDateTime("d mmm yyyy, h:nn", start);
}

TTimeAxisStyle TimeAxisStyle(double start, int points, int period, bool relative) {
  const AnsiString twoLines = "dd.mmm\r hh:nn";
  const AnsiString twoLineTitle = "\rВремя, час"_cp;
  if (relative) return {twoLines, twoLineTitle, kRelativeTimeOrigin};
  // The product is taken in long. With period 12, points 143 gives 144 × 12 = 1728 and stays one
  // line; points 144 gives 1740 and shows the day above the time.
  if (static_cast<long>(points + 1) * period > 1728) return {twoLines, twoLineTitle, start};
  return {"hh:mm", "Время, час"_cp, start};
}

int DataColumnCount(int channels) { return channels == 4 ? 6 : channels == 5 ? 7 : 5; }

AnsiString DataColumnCaption(int col) {
  switch (col) {
    case 0: return "Дата"_cp;
    case 1: return "Время"_cp;
    case 2: return "°C, температура среды"_cp;
    case 3: return "%, относительная влажность"_cp;
    case 4: return "мм, усадка"_cp;  // in both units
    case 5: return "°C, температура доп."_cp;
    case 6: return "°C, температура доп.2"_cp;
    default: return "";
  }
}

namespace {
// Reads count decimal digits starting at from. It is false on a short string or a non-digit, and
// value may already be partly built when that happens.
bool Digits(const AnsiString& s, std::size_t from, std::size_t count, int& value) {
  if (from + count > s.size()) return false;
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}
}  // namespace

// Offset 0 is the sign and offset 3 is not checked. "+01.250" gives 1 × 1000 + 250 = 1250 and
// "-01.250" gives -1250; any first character other than '-' counts as plus.
bool ParseShrinkShift(const AnsiString& text, int& signedMicrometres) {
  int mm = 0, thousandths = 0;
  if (!Digits(text, 1, 2, mm) || !Digits(text, 4, 3, thousandths)) return false;
  const int shift = mm * 1000 + thousandths;
  signedMicrometres = !text.empty() && text[0] == '-' ? -shift : shift;
  return true;
}

// For example, a first word of 30000 with a shift of 1250 gives a reference of 28750, so every
// value reads 1.25 mm higher.
float ShrinkReference(std::uint16_t firstRaw, bool shiftVisible, const AnsiString& shiftText) {
  float ref = firstRaw;
  int shift = 0;
  // A positive shift lowers the reference, so every value shows higher.
  if (shiftVisible && ParseShrinkShift(shiftText, shift)) ref -= static_cast<float>(shift);
  return ref;
}

// Worked example: max 32000, min 27000, ref 30000, Auto. top = (2000 + 500) / 1000 = 2 and bottom
// = (-3000 - 1500) / 1000 = -4, so h = 6. That selects window 10, and because h <= 9 the bottom
// drops to -5, giving [-5, 5].
TAxisWindow ShrinkWindowMm(std::uint16_t maxRaw, std::uint16_t minRaw, float ref, TShrinkZoom zoom) {
  int top = static_cast<int>(std::trunc(maxRaw - ref));
  top = (top + 500) / 1000;
  int bottom = static_cast<int>(std::trunc(minRaw - ref));
  bottom = bottom < 0 ? bottom - 1500 : bottom - 500;
  bottom /= 1000;
  int h = top - bottom;
  // A fixed zoom pins h so that only its own window size can be chosen below. With mm10, an h of 3
  // becomes 9, which selects window 10 and lowers the bottom by 1.
  switch (zoom) {
    case TShrinkZoom::mm5: h = h <= 4 ? 4 : 5; break;
    case TShrinkZoom::mm10: h = h <= 9 ? 9 : 10; break;
    case TShrinkZoom::mm20: h = h <= 18 ? 18 : 20; break;
    case TShrinkZoom::Auto: break;
  }
  int window;
  if (h > 10) {
    window = 20;
    if (h <= 18) bottom -= 2;
  } else if (h > 5) {
    window = 10;
    if (h <= 9) bottom -= 1;
  } else {
    window = 5;
    if (h <= 4) bottom -= 1;
  }
  return {static_cast<double>(bottom), static_cast<double>(bottom + window)};
}

double ShrinkMm(std::uint16_t raw, float ref) { return (raw - ref) * 0.001; }

double ShrinkPercent(std::uint16_t raw, float base, float ref) {
  const float length = base + ref;
  // The negated test also catches a NaN length.
  if (!(length > 0)) return 0;
  const float scale = 100.0f / length;
  // For example, base 150000, ref 30000 and raw 30000 give 180000 × 100 / 180000 = 100.
  const float percent = (raw + base) * scale;
  // A length next to nothing overflows single precision: no figure, not "INF".
  return std::isfinite(percent) ? percent : 0;
}

bool DecodeProcessFile(const std::string& bytes, const TDisplayOptions& o, TProcessData& d) {
  d = TProcessData{};
  // Fewer than 16 bytes hold no header.
  if (bytes.size() < 16) return false;
  std::copy_n(bytes.begin(), 16, d.header.Bytes.begin());
  // A start that is no day of the calendar (31 February, 29 February of a
  // common year, 31 April) passes the header's range checks but has no date
  // to show: the process is refused as damaged, not dated 30.12.1899.
  double date = 0;
  if (!rtl::TryEncodeDate(2000 + d.header.Year(), d.header.Month(), d.header.Day(), date)) return false;
  d.channels = d.header.Channels();
  // Any other channel count becomes 3, and it is written back into the header so later reads of
  // the header agree.
  if (d.channels != 4 && d.channels != 5) {
    d.channels = 3;
    d.header.SetChannels(3);
  }
  const std::size_t record = static_cast<std::size_t>(d.channels) * 2;
  // For example, 100 sample bytes with 3 channels make 16 records of 6 bytes; the 4 bytes left
  // over are ignored.
  const std::size_t complete = (bytes.size() - 16) / record;
  d.points = static_cast<int>(std::min<std::size_t>(d.header.Points(), complete));
  d.relative = o.relative;
  d.percent = o.percent;
  const TTimeAxisStyle style =
      TimeAxisStyle(ProcessStartTime(d.header), d.header.Points(), d.header.Period(), o.relative);
  d.start = style.start;
  // The period is in minutes, so 10 gives 10 / 1440 ≈ 0.00694 day.
  d.step = d.header.Period() / 1440.0;

  // Reads the little-endian word of channel ch in record k. Channels 0 and 1 go to the sensor
  // conversion, 2 is shrink, and 3 and 4 are the extra temperatures.
  auto word = [&](int k, int ch) {
    const std::size_t at = 16 + static_cast<std::size_t>(k) * record + static_cast<std::size_t>(ch) * 2;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
  };
  // The extent of the shrink words. The smallest starts from 20000 (20 mm of
  // shrink), not from the largest word: a process whose words all lie above
  // it gets a bottom below its data, as the recorder program always drew it.
  d.maxRaw = 0;
  d.minRaw = kShrinkScanStart;
  for (int k = 0; k < d.points; ++k) {
    const std::uint16_t s = word(k, 2);
    d.maxRaw = std::max(d.maxRaw, s);
    d.minRaw = std::min(d.minRaw, s);
  }
  // With no points the scan start would remain, so the minimum becomes 0 instead.
  if (d.points == 0) d.minRaw = 0;
  d.ref = ShrinkReference(d.points > 0 ? word(0, 2) : 0, o.shiftVisible, o.shiftText);

  const bool sht21 = d.header.Sht21();
  const auto n = static_cast<std::size_t>(d.points);
  d.temperature.resize(n);
  d.humidity.resize(n);
  d.shrink.resize(n);
  // The extra vectors are sized only for present channels, and DataColumnCount exposes columns 5
  // and 6 only for 4 or 5 channels.
  if (d.channels >= 4) d.extra1.resize(n);
  if (d.channels >= 5) d.extra2.resize(n);
  for (int k = 0; k < d.points; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const std::uint16_t raw[2] = {word(k, 0), word(k, 1)};
    ConvertSht(raw, d.temperature[i], d.humidity[i], sht21);
    const std::uint16_t s = word(k, 2);
    d.shrink[i] = o.percent ? ShrinkPercent(s, o.base, d.ref) : ShrinkMm(s, d.ref);
    if (d.channels >= 4) {
      const auto e = static_cast<std::int16_t>(word(k, 3));
      // The word is signed with 8 fractional bits: 6400 / 256 = 25 degrees.
      d.extra1[i] = o.rawExtra1 ? static_cast<float>(e) : static_cast<float>(e / 256.0);
    }
    if (d.channels >= 5) d.extra2[i] = static_cast<float>(static_cast<std::int16_t>(word(k, 4)) / 256.0);
  }
  return true;
}

namespace {

// A table column holds one value row after row (a temperature for minutes
// on end) and the report asks for every cell, so each column keeps the text
// of the last value it formatted. Formats of plain zeros depend on the
// decimal separator alone, which is part of the key.
AnsiString ColumnNumber(int col, const char* format, long double value) {
  struct Last {
    const char* format = nullptr;
    long double value = 0;
    char separator = 0;
    AnsiString text;
  };
  thread_local std::array<Last, 8> last;
  // Each of columns 0 to 7 owns its own slot.
  Last& l = last[static_cast<std::size_t>(col) % last.size()];
  const char separator = rtl::CurrentFormatSettings().DecimalSeparator;
  // The format is compared by pointer, which suits the literals passed in. == treats -0 and +0 as
  // equal, so their signs are compared separately to keep them from sharing a text.
  if (l.format == format && l.separator == separator && l.value == value &&
      std::signbit(l.value) == std::signbit(value))
    return l.text;
  l.text = rtl::FormatFloat(format, value);
  l.format = format;
  l.value = value;
  l.separator = separator;
  return l.text;
}

}  // namespace

// Row k + 1 shows point k.
AnsiString DataCellText(const TProcessData& d, int col, int row) {
  if (col < 0 || col >= DataColumnCount(d.channels)) return "";
  if (row == 0) return DataColumnCaption(col);
  const int k = row - 1;
  if (k < 0 || k >= d.points) return "";
  const auto i = static_cast<std::size_t>(k);
  switch (col) {
    // A relative axis has no date to show.
    case 0: return d.relative ? AnsiString() : rtl::FormatDateTime("dd.mm.yy", d.X(k));
    case 1:
      return d.relative ? ElapsedTimeText(d.X(k), TElapsedFormat::HoursMinutes) : rtl::FormatDateTime("hh:nn", d.X(k));
    case 2: return ColumnNumber(col, "0.0", d.temperature[i]);
    case 3: return ColumnNumber(col, "0.0", d.humidity[i]);
    case 4: return ColumnNumber(col, d.percent ? "0.0" : "0.000", d.shrink[i]);
    case 5: return ColumnNumber(col, "0.0", d.extra1[i]);
    case 6: return ColumnNumber(col, "0.0", d.extra2[i]);
  }
  return "";
}

TAxisWindow ZoomActionRange(TShrinkZoom zoom, double m) {
  switch (zoom) {
    case TShrinkZoom::mm5: return {-4, 1};
    case TShrinkZoom::mm10: return {-9, 1};
    case TShrinkZoom::mm20: return {-18, 2};
    case TShrinkZoom::Auto: break;
  }
  // In Auto mode the smallest value picks the range: for example, -6 falls in {-9, 1}.
  if (m >= -4) return {-4, 1};
  if (m >= -9) return {-9, 1};
  return {-18, 2};
}

double ResetRightAxisMaxValue(TShrinkZoom zoom, double d) {
  switch (zoom) {
    case TShrinkZoom::mm5: return 4;
    case TShrinkZoom::mm10: return 8;
    case TShrinkZoom::mm20: return 18;
    case TShrinkZoom::Auto: break;
  }
  // For example, a span of 7 gives 8, while the minimum below gives -1; a span of 10 gives 18 and
  // -2.
  return d > 10 ? 18 : d > 5 ? 8 : 4;
}

double ResetRightAxisMinValue(TShrinkZoom zoom, double d) {
  switch (zoom) {
    case TShrinkZoom::mm5:
    case TShrinkZoom::mm10: return -1;
    case TShrinkZoom::mm20: return -2;
    case TShrinkZoom::Auto: break;
  }
  return d > 9 ? -2 : -1;
}

// Left of the time span the left axis is split at its middle. Inside the span, only a point below
// the left axis minimum grabs the time start or end, by which half it lies in. Right of the span,
// the right axis halves decide.
TDragZone DragZoneAt(double xv, double yLeft, double yRight, TAxisRange time, TAxisRange left, TAxisRange right) {
  if (xv < time.min) {  // left of the plot: the left axis
    if (yLeft > left.max) return TDragZone::None;
    if (yLeft > left.Middle()) return TDragZone::LeftMax;
    if (yLeft > left.min) return TDragZone::LeftMin;
    return TDragZone::None;
  }
  if (xv <= time.max) {
    if (yLeft >= left.min) return TDragZone::None;  // inside the plot
    return xv < time.Middle() ? TDragZone::TimeStart : TDragZone::TimeEnd;
  }
  return yRight <= right.Middle() ? TDragZone::RightMin : TDragZone::RightMax;
}

// The spacing of the first two xs is assumed throughout, and the index comes from a single
// division. For example, xs 0, 1, 2 with ys 10, 20, 40 at x = 1.5 give i = 1 and 20 + 0.5 × 20 =
// 30.
bool InterpolateAt(const std::vector<double>& xs, const std::vector<double>& ys, double x, double& value) {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0 || x < xs.front() || x > xs[n - 1]) return false;
  if (n == 1) {
    value = ys[0];
    return true;
  }
  const double step = xs[1] - xs[0];
  if (!(step > 0)) return false;
  std::size_t i = static_cast<std::size_t>(std::max(0.0, std::trunc((x - xs[0]) / step)));
  if (i >= n - 1) {
    value = ys[n - 1];
    return true;
  }
  value = ys[i] + (x - xs[i]) * (ys[i + 1] - ys[i]) / step;
  return true;
}

AnsiString ElapsedTimeText(double x, TElapsedFormat format) {
  const auto two = [](long long v) { return (v < 10 ? AnsiString("0") : AnsiString()) + rtl::IntToStr(v); };
  // Rounded to the millisecond, then minutes and seconds are cut, not
  // rounded, as a time of day's "hh:nn" and "hh:mm:ss" cut them.
  const long long ms = std::max(0LL, std::llround((x - kRelativeTimeOrigin) * 86400000.0));
  // For example, 25.5 hours past the origin give 91800000 ms, which reads "25:30".
  const AnsiString hoursMinutes = two(ms / 3600000) + ":" + two(ms / 60000 % 60);
  if (format == TElapsedFormat::HoursMinutesSeconds) return hoursMinutes + ":" + two(ms / 1000 % 60);
  return hoursMinutes;
}

AnsiString ReadoutTimeText(double x, bool relative) {
  if (relative) return AnsiString("Время: "_cp) + ElapsedTimeText(x, TElapsedFormat::HoursMinutesSeconds);
  return AnsiString("Дата, время: "_cp) + rtl::FormatDateTime("d.m.yyyy", x) + ", " +
         rtl::FormatDateTime("hh:mm:ss", x);
}

AnsiString ReadoutValuesText(const std::vector<double>& v, bool percent) {
  // Temperature, humidity and shrinkage are required; each later value is an extra temperature.
  if (v.size() < 3) return "";
  AnsiString s = rtl::FormatFloat("0.0", v[0]) + "°C, "_cp + rtl::FormatFloat("0.0", v[1]) + "%, ";
  s += percent ? rtl::FormatFloat("0.0", v[2]) + " %" : rtl::FormatFloat("0.000", v[2]) + " мм"_cp;
  for (std::size_t i = 3; i < v.size(); ++i) s += ", " + rtl::FormatFloat("0.0", v[i]) + " °C"_cp;
  return s;
}

}  // namespace app
