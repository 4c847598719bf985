// The preview window's parts as a user meets them, offscreen, read back from
// the widgets and their pixels: the thumbnail strip scrolls by its own bar
// and the wheel, follows the pages scrolled in the page area and stays put
// when one of its pages is clicked; the right-click menu shows the buttons'
// pictures; the status bar's panels share the width from the start; the zoom
// box shows its hint over its edit part as over its arrow; report objects
// under the mouse show their links and hints, and a link turns the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/gui/application.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzCtrls_gui.h"
#include "preview/vuzPreviewForm_gui.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassMemo.h"
#include "report/vuzDialogControl.h"
#include "report/vuzDialogPage.h"
#include "tests/preview/log_report.h"
#include "tests/preview/preview_window_support.h"

namespace preview_test {
namespace {

using rtl::operator""_cp;

using Started = PreviewWindowStarted;

// The report's modeless preview window, shown.
preview::TfrxPreviewForm* Show(report::TfrxReport& report) {
  report.PreviewOptions()->Modal = false;
  report.PreviewOptions()->Maximized = false;
  if (!report.PrepareReport(true)) return nullptr;
  report.ShowPreparedReport();
  Pump();
  return OpenPreview();
}

gui::TScrollBar* ScrollBarIn(gui::TControl& control) {
  for (int i = 0; i < control.ControlCount(); ++i)
    if (auto* bar = dynamic_cast<gui::TScrollBar*>(control.Controls(i))) return bar;
  return nullptr;
}

TEST(PreviewWindowParts, TheThumbnailStripScrollsFollowsAndStaysWhenClicked) {
  Started started;
  LogReport log(4'000);  // about 65 pages: far more than the strip shows
  preview::TfrxPreviewForm* form = Show(log.Report());
  ASSERT_NE(form, nullptr);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  ASSERT_GT(control.PageCount(), 40);
  preview::vuzPreviewFormShowThumbnails(*form, true);
  Pump();
  gui::TControl& strip = preview::vuzPreviewFormThumbnails(*form);
  const preview::TfrxPreviewWorkspace& thumbs = control.ThumbnailWorkspace();
  ASSERT_GT(thumbs.Vert.Range(), 4 * strip.Height());

  // A scroll bar of the strip's own, at its right edge.
  gui::TScrollBar* bar = ScrollBarIn(strip);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Left() + bar->Width(), strip.Width());
  EXPECT_EQ(bar->Max(), thumbs.Vert.Range());
  EXPECT_EQ(bar->PageSize(), strip.Height());

  // The wheel over the strip moves the strip (20 pixels a notch), not the pages.
  const gui::TGrabbedImage before = gui::GrabImage(strip);
  const int pagesAt = control.MainWorkspace().Vert.Position();
  for (int i = 0; i < 5; ++i) gui::simulate::Wheel(strip, 40, 100, -120);
  Pump();
  EXPECT_EQ(thumbs.Vert.Position(), 100);
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(control.MainWorkspace().Vert.Position(), pagesAt);
  EXPECT_GT(Differing(before, gui::GrabImage(strip)), 100);
  gui::simulate::Wheel(strip, 40, 100, 120);
  EXPECT_EQ(thumbs.Vert.Position(), 80);

  // Its bar moves it too.
  bar->SetPosition(1'500);
  Pump();
  EXPECT_EQ(thumbs.Vert.Position(), 1'500);

  // Scrolling the pages far down brings the current page into the strip.
  const gfx::TRect page30 = control.MainWorkspace().Pages.GetPageBounds(29, 0, false, control.Zoom());
  control.ScrollTo(0, page30.Top);
  Pump();
  ASSERT_EQ(control.PageNo(), 30);
  const gfx::TRect thumb30 = thumbs.Pages.GetPageBounds(29, 0, false, thumbs.Zoom);
  EXPECT_EQ(thumbs.Vert.Position(), std::min(thumb30.Top - 10, thumbs.Vert.Range() - thumbs.Vert.Page()));
  EXPECT_EQ(bar->Position(), thumbs.Vert.Position());

  // A click on the page below the current one in the strip makes it
  // current and leaves the strip where it is.
  const int stripAt = thumbs.Vert.Position();
  const gfx::TRect thumb31 = thumbs.Pages.GetPageBounds(30, 0, false, thumbs.Zoom);
  gui::simulate::Click(strip, (thumb31.Left + thumb31.Right) / 2, (thumb31.Top + thumb31.Bottom) / 2 - stripAt);
  Pump();
  EXPECT_EQ(control.PageNo(), 31);
  EXPECT_EQ(thumbs.Vert.Position(), stripAt);
  preview::vuzPreviewFormWindow(*form).Close();
  Pump();
}

// Colourful pixels (not grey, not white): the pictures of a menu's items.
int Colourful(const gui::TGrabbedImage& image, int fromX, int toX) {
  int n = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = fromX; x < std::min(toX, image.Width); ++x) {
      const std::uint32_t p = image.Pixel(x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
  return n;
}

// The right-click menu: each item made from a button shows the button's
// picture; the status bar's panels 1 and 2 share what panel 0 leaves from
// the first show; the zoom box's hint shows over its edit part too.
TEST(PreviewWindowParts, RightMenuPicturesStatusPanelsAndTheZoomBoxHint) {
  Started started;
  LogReport log(200);
  preview::TfrxPreviewForm* form = Show(log.Report());
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);

  gui::TPopupMenu& menu = preview::vuzPreviewFormRightMenu(*form);
  ASSERT_NE(menu.Images(), nullptr);
  int pictured = 0;
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    const gui::TMenuItem* item = menu.Items()->Items(i);
    if (!item->Visible() || item->IsLine()) continue;
    EXPECT_GE(item->ImageIndex(), 0) << item->Caption();
    ++pictured;
  }
  EXPECT_GE(pictured, 6);
  const gfx::TPoint at = window.ClientToScreen({100, 100});
  menu.Popup(at.X, at.Y);
  Pump();
  ASSERT_TRUE(menu.IsShown());
  const gui::TGrabbedImage shown = gui::GrabImage(menu);
  // The pictures stand at the left, before the captions.
  EXPECT_GT(Colourful(shown, 0, 28), 100);
  menu.CloseMenu();
  Pump();

  // The panels, as first shown.
  auto* status = dynamic_cast<gui::TStatusBar*>(window.Controls(1));
  for (int i = 0; i < window.ControlCount() && !status; ++i)
    status = dynamic_cast<gui::TStatusBar*>(window.Controls(i));
  ASSERT_NE(status, nullptr);
  const int half = static_cast<int>(std::nearbyint((window.ClientWidth() - 200) / 2.0));
  EXPECT_EQ(status->Panels(0).Width, 200);
  EXPECT_EQ(status->Panels(1).Width, half);
  EXPECT_EQ(status->PanelRect(1).Right - status->PanelRect(1).Left, half);
  EXPECT_EQ(status->Panels(2).Width, half);
  window.SetClientWidth(700);  // and after a resize
  Pump();
  EXPECT_EQ(status->Panels(1).Width, 250);

  auto* zoom = dynamic_cast<preview::TfrxComboBox*>(window.FindComponent("ZoomCB"));
  ASSERT_NE(zoom, nullptr);
  const AnsiString hint = report::vuzGet(report::TfrxTextId::PreviewZoomHint);
  EXPECT_EQ(gui::simulate::HintAt(*zoom, zoom->Width() - 5, 9), hint);  // the arrow
  EXPECT_EQ(gui::simulate::HintAt(*zoom, 10, 9), hint);                 // the edit part
  window.Close();
  Pump();
}

// A double click on the pages leaves full screen; a zoom or page entered in
// its box hands the keys back to the pages.
TEST(PreviewWindowParts, DoubleClickLeavesFullScreenAndTheBoxesGiveTheFocusBack) {
  Started started;
  LogReport log(400);
  preview::TfrxPreviewForm* form = Show(log.Report());
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  gui::TControl& pages = preview::vuzPreviewFormPages(*form);
  auto* zoom = dynamic_cast<preview::TfrxComboBox*>(window.FindComponent("ZoomCB"));
  auto* page = dynamic_cast<gui::TControl*>(window.FindComponent("PageE"));
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(page, nullptr);
  zoom->SetCaption("");
  zoom->Edit().SetFocus();
  gui::simulate::TypeText(zoom->Edit(), "50");
  gui::simulate::PressKey(zoom->Edit(), gui::VK_RETURN);
  Pump();
  EXPECT_EQ(preview::vuzPreviewFormControl(*form).Zoom(), 0.5L);
  EXPECT_TRUE(pages.Focused());
  page->SetFocus();
  page->SetCaption("");
  gui::simulate::TypeText(*page, "3");
  gui::simulate::PressKey(*page, gui::VK_RETURN);
  Pump();
  EXPECT_EQ(preview::vuzPreviewFormControl(*form).PageNo(), 3);
  EXPECT_TRUE(pages.Focused());

  gui::simulate::PressKey(pages, gui::VK_F11);
  Pump();
  ASSERT_TRUE(preview::vuzPreviewFormFullScreen(*form));
  gui::simulate::DoubleClick(pages, 200, 200);
  Pump();
  EXPECT_FALSE(preview::vuzPreviewFormFullScreen(*form));
  gui::simulate::DoubleClick(pages, 200, 200);  // not in full screen: stays so
  Pump();
  EXPECT_FALSE(preview::vuzPreviewFormFullScreen(*form));

  window.Close();
  Pump();
}

// The middle of a 100 x 16 memo at left in the page header of page 1 (10 mm
// margins), in the page area's coordinates.
gfx::TPoint InHeaderMemo(preview::TfrxPreview& control, long double left) {
  const preview::TfrxPreviewWorkspace& main = control.MainWorkspace();
  const gfx::TRect page1 = main.Pages.GetPageBounds(0, main.Horz.Page(), false, control.Zoom());
  const long double margin = 10 * report::fr01cm;
  return gfx::TPoint{static_cast<int>(page1.Left - main.Horz.Position() + (margin + left + 50) * control.Zoom()),
                     static_cast<int>(page1.Top - main.Vert.Position() + (margin + 8) * control.Zoom())};
}

// Report objects under the mouse, as the user meets them on page 1: a link
// shows its address in the status bar under the hand-point cursor and a
// click on "@3" turns to page 3; an object's hint shows over the pages (the
// short part; the long one in the status bar) while the mouse rests on it,
// and not over an object without a hint, nor off the pages, where the
// cursor is the pages' own again.
TEST(PreviewWindowParts, ObjectsUnderTheMouseShowTheirLinksAndHints) {
  Started started;
  LogReport log(400);
  auto* header = dynamic_cast<report::TfrxComponent*>(log.Report().FindObject("PageHeader1"));
  ASSERT_NE(header, nullptr);
  auto memo = [&](const char* name, long double left, const char* url, const AnsiString& hint) {
    auto* m = new report::TfrxMemoView(header);
    m->SetName(name);
    m->SetBounds(left, 0, 100, 16);
    m->SetText(rtl::Utf8ToWide(name));
    m->SetURL(url);
    m->SetHint(hint);
    m->SetShowHint(!hint.empty());
  };
  memo("LinkMemo", 320, "@3", "");
  memo("HintMemo", 440, "", "Коротко|Подробная подсказка"_cp);
  memo("PlainMemo", 560, "", "");  // drawn after the hinted one: found first under the mouse
  preview::TfrxPreviewForm* form = Show(log.Report());
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  gui::TControl& pages = preview::vuzPreviewFormPages(*form);
  gui::TStatusBar* status = nullptr;
  for (int i = 0; i < window.ControlCount() && !status; ++i)
    status = dynamic_cast<gui::TStatusBar*>(window.Controls(i));
  ASSERT_NE(status, nullptr);

  auto at = [&](long double left) { return InHeaderMemo(control, left); };
  const gfx::TPoint link = at(320), hinted = at(440), plain = at(560);

  gui::simulate::MoveMouse(pages, link.X, link.Y);
  Pump();
  EXPECT_EQ(status->PanelText(1), "@3");
  EXPECT_EQ(pages.Cursor(), gui::crHandPoint);
  EXPECT_EQ(gui::simulate::HintAt(pages, link.X, link.Y), "");

  gui::simulate::MoveMouse(pages, hinted.X, hinted.Y);
  Pump();
  EXPECT_EQ(gui::simulate::HintAt(pages, hinted.X, hinted.Y), "Коротко"_cp);
  EXPECT_EQ(status->PanelText(2), "Подробная подсказка"_cp);
  EXPECT_EQ(status->PanelText(1), "");
  EXPECT_EQ(pages.Cursor(), report::crHand);

  gui::simulate::MoveMouse(pages, plain.X, plain.Y);
  Pump();
  EXPECT_EQ(gui::simulate::HintAt(pages, plain.X, plain.Y), "");
  EXPECT_EQ(status->PanelText(2), "");

  gui::simulate::MoveMouse(pages, hinted.X, hinted.Y);
  Pump();
  ASSERT_EQ(gui::simulate::HintAt(pages, hinted.X, hinted.Y), "Коротко"_cp);
  gui::simulate::MoveMouse(pages, 3, 3);  // the grey around the pages
  Pump();
  EXPECT_EQ(gui::simulate::HintAt(pages, 3, 3), "");
  // Off a link onto the grey the cursor is the pages' own again.
  gui::simulate::MoveMouse(pages, link.X, link.Y);
  Pump();
  ASSERT_EQ(pages.Cursor(), gui::crHandPoint);
  gui::simulate::MoveMouse(pages, 3, 3);
  Pump();
  EXPECT_EQ(pages.Cursor(), report::crHand);

  gui::simulate::Click(pages, link.X, link.Y);
  Pump();
  EXPECT_EQ(control.PageNo(), 3);
  EXPECT_EQ(preview::vuzPreviewFormPageText(*form), "3");
  window.Close();
  Pump();
}

// A dialog control's long hint shows in the preview's status bar while the
// mouse is over the control; moving on over the dialog's own window clears
// it again, and leaves the status text as it was.
TEST(PreviewWindowParts, ADialogPageClearsTheHintItsControlShowed) {
  Started started;
  LogReport log(20);
  preview::TfrxPreviewForm* form = Show(log.Report());
  ASSERT_NE(form, nullptr);
  gui::TForm& window = preview::vuzPreviewFormWindow(*form);
  gui::TStatusBar* status = nullptr;
  for (int i = 0; i < window.ControlCount() && !status; ++i)
    status = dynamic_cast<gui::TStatusBar*>(window.Controls(i));
  ASSERT_NE(status, nullptr);
  const AnsiString pageStatus = preview::vuzPreviewFormStatus(*form);
  auto* page = new report::TfrxDialogPage(&log.Report());
  page->SetParent(&log.Report());
  auto* control = new report::TfrxDialogControl(page);
  control->SetParent(page);
  control->SetHint("Коротко|Подробная подсказка"_cp);
  control->SetShowHint(true);

  control->DoOnMouseMove(0, 5, 5);
  Pump();
  EXPECT_EQ(status->PanelText(2), "Подробная подсказка"_cp);
  page->DoOnMouseMove();
  Pump();
  EXPECT_EQ(status->PanelText(2), "");
  EXPECT_EQ(preview::vuzPreviewFormStatus(*form), pageStatus);
  delete page;
}

// A click on a report object reaches the report's click event with the
// modifier keys the user held.
TEST(PreviewWindowParts, AClickOnAnObjectHandsOnTheModifierKeys) {
  Started started;
  LogReport log(40);
  auto* header = dynamic_cast<report::TfrxComponent*>(log.Report().FindObject("PageHeader1"));
  ASSERT_NE(header, nullptr);
  auto* m = new report::TfrxMemoView(header);
  m->SetName("ClickMemo");
  m->SetBounds(320, 0, 100, 16);
  std::vector<std::pair<AnsiString, unsigned>> clicks;
  log.Report().OnClickObject = [&](report::TfrxComponent* view, int, unsigned shift, bool&) {
    clicks.emplace_back(view->Name(), shift);
  };
  preview::TfrxPreviewForm* form = Show(log.Report());
  ASSERT_NE(form, nullptr);
  preview::TfrxPreview& control = preview::vuzPreviewFormControl(*form);
  gui::TControl& pages = preview::vuzPreviewFormPages(*form);
  const gfx::TPoint memo = InHeaderMemo(control, 320);
  gui::simulate::Click(pages, memo.X, memo.Y, gui::mbLeft, gui::ssCtrl | gui::ssShift);
  Pump();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, "ClickMemo");
  const gui::TShiftState shift(clicks[0].second);
  EXPECT_TRUE(shift.Contains(gui::TShiftState::ssCtrl));
  EXPECT_TRUE(shift.Contains(gui::TShiftState::ssShift));
  preview::vuzPreviewFormWindow(*form).Close();
  Pump();
}

}  // namespace
}  // namespace preview_test
