// Page-to-picture exports over real prepared reports, checked by readers we
// did not write: ImageMagick's identify, pngcheck and libtiff's tiffinfo and
// tiffdump. Offsets and sizes are compared with what the pages' geometry and
// the resolution give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine_fixture.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/image/vuzTiff.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPicture.h"
#include "tests/platform/gfx/external_tools.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

namespace fs = std::filesystem;
using engine_test::EngineScope;
using engine_test::ReportBuilder;

// A report of `pages` A4 pages, each with one memo in the middle of its page
// (at 300,400 of 200 x 40 report pixels) and nothing else.
struct PagedReport {
  explicit PagedReport(int pages) {
    report::TfrxReportPage* page = b.AddPage();
    std::vector<engine_test::TableDataSet::Row> rows;
    for (int i = 0; i < pages; ++i) rows.push_back({rtl::Variant(i + 1)});
    auto& data = b.AddDataSet("Rows", {"N"}, rows);
    auto* band = b.AddDataBand(page, 400, 40, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 300 - page->LeftMargin() * report::fr01cm, 0, 200, 40, "Страница [Rows.\"N\"]");
    EXPECT_TRUE(b.Prepare()) << b.Errors();
  }
  ReportBuilder b;
};

template <class Filter>
std::unique_ptr<Filter> NewFilter(report::TfrxReport& report, const std::string& file) {
  auto f = std::make_unique<Filter>(nullptr);
  f->ShowDialog = false;
  f->ShowProgress = false;
  f->FileName = file;
  f->Report = &report;
  return f;
}

// Every pixel of the bitmap a colour of its own from a fixed sequence (a
// palette bitmap takes the nearest of its palette).
void FillWithNoise(gfx::TBitmap& bitmap, unsigned seed) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      bitmap.SetPixelColor(x, y, static_cast<gfx::TColor>((seed >> 8) & 0xFFFFFF));
    }
}

std::string Identify(const std::string& file) {
  return support::CommandOutput("identify -format '%w %h\\n' '" + file + "' 2>&1");
}

}  // namespace

class ImageExport : public ::testing::Test {
 protected:
  void SetUp() override {
    report::vuzLoadExportResources();
    if (support::FindTool("identify").empty()) GTEST_SKIP() << support::Missing("identify", "imagemagick");
  }
  EngineScope scope;
  support::ScratchFolder dir;
};

// Separate files: one picture per page, named report.N.ext; at 192 dpi twice
// the page's size in pixels (the store keeps an A4 page as 794 x 1123 report pixels).
TEST_F(ImageExport, SeparateFilesPerFormat) {
  PagedReport r(2);
  struct Case {
    const char* ext;
    std::unique_ptr<report::TfrxCustomImageExport> (*make)(report::TfrxReport&, const std::string&);
  };
  const Case cases[] = {
      {"png",
       [](report::TfrxReport& rep, const std::string& f) -> std::unique_ptr<report::TfrxCustomImageExport> {
         return NewFilter<report::TfrxPNGExport>(rep, f);
       }},
      {"bmp",
       [](report::TfrxReport& rep, const std::string& f) -> std::unique_ptr<report::TfrxCustomImageExport> {
         return NewFilter<report::TfrxBMPExport>(rep, f);
       }},
      {"jpg",
       [](report::TfrxReport& rep, const std::string& f) -> std::unique_ptr<report::TfrxCustomImageExport> {
         return NewFilter<report::TfrxJPEGExport>(rep, f);
       }},
      {"gif",
       [](report::TfrxReport& rep, const std::string& f) -> std::unique_ptr<report::TfrxCustomImageExport> {
         return NewFilter<report::TfrxGIFExport>(rep, f);
       }},
      {"tif",
       [](report::TfrxReport& rep, const std::string& f) -> std::unique_ptr<report::TfrxCustomImageExport> {
         return NewFilter<report::TfrxTIFFExport>(rep, f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    auto f = c.make(r.b.Report(), dir.File(std::string("report.") + c.ext));
    // One format at 192 dpi is enough to show the scale; the others stay small.
    const bool twice = std::string(c.ext) == "png";
    f->Resolution = twice ? 192 : 96;
    ASSERT_TRUE(r.b.Store().Export(f.get()));
    for (int page = 1; page <= 2; ++page) {
      const std::string file = dir.File("report." + std::to_string(page) + "." + c.ext);
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(Identify(file), twice ? "1588 2246\n" : "794 1123\n");
    }
    EXPECT_FALSE(fs::exists(dir.File(std::string("report.") + c.ext)));
  }
  if (!support::FindTool("pngcheck").empty()) {
    EXPECT_NE(support::CommandOutput("pngcheck '" + dir.File("report.1.png") + "'").find("OK:"), std::string::npos);
  }
}

// One picture of all pages: as wide as the widest page and as tall as all
// pages together, limited to 30,000 pixels.
TEST_F(ImageExport, OnePictureHeightIsLimited) {
  PagedReport r(28);  // 28 x 1123 = 31,444 pixels at 96 dpi
  rtl::TMemoryStream out;
  auto f = NewFilter<report::TfrxBMPExport>(r.b.Report(), "");
  f->Stream = &out;
  f->SeparateFiles = false;
  ASSERT_TRUE(r.b.Store().Export(f.get()));
  ASSERT_GT(out.Size(), 30);
  const auto* p = reinterpret_cast<const unsigned char*>(out.Memory());
  auto le32 = [&](int at) { return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | p[at + 3] << 24; };
  EXPECT_EQ(le32(18), 794);
  EXPECT_EQ(std::abs(le32(22)), 30000);
}

// Cropping keeps the area the objects cover, one pixel more each way: the
// memo at 300,400 (page margins included) of 200 x 40 at 96 dpi.
TEST_F(ImageExport, CropKeepsTheObjects) {
  PagedReport r(1);
  auto f = NewFilter<report::TfrxPNGExport>(r.b.Report(), dir.File("crop.png"));
  f->CropImages = true;
  f->SeparateFiles = false;
  ASSERT_TRUE(r.b.Store().Export(f.get()));
  EXPECT_EQ(Identify(dir.File("crop.png")), "201 41\n");
}

// The one picture is drawn band by band: drawn in bands of a single row's
// minimum (a band per object and its margins) it is byte for byte the
// picture drawn on one bitmap of its whole height, in every format, in black
// and white and cropped.
TEST_F(ImageExport, OnePictureInBandsIsThePictureOnOneBitmap) {
  PagedReport r(4);
  struct Case {
    const char* ext;
    bool monochrome, crop;
    std::unique_ptr<report::TfrxCustomImageExport> (*make)(report::TfrxReport&, const std::string&);
  };
  auto bmp = [](report::TfrxReport& rep, const std::string& file) -> std::unique_ptr<report::TfrxCustomImageExport> {
    return NewFilter<report::TfrxBMPExport>(rep, file);
  };
  auto png = [](report::TfrxReport& rep, const std::string& file) -> std::unique_ptr<report::TfrxCustomImageExport> {
    return NewFilter<report::TfrxPNGExport>(rep, file);
  };
  auto jpeg = [](report::TfrxReport& rep, const std::string& file) -> std::unique_ptr<report::TfrxCustomImageExport> {
    return NewFilter<report::TfrxJPEGExport>(rep, file);
  };
  auto gif = [](report::TfrxReport& rep, const std::string& file) -> std::unique_ptr<report::TfrxCustomImageExport> {
    return NewFilter<report::TfrxGIFExport>(rep, file);
  };
  auto tiff = [](report::TfrxReport& rep, const std::string& file) -> std::unique_ptr<report::TfrxCustomImageExport> {
    auto f = NewFilter<report::TfrxTIFFExport>(rep, file);
    f->MultiImage = true;
    return f;
  };
  const Case cases[] = {
      {"bmp", false, false, bmp},  {"bmp", true, true, bmp},   {"png", false, false, png}, {"png", true, false, png},
      {"jpg", false, true, jpeg},  {"jpg", true, false, jpeg}, {"gif", false, false, gif}, {"gif", true, true, gif},
      {"tif", false, false, tiff}, {"tif", true, false, tiff}, {"tif", false, true, tiff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + (c.monochrome ? " mono" : "") + (c.crop ? " crop" : ""));
    std::string bytes[2];
    for (int banded = 0; banded < 2; ++banded) {
      const std::string file = dir.File(std::string("one") + std::to_string(banded) + "." + c.ext);
      auto f = c.make(r.b.Report(), file);
      f->SeparateFiles = false;
      f->Monochrome = c.monochrome;
      f->CropImages = c.crop;
      f->BandRows = banded ? 1 : report::TfrxCustomImageExport::kMaxSide;
      ASSERT_TRUE(r.b.Store().Export(f.get()));
      bytes[banded] = support::ReadFile(file);
    }
    ASSERT_GT(bytes[0].size(), 100u);
    EXPECT_TRUE(bytes[0] == bytes[1]);
  }
}

// Pages that start more than their own height below the one picture are
// not built: of 40 A4 pages (1,123 pixels each at 96 dpi) the picture of
// 30,000 pixels takes 27, the 28th starts 321 pixels below it and is still
// drawn, the 29th to 39th are skipped and the last one finishes the run.
// A file per page builds every page.
TEST_F(ImageExport, OnePictureSkipsPagesBelowIt) {
  struct Counting : report::TfrxBMPExport {
    void StartPage(report::TfrxComponent* page, int index) override {
      started.push_back(index);
      TfrxBMPExport::StartPage(page, index);
    }
    std::vector<int> started;
  };
  PagedReport r(40);
  for (const bool separate : {false, true}) {
    SCOPED_TRACE(separate);
    Counting f;
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.FileName = dir.File("skip.bmp");
    f.SeparateFiles = separate;
    ASSERT_TRUE(r.b.Store().Export(&f));
    ASSERT_EQ(f.started.size(), separate ? 40u : 29u);
    EXPECT_EQ(f.started[27], 27);
    EXPECT_EQ(f.started.back(), 39);
  }
}

// A TIFF of three pages in one picture cut into page-sized images: three
// directories chained, the last pointer 0, each image's strip inside the
// file; RGB with three samples. (Three A4 pages fill the picture exactly:
// no empty fourth image.)
// Tiles are the paper at the picture's resolution, and a tile that would
// start exactly at the picture's bottom edge is not written (an image of no
// rows is an invalid directory).
TEST_F(ImageExport, MultiImageTiff) {
  if (support::FindTool("tiffinfo").empty()) GTEST_SKIP() << support::Missing("tiffinfo", "libtiff-tools");
  PagedReport r(3);
  struct Case {
    int dpi;
    const char* sizes;
  } cases[] = {
      {96, "794 1123\n794 1123\n794 1123\n"},
      // 210 x 297 mm at 192 dpi: tiles of 1588 x 2246 over a picture of
      // 1588 x 6738 (three pages of 794 x 1123 pixels, doubled); the tile
      // that would start at row 6738 has no rows and is left out.
      {192, "1588 2246\n1588 2246\n1588 2246\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    auto f = NewFilter<report::TfrxTIFFExport>(r.b.Report(), dir.File("all.tif"));
    f->SeparateFiles = false;
    f->MultiImage = true;
    f->Resolution = c.dpi;
    ASSERT_TRUE(r.b.Store().Export(f.get()));
    const std::string info = support::CommandOutput("tiffinfo '" + dir.File("all.tif") + "' 2>&1");
    int directories = 0;
    for (std::size_t at = info.find("TIFF Directory at offset"); at != std::string::npos;
         at = info.find("TIFF Directory at offset", at + 1))
      ++directories;
    EXPECT_EQ(directories, 3) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: " + std::to_string(c.dpi) + ", " + std::to_string(c.dpi)), std::string::npos)
        << info;
    EXPECT_EQ(Identify(dir.File("all.tif")), c.sizes);
  }
}

// The writer's own offsets: a stream that does not start at 0 and a second
// image appended later keep every offset pointing at its data; a bilevel and
// a palette image read back pixel for pixel.
TEST_F(ImageExport, TiffOffsetsAreReal) {
  if (support::FindTool("tiffinfo").empty()) GTEST_SKIP() << support::Missing("tiffinfo", "libtiff-tools");
  gfx::TBitmap rgb(70000 / 1000, 9);
  rgb.SetPixelColor(3, 4, gfx::clRed);
  gfx::TBitmap mono(13, 5, gfx::pf1bit);
  mono.SetPixelColor(0, 0, gfx::clWhite);
  gfx::TBitmap pal(8, 3, gfx::pf8bit);
  rtl::TMemoryStream s;
  report::SaveTiffToStream(s, rgb, true, false, {210, 297, 300});
  report::SaveTiffToStream(s, mono, false, false, {210, 297, 300});
  report::SaveTiffToStream(s, pal, false, false, {210, 297, 300});
  ASSERT_TRUE(support::WriteFile(dir.File("three.tif"), std::string(s.Memory(), s.Size())));
  const std::string info = support::CommandOutput("tiffinfo -D '" + dir.File("three.tif") + "' 2>&1");
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Photometric Interpretation: palette color"), std::string::npos) << info;
  EXPECT_NE(info.find("Photometric Interpretation: min-is-black"), std::string::npos) << info;
  EXPECT_EQ(Identify(dir.File("three.tif")), "70 9\n13 5\n8 3\n");
  const std::string pixel =
      support::CommandOutput("convert '" + dir.File("three.tif") + "[0]' -format '%[pixel:p{3,4}]' info: 2>&1");
  EXPECT_NE(pixel.find("(255,0,0)"), std::string::npos) << pixel;
}

// A 4-bit palette picture keeps every column, whatever its width: a row of
// an odd number of pixels ends in half a byte. ImageMagick reads each pixel
// back as the colour the picture gives it.
TEST_F(ImageExport, FourBitPicturesKeepEveryColumn) {
  const std::string convert = support::FindTool("convert");
  if (convert.empty()) GTEST_SKIP() << support::Missing("convert", "imagemagick");
  for (int width : {1, 2, 3, 5, 7, 8}) {
    SCOPED_TRACE(width);
    gfx::TBitmap picture(width, 3, gfx::pf4bit);
    FillWithNoise(picture, static_cast<unsigned>(width));
    rtl::TMemoryStream s;
    report::SaveTiffToStream(s, picture, true, false, {210, 297, 96});
    const std::string file = dir.File("four" + std::to_string(width) + ".tif");
    ASSERT_TRUE(support::WriteFile(file, std::string(s.Memory(), s.Size())));
    const gfx_test::RgbImage back = gfx_test::ReadWithImageMagick(convert, file, file + ".ppm");
    ASSERT_EQ(back.width, width);
    ASSERT_EQ(back.height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) {
        // The colour map holds each component times 256, which a reader
        // scaling by 257 may read one lower.
        const unsigned want = static_cast<unsigned>(picture.PixelColor(x, y)), got = back.Pixel(x, y);
        for (int shift : {0, 8, 16})
          EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 1)
              << x << "," << y;
      }
  }
}

// One picture cut into paper-sized images holds, image by image, the same
// bytes as each tile copied out pixel by pixel and written alone: 24- and
// 32-bit pictures, a palette picture (tiles in 24 bits) and black-and-white
// pictures (tiles in 1 bit, the palette's entries mapped to black or white,
// also the other way round), with tiles that start inside a byte of a
// 1-bit row and a last column and row of smaller tiles.
TEST_F(ImageExport, MultiImageTilesMatchTheirPixels) {
  const report::TfrxTiffPaper paper{1.2, 0.6, 254};  // tiles of 13 x 7 pixels
  struct Case {
    const char* name;
    gfx::TPixelFormat format;
    std::vector<gfx::TRGBQuad> palette;
  } cases[] = {
      {"24-bit", gfx::pf24bit, {}},
      {"32-bit", gfx::pf32bit, {}},
      {"palette", gfx::pf8bit, {}},
      {"black and white", gfx::pf1bit, {}},
      {"white and black", gfx::pf1bit, {{255, 255, 255, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::TBitmap picture(30, 20, c.format);
    if (!c.palette.empty()) picture.SetPalette(c.palette);
    FillWithNoise(picture, 7);
    rtl::TMemoryStream cut;
    report::SaveTiffToStream(cut, picture, true, true, paper);

    rtl::TMemoryStream tiles;
    bool header = true;
    for (int y = 0; y < picture.Height(); y += 7)
      for (int x = 0; x < picture.Width(); x += 13) {
        const int w = std::min(13, picture.Width() - x), h = std::min(7, picture.Height() - y);
        gfx::TBitmap tile(w, h, picture.Monochrome() ? gfx::pf1bit : gfx::pf24bit);
        for (int ty = 0; ty < h; ++ty)
          for (int tx = 0; tx < w; ++tx) tile.SetPixelColor(tx, ty, picture.PixelColor(x + tx, y + ty));
        report::SaveTiffToStream(tiles, tile, header, false, paper);
        header = false;
      }
    ASSERT_EQ(cut.Size(), tiles.Size());
    EXPECT_EQ(std::string(cut.Memory(), cut.Size()), std::string(tiles.Memory(), tiles.Size()));
  }
}

// The writer's bytes for every kind of image it writes, chained in one file,
// against data/tiff_kinds.tif (data/README.md says how it was checked): RGB
// from 32 bits, 4-bit palette of an odd width, 8-bit palette, a bilevel
// picture, then tiles of a bilevel picture with white first in its palette
// and of a palette picture, at resolutions 300, 96, 0 (held to 1), 1200 and
// 254. A byte that changes is a change of the format: renew the file only
// for one made on purpose (ZARNIK_UPDATE_GOLDEN=1), and check it again.
TEST_F(ImageExport, TiffBytesMatchTheGoldenFile) {
  gfx::TBitmap rgb(5, 3, gfx::pf32bit), pal4(7, 2, gfx::pf4bit), pal8(3, 2, gfx::pf8bit);
  gfx::TBitmap mono(13, 3, gfx::pf1bit), inverted(20, 9, gfx::pf1bit), tiled(15, 8, gfx::pf8bit);
  inverted.SetPalette({{255, 255, 255, 0}, {0, 0, 0, 0}});
  unsigned seed = 1;
  for (gfx::TBitmap* b : {&rgb, &pal4, &pal8, &mono, &inverted, &tiled}) FillWithNoise(*b, seed++);
  const report::TfrxTiffPaper tiles{1.2, 0.6, 254};  // 13 x 7 pixels
  rtl::TMemoryStream s;
  report::SaveTiffToStream(s, rgb, true, false, {210, 297, 300});
  report::SaveTiffToStream(s, pal4, false, false, {210, 297, 96});
  report::SaveTiffToStream(s, pal8, false, false, {210, 297, 0});
  report::SaveTiffToStream(s, mono, false, false, {210, 297, 1200});
  report::SaveTiffToStream(s, inverted, false, true, tiles);
  report::SaveTiffToStream(s, tiled, false, true, tiles);
  const std::string written(s.Memory(), static_cast<std::size_t>(s.Size()));

  const std::string golden = std::string(ENGINE_TEST_DATA) + "/tiff_kinds.tif";
  if (const char* update = std::getenv("ZARNIK_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(support::WriteFile(golden, written));
    GTEST_SKIP() << "wrote " << golden;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  const std::string expected = support::ReadFile(golden);
  const auto differ = std::mismatch(expected.begin(), expected.end(), written.begin(), written.end());
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(differ.first == expected.end() && differ.second == written.end())
      << "first difference at byte " << (differ.first - expected.begin());
}

// A run that fails part-way leaves none of its files, and one-picture mode
// writes nothing for it.
TEST_F(ImageExport, FailedRunLeavesNoFile) {
  PagedReport r(3);
  class Failing : public report::TfrxPNGExport {
   public:
    using TfrxPNGExport::TfrxPNGExport;
    void StartPage(report::TfrxComponent* page, int index) override {
      if (index == 2) throw rtl::Exception("disk full");
      TfrxPNGExport::StartPage(page, index);
    }
  };
  for (bool separate : {true, false}) {
    SCOPED_TRACE(separate);
    auto f = NewFilter<Failing>(r.b.Report(), dir.File("fail.png"));
    f->SeparateFiles = separate;
    r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
    EXPECT_FALSE(r.b.Store().Export(f.get()));
    for (const auto& e : fs::directory_iterator(dir.Folder())) ADD_FAILURE() << "left behind: " << e.path();
  }
}

// Exporting again to a name whose pictures exist: a run that fails, by an
// error that ends it or by a write error the report's silent mode lists,
// keeps the older pictures as they were and leaves none of its own; a run
// that succeeds replaces them, keeping the permissions the user gave them.
TEST_F(ImageExport, FailedRunKeepsOlderPicturesOfTheSameName) {
  PagedReport r(3);
  // Fails as it starts the third page.
  class Failing : public report::TfrxPNGExport {
   public:
    using TfrxPNGExport::TfrxPNGExport;
    void StartPage(report::TfrxComponent* page, int index) override {
      if (fail && index == 2) throw rtl::Exception("disk full");
      TfrxPNGExport::StartPage(page, index);
    }
    bool fail = true;
  };
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Folder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> older = {"fail.1.png", "fail.1.tif"};
  for (const std::string& name : older) ASSERT_TRUE(support::WriteFile(dir.File(name), "older"));

  {
    SCOPED_TRACE("an error ends the run at the third page");
    auto f = NewFilter<Failing>(r.b.Report(), dir.File("fail.png"));
    EXPECT_FALSE(r.b.Store().Export(f.get()));
  }
  {
    SCOPED_TRACE("the second page cannot be written, the error listed");
    rtl::SetSaveFaultForTests([](std::string_view name) {
      if (name.find("fail.2.tif") != std::string_view::npos) throw rtl::EWriteError("disk full");
    });
    auto f = NewFilter<report::TfrxTIFFExport>(r.b.Report(), dir.File("fail.tif"));
    EXPECT_FALSE(r.b.Store().Export(f.get()));
    rtl::SetSaveFaultForTests({});
  }
  ASSERT_EQ(entries(), older) << "nothing of the failed runs";
  for (const std::string& name : older) EXPECT_TRUE(support::ReadFile(dir.File(name)) == "older") << name;

  fs::permissions(dir.File("fail.1.png"), fs::perms::owner_read | fs::perms::owner_write);
  auto f = NewFilter<Failing>(r.b.Report(), dir.File("fail.png"));
  f->fail = false;
  EXPECT_TRUE(r.b.Store().Export(f.get()));
  EXPECT_EQ(entries(), (std::vector<std::string>{"fail.1.png", "fail.1.tif", "fail.2.png", "fail.3.png"}));
  EXPECT_EQ(support::ReadFile(dir.File("fail.1.png")).substr(0, 4), "\x89PNG");
  EXPECT_EQ(fs::status(dir.File("fail.1.png")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A page whose export failed is finished too: the metafile writer then
// writes no picture of it, and the run leaves none of its files.
TEST_F(ImageExport, AFailedPageWritesNoMetafile) {
  PagedReport r(3);
  class Failing : public report::TfrxEMFExport {
   public:
    using TfrxEMFExport::TfrxEMFExport;
    void StartPage(report::TfrxComponent* page, int index) override {
      page_ = index;
      TfrxEMFExport::StartPage(page, index);
    }
    void ExportObject(report::TfrxComponent* object) override {
      if (page_ == 1) throw rtl::Exception("disk full");
      TfrxEMFExport::ExportObject(object);
    }
    void FinishPage(report::TfrxComponent* page, int index, bool completed) override {
      TfrxEMFExport::FinishPage(page, index, completed);
      // The run's files wait in a private folder below it until the run
      // succeeds: counted there too.
      int n = 0;
      for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.is_regular_file();
      files.push_back(n);
    }
    fs::path folder;
    std::vector<int> files;  // files in and below the folder after each page

   private:
    int page_ = 0;
  };
  auto f = NewFilter<Failing>(r.b.Report(), dir.File("fail.emf"));
  f->folder = dir.Folder();
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  EXPECT_FALSE(r.b.Store().Export(f.get()));
  EXPECT_EQ(f->files, (std::vector<int>{1, 1}));
  for (const auto& e : fs::directory_iterator(dir.Folder())) ADD_FAILURE() << "left behind: " << e.path();
}

// Resolutions are held to a sane range and a picture to a bounded size: an
// absurd resolution or page never tries to allocate gigabytes.
TEST_F(ImageExport, ResolutionAndSizeAreBounded) {
  PagedReport r(1);
  rtl::TMemoryStream out;
  auto f = NewFilter<report::TfrxBMPExport>(r.b.Report(), "");
  f->Stream = &out;
  f->Resolution = 1000000;
  EXPECT_TRUE(f->Start());
  EXPECT_EQ(f->Resolution, report::TfrxCustomImageExport::kMaxResolution);
  f->Resolution = -5;
  EXPECT_TRUE(f->Start());
  EXPECT_EQ(f->Resolution, report::TfrxCustomImageExport::kMinResolution);

  using E = report::TfrxCustomImageExport;
  struct Case {
    long double w, h;
    double scale;
    int width, height;
  } cases[] = {
      {794, 1123, 1, 794, 1123},       // A4 at 96 dpi
      {794, 1123, 2, 1588, 2246},      // halves go to the even neighbour: 2246
      {794, 31444, 1, 794, 30000},     // one picture of 28 pages
      {794, 1123, 12.5, 9925, 13523},  // 1200 dpi: the area cap cuts the bottom
      {1e30L, 1e30L, 1, 30000, 4473},  // absurd sizes
      {0, -5, 1, 1, 1},                // nothing to draw still makes a pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale);
    const E::TPictureSize size = E::PictureSize(c.w, c.h, c.scale);
    EXPECT_EQ(size.Width, c.width);
    EXPECT_EQ(size.Height, c.height);
    EXPECT_LE(static_cast<long long>(size.Width) * size.Height, E::kMaxPixels);
  }
}

// A picture wider than a canvas draws on (40,000 pixels) in a picture view
// drawn at high quality went through a bitmap of its own size, on which
// nothing could be drawn: the export was "done" with a white box where the
// picture is. It is drawn as it is now, in both picture modes.
TEST_F(ImageExport, PicturesWiderThanACanvasAreDrawnNotLeftBlank) {
  ReportBuilder b;
  auto* page = b.AddPage();
  auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 100);
  auto* view = new report::TfrxPictureView(band);
  view->SetName("Picture1");
  view->SetBounds(100, 10, 400, 40);
  view->SetStretched(true);
  view->SetKeepAspectRatio(false);
  view->SetHightQuality(true);
  gfx::TBitmap black(40000, 20);
  ASSERT_GT(black.Width(), gfx::kMaxDrawingSide);
  for (int y = 0; y < black.Height(); ++y) std::fill_n(black.ScanLine(y), black.RowStride(), 0);
  view->Picture()->SetGraphic(&black);
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  for (const bool separate : {true, false}) {
    SCOPED_TRACE(separate ? "a file per page" : "one picture");
    auto f = NewFilter<report::TfrxBMPExport>(b.Report(), dir.File("wide.bmp"));
    f->SeparateFiles = separate;
    ASSERT_TRUE(b.Store().Export(f.get())) << b.Errors();
    gfx::TBitmap written;
    written.LoadFromFile(dir.File(separate ? "wide.1.bmp" : "wide.bmp"));
    int dark = 0;
    for (int y = 0; y < written.Height(); ++y)
      for (int x = 0; x < written.Width(); ++x) dark += written.PixelColor(x, y) == gfx::clBlack;
    // The view's 400 x 40 pixels, give or take its edges.
    EXPECT_GE(dark, 390 * 38);
    EXPECT_LE(dark, 402 * 42);
  }
}

// A page of its own too large for the picture limits at the resolution
// asked for is drawn whole, at the highest resolution the limits allow, not
// cut at 30,000 pixels: a black box at the right end of a page 8.5 metres
// wide (about 32,100 pixels at 96 dpi) is in its picture.
TEST_F(ImageExport, APageBeyondTheLimitsIsDrawnWholeNotCut) {
  using E = report::TfrxCustomImageExport;
  struct Case {
    long double w, h;
    double scale;
  } cases[] = {
      {794, 1123, 1},     // fits: the scale asked for
      {32126, 227, 1},    // too wide
      {227, 40000, 1},    // too tall
      {794, 1123, 12.5},  // A4 at 1200 dpi: beyond the pixel count
      {1e30L, 1e30L, 1},  // absurd
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.scale);
    const double fit = E::FitScale(c.w, c.h, c.scale);
    EXPECT_LE(fit, c.scale);
    const E::TPictureSize size = E::PictureSize(c.w, c.h, fit);
    // Nothing cut: the sides are the page's at the fitted scale.
    EXPECT_EQ(size.Width, std::max(1, static_cast<int>(std::nearbyint(c.w * fit))));
    EXPECT_EQ(size.Height, std::max(1, static_cast<int>(std::nearbyint(c.h * fit))));
    EXPECT_LE(static_cast<long long>(size.Width) * size.Height, E::kMaxPixels);
    if (c.w * c.scale <= E::kMaxSide && c.h * c.scale <= E::kMaxSide && c.w * c.h * c.scale * c.scale < E::kMaxPixels) {
      EXPECT_EQ(fit, c.scale);
    } else {
      // As large as the limits allow, within a pixel.
      EXPECT_TRUE(size.Width >= E::kMaxSide - 2 || size.Height >= E::kMaxSide - 2 ||
                  static_cast<long long>(size.Width + 2) * (size.Height + 2) > E::kMaxPixels);
    }
  }

  ReportBuilder b;
  engine_test::PageSetup wide;
  wide.paperSize = 256;
  wide.paperWidth = 8500;
  wide.paperHeight = 60;
  auto* page = b.AddPage(wide);
  auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 100);
  const long double right = (8500 - 20) * report::fr01cm;  // the band's width in report pixels
  report::TfrxMemoView* box = b.AddMemo(band, right - 400, 10, 300, 40, "");
  box->SetColor(gfx::clBlack);
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  auto f = NewFilter<report::TfrxBMPExport>(b.Report(), dir.File("wide.bmp"));
  ASSERT_TRUE(b.Store().Export(f.get())) << b.Errors();
  gfx::TBitmap written;
  written.LoadFromFile(dir.File("wide.1.bmp"));
  EXPECT_LE(written.Width(), E::kMaxSide);
  const double shrink = written.Width() / static_cast<double>(page->Width());
  EXPECT_LT(shrink, 1.0);
  int dark = 0, rightmost = 0;
  for (int y = 0; y < written.Height(); ++y)
    for (int x = 0; x < written.Width(); ++x)
      if (written.PixelColor(x, y) == gfx::clBlack) ++dark, rightmost = std::max(rightmost, x);
  // The box's 300 x 40 report pixels, shrunk as the page, give or take its edges.
  EXPECT_GE(dark, static_cast<int>(298 * shrink * 38 * shrink));
  EXPECT_LE(dark, static_cast<int>(302 * shrink * 42 * shrink) + 1);
  EXPECT_GT(rightmost, written.Width() * 9 / 10);
}

// Without a file name or a stream there is nothing to write to.
TEST_F(ImageExport, NoTargetNoStart) {
  PagedReport r(1);
  auto f = NewFilter<report::TfrxPNGExport>(r.b.Report(), "");
  EXPECT_FALSE(r.b.Store().Export(f.get()));
}

}  // namespace export_test
