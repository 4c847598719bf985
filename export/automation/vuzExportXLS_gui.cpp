// The spreadsheet export's options dialog over the toolkit-free values of
// vuzExportXLSDialog, then the save dialog.
#include "export/automation/vuzExportXLS_gui.h"

#include <memory>

#include "export/automation/vuzExportXLSDialogModel.h"
#include "export/core/vuzExportDialogs_gui.h"
#include "export/core/vuzExportRes.h"
#include "platform/gui/answering.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// Builds the options form once. Show copies a TfrxXLSDialogValues into the controls, and Read
// copies the controls back into the same fields.
struct XlsDialog {
  // The form belongs to the dialog and is destroyed with it; the control pointers below are placed
  // on this form.
  std::unique_ptr<gui::TForm> form = vuzNewExportDialog("TfrxXLSExportDialog", TfrxTextId::XlsCaption);
  TfrxPageRangeControls range{};
  gui::TCheckBox *continuous, *pictures, *merge, *pageBreaks, *fast, *wysiwyg, *asText, *background, *grid;
  gui::TCheckBox* openExcel;

  XlsDialog() {
    gui::TForm& f = *form;
    f.SetClientWidth(290);
    f.SetClientHeight(330);
    // The page range sits at the top, the options group below it, and the open-after box and
    // OK/Cancel at the bottom of the 290 x 330 client area.
    range = vuzPlacePageRange(&f, 4, 4, 282, 120);
    auto* quality =
        vuzPutControl<gui::TGroupBox>(&f, "GroupQuality", 4, 128, 282, 140, vuzGet(TfrxTextId::OptionsCaption));
    // The first five boxes form the left column at x 8, and the others the right column at x 144.
    continuous = vuzPutControl<gui::TCheckBox>(quality, "ContinuousCB", 8, 20, 130, 17, vuzGet(TfrxTextId::Continuous));
    pictures = vuzPutControl<gui::TCheckBox>(quality, "PicturesCB", 8, 40, 130, 17, vuzGet(TfrxTextId::XlsPictures));
    merge = vuzPutControl<gui::TCheckBox>(quality, "MergeCB", 8, 60, 130, 17, vuzGet(TfrxTextId::XlsMergeCells));
    pageBreaks = vuzPutControl<gui::TCheckBox>(quality, "PageBreaksCB", 8, 80, 130, 17, vuzGet(TfrxTextId::PageBreaks));
    fast = vuzPutControl<gui::TCheckBox>(quality, "FastExpCB", 8, 100, 130, 17, vuzGet(TfrxTextId::XlsFastExport));
    wysiwyg = vuzPutControl<gui::TCheckBox>(quality, "WCB", 144, 20, 130, 17, vuzGet(TfrxTextId::XlsWysiwyg));
    asText = vuzPutControl<gui::TCheckBox>(quality, "AsTextCB", 144, 40, 130, 17, vuzGet(TfrxTextId::XlsAsText));
    background =
        vuzPutControl<gui::TCheckBox>(quality, "BackgrCB", 144, 60, 130, 17, vuzGet(TfrxTextId::XlsBackground));
    grid = vuzPutControl<gui::TCheckBox>(quality, "cbGrid", 144, 80, 130, 17, vuzGet(TfrxTextId::GridLines));
    openExcel = vuzPutControl<gui::TCheckBox>(&f, "OpenExcelCB", 8, 274, 270, 17, vuzGet(TfrxTextId::XlsOpenAfter));
    vuzPutOkCancel(f, 130, 298);
  }

  void Show(const TfrxXLSDialogValues& v) {
    range.Show(v.pages, v.pageNumbers);
    continuous->SetChecked(v.continuous);
    pictures->SetChecked(v.pictures);
    merge->SetChecked(v.merge);
    pageBreaks->SetChecked(v.pageBreaks);
    fast->SetChecked(v.fastExport);
    wysiwyg->SetChecked(v.wysiwyg);
    asText->SetChecked(v.asText);
    background->SetChecked(v.background);
    grid->SetChecked(v.gridLines);
    // The box is hidden or shown from the values, but its checked state is still set, and Read
    // reads it either way.
    openExcel->SetVisible(v.openExcelVisible);
    openExcel->SetChecked(v.openExcel);
  }

  void Read(TfrxXLSDialogValues& v) const {
    v.pages = range.Selected();
    // The page numbers are taken as typed; this code does not check them.
    v.pageNumbers = range.PageNumbers->Text();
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

// Returns mrOk only when the options dialog ends with OK and a file name is chosen. A cancel in
// the options dialog leaves the filter unchanged.
int RunDialog(TfrxXLSExport& filter) {
  XlsDialog dialog;
  TfrxXLSDialogValues values = vuzXLSDialogLoad(filter);
  dialog.Show(values);
  // The refusal callback accepts everything, so no input keeps the dialog open.
  if (vuzShowOptionsDialog(*dialog.form, [](TfrxOptionsRefusal&) { return true; }) != gui::mrOk) return gui::mrCancel;
  dialog.Read(values);
  // The values reach the filter before the save dialog, so a cancel there keeps the changed
  // options.
  vuzXLSDialogApply(values, filter);
  return vuzAskExportFileName(filter, vuzGet(TfrxTextId::XlsFilter), vuzGet(TfrxTextId::XlsExtension)) ? gui::mrOk
                                                                                                       : gui::mrCancel;
}

}  // namespace

void vuzExportXLSGuiStartup() {
  // The handler is set on the class, so it serves every export made after start-up.
  TfrxXLSExport::SetDialogHandler([](TfrxXLSExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? RunDialog(filter) : rtl::mrOk;
  });
}

}  // namespace report
