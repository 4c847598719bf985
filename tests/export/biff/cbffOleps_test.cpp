// The compound file writer and the property-set streams, byte by byte and
// through olefile.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "export/biff/cbffDocument.h"
#include "export/biff/olepsStream.h"
#include "export/core/vuzCryptoAssert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "tests/export/biff/biff_test_util.h"

namespace {

using namespace report;
using bifftest::Hex;
using bifftest::U;

std::string Flushed(TCbffDocument& doc) {
  rtl::TMemoryStream out;
  doc.Flush(out);
  return out.Bytes();
}

std::string Entry(const std::string& file, int index) {
  const std::uint32_t dirSector = U(file, 48, 4);
  return file.substr(512 + 512 * static_cast<std::size_t>(dirSector) + 128 * static_cast<std::size_t>(index), 128);
}

TEST(CbffDocument, SmallAndLargeStreams) {
  TCbffDocument doc;
  const int sizes[] = {200, 300, 5000};
  const char16_t* names[] = {u"a", u"b", u"c"};
  for (int i = 0; i < 3; ++i) {
    TCbffDir* d = doc.Root().Add(names[i]);
    std::string data(static_cast<std::size_t>(sizes[i]), static_cast<char>('a' + i));
    d->Data.WriteBuffer(data.data(), sizes[i]);
  }
  const std::string file = Flushed(doc);
  EXPECT_EQ(Hex(file.substr(0, 8)), "D0 CF 11 E0 A1 B1 1A E1");
  // The 5,000-byte stream: sectors 0..9; then the mini stream (9 mini sectors: 2 sectors).
  EXPECT_EQ(U(Entry(file, 3), 116, 4), 0u);
  EXPECT_EQ(U(Entry(file, 0), 116, 4), 10u);
  EXPECT_EQ(U(Entry(file, 0), 120, 4), 9u * 64);
  EXPECT_EQ(U(Entry(file, 1), 116, 4), 0u);  // first mini sector
  EXPECT_EQ(U(Entry(file, 2), 116, 4), 4u);
  EXPECT_EQ(U(file, 48, 4), 12u);  // directory: 4 entries, one sector, no filler
  EXPECT_EQ(Entry(file, 3)[66], 2);
  // Tree: the root's child is the last child, each child's left is the one before.
  EXPECT_EQ(U(Entry(file, 0), 76, 4), 3u);
  EXPECT_EQ(U(Entry(file, 3), 68, 4), 2u);
  EXPECT_EQ(U(Entry(file, 1), 68, 4), 0xFFFFFFFFu);
}

TEST(CbffDocument, FillersEmptyStreamsAndLongNames) {
  TCbffDocument doc;
  doc.Root().Add(u"empty");
  TCbffDir* big = doc.Root().Add(WideString(40, u'n'));
  std::string data(4096, 'x');  // exactly the cutoff: big area
  big->Data.WriteBuffer(data.data(), 4096);
  const std::string file = Flushed(doc);
  const std::string empty = Entry(file, 1), named = Entry(file, 2), filler = Entry(file, 3);
  EXPECT_EQ(empty[66], 2);  // a stream of size 0
  EXPECT_EQ(U(empty, 116, 4), 0xFFFFFFFEu);
  EXPECT_EQ(U(empty, 120, 4), 0u);
  EXPECT_EQ(U(named, 64, 2), 64u);  // 31 characters and the terminator
  EXPECT_EQ(U(named, 116, 4), 0u);
  EXPECT_EQ(filler[66], 0);  // unused
  EXPECT_EQ(Hex(filler.substr(0, 10)), "53 00 74 00 75 00 62 00 30 00");
  EXPECT_EQ(U(file, 60, 4), 0xFFFFFFFEu);  // no mini FAT
}

// A name of 30 letters and an emoji is cut inside the emoji's surrogate pair:
// readers show the entry's name ending in a replacement character.
TEST(CbffDocument, ALongNameIsNotCutInsideASurrogatePair) {
  TCbffDocument doc;
  doc.Root().Add(WideString(30, u'x') + u"\U0001F600");
  const std::string named = Entry(Flushed(doc), 1);
  EXPECT_EQ(U(named, 64, 2), 62u);  // the 30 letters and the terminator
  EXPECT_EQ(U(named, 60, 2), 0u);   // no half pair in the 31st place
}

TEST(CbffDocument, ManyFatSectorsNeedDifatSectors) {
  TCbffDocument doc;
  TCbffDir* d = doc.Root().Add(u"huge");
  // 38,000 data sectors, the directory, 300 FAT and 2 DIFAT sectors fill 300 FAT sectors.
  const std::size_t size = 38000ull * 512;
  std::string data(size, 'q');
  d->Data.WriteBuffer(data.data(), static_cast<std::int64_t>(size));
  const std::string file = Flushed(doc);
  const std::uint32_t fat = U(file, 44, 4), difat = U(file, 72, 4);
  EXPECT_EQ(fat, 300u);
  EXPECT_EQ(difat, 2u);
  const std::uint32_t first = U(file, 68, 4);
  const std::string d1 = file.substr(512 + 512 * std::size_t{first}, 512);
  EXPECT_EQ(U(d1, 508, 4), first + 1);
  const std::string d2 = file.substr(512 + 512 * std::size_t{first + 1}, 512);
  EXPECT_EQ(U(d1, 0, 4), U(file, 76, 4) + 109);
  EXPECT_EQ(U(d2, 4 * 63, 4), U(file, 76, 4) + 299);  // 127 and 64 numbers
  EXPECT_EQ(U(d2, 4 * 64, 4), 0xFFFFFFFFu);
  EXPECT_EQ(U(d2, 508, 4), 0xFFFFFFFEu);

  if (!bifftest::HavePythonModule("olefile")) GTEST_SKIP() << "olefile (Debian python3-olefile) missing";
  ScratchFolder folder;
  bifftest::WriteText(folder.File("huge.cfb"), file);
  const std::string script = R"PY(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
data = ole.openstream("huge").read()
print(len(data), data == b"q" * len(data))
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("huge.cfb")), std::to_string(size) + " True\n");
}

// Random trees of storages and streams (names of 1 to 40 characters, Latin
// and Russian, in any order; sizes around the sector, the mini sector and the
// mini-stream cutoff) read back by olefile, strictly: every entry is found by
// its path with its type, size and bytes, and every storage's entries form a
// search tree in the format's name order (shorter names first, then by
// capital letters), which readers that look a name up rely on.
TEST(CbffDocument, OlefileFindsEveryEntryOfRandomTrees) {
  if (!bifftest::HavePythonModule("olefile")) GTEST_SKIP() << "olefile (Debian python3-olefile) missing";
  ScratchFolder folder;
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const std::int64_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 8191, 9000};
  const char16_t letters[] = u"abcXYZ019\u0430\u0431\u0416\u0451\u0401";
  std::string manifest;
  for (int file = 0; file < 40; ++file) {
    TCbffDocument doc;
    struct Storage {
      TCbffDir* dir;
      std::string path;
    };
    std::vector<Storage> storages = {{&doc.Root(), ""}};
    const int entries = 1 + static_cast<int>(next(14));
    for (int i = 0; i < entries; ++i) {
      const Storage parent = storages[next(static_cast<std::uint32_t>(storages.size()))];
      WideString name;
      const int length = 1 + static_cast<int>(next(file % 4 == 0 ? 40 : 6));
      for (int k = 0; k < length; ++k) name += letters[next(std::size(letters) - 1)];
      name += static_cast<char16_t>(u'A' + i % 26);  // the last letter keeps sibling names apart
      if (name.size() > 31) name = name.substr(name.size() - 31);
      TCbffDir* d = parent.dir->Add(name);
      const std::string path = parent.path + (parent.path.empty() ? "" : "/") + rtl::WideToUtf8(name);
      if (next(4) == 0) {
        storages.push_back({d, path});
        d->Add(u"inner")->Data.WriteBuffer("x", 1);  // a storage has an entry
        manifest += std::to_string(file) + "\t" + path + "/inner\t2\t1\t120\n";
        manifest += std::to_string(file) + "\t" + path + "\t1\t0\t0\n";
        continue;
      }
      const std::int64_t size = sizes[next(std::size(sizes))];
      const std::uint32_t fill = next(256);
      std::string data(static_cast<std::size_t>(size), '\0');
      for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>((fill + 31 * k) & 0xFF);
      if (size > 0) d->Data.WriteBuffer(data.data(), size);
      manifest +=
          std::to_string(file) + "\t" + path + "\t2\t" + std::to_string(size) + "\t" + std::to_string(fill) + "\n";
    }
    rtl::TMemoryStream out;
    doc.Flush(out);
    bifftest::WriteText(folder.File(std::to_string(file) + ".cfb"), out.Bytes());
  }
  bifftest::WriteText(folder.File("manifest.txt"), manifest);
  const std::string script = R"PY(
import sys, olefile
folder = sys.argv[1]; errors = []
files = {}
for line in open(folder + "/manifest.txt", encoding="utf-8"):
    f, path, kind, size, fill = line.rstrip("\n").split("\t")
    files.setdefault(f, []).append((path, int(kind), int(size), int(fill)))
def key(name): return (len(name), name.upper())
for f, entries in sorted(files.items()):
    ole = olefile.OleFileIO("%s/%s.cfb" % (folder, f), raise_defects=olefile.DEFECT_INCORRECT)
    for path, kind, size, fill in entries:
        if ole.get_type(path) != kind: errors.append("%s %s: type %r" % (f, path, ole.get_type(path))); continue
        if kind == 2:
            data = ole.openstream(path).read()
            if data != bytes((fill + 31 * k) & 0xFF for k in range(size)): errors.append("%s %s: bytes" % (f, path))
    listed = set("/".join(p) for p in ole.listdir(streams=True, storages=True))
    if listed != set(p for p, _, _, _ in entries): errors.append("%s: listed %s" % (f, sorted(listed)))
    # Each storage's children: an in-order walk of its tree gives them in name order.
    for entry in ole.direntries:
        if entry is None or entry.sid_child == olefile.NOSTREAM: continue
        names = []
        def walk(sid):
            if sid == olefile.NOSTREAM: return
            e = ole.direntries[sid]
            walk(e.sid_left); names.append(e.name); walk(e.sid_right)
        walk(entry.sid_child)
        if [key(n) for n in names] != sorted(key(n) for n in names):
            errors.append("%s %s: children out of order %s" % (f, entry.name, names))
    ole.close()
print("; ".join(errors[:5]) if errors else "OK")
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.Path()), "OK\n");
}

// The writer as it was when it copied every stream into one memory image:
// the reference the laid-out writer must match byte for byte.
std::string ReferenceFlush(TCbffDir& root) {
  constexpr std::int32_t kEnd = -2;
  struct Area {
    explicit Area(int shift) : Data(shift), Fat(9) {}
    TBlockStream Data, Fat;
    std::int32_t Write(const void* data, std::int64_t size) {
      if (size == 0) return kEnd;
      const auto first = static_cast<std::int32_t>(Data.GetCurrentBlock());
      Data.Seek(0, rtl::soEnd);
      Data.WriteBuffer(data, size);
      Data.EndBlock(0xFF);
      const auto last = static_cast<std::int32_t>(Data.GetCurrentBlock()) - 1;
      Fat.Seek(0, rtl::soEnd);
      for (std::int32_t b = first; b <= last; ++b) Fat.Imm(static_cast<std::uint32_t>(b == last ? kEnd : b + 1), 4);
      return first;
    }
  };
  auto put = [](void* at, int offset, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) static_cast<std::uint8_t*>(at)[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  Area big(9), mini(6);
  TBlockStream directory(9);
  std::uint8_t header[512] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  put(header, 24, 0x003E, 2);
  put(header, 26, 3, 2);
  put(header, 28, 0xFFFE, 2);
  put(header, 30, 9, 2);
  put(header, 32, 6, 2);
  put(header, 56, 4096, 4);
  std::vector<TCbffDir*> entries;
  std::function<void(TCbffDir&)> list = [&](TCbffDir& d) {
    d.Index = static_cast<std::int32_t>(entries.size());
    entries.push_back(&d);
    for (const auto& c : d.Children) list(*c);
  };
  list(root);
  for (TCbffDir* d : entries) d->LeftSibling = d->RightSibling = d->Child = -1;
  for (TCbffDir* d : entries) {
    if (d->Next) d->Next->LeftSibling = d->Index;
    if (d->Parent) d->Parent->Child = d->Index;
  }
  for (TCbffDir* d : entries) d->Flush(directory);
  for (int k = static_cast<int>((512 - directory.Size() % 512) % 512 / 128) - 1; k >= 0; --k) {
    TCbffDir filler(u"Stub" + rtl::AnsiToWide(std::to_string(k)));
    filler.Unused = true;
    filler.Flush(directory);
  }
  for (std::size_t i = 1; i < entries.size(); ++i) {
    TCbffDir* d = entries[i];
    const std::int64_t size = d->Data.Size();
    d->StartSector = size < 4096 ? mini.Write(d->Data.Memory(), size) : big.Write(d->Data.Memory(), size);
  }
  root.StartSector = mini.Data.Size() > 0 ? big.Write(mini.Data.Memory(), mini.Data.Size()) : kEnd;
  for (TCbffDir* d : entries) {
    char* e = directory.Memory() + std::int64_t{d->Index} * 128;
    put(e, 116, static_cast<std::uint32_t>(d->StartSector), 4);
    put(e, 120, static_cast<std::uint32_t>(d == &root ? mini.Data.Size() : d->Data.Size()), 4);
  }
  put(header, 48, static_cast<std::uint32_t>(big.Write(directory.Memory(), directory.Size())), 4);
  const std::int64_t miniFat = mini.Fat.Size();
  put(header, 60, miniFat > 0 ? static_cast<std::uint32_t>(big.Write(mini.Fat.Memory(), miniFat)) : 0xFFFFFFFEu, 4);
  put(header, 64, static_cast<std::uint32_t>((miniFat + 511) / 512), 4);
  const std::int64_t fatBytes = big.Fat.Size();
  std::int64_t f = 0, dif = 0;
  for (std::int64_t total = fatBytes;;) {
    f = (total + 511) / 512;
    dif = f > 109 ? (f - 109 + 126) / 127 : 0;
    if (fatBytes + 4 * (f + dif) == total) break;
    total = fatBytes + 4 * (f + dif);
  }
  const std::int64_t firstFat = big.Data.GetCurrentBlock();
  big.Fat.Seek(0, rtl::soEnd);
  for (std::int64_t i = 0; i < f; ++i) big.Fat.Imm(0xFFFFFFFDu, 4);
  for (std::int64_t i = 0; i < dif; ++i) big.Fat.Imm(0xFFFFFFFCu, 4);
  big.Fat.EndBlock(0xFF);
  put(header, 44, static_cast<std::uint32_t>(f), 4);
  big.Data.Seek(0, rtl::soEnd);
  big.Data.WriteBuffer(big.Fat.Memory(), big.Fat.Size());
  for (int i = 0; i < 109; ++i) put(header, 76 + 4 * i, i < f ? static_cast<std::uint32_t>(firstFat + i) : ~0u, 4);
  const std::int64_t firstDifat = big.Data.GetCurrentBlock();
  put(header, 68, dif == 0 ? 0xFFFFFFFEu : static_cast<std::uint32_t>(firstDifat), 4);
  put(header, 72, static_cast<std::uint32_t>(dif), 4);
  std::int64_t next = 109;
  for (std::int64_t s = 0; s < dif; ++s) {
    std::uint8_t sector[512];
    std::memset(sector, 0xFF, sizeof sector);
    for (int k = 0; k < 127 && next < f; ++k, ++next)
      put(sector, 4 * k, static_cast<std::uint32_t>(firstFat + next), 4);
    put(sector, 508, s + 1 < dif ? static_cast<std::uint32_t>(firstDifat + s + 1) : 0xFFFFFFFEu, 4);
    big.Data.WriteBuffer(sector, 512);
  }
  return std::string(reinterpret_cast<const char*>(header), 512) + big.Data.Bytes();
}

// Random trees of storages and streams (sizes around the mini-stream cutoff
// and the sector size, some given by a source instead of their data): the
// writer that lays the sectors out first writes what the copying one wrote.
TEST(CbffDocument, LaidOutFileEqualsTheCopyingWriter) {
  std::uint32_t seed = 99;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const std::int64_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000};
  std::vector<std::string> keep;  // the sources' bytes live until the flush
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    TCbffDocument laid, copied;
    keep.clear();
    keep.reserve(64);
    std::vector<std::pair<TCbffDir*, TCbffDir*>> storages = {{&laid.Root(), &copied.Root()}};
    const int streams = 1 + static_cast<int>(next(12));
    for (int i = 0; i < streams; ++i) {
      auto [a, b] = storages[next(static_cast<std::uint32_t>(storages.size()))];
      const WideString name = u"s" + rtl::AnsiToWide(std::to_string(i));
      TCbffDir* x = a->Add(name);
      TCbffDir* y = b->Add(name);
      if (next(5) == 0) {  // a storage that may take further entries
        storages.emplace_back(x, y);
        continue;
      }
      std::int64_t size = sizes[next(std::size(sizes))];
      if (size == 70000) size = 4096 + next(200000);
      keep.emplace_back(static_cast<std::size_t>(size), '\0');
      std::string& data = keep.back();
      for (auto& c : data) c = static_cast<char>(next(256));
      y->Data.WriteBuffer(data.data(), size);
      if (next(2) == 0)
        x->SetSource(
            size, [&data](rtl::TStream& out) { out.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size())); });
      else
        x->Data.WriteBuffer(data.data(), size);
    }
    const std::string got = Flushed(laid);
    const std::string want = ReferenceFlush(copied.Root());
    ASSERT_EQ(got.size(), want.size());
    ASSERT_TRUE(got == want);
  }
  // Enough sectors for DIFAT sectors, from a source.
  TCbffDocument laid, copied;
  const std::string data(38000ull * 512 + 100, 'z');
  laid.Root().Add(u"huge")->SetSource(static_cast<std::int64_t>(data.size()), [&data](rtl::TStream& out) {
    out.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  });
  copied.Root().Add(u"huge")->Data.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  EXPECT_TRUE(Flushed(laid) == ReferenceFlush(copied.Root()));
}

TEST(CbffDocument, ASourceMustWriteTheSizeItAnnounced) {
  TCbffDocument doc;
  doc.Root().Add(u"short")->SetSource(5000, [](rtl::TStream& out) { out.WriteBuffer("abc", 3); });
  EXPECT_THROW(Flushed(doc), EAssertionFailed);
}

TEST(CbffDocument, BlockStreamRanges) {
  EXPECT_THROW(TBlockStream(0), rtl::Exception);
  EXPECT_THROW(TBlockStream(13), rtl::Exception);
  TBlockStream s(4);
  try {
    s.Fill(1, 0);
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "0 is out of bounds [1, 2147483647]");
  }
  s.Fill(7, 20);
  EXPECT_EQ(s.GetBlocksCount(), 2);
  EXPECT_EQ(s.GetCurrentBlock(), 1);
  EXPECT_EQ(s.GetBlockSize(1), 4);
  s.EndBlock(0xFF);
  EXPECT_EQ(s.Size(), 32);
  EXPECT_EQ(s.Imm(0x0102, 2), 32);
}

// A storage's entries are looked up by name in their tree, in the format's
// order: shorter names first, then by the capitals that the Unicode upper
// case gives. Each pair is added in that order, so the storage points at the
// second and the second's left link at the first. The pairs hold letters
// whose capitals lie outside Latin and the Russian alphabet: the micro sign
// (capital U+039C) and the Ukrainian ghe with upturn (capital U+0490), both
// in code page 1251, Greek alpha and Latin y with diaeresis (capital U+0178).
TEST(CbffDocument, SiblingTreeFollowsTheUnicodeCapitals) {
  const struct {
    const char16_t *first, *second;
  } pairs[] = {{u"\u00B6", u"\u00B5"}, {u"\u0491a", u"\u0490b"}, {u"\u03B1", u"\u0392"}, {u"\u0100", u"\u00FF"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(rtl::WideToUtf8(WideString(p.first) + u" < " + p.second));
    TCbffDocument doc;
    doc.Root().Add(p.first)->Data.WriteBuffer("1", 1);
    doc.Root().Add(p.second)->Data.WriteBuffer("2", 1);
    const std::string file = Flushed(doc);
    EXPECT_EQ(U(Entry(file, 0), 76, 4), 2u);  // the storage points at the greater name
    EXPECT_EQ(U(Entry(file, 2), 68, 4), 1u);  // whose left link is the smaller one
    EXPECT_EQ(U(Entry(file, 1), 68, 4), 0xFFFFFFFFu);
  }
}

// One allocation area: a stream takes whole blocks, padded with 0xFF, and
// its chain in the FAT; the next stream starts at the next block.
TEST(CbffStream, ChainsWholeBlocks) {
  TCbffStream a(9);
  const std::string s(600, 'a');
  EXPECT_EQ(a.WriteStream(s.data(), 600), 0);
  EXPECT_EQ(a.WriteStream("b", 1), 2);
  EXPECT_EQ(a.WriteStream("", 0), -2);  // no block, no entry
  EXPECT_EQ(Hex(a.Fat.Bytes()), "01 00 00 00 FE FF FF FF FE FF FF FF");
  const std::string& data = a.Data.Bytes();
  ASSERT_EQ(data.size(), 3u * 512);
  EXPECT_EQ(data.substr(0, 600), s);
  EXPECT_EQ(data.substr(600, 424), std::string(424, '\xFF'));
  EXPECT_EQ(data.substr(1024, 1), "b");
  EXPECT_EQ(data.substr(1025), std::string(511, '\xFF'));
  TCbffStream small;  // 16-byte blocks
  EXPECT_EQ(small.WriteStream("0123456789abcdefX", 17), 0);
  EXPECT_EQ(small.Data.Size(), 32);
  EXPECT_EQ(Hex(small.Fat.Bytes()), "01 00 00 00 FE FF FF FF");
}

// Readers refuse a storage holding two entries of one name, and the format
// compares names in capitals and only as far as the 31 characters written.
// Such a tree is refused before anything is written; the same names in
// different storages are fine.
TEST(CbffDocument, RefusesTwoEntriesOfOneNameInAStorage) {
  using namespace rtl::literals;
  const struct {
    const char16_t *a, *b;
  } pairs[] = {{u"Book", u"Book"},
               {u"book", u"BOOK"},
               {u"\u0451\u00B5", u"\u0401\u039C"},
               {u"0123456789012345678901234567890-one", u"0123456789012345678901234567890-two"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(rtl::WideToUtf8(WideString(p.a) + u" / " + p.b));
    TCbffDocument doc;
    doc.Root().Add(u"other");
    TCbffDir* storage = doc.Root().Add(u"storage");
    storage->Add(p.a)->Data.WriteBuffer("1", 1);
    storage->Add(p.b)->Data.WriteBuffer("2", 1);
    rtl::TMemoryStream out;
    try {
      doc.Flush(out);
      ADD_FAILURE() << "no error";
    } catch (const rtl::ERangeError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("В одном хранилище составного файла два элемента с именем"_cp, 0), 0u);
    }
    EXPECT_EQ(out.Size(), 0);
  }
  // The refusal names the entry as it is, in the kept form that message
  // boxes and the error output show whole ("日本", not "??").
  {
    TCbffDocument doc;
    doc.Root().Add(u"日本")->Data.WriteBuffer("1", 1);
    doc.Root().Add(u"日本")->Data.WriteBuffer("2", 1);
    rtl::TMemoryStream out;
    try {
      doc.Flush(out);
      ADD_FAILURE() << "no error";
    } catch (const rtl::ERangeError& e) {
      EXPECT_NE(rtl::NativeText(e.what()).find("\"日本\""), std::string::npos) << rtl::NativeText(e.what());
    }
  }
  // A directory entry flushed on its own carries its data size at offset 120.
  {
    TCbffDir root(u"Root Entry");
    TCbffDir* stream = root.Add(u"Book");
    stream->Data.WriteBuffer("12345", 5);
    rtl::TMemoryStream entry;
    stream->Flush(entry);
    ASSERT_EQ(entry.Size(), 128);
    EXPECT_EQ(entry.Bytes().substr(120, 4), std::string("\x05\0\0\0", 4));
  }
  TCbffDocument doc;
  doc.Root().Add(u"same")->Add(u"x")->Data.WriteBuffer("1", 1);
  doc.Root().Add(u"Same2")->Add(u"x")->Data.WriteBuffer("2", 1);
  doc.Root().Add(u"x")->Data.WriteBuffer("3", 1);
  EXPECT_NO_THROW(Flushed(doc));
}

std::string SetBytes(const std::function<void(TOlepsPropSet&)>& fill) {
  TOlepsPropSet set(kOlepsSummaryInformation);
  fill(set);
  rtl::TMemoryStream out;
  set.Flush(out);
  return out.Bytes();
}

TEST(OlepsStream, ValueEncodings) {
  // Code page first, then the string: type, count, bytes, terminator, padding.
  const std::string abc = SetBytes([](TOlepsPropSet& s) { s.AddAnsi(2, "abc"); });
  EXPECT_EQ(Hex(abc),
            "2C 00 00 00 02 00 00 00 01 00 00 00 18 00 00 00 02 00 00 00 20 00 00 00 "
            "02 00 00 00 E3 04 00 00 1E 00 00 00 04 00 00 00 61 62 63 00");
  const std::string four = SetBytes([](TOlepsPropSet& s) { s.AddAnsi(2, "abcd"); });
  EXPECT_EQ(four.size(), 32u + 4 + 4 + 5 + 3);
  const std::string wide = SetBytes([](TOlepsPropSet& s) { s.AddUnicode(2, u"ab"); });
  EXPECT_EQ(Hex(wide.substr(16)), "1F 00 00 00 03 00 00 00 61 00 62 00 00 00 00 00");
  const std::string ucs = SetBytes([](TOlepsPropSet& s) { s.AddUCS(3, u"\u0416"); });
  EXPECT_EQ(Hex(ucs.substr(24)), "02 00 00 00 B0 04 00 00 1E 00 00 00 04 00 00 00 16 04 00 00");
  EXPECT_EQ(SetBytes([](TOlepsPropSet& s) { EXPECT_EQ(s.AddAnsi(2, ""), nullptr); }),
            std::string("\x08\0\0\0\0\0\0\0", 8));
  const std::string time = SetBytes([](TOlepsPropSet& s) { s.AddTime(12, OlepsFileTimeFromUnix(0)); });
  EXPECT_EQ(Hex(time.substr(16)), "40 00 00 00 00 80 3E D5 DE B1 9D 01");
}

// A set declares one code page for all its code-page strings: 8-bit texts
// in a set that also holds UTF-16 ones were left in 1251 under code page
// 1200 and read as garbage. Each set in a compound file, read back with
// olefile and every string decoded by the code page its set declares.
TEST(OlepsStream, EveryStringOfASetIsInTheCodePageItDeclares) {
  using namespace rtl::literals;
  TCbffDocument doc;
  const struct {
    const char16_t* stream;
    bool ansiFirst, ansiOnly;
  } sets[] = {{u"mixed", true, false}, {u"mixedUcsFirst", false, false}, {u"ansi", true, true}};
  for (const auto& c : sets) {
    TOlepsStream stream;
    TOlepsPropSet* set = stream.Add(kOlepsSummaryInformation);
    if (c.ansiFirst) set->AddAnsi(2, "Отчёт"_cp);
    if (!c.ansiOnly) set->AddUCS(4, u"\u0410\u0432\u0442\u043E\u0440 \u6F22");
    if (!c.ansiFirst) set->AddAnsi(2, "Отчёт"_cp);
    set->AddAnsi(5, "abcd");
    stream.Flush(doc.Root().Add(c.stream)->Data);
  }
  // The first mixed set's 8-bit title, byte by byte: 5 characters and the
  // terminator in UTF-16.
  rtl::TMemoryStream mixed;
  {
    TOlepsStream stream;
    TOlepsPropSet* set = stream.Add(kOlepsSummaryInformation);
    set->AddAnsi(2, "Отчёт"_cp);
    set->AddUCS(4, u"x");
    stream.Flush(mixed);
  }
  EXPECT_EQ(Hex(mixed.Bytes().substr(48 + 32 + 8, 8 + 12)),
            "1E 00 00 00 0C 00 00 00 1E 04 42 04 47 04 51 04 42 04 00 00");

  if (!bifftest::HavePythonModule("olefile")) GTEST_SKIP() << "olefile (Debian python3-olefile) missing";
  ScratchFolder folder;
  bifftest::WriteText(folder.File("sets.cfb"), Flushed(doc));
  const std::string script = std::string(bifftest::kCodePageStringsPy) + R"PY(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
for name in ["mixed", "mixedUcsFirst", "ansi"]:
    codepage, texts = code_page_strings(ole, name)
    print(name, codepage, texts.get(2), texts.get(4), texts.get(5))
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("sets.cfb")),
            "mixed 1200 Отчёт Автор 漢 abcd\n"
            "mixedUcsFirst 1200 Отчёт Автор 漢 abcd\n"
            "ansi 1251 Отчёт None abcd\n");
}

// UTF-16 code-page strings read right only under code page 1200: a code
// page the caller added gives way to it (once, first), and 8-bit strings of
// the set go out in UTF-16 too. Without UTF-16 strings the caller's code
// page stands.
TEST(OlepsStream, UcsStringsOverrideTheCallersCodePage) {
  const std::string mixed = SetBytes([](TOlepsPropSet& s) {
    s.Add(1, 2)->WriteVal(1252, 2);
    s.AddAnsi(2, "ab");
    s.AddUCS(4, u"\u0416");
  });
  EXPECT_EQ(U(mixed, 4, 4), 3u);  // code page, title, author
  EXPECT_EQ(U(mixed, 8, 4), 1u);
  EXPECT_EQ(Hex(mixed.substr(32, 4)), "02 00 00 00");
  EXPECT_EQ(U(mixed, 36, 2), 1200u);
  EXPECT_EQ(Hex(mixed.substr(40)),
            "1E 00 00 00 06 00 00 00 61 00 62 00 00 00 00 00 "
            "1E 00 00 00 04 00 00 00 16 04 00 00");
  const std::string ansi = SetBytes([](TOlepsPropSet& s) {
    s.Add(1, 2)->WriteVal(1252, 2);
    s.AddAnsi(2, "ab");
  });
  EXPECT_EQ(U(ansi, 4, 4), 2u);
  EXPECT_EQ(U(ansi, 28, 2), 1252u);
}

// A value is at most the 4 bytes of its 32-bit argument: a wider count read
// past them. It is the range error that the block stream's Imm raises.
TEST(OlepsStream, WriteValTakesOneToFourBytes) {
  for (int n : {0, 5, 8, -1}) {
    SCOPED_TRACE(n);
    TOlepsProp p(2, 3);
    try {
      p.WriteVal(0x11223344, n);
      ADD_FAILURE() << "no range error";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::to_string(n) + " is out of bounds [1, 4]");
    }
    EXPECT_EQ(p.Size(), 0);
  }
  TOlepsProp p(2, 3);
  p.WriteVal(0x11223344, 3);
  EXPECT_EQ(Hex(p.Bytes()), "44 33 22");
}

TEST(OlepsStream, SetOffsets) {
  TOlepsStream stream;
  stream.Add(kOlepsSummaryInformation)->AddAnsi(2, "x");
  stream.Add(kOlepsDocSummaryInformation);
  rtl::TMemoryStream out;
  stream.Flush(out);
  const std::string& b = out.Bytes();
  EXPECT_EQ(U(b, 24, 4), 2u);
  EXPECT_EQ(U(b, 44, 4), 68u);
  EXPECT_EQ(U(b, 64, 4), 68u + U(b, 68, 4));
}

}  // namespace
