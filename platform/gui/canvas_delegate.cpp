/*
 * Paints list items through an owner-draw handler: each item is drawn on a reused bitmap the size
 * of its rectangle, then copied into an image at the item's place. With no handler, or one that
 * answers false, the toolkit's own painting is used instead.
 */
#include <QImage>

#include "platform/gui/canvas_delegate_p.h"
#include "platform/gui/qt_bridge_p.h"

namespace gui::detail {

void CanvasDelegate::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const {
  if (!draw) {
    QStyledItemDelegate::paint(p, o, index);
    return;
  }
  int w = o.rect.width(), h = o.rect.height();
  // An empty rectangle paints nothing, not even the default look.
  if (w <= 0 || h <= 0) return;
  gfx::TBitmap& b = *bitmap_;
  // The bitmap is resized only when the item's size changes, so rows of one size reuse it.
  if (b.Width() != w || b.Height() != h) b.SetSize(w, h);
  unsigned state = extraState;
  if (o.state & QStyle::State_Selected) state |= odSelected;
  if (o.state & QStyle::State_HasFocus) state |= odFocused;
  if (!(o.state & QStyle::State_Enabled)) state |= odDisabled;
  gfx::TCanvas& c = b.Canvas();
  // As the owner-draw handlers expect: the item's background and text
  // colours are set and the background filled.
  bool selected = state & odSelected;
  c.Brush().SetColor(selected ? clHighlight : clWindow);
  c.Font().SetColor(selected ? clHighlightText : clWindowText);
  c.FillRect(Rect(0, 0, w, h));
  bool drawn = false;
  Guarded([&] { drawn = draw(c, index, Rect(0, 0, w, h), state); });
  if (!drawn) {
    QStyledItemDelegate::paint(p, o, index);
    return;
  }
  std::vector<std::uint32_t> px = b.ToRGB32();
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
    // Pixels come without alpha, so each is made fully opaque for the RGB32 image.
    for (int x = 0; x < w; ++x) row[x] = px[static_cast<std::size_t>(y) * w + x] | 0xFF000000u;
  }
  p->drawImage(o.rect.topLeft(), img);
}

}  // namespace gui::detail
