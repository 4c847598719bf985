// A picture as rows for the picture writers, and the tall picture of the
// one-picture export drawn band by band: only a band of rows is a drawing
// surface at a time, the other rows are kept run-length coded, so a picture
// of 30,000 rows takes a few megabytes instead of a few hundred.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/streams.h"

namespace report {

// The rows of a picture, top row first, each as a bitmap of that depth keeps
// it (24 bits: blue, green, red; 1, 4, 8 bits: palette indices, first pixel
// in the high bits). A row's memory stays valid until the next call.
struct TPictureRows {
  int Width = 0, Height = 0;
  int BitsPerPixel = 24;
  std::vector<gfx::TRGBQuad> Palette;  // of 1, 4 and 8 bits
  std::function<const std::uint8_t*(int y)> Row;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  std::size_t RowBytes() const { return (static_cast<std::size_t>(Width) * BitsPerPixel + 7) / 8; }
  // The rows of a bitmap, read in place. A depth other than 1, 4, 8, 24 and
  // 32 bits is given as 24 bits.
  static TPictureRows Of(const gfx::TBitmap& bitmap);
};

// Writes the rows as a BMP file, byte for byte as a bitmap of that depth
// saves itself (40-byte header, rows bottom-up padded to 4 bytes, white
// padding for 24 bits, zero for palette depths). Nothing for no rows.
void SavePictureRowsAsBMP(rtl::TStream& stream, const TPictureRows& rows);

// A tall picture held as run-length coded 24-bit rows and drawn through a
// band: Canvas(top, bottom) moves the band over rows top..bottom-1 (keeping
// what was drawn there) and answers the canvas drawing in the whole
// picture's coordinates. The pixels are those that drawing the same calls on
// one bitmap of the whole picture gives.
class TBandedPicture {
 public:
  // bandRows: the rows a band holds at least.
  TBandedPicture(int width, int height, int bandRows);
  ~TBandedPicture();

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The canvas with rows top..bottom-1 (clamped to the picture) in its band.
  gfx::TCanvas& Canvas(int top, int bottom);
  // The part left..right-1 x top..bottom-1 of the finished picture, in 24
  // bits, or mapped to black and white as a 1-bit bitmap maps colours.
  // Drawing ends here: the band is stored and let go.
  TPictureRows Rows(bool monochrome, int left, int top, int right, int bottom);
  // Memory the coded rows take, for the benchmarks.
  std::size_t StoredBytes() const;

 private:
  void StoreBand();
  void LoadBand(int top, int rows);
  void ReadRow(int y, std::uint8_t* out) const;

  int width_, height_, bandRows_;
  int bandTop_ = 0, bandHeight_ = 0;  // no band while 0 high
  std::unique_ptr<gfx::TBitmap> band_;
  std::vector<std::string> rows_;  // coded rows; empty: white
  std::vector<std::uint8_t> row_;
  std::unique_ptr<gfx::TBitmap> monoRow_;
};

}  // namespace report
