// The HTML and OpenDocument options dialogs over the toolkit-free values of
// vuzExportHTMLDialog: the page range, the options, then the save dialog.
#include "export/markup/vuzExportHTML_gui.h"

#include <algorithm>
#include <memory>

#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportDialogs_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/markup/vuzExportHTMLDialogModel.h"
#include "platform/gui/answering.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// The window with the page-range group and the OK and Cancel buttons that
// every export dialog has; the options group is the caller's.
struct ExportDialog {
  std::unique_ptr<gui::TForm> form;
  TfrxPageRangeControls range{};
  gui::TGroupBox* options;

  ExportDialog(const char* name, const AnsiString& caption, int optionsHeight)
      : form(vuzNewExportDialog(name, caption)) {
    gui::TForm& f = *form;
    // Two columns of check boxes wide enough for the longest caption.
    f.SetClientWidth(330);
    f.SetClientHeight(170 + optionsHeight);
    range = vuzPlacePageRange(&f, 4, 4, 322, 124);
    options = vuzPlaceControl<gui::TGroupBox>(&f, 4, 132, 322, optionsHeight, vuzGet(TfrxTextId::OptionsCaption));
    vuzPutOkCancel(f, 170, 140 + optionsHeight);
  }
  // A check box in one of two columns, or across the group (column -1).
  gui::TCheckBox* Check(int row, int column, TfrxTextId key, bool checked) {
    const int width = column < 0 ? 306 : 150;
    auto* c =
        vuzPlaceControl<gui::TCheckBox>(options, 8 + std::max(column, 0) * 156, 20 + row * 20, width, 17, vuzGet(key));
    c->SetChecked(checked);
    return c;
  }
};

// The save dialog after OK, unless the export goes to the temporary folder.
int Save(TfrxCustomExportFilter& filter) {
  return vuzAskExportFileName(filter, filter.FileFilter, filter.DefaultExt) ? gui::mrOk : gui::mrCancel;
}

int RunHTMLDialog(TfrxHTMLExport& filter) {
  TfrxHTMLDialogValues v = vuzHTMLDialogLoad(filter);
  ExportDialog d("TfrxHTMLExportDialog", vuzGet(TfrxTextId::HtmlCaption), 150);
  d.range.Show(v.pages, v.pageNumbers);
  gui::TCheckBox* styles = d.Check(0, 0, TfrxTextId::HtmlStyles, v.styles);
  gui::TCheckBox* fixed = d.Check(1, 0, TfrxTextId::HtmlFixedWidth, v.fixedWidth);
  gui::TCheckBox* background = d.Check(2, 0, TfrxTextId::HtmlBackground, v.background);
  gui::TCheckBox* navigator = d.Check(0, 1, TfrxTextId::HtmlNavigator, v.navigator);
  gui::TCheckBox* multipage = d.Check(1, 1, TfrxTextId::HtmlMultipage, v.multipage);
  gui::TCheckBox* same = d.Check(2, 1, TfrxTextId::HtmlPicturesInOneFolder, v.picsSame);
  vuzPlaceControl<gui::TLabel>(d.options, 8, 84, 100, 17, vuzGet(TfrxTextId::HtmlPictures));
  auto* format = vuzPlaceControl<gui::TComboBox>(d.options, 110, 82, 100, 21);
  format->SetStyle(gui::csDropDownList);
  format->SetItems({vuzGet(TfrxTextId::ChoiceNone), "JPEG", "BMP", "GIF"});
  format->SetItemIndex(v.pictureFormat);
  gui::TCheckBox* open = d.Check(5, -1, TfrxTextId::HtmlOpenAfter, v.openAfter);
  open->SetVisible(v.openAfterVisible);
  same->SetEnabled(v.picsSameEnabled);
  navigator->SetEnabled(v.navigatorEnabled);
  multipage->SetEnabled(v.multipageEnabled);
  background->SetEnabled(v.backgroundEnabled);
  if (vuzShowOptionsDialog(*d.form, [](TfrxOptionsRefusal&) { return true; }) != gui::mrOk) return gui::mrCancel;
  v.pages = d.range.Selected();
  v.pageNumbers = d.range.PageNumbers->Text();
  v.styles = styles->Checked();
  v.fixedWidth = fixed->Checked();
  v.background = background->Checked();
  v.navigator = navigator->Checked();
  v.multipage = multipage->Checked();
  v.picsSame = same->Checked();
  v.pictureFormat = format->ItemIndex() < 0 ? 0 : format->ItemIndex();
  v.openAfter = open->Checked();
  vuzHTMLDialogApply(v, filter);
  return Save(filter);
}

int RunODFDialog(TfrxODFExport& filter) {
  TfrxODFDialogValues v = vuzODFDialogLoad(filter);
  ExportDialog d("TfrxODFExportDialog", filter.GetDescription(), 110);
  d.range.Show(v.pages, v.pageNumbers);
  gui::TCheckBox* wysiwyg = d.Check(0, 0, TfrxTextId::OdfWysiwyg, v.wysiwyg);
  gui::TCheckBox* continuous = d.Check(1, 0, TfrxTextId::Continuous, v.continuous);
  gui::TCheckBox* breaks = d.Check(2, 0, TfrxTextId::PageBreaks, v.pageBreaks);
  gui::TCheckBox* background = d.Check(0, 1, TfrxTextId::OdfBackground, v.background);
  gui::TCheckBox* open = d.Check(3, -1, TfrxTextId::OpenAfterExport, v.openAfter);
  open->SetVisible(v.openAfterVisible);
  if (vuzShowOptionsDialog(*d.form, [](TfrxOptionsRefusal&) { return true; }) != gui::mrOk) return gui::mrCancel;
  v.pages = d.range.Selected();
  v.pageNumbers = d.range.PageNumbers->Text();
  v.wysiwyg = wysiwyg->Checked();
  v.continuous = continuous->Checked();
  v.pageBreaks = breaks->Checked();
  v.background = background->Checked();
  v.openAfter = open->Checked();
  vuzODFDialogApply(v, filter);
  return Save(filter);
}

}  // namespace

void vuzExportHTMLGuiStartup() {
  TfrxHTMLExport::SetDialogHandler([](TfrxHTMLExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? RunHTMLDialog(filter) : rtl::mrOk;
  });
}
void vuzExportODFGuiStartup() {
  TfrxODFExport::SetDialogHandler([](TfrxODFExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? RunODFDialog(filter) : rtl::mrOk;
  });
}

}  // namespace report
