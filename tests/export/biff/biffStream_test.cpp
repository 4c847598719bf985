// The record stream: CONTINUE splitting, string continuation, handles that
// outlive their residence in the file cache, and identical bytes in memory and
// file-cache modes.
#include "export/biff/biffStream.h"

#include <gtest/gtest.h>

#include "export/biff/biffRecordIds.h"
#include "tests/export/biff/biff_test_util.h"

namespace {

using namespace report;
using bifftest::Records;

TEST(BiffStream, PayloadsSplitIntoContinueRecords) {
  struct Case {
    std::vector<int> writes;
    std::vector<int> sizes;  // the record, then its CONTINUE records
  } cases[] = {
      {{8224}, {8224}},
      {{8225}, {8224, 1}},
      {{20000}, {8224, 8224, 3552}},
      {{8000, 300}, {8224, 76}},
      {{1, 8224, 8224}, {8224, 8224, 1}},
  };
  for (bool cache : {false, true}) {
    for (const auto& c : cases) {
      TBiffStream stream(cache);
      TBiffRecord r = stream.Add(0x00FC);
      std::string data;
      for (int n : c.writes) {
        std::string piece(static_cast<std::size_t>(n), '\0');
        for (int i = 0; i < n; ++i) piece[static_cast<std::size_t>(i)] = static_cast<char>(data.size() + i);
        r.Write(piece.data(), n);
        data += piece;
      }
      const auto recs = Records(bifftest::Bytes(stream));
      ASSERT_EQ(recs.size(), c.sizes.size());
      std::string joined;
      for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].id, i == 0 ? 0x00FC : 0x003C);
        EXPECT_EQ(static_cast<int>(recs[i].payload.size()), c.sizes[i]);
        joined += recs[i].payload;
      }
      EXPECT_EQ(joined, data);
      EXPECT_EQ(stream.GetRecCount(), static_cast<int>(c.sizes.size()));
    }
  }
}

TEST(BiffStream, OnlyTheLastRecordGrowsAndPreconditionsHold) {
  TBiffStream stream(false);
  TBiffRecord first = stream.Add(0x0001);
  stream.Add(0x0002);
  try {
    first.WriteConst(1, 2);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Only the last record can be modified"), std::string::npos);
  }
  EXPECT_FALSE(stream.GetRecord(-1));
  EXPECT_FALSE(stream.GetRecord(2));
  EXPECT_EQ(stream.GetRecord(1).GetRecId(), 2);
  EXPECT_THROW(stream.ReadBytes(0, 0), EAssertionFailed);
  EXPECT_THROW(stream.ReadBytes(0, 5), EAssertionFailed);
  EXPECT_THROW(stream.ReadBytes(6, 4), EAssertionFailed);
  // A write to the last real record continues after its CONTINUE records.
  TBiffRecord big = stream.Add(0x0003);
  std::string bytes(9000, 'x');
  big.Write(bytes.data(), 9000);
  big.WriteConst(0xAB, 1);
  const auto recs = Records(bifftest::Bytes(stream));
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[3].payload.size(), 777u);
  EXPECT_EQ(static_cast<unsigned char>(recs[3].payload.back()), 0xAB);
  EXPECT_THROW(big.WriteBytes(8223, 1, 2), EAssertionFailed);
}

// Handles are values: after the resident queue has dropped them they still
// read and patch their record.
TEST(BiffStream, HandlesSurviveTheFileCache) {
  TBiffStream stream(true);
  std::vector<TBiffRecord> kept;
  for (int i = 0; i < 50; ++i) {
    kept.push_back(stream.Add(0x0100 + i));
    kept.back().WriteConst(static_cast<std::uint32_t>(i), 4);
  }
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(kept[static_cast<std::size_t>(i)].GetRecId(), 0x0100 + i);
    kept[static_cast<std::size_t>(i)].WriteBytes(0, static_cast<std::uint32_t>(1000 + i), 4);
    const TBiffRecord again = stream.GetRecord(i);
    EXPECT_EQ(again, kept[static_cast<std::size_t>(i)]);
  }
  const auto recs = Records(bifftest::Bytes(stream));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(bifftest::U(recs[static_cast<std::size_t>(i)].payload, 0, 4), 1000u + i);
}

std::string Flushed(TBiffUCS& s, int before) {
  TBiffStream stream(false);
  TBiffRecord r = stream.Add(0x00FC);
  if (before > 0) r.WriteZeros(before);
  s.Flush(stream);
  std::string out;
  const auto recs = Records(bifftest::Bytes(stream));
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (i > 0) out += "|";  // a record boundary
    out += bifftest::Hex(i == 0 ? recs[i].payload.substr(static_cast<std::size_t>(before)) : recs[i].payload);
  }
  return out;
}

TEST(BiffUCS, WrittenForms) {
  struct Case {
    WideString text;
    bool length16;
    int before;
    const char* bytes;
  } cases[] = {
      {u"", false, 0, "00 00"},
      {u"", true, 0, "00 00 00"},
      {u"abc", true, 0, "03 00 00 61 62 63"},
      {u"ab\u0416", false, 0, "03 01 61 00 62 00 16 04"},
      // Header and first character fill the record; the rest continue after 0x01.
      {u"\u0416bc", true, 8219, "03 00 01 16 04|01 62 00 63 00"},
      // No room for header and first character: the string starts a CONTINUE record.
      {u"\u0416bc", true, 8220, "|03 00 01 16 04 62 00 63 00"},
      // One byte left after the first character: it stays empty.
      {u"\u0416bc", true, 8218, "03 00 01 16 04|01 62 00 63 00"},
  };
  for (const auto& c : cases) {
    TBiffUCS s(c.text, c.length16);
    const std::string got = Flushed(s, c.before);
    EXPECT_EQ(got, c.bytes) << c.before;
  }
}

TEST(BiffUCS, LongCompressedStringAndRuns) {
  TBiffUCS s(WideString(10000, u'x'), true);
  TBiffStream stream(false);
  stream.Add(0x00FC);
  s.Flush(stream);
  const auto recs = Records(bifftest::Bytes(stream));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].payload.size(), 3u + 8221u);
  EXPECT_EQ(recs[1].payload.size(), 1u + 1779u);
  EXPECT_EQ(recs[1].payload[0], 0);

  TBiffUCS rich(u"ab", false);
  rich.AddFormat(1, 5);
  EXPECT_EQ(Flushed(rich, 0), "02 08 01 00 61 62 01 00 05 00");
  TBiffUCS emptyRich(u"", false);
  emptyRich.AddFormat(0, 6);
  EXPECT_EQ(Flushed(emptyRich, 0), "00 08 01 00 00 00 06 00");
  TBiffUCS other(u"ab", false);
  EXPECT_TRUE(other.Equals(rich));
  EXPECT_NE(rich.GetHashCode(), 0u);
  TBiffUCS none;
  EXPECT_EQ(none.GetHashCode(), 0u);
}

// Readers take each 4-byte formatting run from one record: a run that does
// not fit whole starts the next CONTINUE record. A string after a shared-string
// table's 8-byte head with runs (0,0),(5,5), then the string "after": the
// payload sizes of the records. Cut runs made xlrd fail ("unpack requires a
// buffer of 4 bytes") and LibreOffice blank every later string.
TEST(BiffUCS, FormattingRunsAreNeverCutBetweenRecords) {
  struct Case {
    std::size_t length;
    char16_t c;
    int runs;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {8206, u'x', 2, {8223, 12}},       // room for one run: the second starts the next record
      {8207, u'x', 2, {8224, 12}},       // exactly one run fits
      {8208, u'x', 2, {8221, 16}},       // 3 bytes left: both runs go on
      {8209, u'x', 2, {8222, 16}},       // 2 bytes left
      {8210, u'x', 2, {8223, 16}},       // 1 byte left
      {8211, u'x', 2, {8224, 16}},       // the characters fill the record
      {8212, u'x', 2, {8224, 18}},       // the last character goes on after its options byte
      {4104, u'\u0416', 2, {8221, 16}},  // 16-bit characters
      {4105, u'\u0416', 2, {8223, 16}},
      // 2,500 runs (10,000 bytes) fill one CONTINUE record with whole runs.
      {9000, u'y', 2500, {8224, 8222, 2576}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TBiffStream stream(false);
    stream.Add(0x00FC).WriteZeros(8);
    TBiffUCS rich(WideString(c.length, c.c), true);
    for (int i = 0; i < c.runs; ++i) rich.AddFormat(c.runs == 2 ? i * 5 : i * 3, c.runs == 2 ? i * 5 : i % 7);
    rich.Flush(stream);
    TBiffUCS after(u"after", true);
    after.Flush(stream);
    std::vector<std::size_t> sizes;
    for (const auto& r : Records(bifftest::Bytes(stream))) sizes.push_back(r.payload.size());
    EXPECT_EQ(sizes, c.sizes);
  }
}

TEST(BiffStream, MemoryAndFileCacheGiveTheSameBytes) {
  auto fill = [](TBiffStream& stream) {
    stream.AddBOF(0x0005);
    for (int i = 0; i < 3000; ++i) {
      TBiffRecord r = stream.Add(0x0203);
      r.WriteConst(static_cast<std::uint32_t>(i), 2);
      r.WriteDouble(i * 0.5);
      if (i % 500 == 0) {
        TBiffUCS s(WideString(static_cast<std::size_t>(9000 + i), u'\u0416'), true);
        s.Flush(stream);
      }
    }
    stream.GetRecord(1).WriteBytes(0, 0xBEEF, 2);
    stream.AddEOF();
  };
  TBiffStream memory(false), cached(true);
  fill(memory);
  fill(cached);
  EXPECT_EQ(memory.GetRecCount(), cached.GetRecCount());
  EXPECT_EQ(bifftest::Bytes(memory), bifftest::Bytes(cached));
  EXPECT_EQ(memory.GetSize(), cached.GetSize());
}

// Saving with the file cache passes the file's bytes through the memory
// part: with much of it free, and with so little free that it is written out
// first. The stream stays usable, and saving again gives the same bytes.
TEST(BiffStream, SavingTwiceAndGoingOnKeepsTheBytes) {
  for (const std::int64_t target :
       {std::int64_t{TBiffStream::kTailBytes} + 5000, 2 * std::int64_t{TBiffStream::kTailBytes} - 20000}) {
    SCOPED_TRACE(target);
    TBiffStream memory(false), cached(true);
    std::string payload(1000, '\0');
    for (TBiffStream* s : {&memory, &cached}) {
      for (int i = 0; s->GetSize() < target; ++i) {
        for (auto& c : payload) c = static_cast<char>(i + (&c - payload.data()));
        s->Add(0x0203).Write(payload.data(), 1000);
      }
    }
    const std::string first = bifftest::Bytes(memory);
    EXPECT_TRUE(bifftest::Bytes(cached) == first);
    EXPECT_TRUE(bifftest::Bytes(cached) == first);
    for (TBiffStream* s : {&memory, &cached}) {
      s->AddEOF();
      s->GetRecord(3).WriteBytes(0, 0xABCD, 2);
    }
    EXPECT_TRUE(bifftest::Bytes(cached) == bifftest::Bytes(memory));
    EXPECT_EQ(cached.GetRecord(3).GetRecId(), 0x0203);
  }
}

TEST(BiffStream, BofAndEof) {
  TBiffStream stream(false);
  stream.AddBOF(0x0010);
  stream.AddEOF();
  EXPECT_EQ(bifftest::Hex(bifftest::Bytes(stream)),
            "09 08 10 00 00 06 10 00 13 20 CD 07 09 C0 00 00 06 03 00 00 0A 00 00 00");
}

// The record stream against a plain model of it (headers, CONTINUE splitting,
// patches) over random operations, in memory and with the file cache, whose
// memory part is written out several times on the way: the records, their
// handles and every byte must agree.
TEST(BiffStream, RandomOperationsMatchAPlainModel) {
  struct Model {
    std::string bytes;
    std::vector<std::size_t> offsets;
    std::size_t last = 0, lastReal = 0;
    void Add(int id) {
      offsets.push_back(bytes.size());
      last = bytes.size();
      if (id != biffid::kContinue) lastReal = last;
      bytes += static_cast<char>(id & 0xFF);
      bytes += static_cast<char>(id >> 8);
      bytes += std::string(2, '\0');
    }
    int Size(std::size_t at) const { return static_cast<int>(bifftest::U(bytes, at + 2, 2)); }
    void SetSize(std::size_t at, int n) {
      bytes[at + 2] = static_cast<char>(n & 0xFF);
      bytes[at + 3] = static_cast<char>(n >> 8);
    }
    void Write(const std::string& data) {
      std::size_t done = 0;
      while (done < data.size()) {
        int room = kBiffMaxRecordData - Size(last);
        if (room == 0) {
          Add(biffid::kContinue);
          room = kBiffMaxRecordData;
        }
        const std::size_t piece = std::min(data.size() - done, static_cast<std::size_t>(room));
        bytes += data.substr(done, piece);
        SetSize(last, Size(last) + static_cast<int>(piece));
        done += piece;
      }
    }
  };
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "file cache" : "memory");
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    TBiffStream stream(cache);
    Model model;
    std::vector<TBiffRecord> handles;
    while (model.bytes.size() < 3u * TBiffStream::kTailBytes + 12345) {
      const std::uint32_t op = next(100);
      if (op < 40 || handles.empty()) {
        const int id = 0x0200 + static_cast<int>(next(64));
        if (next(2) == 0) {
          handles.push_back(stream.Add(id));
          model.Add(id);
        } else {  // a whole small record at once
          std::string data(next(40), '\0');
          for (auto& c : data) c = static_cast<char>(next(256));
          handles.push_back(stream.AddRecord(id, data.data(), static_cast<int>(data.size())));
          model.Add(id);
          model.Write(data);
        }
      } else if (op < 85) {
        // Mostly cell-sized writes, now and then one that needs CONTINUE records.
        const std::uint32_t n = op < 83 ? 1 + next(20) : 1 + next(30000);
        std::string data(n, '\0');
        for (auto& c : data) c = static_cast<char>(next(256));
        stream.LastRealRecord().Write(data.data(), static_cast<int>(n));
        model.Write(data);
      } else if (op < 95) {
        // Patch a record written long ago, wherever its bytes are now.
        const std::size_t k = next(static_cast<std::uint32_t>(handles.size()));
        TBiffRecord r = handles[k];
        const int size = r.GetSize();
        ASSERT_EQ(size, model.Size(r.Offset()));
        if (size >= 2) {
          const int at = static_cast<int>(next(static_cast<std::uint32_t>(size - 1)));
          const std::uint32_t v = next(65536);
          r.WriteBytes(at, v, 2);
          model.bytes[r.Offset() + 4 + static_cast<std::size_t>(at)] = static_cast<char>(v & 0xFF);
          model.bytes[r.Offset() + 5 + static_cast<std::size_t>(at)] = static_cast<char>(v >> 8);
        }
      } else {
        const std::size_t i = next(static_cast<std::uint32_t>(model.offsets.size()));
        const TBiffRecord r = stream.GetRecord(static_cast<int>(i));
        ASSERT_EQ(r.Offset(), model.offsets[i]);
        EXPECT_EQ(r.GetRecId(), static_cast<int>(bifftest::U(model.bytes, model.offsets[i], 2)));
        const std::size_t pos = next(static_cast<std::uint32_t>(model.bytes.size() - 4));
        EXPECT_EQ(stream.ReadBytes(static_cast<std::int64_t>(pos), 4), bifftest::U(model.bytes, pos, 4));
      }
    }
    EXPECT_EQ(stream.GetRecCount(), static_cast<int>(model.offsets.size()));
    EXPECT_EQ(stream.GetSize(), static_cast<std::int64_t>(model.bytes.size()));
    // Raw reads and writes across wherever the memory part begins.
    std::string piece(5000, '\0');
    const std::int64_t from = stream.GetSize() - 4000;
    stream.ReadData(from - 1000, piece.data(), 5000);
    EXPECT_EQ(piece, model.bytes.substr(static_cast<std::size_t>(from - 1000), 5000));
    for (auto& c : piece) c = static_cast<char>(c ^ 0x5A);
    stream.WriteData(from - 1000, piece.data(), 5000);
    model.bytes.replace(static_cast<std::size_t>(from - 1000), 5000, piece);
    EXPECT_TRUE(bifftest::Bytes(stream) == model.bytes);
    EXPECT_EQ(stream.GetRecord(static_cast<int>(model.offsets.size())), TBiffRecord());
  }
}

}  // namespace
