/*
 * Parses icon containers into Image values of non-premultiplied ARGB, one 32-bit value per pixel,
 * rows top-down. LooksLikeIcon checks the 6-byte header, ReadDirectory turns each 16-byte
 * directory record into an Entry and checks its byte range, ChooseEntry picks one entry by width
 * or area and then depth, and DecodeEntry cuts that entry's bytes out of the same data. Those
 * bytes are decoded as PNG through Cairo or as a device-independent bitmap with an AND mask. Every
 * format problem surfaces as EInvalidGraphic.
 */
#include "platform/gfx/ico_format.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gfx/metafile_bytes.h"

namespace gfx::ico {

using namespace rtl::literals;

namespace {

// Caps each side in both decoders, so the pixel vector holds at most 4096 * 4096 values (64 MiB).
constexpr int kMaxSide = 4096;

// Cursor over the PNG bytes; ReadPng advances pos only after a successful bounds check, so pos
// never passes data.size().
struct PngSource {
  std::string_view data;
  std::size_t pos = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* src = static_cast<PngSource*>(closure);
  // A request past the end fails the whole read instead of returning fewer bytes, which leaves the
  // surface in an error status that DecodePng checks.
  if (src->data.size() - src->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, src->data.data() + src->pos, length);
  src->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// A PNG image inside the icon: Cairo reads it (premultiplied ARGB).
Image DecodePng(std::string_view png) {
  PngSource src{png};
  // The unique_ptr destroys the surface on every exit, including the throws below.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png_stream(ReadPng, &src), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw EInvalidGraphic("Изображение значка не является правильным PNG"_cp);
  // Flushed before the raw pixel pointer is read.
  cairo_surface_flush(surface.get());
  int w = cairo_image_surface_get_width(surface.get()), h = cairo_image_surface_get_height(surface.get());
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    throw EInvalidGraphic("Недопустимый размер изображения значка"_cp);
  cairo_format_t format = cairo_image_surface_get_format(surface.get());
  const unsigned char* base = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  Image img{w, h, std::vector<std::uint32_t>(std::size_t(w) * h)};
  for (int y = 0; y < h; ++y) {
    // Rows are addressed by Cairo's stride, which can be wider than w * 4.
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = row[x];
      // RGB24 leaves the top byte unused, so alpha is forced to 0xFF.
      if (format == CAIRO_FORMAT_RGB24) {
        img.argb[std::size_t(y) * w + x] = 0xFF000000u | (p & 0xFFFFFF);
        continue;
      }
      std::uint32_t a = p >> 24;
      // Undoes premultiplication with rounding: a = 128 and c = 64 give (16320 + 64) / 128 = 128.
      // The min clamps channels larger than alpha, and a = 0 yields 0.
      auto un = [a](std::uint32_t c) { return a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      img.argb[std::size_t(y) * w + x] =
          (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
  }
  return img;
}

// A bitmap image: BITMAPINFOHEADER with doubled height, colour table, XOR
// bits, AND mask; rows bottom-up.
Image DecodeBitmap(std::string_view dib) {
  // The catch at the end turns EMetafileFormat from these reads into a truncated-bitmap
  // EInvalidGraphic.
  bytes::Reader r(dib);
  try {
    std::uint32_t headerSize = r.U32(0);
    // The palette starts right after the header, whatever its size between 40 and 124.
    if (headerSize < 40 || headerSize > 124) throw EInvalidGraphic("Заголовок растра значка повреждён"_cp);
    int w = r.I32(4), h2 = r.I32(8);
    unsigned bpp = r.U16(14);
    std::uint32_t compression = r.U32(16);
    std::uint32_t used = r.U32(32);
    // The stored height covers the colour rows plus the mask rows (32 for a 16-high image). A
    // negative or too small value halves to 0 or below and is rejected.
    int h = h2 / 2;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || compression != 0)
      throw EInvalidGraphic("Недопустимый размер или сжатие растра значка"_cp);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
      throw EInvalidGraphic("Недопустимая глубина цвета растра значка"_cp);
    // Up to 8 bits per pixel uses a palette of used entries capped at 256, or 2^bpp when used is 0
    // (4 bpp gives 16 entries, 64 bytes). Deeper images have none.
    std::size_t colours = bpp <= 8 ? (used ? std::min<std::size_t>(used, 256) : std::size_t{1} << bpp) : 0;
    std::size_t palAt = headerSize;
    std::size_t xorAt = palAt + colours * 4;
    // Rows are padded to 4 bytes: w = 10 at 4 bpp gives (40 + 31) / 32 * 4 = 8 bytes, and the
    // 1-bit mask gives 4.
    std::size_t xorStride = (std::size_t(w) * bpp + 31) / 32 * 4;
    std::size_t andAt = xorAt + xorStride * h;
    std::size_t andStride = (std::size_t(w) + 31) / 32 * 4;
    // The colour rows must be present; a missing mask only makes every pixel opaque.
    r.Need(xorAt, xorStride * h);
    bool hasMask = r.Has(andAt, andStride * h);
    Image img{w, h, std::vector<std::uint32_t>(std::size_t(w) * h)};
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
      // Rows are stored bottom-up, so output row y reads stored row h - 1 - y.
      std::size_t row = xorAt + xorStride * (h - 1 - y);
      for (int x = 0; x < w; ++x) {
        std::uint32_t p = 0;
        if (bpp == 32) {
          p = r.U32(row + 4 * x);
          if (p >> 24) anyAlpha = true;
        } else if (bpp == 24) {
          p = r.U8(row + 3 * x) | (r.U8(row + 3 * x + 1) << 8) | (r.U8(row + 3 * x + 2) << 16) | 0xFF000000u;
        } else {
          unsigned index;
          if (bpp == 8)
            index = r.U8(row + x);
          else if (bpp == 4)
            index = (r.U8(row + x / 2) >> (x % 2 ? 0 : 4)) & 0xF;
          else
            index = (r.U8(row + x / 8) >> (7 - x % 8)) & 1;
          // An index past the palette gives opaque black; the palette's fourth byte is ignored.
          p = index < colours ? (r.U32(palAt + 4 * index) & 0xFFFFFF) | 0xFF000000u : 0xFF000000u;
        }
        img.argb[std::size_t(y) * w + x] = p;
      }
    }
    // 32-bit images carry their alpha; the others (and 32-bit ones whose
    // alpha is all zero) take it from the AND mask.
    if (!(bpp == 32 && anyAlpha)) {
      // A set mask bit makes the pixel 0; every other pixel becomes fully opaque.
      for (int y = 0; y < h; ++y) {
        std::size_t row = andAt + andStride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
          bool transparent = hasMask && ((r.U8(row + x / 8) >> (7 - x % 8)) & 1);
          std::uint32_t& p = img.argb[std::size_t(y) * w + x];
          p = transparent ? 0 : (p | 0xFF000000u);
        }
      }
    }
    return img;
  } catch (const EMetafileFormat&) {
    throw EInvalidGraphic("Растр значка обрезан"_cp);
  }
}

}  // namespace

// Requires reserved 0, type 1 and at least one image; any other type value is rejected.
bool LooksLikeIcon(std::string_view data) {
  bytes::Reader r(data);
  return r.Has(0, 6) && r.U16(0) == 0 && r.U16(2) == 1 && r.U16(4) > 0;
}

std::vector<Entry> ReadDirectory(std::string_view data) {
  if (!LooksLikeIcon(data)) throw EInvalidGraphic("Это не файл значка"_cp);
  bytes::Reader r(data);
  std::size_t count = r.U16(4);
  // The count comes from 16 bits, so the records span at most 65535 * 16 bytes after the 6-byte
  // header.
  if (!r.Has(6, count * 16)) throw EInvalidGraphic("Список изображений значка обрезан"_cp);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 6 + 16 * i;
    Entry e;
    // A stored 0 means 256.
    e.width = r.U8(at) ? r.U8(at) : 256;
    e.height = r.U8(at + 1) ? r.U8(at + 1) : 256;
    e.bitCount = r.U16(at + 6);
    e.size = r.U32(at + 8);
    e.offset = r.U32(at + 12);
    // A size of at least 8 guarantees the bytes for the PNG signature comparison below.
    if (e.size < 8 || !r.Has(e.offset, e.size)) throw EInvalidGraphic("Изображение значка выходит за пределы файла"_cp);
    e.png = data.substr(e.offset, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    // When the directory gives depth 0, the bitmap header's own bit count (offset 14 in the image)
    // is used.
    if (!e.png && e.bitCount == 0 && r.Has(e.offset + 14, 2)) e.bitCount = r.U16(e.offset + 14);
    entries.push_back(e);
  }
  return entries;
}

// Returns the index of the best entry, or -1 for an empty list. With wantedSize > 0 the nearest
// width wins, then the greater bitCount. Otherwise the larger area wins, then bitCount. Full ties
// keep the earlier entry: widths 16, 32, 48 with wanted 40 give distances 24, 8, 8, and 32 stays
// unless 48 has more bits.
int ChooseEntry(const std::vector<Entry>& entries, int wantedSize) {
  int best = -1;
  auto better = [&](const Entry& a, const Entry& b) {
    if (wantedSize > 0) {
      int da = std::abs(a.width - wantedSize), db = std::abs(b.width - wantedSize);
      if (da != db) return da < db;
    } else if (a.width * a.height != b.width * b.height) {
      return a.width * a.height > b.width * b.height;
    }
    return a.bitCount > b.bitCount;
  };
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (best < 0 || better(entries[i], entries[best])) best = static_cast<int>(i);
  return best;
}

Image DecodeEntry(std::string_view data, const Entry& entry) {
  // Checked without adding offset and size, so the test cannot overflow.
  if (entry.offset > data.size() || entry.size > data.size() - entry.offset)
    throw EInvalidGraphic("Изображение значка выходит за пределы файла"_cp);
  std::string_view image = data.substr(entry.offset, entry.size);
  return entry.png ? DecodePng(image) : DecodeBitmap(image);
}

}  // namespace gfx::ico
