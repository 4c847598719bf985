// The picture saver: extensions, each format's output checked by pngcheck,
// ImageMagick and our own readers, transparency of unpainted areas, empty
// pictures, and files that are replaced only when saving succeeds.
#include <gtest/gtest.h>

#include <memory>

#include "export/core/vuzImageConverter.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/jpeg_image.h"
#include "platform/gfx/metafile.h"
#include "report/codec/frxpngimage.h"
#include "tests/export/core/gif_reader.h"
#include "tests/export/export_tools.h"

namespace {

using namespace exporttest;
using namespace report;

// The 40 x 30 picture contains kPainted (10..30 across, 5..25 down), so pixel (20, 15) is always
// painted and the corners never are.
constexpr int kW = 40, kH = 30;
// The painted part of the sample metafile; the rest stays unpainted.
const gfx::TRect kPainted{10, 5, 30, 25};
// The GIF check below reads this painted colour back as 0xFF0000, so the GIF reader reports the
// colour channels in the opposite order.
constexpr gfx::TColor kRed = 0x0000FF;

std::unique_ptr<gfx::TMetafile> SampleMetafile() {
  auto mf = std::make_unique<gfx::TMetafile>();
  mf->SetWidth(kW);
  mf->SetHeight(kH);
  gfx::TMetafileCanvas canvas(*mf);
  canvas.Brush().SetColor(kRed);
  canvas.FillRect(kPainted);
  canvas.Close();
  return mf;
}

// Saves through the stream overload; the file overload is checked separately for replacing files
// only on success.
std::string Saved(const gfx::TGraphic& g, TfrxPictureType type) {
  rtl::TMemoryStream out;
  SaveGraphicAs(g, out, type);
  return out.Bytes();
}

// The data of the first chunk of that name in a PNG file.
std::string PngChunk(const std::string& png, const std::string& name) {
  // Skips the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a 4-byte name, the
  // data and a 4-byte CRC: an IHDR of length 13 at 8 puts the next chunk at 8 + 12 + 13 = 33.
  std::size_t p = 8;
  // Stops once a whole chunk frame no longer fits; substr cuts short the data of a truncated
  // chunk.
  while (p + 12 <= png.size()) {
    const std::uint32_t len = (std::uint32_t(static_cast<unsigned char>(png[p])) << 24) |
                              (std::uint32_t(static_cast<unsigned char>(png[p + 1])) << 16) |
                              (std::uint32_t(static_cast<unsigned char>(png[p + 2])) << 8) |
                              static_cast<unsigned char>(png[p + 3]);
    if (png.compare(p + 4, 4, name) == 0) return png.substr(p + 8, len);
    p += 12 + len;
  }
  // Not found gives an empty string, the same as a chunk with no data.
  return {};
}

TEST(PictureSaver, FileExtensions) {
  struct Case {
    int type;
    const char* ext;
  };
  // The numbers 6 and -1 lie outside the named types and must give an empty extension; int keeps
  // them out of the enum until the cast.
  const Case cases[] = {{gpPNG, "png"}, {gpBMP, "bmp"}, {gpEMF, "emf"}, {gpWMF, "wmf"},
                        {gpJPG, "jpg"}, {gpGIF, "gif"}, {6, ""},        {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(GetPicFileExtension(static_cast<TfrxPictureType>(c.type)), c.ext) << c.type;
}

TEST(PictureSaver, PngUnpaintedAreasAreTransparent) {
  const auto mf = SampleMetafile();
  const std::string png = Saved(*mf, gpPNG);
  const std::string header = PngChunk(png, "IHDR");
  // IHDR data is 13 bytes; byte 8 is the bit depth and byte 9 the colour type, where 2 is
  // truecolour without alpha.
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(header[8], 8) << "bit depth";
  EXPECT_EQ(header[9], 2) << "RGB";
  // For colour type 2, tRNS holds three two-byte samples, hence six bytes, and marks one colour as
  // transparent.
  EXPECT_EQ(PngChunk(png, "tRNS"), std::string("\0\x56\0\x34\0\x12", 6)) << "red 0x56, green 0x34, blue 0x12";
  TPNGObject read;
  rtl::TMemoryStream in(png);
  read.LoadFromStream(in);
  EXPECT_EQ(read.GetPixels(0, 0), 0x123456u);
  EXPECT_EQ(read.GetPixels(kW - 1, kH - 1), 0x123456u);
  EXPECT_EQ(read.GetPixels(20, 15), static_cast<TPNGColor>(kRed));
}

TEST(PictureSaver, BmpShowsTheMarkerColourWhereNothingIsPainted) {
  const auto mf = SampleMetafile();
  gfx::TBitmap read;
  rtl::TMemoryStream in(Saved(*mf, gpBMP));
  read.LoadFromStream(in);
  EXPECT_EQ(read.Width(), kW);
  EXPECT_EQ(read.PixelFormat(), gfx::pf24bit);
  // 24-bit BMP has no alpha, so unpainted pixels keep the marker colour as it is.
  EXPECT_EQ(read.PixelColor(0, 0), kPictureTransparentColor);
  EXPECT_EQ(read.PixelColor(20, 15), kRed);
}

TEST(PictureSaver, MetafilesKeepTheirRecords) {
  const auto mf = SampleMetafile();
  struct Case {
    TfrxPictureType type;
    std::string magic;
    bool enhanced;
  };
  const Case cases[] = {{gpEMF, std::string("\1\0\0\0", 4), true}, {gpWMF, "\xD7\xCD\xC6\x9A", false}};
  for (const Case& c : cases) {
    const std::string bytes = Saved(*mf, c.type);
    EXPECT_EQ(bytes.substr(0, 4), c.magic);
    gfx::TMetafile read;
    rtl::TMemoryStream in(bytes);
    read.LoadFromStream(in);
    EXPECT_EQ(read.Enhanced(), c.enhanced);
    // Sizes may differ by one pixel after a round trip through the metafile.
    EXPECT_NEAR(read.Width(), kW, 1);
    EXPECT_NEAR(read.Height(), kH, 1);
    gfx::TBitmap drawn(kW, kH, gfx::pf24bit);
    read.Draw(drawn.Canvas(), {0, 0, kW, kH});
    EXPECT_EQ(drawn.PixelColor(20, 15), kRed) << GetPicFileExtension(c.type);
    // (2, 2) lies outside kPainted, so it shows the drawing bitmap's own colour.
    EXPECT_EQ(drawn.PixelColor(2, 2), gfx::clWhite) << GetPicFileExtension(c.type);
  }
}

TEST(PictureSaver, GifAndJpegStartWhite) {
  const auto mf = SampleMetafile();
  const GifFile gif = ReadGif(Saved(*mf, gpGIF));
  EXPECT_EQ(gif.width, kW);
  EXPECT_EQ(gif.Color(0), 0xFFFFFFu);
  // Pixels are read row by row: 15 * 40 + 20 = 620 is pixel (20, 15).
  EXPECT_EQ(gif.Color(15 * kW + 20), 0xFF0000u);
  gfx::TJPEGImage jpeg;
  rtl::TMemoryStream in(Saved(*mf, gpJPG));
  jpeg.LoadFromStream(in);
  // JPEG is lossy, so colours are compared with a tolerance, wider for the painted red.
  EXPECT_TRUE(gfx_test::NearColor(jpeg.Bitmap().PixelColor(1, 1), gfx::clWhite, 8));
  EXPECT_TRUE(gfx_test::NearColor(jpeg.Bitmap().PixelColor(20, 15), kRed, 24));
}

TEST(PictureSaver, EmptyPicturesAndUnknownTypes) {
  gfx::TMetafile empty;
  struct Case {
    int type;
    bool writes;
  };
  // For an empty metafile, the raster formats other than GIF write nothing, while EMF, WMF and GIF
  // write bytes; type 17 writes nothing; none of them may throw.
  const Case cases[] = {{gpPNG, false}, {gpBMP, false}, {gpEMF, true}, {gpWMF, true},
                        {gpJPG, false}, {gpGIF, true},  {17, false}};
  for (const Case& c : cases) {
    std::string bytes;
    ASSERT_NO_THROW(bytes = Saved(empty, static_cast<TfrxPictureType>(c.type))) << c.type;
    EXPECT_EQ(!bytes.empty(), c.writes) << c.type;
  }
  EXPECT_EQ(ReadGif(Saved(empty, gpGIF)).width, 0);
  const auto mf = SampleMetafile();
  // An unknown type writes nothing, even when there is a real picture.
  EXPECT_EQ(Saved(*mf, static_cast<TfrxPictureType>(6)), "");
}

// Draws nothing but fails, as a damaged picture might.
class FailingGraphic : public gfx::TGraphic {
 public:
  std::string ClassName() const override { return "TFailing"; }
  std::unique_ptr<gfx::TGraphic> NewInstance() const override { return std::make_unique<FailingGraphic>(); }
  // A nonzero size makes the saver go on to Draw, where the failure happens.
  int Width() const override { return 10; }
  int Height() const override { return 10; }
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  void Draw(gfx::TCanvas&, const gfx::TRect&) const override { throw gfx::EInvalidGraphic("damaged"); }
  void LoadFromStream(rtl::TStream&) override {}
  void SaveToStream(rtl::TStream&) const override {}
};

TEST(PictureSaver, FilesAreReplacedOnlyWhenSavingSucceeds) {
  TempDir dir;
  const std::string file = dir.File("picture.png");
  WriteFile(file, "old picture");
  // The failed save must leave the earlier file untouched.
  EXPECT_THROW(SaveGraphicAs(FailingGraphic(), file, gpPNG), gfx::EInvalidGraphic);
  EXPECT_EQ(ReadFile(file), "old picture");
  SaveGraphicAs(*SampleMetafile(), file, gpPNG);
  // A PNG signature carries "PNG" at bytes 1 to 3.
  EXPECT_EQ(ReadFile(file).substr(1, 3), "PNG");
}

// pngcheck and ImageMagick on every raster format we write.
TEST(PictureSaver, IndependentReadersAcceptTheFiles) {
  const std::string pngcheck = FindTool("pngcheck"), convert = FindTool("convert"), identify = FindTool("identify");
  // The test is skipped rather than failed when any of the three tools is missing.
  if (pngcheck.empty() || convert.empty() || identify.empty()) GTEST_SKIP() << "needs pngcheck and imagemagick";
  TempDir dir;
  const auto mf = SampleMetafile();
  // A bitmap and a PNG image as sources too.
  gfx::TBitmap bitmap(kW, kH, gfx::pf24bit);
  // Drawing onto the bitmap fills every pixel, so this source has no unpainted area to mark.
  mf->Draw(bitmap.Canvas(), {0, 0, kW, kH});
  for (const gfx::TGraphic* source :
       {static_cast<const gfx::TGraphic*>(mf.get()), static_cast<const gfx::TGraphic*>(&bitmap)}) {
    for (TfrxPictureType type : {gpPNG, gpBMP, gpJPG, gpGIF}) {
      // Both sources write to the same file name, so the second one overwrites the first.
      const std::string file = dir.File("p." + GetPicFileExtension(type));
      SaveGraphicAs(*source, file, type);
      SCOPED_TRACE(file + " from " + source->ClassName());
      if (type == gpPNG) {
        EXPECT_EQ(Shell(Quote(pngcheck) + " -q " + Quote(file)), 0) << Output(Quote(pngcheck) + " " + Quote(file));
      }
      if (type == gpJPG) {
        // identify's %Q prints the JPEG quality it estimates; the saver is expected to give 90.
        EXPECT_EQ(Output(Quote(identify) + " -format %Q " + Quote(file)), "90");
      }
      const gfx_test::RgbImage img = ReadWithImageMagick(convert, file);
      ASSERT_EQ(img.width, kW);
      ASSERT_EQ(img.height, kH);
      EXPECT_TRUE(gfx_test::NearColor(img.Pixel(20, 15), kRed, 24));
      // Unpainted: transparent in PNG (white behind it), the marker in BMP,
      // white in JPEG and GIF; a bitmap source paints everything white.
      const bool fromMetafile = source == mf.get();
      // Only a metafile saved as BMP shows the marker in the corner; in every other case the
      // corner is expected to look white.
      const gfx::TColor corner = fromMetafile && type == gpBMP ? kPictureTransparentColor : gfx::clWhite;
      EXPECT_TRUE(gfx_test::NearColor(img.Pixel(0, 0), corner, 8)) << std::hex << img.Pixel(0, 0);
    }
  }
}

}  // namespace
