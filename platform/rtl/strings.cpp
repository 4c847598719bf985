/*
 * Converts text between 8-bit code pages, UTF-16 and UTF-8, with UTF-16 as the hub: AnsiToUtf8,
 * Utf8ToAnsi and the 1251/866 converters each pass through a WideString. Pages 1251 and 866 use
 * 128-entry tables for bytes 0x80-0xFF and, on the way back from UTF-16, a 64 KiB reverse table
 * built on first use. Page 1252 uses a 32-entry table for 0x80-0x9F, and the symbol page maps
 * bytes onto U+F020-U+F0FF. Other pages go to detail::ConvertToWide and ConvertFromWide; UTF-8 is
 * encoded and decoded here.
 */
#include "platform/rtl/strings.h"

#include "platform/rtl/codepage_converters.h"

namespace rtl {
namespace {

// Any page other than 866 gets the 1251 table, so callers check HasTable first.
const char16_t (&TableFor(unsigned codePage))[128] {
  return codePage == CP_866 ? detail::kCp866High : detail::kCp1251High;
}

// A 64 KiB reverse table per code page, built once.
struct ReverseTable {
  unsigned char byte[0x10000];
  // Filled in three passes so that later ones win: every unit defaults to '?', ASCII maps to
  // itself, then each table entry maps back to its byte.
  explicit ReverseTable(const char16_t (&high)[128]) {
    for (auto& b : byte) b = '?';
    for (int i = 0; i < 0x80; ++i) byte[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 128; ++i) byte[high[i]] = static_cast<unsigned char>(0x80 + i);
  }
};

// Function-local statics, so each table is built on its first use.
const ReverseTable& ReverseFor(unsigned codePage) {
  static const ReverseTable t1251(detail::kCp1251High);
  static const ReverseTable t866(detail::kCp866High);
  return codePage == CP_866 ? t866 : t1251;
}

bool HasTable(unsigned codePage) { return codePage == CP_1251 || codePage == CP_866; }

WideString SymbolToWide(std::string_view s) {
  WideString out;
  out.reserve(s.size());
  // Control bytes below 0x20 stay as they are; all others move into the private-use range, so byte
  // 0x41 becomes U+F041.
  for (unsigned char c : s) out.push_back(c < 0x20 ? c : static_cast<char16_t>(0xF000 + c));
  return out;
}

AnsiString WideToSymbol(std::u16string_view s) {
  AnsiString out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // A surrogate pair is consumed whole and, lying outside both ranges below, gives one '?'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
    if (c < 0x20) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xF020 && c <= 0xF0FF) {
      out.push_back(static_cast<char>(c - 0xF000));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

void AppendUtf16(WideString& out, char32_t cp) {
  // Above U+FFFF the value is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
  // 0xD83D and 0xDE00. Values past U+10FFFF become U+FFFD.
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else if (cp > 0x10FFFF) {
    out.push_back(0xFFFD);
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Encodes in 1 to 4 bytes by range: U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Windows-1252 is Latin-1 except 0x80-0x9F, where it places the euro sign,
// typographic quotes and a few letters; its five unassigned bytes keep their
// C1 control codes, so every byte converts and converts back.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252ToWide(unsigned char c) { return c >= 0x80 && c < 0xA0 ? k1252High[c - 0x80] : c; }

// 0x00-0x7F and 0xA0-0xFF are shared with Latin-1; only the rest needs the table search.
char WideToCp1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

WideString AnsiToWide(std::string_view s, unsigned codePage) {
  if (codePage == CP_UTF8) return Utf8ToWide(s);
  if (codePage == CP_SYMBOL) return SymbolToWide(s);
  if (codePage != CP_1252 && !HasTable(codePage)) return detail::ConvertToWide(s, codePage);
  // Single-byte pages give one UTF-16 unit per byte, so the output is sized up front.
  WideString out(s.size(), u'\0');
  char16_t* o = out.data();
  if (codePage == CP_1252) {
    for (unsigned char c : s) *o++ = Cp1252ToWide(c);
    return out;
  }
  const auto& high = TableFor(codePage);
  for (unsigned char c : s) *o++ = c < 0x80 ? c : high[c - 0x80];
  return out;
}

AnsiString WideToAnsi(std::u16string_view s, unsigned codePage) {
  if (codePage == CP_UTF8) return WideToUtf8(s);
  if (codePage == CP_SYMBOL) return WideToSymbol(s);
  if (codePage != CP_1252 && !HasTable(codePage)) return detail::ConvertFromWide(s, codePage);
  AnsiString out;
  out.reserve(s.size());
  if (codePage == CP_1252) {
    for (char16_t c : s) out.push_back(WideToCp1252(c));
    return out;
  }
  const auto& rev = ReverseFor(codePage);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // A surrogate pair stands for one character that no single-byte page has.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
    // The reverse table is indexed by the full 16-bit unit; unmapped units, lone surrogates and
    // the high half of a pair all give '?'.
    out.push_back(static_cast<char>(rev.byte[c]));
  }
  return out;
}

std::string WideToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A valid pair combines into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. A lone surrogate becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

WideString Utf8ToWide(std::string_view s) {
  WideString out;
  out.reserve(s.size());
  // DecodeUtf8 advances i itself; malformed sequences come out as U+FFFD.
  for (std::size_t i = 0; i < s.size();) AppendUtf16(out, detail::DecodeUtf8(s.data(), s.size(), i));
  return out;
}

std::string AnsiToUtf8(std::string_view s, unsigned codePage) { return WideToUtf8(AnsiToWide(s, codePage)); }
AnsiString Utf8ToAnsi(std::string_view s, unsigned codePage) { return WideToAnsi(Utf8ToWide(s), codePage); }
// Requires i < s.size().
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n;
  char32_t least;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    n = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is malformed.
  if (s.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  // least rejects overlong forms: C0 80 decodes to 0, below 0x80, so it gives 0.
  return cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : n;
}

// An empty string counts as UTF-8.
bool IsUtf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0, n; i < s.size(); i += n)
    if ((n = Utf8SequenceAt(s, i, cp)) == 0) return false;
  return true;
}

// Characters the target page lacks become '?'.
AnsiString Cp1251ToCp866(std::string_view s) { return WideToAnsi(AnsiToWide(s, CP_1251), CP_866); }
AnsiString Cp866ToCp1251(std::string_view s) { return WideToAnsi(AnsiToWide(s, CP_866), CP_1251); }

}  // namespace rtl
