#include "export/core/vuzExportDialogs_gui.h"

#include "export/core/vuzExportDialogs.h"
#include "export/core/vuzExportRes.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/rtl/scope_guard.h"
#include "report/res/vuzRes.h"
#include "report/vuzUtils.h"

namespace report {

std::unique_ptr<gui::TForm> vuzNewExportDialog(const char* name, TfrxTextId captionKey) {
  vuzLoadExportResources();
  return vuzNewExportDialog(name, vuzGet(captionKey));
}

std::unique_ptr<gui::TForm> vuzNewExportDialog(const char* name, const AnsiString& caption) {
  vuzLoadExportResources();
  auto form = std::make_unique<gui::TForm>(nullptr);
  form->SetName(name);
  form->SetBorderStyle(gui::bsDialog);
  form->SetPosition(gui::poScreenCenter);
  form->SetKeyPreview(true);
  form->SetCaption(caption);
  const AnsiString helpTopic = name;
  form->OnKeyDown = [helpTopic](rtl::TObject*, gui::Word& key, gui::TShiftState) {
    if (key == gui::VK_F1) vuzResources().Help(helpTopic);
  };
  return form;
}

void vuzPutOkCancel(gui::TForm& form, int left, int top) {
  auto* ok = vuzPutControl<gui::TButton>(&form, "OK", left, top, 75, 25, vuzGet(TfrxTextId::Ok));
  ok->SetDefault(true);
  ok->SetModalResult(gui::mrOk);
  auto* cancel = vuzPutControl<gui::TButton>(&form, "Cancel", left + 81, top, 75, 25, vuzGet(TfrxTextId::Cancel));
  cancel->SetCancel(true);
  cancel->SetModalResult(gui::mrCancel);
}

namespace {
// The focus on control, on whatever tab page it sits.
void FocusForCorrection(gui::TControl* control) {
  if (!control) return;
  for (gui::TControl* c = control; c; c = c->Parent())
    if (auto* page = dynamic_cast<gui::TTabSheet*>(c); page && page->PageControl())
      page->PageControl()->SetActivePage(page);
  // The window first: it lost the keys to the message.
  if (gui::TForm* form = control->ParentForm()) form->SetFocus();
  if (control->CanFocus()) control->SetFocus();
  if (auto* edit = dynamic_cast<gui::TEdit*>(control)) edit->SelectAll();
}
}  // namespace

namespace {
// The page numbers the window exports, when it has them: a list the export
// cannot read (pasted past the key filter: "1e40", a page beyond the int
// range) is refused here, as in every options window, instead of stopping
// the export later with the runtime's conversion error.
bool PageListReadable(gui::TForm& form, TfrxOptionsRefusal& refusal) {
  auto* numbers = dynamic_cast<gui::TRadioButton*>(form.FindComponent("PageNumbersRB"));
  if (!numbers) numbers = dynamic_cast<gui::TRadioButton*>(form.FindComponent("rbNumbers"));
  auto* edit = dynamic_cast<gui::TEdit*>(form.FindComponent(numbers ? "PageNumbersE" : "E_Range"));
  if (!edit || (numbers && !numbers->Checked()) || vuzPageNumbersReadable(edit->Text())) return true;
  refusal.Text = vuzGet(TfrxTextId::RangeNumbersHint);
  refusal.Control = edit;
  return false;
}
}  // namespace

int vuzShowOptionsDialog(gui::TForm& form, const std::function<bool(TfrxOptionsRefusal&)>& accept) {
  // The refusal is given while the window is still shown (its close is
  // refused), so the message stands above it and the window never goes
  // away under the user's eyes; ending the modal loop first withdrew it
  // until the message was answered.
  auto previous = form.OnCloseQuery;
  rtl::ScopeGuard restore([&] { form.OnCloseQuery = previous; });
  form.OnCloseQuery = [&](rtl::TObject* sender, bool& canClose) {
    if (previous) previous(sender, canClose);
    if (!canClose || form.ModalResult() != gui::mrOk) return;
    TfrxOptionsRefusal refusal;
    if (PageListReadable(form, refusal) && accept(refusal)) return;
    canClose = false;
    if (!refusal.Text.empty()) {
      if (refusal.Caption.empty())
        gui::ShowMessage(refusal.Text);
      else
        gui::MessageBox(refusal.Text, refusal.Caption, refusal.Flags);
    }
    FocusForCorrection(refusal.Control);
  };
  return form.ShowModal() == gui::mrOk ? gui::mrOk : gui::mrCancel;
}

TfrxPageRangeControls vuzPlacePageRange(gui::TControl* parent, int left, int top, int width, int height) {
  auto* range = vuzPutControl<gui::TGroupBox>(parent, "GroupPageRange", left, top, width, height,
                                              vuzGet(TfrxTextId::RangeCaption));
  TfrxPageRangeControls c{};
  c.All = vuzPutControl<gui::TRadioButton>(range, "AllRB", 8, 20, 120, 17, vuzGet(TfrxTextId::RangeAll));
  c.Current = vuzPutControl<gui::TRadioButton>(range, "CurPageRB", 8, 40, 120, 17, vuzGet(TfrxTextId::RangeCurrent));
  c.Numbers = vuzPutControl<gui::TRadioButton>(range, "PageNumbersRB", 8, 60, 80, 17, vuzGet(TfrxTextId::RangeNumbers));
  c.PageNumbers = vuzPutControl<gui::TEdit>(range, "PageNumbersE", 92, 58, width - 100, 21);
  auto* hint =
      vuzPutControl<gui::TLabel>(range, "DescrL", 8, height - 38, width - 16, 32, vuzGet(TfrxTextId::RangeNumbersHint));
  hint->SetWordWrap(true);
  gui::TRadioButton* numbers = c.Numbers;
  c.PageNumbers->OnChange = [numbers](rtl::TObject*) { numbers->SetChecked(true); };
  c.PageNumbers->OnKeyPress = [](rtl::TObject*, char& key) {
    if (!vuzPageNumberKey(key)) key = 0;
  };
  return c;
}

void TfrxPageRangeControls::Show(TfrxPageRange pages, const AnsiString& numbers) const {
  (pages == pgNumbers ? Numbers : pages == pgCurrent ? Current : All)->SetChecked(true);
  if (!numbers.empty()) PageNumbers->SetText(numbers);
}

TfrxPageRange TfrxPageRangeControls::Selected() const {
  return Numbers->Checked() ? pgNumbers : Current->Checked() ? pgCurrent : pgAll;
}

bool vuzAskExportFileName(TfrxCustomExportFilter& filter, const AnsiString& fileFilter, const AnsiString& defaultExt) {
  if (filter.ExportToTemp) return true;
  gui::TSaveDialog save;
  save.Filter = fileFilter;
  save.DefaultExt = defaultExt;
  save.FileName = vuzExportSaveName(filter);
  if (!filter.DefaultPath.empty()) save.InitialDir = filter.DefaultPath;
  if (filter.OverwritePrompt) save.Options |= gui::ofOverwritePrompt;
  if (!save.Execute()) return false;
  filter.FileName = save.FileName;
  return true;
}

}  // namespace report
