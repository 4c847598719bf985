#include "script/fs_isysrtti_gui.h"

#include "platform/gui/answering.h"
#include "platform/gui/dialogs.h"
#include "script/fs_isysrtti.h"

namespace script {

void fsUseGuiMessageBoxes() {
  fsSetShowMessageHandler([](const AnsiString& text) {
    // Where nobody can answer, the box would wait for ever.
    if (gui::TellErrorOutputIfNobodyAnswers(text)) return;
    gui::ShowMessage(text);
  });
}

}  // namespace script
