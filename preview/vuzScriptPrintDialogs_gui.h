// The print and printer set-up dialogs of scripts (TPrintDialog,
// TPrinterSetupDialog) shown as the report's print dialog. A GUI companion.
#pragma once

namespace preview {

// Installs the scripts' print handler (script::fsDialogHandlers().Print);
// vuzPreviewGuiStartup calls it. Where nobody can answer it declines.
void vuzUseScriptPrintDialogs();

}  // namespace preview
