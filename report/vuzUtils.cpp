/*
 * Shared helpers of the report engine: rectangle records and overlap tests; number texts read with
 * either decimal separator and written in fixed forms; a quote-aware scanner for bracketed
 * expressions; hex conversion between texts and streams; page-range and separated-list parsing;
 * and component lookup by plain or dotted names. Global components are reached through a finder
 * and a lister held in function-local statics, which the GUI layer installs. Until they are set,
 * dotted names find nothing and listing covers only a report's own components.
 */
#include "report/vuzUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/variant.h"
#include "report/vuzGlobalComponent.h"

namespace report {

// --- records and areas -------------------------------------------------------

TfrxRect vuzRect(long double left, long double top, long double right, long double bottom) {
  return {left, top, right, bottom};
}

TfrxPoint vuzPoint(long double x, long double y) { return {x, y}; }

// Overlap on one axis with a 0.0001 tolerance, so areas that only touch do not count. For example,
// X 0..10 against a.X 10..20 fails a.X < 9.9999, giving false.
bool TfrxRectArea::InterceptsX(const TfrxRectArea& a) const { return a.X < X1 - 0.0001L && a.X1 > X + 0.0001L; }
bool TfrxRectArea::InterceptsY(const TfrxRectArea& a) const { return a.Y < Y1 - 0.0001L && a.Y1 > Y + 0.0001L; }

std::unique_ptr<TfrxRectArea> TfrxRectArea::InterceptX(const TfrxRectArea& a) const {
  if (!InterceptsX(a)) return nullptr;
  return std::make_unique<TfrxRectArea>(Max(X, a.X), 0, Min(X1, a.X1), 0);
}

std::unique_ptr<TfrxRectArea> TfrxRectArea::InterceptY(const TfrxRectArea& a) const {
  if (!InterceptsY(a)) return nullptr;
  return std::make_unique<TfrxRectArea>(0, Max(Y, a.Y), 0, Min(Y1, a.Y1));
}

long double Max(long double a, long double b) { return a >= b ? a : b; }
long double Min(long double a, long double b) { return a > b ? b : a; }

// --- numbers -------------------------------------------------------------------

long double vuzStrToFloat(const AnsiString& text) {
  // Stored sizes ("18,89765") are plain decimals with either separator: read
  // straight, they give what the general conversion gives, without its copies.
  if (text.size() <= 24) {
    char c[24];
    // The size is at most 24 here, so the copy fits the buffer; commas become dots before the
    // plain-decimal parse, e.g. "18,89765" is read as 18.89765.
    for (std::size_t i = 0; i < text.size(); ++i) c[i] = text[i] == ',' ? '.' : text[i];
    long double value = 0;
    // Whatever the plain parse rejects falls back to the general conversion, which also raises the
    // error for a text that is no number.
    if (rtl::TryStrToPlainDecimal(std::string_view(c, text.size()), value)) return value;
  }
  return detail::vuzStrToFloatByConversion(text);
}

long double detail::vuzStrToFloatByConversion(const AnsiString& text) {
  // Both separators become the locale's separator and blanks are dropped before StrToFloat. For
  // example, with a ',' locale, "1 234.5" becomes "1234,5".
  const char sep = rtl::CurrentFormatSettings().DecimalSeparator;
  AnsiString s;
  for (char c : text) {
    if (c == ' ') continue;
    s.push_back(c == ',' || c == '.' ? sep : c);
  }
  return rtl::StrToFloat(s);
}

// A text is valid exactly when vuzStrToFloat returns; any exception counts as invalid.
bool vuzIsValidFloat(const AnsiString& text) {
  try {
    vuzStrToFloat(text);
    return true;
  } catch (...) {
    return false;
  }
}

AnsiString vuzFloatToStr(long double value) {
  // Finite values with a fraction get two decimals through Format. Whole values, infinities and
  // NaN go through FloatToStr instead.
  if (std::isfinite(value) && value != std::trunc(value)) return rtl::Format("%2.2f", {rtl::Variant(value)});
  return rtl::FloatToStr(value);
}

AnsiString frFloat2Str(long double value, int digits) {
  AnsiString s;
  if (std::isfinite(value) && value == std::trunc(value)) {
    // Whole values print as integers; those beyond 64 bits through the fixed
    // format, so no value goes through an integer it does not fit.
    if (std::fabs(value) < 9.2e18L)
      s = rtl::IntToStr(static_cast<std::int64_t>(value));
    else {
      char digitsText[6000];
      // snprintf never writes past the buffer, so an overlong result is cut to fit.
      std::snprintf(digitsText, sizeof digitsText, "%.0Lf", value);
      s = digitsText;
    }
  } else {
    // Decimals are clamped to 0..18 (digits -3 gives 0, digits 40 gives 18), and the invariant
    // settings make the separator '.' whatever the locale.
    s = rtl::Format("%.*f", {rtl::Variant(std::clamp(digits, 0, 18)), rtl::Variant(value)},
                    rtl::FormatSettings::Invariant());
  }
  return s;
}

// --- texts -------------------------------------------------------------------

AnsiString vuzRemoveQuotes(const AnsiString& s) {
  // At least three characters are needed, so a bare pair of quotes, or a single quote, comes back
  // unchanged.
  if (s.size() > 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

AnsiString vuzReverseString(const AnsiString& s) { return AnsiString(s.rbegin(), s.rend()); }

AnsiString vuzUnixPath2WinPath(const AnsiString& s) {
  AnsiString out = s;
  for (auto& c : out)
    if (c == '/') c = '\\';
  return out;
}

int PosEx(const AnsiString& sub, const AnsiString& s, int offset) {
  if (sub.empty() || offset < 1) return 0;
  // offset is 1-based; for example, PosEx("b", "abc", 2) finds index 1 and answers 2. An offset
  // past the end makes find return npos, which gives 0.
  const std::size_t p = s.find(sub, static_cast<std::size_t>(offset - 1));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

namespace {

// Works in 1-based positions. j walks from i while depth counts open and close brackets outside
// quotes, and the scan stops once depth is zero or below, or at the text's end. A first character
// that is no open bracket stops it at once with depth 0.
template <class Str>
Str ScanBrackets(const Str& str, const Str& open, const Str& close, int& i, int& j) {
  using Ch = typename Str::value_type;
  j = i;
  const int len = static_cast<int>(str.size());
  // i outside 1..len, or an empty text, gives an empty result with j equal to i.
  if (str.empty() || j > len || j < 1) return {};
  auto startsAt = [&](int pos, const Str& what) {
    return !what.empty() && str.compare(static_cast<std::size_t>(pos - 1), what.size(), what) == 0;
  };
  int depth = 0;
  bool inDouble = false, inSingle = false;
  for (;;) {
    // Brackets are tested before the same character toggles a quote state.
    if (!inDouble && !inSingle) {
      if (startsAt(j, open)) {
        if (depth == 0) i = j;
        ++depth;
      } else if (startsAt(j, close)) {
        --depth;
      }
    }
    const Ch c = str[static_cast<std::size_t>(j - 1)];
    // Each quote kind toggles only outside the other, so a double quote inside single quotes does
    // not count.
    if (!inSingle && c == Ch('"')) inDouble = !inDouble;
    if (!inDouble && c == Ch('\'')) inSingle = !inSingle;
    // A close bracket first (depth below 0) ends the scan as well.
    if (depth <= 0 || j == len) break;
    ++j;
  }
  const int lo = static_cast<int>(open.size());
  if (depth > 0) {
    // Never closed: the rest of the text, j at its end. An opening bracket
    // that is the text's last character puts j one past the end, so that i
    // and j still differ and the caller moves on rather than taking the
    // bracket for no expression at all.
    if (j == i) j = len + 1;
    // The result is everything after the opening bracket, or empty when the bracket ends the text.
    return i + lo <= len ? str.substr(static_cast<std::size_t>(i - 1 + lo)) : Str();
  }
  Str result;
  // For example, "<%x%>" with "<%" and "%>" from i = 1 stops at j = 4, where "%>" begins. The
  // result starts at 2 with length 4 - 1 - 2 = 1, giving "x".
  if (j - i - lo > 0) result = str.substr(static_cast<std::size_t>(i - 1 + lo), static_cast<std::size_t>(j - i - lo));
  // Moves j to the last character of the close bracket: 4 + 2 - 1 = 5 in the example above.
  if (i != j) j += static_cast<int>(close.size()) - 1;
  return result;
}

}  // namespace

AnsiString vuzGetBrackedVariable(const AnsiString& str, const AnsiString& openBracket, const AnsiString& closeBracket,
                                 int& i, int& j) {
  // Windows-1251 has no double-byte characters, so no lead bytes to step over.
  return ScanBrackets(str, openBracket, closeBracket, i, j);
}

WideString vuzGetBrackedVariableW(const WideString& str, const WideString& openBracket, const WideString& closeBracket,
                                  int& i, int& j) {
  return ScanBrackets(str, openBracket, closeBracket, i, j);
}

// --- messages ------------------------------------------------------------------

void vuzCommonErrorHandler(TfrxSilentMode mode, const AnsiString& text) {
  switch (mode) {
    case simMessageBoxes: vuzErrorMsg(text); break;
    case simSilent: break;
    case simReThrow: throw rtl::Exception(text);
  }
}

rtl::AnsiString vuzStreamToString(rtl::TStream& stream) {
  // Each byte becomes two upper-case hex digits, high nibble first.
  static const char kHex[] = "0123456789ABCDEF";
  stream.SetPosition(0);
  const std::string bytes = stream.ReadRest();
  rtl::AnsiString out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // a character that is not a hex digit counts as 0
}
}  // namespace

void vuzStringToStream(const rtl::AnsiString& text, rtl::TStream& stream) {
  // The length is halved rounding down, so an odd trailing digit is ignored; for example, "ABC"
  // writes one byte from "AB".
  std::string bytes(text.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
  // Bytes beyond what is written stay: a caller that wants only the decoded
  // bytes cuts the stream at the position this leaves.
  stream.SetPosition(0);
  stream.WriteString(bytes);
}

// --- files -------------------------------------------------------------------

AnsiString GetAppFileName() { return rtl::ParamStr(0); }

AnsiString GetAppPath() { return rtl::ExtractFilePath(GetAppFileName()); }

// --- lists -----------------------------------------------------------------------

namespace {

// StrToInt raises on a text that is no number, e.g. an empty piece from ",,".
int PageNumber(const AnsiString& digits) { return rtl::StrToInt(digits); }

}  // namespace

bool vuzPageNumbersReadable(const AnsiString& pages) {
  AnsiString s;
  for (char c : pages)
    if (c != ' ') s.push_back(c);
  if (s.empty()) return true;
  // The 1 only completes the form for checking; its value does not matter.
  if (s.back() == '-') s += '1';  // runs to the last page
  auto number = [](std::string_view digits) {
    // At most 10 digits keeps n within long long before the int-range test, so "2147483648" is
    // rejected.
    if (digits.empty() || digits.size() > 10) return false;
    long long n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    return n <= 2147483647LL;
  };
  std::string_view rest = s;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    const std::size_t dash = part.find('-');
    // An empty part, as in ",," or "-5", fails; so does "1-2-3", because "2-3" holds a non-digit.
    if (!number(part.substr(0, dash))) return false;
    if (dash != std::string_view::npos && !number(part.substr(dash + 1))) return false;
    if (comma == std::string_view::npos) return true;
    rest.remove_prefix(comma + 1);
  }
}

void vuzParsePageNumbers(const AnsiString& pages, rtl::TStrings& list, int total) {
  list.Clear();
  AnsiString s;
  for (char c : pages)
    if (c != ' ') s.push_back(c);
  if (s.empty()) return;
  // With total 0, "5-" becomes "5-0" and adds no page.
  if (s.back() == '-') s += std::to_string(total);
  // The added comma lets the final number be flushed by the same branch as the others.
  s += ',';
  bool range = false;
  int rangeStart = 0;
  std::size_t numberStart = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ',') {
      // Each comma ends a number, either a single page or the end of the range begun at the last
      // dash.
      const int n = PageNumber(s.substr(numberStart, i - numberStart));
      if (!range) {
        list.Add(std::to_string(n));
      } else {
        // One entry per page: a range is bounded by the page count when it is
        // known, so "1-999999999" cannot exhaust memory.
        long long last = n;
        if (total > 0) last = std::min<long long>(last, total);
        // For example, "3-10" with total 5 adds 3, 4 and 5, while a reversed range such as "9-2"
        // adds nothing.
        last = std::min<long long>(last, static_cast<long long>(rangeStart) + kMaxPageRange - 1);
        for (long long k = rangeStart; k <= last; ++k) list.Add(std::to_string(k));
      }
      range = false;
      numberStart = i + 1;
    } else if (s[i] == '-') {
      rangeStart = PageNumber(s.substr(numberStart, i - numberStart));
      range = true;
      numberStart = i + 1;
    }
  }
}

// Two separators in a row add an empty piece; an empty text leaves the list empty.
void vuzSetCommaText(const AnsiString& text, rtl::TStrings& list, char separator) {
  list.Clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(separator, i);
    if (end == std::string::npos) end = text.size();
    list.Add(text.substr(i, end - i));
    i = end + 1;
  }
}

// --- components ----------------------------------------------------------------

namespace {
TGlobalComponentFinder& GlobalFinder() {
  static TGlobalComponentFinder finder;
  return finder;
}

rtl::TComponent* FindGlobal(const AnsiString& name) {
  auto& finder = GlobalFinder();
  // An unset finder gives nullptr, so no name resolves to a global component.
  return finder ? finder(name) : nullptr;
}

TGlobalComponentLister& GlobalLister() {
  static TGlobalComponentLister lister;
  return lister;
}

// The report class is recognised by its class name.
bool IsReport(const rtl::TComponent* c) { return c && c->ClassType().InheritsFrom("TfrxReport"); }

// A component counts as global only when the finder maps its name back to this very component.
bool IsGlobal(rtl::TComponent* c) { return c && !c->Name().empty() && FindGlobal(c->Name()) == c; }
}  // namespace

void vuzSetGlobalComponentFinder(TGlobalComponentFinder finder) { GlobalFinder() = std::move(finder); }
rtl::TComponent* vuzFindGlobalComponent(const AnsiString& name) { return FindGlobal(name); }
void vuzSetGlobalComponentLister(TGlobalComponentLister lister) { GlobalLister() = std::move(lister); }

AnsiString vuzGetFullName(rtl::TComponent* owner, rtl::TComponent* component) {
  if (!component) return AnsiString();
  rtl::TComponent* o = component->Owner();
  // The bare name is used when there is no owner, when the owner is the asker, or when the asker
  // is a report owned by the same owner.
  if (!o || o == owner || (IsReport(owner) && owner->Owner() == o)) return component->Name();
  if (IsGlobal(o)) return o->Name() + "." + component->Name();
  if (IsGlobal(o->Owner())) return o->Owner()->Name() + "." + o->Name() + "." + component->Name();
  return AnsiString();
}

void vuzGetComponents(rtl::TComponent* owner, const rtl::TClassInfo& cls, rtl::TStrings& list, rtl::TComponent* skip) {
  list.Clear();
  auto scan = [&](rtl::TComponent* holder) {
    for (int i = 0; i < holder->ComponentCount(); ++i) {
      rtl::TComponent* c = holder->Components(i);
      // The full name may be empty for a component that is not reachable by name from the owner.
      if (c != skip && c->ClassType().InheritsFrom(cls)) list.AddObject(vuzGetFullName(owner, c), c);
    }
  };
  // For an owner that is no report, only the global components are scanned.
  if (IsReport(owner)) scan(owner);
  if (auto& lister = GlobalLister())
    for (rtl::TComponent* global : lister()) scan(global);
}

rtl::TComponent* vuzFindComponent(rtl::TComponent* owner, const AnsiString& name) {
  try {
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
      rtl::TComponent* global = FindGlobal(name.substr(0, dot));
      if (!global) return nullptr;
      // At most 255 characters after the first dot are kept.
      const AnsiString rest = name.substr(dot + 1, 255);
      const std::size_t dot2 = rest.find('.');
      if (dot2 == std::string::npos) return global->FindComponent(rest);
      rtl::TComponent* middle = global->FindComponent(rest.substr(0, dot2));
      return middle ? middle->FindComponent(rest.substr(dot2 + 1)) : nullptr;
    }
    if (!owner) return nullptr;
    rtl::TComponent* found = owner->FindComponent(name);
    // A report also searches its own owner's components.
    if (!found && IsReport(owner) && owner->Owner()) found = owner->Owner()->FindComponent(name);
    return found;
  } catch (const std::exception&) {
    throw EClassNotFound("Missing " + name);
  }
}

}  // namespace report
