// Baseline TIFF: little-endian ("II"), no compression, one strip per image.
// Widths, lengths, strip data and the resolution use LONG fields, so pictures
// beyond 65,535 pixels or 6,553 dpi keep their sizes.
#include "export/image/vuzTiff.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "report/res/vuzRes.h"

namespace report {

namespace {

// The numbers of the format the writer uses, by name.
namespace tiff {

// The file header: the byte order, then the number every TIFF file carries.
constexpr std::uint16_t kLittleEndian = 0x4949;  // "II"
constexpr std::uint16_t kMagic = 42;

// The type of a directory entry's values.
enum class TFieldType : std::uint16_t {
  Ascii = 2,     // 8-bit characters ending in a zero byte
  Short = 3,     // 16-bit unsigned
  Long = 4,      // 32-bit unsigned
  Rational = 5,  // two LONGs: numerator, denominator
};

// The tags of an image's directory; a directory lists them in this order.
enum class TTag : std::uint16_t {
  NewSubfileType = 254,             // what the image is among those of the file
  ImageWidth = 256,                 // pixels in a row
  ImageLength = 257,                // rows
  BitsPerSample = 258,              // for each channel of a pixel
  Compression = 259,                // how the pixel data are compressed
  PhotometricInterpretation = 262,  // what a pixel's values mean
  StripOffsets = 273,               // where each strip of rows starts
  SamplesPerPixel = 277,            // channels of a pixel
  RowsPerStrip = 278,               // rows in a strip
  StripByteCounts = 279,            // bytes of each strip
  XResolution = 282,                // pixels per resolution unit across
  YResolution = 283,                // pixels per resolution unit down
  PlanarConfiguration = 284,        // how the channels of the pixels are arranged
  ResolutionUnit = 296,             // the unit of the resolutions
  Software = 305,                   // the program that wrote the file
  ColorMap = 320,                   // the palette of a palette-colour image
};

// Values of the tags above.
constexpr std::uint32_t kFullResolutionImage = 0;  // NewSubfileType: the image itself, no reduced copy
constexpr std::uint32_t kNoCompression = 1;        // Compression
constexpr std::uint32_t kMinIsBlack = 1;           // PhotometricInterpretation: bilevel, 0 is black
constexpr std::uint32_t kRgb = 2;                  // PhotometricInterpretation: red, green, blue
constexpr std::uint32_t kPaletteColor = 3;         // PhotometricInterpretation: indices into ColorMap
constexpr std::uint32_t kChunky = 1;               // PlanarConfiguration: a pixel's channels together
constexpr std::uint32_t kInch = 2;                 // ResolutionUnit
constexpr std::uint16_t kBitsPerRgbChannel = 8;    // BitsPerSample of each of an RGB pixel's channels

}  // namespace tiff

// ASCII fields end in a zero byte: readers warn about the bare name.
constexpr char kSoftware[] = "ReziZuzore";
constexpr std::uint32_t kSoftwareLength = sizeof kSoftware;
// Resolutions are written in tenths of a dot per inch.
constexpr std::uint32_t kResolutionDenominator = 10;

struct Entry {
  tiff::TTag tag;
  tiff::TFieldType type;
  std::uint32_t count, value;
};

class Writer {
 public:
  explicit Writer(rtl::TStream& s) : s_(s) {}
  std::int64_t Pos() { return s_.Position(); }
  void U16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    s_.WriteBuffer(b, 2);
  }
  void U32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    s_.WriteBuffer(b, 4);
  }
  void Bytes(const void* p, std::size_t n) {
    if (n) s_.WriteBuffer(p, static_cast<std::int64_t>(n));
  }
  // Rows go out in blocks of about a quarter megabyte: a write per row made
  // the system calls a large part of a page's export.
  void Row(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    block_.insert(block_.end(), b, b + n);
    if (block_.size() >= kBlockBytes) FlushRows();
  }
  void FlushRows() {
    Bytes(block_.data(), block_.size());
    block_.clear();
  }
  // Offsets are 32-bit in the format: a stream past 4 GB cannot hold the image.
  std::uint32_t Offset() {
    const std::int64_t p = Pos();
    if (p < 0 || p > 0xFFFFFFFFLL) throw rtl::Exception(vuzOwnText("zrTiffTooLarge"));
    return static_cast<std::uint32_t>(p);
  }

 private:
  static constexpr std::size_t kBlockBytes = 1 << 18;
  rtl::TStream& s_;
  std::vector<std::uint8_t> block_;
};

// The part of a picture one image holds, and its bits per pixel: the whole
// picture in its own format, or a tile of a larger one in 24 bits (1 bit for
// a black-and-white picture).
struct TImagePart {
  int left = 0, top = 0, width = 0, height = 0, bpp = 24;
  bool whole = true;
};

// How an image stores its pixels, from its bits per pixel.
enum class TImageKind { Bilevel, Palette, Rgb };
TImageKind KindOf(int bpp) {
  if (bpp == 1) return TImageKind::Bilevel;
  return bpp == 4 || bpp == 8 ? TImageKind::Palette : TImageKind::Rgb;
}

// Where an image's values too long for a directory entry were written.
struct TImageValues {
  std::uint32_t colorMapAt = 0, xResolutionAt = 0, yResolutionAt = 0, bitsPerSampleAt = 0, softwareAt = 0;
};

// Where an image's pixels were written, and their layout.
struct TImageRows {
  std::uint32_t at = 0, rowBytes = 0;
  int width = 0;  // pixels of a row as the directory gives them
};

// Starts an image: the file header first, or after the stream's last image.
// Answers where the pointer to the image's directory is, written last.
std::int64_t BeginImage(Writer& w, rtl::TStream& stream, bool writeHeader) {
  if (writeHeader) {
    const std::int64_t start = w.Pos();
    w.U16(tiff::kLittleEndian);
    w.U16(tiff::kMagic);
    w.U32(8);  // the first directory, until the image's own is written
    return start + 4;
  }
  // The previous image's directory ends in the pointer to the next one.
  const std::int64_t pointerAt = stream.Size() - 4;
  if (pointerAt < 0) throw rtl::Exception(vuzOwnText("zrTiffNoPrevious"));
  stream.Seek(0, rtl::soEnd);
  return pointerAt;
}

// The colour map: all reds, then greens, then blues, 16 bits each; entries
// past the picture's palette are black.
void WriteColorMap(Writer& w, const std::vector<gfx::TRGBQuad>& palette, int bpp) {
  const int n = 1 << bpp;
  for (int channel = 0; channel < 3; ++channel)
    for (int i = 0; i < n; ++i) {
      std::uint8_t c = 0;
      if (i < static_cast<int>(palette.size()))
        c = channel == 0 ? palette[i].rgbRed : channel == 1 ? palette[i].rgbGreen : palette[i].rgbBlue;
      w.U16(static_cast<std::uint16_t>(c * 256));
    }
}

// The values an image's directory points at, before its pixels: the colour
// map, the resolutions, the bits of each RGB channel and the software name.
TImageValues WriteLongValues(Writer& w, const std::vector<gfx::TRGBQuad>& palette, TImageKind kind, int bpp,
                             int resolution) {
  TImageValues at;
  if (kind == TImageKind::Palette) {
    at.colorMapAt = w.Offset();
    WriteColorMap(w, palette, bpp);
  }
  const std::uint32_t dpiTenths = static_cast<std::uint32_t>(std::max(1, resolution)) * kResolutionDenominator;
  at.xResolutionAt = w.Offset();
  w.U32(dpiTenths);
  w.U32(kResolutionDenominator);
  at.yResolutionAt = w.Offset();
  w.U32(dpiTenths);
  w.U32(kResolutionDenominator);
  if (kind == TImageKind::Rgb) {
    at.bitsPerSampleAt = w.Offset();
    for (int channel = 0; channel < 3; ++channel) w.U16(tiff::kBitsPerRgbChannel);
  }
  at.softwareAt = w.Offset();
  w.Bytes(kSoftware, kSoftwareLength);
  return at;
}

// A tile's row of a black-and-white picture: the picture's palette entries
// mapped to black or white as a new 1-bit bitmap would map them.
void MonoTileRow(const TPictureRows& bitmap, const TImagePart& part, int y, const std::uint8_t map[2],
                 std::uint8_t* out) {
  const std::uint8_t* src = bitmap.Row(part.top + y);
  std::fill(out, out + (part.width + 7) / 8, std::uint8_t{0});
  for (int x = 0; x < part.width; ++x) {
    const int sx = part.left + x;
    if (map[(src[sx / 8] >> (7 - (sx & 7))) & 1]) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
}

// Pixels of a row as the image gives them: every column of the picture. (A
// 4-bit picture's width was once cut to a multiple of 4, which lost up to
// three columns and made a picture narrower than 4 pixels an empty image.)
int ImageWidth(const TImagePart& part) { return part.width; }

// Bytes of a row of the image.
std::uint32_t RowBytes(TImageKind kind, const TImagePart& part) {
  switch (kind) {
    case TImageKind::Bilevel: return static_cast<std::uint32_t>((part.width + 7) / 8);
    case TImageKind::Palette: return static_cast<std::uint32_t>((ImageWidth(part) * part.bpp + 7) / 8);
    case TImageKind::Rgb: break;
  }
  return static_cast<std::uint32_t>(part.width) * 3;
}

// The rows of a bilevel image: a whole picture's as they are, a tile's
// through the picture's palette.
void WriteBilevelRows(Writer& w, const TPictureRows& bitmap, const TImagePart& part, std::uint32_t rowBytes) {
  if (part.whole) {
    for (int y = 0; y < part.height; ++y) w.Row(bitmap.Row(y), rowBytes);
    return;
  }
  std::uint8_t map[2];
  gfx::TBitmap probe(1, 1, gfx::pf1bit);
  for (int i = 0; i < 2; ++i) {
    const gfx::TRGBQuad q = i < static_cast<int>(bitmap.Palette.size()) ? bitmap.Palette[i] : gfx::TRGBQuad{};
    probe.SetPixelColor(0, 0, static_cast<gfx::TColor>(gfx::RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)));
    map[i] = probe.ScanLine(0)[0] >> 7;
  }
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < part.height; ++y) {
    MonoTileRow(bitmap, part, y, map, row.data());
    w.Row(row.data(), rowBytes);
  }
}

// A row of the part in 8-bit red, green, blue: from 24 or 32 bits (stored
// blue first), or palette indices (a tile of a 1-, 4- or 8-bit picture)
// through the palette.
void RgbTileRow(const TPictureRows& bitmap, const TImagePart& part, int y, std::uint8_t* out) {
  const std::uint8_t* src = bitmap.Row(part.top + y);
  const int sourceBpp = bitmap.BitsPerPixel;
  if (sourceBpp == 24 || sourceBpp == 32) {
    const int step = sourceBpp / 8;
    src += static_cast<std::size_t>(part.left) * step;
    for (int x = 0; x < part.width; ++x) {
      out[x * 3] = src[x * step + 2];
      out[x * 3 + 1] = src[x * step + 1];
      out[x * 3 + 2] = src[x * step];
    }
    return;
  }
  for (int x = 0; x < part.width; ++x) {
    const int sx = part.left + x;
    const unsigned i = sourceBpp == 8   ? src[sx]
                       : sourceBpp == 4 ? (src[sx / 2] >> (sx & 1 ? 0 : 4)) & 15
                                        : (src[sx / 8] >> (7 - (sx & 7))) & 1;
    const gfx::TRGBQuad q = i < bitmap.Palette.size() ? bitmap.Palette[i] : gfx::TRGBQuad{};
    out[x * 3] = q.rgbRed;
    out[x * 3 + 1] = q.rgbGreen;
    out[x * 3 + 2] = q.rgbBlue;
  }
}

// The image's pixels, one strip of all its rows. A palette image is always
// a whole picture: its rows go out as they are.
TImageRows WriteRows(Writer& w, const TPictureRows& bitmap, const TImagePart& part, TImageKind kind) {
  const TImageRows rows{w.Offset(), RowBytes(kind, part), ImageWidth(part)};
  switch (kind) {
    case TImageKind::Bilevel: WriteBilevelRows(w, bitmap, part, rows.rowBytes); break;
    case TImageKind::Palette:
      for (int y = 0; y < part.height; ++y) w.Row(bitmap.Row(y), rows.rowBytes);
      break;
    case TImageKind::Rgb: {
      std::vector<std::uint8_t> row(rows.rowBytes);
      for (int y = 0; y < part.height; ++y) {
        RgbTileRow(bitmap, part, y, row.data());
        w.Row(row.data(), rows.rowBytes);
      }
      break;
    }
  }
  w.FlushRows();
  if (kind == TImageKind::Bilevel) w.U32(0);  // the pad before a bilevel image's directory
  return rows;
}

// The directory's entries of an image whose values and rows are written.
std::vector<Entry> ImageDirectory(TImageKind kind, int bpp, int height, const TImageRows& rows,
                                  const TImageValues& at) {
  using tiff::TFieldType;
  using tiff::TTag;
  const bool rgb = kind == TImageKind::Rgb;
  const auto h = static_cast<std::uint32_t>(height);
  std::vector<Entry> dir;
  dir.push_back({TTag::NewSubfileType, TFieldType::Long, 1, tiff::kFullResolutionImage});
  dir.push_back({TTag::ImageWidth, TFieldType::Long, 1, static_cast<std::uint32_t>(rows.width)});
  dir.push_back({TTag::ImageLength, TFieldType::Long, 1, h});
  if (rgb)
    dir.push_back({TTag::BitsPerSample, TFieldType::Short, 3, at.bitsPerSampleAt});
  else
    dir.push_back({TTag::BitsPerSample, TFieldType::Short, 1, static_cast<std::uint32_t>(bpp)});
  dir.push_back({TTag::Compression, TFieldType::Short, 1, tiff::kNoCompression});
  const std::uint32_t photometric = kind == TImageKind::Bilevel   ? tiff::kMinIsBlack
                                    : kind == TImageKind::Palette ? tiff::kPaletteColor
                                                                  : tiff::kRgb;
  dir.push_back({TTag::PhotometricInterpretation, TFieldType::Short, 1, photometric});
  dir.push_back({TTag::StripOffsets, TFieldType::Long, 1, rows.at});
  dir.push_back({TTag::SamplesPerPixel, TFieldType::Short, 1, rgb ? 3u : 1u});
  dir.push_back({TTag::RowsPerStrip, TFieldType::Long, 1, h});
  dir.push_back({TTag::StripByteCounts, TFieldType::Long, 1, h * rows.rowBytes});
  dir.push_back({TTag::XResolution, TFieldType::Rational, 1, at.xResolutionAt});
  dir.push_back({TTag::YResolution, TFieldType::Rational, 1, at.yResolutionAt});
  if (rgb) dir.push_back({TTag::PlanarConfiguration, TFieldType::Short, 1, tiff::kChunky});
  dir.push_back({TTag::ResolutionUnit, TFieldType::Short, 1, tiff::kInch});
  dir.push_back({TTag::Software, TFieldType::Ascii, kSoftwareLength, at.softwareAt});
  if (kind == TImageKind::Palette) dir.push_back({TTag::ColorMap, TFieldType::Short, 3u * (1u << bpp), at.colorMapAt});
  return dir;
}

// The directory, on a word boundary, its entries by tag, and the pointer at
// pointerAt set to it. A short value sits in the first two bytes of the
// 4-byte value field, which little-endian order gives by writing it as a LONG.
void WriteDirectory(Writer& w, rtl::TStream& stream, std::vector<Entry> entries, std::int64_t pointerAt) {
  if (w.Pos() & 1) {
    const std::uint8_t zero = 0;
    w.Bytes(&zero, 1);
  }
  const std::uint32_t dirAt = w.Offset();
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  w.U16(static_cast<std::uint16_t>(entries.size()));
  for (const Entry& e : entries) {
    w.U16(static_cast<std::uint16_t>(e.tag));
    w.U16(static_cast<std::uint16_t>(e.type));
    w.U32(e.count);
    w.U32(e.value);
  }
  w.U32(0);  // no next image yet
  const std::int64_t end = w.Pos();
  stream.Seek(pointerAt, rtl::soBeginning);
  w.U32(dirAt);
  stream.Seek(end, rtl::soBeginning);
}

void WriteOneImage(rtl::TStream& stream, const TPictureRows& bitmap, bool writeHeader, int resolution,
                   const TImagePart& part) {
  if (bitmap.Empty() || part.width <= 0 || part.height <= 0) return;
  Writer w(stream);
  const std::int64_t pointerAt = BeginImage(w, stream, writeHeader);
  const TImageKind kind = KindOf(part.bpp);
  const TImageValues values = WriteLongValues(w, bitmap.Palette, kind, part.bpp, resolution);
  const TImageRows rows = WriteRows(w, bitmap, part, kind);
  WriteDirectory(w, stream, ImageDirectory(kind, part.bpp, part.height, rows, values), pointerAt);
}

}  // namespace

void SaveTiffToStream(rtl::TStream& stream, const gfx::TBitmap& bitmap, bool writeHeader, bool multi,
                      const TfrxTiffPaper& paper) {
  SaveTiffToStream(stream, TPictureRows::Of(bitmap), writeHeader, multi, paper);
}

void SaveTiffToStream(rtl::TStream& stream, const TPictureRows& bitmap, bool writeHeader, bool multi,
                      const TfrxTiffPaper& paper) {
  if (!multi) {
    WriteOneImage(stream, bitmap, writeHeader, paper.Resolution,
                  {0, 0, bitmap.Width, bitmap.Height, bitmap.BitsPerPixel, true});
    return;
  }
  if (bitmap.Empty()) return;
  // A tile is one sheet of paper at the picture's own resolution.
  const int dpi = std::max(1, paper.Resolution);
  const int tileW = std::max(1, static_cast<int>(paper.WidthMM / 25.4 * dpi) + 1);
  const int tileH = std::max(1, static_cast<int>(paper.HeightMM / 25.4 * dpi) + 1);
  bool header = writeHeader;
  for (int y = 0; y < bitmap.Height; y += tileH)
    for (int x = 0; x < bitmap.Width; x += tileW) {
      const int w = std::min(x + tileW, bitmap.Width) - x;
      const int h = std::min(y + tileH, bitmap.Height) - y;
      if (w <= 0 || h <= 0) continue;  // an empty tile would be an invalid directory
      // Straight from the picture's rows: no copy of the tile.
      WriteOneImage(stream, bitmap, header, paper.Resolution, {x, y, w, h, bitmap.BitsPerPixel == 1 ? 1 : 24, false});
      header = false;
    }
}

}  // namespace report
