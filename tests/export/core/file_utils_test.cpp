// The export file helpers: media types, folder removal, file sizes and
// stream search.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "export/core/vuzFileUtils.h"
#include "tests/export/export_tools.h"

namespace {

using namespace exporttest;
namespace fs = std::filesystem;

// A database of our own, so weights, case and folder priority are known.
class MimeDatabase : public ::testing::Test {
 protected:
  // Builds a private globs2 database in two folders, one line per glob in the form
  // weight:type:pattern, where a trailing ":cs" marks a case-sensitive pattern, so every lookup
  // below has one known answer.
  void SetUp() override {
    fs::create_directories(user_.File("mime"));
    fs::create_directories(system_.File("mime"));
    // The user's *.png has weight 50, the same as the system's image/png, so folder order alone
    // decides that case. The user's *.heavy at 60 sits between the system's 50 and 70 for the same
    // pattern.
    WriteFile(user_.File("mime/globs2"),
              "# user database\n"
              "50:image/x-user-png:*.png\n"
              "60:text/x-user-heavy:*.heavy\n");
    // Each system line sets up one rule of the lookup table. The last line has no type or pattern
    // fields, and the other cases pass only if it is passed over.
    WriteFile(system_.File("mime/globs2"),
              "# system database\n"
              "80:text/html:*.html\n"
              "50:image/png:*.png\n"
              "50:text/x-csrc:*.c:cs\n"
              "50:text/x-c++src:*.C:cs\n"
              "50:application/x-core:core:cs\n"
              "50:application/x-tar-gz:*.tar.gz\n"
              "50:image/x-lower:*.heavy\n"
              "70:text/x-weighty:*.heavy\n"
              "40:application/x-gzip-light:*.gz\n"
              "10:broken line without fields\n");
    // The user folder is listed first, which is why ".png" gives image/x-user-png on a tie of
    // weights.
    report::SetMIMEDataFolders({user_.Path(), system_.Path()});
  }
  // Clearing the folder list keeps later tests from reading this scratch database.
  void TearDown() override { report::SetMIMEDataFolders({}); }

  TempDir user_, system_;
};

TEST_F(MimeDatabase, TypesByExtension) {
  struct Case {
    const char* ext;
    const char* type;
  };
  // Trace for ".heavy": the candidates are user 60, system 50 and system 70, so text/x-weighty
  // wins. ".gz" gets only the weight-40 type, because "*.tar.gz" is not counted as a "*.gz"
  // pattern. ".core" finds nothing because "core" has no "*." in front.
  const Case cases[] = {
      {".html", "text/html"},
      {".HTML", "text/html"},               // case ignored by default
      {"html", "text/html"},                // a missing dot is supplied
      {".png", "image/x-user-png"},         // equal weights: the first folder wins
      {".c", "text/x-csrc"},                // case-sensitive patterns
      {".C", "text/x-c++src"},              //
      {".heavy", "text/x-weighty"},         // the heaviest wins across folders
      {".gz", "application/x-gzip-light"},  // "*.tar.gz" names no extension of its own
      {".core", ""},                        // "core" is a whole name, not an extension
      {".unknownext", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(report::GetFileMIMEType(c.ext), c.type) << c.ext;
}

// Skips when the system's shared-mime-info database is absent. Otherwise it checks the standard
// types that database maps common picture and office extensions to.
TEST(MimeTypes, DesktopDatabaseKnowsPictureTypes) {
  if (!fs::exists("/usr/share/mime/globs2")) GTEST_SKIP() << "needs shared-mime-info";
  report::SetMIMEDataFolders({"/usr/share"});
  struct Case {
    const char* ext;
    const char* type;
  };
  const Case cases[] = {{".png", "image/png"},
                        {".jpg", "image/jpeg"},
                        {".gif", "image/gif"},
                        {".bmp", "image/bmp"},
                        {".PNG", "image/png"},
                        {".xml", "application/xml"},
                        {".odt", "application/vnd.oasis.opendocument.text"},
                        {".zzqqxx", ""}};
  for (const Case& c : cases) EXPECT_EQ(report::GetFileMIMEType(c.ext), c.type) << c.ext;
  // This is reached after failed EXPECTs too, since those do not abort the test, so the folder
  // list is always reset.
  report::SetMIMEDataFolders({});
}

// GIO names a file's type from the same desktop database: for a file whose
// content says nothing, its answer is the type of the extension. Every plain
// "*.ext" pattern of the system is asked of both, in one GIO run.
TEST(MimeTypes, AgreeWithGioForEveryExtensionOfTheSystem) {
  // GIO comes from libglib2.0-bin. Both it and the database are needed, or there is nothing to
  // compare.
  if (!fs::exists("/usr/share/mime/globs2") || FindTool("gio").empty())
    GTEST_SKIP() << "needs shared-mime-info and libglib2.0-bin";
  report::SetMIMEDataFolders({"/usr/share"});
  TempDir dir;
  std::map<std::string, std::string> ours;  // file name -> our type
  std::istringstream globs(ReadFile("/usr/share/mime/globs2"));
  // Matches only lines whose pattern is "*" followed by a dotted extension of letters, digits and
  // "-_+~."; group 1 holds the extension with its dot, and an optional flags field may follow.
  const std::regex plain(R"(^\d+:[^:]+:\*(\.[-_+~.0-9A-Za-z]+)(:.*)?$)");
  std::smatch m;
  for (std::string line; std::getline(globs, line);)
    if (std::regex_match(line, m, plain)) {
      // Each file is named "t" plus the extension, so the single glob "t.*" in the GIO command
      // picks up every file.
      const std::string name = "t" + m[1].str();
      // Only the first line for an extension is asked, so each file name appears once in both
      // maps.
      if (ours.count(name)) continue;
      ours[name] = report::GetFileMIMEType(m[1].str());
      // The same six arbitrary bytes go into every file, so GIO's content check gives no answer
      // and it falls back to the extension, as the comment above the test states.
      WriteFile(dir.File(name), std::string("\x01\x02\x03\x04 q", 6));
    }
  // The folder list is reset before the GIO run, so a failed ASSERT below cannot leave it set.
  report::SetMIMEDataFolders({});
  // Guards against a regex that silently matches almost nothing.
  ASSERT_GT(ours.size(), 300u);
  const std::string gio = Output("cd " + Quote(dir.Path()) + " && gio info -a standard::content-type t.* 2>/dev/null");
  std::map<std::string, std::string> theirs;
  std::istringstream lines(gio);
  std::string file;
  for (std::string line; std::getline(lines, line);) {
    // GIO prints a "uri:" line before each file's attributes. The base name after the last "/"
    // becomes the key for the attribute lines that follow.
    if (line.rfind("uri: ", 0) == 0) file = line.substr(line.rfind('/') + 1);
    const std::size_t at = line.find("standard::content-type: ");
    // 24 is the length of "standard::content-type: ", so what remains is just the type.
    if (at != std::string::npos) theirs[file] = line.substr(at + 24);
  }
  ASSERT_EQ(theirs.size(), ours.size());
  int differ = 0;
  for (const auto& [name, type] : ours)
    if (theirs[name] != type && ++differ <= 20) ADD_FAILURE() << name << ": ours " << type << ", GIO " << theirs[name];
  EXPECT_EQ(differ, 0);
}

// Links inside the tree, including one to a directory and one pointing nowhere, are removed as
// links. What they point to stays untouched.
TEST(DeleteFolder, RemovesTheTreeButNotWhatLinksPointTo) {
  TempDir dir, outside;
  WriteFile(outside.File("keep.txt"), "keep");
  fs::create_directories(outside.File("keepdir"));
  WriteFile(outside.File("keepdir/inner.txt"), "inner");
  const std::string root = dir.File("pkg");
  fs::create_directories(root + "/a/b");
  WriteFile(root + "/top.txt", "t");
  WriteFile(root + "/a/b/deep.txt", "d");
  fs::create_symlink(outside.File("keep.txt"), root + "/a/file-link");
  fs::create_directory_symlink(outside.File("keepdir"), root + "/a/dir-link");
  fs::create_symlink(root + "/nowhere", root + "/dangling");
  report::DeleteFolder(root);
  // symlink_status does not follow links, so even a leftover dangling link at root would make this
  // fail.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
  EXPECT_EQ(ReadFile(outside.File("keep.txt")), "keep");
  EXPECT_EQ(ReadFile(outside.File("keepdir/inner.txt")), "inner");
}

TEST(DeleteFolder, AFolderGivenAsALinkLosesOnlyTheLink) {
  TempDir dir, outside;
  WriteFile(outside.File("keep.txt"), "keep");
  fs::create_directory_symlink(outside.Path(), dir.File("link"));
  // The trailing "/" must not make DeleteFolder descend into the linked folder's contents.
  report::DeleteFolder(dir.File("link") + "/");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("link"))));
  EXPECT_EQ(ReadFile(outside.File("keep.txt")), "keep");
}

// A file without write permission is left in place, and so is every folder above it. A sibling
// folder with only writable files is removed.
TEST(DeleteFolder, ReadOnlyFilesAndTheirFoldersStay) {
  TempDir dir;
  const std::string root = dir.File("pkg");
  fs::create_directories(root + "/locked");
  fs::create_directories(root + "/free");
  WriteFile(root + "/locked/ro.txt", "ro");
  WriteFile(root + "/free/rw.txt", "rw");
  fs::permissions(root + "/locked/ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  report::DeleteFolder(root);
  EXPECT_TRUE(fs::exists(root + "/locked/ro.txt"));
  EXPECT_FALSE(fs::exists(root + "/free"));
  report::DeleteFolder(dir.File("missing"));  // nothing to do, no error
}

TEST(GetFileSize, FirstMatchOrMinusOne) {
  TempDir dir;
  WriteFile(dir.File("report.odt"), std::string(1234, 'x'));
  fs::create_directories(dir.File("folder.odt"));
  struct Case {
    std::string name;
    std::int64_t size;
  };
  // Names may hold "*" and "?" wildcards, and the first match gives the size. A matching directory
  // gives -1, and so does a pattern that matches nothing.
  const Case cases[] = {{dir.File("report.odt"), 1234},
                        {dir.File("rep*.odt"), 1234},
                        {dir.File("report.od?"), 1234},
                        {dir.File("folder.odt"), -1},  // folders have no file size
                        {dir.File("none.*"), -1}};
  for (const Case& c : cases) EXPECT_EQ(report::GetFileSize(c.name), c.size) << c.name;
}

TEST(StreamSearch, FindsTheFirstRealOccurrence) {
  struct Case {
    std::string data;
    std::int64_t start;
    std::string pattern;
    std::int64_t found;
  };
  // "aab" with "ab" finds 1 only if the search does not skip past the byte where a partial match
  // failed. "aaaab" with "aaab" tests the same on an overlapping prefix. A start below zero or at
  // or past the end gives -1, as does an empty pattern.
  const Case cases[] = {
      {"aab", 0, "ab", 1},       // inside a failed partial match
      {"xyzab", 0, "ab", 3},     // ending exactly at the end
      {"abab", 1, "ab", 2},      // from start on
      {"abab", 2, "ab", 2},      // at start
      {"ababab", 0, "abab", 0},  //
      {"aaaab", 0, "aaab", 1},   // overlapping prefixes
      {"abc", 0, "abcd", -1},    // runs off the end
      {"abc", 0, "c", 2},        //
      {"abc", 3, "c", -1},       // start at the end
      {"abc", 10, "a", -1},      // start beyond the end
      {"abc", -1, "a", -1},      //
      {"abc", 0, "", -1},        // nothing to find
      {"", 0, "a", -1},          //
      {std::string("\0\xff\0", 3), 0, std::string("\xff\0", 2), 1},
  };
  for (const Case& c : cases) {
    rtl::TMemoryStream s(c.data);
    // The stream is moved off zero (to 1, or to 0 when data has fewer than two bytes) so the check
    // below shows StreamSearch restores the caller's position.
    s.SetPosition(1 < c.data.size() ? 1 : 0);
    const std::int64_t before = s.Position();
    EXPECT_EQ(report::StreamSearch(s, c.start, c.pattern), c.found) << c.data << " / " << c.pattern;
    EXPECT_EQ(s.Position(), before);
  }
}

// Random streams and patterns over a two-letter alphabet, where partial
// matches abound, against Python's bytes.find.
TEST(StreamSearch, AgreesWithPythonOnRandomInput) {
  if (!PythonHas("sys")) GTEST_SKIP() << "needs python3";
  TempDir dir;
  std::mt19937 random(113);
  std::string cases, answers;
  std::vector<std::int64_t> ours;
  for (int i = 0; i < 2000; ++i) {
    // The data has 0 to 39 bytes, each 'a', 'b' or a zero byte, and the pattern has 1 to 5. The
    // start runs from 0 to 44, so many starts lie past the end.
    std::string data(random() % 40, 'a'), pattern(1 + random() % 5, 'a');
    for (char& c : data) c = "ab\0"[random() % 3];
    for (char& c : pattern) c = "ab\0"[random() % 3];
    const std::int64_t start = static_cast<std::int64_t>(random() % 45);
    rtl::TMemoryStream s(data);
    ours.push_back(report::StreamSearch(s, start, pattern));
    auto hex = [](const std::string& b) {
      std::string h;
      for (unsigned char c : b) h += "0123456789abcdef"[c >> 4], h += "0123456789abcdef"[c & 15];
      // Empty data is written as "-" because split() would otherwise drop the empty field and
      // shift the columns.
      return h.empty() ? std::string("-") : h;
    };
    cases += hex(data) + " " + std::to_string(start) + " " + hex(pattern) + "\n";
  }
  WriteFile(dir.File("cases.txt"), cases);
  // The Python side gives -1 when the start is not below the length, matching StreamSearch's rule
  // for a start at or past the end.
  const std::string out = RunPython(dir,
                                    "import sys\n"
                                    "for line in open(sys.argv[1]):\n"
                                    "    d, s, p = line.split()\n"
                                    "    d = b'' if d == '-' else bytes.fromhex(d)\n"
                                    "    p = bytes.fromhex(p); s = int(s)\n"
                                    "    print(d.find(p, s) if s < len(d) else -1)\n",
                                    Quote(dir.File("cases.txt")));
  std::istringstream theirs(out);
  std::size_t i = 0;
  for (std::int64_t expected; theirs >> expected; ++i) {
    ASSERT_LT(i, ours.size());
    EXPECT_EQ(ours[i], expected) << "case " << i;
  }
  // Equal counts catch Python stopping early, for example on an error, whose text then shows in
  // the message.
  EXPECT_EQ(i, ours.size()) << out.substr(0, 300);
}

}  // namespace
