// Where a window centred on another goes: centred, then moved inside the
// screen's work area. The geometry alone first (every corner of the screen,
// a window larger than the screen), then real forms placed on the screen.
#include "platform/gui/placement.h"

#include <gtest/gtest.h>

#include "platform/gui/application.h"
#include "platform/gui/forms.h"

using namespace gui;

namespace {

// A 1280 x 1024 screen with a 32-pixel panel along its top.
const TRect kWorkArea = {0, 32, 1280, 1024};

}  // namespace

TEST(CentredFramePos, MainWindowAtEachCornerOfTheScreen) {
  // The main window's frame is 360 x 500; the dialogs are 520 x 300 (wider
  // than the main window) and 520 x 600 (taller as well).
  struct Case {
    const char* where;
    TPoint main;
    int width, height;
    TPoint want;
  } cases[] = {
      {"top left", {0, 32}, 520, 300, {0, 132}},
      {"top right", {920, 32}, 520, 300, {760, 132}},
      {"bottom left", {0, 524}, 520, 300, {0, 624}},
      {"bottom right", {920, 524}, 520, 300, {760, 624}},
      {"top left, tall", {0, 32}, 520, 600, {0, 32}},
      {"top right, tall", {920, 32}, 520, 600, {760, 32}},
      {"bottom left, tall", {0, 524}, 520, 600, {0, 424}},
      {"bottom right, tall", {920, 524}, 520, 600, {760, 424}},
      // Dragged partly off the screen: the dialog still comes up on it.
      {"beyond the top left", {-200, -100}, 520, 300, {0, 32}},
      {"beyond the bottom right", {1100, 900}, 520, 300, {760, 724}},
      // Where it fits, it is centred and not moved at all.
      {"middle", {460, 262}, 520, 300, {380, 362}},
  };
  for (const Case& c : cases) {
    const TRect main = Bounds(c.main.X, c.main.Y, 360, 500);
    const TPoint at = CentredFramePos(main, c.width, c.height, kWorkArea);
    EXPECT_EQ(at, c.want) << c.where;
    EXPECT_GE(at.X, kWorkArea.Left) << c.where;
    EXPECT_GE(at.Y, kWorkArea.Top) << c.where;
    EXPECT_LE(at.X + c.width, kWorkArea.Right) << c.where;
    EXPECT_LE(at.Y + c.height, kWorkArea.Bottom) << c.where;
  }
}

// A window larger than the work area cannot fit: it keeps its top-left
// corner (title bar, system menu) on the screen, wherever it was centred.
TEST(CentredFramePos, WindowLargerThanTheScreenShowsItsTitleBar) {
  for (const TRect& on : {Bounds(0, 32, 360, 500), Bounds(920, 524, 360, 500), kWorkArea})
    EXPECT_EQ(CentredFramePos(on, 1600, 1200, kWorkArea), (TPoint{0, 32}));
  // Larger in one direction only: the other stays centred.
  EXPECT_EQ(CentredFramePos(kWorkArea, 1600, 200, kWorkArea), (TPoint{0, 428}));
}

TEST(CentredFramePos, CentredOnTheWorkAreaOrWithoutOne) {
  EXPECT_EQ(CentredFramePos(kWorkArea, 200, 100, kWorkArea), (TPoint{540, 478}));
  // Without a known work area the window is centred and left there.
  EXPECT_EQ(CentredFramePos(Bounds(0, 0, 360, 500), 520, 300, TRect{}), (TPoint{-80, 100}));
}

// Real forms: the main window (360 pixels wide, as the program's) at each
// corner of the screen, and the dialogs centred on it or on their owner
// come up inside the screen's work area.
TEST(FormPlacement, DialogsCentredOnTheMainWindowStayOnTheScreen) {
  const TRect area = Screen->WorkAreaRect();
  ASSERT_FALSE(area.IsEmpty());
  struct Corner {
    const char* where;
    bool right, bottom;
  } corners[] = {{"top left", false, false},
                 {"top right", true, false},
                 {"bottom left", false, true},
                 {"bottom right", true, true}};
  for (const Corner& corner : corners) {
    for (TPosition position : {poMainFormCenter, poOwnerFormCenter}) {
      TForm main(nullptr);
      main.SetBounds(0, 0, 360, 400);
      main.Show();
      Application->ProcessMessages();
      const int frameWidth = main.Width() + (main.ClientToScreen({0, 0}).X - main.Left()) * 2;
      main.SetBounds(corner.right ? area.Right - frameWidth : area.Left, corner.bottom ? area.Bottom - 420 : area.Top,
                     360, 400);
      Application->ProcessMessages();
      Application->SetMainForm(&main);
      TForm dialog(&main);
      dialog.SetBorderStyle(bsDialog);
      dialog.SetBounds(0, 0, 520, 300);
      dialog.SetPosition(position);
      dialog.Show();
      Application->ProcessMessages();
      const std::string what = std::string(corner.where) + (position == poMainFormCenter ? ", main" : ", owner");
      EXPECT_GE(dialog.Left(), area.Left) << what;
      EXPECT_GE(dialog.Top(), area.Top) << what;
      EXPECT_LE(dialog.Left() + frameWidth - 360 + 520, area.Right) << what;
      EXPECT_LE(dialog.Top() + 300, area.Bottom) << what;
      // Still as close to the main window's middle as the screen allows:
      // against the screen's edge on the side the main window is.
      if (corner.right)
        EXPECT_EQ(dialog.Left() + frameWidth - 360 + 520, area.Right) << what;
      else
        EXPECT_EQ(dialog.Left(), area.Left) << what;
      dialog.Hide();
      Application->SetMainForm(nullptr);
    }
  }
}
