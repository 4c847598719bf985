/*
 * Holds a large picture as run-length coded rows, so it need not sit in memory whole, and writes
 * rows out as an uncompressed BMP. TBandedPicture keeps one band decoded in a bitmap. Canvas codes
 * the current band back into rows_ and decodes the band covering the asked rows. Rows flushes the
 * band and hands out a TPictureRows whose Row callback decodes one stored row at a time. A
 * TPictureRows from Of reads its bitmap by reference, and every Row pointer is reused by the next
 * call, so each row must be consumed before the next is asked for.
 */
#include "export/core/vuzPictureRows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gfx/cairo_canvas.h"

namespace report {

namespace {

// Rows are coded in runs of 3-byte pixels: a 16-bit count, below 0x8000 a
// run of that many copies of the pixel that follows, else (count & 0x7FFF)
// pixels as they are. Report pages are mostly white and ruled, so a row
// takes a few dozen bytes.
constexpr int kMaxCount = 0x7FFF;

// Compares the 3-byte pixels at indexes a and b.
bool Same(const std::uint8_t* p, int a, int b) { return std::memcmp(p + 3 * a, p + 3 * b, 3) == 0; }

// Writes the count little-endian, low byte first.
void PutCount(std::string& out, int n) {
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>(n >> 8);
}

// Example: pixels A A A A B C give count 4 plus A's 3 bytes, then 0x8002 plus B and C, 13 bytes in
// all. Counts stop at kMaxCount so the high bit stays free as the literal flag.
void EncodeRow(const std::uint8_t* p, int n, std::string& out) {
  out.clear();
  int i = 0;
  while (i < n) {
    int j = i + 1;
    while (j < n && j - i < kMaxCount && Same(p, i, j)) ++j;
    // Runs of two are folded into a literal unless they reach the row's end, where even a single
    // pixel is coded as a run.
    if (j - i >= 3 || j == n) {
      PutCount(out, j - i);
      out.append(reinterpret_cast<const char*>(p + 3 * i), 3);
      i = j;
      continue;
    }
    int k = i;
    while (k < n && k - i < kMaxCount && !(k + 2 < n && Same(p, k, k + 1) && Same(p, k, k + 2))) ++k;
    PutCount(out, 0x8000 | (k - i));
    out.append(reinterpret_cast<const char*>(p + 3 * i), static_cast<std::size_t>(k - i) * 3);
    i = k;
  }
}

// An empty string is a white row, since StoreBand stores white rows empty. Output is clipped to n
// pixels, and a literal's input is still skipped in full.
void DecodeRow(const std::string& in, int n, std::uint8_t* out) {
  if (in.empty()) {
    std::memset(out, 0xFF, static_cast<std::size_t>(n) * 3);
    return;
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(in.data());
  const auto* end = p + in.size();
  std::uint8_t* o = out;
  std::uint8_t* const oEnd = out + static_cast<std::size_t>(n) * 3;
  // Each code needs its 2-byte count; decoding stops when the input runs out or the row is full.
  while (p + 2 <= end && o < oEnd) {
    const int count = p[0] | (p[1] << 8);
    p += 2;
    const int pixels = std::min<int>(count & kMaxCount, static_cast<int>((oEnd - o) / 3));
    if (count & 0x8000) {
      std::memcpy(o, p, static_cast<std::size_t>(pixels) * 3);
      p += static_cast<std::size_t>(count & kMaxCount) * 3;
    } else {
      for (int i = 0; i < pixels; ++i) std::memcpy(o + 3 * i, p, 3);
      p += 3;
    }
    o += static_cast<std::size_t>(pixels) * 3;
  }
}

bool White(const std::uint8_t* p, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

}  // namespace

// Depths 1, 4, 8, 24 and 32 hand out the bitmap's own scanlines, with its palette at 8 bits or
// fewer. Other depths are converted per row into a shared 3-byte-per-pixel buffer, writing colour
// bits 16–23 first and bits 0–7 last. The bitmap is captured by reference and must outlive the
// rows.
TPictureRows TPictureRows::Of(const gfx::TBitmap& bitmap) {
  TPictureRows rows;
  rows.Width = bitmap.Width();
  rows.Height = bitmap.Height();
  const int bpp = bitmap.BitsPerPixel();
  if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) {
    rows.BitsPerPixel = bpp;
    if (bpp <= 8) rows.Palette = bitmap.Palette();
    rows.Row = [&bitmap](int y) { return bitmap.ScanLine(y); };
    return rows;
  }
  // Other depths through their colours.
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(rows.Width) * 3);
  rows.Row = [&bitmap, buffer](int y) {
    std::uint8_t* o = buffer->data();
    for (int x = 0; x < bitmap.Width(); ++x) {
      const gfx::TColor c = bitmap.PixelColor(x, y);
      o[3 * x] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
      o[3 * x + 1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
      o[3 * x + 2] = static_cast<std::uint8_t>(c & 0xFF);
    }
    return static_cast<const std::uint8_t*>(o);
  };
  return rows;
}

namespace {
// Little-endian, as BMP headers are.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
}  // namespace

// Each row is padded to a 4-byte multiple: 10 pixels at 24 bits take 30 bytes, padded to a stride
// of 32. The header is the 14-byte file header plus the 40-byte info header, followed by 4-byte
// palette entries. A positive height means bottom-up rows.
void SavePictureRowsAsBMP(rtl::TStream& stream, const TPictureRows& rows) {
  if (rows.Empty()) return;
  const int bpp = rows.BitsPerPixel;
  const std::size_t stride = ((static_cast<std::size_t>(rows.Width) * bpp + 31) / 32) * 4;
  const std::uint32_t bitsSize = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(rows.Height));
  const std::uint32_t paletteCount = bpp <= 8 ? static_cast<std::uint32_t>(rows.Palette.size()) : 0;
  std::string head;
  head += "BM";
  Put32(head, 14 + 40 + paletteCount * 4 + bitsSize);
  Put32(head, 0);
  Put32(head, 14 + 40 + paletteCount * 4);
  Put32(head, 40);
  Put32(head, static_cast<std::uint32_t>(rows.Width));
  Put32(head, static_cast<std::uint32_t>(rows.Height));
  Put16(head, 1);
  Put16(head, static_cast<std::uint32_t>(bpp));
  Put32(head, 0);  // no compression
  Put32(head, bitsSize);
  Put32(head, 0);
  Put32(head, 0);
  Put32(head, paletteCount);
  Put32(head, 0);
  for (std::uint32_t i = 0; i < paletteCount; ++i) {
    const gfx::TRGBQuad& q = rows.Palette[i];
    head += static_cast<char>(q.rgbBlue);
    head += static_cast<char>(q.rgbGreen);
    head += static_cast<char>(q.rgbRed);
    head += '\0';
  }
  stream.WriteBuffer(head.data(), static_cast<std::int64_t>(head.size()));
  // Bottom row first, in blocks of rows.
  const std::size_t rowBytes = rows.RowBytes();
  // Padding is set once, when the block is allocated; only rowBytes of each row are overwritten,
  // so the padding keeps this value.
  const std::uint8_t pad = bpp >= 24 ? 0xFF : 0;
  // About 1 MiB of rows per write, at least one row; with a stride of 32 that is 32768 rows,
  // capped below at the picture's height.
  const int blockRows = static_cast<int>(std::max<std::size_t>(1, (1u << 20) / stride));
  std::vector<std::uint8_t> block(stride * static_cast<std::size_t>(std::min(blockRows, rows.Height)), pad);
  for (int y = rows.Height - 1; y >= 0;) {
    // The last block holds whatever rows remain.
    const int n = std::min(blockRows, y + 1);
    for (int i = 0; i < n; ++i)
      std::memcpy(block.data() + stride * static_cast<std::size_t>(i), rows.Row(y - i), rowBytes);
    stream.WriteBuffer(block.data(), static_cast<std::int64_t>(stride * static_cast<std::size_t>(n)));
    y -= n;
  }
}

// ---------------------------------------------------------------- banded picture

TBandedPicture::TBandedPicture(int width, int height, int bandRows)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      bandRows_(std::clamp(bandRows, 1, std::max(1, height))),
      rows_(static_cast<std::size_t>(height_)),
      row_(static_cast<std::size_t>(width_) * 3) {}

TBandedPicture::~TBandedPicture() = default;

// Clamps to at least one row inside the picture. When the decoded band already covers the asked
// rows it is reused. Otherwise the band is stored and a new one of max(bandRows_, asked span) rows
// is loaded, shifted up so it ends inside the picture. Example: height 1000, bandRows 100, asking
// 950–960 loads rows 900–1000.
gfx::TCanvas& TBandedPicture::Canvas(int top, int bottom) {
  top = std::clamp(top, 0, height_ - 1);
  bottom = std::clamp(bottom, top + 1, height_);
  if (band_ && top >= bandTop_ && bottom <= bandTop_ + bandHeight_) return band_->Canvas();
  if (band_) StoreBand();
  const int rows = std::min(height_, std::max(bandRows_, bottom - top));
  LoadBand(std::min(top, height_ - rows), rows);
  return band_->Canvas();
}

// White rows become empty strings that release their memory; other rows are coded and trimmed to
// size.
void TBandedPicture::StoreBand() {
  const gfx::TBitmap& band = *band_;
  const std::size_t bytes = static_cast<std::size_t>(width_) * 3;
  for (int y = 0; y < bandHeight_; ++y) {
    const std::uint8_t* row = band.ScanLine(y);
    std::string& coded = rows_[static_cast<std::size_t>(bandTop_ + y)];
    if (White(row, bytes)) {
      std::string().swap(coded);
    } else {
      EncodeRow(row, width_, coded);
      coded.shrink_to_fit();
    }
  }
}

void TBandedPicture::LoadBand(int top, int rows) {
  if (!band_) {
    // One bitmap and canvas for the whole picture: the canvas's pen, brush,
    // font and clip carry over from band to band as on one bitmap.
    band_ = std::make_unique<gfx::TBitmap>(width_, rows);
  } else if (band_->Height() != rows) {
    // The existing bitmap is resized rather than replaced, so its canvas and that canvas's state
    // are kept.
    band_->SetSize(width_, rows);
  }
  for (int y = 0; y < rows; ++y) DecodeRow(rows_[static_cast<std::size_t>(top + y)], width_, band_->ScanLine(y));
  bandTop_ = top;
  bandHeight_ = rows;
  // The canvas origin is shifted by the band's top, with the whole picture's size given.
  static_cast<gfx::TBitmapCanvas&>(band_->Canvas()).SetOrigin(0, top, {width_, height_});
}

void TBandedPicture::ReadRow(int y, std::uint8_t* out) const {
  DecodeRow(rows_[static_cast<std::size_t>(y)], width_, out);
}

// Counts capacity, that is the memory held by the coded rows rather than their coded lengths.
std::size_t TBandedPicture::StoredBytes() const {
  std::size_t n = 0;
  for (const std::string& r : rows_) n += r.capacity();
  return n;
}

TPictureRows TBandedPicture::Rows(bool monochrome, int left, int top, int right, int bottom) {
  // The band is flushed and dropped first, so the rows hold every drawing; a later Canvas call
  // decodes afresh.
  if (band_) {
    StoreBand();
    band_.reset();
    bandHeight_ = 0;
  }
  left = std::clamp(left, 0, width_);
  right = std::clamp(right, left, width_);
  top = std::clamp(top, 0, height_);
  bottom = std::clamp(bottom, top, height_);
  TPictureRows rows;
  rows.Width = right - left;
  rows.Height = bottom - top;
  // An empty area returns no Row callback.
  if (rows.Empty()) return rows;
  if (!monochrome) {
    // Every call decodes into the shared row_, overwriting the row returned before.
    rows.Row = [this, left, top](int y) {
      ReadRow(top + y, row_.data());
      return static_cast<const std::uint8_t*>(row_.data() + static_cast<std::size_t>(left) * 3);
    };
    return rows;
  }
  // Black and white as a 1-bit bitmap of the same width maps the colours.
  monoRow_ = std::make_unique<gfx::TBitmap>(rows.Width, 1);
  monoRow_->SetMonochrome(true);
  rows.BitsPerPixel = 1;
  rows.Palette = monoRow_->Palette();
  rows.Row = [this, left, top, width = rows.Width](int y) {
    ReadRow(top + y, row_.data());
    std::vector<std::uint32_t> xrgb(static_cast<std::size_t>(width));
    const std::uint8_t* p = row_.data() + static_cast<std::size_t>(left) * 3;
    for (int x = 0; x < width; ++x)
      xrgb[static_cast<std::size_t>(x)] =
          (std::uint32_t(p[3 * x + 2]) << 16) | (std::uint32_t(p[3 * x + 1]) << 8) | p[3 * x];
    monoRow_->FromRGB32(xrgb.data());
    return std::as_const(*monoRow_).ScanLine(0);
  };
  return rows;
}

}  // namespace report
