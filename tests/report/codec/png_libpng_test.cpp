// Our PNG reader and writer checked against libpng and pngcheck, for every
// colour type and bit depth the format allows, with and without interlacing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "report/codec/frxpngimage.h"
#include "report/codec/png_support.h"

using report_test::RawImage;
using namespace report;

namespace {

// One parameter set: the PNG colour type and bit depth as IHDR numbers, whether Adam7 interlacing
// is used, and the image size in pixels.
struct Case {
  int colorType, depth;
  bool interlace;
  int width, height;
};

// Builds the test name from the case. For example, colour type 3, depth 4, interlaced, 9 by 3
// gives "type3_depth4_adam7_9x3".
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return "type" + std::to_string(c.colorType) + "_depth" + std::to_string(c.depth) +
         (c.interlace ? "_adam7" : "_plain") + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
}

// Crosses the fifteen colour-type and depth pairs the PNG format permits with both interlace
// settings and three sizes, 90 cases in all. A 1x1 image leaves six of the seven Adam7 passes
// empty. At one bit per sample, widths 37 and 9 give rows that do not fill their last byte.
std::vector<Case> AllCases() {
  const int formats[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                            {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  const int sizes[][2] = {{37, 29}, {1, 1}, {9, 3}};
  std::vector<Case> cases;
  for (auto& f : formats)
    for (bool il : {false, true})
      for (auto& s : sizes) cases.push_back({f[0], f[1], il, s[0], s[1]});
  return cases;
}

// The image as our writer should give it back: two-bit images come out as
// four-bit ones, grey levels spread so that white stays white.
RawImage AsWritten(const RawImage& img) {
  // Images at other depths are expected back unchanged.
  if (img.depth != 2) return img;
  RawImage out = img;
  out.depth = 4;
  out.rows.clear();
  for (int y = 0; y < img.height; ++y) {
    std::vector<std::uint8_t> row(out.RowBytes(), 0);
    for (int x = 0; x < img.width; ++x) {
      // Grey levels 0 to 3 times 5 give 0, 5, 10 and 15, so level 3 stays at the four-bit maximum.
      // Palette indices keep their value.
      int v = img.Sample(x, y, 0) * (img.colorType == 0 ? 5 : 1);
      // Packs two samples per byte with the even x in the high nibble, so levels 0, 1, 2, 3 become
      // the bytes 0x05 and 0xAF.
      row[static_cast<std::size_t>(x / 2)] =
          static_cast<std::uint8_t>(row[static_cast<std::size_t>(x / 2)] | (v << ((x & 1) ? 0 : 4)));
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

// The header fields are asserted first, so the sample loop never runs over an image of another
// size. ASSERT_EQ inside the loops returns from the helper at the first differing sample.
void ExpectSameSamples(const RawImage& expected, const RawImage& actual) {
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  ASSERT_EQ(expected.colorType, actual.colorType);
  ASSERT_EQ(expected.depth, actual.depth);
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      for (int ch = 0; ch < expected.Channels(); ++ch)
        ASSERT_EQ(expected.Sample(x, y, ch), actual.Sample(x, y, ch)) << "x " << x << " y " << y << " channel " << ch;
}

// Compares the pixel store of a decoded image with the samples of the file.
void ExpectHeldPixels(TPNGObject& png, const RawImage& img) {
  TChunkIHDR* header = png.GetHeader();
  const TPNGPixels& px = header->Pixels();
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* row = px.ScanLine(y);
      const std::uint8_t* lo = px.ExtraLine(y);
      // Rejoins a 16-bit sample from its separately held high and low bytes.
      auto held16 = [&](int hiByte, int loByte) { return (hiByte << 8) | loByte; };
      switch (img.colorType) {
        case 0:
        case 3:
          // Sixteen-bit grey and palette data are compared from the main and extra lines. Lower
          // depths go through IndexAt, where two-bit grey is held as its level times five, as in
          // AsWritten.
          if (img.depth == 16)
            ASSERT_EQ(img.Sample(x, y, 0), held16(row[x], lo[x])) << x << "," << y;
          else
            ASSERT_EQ(img.Sample(x, y, 0) * (img.depth == 2 && img.colorType == 0 ? 5 : 1), px.IndexAt(x, y))
                << x << "," << y;
          break;
        // Grey with alpha keeps alpha in its own AlphaLine, with AlphaLowLine at 16 bits, not
        // interleaved with the grey samples.
        case 4:
          if (img.depth == 16) {
            ASSERT_EQ(img.Sample(x, y, 0), held16(row[x], lo[x]));
            ASSERT_EQ(img.Sample(x, y, 1), held16(px.AlphaLine(y)[x], px.AlphaLowLine(y)[x]));
          } else {
            ASSERT_EQ(img.Sample(x, y, 0), row[x]);
            ASSERT_EQ(img.Sample(x, y, 1), px.AlphaLine(y)[x]);
          }
          break;
        default:
          // For colour types 2 and 6, file channel ch is found at byte 3x+2-ch, so the store keeps
          // the three colour samples in reverse order. For example, red of pixel 2 is at index 8.
          for (int ch = 0; ch < 3; ++ch) {
            int stored = img.depth == 16 ? held16(row[3 * x + 2 - ch], lo[3 * x + 2 - ch]) : row[3 * x + 2 - ch];
            ASSERT_EQ(img.Sample(x, y, ch), stored) << x << "," << y << " channel " << ch;
          }
          // The alpha of colour type 6 is held apart, like the alpha of grey with alpha.
          if (img.colorType == 6) {
            int a = img.depth == 16 ? held16(px.AlphaLine(y)[x], px.AlphaLowLine(y)[x]) : px.AlphaLine(y)[x];
            ASSERT_EQ(img.Sample(x, y, 3), a);
          }
      }
    }
}

class PngAgainstLibpng : public testing::TestWithParam<Case> {};

// The files come from report_test::Encode, so the reader is checked on input it did not write
// itself.
TEST_P(PngAgainstLibpng, DecodesRandomFiltersAndSplitDataLikeLibpng) {
  const Case& c = GetParam();
  // The seed varies with width, so the three sizes get different pixels.
  RawImage img =
      report_test::RandomImage(c.colorType, c.depth, c.width, c.height, 1234u + static_cast<unsigned>(c.width));
  report_test::EncodeOptions opt;
  opt.interlace = c.interlace;
  // The zlib stream is split into IDAT chunks of 13 bytes, then 1, then 200 repeated. The reader
  // must join data across chunk boundaries, including a one-byte chunk.
  opt.idatSizes = {13, 1, 200};
  // Seeds the random per-row filter choice, so rows use a mix of the five filter types.
  opt.seed = 77;
  std::string file = report_test::Encode(img, opt);

  RawImage reference;
  std::string error;
  // libpng is the reference. Its decode must match the source samples before our reader is judged
  // against it.
  ASSERT_TRUE(report_test::LibpngDecode(file, reference, &error)) << error;
  ExpectSameSamples(img, reference);

  TPNGObject png;
  rtl::TMemoryStream in(file);
  png.LoadFromStream(in);
  EXPECT_EQ(png.GetWidth(), c.width);
  EXPECT_EQ(png.GetHeight(), c.height);
  EXPECT_EQ(png.InterlaceMethod(), c.interlace ? imAdam7 : imNone);
  // The held pixels are compared with libpng's result, which is already known to equal img.
  ExpectHeldPixels(png, reference);
}

TEST_P(PngAgainstLibpng, WritesFilesLibpngAndPngcheckAccept) {
  const Case& c = GetParam();
  RawImage img =
      report_test::RandomImage(c.colorType, c.depth, c.width, c.height, 99u + static_cast<unsigned>(c.height));
  report_test::EncodeOptions opt;
  opt.interlace = c.interlace;
  TPNGObject png;
  rtl::TMemoryStream in(report_test::Encode(img, opt));
  png.LoadFromStream(in);

  // Four sets: Sub alone, all five filters, Average with Paeth, and an empty set. Each is written
  // in turn from the same loaded object.
  const TFilters sets[] = {FilterSet({pfSub}), FilterSet({pfNone, pfSub, pfUp, pfAverage, pfPaeth}),
                           FilterSet({pfAverage, pfPaeth}), FilterSet({})};
  for (TFilters set : sets) {
    png.SetFilters(set);
    rtl::TMemoryStream out;
    png.SaveToStream(out);
    RawImage back;
    std::string error;
    ASSERT_TRUE(report_test::LibpngDecode(out.Bytes(), back, &error)) << error << " filters " << int(set);
    // Two-bit input is expected back as four bits.
    ExpectSameSamples(AsWritten(img), back);
    std::string report;
    EXPECT_TRUE(report_test::PngcheckPasses(out.Bytes(), &report)) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypesAndDepths, PngAgainstLibpng, testing::ValuesIn(AllCases()), CaseName);

TEST(PngAgainstLibpngTest, BlankImagesOfTheTypedConstructorAreValidFiles) {
  // Formats made by the typed constructor TPNGObject(colour type, depth, width, height). Each 17x5
  // blank image is saved and must read back with the requested colour type.
  const int formats[][2] = {{0, 1}, {0, 2}, {0, 16}, {2, 8},  {2, 16}, {3, 1},
                            {3, 2}, {3, 8}, {4, 8},  {4, 16}, {6, 8},  {6, 16}};
  for (auto& f : formats) {
    TPNGObject png(f[0], f[1], 17, 5);
    rtl::TMemoryStream out;
    png.SaveToStream(out);
    RawImage back;
    std::string error;
    ASSERT_TRUE(report_test::LibpngDecode(out.Bytes(), back, &error)) << error;
    EXPECT_EQ(back.colorType, f[0]);
    // Depth 2 reads back as 4, matching the writer's widening.
    EXPECT_EQ(back.depth, f[1] == 2 ? 4 : f[1]);
    std::string report;
    EXPECT_TRUE(report_test::PngcheckPasses(out.Bytes(), &report)) << report;
  }
}

}  // namespace

namespace {

// Bytes of filtered image data a file's header calls for: one image, or the
// seven reduced images of the interlaced passes.
std::size_t ExpectedDataSize(const std::string& ihdr) {
  // Reads a big-endian 32-bit field of the IHDR data.
  auto u32 = [&](int at) {
    return static_cast<std::uint32_t>(
        static_cast<std::uint8_t>(ihdr[at]) << 24 | static_cast<std::uint8_t>(ihdr[at + 1]) << 16 |
        static_cast<std::uint8_t>(ihdr[at + 2]) << 8 | static_cast<std::uint8_t>(ihdr[at + 3]));
  };
  const std::uint32_t w = u32(0), h = u32(4);
  // IHDR data layout: width at 0, height at 4, depth at 8, colour type at 9 and interlace method
  // at 12.
  const int depth = static_cast<std::uint8_t>(ihdr[8]), colorType = static_cast<std::uint8_t>(ihdr[9]);
  const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  // Each row is one filter byte plus its packed samples rounded up to whole bytes. For example,
  // 37x29 grey at depth 1 gives 29 * (1 + 5) = 174.
  auto size = [&](std::uint32_t pw, std::uint32_t ph) { return ph * (1 + (pw * channels * depth + 7) / 8); };
  if (ihdr[12] == 0) return size(w, h);
  // The Adam7 passes as start x, start y, step x and step y.
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::size_t total = 0;
  for (const auto& [x0, y0, dx, dy] : passes) {
    // Pass sizes round up, and a pass starting outside the image is empty; empty passes add no
    // filter bytes. For example, width 9 in pass 2 (start 4, step 8) gives (9 - 4 + 7) / 8 = 1
    // column.
    const std::uint32_t pw = w > static_cast<std::uint32_t>(x0) ? (w - x0 + dx - 1) / dx : 0;
    const std::uint32_t ph = h > static_cast<std::uint32_t>(y0) ? (h - y0 + dy - 1) / dy : 0;
    if (pw && ph) total += size(pw, ph);
  }
  return total;
}

}  // namespace

// The fuzz seeds are valid files (their interlaced ones held 7·h full-width
// rows instead of the passes), except the one named as over-long.
TEST(PngAgainstLibpngTest, FuzzSeedsHoldExactlyTheirImageData) {
  // The corpus is found relative to REPORT_TEST_DATA.
  const std::filesystem::path corpus = std::filesystem::path(REPORT_TEST_DATA) / "../../fuzz/corpus/png_fuzzer";
  int interlaced = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto chunks = report_test::ListChunks(bytes);
    ASSERT_FALSE(chunks.empty()) << entry.path();
    ASSERT_EQ(chunks[0].name, "IHDR") << entry.path();
    // The inflated size of all IDAT data joined is compared with what the header needs. Extra
    // bytes would mean data beyond the image.
    const std::size_t data = report_test::InflateIdat(chunks).size(), expected = ExpectedDataSize(chunks[0].data);
    // The one seed expected to hold more data than its header calls for.
    if (entry.path().filename() == "interlaced_overlong_data.png") {
      EXPECT_GT(data, expected);
      continue;
    }
    EXPECT_EQ(data, expected) << entry.path();
    RawImage image;
    std::string error;
    EXPECT_TRUE(report_test::LibpngDecode(bytes, image, &error)) << entry.path() << ": " << error;
    // Counts the seeds whose IHDR interlace byte is non-zero.
    interlaced += chunks[0].data[12] != 0;
  }
  // At least ten interlaced seeds must exist, so the size check covers the pass layout.
  EXPECT_GE(interlaced, 10);
}
