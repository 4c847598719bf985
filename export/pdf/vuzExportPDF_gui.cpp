// The PDF options dialog: four tabs (export, information, security, viewer)
// over the toolkit-free values of vuzExportPDFDialog.
#include "export/pdf/vuzExportPDF_gui.h"

#include <memory>

#include "export/core/vuzExportDialogs_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/pdf/vuzExportPDFDialogModel.h"
#include "platform/gui/answering.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/strings.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// Builds the whole options form once, at construction, and keeps pointers to the controls that
// Show fills and Read reads back; those pointers are used only while this object, and so form, is
// alive.
struct PdfDialog {
  std::unique_ptr<gui::TForm> form = vuzNewExportDialog("TfrxPDFExportDialog", TfrxTextId::PdfCaption);
  TfrxPageRangeControls range{};
  gui::TEdit *quality, *owner, *user;
  gui::TCheckBox *compressed, *embedded, *optimized, *outline, *background, *openAfter;
  gui::TCheckBox *print, *modify, *copy, *annot;
  // Show and Read pair these six edits with title, author, subject, keywords, creator and producer
  // by index, and the labels take PdfTitle + i, so those six text ids must follow one another in
  // that same order.
  gui::TEdit* info[6];
  // Show and Read pair these by index with hideToolbar, hideMenubar, hideWindowUI, fitWindow,
  // centerWindow and printScaling, and the captions take PdfHideToolbar + i, so those text ids
  // must follow in that order.
  gui::TCheckBox* viewer[6];

  PdfDialog() {
    gui::TForm& f = *form;
    // Wide enough for the four tab captions side by side and for the
    // longest option caption in each of the two columns.
    f.SetClientWidth(340);
    f.SetClientHeight(370);
    // At x 4 and 332 wide, the tabs leave 4 pixels on each side of the 340-pixel client. They end
    // at y 330, which leaves the strip from 338 down for OK and Cancel.
    auto* tabs = vuzPlaceControl<gui::TPageControl>(&f, 4, 4, 332, 326);
    // Each call appends a sheet, so the order of the calls below is the order of the tabs: export,
    // information, security, viewer.
    auto tab = [&](TfrxTextId key) {
      auto* t = new gui::TTabSheet(tabs);
      t->SetPageControl(tabs);
      t->SetCaption(vuzGet(key));
      return t;
    };
    gui::TTabSheet* exportTab = tab(TfrxTextId::Export);
    // The page range takes y 4 to 124, so the options group starts just below it, at 128.
    range = vuzPlacePageRange(exportTab, 4, 4, 316, 120);
    auto* options = vuzPlaceControl<gui::TGroupBox>(exportTab, 4, 128, 316, 150, vuzGet(TfrxTextId::OptionsCaption));
    // Two columns of check boxes, at x 8 and x 160, each 150 wide, fit side by side in the
    // 316-wide group.
    compressed = vuzPlaceControl<gui::TCheckBox>(options, 8, 20, 150, 17, vuzGet(TfrxTextId::PdfCompressed));
    embedded = vuzPlaceControl<gui::TCheckBox>(options, 8, 40, 150, 17, vuzGet(TfrxTextId::PdfEmbedFonts));
    optimized = vuzPlaceControl<gui::TCheckBox>(options, 8, 60, 150, 17, vuzGet(TfrxTextId::PdfPrintOptimized));
    outline = vuzPlaceControl<gui::TCheckBox>(options, 160, 20, 150, 17, vuzGet(TfrxTextId::PdfOutline));
    background = vuzPlaceControl<gui::TCheckBox>(options, 160, 40, 150, 17, vuzGet(TfrxTextId::PdfBackground));
    vuzPlaceControl<gui::TLabel>(options, 8, 88, 90, 17, "JPEG Quality");
    // Numbers-only keeps letters out of the field but not an empty or out-of-range value; those
    // are left to vuzPDFDialogValidate after OK.
    quality = vuzPutControl<gui::TEdit>(options, "QualityE", 100, 86, 50, 21);
    quality->SetNumbersOnly(true);
    // The options group ends at 128 + 150 = 278, so this box sits just under it, on the tab
    // itself.
    openAfter = vuzPlaceControl<gui::TCheckBox>(exportTab, 8, 282, 300, 17, vuzGet(TfrxTextId::OpenAfterExport));

    gui::TTabSheet* infoTab = tab(TfrxTextId::PdfInfoTab);
    // The fields inside their group, not drawn over it.
    auto* document = vuzPlaceControl<gui::TGroupBox>(infoTab, 4, 4, 316, 200, vuzGet(TfrxTextId::PdfDocumentInfo));
    // Rows are 28 pixels apart, so the sixth edit starts at 20 + 5 * 28 = 160 and ends at 181,
    // inside the 200-high group. Each label sits 2 pixels lower than its edit.
    for (int i = 0; i < 6; ++i) {
      vuzPlaceControl<gui::TLabel>(document, 8, 22 + i * 28, 80, 17, vuzGet(TfrxTextId::PdfTitle + i));
      info[i] = vuzPlaceControl<gui::TEdit>(document, 92, 20 + i * 28, 216, 21);
    }

    gui::TTabSheet* securityTab = tab(TfrxTextId::PdfSecurityTab);
    auto* auth = vuzPlaceControl<gui::TGroupBox>(securityTab, 4, 4, 316, 80, vuzGet(TfrxTextId::PdfAuthentication));
    vuzPlaceControl<gui::TLabel>(auth, 8, 22, 120, 17, vuzGet(TfrxTextId::PdfOwnerPassword));
    owner = vuzPutControl<gui::TEdit>(auth, "OwnPassE", 130, 20, 178, 21);
    vuzPlaceControl<gui::TLabel>(auth, 8, 50, 120, 17, vuzGet(TfrxTextId::PdfUserPassword));
    user = vuzPutControl<gui::TEdit>(auth, "UserPassE", 130, 48, 178, 21);
    // Both password fields show asterisks; Read still gets the real text.
    owner->SetPasswordChar('*');
    user->SetPasswordChar('*');
    auto* rights = vuzPlaceControl<gui::TGroupBox>(securityTab, 4, 90, 316, 110, vuzGet(TfrxTextId::PdfPermissions));
    print = vuzPlaceControl<gui::TCheckBox>(rights, 8, 20, 300, 17, vuzGet(TfrxTextId::PdfPrintDocument));
    modify = vuzPlaceControl<gui::TCheckBox>(rights, 8, 40, 300, 17, vuzGet(TfrxTextId::PdfModifyDocument));
    copy = vuzPlaceControl<gui::TCheckBox>(rights, 8, 60, 300, 17, vuzGet(TfrxTextId::PdfCopyContent));
    annot = vuzPlaceControl<gui::TCheckBox>(rights, 8, 80, 300, 17, vuzGet(TfrxTextId::PdfAnnotations));

    gui::TTabSheet* viewerTab = tab(TfrxTextId::PdfViewerTab);
    auto* prefs = vuzPlaceControl<gui::TGroupBox>(viewerTab, 4, 4, 316, 150, vuzGet(TfrxTextId::PdfViewerPreferences));
    for (int i = 0; i < 6; ++i)
      viewer[i] =
          vuzPlaceControl<gui::TCheckBox>(prefs, 8, 20 + i * 20, 300, 17, vuzGet(TfrxTextId::PdfHideToolbar + i));

    vuzPutOkCancel(f, 180, 338);
  }

  // Copies the model's values into the controls. The model also decides whether open-after is
  // visible and whether outline can be changed, so this method holds no rules of its own.
  void Show(const TfrxPDFDialogValues& v) {
    range.Show(v.pages, v.pageNumbers);
    openAfter->SetVisible(v.openAfterVisible);
    openAfter->SetChecked(v.openAfter);
    compressed->SetChecked(v.compressed);
    embedded->SetChecked(v.embedded);
    optimized->SetChecked(v.printOptimized);
    outline->SetChecked(v.outline);
    outline->SetEnabled(v.outlineEnabled);
    background->SetChecked(v.background);
    owner->SetText(v.ownerPassword);
    user->SetText(v.userPassword);
    print->SetChecked(v.print);
    modify->SetChecked(v.modify);
    copy->SetChecked(v.copy);
    annot->SetChecked(v.annot);
    // Must stay in the same order as info, and so as the labels.
    const WideString* texts[] = {&v.title, &v.author, &v.subject, &v.keywords, &v.creator, &v.producer};
    for (int i = 0; i < 6; ++i) info[i]->SetWideText(*texts[i]);
    const bool flags[] = {v.hideToolbar, v.hideMenubar, v.hideWindowUI, v.fitWindow, v.centerWindow, v.printScaling};
    for (int i = 0; i < 6; ++i) viewer[i]->SetChecked(flags[i]);
    quality->SetText(v.quality);
  }

  // The reverse of Show. It also records whether each password survived the narrow conversion,
  // which validation needs in order to refuse it.
  void Read(TfrxPDFDialogValues& v) const {
    v.pages = range.Selected();
    v.pageNumbers = range.PageNumbers->Text();
    v.openAfter = openAfter->Checked();
    v.compressed = compressed->Checked();
    v.embedded = embedded->Checked();
    v.printOptimized = optimized->Checked();
    v.outline = outline->Checked();
    v.background = background->Checked();
    v.ownerPassword = owner->Text();
    v.userPassword = user->Text();
    // For example, a character missing from the ANSI code page comes back from the narrow text as
    // a different wide character. The comparison then fails and ownerPasswordFits is false.
    v.ownerPasswordFits = rtl::AnsiToWide(v.ownerPassword) == owner->WideText();
    v.userPasswordFits = rtl::AnsiToWide(v.userPassword) == user->WideText();
    v.print = print->Checked();
    v.modify = modify->Checked();
    v.copy = copy->Checked();
    v.annot = annot->Checked();
    WideString* texts[] = {&v.title, &v.author, &v.subject, &v.keywords, &v.creator, &v.producer};
    for (int i = 0; i < 6; ++i) *texts[i] = info[i]->WideText();
    bool* flags[] = {&v.hideToolbar, &v.hideMenubar, &v.hideWindowUI, &v.fitWindow, &v.centerWindow, &v.printScaling};
    for (int i = 0; i < 6; ++i) *flags[i] = viewer[i]->Checked();
    v.quality = quality->Text();
  }
};

// Loads the filter's values, shows them, and on OK applies them to the filter before asking for
// the file name. A cancel in the file dialog therefore still leaves the applied options on the
// filter.
int RunDialog(TfrxPDFExport& filter) {
  PdfDialog dialog;
  TfrxPDFDialogValues values = vuzPDFDialogLoad(filter);
  dialog.Show(values);
  // The callback runs on OK. Returning false refuses the OK, with refusal.Text and refusal.Control
  // naming the message and the control to go back to.
  const int result = vuzShowOptionsDialog(*dialog.form, [&](TfrxOptionsRefusal& refusal) {
    dialog.Read(values);
    if (!vuzPDFDialogValidate(values, refusal.Text)) {
      // A password that did not fit takes the blame first, owner before user. Any other validation
      // failure is pinned on the quality field.
      refusal.Control = !values.ownerPasswordFits  ? dialog.owner
                        : !values.userPasswordFits ? dialog.user
                                                   : dialog.quality;
      return false;
    }
    // A password of other characters than readers are sure to take: the
    // user decides, before anything is written, whether to keep it.
    gui::TEdit* unusual = !vuzPDFPasswordPlain(values.ownerPassword)  ? dialog.owner
                          : !vuzPDFPasswordPlain(values.userPassword) ? dialog.user
                                                                      : nullptr;
    // MB_DEFBUTTON2 makes No the default, so only an explicit Yes keeps an unusual password. Any
    // other answer refuses the OK and returns to that field.
    if (unusual && gui::MessageBox(vuzPDFPasswordQuestion(), vuzGet(TfrxTextId::PdfCaption),
                                   gui::MB_YESNO | gui::MB_ICONWARNING | gui::MB_DEFBUTTON2) != gui::IDYES) {
      refusal.Control = unusual;
      return false;
    }
    return true;
  });
  // On Cancel the read values are dropped and the filter keeps its settings.
  if (result != gui::mrOk) return gui::mrCancel;
  vuzPDFDialogApply(values, filter);
  return vuzAskExportFileName(filter, vuzGet(TfrxTextId::PdfFilter), vuzGet(TfrxTextId::PdfExtension)) ? gui::mrOk
                                                                                                       : gui::mrCancel;
}

}  // namespace

void vuzExportPDFGuiStartup() {
  // Each filter's dialog request goes through this handler, which RunDialog serves while a user
  // can answer.
  TfrxPDFExport::SetDialogHandler([](TfrxPDFExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? RunDialog(filter) : rtl::mrOk;
  });
}

}  // namespace report
