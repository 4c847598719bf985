// The HTML and OpenDocument options dialogs: their values both ways, the
// temporary-folder rules, the picture formats, the windows driven through
// scripted answers, and the folder dialog's answer.
#include <gtest/gtest.h>

#include <vector>

#include "export/core/vuzBrowseDialog_gui.h"
#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportRes.h"
#include "export/core/vuzFileUtils.h"
#include "export/markup/vuzExportHTMLDialogModel.h"
#include "export/markup/vuzExportHTML_gui.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"

namespace {

using namespace report;

// Every check box of a window, at any depth.
void CheckBoxes(gui::TControl& c, std::vector<gui::TCheckBox*>& out) {
  // Collects depth-first: a control's own box goes in before any boxes nested inside it, and every
  // child is searched whether or not it is a box.
  for (int i = 0; i < c.ControlCount(); ++i) {
    if (auto* box = dynamic_cast<gui::TCheckBox*>(c.Controls(i))) out.push_back(box);
    CheckBoxes(*c.Controls(i), out);
  }
}

// Each row loads a filter's picture settings into the dialog's format entry and applies that entry
// back unchanged: entry 0 means no pictures, so the last row, BMP with pictures off, returns as
// PNG with pictures off.
TEST(HtmlDialog, PictureFormatsBothWays) {
  struct Case {
    bool pictures;
    TfrxPictureType type;
    int entry;
    TfrxPictureType back;  // what OK without a change gives
  } cases[] = {
      {true, gpPNG, 1, gpJPG},  // the box has no PNG: the stored PNG becomes JPEG
      {true, gpJPG, 1, gpJPG}, {true, gpBMP, 2, gpBMP},
      {true, gpGIF, 3, gpGIF}, {false, gpBMP, 0, gpPNG},  // no pictures
  };
  for (const Case& c : cases) {
    TfrxHTMLExport f;
    f.ExportPictures = c.pictures;
    f.PictureType = c.type;
    const TfrxHTMLDialogValues v = vuzHTMLDialogLoad(f);
    EXPECT_EQ(v.pictureFormat, c.entry) << c.type;
    vuzHTMLDialogApply(v, f);
    EXPECT_EQ(f.PictureType, c.back) << c.type;
    // Pictures stay on exactly when the chosen entry is above 0.
    EXPECT_EQ(f.ExportPictures, c.entry > 0);
  }
}

TEST(HtmlDialog, OptionsPagesAndTemporaryFolder) {
  TfrxHTMLExport f;
  f.Multipage = f.Navigator = f.Background = f.OpenAfterExport = true;
  f.ExportStyles = false;
  f.PageNumbers = "2-3";
  TfrxHTMLDialogValues v = vuzHTMLDialogLoad(f);
  EXPECT_TRUE(v.multipage && v.navigator && v.background && v.openAfter && !v.styles);
  EXPECT_EQ(v.pages, pgNumbers);
  EXPECT_EQ(v.pageNumbers, "2-3");
  EXPECT_TRUE(v.openAfterVisible && v.multipageEnabled);
  // Choosing the current page sets CurPage and empties the stored page numbers, though they were
  // "2-3" before.
  v.pages = pgCurrent;
  v.fixedWidth = false;
  vuzHTMLDialogApply(v, f);
  EXPECT_TRUE(f.CurPage);
  EXPECT_TRUE(f.PageNumbers.empty());
  EXPECT_FALSE(f.FixedWidth);

  // With ExportToTemp on, loading changes the filter itself, not only the dialog values: the
  // checks below read f, which now has its frame and open options cleared and pictures forced into
  // the same folder.
  f.ExportToTemp = true;
  f.ExportPictures = f.PicsInSameFolder = false;
  v = vuzHTMLDialogLoad(f);
  EXPECT_FALSE(v.openAfterVisible || v.multipageEnabled || v.navigatorEnabled || v.backgroundEnabled ||
               v.picsSameEnabled);
  EXPECT_FALSE(f.Multipage || f.Navigator || f.Background || f.OpenAfterExport);
  EXPECT_TRUE(f.ExportPictures && f.PicsInSameFolder && v.picsSame);
}

TEST(OdfDialog, OptionsBothWaysAndCreationTime) {
  TfrxODSExport f;
  f.SingleSheet = true;
  f.Wysiwyg = false;
  f.OpenAfterExport = true;
  TfrxODFDialogValues v = vuzODFDialogLoad(f);
  // continuous mirrors SingleSheet; page breaks and background start ticked.
  EXPECT_TRUE(v.continuous && !v.wysiwyg && v.openAfter && v.pageBreaks && v.background);
  EXPECT_EQ(v.pages, pgAll);
  v.pageBreaks = false;
  v.pages = pgNumbers;
  v.pageNumbers = "1,3";
  vuzODFDialogApply(v, f);
  EXPECT_FALSE(f.ExportPageBreaks);
  EXPECT_EQ(f.PageNumbers, "1,3");
  EXPECT_GT(f.CreationTime, 40000);  // now, not the stored 0
  // As with HTML, exporting to a temporary folder hides the open-after box and clears
  // OpenAfterExport on load.
  f.ExportToTemp = true;
  EXPECT_FALSE(vuzODFDialogLoad(f).openAfterVisible);
  EXPECT_FALSE(f.OpenAfterExport);
}

// With no FileName the save name is the report file's stem plus the filter's extension; a set
// FileName is answered as it is.
TEST(ExportDialogs, SaveNameFromTheReport) {
  TfrxReport r(nullptr);
  r.SetFileName(rtl::Utf8ToAnsi("/data/reports/Отчёт.fr3"));
  TfrxODTExport f;
  f.Report = &r;
  EXPECT_EQ(vuzExportSaveName(f), rtl::Utf8ToAnsi("Отчёт.odt"));
  f.FileName = "x.odt";
  EXPECT_EQ(vuzExportSaveName(f), "x.odt");
}

// The windows, with the user's answers scripted: OK takes the boxes and
// the save dialog's file; Cancel in the save dialog cancels the export.
TEST(ExportDialogs, WindowsTakeTheAnswers) {
  vuzExportHTMLGuiStartup();
  vuzExportODFGuiStartup();
  {
    gui::DialogScript script;
    // Runs when the options form opens modally: it ticks only the box whose caption is the
    // Multipage text, then closes with OK.
    script.OnModal([](gui::TForm& form) {
      std::vector<gui::TCheckBox*> boxes;
      CheckBoxes(form, boxes);
      for (gui::TCheckBox* box : boxes)
        if (box->Caption() == vuzGet(TfrxTextId::HtmlMultipage)) box->SetChecked(true);
      form.SetModalResult(gui::mrOk);
    });
    // Scripts the save dialog's answer, which becomes the filter's FileName.
    script.ChooseFile("/tmp/out.html");
    TfrxHTMLExport f;
    EXPECT_EQ(f.ShowModal(), gui::mrOk);
    EXPECT_TRUE(f.Multipage);
    EXPECT_EQ(f.FileName, "/tmp/out.html");
    // One save dialog was shown, using the HTML file filter.
    ASSERT_EQ(script.FileDialogs().size(), 1u);
    EXPECT_TRUE(script.FileDialogs()[0].Save);
    EXPECT_EQ(script.FileDialogs()[0].Filter, vuzGet(TfrxTextId::HtmlFilter));
  }
  {
    gui::DialogScript script;
    script.OnModal([](gui::TForm& form) { form.SetModalResult(gui::mrOk); });
    // The options are accepted but the save dialog is cancelled, so ShowModal answers mrCancel;
    // the creation time is already stamped, so the options were applied before the file was asked
    // for.
    script.CancelFileDialog();
    TfrxODSExport f;
    EXPECT_EQ(f.ShowModal(), gui::mrCancel);
    EXPECT_GT(f.CreationTime, 40000);
  }
  // Both filters' dialog handlers are set empty once the scripted windows are done.
  TfrxHTMLExport::SetDialogHandler({});
  TfrxODFExport::SetDialogHandler({});
}

TEST(BrowseDialog, AnswersTheChosenOrTheGivenFolderWithADelimiter) {
  // A folder is answered with a trailing delimiter: the chosen one when the flag is true,
  // otherwise the given one; an empty given folder stays empty.
  EXPECT_EQ(BrowseDialogResult("/a", false, ""), "/a/");
  EXPECT_EQ(BrowseDialogResult("/a", true, "/b/c"), "/b/c/");
  EXPECT_EQ(BrowseDialogResult("", false, ""), "");
  gui::DialogScript script;
  script.ChooseFile("/srv/out");
  EXPECT_EQ(BrowseDialog("/home", "Папка"), "/srv/out/");
  // The script holds one answer, so this second dialog is cancelled and the starting folder comes
  // back.
  EXPECT_EQ(BrowseDialog("/home", "Папка"), "/home/");  // unscripted: cancelled
  ASSERT_EQ(script.FileDialogs().size(), 2u);
  // The first dialog asked for a folder, opening at the given one.
  EXPECT_TRUE(script.FileDialogs()[0].Folder);
  EXPECT_EQ(script.FileDialogs()[0].InitialDir, "/home");
}

}  // namespace
