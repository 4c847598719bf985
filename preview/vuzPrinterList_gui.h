// A combo box as a list of printers: owner-drawn, each item (and the chosen
// one in the closed box) the printer picture and the name (vuzPrinterList).
#pragma once
#include "platform/gui/stdctrls.h"

namespace preview {

// Makes box a printer list: fixed items of vuzPrinterListItemHeight, drawn
// by vuzDrawPrinterListItem with the box's own item texts, which hold the
// printers' real names (a queue named "Büro" is "Büro" in the toolkit's
// list, not the bytes the program keeps it in). The caller fills the items.
void vuzMakePrinterList(gui::TComboBox& box);

}  // namespace preview
