#include "preview/vuzPrinterProperties_gui.h"

#include <algorithm>
#include <memory>

#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzPrinterPropertiesModel.h"
#include "report/res/vuzRes.h"

namespace preview {

namespace {

using namespace rtl::literals;

constexpr int kMargin = 12, kRowHeight = 28, kGap = 12, kComboExtra = 36, kMinComboWidth = 160;

// The width the form's font gives a text, as a label sizes itself.
int TextWidth(gui::TForm& form, const AnsiString& text) {
  auto label = std::make_unique<gui::TLabel>(nullptr);
  label->SetVisible(false);
  label->SetParent(&form);
  label->SetCaption(text);
  const int width = label->Width();
  label->SetParent(nullptr);
  return width;
}

class TfrxPrinterPropertiesDialog : public gui::TForm {
 public:
  explicit TfrxPrinterPropertiesDialog(TfrxPrinterPropertiesModel& model) : gui::TForm(nullptr), model_(model) {
    SetName("PrinterPropertiesDialog");
    SetCaption(model.Caption());
    SetBorderStyle(gui::bsDialog);
    SetPosition(gui::poScreenCenter);
    Font().SetName("Tahoma");
    Font().SetHeight(-11);

    std::vector<TfrxPrinterProperty>& properties = model_.Properties();
    int labelWidth = 0, comboWidth = kMinComboWidth;
    for (const TfrxPrinterProperty& p : properties) {
      labelWidth = std::max(labelWidth, TextWidth(*this, p.Caption));
      for (const AnsiString& item : p.Items) comboWidth = std::max(comboWidth, TextWidth(*this, item) + kComboExtra);
    }
    comboWidth = std::min(comboWidth, 420);
    int top = kMargin;
    for (std::size_t i = 0; i < properties.size(); ++i) {
      auto* label = new gui::TLabel(this);
      label->SetName("SettingL" + std::to_string(i));
      label->SetParent(this);
      label->SetCaption(properties[i].Caption);
      label->SetLeft(kMargin);
      label->SetTop(top + 4);
      auto* combo = new gui::TComboBox(this);
      combo->SetName("SettingCB" + std::to_string(i));
      combo->SetParent(this);
      combo->SetStyle(gui::csDropDownList);
      combo->SetBounds(kMargin + labelWidth + kGap, top, comboWidth, 21);
      combo->SetItems(properties[i].Items);
      combo->SetItemIndex(properties[i].ItemIndex);
      combos_.push_back(combo);
      top += kRowHeight;
    }
    if (properties.empty()) {
      // A queue that offers no choice (a raw queue): say so rather than show nothing.
      auto* none = new gui::TLabel(this);
      none->SetName("NoneL");
      none->SetParent(this);
      none->SetCaption("Принтер не предлагает настроек."_cp);
      none->SetLeft(kMargin);
      none->SetTop(top + 4);
      labelWidth = std::max(labelWidth, none->Width() - kGap - comboWidth);
      top += kRowHeight;
    }
    const int width = std::max(kMargin + labelWidth + kGap + comboWidth + kMargin, 2 * 75 + 5 + 2 * kMargin);
    top += 4;
    auto* ok = new gui::TButton(this);
    ok->SetName("OkB");
    ok->SetParent(this);
    ok->SetBounds(width - kMargin - 75 - 5 - 75, top, 75, 25);
    ok->SetCaption(report::vuzGet(1));
    ok->SetDefault(true);
    ok->SetModalResult(gui::mrOk);
    auto* cancel = new gui::TButton(this);
    cancel->SetName("CancelB");
    cancel->SetParent(this);
    cancel->SetBounds(width - kMargin - 75, top, 75, 25);
    cancel->SetCaption(report::vuzGet(2));
    cancel->SetCancel(true);
    cancel->SetModalResult(gui::mrCancel);
    SetClientWidth(width);
    SetClientHeight(top + 25 + kMargin);
  }

  // The lists' choices into the model.
  void Pull() {
    for (std::size_t i = 0; i < combos_.size(); ++i) model_.Properties()[i].ItemIndex = combos_[i]->ItemIndex();
  }

 private:
  TfrxPrinterPropertiesModel& model_;
  std::vector<gui::TComboBox*> combos_;
};

}  // namespace

bool vuzShowPrinterProperties(TfrxPrinter& printer) {
  TfrxPrinterPropertiesModel model(printer);
  TfrxPrinterPropertiesDialog dialog(model);
  if (dialog.ShowModal() != gui::mrOk) return false;
  dialog.Pull();
  model.Accept();
  return true;
}

}  // namespace preview
