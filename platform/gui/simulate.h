// Synthetic input for tests: key presses and mouse clicks delivered through
// the same path as the desktop's, so KeyPreview, key filters, default buttons
// and click handlers run as they would for a user.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/text_fits.h"

namespace gui::simulate {

// Presses and releases a key on the control (Enter: VK_RETURN, letters 'A'..).
// ch is the character typed (0: the one the key makes, none with Ctrl/Alt).
void PressKey(TControl& control, Word key, TShiftState shift = {}, char ch = 0);
// Types the characters one by one (1251 text); a character held as a name's
// kept bytes (rtl/files.h) is typed as itself, as an input method gives it.
void TypeText(TControl& control, const AnsiString& text);
// Presses and releases a mouse button at a point of the control, with the
// modifier keys of shift held.
void Click(TControl& control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = {});
void DoubleClick(TControl& control, int x, int y);
// Turns the wheel over a point of the control (120 per notch, up positive).
void Wheel(TControl& control, int x, int y, int delta, TShiftState shift = {});
// Presses the left button at one point of the control, moves to another and
// releases there.
void Drag(TControl& control, int x1, int y1, int x2, int y2);
// The same with any button (a right-drag scrolls a chart).
void DragWith(TControl& control, TMouseButton button, int x1, int y1, int x2, int y2);
// Moves the pointer over the control to a point, no button held. As on the
// desktop, the widgets the pointer leaves get their leave events and the
// ones it comes over their enter events first (the clicks, drags and wheel
// turns above move it too).
void MoveMouse(TControl& control, int x, int y);
// Takes the pointer off every window.
void MoveMouseAway();
// Rests the pointer on a point of the control until its hint would show:
// the hint shown there, empty when none shows.
AnsiString HintAt(TControl& control, int x, int y);

// What a real dialog showed before the key was pressed in it.
struct TDialogSeen {
  bool Seen = false;
  AnsiString Title;
  AnsiString Text;                   // a message box's text, else its labels' texts, a line each
  std::string ShownText;             // a message box's text as the toolkit shows it (UTF-8)
  bool Grabbed = false;              // the picture was written
  std::vector<TWidgetFit> Widgets;   // its widgets, for the text-fits rules
  TRect Frame;                       // its frame on the screen, title bar included
  TRect Screen;                      // the screen it opened on
  std::vector<AnsiString> NotFound;  // FillNextDialog's labels the dialog lacks
  // The texts its visible edits and lists show (UTF-8): a file dialog's
  // folder and file name as the user reads them.
  std::vector<std::string> Fields;
};

// For tests of real (unscripted) dialogs: once the next modal dialog of the
// toolkit is open, presses the key in it; a dialog still open a second later
// is closed, so a test never hangs. The result fills in when the dialog was
// found; with pngPath, the dialog is grabbed into that file first.
std::shared_ptr<const TDialogSeen> PressKeyInNextDialog(Word key, const std::string& pngPath = {});

// The same for the next message box only: a box that a dialog opens while it
// is itself open (a refusal of what was typed into it) is answered, the
// dialog is left to its own step.
std::shared_ptr<const TDialogSeen> PressKeyInNextMessageBox(Word key);

// One field of a real dialog to fill: the label that names it, as the user
// reads it (accelerator marks and a closing colon left out, letter case
// ignored), and the text to type into it. A text field is emptied first; a
// list moves to the entry the typed text finds.
struct TDialogEntry {
  AnsiString Label;
  AnsiString Text;
};
// As PressKeyInNextDialog, after typing each entry into its field (the
// labels not found are listed in the result's NotFound); the grab shows
// the dialog filled in.
std::shared_ptr<const TDialogSeen> FillNextDialog(std::vector<TDialogEntry> entries, Word key,
                                                  const std::string& pngPath = {});

}  // namespace gui::simulate
