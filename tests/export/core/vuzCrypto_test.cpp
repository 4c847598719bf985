// The hash and cipher toolkit against published vectors and independent tools.
#include "export/core/vuzCrypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/external_tools.h"
#include "tests/support/scratch_folder.h"

namespace {

using report::TCryptoHash;
using report::TJenkinsValue;
using report::vuzCryptoReadUInt;

// Two lowercase hex digits per byte, high nibble first: byte 0xAB gives "ab", so n bytes give 2n
// characters, the form every expected digest below is written in.
std::string Hex(const void* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Inverse of Hex: each pair is parsed base 16 into one char. The bound i + 1 < size drops a
// trailing odd digit, and a non-hex pair makes std::stoi throw.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Creates a throwaway object only to learn the digest length, then hashes through the static Hash
// with a buffer of exactly that length, since a mismatched length throws. An unknown name would
// give nullptr here, so only known names are passed.
std::string Digest(const char* name, const std::string& data) {
  auto h = TCryptoHash::Create(name);
  std::vector<unsigned char> d(static_cast<std::size_t>(h->DigestSize()));
  TCryptoHash::Hash(name, d.data(), h->DigestSize(), data);
  return Hex(d.data(), d.size());
}

// One expectation: the algorithm name as Create spells it, the raw input bytes, and the digest in
// Hex's lowercase form.
struct HashCase {
  const char* name;
  std::string input;
  const char* digest;
};

TEST(CryptoHash, PublishedVectors) {
  // Built once so the long SHA1 vector feeds 1,000,000 bytes through a single Digest call,
  // crossing many 64-byte blocks in one Push.
  const std::string million(1000000, 'a');
  const HashCase cases[] = {
      // RFC 1321 test suite
      {"MD5", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"MD5", "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"MD5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"MD5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"MD5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"MD5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"MD5", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // FIPS 180
      {"SHA1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"SHA1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"SHA1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"SHA1", million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      // Whirlpool, final version
      {"Whirlpool", "",
       "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a73e83be698b288febcf88e3e03c4f0757ea8964e59b63d93"
       "708b"
       "138cc42a66eb3"},
      {"Whirlpool", "abc",
       "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b58"
       "2d22"
       "5292076d4eef5"},
      {"Whirlpool", "The quick brown fox jumps over the lazy dog",
       "b97de512e91e3828b40d2b0fdce9ceb3c4a71f9bea8d88e75c4fa854df36725fd2b52eb6544edcacd6f8beddfea403cb55ae31f03ad62a5"
       "ef54"
       "e42ee82c3fb35"},
      // The one-at-a-time hash over its padded chunks
      {"Jenkins", "abc", "5aa77e5a"},
      {"Jenkins", "", "48c7df83"},
  };
  // The message gives the input length rather than the input, so the million-byte case prints a
  // number instead of its bytes.
  for (const auto& c : cases) EXPECT_EQ(Digest(c.name, c.input), c.digest) << c.name << " of " << c.input.size();
}

TEST(CryptoHash, ChunkingDoesNotChangeTheDigest) {
  std::string data;
  // 300 bytes whose values step by 7, truncated to char, so the data is not one repeated byte.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7 + 3);
  for (const char* name : {"MD5", "SHA1", "Whirlpool", "Jenkins"}) {
    // 64 ends exactly on a block boundary for MD5, SHA1 and Whirlpool, while 100 and 300 leave a
    // partial block that must be carried into GetDigest.
    for (std::size_t length : {std::size_t{100}, std::size_t{64}, std::size_t{300}}) {
      auto whole = TCryptoHash::Create(name);
      auto bytes = TCryptoHash::Create(name);
      auto pieces = TCryptoHash::Create(name);
      whole->Push(data.data(), static_cast<std::int64_t>(length));
      for (std::size_t i = 0; i < length; ++i) bytes->Push(static_cast<std::uint8_t>(data[i]));
      // Slices of 13 bytes with a shorter last one (300 = 23 x 13 + 1, 100 = 7 x 13 + 9, 64 = 4 x
      // 13 + 12), so block boundaries fall inside slices and buffered partial blocks must be
      // joined across calls.
      for (std::size_t i = 0; i < length; i += 13)
        pieces->Push(data.data() + i, static_cast<std::int64_t>(std::min<std::size_t>(13, length - i)));
      // All three objects are the same algorithm, so one size serves every buffer.
      const int n = whole->DigestSize();
      std::vector<unsigned char> a(static_cast<std::size_t>(n)), b(a), c(a);
      whole->GetDigest(a.data(), n);
      bytes->GetDigest(b.data(), n);
      pieces->GetDigest(c.data(), n);
      EXPECT_EQ(a, b) << name << " " << length;
      EXPECT_EQ(a, c) << name << " " << length;
    }
  }
}

// Every length up to three chunks, so that each way the padding falls (none,
// some, a whole extra chunk) is compared with the hash object's digest.
TEST(CryptoHash, JenkinsValueMatchesTheHashObject) {
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i * 37 + 11);
  // Runs 0 to 200 inclusive, so the empty piece is compared as well.
  for (std::size_t length = 0; length <= data.size(); ++length) {
    const std::string piece = data.substr(0, length);
    std::uint8_t digest[4];
    TCryptoHash::Hash("Jenkins", digest, 4, piece);
    // vuzCryptoReadUInt reads little-endian (see ReadWriteWidths), so this fixes that the 4-byte
    // digest is TJenkinsValue's integer stored low byte first.
    EXPECT_EQ(TJenkinsValue::Of(piece), vuzCryptoReadUInt(digest, 0, 4)) << length;
  }
}

TEST(CryptoHash, StreamAndResetGiveTheSameDigest) {
  rtl::TMemoryStream stream(std::string("message digest"));
  // Position 5 is past "messa", yet the expected digest is that of all of "message digest", so
  // Push(stream) must hash the stream from its start, not from its current position.
  stream.SetPosition(5);
  auto md5 = TCryptoHash::Create("MD5");
  md5->Push(stream);
  unsigned char d[16];
  md5->GetDigest(d, 16);
  EXPECT_EQ(Hex(d, 16), "f96b697d7cb7938d525a2f31aaf161d0");
  // After GetDigest has finalised, Reset must restore the initial state: the next digest is that
  // of "abc" alone.
  md5->Reset();
  md5->Push("abc", 3);
  md5->GetDigest(d, 16);
  EXPECT_EQ(Hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CryptoHash, UnknownNamesAndWrongSizesFail) {
  // Names are case-sensitive: "md5" is unknown although "MD5" is known. Create signals this with
  // nullptr, while the static Hash throws with the name in the message.
  EXPECT_EQ(TCryptoHash::Create("md5"), nullptr);
  unsigned char d[64];
  try {
    TCryptoHash::Hash("md5", d, 16, "abc");
    FAIL();
  } catch (const report::ECryptoHashUnknown& e) {
    EXPECT_STREQ(e.what(), "Hash function md5 is unknown");
  }
  // The requested length must equal the digest length: 20 is neither MD5's 16 nor Whirlpool's 64,
  // so both calls throw. The 64-byte buffer d is large enough, so the throw comes from the check
  // and not from the buffer.
  EXPECT_THROW(TCryptoHash::Hash("MD5", d, 20, "abc"), report::EAssertionFailed);
  EXPECT_THROW(TCryptoHash::Hash("Whirlpool", d, 20, "abc"), report::EAssertionFailed);
}

// Bit counts past 32 bits: the length field must carry the full count.
TEST(CryptoHash, LengthFieldHoldsCountsBeyondThirtyTwoBits) {
  // Copies each 64-byte block handed to Process before passing it on, so after GetDigest the
  // member last holds the final padded block.
  class Probe : public report::TCryptoMD5 {
   public:
    std::vector<std::uint8_t> last;
    void Process(const std::uint8_t* block) override {
      last.assign(block, block + 64);
      report::TCryptoMD5::Process(block);
    }
  };
  // 2^29 bytes hashed chunk by chunk would take long; the count is what matters.
  Probe probe;
  std::vector<std::uint8_t> chunk(1 << 20, 0);
  // 512 pushes of 1 MiB of zeros make 2^29 bytes, that is 2^32 bits, the smallest bit count that
  // no longer fits in 32 bits.
  for (int i = 0; i < 512; ++i) probe.Push(chunk.data(), static_cast<std::int64_t>(chunk.size()));
  // The byte count is 64-bit; a 32-bit counter of bits would have wrapped to 0 here.
  EXPECT_EQ(probe.ByteCount(), std::uint64_t{1} << 29);
  unsigned char d[16];
  // Because the data is a whole number of blocks, padding fills a block of its own, and its last 8
  // bytes (offsets 56 to 63) carry the bit count checked next.
  probe.GetDigest(d, 16);
  // 2^32 bits = 00 00 00 00 01 00 00 00 little-endian.
  EXPECT_EQ(Hex(probe.last.data() + 56, 8), "0000000001000000");
}

TEST(CryptoRC4, PublishedVectorsAndKeyStreamAdvance) {
  struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
               {"Wiki", "pedia", "1021bf0420"},
               {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
  for (const auto& c : cases) {
    report::TCryptoRC4 rc4;
    // The key length is strlen-like, so the terminating zero is not part of the key.
    rc4.Init(c.key, static_cast<int>(std::string(c.key).size()));
    std::string data = c.plain;
    rc4.Encrypt(data.data(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(Hex(data.data(), data.size()), c.cipher);
    // RC4 XORs with a key stream, so a fresh object with the same key applies the same stream
    // again and restores the plaintext.
    report::TCryptoRC4 back;
    back.Init(c.key, static_cast<int>(std::string(c.key).size()));
    back.Encrypt(data.data(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(data, c.plain);
  }
  // A nil buffer advances exactly like encrypting other data.
  report::TCryptoRC4 skip, full;
  skip.Init("k", 1);
  full.Init("k", 1);
  std::string other(1024, 'x'), a(40, 'q'), b(40, 'q');
  // 1024 equals the length of other below, so both generators stand at the same key-stream offset
  // before the equal 40-byte 'q' buffers are encrypted.
  skip.Encrypt(nullptr, 1024);
  skip.Encrypt(a.data(), 40);
  full.Encrypt(other.data(), 1024);
  full.Encrypt(b.data(), 40);
  EXPECT_EQ(a, b);
}

TEST(CryptoCMWC, SeededSequencesRepeatAndFollowTheRecurrence) {
  // Same multiplier, lag and seed must give the same 3000 words; c differs only in its seed
  // string.
  report::TCryptoCMWC a(0xD8C0B556u, 1359, "seed"), b(0xD8C0B556u, 1359, "seed"), c(0xD8C0B556u, 1359, "other");
  std::vector<std::uint32_t> sa, sb, sc;
  for (int i = 0; i < 3000; ++i) {
    sa.push_back(a.Next());
    sb.push_back(b.Next());
    sc.push_back(c.Next());
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);

  unsigned char digest[16];
  TCryptoHash::Hash("MD5", digest, 16, "seed");
  report::TCryptoCMWC four(0xD8C0B556u, 4, "seed");
  ASSERT_EQ(four.LagWords().size(), 4u);
  // With lag 4 the lag words are exactly the MD5 digest of the seed, read as four little-endian
  // 32-bit words at byte offsets 0, 4, 8 and 12.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(four.LagWords()[k], report::vuzCryptoReadUInt(digest, 4 * k, 4));
  report::TCryptoCMWC wide(0xD8C0B556u, 1359, "seed");
  // With lag 1359 the 16-byte digest repeats through the lag words, so word k equals word k mod 4,
  // for example word 1358 equals word 2.
  for (std::size_t k = 0; k < 1359; ++k) EXPECT_EQ(wide.LagWords()[k], wide.LagWords()[k % 4]);
  // x' = a * x + c, the carry being the high word.
  const std::uint64_t t0 = std::uint64_t{0xD8C0B556u} * four.LagWords()[0];
  const std::uint64_t t1 = std::uint64_t{0xD8C0B556u} * four.LagWords()[1] + (t0 >> 32);
  EXPECT_EQ(four.Next(), static_cast<std::uint32_t>(t0));
  EXPECT_EQ(four.Next(), static_cast<std::uint32_t>(t1));

  // Unseeded generators draw from the system's random source.
  report::TCryptoCMWC r1(0xD8C0B556u, 1359), r2(0xD8C0B556u, 1359);
  // Two unseeded generators are expected to start from different words; equal draws from the
  // system source would make this fail by chance.
  EXPECT_NE(r1.LagWords()[0], r2.LagWords()[0]);
}

// Digests, key streams and generated words over seeded random inputs, fed
// in random pieces, against an independent model (crypto_model.py): every
// length up to several chunks, keys of 1 to 256 bytes, key streams
// advanced by a nil buffer first, lags from 1 to 1359.
TEST(CryptoModel, RandomInputsMatchAnIndependentModel) {
  const std::string python = support::FindTool("python3");
  // The model is a Python script, so the test is skipped rather than failed when python3 is
  // absent.
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  // A fixed seed makes every run write the same 600 rounds of lines.
  std::mt19937 rng(613);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto bytes = [&](int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += static_cast<char>(pick(0, 255));
    return b;
  };
  std::string lines;
  for (int i = 0; i < 600; ++i) {
    // The first 200 rounds use lengths 0 to 199 so every short length is covered once; later
    // rounds use up to 5000 bytes for inputs spanning many blocks.
    const std::string data = bytes(i < 200 ? i : pick(0, 5000));
    for (const char* name : {"MD5", "Jenkins"}) {
      auto hash = TCryptoHash::Create(name);
      for (std::size_t at = 0; at < data.size();) {
        // Pieces of 0 to 150 bytes, so empty Pushes occur; at only advances on non-empty pieces,
        // but the loop still ends once a later draw is positive.
        const std::size_t n = std::min<std::size_t>(data.size() - at, static_cast<std::size_t>(pick(0, 150)));
        // A one-byte piece goes through the single-byte overload about half the time, so both Push
        // forms are mixed within one message.
        if (n == 1 && pick(0, 1))
          hash->Push(static_cast<std::uint8_t>(data[at]));
        else
          hash->Push(data.data() + at, static_cast<std::int64_t>(n));
        at += n;
      }
      std::vector<unsigned char> d(static_cast<std::size_t>(hash->DigestSize()));
      hash->GetDigest(d.data(), hash->DigestSize());
      // One line per digest: the algorithm, the data in hex or "-" when empty (so the field is
      // never blank), then the digest.
      lines += std::string(name[0] == 'M' ? "md5 " : "jenkins ") +
               (data.empty() ? "-" : Hex(data.data(), data.size())) + " " + Hex(d.data(), d.size()) + "\n";
    }
    const std::string key = bytes(pick(1, 256)), plain = bytes(pick(1, 700));
    // pick(0, 3) is non-zero three times in four, so about one case in four first discards 1 to
    // 2000 key-stream bytes through the nil buffer.
    const int skip = pick(0, 3) ? 0 : pick(1, 2000);
    report::TCryptoRC4 rc4;
    rc4.Init(key.data(), static_cast<int>(key.size()));
    if (skip) rc4.Encrypt(nullptr, skip);
    std::string cipher = plain;
    for (std::size_t at = 0; at < cipher.size();) {
      const std::size_t n = std::min<std::size_t>(cipher.size() - at, static_cast<std::size_t>(pick(1, 300)));
      rc4.Encrypt(cipher.data() + at, static_cast<std::int64_t>(n));
      at += n;
    }
    // The skip count is written so the model can discard the same number of key-stream bytes
    // before encrypting.
    lines += "rc4 " + Hex(key.data(), key.size()) + " " + std::to_string(skip) + " " + Hex(plain.data(), plain.size()) +
             " " + Hex(cipher.data(), cipher.size()) + "\n";
    if (i % 20 == 0) {
      const std::string seed = bytes(pick(1, 12));
      // Every 20th round adds a generator case, 30 in all; round 0 always uses lag 1359, the
      // others 1 to 1400.
      const int lag = i == 0 ? 1359 : pick(1, 1400), count = pick(1, 4000);
      report::TCryptoCMWC g(0xD8C0B556u, lag, seed);
      std::uint32_t last = 0;
      for (int k = 0; k < count; ++k) last = g.Next();
      char word[16];
      // Only the last of count words is recorded, zero-padded to eight hex digits.
      std::snprintf(word, sizeof word, "%08x", last);
      lines += "cmwc " + Hex(seed.data(), seed.size()) + " " + std::to_string(lag) + " " + std::to_string(count) + " " +
               word + "\n";
    }
  }
  support::ScratchFolder dir;
  const std::string file = dir.Path() + "/crypto.txt";
  std::ofstream(file, std::ios::binary) << lines;
  // ENGINE_TEST_DATA is joined to the neighbouring literals, so it must expand to a string
  // literal. Stderr is merged and the exit status echoed, so a crash in the script shows in
  // output.
  const std::string output = support::CommandOutput(python + " " ENGINE_TEST_DATA "/../core/crypto_model.py " + file +
                                                    " 2>&1; echo status=$?");
  // Both the model's " 0 differ" summary and a zero exit status are required, so a script that
  // stops early cannot pass.
  EXPECT_NE(output.find(" 0 differ"), std::string::npos) << output;
  EXPECT_NE(output.find("status=0"), std::string::npos) << output;
}

TEST(CryptoHelpers, ReadWriteWidths) {
  unsigned char buf[8] = {};
  report::vuzCryptoWriteUInt(buf, 1, 0x00ABCDEFu, 3);
  // Width 3 at offset 1 writes 0xEF, 0xCD, 0xAB low byte first and leaves bytes 0 and 4 untouched
  // at zero.
  EXPECT_EQ(Hex(buf, 5), "00efcdab00");
  EXPECT_EQ(report::vuzCryptoReadUInt(buf, 1, 3), 0xABCDEFu);
  // Widths above 4 are refused with an assertion, as the result is a 32-bit value.
  EXPECT_THROW(report::vuzCryptoReadUInt(buf, 0, 5), report::EAssertionFailed);
  // Rotating 0x80000001 left by 1 moves the top bit to bit 0: 0x00000003.
  EXPECT_EQ(report::vuzCryptoRotl(0x80000001u, 1), 3u);
  EXPECT_EQ(report::vuzCryptoSwap32(0x11223344u), 0x44332211u);
}

TEST(CryptoTables, SBoxesBeginAsPublished) {
  const auto& w = report::TCryptoWhirlpool::SBox();
  EXPECT_EQ(Hex(w.data(), 4), "1823c6e8");
  const auto& s = report::TCryptoAES::SBox();
  EXPECT_EQ(Hex(s.data(), 4), "637c777b");
  // Every byte passed through the AES S-box and then InvSBox must return to itself, so the two
  // tables are exact inverses.
  for (int x = 0; x < 256; ++x) EXPECT_EQ(report::TCryptoAES::InvSBox()[s[x]], x);
  // The first call uses the cached factor 9, and the second passes the factors swapped to the
  // uncached product, so both paths and both orders must agree.
  EXPECT_EQ(report::TCryptoWhirlpool::Mul8(9, 0x80), report::TCryptoWhirlpool::Mul8NoCache(0x80, 9));
}

// Mul8 is a product in GF(2^8) whatever its first factor: a factor beyond the
// cached 1..9 once read past the table (Mul8(10, 3) gave 00 for 1e).
TEST(CryptoTables, Mul8IsTheFieldProductForEveryFactor) {
  // 10 x 3 = 0b1010 XOR 0b10100 = 0x1E, below 256, so no reduction applies.
  EXPECT_EQ(report::TCryptoWhirlpool::Mul8(10, 3), 0x1e);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // Schoolbook multiplication modulo x^8 + x^4 + x^3 + x^2 + 1.
      unsigned r = 0;
      // Carry-less multiply: each set bit of b XORs a shifted copy of a, giving up to 15 bits.
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit)) r ^= static_cast<unsigned>(a) << bit;
      // Reduce from the top bit down: 0x11D shifted under each set bit at 8 or above clears it,
      // leaving a value below 256.
      for (int bit = 15; bit >= 8; --bit)
        if (r & (1u << bit)) r ^= 0x11Du << (bit - 8);
      ASSERT_EQ(report::TCryptoWhirlpool::Mul8(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)), r)
          << a << " * " << b;
    }
}

TEST(CryptoAES, Fips197Vectors) {
  const std::string plain = Unhex("00112233445566778899aabbccddeeff");
  struct {
    int keyLength;
    const char* cipher;
  } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {32, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const auto& c : cases) {
    std::string key;
    // Key bytes 00, 01, 02 and so on, the key pattern the expected ciphertexts were computed with.
    for (int i = 0; i < c.keyLength; ++i) key += static_cast<char>(i);
    report::TCryptoAES aes(key.data(), c.keyLength);
    unsigned char out[16], back[16];
    // The output buffer comes first and the input second.
    aes.Encrypt(out, plain.data());
    EXPECT_EQ(Hex(out, 16), c.cipher) << c.keyLength;
    aes.Decrypt(back, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 16), plain);
    // In place.
    std::string buf = plain;
    // The same pointer for input and output must still give the ciphertext.
    aes.Encrypt(buf.data(), buf.data());
    EXPECT_EQ(Hex(buf.data(), 16), c.cipher);
  }
  try {
    // A 20-byte key is 160 bits, which is not one of the 128, 192 and 256 AES defines, and the
    // message names that bit count.
    report::TCryptoAES bad("01234567890123456789", 20);
    FAIL();
  } catch (const report::ECryptoAESInvalidKeyLength& e) {
    EXPECT_STREQ(e.what(), "AES-160 is undefined");
  }
}

// Key lengths whose bit count passes 2^31: the count x 8 overflowed int, so a
// 268,435,456-byte key was called "AES--2147483648" and 2^31 - 1 bytes "AES--8".
TEST(CryptoAES, HugeKeyLengthsNameTheirBitCount) {
  const char key[32] = {};
  struct {
    int keyLength;
    const char* message;
  } cases[] = {{0x10000000, "AES-2147483648 is undefined"}, {0x7FFFFFFF, "AES-17179869176 is undefined"}};
  for (const auto& c : cases) {
    try {
      report::TCryptoAES bad(key, c.keyLength);
      ADD_FAILURE() << c.keyLength;
    } catch (const report::ECryptoAESInvalidKeyLength& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

std::string Capture(const std::string& command) { return support::CommandOutput(command); }

TEST(CryptoAES, CbcMatchesOpenssl) {
  // The reference ciphertext comes from the openssl command line tool, so the test is skipped
  // where it is missing.
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl (Debian openssl) missing";
  ScratchFolder folder;
  const std::string key = Unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
  std::string plain;
  // 64 bytes are exactly four AES blocks, which -nopad requires, so neither side adds a padding
  // block.
  for (int i = 0; i < 64; ++i) plain += static_cast<char>(i * 37 + 1);
  std::ofstream(folder.File("plain.bin"), std::ios::binary) << plain;
  const std::string theirs = Capture("openssl enc -aes-256-cbc -nopad -K " + Hex(key.data(), 32) + " -iv " +
                                     Hex(iv.data(), 16) + " -in " + folder.File("plain.bin"));
  // Exactly 64 bytes means openssl added no padding block and its output is comparable byte for
  // byte.
  ASSERT_EQ(theirs.size(), 64u);

  report::TCryptoAES_CBC enc(key.data(), 32, iv.data());
  std::string ours = plain;
  // The object carries the previous ciphertext block between calls, so the blocks are encrypted in
  // place strictly in order.
  for (int b = 0; b < 4; ++b) enc.Encrypt(ours.data() + 16 * b, ours.data() + 16 * b);
  EXPECT_EQ(Hex(ours.data(), 64), Hex(theirs.data(), 64));

  // A fresh object with the same IV, since the encryptor's chain value has already moved past the
  // last block.
  report::TCryptoAES_CBC dec(key.data(), 32, iv.data());
  std::string back = ours;
  for (int b = 0; b < 4; ++b) dec.Decrypt(back.data() + 16 * b, back.data() + 16 * b);
  EXPECT_EQ(back, plain);

  // Out of order the chain does not restore the first block.
  report::TCryptoAES_CBC wrong(key.data(), 32, iv.data());
  std::string second = ours.substr(16, 16), first = ours.substr(0, 16);
  wrong.Decrypt(second.data(), second.data());
  // The second block was decrypted first against the IV, so the chain value the first block meets
  // is the second ciphertext block, and it comes out wrong.
  wrong.Decrypt(first.data(), first.data());
  EXPECT_NE(first, plain.substr(0, 16));
}

}  // namespace
