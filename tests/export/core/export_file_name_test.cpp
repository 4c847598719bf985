// The file an export writes: the temporary name of an export for the
// program to open, a bare name joined with the default folder, and every
// filter's Start() settling it the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "export/automation/vuzExportXLS.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/core/vuzExportFileName.h"
#include "export/image/vuzExportImage.h"
#include "export/markup/vuzExportHTML.h"
#include "export/markup/vuzExportODF.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/text/vuzExportTXT.h"
#include "platform/rtl/files.h"
#include "report/codec/vuzTempFiles.h"
#include "report/vuzClassReport.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

using namespace report;
using rtl::AnsiString;

TEST(ExportFileName, JoinsABareNameWithTheDefaultFolder) {
  // A "\" the operating system's name held, kept as part of the name.
  const AnsiString keptBackslash = rtl::FromNativePath("a\\b.pdf");
  struct Case {
    AnsiString fileName, defaultPath, expected;
  } cases[] = {
      {"r.pdf", "/out", "/out/r.pdf"},
      {"r.pdf", "/out/", "/out/r.pdf"},
      {"r.pdf", "C:\\out\\", "C:/out/r.pdf"},
      {"r.pdf", "C:\\out", "C:/out/r.pdf"},
      {"sub/r.pdf", "/out", "sub/r.pdf"},
      {"sub\\r.pdf", "/out", "sub\\r.pdf"},  // a "\" ends a folder as "/" does
      {"/abs/r.pdf", "/out", "/abs/r.pdf"},
      {"C:r.pdf", "/out", "C:r.pdf"},  // a drive's own folder
      {"r.pdf", "", "r.pdf"},
      {"", "/out", ""},  // no name: nothing to write, no folder made a name
      {keptBackslash, "/out", "/out/" + keptBackslash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName + " in " + c.defaultPath);
    EXPECT_EQ(vuzInDefaultFolder(c.fileName, c.defaultPath), c.expected);
  }
}

// TMPDIR pointed at a scratch folder while it lives.
class TemporaryFolderHere {
 public:
  TemporaryFolderHere() {
    const char* saved = std::getenv("TMPDIR");
    had_ = saved != nullptr;
    if (had_) old_ = saved;
    setenv("TMPDIR", dir_.Path().c_str(), 1);
  }
  ~TemporaryFolderHere() {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  const support::ScratchFolder& Dir() const { return dir_; }

 private:
  support::ScratchFolder dir_;
  bool had_ = false;
  std::string old_;
};

// The temporary name follows the report's, and is claimed by creating the
// file, empty and the user's alone: a file of that name (the user's, a link
// anybody placed in the shared folder) is passed by, never written over.
TEST(ExportFileName, TemporaryNamesFollowTheReportAndClaimAFileOfTheirOwn) {
  TemporaryFolderHere here;
  const AnsiString temp = GetTemporaryFolder();
  ASSERT_EQ(temp, rtl::FromNativePath(here.Dir().Path()));
  support::WriteFile(here.Dir().File("taken.pdf"), "mine");
  std::filesystem::create_symlink(here.Dir().File("elsewhere"), here.Dir().File("taken-2.pdf"));
  struct Case {
    AnsiString report, ext, expected;
  } cases[] = {
      {"/reports/Отчет.fr3", ".pdf", temp + "Отчет.pdf"},
      {"C:\\reports\\day.fr3", ".html", temp + "day.html"},
      {"day", ".txt", temp + "day.txt"},
      {"day", ".txt", temp + "day-2.txt"},  // claimed by the run before
      {"/reports/taken.fr3", ".pdf", temp + "taken-3.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const AnsiString name = vuzTemporaryExportName(c.report, c.ext);
    EXPECT_EQ(name, c.expected);
    const std::string native = rtl::NativePath(name);
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(native)));
    EXPECT_EQ(std::filesystem::file_size(native), 0u);
    EXPECT_EQ(std::filesystem::status(native).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_EQ(support::ReadFile(here.Dir().File("taken.pdf")), "mine");
  EXPECT_FALSE(std::filesystem::exists(here.Dir().File("elsewhere"))) << "the link was followed";
  // No report file: a fresh name of random letters each time, with the extension.
  const AnsiString first = vuzTemporaryExportName("", ".xls"), second = vuzTemporaryExportName("", ".xls");
  EXPECT_EQ(rtl::ExtractFilePath(first), temp);
  EXPECT_EQ(rtl::ExtractFileExt(first), ".xls");
  EXPECT_NE(first, second);
  EXPECT_TRUE(rtl::FileExists(first));
}

// Each filter's Start() settles its name alike: in the default folder, or
// in the temporary folder after the report's name.
TEST(ExportFileName, EveryFilterSettlesItsNameAlike) {
  TemporaryFolderHere here;
  support::ScratchFolder dir;
  const AnsiString out = rtl::FromNativePath(dir.Path());
  TfrxReport report;
  report.SetFileName("C:\\reports\\day.fr3");
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TfrxCustomExportFilter>()> make;
  } cases[] = {
      {"pdf", [] { return std::make_unique<TfrxPDFExport>(); }},
      {"rtf", [] { return std::make_unique<TfrxRTFExport>(); }},
      {"html", [] { return std::make_unique<TfrxHTMLExport>(); }},
      {"ods", [] { return std::make_unique<TfrxODSExport>(); }},
      {"txt", [] { return std::make_unique<TfrxTXTExport>(); }},
      {"xls", [] { return std::make_unique<TfrxXLSExport>(); }},
      {"biff", [] { return std::make_unique<TfrxBIFFExport>(); }},
      {"png", [] { return std::make_unique<TfrxPNGExport>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The default folder with and without its delimiter; a name with a
    // folder of its own, ended by "\\".
    for (const AnsiString& folder : {out, out + "/", out + "\\"}) {
      for (const AnsiString& name : {AnsiString("r.x"), out + "\\r.x"}) {
        std::unique_ptr<TfrxCustomExportFilter> filter = c.make();
        filter->Report = &report;
        filter->ShowProgress = false;
        filter->FileName = name;
        filter->DefaultPath = folder;
        ASSERT_TRUE(filter->Start());
        EXPECT_EQ(filter->FileName, vuzInDefaultFolder(name, folder)) << name << " in " << folder;
        filter->Finish(false);
      }
    }
    std::unique_ptr<TfrxCustomExportFilter> filter = c.make();
    filter->Report = &report;
    filter->ShowProgress = false;
    filter->ExportToTemp = true;
    filter->DefaultPath = out;
    ASSERT_TRUE(filter->Start());
    EXPECT_EQ(rtl::ExtractFilePath(filter->FileName), rtl::ExtractFilePath(GetTemporaryFolder() + "x"));
    EXPECT_EQ(rtl::ChangeFileExt(rtl::ExtractFileName(filter->FileName), ""), "day");
    EXPECT_EQ(filter->ClaimedFile, filter->FileName);
    filter->Finish(false);
    rtl::DeleteFile(filter->ClaimedFile);  // as the driver does after a run that wrote nothing
  }
}

}  // namespace

}  // namespace export_test
