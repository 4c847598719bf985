// The ZIP writer: stored versus deflated entries, names, order, the end
// record, the format's limits, and archives checked by unzip and Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/core/vuzZip.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "tests/export/export_tools.h"

namespace {

using namespace exporttest;
using report::TfrxZipArchive;

// Little-endian 32-bit value from bytes at to at + 3, built from the highest byte down; the caller
// must keep at + 3 inside s.
std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
// Little-endian 16-bit value from bytes at and at + 1.
std::uint16_t Le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// One central directory entry as read back from the bytes.
struct Entry {
  std::string name;
  int method = -1;
  std::uint32_t compressed = 0, size = 0, offset = 0;
};

// The end record and the central directory of an archive that ends the
// buffer (no archive comment).
std::vector<Entry> CentralDirectory(const std::string& zip, std::uint32_t* dirOffset = nullptr) {
  EXPECT_GE(zip.size(), 22u);
  // With no archive comment the end record is exactly 22 bytes, so it starts 22 bytes before the
  // end.
  const std::size_t end = zip.size() - 22;
  EXPECT_EQ(Le32(zip, end), 0x06054B50u);
  const int count = Le16(zip, end + 10);
  // Entries on this disk (offset 8) must equal the total (offset 10), as the archive has one disk.
  EXPECT_EQ(Le16(zip, end + 8), count);
  std::size_t p = Le32(zip, end + 16);
  if (dirOffset) *dirOffset = static_cast<std::uint32_t>(p);
  // Directory start plus its size must land exactly on the end record, so nothing lies between
  // them.
  EXPECT_EQ(Le32(zip, end + 12), end - p) << "central directory size";
  std::vector<Entry> out;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(Le32(zip, p), 0x02014B50u);
    Entry e;
    // Central entry fields: method at 10, compressed size at 20, size at 24, name length at 28,
    // extra and comment lengths at 30 and 32, local header offset at 42, and the name at 46.
    e.method = Le16(zip, p + 10);
    e.compressed = Le32(zip, p + 20);
    e.size = Le32(zip, p + 24);
    const int nameLen = Le16(zip, p + 28), extra = Le16(zip, p + 30), comment = Le16(zip, p + 32);
    e.offset = Le32(zip, p + 42);
    e.name = zip.substr(p + 46, nameLen);
    // The local header repeats name and method.
    EXPECT_EQ(Le32(zip, e.offset), 0x04034B50u);
    EXPECT_EQ(Le16(zip, e.offset + 8), e.method);
    // In the local header the method is at 8, the name length at 26 and the name at 30.
    EXPECT_EQ(zip.substr(e.offset + 30, Le16(zip, e.offset + 26)), e.name);
    out.push_back(e);
    // The fixed 46 bytes plus the three variable fields reach the next entry.
    p += 46 + nameLen + extra + comment;
  }
  return out;
}

// The prefix is written first so offsets in the archive are checked as positions in the stream.
// The returned bytes include the prefix.
std::string Archive(TfrxZipArchive& zip, const std::string& prefix = {}) {
  rtl::TMemoryStream out;
  out.WriteString(prefix);
  zip.SaveToStream(out);
  return out.Bytes();
}

// Text that deflates well, of the given length.
std::string Filler(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "Сушка кирпича, камера " + std::to_string(s.size() % 97) + "; ";
  // The cut may split a multi-byte character; only the byte count matters here.
  return s.substr(0, n);
}

TEST(ZipArchive, StoresSmallFilesAndDeflatesLargerOnes) {
  struct Case {
    std::size_t size;
    int method;
  };
  // 128 bytes or fewer are stored and 129 or more deflated, and an empty file is stored too.
  const Case cases[] = {{0, 0}, {1, 0}, {128, 0}, {129, 8}, {100000, 8}};
  TempDir dir;
  TfrxZipArchive zip;
  zip.RootFolder = dir.Path() + "/";
  for (const Case& c : cases) WriteFile(dir.File("f" + std::to_string(c.size)), Filler(c.size));
  zip.AddDir(dir.Path());
  const std::vector<Entry> entries = CentralDirectory(Archive(zip));
  ASSERT_EQ(entries.size(), std::size(cases));
  // Looked up by name, so this check does not depend on the order AddDir gives.
  std::map<std::string, Entry> byName;
  for (const auto& e : entries) byName[e.name] = e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const Entry& e = byName.at("f" + std::to_string(c.size));
    EXPECT_EQ(e.method, c.method);
    EXPECT_EQ(e.size, c.size);
    if (c.method == 0) {
      // A stored entry's compressed size equals its size, while deflated sizes are only bounded
      // below.
      EXPECT_EQ(e.compressed, c.size);
    }
  }
  EXPECT_LT(byName.at("f100000").compressed, 10000u);
}

// An entry put together from pieces (texts and other files, split across
// the 64 KiB read pieces and the store limit) is byte for byte the entry of
// one file holding them all: same place, method, sizes, CRC and deflate data.
TEST(ZipArchive, PiecesPackAsTheFileOfTheirConcatenation) {
  struct Case {
    const char* name;
    std::vector<std::size_t> texts, files;  // a text, then a file, in turn
  } cases[] = {
      {"one small text, stored", {100}, {}},
      {"texts and files up to the store limit", {60, 0}, {68}},
      {"one byte past the store limit", {60, 1}, {68}},
      {"a head, a large body file, a tail", {70000, 90}, {300000}},
      {"files ending on the read pieces", {0, 0, 5}, {65536, 131072}},
      {"nothing at all", {0}, {0}},
  };
  // Sums decide the method: 60 + 68 + 0 = 128 bytes stays stored, 60 + 68 + 1 = 129 is deflated,
  // and 65536 and 131072 end exactly on 64 KiB read pieces.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir package, whole, parts;
    std::vector<TfrxZipArchive::TPiece> pieces;
    std::string all;
    for (std::size_t i = 0; i < std::max(c.texts.size(), c.files.size()); ++i) {
      if (i < c.texts.size()) {
        const std::string text = Filler(c.texts[i]);
        // A piece holds either text or a file path, the other member left empty.
        pieces.push_back({text, {}});
        all += text;
      }
      if (i < c.files.size()) {
        const std::string file = parts.File("part" + std::to_string(i));
        WriteFile(file, Filler(c.files[i]));
        pieces.push_back({{}, file});
        all += Filler(c.files[i]);
      }
    }
    // The same tree twice: the entry "b" as a whole file, or empty with pieces.
    for (const TempDir* d : {&package, &whole}) {
      WriteFile(d->File("a"), Filler(200));
      WriteFile(d->File("c"), "tail file");
    }
    WriteFile(whole.File("b"), all);
    // The packaged "b" is empty on disk, so everything in its entry must come from SetPieces.
    WriteFile(package.File("b"), "");
    TfrxZipArchive expected, packed;
    expected.RootFolder = whole.Path() + "/";
    expected.AddDir(whole.Path());
    packed.RootFolder = package.Path() + "/";
    packed.AddDir(package.Path());
    packed.SetPieces(package.File("b"), pieces);
    const std::string want = Archive(expected), got = Archive(packed);
    const std::vector<Entry> wantEntries = CentralDirectory(want), gotEntries = CentralDirectory(got);
    ASSERT_EQ(gotEntries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(gotEntries[i].name, wantEntries[i].name);
      EXPECT_EQ(gotEntries[i].method, wantEntries[i].method);
      EXPECT_EQ(gotEntries[i].size, wantEntries[i].size);
      EXPECT_EQ(gotEntries[i].compressed, wantEntries[i].compressed);
      // Offset 14 of a local header holds the CRC-32.
      EXPECT_EQ(Le32(got, gotEntries[i].offset + 14), Le32(want, wantEntries[i].offset + 14)) << "CRC-32";
      // A local header is 30 bytes plus the name, with no extra field counted, so the entry data
      // starts right after it.
      const std::size_t header = 30 + gotEntries[i].name.size();
      EXPECT_EQ(got.substr(gotEntries[i].offset + header, gotEntries[i].compressed),
                want.substr(wantEntries[i].offset + header, wantEntries[i].compressed));
    }
    // Entries sort as a, b, c, so index 1 is "b", and its size is the length of all the pieces
    // together.
    EXPECT_EQ(gotEntries[1].size, all.size());
  }
}

TEST(ZipArchive, EmptyListGivesTheEndRecordAloneAtTheStreamPosition) {
  TfrxZipArchive zip;
  const std::string bytes = Archive(zip, "0123456789");
  // With no entries only the 22-byte end record follows the 10-byte prefix.
  ASSERT_EQ(bytes.size(), 10u + 22u);
  const std::string end = bytes.substr(10);
  EXPECT_EQ(Le32(end, 0), 0x06054B50u);
  EXPECT_EQ(Le16(end, 8), 0);
  EXPECT_EQ(Le16(end, 10), 0);
  EXPECT_EQ(Le32(end, 12), 0u) << "size";
  // The directory offset is the stream position 10, not 0, because the prefix was already written.
  EXPECT_EQ(Le32(end, 16), 10u) << "offsets are stream positions";
  EXPECT_EQ(Le16(end, 20), 0) << "no comment";
}

TEST(ZipArchive, EntryNamesAreRelativeToTheRootWithSlashes) {
  struct Case {
    std::string root, file, entry;
  };
  const Case cases[] = {
      {"/tmp/pkg/", "/tmp/pkg/content.xml", "content.xml"},
      {"/tmp/pkg/", "/tmp/pkg/Pictures/1.png", "Pictures/1.png"},
      {"\\tmp\\pkg\\", "/tmp/pkg/META-INF/manifest.xml", "META-INF/manifest.xml"},
      {"/tmp/pkg/", "/var/other/a.txt", "/var/other/a.txt"},  // outside the root: full path
      {"", "/tmp/pkg/a.txt", "/tmp/pkg/a.txt"},
  };
  for (const Case& c : cases) {
    TfrxZipArchive zip;
    zip.RootFolder = c.root;
    // A backslash root still matches a forward-slash path. A path outside the root, or any path
    // under an empty root, keeps its full path as the entry name.
    EXPECT_EQ(zip.EntryName(c.file), c.entry) << c.root << " + " << c.file;
  }
}

// Names from the file system as another reader sees them: one of 1251
// characters keeps its 1251 bytes and no flag; one with characters 1251
// lacks is written in UTF-8 with the UTF-8 flag, never in the program's
// kept-byte form; one that is no UTF-8 at all keeps its bytes, unflagged.
TEST(ZipArchive, EntryNamesOutside1251AreWrittenAsTheirOwnCharacters) {
  TempDir dir;
  const std::string pkg = dir.File("pkg");
  std::filesystem::create_directories(pkg + "/目录");
  struct Case {
    std::string file;  // UTF-8, relative to pkg
    std::string stored;
    std::uint16_t flags;
  } cases[] = {
      {"café.txt", "café.txt", 0x0800},
      {"目录/Сушка é.txt", "目录/Сушка é.txt", 0x0800},
      {"plain.txt", "plain.txt", 0},
      {"Сушка.txt", rtl::Utf8ToAnsi("Сушка.txt"), 0},
      // Not UTF-8 on disk: its own bytes, unflagged, so readers still open the archive.
      {"bad\xff.txt", "bad\xff.txt", 0},
  };
  // Each file holds its own name as content; only its name matters here.
  for (const Case& c : cases) WriteFile(pkg + "/" + c.file, c.file);
  TfrxZipArchive zip;
  // Root and folder go through FromNativePath, so names reach the archive in the program's own
  // form before being written.
  zip.RootFolder = rtl::FromNativePath(pkg + "/");
  zip.AddDir(rtl::FromNativePath(pkg));
  const std::string archive = dir.File("names.zip");
  zip.SaveToFile(rtl::FromNativePath(archive));
  const std::string bytes = ReadFile(archive);
  const std::vector<Entry> entries = CentralDirectory(bytes);
  ASSERT_EQ(entries.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Found by the stored bytes, so a name written in another encoding would not be found.
    const auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.name == c.stored; });
    ASSERT_NE(e, entries.end());
    // Bit 11 (0x0800) of the flags at offset 6 marks a UTF-8 name.
    EXPECT_EQ(Le16(bytes, e->offset + 6), c.flags) << "local header";
  }
  // The central directory carries the same flags, and a UTF-8 name is made
  // on NTFS (unzip reads names made on FAT in the OEM code page).
  std::size_t p = Le32(bytes, bytes.size() - 22 + 16);
  for (const Entry& e : entries) {
    EXPECT_EQ(Le16(bytes, p + 8), Le16(bytes, e.offset + 6)) << e.name;
    // Flagged entries carry version made by (11 << 8) | 20 = 0x0B14, with host 11 in the high
    // byte; the others carry plain 20, whose high byte 0 means FAT.
    EXPECT_EQ(Le16(bytes, p + 4), Le16(bytes, p + 8) ? (11 << 8) | 20 : 20) << e.name;
    // Steps 46 bytes plus the name, so the central entries are taken to have no extra field or
    // comment.
    p += 46 + e.name.size();
  }
  // Python lists flagged names as UTF-8 (the 1251 name it would read as
  // code page 437, so it is left out); unzip as the user's listing.
  if (PythonHas("zipfile")) {
    const std::string names = RunPython(dir,
                                        "import sys, zipfile\n"
                                        "infos = zipfile.ZipFile(sys.argv[1]).infolist()\n"
                                        "for n in sorted(i.filename for i in infos\n"
                                        "                if i.flag_bits & 0x800 or i.filename.isascii()):\n"
                                        "    print(n)\n",
                                        Quote(archive));
    // Sorted by code point: c before p before the CJK folder name. The 1251 name is absent since
    // it is neither flagged nor ASCII.
    EXPECT_EQ(names, "café.txt\nplain.txt\n目录/Сушка é.txt\n");
  }
  if (!FindTool("unzip").empty()) {
    // A UTF-8 locale lets unzip print the flagged names as UTF-8, one per line.
    const std::string listed = Output("LC_ALL=C.UTF-8 unzip -Z1 " + Quote(archive));
    EXPECT_NE(listed.find("café.txt\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("目录/Сушка é.txt\n"), std::string::npos) << listed;
  }
}

TEST(ZipArchive, FirstFileSetsTheRootAndMissingFilesAreListed) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("a/b"));
  WriteFile(dir.File("a/x.txt"), "x");
  WriteFile(dir.File("a/b/y.txt"), "y");
  TfrxZipArchive zip;
  // A missing file is recorded in Errors and not counted, while the two existing files are.
  zip.AddFile(dir.File("a/missing.txt"));
  zip.AddFile(dir.File("a/x.txt"));
  zip.AddFile(dir.File("a/b/y.txt"));
  // The root is the folder of the added files, so y.txt keeps its "b/" prefix.
  EXPECT_EQ(zip.RootFolder, dir.File("a") + "/");
  EXPECT_EQ(zip.GetCount(), 2);
  ASSERT_EQ(zip.Errors.Count(), 1);
  EXPECT_EQ(zip.Errors.Get(0), "File " + dir.File("a/missing.txt") + " not found!");
  const auto entries = CentralDirectory(Archive(zip));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "x.txt");
  // Entries follow the order they were added, x.txt before b/y.txt, although "b" sorts first.
  EXPECT_EQ(entries[1].name, "b/y.txt");
  // Clear empties the list, the errors and the root together.
  zip.Clear();
  EXPECT_EQ(zip.GetCount(), 0);
  EXPECT_EQ(zip.Errors.Count(), 0);
  EXPECT_EQ(zip.RootFolder, "");
}

// An OpenDocument package: "mimetype" first and stored, the rest in the same
// order every time.
TEST(ZipArchive, NamedFirstEntryAndStableOrder) {
  TempDir dir;
  for (const char* sub : {"Pictures", "META-INF", "Thumbnails"}) std::filesystem::create_directories(dir.File(sub));
  const char* files[] = {"content.xml",
                         "styles.xml",
                         "meta.xml",
                         "Pictures/2.png",
                         "Pictures/1.png",
                         "META-INF/manifest.xml",
                         "Thumbnails/thumbnail.png",
                         "mimetype"};
  // mimetype gets a short text so it is stored; the rest get 300 bytes and are deflated.
  for (const char* f : files) WriteFile(dir.File(f), std::string(f) == "mimetype" ? "application/x" : Filler(300));
  std::vector<std::string> first;
  for (int round = 0; round < 2; ++round) {
    TfrxZipArchive zip;
    zip.RootFolder = dir.Path() + "/";
    zip.FirstEntry = "mimetype";
    zip.AddDir(dir.Path());
    std::vector<std::string> names;
    const auto entries = CentralDirectory(Archive(zip));
    for (const auto& e : entries) names.push_back(e.name);
    ASSERT_EQ(names.size(), std::size(files));
    EXPECT_EQ(names[0], "mimetype");
    EXPECT_EQ(entries[0].method, 0);
    // Offset 0 means the mimetype local header is the first thing in the archive.
    EXPECT_EQ(entries[0].offset, 0u);
    // After the first entry, names must be in byte order, so "META-INF" and "Pictures" (capitals)
    // come before "content.xml".
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end())) << "byte order of the paths after the first";
    if (round == 0)
      first = names;
    else
      EXPECT_EQ(names, first);
  }
}

TEST(ZipArchive, DosTimesAndDates) {
  struct Case {
    int y, mo, d, h, mi, s;
    std::uint16_t time, date;
  };
  const Case cases[] = {
      {2021, 6, 15, 10, 20, 30, (10 << 11) | (20 << 5) | 15, ((2021 - 1980) << 9) | (6 << 5) | 15},
      {1980, 1, 1, 0, 0, 1, 0, (1 << 5) | 1},       // odd seconds round down
      {1979, 12, 31, 23, 59, 59, 0, (1 << 5) | 1},  // before DOS time: its first day
      {2107, 12, 31, 23, 59, 58, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
      {2150, 1, 1, 0, 0, 0, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},  // after: its last
  };
  for (const Case& c : cases) {
    // Starting at 1, so a case expecting 0 shows that the field was written.
    std::uint16_t time = 1, date = 1;
    report::vuzDateTimeToDos(rtl::EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, 0), time, date);
    EXPECT_EQ(time, c.time) << c.y;
    EXPECT_EQ(date, c.date) << c.y;
  }
}

TEST(ZipArchive, RefusesMoreThan65535EntriesBeforeWriting) {
  TempDir dir;
  WriteFile(dir.File("one"), "1");
  TfrxZipArchive zip;
  // The same file added 65535 times is accepted, as 65535 is the largest count the 16-bit fields
  // hold.
  for (int i = 0; i < 65535; ++i) zip.AddFile(dir.File("one"));
  rtl::TMemoryStream fits;
  zip.SaveToStream(fits);
  EXPECT_EQ(CentralDirectory(fits.Bytes()).size(), 65535u);
  zip.AddFile(dir.File("one"));
  rtl::TMemoryStream out;
  // One more entry must be refused before anything is written, leaving the stream empty.
  EXPECT_THROW(zip.SaveToStream(out), report::EZipLimitError);
  EXPECT_EQ(out.Size(), 0) << "nothing written";
}

// A stream that only counts: it stands for an output that has grown large.
class CountingSink : public rtl::TStream {
 public:
  explicit CountingSink(std::int64_t start) : pos_(start) {}
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t count) override {
    pos_ += count;
    return count;
  }
  std::int64_t Seek(std::int64_t offset, rtl::TSeekOrigin origin) override {
    if (origin == rtl::soBeginning)
      pos_ = offset;
    else
      pos_ += offset;
    return pos_;
  }

 private:
  std::int64_t pos_;
};

TEST(ZipArchive, RefusesOffsetsBeyond32Bits) {
  TempDir dir;
  WriteFile(dir.File("a.txt"), Filler(100));
  struct Case {
    std::int64_t start;
    const char* what;
  };
  const Case cases[] = {
      {0xFFFFFFFFLL - 50, "смещение центрального каталога"},  // the entry fits, the directory does not
      {0x100000000LL, "смещение локального заголовка"},
  };
  for (const Case& c : cases) {
    TfrxZipArchive zip;
    zip.AddFile(dir.File("a.txt"));
    CountingSink sink(c.start);
    try {
      zip.SaveToStream(sink);
      ADD_FAILURE() << "no error at " << c.start;
    } catch (const report::EZipLimitError& e) {
      // The message is converted to UTF-8 to match the UTF-8 literals in this source.
      EXPECT_NE(rtl::AnsiToUtf8(e.what()).find(c.what), std::string::npos) << rtl::AnsiToUtf8(e.what());
    }
  }
  TfrxZipArchive zip;
  zip.AddFile(dir.File("a.txt"));
  // The 100-byte file is stored, at most 128 bytes, so everything written stays well inside the
  // 300 bytes left below 2^32.
  CountingSink fits(0xFFFFFFFFLL - 300);
  EXPECT_NO_THROW(zip.SaveToStream(fits));
}

TEST(ZipArchive, RefusesAFileOf4GiBBeforeReadingIt) {
  TempDir dir;
  WriteFile(dir.File("small"), "s");
  std::filesystem::path big = dir.File("big");
  WriteFile(big.string(), "");
  std::error_code ec;
  // 2^32 bytes is one more than a 32-bit size field holds.
  std::filesystem::resize_file(big, 0x100000000ULL, ec);  // sparse: no disk space used
  if (ec) GTEST_SKIP() << "the file system cannot hold a sparse 4 GiB file";
  TfrxZipArchive zip;
  zip.AddFile(dir.File("small"));
  zip.AddFile(big.string());
  rtl::TMemoryStream out;
  // The size is checked before any reading, so even the small file added first is not written.
  EXPECT_THROW(zip.SaveToStream(out), report::EZipLimitError);
  EXPECT_EQ(out.Size(), 0);
}

TEST(ZipArchive, FailedSaveToFileKeepsTheOldArchive) {
  TempDir dir;
  WriteFile(dir.File("a.txt"), "a");
  WriteFile(dir.File("gone.txt"), "g");
  const std::string target = dir.File("out.zip");
  WriteFile(target, "old archive");
  TfrxZipArchive zip;
  zip.AddFile(dir.File("a.txt"));
  zip.AddFile(dir.File("gone.txt"));
  // Removed after being added, so the failure comes only at save time.
  std::filesystem::remove(dir.File("gone.txt"));
  EXPECT_THROW(zip.SaveToFile(target), rtl::EFOpenError);
  // The target keeps its old content after the failed save.
  EXPECT_EQ(ReadFile(target), "old archive");
}

TEST(ZipArchive, ProgressAfterEveryEntry) {
  TempDir dir;
  for (int i = 0; i < 3; ++i) WriteFile(dir.File("f" + std::to_string(i)), "x");
  TfrxZipArchive zip;
  int calls = 0;
  zip.OnProgress = [&](TfrxZipArchive& sender) {
    EXPECT_EQ(&sender, &zip);
    ++calls;
  };
  zip.AddDir(dir.Path());
  Archive(zip);
  // Three files give three calls, each with the archive itself as sender.
  EXPECT_EQ(calls, 3);
}

TEST(ZipArchive, AMissingFolderAddsNothingAndLinkedFoldersAreNotFollowed) {
  TempDir dir, outside;
  WriteFile(outside.File("secret.txt"), "s");
  std::filesystem::create_directories(dir.File("pkg"));
  WriteFile(dir.File("pkg/a.txt"), "a");
  std::filesystem::create_directory_symlink(outside.Path(), dir.File("pkg/link"));
  TfrxZipArchive zip;
  zip.AddDir(dir.File("nowhere"));
  EXPECT_EQ(zip.GetCount(), 0);
  zip.AddDir(dir.File("pkg"));
  // Only a.txt counts; the linked folder and its file are not entered.
  ASSERT_EQ(zip.GetCount(), 1);
  // Files() holds the full paths, not entry names.
  EXPECT_EQ(zip.Files()[0], dir.File("pkg/a.txt"));
}

// The archive as unzip and Python's zipfile see it: CRCs, sizes, methods,
// times and contents.
TEST(ZipArchive, IndependentReadersAcceptTheArchive) {
  const std::string unzip = FindTool("unzip");
  if (unzip.empty()) GTEST_SKIP() << "needs unzip";
  if (!PythonHas("zipfile")) GTEST_SKIP() << "needs python3";
  TempDir dir;
  const std::string pkg = dir.File("pkg");
  std::filesystem::create_directories(pkg + "/sub/deeper");
  const std::map<std::string, std::string> files = {
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"empty", ""},
      {"c128", Filler(128)},
      {"sub/c129", Filler(129)},
      {"sub/deeper/big.xml", Filler(300000)},
      // Files are read in pieces of 64 KiB: one that ends on a piece's end.
      {"sub/piece", Filler(65536)},
      {"sub/binary", std::string("\0\1\2\3\xff\xfe", 6) + Filler(1000)},
  };
  for (const auto& [name, bytes] : files) {
    WriteFile(pkg + "/" + name, bytes);
    // 31 seconds is odd, so the two-second DOS time must round down to 30.
    ASSERT_EQ(Shell("touch -d '2021-06-15 10:20:31' " + Quote(pkg + "/" + name)), 0);
  }
  TfrxZipArchive zip;
  zip.RootFolder = pkg + "/";
  zip.FirstEntry = "mimetype";
  zip.AddDir(pkg);
  const std::string archive = dir.File("out.zip");
  zip.SaveToFile(archive);

  EXPECT_EQ(Shell(Quote(unzip) + " -t " + Quote(archive)), 0) << Output(Quote(unzip) + " -t " + Quote(archive));

  const std::string report = RunPython(dir, R"PY(
import sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    data = z.read(i)
    assert zlib.crc32(data) == i.CRC
    assert len(data) == i.file_size
    print(i.filename, i.compress_type, i.file_size, i.compress_size, "%04d-%02d-%02d %02d:%02d:%02d" % i.date_time)
)PY",
                                       Quote(archive));
  std::istringstream lines(report);
  std::string name, stamp, clock;
  int method = 0;
  std::size_t size = 0, packed = 0, seen = 0;
  // Names contain no spaces, so stream extraction splits each line into six fields, date and clock
  // included.
  while (lines >> name >> method >> size >> packed >> stamp >> clock) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(files.count(name)) << report;
    EXPECT_EQ(size, files.at(name).size());
    // The same 128-byte boundary between stored and deflated as in
    // StoresSmallFilesAndDeflatesLargerOnes.
    EXPECT_EQ(method, size > 128 ? 8 : 0);
    EXPECT_EQ(stamp + " " + clock, "2021-06-15 10:20:30") << "DOS times have two-second steps";
    if (seen == 0) {
      EXPECT_EQ(name, "mimetype");
    }
    ++seen;
  }
  // Every file must appear once, so an entry Python failed to list is caught here.
  EXPECT_EQ(seen, files.size()) << report;
}

}  // namespace
