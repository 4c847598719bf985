/*
 * Serialises values and adapts byte streams. TStreamRW reads and writes scalars and 16-bit
 * strings. In secure mode it puts a 4-byte type tag before each value, and the matching Read call
 * checks that tag, so reads must follow the same order and types as the writes. TBitArray packs
 * bits eight to a byte, lowest bit first, and keeps the unused bits of its last byte at zero. The
 * other classes are stream filters: TCachedStream batches writes to a target, the two encoders and
 * TLineSplitter transform bytes on their way to an output, TFmtStream writes text with optional
 * indentation, and TProxyStream exposes a window of another stream.
 */
#include "export/biff/durEdivazuStream.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "export/biff/durEdivazuArray.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {
constexpr const char* kUnit = "durEdivazu";
// Lowercase digits indexed by nibble value; THexEncoder writes the high nibble of each byte first,
// so 0xA7 becomes "a7".
constexpr char kHexDigits[] = "0123456789abcdef";
}  // namespace

// ---------------------------------------------------------------- TStreamRW

TStreamRW::TStreamRW(rtl::TStream* stream, bool secure) : stream_(stream), secure_(secure) {
  // Every method dereferences stream_ without a check, so a null stream is refused here once.
  if (!stream) throw rtl::Exception("Invalid stream");
}

// Tags go out only in secure mode. Data written with secure off holds bare values and must be read
// with secure off too, or CheckTag would take value bytes as a tag.
void TStreamRW::WriteTag(std::uint32_t tag) {
  if (secure_) stream_->WriteBuffer(&tag, 4);
}

void TStreamRW::CheckTag(std::uint32_t tag) {
  if (!secure_) return;
  std::uint32_t read = 0;
  stream_->ReadBuffer(&read, 4);
  // A mismatch means the reader and writer disagree on the order or types of values; the 4 tag
  // bytes are already consumed when this throws.
  if (read != tag) throw rtl::Exception("Incorrect data type");
}

void TStreamRW::WriteBool(bool value) {
  WriteTag(GetBoolType());
  // A bool is stored as one byte, 1 or 0; ReadBool treats any nonzero byte as true.
  const std::uint8_t b = value ? 1 : 0;
  stream_->WriteBuffer(&b, 1);
}

void TStreamRW::WriteExt(long double value) {
  WriteTag(GetExtType());
  // ExtendedToBytes fills exactly 10 bytes, which ReadExt passes back through ExtendedFromBytes.
  char bytes[10];
  ExtendedToBytes(value, bytes);
  stream_->WriteBuffer(bytes, 10);
}

void TStreamRW::WriteInt(std::int32_t value) {
  WriteTag(GetIntType());
  stream_->WriteBuffer(&value, 4);
}

void TStreamRW::WriteStr(const rtl::WideString& value) {
  WriteTag(GetStrType());
  // The length prefix is 16 bits, so at most the first 65535 characters are written; ReadStr reads
  // back exactly that count.
  const std::uint16_t count = static_cast<std::uint16_t>(std::min<std::size_t>(value.size(), 0xFFFF));
  stream_->WriteBuffer(&count, 2);
  for (std::size_t i = 0; i < count; ++i) {
    // Each character goes out as one 16-bit unit, with no terminator after the last.
    const auto c = static_cast<std::uint16_t>(value[i]);
    stream_->WriteBuffer(&c, 2);
  }
}

bool TStreamRW::ReadBool() {
  CheckTag(GetBoolType());
  std::uint8_t b = 0;
  stream_->ReadBuffer(&b, 1);
  return b != 0;
}

long double TStreamRW::ReadExt() {
  CheckTag(GetExtType());
  char bytes[10];
  stream_->ReadBuffer(bytes, 10);
  return ExtendedFromBytes(bytes);
}

std::int32_t TStreamRW::ReadInt() {
  CheckTag(GetIntType());
  std::int32_t v = 0;
  stream_->ReadBuffer(&v, 4);
  return v;
}

rtl::WideString TStreamRW::ReadStr() {
  CheckTag(GetStrType());
  std::uint16_t count = 0;
  stream_->ReadBuffer(&count, 2);
  // The string is sized to the count first and filled in place; a count of zero yields an empty
  // string after the 2-byte prefix.
  rtl::WideString out(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t c = 0;
    stream_->ReadBuffer(&c, 2);
    out[i] = static_cast<char16_t>(c);
  }
  return out;
}

// ---------------------------------------------------------------- TBitArray

void TBitArray::SetBitsLength(int count) {
  VUZ_ASSERT(count >= 0, "", kUnit);
  // The bytes are sized first (in 64 bits, so the largest count does not
  // wrap): a refused size leaves the count and the bytes together.
  bytes_.resize(static_cast<std::size_t>((static_cast<std::int64_t>(count) + 7) / 8), '\0');
  count_ = count;
  // Shrinking to a count that is not a multiple of 8 leaves stale bits in the kept last byte, and
  // Trunc clears them. Growth pads with zero bytes, so bits added later read as false.
  Trunc();
}

void TBitArray::Trunc() {
  // Keeps only the low count_ % 8 bits of the last byte: for count_ = 10 the mask is (1 << 2) - 1
  // = 3. GetNumOfSetBits and GetRightmostBitIndex rely on those unused bits being zero.
  if (count_ % 8 != 0 && !bytes_.empty())
    bytes_.back() = static_cast<char>(static_cast<unsigned char>(bytes_.back()) & ((1u << (count_ % 8)) - 1));
}

void TBitArray::SetBit(int i, bool value) {
  VUZ_ASSERT(i >= 0 && i < count_, "", kUnit);
  // Bit i lives in byte i / 8 at bit i % 8; for i = 10 that is byte 1, mask 1 << 2.
  auto& b = reinterpret_cast<unsigned char&>(bytes_[static_cast<std::size_t>(i / 8)]);
  if (value)
    b = static_cast<unsigned char>(b | (1u << (i % 8)));
  else
    b = static_cast<unsigned char>(b & ~(1u << (i % 8)));
}

bool TBitArray::GetBit(int i) const {
  VUZ_ASSERT(i >= 0 && i < count_, "", kUnit);
  return (static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i / 8)]) >> (i % 8)) & 1u;
}

void TBitArray::SetBits() {
  // Filling whole bytes with 0xFF also sets the unused bits of the last byte, hence the Trunc that
  // follows.
  std::fill(bytes_.begin(), bytes_.end(), '\xFF');
  Trunc();
}

// Zero bytes already keep the unused-bits rule, so no Trunc is needed here.
void TBitArray::ResetBits() { std::fill(bytes_.begin(), bytes_.end(), '\0'); }

void TBitArray::BitAnd(const TBitArray& other) {
  // other must have at least as many bits so that other.bytes_ has an element for every index the
  // loop reads, which runs over this array's byte count.
  VUZ_ASSERT(other.count_ >= count_, "", kUnit);
  for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(bytes_[i] & other.bytes_[i]);
  Trunc();
}

void TBitArray::BitOr(const TBitArray& other) {
  VUZ_ASSERT(other.count_ >= count_, "", kUnit);
  for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(bytes_[i] | other.bytes_[i]);
  // Trunc drops bits that other had beyond this array's count in the shared last byte.
  Trunc();
}

void TBitArray::BitXor(const TBitArray& other) {
  VUZ_ASSERT(other.count_ >= count_, "", kUnit);
  for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(bytes_[i] ^ other.bytes_[i]);
  Trunc();
}

std::unique_ptr<TBitArray> TBitArray::Clone() const {
  try {
    // A copy that fails to allocate yields nullptr instead of an exception, so callers must check
    // the result.
    return std::make_unique<TBitArray>(*this);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int TBitArray::GetNumOfSetBits() const {
  const std::uint8_t* table = BitCountTable();
  int n = 0;
  // Each byte's count of 1 bits comes from the shared table; the sum is exact only because unused
  // bits stay zero.
  for (char c : bytes_) n += table[static_cast<unsigned char>(c)];
  return n;
}

int TBitArray::GetRightmostBitIndex() const {
  // Scans from the last byte down, and within the first nonzero byte from bit 7 down, so the
  // result is the highest set index: bytes {0x00, 0x05} give 1 * 8 + 2 = 10. An all-zero or empty
  // array gives -1.
  for (int i = static_cast<int>(bytes_.size()) - 1; i >= 0; --i) {
    const auto b = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    if (b == 0) continue;
    int bit = 7;
    while (!((b >> bit) & 1u)) --bit;
    return i * 8 + bit;
  }
  return -1;
}

void TBitArray::SaveToStream(rtl::TStream& stream) const {
  // Only the raw bytes are written, with no bit count, so a reader must know the length by other
  // means; an empty array writes nothing.
  if (!bytes_.empty()) stream.WriteBuffer(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
}

// ---------------------------------------------------------------- TCachedStream

TCachedStream::TCachedStream(rtl::TStream* target, bool ownsTarget)
    : target_(target), ownsTarget_(ownsTarget), buffer_(4096, '\0') {}

TCachedStream::~TCachedStream() {
  try {
    // Bytes still cached reach the target here, but a failure is swallowed. The target is deleted
    // only after this flush, because the flush writes to it.
    FlushCache();
  } catch (...) {
    // A destructor cannot report; callers that care flush first.
  }
  if (ownsTarget_) delete target_;
}

std::int64_t TCachedStream::Read(void*, std::int64_t) {
  throw rtl::Exception("TCachedStream does not support reading");
}

std::int64_t TCachedStream::Write(const void* buffer, std::int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  std::int64_t left = count;
  while (left > 0) {
    // Each pass copies as much as fits in the free part of the buffer and flushes whenever the
    // buffer fills. With 4096 bytes and 4000 used, a 200-byte write copies 96, flushes, then
    // caches the remaining 104.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(left), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, p, n);
    used_ += n;
    p += n;
    left -= static_cast<std::int64_t>(n);
    if (used_ == buffer_.size()) FlushCache();
  }
  // Reports the whole count even when part of it is still in the cache.
  return count;
}

void TCachedStream::FlushCache() {
  if (used_ == 0) return;
  const std::size_t n = used_;
  // used_ is cleared before the target write, so if WriteBuffer throws, those bytes are dropped
  // and the destructor does not send them a second time.
  used_ = 0;
  target_->WriteBuffer(buffer_.data(), static_cast<std::int64_t>(n));
}

std::int64_t TCachedStream::Seek(std::int64_t offset, rtl::TSeekOrigin origin) {
  // Flushing first makes the target's position and size include every byte written so far before
  // it moves.
  FlushCache();
  return target_->Seek(offset, origin);
}

void TCachedStream::SetCacheSize(int size) {
  // assign replaces the buffer contents, so resizing while bytes are cached would lose them.
  if (used_ != 0) throw rtl::Exception("Changing cache size is allowed only when the cache is empty");
  VUZ_ASSERT(size > 0, "", kUnit);
  buffer_.assign(static_cast<std::size_t>(size), '\0');
}

// ---------------------------------------------------------------- encoders

TBase64Encoder::TBase64Encoder(rtl::TStream* output) : output_(output) {
  // Builds the standard base64 alphabet in index order: A-Z for 0-25, a-z for 26-51, digits for
  // 52-61, then + and /.
  for (char c = 'A'; c <= 'Z'; ++c) alphabet_ += c;
  for (char c = 'a'; c <= 'z'; ++c) alphabet_ += c;
  for (char c = '0'; c <= '9'; ++c) alphabet_ += c;
  alphabet_ += "+/";
}

TBase64Encoder::~TBase64Encoder() {
  try {
    // Emits the last partial group with '=' padding when the caller did not call Finalise.
    Finalise();
  } catch (...) {
    // A destructor cannot report; callers that care finalise first.
  }
}

std::int64_t TBase64Encoder::Read(void*, std::int64_t) { throw rtl::Exception("This stream is write-only"); }

// Reports the count of input bytes accepted, not encoded bytes written; no seeking happens.
std::int64_t TBase64Encoder::Seek(std::int64_t, rtl::TSeekOrigin) { return written_; }

void TBase64Encoder::Emit(const unsigned char* g, int n) {
  char out[4];
  // Splits 3 bytes into four 6-bit indexes. n is how many of the bytes are real, and each missing
  // one becomes '='. For the single byte 0x4D: 0x4D >> 2 = 19 gives 'T', (0x4D & 3) << 4 = 16
  // gives 'Q', and the output is "TQ==".
  out[0] = alphabet_[g[0] >> 2];
  out[1] = alphabet_[((g[0] & 3) << 4) | (n > 1 ? g[1] >> 4 : 0)];
  out[2] = n > 1 ? alphabet_[((g[1] & 15) << 2) | (n > 2 ? g[2] >> 6 : 0)] : '=';
  out[3] = n > 2 ? alphabet_[g[2] & 63] : '=';
  output_->WriteBuffer(out, 4);
}

std::int64_t TBase64Encoder::Write(const void* buffer, std::int64_t count) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  for (std::int64_t i = 0; i < count; ++i) {
    // Up to two bytes wait in pending_ across calls. The third byte completes a group that is
    // emitted at once, so output always comes in whole 4-character blocks.
    if (pendingCount_ < 2) {
      pending_[pendingCount_++] = p[i];
      continue;
    }
    const unsigned char group[3] = {pending_[0], pending_[1], p[i]};
    Emit(group, 3);
    pendingCount_ = 0;
  }
  written_ += count;
  return count;
}

void TBase64Encoder::Finalise() {
  if (pendingCount_ == 0) return;
  // Missing bytes are zero so their bits add nothing to the last real index. pendingCount_ is
  // reset before Emit, so a throwing output does not make the destructor emit the same group
  // again.
  const unsigned char group[3] = {pending_[0], pendingCount_ > 1 ? pending_[1] : static_cast<unsigned char>(0), 0};
  const int n = pendingCount_;
  pendingCount_ = 0;
  Emit(group, n);
}

std::int64_t THexEncoder::Read(void*, std::int64_t) { throw ENotImplemented("This stream is write-only"); }

std::int64_t THexEncoder::Seek(std::int64_t, rtl::TSeekOrigin) { return written_; }

std::int64_t THexEncoder::Write(const void* buffer, std::int64_t count) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  std::string out;
  // Each input byte becomes two characters, so the whole call goes out as one string of 2 * count
  // characters.
  out.reserve(static_cast<std::size_t>(count) * 2);
  for (std::int64_t i = 0; i < count; ++i) {
    out += kHexDigits[p[i] >> 4];
    out += kHexDigits[p[i] & 15];
  }
  output_->WriteString(out);
  // written_ counts input bytes, and Seek reports it.
  written_ += count;
  return count;
}

// ---------------------------------------------------------------- TFmtStream

TFmtStream::TFmtStream(rtl::TStream* output, bool ownsOutput) : output_(output), ownsOutput_(ownsOutput) {}

TFmtStream::~TFmtStream() {
  if (ownsOutput_) delete output_;
}

void TFmtStream::PutsRawA(const rtl::AnsiString& text) { output_->WriteString(text); }

void TFmtStream::PutsRaw(const rtl::WideString& text) {
  // Writes the UTF-16 code units as raw bytes, 2 per character, with no byte order mark or
  // terminator.
  output_->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}

void TFmtStream::PutsA(const rtl::AnsiString& text) {
  if (!Formatted) return PutsRawA(text);
  // Formatted output prefixes indent_ spaces, treating a negative indent as zero, and ends the
  // line with CR LF; unformatted output passes through unchanged.
  PutsRawA(rtl::AnsiString(static_cast<std::size_t>(std::max(indent_, 0)), ' ') + text + "\r\n");
}

void TFmtStream::Puts(const rtl::WideString& text) {
  if (!Formatted) return PutsRaw(text);
  PutsRaw(rtl::WideString(static_cast<std::size_t>(std::max(indent_, 0)), u' ') + text + u"\r\n");
}

// ---------------------------------------------------------------- TProxyStream

void TProxyStream::Init(rtl::TStream* stream, std::int64_t offset, std::int64_t size) {
  // Wrapping a proxy collapses to that proxy's underlying stream with the offsets added, so reads
  // and writes go through one level only.
  if (auto* inner = dynamic_cast<TProxyStream*>(stream)) {
    stream = inner->stream_;
    offset += inner->offset_;
  }
  stream_ = stream;
  offset_ = offset;
  size_ = size;
  position_ = 0;
}

std::int64_t TProxyStream::Seek(std::int64_t offset, rtl::TSeekOrigin origin) {
  switch (origin) {
    // Any position is accepted, including negative ones or ones past size_; Cut then makes reads
    // and writes there return 0.
    case rtl::soBeginning: position_ = offset; break;
    case rtl::soCurrent: position_ += offset; break;
    case rtl::soEnd: position_ = size_ + offset; break;
  }
  return position_;
}

std::int64_t TProxyStream::Cut(std::int64_t count) const {
  // Clamps the request to the bytes left in the window: with size_ 100, position 90 and count 20
  // it returns 10.
  if (position_ < 0 || position_ >= size_ || count <= 0) return 0;
  return std::min(count, size_ - position_);
}

std::int64_t TProxyStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t n = Cut(count);
  if (n == 0) return 0;
  // The underlying position is saved and restored around the access, so the proxy leaves it where
  // other users of that stream put it. position_ advances by what was actually moved.
  const std::int64_t saved = stream_->Position();
  stream_->SetPosition(offset_ + position_);
  const std::int64_t moved = stream_->Read(buffer, n);
  stream_->SetPosition(saved);
  position_ += moved;
  return moved;
}

std::int64_t TProxyStream::Write(const void* buffer, std::int64_t count) {
  // Writes are clamped the same way, so the proxy never writes beyond size_.
  const std::int64_t n = Cut(count);
  if (n == 0) return 0;
  const std::int64_t saved = stream_->Position();
  stream_->SetPosition(offset_ + position_);
  const std::int64_t moved = stream_->Write(buffer, n);
  stream_->SetPosition(saved);
  position_ += moved;
  return moved;
}

// ---------------------------------------------------------------- TLineSplitter

TLineSplitter::TLineSplitter(rtl::TStream* output, int lineLength, const rtl::AnsiString& separator)
    : output_(output), lineLength_(lineLength), separator_(separator) {
  VUZ_ASSERT(!separator.empty(), "This class is useless for empty separators", kUnit);
  VUZ_ASSERT(lineLength > 0, "", kUnit);
}

std::int64_t TLineSplitter::Read(void*, std::int64_t) { throw ENotSupportedException("This stream is write-only"); }

// Reports data bytes written, excluding separators.
std::int64_t TLineSplitter::Seek(std::int64_t, rtl::TSeekOrigin) { return written_; }

std::int64_t TLineSplitter::Write(const void* buffer, std::int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  std::int64_t left = count;
  while (left > 0) {
    // written_ counts data bytes only; its remainder by lineLength_ is how full the current line
    // is, kept across calls.
    const std::int64_t inLine = written_ % lineLength_;
    const std::int64_t n = std::min(left, lineLength_ - inLine);
    output_->WriteBuffer(p, n);
    p += n;
    left -= n;
    written_ += n;
    // The separator follows every completed line, including one finished by the last byte, and a
    // trailing partial line gets none. With lineLength_ 76 and 70 already written, a 10-byte write
    // emits 6 bytes, the separator, then 4.
    if (written_ % lineLength_ == 0) output_->WriteString(separator_);
  }
  return count;
}

}  // namespace report
