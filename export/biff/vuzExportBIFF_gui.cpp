// The workbook export's options dialog: four tabs (general, information,
// protection, options) over the toolkit-free values of vuzExportBIFFDialog.
#include "export/biff/vuzExportBIFF_gui.h"

#include <memory>

#include "export/biff/vuzExportBIFFDialogModel.h"
#include "export/core/vuzExportDialogs_gui.h"
#include "export/core/vuzExportRes.h"
#include "platform/gui/answering.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// Holds the options form and every control that Show fills and Read empties. RunDialog builds it,
// calls Show once with the loaded values, and calls Read again on each press of OK. The form lives
// in the unique_ptr, so all the raw control pointers are used only while this object lives.
struct BiffDialog {
  std::unique_ptr<gui::TForm> form = vuzNewExportDialog("BIFFExportDialog", TfrxTextId::BiffCaption);
  gui::TRadioButton *all, *current, *numbers, *original, *single, *chunks;
  gui::TEdit *pageNumbers, *chunk, *pass1, *pass2;
  gui::TCheckBox *openAfter, *autoCreate;
  // The nine single-line information edits, in this order: title, author, keywords, revision,
  // application, subject, category, company, manager. The constructor, Show and Read each index
  // them through an array in that same order, so any new edit must go into all three lists at the
  // same position.
  gui::TEdit* info[9];
  gui::TMemo* comment;
  gui::TCheckBox *precise, *pictures, *gridLines, *fit, *deleteEmpty, *formulas;

  // Bundles the four page-range controls for the shared TfrxPageRangeControls helper, which Show
  // and Read use to put in and take out the page choice and its numbers.
  TfrxPageRangeControls PageRange() const { return {all, current, numbers, pageNumbers}; }

  BiffDialog() {
    gui::TForm& f = *form;
    // The page control, 294 by 324 at 4,4, leaves a strip at the bottom of the 302 by 367 client
    // area for the OK and Cancel buttons at y 336.
    f.SetClientWidth(302);
    f.SetClientHeight(367);
    auto* tabs = vuzPlaceControl<gui::TPageControl>(&f, 4, 4, 294, 324);
    // Each call adds a tab sheet to the page control and captions it. The tabs appear in the order
    // of the calls: general, information, protection, options.
    auto tab = [&](TfrxTextId key) {
      auto* t = new gui::TTabSheet(tabs);
      t->SetPageControl(tabs);
      t->SetCaption(vuzGet(key));
      return t;
    };
    gui::TTabSheet* general = tab(TfrxTextId::BiffGeneralTab);
    auto* range = vuzPlaceControl<gui::TGroupBox>(general, 4, 4, 278, 116, vuzGet(TfrxTextId::RangeCaption));
    all = vuzPutControl<gui::TRadioButton>(range, "rbAll", 8, 18, 120, 17, vuzGet(TfrxTextId::RangeAll));
    // All pages is checked until Show applies the values loaded from the filter.
    all->SetChecked(true);
    current = vuzPutControl<gui::TRadioButton>(range, "rbCurrent", 8, 38, 120, 17, vuzGet(TfrxTextId::RangeCurrent));
    numbers = vuzPutControl<gui::TRadioButton>(range, "rbNumbers", 8, 58, 80, 17, vuzGet(TfrxTextId::RangeNumbers));
    pageNumbers = vuzPutControl<gui::TEdit>(range, "PageNumbersE", 92, 56, 178, 21);
    auto* hint = vuzPlaceControl<gui::TLabel>(range, 8, 80, 262, 32, vuzGet(TfrxTextId::RangeNumbersHint));
    hint->SetWordWrap(true);
    // Any edit of the page numbers selects the numbers button, so the typed numbers are the range
    // that Read reports.
    pageNumbers->OnChange = [this](rtl::TObject*) { numbers->SetChecked(true); };
    pageNumbers->OnKeyPress = [](rtl::TObject*, char& key) {
      // Setting the key to 0 swallows the key press. The allowed keys are decided by
      // vuzBIFFPageNumberKey.
      if (!vuzBIFFPageNumberKey(key)) key = 0;
    };
    auto* grouping = vuzPlaceControl<gui::TGroupBox>(general, 4, 124, 278, 100, vuzGet(TfrxTextId::BiffGrouping));
    original =
        vuzPutControl<gui::TRadioButton>(grouping, "rbOriginal", 8, 18, 260, 17, vuzGet(TfrxTextId::BiffAsInReport));
    single =
        vuzPutControl<gui::TRadioButton>(grouping, "rbSingle", 8, 38, 260, 17, vuzGet(TfrxTextId::BiffSingleSheet));
    // This button is 30 high so its caption can wrap, with the chunk edit beside it at x 212.
    chunks = vuzPutControl<gui::TRadioButton>(grouping, "rbChunks", 8, 58, 200, 30, vuzGet(TfrxTextId::BiffChunks));
    chunk = vuzPutControl<gui::TEdit>(grouping, "edChunk", 212, 60, 56, 21);
    openAfter = vuzPutControl<gui::TCheckBox>(general, "OpenCB", 8, 232, 270, 17, vuzGet(TfrxTextId::OpenAfterExport));
    autoCreate = vuzPutControl<gui::TCheckBox>(general, "cbAutoCreateFile", 8, 252, 270, 17,
                                               vuzGet(TfrxTextId::BiffAutoCreateFile));

    gui::TTabSheet* infoTab = tab(TfrxTextId::BiffInfoTab);
    const TfrxTextId labels[] = {TfrxTextId::BiffTitle,    TfrxTextId::BiffAuthor,      TfrxTextId::BiffKeywords,
                                 TfrxTextId::BiffRevision, TfrxTextId::BiffApplication, TfrxTextId::BiffSubject,
                                 TfrxTextId::BiffCategory, TfrxTextId::BiffCompany,     TfrxTextId::BiffManager};
    const char* edits[] = {"edTitle",   "edAuthor",   "edKeywords", "edRevision", "edAppName",
                           "edSubject", "edCategory", "edCompany",  "edManager"};
    // The rows are 26 pixels apart, with each edit 2 pixels above its label. For example, i = 8
    // (manager) puts the label at 218 and the edit at 216, so the comment memo follows at 244.
    for (int i = 0; i < 9; ++i) {
      vuzPlaceControl<gui::TLabel>(infoTab, 8, 10 + i * 26, 96, 17, vuzGet(labels[i]));
      info[i] = vuzPutControl<gui::TEdit>(infoTab, edits[i], 108, 8 + i * 26, 172, 21);
    }
    vuzPlaceControl<gui::TLabel>(infoTab, 8, 246, 96, 17, vuzGet(TfrxTextId::BiffComment));
    // The comment is a multi-line memo outside the info array, so Show and Read handle it apart
    // from the nine edits.
    comment = vuzPutControl<gui::TMemo>(infoTab, "edComment", 108, 244, 172, 48);

    gui::TTabSheet* protection = tab(TfrxTextId::BiffProtectionTab);
    vuzPlaceControl<gui::TLabel>(protection, 8, 12, 100, 17, vuzGet(TfrxTextId::BiffPassword));
    pass1 = vuzPutControl<gui::TEdit>(protection, "edPass1", 112, 10, 168, 21);
    vuzPlaceControl<gui::TLabel>(protection, 8, 40, 100, 17, vuzGet(TfrxTextId::BiffConfirmPassword));
    pass2 = vuzPutControl<gui::TEdit>(protection, "edPass2", 112, 38, 168, 21);
    // Both edits mask what is typed, which is why a second, confirming entry is asked for.
    pass1->SetPasswordChar('*');
    pass2->SetPasswordChar('*');
    auto* explanation =
        vuzPlaceControl<gui::TLabel>(protection, 8, 70, 272, 80, vuzGet(TfrxTextId::BiffPasswordExplanation));
    explanation->SetWordWrap(true);

    gui::TTabSheet* options = tab(TfrxTextId::BiffOptionsTab);
    precise =
        vuzPutControl<gui::TCheckBox>(options, "cbPreciseQuality", 8, 10, 270, 17, vuzGet(TfrxTextId::RtfWysiwyg));
    pictures = vuzPutControl<gui::TCheckBox>(options, "cbPictures", 8, 30, 270, 17, vuzGet(TfrxTextId::XlsPictures));
    gridLines = vuzPutControl<gui::TCheckBox>(options, "cbGridLines", 8, 50, 270, 17, vuzGet(TfrxTextId::GridLines));
    fit = vuzPutControl<gui::TCheckBox>(options, "cbFit", 8, 70, 270, 17, vuzGet(TfrxTextId::BiffFitColumns));
    deleteEmpty = vuzPutControl<gui::TCheckBox>(options, "cbDelEmptyRows", 8, 90, 270, 17,
                                                vuzGet(TfrxTextId::BiffRemoveEmptyRows));
    formulas =
        vuzPutControl<gui::TCheckBox>(options, "cbFormulas", 8, 110, 270, 17, vuzGet(TfrxTextId::BiffExportFormulas));

    // OK is the default button for Enter and closes with mrOk, which RunDialog tests. Cancel
    // answers Escape and closes with mrCancel.
    auto* ok = vuzPutControl<gui::TButton>(&f, "OkB", 142, 336, 75, 25, vuzGet(TfrxTextId::Ok));
    ok->SetDefault(true);
    ok->SetModalResult(gui::mrOk);
    auto* cancel = vuzPutControl<gui::TButton>(&f, "CancelB", 223, 336, 75, 25, vuzGet(TfrxTextId::Cancel));
    cancel->SetCancel(true);
    cancel->SetModalResult(gui::mrCancel);
  }

  // Copies the values into the controls. Any grouping other than single or chunks checks the
  // original-layout button.
  void Show(const TfrxBIFFDialogValues& v) {
    PageRange().Show(v.pages, v.pageNumbers);
    (v.grouping == TfrxBIFFDialogValues::grSingle   ? single
     : v.grouping == TfrxBIFFDialogValues::grChunks ? chunks
                                                    : original)
        ->SetChecked(true);
    chunk->SetText(v.chunk);
    // When the option is not available, the box is disabled but still shows its checked state.
    openAfter->SetEnabled(v.openAfterEnabled);
    openAfter->SetChecked(v.openAfter);
    autoCreate->SetChecked(v.autoCreateFile);
    const rtl::WideString* texts[] = {&v.title,   &v.author,   &v.keywords, &v.revision, &v.appName,
                                      &v.subject, &v.category, &v.company,  &v.manager};
    for (int i = 0; i < 9; ++i) info[i]->SetWideText(*texts[i]);
    comment->SetWideText(v.comment);
    pass1->SetWideText(v.password);
    pass2->SetWideText(v.confirmation);
    precise->SetChecked(v.preciseQuality);
    pictures->SetChecked(v.pictures);
    gridLines->SetChecked(v.gridLines);
    fit->SetChecked(v.fitPages);
    deleteEmpty->SetChecked(v.deleteEmptyRows);
    formulas->SetChecked(v.formulas);
  }

  // The inverse of Show. Grouping is decided with single first, then chunks, else original. The
  // chunk stays text here; whether it is a valid number is left to vuzBIFFDialogValidate.
  void Read(TfrxBIFFDialogValues& v) const {
    v.pages = PageRange().Selected();
    v.pageNumbers = pageNumbers->Text();
    v.grouping = single->Checked()   ? TfrxBIFFDialogValues::grSingle
                 : chunks->Checked() ? TfrxBIFFDialogValues::grChunks
                                     : TfrxBIFFDialogValues::grOriginal;
    v.chunk = chunk->Text();
    v.openAfter = openAfter->Checked();
    v.autoCreateFile = autoCreate->Checked();
    // The document's properties are written in UTF-16: read them whole.
    rtl::WideString* texts[] = {&v.title,   &v.author,   &v.keywords, &v.revision, &v.appName,
                                &v.subject, &v.category, &v.company,  &v.manager};
    for (int i = 0; i < 9; ++i) *texts[i] = info[i]->WideText();
    v.comment = comment->WideText();
    // The password is written in UTF-16: every character typed counts.
    v.password = pass1->WideText();
    v.confirmation = pass2->WideText();
    v.preciseQuality = precise->Checked();
    v.pictures = pictures->Checked();
    v.gridLines = gridLines->Checked();
    v.fitPages = fit->Checked();
    v.deleteEmptyRows = deleteEmpty->Checked();
    v.formulas = formulas->Checked();
  }
};

// Answers mrOk or mrCancel. The filter is changed only after OK. It then takes its file one of
// three ways: export to a temporary file keeps its own name, automatic creation makes a new file,
// and otherwise a save dialog asks for one.
int RunDialog(TfrxBIFFExport& filter) {
  BiffDialog dialog;
  TfrxBIFFDialogValues values = vuzBIFFDialogLoad(filter);
  dialog.Show(values);
  // The callback runs on each OK. True lets the dialog close, while false with the refusal filled
  // in shows the message and keeps it open. Because Read runs on every attempt, values holds the
  // last accepted entries once the dialog closes.
  const int result = vuzShowOptionsDialog(*dialog.form, [&](TfrxOptionsRefusal& refusal) {
    dialog.Read(values);
    if (vuzBIFFDialogValidate(values, refusal.Text)) return true;
    // A mismatched or too long password, or rows a sheet that are no
    // number: say so and ask again, so that the
    // export never runs with settings the user did not confirm. A mismatch
    // is corrected in the confirmation, a long password where it was typed.
    refusal.Caption = vuzGet(TfrxTextId::BiffCaption);
    refusal.Flags = gui::MB_OK | gui::MB_ICONERROR;
    // A chunk of rows that is no number is corrected in its edit.
    refusal.Control = values.password != values.confirmation ? dialog.pass2
                      : values.password.size() >= 256        ? dialog.pass1
                                                             : dialog.chunk;
    return false;
  });
  // Any other result, such as closing the window, is treated as a cancel and leaves the filter
  // untouched.
  if (result != gui::mrOk) return gui::mrCancel;
  vuzBIFFDialogApply(values, filter);
  // A temporary export needs no file name from the user, so the applied values are enough.
  if (filter.ExportToTemp) return gui::mrOk;
  if (values.autoCreateFile) {
    filter.FileName = vuzBIFFAutoFileName(filter);
    // Recording the created name as ClaimedFile lets the export driver remove that file when the
    // run writes nothing.
    filter.ClaimedFile = filter.FileName;
    return gui::mrOk;
  }
  gui::TSaveDialog save;
  // The filter is a sequence of description and pattern pairs separated by "|".
  save.Filter = "Microsoft Excel 97/2000/XP (*.xls)|*.xls|All files|*.*";
  save.DefaultExt = ".xls";
  save.FileName = vuzBIFFSaveName(filter);
  // An empty DefaultPath leaves the starting folder to the save dialog.
  if (!filter.DefaultPath.empty()) save.InitialDir = filter.DefaultPath;
  if (filter.OverwritePrompt) save.Options |= gui::ofOverwritePrompt;
  // By this point the options are already applied to the filter, and they stay applied if this
  // dialog is cancelled.
  if (!save.Execute()) return gui::mrCancel;
  filter.FileName = save.FileName;
  return gui::mrOk;
}

}  // namespace

// Installs the handler that TfrxBIFFExport calls for its options. When no user can answer, the
// handler returns mrOk without showing anything, so the filter keeps its current settings.
void vuzExportBIFFGuiStartup() {
  TfrxBIFFExport::SetDialogHandler([](TfrxBIFFExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? RunDialog(filter) : rtl::mrOk;
  });
}

}  // namespace report
