// What the RTF options dialog shows and gives back, without a toolkit: the
// controls as plain values, filled from a filter and applied to it. The
// window itself is vuzExportRTF_gui.cpp.
#pragma once
#include "export/core/vuzExportDialogs.h"
#include "export/rtf/vuzExportRTF.h"

namespace report {

struct TfrxRTFDialogValues {
  TfrxPageRange pages = pgAll;
  AnsiString pageNumbers;
  bool continuous = false;  // no page headers and footers between pages
  bool pictures = true, pageBreaks = true, wysiwyg = true;
  bool openAfter = false, openAfterVisible = true;
  TfrxHeaderFooterMode headerFooter = hfText;
};

// Also turns OpenAfterExport off when the export goes to the temporary
// folder, whose file is nobody's to open.
TfrxRTFDialogValues vuzRTFDialogLoad(TfrxRTFExport& filter);
// Writes the values back after OK. Headers and footers written as the
// document's own (hfPrint) must come once, so that mode makes the export
// continuous.
void vuzRTFDialogApply(const TfrxRTFDialogValues& values, TfrxRTFExport& filter);

}  // namespace report
