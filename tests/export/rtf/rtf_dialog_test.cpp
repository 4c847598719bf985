// The RTF options dialog: its values without a toolkit (filled from the
// filter, applied back), and the window over them, scripted offscreen.
#include <gtest/gtest.h>

#include <functional>

#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportRes.h"
#include "export/markup/vuzExportHTMLDialogModel.h"
#include "export/rtf/vuzExportRTFDialogModel.h"
#include "export/rtf/vuzExportRTF_gui.h"
#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace {

using namespace report;

// The filter's SuppressPageHeadersFooters shows up as continuous, and its non-empty PageNumbers
// selects pgNumbers.
TEST(RtfDialog, ValuesRoundTripAndMapping) {
  TfrxRTFExport f;
  f.ExportPictures = false;
  f.Wysiwyg = false;
  f.PageNumbers = "2-3";
  f.HeaderFooterMode = hfNone;
  f.SuppressPageHeadersFooters = true;
  TfrxRTFDialogValues v = vuzRTFDialogLoad(f);
  EXPECT_EQ(v.pages, pgNumbers);
  EXPECT_EQ(v.pageNumbers, "2-3");
  EXPECT_FALSE(v.pictures);
  EXPECT_FALSE(v.wysiwyg);
  EXPECT_TRUE(v.pageBreaks);
  EXPECT_TRUE(v.continuous);
  EXPECT_EQ(v.headerFooter, hfNone);

  struct Case {
    TfrxPageRange pages;
    TfrxHeaderFooterMode mode;
    bool continuous;
    bool curPage, suppress;
    const char* numbers;
  } cases[] = {
      {pgAll, hfText, false, false, false, ""},
      {pgCurrent, hfNone, true, true, true, ""},
      {pgNumbers, hfPrint, false, false, true, "1,4"},  // hfPrint makes it continuous
  };
  // CurPage is set only for pgCurrent, and PageNumbers is kept only for pgNumbers and emptied
  // otherwise. SuppressPageHeadersFooters follows continuous but is true for hfPrint, as in the
  // third case.
  for (const Case& c : cases) {
    v.pages = c.pages;
    v.pageNumbers = "1,4";
    v.headerFooter = c.mode;
    v.continuous = c.continuous;
    vuzRTFDialogApply(v, f);
    EXPECT_EQ(f.CurPage, c.curPage);
    EXPECT_EQ(f.PageNumbers, c.numbers);
    EXPECT_EQ(f.HeaderFooterMode, c.mode);
    EXPECT_EQ(f.SuppressPageHeadersFooters, c.suppress);
  }
  // Exporting into the temporary folder hides "open after" and turns it off.
  f.ExportToTemp = true;
  f.OpenAfterExport = true;
  v = vuzRTFDialogLoad(f);
  EXPECT_FALSE(v.openAfterVisible);
  v.openAfter = true;
  vuzRTFDialogApply(v, f);
  EXPECT_FALSE(f.OpenAfterExport);

  // The save name is the filter's FileName, empty when unset. Page-number keys accept digits,
  // comma, dash, backspace and tab, but not letters, blanks or dots.
  TfrxRTFExport named;
  EXPECT_EQ(vuzExportSaveName(named), "");
  named.FileName = "x.rtf";
  EXPECT_EQ(vuzExportSaveName(named), "x.rtf");
  for (char k : {'7', ',', '-', '\b', '\t'}) EXPECT_TRUE(vuzPageNumberKey(k));
  for (char k : {'a', ' ', '.'}) EXPECT_FALSE(vuzPageNumberKey(k));
}

// Finds the control of a class with a caption among the form's controls.
template <class T>
T* Find(gui::TControl* parent, const AnsiString& caption = {}) {
  // The search is depth-first: each control is tested before its children, and the first of type T
  // whose caption matches, or any when caption is empty, wins.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    gui::TControl* c = parent->Controls(i);
    if (auto* t = dynamic_cast<T*>(c); t && (caption.empty() || c->Caption() == caption)) return t;
    if (T* inner = Find<T>(c, caption)) return inner;
  }
  return nullptr;
}

TEST(RtfDialogGui, OptionsAndSaveDialogReachTheFilter) {
  gui::Application->Initialize();
  vuzLoadExportResources();
  vuzExportRTFGuiStartup();
  TfrxRTFExport f;
  f.DefaultPath = "/tmp";
  gui::DialogScript script;
  // The handler runs when the window opens modally and edits it as a user would. Item 1 of the
  // mode list gives hfPrint, which also forces SuppressPageHeadersFooters.
  script.OnModal([](gui::TForm& form) {
    EXPECT_EQ(form.Caption(), vuzGet(TfrxTextId::RtfCaption));
    auto* mode = Find<gui::TComboBox>(&form);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->ItemCount(), 3);
    EXPECT_EQ(mode->ItemIndex(), 0);
    EXPECT_TRUE(mode->ReadOnly());
    mode->SetItemIndex(1);
    Find<gui::TCheckBox>(&form, vuzGet(TfrxTextId::RtfPictures))->SetChecked(false);
    Find<gui::TEdit>(&form)->SetText("1-2");
    form.SetModalResult(gui::mrOk);
  });
  // Answers the save dialog that follows the window's OK with this path.
  script.ChooseFile("/tmp/out.rtf");
  EXPECT_EQ(f.ShowModal(), gui::mrOk);
  EXPECT_EQ(f.HeaderFooterMode, hfPrint);
  EXPECT_TRUE(f.SuppressPageHeadersFooters);
  EXPECT_FALSE(f.ExportPictures);
  EXPECT_EQ(f.PageNumbers, "1-2");
  EXPECT_EQ(f.FileName, "/tmp/out.rtf");
  // One save dialog was shown, with the RTF file filter and DefaultPath as its starting folder.
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_TRUE(script.FileDialogs()[0].Save);
  EXPECT_EQ(script.FileDialogs()[0].Filter, vuzGet(TfrxTextId::RtfFilter));
  EXPECT_EQ(script.FileDialogs()[0].InitialDir, "/tmp");

  // Cancel in the window, or in the save dialog: no export.
  script.OnModal([](gui::TForm& form) { form.SetModalResult(gui::mrCancel); });
  EXPECT_EQ(f.ShowModal(), gui::mrCancel);
  script.OnModal([](gui::TForm& form) { form.SetModalResult(gui::mrOk); });
  // Cancelling the save dialog cancels the whole export, although the window itself returned OK.
  script.CancelFileDialog();
  EXPECT_EQ(f.ShowModal(), gui::mrCancel);

  // Into the temporary folder "open after" is hidden, and showing the window
  // turns it off, also when the window is then cancelled.
  f.ExportToTemp = true;
  f.OpenAfterExport = true;
  bool openShown = true;
  script.OnModal([&](gui::TForm& form) {
    auto* open = Find<gui::TCheckBox>(&form, vuzGet(TfrxTextId::RtfOpenAfter));
    ASSERT_NE(open, nullptr);
    openShown = open->Visible();
    // Escape closes the window as cancelled.
    gui::simulate::PressKey(form, gui::VK_ESCAPE);
  });
  EXPECT_EQ(f.ShowModal(), gui::mrCancel);
  EXPECT_FALSE(openShown);
  EXPECT_FALSE(f.OpenAfterExport);
  // The dialog handler and progress hooks are static, so they are cleared for tests that run later
  // in the same process.
  TfrxRTFExport::SetDialogHandler(nullptr);
  vuzRTFProgressHooks() = TfrxRTFProgressHooks{};
}

}  // namespace
