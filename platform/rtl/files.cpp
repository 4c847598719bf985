#include "platform/rtl/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/rtl/datetime.h"
#include "platform/rtl/system_errors.h"
#include "platform/rtl/textcase.h"

namespace rtl {

using namespace literals;

namespace {

struct CommandLine {
  std::mutex m;
  AnsiString programFile;  // empty: ask /proc/self/exe
  std::vector<AnsiString> args;
};

CommandLine& Cmd() {
  static CommandLine c;
  return c;
}

bool IsDelim(char c) { return c == '/' || c == '\\'; }

bool Stat(std::string_view name, struct stat& st) { return ::stat(NativePath(name).c_str(), &st) == 0; }

// Writes all bytes to fd; false on any error.
bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool MatchFrom(std::string_view name, std::string_view mask) {
  // Iterative match with one back-tracking point for the last "*".
  std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || AnsiUpperChar(mask[m]) == AnsiUpperChar(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

namespace {

// Opens a kept byte of a name: the one byte 1251 leaves unassigned.
constexpr char kKeptByte = '\x98';
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsKeptByte(std::string_view name, std::size_t i) {
  return name[i] == kKeptByte && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 && HexValue(name[i + 2]) >= 0;
}

// A name in UTF-8: its kept bytes as they were, the rest from 1251, "\"
// outside kept bytes turned into "/" when asked.
std::string NameToUtf8(std::string_view name, bool slashes) {
  std::string out;
  std::size_t run = 0;  // where the bytes not yet converted start
  auto convert = [&](std::size_t end) {
    if (end == run) return;
    std::string part = AnsiToUtf8(name.substr(run, end - run));
    if (slashes) std::replace(part.begin(), part.end(), '\\', '/');
    out += part;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!IsKeptByte(name, i)) continue;
    convert(i);
    out += static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
    i += 2;
    run = i + 1;
  }
  convert(name.size());
  return out;
}

// A UTF-8 text as 1251, what 1251 lacks kept byte by byte. A name keeps its
// "\" too, which would read as a delimiter, and its U+0098, which would
// read as a kept byte: so it reaches its file exactly.
AnsiString KeptFromUtf8(std::string_view native, bool name) {
  AnsiString out;
  out.reserve(native.size());
  for (std::size_t i = 0; i < native.size();) {
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceAt(native, i, cp);
    const int byte = n ? detail::ReverseLookup(detail::kCp1251High, cp) : -1;
    if (byte >= 0 && (!name || (byte != static_cast<unsigned char>(kKeptByte) && cp != '\\'))) {
      out += static_cast<char>(byte);
      i += n;
      continue;
    }
    // Kept byte by byte: a character 1251 lacks, a byte that is no UTF-8,
    // and "\", which names here read as a delimiter.
    for (std::size_t end = i + std::max<std::size_t>(n, 1); i < end; ++i) {
      const auto b = static_cast<unsigned char>(native[i]);
      out += kKeptByte;
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
    }
  }
  return out;
}

}  // namespace

std::string NativePath(std::string_view name) { return NameToUtf8(name, true); }

std::string NativeText(std::string_view text) { return NameToUtf8(text, false); }

AnsiString FromNativePath(std::string_view native) { return KeptFromUtf8(native, true); }

AnsiString FromNativeText(std::string_view native) { return KeptFromUtf8(native, false); }

AnsiString LeftOfText(std::string_view text, std::size_t maxUnits) {
  std::size_t i = 0, units = 0;
  while (i < text.size()) {
    std::size_t end = i + 1, size = 1;
    if (IsKeptByte(text, i)) {
      // One character is its lead kept byte and the continuation kept bytes
      // after it.
      const int lead = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      std::size_t have = 1;
      end = i + 3;
      while (have < length && end < text.size() && IsKeptByte(text, end)) {
        const int next = HexValue(text[end + 1]) * 16 + HexValue(text[end + 2]);
        if (next < 0x80 || next > 0xBF) break;
        end += 3;
        ++have;
      }
      size = length == 4 && have == 4 ? 2 : 1;
    }
    if (units + size > maxUnits) break;
    units += size;
    i = end;
  }
  return AnsiString(text.substr(0, i));
}

AnsiString ToSlashes(std::string_view name) {
  AnsiString s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

namespace {
// Where the name part starts: after the last "/" or "\", or after a drive
// prefix such as "C:" (only there: ":" is an ordinary character elsewhere).
std::size_t NameStart(std::string_view name) {
  auto it = std::find_if(name.rbegin(), name.rend(), IsDelim);
  std::size_t start = static_cast<std::size_t>(name.rend() - it);
  bool drive =
      name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return start == 0 && drive ? 2 : start;
}
}  // namespace

AnsiString ExtractFilePath(std::string_view name) { return ToSlashes(name.substr(0, NameStart(name))); }

AnsiString ExtractFileDir(std::string_view name) {
  AnsiString p = ExtractFilePath(name);
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

AnsiString ExtractFileName(std::string_view name) { return AnsiString(name.substr(NameStart(name))); }

AnsiString ExtractFileExt(std::string_view name) {
  AnsiString file = ExtractFileName(name);
  auto at = file.rfind('.');
  return at == AnsiString::npos ? AnsiString() : file.substr(at);
}

AnsiString ChangeFileExt(std::string_view name, std::string_view ext) {
  AnsiString s = ToSlashes(name);
  auto dot = s.rfind('.');
  if (dot != AnsiString::npos && dot >= NameStart(name)) s.erase(dot);
  return s + AnsiString(ext);
}

AnsiString IncludeTrailingPathDelimiter(std::string_view path) {
  AnsiString s = ToSlashes(path);
  if (s.empty() || s.back() != '/') s.push_back('/');
  return s;
}

AnsiString ExcludeTrailingPathDelimiter(std::string_view path) {
  AnsiString s = ToSlashes(path);
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

AnsiString ExpandFileName(std::string_view name) {
  AnsiString s = ToSlashes(name);
  if (s.empty() || s[0] != '/') s = IncludeTrailingPathDelimiter(GetCurrentDir()) + s;
  std::vector<AnsiString> parts;
  std::size_t i = 0;
  while (i <= s.size()) {
    std::size_t j = s.find('/', i);
    if (j == AnsiString::npos) j = s.size();
    AnsiString part = s.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  AnsiString r;
  for (auto& p : parts) r += "/" + p;
  if (r.empty() || (s.size() > 1 && s.back() == '/')) r += "/";
  return r;
}

void SetCommandLine(int argc, const char* const* argv) {
  auto& c = Cmd();
  std::lock_guard lock(c.m);
  c.args.clear();
  for (int i = 1; i < argc; ++i) c.args.push_back(FromNativePath(argv[i]));
}

void SetProgramFileName(const AnsiString& fileName) {
  auto& c = Cmd();
  std::lock_guard lock(c.m);
  c.programFile = ToSlashes(fileName);
}

AnsiString ParamStr(int index) {
  auto& c = Cmd();
  std::lock_guard lock(c.m);
  if (index == 0) {
    if (!c.programFile.empty()) return c.programFile;
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? FromNativePath(std::string_view(buf, static_cast<std::size_t>(n))) : AnsiString();
  }
  if (index < 0 || index > static_cast<int>(c.args.size())) return {};
  return c.args[static_cast<std::size_t>(index - 1)];
}

int ParamCount() {
  auto& c = Cmd();
  std::lock_guard lock(c.m);
  return static_cast<int>(c.args.size());
}

AnsiString ProgramFolder() { return ExtractFilePath(ParamStr(0)); }

namespace {
// A TMPDIR that can stand as the temporary folder: a folder that is not the
// kernel's or the devices' own. A missing folder or one without the right
// to write stays: the export that needs it says so, naming it.
bool ServesAsTemporaryFolder(const char* dir) {
  if (!dir || !*dir) return false;
  struct stat st {};
  if (::stat(dir, &st) != 0) return errno == ENOENT || errno == EACCES;
  if (!S_ISDIR(st.st_mode)) return false;
  char* real = ::realpath(dir, nullptr);
  if (!real) return false;
  const std::string resolved = real;
  std::free(real);
  for (const char* system : {"/proc", "/sys", "/dev"})
    if (resolved == system || resolved.rfind(std::string(system) + "/", 0) == 0) return false;
  return true;
}
}  // namespace

AnsiString GetTempPath() {
  // A TMPDIR that cannot serve (a device, a pipe, the kernel's files, a
  // link loop, a name too long) gives way to the system's folder.
  const char* dir = std::getenv("TMPDIR");
  AnsiString path = ServesAsTemporaryFolder(dir) ? FromNativePath(dir) : AnsiString("/tmp");
  return IncludeTrailingPathDelimiter(ExpandFileName(path));
}

AnsiString GetTempFileName(std::string_view folder, std::string_view prefix) {
  AnsiString dir = folder.empty() ? GetTempPath() : IncludeTrailingPathDelimiter(folder);
  std::string pattern = NativePath(dir + AnsiString(prefix)) + "XXXXXX.tmp";
  int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return FromNativePath(pattern);
}

namespace {

// stem + ext in folder, or stem + "-N" + ext, created exclusively with mode;
// "" with errno EEXIST when every name is taken.
AnsiString ClaimNumberedName(std::string_view folder, std::string_view stem, std::string_view ext, mode_t mode) {
  const AnsiString base = IncludeTrailingPathDelimiter(folder) + AnsiString(stem);
  for (int n = 1; n <= 1000; ++n) {
    const AnsiString name = base + (n == 1 ? AnsiString() : "-" + std::to_string(n)) + AnsiString(ext);
    const int fd = ::open(NativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// prefix + six random letters + ext in folder, created exclusively (0600).
AnsiString ClaimRandomName(std::string_view folder, std::string_view prefix, std::string_view ext) {
  std::string pattern = NativePath(IncludeTrailingPathDelimiter(folder) + AnsiString(prefix)) + "XXXXXX";
  const std::string nativeExt = NativePath(ext);
  pattern += nativeExt;
  const int fd = ::mkstemps(pattern.data(), static_cast<int>(nativeExt.size()));
  if (fd < 0) return {};
  ::close(fd);
  return FromNativePath(pattern);
}

}  // namespace

AnsiString CreateUniqueFile(std::string_view folder, std::string_view stem, std::string_view ext) {
  return ClaimNumberedName(folder, stem, ext, 0644);
}

AnsiString CreateTemporaryFile(std::string_view stem, std::string_view ext) {
  const AnsiString folder = GetTempPath();
  if (!stem.empty()) {
    const AnsiString name = ClaimNumberedName(folder, stem, ext, 0600);
    if (!name.empty() || errno != EEXIST) return name;
  }
  return ClaimRandomName(folder, "fr", ext);
}

AnsiString GetCurrentDir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? FromNativePath(buf) : AnsiString();
}

bool SetCurrentDir(std::string_view dir) { return ::chdir(NativePath(dir).c_str()) == 0; }

bool CreateNewFile(std::string_view name) {
  const int fd = ::open(NativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool MayUseFolder(std::string_view dir) {
  struct stat st;
  return ::stat(NativePath(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::faccessat(AT_FDCWD, NativePath(dir).c_str(), R_OK | W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsPlainFile(std::string_view name) {
  struct stat st;
  return ::lstat(NativePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileExists(std::string_view name) {
  struct stat st;
  return Stat(name, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view name) {
  struct stat st;
  return Stat(name, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view dir) { return ::mkdir(NativePath(dir).c_str(), 0777) == 0; }
bool CreatePrivateDir(std::string_view dir) { return ::mkdir(NativePath(dir).c_str(), 0700) == 0; }
bool RemoveDir(std::string_view dir) { return ::rmdir(NativePath(dir).c_str()) == 0; }

bool ForceDirectories(std::string_view dir) {
  AnsiString d = ExcludeTrailingPathDelimiter(dir);
  if (d.empty()) return false;
  if (DirectoryExists(d)) return true;
  AnsiString parent = ExtractFileDir(d);
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  return CreateDir(d) || DirectoryExists(d);
}

bool DeleteFile(std::string_view name) {
  if (DirectoryExists(name)) return false;
  return ::unlink(NativePath(name).c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  std::string from = NativePath(oldName), to = NativePath(newName);
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

double FileAge(std::string_view name) {
  struct stat st;
  if (!Stat(name, st) || S_ISDIR(st.st_mode)) return -1;
  return LocalDateTimeFromUnix(st.st_mtime);
}

std::int64_t FileSize(std::string_view name) {
  struct stat st;
  if (!Stat(name, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (MatchFrom(name, mask)) return true;
  // "name.*" also stands for a name without an extension.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return MatchFrom(name, mask.substr(0, mask.size() - 2));
  return false;
}

int FindFirst(std::string_view path, int attr, TSearchRec& rec) {
  FindClose(rec);
  AnsiString folder = ExtractFilePath(path);
  AnsiString mask = ExtractFileName(path);
  std::string native = NativePath(folder.empty() ? AnsiString(".") : folder);
  if (native.back() != '/') native += '/';
  DIR* dir = ::opendir(native.c_str());
  if (!dir) return ENOENT;
  auto found = std::make_shared<std::vector<TSearchRec>>();
  while (dirent* e = ::readdir(dir)) {
    AnsiString name = FromNativePath(e->d_name);
    if (!MatchesMask(name, mask)) continue;
    struct stat st;
    if (::stat((native + e->d_name).c_str(), &st) != 0) continue;
    int a = 0;
    if (S_ISDIR(st.st_mode))
      a |= faDirectory;
    else
      a |= faArchive;
    if (name.size() > 0 && name[0] == '.' && name != "." && name != "..") a |= faHidden;
    if (::access((native + e->d_name).c_str(), W_OK) != 0) a |= faReadOnly;
    // Plain files always; folders and hidden entries only when asked for.
    if ((a & faDirectory) && !(attr & faDirectory)) continue;
    if ((a & faHidden) && !(attr & faHidden)) continue;
    TSearchRec r;
    r.Name = name;
    r.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    r.Attr = a;
    r.Time = LocalDateTimeFromUnix(st.st_mtime);
    found->push_back(std::move(r));
  }
  ::closedir(dir);
  std::reverse(found->begin(), found->end());  // hand out from the back
  rec.pending = found;
  return FindNext(rec);
}

int FindNext(TSearchRec& rec) {
  if (!rec.pending || rec.pending->empty()) return ENOENT;
  auto pending = rec.pending;
  TSearchRec next = std::move(pending->back());
  pending->pop_back();
  rec.Name = std::move(next.Name);
  rec.Size = next.Size;
  rec.Attr = next.Attr;
  rec.Time = next.Time;
  return 0;
}

void FindClose(TSearchRec& rec) { rec.pending.reset(); }

std::vector<AnsiString> FindFiles(std::string_view pathWithMask) {
  std::vector<AnsiString> names;
  AnsiString folder = ExtractFilePath(pathWithMask);
  TSearchRec rec;
  for (int rc = FindFirst(pathWithMask, faAnyFile & ~(faDirectory | faHidden), rec); rc == 0; rc = FindNext(rec))
    names.push_back(folder + rec.Name);
  FindClose(rec);
  return names;
}

namespace {

// Writes through a file descriptor; used by the atomic save.
class FdStream : public TStream {
 public:
  FdStream(int fd, std::string_view name) : fd_(fd), name_(name) {}
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (count <= 0) return 0;
    if (!WriteAll(fd_, static_cast<const char*>(buffer), static_cast<std::size_t>(count))) Failed(errno);
    return count;
  }
  // The system's reason ("Нет места на диске") is what the user can act on.
  [[noreturn]] void Failed(int error) const { throw EWriteError(FileWriteErrorText(name_, error)); }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    off_t r = ::lseek(fd_, offset, origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END);
    if (r < 0) throw EStreamError("Ошибка перехода в файле \""_cp + name_ + "\". "_cp + SystemErrorText(errno));
    return r;
  }
  void SetSize(std::int64_t newSize) override {
    if (::ftruncate(fd_, newSize) != 0)
      throw EStreamError("Не могу изменить размер файла \""_cp + name_ + "\". "_cp + SystemErrorText(errno));
  }

 private:
  int fd_;
  AnsiString name_;
};

std::function<void(std::string_view)>& SaveFault() {
  static std::function<void(std::string_view)> fault;
  return fault;
}

}  // namespace

void SetSaveFaultForTests(std::function<void(std::string_view name)> fault) { SaveFault() = std::move(fault); }

namespace {

// What a save to a name the user chose replaces, as the user means it: the
// name itself, or the file a symbolic link there leads to (through every
// link on the way; it need not exist yet), so that the link stays and the
// file it names gets the bytes. Something that is no file (a device, a named
// pipe, a socket) is refused: a file saved over it would take its place and
// its mode, and writing into it is no save. 0 or why not (an errno value, or
// one of the kinds below).
constexpr int kIsDevice = -1, kIsPipe = -2, kIsSocket = -3;

int NativeFileToReplace(std::string_view name, std::string& path) {
  path = NativePath(name);
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return kIsDevice;
    if (S_ISFIFO(st.st_mode)) return kIsPipe;
    if (S_ISSOCK(st.st_mode)) return kIsSocket;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (links >= 40) return ELOOP;  // as the system counts a loop
    const std::size_t slash = path.rfind('/');
    // A link someone else left in a shared folder of everyone's (/tmp) is
    // not followed, as the system itself refuses to follow it.
    struct stat folder;
    const std::string folderName = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (::stat(folderName.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) &&
        st.st_uid != ::geteuid() && st.st_uid != folder.st_uid)
      return EACCES;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) return errno;
    to.resize(static_cast<std::size_t>(n));
    path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
}

AnsiString CannotReplaceText(std::string_view name, int why) {
  switch (why) {
    case kIsDevice: return "Не могу создать файл \""_cp + AnsiString(name) + "\". Это устройство, а не обычный файл"_cp;
    case kIsPipe:
      return "Не могу создать файл \""_cp + AnsiString(name) + "\". Это именованный канал, а не обычный файл"_cp;
    case kIsSocket: return "Не могу создать файл \""_cp + AnsiString(name) + "\". Это сокет, а не обычный файл"_cp;
    default: return FileCreateErrorText(name, why);
  }
}

}  // namespace

AnsiString FileToReplace(std::string_view name) {
  std::string path;
  if (const int why = NativeFileToReplace(name, path)) throw EFCreateError(CannotReplaceText(name, why));
  return FromNativePath(path);
}

AnsiString CreateFileBeside(std::string_view name, std::string_view ext) {
  // Beside the file a link leads to, where it will be renamed: a rename
  // cannot cross from one file system to another.
  std::string target;
  AnsiString folder =
      ExtractFilePath(NativeFileToReplace(name, target) == 0 ? FromNativePath(target) : AnsiString(name));
  if (folder.empty()) folder = "./";
  const AnsiString claimed = ClaimRandomName(folder, "~zarnik-", ext);
  if (claimed.empty()) return claimed;
  // The mode any new file gets, as the user's mask allows.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(NativePath(claimed).c_str(), 0666 & ~mask);
  return claimed;
}

void SaveFileAtomically(std::string_view name, const std::function<void(TStream&)>& writer) {
  std::string target;
  if (const int why = NativeFileToReplace(name, target)) throw EFCreateError(CannotReplaceText(name, why));
  // A short name of its own in the target's folder: the target's name with
  // a suffix would not fit where the target's name uses the whole length a
  // name may have.
  const std::size_t slash = target.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "~zarnik-XXXXXX.tmp";
  int fd = ::mkstemps(temp.data(), 4);
  if (fd < 0) throw EFCreateError(FileCreateErrorText(name, errno));
  // Keep the permissions of the file being replaced.
  struct stat st;
  mode_t mode = 0666;
  if (::stat(target.c_str(), &st) == 0)
    mode = st.st_mode & 07777;
  else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd, mode);
  try {
    FdStream stream(fd, name);
    writer(stream);
    if (SaveFault()) SaveFault()(name);
    if (::fsync(fd) != 0) stream.Failed(errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw EFCreateError(FileCreateErrorText(name, err));
  }
}

void SaveFileAtomically(std::string_view name, std::string_view bytes) {
  SaveFileAtomically(name, [&](TStream& s) { s.WriteString(bytes); });
}

bool ReplaceFile(std::string_view target, std::string_view replacement) {
  std::string to;
  if (const int why = NativeFileToReplace(target, to)) {
    errno = why > 0 ? why : EINVAL;
    return false;
  }
  const std::string from = NativePath(replacement);
  // The file keeps the permissions the user gave the one it replaces.
  struct stat st;
  if (::stat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(from.c_str(), st.st_mode & 07777);
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace rtl
