// What the filters' option windows share: controls placed and owned by
// their window (so a test finds them by name), the fixed dialog frame with
// F1 help, the OK and Cancel buttons, and the save dialog asked after OK.
#pragma once
#include <functional>
#include <memory>

#include "export/core/vuzExportDialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "report/res/vuzTextIds.h"
#include "report/vuzClassServices.h"

namespace report {

// A control named name (none when nullptr) on parent, owned by parent's
// window, so that the window finds it by name.
template <class T>
T* vuzPutControl(gui::TControl* parent, const char* name, int left, int top, int width, int height,
                 const AnsiString& caption = {}) {
  gui::TControl* window = parent;
  while (window->Parent()) window = window->Parent();
  auto* c = new T(window);
  if (name) c->SetName(name);
  c->SetParent(parent);
  // The caption first: a label sizes itself to it, and the bounds given win.
  if (!caption.empty()) c->SetCaption(caption);
  c->SetBounds(left, top, width, height);
  return c;
}

// The same for a control no one looks up by name.
template <class T>
T* vuzPlaceControl(gui::TControl* parent, int left, int top, int width, int height, const AnsiString& caption = {}) {
  return vuzPutControl<T>(parent, nullptr, left, top, width, height, caption);
}

// A window named name with the export text captionKey as caption: a fixed
// dialog frame centred on the screen that opens the help on F1.
std::unique_ptr<gui::TForm> vuzNewExportDialog(const char* name, TfrxTextId captionKey);
// The same with a caption of its own (a filter's description).
std::unique_ptr<gui::TForm> vuzNewExportDialog(const char* name, const AnsiString& caption);
// OK (default button) and Cancel (cancel button) side by side from left.
void vuzPutOkCancel(gui::TForm& form, int left, int top);

// Why OK was refused in an options window: the message for the user (none
// when the window has already asked the user itself), the caption and
// message box flags it goes with (no caption: a plain message), and the
// control that holds the value to correct.
struct TfrxOptionsRefusal {
  AnsiString Text;
  AnsiString Caption;
  unsigned Flags = 0;
  gui::TControl* Control = nullptr;
};

// Shows an options window modally until OK is accepted or the window is
// cancelled; mrOk or mrCancel. OK asks accept, which answers true to let
// the window close, or false with the refusal filled in: the window stays
// up, the message shows above it, and the focus goes back to the control
// (its tab page brought forward, its text selected) for a correction.
int vuzShowOptionsDialog(gui::TForm& form, const std::function<bool(TfrxOptionsRefusal&)>& accept);

// The page-range group of the filters' windows: "all", "current page" and
// "page numbers" with its edit (typing there picks "page numbers", and only
// page-number keys get through) over the hint on how to write numbers.
struct TfrxPageRangeControls {
  gui::TRadioButton* All;
  gui::TRadioButton* Current;
  gui::TRadioButton* Numbers;
  gui::TEdit* PageNumbers;

  // Checks the button of pages, then shows the numbers when there are some.
  void Show(TfrxPageRange pages, const AnsiString& numbers) const;
  TfrxPageRange Selected() const;
};
TfrxPageRangeControls vuzPlacePageRange(gui::TControl* parent, int left, int top, int width, int height);
// Unless the filter exports into the temporary folder, asks for the file
// to write (starting in DefaultPath, with the first name the dialogs share)
// and makes it the filter's FileName; false when the user cancels.
bool vuzAskExportFileName(TfrxCustomExportFilter& filter, const AnsiString& fileFilter, const AnsiString& defaultExt);

}  // namespace report
