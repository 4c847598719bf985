// The page settings dialog's window over its window-free model
// (vuzPageSettingsModel). The search dialog: vuzSearchDialog_gui.h.
#pragma once
#include "platform/rtl/strings.h"
#include "report/vuzClass.h"

namespace report {
class TfrxReport;
}

namespace preview {

// Edits a prepared page's paper, orientation and margins in the designer's
// unit (read from the report's settings). True when confirmed with every
// field a number, the page changed; applyToAll: for every page.
bool vuzShowPageSettings(report::TfrxReport* report, report::TfrxComponent* page, bool& applyToAll);

}  // namespace preview
