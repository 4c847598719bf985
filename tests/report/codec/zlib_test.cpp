/*
 * Tests the report library's gzip and zlib codecs: gzip members written by vuzCompressStream and
 * read by vuzDecompressStream, the TZCompressionStream and TZDecompressionStream classes, the
 * stream CRC helper, the report-level vuzGZipCompress and vuzGZipDecompress, the bound on inflated
 * size, and the slicing of buffers larger than zlib's 32-bit counts. GZip and GUnzip wrap memory
 * streams around the codec calls. MessageOf turns any outcome into a string, so an expected error
 * text can be checked with a plain EXPECT_EQ. Tests that run the external gzip or python3 tools
 * skip when a tool is not found.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/rtl/strings.h"
#include "report/codec/vuzGZip.h"
#include "report/codec/vuzZLib.h"
#include "report/test_util.h"
#include "tests/support/watchdog.h"

using namespace report;
using namespace report_test;
using rtl::TMemoryStream;
using rtl::operator""_cp;

namespace {

// Compresses the whole string into one gzip member and returns its bytes; name is stored in the
// header and comes back through GUnzip.
std::string GZip(const std::string& data, TfrxCompressionLevel level = gzDefault, const std::string& name = {}) {
  TMemoryStream src(data), dst;
  vuzCompressStream(src, dst, level, name);
  return dst.Bytes();
}

// Decodes one member; when name is given it receives the file name stored in the header.
std::string GUnzip(const std::string& member, std::string* name = nullptr) {
  TMemoryStream src(member), dst;
  rtl::AnsiString n;
  vuzDecompressStream(src, dst, n);
  if (name) *name = n;
  return dst.Bytes();
}

// E is caught first, so another std::exception yields "wrong exception: ..." and none yields "no
// exception"; anything not derived from std::exception propagates and fails the test.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("wrong exception: ") + e.what();
  }
  return "no exception";
}

}  // namespace

// Magic 1F 8B, method 8, flags 8 (FNAME), time field 00 00 00 01 (the Adler-32 of no data), XFL
// and OS 0, the name "1" with its NUL, then zero CRC-32 and zero length; with no name given, "1"
// is written.
TEST(GZipMember, EmptySourceHasTheExactBytes) {
  const std::string expected = Bytes({0x1F, 0x8B, 0x08, 0x08, 0x00, 0x00, 0x00, 0x01,
                                      0x00, 0x00, '1',  0x00, 0x03, 0x00,  // deflate data of no input
                                      0,    0,    0,    0,    0,    0,    0,    0});
  EXPECT_EQ(GZip(""), expected);
}

TEST(GZipMember, RoundTripsAtEveryLevel) {
  // Inputs run from empty up to 300000 bytes, so both tiny members and multi-buffer streams are
  // covered at every level.
  const std::string texts[] = {"", "a", "hello hello hello hello", RandomBytes(70000, 1), RandomBytes(300000, 2, 4)};
  for (auto level : {gzNone, gzFastest, gzDefault, gzMax}) {
    for (const auto& text : texts) {
      std::string name;
      const std::string member = GZip(text, level, "picture.bmp");
      EXPECT_EQ(GUnzip(member, &name), text) << "level " << level << " size " << text.size();
      EXPECT_EQ(name, "picture.bmp");
      // Time field = Adler-32 of the data, most significant byte first.
      const uLong adler =
          adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
      // Bytes 4..7 of the member are the gzip time field; for empty text the expected bytes are 00
      // 00 00 01.
      EXPECT_EQ(member.substr(4, 4),
                Bytes({int(adler >> 24 & 255), int(adler >> 16 & 255), int(adler >> 8 & 255), int(adler & 255)}));
    }
  }
}

TEST(GZipMember, StandardToolsAcceptOurMembers) {
  const std::string gzip = support::FindTool("gzip"), python = support::FindTool("python3");
  if (gzip.empty()) GTEST_SKIP() << support::Missing("gzip", "gzip");
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  const support::ScratchFolder scratch("zarnik-report-gzip-");
  const auto& dir = scratch.Folder();
  const std::string data = RandomBytes(100000, 7, 16) + "tail";
  support::WriteFile(dir / "data.gz", GZip(data, gzMax, "data.bin"));
  support::WriteFile(dir / "empty.gz", GZip(""));
  // gzip -t checks both files' integrity; an exit status of 0 means both members are valid.
  EXPECT_EQ(std::system((gzip + " -t " + (dir / "data.gz").string() + " " + (dir / "empty.gz").string()).c_str()), 0);
  // Python's gzip module decompresses the member and writes the raw bytes to py.out, which must
  // equal the original data.
  const std::string py = python + " -c \"import gzip,sys; sys.stdout.buffer.write(gzip.open(sys.argv[1]).read())\" " +
                         (dir / "data.gz").string() + " > " + (dir / "py.out").string();
  ASSERT_EQ(std::system(py.c_str()), 0);
  EXPECT_EQ(support::ReadFile(dir / "py.out"), data);
}

TEST(GZipMember, ReadsStandardMembersWithRealTimeStamps) {
  const std::string gzip = support::FindTool("gzip");
  if (gzip.empty()) GTEST_SKIP() << support::Missing("gzip", "gzip");
  const support::ScratchFolder scratch("zarnik-report-gunzip-");
  const auto& dir = scratch.Folder();
  const std::string data = RandomBytes(50000, 3, 8);
  support::WriteFile(dir / "plain.txt", data);
  // -k keeps plain.txt and -9 compresses hardest; the tool stores a real time stamp rather than an
  // Adler-32, and the reader must still accept the member.
  ASSERT_EQ(std::system((gzip + " -k -9 " + (dir / "plain.txt").string()).c_str()), 0);
  std::string name;
  EXPECT_EQ(GUnzip(support::ReadFile(dir / "plain.txt.gz"), &name), data);
  EXPECT_EQ(name, "plain.txt");
}

TEST(GZipMember, ReadsHeadersWithExtraCommentAndHeaderCrc) {
  // A member built by hand: FEXTRA, FNAME, FCOMMENT and FHCRC all set.
  const std::string data = "The quick brown fox";
  // windowBits -15 gives raw deflate data with no zlib header or trailer, ready to be wrapped in a
  // gzip header built by hand.
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string raw(256, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(raw.data());
  z.avail_out = static_cast<uInt>(raw.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  raw.resize(z.total_out);
  deflateEnd(&z);
  // Flags 4|8|16|2 set FEXTRA, FNAME, FCOMMENT and FHCRC; the time bytes 12 34 56 78 are arbitrary
  // and OS is 3.
  std::string m = Bytes({0x1F, 0x8B, 8, 4 | 8 | 16 | 2, 0x12, 0x34, 0x56, 0x78, 0, 3});
  // The extra field is a little-endian length of 3 followed by "xyz"; the final two zero bytes
  // stand in the header-CRC slot, and the test still expects decoding to succeed.
  m += Bytes({3, 0, 'x', 'y', 'z'}) + std::string("name.txt") + '\0' + std::string("a comment") + '\0' + Bytes({0, 0});
  m += raw;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  // The trailer is the CRC-32 and then the length, both little-endian; the 19-byte input fits in
  // the first length byte.
  m += Bytes(
      {int(crc & 255), int(crc >> 8 & 255), int(crc >> 16 & 255), int(crc >> 24 & 255), int(data.size()), 0, 0, 0});
  std::string name;
  EXPECT_EQ(GUnzip(m, &name), data);
  EXPECT_EQ(name, "name.txt");
}

TEST(GZipMember, DamagedMembersRaiseDecompressionErrors) {
  const std::string good = GZip(RandomBytes(5000, 9, 10), gzDefault, "x");
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string badCrc = good;
  // The last 8 bytes are the CRC-32 followed by the length, so size-6 falls in the CRC and size-2
  // in the length.
  badCrc[badCrc.size() - 6] ^= 1;
  std::string badSize = good;
  badSize[badSize.size() - 2] ^= 1;
  std::string badData = good;
  // The header here is 12 bytes (10 fixed, plus "x" and its NUL), so byte 20 lies in the deflate
  // data; only that some error occurs is checked, because the message can vary.
  badData[20] ^= 0x55;
  // A 7-byte cut ends inside the 10-byte fixed header; an 11-byte cut keeps the name "x" but drops
  // its NUL.
  const Case cases[] = {
      {"CRC-32 differs", badCrc, "data error"},
      {"length differs", badSize, "data error"},
      {"no gzip magic", "PK\3\4 something else", "data error"},
      {"cut in the header", good.substr(0, 7), "buffer error"},
      {"cut in the name", good.substr(0, 11), "buffer error"},
      {"cut in the data", good.substr(0, good.size() / 2), "buffer error"},
      {"cut in the trailer", good.substr(0, good.size() - 3), "buffer error"},
      {"empty", "", "buffer error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { GUnzip(c.bytes); }), c.message) << c.what;
  }
  EXPECT_NE(MessageOf<EZDecompressionError>([&] { GUnzip(badData); }), "no exception");
}

// Runs 300 random inputs of 0..63 bytes, every third one behind a valid magic, method and flag
// byte so that the optional-field paths run; any exception other than EZDecompressionError fails
// the test.
TEST(GZipMember, HostileInputNeverEscapesAsAnythingElse) {
  for (unsigned seed = 0; seed < 300; ++seed) {
    std::string bytes = RandomBytes(seed % 64, seed);
    if (seed % 3 == 0) bytes = Bytes({0x1F, 0x8B, 8, int(seed & 0x1F)}) + bytes;
    try {
      GUnzip(bytes);
    } catch (const EZDecompressionError&) {
    }
  }
}

TEST(ZLibStreams, DeflateAndInflateStreamRoundTrip) {
  const std::string data = RandomBytes(200000, 5, 20);
  TMemoryStream src(data), packed, back;
  packed.WriteString("prefix");
  vuzDeflateStream(src, packed, gzFastest);
  // The zlib data starts after the 6-byte "prefix", so deflating appends at the destination's
  // position; 78 01 is the zlib header of the fastest level.
  EXPECT_EQ(packed.Bytes().substr(6, 2), Bytes({0x78, 0x01}));
  // Only the zlib bytes are given to vuzInflateStream.
  TMemoryStream justZ(packed.Bytes().substr(6));
  vuzInflateStream(justZ, back);
  EXPECT_EQ(back.Bytes(), data);
}

TEST(ZLibStreams, CompressionSeekAndRate) {
  TMemoryStream dest;
  TZCompressionStream z(dest, zcDefault);
  EXPECT_EQ(z.GetCompressionRate(), 0.0f);
  const std::string data(1000, 'a');
  z.WriteBuffer(data.data(), 1000);
  // Seek(0, soCurrent) reports the bytes written so far; any other seek, and any read, raises.
  EXPECT_EQ(z.Seek(0, rtl::soCurrent), 1000);
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Seek(10, rtl::soCurrent); }), "Invalid ZStream operation!");
  char c;
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Read(&c, 1); }), "Invalid ZStream operation!");
  z.Finish();
  // 1000 identical bytes shrink to a few, so the rate exceeds 90 once Finish has flushed the
  // output.
  EXPECT_GT(z.GetCompressionRate(), 90.0f);
  EXPECT_EQ(ZDecompress(dest.Bytes()), data);
}

TEST(ZLibStreams, DecompressionLeavesTheSourceAfterTheData) {
  const std::string data = RandomBytes(150000, 11, 30);
  TMemoryStream source;
  source.WriteString("HEAD");
  source.WriteString(ZCompress(data));
  const std::int64_t end = source.Position();
  source.WriteString("trailing bytes");
  source.SetPosition(4);
  // The decompressor starts at the source's current position, 4, just past "HEAD".
  TZDecompressionStream z(source);
  std::string out(data.size() + 10, '\0');
  std::int64_t got = 0, n;
  while ((n = z.Read(out.data() + got, 7777)) > 0) got += n;
  out.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(out, data);
  // The source is left exactly at the end of the zlib data, with the trailing bytes still unread.
  EXPECT_EQ(source.Position(), end);

  // Seeking: to the end answers the size; to the beginning goes back to
  // where the compressed data started, not to the source's position 0.
  EXPECT_EQ(z.Seek(0, rtl::soEnd), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(z.Seek(0, rtl::soBeginning), 0);
  EXPECT_EQ(source.Position(), 4);
  // A forward seek from the current position skips by decompressing 100 bytes.
  EXPECT_EQ(z.Seek(100, rtl::soCurrent), 100);
  char head[5];
  z.ReadBuffer(head, 5);
  EXPECT_EQ(std::string(head, 5), data.substr(100, 5));
  // Going back is allowed only from the beginning; here it restarts and decodes again up to 200.
  EXPECT_EQ(z.Seek(200, rtl::soBeginning), 200);
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Seek(-1, rtl::soCurrent); }), "Invalid ZStream operation!");
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Write(head, 1); }), "Invalid ZStream operation!");
}

TEST(ZLibStreams, DamagedStreamsRaise) {
  const std::string packed = ZCompress(RandomBytes(40000, 12, 50));
  std::string corrupt = packed;
  // Flipping bytes 2 and 3 damages the start of the deflate data; the message may vary, so only
  // its presence is checked.
  corrupt[2] ^= 0xFF;
  corrupt[3] ^= 0xFF;
  // A header that asks for a preset dictionary (FDICT) with a dictionary id.
  const std::string dict = Bytes({0x78, 0xBB, 0, 0, 0, 1, 3, 0});
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // 12 34 fails the zlib header check, because 0x1234 is not a multiple of 31 and its method is
  // not 8.
  const Case cases[] = {
      {"cut short", packed.substr(0, packed.size() / 2), "buffer error"},
      {"empty", "", "buffer error"},
      {"bad header", "\x12\x34" + packed.substr(2), "data error"},
      {"preset dictionary", dict, "need dictionary"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { ZDecompress(c.bytes); }), c.message) << c.what;
    TMemoryStream s(c.bytes);
    TZDecompressionStream z(s);
    // Seeking to the end decodes the whole stream, so the stream class must raise the same
    // messages as ZDecompress.
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Seek(0, rtl::soEnd); }), c.message) << c.what;
  }
  EXPECT_NE(MessageOf<EZDecompressionError>([&] { ZDecompress(corrupt); }), "no exception");
}

// Runs 500 random inputs; odd seeds get the valid header 78 9C so the random bytes reach the
// deflate decoder.
TEST(ZLibStreams, RandomInputGivesDecompressionErrorsOnly) {
  for (unsigned seed = 0; seed < 500; ++seed) {
    std::string bytes = RandomBytes(1 + seed % 200, seed);
    if (seed % 2) bytes = "\x78\x9C" + bytes;
    TMemoryStream s(bytes);
    TZDecompressionStream z(s);
    try {
      z.Seek(0, rtl::soEnd);
    } catch (const EZDecompressionError&) {
    }
  }
}

TEST(StreamCRC, AbcAndPositionKept) {
  TMemoryStream s(std::string("abc"));
  s.SetPosition(2);
  // The CRC covers the whole stream, not just what lies after position 2, and the position is put
  // back afterwards.
  EXPECT_EQ(vuzStreamCRC32(s), 0x352441C2u);
  EXPECT_EQ(s.Position(), 2);
  TMemoryStream empty;
  EXPECT_EQ(vuzStreamCRC32(empty), 0u);
}

TEST(GZipCompressor, DecompressOnlyGZipSources) {
  TMemoryStream plain(std::string("<?xml version=\"1.0\"?><r/>")), work;
  plain.SetPosition(2);
  work.WriteString("xyz");
  // A source that is not gzip returns false, keeps its position and leaves work at position 0.
  EXPECT_FALSE(vuzGZipDecompress(plain, work));
  EXPECT_EQ(plain.Position(), 2);
  EXPECT_EQ(work.Position(), 0);
  // A single 0x1F byte is too short for the two-byte magic, so the call returns false and the
  // position stays at 0.
  TMemoryStream tiny(std::string("\x1F")), work2;
  EXPECT_FALSE(vuzGZipDecompress(tiny, work2));
  EXPECT_EQ(tiny.Position(), 0);

  TMemoryStream source(std::string("report template")), packed, back;
  vuzGZipCompress(source, packed, true);
  // The name field starts at offset 10; true stores "1.fr3" and false stores "1.fp3".
  EXPECT_EQ(packed.Bytes().substr(10, 6), std::string("1.fr3\0", 6));
  packed.SetPosition(0);
  EXPECT_TRUE(vuzGZipDecompress(packed, back));
  EXPECT_EQ(back.Bytes(), "report template");
  // The decompressed output is rewound to 0, ready to be read.
  EXPECT_EQ(back.Position(), 0);
  TMemoryStream prepared;
  vuzGZipCompress(source, prepared, false);
  EXPECT_EQ(prepared.Bytes().substr(10, 6), std::string("1.fp3\0", 6));
}

namespace {

// The limit's text is what a damaged or hostile prepared report shows; the
// count agrees with its noun.
TEST(InflationLimit, TheLimitIsSaidInRussian) {
  // The noun takes its form from the count: 2 and 1073741824 end in 2 or 4 and take "байта", while
  // 1, 14 and 1000 take "байт".
  const struct {
    std::size_t limit;
    const char* text;
  } cases[] = {
      {1, "Распакованные данные больше предела в 1 байт"},
      {2, "Распакованные данные больше предела в 2 байта"},
      {14, "Распакованные данные больше предела в 14 байт"},
      {1000, "Распакованные данные больше предела в 1000 байт"},
      {kMaxInflatedSize, "Распакованные данные больше предела в 1073741824 байта"},
  };
  // InflateLimitText yields code-page text, converted to UTF-8 for the comparison.
  for (const auto& c : cases) EXPECT_EQ(rtl::AnsiToUtf8(InflateLimitText(c.limit)), c.text);
}

// A megabyte of zeros packs into about a kilobyte: the shape of a hostile
// file that would blow up when inflated without a bound.
TEST(InflationLimit, OutputBeyondTheLimitIsAClearError) {
  // A limit of exactly the size, or one more, fits; one less, 1000 or 0 must raise
  // InflateLimitText(limit) through ZDecompress, vuzDecompressStream and vuzGZipDecompress alike.
  const std::string big(1 << 20, '\0');
  const std::string zlibData = ZCompress(big), member = GZip(big);
  // Under 4096 packed bytes for 1 MiB keeps the ratio above 256 to 1.
  ASSERT_LT(member.size(), 4096u);
  struct Case {
    std::size_t limit;
    bool fits;
  };
  for (const Case c : {Case{big.size(), true}, Case{big.size() + 1, true}, Case{big.size() - 1, false},
                       Case{1000, false}, Case{0, false}}) {
    const std::string expected = c.fits ? "no exception" : InflateLimitText(c.limit);
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { EXPECT_EQ(ZDecompress(zlibData, 0, c.limit), big); }), expected)
        << c.limit;
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] {
                TMemoryStream src(member), dst;
                rtl::AnsiString name;
                vuzDecompressStream(src, dst, name, c.limit);
                EXPECT_EQ(dst.Bytes(), big);
              }),
              expected)
        << c.limit;
    TMemoryStream src(member), work;
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { vuzGZipDecompress(src, work, c.limit); }), expected) << c.limit;
  }
  // Without a limit of the caller's, the default one applies.
  EXPECT_EQ(ZDecompress(zlibData), big);
  // What the user reads of a file refused this way.
  EXPECT_EQ(InflateLimitText(1000), std::string("Распакованные данные больше предела в 1000 байт"_cp));
}

// The largest limit a caller can give means "no limit": the output buffer
// must not be sized by limit + 1, which wraps to zero.
TEST(InflationLimit, TheLargestLimitInflatesLikeNoLimit) {
  // Passing SIZE_MAX must inflate 1000 bytes without error.
  const std::string data(1000, 'z');
  EXPECT_EQ(MessageOf<EZDecompressionError>(
                [&] { EXPECT_EQ(ZDecompress(ZCompress(data), 0, std::numeric_limits<std::size_t>::max()), data); }),
            "no exception");
}

}  // namespace

namespace {

// A buffer beyond zlib's 32-bit counts is packed whole, not cut at 4 GiB:
// 4 GiB and 64 KiB of zeros mapped from the zero page (no memory of their
// own), read back through the inflate stream in pieces. About ten seconds
// on an idle machine.
TEST(ZLibBuffers, InputsBeyondFourGiBArePackedWhole) {
  // The watchdog bounds the run at 600 seconds.
  support::Watchdog watchdog(std::chrono::seconds(600));
  // 2^32 + 65536 bytes is 65536 more than zlib's 32-bit counts can hold in one call.
  const std::size_t size = (std::size_t(1) << 32) + (1 << 16);
  // The read-only anonymous mapping reads as zeros, and MAP_NORESERVE reserves no swap for it.
  void* zeros = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (zeros == MAP_FAILED) GTEST_SKIP() << "no room to map 4 GiB";
  const std::string packed = ZCompress(zeros, size, zcFastest);
  ::munmap(zeros, size);
  TMemoryStream src(packed);
  TZDecompressionStream unpacked(src);
  // The output is read in 8 MiB pieces; each piece with any nonzero byte is counted, and the total
  // must equal the input size.
  std::vector<char> piece(1 << 23);
  const std::vector<char> zero(piece.size(), 0);
  std::size_t total = 0, piecesNotZero = 0;
  for (std::int64_t n; (n = unpacked.Read(piece.data(), static_cast<std::int64_t>(piece.size()))) > 0;) {
    total += static_cast<std::size_t>(n);
    piecesNotZero += std::memcmp(piece.data(), zero.data(), static_cast<std::size_t>(n)) != 0;
  }
  EXPECT_EQ(total, size);
  EXPECT_EQ(piecesNotZero, 0u);
}

// The slices of a buffer: each at most what zlib's counts hold, together the
// whole buffer.
TEST(ZLibBuffers, SlicesCoverTheWholeBuffer) {
  const std::size_t gib = std::size_t(1) << 30;
  // ZSlice caps a length at 1 GiB: 0 gives 0, 5 gives 5, and 36 GiB gives 1 GiB.
  EXPECT_EQ(ZSlice(0), 0u);
  EXPECT_EQ(ZSlice(5), 5u);
  EXPECT_EQ(ZSlice(gib), gib);
  EXPECT_EQ(ZSlice(std::size_t(9) << 32), gib);
  z_stream z{};
  const std::size_t size = (std::size_t(1) << 32) + 3;
  // Refill hands the next slice to z.avail_in only once it is 0, so 2^32 + 3 bytes go out as four
  // 1 GiB slices and then 3; zeroing avail_in stands for zlib taking the slice.
  TZSlices slices(z, nullptr, size);
  std::vector<std::size_t> handed;
  while (!slices.AllHanded()) {
    slices.Refill();
    handed.push_back(z.avail_in);
    slices.Refill();  // nothing more while the slice is not taken
    EXPECT_EQ(z.avail_in, handed.back());
    z.avail_in = 0;  // taken
  }
  EXPECT_EQ(handed, (std::vector<std::size_t>{gib, gib, gib, gib, 3}));
}

}  // namespace
