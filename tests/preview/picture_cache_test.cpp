/*
 * Tests for the preview's picture cache, which numbers pictures from 1 and packs their bytes into
 * segments capped by a byte limit, held in memory or in "frPic" temporary files. FillFromBytes
 * loads a hand-built "picturecache" element whose "item" children carry each picture as a hex
 * "stream" property, so layouts can be checked from raw bytes without real images. The tests cover
 * segment layout, numbering by AddPicture, a save and reload through XML, hex decoding, damaged
 * bytes, and file mode. In file mode, the mode and folder only change while the cache is empty,
 * and the files go on Clear or destruction.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/picture.h"
#include "preview/vuzPictureCache.h"
#include "report/codec/vuzXML.h"
#include "support/scratch_folder.h"

using preview::TfrxPictureCache;
using report::TfrxXMLItem;

using support::ScratchFolder;

namespace {

// A cache element holding pictures of the given raw bytes, as a saved
// prepared report carries them.
void FillFromBytes(TfrxPictureCache& cache, const std::vector<std::string>& pictures) {
  TfrxXMLItem saved("picturecache");
  for (const std::string& bytes : pictures)
    saved.Add("item")->Prop = "stream=\"" + preview::vuzBytesToHex(bytes) + "\"";
  cache.LoadFromXML(&saved);
}

void SmallBitmap(gfx::TPicture& picture, int w, int h, gfx::TColor color) {
  gfx::TBitmap bmp;
  bmp.SetSize(w, h);
  bmp.Canvas().Brush().SetColor(color);
  bmp.Canvas().FillRect({0, 0, w, h});
  picture.SetGraphic(&bmp);
}

// Counts the folder's entries whose file name begins with the prefix; rfind at position 0 is a
// starts-with test.
std::size_t FilesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}

struct LayoutCase {
  const char* what;
  std::int64_t segmentLimit;
  std::vector<int> sizes;
  // Entry i of the cache is expected at this segment and byte offset within that segment.
  std::vector<std::pair<int, std::int64_t>> entries;  // (segment, offset)
  int segments;
};

class PictureCacheLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PictureCacheLayout, EntriesAndSegments) {
  const LayoutCase& c = GetParam();
  TfrxPictureCache cache;
  cache.SetSegmentLimit(c.segmentLimit);
  std::vector<std::string> pictures;
  for (std::size_t i = 0; i < c.sizes.size(); ++i)
    pictures.emplace_back(static_cast<std::size_t>(c.sizes[i]), static_cast<char>('a' + i));
  FillFromBytes(cache, pictures);
  ASSERT_EQ(cache.Count(), static_cast<int>(c.entries.size())) << c.what;
  for (int i = 0; i < cache.Count(); ++i) {
    EXPECT_EQ(cache.Entries().Items(i).Segment, c.entries[static_cast<std::size_t>(i)].first) << c.what << " #" << i;
    EXPECT_EQ(cache.Entries().Items(i).Offset, c.entries[static_cast<std::size_t>(i)].second) << c.what << " #" << i;
    // Each picture reads back exactly its own bytes, wherever it lies.
    EXPECT_EQ(cache.PictureBytes(i + 1), pictures[static_cast<std::size_t>(i)]) << c.what << " #" << i;
  }
  EXPECT_EQ(cache.SegmentCount(), c.segments) << c.what;
}

// Within a segment the expected offsets add up the earlier sizes. A picture that would pass the
// limit still goes in, and the next picture starts a new segment once the limit is reached. For
// example, with limit 25 and sizes 10, 20, 30, 5: 10 and 20 share segment 0 (30 bytes), 30 opens
// segment 1, which is already over 25, so 5 opens segment 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureCacheLayout,
    ::testing::Values(LayoutCase{"three pictures in one segment",
                                 TfrxPictureCache::kDefaultSegmentLimit,
                                 {10, 20, 30},
                                 {{0, 0}, {0, 10}, {0, 30}},
                                 1},
                      LayoutCase{
                          "a full segment starts a new one", 25, {10, 20, 30, 5}, {{0, 0}, {0, 10}, {1, 0}, {2, 0}}, 3},
                      LayoutCase{"the limit is reached, not passed", 10, {10, 1}, {{0, 0}, {1, 0}}, 2},
                      LayoutCase{"an empty picture takes no bytes",
                                 TfrxPictureCache::kDefaultSegmentLimit,
                                 {4, 0, 4},
                                 {{0, 0}, {0, 4}, {0, 4}},
                                 1},
                      LayoutCase{"no pictures, no segment", TfrxPictureCache::kDefaultSegmentLimit, {}, {}, 0}));

TEST(PictureCache, PicturesComeBackUnderTheirNumbers) {
  TfrxPictureCache cache;
  gfx::TPicture red, blue, none;
  SmallBitmap(red, 3, 2, gfx::clRed);
  SmallBitmap(blue, 5, 7, gfx::clBlue);
  // An empty picture is not stored and gets number 0; stored pictures are numbered 1, 2 in order
  // of adding.
  EXPECT_EQ(cache.AddPicture(none), 0);
  EXPECT_EQ(cache.AddPicture(red), 1);
  EXPECT_EQ(cache.AddPicture(blue), 2);

  struct Case {
    int index;
    int width, height;  // 0, 0: empty picture
  };
  // Number 0, a number past the last (3) and a negative one all answer true with an empty picture.
  for (const Case c : {Case{1, 3, 2}, Case{2, 5, 7}, Case{0, 0, 0}, Case{3, 0, 0}, Case{-4, 0, 0}}) {
    gfx::TPicture out;
    // The output is filled first, so an empty result proves GetPicture cleared it.
    SmallBitmap(out, 1, 1, gfx::clBlack);  // whatever was there goes
    EXPECT_TRUE(cache.GetPicture(c.index, out)) << c.index;
    EXPECT_EQ(out.Width(), c.width) << c.index;
    EXPECT_EQ(out.Height(), c.height) << c.index;
    EXPECT_EQ(out.Empty(), c.width == 0) << c.index;
  }
}

TEST(PictureCache, SavedAndReloadedKeepsNumbersAndBytes) {
  TfrxPictureCache cache;
  FillFromBytes(cache, {std::string("\x01\xAB\xFF", 3)});
  TfrxXMLItem saved("picturecache");
  cache.SaveToXML(&saved);
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_EQ(saved[0]->Name, "item");
  EXPECT_EQ(saved[0]->Prop, "stream=\"01ABFF\"");

  gfx::TPicture a, b;
  SmallBitmap(a, 2, 2, gfx::clGreen);
  SmallBitmap(b, 4, 1, gfx::clYellow);
  TfrxPictureCache two;
  two.AddPicture(a);
  two.AddPicture(b);
  // The same element is written again; reloading it must give exactly the two pictures of `two`,
  // with the same bytes.
  two.SaveToXML(&saved);
  TfrxPictureCache reloaded;
  reloaded.LoadFromXML(&saved);
  ASSERT_EQ(reloaded.Count(), 2);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(reloaded.PictureBytes(i), two.PictureBytes(i)) << i;
  gfx::TPicture out;
  reloaded.GetPicture(2, out);
  EXPECT_EQ(out.Width(), 4);
}

struct HexCase {
  const char* text;
  std::string bytes;
};

class HexDecoding : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexDecoding, StopsAtTheFirstNonDigit) {
  EXPECT_EQ(preview::vuzHexToBytes(GetParam().text), GetParam().bytes) << GetParam().text;
}

// "ABC" gives one byte because a trailing lone digit is dropped. "4 1" gives nothing because
// decoding stops at the space before a full byte.
INSTANTIATE_TEST_SUITE_P(Cases, HexDecoding,
                         ::testing::Values(HexCase{"01ABFF", std::string("\x01\xAB\xFF", 3)},
                                           HexCase{"01abFf", std::string("\x01\xAB\xFF", 3)}, HexCase{"", ""},
                                           HexCase{"ABC", "\xAB"},
                                           // characters between "0" and "f" that are no hex digits
                                           HexCase{"41:2", "A"}, HexCase{"41G0", "A"}, HexCase{"41@0", "A"},
                                           HexCase{"41`0", "A"}, HexCase{"4 1", ""}, HexCase{"zz41", ""}));

TEST(PictureCache, DamagedBytesGiveAnEmptyPictureAndAnAnswer) {
  TfrxPictureCache cache;
  // The first bytes start like a bitmap and the second like a PNG signature; neither decodes, so
  // GetPicture answers false and leaves the picture empty.
  FillFromBytes(cache, {"BMnot really a bitmap", "\x89PNG\r\n\x1a\n truncated"});
  for (int i = 1; i <= 2; ++i) {
    gfx::TPicture out;
    SmallBitmap(out, 1, 1, gfx::clBlack);
    EXPECT_FALSE(cache.GetPicture(i, out)) << i;
    EXPECT_TRUE(out.Empty()) << i;
  }
}

TEST(PictureCache, FileModeKeepsPicturesInFrPicFilesUntilCleared) {
  ScratchFolder folder;
  TfrxPictureCache cache;
  cache.SetUseFileCache(true);
  cache.SetTempDir(folder.Path());
  // With a limit of 8, "0123456789" fills segment 0 alone, and "abc" and "xyz" share segment 1 at
  // offsets 0 and 3: two segments, two files.
  cache.SetSegmentLimit(8);
  FillFromBytes(cache, {"0123456789", "abc", "xyz"});
  EXPECT_EQ(cache.SegmentCount(), 2);
  EXPECT_EQ(FilesStartingWith(folder.Folder(), "frPic"), 2u);
  EXPECT_EQ(cache.PictureBytes(3), "xyz");

  // Neither switch changes a cache that holds segments.
  cache.SetUseFileCache(false);
  // The folder is one that does not exist, so a switch taking effect here would be seen;
  // UseFileCache stays true.
  cache.SetTempDir("/nonexistent-folder/");
  EXPECT_TRUE(cache.UseFileCache());

  cache.Clear();
  EXPECT_EQ(FilesStartingWith(folder.Folder(), "frPic"), 0u);
  EXPECT_EQ(cache.Count(), 0);

  // Now empty, it takes the new mode.
  cache.SetUseFileCache(false);
  FillFromBytes(cache, {"m"});
  EXPECT_EQ(FilesStartingWith(folder.Folder(), "frPic"), 0u);
  EXPECT_EQ(cache.PictureBytes(1), "m");
}

TEST(PictureCache, DestructionDeletesTheTemporaryFiles) {
  ScratchFolder folder;
  {
    TfrxPictureCache cache;
    cache.SetUseFileCache(true);
    cache.SetTempDir(folder.Path());
    FillFromBytes(cache, {"abc"});
    EXPECT_EQ(FilesStartingWith(folder.Folder(), "frPic"), 1u);
  }
  // Leaving the scope destroys the cache, and the count proves its file is gone.
  EXPECT_EQ(FilesStartingWith(folder.Folder(), "frPic"), 0u);
}

}  // namespace

// A temporary folder of more than 64 characters (an ordinary home folder
// path) was cut to its first 64 and, not existing so, swapped for the
// system's: the user sees the pictures' "frPic" files land in /tmp while
// the pages' parking file goes to the folder set, as EngineOptions.TempDir asks.
TEST(PictureCache, FileModeUsesALongTemporaryFolderWhole) {
  ScratchFolder folder;
  // The last part of the name alone is 70 characters, so the whole path is longer than 64.
  const std::string dir = folder.File(std::string(70, 'x'));
  std::filesystem::create_directories(dir);
  TfrxPictureCache cache;
  cache.SetUseFileCache(true);
  cache.SetTempDir(dir);
  gfx::TPicture p;
  SmallBitmap(p, 2, 2, 0xff);
  EXPECT_EQ(cache.AddPicture(p), 1);
  // The file must be in the long folder itself; the message prints the path's length for a failing
  // run.
  EXPECT_EQ(FilesStartingWith(dir, "frPic"), 1u) << dir.size() << " characters";
}
