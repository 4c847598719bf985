#include "platform/rtl/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/rtl/datetime.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

using namespace rtl;

namespace {
void Touch(const std::string& name, const std::string& bytes = "") {
  std::ofstream(NativePath(name), std::ios::binary) << bytes;
}
}  // namespace

TEST(Paths, AcceptBothDelimitersAndAnswerWithSlashes) {
  struct Case {
    const char* name;
    const char* path;
    const char* file;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\Prog\\Data\\131105_0930.bin", "C:/Prog/Data/", "131105_0930.bin", ".bin"},
      {"/opt/zarnik/Zarnik.ini", "/opt/zarnik/", "Zarnik.ini", ".ini"},
      {"dir/sub.d\\noext", "dir/sub.d/", "noext", ""},
      {"name", "", "name", ""},
      {"a/b.tar.gz", "a/", "b.tar.gz", ".gz"},
      {"a/", "a/", "", ""},
      {"C:name.txt", "C:", "name.txt", ".txt"},
      {"/tmp/a:b.c", "/tmp/", "a:b.c", ".c"},
      {"dir.d/x", "dir.d/", "x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
  EXPECT_EQ(ChangeFileExt("Data\\131105_0930.bin", ".note"), "Data/131105_0930.note");
  EXPECT_EQ(ChangeFileExt("dir.x/file", ".txt"), "dir.x/file.txt");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a\\b"), "a/b/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a/b/"), "a/b/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a/b/"), "a/b");
  EXPECT_EQ(ExtractFileDir("/x/y/z.txt"), "/x/y");
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d.txt"), "/a/c/d.txt");
  EXPECT_EQ(ExpandFileName("\\a\\..\\..\\b\\"), "/b/");
  EXPECT_EQ(ExpandFileName("rel"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "rel");
}

// Names from the operating system in any script, and any bytes, reach their
// files: what 1251 lacks is kept inside the 1251 name and given back at the
// edge; names of 1251 characters are held as they always were.
TEST(Paths, NativeNamesOfAnyCharacterComeBackWhole) {
  struct Case {
    std::string native;
    bool plain1251;  // held as the plain 1251 text
  } cases[] = {
      {"/tmp/Отчет №5.pdf", true},
      {"/tmp/目录😀/r.pdf", false},
      {"a\\b.pdf", false},             // a backslash is part of a Linux name
      {"\xC2\x98.txt", false},         // U+0098, the character of the byte that keeps the others
      {"bad\xFF\xC0\xAF.txt", false},  // bytes that are no UTF-8
      {"x\x98"
       "E7.txt",
       false},  // what looks like a kept byte, from outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    const AnsiString held = FromNativePath(c.native);
    EXPECT_EQ(NativePath(held), c.native);
    EXPECT_EQ(NativeText(held), c.native);
    if (c.plain1251) {
      EXPECT_EQ(held, Utf8ToAnsi(c.native));
    }
  }
  // The path functions see a kept character as an ordinary one.
  const AnsiString folder = FromNativePath("/tmp/目录😀/");
  const AnsiString name = folder + FromNativePath("报告 a\\b.html");
  EXPECT_EQ(ExtractFilePath(name), folder);
  EXPECT_EQ(NativePath(ExtractFileName(name)), "报告 a\\b.html");
  EXPECT_EQ(NativePath(ChangeFileExt(name, ".files")), "/tmp/目录😀/报告 a\\b.files");
  EXPECT_EQ(ExtractFileExt(name), ".html");
  // A name written with "\" as its delimiter still reads as a path.
  EXPECT_EQ(NativePath(FromNativePath("目") + "\\x.txt"), "目/x.txt");
  EXPECT_EQ(NativeText("C:\\dir"), "C:\\dir");
}

// A text from outside (a printer's option, what a window gives back) keeps
// what 1251 lacks as a name does, so NativeText gives it back whole; a "\"
// and U+0098 stay plain 1251 there, as a text of 1251 is held as before.
TEST(Paths, NativeTextsKeepWhat1251Lacks) {
  const struct {
    std::string native;
    AnsiString held;
  } cases[] = {
      {"Fach oben (B\xC3\xBCro)",
       "Fach oben (B\x98"
       "C3\x98"
       "BCro)"},
      {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 C:\\dir", "\xCE\xF2\xF7\xB8\xF2 C:\\dir"},
      {"\xC2\x98", "\x98"},
      {"\xF0\x9F\x98\x80",
       "\x98"
       "F0\x98"
       "9F\x98"
       "98\x98"
       "80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(FromNativeText(c.native), c.held);
    EXPECT_EQ(NativeText(c.held), c.native);
  }
}

// A text is cut between whole characters as the user sees them: a kept
// character is never split, and one beyond the basic plane counts two.
TEST(Paths, LeftOfTextCutsOnlyWholeCharacters) {
  const AnsiString held = "\xCA" + FromNativeText("\xC3\xBC\xF0\x9F\x98\x80") + "z";  // "Кü😀z"
  const struct {
    std::size_t units;
    std::string native;
  } cases[] = {
      {0, ""},
      {1, "\xD0\x9A"},
      {2, "\xD0\x9A\xC3\xBC"},
      {3, "\xD0\x9A\xC3\xBC"},
      {4, "\xD0\x9A\xC3\xBC\xF0\x9F\x98\x80"},
      {5, "\xD0\x9A\xC3\xBC\xF0\x9F\x98\x80z"},
      {99, "\xD0\x9A\xC3\xBC\xF0\x9F\x98\x80z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    EXPECT_EQ(NativeText(LeftOfText(held, c.units)), c.native);
  }
  // A lone kept byte and a 0x98 of 1251 text count one each.
  EXPECT_EQ(LeftOfText("\x98"
                       "80ab",
                       2),
            "\x98"
            "80a");
  EXPECT_EQ(LeftOfText("\x98xy", 2), "\x98x");
}

// Every file operation reaches a folder whose name 1251 cannot spell, and
// lists such names so that they open again.
TEST(Files, WorkInAFolderOfAnyName) {
  support::ScratchFolder scratch;
  const AnsiString dir = FromNativePath(scratch.Path()) + FromNativePath("目录😀 a\\b") + "/";
  EXPECT_TRUE(ForceDirectories(dir + "sub"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.Folder() / "目录😀 a\\b" / "sub"));
  SaveFileAtomically(dir + "r.pdf", std::string_view("pdf"));
  { TFileStream(dir + FromNativePath("报告.txt"), fmCreate).WriteString("txt"); }
  EXPECT_EQ(support::ReadFile((scratch.Folder() / "目录😀 a\\b" / "报告.txt").string()), "txt");
  std::set<std::string> found;
  for (const AnsiString& f : FindFiles(dir + "*")) {
    found.insert(NativePath(ExtractFileName(f)));
    EXPECT_GT(FileSize(f), 0) << NativePath(f);
  }
  EXPECT_EQ(found, (std::set<std::string>{"r.pdf", "报告.txt"}));
  EXPECT_TRUE(RenameFile(dir + "r.pdf", dir + FromNativePath("😀.pdf")));
  EXPECT_EQ(support::ReadFile((scratch.Folder() / "目录😀 a\\b" / "😀.pdf").string()), "pdf");
  const AnsiString cwd = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir));
  EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), dir);
  ASSERT_TRUE(SetCurrentDir(cwd));
}

TEST(Paths, ProgramFolderAndTemporaryFiles) {
  EXPECT_FALSE(ParamStr(0).empty());  // from /proc/self/exe
  SetProgramFileName("C:\\Zarnik\\zarnik");
  EXPECT_EQ(ProgramFolder(), "C:/Zarnik/");
  SetProgramFileName("");

  support::ScratchFolder dir;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  EXPECT_EQ(GetTempPath(), dir.Path());
  AnsiString a = GetTempFileName("", "fr");
  AnsiString b = GetTempFileName(dir.Path(), "fr");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_NE(a, b);
  for (const auto& name : {a, b}) {
    EXPECT_EQ(ExtractFilePath(name), dir.Path());
    EXPECT_EQ(ExtractFileName(name).substr(0, 2), "fr");
    EXPECT_EQ(ExtractFileExt(name), ".tmp");
    EXPECT_EQ(FileSize(name), 0);  // exists, empty
  }
  EXPECT_EQ(GetTempFileName(dir.Path() + "missing/", "fr"), "");
}

TEST(Paths, UniqueFilesClaimTheirNameAndNeverReuseOne) {
  support::ScratchFolder dir;
  Touch(dir.Path() + "zarnik-chart-3.pdf", "kept");  // taken already
  std::vector<AnsiString> names;
  for (int i = 0; i < 4; ++i) names.push_back(CreateUniqueFile(dir.Path(), "zarnik-chart", ".pdf"));
  const std::vector<AnsiString> expected = {dir.Path() + "zarnik-chart.pdf", dir.Path() + "zarnik-chart-2.pdf",
                                            dir.Path() + "zarnik-chart-4.pdf", dir.Path() + "zarnik-chart-5.pdf"};
  EXPECT_EQ(names, expected);
  for (const auto& name : names) EXPECT_EQ(FileSize(name), 0);
  EXPECT_EQ(support::ReadFile(NativePath(dir.Path() + "zarnik-chart-3.pdf")), "kept");
  EXPECT_EQ(CreateUniqueFile(dir.Path() + "missing/", "x", ".pdf"), "");
  // A work file beside a file: a fresh name of the program's own each time,
  // with the mode any new file gets; nothing of the user's is touched.
  const AnsiString beside = CreateFileBeside(dir.Path() + "zarnik-chart.pdf", ".part");
  const AnsiString again = CreateFileBeside(dir.Path() + "zarnik-chart.pdf", ".part");
  EXPECT_NE(beside, again);
  for (const AnsiString& name : {beside, again}) {
    EXPECT_EQ(ExtractFilePath(name), dir.Path());
    EXPECT_EQ(ExtractFileName(name).substr(0, 8), "~zarnik-");
    EXPECT_EQ(ExtractFileExt(name), ".part");
    EXPECT_EQ(FileSize(name), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(NativePath(name)).permissions()), 0666 & ~mask);
  }
  EXPECT_EQ(support::ReadFile(NativePath(dir.Path() + "zarnik-chart-3.pdf")), "kept");
  EXPECT_EQ(CreateFileBeside(dir.Path() + "missing/x.pdf", ".part"), "");
}

TEST(Files, ExistenceFoldersRenameDelete) {
  support::ScratchFolder dir;
  AnsiString data = dir.Path() + "Data\\Deep\\Er";
  EXPECT_FALSE(DirectoryExists(data));
  EXPECT_TRUE(ForceDirectories(data));
  EXPECT_TRUE(DirectoryExists(data));
  EXPECT_FALSE(FileExists(data));
  EXPECT_FALSE(CreateDir(data));  // already there

  AnsiString file = dir.Path() + "Примечание.note"_cp;
  Touch(file, "12345");
  EXPECT_TRUE(FileExists(file));
  EXPECT_EQ(FileSize(file), 5);
  EXPECT_GT(FileAge(file), 40000.0);                // a date after 2009
  EXPECT_NEAR(FileAge(file), Now(), 10.0 / 86400);  // just written, local time like Now
  EXPECT_EQ(FileAge(dir.Path() + "none"), -1);
  EXPECT_EQ(FileSize(dir.Path() + "none"), -1);

  AnsiString other = dir.Path() + "other.note";
  Touch(other);
  EXPECT_FALSE(RenameFile(file, other));  // the target exists
  EXPECT_TRUE(DeleteFile(other));
  EXPECT_TRUE(RenameFile(file, other));
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DeleteFile(other + "x"));
  EXPECT_FALSE(DeleteFile(data));  // a folder is not a file
}

TEST(Files, MaskMatching) {
  struct Case {
    std::string name, mask;
    bool match;
  };
  const Case cases[] = {
      {"131105_0930.bin", "??????_????.bin", true},
      {"131105_0930.BIN", "??????_????.bin", true},
      {"131105_0930.b", "??????_????.bin", false},
      {"131105_093.bin", "??????_????.bin", false},
      {"131105_09300.bin", "??????_????.bin", false},
      {"131105-0930.bin", "??????_????.bin", false},
      {"131105_0930.bin.bak", "??????_????.bin", false},
      {"a.zrn", "*.zrn", true},
      {"a.b.zrn", "*.zrn", true},
      {".zrn", "*.zrn", true},
      {"a.zrnx", "*.zrn", false},
      {"readme", "*.*", true},
      {"readme.txt", "*.*", true},
      {"anything", "*", true},
      {"", "*", true},
      {"abc", "a*c", true},
      {"abcbc", "a*bc", true},
      {"abcb", "a*bc", false},
      {"ПРОЦЕСС.txt"_cp, "процесс*"_cp, true},
      {"Ёлка"_cp, "ёлка"_cp, true},
      {"Елка"_cp, "ёлка"_cp, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(Files, FindFirstListsMatchesOnly) {
  support::ScratchFolder dir;
  CreateDir(dir.Path() + "Data");
  for (const char* n : {"131105_0930.bin", "131105_0930.note", "140101_1200.bin", "140101_1200.b", ".hidden.bin"})
    Touch(dir.Path() + "Data/" + n, "x");
  CreateDir(dir.Path() + "Data/150101_0000.bin");  // a folder with a matching name

  std::set<std::string> found;
  TSearchRec rec;
  for (int rc = FindFirst(dir.Path() + "Data\\??????_????.bin", faAnyFile & ~faDirectory, rec); rc == 0;
       rc = FindNext(rec)) {
    found.insert(rec.Name);
    EXPECT_EQ(rec.Size, 1);
  }
  FindClose(rec);
  EXPECT_EQ(found, (std::set<std::string>{"131105_0930.bin", "140101_1200.bin"}));

  std::set<std::string> withDirs;
  for (int rc = FindFirst(dir.Path() + "Data/*.bin", faAnyFile, rec); rc == 0; rc = FindNext(rec)) {
    withDirs.insert(rec.Name);
    if (rec.Name == "150101_0000.bin") {
      EXPECT_TRUE(rec.Attr & faDirectory);
    }
  }
  EXPECT_EQ(withDirs.size(), 4u);  // plus the folder and the hidden file

  auto full = FindFiles(dir.Path() + "Data/*.note");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0], dir.Path() + "Data/131105_0930.note");
  EXPECT_NE(FindFirst(dir.Path() + "Nope/*.bin", faAnyFile, rec), 0);
}

TEST(Files, AtomicSaveReplacesOrKeepsTheOldFile) {
  support::ScratchFolder dir;
  AnsiString name = dir.Path() + "Zarnik.ini";
  SaveFileAtomically(name, std::string_view("first"));
  EXPECT_EQ(support::ReadFile(name), "first");
  SaveFileAtomically(name, std::string_view("second, longer"));
  EXPECT_EQ(support::ReadFile(name), "second, longer");

  // A writer that fails half-way leaves the old content and no stray file.
  EXPECT_THROW(SaveFileAtomically(name,
                                  [](TStream& s) {
                                    s.WriteString("partial");
                                    throw EWriteError("disk full");
                                  }),
               EWriteError);
  EXPECT_EQ(support::ReadFile(name), "second, longer");
  EXPECT_EQ(FindFiles(dir.Path() + "*").size(), 1u);

  // A folder that does not exist: an error, nothing created.
  EXPECT_THROW(SaveFileAtomically(dir.Path() + "no/such.ini", std::string_view("x")), EFCreateError);

  // A memory stream saves the same way.
  SetSaveFaultForTests([](std::string_view) { throw EWriteError("disk full"); });
  EXPECT_THROW(TMemoryStream("lost").SaveToFile(name), EWriteError);
  SetSaveFaultForTests(nullptr);
  EXPECT_EQ(support::ReadFile(name), "second, longer");
  TMemoryStream("kept").SaveToFile(name);
  EXPECT_EQ(support::ReadFile(name), "kept");

  // A name as long as a name may be: the save's own temporary name is a
  // short one of its own, so it does not need more.
  const AnsiString longest = dir.Path() + std::string(255, 'n');
  SaveFileAtomically(longest, std::string_view("long"));
  EXPECT_EQ(support::ReadFile(longest), "long");
  SaveFileAtomically(longest, std::string_view("longer"));
  EXPECT_EQ(support::ReadFile(longest), "longer");
  EXPECT_EQ(FindFiles(dir.Path() + "*").size(), 2u);
  EXPECT_TRUE(DeleteFile(longest));

  AnsiString replacement = dir.Path() + "new.tmp";
  Touch(replacement, "third");
  EXPECT_TRUE(ReplaceFile(name, replacement));
  EXPECT_EQ(support::ReadFile(name), "third");
  EXPECT_FALSE(FileExists(replacement));
}

// A name the user chose may be a symbolic link: the save writes the file it
// points to (the link stays a link, the file keeps its permissions), and a
// name that is, or leads to, a device, a named pipe or a socket is refused,
// which leaves it as it was.
TEST(Files, AtomicSaveWritesThroughALinkAndRefusesSpecialFiles) {
  namespace fs = std::filesystem;
  support::ScratchFolder dir;
  const fs::path root = NativePath(dir.Path());
  fs::create_directories(root / "mine");
  fs::create_directories(root / "elsewhere");
  ASSERT_EQ(::mkfifo((root / "elsewhere" / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::function<void()> make;  // makes root/mine/out
    const char* target;          // where the bytes land, below root; nullptr: refused
    AnsiString reason;           // part of the refusal
  };
  const Case cases[] = {
      {"a link to a file in another folder",
       [&] {
         Touch((root / "elsewhere" / "a.txt").string(), "old");
         fs::permissions(root / "elsewhere" / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
         fs::create_symlink(root / "elsewhere" / "a.txt", root / "mine" / "out");
       },
       "elsewhere/a.txt", ""},
      {"a relative link",
       [&] {
         Touch((root / "elsewhere" / "b.txt").string(), "old");
         fs::create_symlink("../elsewhere/b.txt", root / "mine" / "out");
       },
       "elsewhere/b.txt", ""},
      {"a link to a link",
       [&] {
         Touch((root / "elsewhere" / "c.txt").string(), "old");
         fs::create_symlink("c.txt", root / "elsewhere" / "c-link");
         fs::create_symlink(root / "elsewhere" / "c-link", root / "mine" / "out");
       },
       "elsewhere/c.txt", ""},
      {"a link to a file not made yet",
       [&] { fs::create_symlink(root / "elsewhere" / "new.txt", root / "mine" / "out"); }, "elsewhere/new.txt", ""},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", root / "mine" / "out"); }, nullptr, "устройство"_cp},
      {"a link to a named pipe", [&] { fs::create_symlink(root / "elsewhere" / "pipe", root / "mine" / "out"); },
       nullptr, "канал"_cp},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo((root / "mine" / "out").c_str(), 0600), 0); }, nullptr, "канал"_cp},
      {"a link to itself", [&] { fs::create_symlink("out", root / "mine" / "out"); }, nullptr, AnsiString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root / "mine" / "out");
    c.make();
    const fs::file_status before = fs::symlink_status(root / "mine" / "out");
    const fs::perms mode =
        c.target && fs::exists(root / c.target) ? fs::status(root / c.target).permissions() : fs::perms::none;
    const AnsiString name = FromNativePath((root / "mine" / "out").string());
    if (!c.target) {
      try {
        SaveFileAtomically(name, std::string_view("new"));
        ADD_FAILURE() << "saved";
      } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().find(c.reason), AnsiString::npos) << AnsiToUtf8(e.Message());
        EXPECT_NE(e.Message().find(name), AnsiString::npos) << AnsiToUtf8(e.Message());
      }
      EXPECT_EQ(fs::symlink_status(root / "mine" / "out").type(), before.type());
    } else {
      SaveFileAtomically(name, std::string_view("new"));
      EXPECT_EQ(fs::symlink_status(root / "mine" / "out").type(), fs::file_type::symlink);
      EXPECT_EQ(support::ReadFile((root / c.target).string()), "new");
      if (mode != fs::perms::none) {
        EXPECT_EQ(fs::status(root / c.target).permissions(), mode);
      }
      // ReplaceFile, the other way a finished file takes a name, goes the
      // same way.
      Touch((root / "mine" / "next.tmp").string(), "newer");
      EXPECT_TRUE(ReplaceFile(name, FromNativePath((root / "mine" / "next.tmp").string())));
      EXPECT_EQ(fs::symlink_status(root / "mine" / "out").type(), fs::file_type::symlink);
      EXPECT_EQ(support::ReadFile((root / c.target).string()), "newer");
      if (mode != fs::perms::none) {
        EXPECT_EQ(fs::status(root / c.target).permissions(), mode);
      }
    }
    // Nothing of the save's own stays in either folder.
    for (const char* folder : {"mine", "elsewhere"})
      for (const auto& e : fs::directory_iterator(root / folder))
        EXPECT_EQ(e.path().filename().string().find("~zarnik"), std::string::npos) << e.path();
  }
  EXPECT_EQ(fs::symlink_status(root / "elsewhere" / "pipe").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status("/dev/null").type(), fs::file_type::character);

  // A link someone else left in a folder everyone writes into (as /tmp) is
  // not followed: the system refuses that too. Only root can make one.
  if (::geteuid() == 0) {
    fs::create_directories(root / "shared");
    fs::permissions(root / "shared", fs::perms::all | fs::perms::sticky_bit);
    Touch((root / "elsewhere" / "theirs.txt").string(), "old");
    fs::create_symlink(root / "elsewhere" / "theirs.txt", root / "shared" / "out");
    ASSERT_EQ(::lchown((root / "shared" / "out").c_str(), 4242, 4242), 0);
    EXPECT_THROW(SaveFileAtomically(FromNativePath((root / "shared" / "out").string()), std::string_view("new")),
                 EFCreateError);
    EXPECT_EQ(support::ReadFile((root / "elsewhere" / "theirs.txt").string()), "old");
  }
}
