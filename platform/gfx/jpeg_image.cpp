/*
 * TJPEGImage holds compressed bytes in data_, a decoded bitmap in bitmap_, or both. Loading from a
 * stream fills both. Assigning another kind of graphic keeps only a bitmap, which CompressNeeded
 * encodes when the image is saved. Decode fills bitmap_ on demand from const methods, and the
 * grayscale, scale and pixel-format setters drop it when data_ exists so the next use decodes
 * again. Width and Height come from the bitmap when there is one, otherwise from the full size
 * divided by the scale.
 */
#include "platform/gfx/jpeg_image.h"

#include <algorithm>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/jpeg_codec.h"

namespace gfx {

using namespace rtl::literals;

namespace {

// The enum's value n gives a denominator of 2^n.
int ScaleDenominator(TJPEGScale s) { return 1 << static_cast<int>(s); }

// The decoded pixels as a bitmap: 24 bits, or 8 bits with a grey palette.
std::unique_ptr<TBitmap> ToBitmap(const jpeg::Image& img, bool grey) {
  // An 8-bit bitmap whose palette index equals the grey level.
  if (grey) {
    auto bmp = std::make_unique<TBitmap>(img.width, img.height, pf8bit);
    std::vector<TRGBQuad> ramp(256);
    for (int i = 0; i < 256; ++i) {
      auto v = static_cast<std::uint8_t>(i);
      ramp[i] = TRGBQuad{v, v, v, 0};
    }
    bmp->SetPalette(ramp);
    for (int y = 0; y < img.height; ++y) {
      std::uint8_t* row = bmp->ScanLine(y);
      for (int x = 0; x < img.width; ++x) {
        const std::uint8_t* p = &img.pixels[(std::size_t(y) * img.width + x) * img.components];
        // The weights sum to 256, so white gives 255 * 256 >> 8 = 255.
        row[x] = img.components == 1 ? p[0] : static_cast<std::uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
      }
    }
    return bmp;
  }
  auto bmp = std::make_unique<TBitmap>(img.width, img.height, pf24bit);
  std::vector<std::uint32_t> rgb(std::size_t(img.width) * img.height);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::uint8_t* p = &img.pixels[i * img.components];
    // A grey byte is copied into all three channels: 0x80 becomes 0x808080.
    rgb[i] = img.components == 1 ? p[0] * 0x010101u : (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
  }
  bmp->FromRGB32(rgb.data());
  return bmp;
}

// Builds packed R, G, B rows from any bitmap for the encoder.
jpeg::Image FromBitmap(const TBitmap& bmp) {
  jpeg::Image img{bmp.Width(), bmp.Height(), 3, {}};
  const std::size_t w = static_cast<std::size_t>(bmp.Width());
  img.pixels.resize(w * static_cast<std::size_t>(bmp.Height()) * 3);
  // Row by row: a 32-bit copy of the whole picture first would cost more
  // memory than the picture.
  const int bpp = bmp.BitsPerPixel();
  for (int y = 0; y < bmp.Height(); ++y) {
    std::uint8_t* out = img.pixels.data() + static_cast<std::size_t>(y) * w * 3;
    const std::uint8_t* row = bmp.ScanLine(y);
    if (bpp == 24 || bpp == 32) {
      const std::size_t step = static_cast<std::size_t>(bpp / 8);
      for (std::size_t x = 0; x < w; ++x) {
        // 24- and 32-bit scanlines hold blue first, so the byte order is reversed.
        out[3 * x] = row[step * x + 2];
        out[3 * x + 1] = row[step * x + 1];
        out[3 * x + 2] = row[step * x];
      }
    } else {
      for (std::size_t x = 0; x < w; ++x) {
        const TColorRef c = ColorToRGB(bmp.PixelColor(static_cast<int>(x), y));
        out[3 * x] = static_cast<std::uint8_t>(GetRValue(c));
        out[3 * x + 1] = static_cast<std::uint8_t>(GetGValue(c));
        out[3 * x + 2] = static_cast<std::uint8_t>(GetBValue(c));
      }
    }
  }
  return img;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const {
  if (bitmap_) return bitmap_->Width();
  int d = ScaleDenominator(scale_);
  // Rounds up: a full width of 1001 at 1/8 gives (1001 + 7) / 8 = 126.
  return (fullWidth_ + d - 1) / d;
}

int TJPEGImage::Height() const {
  if (bitmap_) return bitmap_->Height();
  int d = ScaleDenominator(scale_);
  return (fullHeight_ + d - 1) / d;
}

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Нельзя изменить размер изображения JPEG"_cp); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Нельзя изменить размер изображения JPEG"_cp); }

bool TJPEGImage::Empty() const { return data_.empty() && (!bitmap_ || bitmap_->Empty()); }

// Only later encodes use it; existing data_ is saved unchanged.
void TJPEGImage::SetCompressionQuality(int q) { quality_ = std::clamp(q, 1, 100); }

void TJPEGImage::SetGrayscale(bool g) {
  if (g == grayscale_) return;
  grayscale_ = g;
  // Without data_, the bitmap is the only copy of the picture and is kept.
  if (!data_.empty()) bitmap_.reset();  // decoded again on demand
  Changed();
}

void TJPEGImage::SetScale(TJPEGScale s) {
  if (s == scale_) return;
  scale_ = s;
  if (!data_.empty()) bitmap_.reset();
  Changed();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat f) {
  if (f == pixelFormat_) return;
  pixelFormat_ = f;
  if (!data_.empty()) bitmap_.reset();
  Changed();
}

void TJPEGImage::Decode() const {
  if (bitmap_ || data_.empty()) return;
  jpeg::Image img = jpeg::Decode(data_, grayscale_, ScaleDenominator(scale_));
  // The output is 8-bit grey when grayscale is set, jf8Bit is chosen or the file decodes to one
  // component.
  bitmap_ = ToBitmap(img, grayscale_ || pixelFormat_ == jf8Bit || img.components == 1);
}

void TJPEGImage::CompressNeeded() const {
  // Encodes only when there are no bytes yet; otherwise the loaded bytes are saved as they are.
  if (!data_.empty() || !bitmap_ || bitmap_->Empty()) return;
  data_ = jpeg::Encode(FromBitmap(*bitmap_), quality_, progressive_, grayscale_);
}

void TJPEGImage::Compress() {
  // Unlike CompressNeeded, this encodes again with the current quality and options even when data_
  // exists.
  if (!bitmap_) Decode();
  if (!bitmap_ || bitmap_->Empty()) return;
  data_ = jpeg::Encode(FromBitmap(*bitmap_), quality_, progressive_, grayscale_);
  fullWidth_ = bitmap_->Width();
  fullHeight_ = bitmap_->Height();
}

const TBitmap& TJPEGImage::Bitmap() const {
  Decode();
  // Without data the caller gets an empty bitmap; the reference stays valid until a setter, load
  // or Assign replaces bitmap_.
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return *bitmap_;
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) const {
  if (Empty()) return;
  // Decode may throw EJPEG from here.
  Decode();
  if (bitmap_) bitmap_->Draw(canvas, rect);
}

void TJPEGImage::LoadFromStream(rtl::TStream& stream) {
  // To the end of the stream as it reports its size (a stream may end a
  // picture early that way).
  std::int64_t start = stream.Position();
  std::string data(static_cast<std::size_t>(std::max<std::int64_t>(stream.Size() - start, 0)), '\0');
  if (!data.empty()) stream.ReadBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  try {
    // The header size is checked against kMaxDrawingSide before any full decode. Members change
    // only after decoding succeeds, and any failure rewinds the stream.
    jpeg::Info info = jpeg::ReadInfo(data);
    if (info.width > kMaxDrawingSide || info.height > kMaxDrawingSide)
      throw EJPEG("Ошибка JPEG: изображение слишком большое для вывода"_cp);
    jpeg::Image img = jpeg::Decode(data, grayscale_, ScaleDenominator(scale_));
    std::unique_ptr<TBitmap> bmp = ToBitmap(img, grayscale_ || pixelFormat_ == jf8Bit || img.components == 1);
    data_ = std::move(data);
    bitmap_ = std::move(bmp);
    fullWidth_ = info.width;
    fullHeight_ = info.height;
    // Records whether the file was progressive; progressive_, which controls encoding, is left as
    // it was.
    progressiveFile_ = info.progressive;
  } catch (...) {
    stream.SetPosition(start);
    throw;
  }
  Changed();
}

void TJPEGImage::SaveToStream(rtl::TStream& stream) const {
  CompressNeeded();
  stream.WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
}

void TJPEGImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (const auto* jpg = dynamic_cast<const TJPEGImage*>(&source)) {
    data_ = jpg->data_;
    bitmap_.reset();
    if (jpg->bitmap_) {
      // The bitmap is copied into a new one so the two images share no pixels.
      bitmap_ = std::make_unique<TBitmap>();
      bitmap_->Assign(*jpg->bitmap_);
    }
    fullWidth_ = jpg->fullWidth_;
    fullHeight_ = jpg->fullHeight_;
    quality_ = jpg->quality_;
    grayscale_ = jpg->grayscale_;
    progressive_ = jpg->progressive_;
    progressiveFile_ = jpg->progressiveFile_;
    scale_ = jpg->scale_;
    pixelFormat_ = jpg->pixelFormat_;
    performance_ = jpg->performance_;
    SetTransparent(jpg->Transparent());
    Changed();
    return;
  }
  // Any other picture: its pixels, compressed when the image is saved.
  auto bmp = std::make_unique<TBitmap>();
  bmp->Assign(source);
  data_.clear();
  fullWidth_ = bmp->Width();
  fullHeight_ = bmp->Height();
  // The bitmap already has its final size, so no reduction applies.
  scale_ = jsFullSize;
  bitmap_ = std::move(bmp);
  Changed();
}

}  // namespace gfx
