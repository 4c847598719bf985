/*
 * Keeps registry-style settings in text files, one per root key, in a settings folder that can be
 * overridden or else follows XDG. Every operation takes the store's recursive lock, parses the
 * whole file into a Hive of keys and values, and works on that copy; a change writes the whole
 * text back. Nothing is cached between calls. Reads load the hive with the registered providers
 * laid over it, while writes load it without them, so provided values are served but never stored.
 * TRegistry holds the root, the open key's path and open and read-only flags; TRegistryIniFile
 * maps sections to subkeys of one base key through a TRegistry.
 */
#include "platform/rtl/registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/rtl/files.h"
#include "platform/rtl/textcase.h"

namespace rtl {
namespace {

// One value. An empty name is the key's default value, written as @; integer matters only for
// rdInteger, data for the other types.
struct RegValue {
  AnsiString name;
  TRegDataType type = rdString;
  std::string data;  // string bytes (1251) or binary bytes
  int integer = 0;
};

struct RegKey {
  AnsiString path;  // without leading "\"
  std::vector<RegValue> values;
};

struct Hive {
  std::vector<RegKey> keys;

  // Linear, case-insensitive search; the pointer it returns lasts only until the next Make that
  // adds a key.
  RegKey* Find(const AnsiString& path) {
    for (auto& k : keys)
      if (AnsiSameText(k.path, path)) return &k;
    return nullptr;
  }
  // Creates the key and its parents.
  RegKey& Make(const AnsiString& path) {
    if (RegKey* k = Find(path)) return *k;
    // Parents are made first, so each key follows its parents in keys and in the saved file: A\B\C
    // on an empty hive adds A, A\B, A\B\C in that order.
    auto slash = path.rfind('\\');
    if (slash != AnsiString::npos) Make(path.substr(0, slash));
    keys.push_back({path, {}});
    return keys.back();
  }
};

struct Store {
  std::recursive_mutex m;  // held while loading, which asks for the folder again
  AnsiString folder;       // override; empty follows XDG
  std::map<std::pair<HKEY, AnsiString>, SettingsProvider> providers;  // path in capitals
};

// Built on first use and shared by every TRegistry and ini object.
Store& TheStore() {
  static Store s;
  return s;
}

// Any root not listed here uses user.reg.
const char* FileOf(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "classes.reg";
    case HKEY_LOCAL_MACHINE: return "machine.reg";
    case HKEY_USERS: return "users.reg";
    case HKEY_CURRENT_CONFIG: return "config.reg";
    default: return "user.reg";
  }
}

// "\A\\B\" -> "A\B"
AnsiString NormalizePath(std::string_view path) {
  AnsiString out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('\\', i);
    if (j == std::string_view::npos) j = path.size();
    // Empty segments from leading, doubled or trailing backslashes are skipped, so a lone
    // backslash gives the empty root path.
    if (j > i) {
      if (!out.empty()) out.push_back('\\');
      out.append(path.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

// Escapes the characters that would break a line or end a quoted name; Unescape reverses it.
std::string Escape(std::string_view s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '"': r += "\\\""; break;
      default: r.push_back(c);
    }
  }
  return r;
}

std::string Unescape(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the very end is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      r.push_back(s[i]);
      continue;
    }
    char c = s[++i];
    // Only n and r are translated; any other escaped character, such as a quote or a backslash,
    // stands for itself.
    r.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c);
  }
  return r;
}

// Position of the first unescaped ch from `from`, or npos.
std::size_t FindUnescaped(std::string_view s, char ch, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    // A backslash hides the next character, so an escaped quote inside a name does not end it.
    if (s[i] == '\\')
      ++i;
    else if (s[i] == ch)
      return i;
  }
  return std::string_view::npos;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts @=T:body or "name"=T:body with T one of s, i, b; any other or malformed line is dropped
// without an error.
void ParseValueLine(RegKey& key, std::string_view line) {
  RegValue v;
  std::size_t rest;
  if (line.substr(0, 2) == "@=") {
    rest = 2;
  } else if (!line.empty() && line[0] == '"') {
    std::size_t close = FindUnescaped(line, '"', 1);
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=') return;
    v.name = Utf8ToAnsi(Unescape(line.substr(1, close - 1)));
    rest = close + 2;
  } else {
    return;
  }
  std::string_view data = line.substr(rest);
  if (data.size() < 2 || data[1] != ':') return;
  std::string_view body = data.substr(2);
  switch (data[0]) {
    case 's':
      v.type = rdString;
      v.data = Utf8ToAnsi(Unescape(body));
      break;
    case 'i': {
      char* end = nullptr;
      std::string text(body);
      // end must reach the string's end, so 12x or an empty body rejects the line; strtoll skips
      // leading blanks.
      long long n = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || *end) return;
      v.type = rdInteger;
      v.integer = static_cast<int>(n);
      break;
    }
    case 'b': {
      // Two hex digits per byte, either case: 0aFF gives bytes 0x0A and 0xFF. An odd length or a
      // bad digit drops the whole value.
      if (body.size() % 2) return;
      v.type = rdBinary;
      for (std::size_t i = 0; i < body.size(); i += 2) {
        int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
        if (hi < 0 || lo < 0) return;
        v.data.push_back(static_cast<char>(hi * 16 + lo));
      }
      break;
    }
    default: return;
  }
  // The first of two equal names wins, as on reading ini files.
  if (std::none_of(key.values.begin(), key.values.end(), [&](auto& o) { return AnsiSameText(o.name, v.name); }))
    key.values.push_back(std::move(v));
}

// SettingsFolder ends with a delimiter, so the file name is simply appended.
AnsiString HivePath(HKEY root) { return SettingsFolder() + FileOf(root); }

// Call with the store locked.
Hive LoadHive(HKEY root, bool withProviders) {
  Hive hive;
  AnsiString file = HivePath(root);
  std::string text;
  // A missing or unreadable file gives an empty hive rather than an error.
  if (FileExists(file)) {
    try {
      TFileStream f(file, fmOpenRead | fmShareDenyNone);
      text = f.ReadRest();
    } catch (const Exception&) {
    }
  }
  RegKey* current = nullptr;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find('\n', i);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + i, end - i);
    // Lines may end in CRLF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    i = end + 1;
    // Lines before the first section, and after a header with no closing bracket, have no key and
    // are ignored; this is also what skips the comment line SaveHive writes first.
    if (!line.empty() && line[0] == '[') {
      // The last bracket closes the header, so a path may itself contain ].
      std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) {
        current = nullptr;
        continue;
      }
      AnsiString path = NormalizePath(Utf8ToAnsi(line.substr(1, close - 1)));
      current = &hive.Make(path);  // "[]" holds the root's own values
    } else if (current) {
      ParseValueLine(*current, line);
    }
  }
  // Provided values replace file values of the same name, compared case-insensitively, and always
  // read as strings.
  if (withProviders) {
    for (auto& [id, provider] : TheStore().providers) {
      if (id.first != root) continue;
      // Look the key up by its capitals-free spelling as registered.
      RegKey& key = hive.Make(id.second);
      for (auto& [name, value] : provider()) {
        std::erase_if(key.values, [&n = name](auto& o) { return AnsiSameText(o.name, n); });
        key.values.push_back({name, rdString, value, 0});
      }
    }
  }
  return hive;
}

// Call with the store locked.
void SaveHive(HKEY root, const Hive& hive) {
  // Every key is written, even one without values, so empty keys survive a reload.
  std::string text = "; settings store, written by the program\n";
  for (const auto& key : hive.keys) {
    // Key paths are written as they are; a line break in one would split it.
    std::string path = AnsiToUtf8(key.path);
    std::replace(path.begin(), path.end(), '\n', ' ');
    std::replace(path.begin(), path.end(), '\r', ' ');
    text += "[" + path + "]\n";
    for (const auto& v : key.values) {
      // Names are quoted and escaped; the default value is written as @, which is how
      // ParseValueLine tells it apart.
      text += v.name.empty() ? std::string("@") : "\"" + Escape(AnsiToUtf8(v.name)) + "\"";
      switch (v.type) {
        case rdInteger: text += "=i:" + std::to_string(v.integer); break;
        case rdBinary: {
          text += "=b:";
          // Uppercase hex, two digits per byte; ParseValueLine reads either case.
          static const char* hex = "0123456789ABCDEF";
          for (unsigned char c : v.data) {
            text.push_back(hex[c >> 4]);
            text.push_back(hex[c & 15]);
          }
          break;
        }
        default: text += "=s:" + Escape(AnsiToUtf8(v.data)); break;
      }
      text += "\n";
    }
  }
  // The folder is created on every save, since loading never creates it.
  if (!ForceDirectories(SettingsFolder()))
    throw ERegistryException("Не могу создать папку настроек "_cp + SettingsFolder());
  SaveFileAtomically(HivePath(root), std::string_view(text));
}

// SaveHive for the calls that answer false on failure.
bool TrySaveHive(HKEY root, const Hive& hive) {
  // Only Exception and the types derived from it become false; anything else propagates.
  try {
    SaveHive(root, hive);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

RegValue* FindValue(RegKey* key, const AnsiString& name) {
  if (!key) return nullptr;
  for (auto& v : key->values)
    if (AnsiSameText(v.name, name)) return &v;
  return nullptr;
}

// True for every descendant, not only direct children; with an empty parent every non-root key
// counts. For parent A: A\B and A\B\C match, AB and A do not.
bool IsChildOf(const AnsiString& path, const AnsiString& parent) {
  if (parent.empty()) return !path.empty();
  return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
         AnsiSameText(std::string_view(path).substr(0, parent.size()), parent);
}

}  // namespace

AnsiString SettingsFolder() {
  {
    auto& s = TheStore();
    std::lock_guard lock(s.m);
    // An override wins and gets a trailing delimiter; the environment is read only when there is
    // none, after the lock is released.
    if (!s.folder.empty()) return IncludeTrailingPathDelimiter(s.folder);
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME, and failing that
  // /tmp, is the base.
  if (xdg && *xdg == '/') return IncludeTrailingPathDelimiter(FromNativePath(xdg)) + "zarnik/";
  const char* home = std::getenv("HOME");
  return IncludeTrailingPathDelimiter(FromNativePath(home && *home ? home : "/tmp")) + ".config/zarnik/";
}

void SetSettingsFolder(const AnsiString& folder) {
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  s.folder = folder;
}

void SetSettingsProvider(HKEY root, const AnsiString& keyPath, SettingsProvider provider) {
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  AnsiString path = NormalizePath(keyPath);
  // One provider per key, whatever the spelling.
  for (auto it = s.providers.begin(); it != s.providers.end();) {
    if (it->first.first == root && AnsiSameText(it->first.second, path))
      it = s.providers.erase(it);
    else
      ++it;
  }
  // An empty provider only removes the existing one.
  if (provider) s.providers[{root, path}] = std::move(provider);
}

// ---- TRegistry ----
// Every operation reads the file afresh under the store's lock, so several
// TRegistry objects (and the ini face) always agree.

AnsiString TRegistry::Resolve(const AnsiString& key) const {
  // A leading backslash makes the key absolute; otherwise it is relative to the open key. With A
  // open, B gives A\B, \C gives C and an empty key gives A.
  bool absolute = !key.empty() && key[0] == '\\';
  AnsiString rel = NormalizePath(key);
  if (absolute || !open_ || path_.empty()) return rel;
  return rel.empty() ? path_ : path_ + "\\" + rel;
}

void TRegistry::SetRootKey(HKEY root) {
  // The open path belongs to the old root's file, so it is dropped.
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  AnsiString path = Resolve(key);
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  // Looked up with providers, so a key that only a provider fills opens without being written to
  // the file.
  Hive hive = LoadHive(root_, true);
  if (RegKey* k = hive.Find(path)) {
    // The open path takes the spelling found in the hive.
    path = k->path;
  } else if (path.empty()) {
    // The root itself always opens.
  } else if (!canCreate) {
    return false;
  } else {
    // Created in the hive read without providers, so provided values are not copied into the file.
    Hive stored = LoadHive(root_, false);
    stored.Make(path);
    if (!TrySaveHive(root_, stored)) return false;
  }
  path_ = path;
  open_ = true;
  // Opening always makes the key writable; OpenKeyReadOnly sets the flag afterwards.
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  if (!OpenKey(key, false)) return false;
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  path_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::CreateKey(const AnsiString& key) {
  AnsiString path = Resolve(key);
  // The root cannot be created, so an empty path fails.
  if (path.empty()) return false;
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive stored = LoadHive(root_, false);
  // An existing key succeeds without rewriting the file.
  if (stored.Find(path)) return true;
  stored.Make(path);
  return TrySaveHive(root_, stored);
}

bool TRegistry::DeleteKey(const AnsiString& key) {
  AnsiString path = Resolve(key);
  if (path.empty()) return false;
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive stored = LoadHive(root_, false);
  // Only keys in the file can be deleted; a key that exists only through a provider gives false.
  if (!stored.Find(path)) return false;
  // Removes the key and every descendant.
  std::erase_if(stored.keys, [&](auto& k) { return AnsiSameText(k.path, path) || IsChildOf(k.path, path); });
  if (!TrySaveHive(root_, stored)) return false;
  // This object's open key is closed when it was removed or lay inside the removed key.
  if (open_ && (AnsiSameText(path_, path) || IsChildOf(path_, path))) CloseKey();
  return true;
}

bool TRegistry::KeyExists(const AnsiString& key) {
  AnsiString path = Resolve(key);
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive hive = LoadHive(root_, true);
  // The root always exists, even with no file.
  return path.empty() || hive.Find(path) != nullptr;
}

void TRegistry::GetKeyNames(TStrings& names) {
  names.BeginUpdate();
  names.Clear();
  {
    auto& s = TheStore();
    std::lock_guard lock(s.m);
    Hive hive = LoadHive(root_, true);
    // Direct children only: with A open, A\B is listed as B but A\B\C is not; names keep the
    // hive's spelling.
    for (auto& k : hive.keys)
      if (IsChildOf(k.path, path_) && k.path.find('\\', path_.empty() ? 0 : path_.size() + 1) == AnsiString::npos)
        names.Add(k.path.substr(path_.empty() ? 0 : path_.size() + 1));
  }
  names.EndUpdate();
}

bool TRegistry::HasSubKeys() {
  TStringList names;
  GetKeyNames(names);
  return names.Count() > 0;
}

void TRegistry::GetValueNames(TStrings& names) {
  names.BeginUpdate();
  names.Clear();
  {
    auto& s = TheStore();
    std::lock_guard lock(s.m);
    Hive hive = LoadHive(root_, true);
    if (RegKey* k = hive.Find(path_))
      for (auto& v : k->values) names.Add(v.name);
  }
  names.EndUpdate();
}

bool TRegistry::GetDataInfo(const AnsiString& name, TRegDataInfo& info) {
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive hive = LoadHive(root_, true);
  RegValue* v = FindValue(hive.Find(path_), name);
  if (!v) {
    info = {};
    return false;
  }
  info.RegData = v->type;
  // An integer counts 4 bytes, binary data its bytes, and a string one more than its bytes: abc
  // gives 4.
  info.DataSize = v->type == rdInteger  ? 4
                  : v->type == rdBinary ? static_cast<int>(v->data.size())
                                        : static_cast<int>(v->data.size()) + 1;
  return true;
}

bool TRegistry::ValueExists(const AnsiString& name) {
  TRegDataInfo info;
  return GetDataInfo(name, info);
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) {
  TRegDataInfo info;
  // The result is ignored, so a missing value gives the type of the value-initialized info set by
  // GetDataInfo.
  GetDataInfo(name, info);
  return info.RegData;
}

int TRegistry::GetDataSize(const AnsiString& name) {
  TRegDataInfo info;
  // -1 means the value is missing.
  return GetDataInfo(name, info) ? info.DataSize : -1;
}

void TRegistry::CheckWritable(const AnsiString& name) const {
  if (readOnly_) throw ERegistryException("Не удалось записать значение '"_cp + name + "'");
}

namespace {

// Applies change to the value in the open key of a freshly loaded hive and
// stores the hive; the key is created when missing.
template <class Change>
void ChangeValue(HKEY root, const AnsiString& path, const AnsiString& name, Change change) {
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive stored = LoadHive(root, false);
  // With no key open path_ is empty, so the value goes to the root's own values.
  RegKey& key = path.empty() ? stored.Make("") : stored.Make(path);
  RegValue* v = FindValue(&key, name);
  if (!v) {
    // A new value starts as an empty string; change then sets its type and data.
    key.values.push_back({name, rdString, {}, 0});
    v = &key.values.back();
  }
  change(*v);
  try {
    SaveHive(root, stored);
  } catch (const Exception&) {
    // Any save failure is reported as a failure to write this value, replacing the exception that
    // caused it.
    throw ERegistryException("Не удалось записать значение '"_cp + name + "'");
  }
}

}  // namespace

bool TRegistry::DeleteValue(const AnsiString& name) {
  // A read-only key answers false here, where the writers throw.
  if (readOnly_) return false;
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive stored = LoadHive(root_, false);
  RegKey* k = stored.Find(path_);
  // A provided value is not in the file, so it cannot be deleted and gives false.
  if (!k || !FindValue(k, name)) return false;
  std::erase_if(k->values, [&](auto& v) { return AnsiSameText(v.name, name); });
  return TrySaveHive(root_, stored);
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive hive = LoadHive(root_, true);
  RegValue* v = FindValue(hive.Find(path_), name);
  // A missing value reads as an empty string, while ReadInteger and ReadBinaryData throw for one.
  if (!v) return {};
  // Integer and binary values raise instead of being converted.
  if (v->type != rdString && v->type != rdExpandString)
    throw ERegistryException("Неверный тип данных значения '"_cp + name + "'");
  return v->data;
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  CheckWritable(name);
  ChangeValue(root_, path_, name, [&](RegValue& v) {
    v.type = rdString;
    v.data = value;
  });
}

int TRegistry::ReadInteger(const AnsiString& name) {
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive hive = LoadHive(root_, true);
  RegValue* v = FindValue(hive.Find(path_), name);
  if (!v) throw ERegistryException("Не удалось прочитать значение '"_cp + name + "'");
  if (v->type != rdInteger) throw ERegistryException("Неверный тип данных значения '"_cp + name + "'");
  return v->integer;
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
  CheckWritable(name);
  ChangeValue(root_, path_, name, [&](RegValue& v) {
    v.type = rdInteger;
    v.data.clear();
    v.integer = value;
  });
}

int TRegistry::ReadBinaryData(const AnsiString& name, void* buffer, int size) {
  auto& s = TheStore();
  std::lock_guard lock(s.m);
  Hive hive = LoadHive(root_, true);
  RegValue* v = FindValue(hive.Find(path_), name);
  if (!v) throw ERegistryException("Не удалось прочитать значение '"_cp + name + "'");
  if (v->type != rdBinary) throw ERegistryException("Неверный тип данных значения '"_cp + name + "'");
  // Copies at most size bytes, a negative size counting as 0: size 10 on a 4-byte value copies 4
  // and returns 4.
  int n = std::min<int>(std::max(size, 0), static_cast<int>(v->data.size()));
  std::memcpy(buffer, v->data.data(), static_cast<std::size_t>(n));
  return n;
}

void TRegistry::WriteBinaryData(const AnsiString& name, const void* buffer, int size) {
  CheckWritable(name);
  ChangeValue(root_, path_, name, [&](RegValue& v) {
    v.type = rdBinary;
    // A negative size stores an empty value.
    v.data.assign(static_cast<const char*>(buffer), static_cast<std::size_t>(std::max(size, 0)));
  });
}

// ---- TRegistryIniFile ----

TRegistryIniFile::TRegistryIniFile(AnsiString keyPath, HKEY root) : TCustomIniFile(std::move(keyPath)) {
  // The key path is handed to the base class as its file name; OpenSection reads it back through
  // FileName().
  reg_.SetRootKey(root);
}

bool TRegistryIniFile::OpenSection(const AnsiString& section, bool create) {
  AnsiString base = NormalizePath(FileName());
  // Always absolute, so the key left open by an earlier call does not matter; an empty section is
  // the base key itself.
  AnsiString path = "\\" + base + (section.empty() ? AnsiString() : "\\" + NormalizePath(section));
  // Closed first so that a failed open leaves no earlier section open.
  reg_.CloseKey();
  return reg_.OpenKey(path, create);
}

AnsiString TRegistryIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& def) {
  if (!OpenSection(section, false) || !reg_.ValueExists(ident)) return def;
  // Integers read as decimal text and binary values give def; the file is reloaded for each of
  // these calls.
  if (reg_.GetDataType(ident) == rdInteger) return std::to_string(reg_.ReadInteger(ident));
  if (reg_.GetDataType(ident) != rdString) return def;
  return reg_.ReadString(ident);
}

void TRegistryIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  if (!OpenSection(section, true)) throw ERegistryException("Не удалось записать значение '"_cp + ident + "'");
  reg_.WriteString(ident, value);
}

int TRegistryIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int def) {
  if (!OpenSection(section, false) || !reg_.ValueExists(ident)) return def;
  if (reg_.GetDataType(ident) == rdInteger) return reg_.ReadInteger(ident);
  // A value of another type is left to the base class's ReadInteger.
  return TCustomIniFile::ReadInteger(section, ident, def);
}

void TRegistryIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  if (!OpenSection(section, true)) throw ERegistryException("Не удалось записать значение '"_cp + ident + "'");
  reg_.WriteInteger(ident, value);
}

void TRegistryIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  // Stored as the integer 1 or 0.
  WriteInteger(section, ident, value ? 1 : 0);
}

void TRegistryIniFile::ReadSection(const AnsiString& section, TStrings& keys) {
  if (OpenSection(section, false))
    reg_.GetValueNames(keys);
  else
    keys.Clear();
}

void TRegistryIniFile::ReadSections(TStrings& sections) {
  // Sections are the direct subkeys of the base key.
  if (OpenSection("", false))
    reg_.GetKeyNames(sections);
  else
    sections.Clear();
}

void TRegistryIniFile::ReadSectionValues(const AnsiString& section, TStrings& values) {
  TStringList names;
  ReadSection(section, names);
  values.BeginUpdate();
  values.Clear();
  // Each value is shown through ReadString, so a binary one shows as its name and = with nothing
  // after it.
  for (int i = 0; i < names.Count(); ++i) values.Add(names[i] + "=" + ReadString(section, names[i], ""));
  values.EndUpdate();
}

void TRegistryIniFile::EraseSection(const AnsiString& section) {
  reg_.CloseKey();
  // Always absolute; an empty section collapses to the base key, which is then deleted with all
  // its sections.
  reg_.DeleteKey("\\" + NormalizePath(FileName()) + "\\" + NormalizePath(section));
}

void TRegistryIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  // A missing section or value is ignored.
  if (OpenSection(section, false)) reg_.DeleteValue(ident);
}

}  // namespace rtl
