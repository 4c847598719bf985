// The HTML and OpenDocument options dialogs over the toolkit-free values of
// vuzExportHTMLDialog: the page range, the options, then the save dialog.
#include "export/vuzExportHTML_gui.h"

#include <algorithm>
#include <memory>

#include "export/vuzExportDialogs.h"
#include "export/vuzExportDialogs_gui.h"
#include "export/vuzExportHTMLDialog.h"
#include "export/vuzExportPDFDialog.h"
#include "export/vuzExportRes.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// The window with the page-range group and the OK and Cancel buttons that
// every export dialog has; the options group is the caller's.
struct ExportDialog {
  // The window is owned here and goes with the struct; the control pointers below point at
  // controls placed on it and are used only while it lives.
  std::unique_ptr<gui::TForm> form = std::make_unique<gui::TForm>(nullptr);
  // Filled in the constructor from the page-range group; ShowPages sets exactly one of these three
  // and Pages reads them back.
  gui::TRadioButton *all, *current, *numbers;
  gui::TEdit* pageNumbers;
  gui::TGroupBox* options;

  // Layout in client pixels: page range at y 4 to 128, the options group at y 132 with the
  // caller's height, OK and Cancel below it. With the HTML dialog's 150 the client height is 320
  // and the buttons sit at y 290; with the OpenDocument dialog's 110 the height is 280 and the
  // buttons sit at y 250.
  ExportDialog(const AnsiString& caption, int optionsHeight) {
    // Runs before the first vuzGet, which supplies every caption here and in Check.
    vuzLoadExportResources();
    gui::TForm& f = *form;
    f.SetBorderStyle(gui::bsDialog);
    f.SetPosition(gui::poScreenCenter);
    f.SetCaption(caption);
    // Two columns of check boxes wide enough for the longest caption.
    f.SetClientWidth(330);
    f.SetClientHeight(170 + optionsHeight);
    const TfrxPageRangeControls range = vuzPlacePageRange(&f, 4, 4, 322, 124);
    all = range.All;
    current = range.Current;
    numbers = range.Numbers;
    pageNumbers = range.PageNumbers;
    // Check places its boxes inside this group, so their coordinates are relative to it.
    options = vuzPlaceControl<gui::TGroupBox>(&f, 4, 132, 322, optionsHeight, vuzGet(8));
    vuzPutOkCancel(f, 170, 140 + optionsHeight);
  }
  // A check box in one of two columns, or across the group (column -1).
  gui::TCheckBox* Check(int row, int column, int key, bool checked) {
    // Columns 0 and 1 start at x 8 and x 164 and are 150 wide. Column -1, like any negative
    // column, starts at x 8 and is 306 wide. Rows are 20 apart from y 20, so row 5 lands at y 120,
    // inside the HTML dialog's 150-high group. key is the vuzGet key of the caption.
    const int width = column < 0 ? 306 : 150;
    auto* c =
        vuzPlaceControl<gui::TCheckBox>(options, 8 + std::max(column, 0) * 156, 20 + row * 20, width, 17, vuzGet(key));
    c->SetChecked(checked);
    return c;
  }
  // dpNumbers and dpCurrent select their own buttons, and any other value selects all pages. An
  // empty text leaves the edit's text as vuzPlacePageRange left it.
  void ShowPages(TfrxDialogPages pages, const AnsiString& text) {
    (pages == dpNumbers ? numbers : pages == dpCurrent ? current : all)->SetChecked(true);
    if (!text.empty()) pageNumbers->SetText(text);
  }
  // Tested in this order, so numbers wins over current; with neither checked the answer is dpAll.
  TfrxDialogPages Pages() const { return numbers->Checked() ? dpNumbers : current->Checked() ? dpCurrent : dpAll; }
};

// The save dialog after OK, unless the export goes to the temporary folder.
int Save(TfrxCustomExportFilter& filter) {
  // With ExportToTemp set, no file is asked for and filter.FileName stays as it is.
  if (filter.ExportToTemp) return gui::mrOk;
  gui::TSaveDialog save;
  save.Filter = filter.FileFilter;
  save.DefaultExt = filter.DefaultExt;
  save.FileName = vuzExportSaveName(filter);
  if (!filter.DefaultPath.empty()) save.InitialDir = filter.DefaultPath;
  if (filter.OverwritePrompt) save.Options |= gui::ofOverwritePrompt;
  // The caller has already applied the options to the filter, so a cancelled save dialog returns
  // mrCancel with those options kept; filter.FileName is written only on OK.
  if (!save.Execute()) return gui::mrCancel;
  filter.FileName = save.FileName;
  return gui::mrOk;
}

// Values are read from the filter, shown, read back after OK and applied, and then Save asks for
// the file. Cancelling the options window returns before vuzHTMLDialogApply, so nothing is
// applied.
int RunHTMLDialog(TfrxHTMLExport& filter) {
  TfrxHTMLDialogValues v = vuzHTMLDialogLoad(filter);
  ExportDialog d(vuzGet(8200), 150);
  d.ShowPages(v.pages, v.pageNumbers);
  // Rows 0 to 2 of both columns hold the six boxes; the picture-format label and combo sit at y 82
  // to 84, between rows 3 and 4.
  gui::TCheckBox* styles = d.Check(0, 0, 8202, v.styles);
  gui::TCheckBox* fixed = d.Check(1, 0, 8205, v.fixedWidth);
  gui::TCheckBox* background = d.Check(2, 0, 8209, v.background);
  gui::TCheckBox* navigator = d.Check(0, 1, 8206, v.navigator);
  gui::TCheckBox* multipage = d.Check(1, 1, 8207, v.multipage);
  gui::TCheckBox* same = d.Check(2, 1, 8204, v.picsSame);
  vuzPlaceControl<gui::TLabel>(d.options, 8, 84, 100, 17, vuzGet(8203));
  auto* format = vuzPlaceControl<gui::TComboBox>(d.options, 110, 82, 100, 21);
  format->SetStyle(gui::csDropDownList);
  // The item order fixes the index kept in v.pictureFormat: 0 is the resource caption, then 1
  // JPEG, 2 BMP, 3 GIF.
  format->SetItems({vuzGet(8313), "JPEG", "BMP", "GIF"});
  format->SetItemIndex(v.pictureFormat);
  gui::TCheckBox* open = d.Check(5, -1, 8201, v.openAfter);
  // A hidden box is still read back after OK, so it returns the loaded v.openAfter.
  open->SetVisible(v.openAfterVisible);
  // Disabled boxes are read back too, so they return their loaded state.
  same->SetEnabled(v.picsSameEnabled);
  navigator->SetEnabled(v.navigatorEnabled);
  multipage->SetEnabled(v.multipageEnabled);
  background->SetEnabled(v.backgroundEnabled);
  if (d.form->ShowModal() != gui::mrOk) return gui::mrCancel;
  v.pages = d.Pages();
  v.pageNumbers = d.pageNumbers->Text();
  v.styles = styles->Checked();
  v.fixedWidth = fixed->Checked();
  v.background = background->Checked();
  v.navigator = navigator->Checked();
  v.multipage = multipage->Checked();
  v.picsSame = same->Checked();
  // No selection (-1) is stored as 0, the first item.
  v.pictureFormat = format->ItemIndex() < 0 ? 0 : format->ItemIndex();
  v.openAfter = open->Checked();
  vuzHTMLDialogApply(v, filter);
  return Save(filter);
}

// Follows the same order as the HTML dialog with a 110-high group; the caption comes from the
// filter's GetDescription, not from a resource.
int RunODFDialog(TfrxODFExport& filter) {
  TfrxODFDialogValues v = vuzODFDialogLoad(filter);
  ExportDialog d(filter.GetDescription(), 110);
  d.ShowPages(v.pages, v.pageNumbers);
  gui::TCheckBox* wysiwyg = d.Check(0, 0, 8102, v.wysiwyg);
  gui::TCheckBox* continuous = d.Check(1, 0, 8950, v.continuous);
  gui::TCheckBox* breaks = d.Check(2, 0, 6, v.pageBreaks);
  gui::TCheckBox* background = d.Check(0, 1, 8103, v.background);
  // Spans the group at row 3, y 80, below the three left-column rows.
  gui::TCheckBox* open = d.Check(3, -1, 8706, v.openAfter);
  open->SetVisible(v.openAfterVisible);
  if (d.form->ShowModal() != gui::mrOk) return gui::mrCancel;
  v.pages = d.Pages();
  v.pageNumbers = d.pageNumbers->Text();
  v.wysiwyg = wysiwyg->Checked();
  v.continuous = continuous->Checked();
  v.pageBreaks = breaks->Checked();
  v.background = background->Checked();
  v.openAfter = open->Checked();
  vuzODFDialogApply(v, filter);
  return Save(filter);
}

}  // namespace

// Each startup function hooks one export filter class to its dialog function in this file.
void vuzExportHTMLGuiStartup() { TfrxHTMLExport::SetDialogHandler(RunHTMLDialog); }
void vuzExportODFGuiStartup() { TfrxODFExport::SetDialogHandler(RunODFDialog); }

}  // namespace report
