// The preview's search dialog: the text to find, from the top or from the
// current place, with or without matching case.
#pragma once
#include "platform/rtl/strings.h"

namespace preview {

// Asks for the text to find: the last confirmed text (vuzLastSearchText) is
// offered, selected. The text is read as typed, beyond 1251 too. False when cancelled (the remembered text is kept
// then).
bool vuzShowSearchDialog(rtl::WideString& text, bool& fromTop, bool& matchCase);

}  // namespace preview
