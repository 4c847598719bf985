/*
 * Shows a modal dialog with a printer's properties, as held by TfrxPrinterPropertiesModel, as
 * labelled drop-down lists, and writes the choices back when OK is pressed. The model works out
 * every control's rectangle from the property list and a measuring callback, TextWidth, which
 * sizes text in the dialog's font. The dialog keeps its combo boxes in property order. On OK, Pull
 * copies each list's ItemIndex into the model entry with the same index, and only then does
 * vuzShowPrinterProperties call Accept.
 */
#include "preview/vuzPrinterProperties_gui.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzDialogControls_gui.h"
#include "preview/vuzPrinterPropertiesModel.h"

namespace preview {

namespace {

// The width the form's font gives a text, as a label sizes itself.
int TextWidth(gui::TForm& form, const AnsiString& text) {
  // The label is parented to the form so that it takes the form's font. It is unparented again
  // before the unique_ptr frees it.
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
    // The font is set before LayOut below, because TextWidth measures the captions in it.
    Font().SetName("Tahoma");
    Font().SetHeight(-11);
    vuzHelpOnF1(*this, "TfrxPrinterPropertiesDialog");

    const std::vector<TfrxPrinterProperty>& properties = model_.Properties();
    const TfrxPrinterPropertiesLayout at = TfrxPrinterPropertiesModel::LayOut(
        properties, [this](const AnsiString& text) { return TextWidth(*this, text); });
    for (std::size_t i = 0; i < properties.size(); ++i) {
      // Controls are named by index, e.g. SettingL0 and SettingCB0 for the first property.
      const std::string n = std::to_string(i);
      Place<gui::TLabel>("SettingL" + n, at.Captions[i])->SetCaption(properties[i].Caption);
      auto* list = Place<gui::TComboBox>("SettingCB" + n, at.Lists[i]);
      list->SetStyle(gui::csDropDownList);
      list->SetItems(properties[i].Items);
      list->SetItemIndex(properties[i].ItemIndex);
      lists_.push_back(list);
    }
    // With no properties the dialog holds only this message and the two buttons.
    if (properties.empty()) Place<gui::TLabel>("NoneL", at.NoSettings)->SetCaption(model.NoSettingsText());
    vuzDialogButton(*this, "OkB", at.Ok.Left, at.Ok.Top, report::TfrxTextId::Ok, gui::mrOk);
    vuzDialogButton(*this, "CancelB", at.Cancel.Left, at.Cancel.Top, report::TfrxTextId::Cancel, gui::mrCancel);
    SetClientWidth(at.Width);
    SetClientHeight(at.Height);
  }

  // The lists' choices into the model.
  void Pull() {
    // Relies on lists_ having one entry per property, in the order the constructor built them.
    for (std::size_t i = 0; i < lists_.size(); ++i) model_.Properties()[i].ItemIndex = lists_[i]->ItemIndex();
  }

 private:
  template <class T>
  T* Place(const std::string& name, const gfx::TRect& r) {
    return vuzMakeControl<T>(this, this, name.c_str(), r.Left, r.Top, r.Width(), r.Height());
  }

  TfrxPrinterPropertiesModel& model_;
  std::vector<gui::TComboBox*> lists_;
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
