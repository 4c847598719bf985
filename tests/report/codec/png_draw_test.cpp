// The PNG picture among the graphics layer's pictures: assignment from and
// to bitmaps, drawing in each transparency mode, and its own canvas.
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/picture.h"
#include "report/codec/frxpngimage.h"
#include "report/codec/png_support.h"

using namespace report;
using report_test::Chunk;
using report_test::Load;
using report_test::RawImage;
using report_test::Save;

namespace {

// Collects the chunk names in file order, so a test can compare the whole chunk sequence with one
// expectation.
std::vector<std::string> Names(const std::string& file) {
  std::vector<std::string> n;
  for (auto& c : report_test::ListChunks(file)) n.push_back(c.name);
  return n;
}
using Names_ = std::vector<std::string>;

// Fills a 24-bit bitmap with colours that differ by position: red is x*7, green y*5 and blue x+y,
// each masked to a byte. For example, pixel (3,2) gets RGB(21,10,5).
void Gradient(gfx::TBitmap& b, int w, int h) {
  b.SetPixelFormat(gfx::pf24bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixelColor(x, y, static_cast<gfx::TColor>(gfx::RGB(x * 7 & 255, y * 5 & 255, (x + y) & 255)));
}

TEST(PngFromBitmap, TrueColourBitmapBecomesRgbImageWithSubFilter) {
  gfx::TBitmap bmp;
  Gradient(bmp, 40, 30);
  TPNGObject png;
  png.Assign(bmp);
  std::string file = Save(png);
  EXPECT_EQ(Names(file), (Names_{"IHDR", "IDAT", "IEND"}));
  // The IHDR fields are 40 by 30, bit depth 8, colour type 2 (truecolour) and interlace 0.
  EXPECT_EQ(report_test::ListChunks(file)[0].data, report_test::IhdrData(40, 30, 8, 2, 0));
  std::string raw = report_test::InflateIdat(report_test::ListChunks(file));
  // Each inflated row is one filter byte plus 40 pixels of 3 bytes, so row starts are 121 bytes
  // apart. A filter byte of 1 is the PNG Sub filter, and every row is expected to use it.
  for (int row = 0; row < 30; ++row) EXPECT_EQ(raw[static_cast<std::size_t>(row) * 121], 1);
  RawImage back;
  ASSERT_TRUE(report_test::LibpngDecode(file, back));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Converts the bitmap colour to an RGB reference before splitting the channels, so the
      // channels compare with what libpng decoded.
      gfx::TColorRef c = gfx::ColorToRGB(bmp.PixelColor(x, y));
      ASSERT_EQ(back.Sample(x, y, 0), static_cast<int>(gfx::GetRValue(c)));
      ASSERT_EQ(back.Sample(x, y, 1), static_cast<int>(gfx::GetGValue(c)));
      ASSERT_EQ(back.Sample(x, y, 2), static_cast<int>(gfx::GetBValue(c)));
    }
  // No transparent colour was set on the bitmap, so the PNG must not report transparency.
  EXPECT_FALSE(png.Transparent());
}

TEST(PngFromBitmap, TransparentBitmapAddsTrns) {
  gfx::TBitmap bmp;
  Gradient(bmp, 8, 8);
  bmp.SetTransparent(true);
  bmp.SetTransparentColor(gfx::clFuchsia);
  TPNGObject png;
  png.Assign(bmp);
  std::string file = Save(png);
  EXPECT_EQ(Names(file), (Names_{"IHDR", "tRNS", "IDAT", "IEND"}));
  // A truecolour tRNS holds three big-endian 16-bit samples, here R=255, G=0, B=255, which is the
  // fuchsia key.
  EXPECT_EQ(report_test::ListChunks(file)[1].data, std::string("\0\xFF\0\0\0\xFF", 6));
  EXPECT_EQ(png.GetTransparencyMode(), ptmBit);
  EXPECT_TRUE(png.Transparent());
  EXPECT_TRUE(report_test::PngcheckPasses(file));
}

TEST(PngFromBitmap, IndexedBitmapsBecomePaletteImages) {
  // Each indexed pixel format must turn into a palette image whose bit depth matches the bitmap's.
  for (gfx::TPixelFormat f : {gfx::pf1bit, gfx::pf4bit, gfx::pf8bit}) {
    gfx::TBitmap bmp;
    Gradient(bmp, 13, 5);
    // Changing the format after drawing reduces the gradient to the bitmap's palette. The bitmap's
    // reduced colours, not the original gradient, are the reference below.
    bmp.SetPixelFormat(f);
    TPNGObject png;
    png.Assign(bmp);
    std::string file = Save(png);
    EXPECT_EQ(Names(file), (Names_{"IHDR", "PLTE", "IDAT", "IEND"}));
    const int depth = f == gfx::pf1bit ? 1 : f == gfx::pf4bit ? 4 : 8;
    EXPECT_EQ(report_test::ListChunks(file)[0].data, report_test::IhdrData(13, 5, depth, 3, 0));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x)
        ASSERT_EQ(png.GetPixels(x, y), static_cast<TPNGColor>(gfx::ColorToRGB(bmp.PixelColor(x, y))));
    EXPECT_TRUE(report_test::PngcheckPasses(file));
  }
}

TEST(PngToBitmap, PixelFormatFollowsTypeDepthAndTransparency) {
  struct Row {
    int type, depth;
    bool alpha;
    gfx::TPixelFormat format;
  };
  // Each row gives a PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA), a bit
  // depth, whether the type has alpha, and the expected bitmap format. For example, 2-bit grey is
  // expected as pf4bit and every 16-bit image as pf24bit.
  const Row rows[] = {{0, 1, false, gfx::pf1bit},  {0, 2, false, gfx::pf4bit},   {3, 4, false, gfx::pf4bit},
                      {3, 8, false, gfx::pf8bit},  {0, 8, false, gfx::pf24bit},  {0, 16, false, gfx::pf24bit},
                      {2, 8, false, gfx::pf24bit}, {2, 16, false, gfx::pf24bit}, {6, 8, true, gfx::pf24bit},
                      {4, 8, true, gfx::pf24bit}};
  for (const Row& r : rows) {
    RawImage img = report_test::RandomImage(r.type, r.depth, 6, 4, 9);
    TPNGObject png;
    Load(png, report_test::Encode(img));
    // Makes every pixel fully opaque, so the colour comparison below does not depend on any
    // blending of alpha.
    if (r.alpha)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) png.GetAlphaScanline(y)[x] = 255;
    gfx::TBitmap bmp;
    png.AssignTo(bmp);
    EXPECT_EQ(bmp.PixelFormat(), r.format) << r.type << "/" << r.depth;
    ASSERT_EQ(bmp.Width(), 6);
    ASSERT_EQ(bmp.Height(), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(static_cast<TPNGColor>(gfx::ColorToRGB(bmp.PixelColor(x, y))), png.GetPixels(x, y))
            << r.type << "/" << r.depth;
    // Even images with an alpha channel give a bitmap that is not marked transparent.
    EXPECT_FALSE(bmp.Transparent());
  }
}

// A key colour becomes the bitmap's transparent colour. Assigning to another PNG object reproduces
// the same saved bytes.
TEST(PngToBitmap, BitTransparencyCarriesTheKey) {
  TPNGObject png(COLOR_RGB, 8, 3, 3);
  png.SetTransparentColor(gfx::RGB(1, 2, 3));
  gfx::TBitmap bmp;
  png.AssignTo(bmp);
  EXPECT_TRUE(bmp.Transparent());
  EXPECT_EQ(gfx::ColorToRGB(bmp.TransparentColor()), gfx::RGB(1, 2, 3));
  TPNGObject copy;
  png.AssignTo(copy);
  EXPECT_EQ(Save(copy), Save(png));
}

TEST(PngDraw, OpaqueImageStretches) {
  TPNGObject png(COLOR_RGB, 8, 2, 2);
  png.SetPixels(0, 0, gfx::RGB(255, 0, 0));
  png.SetPixels(1, 0, gfx::RGB(0, 255, 0));
  png.SetPixels(0, 1, gfx::RGB(0, 0, 255));
  png.SetPixels(1, 1, gfx::RGB(9, 9, 9));
  gfx::TBitmap target(4, 4, gfx::pf24bit);
  // A 2x2 image stretched to 4x4 covers a 2x2 block per source pixel: (1,1) comes from source
  // (0,0), (2,0) from (1,0) and (0,3) from (0,1).
  png.Draw(target.Canvas(), gfx::Rect(0, 0, 4, 4));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(1, 1)), gfx::RGB(255, 0, 0));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(2, 0)), gfx::RGB(0, 255, 0));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(0, 3)), gfx::RGB(0, 0, 255));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(3, 3)), gfx::RGB(9, 9, 9));
  TPNGObject empty;
  // A default-constructed object has no image. Drawing it must leave the target alone and not
  // fail.
  empty.Draw(target.Canvas(), gfx::Rect(0, 0, 4, 4));  // draws nothing
}

TEST(PngDraw, BitTransparencyKeepsTheBackground) {
  TPNGObject png(COLOR_PALETTE, 8, 2, 1);
  png.SetPalette({{10, 20, 30}, {200, 100, 50}});
  png.SetPixels(0, 0, gfx::RGB(10, 20, 30));
  png.SetPixels(1, 0, gfx::RGB(200, 100, 50));
  // Palette entry 0 becomes the key, so pixel 0 is transparent and pixel 1 is opaque.
  png.SetTransparentColor(gfx::RGB(10, 20, 30));
  ASSERT_EQ(png.GetTransparencyMode(), ptmBit);
  gfx::TBitmap target(2, 1, gfx::pf24bit);
  // The grey background fill is what must show through the transparent pixel.
  target.Canvas().Brush().SetColor(static_cast<gfx::TColor>(gfx::RGB(7, 7, 7)));
  target.Canvas().FillRect(gfx::Rect(0, 0, 2, 1));
  png.Draw(target.Canvas(), gfx::Rect(0, 0, 2, 1));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(0, 0)), gfx::RGB(7, 7, 7));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(1, 0)), gfx::RGB(200, 100, 50));
}

TEST(PngDraw, PartialTransparencyBlendsByAlpha) {
  struct Row {
    const char* what;
    int type;
  };
  // Covers three ways of expressing partial alpha: an alpha channel for RGBA and grey+alpha, and
  // tRNS palette values for a palette image.
  for (Row r : {Row{"rgb alpha", COLOR_RGBALPHA}, Row{"palette with alpha values", COLOR_PALETTE},
                Row{"grey alpha", COLOR_GRAYSCALEALPHA}}) {
    // The values include both ends: 0 must leave the background and 255 must give the image
    // colour.
    const unsigned alphas[4] = {0, 128, 255, 40};
    const unsigned grey = 200;
    TPNGObject png(r.type, 8, 4, 1);
    if (r.type == COLOR_PALETTE) {
      png.SetPalette({{grey, grey, grey}, {grey, grey, grey}, {grey, grey, grey}, {grey, grey, grey}});
      // After this call the test expects a tRNS chunk to exist, fetches it and writes one alpha
      // per palette entry.
      png.CreateAlpha();
      // Pixel x uses palette index x, so its alpha is alphas[x] even though all entries share the
      // same grey.
      for (int x = 0; x < 4; ++x) png.GetScanline(0)[x] = static_cast<std::uint8_t>(x);
      auto* trns = png.Chunks().FindChunk<TChunktRNS>();
      for (int i = 0; i < 4; ++i)
        trns->PaletteValues[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(alphas[i]);
    } else {
      for (int x = 0; x < 4; ++x) {
        png.SetPixels(x, 0, gfx::RGB(grey, grey, grey));
        png.GetAlphaScanline(0)[x] = static_cast<std::uint8_t>(alphas[x]);
      }
    }
    ASSERT_EQ(png.GetTransparencyMode(), ptmPartial) << r.what;
    const unsigned bg = 50;
    gfx::TBitmap target(4, 1, gfx::pf24bit);
    target.Canvas().Brush().SetColor(static_cast<gfx::TColor>(gfx::RGB(bg, bg, bg)));
    target.Canvas().FillRect(gfx::Rect(0, 0, 4, 1));
    // The expected result is the same as for the normal corner order, so Draw has to order the
    // corners itself.
    png.Draw(target.Canvas(), gfx::Rect(4, 1, 0, 0));  // corners given reversed
    for (int x = 0; x < 4; ++x) {
      unsigned a = alphas[x];
      // For example, a=128 gives (25600 + 6350 + 255) / 256 = 125, a=0 gives 50 (the background)
      // and a=255 gives 200.
      unsigned v = (grey * a + (255 - a) * bg + 255) / 256;
      EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(x, 0)), gfx::RGB(v, v, v)) << r.what << " alpha " << a;
    }
    // There is no expectation here; an empty destination must simply be handled without failing.
    png.Draw(target.Canvas(), gfx::Rect(0, 0, 0, 4));  // zero width: nothing
  }
}

TEST(PngDraw, PartialTransparencyStretchesByTruncation) {
  TPNGObject png(COLOR_RGBALPHA, 8, 2, 1);
  png.SetPixels(0, 0, gfx::RGB(255, 0, 0));
  png.SetPixels(1, 0, gfx::RGB(0, 0, 255));
  png.GetAlphaScanline(0)[0] = 255;
  png.GetAlphaScanline(0)[1] = 255;
  gfx::TBitmap target(5, 1, gfx::pf24bit);
  // Five destination columns map onto two source columns by truncating division, with no
  // averaging.
  png.Draw(target.Canvas(), gfx::Rect(0, 0, 5, 1));
  // x * 2 / 5: 0, 0, 0, 1, 1
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(2, 0)), gfx::RGB(255, 0, 0));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(3, 0)), gfx::RGB(0, 0, 255));
}

TEST(PngCanvas, DrawsIntoThePixelsThatAreSaved) {
  // The export's way of making a transparent picture: key colour, fill,
  // draw, save.
  TPNGObject png(COLOR_RGB, 8, 10, 10);
  // The key is set before any drawing, so the later fills decide which pixels match it.
  png.SetTransparentColor(gfx::clFuchsia);
  png.Canvas().Brush().SetColor(gfx::clFuchsia);
  png.Canvas().FillRect(gfx::Rect(0, 0, 10, 10));
  png.Canvas().Brush().SetColor(gfx::clBlue);
  png.Canvas().FillRect(gfx::Rect(2, 2, 5, 5));
  // Canvas drawing must land in the same pixel data that GetPixels reads and Save writes.
  EXPECT_EQ(png.GetPixels(3, 3), static_cast<TPNGColor>(gfx::ColorToRGB(gfx::clBlue)));
  EXPECT_EQ(png.GetPixels(8, 8), static_cast<TPNGColor>(gfx::ColorToRGB(gfx::clFuchsia)));
  RawImage back;
  ASSERT_TRUE(report_test::LibpngDecode(Save(png), back));
  // The blue channel of (3,3), inside the blue square, must decode as 255.
  EXPECT_EQ(back.Sample(3, 3, 2), 255);
  // Pixel (8,8) lies outside the square and keeps the fuchsia fill: red 255, green 0.
  EXPECT_EQ(back.Sample(8, 8, 0), 255);
  EXPECT_EQ(back.Sample(8, 8, 1), 0);
  // The key is written as a truecolour tRNS with 16-bit samples 255, 0, 255.
  EXPECT_EQ(back.trns, (std::vector<std::uint8_t>{0, 255, 0, 0, 0, 255}));
}

TEST(PngDraw, PhysicalSize) {
  TPNGObject png(COLOR_RGB, 8, 100, 50);
  png.Canvas().Brush().SetColor(gfx::clRed);
  png.Canvas().FillRect(gfx::Rect(0, 0, 100, 50));
  gfx::TBitmap target(300, 300, gfx::pf24bit);
  png.DrawUsingPixelInformation(target.Canvas(), gfx::Point(0, 0));
  // Without a pHYs chunk the image is drawn pixel for pixel: column 99 is red, and column 100
  // keeps the target's untouched white.
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(99, 49)), gfx::ColorToRGB(gfx::clRed));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(100, 49)), gfx::ColorToRGB(gfx::clWhite));
  // 1890 pixels per metre is about 48 per inch: twice the size on a 96-pixel
  // canvas, truncated: 100 * 3779.5 / 1890 = 199.97 -> 199.
  auto* phys = png.Chunks().Add<TChunkpHYs>();
  phys->PPUnitX = phys->PPUnitY = 1890;
  phys->UnitType = utMeter;
  png.DrawUsingPixelInformation(target.Canvas(), gfx::Point(0, 0));
  // With the scale, the height becomes 50 * 3779.5 / 1890 = 99 rows. Both (198,98) and row 50 lie
  // inside the drawn area, and column 199 lies outside it.
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(198, 98)), gfx::ColorToRGB(gfx::clRed));
  EXPECT_EQ(gfx::ColorToRGB(target.PixelColor(199, 50)), gfx::ColorToRGB(gfx::clWhite));
}

TEST(PngGraphic, NotifiesChangesAndStreamsLikeAnyGraphic) {
  TPNGObject png;
  int changes = 0;
  // Counts change notifications. Loading must raise at least one.
  png.OnChange = [&](gfx::TGraphic&) { ++changes; };
  RawImage img = report_test::RandomImage(COLOR_RGB, 8, 3, 3, 1);
  Load(png, report_test::Encode(img));
  EXPECT_GE(changes, 1);
  EXPECT_EQ(png.ClassName(), "TPNGObject");
  EXPECT_EQ(png.Width(), 3);
  EXPECT_FALSE(png.Empty());
  // NewInstance gives another object of the same class; assigning into it must copy the image byte
  // for byte.
  std::unique_ptr<gfx::TGraphic> other = png.NewInstance();
  other->Assign(png);
  EXPECT_EQ(Save(static_cast<TPNGObject&>(*other)), Save(png));
  // Assigning a null graphic clears the image.
  png.Assign(static_cast<const gfx::TGraphic*>(nullptr));
  EXPECT_TRUE(png.Empty());
}

}  // namespace

namespace {

// The PNG class must appear in the picture's list of file formats with its extension and
// description. It must also be creatable from an extension given with a leading dot.
TEST(PngPicture, RegisteredAsPictureFormat) {
  bool found = false;
  for (const auto& f : gfx::TPicture::FileFormats())
    if (f.className == "TPNGObject") {
      found = true;
      EXPECT_EQ(f.extension, "png");
      EXPECT_EQ(f.description, "Portable Network Graphics");
    }
  EXPECT_TRUE(found);
  auto g = gfx::TPicture::CreateGraphicForExtension(".png");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->ClassName(), "TPNGObject");
}

TEST(PngPicture, PictureLoadsAndStoresPng) {
  RawImage img = report_test::RandomImage(COLOR_PALETTE, 4, 7, 5, 3);
  const std::string file = report_test::Encode(img);
  gfx::TPicture picture;
  rtl::TMemoryStream in(file);
  // Only a stream is given, with no extension, yet the picture must end up holding a PNG object.
  picture.LoadFromStream(in);
  ASSERT_TRUE(dynamic_cast<TPNGObject*>(picture.Graphic()));
  EXPECT_EQ(picture.Width(), 7);
  EXPECT_EQ(picture.Height(), 5);
  // The stored form of templates: class name, then the image; what follows
  // the image's end is not read.
  rtl::TMemoryStream stored;
  picture.WriteData(stored);
  // The marker after the stored image shows whether ReadData stops at the image's end.
  stored.WriteString("after");
  stored.SetPosition(0);
  gfx::TPicture again;
  again.ReadData(stored);
  ASSERT_TRUE(dynamic_cast<TPNGObject*>(again.Graphic()));
  EXPECT_EQ(Save(static_cast<TPNGObject&>(*again.Graphic())), Save(static_cast<TPNGObject&>(*picture.Graphic())));
  EXPECT_EQ(stored.ReadRest(), "after");
  // Damaged data keep the picture as it was.
  rtl::TMemoryStream bad(file.substr(0, 40));
  EXPECT_THROW(again.LoadFromStream(bad), rtl::Exception);
  // The width still comes from the earlier ReadData, showing the failed load replaced nothing.
  EXPECT_EQ(again.Width(), 7);
}

// A palette bitmap whose transparent colour is in none of its entries has no
// transparent pixel: drawn before saving as after, its black pixels stay
// black, rather than black becoming the key colour.
TEST(PngFromBitmap, TransparentColourMissingFromThePaletteHidesNothing) {
  gfx::TBitmap bmp;
  bmp.SetPixelFormat(gfx::pf8bit);
  bmp.SetSize(2, 1);
  // All 256 entries are zero, which is black, except entry 1. Its quad is in blue, green, red,
  // reserved order, which makes it red.
  std::vector<gfx::TRGBQuad> palette(256);
  palette[1] = gfx::TRGBQuad{0, 0, 255, 0};
  bmp.SetPalette(palette);
  bmp.ScanLine(0)[0] = 0;  // black
  bmp.ScanLine(0)[1] = 1;  // red
  TPNGObject png;
  // Asks for transparency with a key that matches no palette entry.
  png.AssignHandle(bmp, true, static_cast<gfx::TColor>(0x123456));
  TPNGObject reloaded;
  Load(reloaded, Save(png));
  // The same key given afterwards.
  TPNGObject keyed;
  // The same bitmap is assigned opaque, and the same key is applied afterwards, to compare with
  // the path above.
  keyed.AssignHandle(bmp, false, 0);
  keyed.SetTransparentColor(0x123456);
  // All three objects must agree on the transparency mode, before and after a save and reload.
  EXPECT_EQ(png.GetTransparencyMode(), reloaded.GetTransparencyMode());
  EXPECT_EQ(keyed.GetTransparencyMode(), reloaded.GetTransparencyMode());
  for (const TPNGObject* image : {&png, &reloaded, &keyed}) {
    gfx::TBitmap target;
    target.SetPixelFormat(gfx::pf24bit);
    target.SetSize(2, 1);
    // Fills the target green, so any pixel wrongly treated as transparent would show green instead
    // of black.
    target.Canvas().Brush().SetColor(static_cast<gfx::TColor>(0x00FF00));
    target.Canvas().FillRect(gfx::Rect(0, 0, 2, 1));
    image->Draw(target.Canvas(), gfx::Rect(0, 0, 2, 1));
    EXPECT_EQ(target.Canvas().GetPixel(0, 0), static_cast<gfx::TColor>(0)) << (image == &reloaded ? "after" : "before");
    // 0x0000FF is the red of palette entry 1 as a colour value; it must be drawn unchanged.
    EXPECT_EQ(target.Canvas().GetPixel(1, 0), static_cast<gfx::TColor>(0x0000FF))
        << (image == &reloaded ? "after" : "before");
  }
}

}  // namespace
