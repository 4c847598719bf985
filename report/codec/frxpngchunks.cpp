// The chunk classes of the PNG picture: reading, writing and copying each
// chunk's own data.
#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstring>

#include "report/codec/frxpngcodec_p.h"
#include "report/codec/frxpngimage.h"

using rtl::operator""_cp;

namespace report {

using pngcodec::ReadBE32;
using pngcodec::WriteBE32;

namespace {
// Reads a big-endian 16-bit value: bytes 0x12 0x34 give 0x1234.
std::uint16_t ReadBE16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
void WriteBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// The index of the colour-table entry nearest to a colour.
int NearestEntry(const std::array<TPNGRGB, 256>& table, int count, TPNGColor color) {
  // Compares by squared RGB distance. On a tie the lower index wins, and with a count of zero the
  // result is 0. A bestDist of -1 means no entry has been tried yet.
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < count; ++i) {
    long dr = table[i].r - PNGRed(color), dg = table[i].g - PNGGreen(color), db = table[i].b - PNGBlue(color);
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}
}  // namespace

int PNGNearestEntry(const std::array<TPNGRGB, 256>& table, int count, TPNGColor color) {
  return NearestEntry(table, count, color);
}

// ---------------------------------------------------------------- TChunk
TChunk::TChunk(TPNGObject* owner) : data_(1, 0), owner_(owner) {}

// Replaces the buffer with size zero bytes plus one more, so data_ is never empty, even for a
// zero-length chunk. dataSize_ counts only the chunk's own bytes.
void TChunk::ResizeData(std::uint32_t size) {
  data_.assign(static_cast<std::size_t>(size) + 1, 0);
  dataSize_ = size;
}

// Copies only the bytes and the name; owner_ stays the one this chunk was made with.
void TChunk::Assign(const TChunk& source) {
  data_ = source.data_;
  dataSize_ = source.dataSize_;
  name_ = source.name_;
}

// The CRC covers the four name bytes and then the data. It is compared with the four big-endian
// bytes that follow the data. A short read of either throws EPngUnexpectedEnd before the CRC is
// compared.
void TChunk::ReadDataAndCheckCRC(rtl::TStream& stream, std::uint32_t size) {
  ResizeData(size);
  std::uint8_t crcBytes[4];
  if (stream.Read(data_.data(), size) != static_cast<std::int64_t>(size) || stream.Read(crcBytes, 4) != 4)
    throw EPngUnexpectedEnd();
  std::uint32_t crc = pngcodec::UpdateCrc(0, name_.data(), 4);
  crc = pngcodec::UpdateCrc(crc, data_.data(), size);
  if (crc != ReadBE32(crcBytes)) throw EPngInvalidCRC();
}

// The base load stores the name, then reads and checks the data. The derived loaders call it first
// and then parse data_.
bool TChunk::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  name_.assign(name, 4);
  ReadDataAndCheckCRC(stream, size);
  return true;
}

bool TChunk::SaveToStream(rtl::TStream& stream) const { return WriteChunk(stream, data_.data(), dataSize_); }

// Writes the chunk as length, name, data and a CRC over name and data, each number big-endian. The
// data passed in can differ from data_, since the derived SaveToStream methods build their own.
bool TChunk::WriteChunk(rtl::TStream& stream, const std::uint8_t* data, std::uint32_t size) const {
  std::uint8_t head[8];
  WriteBE32(head, size);
  std::memcpy(head + 4, name_.data(), 4);
  std::uint32_t crc = pngcodec::UpdateCrc(0, head + 4, 4);
  crc = pngcodec::UpdateCrc(crc, data, size);
  std::uint8_t tail[4];
  WriteBE32(tail, crc);
  stream.WriteBuffer(head, 8);
  stream.WriteBuffer(data, size);
  stream.WriteBuffer(tail, 4);
  return true;
}

// ---------------------------------------------------------------- IEND
TChunkIEND::TChunkIEND(TPNGObject* owner) : TChunk(owner) { name_ = GetName(); }

// ---------------------------------------------------------------- IHDR
TChunkIHDR::TChunkIHDR(TPNGObject* owner) : TChunk(owner) { name_ = GetName(); }

// Throws EPngErrorIncompatibleChunks unless the source is also an IHDR, before anything is copied.
void TChunkIHDR::Assign(const TChunk& source) {
  auto* src = dynamic_cast<const TChunkIHDR*>(&source);
  if (!src) throw EPngError(EPngErrorIncompatibleChunks);
  TChunk::Assign(source);
  Width = src->Width;
  Height = src->Height;
  BitDepth = src->BitDepth;
  ColorType = src->ColorType;
  CompressionMethod = src->CompressionMethod;
  FilterMethod = src->FilterMethod;
  InterlaceMethod = src->InterlaceMethod;
  // All planes, the low bytes of sixteen-bit samples included.
  pixels_ = src->pixels_;
}

bool TChunkIHDR::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // Fewer than 13 bytes cannot hold the fields read below. Each side is limited to 65535.
  if (dataSize_ < 13) throw EPngInvalidIHDR();
  std::uint32_t w = ReadBE32(data_.data()), h = ReadBE32(data_.data() + 4);
  if (w > 65535 || h > 65535) throw EPNGSizeExceeds();
  BitDepth = data_[8];
  ColorType = data_[9];
  CompressionMethod = data_[10];
  FilterMethod = data_[11];
  InterlaceMethod = data_[12];
  // Compression and interlace are checked before the zero-size and type-and-depth test, so each of
  // these faults raises its own exception.
  if (CompressionMethod != 0) throw EPNGUnknownCompression();
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
  // An empty image, or a type and depth the format does not define, has no
  // decoder here.
  if (w == 0 || h == 0 || !pngcodec::ValidTypeAndDepth(ColorType, BitDepth)) throw EPngInvalidIHDR();
  Width = static_cast<std::int32_t>(w);
  Height = static_cast<std::int32_t>(h);
  // The owner's interlace method is set before the pixel buffer is prepared.
  owner_->SetInterlaceMethod(static_cast<TInterlaceMethod>(InterlaceMethod));
  PrepareImageData();
  return true;
}

void TChunkIHDR::PrepareImageData() {
  // Alpha is flagged only for the grey-alpha and RGB-alpha types. The last flag passed to Create
  // is set only for sixteen-bit images with alpha. When Create returns false, under the owner's
  // MaxImageBytes limit, EPNGOutMemory is thrown.
  const bool alpha = ColorType == COLOR_GRAYSCALEALPHA || ColorType == COLOR_RGBALPHA;
  const bool sixteen = BitDepth == 16;
  if (!pixels_.Create(Width, Height, pngcodec::HeldBitsPerPixel(ColorType, BitDepth), sixteen, alpha, alpha && sixteen,
                      TPNGObject::MaxImageBytes()))
    throw EPNGOutMemory();
  if (ColorType == COLOR_GRAYSCALE || ColorType == COLOR_GRAYSCALEALPHA) owner_->BuildGreyRamp(*this);
}

bool TChunkIHDR::SaveToStream(rtl::TStream& stream) const {
  std::uint8_t d[13];
  WriteBE32(d, static_cast<std::uint32_t>(Width));
  WriteBE32(d + 4, static_cast<std::uint32_t>(Height));
  // Depth two is written as four, matching the four-bit levels at which two-bit grey is held (see
  // the tRNS loader).
  d[8] = BitDepth == 2 ? 4 : BitDepth;
  d[9] = ColorType;
  d[10] = CompressionMethod;
  d[11] = FilterMethod;
  // The interlace method written is the owner's current one, not the field read at load.
  d[12] = static_cast<std::uint8_t>(owner_->InterlaceMethod());
  return WriteChunk(stream, d, 13);
}

// ---------------------------------------------------------------- IDAT
bool TChunkIDAT::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  // Unlike the other chunks, IDAT does not go through TChunk::LoadFromStream; DecodeImageData
  // reads the chunk's data from the stream into the owner's pixels. For the grey types the ramp is
  // built again before each IDAT, after any chunks read since the header.
  name_.assign(name, 4);
  TChunkIHDR* header = owner_->GetHeader();
  if (header->ColorType == COLOR_GRAYSCALE || header->ColorType == COLOR_GRAYSCALEALPHA) owner_->BuildGreyRamp(*header);
  pngcodec::DecodeImageData(*owner_, *header, stream, size);
  return true;
}

bool TChunkIDAT::SaveToStream(rtl::TStream& stream) const {
  // Encodes from the owner's pixels and header; this chunk's own data_ is not written.
  pngcodec::EncodeImageData(*owner_, *owner_->GetHeader(), *this, stream);
  return true;
}

// ---------------------------------------------------------------- PLTE
void TChunkPLTE::Assign(const TChunk& source) {
  // Like the header, rejects a source of another type before copying.
  auto* src = dynamic_cast<const TChunkPLTE*>(&source);
  if (!src) throw EPngError(EPngErrorIncompatibleChunks);
  TChunk::Assign(source);
  Count = src->Count;
}

bool TChunkPLTE::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // The length must be a multiple of three with at most 256 entries, so 768 bytes is the largest
  // table.
  if (dataSize_ % 3 != 0 || dataSize_ / 3 > 256) throw EPNGInvalidPalette();
  Count = static_cast<int>(dataSize_ / 3);
  auto& table = owner_->GetHeader()->Pixels().ColorTable();
  const auto& gamma = owner_->GammaTable;
  // Each entry passes through the owner's gamma table, so only a gamma table filled before this
  // chunk is read affects the entries.
  for (int i = 0; i < Count; ++i)
    table[i] = TPNGRGB{gamma[data_[3 * i]], gamma[data_[3 * i + 1]], gamma[data_[3 * i + 2]]};
  return true;
}

bool TChunkPLTE::SaveToStream(rtl::TStream& stream) const {
  const TPNGPixels& px = owner_->GetHeader()->Pixels();
  // Without a palette count, the pixels' colour count is written, capped at 256.
  int n = Count ? Count : px.ColorCount();
  if (n > 256) n = 256;
  // One spare byte keeps the buffer non-empty when n is zero.
  std::vector<std::uint8_t> d(static_cast<std::size_t>(n) * 3 + 1);
  const auto& inv = owner_->InverseTable;
  // The inverse table maps each gamma-corrected value back to the input that produced it.
  for (int i = 0; i < n; ++i) {
    d[3 * i] = inv[px.ColorTable()[i].r];
    d[3 * i + 1] = inv[px.ColorTable()[i].g];
    d[3 * i + 2] = inv[px.ColorTable()[i].b];
  }
  return WriteChunk(stream, d.data(), static_cast<std::uint32_t>(n) * 3);
}

TPNGRGB TChunkPLTE::Item(int index) const {
  int n = Count ? Count : owner_->GetHeader()->Pixels().ColorCount();
  // Throws EPngErrorNoPaletteEntry outside 0..n-1, with n chosen as in SaveToStream.
  if (index < 0 || index >= n) throw EPngError(EPngErrorNoPaletteEntry);
  return owner_->GetHeader()->Pixels().ColorTable()[index];
}

// ---------------------------------------------------------------- gAMA
TChunkgAMA::TChunkgAMA(TPNGObject* owner) : TChunk(owner) { name_ = GetName(); }

void TChunkgAMA::Assign(const TChunk& source) {
  auto* src = dynamic_cast<const TChunkgAMA*>(&source);
  if (!src) throw EPngError(EPngErrorIncompatibleChunks);
  TChunk::Assign(source);
  Gamma = src->Gamma;
}

bool TChunkgAMA::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // A chunk shorter than four bytes, or a gamma of zero, leaves the gamma and inverse tables as
  // they were.
  if (dataSize_ < 4) return true;
  Gamma = ReadBE32(data_.data());
  if (Gamma == 0) return true;
  auto& gamma = owner_->GammaTable;
  auto& inverse = owner_->InverseTable;
  // Gamma is stored times 100000. 45455 gives 0.45455 * 2.2 = 1.00001, an exponent of about 1, so
  // the table is close to identity. 100000 gives an exponent of 1/2.2, about 0.4545, which
  // lightens mid tones: 128 maps to about 186.
  const double exponent = 1.0 / (Gamma / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    double base = i / 255.0;
    double v = base == 0 ? 0.0 : exponent == 0 ? 1.0 : std::pow(base, exponent);
    double r = std::nearbyint(255.0 * v);  // ties to even under the default rounding mode
    // The result is clamped into 0..255; a NaN also becomes 0.
    if (!(r >= 0)) r = 0;
    if (r > 255) r = 255;
    gamma[i] = static_cast<std::uint8_t>(r);
    // When several inputs map to the same output, the highest input wins. Outputs that no input
    // reaches keep whatever they held before.
    inverse[gamma[i]] = static_cast<std::uint8_t>(i);
  }
  return true;
}

bool TChunkgAMA::SaveToStream(rtl::TStream& stream) const {
  std::uint8_t d[4];
  WriteBE32(d, Gamma);
  return WriteChunk(stream, d, 4);
}

// ---------------------------------------------------------------- tRNS
TChunktRNS::TChunktRNS(TPNGObject* owner) : TChunk(owner) {
  name_ = GetName();
  // Until a tRNS is read or set, every palette entry is fully opaque.
  PaletteValues.fill(255);
}

void TChunktRNS::Assign(const TChunk& source) {
  TChunk::Assign(source);
  // A source of another type copies only the base bytes and name; the transparency fields keep
  // their values.
  if (auto* src = dynamic_cast<const TChunktRNS*>(&source)) {
    PaletteValues = src->PaletteValues;
    BitTransparency = src->BitTransparency;
  }
}

bool TChunktRNS::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // More than 256 bytes cannot fit PaletteValues. Entries past the chunk's data stay at 255.
  if (dataSize_ > 256) throw EPNGInvalidPalette();
  PaletteValues.fill(255);
  std::memcpy(PaletteValues.data(), data_.data(), dataSize_);
  const TChunkIHDR* header = owner_->GetHeader();
  switch (header->ColorType) {
    case COLOR_GRAYSCALE:
      BitTransparency = true;
      // Two-bit grey is held (and written) as four-bit levels 0, 5, 10, 15:
      // the key follows the pixels it describes.
      if (header->BitDepth == 2 && dataSize_ >= 2) {
        std::uint16_t v = ReadBE16(PaletteValues.data());
        // Example: a key of 2 becomes 10, while a key above 3 becomes 0xFFFF, which no held level
        // equals.
        WriteBE16(PaletteValues.data(), v <= 3 ? static_cast<std::uint16_t>(v * 5) : 0xFFFF);
      }
      break;
    case COLOR_RGB: BitTransparency = true; break;
    case COLOR_PALETTE: {
      // One clear entry is a key colour; one half-clear entry is not, and
      // drawing it by key would hide the pixels of whatever colour the key
      // lookup gives.
      int notOpaque = 0, clear = 0;
      // Example: values 255, 0, 255 give one not-opaque and one clear entry, so drawing by key is
      // on. Values 0, 128 give two not-opaque entries, so it is off.
      for (std::uint32_t i = 0; i < dataSize_; ++i) {
        notOpaque += PaletteValues[i] != 255;
        clear += PaletteValues[i] == 0;
      }
      BitTransparency = notOpaque == 1 && clear == 1;
      break;
    }
    // Every other colour type gets no key.
    default: BitTransparency = false; break;
  }
  return true;
}

bool TChunktRNS::SaveToStream(rtl::TStream& stream) const {
  // Writes PaletteValues rather than data_, which is why SetTransparentColor copies the two back
  // into step.
  return WriteChunk(stream, PaletteValues.data(), dataSize_);
}

// Returns 0 when the chunk holds no key for the colour type.
TPNGColor TChunktRNS::GetTransparentColor() const {
  const TChunkIHDR* header = owner_->GetHeader();
  const TPNGPixels& px = header->Pixels();
  const auto& gamma = owner_->GammaTable;
  const bool sixteen = header->BitDepth == 16;
  switch (header->ColorType) {
    case COLOR_GRAYSCALE: {
      if (dataSize_ < 2) return 0;
      std::uint16_t v = ReadBE16(PaletteValues.data());
      // A sixteen-bit key uses its high byte and a narrower one its low byte, so 0x1234 gives 0x12
      // or 0x34. The ramp entry at that index gives the colour.
      int index = sixteen ? v >> 8 : v & 0xFF;
      const TPNGRGB& c = px.ColorTable()[index];
      return PNGColor(c.r, c.g, c.b);
    }
    case COLOR_RGB: {
      if (dataSize_ < 6) return 0;
      // Each channel is passed through the gamma table before the colour is built.
      auto sample = [&](int i) {
        std::uint16_t v = ReadBE16(PaletteValues.data() + 2 * i);
        return gamma[sixteen ? v >> 8 : v & 0xFF];
      };
      return PNGColor(sample(0), sample(1), sample(2));
    }
    case COLOR_PALETTE:
      // The first fully clear palette entry is the key.
      for (std::uint32_t i = 0; i < dataSize_; ++i)
        if (PaletteValues[i] == 0) {
          const TPNGRGB& c = px.ColorTable()[i];
          return PNGColor(c.r, c.g, c.b);
        }
      return 0;
    default: return 0;
  }
}

// Resets every entry to opaque and sets a new key for the image's colour type. The chunk is then
// resized to the bytes that key takes.
void TChunktRNS::SetTransparentColor(TPNGColor color) {
  const TChunkIHDR* header = owner_->GetHeader();
  const TPNGPixels& px = header->Pixels();
  const bool sixteen = header->BitDepth == 16;
  PaletteValues.fill(255);
  BitTransparency = true;
  switch (header->ColorType) {
    case COLOR_GRAYSCALE: {
      // The sample whose ramp entry is nearest to the colour, at the depth of
      // the pixels (a sixteen-bit key repeats the byte, as 0xFF is 0xFFFF).
      int index = NearestEntry(px.ColorTable(), px.ColorCount(), PNGColor(PNGRed(color), PNGRed(color), PNGRed(color)));
      ResizeData(2);
      // Example: index 255 at sixteen bits is stored as 255 * 257 = 0xFFFF.
      WriteBE16(PaletteValues.data(), static_cast<std::uint16_t>(sixteen ? index * 257 : index));
      break;
    }
    case COLOR_RGB: {
      ResizeData(6);
      std::uint8_t c[3] = {PNGRed(color), PNGGreen(color), PNGBlue(color)};
      for (int i = 0; i < 3; ++i)
        WriteBE16(PaletteValues.data() + 2 * i, static_cast<std::uint16_t>(sixteen ? c[i] * 257 : c[i]));
      break;
    }
    case COLOR_PALETTE: {
      const TChunkPLTE* plte = owner_->Chunks().FindChunk<TChunkPLTE>();
      // A PLTE chunk's count wins. Without one, or with a count of zero, the pixels' colour count
      // is used.
      int count = plte && plte->Count ? plte->Count : px.ColorCount();
      int found = -1;
      for (int i = 0; i < count && found < 0; ++i)
        if (PNGColor(px.ColorTable()[i].r, px.ColorTable()[i].g, px.ColorTable()[i].b) == (color & 0xFFFFFF)) found = i;
      if (found >= 0) {
        // Example: a match at entry 3 gives a four-byte table of 255, 255, 255, 0.
        ResizeData(static_cast<std::uint32_t>(found) + 1);
        PaletteValues[found] = 0;
      } else {
        // No entry has the colour, so no pixel is transparent; a table
        // longer than the palette would make the file invalid. Without a
        // clear entry there is no key to draw by (the file reads back the
        // same way): every pixel is drawn opaque.
        ResizeData(static_cast<std::uint32_t>(count));
        BitTransparency = false;
      }
      break;
    }
    default: break;
  }
  // Copies the new table into data_ so that both hold the same bytes.
  std::memcpy(data_.data(), PaletteValues.data(), dataSize_);
}

// ---------------------------------------------------------------- pHYs
void TChunkpHYs::Assign(const TChunk& source) {
  TChunk::Assign(source);
  // A source of another type copies only the base bytes and name.
  if (auto* src = dynamic_cast<const TChunkpHYs*>(&source)) {
    PPUnitX = src->PPUnitX;
    PPUnitY = src->PPUnitY;
    UnitType = src->UnitType;
  }
}

bool TChunkpHYs::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // Only a nine-byte chunk is parsed. Any other length keeps the previous values, although its
  // bytes are still held in data_.
  if (dataSize_ == 9) {
    PPUnitX = ReadBE32(data_.data());
    PPUnitY = ReadBE32(data_.data() + 4);
    // A unit byte of 1 means metres; any other byte reads as unknown.
    UnitType = data_[8] == 1 ? utMeter : utUnknown;
  }
  return true;
}

bool TChunkpHYs::SaveToStream(rtl::TStream& stream) const {
  std::uint8_t d[9];
  WriteBE32(d, PPUnitX);
  WriteBE32(d + 4, PPUnitY);
  d[8] = static_cast<std::uint8_t>(UnitType);
  return WriteChunk(stream, d, 9);
}

// ---------------------------------------------------------------- tIME
void TChunktIME::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (auto* src = dynamic_cast<const TChunktIME*>(&source)) {
    Year = src->Year;
    Month = src->Month;
    Day = src->Day;
    Hour = src->Hour;
    Minute = src->Minute;
    Second = src->Second;
  }
}

bool TChunktIME::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // Only a seven-byte chunk is parsed: a two-byte year and five one-byte fields.
  if (dataSize_ == 7) {
    Year = ReadBE16(data_.data());
    Month = data_[2];
    Day = data_[3];
    Hour = data_[4];
    Minute = data_[5];
    Second = data_[6];
  }
  return true;
}

bool TChunktIME::SaveToStream(rtl::TStream& stream) const {
  std::uint8_t d[7];
  WriteBE16(d, Year);
  d[2] = Month;
  d[3] = Day;
  d[4] = Hour;
  d[5] = Minute;
  d[6] = Second;
  return WriteChunk(stream, d, 7);
}

// ---------------------------------------------------------------- tEXt
void TChunktEXt::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (auto* src = dynamic_cast<const TChunktEXt*>(&source)) {
    Keyword = src->Keyword;
    Text = src->Text;
  }
}

bool TChunktEXt::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  if (dataSize_ > 2) {
    const char* p = reinterpret_cast<const char*>(data_.data());
    // The keyword runs to the first zero byte within the data. Without a zero byte, the whole data
    // is the keyword and Text is empty. Chunks of two bytes or fewer leave both fields as they
    // were.
    std::size_t key = strnlen(p, dataSize_);
    Keyword.assign(p, key);
    Text = key < dataSize_ ? std::string(p + key + 1, dataSize_ - key - 1) : std::string();
  }
  return true;
}

bool TChunktEXt::SaveToStream(rtl::TStream& stream) const {
  std::string d = Keyword;
  // Keyword, a zero separator, then the text, with no trailing zero.
  d.push_back('\0');
  d += Text;
  return WriteChunk(stream, reinterpret_cast<const std::uint8_t*>(d.data()), static_cast<std::uint32_t>(d.size()));
}

// ---------------------------------------------------------------- zTXt
bool TChunkzTXt::LoadFromStream(rtl::TStream& stream, const char name[4], std::uint32_t size) {
  TChunk::LoadFromStream(stream, name, size);
  // Layout: keyword, a zero byte, a one-byte compression method, then the compressed text, which
  // starts two bytes after the keyword. Chunks of three bytes or fewer leave the fields unchanged,
  // and the method byte is not checked.
  if (dataSize_ <= 3) return true;
  const char* p = reinterpret_cast<const char*>(data_.data());
  std::size_t key = strnlen(p, dataSize_);
  Keyword.assign(p, key);
  Text.clear();
  // With nothing after the method byte, Text stays empty.
  if (key + 2 >= dataSize_) return true;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return true;
  zs.next_in = data_.data() + key + 2;
  zs.avail_in = static_cast<uInt>(dataSize_ - key - 2);
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  // Inflates in 16 KB steps until the stream ends or an error occurs, appending each step's
  // output.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
    // Output beyond kMaxTextSize stops the loop as a memory error.
    if (out.size() > kMaxTextSize) rc = Z_MEM_ERROR;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated data
  }
  inflateEnd(&zs);
  // Text is set only when the whole stream was decompressed; otherwise it stays empty.
  if (rc == Z_STREAM_END) Text = std::move(out);
  return true;
}

bool TChunkzTXt::SaveToStream(rtl::TStream& stream) const {
  // An empty text is written as one space.
  std::string text = Text.empty() ? std::string(" ") : Text;
  uLongf bound = compressBound(static_cast<uLong>(text.size()));
  std::string d = Keyword;
  d.push_back('\0');
  // The second zero is the compression-method byte.
  d.push_back('\0');
  std::size_t head = d.size();
  d.resize(head + bound);
  // compressBound gives room for any result. compress2 shrinks bound to the real size, which the
  // resize below keeps. A failure throws EPngError.
  if (compress2(reinterpret_cast<Bytef*>(&d[head]), &bound, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), owner_->CompressionLevel()) != Z_OK)
    throw EPngError("Не удалось сжать текст картинки PNG (zTXt)"_cp);
  d.resize(head + bound);
  return WriteChunk(stream, reinterpret_cast<const std::uint8_t*>(d.data()), static_cast<std::uint32_t>(d.size()));
}

}  // namespace report
