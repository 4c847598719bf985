// What the preview's dialogs build their windows from: a named control at
// its place, the OK and Cancel buttons, F1 opening the dialog's help topic.
#pragma once
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzRes.h"

namespace preview {

// A control of the owner, named and placed on the parent.
template <class T>
T* vuzMakeControl(gui::TComponent* owner, gui::TControl* parent, const char* name, int l, int t, int w, int h) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  return c;
}

// A 75 x 25 button with the language table's text; OK is the default
// button, any other result the cancelling one.
inline gui::TButton* vuzDialogButton(gui::TForm& form, const char* name, int left, int top, report::TfrxTextId text,
                                     gui::TModalResult result) {
  auto* b = vuzMakeControl<gui::TButton>(&form, &form, name, left, top, 75, 25);
  b->SetCaption(report::vuzGet(text));
  b->SetModalResult(result);
  if (result == gui::mrOk)
    b->SetDefault(true);
  else
    b->SetCancel(true);
  return b;
}

// F1 in the dialog opens the help at the topic.
inline void vuzHelpOnF1(gui::TForm& form, const char* topic) {
  form.SetKeyPreview(true);
  form.OnKeyDown = [topic](gui::TObject*, gui::Word& key, gui::TShiftState) {
    if (key == gui::VK_F1) report::vuzResources().Help(topic);
  };
}

}  // namespace preview
