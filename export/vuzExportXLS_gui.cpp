// The spreadsheet export's options dialog over the toolkit-free values of
// vuzExportXLSDialog, then the save dialog.
#include "export/vuzExportXLS_gui.h"

#include <memory>

#include "export/vuzExportDialogs_gui.h"
#include "export/vuzExportPDFDialog.h"
#include "export/vuzExportRes.h"
#include "export/vuzExportXLSDialog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// The spreadsheet export's window with a fixed layout; Show copies TfrxXLSDialogValues into it and
// Read copies them back field by field.
struct XlsDialog {
  std::unique_ptr<gui::TForm> form = std::make_unique<gui::TForm>(nullptr);
  gui::TRadioButton *all, *current, *numbers;
  gui::TEdit* pageNumbers;
  gui::TCheckBox *continuous, *pictures, *merge, *pageBreaks, *fast, *wysiwyg, *asText, *background, *grid;
  gui::TCheckBox* openExcel;

  // Client area 290 by 330. The page range sits at y 4 to 124. The options group at y 128 to 268
  // holds five boxes in the left column (x 8, y 20 to 100) and four in the right (x 144, y 20 to
  // 80). Then openExcel sits at y 274, and OK and Cancel at y 298.
  XlsDialog() {
    vuzLoadExportResources();
    gui::TForm& f = *form;
    f.SetBorderStyle(gui::bsDialog);
    f.SetPosition(gui::poScreenCenter);
    f.SetCaption(vuzGet(8000));
    f.SetClientWidth(290);
    f.SetClientHeight(330);
    const TfrxPageRangeControls range = vuzPlacePageRange(&f, 4, 4, 282, 120);
    all = range.All;
    current = range.Current;
    numbers = range.Numbers;
    pageNumbers = range.PageNumbers;
    auto* quality = vuzPlaceControl<gui::TGroupBox>(&f, 4, 128, 282, 140, vuzGet(8));
    continuous = vuzPlaceControl<gui::TCheckBox>(quality, 8, 20, 130, 17, vuzGet(8950));
    pictures = vuzPlaceControl<gui::TCheckBox>(quality, 8, 40, 130, 17, vuzGet(8002));
    merge = vuzPlaceControl<gui::TCheckBox>(quality, 8, 60, 130, 17, vuzGet(8003));
    pageBreaks = vuzPlaceControl<gui::TCheckBox>(quality, 8, 80, 130, 17, vuzGet(6));
    fast = vuzPlaceControl<gui::TCheckBox>(quality, 8, 100, 130, 17, vuzGet(8004));
    wysiwyg = vuzPlaceControl<gui::TCheckBox>(quality, 144, 20, 130, 17, vuzGet(8005));
    asText = vuzPlaceControl<gui::TCheckBox>(quality, 144, 40, 130, 17, vuzGet(8006));
    background = vuzPlaceControl<gui::TCheckBox>(quality, 144, 60, 130, 17, vuzGet(8007));
    grid = vuzPlaceControl<gui::TCheckBox>(quality, 144, 80, 130, 17, vuzGet(9155));
    // Placed on the form itself, outside the options group.
    openExcel = vuzPlaceControl<gui::TCheckBox>(&f, 8, 274, 270, 17, vuzGet(8008));
    vuzPutOkCancel(f, 130, 298);
  }

  // Any pages value other than pgNumbers or pgCurrent selects all pages; an empty pageNumbers
  // leaves the edit's text as placed.
  void Show(const TfrxXLSDialogValues& v) {
    (v.pages == TfrxXLSDialogValues::pgNumbers   ? numbers
     : v.pages == TfrxXLSDialogValues::pgCurrent ? current
                                                 : all)
        ->SetChecked(true);
    if (!v.pageNumbers.empty()) pageNumbers->SetText(v.pageNumbers);
    continuous->SetChecked(v.continuous);
    pictures->SetChecked(v.pictures);
    merge->SetChecked(v.merge);
    pageBreaks->SetChecked(v.pageBreaks);
    fast->SetChecked(v.fastExport);
    wysiwyg->SetChecked(v.wysiwyg);
    asText->SetChecked(v.asText);
    background->SetChecked(v.background);
    grid->SetChecked(v.gridLines);
    // A hidden openExcel keeps v.openExcel, and Read returns it unchanged.
    openExcel->SetVisible(v.openExcelVisible);
    openExcel->SetChecked(v.openExcel);
  }

  void Read(TfrxXLSDialogValues& v) const {
    // numbers is tested first, then current; with neither checked the range is pgAll.
    v.pages = numbers->Checked()   ? TfrxXLSDialogValues::pgNumbers
              : current->Checked() ? TfrxXLSDialogValues::pgCurrent
                                   : TfrxXLSDialogValues::pgAll;
    v.pageNumbers = pageNumbers->Text();
    v.continuous = continuous->Checked();
    v.pictures = pictures->Checked();
    v.merge = merge->Checked();
    v.pageBreaks = pageBreaks->Checked();
    v.fastExport = fast->Checked();
    v.wysiwyg = wysiwyg->Checked();
    v.asText = asText->Checked();
    v.background = background->Checked();
    v.gridLines = grid->Checked();
    v.openExcel = openExcel->Checked();
  }
};

// Shows the values, reads them back only on OK, applies them, then asks for the file. The default
// name comes from vuzXLSSaveName; the save filter and extension come from resources.
int RunDialog(TfrxXLSExport& filter) {
  XlsDialog dialog;
  TfrxXLSDialogValues values = vuzXLSDialogLoad(filter);
  dialog.Show(values);
  if (dialog.form->ShowModal() != gui::mrOk) return gui::mrCancel;
  dialog.Read(values);
  vuzXLSDialogApply(values, filter);
  // Exports to the temporary folder skip the save dialog and keep filter.FileName.
  if (filter.ExportToTemp) return gui::mrOk;
  gui::TSaveDialog save;
  save.Filter = vuzGet(8009);
  save.DefaultExt = vuzGet(8010);
  save.FileName = vuzXLSSaveName(filter);
  if (!filter.DefaultPath.empty()) save.InitialDir = filter.DefaultPath;
  if (filter.OverwritePrompt) save.Options |= gui::ofOverwritePrompt;
  // Cancel here returns mrCancel after vuzXLSDialogApply has already changed the filter.
  if (!save.Execute()) return gui::mrCancel;
  filter.FileName = save.FileName;
  return gui::mrOk;
}

}  // namespace

// Hooks the spreadsheet export class to RunDialog.
void vuzExportXLSGuiStartup() { TfrxXLSExport::SetDialogHandler(RunDialog); }

}  // namespace report
