// Paths, files and folders. Names are 1251 strings inside the program; they
// become UTF-8 only at the operating-system edge (NativePath). Every function
// accepts "\" as well as "/" and the path functions answer with "/".
//
// A name from the operating system may hold any character, and any byte. So
// that such a name still reaches the file it names, FromNativePath keeps
// what 1251 cannot carry byte by byte: each byte of such a character (and of
// a byte that is no UTF-8, and of a "\", which would read as a delimiter
// here) becomes 0x98, the one byte 1251 leaves unassigned, and two
// hexadecimal digits. The path functions see those as ordinary characters;
// NativePath and NativeText give the bytes back. So "目/r.pdf" (目 is
// E7 9B AE) is held as 0x98 "E7" 0x98 "9B" 0x98 "AE" "/r.pdf", and names of
// 1251 characters read as they always did.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace rtl {

constexpr char PathDelim = '/';

// The UTF-8 name the operating system sees, "\" turned into "/".
std::string NativePath(std::string_view name);
// A name from the operating system as a 1251 string (its kept bytes above).
AnsiString FromNativePath(std::string_view native);
// A 1251 text that may hold names (a message naming a file) in UTF-8, the
// names' kept bytes given back; "\" stays.
std::string NativeText(std::string_view text);
// A UTF-8 text from outside (a printer's option, what a window shows) as a
// 1251 text: what 1251 lacks is kept as in FromNativePath, so NativeText
// gives the text back whole; "\" stays itself.
AnsiString FromNativeText(std::string_view native);
// The start of a 1251 text that may hold kept bytes, at most maxUnits
// UTF-16 units long as shown (a character beyond the basic plane takes two,
// as an edit's maximum length counts), cut only between whole characters:
// never inside a kept character.
AnsiString LeftOfText(std::string_view text, std::size_t maxUnits);

// ---- path texts ----
AnsiString ToSlashes(std::string_view name);
// Everything up to and including the last delimiter ("" when none); a drive
// prefix "C:" at the start also ends the folder part.
AnsiString ExtractFilePath(std::string_view name);
// ExtractFilePath without its trailing delimiter (kept for the root "/").
AnsiString ExtractFileDir(std::string_view name);
AnsiString ExtractFileName(std::string_view name);
// From the last "." of the name part, with the dot ("" when none).
AnsiString ExtractFileExt(std::string_view name);
// Replaces (or adds) the extension; ext includes its dot.
AnsiString ChangeFileExt(std::string_view name, std::string_view ext);
AnsiString IncludeTrailingPathDelimiter(std::string_view path);
AnsiString ExcludeTrailingPathDelimiter(std::string_view path);
// Absolute against the current folder, with "." and ".." resolved textually.
AnsiString ExpandFileName(std::string_view name);

// ---- the program and its surroundings ----
// ParamStr(0) is the program's full file name (from /proc/self/exe unless a
// test or the start-up code set it); ParamStr(n) the n-th argument.
AnsiString ParamStr(int index);
int ParamCount();
void SetCommandLine(int argc, const char* const* argv);
// Overrides ParamStr(0) (tests point the program folder at a scratch folder).
void SetProgramFileName(const AnsiString& fileName);
// The program's folder with a trailing "/".
AnsiString ProgramFolder();
// TMPDIR, else /tmp, as a whole path with a trailing "/".
AnsiString GetTempPath();
// Creates a new empty file named prefix + unique digits + ".tmp" in folder
// (the temporary folder when empty) and answers its full name; "" when it
// cannot be created (a missing folder, no rights).
AnsiString GetTempFileName(std::string_view folder, std::string_view prefix);
// Creates a new empty file named stem + ext in folder, or stem + "-2" + ext,
// "-3" and so on when that name is taken (by another copy of the program
// too: the name is claimed by creating the file), and answers its full name;
// "" when none can be created.
AnsiString CreateUniqueFile(std::string_view folder, std::string_view stem, std::string_view ext);
// A new empty file of this user's alone (mode 0600) in the temporary folder,
// claimed by creating it, so that no file of anybody's of that name is
// written over and no link another user placed there is followed: stem +
// ext, or stem + "-2" + ext and so on when taken; a name of random letters
// + ext when stem is empty or every numbered name is taken. "" when none
// can be created. Removing it, when it is not wanted after all, is the
// caller's task.
AnsiString CreateTemporaryFile(std::string_view stem, std::string_view ext);
// A new empty file of the program's own in the folder of name (of the file
// a link of that name leads to), a short name (~zarnik-XXXXXX + ext) claimed
// by creating it, with the mode a new file gets: something to write aside
// and then put in name's place with ReplaceFile. "" when none can be
// created.
AnsiString CreateFileBeside(std::string_view name, std::string_view ext);
// Creates name itself, new and empty with the mode a new file gets; false
// when anything is there already (a file, a folder, a link, even one that
// leads nowhere) or it cannot be made: nothing of anybody's is written over.
bool CreateNewFile(std::string_view name);
// True when name is a regular file itself: not a link, folder, device, pipe
// or socket.
bool IsPlainFile(std::string_view name);
// True when dir is a folder this process may list, enter and write into,
// with the rights the file system applies to it.
bool MayUseFolder(std::string_view dir);
AnsiString GetCurrentDir();
bool SetCurrentDir(std::string_view dir);

// ---- files and folders ----
bool FileExists(std::string_view name);       // a file, not a folder
bool DirectoryExists(std::string_view name);  // a folder
bool CreateDir(std::string_view dir);
// A new folder only its owner may enter (mode 0700); false when anything
// is there already or it cannot be made.
bool CreatePrivateDir(std::string_view dir);
bool RemoveDir(std::string_view dir);
// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(std::string_view dir);
bool DeleteFile(std::string_view name);
// Fails (false) when newName already exists, as the program expects.
bool RenameFile(std::string_view oldName, std::string_view newName);
// Modification time as a local date-time (days since 30 Dec 1899); -1 when missing.
double FileAge(std::string_view name);
// Size in bytes; -1 when missing.
std::int64_t FileSize(std::string_view name);

// ---- search ----
// Case-insensitive (1251) match of a file name against a mask: "?" is one
// character, "*" any run (also empty); a mask ending in ".*" also matches
// names without an extension, so "*.*" matches everything.
bool MatchesMask(std::string_view name, std::string_view mask);

enum : int {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faAnyFile = 0x3F,
};

struct TSearchRec {
  AnsiString Name;  // the name alone, 1251
  std::int64_t Size = 0;
  int Attr = 0;
  double Time = 0;  // local date-time of the last change
  // Internal: the matches not yet handed out.
  std::shared_ptr<std::vector<TSearchRec>> pending;
};

// path is a folder plus a mask ("Data\??????_????.bin"). Plain files always
// match; folders (including "." and "..") and hidden (dot) files only when
// attr asks for them. Entries come in the order the file system lists them.
// Answers 0 on a match, non-zero when there is none.
int FindFirst(std::string_view path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);
// All matches of a mask in one call (plain files only): full names.
std::vector<AnsiString> FindFiles(std::string_view pathWithMask);

// ---- safe replacement ----
// Writes bytes to a new file beside name, flushes it to disk and renames it
// over name, so an interrupted or failed write leaves the old file intact.
// The new file keeps the permissions of the old one; a name that is a
// symbolic link is written through (see FileToReplace), and one that is or
// leads to a device, a named pipe or a socket is refused.
// Raises EFCreateError / EWriteError on failure.
void SaveFileAtomically(std::string_view name, std::string_view bytes);
// The same with a writer that fills a stream; when the writer throws, the
// exception passes through and the old file stays as it was.
void SaveFileAtomically(std::string_view name, const std::function<void(TStream&)>& writer);
// Tests install a fault here to fail atomic saves after the bytes are written
// (as a full disk would); an exception it throws aborts the save.
void SetSaveFaultForTests(std::function<void(std::string_view name)> fault);
// The file a save to name replaces: name, or where name is a symbolic link
// the file it leads to (which may not exist yet), so that a save writes
// through the link and the link stays. Raises EFCreateError, naming name and
// saying why in Russian, when name is or leads to a device, a named pipe or a
// socket, or its links go round. SaveFileAtomically and ReplaceFile do this
// themselves; a writer that puts its temporary file beside the target asks
// first.
AnsiString FileToReplace(std::string_view name);
// Renames replacement over target (over the file a link there leads to),
// giving it the permissions of the file it replaces; false on failure (errno
// says why; EINVAL for a target that is no file).
bool ReplaceFile(std::string_view target, std::string_view replacement);

}  // namespace rtl
