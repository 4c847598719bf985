/*
 * Builds the print dialog window, whose controls only mirror a TfrxPrintDialogModel. Push copies
 * the model's state into the controls with updating_ set, so the events those writes fire are
 * ignored. Pull copies the control values back into the state. Each user event pulls, lets the
 * model react, and pushes the result back. Run puts the settings into the model and shows the
 * window modally, then either cancels the model or accepts, asking for a file name when printing
 * to a file. OnCloseQuery stops OK while the model has a refusal. vuzShowPrintDialog finds the
 * preview's current page and runs the window over the shared printer list.
 */
#include "preview/vuzPrintDialog_gui.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzDialogControls_gui.h"
#include "preview/vuzPrintDialogModel.h"
#include "preview/vuzPrinterList_gui.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"

namespace preview {

namespace {
using report::TfrxTextId;
using report::vuzGet;
AnsiString Res(const char* name) { return report::vuzResources().Get(name); }

// The pictures of the copies box: three sheets "1 2 3" twice, or each page
// twice in a row.
void PaintCopies(gfx::TCanvas& c, bool collate, gfx::TColor back) {
  c.Brush().SetStyle(gfx::bsSolid);
  c.Brush().SetColor(back);
  // Paints the whole 110×50 box, including the space between the sheet pictures.
  c.FillRect({0, 0, 110, 50});
  // Collated copies show two whole sets, one after the other; uncollated copies show each page
  // twice in a row.
  const char* order = collate ? "123123" : "112233";
  for (int i = 0; i < 6; ++i) {
    const int set = i / 3, k = i % 3;
    // The two sets sit 54 px apart, and each sheet is offset 8 px right and 6 px down. For
    // example, i=4 is set 1, sheet 1, at x=66, y=10.
    const int x = 4 + set * 54 + k * 8, y = 4 + k * 6;
    c.Pen().SetColor(0x000000);
    c.Brush().SetColor(0xFFFFFF);
    c.Rectangle(x, y, x + 22, y + 30);
    // A clear brush keeps the digit from painting a background over the white sheet; the brush is
    // set back to solid before the next sheet is filled.
    c.Brush().SetStyle(gfx::bsClear);
    c.Font().SetHeight(-10);
    c.TextOut(x + 8, y + 16, std::string(1, order[i]));
    c.Brush().SetStyle(gfx::bsSolid);
  }
}

// The print modes: a sheet with the pages it carries.
void PaintMode(gfx::TCanvas& c, int mode, int left, int top) {
  c.Pen().SetColor(0x000000);
  c.Brush().SetStyle(gfx::bsSolid);
  c.Brush().SetColor(0xFFFFFF);
  // Offsets every rectangle by the item's left and top.
  auto sheet = [&](int x, int y, int w, int h) { c.Rectangle(left + x, top + y, left + x + w, top + y + h); };
  switch (mode) {
    case 1:  // a large page cut into sheets
      sheet(2, 2, 28, 28);
      sheet(34, 2, 14, 28);
      sheet(50, 2, 14, 28);
      break;
    case 2:  // small pages on one sheet
      sheet(2, 2, 28, 28);
      sheet(36, 2, 28, 28);
      // The pages carried on the sheet are drawn grey inside the white sheet.
      c.Brush().SetColor(0xE0E0E0);
      sheet(39, 5, 10, 22);
      sheet(51, 5, 10, 22);
      break;
    case 3:  // a page scaled onto a sheet
      sheet(2, 2, 28, 28);
      sheet(40, 8, 16, 22);
      break;
    // Mode 0, and any other index, draws a single plain page.
    default: sheet(2, 2, 22, 28); break;
  }
}

class TfrxPrintDialog : public gui::TForm {
 public:
  TfrxPrintDialog(TfrxPrintDialogModel& model, int currentPage);
  bool Run(TfrxPrintSettings& settings);

 private:
  void Push();  // the model into the controls
  void Pull();  // the controls into the model

  TfrxPrintDialogModel& model_;
  int currentPage_;
  // True only while Push writes the controls, so the handlers skip the events those writes fire.
  bool updating_ = false;
  gui::TComboBox *printers_ = nullptr, *printPages_ = nullptr, *order_ = nullptr, *duplex_ = nullptr, *mode_ = nullptr,
                 *sheet_ = nullptr;
  gui::TLabel* where_ = nullptr;
  gui::TCheckBox *file_ = nullptr, *collate_ = nullptr;
  gui::TRadioButton *all_ = nullptr, *current_ = nullptr, *numbers_ = nullptr;
  gui::TEdit *pageNumbers_ = nullptr, *copies_ = nullptr;
  gui::TUpDown* upDown_ = nullptr;
  gui::TPaintBox* copiesPicture_ = nullptr;
};

TfrxPrintDialog::TfrxPrintDialog(TfrxPrintDialogModel& model, int currentPage)
    : gui::TForm(nullptr), model_(model), currentPage_(currentPage) {
  SetName("PrintDialog");
  SetCaption(vuzGet(TfrxTextId::PrintCaption));
  SetBorderStyle(gui::bsDialog);
  SetClientWidth(557);
  SetClientHeight(333);
  SetPosition(gui::poScreenCenter);
  // Lets the form's OnKeyDown see F1 before the focused control does.
  SetKeyPreview(true);
  Font().SetName("Tahoma");
  Font().SetHeight(-11);

  auto* printer = vuzMakeControl<gui::TGroupBox>(this, this, "Label12", 4, 4, 549, 73);
  printer->SetCaption(vuzGet(TfrxTextId::PrintPrinter));
  vuzMakeControl<gui::TLabel>(this, printer, "NameL", 12, 22, 40, 16)->SetCaption(vuzGet(TfrxTextId::PrintName));
  printers_ = vuzMakeControl<gui::TComboBox>(this, printer, "PrintersCB", 64, 18, 290, 21);
  vuzMakePrinterList(*printers_);
  vuzMakeControl<gui::TLabel>(this, printer, "WhereL", 12, 46, 40, 16)->SetCaption(vuzGet(TfrxTextId::PrintWhere));
  // The port or host fills the line up to the file check box, however long.
  where_ = vuzMakeControl<gui::TLabel>(this, printer, "WhereL1", 64, 46, 312, 16);
  // With autosize off, the label keeps its 312 px width, up to the buttons' column.
  where_->SetAutoSize(false);
  auto* props = vuzMakeControl<gui::TButton>(this, printer, "PropButton", 384, 16, 153, 25);
  props->SetCaption(vuzGet(TfrxTextId::PrintProperties));
  file_ = vuzMakeControl<gui::TCheckBox>(this, printer, "FileCB", 384, 46, 153, 17);
  file_->SetCaption(vuzGet(TfrxTextId::PrintToFile));

  // The hint under the page numbers takes three lines: the choices above it
  // sit close so that it fits the group.
  auto* pages = vuzMakeControl<gui::TGroupBox>(this, this, "Label1", 4, 80, 261, 117);
  pages->SetCaption(vuzGet(TfrxTextId::PrintPages));
  all_ = vuzMakeControl<gui::TRadioButton>(this, pages, "AllRB", 12, 17, 153, 17);
  all_->SetCaption(vuzGet(TfrxTextId::RangeAll));
  current_ = vuzMakeControl<gui::TRadioButton>(this, pages, "CurPageRB", 12, 34, 153, 17);
  current_->SetCaption(vuzGet(TfrxTextId::RangeCurrent));
  numbers_ = vuzMakeControl<gui::TRadioButton>(this, pages, "PageNumbersRB", 12, 53, 77, 17);
  numbers_->SetCaption(vuzGet(TfrxTextId::RangeNumbers));
  pageNumbers_ = vuzMakeControl<gui::TEdit>(this, pages, "PageNumbersE", 92, 51, 157, 21);
  auto* descr = vuzMakeControl<gui::TLabel>(this, pages, "DescrL", 12, 74, 241, 41);
  descr->SetAutoSize(false);
  descr->SetWordWrap(true);
  descr->SetCaption(vuzGet(TfrxTextId::RangeNumbersHint));

  auto* copiesBox = vuzMakeControl<gui::TGroupBox>(this, this, "Label2", 272, 80, 281, 117);
  copiesBox->SetCaption(vuzGet(TfrxTextId::PrintCopies));
  vuzMakeControl<gui::TLabel>(this, copiesBox, "CopiesL", 12, 24, 80, 16)
      ->SetCaption(vuzGet(TfrxTextId::PrintCopiesCount));
  copies_ = vuzMakeControl<gui::TEdit>(this, copiesBox, "CopiesE", 120, 20, 41, 21);
  copies_->SetNumbersOnly(true);
  upDown_ = vuzMakeControl<gui::TUpDown>(this, copiesBox, "UpDown1", 161, 20, 16, 21);
  upDown_->SetMin(1);
  // Matches TfrxPrintDialogModel::kMaxCopies, which Refusal checks on OK.
  upDown_->SetMax(32767);
  // The up-down writes its position into the edit, which fires copies_->OnChange.
  upDown_->SetAssociate(copies_);
  upDown_->SetPosition(1);
  collate_ = vuzMakeControl<gui::TCheckBox>(this, copiesBox, "CollateCB", 12, 94, 153, 17);
  collate_->SetCaption(vuzGet(TfrxTextId::PrintCollate));
  copiesPicture_ = vuzMakeControl<gui::TPaintBox>(this, copiesBox, "CopiesPB", 168, 48, 110, 50);
  copiesPicture_->OnPaint = [this](gui::TObject*) {
    // Reads the check box itself, so the picture follows it whether or not Pull has run.
    PaintCopies(copiesPicture_->Canvas(), collate_->Checked(), gfx::clBtnFace);
  };

  auto* other = vuzMakeControl<gui::TGroupBox>(this, this, "OtherGB", 4, 200, 261, 97);
  other->SetCaption(vuzGet(TfrxTextId::PrintOther));
  vuzMakeControl<gui::TLabel>(this, other, "PrintL", 12, 22, 80, 16)->SetCaption(vuzGet(TfrxTextId::PrintWhat));
  printPages_ = vuzMakeControl<gui::TComboBox>(this, other, "PrintPagesCB", 100, 18, 149, 21);
  printPages_->SetStyle(gui::csDropDownList);
  printPages_->SetItems({Res("ppAll"), Res("ppOdd"), Res("ppEven")});
  vuzMakeControl<gui::TLabel>(this, other, "OrderL", 12, 46, 80, 16)->SetCaption(vuzGet(TfrxTextId::PrintOrder));
  order_ = vuzMakeControl<gui::TComboBox>(this, other, "OrderCB", 100, 42, 149, 21);
  order_->SetStyle(gui::csDropDownList);
  order_->SetItems({Res("poDirect"), Res("poReverse")});
  vuzMakeControl<gui::TLabel>(this, other, "DuplexL", 12, 70, 80, 16)->SetCaption(vuzGet(TfrxTextId::PrintDuplex));
  duplex_ = vuzMakeControl<gui::TComboBox>(this, other, "DuplexCB", 100, 66, 149, 21);
  duplex_->SetStyle(gui::csDropDownList);
  duplex_->SetItems({Res("dupDefault"), Res("dupVert"), Res("dupHorz"), Res("dupSimpl")});

  auto* scale = vuzMakeControl<gui::TGroupBox>(this, this, "ScaleGB", 272, 200, 281, 97);
  scale->SetCaption(vuzGet(TfrxTextId::PrintMode));
  mode_ = vuzMakeControl<gui::TComboBox>(this, scale, "PrintModeCB", 12, 18, 257, 40);
  mode_->SetStyle(gui::csOwnerDrawFixed);
  // Each item is 34 px high, enough for the 30 px sheets drawn at r.Top + 1.
  mode_->SetItemHeight(34);
  mode_->SetItems({Res("pmDefault"), Res("pmSplit"), Res("pmJoin"), Res("pmScale")});
  mode_->OnDrawItem = [this](gui::TObject*, int index, gui::TRect r, unsigned) {
    gfx::TCanvas& c = mode_->Canvas();
    PaintMode(c, index, r.Left + 2, r.Top + 1);
    c.Brush().SetStyle(gfx::bsClear);
    // The caption starts at 74 px, right of the widest picture, which ends at 66.
    c.TextOut(r.Left + 74, r.Top + 10, mode_->Item(index));
  };
  vuzMakeControl<gui::TLabel>(this, scale, "PagSizeL", 12, 70, 100, 16)->SetCaption(vuzGet(TfrxTextId::PrintOnSheet));
  sheet_ = vuzMakeControl<gui::TComboBox>(this, scale, "PagPageSizeCB", 128, 66, 141, 21);
  sheet_->SetStyle(gui::csDropDownList);

  auto* ok = vuzMakeControl<gui::TButton>(this, this, "OkB", 398, 304, 75, 25);
  ok->SetCaption(vuzGet(TfrxTextId::Ok));
  ok->SetDefault(true);
  ok->SetModalResult(gui::mrOk);
  auto* cancel = vuzMakeControl<gui::TButton>(this, this, "CancelB", 478, 304, 75, 25);
  cancel->SetCaption(vuzGet(TfrxTextId::Cancel));
  cancel->SetCancel(true);
  cancel->SetModalResult(gui::mrCancel);

  // The help topics of the controls.
  const std::pair<gui::TControl*, int> topics[] = {
      {printers_, 142}, {props, 152},    {all_, 108},        {current_, 118}, {numbers_, 124}, {pageNumbers_, 133},
      {copies_, 99},    {collate_, 188}, {printPages_, 196}, {ok, 40},        {cancel, 50}};
  for (const auto& [control, topic] : topics) control->SetHelpContext(topic);

  // Every control hands its change to the model, which may change others.
  auto changed = [this](gui::TObject*) {
    if (updating_) return;
    Pull();
    Push();
  };
  // Pull comes first, so edits in other fields survive the Push that follows the printer change.
  printers_->OnSelect = [this](gui::TObject*) {
    if (updating_) return;
    Pull();
    model_.ChoosePrinter(printers_->ItemIndex());
    Push();
  };
  mode_->OnSelect = [this](gui::TObject*) {
    if (updating_) return;
    Pull();
    model_.ChoosePrintMode(mode_->ItemIndex());
    Push();
  };
  pageNumbers_->OnChange = [this](gui::TObject*) {
    if (updating_) return;
    Pull();
    model_.PageNumbersEntered();
    Push();
  };
  pageNumbers_->OnEnter = [this](gui::TObject*) {
    // Clicking into the page field selects the "numbers" choice.
    if (!updating_) numbers_->SetChecked(true);
  };
  numbers_->OnClick = [this, changed](gui::TObject* sender) {
    changed(sender);
    // Focus moves only while the window is shown and the field does not already have it.
    if (Visible() && numbers_->Checked() && !pageNumbers_->Focused()) pageNumbers_->SetFocus();
  };
  // collate_ gets its own handler next, replacing this one, so the copies picture is also
  // repainted.
  for (gui::TControl* c : std::initializer_list<gui::TControl*>{all_, current_, collate_, file_}) c->OnClick = changed;
  collate_->OnClick = [this, changed](gui::TObject* sender) {
    changed(sender);
    copiesPicture_->Invalidate();
  };
  for (gui::TComboBox* c : {printPages_, order_, duplex_, sheet_}) c->OnSelect = changed;
  // Runs on every keystroke, and Refusal checks the text only on OK.
  copies_->OnChange = changed;
  props->OnClick = [this](gui::TObject*) {
    // The same list the model was built over in vuzShowPrintDialog, so it is the printer
    // ChoosePrinter made current.
    TfrxCustomPrinter* p = vuzPrinters().GetCurrentPrinter();
    if (!p) return;
    p->PropertiesDlg();
    Pull();
    // The duplex is read after the printer's dialog closes, so the choice made there reaches the
    // duplex box.
    model_.PropertiesChosen(p->Duplex());
    Push();
  };
  // OK refuses what cannot be printed as the user sees it, while the window
  // is still up, so the message stands above it and the field is corrected
  // in place: a count that is none kept the earlier count, 99999 printed
  // that many, and a pasted "1e40" page stopped the print later in the
  // runtime's English.
  OnCloseQuery = [this](gui::TObject*, bool& canClose) {
    // Acts only on OK, and not when another handler has already refused to close.
    if (!canClose || ModalResult() != gui::mrOk) return;
    Pull();
    bool copiesWrong = false;
    const AnsiString refusal = model_.Refusal(copiesWrong);
    if (refusal.empty()) return;
    // The window stays open with the user's values, and the message names what to correct.
    canClose = false;
    gui::ShowMessage(refusal);
    gui::TEdit* wrong = copiesWrong ? copies_ : pageNumbers_;
    SetFocus();  // the window first: it lost the keys to the message
    if (wrong->CanFocus()) wrong->SetFocus();
    // Selecting the whole text lets the next keystrokes replace it.
    wrong->SelectAll();
  };
  OnKeyDown = [](gui::TObject*, gui::Word& key, gui::TShiftState) {
    if (key == gui::VK_F1) report::vuzResources().Help("TfrxPrintDialog");
  };
}

void TfrxPrintDialog::Push() {
  updating_ = true;
  const TfrxPrintDialogState& s = model_.State();
  printers_->SetItems(s.Printers);
  printers_->SetItemIndex(s.PrinterIndex);
  where_->SetCaption(s.Where);
  file_->SetChecked(s.PrintToFile);
  all_->SetChecked(s.Pages == pcAll);
  current_->SetChecked(s.Pages == pcCurrent);
  numbers_->SetChecked(s.Pages == pcNumbers);
  // Writes only when the text differs, so a field being typed in is not rewritten with its own
  // text.
  if (pageNumbers_->Caption() != s.PageNumbers) pageNumbers_->SetCaption(s.PageNumbers);
  if (copies_->Caption() != s.Copies) copies_->SetCaption(s.Copies);
  collate_->SetChecked(s.Collate);
  printPages_->SetItemIndex(s.PrintPages);
  order_->SetItemIndex(s.Order);
  duplex_->SetItemIndex(s.Duplex);
  mode_->SetItemIndex(s.PrintMode);
  // The sheet items are replaced only when the list changed, for example after a printer change.
  if (sheet_->Items() != s.Sheets) sheet_->SetItems(s.Sheets);
  sheet_->SetItemIndex(s.Sheet);
  sheet_->SetEnabled(s.SheetEnabled);
  copiesPicture_->Invalidate();
  updating_ = false;
}

void TfrxPrintDialog::Pull() {
  TfrxPrintDialogState& s = model_.State();
  s.PrintToFile = file_->Checked();
  // The "numbers" choice is checked before "current"; with neither checked, all pages are printed.
  s.Pages = numbers_->Checked() ? pcNumbers : current_->Checked() ? pcCurrent : pcAll;
  s.PageNumbers = pageNumbers_->Caption();
  s.Copies = copies_->Caption();
  s.Collate = collate_->Checked();
  // ItemIndex is -1 when nothing is selected, which becomes item 0.
  s.PrintPages = std::max(0, printPages_->ItemIndex());
  s.Order = std::max(0, order_->ItemIndex());
  s.Duplex = std::max(0, duplex_->ItemIndex());
  s.Sheet = std::max(0, sheet_->ItemIndex());
}

bool TfrxPrintDialog::Run(TfrxPrintSettings& settings) {
  // The model must hold the settings before Push can show them.
  model_.Show(settings);
  Push();
  // Any way of closing other than OK, including the window's close box, cancels, and the earlier
  // printer comes back.
  if (ShowModal() != gui::mrOk) {
    model_.Cancel();
    return false;
  }
  Pull();
  // Accept returns false when the file dialog is cancelled, and then nothing is printed.
  return model_.Accept(settings, currentPage_, [](AnsiString& file) {
    gui::TSaveDialog dialog(nullptr);
    dialog.Title = vuzGet(TfrxTextId::PrintToFileTitle);
    dialog.Filter = vuzGet(TfrxTextId::PrintFileFilter);
    // Accept replaces whatever extension the chosen file has with ".prn" anyway.
    dialog.DefaultExt = "prn";
    if (!dialog.Execute()) return false;
    file = dialog.FileName;
    return true;
  });
}
}  // namespace

bool vuzShowPrintDialog(TfrxComponent* report, TfrxPrintSettings& settings) {
  // Page 1 is used when the component is not a TfrxReport or has no preview pages.
  int currentPage = 1;
  if (auto* r = dynamic_cast<report::TfrxReport*>(report))
    if (r->PreviewPages()) currentPage = r->PreviewPages()->CurPreviewPage;
  // The model is built first, and its constructor records the printer to restore on cancel.
  TfrxPrintDialogModel model(vuzPrinters());
  TfrxPrintDialog dialog(model, currentPage);
  return dialog.Run(settings);
}

}  // namespace preview
