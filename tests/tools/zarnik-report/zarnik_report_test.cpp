// zarnik-report as a developer runs it: a process file's report saved as a
// prepared-report file that the engine reads back, the format chosen by
// name or extension, page lists, names and passwords in any script, what may
// stand at the output, outputs of several files, a full disk, and every
// refusal as one line on the error output with a non-zero exit and nothing
// left behind.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/ReportEngineStartup.h"
#include "export/image/vuzExportImage.h"
#include "preview/vuzPreviewPages.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/html_links.h"
#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"
#include "tools/zarnik-report/Arguments.h"
#include "tools/zarnik-report/ReportFormats.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int exitCode = -1;
  std::string errors;
};

// Runs a shell command line as the tool runs, with what it writes on the
// error output.
Result RunShell(const support::ScratchFolder& dir, const std::string& commandLine) {
  const std::string err = dir.File("stderr.txt");
  // A private runtime folder, as a desktop session gives one.
  const fs::path runtime = dir.Folder() / "runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const std::string command = "export XDG_RUNTIME_DIR='" + runtime.string() + "' QT_QPA_PLATFORM=offscreen; (" +
                              commandLine + ") 2>'" + err + "' >/dev/null";
  const int status = std::system(command.c_str());
  Result r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.errors = support::ReadFile(err);
  fs::remove(err);
  return r;
}

// Runs the tool with the arguments (already quoted where needed).
Result RunTool(const support::ScratchFolder& dir, const std::string& args) {
  return RunShell(dir, "timeout 60 '" + std::string(ZARNIK_REPORT_TOOL) + "' " + args);
}

// The files in the test's folder (the runtime folder aside).
int FileCount(const support::ScratchFolder& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir.Folder())) n += e.path().filename() != "runtime";
  return n;
}

TEST(ZarnikReport, SavesThePreparedReportThatTheEngineReadsBack) {
  support::ScratchFolder dir("zarnik-report-");
  support::ProcessFileRecipe recipe;
  recipe.channels = 4;
  recipe.points = 120;
  recipe.note1 = "Кирпич М150";
  const std::string process = support::WriteProcessFile(dir.Path(), recipe);
  const Result r = RunTool(dir, "'" + process + "' -o '" + dir.File("out.fp3") + "'");
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors, "");

  app::TReportEngineStartup engine;
  report::TfrxReport report;
  ASSERT_TRUE(report.PreviewPages()->LoadFromFile(dir.File("out.fp3")));
  // 120 points in two columns of 28 rows on page 1 and 50 on the next pages.
  ASSERT_EQ(report.PreviewPages()->GetCount(), 2);
  std::string texts;
  for (auto* band : report.PreviewPages()->GetPage(0)->Objects())
    for (auto* o : band->Objects())
      if (auto* m = dynamic_cast<report::TfrxMemoView*>(o)) texts += m->AnsiText();
  EXPECT_NE(texts.find(rtl::Utf8ToAnsi("Отсчетов: 120\r\n")), std::string::npos) << texts;
}

TEST(ZarnikReport, FormatsByNameAndExtension) {
  struct Case {
    const char* file;
    const char* format;
  } cases[] = {{"a.pdf", "pdf"}, {"a.XLS", "biff"}, {"a.htm", "html"}, {"a.jpg", "jpeg"}, {"a.tiff", "tiff"},
               {"a.fp3", "fp3"}, {"a.emf", "emf"},  {"a.ods", "ods"},  {"a.odt", "odt"},  {"a.txt", "txt"},
               {"a.rtf", "rtf"}, {"a.bmp", "bmp"},  {"a.png", "png"},  {"a.gif", "gif"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const zreport::TReportFormat* f = zreport::FindFormatByFileName(c.file);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, c.format);
  }
  EXPECT_EQ(zreport::FindFormatByFileName("a.doc"), nullptr);
  EXPECT_EQ(zreport::FindFormatByFileName("dir.pdf/a"), nullptr);
  EXPECT_EQ(zreport::FindFormatByName("xls-automation")->filterClass, "TfrxXLSExport");
  EXPECT_EQ(zreport::FindFormatByName("PDF")->passwordProperty, "UserPassword");
  EXPECT_EQ(zreport::FindFormatByName("biff")->passwordProperty, "Password");
  EXPECT_EQ(zreport::FindFormatByName("xlsx"), nullptr);
}

TEST(ZarnikReport, RefusalsAreOneLineAndLeaveNothingBehind) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = support::WriteProcessFile(dir.Path(), {});
  support::WriteFile(dir.File("garbage.bin"), std::string(100, '\x5A'));
  support::WriteFile(dir.File("old.fp3"), "kept");
  // A format that no filter serves yet, if any: named so that the case
  // follows the exports as they arrive.
  std::string unserved;
  {
    app::TReportEngineStartup engine;
    rtl::TComponent pictures(nullptr);  // the tool offers the picture exports too
    report::vuzCreatePictureExports(&pictures);
    for (const zreport::TReportFormat& f : zreport::ReportFormats())
      if (!f.filterClass.empty() && !zreport::FindRegisteredFilter(f)) unserved = f.name;
  }
  struct Case {
    std::string what, args, message;
  } cases[] = {
      {"missing file", "'" + dir.File("none.bin") + "' -o '" + dir.File("old.fp3") + "'", "cannot read"},
      {"damaged file", "'" + dir.File("garbage.bin") + "' -o '" + dir.File("old.fp3") + "'", "damaged"},
      {"folder as process", "'" + dir.Path() + "' -o '" + dir.File("old.fp3") + "'", "cannot read"},
      {"unwritable output", "'" + process + "' -o '" + dir.File("no/such/dir/x.fp3") + "'", "cannot write"},
      {"unknown extension", "'" + process + "' -o '" + dir.File("x.doc") + "'", "cannot tell the format"},
      {"unknown format", "'" + process + "' -f docx -o '" + dir.File("x.fp3") + "'", "unknown format"},
      {"pages for fp3", "'" + process + "' --pages 1-2 -o '" + dir.File("x.fp3") + "'", "--pages"},
      {"bad page list", "'" + process + "' --pages 1-x -f pdf -o '" + dir.File("x.pdf") + "'", "bad page list"},
      {"no password", "'" + process + "' --password p -o '" + dir.File("x.fp3") + "'", "has no password"},
  };
  const int before = FileCount(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = RunTool(dir, c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
    EXPECT_EQ(FileCount(dir), before) << "nothing written";
    EXPECT_EQ(support::ReadFile(dir.File("old.fp3")), "kept");
  }
  if (!unserved.empty()) {
    const Result r = RunTool(dir, "'" + process + "' -f " + unserved + " -o '" + dir.File("x.out") + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("not available"), std::string::npos) << r.errors;
    EXPECT_EQ(FileCount(dir), before);
  }
  // Usage errors: exit 2 with the usage text.
  for (const std::string& args :
       std::vector<std::string>{"", "'" + process + "'", "-o x.fp3", "'" + process + "' -o"}) {
    SCOPED_TRACE(args);
    const Result r = RunTool(dir, args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find("usage: zarnik-report"), std::string::npos);
  }
}

// The names in the test's folder, sorted, the runtime folder aside.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != "runtime") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A word for the shell, whatever it holds.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A two-page report: 120 points.
std::string TwoPageProcess(const support::ScratchFolder& dir) {
  support::ProcessFileRecipe recipe;
  recipe.points = 120;
  return support::WriteProcessFile(dir.Path(), recipe);
}

// A page list and the pictures of "p.png" it makes (empty: refused).
struct PagesCase {
  const char* pages;
  std::vector<std::string> written;
};

// Runs the tool with the page list into pictures "p.png": the folder then
// holds what it held before and the pictures of the pages the list selects,
// and the exit is 0 for those and 1 for a refusal. The pictures are removed
// again; the run is returned for the caller's own checks.
Result RunWithPages(const support::ScratchFolder& dir, const std::string& process, const PagesCase& c,
                    const std::vector<std::string>& before) {
  const Result r = RunTool(dir, Quoted(process) + " --pages '" + c.pages + "' -o " + Quoted(dir.File("p.png")));
  std::vector<std::string> expected = before;
  expected.insert(expected.end(), c.written.begin(), c.written.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.Folder()), expected);
  EXPECT_EQ(r.exitCode, c.written.empty() ? 1 : 0) << r.errors;
  for (const std::string& name : c.written) fs::remove(dir.Folder() / name);
  return r;
}

TEST(ZarnikReport, PageListsFollowTheSyntaxAndMustSelectAPage) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const std::vector<std::string> before = Names(dir.Folder());
  const PagesCase cases[] = {
      {"7", {}},
      {"0", {}},
      {"999", {}},
      {"3-1", {}},  // no page of the two
      {"2-", {"p.2.png"}},
      {" 1", {"p.1.png"}},
      {"1-2", {"p.1.png", "p.2.png"}},
      {"2,1", {"p.1.png", "p.2.png"}},
  };
  for (const PagesCase& c : cases) {
    SCOPED_TRACE(c.pages);
    const Result r = RunWithPages(dir, process, c, before);
    if (c.written.empty()) {
      EXPECT_NE(r.errors.find("не выбирает ни одной страницы"), std::string::npos) << r.errors;
    }
  }
  // Every format refuses it alike.
  for (const char* out : {"x.pdf", "x.txt", "x.rtf", "x.ods", "x.odt", "x.xls", "x.html", "x.tif", "x.emf"}) {
    SCOPED_TRACE(out);
    const Result r = RunTool(dir, Quoted(process) + " --pages 8-9 -o " + Quoted(dir.File(out)));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("не выбирает ни одной страницы"), std::string::npos) << r.errors;
    EXPECT_EQ(Names(dir.Folder()), before);
  }
}

// Every option of the tool that takes a number, given the numbers at their
// extremes: the page list is its only one (the process, the output, the
// format and the password are names and text). Each run ends within the
// tool's watchdog (timeout 60); a value is refused with one line on the error
// output, a non-zero exit and nothing written, or taken as the pages of the
// report it names, and no output or message holds "nan" or "inf" of the
// tool's own making.
TEST(ZarnikReport, EveryNumericOptionAtItsExtremes) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const std::vector<std::string> before = Names(dir.Folder());
  const PagesCase cases[] = {
      {"1e40", {}},
      {"-1e40", {}},
      {"1e-50", {}},
      {"-0", {}},
      {"0", {}},
      {"12345678901234567890", {}},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"NaN", {}},
      {"inf", {}},
      {"", {"p.1.png", "p.2.png"}},  // every page
      {"2147483647", {}},
      {"1-2147483647", {"p.1.png", "p.2.png"}},
      {"2147483647-", {}},
      {"1-2147483648", {}},
      {"3", {}},  // the page count + 1
      {"2", {"p.2.png"}},
      {"1", {"p.1.png"}},
  };
  for (const PagesCase& c : cases) {
    SCOPED_TRACE(std::string("--pages \"") + c.pages + "\"");
    const auto started = std::chrono::steady_clock::now();
    const Result r = RunWithPages(dir, process, c, before);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50)) << "the run did not end";
    if (c.written.empty()) {
      EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    }
    std::string lower = r.errors;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string given = [&] {
      std::string g = c.pages;
      for (char& ch : g) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return g;
    }();
    if (given.find("nan") == std::string::npos && given.find("inf") == std::string::npos) {
      EXPECT_EQ(lower.find("nan"), std::string::npos) << r.errors;
      EXPECT_EQ(lower.find("inf"), std::string::npos) << r.errors;
    }
  }
}

TEST(ZarnikReport, NamesAndPasswordsBeyondWindows1251) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  // The name is written exactly as asked for.
  Result r = RunTool(dir, Quoted(process) + " -o " + Quoted(dir.File("报告😀.pdf")));
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(support::ReadFile(dir.File("报告😀.pdf")).substr(0, 5), "%PDF-");
  r = RunTool(dir, Quoted(process) + " --pages 2 -o " + Quoted(dir.File("报告😀.png")));
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(fs::exists(dir.Folder() / "报告😀.2.png"));
  r = RunTool(dir, Quoted(process) + " -o " + Quoted(dir.File("Отчет.fp3")));
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(fs::exists(dir.Folder() / "Отчет.fp3"));
  // A workbook password is UTF-16: it holds any text.
  r = RunTool(dir, Quoted(process) + " --password 密码密码 -o " + Quoted(dir.File("k.xls")));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  const std::vector<std::string> before = Names(dir.Folder());
  struct Case {
    std::string what, args, message;
  } cases[] = {
      {"pdf password", "--password 密码密码 -o " + Quoted(dir.File("s.pdf")), "Windows-1251"},
      {"workbook password too long", "--password " + std::string(256, 'p') + " -o " + Quoted(dir.File("s.xls")), "255"},
      {"not UTF-8", "-o " + Quoted(dir.File("s")) + "$(printf '\\377').pdf", "not UTF-8"},
      {"password not UTF-8", "--password \"$(printf 'a\\300\\257')\" -o " + Quoted(dir.File("s.pdf")), "not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r = RunTool(dir, Quoted(process) + " " + c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("cannot write"), std::string::npos) << "said as what it is: " << r.errors;
    EXPECT_EQ(Names(dir.Folder()), before);
  }
}

TEST(ZarnikReport, WritesOnlyOverARegularFileThatIsNotTheInput) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const std::string processBytes = support::ReadFile(process);
  ASSERT_EQ(::mkfifo(dir.File("fifo.pdf").c_str(), 0600), 0);
  fs::create_symlink(dir.Folder() / "nowhere.pdf", dir.Folder() / "dangling.pdf");
  support::WriteFile(dir.File("target.pdf"), "kept");
  fs::create_symlink(dir.Folder() / "target.pdf", dir.Folder() / "link.pdf");
  fs::create_directory(dir.Folder() / "folder.pdf");
  fs::create_hard_link(process, dir.Folder() / "same.bin");
  struct Case {
    std::string output, args, message;
  } cases[] = {
      {"fifo.pdf", "", "named pipe"},
      {"dangling.pdf", "", "symbolic link"},
      {"link.pdf", "", "symbolic link"},
      {"folder.pdf", "", "folder"},
      {fs::path(process).filename().string(), "-f pdf", "the process file itself"},
      {"same.bin", "-f txt", "the process file itself"},
  };
  const std::vector<std::string> before = Names(dir.Folder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const Result r = RunTool(dir, Quoted(process) + " " + c.args + " -o " + Quoted(dir.File(c.output)));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_EQ(Names(dir.Folder()), before);
  }
  EXPECT_EQ(fs::symlink_status(dir.Folder() / "fifo.pdf").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(dir.Folder() / "dangling.pdf").type(), fs::file_type::symlink);
  EXPECT_EQ(fs::symlink_status(dir.Folder() / "link.pdf").type(), fs::file_type::symlink);
  EXPECT_EQ(support::ReadFile(dir.File("target.pdf")), "kept");
  EXPECT_EQ(support::ReadFile(process), processBytes);
}

// Names that are no file of data, as the input, the output and TMPDIR:
// each run ends within seconds, nothing is read from a device, a pipe or
// the kernel's log (a read there never ends), nothing is written into one,
// and an input or output is refused with one line. A TMPDIR that cannot
// serve gives way to the system's temporary folder: the exports that
// stage their files there still write.
TEST(ZarnikReport, SpecialPathsEndAtOnce) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // The tool's standard input: a pipe that gives nothing and never ends,
  // so /dev/stdin read as a file would wait for ever.
  ASSERT_EQ(::mkfifo(dir.File("stdin").c_str(), 0600), 0);
  const std::string noInput = " 0<>" + Quoted(dir.File("stdin"));
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dir.File("socket").c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(dir.Folder() / "loop", dir.Folder() / "loop");
  const std::string special[] = {"/proc/kmsg",
                                 "/proc/self/status",
                                 "/proc/",
                                 "/sys/",
                                 "/dev/zero",
                                 "/dev/stdin",
                                 "/dev/tty",
                                 dir.File("fifo"),
                                 dir.File("socket"),
                                 dir.File("loop"),
                                 dir.File(std::string(5000, 'x'))};
  auto timed = [&](const std::string& commandLine, Result& r) {
    const auto start = std::chrono::steady_clock::now();
    r = RunShell(dir, commandLine);
    return std::chrono::steady_clock::now() - start;
  };
  const std::string tool = "timeout 60 '" + std::string(ZARNIK_REPORT_TOOL) + "' ";
  for (const std::string& path : special) {
    SCOPED_TRACE(path.substr(0, 80));
    Result r;
    EXPECT_LT(timed(tool + Quoted(path) + " -o " + Quoted(dir.File("in.pdf")) + noInput, r), std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_NE(r.errors.find("cannot read process file"), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(dir.File("in.pdf")));

    EXPECT_LT(timed(tool + Quoted(process) + " -f pdf -o " + Quoted(path) + noInput, r), std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;

    for (const char* out : {"t.xls", "t.ods"}) {
      EXPECT_LT(
          timed("TMPDIR=" + Quoted(path) + " " + tool + Quoted(process) + " -o " + Quoted(dir.File(out)) + noInput, r),
          std::chrono::seconds(30));
      EXPECT_EQ(r.exitCode, 0) << out << ": " << r.errors;
      EXPECT_TRUE(fs::exists(dir.File(out))) << out;
      fs::remove(dir.File(out));
    }
  }
  ::close(s);
  EXPECT_EQ(fs::symlink_status(dir.File("fifo")).type(), fs::file_type::fifo);
}

// A folder without the right to read, as the input's folder, the output's
// and TMPDIR: each run ends at once, the input and output refused with one
// line. Root reads every folder, so the tool runs as another user (nobody)
// where the tests run as root.
TEST(ZarnikReport, AFolderWithoutTheRightToReadEndsAtOnce) {
  const std::string setpriv = support::FindTool("setpriv");
  if (::geteuid() != 0) GTEST_SKIP() << "runs the tool as nobody, which only root may";
  if (setpriv.empty()) GTEST_SKIP() << support::Missing("setpriv", "util-linux");
  support::ScratchFolder dir("zarnik-report-");
  fs::permissions(dir.Folder(), fs::perms::all);
  const std::string process = TwoPageProcess(dir);
  fs::permissions(process, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(dir.Folder() / "out");
  fs::permissions(dir.Folder() / "out", fs::perms::all);
  // The folder keeps its files from anyone but its owner (root).
  const fs::path locked = dir.Folder() / "locked";
  fs::create_directory(locked);
  fs::copy_file(process, locked / "p.bin");
  fs::permissions(locked, fs::perms::owner_all);
  // A sanitized build names its leak suppressions in LSAN_OPTIONS; in a
  // checkout nobody may enter (a clone in root's home or a private temporary
  // folder) the tool could not read them and would stop at start. Nobody
  // gets a copy beside the test's files.
  std::string sanitizerOptions;
  if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
    std::string options = lsan;
    const std::string key = "suppressions=";
    if (const auto at = options.find(key); at != std::string::npos) {
      const auto end = options.find(':', at);
      const fs::path suppressions =
          options.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size());
      const fs::path copy = dir.File("lsan-suppressions.txt");
      fs::copy_file(suppressions, copy, fs::copy_options::overwrite_existing);
      fs::permissions(copy, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      options.replace(at + key.size(), suppressions.string().size(), copy.string());
    }
    sanitizerOptions = "LSAN_OPTIONS=" + Quoted(options) + " ";
  }
  const std::string asNobody = "env " + sanitizerOptions + "timeout 60 '" + setpriv +
                               "' --reuid=65534 --regid=65534 --clear-groups '" + std::string(ZARNIK_REPORT_TOOL) +
                               "' ";
  auto timed = [&](const std::string& commandLine, Result& r) {
    const auto start = std::chrono::steady_clock::now();
    r = RunShell(dir, commandLine);
    return std::chrono::steady_clock::now() - start;
  };
  Result r;
  // Nobody can run the tool and read the process where it is open to all.
  ASSERT_LT(timed(asNobody + Quoted(process) + " -o " + Quoted(dir.File("out/open.pdf")), r), std::chrono::seconds(30));
  ASSERT_EQ(r.exitCode, 0) << r.errors;

  EXPECT_LT(timed(asNobody + Quoted((locked / "p.bin").string()) + " -o " + Quoted(dir.File("out/in.pdf")), r),
            std::chrono::seconds(20));
  EXPECT_EQ(r.exitCode, 1) << r.errors;
  EXPECT_NE(r.errors.find("cannot read process file"), std::string::npos) << r.errors;
  EXPECT_FALSE(fs::exists(dir.File("out/in.pdf")));

  EXPECT_LT(timed(asNobody + Quoted(process) + " -f pdf -o " + Quoted((locked / "r.pdf").string()), r),
            std::chrono::seconds(20));
  EXPECT_EQ(r.exitCode, 1) << r.errors;
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;

  for (const char* out : {"out/t.xls", "out/t.ods"}) {
    EXPECT_LT(
        timed("TMPDIR=" + Quoted(locked.string()) + " " + asNobody + Quoted(process) + " -o " + Quoted(dir.File(out)),
              r),
        std::chrono::seconds(30));
    // A temporary folder nobody may use says so, naming it, or gives way.
    if (r.exitCode == 0) {
      EXPECT_TRUE(fs::exists(dir.File(out))) << out;
    } else {
      EXPECT_EQ(r.exitCode, 1) << out;
      EXPECT_NE(r.errors.find(locked.string()), std::string::npos) << out << ": " << r.errors;
      EXPECT_FALSE(fs::exists(dir.File(out))) << out;
    }
    std::printf("TMPDIR without the right to read, %s: exit %d %s\n", out, r.exitCode, r.errors.c_str());
  }
}

// A page's folder of pictures may hold files of the user's: the export
// replaces only the pictures it writes, each whole and with the permissions
// the user gave it, and the rest of the folder stays, also when the new page
// has no pictures at all.
TEST(ZarnikReport, APageAndItsPicturesReplaceTheEarlierOnesAndKeepTheUsersFiles) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const std::string page = Quoted(dir.File("h.html"));
  fs::create_directory(dir.Folder() / "h.files");
  support::WriteFile(dir.File("h.files/keep.txt"), "notes");
  ASSERT_EQ(RunTool(dir, Quoted(process) + " --pages 1 -o " + page).exitCode, 0);
  ASSERT_TRUE(fs::exists(dir.Folder() / "h.files" / "img0.png"));
  EXPECT_EQ(support::ReadFile(dir.File("h.files/keep.txt")), "notes");
  // Again, over the earlier page and pictures: both are replaced, with the
  // permissions the user gave them, and the user's file stays.
  support::WriteFile(dir.File("h.files/img0.png"), "earlier picture");
  const fs::perms mine = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(dir.Folder() / "h.files" / "img0.png", mine);
  fs::permissions(dir.Folder() / "h.html", mine);
  Result r = RunTool(dir, Quoted(process) + " -o " + page);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(support::ReadFile(dir.File("h.files/keep.txt")), "notes");
  EXPECT_NE(support::ReadFile(dir.File("h.files/img0.png")), "earlier picture");
  EXPECT_EQ(fs::status(dir.Folder() / "h.files" / "img0.png").permissions(), mine);
  EXPECT_EQ(fs::status(dir.Folder() / "h.html").permissions(), mine);
  EXPECT_NE(support::ReadFile(dir.File("h.html")).find("h.files/"), std::string::npos);
  // A page with no pictures leaves the folder as it was.
  const std::string picture = support::ReadFile(dir.File("h.files/img0.png"));
  r = RunTool(dir, Quoted(process) + " --pages 2 -o " + page);
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(support::ReadFile(dir.File("h.files/keep.txt")), "notes");
  EXPECT_EQ(support::ReadFile(dir.File("h.files/img0.png")), picture);
  EXPECT_EQ(support::ReadFile(dir.File("h.html")).find("h.files/"), std::string::npos);
  // A folder's place taken by a file: refused before the page is touched.
  fs::remove_all(dir.Folder() / "h.files");
  const std::string html = support::ReadFile(dir.File("h.html"));
  support::WriteFile(dir.File("h.files"), "a file");
  r = RunTool(dir, Quoted(process) + " --pages 1 -o " + page);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.errors.find("h.files"), std::string::npos) << r.errors;
  EXPECT_EQ(support::ReadFile(dir.File("h.html")), html);
  EXPECT_EQ(support::ReadFile(dir.File("h.files")), "a file");
}

// The next run removes the work folders of killed runs, and only those: a
// folder the tool made holds its mark, naming the process that made it.
TEST(ZarnikReport, WorkFoldersOfEndedRunsAreRemovedAndNoOtherFolder) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const std::string live = std::to_string(::getpid());  // this test's own process: a run still going
  struct Case {
    const char* what;
    std::string pid;
    const char* mark;  // nullptr: no mark
    bool removed;
  } cases[] = {
      {"a user's folder that looks like one", "99999999", nullptr, false},
      {"unmarked, of an ended process", "4194303", nullptr, false},
      {"marked, of an ended process", "4194302", "4194302", true},
      {"marked, of a process still running", live, live.c_str(), false},
      {"a mark naming another process", "4194301", "4194300", false},
  };
  for (const Case& c : cases) {
    const fs::path folder = dir.Folder() / (".zarnik-report-" + c.pid);
    fs::create_directories(folder / "new");
    support::WriteFile((folder / "new" / "r.pdf").string(), "part");
    if (c.mark) support::WriteFile((folder / "made-by-zarnik-report").string(), c.mark);
  }
  // A file of such a name is no folder of the tool's either.
  support::WriteFile(dir.File(".zarnik-report-4194299"), "a file");
  // What a run killed before its mark was whole, or after it was removed,
  // leaves: nothing, or the start of the mark. A mark of other digits stays.
  const fs::path empty = dir.Folder() / ".zarnik-report-4194298", started = dir.Folder() / ".zarnik-report-4194297",
                 other = dir.Folder() / ".zarnik-report-4194296";
  for (const fs::path& folder : {empty, started, other}) fs::create_directory(folder);
  support::WriteFile((started / "made-by-zarnik-report").string(), "41942");
  support::WriteFile((other / "made-by-zarnik-report").string(), "9");
  ASSERT_EQ(RunTool(dir, Quoted(process) + " -o " + Quoted(dir.File("r.pdf"))).exitCode, 0);
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_FALSE(fs::exists(started));
  EXPECT_EQ(support::ReadFile((other / "made-by-zarnik-report").string()), "9");
  fs::remove_all(other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir.Folder() / (".zarnik-report-" + c.pid);
    EXPECT_EQ(fs::exists(folder), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(support::ReadFile((folder / "new" / "r.pdf").string()), "part");
    }
    fs::remove_all(folder);
  }
  EXPECT_EQ(support::ReadFile(dir.File(".zarnik-report-4194299")), "a file");
  fs::remove(dir.File(".zarnik-report-4194299"));
  EXPECT_EQ(Names(dir.Folder()), (std::vector<std::string>{fs::path(process).filename().string(), "r.pdf"}));
}

// What a folder holds, by path below it: a file's bytes, a folder as "/".
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    contents[name] = e.is_directory() ? "/" : support::ReadFile(e.path().string());
  }
  return contents;
}

// An output the tool writes over an earlier one, for the killed runs.
struct KilledRunCase {
  const char* name;  // the test's name
  const char* what;
  std::string output, args;
  std::map<std::string, std::string> earlier;  // a folder as "/"
};

const KilledRunCase kKilledRunCases[] = {
    {"OneFile", "one file", "r.fp3", "", {{"r.fp3", "earlier"}}},
    {"APageAndItsPictures",
     "a page and its pictures",
     "r.html",
     "",
     {{"r.html", "earlier page"}, {"r.files", "/"}, {"r.files/img0.png", "earlier picture"}}},
    {"APageAndItsPicturesBesideAFileOfTheUsers",
     "a page and its pictures beside a file of the user's",
     "r.html",
     "",
     {{"r.html", "earlier page"},
      {"r.files", "/"},
      {"r.files/img0.png", "earlier picture"},
      {"r.files/keep.txt", "notes"}}},
    {"APageWithoutPictures",
     "a page without pictures",
     "r.html",
     "--pages 2",
     {{"r.html", "earlier page"}, {"r.files", "/"}, {"r.files/img0.png", "earlier picture"}}},
    {"APicturePerPage", "a picture per page", "r.png", "", {{"r.1.png", "earlier 1"}, {"r.2.png", "earlier 2"}}},
};

// Named in a test's listing by what it writes.
void PrintTo(const KilledRunCase& c, std::ostream* out) { *out << c.what; }

// Each output is a test of its own: all of them in one took some 250 runs of
// the tool, which a sanitizer build slows about sevenfold, and on a machine
// loaded by a build the one test outlived ctest's time limit.
class AKilledRun : public testing::TestWithParam<KilledRunCase> {};

// A run killed at any step of its file work (each creation, renaming and
// removal of a file or folder, one after another) leaves the earlier output
// or the new one, whole, once the next run has settled the folder, and no
// work folder: one file, a page with its folder of pictures (with a file of
// the user's in it, which stays), a page without pictures, a picture per page.
TEST_P(AKilledRun, LeavesTheEarlierOutputOrTheNewOneWhole) {
  const std::string strace = support::FindTool("strace");
  if (strace.empty()) GTEST_SKIP() << support::Missing("strace", "strace") << " to kill the tool at each step";
  const KilledRunCase& c = GetParam();
  SCOPED_TRACE(c.what);
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const char* steps[] = {"mkdir", "mkdirat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "rmdir"};
  const fs::path work = dir.Folder() / "work";
  auto makeEarlier = [&] {
    fs::remove_all(work);
    fs::create_directory(work);
    for (const auto& [name, bytes] : c.earlier) {
      if (bytes == "/")
        fs::create_directory(work / name);
      else
        support::WriteFile((work / name).string(), bytes);
    }
  };
  // The new output, from a run over the earlier one that is not killed.
  makeEarlier();
  ASSERT_EQ(RunTool(dir, Quoted(process) + " " + c.args + " -o " + Quoted((work / c.output).string())).exitCode, 0);
  const std::map<std::string, std::string> made = Contents(work);
  int kills = 0;
  for (const char* step : steps) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(step) + " " + std::to_string(n));
      ASSERT_LT(n, 1000) << "the run never ends";
      makeEarlier();
      // In a shell of its own, which says the kill on the error output.
      // The leak check of a sanitizer build cannot run under a tracer
      // (it fails the run that is not killed), so it is off for these
      // runs alone.
      const Result r = RunShell(
          dir, "sh -c " + Quoted("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout 60 " + strace +
                                 " -f -o /dev/null -e trace=" + step + " -e inject=" + step +
                                 ":signal=SIGKILL:when=" + std::to_string(n) + " '" + std::string(ZARNIK_REPORT_TOOL) +
                                 "' " + Quoted(process) + " " + c.args + " -o " + Quoted((work / c.output).string())));
      if (r.exitCode == 0) break;  // no step left to kill it at
      ASSERT_NE(r.exitCode, 124) << "the traced run outlived its 60 s: " << r.errors;
      ASSERT_EQ(r.exitCode, 128 + 9) << "killed, not failed: " << r.errors;
      ++kills;
      // The next run, which settles the killed one's folder and then finds
      // no process file.
      const Result next = RunTool(dir, Quoted(dir.File("none.bin")) + " -o " + Quoted((work / "other.fp3").string()));
      ASSERT_NE(next.errors.find("cannot read process file"), std::string::npos) << next.errors;
      const std::map<std::string, std::string> left = Contents(work);
      EXPECT_TRUE(left == c.earlier || left == made) << [&] {
        std::string names;
        for (const auto& [name, bytes] : left) names += name + (bytes.size() < 20 ? " = " + bytes : "") + "; ";
        return names;
      }();
    }
  }
  EXPECT_GT(kills, 5) << "killed at each step";
}

INSTANTIATE_TEST_SUITE_P(ZarnikReport, AKilledRun, testing::ValuesIn(kKilledRunCases),
                         [](const testing::TestParamInfo<KilledRunCase>& p) { return std::string(p.param.name); });

// Every format writes into a folder whose name Windows-1251 cannot spell,
// under a name it cannot spell either, with a temporary folder of such a
// name too; a backslash is part of a name here, not a delimiter.
TEST(ZarnikReport, EveryFormatWritesIntoAFolderOfAnyName) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const fs::path folder = dir.Folder() / "目录😀 a\\b";
  const fs::path temporary = dir.Folder() / "tmp 临时😀";
  fs::create_directory(folder);
  fs::create_directory(temporary);
  struct Case {
    const char* format;
    std::vector<std::string> written;
  } cases[] = {
      {"fp3", {"报告😀.fp3"}},
      {"pdf", {"报告😀.pdf"}},
      {"rtf", {"报告😀.rtf"}},
      {"html", {"报告😀.html", "报告😀.files"}},
      {"ods", {"报告😀.ods"}},
      {"odt", {"报告😀.odt"}},
      {"txt", {"报告😀.txt"}},
      {"biff", {"报告😀.xls"}},
      {"xls-automation", {"报告😀.xls"}},
      {"tiff", {"报告😀.tif"}},
      {"png", {"报告😀.1.png", "报告😀.2.png"}},
      {"emf", {"报告😀.1.emf", "报告😀.2.emf"}},
      {"jpeg", {"报告😀.1.jpg", "报告😀.2.jpg"}},
      {"bmp", {"报告😀.1.bmp", "报告😀.2.bmp"}},
      {"gif", {"报告😀.1.gif", "报告😀.2.gif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string ext = fs::path(c.written[0]).extension().string();
    const Result r = RunShell(dir, "TMPDIR=" + Quoted(temporary.string()) + " timeout 60 '" +
                                       std::string(ZARNIK_REPORT_TOOL) + "' " + Quoted(process) + " -f " + c.format +
                                       " -o " + Quoted((folder / ("报告😀" + ext)).string()));
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    std::vector<std::string> expected = c.written;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
    for (const std::string& name : c.written) {
      EXPECT_GT(fs::is_directory(folder / name) ? 1 : fs::file_size(folder / name), 0u) << name;
      fs::remove_all(folder / name);
    }
    EXPECT_TRUE(fs::is_empty(temporary)) << "temporary files left behind";
  }
}

// The longest name a folder takes: at most 255 bytes on the usual systems.
std::size_t LongestName(const fs::path& folder) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// A name as long as the file system takes works in every format that
// writes one file. A format that adds to the name (the page's folder of
// pictures, a picture per page) takes a name that leaves room for it, and
// refuses a longer one before it writes anything, saying why.
TEST(ZarnikReport, NamesOfTheLongestLength) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const std::size_t longest = LongestName(dir.Folder());
  // A name of the given length in bytes ending in ext, Cyrillic up front.
  auto name = [](std::size_t length, const std::string& ext) {
    const std::string start = "Отчет_";
    return start + std::string(length - start.size() - ext.size(), 'n') + ext;
  };
  const std::vector<std::string> before = Names(dir.Folder());
  struct Case {
    const char* format;
    std::size_t length;
    bool written;
  } cases[] = {
      {"fp3", longest, true},
      {"pdf", longest, true},
      {"rtf", longest, true},
      {"ods", longest, true},
      {"odt", longest, true},
      {"txt", longest, true},
      {"biff", longest, true},
      {"xls-automation", longest, true},
      {"tiff", longest, true},
      // ".html" gives way to ".files": one byte more.
      {"html", longest - 1, true},
      {"html", longest, false},
      // ".png" gives way to ".2.png": two bytes more.
      {"png", longest - 2, true},
      {"png", longest - 1, false},
      {"emf", longest - 1, false},
  };
  for (const Case& c : cases) {
    const std::string ext = std::string(".") + (std::string(c.format) == "biff"             ? "xls"
                                                : std::string(c.format) == "xls-automation" ? "xls"
                                                : std::string(c.format) == "tiff"           ? "tif"
                                                                                            : c.format);
    const std::string out = name(c.length, ext);
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(out.size()));
    const Result r = RunTool(dir, Quoted(process) + " -f " + c.format + " -o " + Quoted(dir.File(out)));
    if (c.written) {
      ASSERT_EQ(r.exitCode, 0) << r.errors;
      // The pictures of a page each: the name with the page's number.
      const std::string written = std::string(c.format) == "png" ? fs::path(out).stem().string() + ".2.png" : out;
      EXPECT_TRUE(fs::is_regular_file(dir.Folder() / written));
      for (const std::string& n : Names(dir.Folder()))
        if (std::find(before.begin(), before.end(), n) == before.end()) fs::remove_all(dir.Folder() / n);
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.errors.find("is too long for the " + std::string(c.format) + " export"), std::string::npos)
          << r.errors;
      EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line: " << r.errors;
    }
    EXPECT_EQ(Names(dir.Folder()), before);
  }
}

// A page's links reach its pictures whatever the name holds: URL syntax,
// a percent sign, blanks, any script. The files keep the names asked for.
// Where Chromium is installed, it opens the pages and loads every picture.
TEST(ZarnikReport, PageLinksReachTheirPicturesWhateverTheName) {
  support::ScratchFolder dir("zarnik-report-");
  const std::string process = TwoPageProcess(dir);
  const std::vector<std::string> stems = {"a#b", "x?y=1", "%41", "a b", "Отчёт", "目录😀", "a&b'c;(1)", ":x", "a\\b"};
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    const fs::path page = dir.Folder() / (stem + ".html"), pictures = dir.Folder() / (stem + ".files");
    const Result r = RunTool(dir, Quoted(process) + " -o " + Quoted(page.string()));
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_TRUE(fs::is_directory(pictures));
    std::set<fs::path> reached;
    for (const fs::path& file : support::LinkedFiles(page)) {
      EXPECT_TRUE(fs::is_regular_file(file)) << "a dead link to " << file;
      reached.insert(fs::weakly_canonical(file));
    }
    // Every picture written is linked to.
    std::size_t pictureCount = 0;
    for (const auto& e : fs::directory_iterator(pictures)) {
      ++pictureCount;
      EXPECT_TRUE(reached.count(fs::weakly_canonical(e.path()))) << e.path() << " is linked to by no link";
    }
    EXPECT_GT(pictureCount, 0u);
  }

  const std::string chromium = support::FindTool("chromium");
  if (chromium.empty()) GTEST_SKIP() << support::Missing("chromium", "chromium") << " to open the pages";
  // A page of frames, one per page above; once all have loaded it counts
  // the pictures that loaded and those that did not.
  std::string frames;
  for (const std::string& stem : stems) {
    std::string url;
    for (unsigned char c : stem + ".html") {
      static const char hex[] = "0123456789ABCDEF";
      if (std::isalnum(c) || c == '.')
        url += static_cast<char>(c);
      else
        url += {'%', hex[c >> 4], hex[c & 15]};
    }
    frames += "<iframe src=\"" + url + "\"></iframe>\n";
  }
  support::WriteFile(dir.File("frames.html"),
                     "<html><body><pre id=\"out\">not loaded</pre>\n" + frames +
                         "<script>\nwindow.onload = function() {\n"
                         "  var loaded = 0, broken = 0;\n"
                         "  for (var f = 0; f < window.frames.length; ++f) {\n"
                         "    var images = window.frames[f].document.images;\n"
                         "    for (var i = 0; i < images.length; ++i)\n"
                         "      if (images[i].complete && images[i].naturalWidth > 0) ++loaded; else ++broken;\n"
                         "  }\n"
                         "  document.getElementById('out').textContent = 'PICTURES ' + loaded + ' ' + broken;\n"
                         "};\n</script></body></html>\n");
  const std::string dom = support::CommandOutput(
      "timeout 180 " + Quoted(chromium) +
      " --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --allow-file-access-from-files --virtual-time-budget=10000 "
      "--user-data-dir=" +
      Quoted(dir.File("chromium-profile")) + " --dump-dom " + Quoted("file://" + dir.File("frames.html")) +
      " 2>/dev/null");
  const std::size_t at = dom.find("PICTURES ");
  ASSERT_NE(at, std::string::npos) << dom.substr(0, 2000);
  int loaded = -1, broken = -1;
  ASSERT_EQ(std::sscanf(dom.c_str() + at, "PICTURES %d %d", &loaded, &broken), 2);
  EXPECT_GE(loaded, static_cast<int>(stems.size()));
  EXPECT_EQ(broken, 0);
}

// A full disk: a small file system of its own in a user and mount namespace
// (skipped where the system allows none).
TEST(ZarnikReport, AFullDiskSaysSoInEveryFormat) {
  support::ScratchFolder dir("zarnik-report-");
  support::ProcessFileRecipe recipe;
  recipe.points = 400;
  const std::string process = support::WriteProcessFile(dir.Path(), recipe);
  const fs::path disk = dir.Folder() / "disk";
  fs::create_directory(disk);
  // The tool runs inside the namespace, with the small file system mounted;
  // the listing of the small disk after the run follows its message.
  auto inNamespace = [&](const std::string& then) {
    return "unshare -Urm sh -c \"mount -t tmpfs -o size=4k tmpfs '" + disk.string() + "'" + then + "\"";
  };
  if (RunShell(dir, inNamespace("")).exitCode != 0) GTEST_SKIP() << "no mount namespace for a small file system";
  for (const char* out : {"r.fp3", "r.pdf", "r.rtf", "r.html", "r.ods", "r.odt", "r.txt", "r.xls", "r.png", "r.tif",
                          "r.emf", "r.jpg", "r.bmp", "r.gif"}) {
    SCOPED_TRACE(out);
    const Result r = RunShell(
        dir, inNamespace(" && timeout 60 '" + std::string(ZARNIK_REPORT_TOOL) + "' '" + process + "' -o '" +
                         (disk / out).string() + "'; status=\\$?; ls -A '" + disk.string() + "' >&2; exit \\$status"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("Нет места на диске"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line, and nothing left on the disk: " << r.errors;
  }
}

TEST(ZarnikReport, ArgumentTextChecks) {
  struct Case {
    std::string text;
    bool utf8, cp1251;
  } cases[] = {
      {"plain.pdf", true, true},      {"Отчет №5.pdf", true, true},       {"报告.pdf", true, false}, {"😀", true, false},
      {"\xff.pdf", false, false},     {"\xc0\xaf", false, false},          // overlong "/"
      {"\xed\xa0\x80", false, false},                                      // a surrogate
      {"\xe2\x82", false, false},     {"\xf4\x90\x80\x80", false, false},  // cut; beyond U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zreport::IsUtf8(c.text), c.utf8);
    if (c.utf8) {
      EXPECT_EQ(zreport::FitsCp1251(c.text), c.cp1251);
    }
  }
  EXPECT_TRUE(zreport::PageListIsValid("2-"));
  EXPECT_TRUE(zreport::PageListIsValid(" 1 , 3-4"));
  for (const char* bad : {"1-x", "1,,2", "-", "1--2", "a", "1;2"}) EXPECT_FALSE(zreport::PageListIsValid(bad)) << bad;
}

}  // namespace
