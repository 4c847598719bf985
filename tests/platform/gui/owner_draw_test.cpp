// Controls that paint through the canvas (custom controls, owner-drawn grid
// cells and combo items), the wheel and scroll bars: what the preview's page
// area and the print dialog build on.
#include <gtest/gtest.h>

#include "gui_test_util.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/grids.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"

using namespace gui;

namespace {

// Reads the colour as packed ARGB, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7;
// it needs strong red with little green and blue, so 0xFFFF0000 passes while grey 0xFF808080 fails
// on its red of 128.
bool IsRed(std::uint32_t argb) {
  return ((argb >> 16) & 0xFF) > 200 && ((argb >> 8) & 0xFF) < 80 && (argb & 0xFF) < 80;
}

// A page area: paints a red page on grey and counts its paints.
class PageArea : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Counted in Paint, so a test can show that the control was painted before it grabs the image.
  int paints = 0;

 protected:
  // The grey fill must come first; reversed, it would cover the red rectangle. Red covers x 10 to
  // 30 and y 10 to 40, so the pixel at (20,20) is red and the one at (50,50) stays grey.
  void Paint() override {
    ++paints;
    Canvas().Brush().SetColor(clGray);
    Canvas().FillRect(Rect(0, 0, Width(), Height()));
    Canvas().Brush().SetColor(clRed);
    Canvas().FillRect(Rect(10, 10, 30, 40));
  }
};

}  // namespace

TEST(CustomControl, PaintOverrideDrawsThroughTheCanvasAndTakesKeys) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  auto* area = new PageArea(&form);
  area->SetParent(&form);
  area->SetAlign(alClient);
  Word key = 0;
  area->OnKeyDown = [&](TObject*, Word& k, TShiftState) { key = k; };
  form.Show();
  TGrabbedImage img = GrabImage(*area);
  EXPECT_GT(area->paints, 0);
  EXPECT_TRUE(IsRed(img.Pixel(20, 20)));
  EXPECT_FALSE(IsRed(img.Pixel(50, 50)));
  simulate::PressKey(*area, VK_DOWN);
  EXPECT_EQ(key, VK_DOWN);
}

TEST(MouseWheel, ParentsAreAskedUntilOneHandlesIt) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  auto* area = new PageArea(&form);
  area->SetParent(&form);
  area->SetBounds(0, 0, 100, 100);
  form.Show();
  std::vector<int> deltas;
  bool ctrl = false;
  // The handler sits on the form while the pointer is over the area. The test expects exactly one
  // call, with the delta and Ctrl passed through, and handled set to true.
  form.OnMouseWheel = [&](TObject*, TShiftState s, int delta, TPoint, bool& handled) {
    deltas.push_back(delta);
    ctrl = s.Contains(TShiftState::ssCtrl);
    handled = true;
  };
  simulate::Wheel(*area, 20, 20, -120, ssCtrl);
  EXPECT_EQ(deltas, (std::vector<int>{-120}));
  EXPECT_TRUE(ctrl);
}

TEST(ScrollBar, PageSizeLimitsThePositionAndChangesAreReported) {
  TForm form(nullptr);
  auto* bar = new TScrollBar(&form);
  bar->SetParent(&form);
  bar->SetKind(sbVertical);
  bar->SetMax(100);
  bar->SetPageSize(10);
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  // The position is clamped to Max minus PageSize plus one, so 100 - 10 + 1 = 91. One change is
  // still reported, even though 500 itself was not taken.
  bar->SetPosition(500);
  EXPECT_EQ(bar->Position(), 91);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bar->Max(), 100);
}

TEST(OwnerDraw, GridCellsAreDrawnByTheHandlerOnTheCanvas) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* grid = new TStringGrid(&form);
  grid->SetParent(&form);
  grid->SetAlign(alClient);
  grid->SetDefaultRowHeight(16);
  grid->SetColCount(3);
  grid->SetRowCount(6);
  std::vector<std::pair<int, int>> drawn;
  unsigned stateOfCurrent = 0;
  // Records every cell the grid asks for and keeps the state of cell (0,2), the current row after
  // SetRow(2). Only cell (1,3) is filled red.
  grid->OnDrawCell = [&](TObject*, int col, int row, TRect r, unsigned state) {
    drawn.push_back({col, row});
    if (row == 2 && col == 0) stateOfCurrent = state;
    if (col == 1 && row == 3) {
      grid->Canvas().Brush().SetColor(clRed);
      grid->Canvas().FillRect(r);
    }
  };
  form.Show();
  grid->SetRow(2);
  // Lets the repaint that follows SetRow run before the grab, so the handler has seen row 2 as
  // current.
  gui::Application->ProcessMessages();
  TGrabbedImage img = GrabImage(*grid);
  TRect cell = grid->CellRect(1, 3);
  EXPECT_TRUE(IsRed(img.Pixel(cell.Left + 5, cell.Top + 5)));
  // The cell beside it in the same row must not be red: the handler's fill stays inside the
  // rectangle it was given.
  EXPECT_FALSE(IsRed(img.Pixel(grid->CellRect(0, 3).Left + 5, cell.Top + 5)));
  EXPECT_TRUE(stateOfCurrent & gdSelected);
  // (2,5) is the last column of the last row, so its presence shows that painting reached the end
  // of the 3 by 6 grid.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(2, 5)), drawn.end());
}

// The closed box shows its current item as the handler draws it (told
// apart by odComboBoxEdit), not just the item's text; without an item, or
// with a style that is not owner-drawn, the toolkit draws the box.
TEST(OwnerDraw, ClosedComboDrawsItsCurrentItemThroughTheHandler) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 100);
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 200, 40);
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItemHeight(34);
  combo->SetItems({"first", "second"});
  std::vector<std::pair<int, unsigned>> drawn;
  combo->OnDrawItem = [&](TObject*, int index, TRect r, unsigned state) {
    drawn.emplace_back(index, state);
    combo->Canvas().Brush().SetColor(clRed);
    combo->Canvas().FillRect(Rect(r.Left + 2, r.Top + 2, r.Left + 20, r.Top + 20));
  };
  form.Show();
  // Grabs a fresh image on each call and counts its red pixels.
  auto redPixels = [&] {
    const TGrabbedImage img = GrabImage(*combo);
    int n = 0;
    for (std::uint32_t p : img.Pixels) n += IsRed(p);
    return n;
  };
  // With no current item there is no closed-box call that paints red, so no red pixels are
  // expected.
  EXPECT_EQ(redPixels(), 0);  // no current item yet
  combo->SetItemIndex(1);
  // Cleared after choosing the item, so the entries checked below come from the paint the grab
  // causes. The handler's square runs from +2 to +20, which gives 18 by 18 pixels.
  drawn.clear();
  EXPECT_GE(redPixels(), 18 * 18);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().first, 1);
  EXPECT_TRUE(drawn.back().second & odComboBoxEdit);
  // In a style that is not owner-drawn, the toolkit paints the box itself, so no red is expected.
  combo->SetStyle(csDropDownList);
  EXPECT_EQ(redPixels(), 0);
}

TEST(OwnerDraw, ComboItemsDrawnByTheHandlerWhenTheListOpens) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItemHeight(34);
  combo->SetListWidth(250);
  combo->SetItems({"pmDefault", "pmSplit", "pmJoin", "pmScale"});
  std::vector<int> items;
  int dropDowns = 0;
  combo->OnDropDown = [&](TObject*) { ++dropDowns; };
  combo->OnDrawItem = [&](TObject*, int index, TRect r, unsigned state) {
    // Skipping the closed box keeps items to list entries only.
    if (state & odComboBoxEdit) return;  // the closed box
    items.push_back(index);
    combo->Canvas().TextOut(r.Left + 70, r.Top + 10, combo->Item(index));
  };
  form.Show();
  combo->SetDroppedDown(true);
  // The open list is painted while messages are handled, so the test pumps them until all four
  // items were drawn or two seconds pass.
  EXPECT_TRUE(gui_test::PumpUntil([&] { return items.size() >= 4; }, 2000));
  EXPECT_EQ(dropDowns, 1);
  combo->SetDroppedDown(false);
}
