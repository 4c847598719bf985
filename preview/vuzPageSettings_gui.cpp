/*
 * Builds the page settings dialog in code and drives it from a TfrxPageSettingsModel. push copies
 * the model's state into the controls, and pull copies the controls back. Each user event pulls,
 * lets the model react, then pushes. A local updating flag keeps the pushes from firing those
 * events again. OK validates through Accept and reopens the dialog after an error, so the page
 * changes only once every field is valid; any other result answers false.
 */
#include "preview/vuzPageSettings_gui.h"

#include <memory>

#include "platform/gui/application.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzDialogControls_gui.h"
#include "preview/vuzPageSettingsModel.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"

namespace preview {

namespace {
using report::TfrxTextId;
using report::vuzGet;

// A sheet upright or turned, as the orientation box shows it.
void PaintOrientation(gfx::TCanvas& c, bool portrait) {
  // The whole 48 by 48 box is cleared first. The sheet is then drawn white with a black outline:
  // 28 wide by 40 high upright, or 40 by 28 when turned.
  c.Brush().SetStyle(gfx::bsSolid);
  c.Brush().SetColor(gfx::clBtnFace);
  c.FillRect({0, 0, 48, 48});
  c.Pen().SetColor(0x000000);
  c.Brush().SetColor(0xFFFFFF);
  if (portrait)
    c.Rectangle(10, 2, 38, 42);
  else
    c.Rectangle(4, 10, 44, 38);
  c.Font().SetHeight(-16);
  // The clear brush draws the letter straight onto the white sheet, with no box behind it.
  c.Brush().SetStyle(gfx::bsClear);
  c.TextOut(19, portrait ? 12 : 14, "A");
}

// Reads the designer's Units setting from the report's ini file, or centimetres when there is no
// report or no ini file. An out-of-range stored value is left to the model, which treats it as
// centimetres.
int DesignerUnits(report::TfrxReport* report) {
  if (!report) return duCM;
  std::unique_ptr<rtl::TCustomIniFile> ini = report->GetIniFile();
  return ini ? ini->ReadInteger("Form.TfrxDesignerForm", "Units", 0) : duCM;
}

}  // namespace

bool vuzShowPageSettings(report::TfrxReport* report, report::TfrxComponent* page, bool& applyToAll) {
  // Without a page or a current printer, no dialog is shown and false is answered.
  TfrxCustomPrinter* printer = vuzPrinters().GetCurrentPrinter();
  if (!page || !printer) return false;
  // The model is filled before any control exists. s refers into the model, so push, pull and
  // Accept all work on the same state.
  TfrxPageSettingsModel model(*printer, DesignerUnits(report));
  model.Show(page);
  TfrxPageSettingsState& s = model.State();

  gui::TForm form(nullptr);
  form.SetName("PageSettingsForm");
  form.SetCaption(vuzGet(TfrxTextId::PageSettingsCaption));
  form.SetBorderStyle(gui::bsDialog);
  form.SetClientWidth(286);
  form.SetClientHeight(359);
  form.SetPosition(gui::poScreenCenter);
  vuzHelpOnF1(form, "TfrxPageSettingsForm");
  // updating stays true until the first push ends, so events fired while controls are created and
  // filled are ignored.
  bool updating = true;

  auto* size = vuzMakeControl<gui::TGroupBox>(&form, &form, "SizeL", 4, 4, 277, 101);
  size->SetCaption(vuzGet(TfrxTextId::PageSize));
  auto* paper = vuzMakeControl<gui::TComboBox>(&form, size, "SizeCB", 12, 18, 253, 21);
  paper->SetStyle(gui::csDropDownList);
  paper->SetItems(s.Papers);
  vuzMakeControl<gui::TLabel>(&form, size, "WidthL", 12, 50, 60, 16)->SetCaption(vuzGet(TfrxTextId::PageWidth));
  auto* width = vuzMakeControl<gui::TEdit>(&form, size, "WidthE", 80, 46, 61, 21);
  vuzMakeControl<gui::TLabel>(&form, size, "UnitL1", 146, 50, 30, 16)->SetCaption(s.UnitName);
  vuzMakeControl<gui::TLabel>(&form, size, "HeightL", 12, 76, 60, 16)->SetCaption(vuzGet(TfrxTextId::PageHeight));
  auto* height = vuzMakeControl<gui::TEdit>(&form, size, "HeightE", 80, 72, 61, 21);
  vuzMakeControl<gui::TLabel>(&form, size, "UnitL2", 146, 76, 30, 16)->SetCaption(s.UnitName);

  auto* orientation = vuzMakeControl<gui::TGroupBox>(&form, &form, "OrientationL", 4, 108, 277, 73);
  orientation->SetCaption(vuzGet(TfrxTextId::PageOrientation));
  // One picture per orientation in the same place; the checked one shows.
  auto* portraitImg = vuzMakeControl<gui::TPaintBox>(&form, orientation, "PortraitImg", 12, 18, 48, 48);
  auto* landscapeImg = vuzMakeControl<gui::TPaintBox>(&form, orientation, "LandscapeImg", 12, 18, 48, 48);
  auto* portrait = vuzMakeControl<gui::TRadioButton>(&form, orientation, "PortraitRB", 80, 22, 180, 17);
  portrait->SetCaption(vuzGet(TfrxTextId::OrientationPortrait));
  auto* landscape = vuzMakeControl<gui::TRadioButton>(&form, orientation, "LandscapeRB", 80, 44, 180, 17);
  landscape->SetCaption(vuzGet(TfrxTextId::OrientationLandscape));
  // Each picture paints itself on demand; push makes exactly one of them visible.
  portraitImg->OnPaint = [portraitImg](gui::TObject*) { PaintOrientation(portraitImg->Canvas(), true); };
  landscapeImg->OnPaint = [landscapeImg](gui::TObject*) { PaintOrientation(landscapeImg->Canvas(), false); };

  auto* margins = vuzMakeControl<gui::TGroupBox>(&form, &form, "MarginsL", 4, 184, 277, 81);
  margins->SetCaption(vuzGet(TfrxTextId::PageMargins));
  struct MarginField {
    const char *label, *edit, *unit;
    TfrxTextId text;
    int left, top;
    AnsiString* value;
    gui::TEdit* control = nullptr;
  } fields[] = {{"LeftL", "MarginLeftE", "UnitL3", TfrxTextId::MarginLeft, 12, 22, &s.Left},
                {"TopL", "MarginTopE", "UnitL4", TfrxTextId::MarginTop, 12, 50, &s.Top},
                {"RightL", "MarginRightE", "UnitL5", TfrxTextId::MarginRight, 144, 22, &s.Right},
                {"BottomL", "MarginBottomE", "UnitL6", TfrxTextId::MarginBottom, 144, 50, &s.Bottom}};
  // Each margin gets a label, an edit 58 pixels to its right and a unit label 102 pixels to its
  // right. The edit is stored back into the array, so push and pull pair each edit with its state
  // string.
  for (MarginField& f : fields) {
    vuzMakeControl<gui::TLabel>(&form, margins, f.label, f.left, f.top + 4, 56, 16)->SetCaption(vuzGet(f.text));
    f.control = vuzMakeControl<gui::TEdit>(&form, margins, f.edit, f.left + 58, f.top, 41, 21);
    vuzMakeControl<gui::TLabel>(&form, margins, f.unit, f.left + 102, f.top + 4, 24, 16)->SetCaption(s.UnitName);
  }

  auto* other = vuzMakeControl<gui::TGroupBox>(&form, &form, "OtherL", 4, 268, 277, 57);
  other->SetCaption(vuzGet(TfrxTextId::PageOther));
  auto* current = vuzMakeControl<gui::TRadioButton>(&form, other, "ApplyToCurRB", 12, 16, 253, 17);
  current->SetCaption(vuzGet(TfrxTextId::ApplyToCurrentPage));
  auto* all = vuzMakeControl<gui::TRadioButton>(&form, other, "ApplyToAllRB", 12, 34, 253, 17);
  all->SetCaption(vuzGet(TfrxTextId::ApplyToAllPages));
  vuzDialogButton(form, "OKB", 126, 330, report::TfrxTextId::Ok, gui::mrOk);
  vuzDialogButton(form, "CancelB", 206, 330, report::TfrxTextId::Cancel, gui::mrCancel);

  auto push = [&] {
    updating = true;
    paper->SetItemIndex(s.Paper);
    width->SetCaption(s.Width);
    height->SetCaption(s.Height);
    portrait->SetChecked(s.Portrait);
    landscape->SetChecked(!s.Portrait);
    for (MarginField& f : fields) f.control->SetCaption(*f.value);
    current->SetChecked(!s.ApplyToAll);
    all->SetChecked(s.ApplyToAll);
    portraitImg->SetVisible(s.Portrait);
    landscapeImg->SetVisible(!s.Portrait);
    updating = false;
  };
  auto pull = [&] {
    // No selection (-1) is taken as position 0.
    s.Paper = std::max(0, paper->ItemIndex());
    s.Width = width->Caption();
    s.Height = height->Caption();
    for (MarginField& f : fields) *f.value = f.control->Caption();
    // ApplyToAll follows the all-pages button only; the current-page button is its complement.
    s.ApplyToAll = all->Checked();
  };
  // A new paper lets the model fetch the printer's size, and the new sizes are pushed back into
  // the edits.
  paper->OnSelect = [&](gui::TObject*) {
    if (updating) return;
    pull();
    model.PaperChanged();
    push();
  };
  // Both radio buttons share this handler. The model receives the portrait button's state, so a
  // click on landscape passes false.
  auto turned = [&](gui::TObject*) {
    if (updating) return;
    pull();
    model.SetPortrait(portrait->Checked());
    push();
  };
  portrait->OnClick = turned;
  landscape->OnClick = turned;
  // Typing a size lets the model move the choice to position 0. Only the paper box is set again;
  // the edit being typed in is not rewritten.
  auto edited = [&](gui::TObject*) {
    if (updating) return;
    pull();
    model.SizeEdited();
    updating = true;
    paper->SetItemIndex(s.Paper);
    updating = false;
  };
  width->OnChange = edited;
  height->OnChange = edited;
  push();

  // OK keeps the dialog open until every field reads as a number.
  for (;;) {
    if (form.ShowModal() != gui::mrOk) return false;
    pull();
    AnsiString error;
    if (model.Accept(page, error)) break;
    // The error names the field. The loop then shows the same form again, with the typed values
    // still in it.
    gui::Application->MessageBox(error, form.Caption(), 0x30);
  }
  // applyToAll is written only after Accept succeeded.
  applyToAll = s.ApplyToAll;
  return true;
}

}  // namespace preview
