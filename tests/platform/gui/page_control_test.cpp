// The page control and its sheets: only the active page shows, whichever way
// it was chosen, and sheets and their control can be destroyed in either
// order (the sanitizer build catches a sheet that reaches a control already
// half gone).
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/comctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"

using namespace gui;

namespace {

struct ThreePages {
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TPageControl* pages = nullptr;
  std::vector<TTabSheet*> sheets;

  // Sheets owned by sheetOwner (the page control or the form); sheetsFirst
  // makes them before the control, so the form's last-first destruction
  // ends the control before them.
  enum Owner { byControl, byForm };
  explicit ThreePages(Owner sheetOwner = byForm, bool sheetsFirst = false) {
    form->SetBounds(0, 0, 300, 200);
    if (sheetsFirst)
      for (int i = 0; i < 3; ++i) sheets.push_back(new TTabSheet(form.get()));
    pages = new TPageControl(form.get());
    pages->SetParent(form.get());
    pages->SetBounds(4, 4, 280, 180);
    if (!sheetsFirst)
      for (int i = 0; i < 3; ++i)
        sheets.push_back(new TTabSheet(sheetOwner == byControl ? static_cast<TComponent*>(pages) : form.get()));
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      sheets[i]->SetPageControl(pages);
      sheets[i]->SetCaption("Page " + std::to_string(i + 1));
      auto* label = new TLabel(form.get());
      label->SetParent(sheets[i]);
      label->SetBounds(8, 8, 100, 17);
      label->SetCaption("Text " + std::to_string(i + 1));
    }
    form->Show();
  }

  std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (TTabSheet* s : sheets) shown.push_back(s->Handle()->isVisible());
    return shown;
  }
};

}  // namespace

TEST(PageControl, OnlyTheActivePageShows) {
  ThreePages t;
  EXPECT_EQ(t.pages->ActivePageIndex(), 0);
  EXPECT_EQ(t.Shown(), (std::vector<bool>{true, false, false}));
  t.pages->SetActivePage(t.sheets[2]);
  EXPECT_EQ(t.Shown(), (std::vector<bool>{false, false, true}));
  t.pages->SetActivePageIndex(1);
  EXPECT_EQ(t.Shown(), (std::vector<bool>{false, true, false}));
  // A sheet's own Visible does not pull it over the active one.
  t.sheets[0]->SetVisible(true);
  EXPECT_EQ(t.Shown(), (std::vector<bool>{false, true, false}));
  // A page added later stays behind the active one.
  auto* fourth = new TTabSheet(t.form.get());
  fourth->SetParent(t.pages);
  EXPECT_FALSE(fourth->Handle()->isVisible());
  EXPECT_EQ(t.pages->ActivePageIndex(), 1);
  // Taking the active page out shows another one, never two.
  delete t.sheets[1];
  t.sheets.erase(t.sheets.begin() + 1);
  int shown = fourth->Handle()->isVisible();
  for (bool s : t.Shown()) shown += s;
  EXPECT_EQ(shown, 1);
}

// Each order in which a window can end a page control and its sheets; run
// under the sanitizers, a sheet touching its destroyed control fails here.
TEST(PageControl, SheetsAndTheirControlEndInEitherOrder) {
  {
    SCOPED_TRACE("the control owns its sheets and is deleted");
    ThreePages t(ThreePages::byControl);
    delete t.pages;
    EXPECT_EQ(t.form->ControlCount(), 0);
  }
  {
    SCOPED_TRACE("the control goes first, its sheets afterwards");
    ThreePages t(ThreePages::byForm);
    delete t.pages;
    for (TTabSheet* s : t.sheets) {
      EXPECT_EQ(s->PageControl(), nullptr);
      EXPECT_EQ(s->PageIndex(), -1);
    }
    for (TTabSheet* s : t.sheets) delete s;
  }
  {
    SCOPED_TRACE("a sheet goes before its control");
    ThreePages t(ThreePages::byForm);
    delete t.sheets[0];
    EXPECT_EQ(t.pages->PageCount(), 2);
    EXPECT_EQ(t.pages->Pages(0), t.sheets[1]);
    delete t.pages;
  }
  {
    SCOPED_TRACE("the form ends the control before sheets made earlier");
    ThreePages t(ThreePages::byForm, /*sheetsFirst=*/true);
    t.form.reset();
  }
  {
    SCOPED_TRACE("the form ends sheets owned by the control");
    ThreePages t(ThreePages::byControl);
    t.form.reset();
  }
}

// A sheet moved out of its control into a panel leaves the control's tabs.
TEST(PageControl, ASheetMovedElsewhereLeavesItsControl) {
  ThreePages t;
  auto* panel = new TPanel(t.form.get());
  panel->SetParent(t.form.get());
  t.sheets[2]->SetParent(panel);
  EXPECT_EQ(t.sheets[2]->PageControl(), nullptr);
  EXPECT_EQ(t.sheets[2]->Parent(), panel);
  EXPECT_EQ(t.pages->PageCount(), 2);
  t.sheets[1]->SetParent(nullptr);
  EXPECT_EQ(t.pages->PageCount(), 1);
  delete t.sheets[1];
}
