// A compound file writer (major version 3: 512-byte sectors, 64-byte mini
// sectors, FAT, mini FAT, DIFAT and a directory of 128-byte entries). The tree
// of entries is built in memory; the sectors are laid out from the streams'
// sizes first, so that each large stream goes to the output once, straight
// from where it is kept.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "export/biff/durEdivazu.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace report {

// The writer's range error: value outside [low, high] raises rtl::Exception
// "<value> is out of bounds [<low>, <high>]".
void CbffCheckRange(std::int64_t value, std::int64_t low, std::int64_t high);

// A memory stream that knows its block size (2^shift bytes).
class TBlockStream : public rtl::TMemoryStream {
 public:
  explicit TBlockStream(int shift);
  int BlockSize() const { return 1 << shift_; }
  std::int64_t GetCurrentBlock() { return Size() / BlockSize(); }
  void EndBlock(std::uint8_t fill);
  void Fill(std::uint8_t value, std::int64_t count);
  std::int64_t GetBlocksCount() { return (Size() + BlockSize() - 1) / BlockSize(); }
  const char* GetBlockData(std::int64_t i);
  int GetBlockSize(std::int64_t i);
  // Writes the low n bytes of value (n in 1..4); answers where they went.
  std::int64_t Imm(std::uint32_t value, int n);

 private:
  int shift_;
};

// One allocation area: data in blocks of 2^shift bytes (16 bytes by
// default) and its FAT of 4-byte entries chaining them.
class TCbffStream {
 public:
  TCbffStream() : TCbffStream(4) {}
  explicit TCbffStream(int shift) : Data(shift) {}
  // Appends size bytes in whole blocks (the last one padded with 0xFF) and
  // their chain in the FAT: each block's entry is the next block, -2 ends
  // the chain. Answers the first block, -2 for no data (no block, no entry).
  std::int32_t WriteStream(const void* data, std::int64_t size);

  TBlockStream Data;
  TBlockStream Fat{9};
};

class TCbffDir {
 public:
  explicit TCbffDir(rtl::WideString name, TCbffDir* parent = nullptr);
  TCbffDir* Add(const rtl::WideString& name);
  // The entry's 128 bytes, its data size included (the document patches
  // the start sector, and the root's size, once the data is laid out).
  void Flush(rtl::TStream& stream) const;
  // The stream's bytes come from write, which puts exactly size bytes into
  // the stream it is given, instead of from Data.
  void SetSource(std::int64_t size, std::function<void(rtl::TStream&)> write);
  // Measuring moves nothing: Size is only not marked const on streams.
  std::int64_t DataSize() const { return source_ ? sourceSize_ : const_cast<TBlockStream&>(Data).Size(); }
  // Writes the stream's bytes (Data's or the source's) to out.
  void WriteData(rtl::TStream& out);

  rtl::WideString Name;
  TBlockStream Data{4};
  TObjList<TCbffDir> Children;
  TCbffDir* Next = nullptr;
  TCbffDir* Parent = nullptr;
  std::uint8_t Colour = 1;
  std::int32_t StartSector = -2;
  std::int32_t LeftSibling = -1, RightSibling = -1, Child = -1;
  std::int32_t Index = -1;
  // Filler entries that pad the directory: unused, written as type 0.
  bool Unused = false;

 private:
  std::function<void(rtl::TStream&)> source_;
  std::int64_t sourceSize_ = 0;
};

class TCbffDocument {
 public:
  TCbffDocument();
  TCbffDir& Root() { return root_; }
  void Flush(rtl::TStream& output);

 private:
  TCbffDir root_;
};

}  // namespace report
