// Calendar arithmetic, the clock, FormatDateTime and the date and time parsers.
#include "platform/rtl/datetime.h"

#include <time.h>

#include <charconv>
#include <chrono>
#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace rtl {

namespace {

// Day 0 of the TDateTime scale is 30 December 1899: TryEncodeDate(1899, 12, 30) counts 1898*365 +
// 474 - 18 + 4 + 334 + 30 = 693594 days, and subtracting this constant leaves 0.
constexpr int64_t kDateDelta = 693594;  // days from 1 January 0001 to 30 December 1899, plus one
constexpr int64_t kMsPerDay = 86400000;

// Days in the year before the first of each month, indexed [IsLeapYear(year)][month]; column 0 is
// unused so months index from 1, and the second row adds 29 February from March on.
constexpr int kDaysBefore[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Day number (1 = 1 January 0001) and milliseconds of the day; the
// milliseconds are rounded and may carry into the next day.
void Split(TDateTime value, int64_t& day, int64_t& ms) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also takes
  // this branch; day 0 then decodes as an invalid date.
  if (!(std::fabs(value) < 1e9)) {  // NaN, infinities and far outside the calendar
    day = ms = 0;
    return;
  }
  // Truncation goes toward zero and the time comes from the fraction's magnitude, so -1.25 is day
  // -1 (29 December 1899) at 06:00.
  double whole = std::trunc(value);
  day = static_cast<int64_t>(whole) + kDateDelta;
  ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  // A fraction within half a millisecond of 1 rounds to a full day; it becomes midnight of the
  // next day number so the time never reads 24:00.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
  }
}

bool DecodeDay(int64_t day, int& year, int& month, int& dayOfMonth) {
  // 3652059 = 9999*365 + 2499 - 99 + 24, the day number of 31 December 9999, so only years 1 to
  // 9999 decode.
  if (day <= 0 || day > 3652059) {
    year = month = dayOfMonth = 0;
    return false;
  }
  // Peels off 400-year cycles (146097 days), then centuries (36524), four-year groups (1461) and
  // years (365), leaving d as the zero-based day of the year.
  int64_t t = day - 1;
  int y = 1;
  y += static_cast<int>(t / 146097) * 400;
  t %= 146097;
  int64_t i = t / 36524, d = t % 36524;
  // The quotient is 4 only on the last day of a 400-year cycle, its extra leap day; folding it
  // back into the fourth century keeps y right, so day 146097 ends as 31 December 400, not in year
  // 401.
  if (i == 4) {
    --i;
    d += 36524;
  }
  y += static_cast<int>(i) * 100;
  i = d / 1461;
  d %= 1461;
  y += static_cast<int>(i) * 4;
  i = d / 365;
  d %= 365;
  if (i == 4) {
    --i;
    d += 365;
  }
  y += static_cast<int>(i);
  const int* table = kDaysBefore[IsLeapYear(y)];
  // Walks back from December to the last month starting on or before d; the day of month is the
  // remainder plus one.
  int m = 12;
  while (m > 1 && d < table[m]) --m;
  year = y;
  month = m;
  dayOfMonth = static_cast<int>(d - table[m]) + 1;
  return true;
}

TDateTime SystemNow() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return LocalDateTimeFromUnix(ms / 1000, static_cast<int>(ms % 1000));
}

// Null means the system clock; SetNowSource replaces it and Now reads it without any locking.
NowSource gNowSource = nullptr;

}  // namespace

// Gregorian rule for every year, also before its adoption: 1900 is not leap, 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // TryEncodeDate checks the month before calling here, so it never reaches this throw.
  if (month < 1 || month > 12) throw EConvertError("Недопустимые значения для даты"_cp);
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  int64_t y = year - 1;
  // Day number with 1 January 0001 as 1, the numbering DecodeDay reverses; e.g. 1 January 1970
  // ends as 25569.
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBefore[IsLeapYear(year)][month] + day;
  result = static_cast<TDateTime>(days - kDateDelta);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  // The millisecond count peaks at 86399999 and fits an int; dividing by a day's milliseconds
  // gives the fraction, e.g. 12:00 is 0.5.
  result = static_cast<TDateTime>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
           static_cast<TDateTime>(kMsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Недопустимые значения для даты"_cp);
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, millisecond, r)) throw EConvertError("Недопустимые значения для времени"_cp);
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  TDateTime date = EncodeDate(year, month, day);
  TDateTime time = EncodeTime(hour, minute, second, millisecond);
  // Before 30 December 1899 the time still counts forward from midnight.
  return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t d, ms;
  Split(value, d, ms);
  // Values outside the calendar, NaN included, leave all three fields 0.
  DecodeDay(d, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  int64_t d, ms;
  Split(value, d, ms);
  // Example: 0.75 gives 64800000 ms, so 18:00:00.000; the date part is ignored.
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, millisecond);
}

int DayOfWeek(TDateTime value) {
  int64_t d, ms;
  Split(value, d, ms);
  // Day 1 (1 January 0001) was a Monday and gives 2, so results run from 1 for Sunday to 7 for
  // Saturday; 30 December 1899, day 693594, gives 7. The correction keeps the remainder of a
  // negative day number non-negative.
  int64_t r = d % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  // Months counted from year 0, so the split also crosses years: 31 January 2024 plus one is total
  // 2024*12 + 1, February 2024, with the day clamped to 29.
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
  // Division truncates toward zero, so a negative total leaves a non-positive month; this shifts
  // it into 1..12 with one year less.
  if (nm <= 0) {
    nm += 12;
    --ny;
  }
  int nd = std::min(d, DaysInMonth(ny, nm));
  TDateTime date = EncodeDate(ny, nm, nd);
  // The source value's time is kept, joined with the same sign rule as EncodeDateTime.
  double time = std::fabs(value - std::trunc(value));
  return date >= 0 ? date + time : date - time;
}

TDateTime Now() { return gNowSource ? gNowSource() : SystemNow(); }

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime n = Now();
  return std::fabs(n - std::trunc(n));
}

NowSource SetNowSource(NowSource source) {
  NowSource old = gNowSource;
  gNowSource = source;
  return old;
}

// 1 January 1970 in days since 30 December 1899.
constexpr double kUnixEpoch = 25569;

TDateTime LocalDateTimeFromUnix(std::int64_t seconds, int millisecond) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  // Without a local conversion the result counts the seconds from the epoch with no local offset,
  // and the milliseconds are not added.
  if (!localtime_r(&t, &local)) return kUnixEpoch + static_cast<double>(seconds) / 86400.0;
  // Days of the civil date by arithmetic (proleptic Gregorian), so that no
  // file time, however odd its year, raises.
  long long y = local.tm_year + 1900LL, m = local.tm_mon + 1, d = local.tm_mday;
  // Counts years from March so that 29 February ends the year; era is a floor division by 400 even
  // for negative years, keeping yoe in 0..399.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // Day of the year from 1 March: March gives (0*153 + 2)/5 = 0, January gives (10*153 + 2)/5 =
  // 306.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is this count for 1 January 1970: y = 1969, era 4, yoe 369, doy 306, doe 135080, and
  // 4*146097 + 135080 = 719468, so the epoch yields 0.
  const long long daysSince1970 = era * 146097 + doe - 719468;
  // A leap second (tm_sec 60) counts as 59 so the time stays inside its minute.
  const long long ms = (local.tm_hour * 3600LL + local.tm_min * 60LL + std::min(local.tm_sec, 59)) * 1000 + millisecond;
  return kUnixEpoch + static_cast<double>(daysSince1970) + static_cast<double>(ms) / 86400000.0;
}

// ---- FormatDateTime ------------------------------------------------------------

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsNoCase(std::string_view s, std::size_t i, std::string_view what) {
  // Requires i <= s.size(); comparing by subtraction keeps i + what.size() from overflowing.
  if (s.size() - i < what.size()) return false;
  for (std::size_t k = 0; k < what.size(); ++k)
    if (Upper(s[i + k]) != Upper(what[k])) return false;
  return true;
}

// Appends IntToStr(value), led by zeros up to `width` characters: a table
// formats two dates a row, so no string is made for each part.
void AppendPadded(AnsiString& out, int value, int width = 0) {
  // Room for any int's decimal form; value 7 with width 2 appends "07", and width 0 appends no
  // zeros.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, end);
}

class DateTimeWriter {
 public:
  // Decodes once for every format letter; an invalid value leaves the date fields 0 and validDate_
  // false, while the time fields still come from Split.
  DateTimeWriter(TDateTime value, const FormatSettings& fs) : fs_(fs) {
    int64_t d, ms;
    Split(value, d, ms);
    validDate_ = DecodeDay(d, year_, month_, day_);
    // Same weekday as DayOfWeek minus one, to index the day-name arrays.
    dayOfWeek_ = static_cast<int>(((d % 7) + 7) % 7);  // 0 is Sunday
    hour_ = static_cast<int>(ms / 3600000);
    minute_ = static_cast<int>(ms / 60000 % 60);
    second_ = static_cast<int>(ms / 1000 % 60);
    msec_ = static_cast<int>(ms % 1000);
  }

  void Write(std::string_view f, AnsiString& out, int depth = 0) {
    if (depth > 2) return;  // a format naming itself through c, t or ddddd
    // The last letter code written, so an "m" run after an "h" run, with only separators between
    // as in "hh:mm", is read as minutes.
    char last = 0;
    for (std::size_t i = 0; i < f.size();) {
      char c = f[i];
      char u = Upper(c);
      std::size_t count = 1;
      // Extends count over following letters equal to this one, case ignored, so "yyYY" is one run
      // of four.
      auto countRun = [&] {
        while (i + count < f.size() && Upper(f[i + count]) == u) ++count;
      };
      switch (u) {
        case 'Y':
          countRun();
          // One or two letters give the year modulo 100, e.g. 2024 as "24"; three or more pad it
          // to four digits.
          count <= 2 ? AppendPadded(out, year_ % 100, 2) : AppendPadded(out, year_, 4);
          break;
        case 'M':
          countRun();
          if (last == 'H' && count <= 2) {
            AppendPadded(out, minute_, count == 1 ? 0 : 2);
          } else if (count == 1) {
            AppendPadded(out, month_);
          } else if (count == 2) {
            AppendPadded(out, month_, 2);
          } else if (validDate_) {
            out += count == 3 ? fs_.ShortMonthNames[month_ - 1] : fs_.LongMonthNames[month_ - 1];
          }
          break;
        case 'D':
          countRun();
          switch (count) {
            case 1: AppendPadded(out, day_); break;
            case 2: AppendPadded(out, day_, 2); break;
            case 3: out += fs_.ShortDayNames[dayOfWeek_]; break;
            case 4: out += fs_.LongDayNames[dayOfWeek_]; break;
            // Five letters expand to the short date format and six or more to the long one, one
            // level deeper.
            case 5: Write(fs_.ShortDateFormat, out, depth + 1); break;
            default: Write(fs_.LongDateFormat, out, depth + 1); break;
          }
          break;
        case 'H': {
          countRun();
          int h = hour_;
          // With an AM/PM marker later in the format, 0 becomes 12 and 13..23 become 1..11.
          if (TwelveHour(f, i + count)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          AppendPadded(out, h, count == 1 ? 0 : 2);
          break;
        }
        case 'N':
          countRun();
          AppendPadded(out, minute_, count == 1 ? 0 : 2);
          break;
        case 'S':
          countRun();
          AppendPadded(out, second_, count == 1 ? 0 : 2);
          break;
        case 'Z':
          countRun();
          AppendPadded(out, msec_, count == 1 ? 0 : 3);
          break;
        case 'T':
          countRun();
          // "t" expands to the short time format, "tt" or longer to the long one.
          Write(count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, out, depth + 1);
          break;
        case 'C':
          Write(fs_.ShortDateFormat, out, depth + 1);
          // Midnight omits the time; milliseconds alone do not count.
          if (hour_ != 0 || minute_ != 0 || second_ != 0) {
            out += ' ';
            Write(fs_.LongTimeFormat, out, depth + 1);
          }
          break;
        case 'A':
          // Only the case of the first letter picks the output case, so "am/PM" writes lower case;
          // "ampm" writes the settings' strings as they are; any other a is copied.
          if (StartsNoCase(f, i, "am/pm")) {
            bool lower = f[i] == 'a';
            out += hour_ >= 12 ? (lower ? "pm" : "PM") : (lower ? "am" : "AM");
            count = 5;
          } else if (StartsNoCase(f, i, "a/p")) {
            bool lower = f[i] == 'a';
            out += hour_ >= 12 ? (lower ? 'p' : 'P') : (lower ? 'a' : 'A');
            count = 3;
          } else if (StartsNoCase(f, i, "ampm")) {
            out += hour_ >= 12 ? fs_.TimePMString : fs_.TimeAMString;
            count = 4;
          } else {
            out += c;
          }
          break;
        case '/': out += fs_.DateSeparator; break;
        case ':': out += fs_.TimeSeparator; break;
        case '"':
        case '\'': {
          // Quoted text is copied unchanged and an unclosed quote runs to the end. Example: in
          // "'ab'x" at 0, close is 3 and count 4, so scanning resumes at x.
          std::size_t close = f.find(c, i + 1);
          if (close == std::string_view::npos) close = f.size();
          out.append(f.substr(i + 1, close - i - 1));
          count = close - i + (close < f.size() ? 1 : 0);
          break;
        }
        default: out += c; break;
      }
      // Only letters update last, so separators and quoted text between h and m keep the minute
      // reading.
      if (u >= 'A' && u <= 'Z') last = u;
      i += count;
    }
  }

 private:
  // Whether an AM/PM marker follows in the format, which makes hours 12-hour.
  static bool TwelveHour(std::string_view f, std::size_t from) {
    // Quoted text is skipped, and a marker anywhere further on counts, however far past the hour.
    char quote = 0;
    for (std::size_t i = from; i < f.size(); ++i) {
      char c = f[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (StartsNoCase(f, i, "am/pm") || StartsNoCase(f, i, "a/p") || StartsNoCase(f, i, "ampm")) {
        return true;
      }
    }
    return false;
  }

  // Held by reference: the settings must outlive the writer, which FormatDateTime keeps to one
  // expression.
  const FormatSettings& fs_;
  bool validDate_;
  int year_ = 0, month_ = 0, day_ = 0, dayOfWeek_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
};

}  // namespace

AnsiString FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& fs) {
  AnsiString out;
  // An empty format means "c", the short date with the long time.
  DateTimeWriter(value, fs).Write(format.empty() ? std::string_view("c") : format, out);
  return out;
}

AnsiString DateToStr(TDateTime value, const FormatSettings& fs) { return FormatDateTime("ddddd", value, fs); }

AnsiString TimeToStr(TDateTime value, const FormatSettings& fs) { return FormatDateTime("tt", value, fs); }

AnsiString DateTimeToStr(TDateTime value, const FormatSettings& fs) { return FormatDateTime("c", value, fs); }

// ---- parsing -------------------------------------------------------------------

namespace {

class Scanner {
 public:
  Scanner(std::string_view s) : s_(s) {}

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  // A run of decimal digits (at most 9); its length in `digits`.
  bool Number(int& value, int& digits) {
    // Blanks are skipped before every token, so "1 / 2" parses like "1/2". At most nine digits are
    // read, keeping value within int; further digits stay for the next token.
    SkipBlanks();
    std::size_t start = pos_;
    value = 0;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 9)
      value = value * 10 + (s_[pos_++] - '0');
    digits = static_cast<int>(pos_ - start);
    return digits > 0;
  }
  bool Char(char c) {
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    SkipBlanks();
    // An empty word is refused, as it would otherwise match anywhere without consuming.
    if (w.empty() || !StartsNoCase(s_, pos_, w)) return false;
    pos_ += w.size();
    return true;
  }
  std::size_t pos_ = 0;

 private:
  std::string_view s_;
};

enum class DateOrder { DMY, MDY, YMD };

DateOrder OrderOf(const AnsiString& shortDateFormat) {
  // The first of the letters D, M or Y in the short date format decides; "yyyy-mm-dd" gives YMD,
  // and a format with none gives DMY.
  for (char c : shortDateFormat) {
    char u = Upper(c);
    if (u == 'D') return DateOrder::DMY;
    if (u == 'M') return DateOrder::MDY;
    if (u == 'Y') return DateOrder::YMD;
  }
  return DateOrder::DMY;
}

bool ScanDate(Scanner& sc, TDateTime& date, const FormatSettings& fs) {
  int n[3], digits[3];
  if (!sc.Number(n[0], digits[0]) || !sc.Char(fs.DateSeparator) || !sc.Number(n[1], digits[1])) return false;
  int count = 2;
  std::size_t save = sc.pos_;
  if (sc.Char(fs.DateSeparator)) {
    if (!sc.Number(n[2], digits[2])) return false;
    count = 3;
  } else {
    // Puts back the blanks the failed Char skipped, leaving the scanner where the second number
    // ended.
    sc.pos_ = save;
  }
  int y, m, d, yearDigits = 4;
  int currentYear, cm, cd;
  // Read through Now, so SetNowSource also fixes the default year and the two-digit window.
  DecodeDate(Now(), currentYear, cm, cd);
  DateOrder order = OrderOf(fs.ShortDateFormat);
  // Without a year the current one is used; MDY and YMD both put the month first.
  if (count == 2) {
    y = currentYear;
    if (order == DateOrder::MDY || order == DateOrder::YMD)
      m = n[0], d = n[1];
    else
      d = n[0], m = n[1];
  } else {
    switch (order) {
      case DateOrder::MDY: m = n[0], d = n[1], y = n[2], yearDigits = digits[2]; break;
      case DateOrder::YMD: y = n[0], m = n[1], d = n[2], yearDigits = digits[0]; break;
      default: d = n[0], m = n[1], y = n[2], yearDigits = digits[2]; break;
    }
    // The digit count, leading zeros included, decides: "05" is widened, "0005" is year 5.
    if (yearDigits <= 2) {
      // A two-digit year falls in the hundred years from (this year - window).
      int base = currentYear - fs.TwoDigitYearCenturyWindow;
      // Example: in 2024 with a window of 50 the base is 1974: "05" becomes 1905, below the base,
      // so 2005, and "80" becomes 1980. With a window of 0 the year falls in the current century.
      y += base / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
    }
  }
  // Range and day-of-month checks, such as 31 April, are left to TryEncodeDate.
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(Scanner& sc, TDateTime& time, const FormatSettings& fs) {
  auto scanAmPm = [&](int& ampm) {
    if (sc.Word("AM") || (!fs.TimeAMString.empty() && sc.Word(fs.TimeAMString)))
      ampm = 0;
    else if (sc.Word("PM") || (!fs.TimePMString.empty() && sc.Word(fs.TimePMString)))
      ampm = 1;
    else
      ampm = -1;
  };
  int ampm;
  // An AM/PM marker may lead the time or follow it.
  scanAmPm(ampm);
  int h, m = 0, s = 0, ms = 0, digits;
  if (!sc.Number(h, digits)) return false;
  bool hasMinutes = false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(m, digits)) return false;
    hasMinutes = true;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(s, digits)) return false;
      if (sc.Char('.') || sc.Char(fs.DecimalSeparator)) {
        if (!sc.Number(ms, digits) || digits > 3) return false;
        // Digits read as a decimal fraction of a second: "5" becomes 500 ms and "05" 50 ms; more
        // than three digits fail.
        for (; digits < 3; ++digits) ms *= 10;
      }
    }
  }
  if (ampm < 0) scanAmPm(ampm);
  // A bare number such as "5" is no time; "5 PM" is.
  if (!hasMinutes && ampm < 0) return false;
  if (ampm >= 0) {
    if (h < 1 || h > 12) return false;
    // 12 AM becomes 0, 12 PM stays 12, 1 PM becomes 13.
    h = h % 12 + (ampm == 1 ? 12 : 0);
  }
  return TryEncodeTime(h, m, s, ms, time);
}

}  // namespace

bool TryStrToDate(std::string_view s, TDateTime& value, const FormatSettings& fs) {
  Scanner sc(s);
  TDateTime d;
  // The whole string must be consumed, trailing blanks aside; value is left untouched on failure.
  if (!ScanDate(sc, d, fs) || !sc.AtEnd()) return false;
  value = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value, const FormatSettings& fs) {
  Scanner sc(s);
  TDateTime t;
  if (!ScanTime(sc, t, fs) || !sc.AtEnd()) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value, const FormatSettings& fs) {
  Scanner sc(s);
  TDateTime d, t = 0;
  if (ScanDate(sc, d, fs)) {
    // A date may be followed by a time; if that time fails the whole string fails, with no retry
    // as a time alone.
    if (!sc.AtEnd() && (!ScanTime(sc, t, fs) || !sc.AtEnd())) return false;
    value = d >= 0 ? d + t : d - t;
    return true;
  }
  // No date at the start: the string is read again from its beginning as a time.
  return TryStrToTime(s, value, fs);
}

TDateTime StrToDate(std::string_view s, const FormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDate(s, v, fs)) throw EConvertError("'" + AnsiString(s) + "' не является допустимой датой"_cp);
  return v;
}

TDateTime StrToTime(std::string_view s, const FormatSettings& fs) {
  TDateTime v;
  if (!TryStrToTime(s, v, fs)) throw EConvertError("'" + AnsiString(s) + "' не является допустимым временем"_cp);
  return v;
}

TDateTime StrToDateTime(std::string_view s, const FormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDateTime(s, v, fs))
    throw EConvertError("'" + AnsiString(s) + "' не является допустимыми датой и временем"_cp);
  return v;
}

}  // namespace rtl
