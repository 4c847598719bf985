/*
 * Builds a BIFF8 record stream as one byte sequence. With the file cache, older bytes go out to a
 * temporary file and only the newest stay in a memory buffer; Transfer maps any absolute position
 * onto the file part [0, spilled_) or the memory part [spilled_, size_). A TBiffRecord is only the
 * stream pointer and an offset, so every read or write through it goes back into the stream, and
 * only the last record (or the last non-CONTINUE one) may grow. Payload past 8,224 bytes opens
 * CONTINUE records, and TBiffUCS writes strings so that no surrogate pair and no formatting run is
 * split across records.
 */
#include "export/biff/biffStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "export/biff/biffFileBuffer.h"
#include "export/biff/biffRecordIds.h"
#include "export/core/vuzCrypto.h"
#include "platform/rtl/files.h"
#include "report/codec/vuzTempFiles.h"

namespace report {

namespace {

constexpr const char* kUnit = "biffStream";

}  // namespace

// --- TBiffRecord -------------------------------------------------------------

int TBiffRecord::GetRecId() const { return static_cast<int>(stream_->ReadBytes(offset_, 2)); }
// The last record's size comes from lastSize_ without a read that might reach into the file; any
// other record reads the 16-bit little-endian length that follows its 2-byte id.
int TBiffRecord::GetSize() const {
  if (*this == stream_->last_) return stream_->lastSize_;
  return static_cast<int>(stream_->ReadBytes(offset_ + 2, 2));
}

void TBiffRecord::SetSize(int n) { stream_->SetRecordSize(*this, n); }

// Every payload write goes through AppendRecord, which only accepts the last record or the last
// non-CONTINUE record, and always appends to the stream's end.
void TBiffRecord::Write(const void* data, int n) { stream_->AppendRecord(*this, data, n); }

void TBiffRecord::WriteConst(std::uint32_t value, int n) {
  VUZ_ASSERT(n >= 1 && n <= 4, "", kUnit);
  std::uint8_t b[4];
  // All four little-endian bytes are built and only the low n are written; for example 0x0600 with
  // n = 2 writes 00 06.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Write(b, n);
}

void TBiffRecord::WriteDouble(double value) {
  std::uint8_t b[8];
  // The double's bytes are copied in the host's in-memory order.
  std::memcpy(b, &value, 8);
  Write(b, 8);
}

void TBiffRecord::WriteZeros(int n) {
  VUZ_ASSERT(n >= 1, "", kUnit);
  // Zeros are written from this fixed block in pieces of at most 256; for example n = 600 writes
  // 256, 256 and 88 bytes.
  static const std::uint8_t zeros[256] = {};
  while (n > 0) {
    const int piece = std::min(n, 256);
    Write(zeros, piece);
    n -= piece;
  }
}

void TBiffRecord::WriteStream(rtl::TStream& source) {
  // The source is rewound, so all of it is copied whatever its position was; reading stops at the
  // first Read that returns 0 or less.
  source.SetPosition(0);
  char buf[64];
  for (;;) {
    const auto got = source.Read(buf, sizeof buf);
    if (got <= 0) break;
    Write(buf, static_cast<int>(got));
  }
}

void TBiffRecord::WriteBytes(int pos, std::uint32_t value, int n) {
  // pos counts from the payload start (4 bytes past the header), and the range must lie inside the
  // current payload, so this never grows the record.
  VUZ_ASSERT(n >= 1 && n <= 4 && pos >= 0 && pos + n <= GetSize(), "", kUnit);
  stream_->WriteBytes(std::int64_t{offset_} + 4 + pos, value, n);
}

// Overwrites the record's existing payload in place with GetSize bytes from source; the record's
// length is unchanged, and an empty record reads nothing.
int TBiffRecord::LoadFromStream(rtl::TStream& source) {
  const int size = GetSize();
  if (size == 0) return 0;
  std::vector<char> buf(static_cast<std::size_t>(size));
  source.ReadBuffer(buf.data(), size);
  stream_->WriteData(std::int64_t{offset_} + 4, buf.data(), size);
  return size;
}

// Only the payload is copied, not the 4-byte header; returns the number of bytes written.
int TBiffRecord::SaveToStream(rtl::TStream& dest) const {
  const int size = GetSize();
  if (size == 0) return 0;
  std::vector<char> buf(static_cast<std::size_t>(size));
  stream_->ReadData(std::int64_t{offset_} + 4, buf.data(), size);
  dest.WriteBuffer(buf.data(), size);
  return size;
}

// --- TBiffStream -------------------------------------------------------------

TBiffStream::TBiffStream(bool useFileCache) : fileCache_(useFileCache) {
  // Without the file cache, file_ stays null and spilled_ stays 0, so every byte lives in tail_.
  if (!useFileCache) return;
  dataFileName_ = GetTempFile();
  file_ = std::make_unique<TBufferedFileStream>(dataFileName_);
}

TBiffStream::~TBiffStream() {
  // The file stream is closed before the temporary file is deleted.
  file_.reset();
  if (!dataFileName_.empty()) rtl::DeleteFile(dataFileName_);
}

TBiffRecord TBiffStream::GetRecord(int i) {
  // An out-of-range index gives an empty handle, which tests false.
  if (i < 0 || i >= recCount_) return {};
  std::int64_t offset = index_[static_cast<std::size_t>(i >> kIndexShift)];
  // Walks i mod 64 headers from the indexed record; for example i = 130 starts at index_[2]
  // (record 128) and skips two records of 4 + length bytes each.
  for (int k = i & (kIndexStep - 1); k > 0; --k) offset += 4 + ReadBytes(offset + 2, 2);
  return TBiffRecord(this, static_cast<std::uint32_t>(offset));
}

// Writes the memory part to the file right after the bytes already there and marks everything as
// spilled, so tail_ is reused from its start.
void TBiffStream::Spill() {
  const std::int64_t used = size_ - spilled_;
  if (used == 0) return;
  file_->Seek(spilled_, rtl::soBeginning);
  file_->WriteBuffer(tail_.get(), used);
  spilled_ = size_;
}

// With the file cache this spills and allocates kTailBytes only once; it may return while n still
// exceeds the capacity, which AppendData checks.
void TBiffStream::MakeRoom(std::int64_t n) {
  const std::int64_t used = size_ - spilled_;
  if (used + n <= tailCapacity_) return;
  if (fileCache_) {
    Spill();
    if (!tail_) {
      tailCapacity_ = kTailBytes;
      tail_ = std::make_unique<char[]>(static_cast<std::size_t>(tailCapacity_));
    }
    return;  // a piece larger than the memory part goes to the file directly
  }
  // Memory mode doubles from at least 64 KiB until the data fits; for example capacity 65,536,
  // used 60,000 and n 10,000 give 131,072.
  std::int64_t capacity = std::max<std::int64_t>(tailCapacity_ * 2, 1 << 16);
  while (capacity < used + n) capacity *= 2;
  auto grown = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
  if (used > 0) std::memcpy(grown.get(), tail_.get(), static_cast<std::size_t>(used));
  tail_ = std::move(grown);
  tailCapacity_ = capacity;
}

void TBiffStream::Transfer(std::int64_t pos, void* buffer, std::int64_t n, bool write) {
  auto* p = static_cast<char*>(buffer);
  // A range that straddles spilled_ is served in two steps: the leading part from the file, then
  // the rest from tail_. Only existing bytes are touched; size_ never changes here.
  if (pos < spilled_) {
    const std::int64_t piece = std::min(n, spilled_ - pos);
    file_->Seek(pos, rtl::soBeginning);
    if (write)
      file_->WriteBuffer(p, piece);
    else
      file_->ReadBuffer(p, piece);
    p += piece;
    pos += piece;
    n -= piece;
  }
  if (n <= 0) return;
  char* at = tail_.get() + (pos - spilled_);
  if (write)
    std::memcpy(at, p, static_cast<std::size_t>(n));
  else
    std::memcpy(p, at, static_cast<std::size_t>(n));
}

void TBiffStream::SaveToStream(rtl::TStream& dest) {
  if (spilled_ > 0) {
    // The file's bytes pass through the free end of the memory part (or, when
    // little of it is free, through all of it once it is written out too): a
    // fresh buffer would cost the zeroing of its pages.
    if (tailCapacity_ - (size_ - spilled_) < (1 << 16)) Spill();
    char* buffer = tail_.get() + (size_ - spilled_);
    const std::int64_t room = tailCapacity_ - (size_ - spilled_);
    const std::int64_t fileBytes = spilled_;
    file_->Seek(0, rtl::soBeginning);
    // The file part is copied first, in pieces of at most room bytes, so the output keeps stream
    // order.
    for (std::int64_t done = 0; done < fileBytes;) {
      const std::int64_t piece = std::min(fileBytes - done, room);
      file_->ReadBuffer(buffer, piece);
      dest.WriteBuffer(buffer, piece);
      done += piece;
    }
  }
  // The unspilled memory part follows the file part.
  if (size_ > spilled_) dest.WriteBuffer(tail_.get(), size_ - spilled_);
}

std::uint32_t TBiffStream::ReadBytes(std::int64_t pos, int n) {
  VUZ_ASSERT(n >= 1 && n <= 4 && pos >= 0 && pos + n <= size_, "", kUnit);
  // Zero-initialised so that for n < 4 the high bytes of the result are 0.
  std::uint8_t b[4] = {};
  Transfer(pos, b, n, false);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

void TBiffStream::WriteBytes(std::int64_t pos, std::uint32_t value, int n) {
  VUZ_ASSERT(n >= 1 && n <= 4 && pos >= 0 && pos + n <= size_, "", kUnit);
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Transfer(pos, b, n, true);
}

void TBiffStream::ReadData(std::int64_t pos, void* buffer, int n) {
  VUZ_ASSERT(n >= 0 && pos >= 0 && pos + n <= size_, "", kUnit);
  Transfer(pos, buffer, n, false);
}

void TBiffStream::WriteData(std::int64_t pos, const void* buffer, int n) {
  VUZ_ASSERT(n >= 0 && pos >= 0 && pos + n <= size_, "", kUnit);
  // Transfer only reads from the buffer when write is true.
  Transfer(pos, const_cast<void*>(buffer), n, true);
}

// The header is written with length 0; the payload follows through Write or AppendRecord, which
// keep the length current.
TBiffRecord TBiffStream::Add(int id) {
  // Record offsets are held in 32 bits, so the stream must stay within that range.
  VUZ_ASSERT(size_ <= 0xFFFFFFFFll, "zrBiffStreamLarge", kUnit);
  const TBiffRecord record(this, static_cast<std::uint32_t>(size_));
  // recCount_ is tested before the increment, so records 0, 64, 128 and so on are indexed.
  if ((recCount_ & (kIndexStep - 1)) == 0) index_.push_back(record.Offset());
  ++recCount_;
  // CONTINUE records leave lastReal_ alone, so the record they continue can still be written to.
  if (id != biffid::kContinue) lastReal_ = record;
  last_ = record;
  lastSize_ = 0;
  const std::uint8_t header[4] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 0, 0};
  AppendData(header, 4);
  return record;
}

// Writes the header and the whole payload straight into tail_ in one step.
TBiffRecord TBiffStream::AddRecord(int id, const void* data, int n) {
  VUZ_ASSERT(n >= 0 && n <= kBiffMaxRecordData && (n == 0 || data != nullptr), "", kUnit);
  VUZ_ASSERT(size_ <= 0xFFFFFFFFll, "zrBiffStreamLarge", kUnit);
  // After MakeRoom the memory part is large enough: with the file cache it is 1 MiB, which exceeds
  // 4 + 8,224.
  if (size_ - spilled_ + 4 + n > tailCapacity_) MakeRoom(4 + n);
  const TBiffRecord record(this, static_cast<std::uint32_t>(size_));
  if ((recCount_ & (kIndexStep - 1)) == 0) index_.push_back(record.Offset());
  ++recCount_;
  if (id != biffid::kContinue) lastReal_ = record;
  last_ = record;
  lastSize_ = n;
  char* p = tail_.get() + (size_ - spilled_);
  p[0] = static_cast<char>(id & 0xFF);
  p[1] = static_cast<char>((id >> 8) & 0xFF);
  p[2] = static_cast<char>(n & 0xFF);
  p[3] = static_cast<char>(n >> 8);
  if (n > 0) std::memcpy(p + 4, data, static_cast<std::size_t>(n));
  size_ += 4 + n;
  return record;
}

void TBiffStream::SetRecordSize(const TBiffRecord& record, int n) {
  VUZ_ASSERT(n >= 0 && n <= kBiffMaxRecordData, "", kUnit);
  const std::int64_t at = std::int64_t{record.Offset()} + 2;
  // A header still in memory is patched directly; one already spilled is rewritten in the file
  // through WriteBytes.
  if (at >= spilled_) {
    char* p = tail_.get() + (at - spilled_);
    p[0] = static_cast<char>(n & 0xFF);
    p[1] = static_cast<char>(n >> 8);
  } else {
    WriteBytes(at, static_cast<std::uint32_t>(n), 2);
  }
  // Keeps lastSize_ equal to the last record's header length.
  if (record == last_) lastSize_ = n;
}

TBiffRecord TBiffStream::AddBOF(int type) {
  TBiffRecord r = Add(biffid::kBof);
  // Sixteen payload bytes are written: four 2-byte values and two 4-byte values, of which only
  // type varies.
  r.WriteConst(0x0600, 2);
  r.WriteConst(static_cast<std::uint32_t>(type), 2);
  r.WriteConst(0x2013, 2);
  r.WriteConst(0x07CD, 2);
  r.WriteConst(0xC009, 4);
  r.WriteConst(0x0306, 4);
  return r;
}

TBiffRecord TBiffStream::AddEOF() { return Add(biffid::kEof); }

void TBiffStream::AppendData(const void* buffer, int n) {
  VUZ_ASSERT(buffer != nullptr && n > 0, "", kUnit);
  if (size_ - spilled_ + n > tailCapacity_) {
    MakeRoom(n);
    // Only reachable with the file cache: MakeRoom has just spilled, so the memory part is empty,
    // and writing at size_ then setting spilled_ = size_ keeps the file holding [0, spilled_).
    if (n > tailCapacity_) {  // larger than the whole memory part: straight to the file
      file_->Seek(size_, rtl::soBeginning);
      file_->WriteBuffer(buffer, n);
      size_ += n;
      spilled_ = size_;
      return;
    }
  }
  std::memcpy(tail_.get() + (size_ - spilled_), buffer, static_cast<std::size_t>(n));
  size_ += n;
}

void TBiffStream::Append(std::uint32_t value, int n) {
  VUZ_ASSERT(n >= 1 && n <= 4, "", kUnit);
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  AppendData(b, n);
}

void TBiffStream::AppendRecord(const TBiffRecord& record, const void* data, int n) {
  VUZ_ASSERT(last_ && n > 0 && data != nullptr, "", kUnit);
  VUZ_ASSERT(record == lastReal_ || record == last_, "Only the last record can be modified", kUnit);
  const auto* p = static_cast<const std::uint8_t*>(data);
  const int size = lastSize_;
  // last_ is filled up to 8,224 bytes first and the rest goes into CONTINUE records; for example
  // lastSize_ 8,000 and n 10,000 give 224 bytes, then CONTINUE records of 8,224 and 1,552.
  const int first = std::min(kBiffMaxRecordData - size, n);
  if (first > 0) {
    AppendData(p, first);
    last_.SetSize(size + first);
  }
  int done = first;
  while (done < n) {
    const int piece = std::min(n - done, kBiffMaxRecordData);
    Add(biffid::kContinue);
    AppendData(p + done, piece);
    last_.SetSize(piece);
    done += piece;
  }
}

// --- TBiffUCS ----------------------------------------------------------------

TBiffUCS::TBiffUCS(WideString text, bool length16) : Length16(length16), text_(std::move(text)) {}

void TBiffUCS::SetData(WideString text) {
  text_ = std::move(text);
  // A zero hash makes GetHashCode compute it again for the new text.
  hash_ = 0;
}

void TBiffUCS::AddFormat(int charIndex, int fontIndex) {
  // A run is stored as two little-endian 16-bit values; indices are cut to their low 16 bits.
  const std::uint8_t run[4] = {static_cast<std::uint8_t>(charIndex), static_cast<std::uint8_t>(charIndex >> 8),
                               static_cast<std::uint8_t>(fontIndex), static_cast<std::uint8_t>(fontIndex >> 8)};
  runs_.append(reinterpret_cast<const char*>(run), 4);
}

std::size_t TBiffUCS::CutLength(const WideString& text, std::size_t length) {
  if (text.size() <= length) return text.size();
  // If the cut would leave a high surrogate as the last character, one fewer is kept; for example
  // a 5-unit text whose third unit is a high surrogate, cut to 3, keeps 2.
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  return length;
}

void TBiffUCS::CutTo(std::size_t length) {
  if (text_.size() <= length) return;
  length = CutLength(text_, length);
  SetData(text_.substr(0, length));
  std::string kept;
  // Each run's start index is read back from its first two bytes, and runs that start at or past
  // the kept length are dropped.
  for (std::size_t i = 0; i + 4 <= runs_.size(); i += 4) {
    const std::size_t at =
        static_cast<std::uint8_t>(runs_[i]) | static_cast<std::size_t>(static_cast<std::uint8_t>(runs_[i + 1])) << 8;
    if (at < length) kept.append(runs_, i, 4);
  }
  runs_ = std::move(kept);
}

bool TBiffUCS::IsCompressible() const {
  if (!CompressionAllowed) return false;
  // An empty text also counts as compressible.
  return std::all_of(text_.begin(), text_.end(), [](char16_t c) { return c <= 0xFF; });
}

std::uint32_t TBiffUCS::GetHashCode() {
  // A hash of 0 means not yet computed; an empty text always returns 0.
  if (hash_ != 0 || text_.empty()) return hash_;
  // The UTF-16 text's little-endian bytes.
  TJenkinsValue value;
  for (char16_t c : text_) {
    value.Add(static_cast<std::uint8_t>(c & 0xFF));
    value.Add(static_cast<std::uint8_t>(c >> 8));
  }
  hash_ = value.Finish();
  return hash_;
}

bool TBiffUCS::Equals(TBiffObject& other) {
  auto* o = dynamic_cast<TBiffUCS*>(&other);
  // The cached hashes are compared first, so most unequal strings skip the full text comparison.
  return o && o->GetHashCode() == GetHashCode() && o->text_ == text_;
}

namespace {

// Writes count characters of text from first, one or two bytes each, through
// a small buffer: no copy of the whole text is made.
void WriteChars(const TBiffRecord& record, const WideString& text, std::size_t first, std::size_t count,
                bool compressed) {
  constexpr std::size_t kChunk = 512;
  char bytes[2 * kChunk];
  while (count > 0) {
    const std::size_t n = std::min(count, kChunk);
    const char16_t* from = text.data() + first;
    if (compressed) {
      // Compressed output keeps only each character's low byte, which IsCompressible allows only
      // when every character is at most 0xFF.
      for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(from[i] & 0xFF);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<char>(from[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(from[i] >> 8);
      }
    }
    // A copy is written through because Write is non-const; the bytes still go to the stream's
    // last record.
    TBiffRecord(record).Write(bytes, static_cast<int>(compressed ? n : 2 * n));
    first += n;
    count -= n;
  }
}

}  // namespace

// The header (character count, options, optional run count) and the first character stay in one
// record; the remaining characters fill that record and then CONTINUE records that each start with
// an options byte; the runs follow.
void TBiffUCS::Flush(TBiffStream& stream) {
  const bool compressed = IsCompressible();
  const int runs = static_cast<int>(runs_.size() / 4);
  const int width = compressed ? 1 : 2;
  // Readers decode each record's characters on their own, so no record ends
  // between the two halves of a surrogate pair: a split pair made them
  // refuse the whole workbook. A pair that starts the text goes with the
  // header, as a single first character does.
  const std::size_t total = text_.size();
  // first is 0 for an empty text, 2 when the text starts with a high surrogate (CutLength(text_,
  // 1) is then 0), otherwise 1.
  const std::size_t first = total == 0 ? 0 : CutLength(text_, 1) == 0 ? 2 : 1;
  const auto whole = [&](std::size_t from, std::size_t fit) {
    // Gives how many characters from `from` fit into fit slots without ending on a high surrogate.
    return fit == 0 ? 0 : CutLength(text_, from + fit) - from;
  };
  // For example Length16, with runs, uncompressed and first = 1: 2 + 1 + 2 + 1 × 2 = 7 bytes.
  const int header = 2 + (Length16 ? 1 : 0) + (runs > 0 ? 2 : 0) + static_cast<int>(first) * width;
  TBiffRecord r = stream.LastRecord();
  // A new CONTINUE record is opened when there is no record yet or the header would not fit, so
  // the header is never split.
  if (!r || stream.LastRecordSize() + header > kBiffMaxRecordData) r = stream.Add(biffid::kContinue);
  const auto count = static_cast<std::uint32_t>(total);
  // Options byte: bit 0 is set for 2-byte characters, bit 3 when runs follow.
  const std::uint8_t head[4] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                static_cast<std::uint8_t>((compressed ? 0u : 1u) | (runs > 0 ? 8u : 0u)),
                                static_cast<std::uint8_t>(runs)};
  if (Length16) {
    // With Length16 the count is 2 bytes; otherwise only its low byte is written, then the options
    // byte.
    r.Write(head, 3);
  } else {
    r.Write(head, 1);
    r.Write(head + 2, 1);
  }
  if (runs > 0) r.WriteConst(static_cast<std::uint32_t>(runs), 2);
  if (total > 0) {
    WriteChars(r, text_, 0, first, compressed);
    std::size_t done = first;
    const int room = kBiffMaxRecordData - stream.LastRecordSize();
    // The free room is counted in characters, room / width.
    std::size_t fit = whole(done, std::min<std::size_t>(static_cast<std::size_t>(room / width), total - done));
    if (fit > 0) {
      WriteChars(stream.LastRecord(), text_, done, fit, compressed);
      done += fit;
    }
    while (done < total) {
      TBiffRecord c = stream.Add(biffid::kContinue);
      // Each CONTINUE record carrying characters repeats the compression flag, leaving 8,223
      // bytes; for example uncompressed that holds 4,111 characters.
      c.WriteConst(compressed ? 0u : 1u, 1);
      fit =
          whole(done, std::min<std::size_t>(static_cast<std::size_t>((kBiffMaxRecordData - 1) / width), total - done));
      WriteChars(c, text_, done, fit, compressed);
      done += fit;
    }
  }
  // Runs come after every character.
  if (runs > 0) WriteRuns(stream);
}

// Readers take each 4-byte run whole from one record, so a run that does not
// fit starts the next CONTINUE record (which, unlike the characters', has no
// options byte): a run cut in two made the workbook unreadable.
void TBiffUCS::WriteRuns(TBiffStream& stream) const {
  constexpr int kRun = 4;
  std::size_t done = 0;
  while (done < runs_.size()) {
    TBiffRecord last = stream.LastRecord();
    // Room is rounded down to whole runs; for example a last record of 8,222 bytes leaves 0, so a
    // new CONTINUE with 8,224 bytes (2,056 runs) is opened.
    int room = (kBiffMaxRecordData - stream.LastRecordSize()) / kRun * kRun;
    if (room == 0) {
      last = stream.Add(biffid::kContinue);
      room = kBiffMaxRecordData / kRun * kRun;
    }
    const std::size_t piece = std::min(static_cast<std::size_t>(room), runs_.size() - done);
    last.Write(runs_.data() + done, static_cast<int>(piece));
    done += piece;
  }
}

}  // namespace report
