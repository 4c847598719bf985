/*
 * A list of UTF-16 lines, each paired with an object reference, plus the code-page helpers that
 * convert between them and 8-bit text. Streaming goes through two filer properties: legacy
 * "Strings" (read only) and "UTF8" (read and written). SetTextStr splits text into lines at CR, LF
 * or U+2028 and stops at NUL, while GetTextStr joins lines with CR LF. Loading picks UTF-16LE or
 * code page 1251 from a byte-order mark, and saving writes UTF-16LE. The conversions resolve a
 * charset or pseudo code page to a real page and copy ASCII-only text directly for pages 1250 to
 * 1258.
 */
#include "report/text/vuzUnicodeUtils.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/files.h"

using rtl::operator""_cp;

namespace report {

// Built once, on first call, as a creatable class derived from TPersistent, so streaming can
// construct it by name.
const rtl::TClassInfo& TWideStrings::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TWideStrings>("TWideStrings", &rtl::TPersistent::StaticClass()).Creatable().Build();
  return info;
}

// hasData goes to both properties, so an empty list writes neither. "Strings" has no writer, so it
// is only ever read, and lists are written under "UTF8".
void TWideStrings::DefineProperties(rtl::TFiler& filer) {
  const bool hasData = Count() > 0;
  filer.DefineProperty(
      "Strings",
      [this](rtl::TReader& r) {
        r.ReadListBegin();
        // Clearing first makes reading replace the list rather than append to it.
        Clear();
        while (!r.EndOfList()) {
          const rtl::TValueType t = r.NextValue();
          // An 8-bit value is decoded through GetACP, which is fixed at 1251. Any other value type
          // is read as a wide string.
          Add(t == rtl::vaString || t == rtl::vaLString ? rtl::AnsiToWide(r.ReadString(), GetACP())
                                                        : r.ReadWideString());
        }
        r.ReadListEnd();
      },
      nullptr, hasData);
  filer.DefineProperty(
      "UTF8",
      [this](rtl::TReader& r) {
        r.ReadListBegin();
        Clear();
        while (!r.EndOfList()) {
          const rtl::TValueType t = r.NextValue();
          // 8-bit values hold the UTF-8 bytes; others are decoded by the reader.
          Add(t == rtl::vaString || t == rtl::vaLString ? rtl::Utf8ToWide(r.ReadString()) : r.ReadWideString());
        }
        r.ReadListEnd();
      },
      [this](rtl::TWriter& w) {
        w.WriteListBegin();
        // Each line is written as its UTF-8 bytes, which the "UTF8" reader above turns back with
        // Utf8ToWide.
        for (const std::string& line : GetUTF8Lines()) w.WriteString(line);
        w.WriteListEnd();
      },
      hasData);
}

WideString TWideStrings::Get(int index) const {
  // An index out of range gives an empty string rather than raising, unlike Delete.
  if (index < 0 || index >= Count()) return {};
  return entries_[static_cast<std::size_t>(index)].text;
}

void TWideStrings::Insert(int index, const WideString& s) {
  if (index < 0 || index > Count()) throw rtl::Exception("Wide String Out of Bounds");
  if (index == Count())
    Add(s);
  else
    entries_[static_cast<std::size_t>(index)].text = s;
}

int TWideStrings::Add(const WideString& s) {
  entries_.push_back({s, nullptr});
  return Count() - 1;
}

int TWideStrings::AddObject(const WideString& s, TObjectRef object) {
  const int i = Add(s);
  // Add stores a null object, so the object is set afterwards on the new last entry.
  entries_.back().object = object;
  return i;
}

TWideStrings::TObjectRef TWideStrings::GetObject(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entries_[static_cast<std::size_t>(index)].object;
}

void TWideStrings::PutObject(int index, TObjectRef object) {
  // An index out of range is ignored without an error.
  if (index < 0 || index >= Count()) return;
  entries_[static_cast<std::size_t>(index)].object = object;
}

void TWideStrings::Delete(int index) {
  if (index < 0 || index >= Count())
    throw rtl::EListError("Индекс списка вне границ ("_cp + std::to_string(index) + ")");
  entries_.erase(entries_.begin() + index);
}

int TWideStrings::IndexOf(const WideString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (entries_[static_cast<std::size_t>(i)].text == s) return i;
  return -1;
}

void TWideStrings::AddStrings(const TWideStrings& other) {
  // Appending the list to itself goes through a copy, because inserting a vector's own range would
  // read it while the insert may reallocate. Two lines become four.
  if (&other == this) {
    const auto copy = entries_;
    entries_.insert(entries_.end(), copy.begin(), copy.end());
    return;
  }
  entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
}

void TWideStrings::Assign(const rtl::TPersistent* source) {
  // Returning on self matters: Clear would otherwise empty the source before it is copied.
  if (auto* wide = dynamic_cast<const TWideStrings*>(source)) {
    if (wide == this) return;
    Clear();
    AddStrings(*wide);
    return;
  }
  // Each 8-bit line is decoded via code page 1251, and its object is kept.
  if (auto* strings = dynamic_cast<const rtl::TStrings*>(source)) {
    Clear();
    for (int i = 0; i < strings->Count(); ++i)
      AddObject(rtl::AnsiToWide(strings->Get(i), GetACP()), strings->GetObject(i));
    return;
  }
  rtl::TPersistent::Assign(source);
}

void TWideStrings::AssignTo(rtl::TPersistent* dest) const {
  if (auto* wide = dynamic_cast<TWideStrings*>(dest)) {
    wide->Assign(this);
    return;
  }
  // BeginUpdate is paired with EndUpdate whether the copy finishes or throws. Each line is encoded
  // into code page 1251.
  if (auto* strings = dynamic_cast<rtl::TStrings*>(dest)) {
    strings->BeginUpdate();
    try {
      strings->Clear();
      for (const auto& e : entries_) strings->AddObject(rtl::WideToAnsi(e.text, GetACP()), e.object);
    } catch (...) {
      strings->EndUpdate();
      throw;
    }
    strings->EndUpdate();
    return;
  }
  rtl::TPersistent::AssignTo(dest);
}

WideString TWideStrings::GetTextStr() const {
  WideString out;
  GetTextStr(out);
  return out;
}

// Every line, the last one included, is followed by CR LF, and the reserve is exact. For example,
// {"a","b"} gives "a\r\nb\r\n", which is 6 units. An empty list gives an empty string.
void TWideStrings::GetTextStr(WideString& out) const {
  out.clear();
  std::size_t size = 0;
  for (const auto& e : entries_) size += e.text.size() + 2;
  out.reserve(size);
  for (const auto& e : entries_) {
    out += e.text;
    out += u"\r\n";
  }
}

void TWideStrings::SetTextStr(std::u16string_view text) {
  // The lines already held lend their buffers to the new ones: a memo's
  // text is set back and forth for every row it prints.
  const std::size_t n = text.size();
  // One line, with or without a last CR LF (every cell of a table row, and
  // the memo's own text set back after it printed): taken in one pass.
  std::size_t p = 0;
  while (p < n && text[p] != u'\0' && text[p] != u'\r' && text[p] != u'\n' && text[p] != u'\u2028') ++p;
  // Both "abc" and "abc\r\n" take this path and give the single line "abc". The first entry's
  // buffer is reused, its object is reset, and any further entries are dropped. Empty text skips
  // this path and ends with an empty list below.
  if (n > 0 && (p == n || (p + 2 == n && text[p] == u'\r' && text[p + 1] == u'\n'))) {
    if (entries_.empty()) {
      entries_.push_back({WideString(text.substr(0, p)), nullptr});
    } else {
      entries_.front().text.assign(text.substr(0, p));
      entries_.front().object = nullptr;
      entries_.resize(1);
    }
    return;
  }
  std::size_t count = 0;
  std::size_t i = 0;
  // at reads NUL past the end, so the end of the text and an embedded NUL both stop the scan, and
  // anything after a NUL is dropped.
  auto at = [&](std::size_t k) -> char16_t { return k < n ? text[k] : u'\0'; };
  auto lineEnd = [&](std::size_t k) {
    while (k < n && text[k] != u'\0' && text[k] != u'\r' && text[k] != u'\n' && text[k] != u'\u2028') ++k;
    return k;
  };
  // One break takes at most one CR, then one LF, then one U+2028, in that order. So "a\r\nb" has
  // two lines, but "a\n\rb" has three: "a", "", "b".
  auto nextLine = [&](std::size_t k) {
    if (at(k) == u'\r') ++k;
    if (at(k) == u'\n') ++k;
    if (at(k) == u'\u2028') ++k;
    return k;
  };
  // Counted first: a text of many lines gets its list at once, not by
  // doubling, which held up to three times the entries while it grew.
  std::size_t lines = 0;
  // The same walk as the loop below, used only to count lines, so "a\r\nb" counts 2.
  for (std::size_t k = 0; at(k) != u'\0'; k = nextLine(lineEnd(k))) ++lines;
  if (lines > entries_.capacity()) entries_.reserve(lines);
  while (at(i) != u'\0') {
    const std::size_t start = i;
    i = lineEnd(i);
    // Entries already held keep their string buffers through assign, and their objects are
    // cleared.
    if (count < entries_.size()) {
      entries_[count].text.assign(text.substr(start, i - start));
      entries_[count].object = nullptr;
    } else {
      entries_.push_back({WideString(text.substr(start, i - start)), nullptr});
    }
    ++count;
    i = nextLine(i);
  }
  // Drops the entries left over from a longer previous text.
  entries_.resize(count);
}

namespace {

// Reads pairs of bytes, low byte first, and ignores a trailing odd byte. The bytes 41 00 give one
// unit, 0x0041.
WideString FromUtf16LE(const std::string& bytes) {
  WideString out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

// Writes each unit as its low byte, then its high byte.
std::string ToUtf16LE(const WideString& text) {
  std::string out(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<char>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return out;
}

}  // namespace

void TWideStrings::LoadFromStream(rtl::TStream& stream) {
  const std::int64_t n = stream.Size() - stream.Position();
  // The FF FE mark is only looked for when more than two bytes remain. Seeking back returns the
  // two bytes to the 1251 text when they are not the mark.
  if (n > 2) {
    unsigned char mark[2];
    stream.ReadBuffer(mark, 2);
    if (mark[0] == 0xFF && mark[1] == 0xFE) {
      SetTextStr(FromUtf16LE(stream.ReadRest()));
      return;
    }
    stream.Seek(-2, rtl::soCurrent);
  }
  SetTextStr(rtl::AnsiToWide(stream.ReadRest(), GetACP()));
}

// Nothing is checked here: every remaining byte is read as UTF-16LE.
void TWideStrings::LoadFromWStream(rtl::TStream& stream) { SetTextStr(FromUtf16LE(stream.ReadRest())); }

void TWideStrings::SaveToStream(rtl::TStream& stream) const { stream.WriteString(ToUtf16LE(GetTextStr())); }

void TWideStrings::LoadFromFile(const WideString& fileName) {
  // A name 1251 cannot spell reaches its file through its kept bytes.
  rtl::TFileStream f(rtl::FromNativePath(rtl::WideToUtf8(fileName)), rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(f);
}

void TWideStrings::SaveToFile(const WideString& fileName) const {
  // As TStrings does: a failed write leaves the old file as it was.
  rtl::SaveFileAtomically(rtl::FromNativePath(rtl::WideToUtf8(fileName)),
                          [this](rtl::TStream& out) { SaveToStream(out); });
}

// One UTF-8 string per line, in order. This is what the "UTF8" writer streams.
std::vector<std::string> TWideStrings::GetUTF8Lines() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(rtl::WideToUtf8(e.text));
  return out;
}

void TWideStrings::SetUTF8Lines(const std::vector<std::string>& lines) {
  // Replaces the list; lines do not keep their objects.
  Clear();
  for (const auto& l : lines) Add(rtl::Utf8ToWide(l));
}

// --- code pages ------------------------------------------------------------

unsigned GetACP() { return rtl::CP_1251; }
// Both pages are fixed values, 1251 for ANSI and 866 for OEM, whatever the machine's settings.
unsigned GetOEMCP() { return rtl::CP_866; }

// DEFAULT_CHARSET resolves to 1251 at once. MAC and OEM return pseudo pages that Resolve maps
// later. Any unlisted charset raises EOSError.
unsigned CharSetToCodePage(int charSet) {
  switch (charSet) {
    case DEFAULT_CHARSET: return GetACP();
    case MAC_CHARSET: return CP_MACCP;
    case OEM_CHARSET: return CP_OEMCP;
    // The Windows character-set table.
    case ANSI_CHARSET: return 1252;
    case SYMBOL_CHARSET: return 42;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: throw rtl::EOSError("Системная ошибка. Код: 87.\nПараметр задан неверно"_cp);
  }
}

namespace {
// The pseudo code pages name the machine's own pages.
unsigned Resolve(unsigned codePage) {
  switch (codePage) {
    case CP_ACP: return GetACP();
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return 10007;  // the Mac page of a Russian system: Mac Cyrillic
    default: return codePage;
  }
}
}  // namespace

namespace {
// The Windows pages 1250 to 1258 keep ASCII as it is, so a text of ASCII
// only (every field name, number and date the engine formats) needs no
// table: it is copied character by character.
bool KeepsAscii(unsigned codePage) { return codePage >= 1250 && codePage <= 1258; }

template <class From>
bool AllAscii(const From& s) {
  for (auto c : s)
    if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c)) >= 0x80) return false;
  return true;
}
}  // namespace

WideString AnsiToUnicode(const AnsiString& s, int charSet, unsigned codePage) {
  // A codePage of 0 means the page is taken from charSet. For example, ANSI_CHARSET with "12.05"
  // reaches page 1252 and is widened unit by unit.
  const unsigned cp = Resolve(codePage != 0 ? codePage : CharSetToCodePage(charSet));
  if (KeepsAscii(cp) && AllAscii(s)) return WideString(s.begin(), s.end());
  return rtl::AnsiToWide(s, cp);
}

AnsiString _UnicodeToAnsi(const WideString& s, int charSet, unsigned codePage) {
  // On the fast path every unit is below 0x80, so narrowing it to a char keeps its value.
  const unsigned cp = Resolve(codePage != 0 ? codePage : CharSetToCodePage(charSet));
  if (KeepsAscii(cp) && AllAscii(s)) {
    AnsiString out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(s[i]);
    return out;
  }
  return rtl::WideToAnsi(s, cp);
}

// Any charset not listed gives the same value as 204.
unsigned GetLocalByCharSet(int charSet) {
  switch (charSet) {
    case 128: return 1041;
    case 129: return 1042;
    case 130: return 2066;
    case 134: return 2052;
    case 136: return 3076;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 178: return 13313;
    case 186: return 1061;
    case 204: return 1049;
    case 222: return 1054;
    case 238: return 1029;
    default: return 1049;  // the thread's locale: Russian
  }
}

// Reads the bytes as code page 866 and rewrites them in 1251.
AnsiString OemToStr(const AnsiString& s) { return rtl::Cp866ToCp1251(s); }

}  // namespace report
