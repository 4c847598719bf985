// The recorder's report of a process file through zarnik-report to PDF,
// with and without a password, read back by qpdf, poppler and mupdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pdf_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

// zarnik-report is built beside the test programs.
std::string ReportTool() {
  // readlink does not end the path with a NUL, so one byte is kept spare and only the n bytes it
  // reports are used below.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  // A failed read (-1) or an empty path gives the empty answer, which the test takes as "not
  // built" and skips on.
  if (n <= 0) return {};
  const std::filesystem::path tool = std::filesystem::path(std::string(self, n)).parent_path() / "zarnik-report";
  // The tool must sit in the same folder as the running test program; if it is not there, the
  // answer is empty.
  return std::filesystem::exists(tool) ? tool.string() : std::string();
}

// Runs the tool twice on one generated process file. The plain output goes through every reader.
// The locked output is only decrypted by qpdf with the right and a wrong password, and its
// permission value is read.
TEST(PdfRecorderReport, ZarnikReportWritesReadablePdfWithAndWithoutPassword) {
  const std::string tool = ReportTool();
  if (tool.empty()) GTEST_SKIP() << "zarnik-report is not built";
  // One missing reader skips the whole test, and the message names all three packages.
  for (const char* reader : {"qpdf", "pdftotext", "pdffonts", "mutool"})
    if (support::FindTool(reader).empty()) GTEST_SKIP() << support::Missing(reader, "qpdf, poppler-utils, mupdf-tools");
  support::ScratchFolder dir;
  support::ProcessFileRecipe recipe;
  recipe.points = 3'000;
  const std::string process = support::WriteProcessFile(dir.Path(), recipe);
  const std::string plain = dir.Path() + "plain.pdf", locked = dir.Path() + "locked.pdf";

  const CommandResult run = RunCommand(tool + " " + process + " -o " + plain);
  ASSERT_EQ(run.status, 0) << run.output;
  const CommandResult check = RunCommand("qpdf --check " + plain);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(RunCommand("mutool show " + plain + " trailer").status, 0);
  const CommandResult text = RunCommand("pdftotext -enc UTF-8 " + plain + " -");
  EXPECT_EQ(text.status, 0);
  // More than 10,000 bytes of extracted text shows that the body of the 3,000-point report was
  // read, not only its heading.
  EXPECT_GT(text.output.size(), 10'000u);
  EXPECT_NE(text.output.find("Отчет о процессе регистрации"), std::string::npos) << text.output.substr(0, 500);
  const CommandResult fonts = RunCommand("pdffonts " + plain);
  EXPECT_NE(fonts.output.find("CID TrueType"), std::string::npos) << fonts.output;

  const CommandResult run2 = RunCommand(tool + " " + process + " -o " + locked + " --password s3cret");
  ASSERT_EQ(run2.status, 0) << run2.output;
  const std::string out = dir.Path() + "open.pdf";
  EXPECT_EQ(RunCommand("qpdf --password=s3cret --decrypt " + locked + " " + out).status, 0);
  EXPECT_NE(RunCommand("qpdf --password=wrong --decrypt " + locked + " " + out).status, 0);
  // P = -4 is the value for every permission, as PermissionsAndKeys shows, so a password alone
  // grants everything.
  EXPECT_NE(RunCommand("qpdf --show-encryption --password=s3cret " + locked).output.find("P = -4"), std::string::npos);
}

}  // namespace

}  // namespace export_test
