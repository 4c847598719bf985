/*
 * Holds an image's pixel planes and moves the main plane from a padded byte buffer into a
 * graphics-layer bitmap the first time a bitmap is asked for. Create sizes and zeroes every plane
 * after checking a byte budget, and Resized builds a second store the same way before copying the
 * overlapping part. LendRows swaps in rows owned by someone else, which ScanLine prefers over both
 * the buffer and the bitmap until Clear. Bitmap converts the buffer and then brings the bitmap's
 * palette in line with the colour table, in that order. IndexAt and SetIndexAt read and write
 * packed indices in the current rows.
 */
#include "report/codec/frxpngpixels.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/rtl/exceptions.h"

namespace report {

namespace {
// Rows are padded to a multiple of 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16
// bytes, and width 10 at 1 bit gives 4.
std::size_t StrideFor(int width, int bpp) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
}
}  // namespace

std::uint64_t TPNGPixels::PlaneBytes(int width, int height, int bitsPerPixel, bool extraPlane, bool alphaPlane,
                                     bool alphaLowPlane) {
  if (width <= 0 || height <= 0) return 0;
  std::uint64_t rows = static_cast<std::uint64_t>(StrideFor(width, bitsPerPixel)) * static_cast<std::uint64_t>(height);
  std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // Example: 10 x 2 at 8 bits with extra and alpha planes is stride 12 * 2 rows * 2 planes = 48,
  // plus 20 alpha bytes, so 68.
  return rows * (extraPlane ? 2 : 1) + pixels * ((alphaPlane ? 1 : 0) + (alphaLowPlane ? 1 : 0));
}

bool TPNGPixels::Create(int width, int height, int bitsPerPixel, bool extraPlane, bool alphaPlane, bool alphaLowPlane,
                        std::size_t maxBytes) {
  if (width <= 0 || height <= 0) return false;
  // The budget is checked in 64 bits before anything is freed, so a refused size leaves the
  // current planes untouched.
  if (PlaneBytes(width, height, bitsPerPixel, extraPlane, alphaPlane, alphaLowPlane) > maxBytes) return false;
  // The bitmap's own limit on pixels, checked before it would refuse.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > (std::uint64_t{1} << 28)) return false;
  Clear();
  std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // An allocation failure clears the store again, so a failed Create leaves it empty rather than
  // half built.
  try {
    width_ = width;
    height_ = height;
    bpp_ = bitsPerPixel;
    stride_ = StrideFor(width, bitsPerPixel);
    bits_.assign(stride_ * static_cast<std::size_t>(height), 0);
    if (extraPlane) extra_.assign(stride_ * static_cast<std::size_t>(height), 0);
    if (alphaPlane) alpha_.assign(pixels, 0);
    if (alphaLowPlane) alphaLow_.assign(pixels, 0);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  } catch (const rtl::Exception&) {
    Clear();
    return false;
  }
  return true;
}

void TPNGPixels::LendRows(int width, int height, int bitsPerPixel, std::function<const std::uint8_t*(int)> rows) {
  Clear();
  width_ = width;
  height_ = height;
  bpp_ = bitsPerPixel;
  // Lent rows are packed to whole bytes with no padding to 4, so Stride differs from an owned
  // store of the same shape.
  stride_ = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
  lent_ = std::move(rows);
}

void TPNGPixels::Clear() {
  lent_ = nullptr;
  width_ = height_ = bpp_ = 0;
  stride_ = 0;
  bits_ = {};
  bitmap_.reset();
  extra_ = {};
  alpha_ = {};
  alphaLow_ = {};
}

TPNGPixels::TPNGPixels(const TPNGPixels& other) { *this = other; }

// A source holding a bitmap gets a fresh bitmap assigned from it, so the two stores never own the
// same bitmap object.
TPNGPixels& TPNGPixels::operator=(const TPNGPixels& other) {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  bpp_ = other.bpp_;
  stride_ = other.stride_;
  extra_ = other.extra_;
  alpha_ = other.alpha_;
  alphaLow_ = other.alphaLow_;
  colors_ = other.colors_;
  bits_ = other.bits_;
  bitmap_.reset();
  if (other.bitmap_) {
    bitmap_ = std::make_unique<gfx::TBitmap>();
    bitmap_->Assign(*other.bitmap_);
  }
  return *this;
}

// Only the first 2^bpp entries go into the palette, reordered blue, green, red; SetPalette runs
// only when they differ, so repeated Bitmap calls stay cheap.
void TPNGPixels::SyncPalette() const {
  int n = ColorCount();
  if (!bitmap_ || n == 0) return;
  std::vector<gfx::TRGBQuad> quads(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    quads[static_cast<std::size_t>(i)] = gfx::TRGBQuad{colors_[i].b, colors_[i].g, colors_[i].r, 0};
  if (quads != bitmap_->Palette()) bitmap_->SetPalette(quads);
}

void TPNGPixels::MakeBitmap() const {
  // Does nothing once a bitmap exists, so the copy from bits_ happens at most once until Clear or
  // a new Create.
  if (bitmap_ || width_ == 0) return;
  // Any depth other than 1, 4 or 8 bits is given a 24-bit bitmap.
  const gfx::TPixelFormat format = bpp_ == 1   ? gfx::pf1bit
                                   : bpp_ == 4 ? gfx::pf4bit
                                   : bpp_ == 8 ? gfx::pf8bit
                                               : gfx::pf24bit;
  auto bitmap = std::make_unique<gfx::TBitmap>(width_, height_, format);
  for (int y = 0; y < height_; ++y) std::memcpy(bitmap->ScanLine(y), bits_.data() + RowOffset(y), stride_);
  bitmap_ = std::move(bitmap);
  // The buffer is freed because ScanLine reads bitmap_ from now on; it is mutable so the const
  // Bitmap can do this.
  bits_ = {};
}

gfx::TBitmap* TPNGPixels::Bitmap() {
  MakeBitmap();
  // The palette sync comes second because it returns early while no bitmap exists.
  SyncPalette();
  return bitmap_.get();
}

const gfx::TBitmap* TPNGPixels::Bitmap() const {
  MakeBitmap();
  SyncPalette();
  return bitmap_.get();
}

bool TPNGPixels::Resized(int width, int height, std::size_t maxBytes, TPNGPixels& out) const {
  if (!out.Create(width, height, bpp_, HasExtra(), HasAlpha(), HasAlphaLow(), maxBytes)) return false;
  out.colors_ = colors_;
  int rows = std::min(height, height_);
  int cols = std::min(width, width_);
  // Example: 5 columns at 4 bits gives fullBytes 2 and restBits 4, and 0xFF00 >> 4 cast to a byte
  // is 0xF0, which keeps the fifth pixel and leaves the dropped nibble zero.
  std::size_t fullBytes = static_cast<std::size_t>(cols) * static_cast<std::size_t>(bpp_) / 8;
  int restBits = (cols * bpp_) % 8;
  std::uint8_t restMask = static_cast<std::uint8_t>(0xFF00 >> restBits);
  for (int y = 0; y < rows; ++y) {
    auto copyRow = [&](const std::uint8_t* src, std::uint8_t* dst) {
      std::memcpy(dst, src, fullBytes);
      if (restBits) dst[fullBytes] = static_cast<std::uint8_t>(src[fullBytes] & restMask);
    };
    copyRow(ScanLine(y), out.ScanLine(y));
    if (HasExtra()) copyRow(ExtraLine(y), out.ExtraLine(y));
  }
  if (HasAlpha()) {
    // New pixels are made opaque first; only the overlapping rectangle is then copied over.
    std::fill(out.alpha_.begin(), out.alpha_.end(), 0xFF);
    if (HasAlphaLow()) std::fill(out.alphaLow_.begin(), out.alphaLow_.end(), 0xFF);
    for (int y = 0; y < rows; ++y) {
      std::memcpy(out.AlphaLine(y), AlphaLine(y), static_cast<std::size_t>(cols));
      if (HasAlphaLow()) std::memcpy(out.AlphaLowLine(y), AlphaLowLine(y), static_cast<std::size_t>(cols));
    }
  }
  return true;
}

void TPNGPixels::AddAlpha(bool low) {
  std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  // Replaces any existing alpha with fully opaque values.
  alpha_.assign(pixels, 0xFF);
  if (low) alphaLow_.assign(pixels, 0xFF);
}

int TPNGPixels::IndexAt(int x, int y) const {
  const std::uint8_t* row = ScanLine(y);
  switch (bpp_) {
    // Pixels sit most significant bit first: x = 5 reads byte 0 shifted right by 2.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even x is the high nibble, odd x the low one.
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    case 8: return row[x];
    default: return row[x * 3];
  }
}

void TPNGPixels::SetIndexAt(int x, int y, int value) {
  std::uint8_t* row = ScanLine(y);
  switch (bpp_) {
    case 1: {
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>((value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((value & 0x0F) << shift));
      break;
    }
    case 8: row[x] = static_cast<std::uint8_t>(value); break;
    // A 24-bit store is left unchanged.
    default: break;
  }
}

}  // namespace report
