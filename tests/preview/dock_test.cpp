// Toolbars, dock sites and forms saved into a settings store and put back
// by its rules (a memory ini file stands for the store), and the dock site's
// splitter: growing with a docked control, collapsing and restoring with the
// grip, dragging, and the grip's pixels.
#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/inifiles.h"
#include "preview/vuzDock.h"
#include "tests/support/scratch_folder.h"

namespace preview_test {

using preview::TfrxDockSite;
using rtl::AnsiString;

namespace {
// Stands in for a toolbar. Its fields hold what the restore code reads, and each change it makes
// is logged in calls, so the order of hide, dock, bounds and show can be checked.
struct FakeToolbar : preview::TfrxToolbarFace {
  AnsiString name = "PreviewTB", parent = "Form", bars = "Bar1";  // the owner's control bars
  bool parentIsBar = false, floating = false, visible = true;
  gfx::TRect bounds{0, 0, 300, 26}, floatBounds{500, 400, 800, 426};
  std::vector<std::string> calls;
  AnsiString Name() const override { return name; }
  gfx::TRect Bounds() const override { return bounds; }
  bool Floating() const override { return floating; }
  gfx::TRect FloatingBounds() const override { return floatBounds; }
  bool Visible() const override { return visible; }
  void SetVisible(bool v) override {
    visible = v;
    calls.push_back(v ? "show" : "hide");
  }
  AnsiString ParentName() const override { return parent; }
  bool ParentIsControlBar() const override { return parentIsBar; }
  void FloatIn(const gfx::TRect& r) override {
    floating = true;
    floatBounds = r;
    calls.push_back("float");
  }
  // Accepts only the name held in bars. Any other name returns false and leaves the toolbar on its
  // parent, which is how these tests model a missing control bar.
  bool DockInto(const AnsiString& bar) override {
    if (bar != bars) return false;
    parent = bar;
    parentIsBar = true;
    calls.push_back("dock " + bar);
    return true;
  }
  // Takes left, top, width and height and stores them as a rectangle, so SetBounds(11, 2, 300, 26)
  // gives {11, 2, 311, 28}.
  void SetBounds(int l, int t, int w, int h) override {
    bounds = {l, t, l + w, t + h};
    calls.push_back("bounds");
  }
};

// Stands in for a form. Its default bounds {10, 20, 810, 620} are the current place the restore
// rules fall back to, and its flags select the maximised, MDI and designer cases.
struct FakeForm : preview::TfrxFormFace {
  bool maximized = false, visible = false, mdi = false, designer = false;
  gfx::TRect bounds{10, 20, 810, 620};
  AnsiString host;
  AnsiString ClassName() const override { return "TfrxPreviewForm"; }
  gfx::TRect Bounds() const override { return bounds; }
  bool Maximized() const override { return maximized; }
  void Maximize() override { maximized = true; }
  bool Visible() const override { return visible; }
  void SetVisible(bool v) override { visible = v; }
  bool MDIChild() const override { return mdi; }
  bool IsDesigner() const override { return designer; }
  AnsiString HostDockSite() const override { return host; }
  // Accepts any site name and records it as the host.
  bool DockInto(const AnsiString& site) override {
    host = site;
    return true;
  }
  void SetBounds(int l, int t, int w, int h) override { bounds = {l, t, l + w, t + h}; }
  gfx::TRect area;  // empty: not known
  gfx::TRect ScreenArea() const override { return area; }
};

// Each test gets a memory ini file backed by a file in its own scratch folder, so one test's
// layouts are not seen by another.
class DockTest : public ::testing::Test {
 protected:
  support::ScratchFolder folder_{"dock-"};
  rtl::TMemIniFile ini_{folder_.File("layout.ini")};
};
}  // namespace

// Sections are named ToolBar4.<name>, and the parent's name goes under Dock4. Width 300 is 311 −
// 11, from the docked bounds.
TEST_F(DockTest, ToolbarRoundTripDockedAndFloating) {
  FakeToolbar saved;
  saved.parent = "Bar1";
  saved.parentIsBar = true;
  saved.bounds = {11, 2, 311, 28};
  preview::vuzSaveToolbarPosition(ini_, saved);
  EXPECT_EQ(ini_.ReadString("ToolBar4.PreviewTB", "Dock4", ""), "Bar1");
  EXPECT_EQ(ini_.ReadInteger("ToolBar4.PreviewTB", "Width", 0), 300);

  FakeToolbar restored;  // now on the form itself
  preview::vuzRestoreToolbarPosition(ini_, restored);
  EXPECT_EQ(restored.parent, "Bar1");
  EXPECT_EQ(restored.bounds, (gfx::TRect{11, 2, 311, 28}));
  // The toolbar is hidden before it is docked and resized, and shown only after that. It is shown
  // at the end because Visible was stored true.
  EXPECT_EQ(restored.calls, (std::vector<std::string>{"hide", "dock Bar1", "bounds", "show"}));

  FakeToolbar floating;
  floating.floating = true;
  floating.visible = false;
  // A floating toolbar stores its floating window's bounds, not its docked ones, plus its hidden
  // state; both come back on restore.
  preview::vuzSaveToolbarPosition(ini_, floating);
  EXPECT_EQ(ini_.ReadInteger("ToolBar4.PreviewTB", "Left", 0), 500);  // the floating window's place
  FakeToolbar back;
  preview::vuzRestoreToolbarPosition(ini_, back);
  EXPECT_TRUE(back.floating);
  EXPECT_EQ(back.floatBounds, (gfx::TRect{500, 400, 800, 426}));
  EXPECT_FALSE(back.visible);
}

// Dock names other than the fake's control bar Bar1 are refused, so the toolbar stays on Form. The
// stored Left 40 is still applied, and with no Visible key the toolbar is shown. The same ini is
// rewritten on each pass.
TEST_F(DockTest, ToolbarDockNamingNoControlBarOnlyTakesTheBounds) {
  struct Case {
    const char* dock;
  } cases[] = {{"StatusBar"}, {"Form"}, {"Nobody"}};
  for (const Case& c : cases) {
    ini_.WriteString("ToolBar4.PreviewTB", "Dock4", c.dock);
    ini_.WriteInteger("ToolBar4.PreviewTB", "Left", 40);
    FakeToolbar t;
    preview::vuzRestoreToolbarPosition(ini_, t);
    EXPECT_EQ(t.parent, "Form") << c.dock;
    EXPECT_EQ(t.bounds.Left, 40) << c.dock;
    EXPECT_TRUE(t.visible) << c.dock;  // "Visible" absent: shown
  }
}

// A form's section is Form4.<class name>. Restoring a plain form applies its bounds, visibility
// and host site.
TEST_F(DockTest, FormRestoreRules) {
  FakeForm saved;
  saved.bounds = {100, 50, 900, 650};
  saved.visible = true;
  saved.host = "LeftDock";
  preview::vuzSaveFormPosition(ini_, saved);
  EXPECT_EQ(ini_.ReadString("Form4.TfrxPreviewForm", "Dock4", "?"), "LeftDock");

  FakeForm plain;
  preview::vuzRestoreFormPosition(ini_, plain);
  EXPECT_EQ(plain.bounds, (gfx::TRect{100, 50, 900, 650}));
  EXPECT_TRUE(plain.visible);
  EXPECT_EQ(plain.host, "LeftDock");

  // With Maximized set, the form is maximised and the stored bounds are not applied.
  ini_.WriteBool("Form4.TfrxPreviewForm", "Maximized", true);
  FakeForm maximized;
  preview::vuzRestoreFormPosition(ini_, maximized);
  EXPECT_TRUE(maximized.maximized);
  EXPECT_EQ(maximized.bounds, (gfx::TRect{10, 20, 810, 620}));  // stored bounds ignored

  // An MDI child is not maximised even though Maximized is still set, and its bounds stay
  // untouched.
  FakeForm child;
  child.mdi = true;
  preview::vuzRestoreFormPosition(ini_, child);
  EXPECT_FALSE(child.maximized);
  EXPECT_EQ(child.bounds, (gfx::TRect{10, 20, 810, 620}));

  // Visible is stored as false, yet a designer form stays shown.
  ini_.WriteBool("Form4.TfrxPreviewForm", "Visible", false);
  FakeForm designer;
  designer.designer = true;
  designer.visible = true;
  preview::vuzRestoreFormPosition(ini_, designer);
  EXPECT_TRUE(designer.visible);  // a designer shows itself
}

// A stored place the user could not reach (far off the screen, larger
// than it, of no size) comes back within the screen's
// free area and of a sane size; a place on the screen is kept. The current
// bounds are {10, 20, 810, 620}; the area is 1024 x 740 below a 28-pixel panel.
TEST_F(DockTest, FormPlaceComesBackWithinTheScreen) {
  // Case 3: left 5000 with width 300 is pulled back until its right edge meets 1024, so left is
  // 724. Its top of −5000 rises to the panel's 28, so the bottom is 228. Case 2: the width exceeds
  // 1024, so the form spans 0..1024, and height −100 takes the current 600, giving 50..650. Case
  // 4: left goes to 0, and the height of 0 becomes 600 with the bottom at 768, so the top is 168.
  // Case 5 keeps left 10 and top 30 but takes the current 800 × 600.
  const gfx::TRect area{0, 28, 1024, 768};
  const struct Case {
    long long left, top, width, height;
    gfx::TRect expected;
  } cases[] = {
      {100, 50, 800, 600, {100, 50, 900, 650}},                 // on the screen: kept
      {-2147483647, 50, 2147483647, -100, {0, 50, 1024, 650}},  // too wide, no height
      {5000, -5000, 300, 200, {724, 28, 1024, 228}},            // beyond the right, above the top
      {-400, 900, 500, 0, {0, 168, 500, 768}},                  // left and below, no height
      {10, 30, 0, 9, {10, 30, 810, 630}},                       // no width, too low: current
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    rtl::TMemIniFile ini(folder_.File("place.ini"));
    // Values are written as strings, so the restore code parses the stored text itself.
    ini.WriteString("Form4.TfrxPreviewForm", "Left", std::to_string(c.left));
    ini.WriteString("Form4.TfrxPreviewForm", "Top", std::to_string(c.top));
    ini.WriteString("Form4.TfrxPreviewForm", "Width", std::to_string(c.width));
    ini.WriteString("Form4.TfrxPreviewForm", "Height", std::to_string(c.height));
    FakeForm form;
    form.area = area;
    preview::vuzRestoreFormPosition(ini, form);
    EXPECT_EQ(form.bounds, c.expected);
  }
  // A floating toolbar's window alike.
  rtl::TMemIniFile ini(folder_.File("bar.ini"));
  ini.WriteBool("ToolBar4.PreviewTB", "Float", true);
  ini.WriteInteger("ToolBar4.PreviewTB", "Left", -2147483647);
  ini.WriteInteger("ToolBar4.PreviewTB", "Top", 2000);
  ini.WriteInteger("ToolBar4.PreviewTB", "Width", 2147483647);
  ini.WriteInteger("ToolBar4.PreviewTB", "Height", -100);
  // ScreenArea is overridden here so the floating bounds are kept inside the same area as the
  // forms above.
  struct AreaToolbar : FakeToolbar {
    gfx::TRect ScreenArea() const override { return {0, 28, 1024, 768}; }
  } bar;
  preview::vuzRestoreToolbarPosition(ini, bar);
  EXPECT_TRUE(bar.floating);
  // Left goes to 0 and the over-wide width becomes 1024. Height −100 takes the floating window's
  // current 26 (426 − 400), and top 2000 is pulled up until the bottom meets 768, giving a top of
  // 742.
  EXPECT_EQ(bar.floatBounds, (gfx::TRect{0, 742, 1024, 768}));
}

TEST_F(DockTest, DockSiteLayoutAsHexAndSizes) {
  TfrxDockSite site("LeftDock", preview::daLeft);
  site.SetBounds({0, 0, 120, 400});
  site.SetSavedSize(140);
  site.Layout = {0x00, 0x1F, 0xAB};
  preview::vuzSaveDock(ini_, site);
  // Layout bytes 00 1F AB are stored as the text 001FAB, two uppercase hex digits per byte.
  EXPECT_EQ(ini_.ReadString("Dock4.LeftDock", "Data", ""), "001FAB");

  TfrxDockSite back("LeftDock", preview::daLeft);
  back.Layout = {9};
  // Restore replaces the {9} layout with the stored bytes. It also brings back the current size
  // 120, taken from the left site's width, and the saved size 140.
  preview::vuzRestoreDock(ini_, back);
  EXPECT_EQ(back.Layout, (std::vector<std::uint8_t>{0x00, 0x1F, 0xAB}));
  EXPECT_EQ(back.Size(), 120);
  EXPECT_EQ(back.SavedSize(), 140);

  // An empty "Data" leaves the layout as it is; a missing "Size" is 100.
  rtl::TMemIniFile empty(folder_.File("empty.ini"));
  empty.WriteString("Dock4.LeftDock", "Data", "");
  TfrxDockSite kept("LeftDock", preview::daLeft);
  kept.Layout = {7, 8};
  preview::vuzRestoreDock(empty, kept);
  EXPECT_EQ(kept.Layout, (std::vector<std::uint8_t>{7, 8}));
  EXPECT_EQ(kept.SavedSize(), 100);
}

// The site belongs to DesignerForm, so DockOver and UnDock refuse any other form. DockDrop changes
// controlSize from 40 to the 90 offered in DockOver. On a bottom site the splitter is a 6-pixel
// band just above y 500, across the full 800 width. Undocking the last control hides it.
TEST(DockSite, GrowsWithDockedControlsAndRefusesStrangers) {
  TfrxDockSite site("BottomDock", preview::daBottom);
  site.SetBounds({0, 500, 800, 510});
  site.OwnerForm = "DesignerForm";
  EXPECT_FALSE(site.DockOver("OtherForm", 200, 90));
  ASSERT_TRUE(site.DockOver("DesignerForm", 200, 90));
  int controlSize = 40;
  ASSERT_TRUE(site.DockDrop("DesignerForm", controlSize));
  EXPECT_EQ(controlSize, 90);  // the site was smaller than the control
  EXPECT_TRUE(site.SplitterVisible());
  EXPECT_EQ(site.SplitterBounds(), (gfx::TRect{0, 494, 800, 500}));
  EXPECT_FALSE(site.UnDock("OtherForm"));
  EXPECT_TRUE(site.UnDock("DesignerForm"));
  EXPECT_FALSE(site.SplitterVisible());
}

// Each site starts at 100 × 100, and two grip clicks take it to 0 and back to 100. A +15 drag
// grows a top or left site to 115, since its splitter lies on its far side. A bottom or right site
// has the splitter before it, so the same drag shrinks it to 85.
TEST(DockSite, GripCollapsesAndRestoresDragResizes) {
  struct Case {
    preview::TfrxDockAlign align;
    int dx, dy, grown;
  } cases[] = {{preview::daTop, 0, 15, 115},
               {preview::daBottom, 0, 15, 85},
               {preview::daLeft, 15, 0, 115},
               {preview::daRight, 15, 0, 85}};
  for (const Case& c : cases) {
    TfrxDockSite site("Site", c.align);
    site.SetBounds({200, 200, 300, 300});
    site.GripClick();
    EXPECT_EQ(site.Size(), 0) << c.align;
    site.GripClick();
    EXPECT_EQ(site.Size(), 100) << c.align;
    site.Drag(c.dx, c.dy);
    EXPECT_EQ(site.Size(), c.grown) << c.align;
  }
  // On this unsized top site, at row 200, x 120 is the last grip column and 121 the first outside
  // it.
  TfrxDockSite site("Site", preview::daTop);
  EXPECT_TRUE(site.OnGrip(100, 200));
  EXPECT_TRUE(site.OnGrip(120, 200));
  EXPECT_FALSE(site.OnGrip(121, 200));
}

TEST(DockSite, GripPixels) {
  // The bitmap is filled black first, so any pixel the grip leaves alone reads 0.
  gfx::TBitmap b(100, 6);
  b.Canvas().Brush().SetColor(0x000000);
  b.Canvas().FillRect({0, 0, 100, 6});
  TfrxDockSite::PaintGrip(b.Canvas(), 100, 6, true);
  auto at = [&](int x, int y) { return gfx::ColorToRGB(b.Canvas().GetPixel(x, y)) & 0xFFFFFF; };
  EXPECT_EQ(at(36, 0), 0xC0D0D0u);  // 29 pixels from middle - 14
  EXPECT_EQ(at(64, 5), 0xC0D0D0u);
  // Columns 35 and 65 lie just outside the grip, which spans 36..64 around the middle at 50.
  EXPECT_EQ(at(35, 0), 0u);
  EXPECT_EQ(at(65, 0), 0u);
  // Seven dots sit 3 pixels apart, starting at 41. Each 2 × 2 cell has a white top-left pixel and
  // grey 0x808080 in the other three.
  for (int i = 0; i < 7; ++i) {
    const int x = 50 - 9 + 3 * i;
    EXPECT_EQ(at(x, 2), 0xFFFFFFu) << i;
    EXPECT_EQ(at(x + 1, 2), 0x808080u) << i;
    EXPECT_EQ(at(x, 3), 0x808080u) << i;
    EXPECT_EQ(at(x + 1, 3), 0x808080u) << i;
  }
}

}  // namespace preview_test
