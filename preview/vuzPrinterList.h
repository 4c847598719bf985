// How a list of printers draws its items (the print dialog's and the text
// export's printer dialog's): the printer picture, then the name.
#pragma once
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/rtl/strings.h"

namespace preview {

// The printer list's picture: 18 x 16 pixels, olive (its transparent colour)
// around the program's printer picture (the preview's print button).
const gfx::TBitmap& vuzPrinterListPicture();
// Draws one item of a printer list on canvas: rect filled with the canvas's
// brush, the printer picture 2 pixels from the left edge (its olive left
// out), the name 24 pixels from the left edge and 1 pixel below the top, in
// the canvas's font. The name is a printer's name here
// (vuzPrinterNameOfQueue): characters 1251 lacks are drawn as themselves.
void vuzDrawPrinterListItem(gfx::TCanvas& canvas, const gfx::TRect& rect, const rtl::AnsiString& name);

// The item height of a printer list: 16 pixels, 19 on a screen of more than
// 96 pixels per inch.
int vuzPrinterListItemHeight(int screenPixelsPerInch);

}  // namespace preview
