/*
 * Builds the search form by hand at fixed pixel positions and shows it modally. On OK it writes
 * the typed text and the from-the-top and match-case choices to the caller's variables, and
 * remembers the text in vuzLastSearchText for the next call. On Cancel nothing is written. The
 * from-start box starts unchecked on every call; only the match-case box is preset from its
 * argument.
 */
#include "preview/vuzSearchDialog_gui.h"

#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "preview/vuzDialogControls_gui.h"
#include "preview/vuzPageSettingsModel.h"
#include "report/res/vuzRes.h"

namespace preview {

using report::TfrxTextId;
using report::vuzGet;

bool vuzShowSearchDialog(rtl::WideString& text, bool& fromTop, bool& matchCase) {
  gui::TForm dialog(nullptr);
  dialog.SetName("SearchDialog");
  dialog.SetCaption(vuzGet(TfrxTextId::SearchCaption));
  dialog.SetBorderStyle(gui::bsDialog);
  dialog.SetClientWidth(252);
  dialog.SetClientHeight(150);
  dialog.SetPosition(gui::poScreenCenter);
  vuzHelpOnF1(dialog, "TfrxSearchDialog");
  vuzMakeControl<gui::TLabel>(&dialog, &dialog, "TextL", 8, 8, 236, 16)->SetCaption(vuzGet(TfrxTextId::SearchText));
  auto* edit = vuzMakeControl<gui::TEdit>(&dialog, &dialog, "TextE", 8, 26, 236, 21);
  edit->SetWideText(vuzLastSearchText());
  // The replacement text's line is part of the form but never shown: the
  // preview only searches.
  auto* replace = vuzMakeControl<gui::TPanel>(&dialog, &dialog, "ReplacePanel", 0, 50, 252, 48);
  replace->SetBevelOuter(gui::bvNone);
  replace->SetVisible(false);
  // These controls are owned by the dialog but parented to the hidden panel, so they stay hidden
  // with it.
  vuzMakeControl<gui::TLabel>(&dialog, replace, "ReplaceL", 8, 4, 236, 16)
      ->SetCaption(vuzGet(TfrxTextId::SearchReplace));
  vuzMakeControl<gui::TEdit>(&dialog, replace, "ReplaceE", 8, 22, 236, 21);
  // Sits over the hidden panel's area, which is free because the panel is never shown.
  auto* group = vuzMakeControl<gui::TGroupBox>(&dialog, &dialog, "SearchL", 8, 54, 236, 56);
  group->SetCaption(vuzGet(TfrxTextId::SearchOptions));
  auto* top = vuzMakeControl<gui::TCheckBox>(&dialog, group, "TopCB", 8, 16, 220, 17);
  top->SetCaption(vuzGet(TfrxTextId::SearchFromStart));
  auto* caseBox = vuzMakeControl<gui::TCheckBox>(&dialog, group, "CaseCB", 8, 34, 220, 17);
  caseBox->SetCaption(vuzGet(TfrxTextId::SearchMatchCase));
  caseBox->SetChecked(matchCase);
  vuzDialogButton(dialog, "OkB", 88, 118, report::TfrxTextId::Ok, gui::mrOk);
  vuzDialogButton(dialog, "CancelB", 169, 118, report::TfrxTextId::Cancel, gui::mrCancel);
  dialog.SetActiveControl(edit);
  // The text is selected now and again each time the form is activated, so typing replaces the
  // offered text.
  dialog.OnActivate = [edit](gui::TObject*) { edit->SelectAll(); };
  edit->SelectAll();
  if (dialog.ShowModal() != gui::mrOk) return false;
  text = edit->WideText();
  vuzLastSearchText() = text;
  fromTop = top->Checked();
  matchCase = caseBox->Checked();
  return true;
}

}  // namespace preview
