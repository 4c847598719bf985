// The report tool writing the recorder report as dot-matrix text and as
// pictures, each read back by a program we did not write: iconv for the
// text, ImageMagick's identify, pngcheck and libtiff's tiffinfo for pictures,
// LibreOffice for the metafile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"

#ifdef ZARNIK_REPORT_TOOL

namespace export_test {

namespace {
namespace fs = std::filesystem;

class ReportToolTextAndPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ProcessFileRecipe recipe;
    recipe.points = 200;
    recipe.start = {2026, 3, 14, 9, 30, 0};
    process_ = support::WriteProcessFile(dir_.Path(), recipe);
  }
  int Run(const std::string& args) {
    return std::system(("QT_QPA_PLATFORM=offscreen '" + std::string(ZARNIK_REPORT_TOOL) + "' '" + process_ + "' " +
                        args + " 2>'" + dir_.File("stderr.txt") + "'")
                           .c_str());
  }
  support::ScratchFolder dir_;
  std::string process_;
};

}  // namespace

TEST_F(ReportToolTextAndPictures, Text) {
  ASSERT_EQ(Run("-o '" + dir_.File("r.txt") + "'"), 0) << support::ReadFile(dir_.File("stderr.txt"));
  const std::string text = support::ReadFile(dir_.File("r.txt"));
  // Pages end with form feeds; the text is 1251 (iconv reads it as such).
  EXPECT_GE(std::count(text.begin(), text.end(), '\x0C'), 2);
  const std::string utf8 = support::CommandOutput("iconv -f CP1251 -t UTF-8 '" + dir_.File("r.txt") + "'");
  EXPECT_NE(utf8.find("14.03.26   09:30    20,0        80,0     0,000"), std::string::npos) << utf8.substr(0, 2000);
  for (const auto& e : fs::directory_iterator(dir_.Folder()))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// Every page is a picture of its own, named after the page (r.png gives
// r.1.png, r.2.png, ...); a TIFF holds one image per page. One tall picture
// of all pages would be cut at its size limit.
TEST_F(ReportToolTextAndPictures, PicturesOnePerPage) {
  if (support::FindTool("identify").empty()) GTEST_SKIP() << support::Missing("identify", "imagemagick");
  auto size = [](const std::string& file) {
    return support::CommandOutput("identify -format '%w %h\\n' '" + file + "' 2>&1");
  };
  for (const char* ext : {"png", "bmp", "jpg", "gif"}) {
    SCOPED_TRACE(ext);
    ASSERT_EQ(Run("-o '" + dir_.File(std::string("r.") + ext) + "'"), 0) << support::ReadFile(dir_.File("stderr.txt"));
    EXPECT_FALSE(fs::exists(dir_.File(std::string("r.") + ext)));
    for (int page = 1; page <= 3; ++page)
      EXPECT_EQ(size(dir_.File("r." + std::to_string(page) + "." + ext)), "794 1123\n") << page;
    EXPECT_FALSE(fs::exists(dir_.File(std::string("r.4.") + ext)));
  }
  if (!support::FindTool("pngcheck").empty()) {
    EXPECT_NE(support::CommandOutput("pngcheck '" + dir_.File("r.1.png") + "'").find("OK:"), std::string::npos);
  }
  ASSERT_EQ(Run("-o '" + dir_.File("r.tif") + "'"), 0) << support::ReadFile(dir_.File("stderr.txt"));
  EXPECT_EQ(size(dir_.File("r.tif")), "794 1123\n794 1123\n794 1123\n");
  if (!support::FindTool("tiffinfo").empty()) {
    const std::string info = support::CommandOutput("tiffinfo '" + dir_.File("r.tif") + "' 2>&1");
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
  }
  // A page list gives the pictures of its pages alone, each a page high.
  ASSERT_EQ(Run("--pages 2 -o '" + dir_.File("p.png") + "'"), 0) << support::ReadFile(dir_.File("stderr.txt"));
  EXPECT_EQ(size(dir_.File("p.2.png")), "794 1123\n");
  EXPECT_FALSE(fs::exists(dir_.File("p.1.png")));
  ASSERT_EQ(Run("--pages 3 -o '" + dir_.File("p.tif") + "'"), 0) << support::ReadFile(dir_.File("stderr.txt"));
  EXPECT_EQ(size(dir_.File("p.tif")), "794 1123\n");
}

// A report longer than one tall picture could hold (30,000 pixels, 26 pages):
// no page is lost.
TEST(ReportToolLongReport, EveryPageIsAPicture) {
  if (support::FindTool("identify").empty()) GTEST_SKIP() << support::Missing("identify", "imagemagick");
  support::ScratchFolder dir;
  support::ProcessFileRecipe recipe;
  recipe.points = 3000;  // 56 points on the first page and 100 on each next one: 30 pages
  const std::string process = support::WriteProcessFile(dir.Path(), recipe);
  const std::string tool = "QT_QPA_PLATFORM=offscreen '" + std::string(ZARNIK_REPORT_TOOL) + "' '" + process + "' ";
  ASSERT_EQ(std::system((tool + "-o '" + dir.File("r.tif") + "'").c_str()), 0);
  ASSERT_EQ(std::system((tool + "-o '" + dir.File("r.gif") + "'").c_str()), 0);
  const std::string sizes = support::CommandOutput("identify -format '%w %h\\n' '" + dir.File("r.tif") + "' 2>&1");
  std::string expected;
  for (int page = 1; page <= 30; ++page) expected += "794 1123\n";
  EXPECT_EQ(sizes, expected);
  EXPECT_TRUE(fs::exists(dir.File("r.30.gif")));
  EXPECT_FALSE(fs::exists(dir.File("r.31.gif")));
}

TEST_F(ReportToolTextAndPictures, MetafileOpensInLibreOffice) {
  const std::string soffice = support::FindTool("soffice");
  if (soffice.empty()) GTEST_SKIP() << support::Missing("soffice", "libreoffice-draw-nogui");
  ASSERT_EQ(Run("--pages 1 -o '" + dir_.File("r.emf") + "'"), 0) << support::ReadFile(dir_.File("stderr.txt"));
  support::CommandOutput("cd '" + dir_.Path() + "' && " +
                         support::LibreOfficeCommand(soffice, dir_.File("lo-profile")) +
                         " --convert-to png r.1.emf >/dev/null 2>&1");
  ASSERT_TRUE(fs::exists(dir_.File("r.1.png")));
  const std::string sizes = support::CommandOutput("identify -format '%w %h' '" + dir_.File("r.1.png") + "' 2>&1");
  EXPECT_FALSE(sizes.empty());
}

}  // namespace export_test

#endif
