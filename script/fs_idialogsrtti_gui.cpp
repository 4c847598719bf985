/*
 * Installs GUI handlers into the shared fsDialogHandlers table and implements them with the
 * toolkit's dialogs. Each handler first asks gui::UserCanAnswer and declines with false when no
 * one can answer, which leaves the caller's non-GUI behaviour in charge; otherwise it fills the
 * out value and answers true. The Execute handler picks a toolkit dialog by the script object's
 * dynamic type, copies the object's settings in, shows the dialog, and copies results back only on
 * confirmation. fsInputQuery builds the input dialog as a modal form with a label, an edit and two
 * buttons.
 */
#include "script/fs_idialogsrtti_gui.h"

#include <memory>

#include "platform/gui/answering.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "script/fs_idialogsrtti.h"

namespace script {

using namespace rtl::literals;

namespace {

// Copies every setting into the toolkit dialog, but after OK copies back only FileName,
// FilterIndex and Files; on cancel the script object is left as it was.
bool ShowFileDialog(TOpenDialog& d) {
  std::unique_ptr<gui::TOpenDialog> dialog;
  // TSaveDialog derives from TOpenDialog, and the caller's TOpenDialog cast matches both, so the
  // save case has to be told apart here.
  if (dynamic_cast<TSaveDialog*>(&d))
    dialog = std::make_unique<gui::TSaveDialog>();
  else
    dialog = std::make_unique<gui::TOpenDialog>();
  dialog->FileName = d.FileName;
  dialog->Filter = d.Filter;
  dialog->FilterIndex = d.FilterIndex;
  dialog->DefaultExt = d.DefaultExt;
  dialog->InitialDir = d.InitialDir;
  dialog->Title = d.Title;
  dialog->Options = d.Options;
  if (!dialog->Execute()) return false;
  d.FileName = dialog->FileName;
  d.FilterIndex = dialog->FilterIndex;
  // Cleared before refilling, so files chosen by an earlier Execute do not linger.
  d.Files.Clear();
  for (const AnsiString& f : dialog->Files) d.Files.Add(f);
  return true;
}

bool ShowColorDialog(TColorDialog& d) {
  gui::TColorDialog dialog;
  dialog.Color = static_cast<gui::TColor>(d.Color);
  if (!dialog.Execute()) return false;
  d.Color = static_cast<std::int32_t>(dialog.Color);
  return true;
}

bool ShowFontDialog(TFontDialog& d) {
  gui::TFontDialog dialog;
  // The cast is null when Font() is null or is not a gfx::TFont; the dialog then starts from its
  // own font and nothing is copied back.
  auto* font = dynamic_cast<gfx::TFont*>(d.Font());
  if (font) dialog.Font.Assign(*font);
  if (!dialog.Execute()) return false;
  if (font) font->Assign(dialog.Font);
  return true;
}

}  // namespace

void fsUseGuiDialogs() {
  TfsDialogHandlers& handlers = fsDialogHandlers();
  handlers.Execute = [](TCommonDialog& dialog, bool& confirmed) {
    // Where nobody can answer, a dialog would wait for ever.
    if (!gui::UserCanAnswer()) return false;
    // TSaveDialog matches this first branch too. A dialog of any other type is declined, so Ask
    // treats it as unanswered.
    if (auto* file = dynamic_cast<TOpenDialog*>(&dialog))
      confirmed = ShowFileDialog(*file);
    else if (auto* color = dynamic_cast<TColorDialog*>(&dialog))
      confirmed = ShowColorDialog(*color);
    else if (auto* font = dynamic_cast<TFontDialog*>(&dialog))
      confirmed = ShowFontDialog(*font);
    else
      return false;
    return true;
  };
  handlers.MessageDlg = [](const AnsiString& message, int type, unsigned buttons, int& result) {
    if (!gui::UserCanAnswer()) return false;
    result = gui::MessageDlg(message, static_cast<gui::TMsgDlgType>(type), static_cast<gui::TMsgDlgButtons>(buttons));
    return true;
  };
  handlers.InputQuery = [](const AnsiString& caption, const AnsiString& prompt, AnsiString& value, bool& confirmed) {
    if (!gui::UserCanAnswer()) return false;
    confirmed = fsInputQuery(caption, prompt, value);
    return true;
  };
}

bool fsInputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
  gui::TForm form(nullptr);
  form.SetBorderStyle(gui::bsDialog);
  form.SetPosition(gui::poScreenCenter);
  form.SetCaption(caption);
  form.SetClientWidth(260);
  form.SetClientHeight(100);
  // Each control is created with the form as owner and parented to it, so the stack-allocated form
  // is the one place that lays them out and holds them.
  auto* label = new gui::TLabel(&form);
  label->SetParent(&form);
  label->SetBounds(8, 8, 244, 16);
  label->SetCaption(prompt);
  auto* edit = new gui::TEdit(&form);
  edit->SetName("Edit");
  edit->SetParent(&form);
  edit->SetBounds(8, 28, 244, 21);
  edit->SetText(value);
  auto* ok = new gui::TButton(&form);
  ok->SetParent(&form);
  ok->SetBounds(96, 64, 75, 25);
  ok->SetCaption("OK");
  ok->SetDefault(true);
  ok->SetModalResult(gui::mrOk);
  auto* cancel = new gui::TButton(&form);
  cancel->SetParent(&form);
  cancel->SetBounds(177, 64, 75, 25);
  cancel->SetCaption("Отмена"_cp);  // as the message boxes label it
  cancel->SetCancel(true);
  cancel->SetModalResult(gui::mrCancel);
  // Any result other than mrOk, for example Cancel or the key that SetCancel binds, leaves value
  // unchanged.
  if (form.ShowModal() != gui::mrOk) return false;
  value = edit->Text();
  return true;
}

}  // namespace script
