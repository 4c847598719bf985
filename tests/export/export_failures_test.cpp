// Every export filter answers false when it wrote nothing whole, whichever
// way the run was refused: a page list of no page, a report of no page, or
// a file it cannot write (also when the filter shows or lists the error
// itself under the report's silent mode), and leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "export/automation/vuzExportXLS.h"
#include "export/biff/biffExcelStandIn.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/markup/vuzExportHTML.h"
#include "export/markup/vuzExportODF.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/text/vuzExportTXT.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"
#include "tests/export/export_tools.h"
#include "tests/export/green_picture.h"
#include "tests/support/files.h"
#include "tests/support/html_links.h"

namespace {

namespace fs = std::filesystem;
using report::TfrxCustomExportFilter;

struct FilterKind {
  const char* name;
  std::function<std::unique_ptr<TfrxCustomExportFilter>()> make;
};

template <class F>
FilterKind Kind(const char* name) {
  return {name, [] { return std::unique_ptr<TfrxCustomExportFilter>(std::make_unique<F>(nullptr)); }};
}

const FilterKind kFilters[] = {
    Kind<report::TfrxPDFExport>("pdf"),  Kind<report::TfrxRTFExport>("rtf"),  Kind<report::TfrxHTMLExport>("html"),
    Kind<report::TfrxODSExport>("ods"),  Kind<report::TfrxODTExport>("odt"),  Kind<report::TfrxTXTExport>("txt"),
    Kind<report::TfrxBIFFExport>("xls"), Kind<report::TfrxXLSExport>("xlsa"), Kind<report::TfrxBMPExport>("bmp"),
    Kind<report::TfrxTIFFExport>("tif"), Kind<report::TfrxJPEGExport>("jpg"), Kind<report::TfrxGIFExport>("gif"),
    Kind<report::TfrxPNGExport>("png"),  Kind<report::TfrxEMFExport>("emf"),
};

// TMPDIR as it was before the test, put back when the test ends.
class KeepTmpDir {
 public:
  KeepTmpDir() : had_(std::getenv("TMPDIR") != nullptr), saved_(had_ ? std::getenv("TMPDIR") : "") {}
  ~KeepTmpDir() {
    if (had_)
      ::setenv("TMPDIR", saved_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  KeepTmpDir(const KeepTmpDir&) = delete;
  KeepTmpDir& operator=(const KeepTmpDir&) = delete;

 private:
  bool had_;
  std::string saved_;
};

// Two pages of one text each (or as many as rows; none without rows).
struct TwoPages {
  explicit TwoPages(int rows = 2) {
    report::TfrxReportPage* page = b.AddPage();
    std::vector<engine_test::TableDataSet::Row> values;
    for (int i = 0; i < rows; ++i) values.push_back({rtl::Variant(i + 1)});
    auto& data = b.AddDataSet("Rows", {"N"}, values);
    auto* band = b.AddDataBand(page, 0, 40, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 0, 0, 200, 20, "Row [Rows.\"N\"]");
    b.Report().EngineOptions()->PrintIfEmpty = rows > 0;
    EXPECT_TRUE(b.Prepare()) << b.Errors();
  }
  // A picture beside the first page's text, which some filters write as a
  // file of its own.
  void AddPicture() { exporttest::AddGreenPictureBesideMemo1(b); }
  engine_test::ReportBuilder b;
};

class ExportFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    report::vuzLoadExportResources();
    report::BiffExcelStandInStartup();
  }
  // Runs the filter over the report's pages; answers the driver's result.
  bool Export(TwoPages& r, TfrxCustomExportFilter& f, const std::string& file, const char* pages) {
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.OverwritePrompt = false;
    f.FileName = rtl::Utf8ToAnsi(file);
    f.PageNumbers = pages;
    f.Report = &r.b.Report();
    r.b.Report().Errors().Clear();
    return r.b.Store().Export(&f);
  }
  engine_test::EngineScope scope;
  exporttest::TempDir dir;
};

TEST_F(ExportFailures, EveryFilterAnswersFalseWhenItWroteNothingWhole) {
  TwoPages r;
  for (const report::TfrxSilentMode mode : {report::simSilent, report::simReThrow}) {
    r.b.Report().EngineOptions()->NewSilentMode = mode;
    for (const FilterKind& kind : kFilters) {
      SCOPED_TRACE(std::string(kind.name) + (mode == report::simSilent ? " listing errors" : " raising errors"));
      const struct {
        const char* what;
        std::string file;
        const char* pages;
      } cases[] = {
          {"a page list of no page", dir.File(std::string("r.") + kind.name), "7"},
          {"a range of no page", dir.File(std::string("r.") + kind.name), "2-1"},
          {"a folder that is not there", dir.File(std::string("none/r.") + kind.name), ""},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
        if (mode == report::simSilent) {
          EXPECT_FALSE(Export(r, *f, c.file, c.pages));
          EXPECT_GT(r.b.Report().Errors().Count(), 0) << "the error is listed";
        } else {
          // Raised again: never an answer of success.
          bool succeeded = false;
          EXPECT_THROW(succeeded = Export(r, *f, c.file, c.pages), rtl::Exception);
          EXPECT_FALSE(succeeded);
        }
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "nothing written";
      }
    }
  }
  // The same filters write both pages when nothing stands in the way.
  r.b.Report().EngineOptions()->NewSilentMode = report::simReThrow;
  for (const FilterKind& kind : kFilters) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
    EXPECT_TRUE(Export(r, *f, dir.File(std::string("ok.") + kind.name), "1-"));
    EXPECT_FALSE(fs::is_empty(dir.Path()));
    for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
  }
}

TEST_F(ExportFailures, AReportOfNoPageIsNoExport) {
  TwoPages r(0);
  ASSERT_EQ(r.b.Store().GetCount(), 0) << "the report prints no page without data";
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  for (const FilterKind& kind : kFilters) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
    EXPECT_FALSE(Export(r, *f, dir.File(std::string("r.") + kind.name), ""));
    EXPECT_NE(r.b.Report().Errors().Text().find(rtl::Utf8ToAnsi("В отчёте нет страниц для экспорта")),
              std::string::npos)
        << r.b.Report().Errors().Text();
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
}

// An export for the program to open (ExportToTemp) writes into the shared
// temporary folder under the report's name: a file of the user's of that
// name, and a link someone placed under the next one, stay as they were;
// the export claims a name of its own, the user's alone. So do the pictures
// a page links to: they go into a folder the run made, never over the
// user's files or into the user's folder under the names they would take. A
// run that writes nothing removes the file it claimed, and nothing else.
TEST_F(ExportFailures, EveryFilterForTheProgramToOpenWritesOnlyAFileOfItsOwn) {
  TwoPages r;
  r.AddPicture();
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  r.b.Report().SetFileName("/reports/day.fr3");
  const std::string tmp = dir.File("tmp"), elsewhere = dir.File("elsewhere");
  const KeepTmpDir restore;
  ::setenv("TMPDIR", tmp.c_str(), 1);
  auto listing = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp)) names.insert(e.path().filename().string());
    return names;
  };
  for (const FilterKind& kind : kFilters) {
    SCOPED_TRACE(kind.name);
    fs::remove_all(tmp);
    fs::remove_all(elsewhere);
    fs::create_directories(tmp);
    fs::create_directories(elsewhere);
    std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
    const std::string ext = rtl::AnsiToUtf8(f->DefaultExt);
    const std::string users = tmp + "/day" + ext, linked = tmp + "/day-2" + ext, target = elsewhere + "/target";
    support::WriteFile(users, "mine");
    support::WriteFile(target, "theirs");
    fs::create_symlink(target, linked);
    // Where the pictures of the next free name would go, beside the page or
    // in its folder of pictures.
    const std::string besidePage = tmp + "/day-3.img0.png", inFolder = tmp + "/day-3.files/img0.png";
    support::WriteFile(besidePage, "mine");
    fs::create_directories(tmp + "/day-3.files");
    support::WriteFile(inFolder, "mine");
    const std::set<std::string> beforeRuns = listing();

    // Refused (a page list of no page): the claimed file goes, nothing else.
    f->ExportToTemp = true;
    EXPECT_FALSE(Export(r, *f, "", "7"));
    EXPECT_EQ(listing(), beforeRuns);
    EXPECT_EQ(f->ClaimedFile, "");

    f->ExportToTemp = true;
    ASSERT_TRUE(Export(r, *f, "", "1-")) << rtl::AnsiToUtf8(r.b.Report().Errors().Text());
    const std::string written = rtl::NativePath(f->FileName);
    EXPECT_EQ(fs::path(written).parent_path(), fs::path(tmp));
    EXPECT_NE(written, users);
    EXPECT_NE(written, linked);
    EXPECT_EQ(support::ReadFile(users), "mine");
    EXPECT_EQ(support::ReadFile(target), "theirs");
    EXPECT_TRUE(fs::is_symlink(linked));
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << written;
    EXPECT_GT(fs::file_size(written), 0u);
    EXPECT_EQ(fs::status(written).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << "the user's alone";
    EXPECT_EQ(support::ReadFile(besidePage), "mine");
    EXPECT_EQ(support::ReadFile(inFolder), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp + "/day-3.files"), fs::directory_iterator()), 1);
    if (kind.name != std::string("html")) continue;
    const std::vector<fs::path> pictures = support::LinkedFiles(written);
    ASSERT_FALSE(pictures.empty()) << support::ReadFile(written).substr(0, 3000);
    for (const fs::path& p : pictures) {
      SCOPED_TRACE(p.string());
      EXPECT_TRUE(fs::is_regular_file(p));
      EXPECT_EQ(beforeRuns.count(p.parent_path().filename().string()), 0u) << "in a folder the run made";
      EXPECT_EQ(p.parent_path().parent_path(), fs::path(tmp));
      EXPECT_EQ(fs::status(p.parent_path()).permissions() & (fs::perms::group_all | fs::perms::others_all),
                fs::perms::none)
          << "the user's alone";
    }
  }
}

// A small file system of its own (tmpfs) at a folder of the scratch folder,
// full or read-only as asked; unmounted when it goes. Needs root.
class SmallDisk {
 public:
  SmallDisk(const std::string& at, const char* options) : at_(at) {
    fs::create_directories(at);
    mounted_ =
        std::system(("mount -t tmpfs -o " + std::string(options) + " zarnik-test '" + at + "' 2>/dev/null").c_str()) ==
        0;
  }
  ~SmallDisk() {
    if (mounted_) std::system(("umount '" + at_ + "'").c_str());
  }
  bool Mounted() const { return mounted_; }
  // Fills the disk to the last byte.
  void Fill() const { std::system(("cat /dev/zero > '" + at_ + "/filler' 2>/dev/null").c_str()); }

 private:
  std::string at_;
  bool mounted_ = false;
};

// What the user reads when an export fails is Russian, under the heading of
// the report's error list, and names the files the user chose, never the
// export's private work folder.
TEST_F(ExportFailures, ErrorsAreRussianAndNameTheUsersFiles) {
  TwoPages r;
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  const std::string full = dir.File("full"), readOnly = dir.File("ro");
  SmallDisk fullDisk(full, "size=64k"), readOnlyDisk(readOnly, "ro,size=16k");
  if (!fullDisk.Mounted() || !readOnlyDisk.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
  fullDisk.Fill();
  const std::string longName = std::string(250, 'x') + ".html";  // its ".files" folder is too long a name
  const struct {
    const char* what;
    const char* kind;
    std::string file;
    const char* pages;
    std::string expected;  // a part of the error list, UTF-8
  } cases[] = {
      {"a page list beyond the report", "pdf", dir.File("r.pdf"), "99",
       "Список страниц \"99\" не выбирает ни одной страницы отчёта (всего страниц: 2)"},
      {"HTML into a missing folder", "html", dir.File("none/r.html"), "",
       "Не удалось создать папку для экспорта в \"" + dir.File("none/") + "\": "},
      {"HTML into a read-only folder", "html", readOnly + "/r.html", "",
       "Не удалось создать папку для экспорта в \"" + readOnly + "/\": "},
      // The page files go to the folder beside the page; the error names it.
      {"HTML of page files on a full disk", "html", full + "/r.html", "", full + "/r."},
      {"HTML whose page files' folder name is too long", "html", dir.File(longName), "",
       dir.File(std::string(250, 'x'))},
      {"ODS on a full disk", "ods", full + "/r.ods", "", full + "/r.ods"},
      {"the spreadsheet by automation on a full disk", "xlsa", full + "/r.xls", "",
       "Не удалось сохранить книгу в файл \"" + full + "/r.xls\": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FilterKind* kind = nullptr;
    for (const FilterKind& k : kFilters)
      if (std::string(k.name) == c.kind) kind = &k;
    ASSERT_NE(kind, nullptr);
    std::unique_ptr<TfrxCustomExportFilter> f = kind->make();
    if (auto* html = dynamic_cast<report::TfrxHTMLExport*>(f.get())) html->Multipage = true;
    EXPECT_FALSE(Export(r, *f, c.file, c.pages));
    const std::string errors = rtl::AnsiToUtf8(r.b.Report().Errors().Text());
    EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
    EXPECT_EQ(errors.find(".zarnik-export"), std::string::npos) << errors;
  }
}

// The OpenDocument exports' temporary folder: a TMPDIR that is missing or
// takes no folder is an export error like any other, listed under the
// report's silent mode in Russian, not a library's English text in the
// program's generic box.
TEST_F(ExportFailures, AnOpenDocumentWithoutATemporaryFolderIsAnExportError) {
  TwoPages r;
  const std::string readOnly = dir.File("ro-tmp");
  SmallDisk readOnlyDisk(readOnly, "ro,size=16k");
  const KeepTmpDir restore;
  std::vector<std::string> folders = {dir.File("no-such-folder")};
  if (readOnlyDisk.Mounted()) folders.push_back(readOnly);
  for (const report::TfrxSilentMode mode : {report::simSilent, report::simReThrow}) {
    r.b.Report().EngineOptions()->NewSilentMode = mode;
    for (const std::string& tmp : folders)
      for (const char* kind : {"ods", "odt"}) {
        SCOPED_TRACE(tmp + " " + kind);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        std::unique_ptr<TfrxCustomExportFilter> f =
            std::string(kind) == "ods" ? std::unique_ptr<TfrxCustomExportFilter>(new report::TfrxODSExport(nullptr))
                                       : std::unique_ptr<TfrxCustomExportFilter>(new report::TfrxODTExport(nullptr));
        const std::string expected = "Не удалось создать временную папку в \"" + tmp + "/\": ";
        if (mode == report::simSilent) {
          EXPECT_FALSE(Export(r, *f, dir.File(std::string("r.") + kind), ""));
          const std::string errors = rtl::AnsiToUtf8(r.b.Report().Errors().Text());
          EXPECT_NE(errors.find(expected), std::string::npos) << errors;
        } else {
          try {
            Export(r, *f, dir.File(std::string("r.") + kind), "");
            ADD_FAILURE() << "no error raised";
          } catch (const rtl::Exception& e) {
            EXPECT_NE(rtl::AnsiToUtf8(e.Message()).find(expected), std::string::npos) << rtl::AnsiToUtf8(e.Message());
          }
        }
        EXPECT_FALSE(fs::exists(dir.File(std::string("r.") + kind)));
      }
  }
}

// The Latin words of an error text outside the quotes that hold the names
// of files and folders: what is left must be Russian.
std::string EnglishWords(const std::string& text) {
  const std::string unquoted = std::regex_replace(text, std::regex("\"[^\"]*\""), "\"\"");
  std::string words;
  const std::regex word("[A-Za-z]*[a-z][A-Za-z]*");
  for (auto it = std::sregex_iterator(unquoted.begin(), unquoted.end(), word); it != std::sregex_iterator(); ++it)
    if (it->length() >= 2) words += (words.empty() ? "" : " ") + it->str();
  return words;
}

// Whatever keeps a filter from writing (a folder that is missing, read-only
// or full), the error the user reads is Russian, under the heading of the
// report's error list, names the folder the user chose and none of the
// exports' own work files.
TEST_F(ExportFailures, EveryFilterSaysInRussianWhyItCouldNotWrite) {
  TwoPages r;
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  const std::string full = dir.File("full"), readOnly = dir.File("ro");
  SmallDisk fullDisk(full, "size=64k"), readOnlyDisk(readOnly, "ro,size=16k");
  if (!fullDisk.Mounted() || !readOnlyDisk.Mounted()) GTEST_SKIP() << "needs root to mount a tmpfs";
  fullDisk.Fill();
  // Each folder with the reason the user reads (UTF-8).
  const std::vector<std::pair<std::string, std::string>> folders = {
      {dir.File("none"), "Нет так"}, {readOnly, "Диск доступен только для чтения"}, {full, "Нет места на диске"}};
  for (const FilterKind& kind : kFilters)
    for (const auto& [folder, reason] : folders) {
      const std::string file = folder + "/r." + kind.name;
      SCOPED_TRACE(file);
      std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
      EXPECT_FALSE(Export(r, *f, file, ""));
      const std::string errors = rtl::AnsiToUtf8(r.b.Report().Errors().Text());
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(EnglishWords(errors), "") << errors;
      EXPECT_NE(errors.find(folder), std::string::npos) << errors;
      EXPECT_NE(errors.find(reason), std::string::npos) << errors;
      EXPECT_EQ(errors.find("~zarnik-"), std::string::npos) << errors;
      EXPECT_EQ(errors.find(".zarnik-export"), std::string::npos) << errors;
      EXPECT_FALSE(fs::exists(file));
    }
}

// A TMPDIR that is missing or takes no file: a filter that needs its
// temporary folder says so in Russian through the report's error list and
// writes nothing; one that does not need it writes its file.
TEST_F(ExportFailures, EveryFilterWithoutATemporaryFolderSucceedsOrSaysWhyInRussian) {
  TwoPages r;
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  const std::string readOnly = dir.File("ro-tmp");
  SmallDisk readOnlyDisk(readOnly, "ro,size=16k");
  const KeepTmpDir restore;
  std::vector<std::string> folders = {dir.File("no-such-folder")};
  if (readOnlyDisk.Mounted()) folders.push_back(readOnly);
  for (const std::string& tmp : folders)
    for (const FilterKind& kind : kFilters) {
      const std::string file = dir.File(std::string("out/r.") + kind.name);
      SCOPED_TRACE(tmp + " " + kind.name);
      fs::create_directories(dir.File("out"));
      ::setenv("TMPDIR", tmp.c_str(), 1);
      std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
      const bool exported = Export(r, *f, file, "");
      const std::string errors = rtl::AnsiToUtf8(r.b.Report().Errors().Text());
      if (exported) {
        EXPECT_EQ(errors, "");
      } else {
        EXPECT_EQ(EnglishWords(errors), "") << errors;
        const std::string reason = tmp == readOnly ? "Диск доступен только для чтения" : "Нет такого файла или папки";
        EXPECT_NE(errors.find(tmp + "/\": " + reason), std::string::npos)
            << "names the temporary folder and why: " << errors;
        EXPECT_TRUE(fs::is_empty(dir.File("out"))) << "nothing written";
      }
      fs::remove_all(dir.File("out"));
    }
}

}  // namespace
