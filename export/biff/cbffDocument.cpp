#include "export/biff/cbffDocument.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "export/core/vuzCrypto.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/unicase.h"
#include "platform/rtl/variant.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

constexpr const char* kUnit = "cbffDocument";
constexpr std::int32_t kEndOfChain = -2;
constexpr std::int32_t kFatSector = -3;
constexpr std::int32_t kDifatSector = -4;
constexpr std::int64_t kMiniCutoff = 4096;

// The FAT of the 512-byte sectors, laid out before anything is written: this
// area holds no data, the large streams go to the output straight from where
// they are kept (the mini stream is a TCbffStream).
struct TCbffLayout {
  std::vector<std::uint32_t> Fat;
  std::int64_t Sectors() const { return static_cast<std::int64_t>(Fat.size()); }
  // Places a stream of size bytes in the next sectors; its first sector.
  std::int32_t Place(std::int64_t size) {
    if (size == 0) return kEndOfChain;
    const auto first = static_cast<std::int32_t>(Fat.size());
    const std::int64_t count = (size + 511) / 512;
    for (std::int64_t b = 1; b < count; ++b) Fat.push_back(static_cast<std::uint32_t>(first + b));
    Fat.push_back(static_cast<std::uint32_t>(kEndOfChain));
    return first;
  }
};

// Counts what a stream's source writes, which must be what it announced.
class TCountingStream : public rtl::TStream {
 public:
  explicit TCountingStream(rtl::TStream& out) : out_(out) {}
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    out_.WriteBuffer(buffer, count);
    written_ += count;
    return count;
  }
  std::int64_t Seek(std::int64_t, rtl::TSeekOrigin) override { return written_; }
  std::int64_t Written() const { return written_; }

 private:
  rtl::TStream& out_;
  std::int64_t written_ = 0;
};

// Fills the rest of the last sector with 0xFF.
void PadSector(rtl::TStream& out, std::int64_t size) {
  static const std::string kFill(512, static_cast<char>(0xFF));
  const std::int64_t rest = size % 512;
  if (rest != 0) out.WriteBuffer(kFill.data(), 512 - rest);
}

// The written name: at most 31 characters, never ending in half of a
// surrogate pair.
std::u16string_view StoredName(const rtl::WideString& name) {
  std::size_t length = std::min<std::size_t>(name.size(), 31);
  if (length < name.size() && length > 0 && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) --length;
  return std::u16string_view(name).substr(0, length);
}

// The format's order of names in one storage: the shorter name first, names
// of one length by their capitals (Unicode's simple upper case, code unit by
// code unit).
bool NameBefore(const rtl::WideString& a, const rtl::WideString& b) {
  const std::u16string_view x = StoredName(a), y = StoredName(b);
  if (x.size() != y.size()) return x.size() < y.size();
  for (std::size_t i = 0; i < x.size(); ++i) {
    const char16_t p = rtl::WideUpperChar(x[i]), q = rtl::WideUpperChar(y[i]);
    if (p != q) return p < q;
  }
  return false;
}

void ListPreOrder(TCbffDir& dir, std::vector<TCbffDir*>& out) {
  dir.Index = static_cast<std::int32_t>(out.size());
  out.push_back(&dir);
  for (const auto& c : dir.Children) ListPreOrder(*c, out);
}

}  // namespace

void CbffCheckRange(std::int64_t value, std::int64_t low, std::int64_t high) {
  if (value < low || value > high)
    throw rtl::Exception(rtl::Format("%d is out of bounds [%d, %d]", {value, low, high}));
}

TBlockStream::TBlockStream(int shift) : shift_(shift) { CbffCheckRange(shift, 1, 12); }

void TBlockStream::EndBlock(std::uint8_t fill) {
  const std::int64_t rest = Size() % BlockSize();
  if (rest != 0) Fill(fill, BlockSize() - rest);
}

void TBlockStream::Fill(std::uint8_t value, std::int64_t count) {
  CbffCheckRange(count, 1, 2147483647);
  const std::string bytes(static_cast<std::size_t>(count), static_cast<char>(value));
  WriteBuffer(bytes.data(), count);
}

const char* TBlockStream::GetBlockData(std::int64_t i) {
  CbffCheckRange(i, 0, GetBlocksCount() - 1);
  return Memory() + i * BlockSize();
}

int TBlockStream::GetBlockSize(std::int64_t i) {
  CbffCheckRange(i, 0, GetBlocksCount() - 1);
  return static_cast<int>(std::min<std::int64_t>(BlockSize(), Size() - i * BlockSize()));
}

std::int64_t TBlockStream::Imm(std::uint32_t value, int n) {
  CbffCheckRange(n, 1, 4);
  const std::int64_t at = Position();
  std::uint8_t b[4];
  vuzCryptoWriteUInt(b, 0, value, 4);
  WriteBuffer(b, n);
  return at;
}

std::int32_t TCbffStream::WriteStream(const void* data, std::int64_t size) {
  if (size == 0) return kEndOfChain;
  const auto first = static_cast<std::int32_t>(Data.GetCurrentBlock());
  Data.Seek(0, rtl::soEnd);
  Data.WriteBuffer(data, size);
  Data.EndBlock(0xFF);
  const auto last = static_cast<std::int32_t>(Data.GetCurrentBlock()) - 1;
  Fat.Seek(0, rtl::soEnd);
  for (std::int32_t b = first; b <= last; ++b) Fat.Imm(static_cast<std::uint32_t>(b == last ? kEndOfChain : b + 1), 4);
  return first;
}

TCbffDir::TCbffDir(rtl::WideString name, TCbffDir* parent) : Name(std::move(name)), Parent(parent) {}

TCbffDir* TCbffDir::Add(const rtl::WideString& name) {
  auto child = std::make_unique<TCbffDir>(name, this);
  TCbffDir* result = child.get();
  if (Children.Count() > 0) Children.Last()->Next = result;
  Children.Add(std::move(child));
  return result;
}

void TCbffDir::Flush(rtl::TStream& stream) const {
  std::uint8_t e[128] = {};
  const std::u16string_view name = StoredName(Name);
  const std::size_t length = name.size();
  for (std::size_t i = 0; i < length; ++i) vuzCryptoWriteUInt(e, static_cast<int>(2 * i), name[i], 2);
  vuzCryptoWriteUInt(e, 64, static_cast<std::uint32_t>(2 * length + 2), 2);
  std::uint8_t type = 0;
  if (Unused)
    type = 0;
  else if (!Parent)
    type = 5;
  else if (Children.Count() > 0)
    type = 1;
  else
    type = 2;  // a stream, also an empty one (size 0, no sectors)
  e[66] = type;
  e[67] = Colour;
  vuzCryptoWriteUInt(e, 68, static_cast<std::uint32_t>(LeftSibling), 4);
  vuzCryptoWriteUInt(e, 72, static_cast<std::uint32_t>(RightSibling), 4);
  vuzCryptoWriteUInt(e, 76, static_cast<std::uint32_t>(Child), 4);
  vuzCryptoWriteUInt(e, 116, static_cast<std::uint32_t>(StartSector), 4);
  vuzCryptoWriteUInt(e, 120, static_cast<std::uint32_t>(DataSize() & 0xFFFFFFFF), 4);
  stream.WriteBuffer(e, 128);
}

void TCbffDir::SetSource(std::int64_t size, std::function<void(rtl::TStream&)> write) {
  CbffCheckRange(size, 0, std::int64_t{0xFFFFFFFF});
  sourceSize_ = size;
  source_ = std::move(write);
}

void TCbffDir::WriteData(rtl::TStream& out) {
  if (!source_) {
    if (Data.Size() > 0) out.WriteBuffer(Data.Memory(), Data.Size());
    return;
  }
  TCountingStream counted(out);
  source_(counted);
  VUZ_ASSERT(counted.Written() == sourceSize_, "zrCompoundSize", kUnit);
}

TCbffDocument::TCbffDocument() : root_(u"Root Entry") {}

void TCbffDocument::Flush(rtl::TStream& output) {
  TCbffStream mini(6);
  TCbffLayout big;
  TBlockStream directory(9);
  std::uint8_t header[512] = {};
  static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header, kSignature, 8);
  vuzCryptoWriteUInt(header, 24, 0x003E, 2);
  vuzCryptoWriteUInt(header, 26, 3, 2);
  vuzCryptoWriteUInt(header, 28, 0xFFFE, 2);
  vuzCryptoWriteUInt(header, 30, 9, 2);
  vuzCryptoWriteUInt(header, 32, 6, 2);
  vuzCryptoWriteUInt(header, 56, static_cast<std::uint32_t>(kMiniCutoff), 4);

  std::vector<TCbffDir*> entries;
  ListPreOrder(root_, entries);
  for (TCbffDir* d : entries) d->LeftSibling = d->RightSibling = d->Child = -1;
  // A storage's entries form a search tree in the format's name order, for
  // the readers that look a name up in it: the storage points at the greatest
  // name, each entry at the next smaller one on its left. The workbook's
  // streams are added in that order already.
  for (TCbffDir* d : entries) {
    std::vector<TCbffDir*> children;
    for (const auto& c : d->Children) children.push_back(c.get());
    std::stable_sort(children.begin(), children.end(),
                     [](const TCbffDir* a, const TCbffDir* b) { return NameBefore(a->Name, b->Name); });
    // Readers refuse a storage with two entries of one name: equal in
    // capitals, or equal in the 31 characters written.
    // The name goes in its kept form: a message box shows a name that 1251
    // lacks ("日本") as it is, where WideToAnsi would give "??".
    for (std::size_t k = 1; k < children.size(); ++k)
      if (!NameBefore(children[k - 1]->Name, children[k]->Name))
        throw rtl::ERangeError(
            vuzOwnText("zrCompoundSameName", {rtl::FromNativePath(rtl::WideToUtf8(children[k]->Name))}));
    for (std::size_t k = 1; k < children.size(); ++k) children[k]->LeftSibling = children[k - 1]->Index;
    if (!children.empty()) d->Child = children.back()->Index;
  }
  for (TCbffDir* d : entries) d->Flush(directory);
  if (directory.Size() % 512 != 0) {
    const auto fillers = static_cast<int>((512 - directory.Size() % 512) / 128);
    for (int k = fillers - 1; k >= 0; --k) {
      rtl::WideString name = u"Stub";
      for (char c : std::to_string(k)) name += static_cast<char16_t>(c);
      TCbffDir filler(name);
      filler.Unused = true;
      filler.Flush(directory);
    }
  }
  // Large streams take whole sectors from the start of the file, in the order
  // of the entries; small ones go into the mini stream, which follows them.
  std::vector<TCbffDir*> large;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    TCbffDir* d = entries[i];
    const std::int64_t size = d->DataSize();
    if (size >= kMiniCutoff) {
      d->StartSector = big.Place(size);
      large.push_back(d);
    } else {
      rtl::TMemoryStream bytes;
      d->WriteData(bytes);
      d->StartSector = mini.WriteStream(bytes.Memory(), size);
    }
  }
  root_.StartSector = kEndOfChain;
  if (mini.Data.Size() > 0) root_.StartSector = big.Place(mini.Data.Size());
  auto patch = [&directory](const TCbffDir& d, std::int64_t size) {
    char* e = directory.Memory() + std::int64_t{d.Index} * 128;
    vuzCryptoWriteUInt(e, 116, static_cast<std::uint32_t>(d.StartSector), 4);
    vuzCryptoWriteUInt(e, 120, static_cast<std::uint32_t>(size & 0xFFFFFFFF), 4);
  };
  patch(root_, mini.Data.Size());
  for (std::size_t i = 1; i < entries.size(); ++i) patch(*entries[i], entries[i]->DataSize());
  vuzCryptoWriteUInt(header, 48, static_cast<std::uint32_t>(big.Place(directory.Size())), 4);
  const std::int64_t miniFatSize = mini.Fat.Size();
  if (miniFatSize > 0) {
    vuzCryptoWriteUInt(header, 60, static_cast<std::uint32_t>(big.Place(miniFatSize)), 4);
    vuzCryptoWriteUInt(header, 64, static_cast<std::uint32_t>((miniFatSize + 511) / 512), 4);
  } else {
    vuzCryptoWriteUInt(header, 60, static_cast<std::uint32_t>(kEndOfChain), 4);
    vuzCryptoWriteUInt(header, 64, 0, 4);
  }
  // FAT and DIFAT sectors are listed in the FAT itself: find a fixed point.
  const std::int64_t fatBytes = 4 * big.Sectors();
  std::int64_t fatSectors = 0, difatSectors = 0;
  for (std::int64_t total = fatBytes;;) {
    const std::int64_t f = (total + 511) / 512;
    const std::int64_t d = f > 109 ? (f - 109 + 126) / 127 : 0;
    const std::int64_t next = fatBytes + 4 * (f + d);
    if (next == total) {
      fatSectors = f;
      difatSectors = d;
      break;
    }
    total = next;
  }
  const std::int64_t firstFatSector = big.Sectors();
  for (std::int64_t i = 0; i < fatSectors; ++i) big.Fat.push_back(static_cast<std::uint32_t>(kFatSector));
  for (std::int64_t i = 0; i < difatSectors; ++i) big.Fat.push_back(static_cast<std::uint32_t>(kDifatSector));
  big.Fat.resize(static_cast<std::size_t>(fatSectors) * 128, 0xFFFFFFFFu);
  vuzCryptoWriteUInt(header, 44, static_cast<std::uint32_t>(fatSectors), 4);
  for (int i = 0; i < 109; ++i) {
    const std::uint32_t sector = i < fatSectors ? static_cast<std::uint32_t>(firstFatSector + i) : 0xFFFFFFFFu;
    vuzCryptoWriteUInt(header, 76 + 4 * i, sector, 4);
  }
  const std::int64_t firstDifat = firstFatSector + fatSectors;
  if (difatSectors == 0) {
    vuzCryptoWriteUInt(header, 68, static_cast<std::uint32_t>(kEndOfChain), 4);
    vuzCryptoWriteUInt(header, 72, 0, 4);
  } else {
    vuzCryptoWriteUInt(header, 68, static_cast<std::uint32_t>(firstDifat), 4);
    vuzCryptoWriteUInt(header, 72, static_cast<std::uint32_t>(difatSectors), 4);
  }

  output.WriteBuffer(header, 512);
  for (TCbffDir* d : large) {
    d->WriteData(output);
    PadSector(output, d->DataSize());
  }
  if (mini.Data.Size() > 0) {
    output.WriteBuffer(mini.Data.Memory(), mini.Data.Size());
    PadSector(output, mini.Data.Size());
  }
  output.WriteBuffer(directory.Memory(), directory.Size());
  PadSector(output, directory.Size());
  if (miniFatSize > 0) {
    output.WriteBuffer(mini.Fat.Memory(), miniFatSize);
    PadSector(output, miniFatSize);
  }
  std::vector<std::uint8_t> fat(big.Fat.size() * 4);
  for (std::size_t i = 0; i < big.Fat.size(); ++i)
    vuzCryptoWriteUInt(fat.data(), static_cast<int>(4 * i), big.Fat[i], 4);
  output.WriteBuffer(fat.data(), static_cast<std::int64_t>(fat.size()));
  std::int64_t next = 109;
  for (std::int64_t s = 0; s < difatSectors; ++s) {
    std::uint8_t sector[512];
    std::memset(sector, 0xFF, sizeof sector);
    for (int k = 0; k < 127 && next < fatSectors; ++k, ++next)
      vuzCryptoWriteUInt(sector, 4 * k, static_cast<std::uint32_t>(firstFatSector + next), 4);
    const std::uint32_t link =
        s + 1 < difatSectors ? static_cast<std::uint32_t>(firstDifat + s + 1) : static_cast<std::uint32_t>(kEndOfChain);
    vuzCryptoWriteUInt(sector, 508, link, 4);
    output.WriteBuffer(sector, 512);
  }
}

}  // namespace report
