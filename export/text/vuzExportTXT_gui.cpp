// The text export's options dialog (scale, frames, options, page range,
// printing afterwards, and a live preview of one page) and its printer
// dialog (printer, copies, printer type and its commands, ".fpi" files),
// bound to the toolkit-free logic of vuzExportTXTDialog.
#include "export/text/vuzExportTXT_gui.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportDialogs_gui.h"
#include "export/core/vuzExportRes.h"
#include "export/text/vuzExportTXT.h"
#include "export/text/vuzExportTXTDialogModel.h"
#include "platform/gui/answering.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/format.h"
#include "preview/vuzPrinter.h"
#include "preview/vuzPrinterList_gui.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"

namespace report {

using namespace rtl::literals;

namespace {

// ---- the options dialog ---------------------------------------------------------------------

class TxtExportDialog {
 public:
  // The narrow window, and the width with the preview beside it.
  static constexpr int kNarrowWidth = 277, kWideWidth = 631, kShift = 177;

  // Each control is placed by vuzPutControl at left, top, width, height inside its parent, and its
  // name matches the form's, so the constructor only builds the widgets and wires their events.
  // The dialog starts narrow, because the last step hides the preview panel.
  explicit TxtExportDialog(TfrxTXTExport& filter) : filter_(filter), preview_(filter) {
    form = vuzNewExportDialog("TfrxTXTExportDialog", TfrxTextId::TextCaption);
    gui::TForm& f = *form;
    f.SetClientHeight(392);

    auto* scale = vuzPutControl<gui::TGroupBox>(&f, "GroupScaleSettings", 4, 4, 263, 70, vuzGet(TfrxTextId::TextScale));
    vuzPutControl<gui::TLabel>(scale, "Label5", 8, 20, 70, 17, vuzGet(TfrxTextId::TextScaleX));
    scaleX_ = vuzPutControl<gui::TEdit>(scale, "E_ScaleX", 90, 18, 50, 21);
    upDownX_ = vuzPutControl<gui::TUpDown>(scale, "UpDown1", 140, 18, 17, 21);
    vuzPutControl<gui::TLabel>(scale, "Label6", 164, 20, 12, 17, "%");
    vuzPutControl<gui::TLabel>(scale, "Label7", 8, 44, 70, 17, vuzGet(TfrxTextId::TextScaleY));
    scaleY_ = vuzPutControl<gui::TEdit>(scale, "E_ScaleY", 90, 42, 50, 21);
    upDownY_ = vuzPutControl<gui::TUpDown>(scale, "UpDown2", 140, 42, 17, 21);
    vuzPutControl<gui::TLabel>(scale, "Label8", 164, 44, 12, 17, "%");
    // Both scales share one range of 10 to 500 in steps of 10, starting at 100. Each arrow pair
    // writes its position into its edit through SetAssociate.
    for (auto [updown, edit] : {std::pair{upDownX_, scaleX_}, std::pair{upDownY_, scaleY_}}) {
      updown->SetMin(10);
      updown->SetMax(500);
      updown->SetIncrement(10);
      updown->SetAssociate(edit);
      updown->SetPosition(100);
      // The arrows change nothing while a refresh runs.
      updown->OnChanging = [this](rtl::TObject*, bool& allow) { allow = !(autoRefresh_ && preview_.Running()); };
    }

    auto* frames =
        vuzPutControl<gui::TGroupBox>(&f, "GroupFramesSettings", 4, 78, 263, 44, vuzGet(TfrxTextId::TextFrames));
    none_ = vuzPutControl<gui::TRadioButton>(frames, "RB_NoneFrames", 8, 20, 66, 17, vuzGet(TfrxTextId::ChoiceNone));
    simple_ = vuzPutControl<gui::TRadioButton>(frames, "RB_Simple", 76, 20, 86, 17, vuzGet(TfrxTextId::FramesText));
    graph_ = vuzPutControl<gui::TRadioButton>(frames, "RB_Graph", 164, 20, 96, 17, vuzGet(TfrxTextId::FramesGraphic));
    graph_->SetHint(vuzGet(TfrxTextId::TextOemOnly));
    graph_->SetShowHint(true);
    none_->SetChecked(true);

    auto* cells = vuzPutControl<gui::TGroupBox>(&f, "GroupCellProp", 4, 126, 263, 64, vuzGet(TfrxTextId::TextOptions));
    pageBreaks_ =
        vuzPutControl<gui::TCheckBox>(cells, "CB_PageBreaks", 8, 18, 124, 17, vuzGet(TfrxTextId::TextPageBreaks));
    oem_ = vuzPutControl<gui::TCheckBox>(cells, "CB_OEM", 136, 18, 124, 17, vuzGet(TfrxTextId::TextOemCodePage));
    emptyLines_ =
        vuzPutControl<gui::TCheckBox>(cells, "CB_EmptyLines", 8, 40, 124, 17, vuzGet(TfrxTextId::TextEmptyLines));
    leadSpaces_ =
        vuzPutControl<gui::TCheckBox>(cells, "CB_LeadSpaces", 136, 40, 124, 17, vuzGet(TfrxTextId::TextLeadSpaces));

    auto* range =
        vuzPutControl<gui::TGroupBox>(&f, "GroupPageRange", 4, 194, 263, 96, vuzGet(TfrxTextId::RangeCaption));
    vuzPutControl<gui::TLabel>(range, "Pages", 8, 22, 60, 17, vuzGet(TfrxTextId::TextPageNumbers));
    range_ = vuzPutControl<gui::TEdit>(range, "E_Range", 70, 20, 185, 21);
    auto* descr = vuzPutControl<gui::TLabel>(range, "Descr", 8, 46, 247, 44, vuzGet(TfrxTextId::TextPageNumbersHint));
    descr->SetAutoSize(false);
    descr->SetWordWrap(true);
    // Setting key to 0 swallows the keystroke, so the range field takes only the keys
    // vuzPageNumberKey accepts.
    range_->OnKeyPress = [](rtl::TObject*, char& key) {
      if (!vuzPageNumberKey(key)) key = 0;
    };

    printAfter_ =
        vuzPutControl<gui::TCheckBox>(&f, "CB_PrintAfter", 8, 298, 200, 17, vuzGet(TfrxTextId::TextPrintAfter));
    previewButton_ = vuzPutControl<gui::TSpeedButton>(&f, "BtnPreview", 236, 294, 28, 25, ">>");
    // Group index 1 with AllowAllUp lets this single speed button stay down after one click and
    // come up after the next. That Down state is what ApplyPreviewButton reads.
    previewButton_->SetGroupIndex(1);
    previewButton_->SetAllowAllUp(true);
    previewButton_->SetHint(vuzGet(TfrxTextId::TextPreviewResult));
    previewButton_->SetShowHint(true);
    vuzPutOkCancel(f, 110, 360);

    // The panel starts at 273 and is 354 wide, so it ends at 627, inside the wide client width of
    // 631 (277 + 354). kShift is half of that growth, (631 - 277) / 2 = 177, so widening keeps the
    // window centred.
    panel_ = vuzPutControl<gui::TPanel>(&f, "Panel2", kNarrowWidth - 4, 4, 354, 384);
    panel_->SetBevelOuter(gui::bvNone);
    auto* box = vuzPutControl<gui::TGroupBox>(panel_, "GroupBox1", 0, 0, 350, 380, vuzGet(TfrxTextId::TextPreview));
    vuzPutControl<gui::TLabel>(box, "Label1", 8, 20, 50, 17, vuzGet(TfrxTextId::TextWidth));
    pageWidth_ = vuzPutControl<gui::TLabel>(box, "PgWidth", 60, 20, 40, 17, "0");
    vuzPutControl<gui::TLabel>(box, "Label3", 104, 20, 50, 17, vuzGet(TfrxTextId::TextHeight));
    pageHeight_ = vuzPutControl<gui::TLabel>(box, "PgHeight", 156, 20, 40, 17, "0");
    auto* larger = vuzPutControl<gui::TSpeedButton>(box, "ToolButton1", 292, 14, 23, 22, "+");
    auto* smaller = vuzPutControl<gui::TSpeedButton>(box, "ToolButton2", 318, 14, 23, 22, "-");
    larger->SetHint(vuzGet(TfrxTextId::TextZoomIn));
    smaller->SetHint(vuzGet(TfrxTextId::TextZoomOut));
    larger->SetShowHint(true);
    smaller->SetShowHint(true);
    vuzPutControl<gui::TLabel>(box, "LBPage", 8, 46, 60, 17, vuzGet(TfrxTextId::TextPage));
    page_ = vuzPutControl<gui::TEdit>(box, "EPage", 70, 44, 50, 21);
    pageUpDown_ = vuzPutControl<gui::TUpDown>(box, "PageUpDown", 120, 44, 17, 21);
    pageUpDown_->SetOrientation(gui::udHorizontal);
    pageUpDown_->SetMin(1);
    pageUpDown_->SetAssociate(page_);
    pageUpDown_->SetPosition(1);
    memo_ = vuzPutControl<gui::TMemo>(box, "Preview", 8, 72, 334, 300);
    memo_->SetReadOnly(true);
    memo_->SetWordWrap(false);
    memo_->SetScrollBars(gui::ssBoth);
    memo_->Font().SetName("Courier New");
    memo_->Font().SetSize(8);

    // What refreshes the preview while it is shown.
    for (gui::TControl* c :
         std::initializer_list<gui::TControl*>{pageBreaks_, emptyLines_, leadSpaces_, none_, simple_, graph_})
      c->OnClick = [this](rtl::TObject*) { AutoRefresh(); };
    // Typing in the page or a scale edit refreshes the preview with each change. AutoRefresh
    // decides whether to run now or after the current refresh.
    for (gui::TEdit* e : {page_, scaleX_, scaleY_}) e->OnChange = [this](rtl::TObject*) { AutoRefresh(); };
    oem_->OnClick = [this](rtl::TObject*) { OemClicked(); };
    previewButton_->OnClick = [this](rtl::TObject*) { ApplyPreviewButton(); };
    larger->OnClick = [this](rtl::TObject*) {
      // The preview font grows only up to 30 and shrinks only down to 2, one point per click.
      if (memo_->Font().Size() < 30) memo_->Font().SetSize(memo_->Font().Size() + 1);
    };
    smaller->OnClick = [this](rtl::TObject*) {
      if (memo_->Font().Size() > 2) memo_->Font().SetSize(memo_->Font().Size() - 1);
    };
    // This runs with the button up and created_ still false, so it narrows the window and hides
    // the panel without moving the form's Left.
    ApplyPreviewButton();
    created_ = true;
  }

  // Fills the controls from the filter and the report.
  void Fill() {
    // The model reads the current settings from the filter. Show writes them into the controls
    // without setting off a refresh for each one.
    const TfrxTXTDialogOptions o = TfrxTXTDialogOptions::FromFilter(filter_);
    Show(o);
    printAfter_->SetVisible(o.PrintAfterVisible);
    auto* report = dynamic_cast<TfrxReport*>(filter_.Report);
    // A report without preview pages counts as 0 pages. The max with 1 keeps the page arrows'
    // maximum from falling below their minimum of 1.
    const int pages = report && report->PreviewPages() ? report->PreviewPages()->GetCount() : 0;
    pageUpDown_->SetMax(std::max(1, pages));
  }

  // On OK: the options into the filter; false with the refusal (its text
  // and the scale to correct) when a value is refused.
  bool Apply(TfrxOptionsRefusal& refusal) {
    const TfrxTXTDialogOptions options = Read();
    // The model both checks the options and stores them. On refusal it writes the message into
    // refusal.Text, and the focus target is then chosen below.
    if (options.ApplyTo(filter_, &refusal.Text)) return true;
    TfrxTXTDialogOptions widthOnly = options;
    // ScaleY is replaced by 100, a value in range, so the check depends on ScaleX alone. If X
    // passes, the scale Y edit gets the focus; otherwise the scale X edit does.
    widthOnly.ScaleY = "100";
    refusal.Control = widthOnly.ScalesValid() ? scaleY_ : scaleX_;
    return false;
  }

  std::unique_ptr<gui::TForm> form;

 private:
  // All of the model's state is taken from the controls here, including whether graph_ is enabled
  // and whether printAfter_ is visible. Show and ApplyTo can then reproduce them.
  TfrxTXTDialogOptions Read() const {
    TfrxTXTDialogOptions o;
    o.NoneFrames = none_->Checked();
    o.SimpleFrames = simple_->Checked();
    o.GraphFrames = graph_->Checked();
    o.GraphEnabled = graph_->Enabled();
    o.PageBreaks = pageBreaks_->Checked();
    o.OEM = oem_->Checked();
    o.EmptyLines = emptyLines_->Checked();
    o.LeadSpaces = leadSpaces_->Checked();
    o.PrintAfter = printAfter_->Checked();
    o.PrintAfterVisible = printAfter_->Visible();
    o.ScaleX = scaleX_->Text();
    o.ScaleY = scaleY_->Text();
    o.Range = range_->Text();
    return o;
  }

  // Sets the controls without refreshing on each of them.
  void Show(const TfrxTXTDialogOptions& o) {
    // The previous flag is restored rather than simply cleared. A Show nested inside another fill
    // therefore still leaves the outer fill guarded.
    const bool wasFilling = filling_;
    filling_ = true;
    graph_->SetEnabled(o.GraphEnabled);
    (o.GraphFrames ? graph_ : o.SimpleFrames ? simple_ : none_)->SetChecked(true);
    pageBreaks_->SetChecked(o.PageBreaks);
    oem_->SetChecked(o.OEM);
    emptyLines_->SetChecked(o.EmptyLines);
    leadSpaces_->SetChecked(o.LeadSpaces);
    printAfter_->SetChecked(o.PrintAfter);
    scaleX_->SetText(o.ScaleX);
    scaleY_->SetText(o.ScaleY);
    range_->SetText(o.Range);
    filling_ = wasFilling;
  }

  void OemClicked() {
    // This returns while Show is setting the controls, so the model's OEM rule runs only for a
    // real click and not for Show's own SetChecked.
    if (filling_) return;
    TfrxTXTDialogOptions o = Read();
    // The model works out the other options that depend on the new OEM state. Show puts them back
    // into the controls before the preview is redrawn.
    o.OemClicked();
    Show(o);
    AutoRefresh();
  }

  void ApplyPreviewButton() {
    gui::TForm& f = *form;
    // Opening the preview moves the form left by kShift and widens it. It also turns on
    // auto-refresh and draws the page at once.
    if (previewButton_->Down()) {
      autoRefresh_ = true;
      f.SetLeft(f.Left() - kShift);
      f.SetClientWidth(kWideWidth);
      panel_->SetVisible(true);
      shown_ = true;
      Refresh();
    } else {
      // The form is moved back only when it was earlier moved left. That is never the case during
      // construction, where created_ is false, nor when the preview was never opened.
      if (created_ && autoRefresh_) f.SetLeft(f.Left() + kShift);
      shown_ = false;
      autoRefresh_ = false;
      f.SetClientWidth(kNarrowWidth);
      panel_->SetVisible(false);
    }
  }

  // A change made while a refresh runs (the refresh pumps messages, so
  // keys typed fast into a scale or the page arrive meanwhile) is kept,
  // and the preview is refreshed again once the running refresh has
  // ended. Only the scales' arrows are refused meanwhile (OnChanging).
  void AutoRefresh() {
    // Nothing refreshes while the preview is hidden or while Show is filling the controls.
    if (!autoRefresh_ || filling_) return;
    if (preview_.Running())
      refreshAgain_ = true;
    else
      Refresh();
  }

  void Refresh() {
    // Each pass clears the flag first. AutoRefresh calls made during RefreshOnce set it again, and
    // the loop stops once the panel has been closed.
    do {
      refreshAgain_ = false;
      RefreshOnce();
    } while (refreshAgain_ && shown_);
  }

  void RefreshOnce() {
    // The preview may have been closed while an earlier pass pumped messages.
    if (!shown_) return;
    AnsiString error;
    const TfrxTXTDialogOptions o = Read();
    // A scale being typed passes through texts that are no scale (an empty
    // field, "2" on the way to "250"): the preview keeps the last page
    // until the scale is whole again, and only OK refuses it, in a message.
    if (!o.ScalesValid()) return;
    // A failed refresh with an empty error leaves the last page in place and shows no message.
    if (!preview_.Refresh(o, page_->Text(), &error)) {
      if (!error.empty()) gui::ShowMessage(error);
      return;
    }
    // The page as the export writes it: OEM text with its box characters.
    memo_->Font().SetName(o.OEM ? "Terminal" : "Courier New");
    memo_->SetWideText(vuzTXTPreviewDisplayText(preview_.Text(), o.OEM));
    pageWidth_->SetCaption(std::to_string(preview_.PageWidth()));
    pageHeight_->SetCaption(std::to_string(preview_.PageHeight()));
  }

  TfrxTXTExport& filter_;
  TfrxTXTPreview preview_;
  gui::TEdit *scaleX_, *scaleY_, *range_, *page_;
  gui::TUpDown *upDownX_, *upDownY_, *pageUpDown_;
  gui::TRadioButton *none_, *simple_, *graph_;
  gui::TCheckBox *pageBreaks_, *oem_, *emptyLines_, *leadSpaces_, *printAfter_;
  gui::TSpeedButton* previewButton_;
  gui::TPanel* panel_;
  gui::TLabel *pageWidth_, *pageHeight_;
  gui::TMemo* memo_;
  // shown_ says whether the preview panel is open, autoRefresh_ whether changes redraw it,
  // created_ whether the constructor has finished, and filling_ whether Show is writing the
  // controls.
  bool shown_ = false, autoRefresh_ = false, created_ = false, filling_ = false;
  bool refreshAgain_ = false;  // something changed while a refresh ran
};

// ---- the printer dialog ---------------------------------------------------------------------

class PrnInitDialog {
 public:
  explicit PrnInitDialog(TfrxTXTExport& filter) : filter_(filter), model_(filter) {
    form = vuzNewExportDialog("TfrxPrnInit", TfrxTextId::TextPrintCaption);
    gui::TForm& f = *form;
    f.SetClientWidth(360);
    f.SetClientHeight(372);

    auto* printer = vuzPutControl<gui::TGroupBox>(&f, "GroupBox1", 4, 4, 352, 56, vuzGet(TfrxTextId::TextPrinter));
    vuzPutControl<gui::TLabel>(printer, "Label4", 8, 24, 40, 17, vuzGet(TfrxTextId::TextPrinterName));
    printers_ = vuzPutControl<gui::TComboBox>(printer, "CB1", 50, 20, 200, 22);
    // The list is first prepared by vuzMakePrinterList. It is then filled from the global printer
    // list and set to that list's current printer.
    preview::vuzMakePrinterList(*printers_);
    printers_->SetItems(preview::vuzPrinters().Printers());
    printers_->SetItemIndex(preview::vuzPrinters().PrinterIndex());
    // Choosing a printer only tells the model. Close later decides whether that choice is kept.
    printers_->OnChange = [this](rtl::TObject*) { model_.SelectPrinter(printers_->ItemIndex()); };
    auto* properties =
        vuzPutControl<gui::TButton>(printer, "PropButton", 256, 19, 88, 25, vuzGet(TfrxTextId::TextPrinterSetup));
    properties->OnClick = [](rtl::TObject*) {
      // With no current printer the button does nothing.
      if (auto* p = preview::vuzPrinters().GetCurrentPrinter()) p->PropertiesDlg();
    };

    auto* copies = vuzPutControl<gui::TGroupBox>(&f, "GroupBox3", 4, 64, 352, 52, vuzGet(TfrxTextId::TextCopies));
    vuzPutControl<gui::TLabel>(copies, "Label2", 8, 24, 80, 17, vuzGet(TfrxTextId::TextCopiesCount));
    copiesEdit_ = vuzPutControl<gui::TMaskEdit>(copies, "E1", 100, 20, 50, 21);
    // Up to five digits (the mask's blanks are not part of the text).
    copiesEdit_->SetEditMask("99999;0;_");
    // The five-digit mask and this length let the user type 99999. Copies refuses more than four
    // digits, so OK turns such a count down rather than cutting it.
    copiesEdit_->SetMaxLength(5);
    copiesUpDown_ = vuzPutControl<gui::TUpDown>(copies, "UpDown1", 150, 20, 17, 21);
    copiesUpDown_->SetMin(1);
    // The arrows stop at 9999, the largest count Copies accepts.
    copiesUpDown_->SetMax(9999);
    copiesUpDown_->SetAssociate(copiesEdit_);
    copiesUpDown_->SetPosition(1);

    auto* options =
        vuzPutControl<gui::TGroupBox>(&f, "GroupBox2", 4, 120, 352, 216, vuzGet(TfrxTextId::TextPrintOptions));
    vuzPutControl<gui::TLabel>(options, "Label1", 8, 24, 80, 17, vuzGet(TfrxTextId::TextPrinterType));
    types_ = vuzPutControl<gui::TComboBox>(options, "ComboBox1", 96, 20, 194, 22);
    // The drop-down list style lets the user only pick one of the filter's printer types, never
    // type a name.
    types_->SetStyle(gui::csDropDownList);
    std::vector<AnsiString> names;
    for (int i = 0; i < filter_.PrinterTypesCount; ++i) names.push_back(filter_.PrinterTypes[i].Name);
    types_->SetItems(names);
    // The combo's order is the filter's PrinterTypes order, so the stored index selects the
    // matching name.
    types_->SetItemIndex(filter_.SelectedPrinterType);
    types_->OnChange = [this](rtl::TObject*) {
      // FillCommands builds from filter_.SelectedPrinterType, so it must run after the model has
      // taken the new type.
      model_.SelectType(types_->ItemIndex());
      FillCommands();
    };
    auto* load = vuzPutControl<gui::TSpeedButton>(options, "Button1", 294, 19, 24, 24, "...");
    auto* save = vuzPutControl<gui::TSpeedButton>(options, "Button2", 320, 19, 24, 24, "S");
    load->SetHint("Загрузить настройки принтера"_cp);
    save->SetHint("Сохранить настройки принтера"_cp);
    load->SetShowHint(true);
    save->SetShowHint(true);
    load->OnClick = [this](rtl::TObject*) { Load(); };
    save->OnClick = [this](rtl::TObject*) { Save(); };
    // The commands of the chosen type, one check box each.
    commands_ = vuzPutControl<gui::TPanel>(options, "CheckListBox1", 8, 48, 336, 160);
    commands_->SetBevelOuter(gui::bvLowered);
    // The boxes for the initially selected type are built here. Each later change of type rebuilds
    // them.
    FillCommands();

    vuzPutOkCancel(f, 200, 342);
  }

  std::unique_ptr<gui::TForm> form;

  // Ends the dialog: the copies on OK, the first printer back otherwise.
  void Close(int modalResult) { model_.Close(modalResult, Copies()); }

  // OK takes a copy count from 1 to 9999 only: twenty digits became 1 and
  // 99999 became 9999 without a word, so the user printed what he had not
  // asked for.
  bool Accept(TfrxOptionsRefusal& refusal) const {
    // Copies returns 0 for every refused text, so any positive count is accepted as typed.
    if (Copies() > 0) return true;
    refusal.Text = "Число копий должно быть целым числом от 1 до 9999"_cp;
    refusal.Control = copiesEdit_;
    return false;
  }

 private:
  // The number typed (the mask's blanks are not part of it); 0 when it is
  // none or outside 1 to 9999.
  int Copies() const {
    // Each check below returns 0. For example, "12" gives 12, while "99999" (five digits), "0" or
    // "0000" (below 1) and an empty field all give 0.
    const AnsiString text = rtl::Trim(copiesEdit_->Text());
    int copies = 0;
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != AnsiString::npos ||
        !rtl::TryStrToInt(text, copies) || copies < 1)
      return 0;
    return copies;
  }

  void FillCommands() {
    // The previous type's boxes are deleted before the new ones are made, so switching types never
    // stacks boxes on the panel.
    for (gui::TCheckBox* box : boxes_) delete box;
    boxes_.clear();
    const int type = filter_.SelectedPrinterType;
    // An index outside the filter's types leaves the panel empty.
    if (type < 0 || type >= filter_.PrinterTypesCount) return;
    const TfrxTXTPrinterType& t = filter_.PrinterTypes[type];
    for (int i = 0; i < t.CommandsCount; ++i) {
      // Command i lands in column i / 9 and row i % 9. For example, i = 10 goes to column 1, row
      // 1, at x = 169 and y = 21.
      const std::string name = "Command" + std::to_string(i);
      // Two columns, so the 12 commands of the longest built-in type fit.
      auto* box = vuzPutControl<gui::TCheckBox>(commands_, name.c_str(), 4 + (i / 9) * 165, 4 + (i % 9) * 17, 160, 17,
                                                t.Commands[i].Name);
      box->SetChecked(t.Commands[i].Enabled);
      // Each box captures its own index, so a click sets that command's Enabled flag through the
      // model.
      box->OnClick = [this, i, box](rtl::TObject*) { model_.SetCommandEnabled(i, box->Checked()); };
      boxes_.push_back(box);
    }
  }

  void Load() {
    gui::TOpenDialog open;
    open.DefaultExt = vuzGet(TfrxTextId::TextPrinterLoadExtension);
    open.Filter = vuzGet(TfrxTextId::TextPrinterLoadFilter);
    // Cancelling the file dialog changes nothing.
    if (!open.Execute()) return;
    try {
      filter_.LoadPrinterInit(open.FileName);
    } catch (const rtl::Exception& e) {
      gui::ShowMessage(e.Message());
    }
    // Whether the load worked or threw, the type combo and the command boxes are synced again to
    // whatever state the filter is now in.
    types_->SetItemIndex(filter_.SelectedPrinterType);
    FillCommands();
  }

  void Save() {
    gui::TSaveDialog save;
    save.DefaultExt = vuzGet(TfrxTextId::TextPrinterSaveExtension);
    save.Filter = vuzGet(TfrxTextId::TextPrinterSaveFilter);
    if (!save.Execute()) return;
    try {
      filter_.SavePrinterInit(save.FileName);
    } catch (const rtl::Exception& e) {
      // A failed save is reported in a message and leaves the dialog open.
      gui::ShowMessage(e.Message());
    }
  }

  TfrxTXTExport& filter_;
  TfrxPrnInitModel model_;
  gui::TComboBox *printers_, *types_;
  gui::TMaskEdit* copiesEdit_;
  gui::TUpDown* copiesUpDown_;
  gui::TPanel* commands_;
  std::vector<gui::TCheckBox*> boxes_;
};

}  // namespace

// Fill must run before the dialog is shown. Apply runs on OK and can keep the dialog open with a
// refusal.
int vuzShowTXTExportDialog(TfrxTXTExport& filter) {
  TxtExportDialog dialog(filter);
  dialog.Fill();
  if (vuzShowOptionsDialog(*dialog.form, [&](TfrxOptionsRefusal& refusal) { return dialog.Apply(refusal); }) !=
      gui::mrOk)
    return gui::mrCancel;
  // Even after OK, cancelling the file name prompt cancels the whole export.
  return vuzAskExportFileName(filter, vuzGet(TfrxTextId::TextFilter), vuzGet(TfrxTextId::TextExtension))
             ? gui::mrOk
             : gui::mrCancel;
}

// Accept keeps the dialog open until the copy count is valid.
int vuzShowPrnInitDialog(TfrxTXTExport& filter) {
  PrnInitDialog dialog(filter);
  const int result =
      vuzShowOptionsDialog(*dialog.form, [&](TfrxOptionsRefusal& refusal) { return dialog.Accept(refusal); });
  // The model is closed with the result for every outcome. On OK it takes the copies; otherwise it
  // puts the first printer back.
  dialog.Close(result);
  return result;
}

// Both handlers are installed on the TfrxTXTExport class. Every export made after this call shows
// these windows.
void vuzExportTXTGuiStartup() {
  TfrxTXTExport::SetDialogHandler([](TfrxTXTExport& filter) {
    // Where nobody can answer, the settings hold, as without a GUI.
    return gui::UserCanAnswer() ? vuzShowTXTExportDialog(filter) : rtl::mrOk;
  });
  TfrxTXTExport::SetPrinterDialogHandler(
      [](TfrxTXTExport& filter) { return gui::UserCanAnswer() ? vuzShowPrnInitDialog(filter) : rtl::mrOk; });
}

}  // namespace report
