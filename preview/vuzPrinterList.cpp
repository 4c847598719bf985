/*
 * Draws the items of a printer list. The printer picture is built on the first call and kept for
 * the rest of the process: an olive ground with the preview's print-button image on it, and olive
 * marked as transparent. Each item fills its rect, draws that picture while leaving its olive out,
 * and writes the printer's name as wide text. The item height follows the screen's pixels per
 * inch.
 */
#include "preview/vuzPrinterList.h"

#include <memory>

#include "platform/rtl/files.h"
#include "report/res/vuzRes.h"

namespace preview {

const gfx::TBitmap& vuzPrinterListPicture() {
  static const std::unique_ptr<gfx::TBitmap> picture = [] {
    constexpr int kPrintButton = 2;
    auto b = std::make_unique<gfx::TBitmap>(18, 16, gfx::pf24bit);
    b->Canvas().Brush().SetColor(gfx::clOlive);
    // Filling with olive first means every pixel the button image leaves uncovered becomes
    // transparent.
    b->Canvas().FillRect(gfx::Rect(0, 0, 18, 16));
    report::vuzResources().GetPreviewButtonImages().Draw(b->Canvas(), 1, 0, kPrintButton);
    b->SetTransparentColor(gfx::clOlive);
    return b;
  }();
  return *picture;
}

void vuzDrawPrinterListItem(gfx::TCanvas& canvas, const gfx::TRect& rect, const rtl::AnsiString& name) {
  canvas.FillRect(rect);
  const gfx::TBitmap& picture = vuzPrinterListPicture();
  const gfx::TRect all = gfx::Rect(0, 0, picture.Width(), picture.Height());
  canvas.DrawBitmapTransparent(all.Offset(rect.Left + 2, rect.Top), picture, all, gfx::clOlive);
  canvas.Brush().SetStyle(gfx::bsClear);
  // A queue's name may hold characters 1251 lacks (kept as a file name
  // keeps them): they are drawn as themselves.
  canvas.TextOutW(rect.Left + 24, rect.Top + 1, rtl::Utf8ToWide(rtl::NativeText(name)));
}

// 120 pixels per inch gives 19; exactly 96 still gives 16.
int vuzPrinterListItemHeight(int screenPixelsPerInch) { return screenPixelsPerInch > 96 ? 19 : 16; }

}  // namespace preview
