/*
 * Decodes and encodes the image data of a PNG picture. Reading inflates bytes across consecutive
 * IDAT chunks, unfilters them row by row and spreads each row into the header's pixel store.
 * Writing gathers rows back out of that store, filters them, deflates them and cuts the output
 * into IDAT chunks. DecodeImageData pairs IdatReader with RowSpreader, and EncodeImageData pairs
 * RowGatherer with IdatWriter. Both walk either one whole pass or the seven Adam7 passes in turn,
 * keeping the previous unfiltered row of the current pass for the filters. RGB samples go through
 * the gamma table on reading and the inverse table on writing.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "report/codec/frxpngcodec_p.h"
#include "report/codec/frxpngimage.h"

namespace report {

namespace pngcodec {

// Pass 0 to start a new CRC and a previous result to continue it. IdatReader feeds the chunk name
// first and then the data, because the PNG CRC covers both.
std::uint32_t UpdateCrc(std::uint32_t crc, const void* data, std::size_t size) {
  // zlib's CRC-32 is the PNG one (reflected EDB88320) and far faster than a
  // byte table.
  return static_cast<std::uint32_t>(::crc32_z(crc, static_cast<const Bytef*>(data), size));
}

// Any other colour type code is refused, whatever the depth. For example, RGB at 4 bits and
// palette at 16 bits both give false.
bool ValidTypeAndDepth(int colorType, int bitDepth) {
  switch (colorType) {
    case COLOR_GRAYSCALE: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case COLOR_PALETTE: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA: return bitDepth == 8 || bitDepth == 16;
    default: return false;
  }
}

// Grey, palette and any unknown type count as one channel, since a palette pixel is a single
// index.
int Channels(int colorType) {
  switch (colorType) {
    case COLOR_RGB: return 3;
    case COLOR_GRAYSCALEALPHA: return 2;
    case COLOR_RGBALPHA: return 4;
    default: return 1;
  }
}

// RGB types are held as three bytes per pixel, with alpha kept apart, and two-bit images as
// four-bit. Depths above 8 hold 8 bits in the main row. So 2-bit grey gives 4, 16-bit grey gives
// 8, and 1-bit palette gives 1.
int HeldBitsPerPixel(int colorType, int bitDepth) {
  if (colorType == COLOR_RGB || colorType == COLOR_RGBALPHA) return 24;
  if (bitDepth == 2) return 4;
  return bitDepth > 8 ? 8 : bitDepth;
}

namespace {

// Start column and row of a pass, and the column and row steps between its pixels.
struct Pass {
  int x0, y0, dx, dy;
};
// The seven Adam7 passes in the order the file stores them. Together they visit each pixel once.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// A non-interlaced image, read as a single pass over every pixel.
constexpr Pass kWhole = {0, 0, 1, 1};

// Counts the positions start, start+step, … that lie below size, and gives zero when the pass
// starts beyond the image. Width 10, start 4, step 8 gives (10-4+7)/8 = 1 column. Width 3 with
// start 4 gives 0.
int PassExtent(int size, int start, int step) { return size > start ? (size - start + step - 1) / step : 0; }

// Rounds the bits up to whole bytes: 5 pixels at 2 bits is (10+7)/8 = 2 bytes. The size_t casts
// keep the product out of int range.
std::size_t RowBytes(int pixels, int bitsPerPixel) {
  return (static_cast<std::size_t>(pixels) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
}

// Sample c of a packed row of d-bit samples (d < 8).
inline int PackedSample(const std::uint8_t* row, int c, int d) {
  // Samples fill each byte from the high bits down. With d = 2 and c = 5 this gives bit 10, which
  // is byte 1 with shift 8-2-2 = 4.
  int bit = c * d;
  return (row[bit >> 3] >> (8 - d - (bit & 7))) & ((1 << d) - 1);
}
// Clears only the d bits of sample c and ORs in v. Bits of v above d are masked off, so they never
// spill into the neighbouring sample.
inline void PutPackedSample(std::uint8_t* row, int c, int d, int v) {
  int bit = c * d;
  int shift = 8 - d - (bit & 7);
  int mask = ((1 << d) - 1) << shift;
  row[bit >> 3] = static_cast<std::uint8_t>((row[bit >> 3] & ~mask) | ((v << shift) & mask));
}

// Picks whichever of left (a), above (b) or upper-left (c) is nearest to a+b-c, with ties going to
// a, then b. pa, pb and pc are those distances, written without forming a+b-c. Example: a=10,
// b=20, c=15 gives pa=5, pb=5, pc=0, so the result is c.
inline std::uint8_t PaethPredictor(int a, int b, int c) {
  int pa = std::abs(b - c);
  int pb = std::abs(a - c);
  int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Never returns: every path throws EPNGZLIBError with the code's description appended. Codes not
// listed, Z_DATA_ERROR among them, read as a data error.
[[noreturn]] void RaiseZlib(int code) {
  const char* text;
  switch (code) {
    case Z_ERRNO: text = "file error (-1)"; break;
    case Z_STREAM_ERROR: text = "stream error (-2)"; break;
    case Z_MEM_ERROR: text = "insufficient memory (-4)"; break;
    case Z_BUF_ERROR: text = "buffer error (-5)"; break;
    case Z_VERSION_ERROR: text = "incompatible version (-6)"; break;
    default: text = "data error (-3)"; break;
  }
  throw EPNGZLIBError(
      std::string("Could not decompress the image because it contains invalid compressed data.\r\n Description: ") +
      text);
}

// ------------------------------------------------------------ row spreading
// Moves one unfiltered PNG row of `count` pixels into the pixel store at row
// y, pixels x0, x0 + dx, ...
class RowSpreader {
 public:
  // identity_ is set when the gamma table maps each byte to itself, which lets the 8-bit RGB path
  // skip the lookup. The table pointer is kept, so the table has to stay alive and unchanged while
  // rows are stored.
  RowSpreader(TPNGObject& png, TChunkIHDR& header)
      : px_(header.Pixels()), type_(header.ColorType), depth_(header.BitDepth), gamma_(png.GammaTable.data()) {
    identity_ = true;
    for (int i = 0; i < 256; ++i) identity_ = identity_ && gamma_[i] == i;
  }

  // src holds count pixels in file order, already unfiltered. dst is store row y. A colour type
  // outside the listed ones stores nothing.
  void Store(const std::uint8_t* src, int y, int x0, int dx, int count) {
    std::uint8_t* dst = px_.ScanLine(y);
    switch (type_) {
      case COLOR_GRAYSCALE:
      case COLOR_PALETTE: StoreIndexed(src, dst, y, x0, dx, count); break;
      case COLOR_RGB:
      case COLOR_RGBALPHA: StoreRGB(src, dst, y, x0, dx, count, type_ == COLOR_RGBALPHA ? 4 : 3); break;
      case COLOR_GRAYSCALEALPHA: StoreGreyAlpha(src, dst, y, x0, dx, count); break;
    }
  }

 private:
  void StoreIndexed(const std::uint8_t* src, std::uint8_t* dst, int y, int x0, int dx, int count) {
    // 16-bit grey and palette samples keep the high byte in the main row and the low byte in the
    // extra row, so the main row reads like 8-bit data.
    if (depth_ == 16) {
      std::uint8_t* lo = px_.ExtraLine(y);
      for (int c = 0, x = x0; c < count; ++c, x += dx) {
        dst[x] = src[2 * c];
        lo[x] = src[2 * c + 1];
      }
      return;
    }
    // A dx of 1 occurs only in kWhole and the seventh Adam7 pass, both with x0 of 0, so the copy
    // can start at the row's first byte. At depths 1, 4 and 8 the file row already matches the
    // store's layout. Two-bit rows must be widened, so they never take this path.
    if (dx == 1 && depth_ != 2) {
      std::memcpy(dst, src, RowBytes(count, depth_));
      return;
    }
    int held = depth_ == 2 ? 4 : depth_;
    // Two-bit grey levels spread over the 16-entry ramp (0, 5, 10, 15) so
    // that white stays white; two-bit palette indexes stay as they are.
    int scale = (depth_ == 2 && type_ == COLOR_GRAYSCALE) ? 5 : 1;
    // Example at depth 2 grey: sample 3 is stored as 15 in a four-bit slot and sample 1 as 5. A
    // two-bit palette index 3 stays 3.
    for (int c = 0, x = x0; c < count; ++c, x += dx) {
      int v = depth_ == 8 ? src[c] : PackedSample(src, c, depth_);
      if (held == 8)
        dst[x] = static_cast<std::uint8_t>(v);
      else
        PutPackedSample(dst, x, held, v * scale);
    }
  }

  // The store keeps each pixel as three bytes in blue, green, red order, so the file's red, green,
  // blue samples are swapped. Alpha goes to its own row.
  void StoreRGB(const std::uint8_t* src, std::uint8_t* dst, int y, int x0, int dx, int count, int ch) {
    std::uint8_t* alpha = px_.AlphaLine(y);
    if (depth_ == 8) {
      std::uint8_t* d = dst + 3 * x0;
      const std::size_t step = 3 * static_cast<std::size_t>(dx);
      if (identity_) {
        for (int c = 0; c < count; ++c, d += step, src += ch) {
          d[0] = src[2];
          d[1] = src[1];
          d[2] = src[0];
        }
      } else {
        for (int c = 0; c < count; ++c, d += step, src += ch) {
          d[0] = gamma_[src[2]];
          d[1] = gamma_[src[1]];
          d[2] = gamma_[src[0]];
        }
      }
      // The colour loops advanced src by 4 × count bytes. Stepping back lets the alpha bytes be
      // read from the row's start.
      if (ch == 4) {
        src -= static_cast<std::size_t>(count) * 4;
        for (int c = 0, x = x0; c < count; ++c, x += dx) alpha[x] = src[4 * c + 3];
      }
      return;
    }
    // At 16 bits each sample is two bytes, high byte first. The high byte goes through the gamma
    // table into the main row, and the low byte goes raw into the extra row.
    std::uint8_t* lo = px_.ExtraLine(y);
    std::uint8_t* alphaLow = px_.AlphaLowLine(y);
    for (int c = 0, x = x0; c < count; ++c, x += dx, src += 2 * ch) {
      std::uint8_t* d = dst + 3 * x;
      std::uint8_t* l = lo + 3 * x;
      d[0] = gamma_[src[4]];
      d[1] = gamma_[src[2]];
      d[2] = gamma_[src[0]];
      l[0] = src[5];
      l[1] = src[3];
      l[2] = src[1];
      if (ch == 4) {
        alpha[x] = src[6];
        alphaLow[x] = src[7];
      }
    }
  }

  // Grey with alpha is not passed through the gamma table. At 16 bits the high bytes of grey and
  // alpha go to the main and alpha rows, and the low bytes go to the extra and low-alpha rows.
  void StoreGreyAlpha(const std::uint8_t* src, std::uint8_t* dst, int y, int x0, int dx, int count) {
    std::uint8_t* alpha = px_.AlphaLine(y);
    if (depth_ == 8) {
      for (int c = 0, x = x0; c < count; ++c, x += dx) {
        dst[x] = src[2 * c];
        alpha[x] = src[2 * c + 1];
      }
      return;
    }
    std::uint8_t* lo = px_.ExtraLine(y);
    std::uint8_t* alphaLow = px_.AlphaLowLine(y);
    for (int c = 0, x = x0; c < count; ++c, x += dx) {
      dst[x] = src[4 * c];
      lo[x] = src[4 * c + 1];
      alpha[x] = src[4 * c + 2];
      alphaLow[x] = src[4 * c + 3];
    }
  }

  TPNGPixels& px_;
  int type_, depth_;
  const std::uint8_t* gamma_;
  bool identity_;
};

// Builds one PNG row (in file sample order) from the pixel store; the
// counterpart of RowSpreader. Low-depth images are written at their held
// depth (two-bit images as four-bit).
class RowGatherer {
 public:
  RowGatherer(TPNGObject& png, TChunkIHDR& header)
      : px_(header.Pixels()), type_(header.ColorType), inverse_(png.InverseTable.data()) {
    // depth_ is the depth written, not the header's. A two-bit header gives 4, so a 10-pixel grey
    // row is gathered as (40+7)/8 = 5 bytes.
    depth_ = header.BitDepth == 2 ? 4 : header.BitDepth;
    identity_ = true;
    for (int i = 0; i < 256; ++i) identity_ = identity_ && inverse_[i] == i;
  }
  int Depth() const { return depth_; }

  // out must hold RowBytes(count, Channels × Depth()) bytes. 16-bit RGB writes each channel as the
  // inverse-mapped high byte followed by the raw low byte.
  void Gather(std::uint8_t* out, int y, int x0, int dx, int count) {
    const std::uint8_t* row = px_.ScanLine(y);
    const std::uint8_t* lo = px_.ExtraLine(y);
    const std::uint8_t* alpha = px_.AlphaLine(y);
    const std::uint8_t* alphaLow = px_.AlphaLowLine(y);
    switch (type_) {
      case COLOR_GRAYSCALE:
      case COLOR_PALETTE:
        if (depth_ == 16) {
          for (int c = 0, x = x0; c < count; ++c, x += dx) {
            out[2 * c] = row[x];
            out[2 * c + 1] = lo[x];
          }
        } else if (dx == 1) {
          std::memcpy(out, row, RowBytes(count, depth_));
        } else {
          // The output is zeroed first because PutPackedSample only clears the bits it writes, and
          // the row is built up piece by piece.
          std::memset(out, 0, RowBytes(count, depth_));
          for (int c = 0, x = x0; c < count; ++c, x += dx)
            if (depth_ == 8)
              out[c] = row[x];
            else
              PutPackedSample(out, c, depth_, PackedSample(row, x, depth_));
        }
        break;
      case COLOR_GRAYSCALEALPHA:
        for (int c = 0, x = x0; c < count; ++c, x += dx) {
          if (depth_ == 8) {
            out[2 * c] = row[x];
            out[2 * c + 1] = alpha[x];
          } else {
            out[4 * c] = row[x];
            out[4 * c + 1] = lo[x];
            out[4 * c + 2] = alpha[x];
            out[4 * c + 3] = alphaLow[x];
          }
        }
        break;
      case COLOR_RGB:
      case COLOR_RGBALPHA: {
        const bool withAlpha = type_ == COLOR_RGBALPHA;
        const int ch = withAlpha ? 4 : 3;
        if (depth_ == 8) {
          const std::uint8_t* s = row + 3 * x0;
          const std::size_t step = 3 * static_cast<std::size_t>(dx);
          std::uint8_t* o = out;
          if (identity_) {
            for (int c = 0; c < count; ++c, s += step, o += ch) {
              o[0] = s[2];
              o[1] = s[1];
              o[2] = s[0];
            }
          } else {
            for (int c = 0; c < count; ++c, s += step, o += ch) {
              o[0] = inverse_[s[2]];
              o[1] = inverse_[s[1]];
              o[2] = inverse_[s[0]];
            }
          }
          // Alpha fills the fourth byte of each pixel after the colour loops have written the
          // first three.
          if (withAlpha)
            for (int c = 0, x = x0; c < count; ++c, x += dx) out[4 * c + 3] = alpha[x];
        } else {
          for (int c = 0, x = x0; c < count; ++c, x += dx) {
            const std::uint8_t* s = row + 3 * x;
            const std::uint8_t* l = lo + 3 * x;
            std::uint8_t* o = out + 2 * ch * c;
            o[0] = inverse_[s[2]];
            o[1] = l[2];
            o[2] = inverse_[s[1]];
            o[3] = l[1];
            o[4] = inverse_[s[0]];
            o[5] = l[0];
            if (withAlpha) {
              o[6] = alpha[x];
              o[7] = alphaLow[x];
            }
          }
        }
        break;
      }
    }
  }

 private:
  TPNGPixels& px_;
  int type_, depth_;
  const std::uint8_t* inverse_;
  bool identity_;
};

// ------------------------------------------------------------ reading
// Feeds the zlib stream from consecutive IDAT chunks.
class IdatReader {
 public:
  // firstSize is the data length of the IDAT chunk whose name the caller has already read. The CRC
  // starts over that name because the chunk type is part of the checksum. The 65535-byte buffer
  // caps each stream read.
  IdatReader(rtl::TStream& stream, std::uint32_t firstSize) : stream_(stream), remaining_(firstSize) {
    static const char kName[4] = {'I', 'D', 'A', 'T'};
    crc_ = UpdateCrc(0, kName, 4);
    // zalloc, zfree, opaque, next_in and avail_in must be set before inflateInit. Zero selects
    // zlib's default allocator and an empty input.
    std::memset(&zs_, 0, sizeof zs_);
    int rc = inflateInit(&zs_);
    if (rc != Z_OK) RaiseZlib(rc);
    buffer_.resize(65535);
  }
  // Frees the zlib state even when Fill or Finish throws part way through the image.
  ~IdatReader() { inflateEnd(&zs_); }

  // Inflates exactly n bytes into out.
  void Fill(std::uint8_t* out, std::size_t n) {
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(n);
    // Each turn refills input from the current chunk, moves to the next IDAT when the chunk is
    // used up, or inflates. NextChunk throws when the data runs out before n bytes are produced.
    while (zs_.avail_out > 0) {
      if (zs_.avail_in == 0) {
        if (remaining_ == 0) {
          // An IDAT of zero length leaves remaining_ at 0, so the loop comes back here and moves
          // on again.
          NextChunk();
          continue;
        }
        ReadBlock();
      }
      if (ended_) {
        // The compressed stream has ended before the image: what follows
        // can only be another chunk's worth of data, which we pass over.
        zs_.avail_in = 0;
        continue;
      }
      int rc = inflate(&zs_, Z_NO_FLUSH);
      // Z_NEED_DICT is reported as a data error, since no dictionary is ever supplied.
      if (rc == Z_STREAM_END)
        ended_ = true;
      else if (rc != Z_OK)
        RaiseZlib(rc == Z_NEED_DICT ? Z_DATA_ERROR : rc);
    }
  }

  // Passes over what is left of the current chunk and checks its CRC.
  void Finish() {
    while (remaining_ > 0) ReadBlock();
    // The four CRC bytes follow the chunk data, so all of remaining_ has to be read first.
    CheckCrc();
  }

 private:
  // Reads up to one buffer of the current chunk, adds it to the running CRC and hands it to zlib.
  // This replaces any input zlib has not yet consumed.
  void ReadBlock() {
    std::uint32_t n = std::min<std::uint32_t>(remaining_, static_cast<std::uint32_t>(buffer_.size()));
    stream_.ReadBuffer(buffer_.data(), n);
    crc_ = UpdateCrc(crc_, buffer_.data(), n);
    remaining_ -= n;
    zs_.next_in = buffer_.data();
    zs_.avail_in = n;
  }

  // The stored CRC is big-endian. A short read raises EPngUnexpectedEnd rather than a CRC error.
  void CheckCrc() {
    std::uint8_t b[4];
    if (stream_.Read(b, 4) != 4) throw EPngUnexpectedEnd();
    if (ReadBE32(b) != crc_) throw EPngInvalidCRC();
  }

  // Closes the current chunk by checking its CRC, then reads the next chunk's length and name. Any
  // name but IDAT means the image data ran out. The size check leaves room for the trailing CRC,
  // so a length the stream cannot hold is refused before any data is read.
  void NextChunk() {
    CheckCrc();
    std::uint8_t head[8];
    if (stream_.Read(head, 8) != 8) throw EPngUnexpectedEnd();
    if (std::memcmp(head + 4, "IDAT", 4) != 0) throw EPNGMissingMultipleIDAT();
    std::uint32_t size = ReadBE32(head);
    std::int64_t left = stream_.Size() - stream_.Position();
    if (static_cast<std::int64_t>(size) > left - 4) throw EPngUnexpectedEnd();
    remaining_ = size;
    crc_ = UpdateCrc(0, head + 4, 4);
  }

  rtl::TStream& stream_;
  // Bytes of the current chunk's data not yet read from the stream.
  std::uint32_t remaining_;
  // Running CRC over the current chunk's name and the data read so far.
  std::uint32_t crc_;
  z_stream zs_;
  std::vector<std::uint8_t> buffer_;
  // Set once inflate reports the end of the zlib stream.
  bool ended_ = false;
};

// ------------------------------------------------------------ writing
// Collects deflated output into IDAT chunks of exactly the largest size.
class IdatWriter {
 public:
  // chunkSize is both the output buffer's size and the size of every full chunk. level goes to
  // deflateInit as is.
  IdatWriter(const TChunk& chunk, rtl::TStream& stream, int level, std::uint32_t chunkSize)
      : chunk_(chunk), stream_(stream), out_(chunkSize) {
    std::memset(&zs_, 0, sizeof zs_);
    int rc = deflateInit(&zs_, level);
    if (rc != Z_OK) RaiseZlib(rc);
    zs_.next_out = out_.data();
    zs_.avail_out = chunkSize;
  }
  ~IdatWriter() { deflateEnd(&zs_); }

  // Loops while zlib still holds input, writing a chunk whenever the output buffer fills.
  // Z_BUF_ERROR only means no progress was possible on that call, so it is not fatal.
  void Write(const std::uint8_t* data, std::size_t n) {
    zs_.next_in = const_cast<std::uint8_t*>(data);
    zs_.avail_in = static_cast<uInt>(n);
    while (zs_.avail_in > 0) {
      int rc = deflate(&zs_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_BUF_ERROR) RaiseZlib(rc);
      if (zs_.avail_out == 0) Flush();
    }
  }

  // Repeats Z_FINISH until the stream ends, writing full buffers in between. The last, partial
  // buffer becomes the final chunk. Output that is an exact multiple of chunkSize gets no extra
  // empty chunk, unless no chunk was written at all.
  void Finish() {
    for (;;) {
      int rc = deflate(&zs_, Z_FINISH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) RaiseZlib(rc);
      if (zs_.avail_out == 0) Flush();
      if (rc == Z_STREAM_END) break;
    }
    std::size_t rest = out_.size() - zs_.avail_out;
    if (rest > 0 || written_ == 0) chunk_.WriteChunk(stream_, out_.data(), static_cast<std::uint32_t>(rest));
  }

 private:
  // Writes the whole buffer as one chunk through chunk_.WriteChunk, then hands the empty buffer
  // back to zlib.
  void Flush() {
    chunk_.WriteChunk(stream_, out_.data(), static_cast<std::uint32_t>(out_.size()));
    ++written_;
    zs_.next_out = out_.data();
    zs_.avail_out = static_cast<uInt>(out_.size());
  }

  const TChunk& chunk_;
  rtl::TStream& stream_;
  std::vector<std::uint8_t> out_;
  z_stream zs_;
  // Count of full chunks written by Flush.
  int written_ = 0;
};

// Bytes per complete pixel, at least one: the distance the filters look back.
std::size_t FilterStep(int colorType, int depth) {
  // RGB at 16 bits is 3 × 16 = 48 bits, so the step is 6 bytes. Grey at 4 bits is 4 bits, which is
  // raised to 1 byte.
  std::size_t bits = static_cast<std::size_t>(Channels(colorType)) * static_cast<std::size_t>(depth);
  return bits < 8 ? 1 : bits / 8;
}

// Writes raw minus the predictor into out, wrapping modulo 256. Bytes before the first whole pixel
// see a and c as zero, matching Unfilter. Unknown types predict zero, as None does.
void FilterRow(int type, const std::uint8_t* raw, const std::uint8_t* prev, std::uint8_t* out, std::size_t n,
               std::size_t bpp) {
  for (std::size_t i = 0; i < n; ++i) {
    int a = i >= bpp ? raw[i - bpp] : 0;
    int b = prev[i];
    int c = i >= bpp ? prev[i - bpp] : 0;
    int pred = 0;
    switch (type) {
      case pfSub: pred = a; break;
      case pfUp: pred = b; break;
      case pfAverage: pred = (a + b) >> 1; break;
      case pfPaeth: pred = PaethPredictor(a, b, c); break;
    }
    out[i] = static_cast<std::uint8_t>(raw[i] - pred);
  }
}

}  // namespace

// Adds the predictor back in place from left to right, so row[i − bpp] is already restored when
// byte i needs it. Sub leaves the first bpp bytes as they are because their left neighbour counts
// as zero.
void Unfilter(int type, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
  switch (type) {
    case pfSub:
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case pfUp:
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
      break;
    case pfAverage: {
      // The min keeps a row shorter than one pixel step within bounds.
      std::size_t first = std::min(bpp, n);
      for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
      // The sum is formed in int, so it does not wrap before halving: 200 and 100 give 150.
      for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
      break;
    }
    case pfPaeth: {
      std::size_t first = std::min(bpp, n);
      // With a and c zero, the Paeth predictor of the first pixel is b, so those bytes just add
      // prev.
      for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
      for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(row[i - bpp], prev[i], prev[i - bpp]));
      break;
    }
    default: break;  // None, and unknown types, leave the row as it is
  }
}

// An empty set, or None alone, gives None, and a single type is returned without scoring.
// Otherwise each type in the set is scored by how many bytes from the third on equal one of the
// two bytes before them. The highest score wins, ties go to the lowest type, and None is used when
// every score is zero. Example: 5,5,7,5 scores 1 (the last 5 matches two back).
int ChooseFilter(std::uint8_t filterSet, const std::uint8_t* const filtered[5], std::size_t n) {
  if (filterSet == 0 || filterSet == (1u << pfNone)) return pfNone;
  int held = 0;
  for (int t = 0; t < 5; ++t) held += (filterSet >> t) & 1;
  int best = pfNone;
  long bestScore = 0;
  for (int t = 0; t < 5; ++t) {
    if (!((filterSet >> t) & 1)) continue;
    if (held == 1) return t;
    const std::uint8_t* r = filtered[t];
    long score = 0;
    for (std::size_t i = 2; i < n; ++i) score += (r[i] == r[i - 1] || r[i] == r[i - 2]) ? 1 : 0;
    if (score > bestScore) {
      bestScore = score;
      best = t;
    }
  }
  return bestScore > 0 ? best : pfNone;
}

// Each row is inflated with its filter byte in front, unfiltered against the pass's previous row,
// and placed in the store at its pass position.
void DecodeImageData(TPNGObject& png, TChunkIHDR& header, rtl::TStream& stream, std::uint32_t firstSize) {
  const int width = header.Width, height = header.Height;
  const int depth = header.BitDepth;
  // Counts file bits per pixel. The store's own layout is left to RowSpreader.
  const int bitsPerPixel = Channels(header.ColorType) * depth;
  const std::size_t step = FilterStep(header.ColorType, depth);
  RowSpreader spreader(png, header);
  IdatReader reader(stream, firstSize);

  const std::size_t maxRow = RowBytes(width, bitsPerPixel);
  // Both buffers are sized for the widest row plus the filter byte. Adam7 passes use shorter rows
  // in the same buffers.
  std::vector<std::uint8_t> cur(maxRow + 1), prev(maxRow + 1);
  const bool adam7 = png.InterlaceMethod() == imAdam7;
  for (int p = 0; p < (adam7 ? 7 : 1); ++p) {
    const Pass& pass = adam7 ? kAdam7[p] : kWhole;
    int cols = PassExtent(width, pass.x0, pass.dx);
    int rows = PassExtent(height, pass.y0, pass.dy);
    // An empty pass has no bytes in the file at all, not even filter bytes, so it is skipped.
    if (cols == 0 || rows == 0) continue;
    std::size_t n = RowBytes(cols, bitsPerPixel);
    // The first row of each pass is filtered against a row of zeros.
    std::fill(prev.begin(), prev.end(), 0);
    for (int r = 0; r < rows; ++r) {
      reader.Fill(cur.data(), n + 1);
      // cur[0] holds the filter type, and prev is read from offset 1 to line up with the row.
      Unfilter(cur[0], cur.data() + 1, prev.data() + 1, n, step);
      spreader.Store(cur.data() + 1, pass.y0 + r * pass.dy, pass.x0, pass.dx, cols);
      // The row just restored becomes prev for the next row, with no copy.
      std::swap(cur, prev);
    }
  }
  // Passes over what is left of the last chunk and checks its CRC, leaving the stream at the next
  // chunk's header.
  reader.Finish();
}

void EncodeImageData(TPNGObject& png, TChunkIHDR& header, const TChunk& chunk, rtl::TStream& stream) {
  const int width = header.Width, height = header.Height;
  RowGatherer gatherer(png, header);
  // Uses gatherer.Depth() rather than the header's depth, so a two-bit image is sized and filtered
  // as four-bit.
  const int bitsPerPixel = Channels(header.ColorType) * gatherer.Depth();
  const std::size_t step = FilterStep(header.ColorType, gatherer.Depth());
  const TFilters set = png.Filters();
  IdatWriter writer(chunk, stream, png.CompressionLevel(), static_cast<std::uint32_t>(png.MaxIdatSize()));

  const std::size_t maxRow = RowBytes(width, bitsPerPixel);
  // One buffer per filter type, each with room for the filter byte in front.
  std::vector<std::uint8_t> buf[5];
  // buf[0] is always allocated because ChooseFilter can return None even when the set lacks it.
  // Other buffers exist only for types in the set, the only other types it can return.
  for (int t = 0; t < 5; ++t)
    if (t == 0 || ((set >> t) & 1)) buf[t].assign(maxRow + 1, 0);
  std::vector<std::uint8_t> prev(maxRow, 0);
  const bool adam7 = png.InterlaceMethod() == imAdam7;
  for (int p = 0; p < (adam7 ? 7 : 1); ++p) {
    const Pass& pass = adam7 ? kAdam7[p] : kWhole;
    int cols = PassExtent(width, pass.x0, pass.dx);
    int rows = PassExtent(height, pass.y0, pass.dy);
    if (cols == 0 || rows == 0) continue;
    std::size_t n = RowBytes(cols, bitsPerPixel);
    std::fill(prev.begin(), prev.end(), 0);
    for (int r = 0; r < rows; ++r) {
      std::uint8_t* raw = buf[0].data() + 1;
      gatherer.Gather(raw, pass.y0 + r * pass.dy, pass.x0, pass.dx, cols);
      // The raw row itself is the None-filtered form.
      const std::uint8_t* filtered[5] = {raw, nullptr, nullptr, nullptr, nullptr};
      for (int t = 1; t < 5; ++t)
        if ((set >> t) & 1) {
          FilterRow(t, raw, prev.data(), buf[t].data() + 1, n, step);
          filtered[t] = buf[t].data() + 1;
        }
      int type = ChooseFilter(set, filtered, n);
      // The type byte goes in the slot in front of the chosen row, so the writer gets n + 1 bytes
      // in one block.
      buf[type][0] = static_cast<std::uint8_t>(type);
      writer.Write(buf[type].data(), n + 1);
      // prev keeps the unfiltered row, because the decoder unfilters against restored bytes.
      std::memcpy(prev.data(), raw, n);
    }
  }
  // Flushes the rest of the zlib stream as the final IDAT chunk.
  writer.Finish();
}

}  // namespace pngcodec

}  // namespace report
