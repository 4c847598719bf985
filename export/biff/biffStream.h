// The BIFF8 record stream: records of at most 8,224 payload bytes, longer
// payloads continued in CONTINUE records, kept in memory or in a temporary
// file. A record handle is a value (the stream and the record's offset), so a
// caller may keep one while the stream grows or swaps handles out.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "export/biff/durEdivazu.h"
#include "platform/rtl/object.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace report {

using rtl::AnsiString;
using rtl::WideString;

constexpr int kBiffMaxRecordData = 8224;

class TBiffStream;

class TBiffRecord {
 public:
  TBiffRecord() = default;
  TBiffRecord(TBiffStream* stream, std::uint32_t offset) : stream_(stream), offset_(offset) {}
  explicit operator bool() const { return stream_ != nullptr; }
  bool operator==(const TBiffRecord& o) const { return stream_ == o.stream_ && offset_ == o.offset_; }

  TBiffStream* Stream() const { return stream_; }
  std::uint32_t Offset() const { return offset_; }
  int GetRecId() const;
  int GetSize() const;
  void SetSize(int n);

  // Appends payload bytes; beyond 8,224 they continue in CONTINUE records.
  void Write(const void* data, int n);
  void WriteConst(std::uint32_t value, int n);
  void WriteDouble(double value);
  void WriteZeros(int n);
  void WriteStream(rtl::TStream& source);
  // Overwrites n (1..4) bytes of this record's own payload at pos.
  void WriteBytes(int pos, std::uint32_t value, int n);
  int LoadFromStream(rtl::TStream& source);
  int SaveToStream(rtl::TStream& dest) const;

 private:
  TBiffStream* stream_ = nullptr;
  std::uint32_t offset_ = 0;
};

class TBufferedFileStream;

class TBiffStream {
 public:
  // With the file cache the record data lives in a temporary file, deleted
  // with the stream: only the newest bytes (at most kTailBytes) stay in
  // memory. Without it the whole stream is one growing buffer.
  explicit TBiffStream(bool useFileCache = true);
  ~TBiffStream();
  TBiffStream(const TBiffStream&) = delete;
  TBiffStream& operator=(const TBiffStream&) = delete;

  int GetRecCount() const { return recCount_; }
  // Found by walking the record headers from the nearest indexed record.
  TBiffRecord GetRecord(int i);
  std::int64_t GetSize() const { return size_; }
  // Writes the whole stream to dest in large pieces.
  void SaveToStream(rtl::TStream& dest);

  std::uint32_t ReadBytes(std::int64_t pos, int n);
  void WriteBytes(std::int64_t pos, std::uint32_t value, int n);
  // Raw access for the encryption, which rewrites payloads in place.
  void ReadData(std::int64_t pos, void* buffer, int n);
  void WriteData(std::int64_t pos, const void* buffer, int n);

  TBiffRecord Add(int id);
  // A whole record of at most kBiffMaxRecordData payload bytes in one step.
  TBiffRecord AddRecord(int id, const void* data, int n);
  TBiffRecord AddBOF(int type);
  TBiffRecord AddEOF();
  // The most recent record other than CONTINUE, and the last record of all.
  TBiffRecord LastRealRecord() const { return lastReal_; }
  TBiffRecord LastRecord() const { return last_; }

  void AppendData(const void* buffer, int n);
  void Append(std::uint32_t value, int n);
  void AppendRecord(const TBiffRecord& record, const void* data, int n);

  bool UsesFileCache() const { return fileCache_; }
  int LastRecordSize() const { return lastSize_; }

  // The most bytes the file cache keeps in memory before writing them out.
  static constexpr int kTailBytes = 1 << 20;

 private:
  friend class TBiffRecord;
  void SetRecordSize(const TBiffRecord& record, int n);
  // Makes room for n more bytes at the end of the memory part: the file
  // cache writes the memory part out, the memory mode grows it.
  void MakeRoom(std::int64_t n);
  void Spill();
  // Copies between buffer and the stream bytes [pos, pos + n), wherever they are.
  void Transfer(std::int64_t pos, void* buffer, std::int64_t n, bool write);

  // Every kIndexStep-th record's offset, so that a record is found without a
  // list entry per record.
  static constexpr int kIndexShift = 6;
  static constexpr int kIndexStep = 1 << kIndexShift;

  bool fileCache_;
  std::unique_ptr<TBufferedFileStream> file_;  // bytes [0, spilled_) with the file cache
  AnsiString dataFileName_;
  std::unique_ptr<char[]> tail_;  // bytes [spilled_, size_)
  std::int64_t tailCapacity_ = 0;
  std::int64_t spilled_ = 0;
  std::vector<std::uint32_t> index_;
  int recCount_ = 0;
  TBiffRecord lastReal_, last_;
  int lastSize_ = 0;  // payload size of last_, kept here to save reading it back
  std::int64_t size_ = 0;
};

// The base of every record object of the workbook.
class TBiffObject : public rtl::TObject {
 public:
  virtual void Flush(TBiffStream& stream) = 0;
  virtual std::uint32_t GetHashCode() { return 0; }
  virtual bool Equals(TBiffObject& other) { return &other == this; }
  template <class List>
  static void FlushList(const List& list, TBiffStream& stream) {
    for (const auto& item : list) item->Flush(stream);
  }
};

// A BIFF8 unicode string: character count, options, optional formatting
// runs; written with 8-bit characters when every one fits.
class TBiffUCS : public TBiffObject {
 public:
  TBiffUCS() = default;
  TBiffUCS(WideString text, bool length16);

  void SetData(WideString text);
  const WideString& Text() const { return text_; }
  void AddFormat(int charIndex, int fontIndex);
  // Keeps at most length characters (one less rather than half a surrogate
  // pair) and the formatting runs that start within them.
  void CutTo(std::size_t length);
  // How many characters of text CutTo(length) keeps.
  static std::size_t CutLength(const WideString& text, std::size_t length);
  const std::string& Runs() const { return runs_; }
  bool IsCompressible() const;
  std::uint32_t GetHashCode() override;
  // Same text (and so the same hash); runs and flags are not compared.
  bool Equals(TBiffObject& other) override;
  void Flush(TBiffStream& stream) override;

  bool CompressionAllowed = true;
  bool Length16 = false;
  int FormatNumber = 0;
  int TableIndex = 0;

 private:
  void WriteRuns(TBiffStream& stream) const;

  WideString text_;
  std::string runs_;  // 4 bytes per run: character index, font index
  std::uint32_t hash_ = 0;
};

}  // namespace report
