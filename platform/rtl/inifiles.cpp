/*
 * Reads and writes INI-style profile files. The free functions and TIniFile load the whole file
 * under one process-wide mutex on every call, parse it into a vector of lines, and find the first
 * matching section and key case-insensitively. Writes edit that vector and save the whole file
 * with CRLF line ends. TMemIniFile loads once into per-section name=value lists, works in memory,
 * and writes Text() back only in UpdateFile. TCustomIniFile builds its typed reads and writes, and
 * the existence checks, on the subclass's ReadString, WriteString and ReadSection.
 */
#include "platform/rtl/inifiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"

namespace rtl {
namespace {

// One process-wide lock keeps read-modify-write cycles of this process apart.
std::mutex& ProfileLock() {
  static std::mutex m;
  return m;
}

// Other covers lines that are blank after trimming and lines starting with ';'.
enum class LineKind { Other, Section, Key };

// raw is what Save writes back, so lines this code never edits keep their exact text; name and
// value are only parsed views of it.
struct Line {
  AnsiString raw;  // as in the file, without its line break
  LineKind kind = LineKind::Other;
  AnsiString name;   // section or key name, trimmed
  AnsiString value;  // raw text after "=" for keys
};

// existed is false and lines empty for a missing file. readable is false when opening or reading
// threw. Writers check readable so that an unreadable file is not replaced by one holding only the
// new entry.
struct Profile {
  std::vector<Line> lines;
  bool existed = false;
  bool readable = true;
};

// A key's name is the trimmed text before the first '=' of the raw line, and its value is
// everything after it, untrimmed: "  Width = 10 " gives "Width" and " 10 ". A line with no '=' is
// a key with an empty value.
Line ParseLine(AnsiString raw) {
  Line line;
  AnsiString t = Trim(raw);
  if (!t.empty() && t[0] == '[') {
    line.kind = LineKind::Section;
    auto close = t.find(']');
    // close indexes t, so close - 1 characters from position 1 are the text between the brackets:
    // "[Main]" has close 5, giving substr(1, 4), "Main". Without ']' the name runs to the end of
    // the line.
    line.name = Trim(t.substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1));
  } else if (!t.empty() && t[0] != ';') {
    line.kind = LineKind::Key;
    auto eq = raw.find('=');
    line.name = Trim(raw.substr(0, eq));
    if (eq != AnsiString::npos) line.value = raw.substr(eq + 1);
  }
  line.raw = std::move(raw);
  return line;
}

Profile Load(std::string_view fileName) {
  Profile p;
  // A missing file loads as empty but readable, so a writer creates it.
  if (!FileExists(fileName)) return p;
  p.existed = true;
  std::string bytes;
  try {
    TFileStream f(AnsiString(fileName), fmOpenRead | fmShareDenyNone);
    bytes = f.ReadRest();
  } catch (const Exception&) {
    p.readable = false;
    return p;
  }
  // A line ends at CR, LF or CRLF, with CRLF counted once: "a\r\n\r\nb" gives "a", "", "b". A
  // break at the very end adds no empty line.
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    p.lines.push_back(ParseLine(bytes.substr(start, i - start)));
    if (i < bytes.size() && bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return p;
}

// Every line is written back with CRLF, so an LF-only file comes back with CRLF endings. Failure
// is reported as false, not thrown.
bool Save(std::string_view fileName, const Profile& p) {
  std::string text;
  for (const auto& line : p.lines) {
    text += line.raw;
    text += "\r\n";
  }
  try {
    SaveFileAtomically(fileName, text);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// [begin, end) of the lines of the first section of that name; begin is the header.
bool FindSection(const Profile& p, std::string_view section, std::size_t& begin, std::size_t& end) {
  // end stops at the next header, so blank and comment lines before it belong to this section. A
  // later section of the same name is never found here.
  AnsiString wanted = Trim(section);
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    if (p.lines[i].kind != LineKind::Section || !AnsiSameText(p.lines[i].name, wanted)) continue;
    begin = i;
    end = i + 1;
    while (end < p.lines.size() && p.lines[end].kind != LineKind::Section) ++end;
    return true;
  }
  return false;
}

// Starts at begin + 1 to skip the header and returns the first match only, or -1.
int FindKey(const Profile& p, std::size_t begin, std::size_t end, std::string_view key) {
  AnsiString wanted = Trim(key);
  for (std::size_t i = begin + 1; i < end; ++i)
    if (p.lines[i].kind == LineKind::Key && AnsiSameText(p.lines[i].name, wanted)) return static_cast<int>(i);
  return -1;
}

// The reading rules for a stored value: trimmed, one pair of outer quotes off.
AnsiString Unquote(std::string_view raw) {
  AnsiString v = Trim(raw);
  // Example: `  "a b" ` gives `a b`. `'x"` and a lone `"` stay as they are.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  return v;
}

// Line breaks in a name or value would forge new lines.
AnsiString OneLine(std::string_view s) {
  AnsiString r(s);
  std::replace(r.begin(), r.end(), '\r', ' ');
  std::replace(r.begin(), r.end(), '\n', ' ');
  return r;
}

// Writes at most size - 1 characters plus a NUL and returns the count without the NUL. "hello"
// into size 4 gives "hel" and 3. size must be at least 1.
std::uint32_t CopyOut(std::string_view text, char* buffer, std::uint32_t size) {
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

// A NUL-separated list ending in an extra NUL; cut lists answer size - 2.
std::uint32_t CopyList(const std::vector<AnsiString>& names, char* buffer, std::uint32_t size) {
  std::string all;
  for (auto& n : names) {
    all += n;
    all.push_back('\0');
  }
  // Names "a" and "bc" make the 5 bytes "a\0bc\0", which fit when size is 6, giving 5. An empty
  // list writes one NUL and returns 0.
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<std::uint32_t>(all.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The cut may split a name. With the same names and size 4 the buffer holds "a\0\0\0" and the
  // call returns 2.
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// Each name appears once, compared case-insensitively, with its first spelling and in file order.
std::vector<AnsiString> SectionNames(const Profile& p) {
  std::vector<AnsiString> names;
  for (auto& line : p.lines)
    if (line.kind == LineKind::Section &&
        std::none_of(names.begin(), names.end(), [&](auto& n) { return AnsiSameText(n, line.name); }))
      names.push_back(line.name);
  return names;
}

// Keys come only from the first section of that name, duplicates included, in file order.
std::vector<AnsiString> KeyNames(const Profile& p, std::string_view section) {
  std::vector<AnsiString> names;
  std::size_t begin, end;
  if (!FindSection(p, section, begin, end)) return names;
  for (std::size_t i = begin + 1; i < end; ++i)
    if (p.lines[i].kind == LineKind::Key) names.push_back(p.lines[i].name);
  return names;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                      std::uint32_t size, const char* fileName) {
  // Returns 0 without reading the file when there is nowhere to write.
  if (!buffer || size == 0) return 0;
  std::lock_guard lock(ProfileLock());
  Profile p = Load(fileName ? fileName : "");
  // A null section lists the section names. A null key lists the key names of that section.
  if (!section) return CopyList(SectionNames(p), buffer, size);
  if (!key) return CopyList(KeyNames(p, section), buffer, size);
  std::size_t begin, end;
  if (FindSection(p, section, begin, end)) {
    int at = FindKey(p, begin, end, key);
    if (at >= 0) return CopyOut(Unquote(p.lines[static_cast<std::size_t>(at)].value), buffer, size);
  }
  // The default is only right-trimmed, while a stored value goes through Unquote.
  return CopyOut(TrimRight(defaultValue ? defaultValue : ""), buffer, size);
}

AnsiString GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                   std::uint32_t size, std::string_view fileName) {
  // size counts the terminating NUL, so at most size - 1 characters come back. Each view becomes a
  // non-null string, so this overload never reaches the listing modes.
  if (size == 0) return {};
  std::string buffer(size, '\0');
  std::uint32_t n =
      GetPrivateProfileString(AnsiString(section).c_str(), AnsiString(key).c_str(), AnsiString(defaultValue).c_str(),
                              buffer.data(), size, AnsiString(fileName).c_str());
  buffer.resize(n);
  return buffer;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
  // A null section succeeds without touching the file.
  if (!section) return true;
  if (!fileName || !*fileName) return false;
  std::lock_guard lock(ProfileLock());
  Profile p = Load(fileName);
  if (!p.readable) return false;
  std::size_t begin, end;
  bool found = FindSection(p, section, begin, end);
  if (!key) {
    // A null key removes sections; erasing a missing one counts as success.
    if (!found) return true;
    // Every section of that name goes.
    while (FindSection(p, section, begin, end)) p.lines.erase(p.lines.begin() + begin, p.lines.begin() + end);
    return Save(fileName, p);
  }
  // Only the first section of that name is searched, so a key in a later duplicate section is not
  // seen.
  int at = found ? FindKey(p, begin, end, key) : -1;
  if (!value) {
    if (at < 0) return true;
    // Only the first matching line goes; a duplicate key further down becomes the one readers see.
    p.lines.erase(p.lines.begin() + at);
    return Save(fileName, p);
  }
  // The key is trimmed and both parts lose their line breaks. The value is stored as given, while
  // readers trim it and strip one pair of outer quotes.
  Line entry = ParseLine(OneLine(Trim(key)) + "=" + OneLine(value));
  if (at >= 0) {
    p.lines[static_cast<std::size_t>(at)] = entry;
  } else if (found) {
    // After the section's last non-blank line.
    std::size_t pos = end;
    while (pos > begin + 1 && Trim(p.lines[pos - 1].raw).empty()) --pos;
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(pos), entry);
  } else {
    // A new section is appended at the end of the file, its name trimmed and on one line.
    p.lines.push_back(ParseLine("[" + OneLine(Trim(section)) + "]"));
    p.lines.push_back(entry);
  }
  return Save(fileName, p);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
  // A missing key returns defaultValue, but a present key with non-numeric text returns 0.
  if (!section || !key || !fileName) return defaultValue;
  AnsiString value;
  {
    // The lock is held only while reading the file; parsing the number needs no shared state.
    std::lock_guard lock(ProfileLock());
    Profile p = Load(fileName);
    std::size_t begin, end;
    int at = FindSection(p, section, begin, end) ? FindKey(p, begin, end, key) : -1;
    if (at < 0) return defaultValue;
    value = Unquote(p.lines[static_cast<std::size_t>(at)].value);
  }
  // The leading number only: "12abc" is 12, "abc" is 0.
  std::string_view s(value);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long v = 0;
  // Each step is masked to 32 bits, so large numbers wrap: "4294967297" gives 1.
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    for (i += 2; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i)
      v = (v * 16 + (std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : (s[i] | 0x20) - 'a' + 10)) &
          0xFFFFFFFFLL;
  } else {
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = (v * 10 + (s[i] - '0')) & 0xFFFFFFFFLL;
  }
  auto u = static_cast<std::uint32_t>(v);
  // "0xFFFFFFFF" yields u = 4294967295, which returns as -1.
  return negative ? -static_cast<int>(u) : static_cast<int>(u);
}

// ---- TCustomIniFile ----

int TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int def) {
  // Missing text or text that is not an integer gives def.
  return StrToIntDef(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool def) {
  // Any non-zero integer is true. Text such as "yes" is not an integer and gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

long double TCustomIniFile::ReadFloat(const AnsiString& section, const AnsiString& ident, long double def) {
  return StrToFloatDef(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteFloat(const AnsiString& section, const AnsiString& ident, long double value) {
  // FloatToStr keeps at most 15 significant digits, so a value read back can differ in its last
  // digits.
  WriteString(section, ident, FloatToStr(value));
}

bool TCustomIniFile::SectionExists(const AnsiString& section) {
  // A section with no keys counts as absent.
  TStringList keys;
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  TStringList keys;
  ReadSection(section, keys);
  // The name is trimmed as stored key names are.
  return keys.IndexOf(Trim(ident)) >= 0;
}

// ---- TIniFile ----

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) {
  // Each call reloads the file, so changes from other writers are seen. def is returned untrimmed.
  std::lock_guard lock(ProfileLock());
  Profile p = Load(FileName());
  std::size_t begin, end;
  if (FindSection(p, section, begin, end)) {
    int at = FindKey(p, begin, end, ident);
    if (at >= 0) return Unquote(p.lines[static_cast<std::size_t>(at)].value);
  }
  return def;
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  // Failure, including an unreadable file or an empty file name, is raised as EIniFileException.
  if (!WritePrivateProfileString(section.c_str(), ident.c_str(), value.c_str(), FileName().c_str()))
    throw EIniFileException("Не могу записать файл "_cp + FileName());
}

void TIniFile::ReadSection(const AnsiString& section, TStrings& keys) {
  std::lock_guard lock(ProfileLock());
  Profile p = Load(FileName());
  keys.BeginUpdate();
  keys.Clear();
  // Lists duplicate keys too, in file order, from the first section of that name.
  for (auto& k : KeyNames(p, section)) keys.Add(k);
  keys.EndUpdate();
}

void TIniFile::ReadSections(TStrings& sections) {
  std::lock_guard lock(ProfileLock());
  Profile p = Load(FileName());
  sections.BeginUpdate();
  sections.Clear();
  for (auto& s : SectionNames(p)) sections.Add(s);
  sections.EndUpdate();
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings& values) {
  std::lock_guard lock(ProfileLock());
  Profile p = Load(FileName());
  values.BeginUpdate();
  values.Clear();
  std::size_t begin, end;
  if (FindSection(p, section, begin, end))
    for (std::size_t i = begin + 1; i < end; ++i)
      if (p.lines[i].kind == LineKind::Key) values.Add(p.lines[i].name + "=" + Unquote(p.lines[i].value));
  values.EndUpdate();
}

void TIniFile::EraseSection(const AnsiString& section) {
  // Passing a null key makes WritePrivateProfileString remove every section of this name.
  if (!WritePrivateProfileString(section.c_str(), nullptr, nullptr, FileName().c_str()))
    throw EIniFileException("Не могу записать файл "_cp + FileName());
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  // Passing a null value makes WritePrivateProfileString delete the first matching key.
  if (!WritePrivateProfileString(section.c_str(), ident.c_str(), nullptr, FileName().c_str()))
    throw EIniFileException("Не могу записать файл "_cp + FileName());
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(AnsiString fileName) : TCustomIniFile(std::move(fileName)) { Reload(); }

TMemIniFile::~TMemIniFile() = default;

// Changes only memory; the file keeps its contents until UpdateFile.
void TMemIniFile::Clear() { sections_.clear(); }

// Discards unsaved edits. The file is read under the lock and parsed after it. Duplicate sections
// merge into the first. The first occurrence of a key wins. Keys before any header are dropped
// because current is still null.
void TMemIniFile::Reload() {
  Clear();
  Profile p;
  {
    std::lock_guard lock(ProfileLock());
    p = Load(FileName());
  }
  Section* current = nullptr;
  for (auto& line : p.lines) {
    if (line.kind == LineKind::Section) {
      current = Find(line.name);
      if (!current) {
        sections_.push_back(std::make_unique<Section>());
        current = sections_.back().get();
        current->name = line.name;
      }
    } else if (line.kind == LineKind::Key && current && current->values.IndexOfName(line.name) < 0) {
      current->values.Add(line.name + "=" + Unquote(line.value));
    }
  }
}

// The returned pointer is not owned. It stays valid while sections_ grows, since each Section is
// heap-held, until the section is erased or cleared.
TMemIniFile::Section* TMemIniFile::Find(const AnsiString& section) const {
  AnsiString wanted = Trim(section);
  for (auto& s : sections_)
    if (AnsiSameText(s->name, wanted)) return s.get();
  return nullptr;
}

AnsiString TMemIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) {
  Section* s = Find(section);
  if (!s) return def;
  int at = s->values.IndexOfName(Trim(ident));
  // Values are returned as stored: unquoted at load, raw after WriteString.
  return at < 0 ? def : s->values.ValueFromIndex(at);
}

void TMemIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  Section* s = Find(section);
  if (!s) {
    sections_.push_back(std::make_unique<Section>());
    s = sections_.back().get();
    // New section and key names are trimmed and kept on one line, so Text() cannot split them.
    s->name = OneLine(Trim(section));
  }
  AnsiString name = OneLine(Trim(ident));
  AnsiString line = name + "=" + OneLine(value);
  int at = s->values.IndexOfName(name);
  if (at < 0)
    s->values.Add(line);
  else
    s->values.Put(at, line);
}

void TMemIniFile::ReadSection(const AnsiString& section, TStrings& keys) {
  keys.BeginUpdate();
  keys.Clear();
  if (Section* s = Find(section))
    for (int i = 0; i < s->values.Count(); ++i) keys.Add(s->values.Names(i));
  keys.EndUpdate();
}

void TMemIniFile::ReadSections(TStrings& sections) {
  sections.BeginUpdate();
  sections.Clear();
  for (auto& s : sections_) sections.Add(s->name);
  sections.EndUpdate();
}

void TMemIniFile::ReadSectionValues(const AnsiString& section, TStrings& values) {
  values.BeginUpdate();
  values.Clear();
  if (Section* s = Find(section)) values.AddStrings(s->values);
  values.EndUpdate();
}

void TMemIniFile::EraseSection(const AnsiString& section) {
  AnsiString wanted = Trim(section);
  // Removes every section whose trimmed name matches case-insensitively.
  std::erase_if(sections_, [&](auto& s) { return AnsiSameText(s->name, wanted); });
}

void TMemIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  if (Section* s = Find(section)) {
    int at = s->values.IndexOfName(Trim(ident));
    if (at >= 0) s->values.Delete(at);
  }
}

// Sections are separated by one blank line, and every line ends with CRLF.
AnsiString TMemIniFile::Text() const {
  AnsiString text;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (i) text += "\r\n";
    text += "[" + sections_[i]->name + "]\r\n";
    const auto& values = sections_[i]->values;
    for (int k = 0; k < values.Count(); ++k) {
      AnsiString value = values.ValueFromIndex(k);
      // Quote what the reading rules would change.
      if (Unquote(value) != value) value = "\"" + value + "\"";
      text += values.Names(k) + "=" + value + "\r\n";
    }
  }
  return text;
}

// Replaces the whole file with Text(). The lock keeps this write apart from the other profile
// reads and writes of this process.
void TMemIniFile::UpdateFile() {
  std::lock_guard lock(ProfileLock());
  try {
    SaveFileAtomically(FileName(), Text());
  } catch (const Exception&) {
    throw EIniFileException("Не могу записать файл "_cp + FileName());
  }
}

}  // namespace rtl
