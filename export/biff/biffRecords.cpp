/*
 * Serializes the small workbook records into a TBiffStream. Each record's Flush packs its fields
 * low byte first through a fixed 64-byte PayloadWriter and hands the bytes to the stream as one
 * record. Fonts and XFs also build a byte string of all their fields and hash it once with a
 * Jenkins hash cached in hash_. Equals then confirms a hash match against those full bytes, so
 * equal fonts or formats can be stored once. A font name is written as a separate string after its
 * FONT record, and fonts can measure text through the platform font engine.
 */
#include "export/biff/biffRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "export/biff/biffRecordIds.h"
#include "export/core/vuzCrypto.h"
#include "export/core/vuzCryptoAssert.h"
#include "platform/gfx/font_engine.h"
#include "platform/rtl/strings.h"

namespace report {

namespace {

// Little-endian payload builder on the stack: one Write per record and no
// allocation keep the stream fast. Every record built here is small.
class PayloadWriter {
 public:
  // Each byte is checked against the 64-byte buffer, and only the low 8 bits of v are kept, so
  // U8(0x1FF) stores 0xFF.
  PayloadWriter& U8(unsigned v) {
    VUZ_ASSERT(size_ < kCapacity, "", "biffRecords");
    bytes_[size_++] = static_cast<char>(v & 0xFF);
    return *this;
  }
  // Low byte first: U16(0x1234) stores 0x34 then 0x12, and bits above 16 are dropped.
  PayloadWriter& U16(unsigned v) { return U8(v).U8(v >> 8); }
  // Low half first, so U32(0x00010002) stores 02 00 01 00.
  PayloadWriter& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  PayloadWriter& F64(double v) {
    VUZ_ASSERT(size_ + 8 <= kCapacity, "", "biffRecords");
    // Copies the double's in-memory bytes as they are, with no byte reordering.
    std::memcpy(bytes_ + size_, &v, 8);
    size_ += 8;
    return *this;
  }
  // The whole payload reaches the stream in a single AddRecord call under the given record id.
  void WriteTo(TBiffStream& stream, int id) const { stream.AddRecord(id, bytes_, size_); }
  std::string Bytes() const { return std::string(bytes_, static_cast<std::size_t>(size_)); }
  std::string_view View() const { return std::string_view(bytes_, static_cast<std::size_t>(size_)); }

 private:
  static constexpr int kCapacity = 64;
  char bytes_[kCapacity];
  int size_ = 0;
};

std::uint32_t JenkinsOf(const std::string& bytes) { return TJenkinsValue::Of(bytes); }

}  // namespace

void BiffSetBit(void* field, int n, bool value) {
  // Bit n lives in byte n / 8 at position n % 8, so n = 9 touches byte 1 with mask 0x02 and leaves
  // every other bit as it was.
  auto* p = static_cast<std::uint8_t*>(field) + n / 8;
  const auto mask = static_cast<std::uint8_t>(1u << (n % 8));
  *p = value ? static_cast<std::uint8_t>(*p | mask) : static_cast<std::uint8_t>(*p & ~mask);
}

void TBiffCell::Flush(TBiffStream& stream) {
  // The BLANK payload is six bytes: row, column and XF index, each 16 bits.
  PayloadWriter()
      .U16(static_cast<unsigned>(Row))
      .U16(static_cast<unsigned>(Col))
      .U16(static_cast<unsigned>(XF))
      .WriteTo(stream, biffid::kBlank);
}

void TBiffTextCell::Flush(TBiffStream& stream) {
  // The shared-string index takes 32 bits after the 16-bit row, column and XF, ten bytes in all.
  PayloadWriter()
      .U16(static_cast<unsigned>(Row))
      .U16(static_cast<unsigned>(Col))
      .U16(static_cast<unsigned>(XF))
      .U32(static_cast<std::uint32_t>(SstIndex))
      .WriteTo(stream, biffid::kLabelSst);
}

void TBiffNumberCell::Flush(TBiffStream& stream) {
  // The value follows row, column and XF as an 8-byte double, fourteen bytes in all.
  PayloadWriter()
      .U16(static_cast<unsigned>(Row))
      .U16(static_cast<unsigned>(Col))
      .U16(static_cast<unsigned>(XF))
      .F64(Value)
      .WriteTo(stream, biffid::kNumber);
}

void TBiffRow::Flush(TBiffStream& stream) {
  std::uint8_t options[4] = {};
  // Only the low three bits of OutlineLevel are kept, so level 9 is written as 1.
  options[0] = static_cast<std::uint8_t>(OutlineLevel & 7);
  BiffSetBit(options, 5, Hidden);
  // Bit 6 is clear whenever Height is 0 or less, which matches the 0x8000 height written below.
  BiffSetBit(options, 6, Height > 0);
  BiffSetBit(options, 8, true);
  // The XF index is masked to 12 bits and lands in bits 16 to 27 of the option word, above the
  // option bytes read back here.
  const std::uint32_t opts = vuzCryptoReadUInt(options, 0, 4) | (static_cast<std::uint32_t>(XF & 0xFFF) << 16);
  PayloadWriter()
      .U16(static_cast<unsigned>(Index))
      .U16(static_cast<unsigned>(FirstCol))
      .U16(static_cast<unsigned>(LastCol + 1))
      .U16(Height <= 0 ? 0x8000u : static_cast<unsigned>(Height & 0x7FFF))
      .U16(0)
      .U16(0)
      .U32(opts)
      .WriteTo(stream, biffid::kRow);
}

// --- fonts -------------------------------------------------------------------------

std::string TBiffFont::HashedBytes() const {
  // Every field Flush writes goes in, with Height at full 32 bits, followed by the whole uncut
  // name. ListIndex is left out, so fonts at different list positions still compare equal.
  PayloadWriter p;
  p.U32(static_cast<std::uint32_t>(Height))
      .U16(Options)
      .U16(Color)
      .U16(Weight)
      .U8(Escapement)
      .U8(Underline)
      .U8(Family)
      .U8(Charset);
  std::string bytes = p.Bytes();
  for (char16_t c : Name) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::uint32_t TBiffFont::GetHashCode() {
  // Zero means not yet computed, so a hash that comes out zero is recomputed on each call. The
  // cache is never cleared, so fields must not change after the first call.
  if (hash_ == 0) hash_ = JenkinsOf(HashedBytes());
  return hash_;
}

bool TBiffFont::Equals(TBiffObject& other) {
  auto* o = dynamic_cast<TBiffFont*>(&other);
  // Differing cached hashes reject most unequal fonts cheaply. Equal hashes are confirmed on the
  // full bytes, so a hash collision never makes two different fonts equal.
  return o && o->GetHashCode() == GetHashCode() && o->HashedBytes() == HashedBytes();
}

void TBiffFont::Flush(TBiffStream& stream) {
  // Heights under 20 twips are written as 0 and those above 8191 as 8191: 10 gives 0, and 10000
  // gives 8191.
  const int height = Height < 20 ? 0 : std::min(Height, 8191);
  PayloadWriter()
      .U16(static_cast<unsigned>(height))
      .U16(Options)
      .U16(Color)
      .U16(Weight)
      .U16(Escapement)
      .U8(Underline)
      .U8(Family)
      .U8(Charset)
      .U8(0)
      .WriteTo(stream, biffid::kFont);
  // A name longer than its 8-bit length field (one from a template, or set
  // by a script) made a record whose length disagreed with its characters,
  // and readers lost their place in the stream.
  TBiffUCS name(Name.substr(0, TBiffUCS::CutLength(Name, kMaxName)), false);
  name.CompressionAllowed = false;
  name.Flush(stream);
}

int TBiffFont::StrWidth(const WideString& text) const {
  if (text.empty()) return 0;
  gfx::TFontRequest request;
  request.family = rtl::WideToUtf8(Name);
  request.height = Height / 10;
  request.weight = Weight;
  request.italic = (Options & 0x0002) != 0;
  request.strikeOut = (Options & 0x0008) != 0;
  request.underline = Underline != 0;
  request.charset = Charset;
  // The family steers the match when the face is missing: a modern font
  // measures fixed pitch, as the columns of its text are laid out.
  static const gfx::TFontFamilyKind kinds[] = {gfx::fkDontCare, gfx::fkRoman,  gfx::fkSwiss,
                                               gfx::fkModern,   gfx::fkScript, gfx::fkDecorative};
  // ffModern (3) selects fkModern, and a family index past the table falls back to fkDontCare.
  request.kind = Family < std::size(kinds) ? kinds[Family] : gfx::fkDontCare;
  const auto font = gfx::TFontInstance::Get(request);
  // When the engine yields no font the width is 0, which ZeroWidth turns into an estimate.
  return font ? font->TextWidth(text) : 0;
}

int TBiffFont::ZeroWidth() const {
  const int measured = StrWidth(u"0");
  if (measured > 0) return measured;
  // About 0.55 em, as in the usual sans-serif faces; height twips / 15 = pixels.
  return std::max(1, static_cast<int>(std::lround(Height / 15.0 * 0.55)));
}

// --- cell formats ------------------------------------------------------------------

std::string TBiffXF::HashedBytes() const {
  PayloadWriter p;
  // As with fonts, fields go in at full width before Payload masks them, and ListIndex is left
  // out.
  p.U32(static_cast<std::uint32_t>(Font)).U32(static_cast<std::uint32_t>(Format)).U8(Protection);
  p.U32(static_cast<std::uint32_t>(Parent)).U8(HAlign).U8(Wrap).U8(VAlign).U8(JustifyLast);
  p.U8(Rotation).U8(Indent).U8(Shrink).U8(TextDir).U8(UsedAttrs);
  for (const Border* b : {&Left, &Top, &Right, &Bottom, &Diagonal}) p.U8(b->Style).U8(b->Color);
  p.U8(DiagonalDown).U8(DiagonalUp).U8(Pattern).U16(PatternColor).U16(BackColor);
  return p.Bytes();
}

std::uint32_t TBiffXF::GetHashCode() {
  if (hash_ == 0) hash_ = JenkinsOf(HashedBytes());
  return hash_;
}

bool TBiffXF::Equals(TBiffObject& other) {
  auto* o = dynamic_cast<TBiffXF*>(&other);
  return o && o->GetHashCode() == GetHashCode() && o->HashedBytes() == HashedBytes();
}

std::string TBiffXF::Payload() const {
  // bits keeps the low width bits of v, so bits(0x1F, 4) is 0x0F and an oversized value is cut
  // instead of spilling into the next field.
  const auto bits = [](unsigned v, int width) { return v & ((1u << width) - 1); };
  std::uint32_t borders = bits(Left.Style, 4) | bits(Right.Style, 4) << 4 | bits(Top.Style, 4) << 8 |
                          bits(Bottom.Style, 4) << 12 | bits(Left.Color, 7) << 16 | bits(Right.Color, 7) << 23 |
                          (DiagonalDown ? 1u << 30 : 0u) | (DiagonalUp ? 1u << 31 : 0u);
  std::uint32_t fills = bits(Top.Color, 7) | bits(Bottom.Color, 7) << 7 | bits(Diagonal.Color, 7) << 14 |
                        bits(Diagonal.Style, 4) << 21 | bits(Pattern, 6) << 26;
  // The six used-attribute flags fill the top six bits of this byte.
  auto used = static_cast<std::uint8_t>(bits(UsedAttrs, 6) << 2);
  // For a style XF (Protection bit 2) the byte is inverted, so UsedAttrs 0 becomes 0xFF.
  if (Protection & 4) used = static_cast<std::uint8_t>(~used);
  PayloadWriter p;
  p.U16(bits(static_cast<unsigned>(Font), 16)).U16(bits(static_cast<unsigned>(Format), 16));
  // Protection takes bits 0 to 2 and the parent XF bits 4 to 15; the default parent 0xFFF fills
  // all twelve.
  p.U16(bits(Protection, 3) | bits(static_cast<unsigned>(Parent), 12) << 4);
  p.U8(bits(HAlign, 3) | (Wrap ? 8u : 0u) | bits(VAlign, 3) << 4 | (JustifyLast ? 0x80u : 0u));
  p.U8(Rotation);
  p.U8(bits(Indent, 4) | (Shrink ? 0x10u : 0u) | bits(TextDir, 2) << 6);
  p.U8(used).U32(borders).U32(fills);
  // This closes the payload at 2+2+2+1+1+1+1+4+4+2 = 20 bytes.
  p.U16(bits(PatternColor, 7) | bits(BackColor, 7) << 7);
  return p.Bytes();
}

void TBiffXF::Flush(TBiffStream& stream) {
  const std::string bytes = Payload();
  stream.Add(biffid::kXf).Write(bytes.data(), static_cast<int>(bytes.size()));
}

// --- the rest ----------------------------------------------------------------------

void TBiffStyle::Flush(TBiffStream& stream) {
  // With no name the XF index is written with bit 15 set, followed by the built-in id and the
  // outline level as single bytes. The default level -1 is written as 0xFF.
  if (Name.empty()) {
    PayloadWriter()
        .U16(static_cast<unsigned>(XF) | 0x8000u)
        .U8(Builtin)
        .U8(static_cast<unsigned>(OutlineLevel))
        .WriteTo(stream, biffid::kStyle);
    return;
  }
  // A user style clears bit 15 of the XF index, and its name follows as a separate string.
  PayloadWriter().U16(static_cast<unsigned>(XF) & 0x7FFFu).WriteTo(stream, biffid::kStyle);
  // A longer name wrapped its 16-bit character count, and readers read
  // another name and lost their place in the stream.
  TBiffUCS(Name.substr(0, TBiffUCS::CutLength(Name, kMaxName)), true).Flush(stream);
}

void TBiffColInfo::Flush(TBiffStream& stream) {
  // Twelve bytes: first and last column, width, XF and two zero words.
  PayloadWriter()
      .U16(static_cast<unsigned>(FirstCol))
      .U16(static_cast<unsigned>(LastCol))
      .U16(static_cast<unsigned>(Width))
      .U16(static_cast<unsigned>(XF))
      .U16(0)
      .U16(0)
      .WriteTo(stream, biffid::kColInfo);
}

void TBiffWindow2::Flush(TBiffStream& stream) {
  PayloadWriter()
      .U16(Options)
      .U16(FirstRow)
      .U16(FirstCol)
      .U16(GridColor)
      .U16(0)
      .U16(PreviewZoom)
      .U16(NormalZoom)
      .U32(0)
      .WriteTo(stream, biffid::kWindow2);
}

void TBiffPageSetup::Flush(TBiffStream& stream) {
  // Bit 1 is set for portrait and bit 3 when not coloured, and bits 7 and 10 are set on every page
  // setup.
  std::uint8_t o[2] = {};
  BiffSetBit(o, 0, AcrossThenDown);
  BiffSetBit(o, 1, Orientation == bpoPortrait);
  BiffSetBit(o, 3, !Colored);
  BiffSetBit(o, 4, Draft);
  BiffSetBit(o, 5, Notes);
  BiffSetBit(o, 7, true);
  BiffSetBit(o, 9, NotesAtEnd);
  BiffSetBit(o, 10, true);
  PayloadWriter()
      .U16(PaperSize)
      .U16(100)
      .U16(0)
      .U16(1)
      .U16(1)
      .U16(vuzCryptoReadUInt(o, 0, 2))
      .U16(HRes)
      .U16(VRes)
      .F64(0.0)
      .F64(0.0)
      .U16(static_cast<unsigned>(Copies))
      .WriteTo(stream, biffid::kSetup);
}

void TBiffWindow::Flush(TBiffStream& stream) {
  // The option word is the constant 0x0038, whatever the fields hold.
  PayloadWriter()
      .U16(Left)
      .U16(Top)
      .U16(Width)
      .U16(Height)
      .U16(0x0038)
      .U16(ActiveSheet)
      .U16(FirstTab)
      .U16(SelectedSheets)
      .U16(TabRatio)
      .WriteTo(stream, biffid::kWindow1);
}

}  // namespace report
