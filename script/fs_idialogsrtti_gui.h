// The GUI side of the scripts' dialogs: the handlers that show the toolkit's
// file, colour and font dialogs, message dialogs and the input dialog for
// the dialog objects of fs_idialogsrtti.h. A GUI companion.
#pragma once
#include "platform/rtl/strings.h"

namespace script {

using rtl::AnsiString;

// Installs the handlers in fsDialogHandlers. Where nobody can answer (no
// display) they decline, so scripts behave as without a GUI.
void fsUseGuiDialogs();

// The input dialog of InputBox and InputQuery: true with OK, the typed text
// in value.
bool fsInputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value);

}  // namespace script
