// The PNG picture's own behaviour: chunk order, filter choice, IDAT sizes,
// chunk rules, transparency, gamma, resizing and the typed constructor.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "report/codec/frxpngcodec_p.h"
#include "report/codec/frxpngimage.h"
#include "report/codec/png_support.h"

using namespace report;
using report_test::Chunk;
using report_test::Load;
using report_test::RawImage;
using report_test::Save;

namespace {

// Chunk names in file order, for comparing a saved file's layout with an expected list.
std::vector<std::string> Names(const std::vector<Chunk>& chunks) {
  std::vector<std::string> n;
  for (auto& c : chunks) n.push_back(c.name);
  return n;
}

using Names_ = std::vector<std::string>;

// Noise: compresses badly, so the image data spans several IDAT chunks.
void FillNoise(TPNGObject& png, std::uint32_t seed) {
  // The fixed seed gives the same pixels on every run, and the mask keeps only the 24 colour bits
  // of each random value.
  std::mt19937 rng(seed);
  for (int y = 0; y < png.GetHeight(); ++y)
    for (int x = 0; x < png.GetWidth(); ++x) png.SetPixels(x, y, rng() & 0xFFFFFF);
}

// The filter-type byte of every row of a non-interlaced image.
std::vector<int> RowFilters(const std::string& file, std::size_t rowBytes, int rows) {
  // In the inflated IDAT data each row is one filter-type byte followed by rowBytes of samples, so
  // row r's type byte sits at r * (rowBytes + 1): for 900-byte rows, row 2's is at 1802. at()
  // throws if the data is shorter than the rows asked for.
  std::string raw = report_test::InflateIdat(report_test::ListChunks(file));
  std::vector<int> types;
  for (int r = 0; r < rows; ++r)
    types.push_back(static_cast<std::uint8_t>(raw.at(static_cast<std::size_t>(r) * (rowBytes + 1))));
  return types;
}

// IDAT chunks of exactly `full` bytes, then one shorter.
void ExpectIdatSizes(const std::vector<Chunk>& chunks, std::size_t full) {
  std::vector<std::size_t> sizes;
  for (auto& c : chunks)
    if (c.name == "IDAT") sizes.push_back(c.data.size());
  // Fewer than two IDAT chunks ends the helper here, so a file that never splits cannot pass; the
  // loop leaves out the last chunk, which must be shorter.
  ASSERT_GE(sizes.size(), 2u);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], full);
  EXPECT_LT(sizes.back(), full);
}

// 250 rows of 901 bytes (filter byte plus 900 samples) make 225250 bytes; noise keeps the
// compressed stream above 65535 bytes, so the writer must split it into full chunks, and every row
// must carry filter type 1, Sub.
TEST(PngWriter, RgbImageWritesHeaderDataEndWithSubFilterAndFullIdatChunks) {
  TPNGObject png(COLOR_RGB, 8, 300, 250);
  FillNoise(png, 1);
  std::string file = Save(png);
  auto chunks = report_test::ListChunks(file);
  EXPECT_EQ(chunks.front().name, "IHDR");
  EXPECT_EQ(chunks.back().name, "IEND");
  for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].name, "IDAT");
  EXPECT_EQ(chunks[0].data, report_test::IhdrData(300, 250, 8, 2, 0));
  ExpectIdatSizes(chunks, 65535);
  // zlib's header records level 7 as "maximum compression" (FLEVEL 3).
  EXPECT_EQ(static_cast<std::uint8_t>(chunks[1].data[1]) >> 6, 3);
  for (int t : RowFilters(file, 900, 250)) ASSERT_EQ(t, 1);
}

// For an RGB image tRNS holds three 16-bit samples, high byte first, so colour 1, 2, 3 at 8 bits
// is written as 00 01 00 02 00 03, and the image switches to bit transparency.
TEST(PngWriter, TransparentColourAddsSixByteTrnsBeforeImageData) {
  TPNGObject png(COLOR_RGB, 8, 4, 4);
  png.SetTransparentColor(PNGColor(1, 2, 3));
  auto chunks = report_test::ListChunks(Save(png));
  EXPECT_EQ(Names(chunks), (Names_{"IHDR", "tRNS", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[1].data, std::string("\0\1\0\2\0\3", 6));
  EXPECT_EQ(png.GetTransparencyMode(), ptmBit);
  EXPECT_EQ(png.GetTransparentColor(), PNGColor(1, 2, 3));
}

// Each row sets a size and reads it back: values at or below 65535, 0 included, give 65535, and
// 100000 is kept. The noise image then checks that the writer fills 100000-byte chunks.
TEST(PngWriter, LargestIdatSize) {
  struct Row {
    std::int32_t set, expected;
  };
  for (Row r : {Row{1000, 65535}, Row{0, 65535}, Row{65535, 65535}, Row{100000, 100000}}) {
    TPNGObject png;
    png.SetMaxIdatSize(r.set);
    EXPECT_EQ(png.MaxIdatSize(), r.expected) << r.set;
  }
  TPNGObject png(COLOR_RGB, 8, 300, 250);
  FillNoise(png, 2);
  png.SetMaxIdatSize(100000);
  ExpectIdatSizes(report_test::ListChunks(Save(png)), 100000);
}

TEST(PngWriter, SmallImageGetsOneIdatChunk) {
  TPNGObject png(COLOR_PALETTE, 8, 50, 50);
  EXPECT_EQ(Names(report_test::ListChunks(Save(png))), (Names_{"IHDR", "PLTE", "IDAT", "IEND"}));
}

// Each case puts one 20-pixel grey row through the choice among None, Sub and Up. On a first row
// Up subtracts an all-zero previous row, so it writes the same bytes as None.
TEST(PngWriter, FilterChoicePerRow) {
  // One 8-bit grey row of 20 pixels, written with filters None, Sub and Up.
  struct Row {
    const char* what;
    std::vector<int> bytes;
    int expected;
  };
  std::vector<int> same(20, 77), triangular, ramp;
  // Sub turns i(i+1)/2 into i, giving 0, 1, 2 up to 19; the raw values 0, 1, 3, 6 and on never
  // repeat either, so no filter gains and None, the lowest type, is chosen.
  for (int i = 0; i < 20; ++i) triangular.push_back(i * (i + 1) / 2);
  // Sub turns 0, 10, 20 up to 190 into 0 followed by nineteen 10s, a run that only Sub produces
  // here.
  for (int i = 0; i < 20; ++i) ramp.push_back(10 * i);
  const Row rows[] = {
      {"equal bytes score alike: the lowest type wins", same, 0},
      {"no repeated neighbours under any filter", triangular, 0},
      {"a ramp repeats under Sub only", ramp, 1},
  };
  for (const Row& r : rows) {
    TPNGObject png(COLOR_GRAYSCALE, 8, 20, 1);
    png.SetFilters(FilterSet({pfNone, pfSub, pfUp}));
    for (int x = 0; x < 20; ++x)
      png.GetScanline(0)[x] = static_cast<std::uint8_t>(r.bytes[static_cast<std::size_t>(x)]);
    EXPECT_EQ(RowFilters(Save(png), 20, 1), std::vector<int>{r.expected}) << r.what;
  }
}

// An empty set writes None on every row, as {pfNone} does, and a one-member set writes its own
// type on every row; 16 RGB pixels make 48-byte rows.
TEST(PngWriter, FilterSetsWithOneMemberOrNone) {
  struct Row {
    TFilters set;
    int expected;
  };
  for (Row r : {Row{FilterSet({}), 0}, Row{FilterSet({pfNone}), 0}, Row{FilterSet({pfUp}), 2},
                Row{FilterSet({pfAverage}), 3}, Row{FilterSet({pfPaeth}), 4}}) {
    TPNGObject png(COLOR_RGB, 8, 16, 6);
    FillNoise(png, 3);
    png.SetFilters(r.set);
    for (int t : RowFilters(Save(png), 48, 6)) EXPECT_EQ(t, r.expected) << int(r.set);
  }
}

TEST(PngWriter, ChooseFilterWithoutPositiveScoreIsNoneEvenWhenNotInSet) {
  const std::uint8_t a[] = {1, 2, 3, 4, 5, 6};
  const std::uint8_t b[] = {9, 7, 5, 3, 1, 0};
  // One row pointer per filter type from None to Paeth; Sub and Up, outside the allowed set, are
  // given null. Neither a (1 to 6) nor b (9, 7, 5, 3, 1, 0) has two equal neighbouring bytes, so
  // neither allowed type scores above zero and the answer is None, type 0.
  const std::uint8_t* filtered[5] = {a, nullptr, nullptr, a, b};
  EXPECT_EQ(pngcodec::ChooseFilter(FilterSet({pfAverage, pfPaeth}), filtered, 6), 0);
}

TEST(PngReader, RejectsOrKeepsChunks) {
  RawImage img = report_test::RandomImage(COLOR_RGB, 8, 5, 4, 7);
  struct Row {
    const char* what;
    std::vector<Chunk> extra;
    bool fails;
    Names_ saved;
  };
  // The case of a chunk name's first letter marks it critical (upper) or ancillary (lower), as PNG
  // defines: an unknown critical chunk makes Load throw, an unknown ancillary one is written back,
  // and cHRM does not reach the saved file.
  const Row rows[] = {
      {"unknown critical chunk", {{"ABCD", "x"}}, true, {}},
      {"unknown ancillary chunk is kept", {{"abCd", "data"}}, false, {"IHDR", "abCd", "IDAT", "IEND"}},
      {"cHRM is dropped", {{"cHRM", std::string(32, '\1')}}, false, {"IHDR", "IDAT", "IEND"}},
      {"tIME and tEXt are kept",
       {{"tIME", std::string("\x07\xEA\x0C\x0A\x0D\x0E\x0F", 7)}, {"tEXt", std::string("Title\0Report", 12)}},
       false,
       {"IHDR", "tIME", "tEXt", "IDAT", "IEND"}},
  };
  for (const Row& r : rows) {
    report_test::EncodeOptions opt;
    opt.beforeIdat = r.extra;
    std::string file = report_test::Encode(img, opt);
    TPNGObject png;
    if (r.fails) {
      EXPECT_THROW(Load(png, file), EPNGUnknownCriticalChunk) << r.what;
      continue;
    }
    Load(png, file);
    auto chunks = report_test::ListChunks(Save(png));
    EXPECT_EQ(Names(chunks), r.saved) << r.what;
    // Every extra chunk that reaches the saved file must keep its data byte for byte; a dropped
    // chunk simply finds no match.
    for (const auto& c : r.extra)
      for (const auto& s : chunks)
        if (s.name == c.name) {
          EXPECT_EQ(s.data, c.data) << r.what;
        }
  }
}

TEST(PngReader, ReadsTimeTextAndPhysicalSize) {
  RawImage img = report_test::RandomImage(COLOR_GRAYSCALE, 8, 3, 3, 1);
  report_test::EncodeOptions opt;
  opt.beforeIdat = {{"tIME", std::string("\x07\xEA\x0C\x0A\x0D\x0E\x0F", 7)},
                    {"pHYs", std::string("\0\0\x0B\x13\0\0\x0B\x13\1", 9)},
                    {"tEXt", std::string("Title\0Report", 12)}};
  TPNGObject png;
  Load(png, report_test::Encode(img, opt));
  // Each of the three chunks is found by its type after loading; pHYs holds 2835 pixels per unit
  // in both directions with unit byte 1, read as utMeter.
  auto* t = png.Chunks().FindChunk<TChunktIME>();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Year, 2026);
  EXPECT_EQ(t->Month, 12);
  EXPECT_EQ(t->Second, 15);
  auto* p = png.Chunks().FindChunk<TChunkpHYs>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->PPUnitX, 2835u);
  EXPECT_EQ(p->UnitType, utMeter);
  auto* tx = png.Chunks().FindChunk<TChunktEXt>();
  ASSERT_TRUE(tx);
  EXPECT_EQ(tx->Keyword, "Title");
  EXPECT_EQ(tx->Text, "Report");
}

TEST(PngReader, ImageDataSplitAnywhereReadsTheSameImage) {
  RawImage img = report_test::RandomImage(COLOR_RGBALPHA, 8, 40, 30, 5);
  // The reference is one load and save of a normally encoded file; every other split must save to
  // the same bytes, so the reader joins IDAT data whatever the chunk boundaries, from one-byte
  // chunks to one chunk above 65535.
  std::string whole;
  {
    TPNGObject png;
    Load(png, report_test::Encode(img));
    whole = Save(png);
  }
  for (std::vector<std::size_t> sizes : {std::vector<std::size_t>{1}, {7, 100}, {1000, 1, 1}, {70000}}) {
    report_test::EncodeOptions opt;
    opt.idatSizes = sizes;
    TPNGObject png;
    Load(png, report_test::Encode(img, opt));
    EXPECT_EQ(Save(png), whole) << sizes.front();
  }
}

TEST(PngReader, CrcErrorInTheSecondOfThreeIdatChunks) {
  RawImage img = report_test::RandomImage(COLOR_RGB, 8, 40, 30, 5);
  report_test::EncodeOptions opt;
  opt.idatSizes = {300};
  std::string file = report_test::Encode(img, opt);
  auto chunks = report_test::ListChunks(file);
  ASSERT_GE(chunks.size(), 5u);
  // Position of the CRC of the second IDAT: signature, IHDR, first IDAT.
  std::size_t pos = 8 + 12 + chunks[0].data.size() + 12 + chunks[1].data.size() + 8 + chunks[2].data.size();
  // XOR with 0x55 flips four bits of the stored CRC's first byte, so it no longer matches the
  // chunk.
  file[pos] = static_cast<char>(file[pos] ^ 0x55);
  TPNGObject png;
  EXPECT_THROW(Load(png, file), EPngInvalidCRC);
}

TEST(PngReader, ReadErrors) {
  RawImage img = report_test::RandomImage(COLOR_GRAYSCALE, 8, 6, 6, 3);
  // Every case is built by hand from the good file's signature, a valid 6 by 6 grey IHDR, the good
  // file's IDAT chunks re-wrapped and an empty IEND, with one rule broken each time.
  const std::string good = report_test::Encode(img);
  const std::string sig = good.substr(0, 8);
  const std::string ihdr = report_test::ChunkBytes("IHDR", report_test::IhdrData(6, 6, 8, 0, 0));
  const std::string iend = report_test::ChunkBytes("IEND", "");
  auto idatOnly = [&] {
    std::string s;
    for (auto& c : report_test::ListChunks(good))
      if (c.name == "IDAT") s += report_test::ChunkBytes("IDAT", c.data);
    return s;
  }();
  // The tag is a default-made exception passed only so that its type names what Load must throw.
  auto expectThrow = [](const std::string& what, const std::string& file, auto tag) {
    using E = decltype(tag);
    TPNGObject png;
    EXPECT_THROW(Load(png, file), E) << what;
  };
  expectThrow("bad signature", "\x89PNX" + good.substr(4), EPNGInvalidFileHeader());
  expectThrow("empty stream", "", EPNGInvalidFileHeader());
  expectThrow("IHDR not first", sig + report_test::ChunkBytes("gAMA", std::string(4, '\1')) + ihdr + idatOnly + iend,
              EPNGIHDRNotFirst());
  expectThrow("width 70000",
              sig + report_test::ChunkBytes("IHDR", report_test::IhdrData(70000, 6, 8, 0, 0)) + idatOnly + iend,
              EPNGSizeExceeds());
  expectThrow(
      "short IHDR",
      sig + report_test::ChunkBytes("IHDR", report_test::IhdrData(6, 6, 8, 0, 0).substr(0, 12)) + idatOnly + iend,
      EPngInvalidIHDR());
  std::string badCompression = report_test::IhdrData(6, 6, 8, 0, 0);
  // IHDR data is width and height (4 bytes each), depth and colour type, then the compression
  // method at index 10, for which PNG defines only 0.
  badCompression[10] = 1;
  expectThrow("compression 1", sig + report_test::ChunkBytes("IHDR", badCompression) + idatOnly + iend,
              EPNGUnknownCompression());
  expectThrow("interlace 2",
              sig + report_test::ChunkBytes("IHDR", report_test::IhdrData(6, 6, 8, 0, 2)) + idatOnly + iend,
              EPNGUnknownInterlace());
  expectThrow("no image data", sig + ihdr + iend, EPNGNoImageData());
  // Without IDAT or IEND the stream ends while the reader still expects chunks.
  expectThrow("ends after IHDR", sig + ihdr, EPngUnexpectedEnd());
  // PLTE must hold whole three-byte entries, so 4 bytes is refused; a tRNS of 257 bytes has more
  // entries than any palette holds and is refused with the same exception.
  expectThrow("palette of 4 bytes", sig + ihdr + report_test::ChunkBytes("PLTE", "abcd") + idatOnly + iend,
              EPNGInvalidPalette());
  expectThrow("tRNS of 257 bytes",
              sig + ihdr + report_test::ChunkBytes("tRNS", std::string(257, 'a')) + idatOnly + iend,
              EPNGInvalidPalette());
  // The IDAT carries only the first 20 bytes of the good stream's first IDAT, and the chunk after
  // it is tEXt, not another IDAT.
  expectThrow("image data continued by another chunk",
              sig + ihdr + report_test::ChunkBytes("IDAT", report_test::ListChunks(good)[1].data.substr(0, 20)) +
                  report_test::ChunkBytes("tEXt", "a\0b") + iend,
              EPNGMissingMultipleIDAT());
  std::string crcBroken = good;
  // 8 signature bytes, 8 for IHDR's length and name and 13 of its data make 29, the first byte of
  // IHDR's CRC.
  crcBroken[8 + 8 + 13] ^= 1;
  expectThrow("IHDR crc", crcBroken, EPngInvalidCRC());
}

TEST(PngReader, ZlibErrorText) {
  const std::string sig("\x89PNG\r\n\x1a\n", 8);
  // The IDAT starts with a standard zlib header, 78 9C, followed by bytes that inflate rejects
  // with zlib's data error, -3; the message joins the fixed text and zlib's description with CR
  // LF.
  std::string file = sig + report_test::ChunkBytes("IHDR", report_test::IhdrData(2, 2, 8, 0, 0)) +
                     report_test::ChunkBytes("IDAT", "\x78\x9c\xff\xff\xff\xff") + report_test::ChunkBytes("IEND", "");
  TPNGObject png;
  try {
    Load(png, file);
    FAIL() << "no error";
  } catch (const EPNGZLIBError& e) {
    EXPECT_EQ(
        e.Message(),
        "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error (-3)");
  }
}

TEST(PngReader, TwoBitPaletteIsSavedAtFourBits) {
  // The saved IHDR keeps width and height but records depth 4 with colour type 3.
  RawImage img = report_test::RandomImage(COLOR_PALETTE, 2, 11, 7, 4);
  TPNGObject png;
  Load(png, report_test::Encode(img));
  auto chunks = report_test::ListChunks(Save(png));
  EXPECT_EQ(chunks[0].data, report_test::IhdrData(11, 7, 4, 3, 0));
  EXPECT_EQ(chunks[1].name, "PLTE");
  EXPECT_EQ(chunks[1].data.size(), 12u);  // the file's four entries
}

TEST(PngObject, TypedConstructor) {
  struct Row {
    int type, depth;
    bool valid;
  };
  // PNG allows grey at 1, 2, 4, 8 and 16 bits, palette at 1, 2, 4 and 8, and RGB, grey-alpha and
  // RGB-alpha at 8 and 16, and defines no type 1; the rows cover refused and accepted pairs on
  // both sides of these rules.
  const Row rows[] = {{3, 16, false}, {2, 4, false}, {2, 1, false}, {4, 4, false}, {6, 2, false}, {1, 8, false},
                      {0, 3, false},  {0, 1, true},  {0, 16, true}, {2, 8, true},  {3, 2, true},  {4, 16, true}};
  for (const Row& r : rows) {
    if (!r.valid) {
      EXPECT_THROW(TPNGObject(r.type, r.depth, 4, 4), EPNGInvalidSpec) << r.type << "/" << r.depth;
      continue;
    }
    TPNGObject png(r.type, r.depth, 4, 4);
    EXPECT_EQ(png.GetWidth(), 4);
    EXPECT_EQ(png.GetPixels(0, 0), 0u);
  }
  EXPECT_THROW(TPNGObject(COLOR_RGB, 8, 0, 4), EPNGInvalidSpec);
  // A fresh 2-bit palette image saves at 4 bits with a 48-byte PLTE, 16 entries of three bytes.
  TPNGObject pal(COLOR_PALETTE, 2, 4, 4);
  auto chunks = report_test::ListChunks(Save(pal));
  EXPECT_EQ(Names(chunks), (Names_{"IHDR", "PLTE", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[0].data, report_test::IhdrData(4, 4, 4, 3, 0));
  EXPECT_EQ(chunks[1].data.size(), 48u);
}

// IHDR and IDAT cannot be added by hand, and gAMA only once. Chunks are written in a fixed order,
// not the order they were added: pHYs before gAMA though added after it, tRNS after PLTE, tEXt
// after the image data.
TEST(PngObject, ChunkRules) {
  TPNGObject png(COLOR_PALETTE, 8, 4, 4);
  EXPECT_THROW(png.Chunks().Add<TChunkIHDR>(), EPngError);
  EXPECT_THROW(png.Chunks().Add<TChunkIDAT>(), EPngError);
  png.Chunks().Add<TChunkgAMA>();
  EXPECT_THROW(png.Chunks().Add<TChunkgAMA>(), EPngError);
  png.Chunks().Add<TChunkpHYs>();
  png.Chunks().Add<TChunktRNS>();
  png.AddtEXt("Author", "me");
  EXPECT_EQ(Names(report_test::ListChunks(Save(png))),
            (Names_{"IHDR", "pHYs", "gAMA", "PLTE", "tRNS", "IDAT", "tEXt", "IEND"}));
  try {
    png.Chunks().Add<TChunktRNS>();
    FAIL();
  } catch (const EPngError& e) {
    EXPECT_EQ(e.Message(),
              "The program tried to add a existent critical chunk to the current image which is not allowed.");
  }
  // An image with no header refuses new chunks, has no header to answer and reports itself empty
  // with width 0.
  TPNGObject empty;
  try {
    empty.AddtEXt("a", "b");
    FAIL();
  } catch (const EPngError& e) {
    EXPECT_EQ(e.Message(), "It's not allowed to add a new chunk because the current image is invalid.");
  }
  EXPECT_THROW(empty.GetHeader(), EPNGHeaderNotPresent);
  EXPECT_TRUE(empty.GetEmpty());
  EXPECT_EQ(empty.GetWidth(), 0);
  TChunkIHDR header(&png);
  TChunkPLTE palette(&png);
  EXPECT_THROW(header.Assign(palette), EPngError);
}

TEST(PngObject, TrnsOfAGreyImageWithoutPaletteGoesAfterHeader) {
  // For a grey image tRNS holds one 16-bit sample, 200 as 00 C8, and comes right after IHDR since
  // there is no PLTE.
  TPNGObject png(COLOR_GRAYSCALE, 8, 2, 2);
  png.SetTransparentColor(PNGColor(200, 200, 200));
  EXPECT_EQ(Names(report_test::ListChunks(Save(png))), (Names_{"IHDR", "tRNS", "IDAT", "IEND"}));
  EXPECT_EQ(report_test::ListChunks(Save(png))[1].data, std::string("\0\xC8", 2));
}

TEST(PngObject, TextChunksRoundTrip) {
  TPNGObject png(COLOR_RGB, 8, 2, 2);
  png.AddtEXt("Title", "Отчёт");
  png.AddzTXt("Comment", std::string(5000, 'z'));
  png.AddzTXt("Empty", "");
  TPNGObject back;
  Load(back, Save(png));
  std::vector<std::pair<std::string, std::string>> texts;
  // The zTXt chunks answer the TChunktEXt cast as well, so all three texts come back in file
  // order, with the 5000-byte compressed one intact.
  for (int i = 0; i < back.Chunks().Count(); ++i)
    if (auto* t = dynamic_cast<TChunktEXt*>(back.Chunks().Item(i))) texts.emplace_back(t->Keyword, t->Text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], std::make_pair(std::string("Title"), std::string("Отчёт")));
  EXPECT_EQ(texts[1], std::make_pair(std::string("Comment"), std::string(5000, 'z')));
  EXPECT_EQ(texts[2], std::make_pair(std::string("Empty"), std::string(" ")));
  EXPECT_TRUE(report_test::PngcheckPasses(Save(png)));
}

TEST(PngObject, TransparencyModes) {
  struct Row {
    const char* what;
    int type;
    std::string trns;
    TPNGTransparencyMode mode;
  };
  // Grey and RGB with a tRNS key give bit transparency. For a palette only a tRNS with exactly one
  // 0 entry and the rest 255 gives ptmBit; more zeros, an in-between value or even all 255 give
  // ptmPartial, as the alpha types do without tRNS.
  const Row rows[] = {
      {"grey", 0, "", ptmNone},
      {"grey with key", 0, std::string("\0\1", 2), ptmBit},
      {"rgb with key", 2, std::string(6, '\0'), ptmBit},
      {"palette", 3, "", ptmNone},
      {"palette, one clear entry", 3, std::string("\xFF\0\xFF", 3), ptmBit},
      {"palette, two clear entries", 3, std::string("\0\0", 2), ptmPartial},
      {"palette, one half-clear entry", 3, std::string("\xFF\x80", 2), ptmPartial},
      {"palette, all opaque", 3, std::string("\xFF\xFF", 2), ptmPartial},
      {"grey alpha", 4, "", ptmPartial},
      {"rgb alpha", 6, "", ptmPartial},
  };
  for (const Row& r : rows) {
    RawImage img = report_test::RandomImage(r.type, 8, 3, 3, 2);
    img.trns.assign(r.trns.begin(), r.trns.end());
    TPNGObject png;
    Load(png, report_test::Encode(img));
    EXPECT_EQ(png.GetTransparencyMode(), r.mode) << r.what;
    EXPECT_EQ(png.GetTransparent(), r.mode != ptmNone) << r.what;
  }
}

TEST(PngObject, TransparentColourRules) {
  TPNGObject rgba(COLOR_RGBALPHA, 8, 2, 2);
  // An image with its own alpha plane refuses a transparent colour; an empty image ignores one and
  // still answers 0.
  EXPECT_THROW(rgba.SetTransparentColor(0), EPNGCannotChangeTransparent);
  TPNGObject empty;
  empty.SetTransparentColor(0xFFFFFF);
  EXPECT_TRUE(empty.GetEmpty());
  EXPECT_EQ(empty.GetTransparentColor(), 0u);

  // Palette: the first entry of the colour gets 0, those before it 255.
  RawImage img = report_test::RandomImage(COLOR_PALETTE, 8, 3, 3, 2);
  img.palette = {10, 10, 10, 20, 20, 20, 30, 30, 30, 20, 20, 20};
  TPNGObject pal;
  Load(pal, report_test::Encode(img));
  // Colour 20, 20, 20 is first found at entry 1, so tRNS is FF 00 and the later copy at entry 3
  // stays opaque; tRNS is chunks[2], after IHDR and PLTE.
  pal.SetTransparentColor(PNGColor(20, 20, 20));
  auto chunks = report_test::ListChunks(Save(pal));
  EXPECT_EQ(chunks[2].name, "tRNS");
  EXPECT_EQ(chunks[2].data, std::string("\xFF\0", 2));
  EXPECT_EQ(pal.GetTransparentColor(), PNGColor(20, 20, 20));
  EXPECT_EQ(pal.GetTransparencyMode(), ptmBit);
  // A colour the palette lacks makes nothing transparent and keeps the file valid.
  pal.SetTransparentColor(PNGColor(1, 2, 3));
  EXPECT_EQ(report_test::ListChunks(Save(pal))[2].data, std::string(4, '\xFF'));
  EXPECT_TRUE(report_test::PngcheckPasses(Save(pal)));

  pal.RemoveTransparency();
  EXPECT_FALSE(pal.Chunks().FindChunk<TChunktRNS>());
  pal.CreateAlpha();
  EXPECT_EQ(report_test::ListChunks(Save(pal))[2].data, std::string(4, '\xFF'));
}

TEST(PngObject, AlphaPlaneComesAndGoes) {
  // CreateAlpha turns RGB into RGB alpha with every alpha set to 255; the 17 written at pixel 1 of
  // row 1 reaches the file as libpng decodes it, and RemoveTransparency goes back to RGB, drops
  // the plane and keeps the colours.
  TPNGObject png(COLOR_RGB, 8, 3, 2);
  png.SetPixels(1, 1, PNGColor(9, 8, 7));
  png.CreateAlpha();
  EXPECT_EQ(png.GetHeader()->ColorType, COLOR_RGBALPHA);
  EXPECT_EQ(png.GetAlphaScanline(1)[2], 255);
  png.GetAlphaScanline(1)[1] = 17;
  RawImage back;
  ASSERT_TRUE(report_test::LibpngDecode(Save(png), back));
  EXPECT_EQ(back.Sample(1, 1, 0), 9);
  EXPECT_EQ(back.Sample(1, 1, 3), 17);
  png.RemoveTransparency();
  EXPECT_EQ(png.GetHeader()->ColorType, COLOR_RGB);
  EXPECT_EQ(png.GetAlphaScanline(0), nullptr);
  EXPECT_EQ(png.GetPixels(1, 1), PNGColor(9, 8, 7));

  // Low-depth grey gains alpha at 8 bits, keeping its brightness.
  TPNGObject grey(COLOR_GRAYSCALE, 1, 3, 1);
  grey.SetPixels(0, 0, 0xFFFFFF);
  grey.CreateAlpha();
  EXPECT_EQ(grey.GetHeader()->BitDepth, 8);
  EXPECT_EQ(grey.GetPixels(0, 0), 0xFFFFFFu);
  EXPECT_EQ(grey.GetPixels(1, 0), 0u);
  EXPECT_TRUE(report_test::PngcheckPasses(Save(grey)));
}

TEST(PngObject, Resize) {
  // Zero width or height is refused; growing keeps old pixels and their alpha in place and fills
  // new ones black with alpha 255, and SetWidth changes only the width.
  TPNGObject png(COLOR_RGBALPHA, 8, 2, 2);
  png.SetPixels(1, 1, PNGColor(50, 60, 70));
  png.GetAlphaScanline(1)[1] = 40;
  EXPECT_THROW(png.Resize(0, 10), EPNGInvalidNewSize);
  EXPECT_THROW(png.Resize(10, 0), EPNGInvalidNewSize);
  png.Resize(4, 3);
  EXPECT_EQ(png.GetWidth(), 4);
  EXPECT_EQ(png.GetHeight(), 3);
  EXPECT_EQ(png.GetPixels(1, 1), PNGColor(50, 60, 70));
  EXPECT_EQ(png.GetAlphaScanline(1)[1], 40);
  EXPECT_EQ(png.GetPixels(3, 2), 0u);
  EXPECT_EQ(png.GetAlphaScanline(2)[3], 255);
  png.SetWidth(1);
  EXPECT_EQ(png.GetWidth(), 1);
  EXPECT_EQ(png.GetHeight(), 3);
  RawImage back;
  ASSERT_TRUE(report_test::LibpngDecode(Save(png), back));
  EXPECT_EQ(back.width, 1);

  // At 1 bit nine pixels span two bytes; shrinking to 5 and growing back to 9 leaves pixels 5 to 8
  // black, so cut pixels do not come back.
  TPNGObject bits(COLOR_GRAYSCALE, 1, 9, 1);
  for (int x = 0; x < 9; ++x) bits.SetPixels(x, 0, 0xFFFFFF);
  bits.Resize(5, 1);
  bits.Resize(9, 1);
  EXPECT_EQ(bits.GetPixels(4, 0), 0xFFFFFFu);
  EXPECT_EQ(bits.GetPixels(5, 0), 0u);
}

TEST(PngObject, GammaTablesFromGama) {
  RawImage img = report_test::RandomImage(COLOR_RGB, 8, 1, 1, 2);
  img.rows[0] = {0, 128, 255};
  report_test::EncodeOptions opt;
  opt.beforeIdat = {{"gAMA", std::string("\0\0\xB1\x8F", 4)}};  // 45455: a display exponent of 1
  TPNGObject png;
  // After loading, GetPixels answers samples through GammaTable, and InverseTable maps them back.
  Load(png, report_test::Encode(img, opt));
  EXPECT_EQ(png.GammaTable[128], 128);
  opt.beforeIdat = {{"gAMA", std::string("\0\1\x86\xA0", 4)}};  // 100000: exponent 1 / 2.2
  Load(png, report_test::Encode(img, opt));
  EXPECT_EQ(png.GammaTable[0], 0);
  EXPECT_EQ(png.GammaTable[255], 255);
  EXPECT_EQ(png.GammaTable[128], 186);  // 255 * (128/255)^(1/2.2)
  EXPECT_EQ(png.GetPixels(0, 0), PNGColor(0, 186, 255));
  EXPECT_EQ(png.InverseTable[186], 128);
  // Saving undoes the table: the file keeps its samples.
  RawImage back;
  ASSERT_TRUE(report_test::LibpngDecode(Save(png), back));
  EXPECT_EQ(back.rows[0], img.rows[0]);
  // InitializeGamma puts the identity table back, so 128 maps to 128 again.
  png.InitializeGamma();
  EXPECT_EQ(png.GammaTable[128], 128);
}

TEST(PngObject, AssignCopiesEverything) {
  // A 16-bit interlaced RGB-alpha file with an unknown ancillary chunk after IDAT, plus
  // non-default filters and level, so AssignPNG must carry the interlace method, settings, samples
  // and extra chunks for both images to save to the same bytes.
  RawImage img = report_test::RandomImage(COLOR_RGBALPHA, 16, 9, 7, 3);
  report_test::EncodeOptions opt;
  opt.interlace = true;
  opt.afterIdat = {{"zzZz", "keep"}};
  TPNGObject src;
  Load(src, report_test::Encode(img, opt));
  src.SetFilters(FilterSet({pfPaeth}));
  src.SetCompressionLevel(9);
  TPNGObject copy;
  copy.AssignPNG(src);
  EXPECT_EQ(copy.InterlaceMethod(), imAdam7);
  EXPECT_EQ(copy.Filters(), FilterSet({pfPaeth}));
  EXPECT_EQ(copy.CompressionLevel(), 9);
  EXPECT_EQ(Save(copy), Save(src));
  RawImage back;
  ASSERT_TRUE(report_test::LibpngDecode(Save(copy), back));
  EXPECT_EQ(back.rows, img.rows);  // the low bytes too
}

TEST(PngObject, PixelsOfEachType) {
  TPNGObject grey(COLOR_GRAYSCALE, 4, 2, 1);
  // At 4 bits a grey level is stored in steps of 17: 250 becomes 15, read as 255, and 100 rounds
  // to 6, read as 102. Reads outside the image answer 0 and writes outside it are ignored.
  grey.SetPixels(0, 0, PNGColor(250, 250, 250));
  EXPECT_EQ(grey.GetPixels(0, 0), 0xFFFFFFu);
  grey.SetPixels(1, 0, PNGColor(100, 100, 100));
  EXPECT_EQ(grey.GetPixels(1, 0), PNGColor(102, 102, 102));
  EXPECT_EQ(grey.GetPixels(-1, 0), 0u);
  EXPECT_EQ(grey.GetPixels(2, 0), 0u);
  grey.SetPixels(5, 5, 0xFFFFFF);  // ignored

  TPNGObject ga(COLOR_GRAYSCALEALPHA, 8, 1, 1);
  // The grey level is 77, the colour's first component; the other two components are dropped.
  ga.SetPixels(0, 0, PNGColor(77, 1, 2));
  EXPECT_EQ(ga.GetPixels(0, 0), PNGColor(77, 77, 77));

  TPNGObject pal(COLOR_PALETTE, 1, 2, 1);
  // Writing pure red to a two-entry palette picks entry 1, (250, 10, 10), and PLTE's Item refuses
  // index 2.
  pal.SetPalette({{0, 0, 0}, {250, 10, 10}});
  pal.SetPixels(1, 0, PNGColor(255, 0, 0));
  EXPECT_EQ(pal.GetPixels(1, 0), PNGColor(250, 10, 10));
  EXPECT_EQ(pal.GetPalette().size(), 2u);
  EXPECT_EQ(pal.Chunks().FindChunk<TChunkPLTE>()->Item(1), (TPNGRGB{250, 10, 10}));
  EXPECT_THROW(pal.Chunks().FindChunk<TChunkPLTE>()->Item(2), EPngError);
}

TEST(PngObject, LibraryVersion) { EXPECT_EQ(TPNGObject::GetLibraryVersion(), "1.564"); }

}  // namespace
