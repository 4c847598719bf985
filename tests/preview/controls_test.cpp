// The flat combo box, the combo edit and the drawing helpers as tables of
// geometry and colours, the flat look checked pixel by pixel on a bitmap,
// and the font-name list with its recent fonts kept in a private settings
// store.
#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"
#include "preview/vuzCtrls.h"
#include "preview/vuzFontList.h"
#include "tests/support/scratch_folder.h"

namespace preview_test {

using preview::TfrxFlatComboGeometry;
using preview::TfrxFontItem;
using preview::TfrxFontList;
using rtl::AnsiString;

// Each case mixes c1 into c2 with weight a: below 100 it is a percentage, and from 100 up a
// per-thousand share, rounded to the nearest value. For 0x0000FF (red in the low byte) into
// 0xFF0000 at 30, red is 255 × 30 / 100 = 76.5 → 77 (0x4D) and blue is 255 × 70 / 100 = 178.5 →
// 179 (0xB3). At 100 the share is 100/1000, giving 25.5 → 26 and 229.5 → 230.
TEST(ColourMixing, WeightsBelowHundredArePercentAboveArePerThousand) {
  struct Case {
    gfx::TColor c1, c2;
    int a;
    gfx::TColor expected;
  } cases[] = {
      {0x0000FF, 0xFF0000, 30, 0xB3004D},                                        // red 77, blue 179
      {0x0000FF, 0xFF0000, 0, 0xFF0000},                                         // all of c2
      {0x0000FF, 0xFF0000, 100, 0xE6001A},                                       // per thousand: red 26, blue 230
      {0xFFFFFF, 0x000000, 500, 0x808080},                                       // half, rounded up
      {0xFFFFFF, 0x000000, 1000, 0xFFFFFF}, {0x102030, 0x102030, 77, 0x102030},  // equal colours stay
  };
  // The table has no case names, so a failure prints the failing case's inputs in hex.
  for (const Case& c : cases)
    EXPECT_EQ(preview::vuzMixColors(c.c1, c.c2, c.a), c.expected) << std::hex << c.c1 << " " << c.c2 << " " << c.a;
  // System colours are resolved first.
  EXPECT_EQ(preview::vuzMixColors(gfx::clWindow, gfx::clWindow, 30), gfx::ColorToRGB(gfx::clWindow));
}

// Heights are set as negative numbers, 11 and 24. The helper's result must be at least 11, must
// grow with the font, and must equal the tmHeight that a canvas reports for the same font.
TEST(TextHeight, GrowsWithTheFontAndMatchesTheCanvas) {
  gfx::TFont small, large;
  small.SetHeight(-11);
  large.SetHeight(-24);
  const int h1 = preview::vuzGetFontHeight(small), h2 = preview::vuzGetFontHeight(large);
  EXPECT_GE(h1, 11);
  EXPECT_GT(h2, h1);
  gfx::TBitmap screen(10, 10);
  screen.Canvas().Font().Assign(large);
  EXPECT_EQ(h2, screen.Canvas().GetTextMetrics().tmHeight);
}

// For a 49 × 19 box with no image, the edit runs from 3 to 3 + 49 − 11 − 8 = 33 across and 3 to 16
// down. The button spans 35..48 across and 1..18 down, one pixel inside the frame, with the
// separator at 34 just left of it. The arrow starts at 5 + 49 − 15 = 39.
TEST(FlatCombo, GeometryAndListHeight) {
  TfrxFlatComboGeometry g;
  g.Width = 49;
  g.Height = 19;
  EXPECT_EQ(g.EditRect(), (gfx::TRect{3, 3, 3 + 49 - 11 - 8, 3 + 13}));
  EXPECT_EQ(g.ButtonRect(), (gfx::TRect{35, 1, 48, 18}));
  EXPECT_EQ(g.SeparatorX(), 34);
  EXPECT_EQ(g.GlyphOrigin(), (gfx::TPoint{5 + 49 - 15, 8}));
  EXPECT_TRUE(g.OnButton(40, 5));
  EXPECT_FALSE(g.OnButton(20, 5));
  g.ImageWidth = 16;  // the font box leaves room for the type mark
  // An image width of 16 moves the edit's left from 3 to 19 while its right stays at 33. The image
  // then takes the freed 3..19 across, on the edit's rows.
  EXPECT_EQ(g.EditRect().Left, 19);
  EXPECT_EQ(g.EditRect().Right, 19 + 49 - 11 - 16 - 8);
  EXPECT_EQ(g.ImageRect(), (gfx::TRect{3, 3, 19, 16}));

  // Rows shown are the item count capped at the drop-down count, each 13 high, plus 2: 3 items
  // give 41, and 20 items stop at 8 rows, 106. No items, or a drop-down count of 0, still give one
  // row: 13 + 2 = 15.
  struct Case {
    int dropDown, items, itemHeight, expected;
  } lists[] = {{8, 3, 13, 3 * 13 + 2}, {8, 0, 13, 15}, {8, 20, 13, 8 * 13 + 2}, {0, 5, 13, 15}};
  for (const Case& c : lists)
    EXPECT_EQ(preview::vuzComboListHeight(c.dropDown, c.items, c.itemHeight), c.expected)
        << c.dropDown << "/" << c.items;
  // Only the first argument differs between the two calls, so moving it from 100 to 700 alone
  // turns the list upward. The 106 is the eight-row height from the table above.
  EXPECT_FALSE(preview::vuzComboListDropsUp(100, 13, 106, 768));
  EXPECT_TRUE(preview::vuzComboListDropsUp(700, 13, 106, 768));

  // At 120 × 21 the button panel sits 2 pixels in from the right, top and bottom edges and is 17
  // wide. The edit is 95 wide, ending before the panel's left edge at 101.
  preview::TfrxComboEditGeometry e;
  e.Width = 120;
  e.Height = 21;
  EXPECT_EQ(e.ButtonPanel(), (gfx::TRect{101, 2, 118, 19}));
  EXPECT_EQ(e.EditWidth(), 95);
}

// Normal draws a plain button face with a window frame and a window-coloured separator. Hot and
// pressed tint the face with the highlight colour at 30 and 50 per cent, and only pressed switches
// the arrow to the caption-text colour.
TEST(FlatCombo, ButtonColoursFollowTheState) {
  const auto normal = preview::vuzComboButtonStyle(preview::cpsNormal);
  const auto hot = preview::vuzComboButtonStyle(preview::cpsHot);
  const auto pressed = preview::vuzComboButtonStyle(preview::cpsPressed);
  EXPECT_EQ(normal.Fill, gfx::clBtnFace);
  EXPECT_TRUE(normal.WindowFrame);
  EXPECT_EQ(normal.Separator, gfx::clWindow);
  EXPECT_EQ(hot.Fill, preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 30));
  EXPECT_EQ(hot.Separator, gfx::clHighlight);
  EXPECT_EQ(hot.Glyph, gfx::clBtnText);
  EXPECT_EQ(pressed.Fill, preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 50));
  EXPECT_EQ(pressed.Glyph, gfx::clCaptionText);
}

namespace {
// Reads a pixel through ColorToRGB and keeps the low 24 bits, so comparisons see only the colour
// channels.
std::uint32_t At(gfx::TBitmap& b, int x, int y) { return gfx::ColorToRGB(b.Canvas().GetPixel(x, y)) & 0xFFFFFF; }
}  // namespace

TEST(FlatCombo, PaintsFrameButtonAndArrow) {
  TfrxFlatComboGeometry g;
  g.Width = 49;
  g.Height = 19;
  // Expected colours get the same resolving and mask, so system colour constants can equal drawn
  // pixels.
  const auto rgb = [](gfx::TColor c) { return gfx::ColorToRGB(c) & 0xFFFFFF; };
  struct Case {
    preview::TfrxComboPaintState state;
    gfx::TColor border, fill, glyph;
  } cases[] = {
      {preview::cpsNormal, gfx::clBtnFace, gfx::clBtnFace, gfx::clBtnText},
      {preview::cpsHot, gfx::clHighlight, preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 30), gfx::clBtnText},
      {preview::cpsPressed, gfx::clHighlight, preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 50),
       gfx::clCaptionText},
  };
  for (const Case& c : cases) {
    // A fresh bitmap for each state keeps one case's drawing out of the next.
    gfx::TBitmap b(g.Width, g.Height);
    // The last argument is true here. The block below passes false and expects the greyed look.
    preview::vuzPaintFlatCombo(b.Canvas(), g, c.state, true);
    // The outermost pixel is the frame: button-face for normal, so the flat box shows no border,
    // and highlight for hot and pressed.
    EXPECT_EQ(At(b, 0, 0), rgb(c.border)) << c.state;
    // Just inside the frame, the field is window-coloured in every state.
    EXPECT_EQ(At(b, 1, 1), rgb(gfx::clWindow)) << c.state;
    // The fill is sampled one column inside the button's left edge, at row 3, clear of the frame
    // and the arrow.
    EXPECT_EQ(At(b, g.ButtonRect().Left + 1, 3), rgb(c.fill)) << c.state;
    const gfx::TPoint o = g.GlyphOrigin();
    // The arrow is 5, 3 and 1 pixels wide, the end points left out.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(b, o.X + x, o.Y), rgb(c.glyph)) << c.state << " x " << x;
    // The top row ends at x 4, and row o.Y + 2 has only x 2 set, so the arrow points down, centred
    // on o.X + 2.
    EXPECT_NE(At(b, o.X + 5, o.Y), rgb(c.glyph));
    EXPECT_EQ(At(b, o.X + 2, o.Y + 2), rgb(c.glyph));
    EXPECT_NE(At(b, o.X + 3, o.Y + 2), rgb(c.glyph));
  }
  // With false the state is ignored: passing cpsHot still gives a button-shadow frame, a
  // button-face field at (10, 10) and a grey-text arrow.
  gfx::TBitmap off(g.Width, g.Height);
  preview::vuzPaintFlatCombo(off.Canvas(), g, preview::cpsHot, false);
  EXPECT_EQ(At(off, 0, 0), rgb(gfx::clBtnShadow));
  EXPECT_EQ(At(off, 10, 10), rgb(gfx::clBtnFace));
  EXPECT_EQ(At(off, g.GlyphOrigin().X, g.GlyphOrigin().Y), rgb(gfx::clGrayText));
}

// ---- the font list

class FontListTest : public ::testing::Test {
 protected:
  // Points the settings store at this test's scratch folder, so recent fonts are stored there;
  // TearDown clears the setting again.
  void SetUp() override { rtl::SetSettingsFolder(folder_.Path() + "/"); }
  void TearDown() override { rtl::SetSettingsFolder(""); }
  // Builds items in the given order, all of TrueType type; Populate does the sorting.
  static std::vector<TfrxFontItem> Fonts(std::initializer_list<const char*> names) {
    std::vector<TfrxFontItem> out;
    for (const char* n : names) out.push_back({n, preview::kTrueTypeFontType});
    return out;
  }
  static std::vector<AnsiString> Names(const TfrxFontList& list) {
    std::vector<AnsiString> out;
    for (const TfrxFontItem& f : list.Items()) out.push_back(f.Name);
    return out;
  }
  // Returns the first n names; n must not exceed the list's size.
  static std::vector<AnsiString> Top(const TfrxFontList& list, int n) {
    const std::vector<AnsiString> all = Names(list);
    return {all.begin(), all.begin() + n};
  }
  // The entry of a name in the full list (below the recent block).
  static int Last(const TfrxFontList& list, const char* name) {
    // The search runs from the end, so a name that is also in the recent block at the top resolves
    // to its entry in the full list.
    for (int i = static_cast<int>(list.Items().size()) - 1; i >= 0; --i)
      if (list.Items()[static_cast<std::size_t>(i)].Name == name) return i;
    return -1;
  }
  support::ScratchFolder folder_{"font-list-"};
};

// Screen and printer fonts merge into one list, sorted without regard to case. The printer's
// "Arial" clashes with the screen's "arial", and only "arial" remains. A printer-only font keeps
// the device type, and MRUCount −1 means there are no recent fonts.
TEST_F(FontListTest, ScreenAndPrinterFontsSortedOnceAPrinterFailureIgnored) {
  TfrxFontList list;
  list.Populate(Fonts({"Tahoma", "arial", "Courier"}), [] {
    return std::vector<TfrxFontItem>{{"Arial", preview::kDeviceFontType}, {"Roman 10cpi", preview::kDeviceFontType}};
  });
  EXPECT_EQ(Names(list), (std::vector<AnsiString>{"arial", "Courier", "Roman 10cpi", "Tahoma"}));
  EXPECT_EQ(list.Items()[2].Type, preview::kDeviceFontType);
  EXPECT_EQ(list.MRUCount(), -1);

  TfrxFontList failing;
  // A printer callback that throws still leaves the screen fonts, sorted.
  failing.Populate(Fonts({"B", "A"}), []() -> std::vector<TfrxFontItem> { throw std::runtime_error("no printer"); });
  EXPECT_EQ(Names(failing), (std::vector<AnsiString>{"A", "B"}));
}

TEST_F(FontListTest, RecentFontsGoOnTopKeepFiveAndSurviveARebuild) {
  const auto fonts = Fonts({"A", "B", "C", "D", "E", "F", "G"});
  TfrxFontList list;
  list.Populate(fonts);
  // Choosing the first item changes nothing.
  EXPECT_EQ(list.Choose(0), 0);
  EXPECT_EQ(list.MRUCount(), -1);
  // Each choice from the full list returns 0, the chosen font's new index at the top. The newest
  // choice goes first, so after B to F the block reads F E D C B.
  for (const char* name : {"B", "C", "D", "E", "F"}) EXPECT_EQ(list.Choose(Last(list, name)), 0);
  // MRUCount is the index of the last recent entry: five recent fonts give 4.
  EXPECT_EQ(list.MRUCount(), 4);
  // There are twelve items: five recent fonts above all seven installed ones, which stay in full
  // below.
  EXPECT_EQ(Names(list), (std::vector<AnsiString>{"F", "E", "D", "C", "B", "A", "B", "C", "D", "E", "F", "G"}));
  // A sixth new font keeps five: the oldest drops out.
  list.Choose(Last(list, "G"));
  EXPECT_EQ(list.MRUCount(), 4);
  // B, the oldest, has dropped out, and the item count stays at 12.
  EXPECT_EQ(Top(list, 5), (std::vector<AnsiString>{"G", "F", "E", "D", "C"}));
  // Choosing a recent font again (from the full list) moves it to the top.
  list.Choose(Last(list, "D"));
  EXPECT_EQ(Top(list, 5), (std::vector<AnsiString>{"D", "G", "F", "E", "C"}));
  EXPECT_EQ(list.Items().size(), 12u);

  // The store keeps them; a rebuild puts them back in the same order, and a
  // stored font that is gone is cleared.
  rtl::TRegistry reg;
  // OpenKey with false does not create the key, so success means the list wrote it.
  ASSERT_TRUE(reg.OpenKey(preview::kDefaultMRUFontKey, false));
  // Slots are numbered from the top of the recent block, so Font0 holds D and Font4 holds C.
  EXPECT_EQ(reg.ReadString("Font0"), "D");
  EXPECT_EQ(reg.ReadString("Font4"), "C");
  EXPECT_EQ(reg.ReadInteger("FontType0"), preview::kTrueTypeFontType);
  TfrxFontList again;
  again.Populate(Fonts({"A", "B", "D", "E", "F", "G"}));  // "C" uninstalled
  // C is skipped, leaving four recent fonts, so MRUCount is 3.
  EXPECT_EQ(again.MRUCount(), 3);
  EXPECT_EQ(Top(again, 4), (std::vector<AnsiString>{"D", "G", "F", "E"}));
  // With C gone, the four remaining fonts move up, and slot 4 is written empty with type 0.
  EXPECT_EQ(reg.ReadString("Font4"), "");
  EXPECT_EQ(reg.ReadInteger("FontType4"), 0);
}

TEST_F(FontListTest, WithoutRecentFontsNothingIsStored) {
  // The false argument turns recent fonts off: Choose returns the index passed, nothing moves, and
  // the store's key is never created.
  TfrxFontList list(false);
  list.Populate(Fonts({"A", "B"}));
  EXPECT_EQ(list.Choose(1), 1);
  EXPECT_EQ(list.MRUCount(), -1);
  rtl::TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(preview::kDefaultMRUFontKey, false));
}

// Every name must come back unchanged when cut to 32 characters. The test needs DejaVu Sans
// installed.
TEST(ScreenFonts, ListsInstalledFamiliesInWindows1251) {
  const std::vector<TfrxFontItem> fonts = preview::vuzScreenFonts();
  ASSERT_FALSE(fonts.empty());
  bool dejaVu = false;
  for (const TfrxFontItem& f : fonts) {
    EXPECT_EQ(rtl::LeftOfText(f.Name, 32), f.Name);  // 32 characters as shown at most
    dejaVu = dejaVu || f.Name == "DejaVu Sans";
  }
  EXPECT_TRUE(dejaVu);
}

}  // namespace preview_test
