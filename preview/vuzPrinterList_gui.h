// A combo box as a list of printers: owner-drawn, each item (and the chosen
// one in the closed box) the printer picture and the name (vuzPrinterList).
#pragma once
#include "platform/gui/stdctrls.h"

namespace preview {

// Makes box a printer list: fixed items of vuzPrinterListItemHeight, drawn
// by vuzDrawPrinterListItem with the box's own item texts. The caller fills
// the items.
void vuzMakePrinterList(gui::TComboBox& box);

}  // namespace preview
