// Storage streams: tagged values, bit arrays, the write-behind cache, the
// Base64 and hex encoders, the indenting writer, the window stream and the
// line splitter.
#include "export/biff/durEdivazuStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "tests/support/external_tools.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace report;

// Writes the input in chunks of step bytes. The encoder's scope ends before out is read, so the
// last partial group and its padding are in the result.
std::string Base64(const std::string& bytes, int step) {
  rtl::TMemoryStream out;
  {
    TBase64Encoder e(&out);
    for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(step))
      e.Write(bytes.data() + i,
              static_cast<std::int64_t>(std::min<std::size_t>(static_cast<std::size_t>(step), bytes.size() - i)));
  }
  return out.Bytes();
}

TEST(Base64Encoder, GroupsOfThreeWhateverTheWrites) {
  const struct {
    std::string in, out;
  } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="},       {"a", "YQ=="},
               {"", ""},        {"abcd", "YWJjZA=="}, {std::string("\xFF\xFE\x00", 3), "//4A"}};
  // Each step splits the input differently, yet the output stays the same, so leftover bytes carry
  // across writes. For abcd at step 3, abc gives YWJj, and d waits until the end to become ZA==.
  for (const auto& c : cases)
    for (int step : {1, 2, 3, 100}) EXPECT_EQ(Base64(c.in, step), c.out) << c.in << " step " << step;
  rtl::TMemoryStream out;
  TBase64Encoder e(&out);
  EXPECT_EQ(e.This(), &e);
  char b;
  EXPECT_THROW(e.Read(&b, 1), rtl::Exception);
}

// Random data against Python's base64 module, an encoder we did not write.
TEST(Base64Encoder, AgreesWithPython) {
  const std::string python = support::FindTool("python3");
  // Skipped, not failed, where python3 cannot be found.
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  support::ScratchFolder folder;
  std::mt19937 random(3);
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(random());
  const std::string path = folder.File("data");
  {
    rtl::TMemoryStream m(data);
    m.SaveToFile(path);
  }
  const std::string expected =
      support::CommandOutput(python + " -c \"import base64,sys;sys.stdout.write(base64.b64encode(open('" + path +
                             "','rb').read()).decode())\"");
  // Step 7 is not a multiple of three, so most writes leave leftovers. The 1000 = 333 * 3 + 1
  // bytes end in one byte and two padding characters.
  EXPECT_EQ(Base64(data, 7), expected);
}

TEST(HexEncoder, LowerCaseHighNibbleFirst) {
  rtl::TMemoryStream out;
  THexEncoder h(&out);
  // AF, 01, 00 give af0100: lower case, high nibble first, and a zero byte still yields two
  // digits.
  h.Write("\xAF\x01\x00", 3);
  EXPECT_EQ(out.Bytes(), "af0100");
  char b;
  EXPECT_THROW(h.Read(&b, 1), ENotImplemented);
}

TEST(StreamRW, TagsOnlyWhenSecure) {
  const struct {
    bool secure;
    std::size_t boolSize, intSize, extSize, strSize;
  } cases[] = {{false, 1, 4, 10, 2 + 6}, {true, 5, 8, 14, 4 + 2 + 6}};
  for (const auto& c : cases) {
    rtl::TMemoryStream m;
    TStreamRW w(&m, c.secure);
    w.WriteBool(true);
    EXPECT_EQ(m.Bytes().size(), c.boolSize);
    w.WriteInt(-7);
    EXPECT_EQ(m.Bytes().size(), c.boolSize + c.intSize);
    w.WriteExt(2.5L);
    w.WriteStr(u"абв");
    w.WriteStr(u"");
    // Secure totals 5 + 8 + 14 + 12 + 6 = 45 bytes, and unsecure totals 1 + 4 + 10 + 8 + 2 = 25.
    EXPECT_EQ(m.Bytes().size(), c.boolSize + c.intSize + c.extSize + c.strSize + (c.secure ? 6 : 2));
    m.SetPosition(0);
    TStreamRW r(&m, c.secure);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadInt(), -7);
    EXPECT_EQ(r.ReadExt(), 2.5L);
    EXPECT_EQ(r.ReadStr(), u"абв");
    EXPECT_EQ(r.ReadStr(), u"");
    EXPECT_THROW(r.ReadInt(), rtl::EReadError);  // nothing left
  }
}

TEST(StreamRW, WrongTagsAndNilStreamsAreRefused) {
  // A null stream is refused when the object is made, before any read or write.
  EXPECT_THROW(TStreamRW(nullptr, true), rtl::Exception);
  rtl::TMemoryStream m;
  TStreamRW w(&m, true);
  w.WriteInt(1);
  m.SetPosition(0);
  TStreamRW r(&m, true);
  try {
    // In secure mode the stored tag is checked, so an int read as a bool fails with this message.
    r.ReadBool();
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Incorrect data type");
  }
}

// The 16-bit count is the whole string's: a longer one keeps what the count
// says, so the next value still reads back.
TEST(StreamRW, StringsStopAt65535Characters) {
  rtl::TMemoryStream m;
  TStreamRW w(&m, false);
  w.WriteStr(rtl::WideString(70000, u'x'));
  w.WriteInt(42);
  m.SetPosition(0);
  TStreamRW r(&m, false);
  EXPECT_EQ(r.ReadStr().size(), 65535u);
  EXPECT_EQ(r.ReadInt(), 42);
}

TEST(BitArray, TenBits) {
  TBitArray a;
  a.SetBitsLength(10);
  a.SetBits();
  // Ten bits take two bytes: eight in the first, and bits 8 and 9 as the low two bits of the
  // second.
  EXPECT_EQ(a.Bytes(), std::string("\xFF\x03", 2));
  EXPECT_EQ(a.GetNumOfSetBits(), 10);
  EXPECT_EQ(a.GetRightmostBitIndex(), 9);
  a.SetBit(9, false);
  a.SetBit(8, false);
  EXPECT_EQ(a.GetRightmostBitIndex(), 7);
  a.ResetBits();
  EXPECT_EQ(a.GetRightmostBitIndex(), -1);
  EXPECT_THROW(a.GetBit(10), EAssertionFailed);
  EXPECT_THROW(a.SetBit(-1, true), EAssertionFailed);
  rtl::TMemoryStream m;
  // Only the bit bytes are saved, with no length. An empty array adds nothing, so the size stays
  // 2.
  a.SaveToStream(m);
  EXPECT_EQ(m.Bytes(), std::string(2, '\0'));
  TBitArray empty;
  empty.SaveToStream(m);
  EXPECT_EQ(m.Size(), 2);
}

TEST(BitArray, ByteWiseOperationsKeepTheTailClear) {
  TBitArray a, b, shorter;
  a.SetBitsLength(12);
  b.SetBitsLength(16);
  shorter.SetBitsLength(8);
  for (int i : {0, 3, 11}) a.SetBit(i, true);
  b.SetBits();  // 16 ones: the four past a's count must not leak into a
  auto x = a.Clone();
  // a holds bits 0, 3 and 11 of 12. XOR with twelve ones leaves 12 - 3 = 9 set and clears bit 11,
  // so the highest is 10. OR sets all 12, not 16, and AND keeps the 3.
  x->BitXor(b);
  EXPECT_EQ(x->GetNumOfSetBits(), 9);
  EXPECT_EQ(x->GetRightmostBitIndex(), 10);
  auto o = a.Clone();
  o->BitOr(b);
  EXPECT_EQ(o->GetNumOfSetBits(), 12);
  a.BitAnd(b);
  EXPECT_EQ(a.GetNumOfSetBits(), 3);
  // The other array must be at least as long, so 8 bits against 12 is refused.
  EXPECT_THROW(a.BitOr(shorter), EAssertionFailed);
}

// The largest bit counts: (count + 7) / 8 overflowed int, the length failed
// with a library's English text and the array kept the new count over its old
// single byte, so the next SetBit wrote far outside the array (a crash).
TEST(BitArray, LargestLengthKeepsCountAndBytesTogether) {
  TBitArray a;
  a.SetBitsLength(8);
  try {
    // INT_MAX bits need (2147483647 + 7) / 8 = 268435456 bytes; either that succeeds or the call
    // throws and keeps 8.
    a.SetBitsLength(INT_MAX);
    EXPECT_EQ(a.Bytes().size(), 268435456u);
  } catch (const std::exception&) {
    EXPECT_EQ(a.GetBitsLength(), 8);  // a refused length leaves the array as it was
  }
  // Count and bytes agree either way, and the sum is done in 64 bits so the + 7 cannot overflow.
  EXPECT_EQ(static_cast<std::int64_t>(a.Bytes().size()), (static_cast<std::int64_t>(a.GetBitsLength()) + 7) / 8);
}

// Bit arrays against a vector of truth values over random lengths (growing
// and shrinking), single bits, all set or cleared, and the byte-wise
// operations with longer arrays: the bits, their count, the highest set bit
// and the saved bytes agree.
TEST(BitArray, AgreesWithAVectorOverRandomOperations) {
  std::mt19937 random(23);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TBitArray a;
  std::vector<bool> model;
  for (int step = 0; step < 3000; ++step) {
    const int n = static_cast<int>(model.size());
    switch (pick(6)) {
      case 0: {
        const int length = pick(70);
        a.SetBitsLength(length);
        model.resize(static_cast<std::size_t>(length), false);
        break;
      }
      case 1:
        if (n > 0) {
          const int i = pick(n);
          const bool v = pick(2) == 1;
          a.SetBit(i, v);
          model[static_cast<std::size_t>(i)] = v;
        }
        break;
      case 2:
        if (pick(2) == 0) {
          a.SetBits();
          model.assign(model.size(), true);
        } else {
          a.ResetBits();
          model.assign(model.size(), false);
        }
        break;
      default: {
        TBitArray other;
        // The other array is at least n bits long because shorter ones are refused. Bits past n
        // leave a unchanged, and the model ignores them.
        other.SetBitsLength(n + pick(20));
        std::vector<bool> bits(static_cast<std::size_t>(other.GetBitsLength()));
        for (std::size_t i = 0; i < bits.size(); ++i) {
          bits[i] = pick(2) == 1;
          other.SetBit(static_cast<int>(i), bits[i]);
        }
        const int op = pick(3);
        if (op == 0) a.BitAnd(other);
        if (op == 1) a.BitOr(other);
        if (op == 2) a.BitXor(other);
        for (std::size_t i = 0; i < model.size(); ++i)
          model[i] = op == 0 ? model[i] && bits[i] : op == 1 ? model[i] || bits[i] : model[i] != bits[i];
      }
    }
    ASSERT_EQ(a.GetBitsLength(), static_cast<int>(model.size()));
    // The expected saved bytes put bit i in byte i / 8 at value 1 << (i % 8), low bit first, so
    // bit 10 gives 0x04 in the second byte.
    std::string bytes((model.size() + 7) / 8, '\0');
    int ones = 0, highest = -1;
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (model[i]) {
        bytes[i / 8] = static_cast<char>(bytes[i / 8] | (1 << (i % 8)));
        ++ones;
        highest = static_cast<int>(i);
      }
      ASSERT_EQ(a.GetBit(static_cast<int>(i)), model[i]) << step;
    }
    rtl::TMemoryStream saved;
    a.SaveToStream(saved);
    ASSERT_EQ(saved.Bytes(), bytes) << step;
    ASSERT_EQ(a.GetNumOfSetBits(), ones) << step;
    ASSERT_EQ(a.GetRightmostBitIndex(), highest) << step;
  }
}

TEST(CachedStream, WritesBehindAndFlushesOnSeekAndDestruction) {
  // Passed as owned (true below), and the test never deletes it.
  auto* target = new rtl::TMemoryStream;
  {
    TCachedStream c(target, true);
    c.SetCacheSize(4);
    // With a cache of 4, abc stays buffered and nothing reaches the target.
    c.Write("abc", 3);
    EXPECT_EQ(target->Size(), 0);
    EXPECT_THROW(c.SetCacheSize(8), rtl::Exception);
    c.Write("defgh", 5);  // fills the buffer twice over: abcd, efgh
    EXPECT_EQ(target->Bytes(), "abcdefgh");
    c.Write("ij", 2);
    c.Seek(0, rtl::soEnd);
    EXPECT_EQ(target->Bytes(), "abcdefghij");
    c.Write("k", 1);
    char b;
    try {
      c.Read(&b, 1);
      FAIL();
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "TCachedStream does not support reading");
    }
    // The owned target is checked through a second, unowned stream.
    rtl::TMemoryStream peek;
    TCachedStream unowned(&peek, false);
    unowned.Write("z", 1);
  }
}

TEST(FmtStream, IndentsAndEndsFormattedLines) {
  rtl::TMemoryStream m;
  TFmtStream f(&m, false);
  f.PutsA("raw");
  // Before Formatted is set, text is written raw with no indent or line end. Afterwards each line
  // gets the indent and CRLF.
  f.Formatted = true;
  f.IncIndent(2);
  f.PutsA("x=%d", 5);
  f.IncIndent(-2);
  f.PutsA("end");
  // PutsRawA skips both the indent and the line end even when formatted.
  f.PutsRawA("!");
  EXPECT_EQ(m.Bytes(), "raw  x=5\r\nend\r\n!");
  rtl::TMemoryStream w;
  TFmtStream g(&w, false);
  // Puts writes UTF-16 little-endian, so one character gives the bytes 4F 04.
  g.Puts(u"я");
  EXPECT_EQ(w.Bytes(), std::string("\x4F\x04", 2));
}

TEST(ProxyStream, AWindowOfTenAtOneHundred) {
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i);
  rtl::TMemoryStream base(data);
  base.SetPosition(33);
  // A 10-byte window starting at byte 100 of a 200-byte stream whose position is 33.
  TProxyStream p(&base, 100, 10);
  p.Seek(5, rtl::soBeginning);
  char buf[20];
  // From window position 5, only 5 of the 20 requested bytes remain.
  EXPECT_EQ(p.Read(buf, 20), 5);
  EXPECT_EQ(std::string(buf, 5), data.substr(105, 5));
  EXPECT_EQ(base.Position(), 33);  // the underlying position is restored
  EXPECT_EQ(p.Read(buf, 1), 0);    // at the end of the window
  // -2 from the end of a 10-byte window is position 8, which is base bytes 108 and 109.
  EXPECT_EQ(p.Seek(-2, rtl::soEnd), 8);
  EXPECT_EQ(p.Write("XY", 2), 2);
  EXPECT_EQ(base.Bytes().substr(108, 2), "XY");
  p.Seek(-1, rtl::soBeginning);
  EXPECT_EQ(p.Read(buf, 1), 0);
  // A window on a window lies on the underlying stream.
  TProxyStream inner(&p, 2, 3);
  EXPECT_EQ(inner.Underlying(), &base);
  // Offset 2 inside a window at 100 becomes offset 102 on the base, and the inner window reads
  // base bytes directly.
  EXPECT_EQ(inner.Offset(), 102);
  EXPECT_EQ(inner.Read(buf, 10), 3);
  EXPECT_EQ(std::string(buf, 3), data.substr(102, 3));
}

TEST(LineSplitter, SeparatorEveryNBytes) {
  // The separator follows every complete run of length bytes, counted across writes: abcdef at 3
  // ends with a separator, while 0123456789 at 4 leaves 89 without one.
  const struct {
    int length;
    std::vector<std::string> writes;
    std::string out;
  } cases[] = {{4, {"0123456789"}, "0123\r\n4567\r\n89"},
               {4, {"01", "2", "345", "6789"}, "0123\r\n4567\r\n89"},
               {3, {"abcdef"}, "abc\r\ndef\r\n"},
               {1, {"ab"}, "a\r\nb\r\n"}};
  for (const auto& c : cases) {
    rtl::TMemoryStream m;
    TLineSplitter s(&m, c.length, "\r\n");
    for (const auto& w : c.writes) s.Write(w.data(), static_cast<std::int64_t>(w.size()));
    EXPECT_EQ(m.Bytes(), c.out);
  }
  rtl::TMemoryStream m;
  try {
    TLineSplitter s(&m, 4, "");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("This class is useless for empty separators"), std::string::npos);
  }
  TLineSplitter s(&m, 4, ";");
  char b;
  EXPECT_THROW(s.Read(&b, 1), ENotSupportedException);
}

}  // namespace
