/*
 * Makes a combo box an owner-drawn printer list: fixed items whose height follows the screen, each
 * drawn by vuzDrawPrinterListItem.
 */
#include "preview/vuzPrinterList_gui.h"

#include "platform/gui/application.h"
#include "preview/vuzPrinterList.h"

namespace preview {

void vuzMakePrinterList(gui::TComboBox& box) {
  box.SetStyle(gui::csOwnerDrawFixed);
  box.SetItemsAreNames(true);
  box.SetItemHeight(vuzPrinterListItemHeight(gui::Screen->PixelsPerInch()));
  box.OnDrawItem = [&box](gui::TObject*, int index, gui::TRect rect, unsigned) {
    // An index outside the items still draws the picture, with an empty name.
    const bool known = index >= 0 && index < box.ItemCount();
    vuzDrawPrinterListItem(box.Canvas(), rect, known ? box.Item(index) : rtl::AnsiString());
  };
}

}  // namespace preview
