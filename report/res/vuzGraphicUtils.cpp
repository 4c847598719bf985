/*
 * Implements the drawing helpers: an image list that owns masked bitmap copies, stretched and
 * transparent drawing of pictures, and the cutting of bitmap strips into cells. vuzAssignImages
 * feeds TfrxImageList::AddMasked, and Draw later paints those entries with their mask colour left
 * out. vuzDrawGraphic draws either directly or through a bitmap of the picture's own size, chosen
 * by picture kind, size and target.
 */
#include "report/res/vuzGraphicUtils.h"

namespace report {

// The list keeps its own copy, so the caller may reuse its bitmap, as vuzAssignImages reuses one
// cell buffer. The result is the new entry's index, that is, the last position.
int TfrxImageList::AddMasked(const gfx::TBitmap& bitmap, gfx::TColor maskColor) {
  auto copy = std::make_unique<gfx::TBitmap>();
  copy->Assign(bitmap);
  images_.push_back({std::move(copy), maskColor});
  return Count() - 1;
}

// at() throws std::out_of_range for a bad index; a negative index turns into a huge size_t and
// throws too.
void TfrxImageList::Draw(gfx::TCanvas& canvas, int x, int y, int index) const {
  const Entry& e = images_.at(static_cast<std::size_t>(index));
  const gfx::TRect all = gfx::Rect(0, 0, e.bitmap->Width(), e.bitmap->Height());
  canvas.DrawBitmapTransparent(all.Offset(x, y), *e.bitmap, all, e.mask);
}

void vuzDrawGraphic(gfx::TCanvas& canvas, const gfx::TRect& rect, gfx::TGraphic* graphic, bool printing,
                    bool highQuality, bool transparent, gfx::TColor transparentColor) {
  canvas.Brush().SetColor(gfx::clWhite);
  if (!graphic || graphic->Empty()) return;
  auto* bitmap = dynamic_cast<gfx::TBitmap*>(graphic);
  const bool metafile = graphic->ClassName() == "TMetafile";
  // A picture larger than a canvas draws on cannot go through a bitmap of its
  // own size (it would come out blank): it is drawn as it is.
  const bool tooLarge = graphic->Width() > gfx::kMaxDrawingSide || graphic->Height() > gfx::kMaxDrawingSide;
  // Traced: on screen, not high quality and opaque draws directly; on screen with a transparent
  // bitmap also draws directly, through DrawBitmapTransparent; on screen with a transparent
  // non-bitmap, or any printing of an ordinary-sized non-metafile, goes through the work bitmap.
  if (metafile || tooLarge || (!printing && !highQuality && (!transparent || bitmap))) {
    graphic->SetTransparent(transparent);
    if (bitmap && transparent)
      canvas.DrawBitmapTransparent(rect, *bitmap, gfx::Rect(0, 0, bitmap->Width(), bitmap->Height()), transparentColor);
    else
      canvas.StretchDraw(rect, *graphic);
    return;
  }
  // Pictures that cannot stretch themselves well go through a bitmap of their
  // own size first.
  gfx::TBitmap work(graphic->Width(), graphic->Height(), printing ? gfx::pf32bit : gfx::pf24bit);
  work.Canvas().Draw(0, 0, *graphic);
  const gfx::TRect all = gfx::Rect(0, 0, work.Width(), work.Height());
  if (transparent)
    canvas.DrawBitmapTransparent(rect, work, all, transparentColor);
  else
    canvas.DrawBitmap(rect, work, all, gfx::cmSrcCopy);
}

void vuzDrawTransparent(gfx::TCanvas& canvas, int x, int y, const gfx::TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return;
  const gfx::TRect all = gfx::Rect(0, 0, bitmap->Width(), bitmap->Height());
  canvas.DrawBitmapTransparent(all.Offset(x, y), *bitmap, all, bitmap->TransparentColor());
}

void vuzAssignImages(const gfx::TBitmap& bitmap, int cellWidth, int cellHeight, TfrxImageList& first,
                     TfrxImageList* second) {
  // Without this guard a zero cell width would never advance x, and the loop would not end.
  if (cellWidth <= 0 || cellHeight <= 0 || bitmap.Empty()) return;
  gfx::TBitmap cell(cellWidth, cellHeight, gfx::pf24bit);
  // The lower-left pixel of a cell is its transparent colour.
  auto take = [&](int x, int y, TfrxImageList& list) {
    const gfx::TRect r = gfx::Rect(0, 0, cellWidth, cellHeight);
    cell.Canvas().DrawBitmap(r, bitmap, r.Offset(x, y), gfx::cmSrcCopy);
    // The mask is read from the copied cell, at (0, 15) for 16 x 16 cells.
    list.AddMasked(cell, cell.PixelColor(0, cellHeight - 1));
  };
  // Example with a 64 x 16 strip, 16 x 16 cells and a second list: x=0 goes to first, 16 to
  // second, 32 to first and 48 to second; x then reaches 64, so y becomes 16 and the loop ends.
  // Without a second list all four cells go to first.
  int x = 0, y = 0;
  while (y < bitmap.Height()) {
    take(x, y, first);
    if (second) {
      x += cellWidth;
      if (x >= bitmap.Width()) {
        x = 0;
        y += cellHeight;
        // With an odd cell count, for example a 48-wide strip, the last first-list cell gets no
        // partner. This break stops a row beyond the bitmap from being read into second.
        if (y >= bitmap.Height()) break;
      }
      take(x, y, *second);
    }
    x += cellWidth;
    if (x >= bitmap.Width()) {
      x = 0;
      y += cellHeight;
    }
  }
}

}  // namespace report
