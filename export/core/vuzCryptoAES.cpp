// AES (FIPS 197) on single blocks and its CBC chain across calls.
#include <cstring>

#include "export/core/vuzCrypto.h"
#include "platform/rtl/format.h"
#include "platform/rtl/variant.h"

namespace report {

namespace {

// The forward and inverse substitution tables, built together.
struct AesTables {
  std::array<std::uint8_t, 256> sbox{}, inverse{};
};

const AesTables& Tables() {
  // Built once, on first use. Each byte x gets its multiplicative inverse in GF(2^8) by trying
  // every y until Mul8(x, y) is 1; 0 keeps 0.
  static const AesTables tables = [] {
    AesTables t;
    for (int x = 0; x < 256; ++x) {
      std::uint8_t inv = 0;
      for (int y = 1; y < 256 && x != 0; ++y)
        if (TCryptoAES::Mul8(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1) {
          inv = static_cast<std::uint8_t>(y);
          break;
        }
      std::uint8_t s = inv;
      // Casting each shift to a byte makes it a rotation left by i within 8 bits. The inverse is
      // XORed with its four rotations and then 0x63. Storing x under s fills the inverse table in
      // the same pass.
      for (int i = 1; i <= 4; ++i) s ^= static_cast<std::uint8_t>((inv << i) | (inv >> (8 - i)));
      s ^= 0x63;
      t.sbox[static_cast<std::size_t>(x)] = s;
      t.inverse[s] = static_cast<std::uint8_t>(x);
    }
    return t;
  }();
  return tables;
}

using Block = TCryptoAES::Block;

// Blocks are stored row-major: row r, column c is byte 4*r+c.
inline std::uint8_t& At(Block& b, int row, int col) { return b[static_cast<std::size_t>(4 * row + col)]; }

void Apply(Block& b, const std::array<std::uint8_t, 256>& box) {
  for (auto& x : b) x = box[x];
}

// Row r moves r places left (direction -1) or right (+1).
void Rotate(Block& b, int direction) {
  // Works from a copy because cells are overwritten while still needed. Row 0 never moves.
  Block old = b;
  // Cell (r,c) takes old column c-direction*r, brought into 0..3 even when negative. With
  // direction +1, row 1, column 0 reads (-1 % 4 + 4) % 4 = 3, a shift right by one.
  for (int r = 1; r < 4; ++r)
    for (int c = 0; c < 4; ++c) At(b, r, c) = old[static_cast<std::size_t>(4 * r + ((c - direction * r) % 4 + 4) % 4)];
}

// Multiplies each column by the circulant matrix whose entry (r,k) is row[(k-r+4)%4]. With kMix,
// output row 1 uses factors 1, 2, 3, 1.
void Diffuse(Block& b, const std::uint8_t (&row)[4]) {
  for (int c = 0; c < 4; ++c) {
    // The column is copied first, since its cells are overwritten while later rows still need the
    // old values.
    std::uint8_t col[4];
    for (int r = 0; r < 4; ++r) col[r] = At(b, r, c);
    for (int r = 0; r < 4; ++r) {
      std::uint8_t v = 0;
      for (int k = 0; k < 4; ++k) v ^= TCryptoAES::Mul8(row[(k - r + 4) % 4], col[k]);
      At(b, r, c) = v;
    }
  }
}

// XOR is its own inverse, so the same step adds a round key in both directions.
void Sum(Block& b, const Block& key) {
  for (std::size_t i = 0; i < 16; ++i) b[i] ^= key[i];
}

constexpr std::uint8_t kMix[4] = {2, 3, 1, 1};
constexpr std::uint8_t kInvMix[4] = {0x0E, 0x0B, 0x0D, 0x09};

}  // namespace

// Shift-and-add multiplication, reducing x by 0x11B whenever it passes 8 bits. For example,
// Mul8(0x80, 2): x becomes 0x100 and reduces to 0x1B, which the second bit of b adds, giving 0x1B.
std::uint8_t TCryptoAES::Mul8(std::uint8_t a, std::uint8_t b) {
  unsigned r = 0, x = a;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) r ^= x;
    b >>= 1;
    x <<= 1;
    if (x & 0x100) x ^= 0x11B;
  }
  return static_cast<std::uint8_t>(r);
}

const std::array<std::uint8_t, 256>& TCryptoAES::SBox() { return Tables().sbox; }
const std::array<std::uint8_t, 256>& TCryptoAES::InvSBox() { return Tables().inverse; }

TCryptoAES::Block TCryptoAES::DataToMatrix(const void* data) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  Block b;
  // Byte k goes to row k%4, column k/4, so each group of four data bytes forms a column; byte 5
  // lands at row 1, column 1.
  for (int k = 0; k < 16; ++k) At(b, k % 4, k / 4) = p[k];
  return b;
}

void TCryptoAES::MatrixToData(const Block& block, void* data) {
  auto* p = static_cast<std::uint8_t*>(data);
  for (int k = 0; k < 16; ++k) p[k] = block[static_cast<std::size_t>(4 * (k % 4) + k / 4)];
}

TCryptoAES::TCryptoAES(const void* key, int keyLength) {
  switch (keyLength) {
    case 16: roundCount_ = 10; break;
    case 24: roundCount_ = 12; break;
    case 32: roundCount_ = 14; break;
    // The bit count is taken in 64 bits: a huge length names its own count.
    default:
      throw ECryptoAESInvalidKeyLength(rtl::Format("AES-%d is undefined", {static_cast<std::int64_t>(keyLength) * 8}));
  }
  // Runs after the switch because ExpandKey sizes its arrays from roundCount_.
  ExpandKey(static_cast<const std::uint8_t*>(key), keyLength);
}

void TCryptoAES::ExpandKey(const std::uint8_t* key, int keyLength) {
  const auto& sbox = Tables().sbox;
  // A 16-byte key gives nk 4 and 44 words, enough for 11 round keys. A 32-byte key gives nk 8 and
  // 60 words.
  const int nk = keyLength / 4;
  const int words = 4 * (roundCount_ + 1);
  std::vector<std::array<std::uint8_t, 4>> w(static_cast<std::size_t>(words));
  for (int i = 0; i < nk; ++i)
    for (int b = 0; b < 4; ++b) w[static_cast<std::size_t>(i)][static_cast<std::size_t>(b)] = key[4 * i + b];
  std::uint8_t rcon = 1;
  for (int i = nk; i < words; ++i) {
    std::array<std::uint8_t, 4> temp = w[static_cast<std::size_t>(i - 1)];
    // Every nk-th word is rotated by one byte, substituted and XORed with rcon. rcon doubles in
    // GF(2^8) each time: 1, 2, 4, ..., 0x80, then 0x1B.
    if (i % nk == 0) {
      temp = {sbox[temp[1]], sbox[temp[2]], sbox[temp[3]], sbox[temp[0]]};
      temp[0] ^= rcon;
      rcon = Mul8(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      for (auto& x : temp) x = sbox[x];
    }
    for (std::size_t b = 0; b < 4; ++b)
      w[static_cast<std::size_t>(i)][b] = w[static_cast<std::size_t>(i - nk)][b] ^ temp[b];
  }
  RoundKeys.assign(static_cast<std::size_t>(roundCount_ + 1), Block{});
  // Word i becomes column i%4 of round key i/4, matching the column layout DataToMatrix gives the
  // data.
  for (int i = 0; i < words; ++i)
    for (int r = 0; r < 4; ++r)
      At(RoundKeys[static_cast<std::size_t>(i / 4)], r, i % 4) =
          w[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)];
}

void TCryptoAES::Encrypt(Block& block) {
  const auto& sbox = Tables().sbox;
  Sum(block, RoundKeys[0]);
  // Rounds 1 to roundCount_-1 do all four steps; the last round leaves out Diffuse.
  for (int round = 1; round < roundCount_; ++round) {
    Apply(block, sbox);
    Rotate(block, -1);
    Diffuse(block, kMix);
    Sum(block, RoundKeys[static_cast<std::size_t>(round)]);
  }
  Apply(block, sbox);
  Rotate(block, -1);
  Sum(block, RoundKeys[static_cast<std::size_t>(roundCount_)]);
}

void TCryptoAES::Decrypt(Block& block) {
  const auto& inverse = Tables().inverse;
  Sum(block, RoundKeys[static_cast<std::size_t>(roundCount_)]);
  // Undoes the encryption steps in reverse order, adding the key before the inverse mix, so the
  // round keys are used unchanged.
  for (int round = roundCount_ - 1; round >= 1; --round) {
    Rotate(block, +1);
    Apply(block, inverse);
    Sum(block, RoundKeys[static_cast<std::size_t>(round)]);
    Diffuse(block, kInvMix);
  }
  Rotate(block, +1);
  Apply(block, inverse);
  Sum(block, RoundKeys[0]);
}

void TCryptoAES::Encrypt(void* destination, const void* source) {
  Block b = DataToMatrix(source);
  // Encrypt(b) is virtual, so on a TCryptoAES_CBC these byte-level overloads apply the chain too.
  Encrypt(b);
  MatrixToData(b, destination);
}

void TCryptoAES::Decrypt(void* destination, const void* source) {
  Block b = DataToMatrix(source);
  Decrypt(b);
  MatrixToData(b, destination);
}

// The IV is put into the matrix layout so that it XORs cell for cell with blocks.
TCryptoAES_CBC::TCryptoAES_CBC(const void* key, int keyLength, const void* iv)
    : TCryptoAES(key, keyLength), ChainBlock(DataToMatrix(iv)) {}

void TCryptoAES_CBC::Encrypt(Block& block) {
  // Each plaintext block is XORed with the previous ciphertext, or with the IV for the first
  // block. The resulting ciphertext becomes the next chain value.
  Sum(block, ChainBlock);
  TCryptoAES::Encrypt(block);
  ChainBlock = block;
}

void TCryptoAES_CBC::Decrypt(Block& block) {
  const Block kept = ChainBlock;
  // The incoming ciphertext is saved before in-place decryption overwrites it. The previous chain
  // value is XORed in afterwards.
  ChainBlock = block;
  TCryptoAES::Decrypt(block);
  Sum(block, kept);
}

}  // namespace report
