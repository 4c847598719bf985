// The RTF options dialog (page range, options, header and footer mode) over
// the toolkit-free values of vuzExportRTFDialog, and the writing step's
// progress window.
#include "export/rtf/vuzExportRTF_gui.h"

#include <memory>

#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportDialogs_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/rtf/vuzExportRTFDialogModel.h"
#include "platform/gui/answering.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzProgress.h"

namespace report {

namespace {

// Constructed in member order: the form comes first, so the constructor body can place every
// control on it; Show copies a values record into the controls and Read copies them back.
struct RtfDialog {
  std::unique_ptr<gui::TForm> form = vuzNewExportDialog("TfrxRTFExportDialog", TfrxTextId::RtfCaption);
  TfrxPageRangeControls range{};
  gui::TCheckBox *continuous, *pictures, *pageBreaks, *wysiwyg, *openAfter;
  gui::TComboBox* headerFooter;

  RtfDialog() {
    gui::TForm& f = *form;
    f.SetClientWidth(290);
    f.SetClientHeight(330);
    // The page-range box fills the top of the form, and the option checkboxes sit inside the
    // "GroupQuality" box below it.
    range = vuzPlacePageRange(&f, 4, 4, 282, 120);
    auto* quality =
        vuzPutControl<gui::TGroupBox>(&f, "GroupQuality", 4, 128, 282, 130, vuzGet(TfrxTextId::OptionsCaption));
    continuous = vuzPutControl<gui::TCheckBox>(quality, "ContinuousCB", 8, 20, 130, 17, vuzGet(TfrxTextId::Continuous));
    pictures = vuzPutControl<gui::TCheckBox>(quality, "PicturesCB", 8, 40, 130, 17, vuzGet(TfrxTextId::RtfPictures));
    pageBreaks = vuzPutControl<gui::TCheckBox>(quality, "PageBreaksCB", 8, 60, 130, 17, vuzGet(TfrxTextId::PageBreaks));
    wysiwyg = vuzPutControl<gui::TCheckBox>(quality, "WCB", 144, 20, 130, 17, vuzGet(TfrxTextId::RtfWysiwyg));
    vuzPutControl<gui::TLabel>(quality, "HeadFootL", 8, 86, 110, 17, vuzGet(TfrxTextId::RtfHeadersFooters));
    headerFooter = vuzPutControl<gui::TComboBox>(quality, "PColontitulCB", 120, 84, 154, 21);
    // The item order must follow TfrxHeaderFooterMode (hfText 0, hfPrint 1, hfNone 2), because
    // Show uses the mode as the item index and Read casts the index back to the mode.
    headerFooter->SetItems({vuzGet(TfrxTextId::RtfHeadersAsText), vuzGet(TfrxTextId::RtfHeadersAsHeaders),
                            vuzGet(TfrxTextId::RtfHeadersNone)});
    headerFooter->SetReadOnly(true);
    openAfter = vuzPutControl<gui::TCheckBox>(&f, "OpenCB", 8, 266, 270, 17, vuzGet(TfrxTextId::RtfOpenAfter));
    vuzPutOkCancel(f, 130, 298);
  }

  void Show(const TfrxRTFDialogValues& v) {
    range.Show(v.pages, v.pageNumbers);
    continuous->SetChecked(v.continuous);
    pictures->SetChecked(v.pictures);
    pageBreaks->SetChecked(v.pageBreaks);
    wysiwyg->SetChecked(v.wysiwyg);
    // A hidden checkbox is still read back by Read, so the stored openAfter value keeps whatever
    // Show set.
    openAfter->SetVisible(v.openAfterVisible);
    openAfter->SetChecked(v.openAfter);
    headerFooter->SetItemIndex(static_cast<int>(v.headerFooter));
  }

  void Read(TfrxRTFDialogValues& v) const {
    v.pages = range.Selected();
    v.pageNumbers = range.PageNumbers->Text();
    v.continuous = continuous->Checked();
    v.pictures = pictures->Checked();
    v.pageBreaks = pageBreaks->Checked();
    v.wysiwyg = wysiwyg->Checked();
    v.openAfter = openAfter->Checked();
    const int mode = headerFooter->ItemIndex();
    // An index outside 0..2, such as -1 when no item is selected, falls back to hfText.
    v.headerFooter = mode >= hfText && mode <= hfNone ? static_cast<TfrxHeaderFooterMode>(mode) : hfText;
  }
};

// The values reach the filter only after OK, and before the file name is asked for. If the file
// dialog is then cancelled, the result is mrCancel, but the filter already holds the new settings.
int RunDialog(TfrxRTFExport& filter) {
  RtfDialog dialog;
  TfrxRTFDialogValues values = vuzRTFDialogLoad(filter);
  dialog.Show(values);
  if (vuzShowOptionsDialog(*dialog.form, [](TfrxOptionsRefusal&) { return true; }) != gui::mrOk) return gui::mrCancel;
  dialog.Read(values);
  vuzRTFDialogApply(values, filter);
  return vuzAskExportFileName(filter, vuzGet(TfrxTextId::RtfFilter), vuzGet(TfrxTextId::RtfExtension)) ? gui::mrOk
                                                                                                       : gui::mrCancel;
}

// A function-local static shared by the Start, Tick and Stop hooks. Start replaces any window that
// is still open.
std::unique_ptr<TfrxProgress>& ProgressWindow() {
  static std::unique_ptr<TfrxProgress> window;
  return window;
}

}  // namespace

void vuzExportRTFGuiStartup() {
  TfrxRTFExport::SetDialogHandler([](TfrxRTFExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? RunDialog(filter) : rtl::mrOk;
  });
  TfrxRTFProgressHooks& hooks = vuzRTFProgressHooks();
  hooks.Start = [](int maximum, const AnsiString& message) {
    ProgressWindow() = std::make_unique<TfrxProgress>();
    ProgressWindow()->Execute(maximum, message, true, true);
  };
  // With no window open, Tick answers false, meaning not cancelled. Otherwise its answer is
  // whether the window was terminated.
  hooks.Tick = [] {
    TfrxProgress* window = ProgressWindow().get();
    if (!window) return false;
    window->Tick();
    // Rows are many and short: the window gets to run now and then.
    static int rows = 0;
    if (++rows % 64 == 0) vuzProcessMessages();
    return window->Terminated();
  };
  // Once the window is destroyed, every later Tick answers false until the next Start.
  hooks.Stop = [] { ProgressWindow().reset(); };
}

}  // namespace report
