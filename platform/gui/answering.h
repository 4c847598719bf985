// Whether anybody can answer a modal window in this process, and what the
// windows do where nobody can.
#pragma once
#include "platform/rtl/strings.h"
#include "platform/rtl/user_answers.h"

namespace gui {

class TForm;

// True while a DialogScript is in force or the toolkit has a real display;
// false on its offscreen and minimal platforms, where a modal window would
// wait for ever.
bool UserCanAnswer();

// Where nobody can answer, writes the text to the error output (one line,
// a name's characters 1251 lacks as themselves) and answers true: the
// caller then takes the answer nobody gave instead of opening its window.
// Where somebody can answer, writes nothing and answers false.
bool TellErrorOutputIfNobodyAnswers(const rtl::AnsiString& text);

// The form's ShowModal where somebody can answer; elsewhere the form is not
// opened, a line naming it goes to the error output and the answer is
// mrCancel.
rtl::TModalResult ShowModalWhereAnswered(TForm& form);

// The program's own start-up turns this on: from then on, where nobody can
// answer, every message box writes its text to the error output and takes
// its default button, every modal form and file dialog answers Cancel, as
// ShowModalWhereAnswered does. Off by default, for the tests that drive
// real windows offscreen themselves.
void AnswerForNobodyWhereNoDisplay(bool on);

}  // namespace gui
