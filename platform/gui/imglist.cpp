/*
 * Holds images of one fixed size. Each added bitmap is copied into a cell of that size, kept both
 * as a 24-bit bitmap for Draw and as ARGB pixels for Pixels. In the ARGB copy, pixels equal to the
 * mask colour are fully transparent. Changing the size discards every image.
 */
#include "platform/gui/imglist.h"

#include "platform/gfx/canvas.h"
#include "platform/rtl/exceptions.h"

namespace gui {

using namespace rtl::literals;

TImageList::TImageList(TComponent* owner, int width, int height) : TComponent(owner), width_(width), height_(height) {}
TImageList::~TImageList() = default;

void TImageList::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  // Stored images keep their old size, so they are dropped.
  Clear();
}

void TImageList::Clear() { images_.clear(); }

int TImageList::Add(const gfx::TBitmap& image) { return AddMasked(image, clNone); }

int TImageList::AddMasked(const gfx::TBitmap& image, TColor maskColor) {
  auto img = std::make_unique<Image>();
  img->bitmap.SetPixelFormat(gfx::pf24bit);
  img->bitmap.SetSize(width_, height_);
  img->transparent = maskColor;
  std::vector<std::uint32_t> rgb = image.ToRGB32();
  // clNone becomes 0xFFFFFFFF, which never equals a pixel masked to 24 bits, so nothing is made
  // transparent.
  std::uint32_t mask = maskColor == clNone ? 0xFFFFFFFFu : gfx::ColorToRGB(maskColor);
  // 0x00BBGGRR colours against 0x00RRGGBB pixels.
  std::uint32_t maskPixel =
      mask == 0xFFFFFFFFu ? mask : ((mask & 0xFF) << 16) | (mask & 0xFF00) | ((mask >> 16) & 0xFF);
  // The source is cropped to the top-left of the cell. Parts of the cell the source doesn't cover
  // stay white in the bitmap and transparent in argb.
  std::vector<std::uint32_t> cell(static_cast<std::size_t>(width_) * height_, 0x00FFFFFFu);
  img->argb.assign(cell.size(), 0);
  for (int y = 0; y < height_ && y < image.Height(); ++y)
    for (int x = 0; x < width_ && x < image.Width(); ++x) {
      std::uint32_t p = rgb[static_cast<std::size_t>(y) * image.Width() + x] & 0xFFFFFFu;
      std::size_t i = static_cast<std::size_t>(y) * width_ + x;
      cell[i] = p;
      img->argb[i] = p == maskPixel ? 0u : (p | 0xFF000000u);
    }
  img->bitmap.FromRGB32(cell.data());
  images_.push_back(std::move(img));
  // The index of the new image: the first image added gets 0.
  return Count() - 1;
}

void TImageList::Draw(gfx::TCanvas& canvas, int x, int y, int index) const {
  // Out-of-range indexes draw nothing; Pixels throws for them instead.
  if (index < 0 || index >= Count()) return;
  const Image& img = *images_[static_cast<std::size_t>(index)];
  TRect dest = Bounds(x, y, width_, height_), src = Rect(0, 0, width_, height_);
  // Images added with a mask colour are drawn with that colour left out.
  if (img.transparent == clNone)
    canvas.DrawBitmap(dest, img.bitmap, src, gfx::cmSrcCopy);
  else
    canvas.DrawBitmapTransparent(dest, img.bitmap, src, img.transparent);
}

const std::vector<std::uint32_t>& TImageList::Pixels(int index) const {
  if (index < 0 || index >= Count())
    throw rtl::ERangeError("Индекс списка вне допустимых границ ("_cp + std::to_string(index) + ")");
  return images_[static_cast<std::size_t>(index)]->argb;
}

}  // namespace gui
