// The engine's own combo boxes as widgets, driven with the pointer through
// the real event path offscreen and read back from their pixels and state:
// the flat combo box lights up under the pointer, is pressed while its list
// is open and opens a list of its ListWidth; the font box places its sample
// above itself when its list would drop up, opens on the first entry while a
// recent font is chosen, and draws a line on both sides of the recent fonts;
// the combo edit's button focuses the edit part.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/colors.h"
#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/registry.h"
#include "preview/vuzCtrls.h"
#include "preview/vuzCtrls_gui.h"
#include "tests/preview/x_input.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace preview_test {
namespace {

void Pump() {
  for (int i = 0; i < 10; ++i) gui::Application->ProcessMessages();
}

// A TColor as the grab's 0xAARRGGBB pixel, alpha left out.
std::uint32_t Rgb(gfx::TColor c) {
  const std::uint32_t bgr = gfx::ColorToRGB(c);
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

struct ShownForm {
  gui::TForm form{nullptr};
  ShownForm(int left, int top) {
    form.SetBounds(left, top, 300, 120);
    form.Show();
    Pump();
  }
  ~ShownForm() { gui::simulate::MoveMouseAway(); }
};

// The colour of the arrow button's face, away from the arrow.
std::uint32_t ButtonFace(preview::TfrxComboBox& box) {
  return gui::GrabImage(box).Pixel(box.Width() - 4, 3) & 0xFFFFFF;
}

TEST(FlatComboWindow, LightsUpUnderThePointerAndIsPressedWhileItsListIsOpen) {
  ShownForm f(40, 40);
  auto* box = new preview::TfrxComboBox(&f.form);
  box->SetParent(&f.form);
  box->SetBounds(10, 10, 59, 19);
  box->ListWidth = 100;
  box->SetItems({"25%", "50%", "100%", "150%"});
  Pump();
  const std::uint32_t normal = Rgb(gfx::clBtnFace);
  const std::uint32_t hot = Rgb(preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 30));
  const std::uint32_t pressed = Rgb(preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 50));
  ASSERT_NE(normal, hot);
  EXPECT_EQ(ButtonFace(*box), normal);

  // Over the edit part and over the button alike.
  gui::simulate::MoveMouse(*box, 10, 9);
  EXPECT_EQ(box->PaintState(), preview::cpsHot);
  EXPECT_EQ(ButtonFace(*box), hot);
  gui::simulate::MoveMouse(*box, 52, 9);
  EXPECT_EQ(ButtonFace(*box), hot);
  gui::simulate::MoveMouseAway();
  EXPECT_EQ(box->PaintState(), preview::cpsNormal);
  EXPECT_EQ(ButtonFace(*box), normal);

  // A click on the arrow focuses the box and opens the list, ListWidth
  // wide; the button stays pressed until the list closes.
  gui::simulate::Click(*box, 52, 9);
  Pump();
  ASSERT_TRUE(box->List().IsShown());
  EXPECT_TRUE(box->DroppedDown());
  EXPECT_EQ(box->PaintState(), preview::cpsPressed);
  EXPECT_EQ(ButtonFace(*box), pressed);
  EXPECT_EQ(box->List().ShownBounds().Right - box->List().ShownBounds().Left, 100);
  EXPECT_EQ(gui::GrabImage(box->List()).Width, 100);
  box->List().CloseMenu();
  Pump();
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(box->PaintState(), preview::cpsHot);  // the pointer is still there
  gui::simulate::MoveMouseAway();
  EXPECT_EQ(box->PaintState(), preview::cpsHot);  // and it has the focus

  // Without a list width the list is as wide as the box; choosing an item
  // closes it.
  box->ListWidth = 0;
  box->DropDown();
  Pump();
  EXPECT_EQ(box->List().ShownBounds().Right - box->List().ShownBounds().Left, 59);
  box->List().Items()->Items(1)->Click();
  box->List().CloseMenu();
  Pump();
  EXPECT_EQ(box->Caption(), "50%");
  EXPECT_FALSE(box->DroppedDown());
}

// Near the screen's bottom the list opens above the box, ending at its top.
TEST(FlatComboWindow, TheListDropsUpAtTheScreensBottom) {
  const int screenHeight = gui::Screen->Height();
  for (const bool nearBottom : {true, false}) {
    SCOPED_TRACE(nearBottom ? "near the bottom" : "high up");
    ShownForm f(40, nearBottom ? screenHeight - 60 : 40);
    auto* box = new preview::TfrxComboBox(&f.form);
    box->SetParent(&f.form);
    box->SetBounds(10, 10, 59, 19);
    box->SetItems({"25%", "50%", "75%", "100%", "150%", "200%", "Page width", "Whole page"});
    box->DropDown();
    Pump();
    ASSERT_TRUE(box->List().IsShown());
    EXPECT_EQ(box->ListDropsUp(), nearBottom);
    const gfx::TPoint top = box->ClientToScreen({0, 0});
    const gui::TRect list = box->List().ShownBounds();
    if (nearBottom)
      EXPECT_EQ(list.Bottom, top.Y);
    else
      EXPECT_EQ(list.Top, top.Y + box->Height());
    box->List().CloseMenu();
    Pump();
  }
}

// The list is as high as the rule gives: the font's text height a row,
// as many rows as DropDownCount allows, and a one-pixel frame; each row one
// text height. It was the toolkit's menu of 20-pixel rows, 160 pixels for
// the zoom box's eight items.
TEST(FlatComboWindow, TheListIsTextHeightRowsHigh) {
  ShownForm f(40, 40);
  auto* box = new preview::TfrxComboBox(&f.form);
  box->SetParent(&f.form);
  box->SetBounds(10, 10, 59, 19);
  box->ListWidth = 100;
  const int row = preview::vuzGetFontHeight(gfx::TFont());  // the box keeps the default font
  ASSERT_GT(row, 0);
  struct Case {
    int items, dropDownCount, rows;
  } cases[] = {{8, 8, 8}, {3, 8, 3}, {1, 8, 1}, {12, 8, 8}, {5, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.dropDownCount) + " shown");
    std::vector<rtl::AnsiString> items;
    for (int i = 0; i < c.items; ++i) items.push_back(std::to_string((i + 1) * 25) + "%");
    box->SetItems(items);
    box->DropDownCount = c.dropDownCount;
    box->DropDown();
    Pump();
    ASSERT_TRUE(box->List().IsShown());
    const gui::TRect shown = box->List().ShownBounds();
    EXPECT_EQ(shown.Bottom - shown.Top, row * c.rows + 2);
    EXPECT_EQ(shown.Bottom - shown.Top, preview::vuzComboListHeight(c.dropDownCount, c.items, row));
    QMenu* menu = box->List().NativeMenu();
    const QRect first = menu->actionGeometry(menu->actions().at(0));
    EXPECT_EQ(first.height(), row);
    EXPECT_EQ(first.top(), 1);
    box->List().CloseMenu();
    Pump();
  }
}

// The font box near the screen's bottom: its list drops up, so the sample
// goes above the box; higher up it goes below. Either way the list opens on
// the first entry while the font chosen is among the first five, and a line
// closes the recent fonts on both sides of the gap.
TEST(FlatComboWindow, FontBoxSampleListStartAndRecentFontLines) {
  support::ScratchFolder folder("font-box-");
  rtl::SetSettingsFolder(folder.Path() + "/");
  const int screenHeight = gui::Screen->Height();
  ASSERT_GT(screenHeight, 300);
  for (const bool nearBottom : {true, false}) {
    SCOPED_TRACE(nearBottom ? "near the bottom" : "high up");
    ShownForm f(40, nearBottom ? screenHeight - 90 : 40);
    auto* fonts = new preview::TfrxFontComboBox(&f.form);
    fonts->SetParent(&f.form);
    fonts->SetBounds(10, 10, 150, 21);
    fonts->PopulateList();
    ASSERT_GT(fonts->List().Items().size(), 8u);
    // One recent font: the last of the list, now on top.
    fonts->CloseUp(static_cast<int>(fonts->List().Items().size()) - 1);
    ASSERT_EQ(fonts->List().MRUCount(), 0);
    gui::TComboBox& box = fonts->Box();

    box.SetItemIndex(3);
    box.SetDroppedDown(true);
    Pump();
    ASSERT_TRUE(box.DroppedDown());
    EXPECT_EQ(box.ListItemIndex(), 0);
    gui::TForm& sample = fonts->Sample();
    EXPECT_TRUE(sample.Visible());
    const gfx::TPoint top = fonts->ClientToScreen({0, 0});
    EXPECT_EQ(sample.Top(), nearBottom ? top.Y - sample.Height() : top.Y + fonts->Height());

    // The lines: under the recent font and over the first ordinary one.
    const gui::TGrabbedImage list = gui::GrabDroppedList(box);
    ASSERT_GT(list.Width, 0);
    const std::uint32_t shadow = Rgb(gfx::clBtnShadow);
    int lines = 0;
    for (int y = 0; y < list.Height; ++y) {
      int n = 0;
      for (int x = 0; x < list.Width; ++x) n += (list.Pixel(x, y) & 0xFFFFFF) == shadow;
      lines += n > list.Width / 2;
    }
    EXPECT_EQ(lines, 2);
    box.SetDroppedDown(false);
    Pump();
    EXPECT_FALSE(sample.Visible());

    // A font further down keeps its place in the list.
    box.SetItemIndex(7);
    box.SetDroppedDown(true);
    Pump();
    EXPECT_EQ(box.ListItemIndex(), 7);
    box.SetDroppedDown(false);
    Pump();
  }
  rtl::SetSettingsFolder("");
}

TEST(FlatComboWindow, TheComboEditsButtonFocusesTheEditAndRaisesItsEvent) {
  ShownForm f(40, 40);
  auto* other = new gui::TEdit(&f.form);
  other->SetParent(&f.form);
  other->SetBounds(10, 60, 80, 21);
  auto* edit = new preview::TfrxComboEdit(&f.form);
  edit->SetParent(&f.form);
  edit->SetBounds(10, 10, 120, 21);
  Pump();
  other->SetFocus();
  Pump();
  ASSERT_FALSE(edit->Focused());
  int pressed = 0;
  edit->OnButtonClick = [&](gui::TObject*) { ++pressed; };
  gui::simulate::Click(edit->Button(), 5, 5);
  Pump();
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(edit->Edit().Focused());
}

}  // namespace
// ---- on an X server with a window manager, driven by its pointer

class FlatComboOnX : public OnXServer {};

// The box as the server shows it, normal, under the real pointer and with
// its list open: the one-pixel border (button face, then highlight), the
// window-coloured frames inside it, the button's fill and separator at
// width - 15, and the arrow's rows of 5, 3 and 1 pixels at
// (width - 10, (height - 4) / 2 + 1); the list as wide as the box, just
// below it; Esc closes it.
TEST_F(FlatComboOnX, FrameButtonAndArrowOnTheScreen) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  ShownForm f(40, 40);
  auto* box = new preview::TfrxComboBox(&f.form);
  box->SetParent(&f.form);
  box->SetBounds(10, 10, 80, 21);
  box->SetItems({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
  x.Settle(600);
  const int w = box->Width(), h = box->Height();
  auto shot = [&] {
    const QPoint at = box->Handle()->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w, h).toImage();
  };
  struct Look {
    std::uint32_t border, fill, separator;
  };
  auto check = [&](const Look& look, bool windowFrame) {
    const QImage img = shot();
    auto rgb = [&](int px, int py) { return img.pixel(px, py) & 0xFFFFFFu; };
    for (const auto& [px, py] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, 0}, {0, h / 2}})
      EXPECT_EQ(rgb(px, py), look.border) << px << "," << py;
    EXPECT_EQ(rgb(1, 1), Rgb(gfx::clWindow));
    EXPECT_EQ(rgb(2, h / 2), Rgb(gfx::clWindow));
    EXPECT_EQ(rgb(w - 4, 4), look.fill);
    EXPECT_EQ(rgb(w - 2, 4), windowFrame ? Rgb(gfx::clWindow) : look.fill);
    EXPECT_EQ(rgb(w - 15, 3), look.separator);
    const int gx = w - 10, gy = (h - 4) / 2 + 1;
    const std::uint32_t glyph = rgb(gx, gy);
    EXPECT_NE(glyph, look.fill);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NE(rgb(gx + i - 1, gy + i), glyph) << i;
      for (int px = gx + i; px < gx - i + 5; ++px) EXPECT_EQ(rgb(px, gy + i), glyph) << i << " " << px;
      EXPECT_NE(rgb(gx - i + 5, gy + i), glyph) << i;
    }
    EXPECT_NE(rgb(gx + 2, gy + 3), glyph);
  };
  const std::uint32_t highlight = Rgb(gfx::clHighlight);
  {
    SCOPED_TRACE("normal");
    check({Rgb(gfx::clBtnFace), Rgb(gfx::clBtnFace), Rgb(gfx::clWindow)}, true);
  }
  const QPoint edit = box->Handle()->mapToGlobal(QPoint(20, h / 2));
  x.MoveTo(edit);
  x.Settle(200);
  {
    SCOPED_TRACE("under the pointer");
    check({highlight, Rgb(preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 30)), highlight}, false);
  }
  x.Click(box->Handle()->mapToGlobal(QPoint(w - 6, h / 2)));
  x.Settle(300);
  ASSERT_TRUE(box->DroppedDown());
  {
    SCOPED_TRACE("list open");
    check({highlight, Rgb(preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 50)), highlight}, false);
  }
  const gui::TRect list = box->List().ShownBounds();
  EXPECT_EQ(list.Right - list.Left, w);
  EXPECT_EQ(list.Top, box->ClientToScreen({0, 0}).Y + h);
  x.Press(XInput::kEscape);
  x.Settle(200);
  EXPECT_FALSE(box->DroppedDown());

  // Focused, it stays lit with the pointer gone; focus elsewhere puts it
  // back to normal.
  x.MoveTo(box->Handle()->mapToGlobal(QPoint(w / 2, 60)));
  {
    SCOPED_TRACE("focused");
    check({highlight, Rgb(preview::vuzMixColors(gfx::clHighlight, gfx::clWindow, 30)), highlight}, false);
  }
  auto* other = new gui::TEdit(&f.form);
  other->SetParent(&f.form);
  other->SetBounds(10, 60, 80, 21);
  x.Click(other->Handle()->mapToGlobal(QPoint(10, 10)));
  {
    SCOPED_TRACE("focus elsewhere");
    check({Rgb(gfx::clBtnFace), Rgb(gfx::clBtnFace), Rgb(gfx::clWindow)}, true);
  }

  // Disabled: filled with the button face, framed in shadow, the arrow grey.
  box->SetEnabled(false);
  x.Settle(200);
  const QImage img = shot();
  auto rgb = [&](int px, int py) { return img.pixel(px, py) & 0xFFFFFFu; };
  EXPECT_EQ(rgb(0, 0), Rgb(gfx::clBtnShadow));
  EXPECT_EQ(rgb(w - 1, h - 1), Rgb(gfx::clBtnShadow));
  EXPECT_EQ(rgb(w - 4, 4), Rgb(gfx::clBtnFace));
  for (const auto& [px, py] : {std::pair{4, 4}, {w / 2, h / 2}, {w - 20, h - 4}})
    EXPECT_EQ(rgb(px, py), Rgb(gfx::clBtnFace)) << "edit part " << px << "," << py;
  EXPECT_EQ(rgb(w - 10, (h - 4) / 2 + 1), Rgb(gfx::clGrayText));
  EXPECT_EQ(rgb(w - 8, (h - 4) / 2 + 3), Rgb(gfx::clGrayText));
}

}  // namespace preview_test
