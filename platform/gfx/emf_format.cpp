/*
 * Reads and writes EMF metafiles as a header plus a list of raw records. Document::Parse checks
 * the signature and the sizes, and keeps each record between the header and EMR_EOF as its own
 * byte string. Serialize builds a new header around those records, with their count, a handle
 * count and the total size, and appends a fresh EOF record. Each Make function builds one record
 * through RecordBuilder, and each Decode function reads one kind back at fixed offsets. Those
 * offsets count the record's leading 8-byte type and size, so body fields start at offset 8.
 */
#include "platform/gfx/emf_format.h"

#include <algorithm>
#include <limits>

#include "platform/rtl/strings.h"

namespace gfx::emf {

using namespace rtl::literals;

namespace {

// The 88-byte base header, then 12 bytes of pixel-format fields and 8 bytes of size in
// micrometres: 88 + 12 + 8 = 108.
constexpr std::size_t kHeaderSize = 108;  // with both header extensions
constexpr std::size_t kBaseHeaderSize = 88;

RectL ReadRect(const bytes::Reader& r, std::size_t off) {
  return {r.I32(off), r.I32(off + 4), r.I32(off + 8), r.I32(off + 12)};
}

void WriteRect(bytes::Writer& w, const RectL& rc) {
  w.I32(rc.left);
  w.I32(rc.top);
  w.I32(rc.right);
  w.I32(rc.bottom);
}

// `count` is in UTF-16 units. The whole 2*count-byte span is passed to Need before any unit is
// read.
std::u16string ReadUtf16(const bytes::Reader& r, std::size_t off, std::size_t count) {
  r.Need(off, count * 2);
  std::u16string s(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<char16_t>(r.U16(off + 2 * i));
  return s;
}

// Gives the 32-bit-point counterpart of a 16-bit poly type, so that MakePoly can switch forms when
// a point does not fit. Any other type comes back unchanged.
std::uint32_t Type32For16(std::uint32_t type16) {
  switch (type16) {
    case EMR_POLYBEZIER16: return EMR_POLYBEZIER;
    case EMR_POLYGON16: return EMR_POLYGON;
    case EMR_POLYLINE16: return EMR_POLYLINE;
    case EMR_POLYBEZIERTO16: return EMR_POLYBEZIERTO;
    case EMR_POLYLINETO16: return EMR_POLYLINETO;
    default: return type16;
  }
}

// Treats every type from EMR_POLYBEZIER16 to EMR_POLYPOLYGON16 as one that stores its points as
// int16 pairs.
bool Is16BitPoly(std::uint32_t type) { return type >= EMR_POLYBEZIER16 && type <= EMR_POLYPOLYGON16; }

bool FitsIn16(std::int32_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

bool LooksLikeEmf(std::string_view data) {
  bytes::Reader r(data);
  // Enough bytes must exist to read the signature field before either value is compared.
  return r.Has(0, kSignatureOffset + 4) && r.U32(0) == EMR_HEADER && r.U32(kSignatureOffset) == kSignature;
}

Document Document::Parse(std::string_view data) {
  bytes::Reader r(data);
  // The base-header length is checked first, because the fields read below lie at offsets up to
  // 87.
  if (data.size() < kBaseHeaderSize || !LooksLikeEmf(data)) throw EMetafileFormat("Это не метафайл EMF"_cp);
  std::uint32_t headerSize = r.U32(4);
  // The records start right after the header, so its size must lie between the base size and the
  // data length and must be a multiple of 4.
  if (headerSize < kBaseHeaderSize || headerSize > data.size() || headerSize % 4 != 0)
    throw EMetafileFormat("Заголовок метафайла EMF повреждён"_cp);

  Document doc;
  Header& h = doc.header;
  h.bounds = ReadRect(r, 8);
  h.frame = ReadRect(r, 24);
  std::uint32_t nDescription = r.U32(60);
  std::uint32_t offDescription = r.U32(64);
  h.device = {r.I32(72), r.I32(76)};
  h.millimeters = {r.I32(80), r.I32(84)};
  // A device or millimetre size that is not positive in either axis is replaced as a whole with a
  // 96-ppi device and a 508 by 381 mm size.
  if (h.device.cx <= 0 || h.device.cy <= 0 || h.millimeters.cx <= 0 || h.millimeters.cy <= 0) {
    h.device = Header::DeviceForPpi(96);
    h.millimeters = {508, 381};
  }
  // A description that does not lie inside the header record is ignored.
  if (nDescription > 0 && offDescription >= kBaseHeaderSize && offDescription < headerSize &&
      nDescription <= (headerSize - offDescription) / 2) {
    h.description = ReadUtf16(r, offDescription, nDescription);
  }

  std::size_t off = headerSize;
  bool sawEof = false;
  // Each record must be at least 8 bytes long and lie within the data, so `off` always advances
  // and never passes the end.
  while (off < data.size()) {
    if (!r.Has(off, 8)) throw EMetafileFormat("Метафайл EMF обрезан"_cp);
    std::uint32_t type = r.U32(off);
    std::uint32_t size = r.U32(off + 4);
    // `off` is below data.size() inside the loop, so this subtraction cannot wrap.
    if (size < 8 || size > data.size() - off) throw EMetafileFormat("Размер записи метафайла EMF повреждён"_cp);
    if (type == EMR_EOF) {
      sawEof = true;
      break;
    }
    // A second header record is dropped. EOF itself is never stored, because Serialize writes a
    // new one, and any bytes after EOF are ignored.
    if (type != EMR_HEADER) doc.records.push_back(Record{std::string(data.substr(off, size))});
    off += size;
  }
  // Data that ends without an EOF record is treated as truncated, even when every record size was
  // sound.
  if (!sawEof) throw EMetafileFormat("Метафайл EMF обрезан"_cp);
  return doc;
}

// Gives the highest object index among the object-creating records, plus one, with slot 0 always
// counted. For example, pens at indexes 1 and 3 give 4. Each index is capped at 0xFFFE first, so
// the count fits the header's 16-bit field.
std::uint32_t Document::HandleCount() const {
  std::uint32_t count = 1;  // index 0 is the metafile itself
  for (const Record& rec : records) {
    std::uint32_t t = rec.Type();
    if (t == EMR_CREATEPEN || t == EMR_EXTCREATEPEN || t == EMR_CREATEBRUSHINDIRECT ||
        t == EMR_EXTCREATEFONTINDIRECTW) {
      bytes::Reader r = rec.Body();
      if (r.Has(8, 4)) count = std::max(count, std::min<std::uint32_t>(r.U32(8), 0xFFFE) + 1);
    }
  }
  return count;
}

std::string Document::Serialize() const {
  bytes::Writer w;
  std::u16string desc = header.description;
  // The stored description includes its terminating NUL, so one is added when it is missing.
  if (!desc.empty() && desc.back() != u'\0') desc.push_back(u'\0');
  // For example, "Doc" becomes 4 units (8 bytes, already a multiple of 4), so the header is 108 +
  // 8 = 116 bytes.
  std::size_t headerBytes = kHeaderSize + (desc.size() * 2 + 3) / 4 * 4;

  w.U32(EMR_HEADER);
  w.U32(static_cast<std::uint32_t>(headerBytes));
  WriteRect(w, header.bounds);
  WriteRect(w, header.frame);
  w.U32(kSignature);
  w.U32(kVersion);
  // nBytes is the size of the whole file, which is known only after the EOF record is written, so
  // its position is kept for PutU32At.
  std::size_t nBytesAt = w.Size();
  w.U32(0);  // nBytes, filled in below
  // The record count covers the stored records plus the header and the EOF record.
  w.U32(static_cast<std::uint32_t>(records.size() + 2));
  // A 16-bit handle count followed by a 16-bit reserved field.
  w.U16(static_cast<std::uint16_t>(std::min<std::uint32_t>(HandleCount(), 0xFFFF)));
  w.U16(0);
  w.U32(static_cast<std::uint32_t>(desc.size()));
  // The description is written straight after the 108-byte fixed header, so its offset is
  // kHeaderSize whenever there is one.
  w.U32(desc.empty() ? 0 : static_cast<std::uint32_t>(kHeaderSize));
  w.U32(0);  // palette entries
  w.I32(header.device.cx);
  w.I32(header.device.cy);
  w.I32(header.millimeters.cx);
  w.I32(header.millimeters.cy);
  w.U32(0);  // pixel format size, offset, OpenGL flag
  w.U32(0);
  w.U32(0);
  // The same size again, in micrometres.
  w.I32(header.millimeters.cx * 1000);
  w.I32(header.millimeters.cy * 1000);
  for (char16_t c : desc) w.U16(c);
  // Pads the description so the records start on a 4-byte boundary, which matches the rounding in
  // headerBytes.
  w.Align(4);

  for (const Record& rec : records) w.Bytes(rec.bytes);

  // The EOF record: its type, a size of 20, no palette entries, a palette offset of 16, and the
  // size again as its last field.
  w.U32(EMR_EOF);
  w.U32(20);
  w.U32(0);
  w.U32(16);
  w.U32(20);
  w.PutU32At(nBytesAt, static_cast<std::uint32_t>(w.Size()));
  return w.Take();
}

// ---- makers ---------------------------------------------------------------

Record MakeU32Record(std::uint32_t type, std::uint32_t value) {
  // The simplest record layout: the type and size, then a single 32-bit value.
  RecordBuilder b(type);
  b.W().U32(value);
  return b.Finish();
}

Record MakePointRecord(std::uint32_t type, std::int32_t x, std::int32_t y) {
  RecordBuilder b(type);
  b.W().I32(x);
  b.W().I32(y);
  return b.Finish();
}

Record MakeRectRecord(std::uint32_t type, const RectL& r) {
  RecordBuilder b(type);
  WriteRect(b.W(), r);
  return b.Finish();
}

Record MakeRoundRect(const RectL& r, std::int32_t cx, std::int32_t cy) {
  RecordBuilder b(EMR_ROUNDRECT);
  WriteRect(b.W(), r);
  b.W().I32(cx);
  b.W().I32(cy);
  return b.Finish();
}

Record MakeSaveDC() { return RecordBuilder(EMR_SAVEDC).Finish(); }

namespace {
void WriteXForm(bytes::Writer& w, const XForm& x) {
  for (float f : {x.m11, x.m12, x.m21, x.m22, x.dx, x.dy}) w.F32(f);
}
}  // namespace

Record MakeSetWorldTransform(const XForm& x) {
  RecordBuilder b(EMR_SETWORLDTRANSFORM);
  WriteXForm(b.W(), x);
  return b.Finish();
}

Record MakeModifyWorldTransform(const XForm& x, std::uint32_t mode) {
  RecordBuilder b(EMR_MODIFYWORLDTRANSFORM);
  WriteXForm(b.W(), x);
  b.W().U32(mode);
  return b.Finish();
}

Record MakeArcRecord(std::uint32_t type, const RectL& box, PointL start, PointL end) {
  RecordBuilder b(type);
  WriteRect(b.W(), box);
  b.W().I32(start.x);
  b.W().I32(start.y);
  b.W().I32(end.x);
  b.W().I32(end.y);
  return b.Finish();
}

Record MakeSetPixel(PointL p, std::uint32_t color) {
  RecordBuilder b(EMR_SETPIXELV);
  b.W().I32(p.x);
  b.W().I32(p.y);
  b.W().U32(color);
  return b.Finish();
}

// A null `rects` gives a record with no region data and RGN_COPY. Otherwise the region header's
// bounds are the union of all the rectangles; an empty vector gives zero bounds and a count of 0.
Record MakeSelectClip(const std::vector<RectL>* rects) {
  RecordBuilder b(EMR_EXTSELECTCLIPRGN);
  bytes::Writer& w = b.W();
  if (!rects) {
    w.U32(0);
    w.U32(RGN_COPY);
    return b.Finish();
  }
  RectL bound{0, 0, 0, 0};
  for (std::size_t i = 0; i < rects->size(); ++i) {
    const RectL& r = (*rects)[i];
    bound = i == 0 ? r
                   : RectL{std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
                           std::max(bound.bottom, r.bottom)};
  }
  // The region size is the 32-byte header plus 16 bytes per rectangle; for example, 2 rectangles
  // give 64.
  w.U32(static_cast<std::uint32_t>(32 + 16 * rects->size()));
  w.U32(RGN_COPY);
  w.U32(32);  // RGNDATAHEADER: size, rectangles, count, data size, bounds
  w.U32(1);
  w.U32(static_cast<std::uint32_t>(rects->size()));
  w.U32(static_cast<std::uint32_t>(16 * rects->size()));
  WriteRect(w, bound);
  for (const RectL& r : *rects) WriteRect(w, r);
  return b.Finish();
}

Record MakeCreatePen(std::uint32_t index, const LogPen& pen) {
  // The extended record is needed when style entries are given, or when the style has bits outside
  // PS_STYLE_MASK.
  bool extended = !pen.styleEntries.empty() || (pen.style & ~PS_STYLE_MASK) != 0;
  if (!extended) {
    RecordBuilder b(EMR_CREATEPEN);
    b.W().U32(index);
    b.W().U32(pen.style);
    b.W().I32(pen.width);
    // The width is stored as an x and y pair, and only x is used.
    b.W().I32(0);
    b.W().U32(pen.color);
    return b.Finish();
  }
  RecordBuilder b(EMR_EXTCREATEPEN);
  bytes::Writer& w = b.W();
  w.U32(index);
  w.U32(0);  // no brush bitmap
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(pen.style);
  w.U32(static_cast<std::uint32_t>(pen.width));
  // The brush style follows the pen: a PS_NULL pen gets BS_NULL, and any other pen gets BS_SOLID.
  w.U32((pen.style & PS_STYLE_MASK) == PS_NULL ? BS_NULL : BS_SOLID);
  w.U32(pen.color);
  w.U32(0);
  w.U32(static_cast<std::uint32_t>(pen.styleEntries.size()));
  for (std::uint32_t e : pen.styleEntries) w.U32(e);
  return b.Finish();
}

Record MakeCreateBrush(std::uint32_t index, const LogBrush& brush) {
  RecordBuilder b(EMR_CREATEBRUSHINDIRECT);
  b.W().U32(index);
  b.W().U32(brush.style);
  b.W().U32(brush.color);
  b.W().U32(brush.hatch);
  return b.Finish();
}

Record MakeCreateFont(std::uint32_t index, const LogFont& f) {
  RecordBuilder b(EMR_EXTCREATEFONTINDIRECTW);
  bytes::Writer& w = b.W();
  w.U32(index);
  w.I32(f.height);
  w.I32(f.width);
  w.I32(f.escapement);
  w.I32(f.orientation);
  w.I32(f.weight);
  w.U8(f.italic);
  w.U8(f.underline);
  w.U8(f.strikeOut);
  w.U8(f.charSet);
  w.U8(f.outPrecision);
  w.U8(f.clipPrecision);
  w.U8(f.quality);
  w.U8(f.pitchAndFamily);
  // The face name field is 32 units long. At most 31 characters are copied, so the last unit is
  // always NUL, and a shorter name is padded with NULs.
  for (std::size_t i = 0; i < 32; ++i) w.U16(i < 31 && i < f.faceName.size() ? f.faceName[i] : u'\0');
  return b.Finish();
}

Record MakePoly(std::uint32_t type16, const std::vector<PointL>& pts, const RectL& bounds) {
  // A single point outside the int16 range switches the whole record to the 32-bit type. An empty
  // point list keeps the 16-bit form.
  bool small = std::all_of(pts.begin(), pts.end(), [](const PointL& p) { return FitsIn16(p.x) && FitsIn16(p.y); });
  RecordBuilder b(small ? type16 : Type32For16(type16));
  WriteRect(b.W(), bounds);
  b.W().U32(static_cast<std::uint32_t>(pts.size()));
  for (const PointL& p : pts) {
    if (small) {
      b.W().I16(static_cast<std::int16_t>(p.x));
      b.W().I16(static_cast<std::int16_t>(p.y));
    } else {
      b.W().I32(p.x);
      b.W().I32(p.y);
    }
  }
  return b.Finish();
}

Record MakeExtTextOutW(const RectL& bounds, PointL ref, std::u16string_view text, std::uint32_t options,
                       const RectL& rect, const std::vector<std::int32_t>& dx) {
  RecordBuilder b(EMR_EXTTEXTOUTW);
  bytes::Writer& w = b.W();
  WriteRect(w, bounds);
  w.U32(1);  // compatible graphics mode
  w.F32(0);
  w.F32(0);
  w.I32(ref.x);
  w.I32(ref.y);
  w.U32(static_cast<std::uint32_t>(text.size()));
  // The string follows a fixed part of 76 bytes: the 8-byte record header, 16 bytes of bounds, the
  // mode, two scales, the reference point, count, offset and options, the 16-byte rectangle, and
  // the dx offset.
  constexpr std::uint32_t kStringOffset = 76;
  std::uint32_t textBytes = static_cast<std::uint32_t>((text.size() * 2 + 3) / 4 * 4);
  w.U32(kStringOffset);
  w.U32(options);
  WriteRect(w, rect);
  // The dx array follows the padded string; for example, 3 characters take 6 bytes, padded to 8,
  // so dx starts at 84.
  w.U32(dx.empty() ? 0 : kStringOffset + textBytes);
  for (char16_t c : text) w.U16(c);
  w.Align(4);
  // The dx array gets one entry per character. A dx shorter than the text is padded with zeros,
  // and extra entries are dropped.
  for (std::size_t i = 0; i < text.size() && !dx.empty(); ++i) w.I32(i < dx.size() ? dx[i] : 0);
  return b.Finish();
}

Record MakeStretchDIBits(const RectL& bounds, const RectL& dest, const SourceRect& src, std::string_view bmi,
                         std::string_view bits, std::uint32_t rop) {
  RecordBuilder b(EMR_STRETCHDIBITS);
  bytes::Writer& w = b.W();
  // The bitmap header follows an 80-byte fixed part, and the bits follow the bitmap header rounded
  // up to 4 bytes.
  constexpr std::uint32_t kBmiOffset = 80;
  std::uint32_t bmiBytes = static_cast<std::uint32_t>((bmi.size() + 3) / 4 * 4);
  WriteRect(w, bounds);
  w.I32(dest.left);
  w.I32(dest.top);
  w.I32(src.x);
  w.I32(src.y);
  w.I32(src.width);
  w.I32(src.height);
  w.U32(kBmiOffset);
  w.U32(static_cast<std::uint32_t>(bmi.size()));
  w.U32(kBmiOffset + bmiBytes);
  w.U32(static_cast<std::uint32_t>(bits.size()));
  w.U32(DIB_RGB_COLORS);
  w.U32(rop);
  // The width and height are computed in 64 bits, so a difference such as right minus a large
  // negative left cannot overflow before it is cast to int32.
  w.I32(static_cast<std::int32_t>(std::int64_t{dest.right} - dest.left));
  w.I32(static_cast<std::int32_t>(std::int64_t{dest.bottom} - dest.top));
  w.Bytes(bmi);
  w.Align(4);
  w.Bytes(bits);
  return b.Finish();
}

// An EMR_BITBLT with an identity source transform and zero bitmap offsets and sizes, so only the
// raster operation and the destination take part.
Record MakePatBlt(const RectL& bounds, const RectL& dest, std::uint32_t rop) {
  RecordBuilder b(EMR_BITBLT);
  bytes::Writer& w = b.W();
  WriteRect(w, bounds);
  w.I32(dest.left);
  w.I32(dest.top);
  w.I32(static_cast<std::int32_t>(std::int64_t{dest.right} - dest.left));
  w.I32(static_cast<std::int32_t>(std::int64_t{dest.bottom} - dest.top));
  w.U32(rop);
  w.I32(0);
  w.I32(0);
  w.F32(1);  // identity source transform
  w.F32(0);
  w.F32(0);
  w.F32(1);
  w.F32(0);
  w.F32(0);
  w.U32(0);  // source background colour, usage, bitmap offsets and sizes
  w.U32(0);
  w.Zeros(16);
  return b.Finish();
}

// The layout is the polygon count, the total point count, each polygon's count, and then all
// points as 32-bit pairs. This function never uses the 16-bit form.
Record MakePolyPolygon(const std::vector<std::vector<PointL>>& polys, const RectL& bounds) {
  RecordBuilder b(EMR_POLYPOLYGON);
  bytes::Writer& w = b.W();
  WriteRect(w, bounds);
  std::size_t total = 0;
  for (const auto& p : polys) total += p.size();
  w.U32(static_cast<std::uint32_t>(polys.size()));
  w.U32(static_cast<std::uint32_t>(total));
  for (const auto& p : polys) w.U32(static_cast<std::uint32_t>(p.size()));
  for (const auto& p : polys)
    for (const PointL& pt : p) {
      w.I32(pt.x);
      w.I32(pt.y);
    }
  return b.Finish();
}

// ---- decoders -------------------------------------------------------------

LogPen DecodeCreatePen(const Record& rec, std::uint32_t* index) {
  // Index, style and colour are read at offsets 8, 12 and 24; for EMR_CREATEPEN the width sits at
  // 16.
  bytes::Reader r = rec.Body();
  LogPen pen;
  *index = r.U32(8);
  if (rec.Type() == EMR_CREATEPEN) {
    pen.style = r.U32(12);
    pen.width = r.I32(16);
    pen.color = r.U32(24);
    return pen;
  }
  pen.style = r.U32(28);
  // The width is capped at 2^20 so the cast to int32 stays positive whatever the file holds.
  pen.width = static_cast<std::int32_t>(std::min<std::uint32_t>(r.U32(32), 1u << 20));
  std::uint32_t brushStyle = r.U32(36);
  pen.color = r.U32(40);
  std::uint32_t n = r.U32(48);
  // A BS_NULL brush turns the pen into PS_NULL while keeping its other style bits.
  if (brushStyle == BS_NULL) pen.style = (pen.style & ~PS_STYLE_MASK) | PS_NULL;
  // Style entries are read only for PS_USERSTYLE and only when all n of them fit in the record. At
  // most 16 are kept.
  if ((pen.style & PS_STYLE_MASK) == PS_USERSTYLE && n > 0 && r.Has(52, std::size_t{n} * 4)) {
    for (std::uint32_t i = 0; i < n && i < 16; ++i) pen.styleEntries.push_back(r.U32(52 + 4 * i));
  }
  return pen;
}

LogBrush DecodeCreateBrush(const Record& rec, std::uint32_t* index) {
  bytes::Reader r = rec.Body();
  *index = r.U32(8);
  return LogBrush{r.U32(12), r.U32(16), r.U32(20)};
}

LogFont DecodeCreateFont(const Record& rec, std::uint32_t* index) {
  bytes::Reader r = rec.Body();
  // Requests 96 bytes from offset 8: the 4-byte index, then 28 bytes of numeric fields and the
  // 64-byte face name.
  r.Need(8, 4 + 92);
  *index = r.U32(8);
  LogFont f;
  f.height = r.I32(12);
  f.width = r.I32(16);
  f.escapement = r.I32(20);
  f.orientation = r.I32(24);
  f.weight = r.I32(28);
  f.italic = r.U8(32);
  f.underline = r.U8(33);
  f.strikeOut = r.U8(34);
  f.charSet = r.U8(35);
  f.outPrecision = r.U8(36);
  f.clipPrecision = r.U8(37);
  f.quality = r.U8(38);
  f.pitchAndFamily = r.U8(39);
  // The face name stops at the first NUL or after 32 units, whichever comes first.
  for (std::size_t i = 0; i < 32; ++i) {
    char16_t c = static_cast<char16_t>(r.U16(40 + 2 * i));
    if (c == 0) break;
    f.faceName.push_back(c);
  }
  return f;
}

std::vector<PointL> DecodePoly(const Record& rec) {
  bytes::Reader r = rec.Body();
  bool small = Is16BitPoly(rec.Type());
  std::size_t n = r.U32(24);
  std::size_t each = small ? 4 : 8;
  // Points take 4 bytes each in the 16-bit types and 8 in the others; the full span is checked
  // before the vector is sized from n.
  r.Need(28, n * each);
  std::vector<PointL> pts(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t at = 28 + i * each;
    pts[i] = small ? PointL{r.I16(at), r.I16(at + 2)} : PointL{r.I32(at), r.I32(at + 4)};
  }
  return pts;
}

std::vector<std::vector<PointL>> DecodePolyPoly(const Record& rec) {
  bytes::Reader r = rec.Body();
  bool small = Is16BitPoly(rec.Type());
  std::size_t polys = r.U32(24);
  std::size_t total = r.U32(28);
  // The per-polygon counts are checked first, because the points start only after them.
  r.Need(32, polys * 4);
  std::size_t each = small ? 4 : 8;
  std::size_t pointsAt = 32 + polys * 4;
  r.Need(pointsAt, total * each);
  std::vector<std::vector<PointL>> out(polys);
  std::size_t k = 0;
  for (std::size_t p = 0; p < polys; ++p) {
    std::size_t count = r.U32(32 + 4 * p);
    // `k` is the next unread point. A count larger than the points left throws, so the polygons
    // can never read past `total`. Counts that sum to less than `total` leave the tail unread.
    if (count > total - k) throw EMetafileFormat("Вершин многоугольников больше, чем точек в записи метафайла"_cp);
    out[p].resize(count);
    for (std::size_t i = 0; i < count; ++i, ++k) {
      std::size_t at = pointsAt + k * each;
      out[p][i] = small ? PointL{r.I16(at), r.I16(at + 2)} : PointL{r.I32(at), r.I32(at + 4)};
    }
  }
  return out;
}

ClipRegion DecodeSelectClip(const Record& rec) {
  bytes::Reader r = rec.Body();
  ClipRegion c;
  std::size_t cb = r.U32(8);
  c.mode = r.U32(12);
  // A zero-byte region carries only the mode and no rectangles.
  if (cb == 0) return c;
  r.Need(16, cb);
  std::size_t headerSize = r.U32(16);
  std::size_t count = r.U32(24);
  // The region header must be at least 32 bytes and fit in cb, and `count` rectangles of 16 bytes
  // must fit after it.
  if (headerSize < 32 || headerSize > cb || count > (cb - headerSize) / 16)
    throw EMetafileFormat("Область отсечения в метафайле повреждена"_cp);
  // Rectangles start right after the region header, which begins at offset 16. The header's own
  // bounds rectangle is not read.
  for (std::size_t i = 0; i < count; ++i) c.rects.push_back(ReadRect(r, 16 + headerSize + 16 * i));
  return c;
}

TextOut DecodeExtTextOut(const Record& rec) {
  bytes::Reader r = rec.Body();
  TextOut t;
  t.bounds = ReadRect(r, 8);
  t.reference = {r.I32(36), r.I32(40)};
  std::size_t n = r.U32(44);
  std::size_t offString = r.U32(48);
  t.options = r.U32(52);
  t.rect = ReadRect(r, 56);
  std::size_t offDx = r.U32(72);
  if (rec.Type() == EMR_EXTTEXTOUTW) {
    t.text = ReadUtf16(r, offString, n);
  } else {
    t.text = rtl::AnsiToWide(r.Slice(offString, n));
    // The ANSI conversion can give a different number of units than bytes. The text is forced back
    // to n units, padded with '?', so it stays aligned with the dx array.
    if (t.text.size() != n) t.text.resize(n, u'?');
  }
  // A dx array that does not fit is dropped rather than read out of range.
  std::size_t step = (t.options & ETO_PDY) ? 8 : 4;
  if (offDx != 0 && n > 0 && r.Has(offDx, n * step)) {
    t.dx.resize(n);
    for (std::size_t i = 0; i < n; ++i) t.dx[i] = r.I32(offDx + i * step);
  }
  return t;
}

Blit DecodeBlit(const Record& rec) {
  bytes::Reader r = rec.Body();
  Blit b;
  b.bounds = ReadRect(r, 8);
  std::uint32_t offBmi, cbBmi, offBits, cbBits;
  // EMR_STRETCHDIBITS has its own layout. Every other type is read with the EMR_BITBLT and
  // EMR_STRETCHBLT layout, where source sizes appear only in EMR_STRETCHBLT.
  if (rec.Type() == EMR_STRETCHDIBITS) {
    b.xDest = r.I32(24);
    b.yDest = r.I32(28);
    b.xSrc = r.I32(32);
    b.ySrc = r.I32(36);
    b.cxSrc = r.I32(40);
    b.cySrc = r.I32(44);
    offBmi = r.U32(48);
    cbBmi = r.U32(52);
    offBits = r.U32(56);
    cbBits = r.U32(60);
    b.rop = r.U32(68);
    b.cxDest = r.I32(72);
    b.cyDest = r.I32(76);
  } else {
    b.xDest = r.I32(24);
    b.yDest = r.I32(28);
    b.cxDest = r.I32(32);
    b.cyDest = r.I32(36);
    b.rop = r.U32(40);
    b.xSrc = r.I32(44);
    b.ySrc = r.I32(48);
    offBmi = r.U32(84);
    cbBmi = r.U32(88);
    offBits = r.U32(92);
    cbBits = r.U32(96);
    if (rec.Type() == EMR_STRETCHBLT) {
      b.cxSrc = r.I32(100);
      b.cySrc = r.I32(104);
    } else {
      // EMR_BITBLT has no source size, so the source is taken to be the same size as the
      // destination.
      b.cxSrc = b.cxDest;
      b.cySrc = b.cyDest;
    }
  }
  // Bitmap bytes are sliced only when there is a bitmap header. For a pattern blit, as MakePatBlt
  // writes, `bmi` and `bits` stay empty.
  if (cbBmi > 0) {
    b.bmi = r.Slice(offBmi, cbBmi);
    b.bits = r.Slice(offBits, cbBits);
  }
  return b;
}

}  // namespace gfx::emf
