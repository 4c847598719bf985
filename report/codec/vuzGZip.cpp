/*
 * Writes and reads gzip members, each put together or taken apart wholly in memory. Compression
 * runs the zlib stream compressor over a member buffer and then moves bytes so the deflate data
 * sits straight after the name field, with the Adler-32 kept in the time field and CRC-32 and
 * length as trailer. Decompression parses the header, inflates raw deflate data with zlib, checks
 * CRC and length and writes to the destination only after both match. Thin wrappers add plain
 * zlib-format streams and the peek-then-inflate step used for report files.
 */
#include "report/codec/vuzGZip.h"

#include <cstring>

namespace report {

namespace {

TZCompressionLevel ZLevelOf(TfrxCompressionLevel level) { return static_cast<TZCompressionLevel>(level); }

void PutLE32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t GetLE32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[noreturn]] void Fail(int code) { throw EZDecompressionError(ZErrorText(code)); }

// Gzip header flag bits.
enum : unsigned char { kFText = 1, kFHCrc = 2, kFExtra = 4, kFName = 8, kFComment = 16, kFReserved = 0xE0 };

// Parses a member held in memory; answers the offset of its deflate data.
std::size_t ParseHeader(const std::string& m, rtl::AnsiString& fileName) {
  // The fixed header is 10 bytes: magic, method, flags, time, extra flags and OS.
  std::size_t pos = 10;
  if (m.size() < 10) Fail(Z_BUF_ERROR);
  const auto* b = reinterpret_cast<const unsigned char*>(m.data());
  if (b[0] != 0x1F || b[1] != 0x8B || b[2] != 8) Fail(Z_DATA_ERROR);
  const unsigned char flags = b[3];
  if (flags & kFReserved) Fail(Z_DATA_ERROR);
  if (flags & kFExtra) {
    if (m.size() < pos + 2) Fail(Z_BUF_ERROR);
    // The extra field's length is little-endian; a length running past the end is caught by the
    // checks below.
    pos += 2 + (b[pos] | (b[pos + 1] << 8));
  }
  auto skipZeroTerminated = [&](rtl::AnsiString* into) {
    std::size_t end = m.find('\0', pos);
    if (end == std::string::npos) Fail(Z_BUF_ERROR);
    if (into) *into = m.substr(pos, end - pos);
    pos = end + 1;
  };
  if (flags & kFName) skipZeroTerminated(&fileName);
  if (flags & kFComment) skipZeroTerminated(nullptr);
  // The header CRC is skipped, not verified.
  if (flags & kFHCrc) pos += 2;
  if (pos > m.size()) Fail(Z_BUF_ERROR);
  return pos;
}

}  // namespace

void vuzCompressStream(rtl::TStream& source, rtl::TStream& dest, TfrxCompressionLevel level,
                       const rtl::AnsiString& fileName) {
  const std::uint32_t crc = vuzStreamCRC32(source);
  const std::int64_t size = source.Size();
  // A name of at least one character makes the name field at least two bytes, which the seek back
  // by two needs so the zlib header lands inside it.
  std::string name = fileName.empty() ? std::string("1") : fileName;
  name.push_back('\0');

  // The member is put together in memory and written out whole: its header
  // is patched after the data, which takes reading back and seeking, and the
  // destination (a file being saved safely, a pipe) may allow neither.
  rtl::TMemoryStream member;
  // Magic, deflate method and the name flag, since a name is always written.
  const unsigned char head[4] = {0x1F, 0x8B, 0x08, 0x08};
  const unsigned char tail[2] = {0, 0};
  member.WriteBuffer(head, 4);
  // Extra flags and OS are both written as zero.
  member.WriteBuffer(head, 4);  // placeholder for the time field
  member.WriteBuffer(tail, 2);
  member.WriteString(name);

  // The zlib header overwrites the last two bytes of the name field; the
  // Adler-32 trailer is moved into the time field and replaced by CRC and size.
  member.Seek(-2, rtl::soCurrent);
  {
    TZCompressionStream z(member, ZLevelOf(level));
    source.SetPosition(0);
    // CopyFrom takes the size read earlier, while the CRC was computed over the whole source.
    z.CopyFrom(source, size);
    z.Finish();
  }
  unsigned char adler[4];
  member.Seek(-4, rtl::soEnd);
  member.ReadBuffer(adler, 4);
  member.SetPosition(4);
  // The last four bytes the zlib stream wrote are its Adler-32, which goes into the time field at
  // offset 4.
  member.WriteBuffer(adler, 4);
  member.SetPosition(10);
  // Writing the name again restores the two bytes the zlib header overwrote.
  member.WriteString(name);
  unsigned char trailer[8];
  PutLE32(trailer, crc);
  PutLE32(trailer + 4, static_cast<std::uint32_t>(size));
  member.Seek(-4, rtl::soEnd);
  // Starting four bytes before the end, the 8-byte trailer replaces the Adler-32 and extends the
  // member; the length is stored modulo 2^32.
  member.WriteBuffer(trailer, 8);
  dest.WriteBuffer(member.Memory(), member.Size());
}

void vuzDecompressStream(rtl::TStream& source, rtl::TStream& dest, rtl::AnsiString& fileName, std::size_t limit) {
  fileName.clear();
  // The member is read from source's current position to its end.
  const std::string member = source.ReadRest();
  const std::size_t dataStart = ParseHeader(member, fileName);

  // The member's deflate data ends where inflation says; CRC and size follow.
  z_stream z{};
  // Negative window bits ask zlib for raw deflate data with no zlib header.
  if (inflateInit2_(&z, -MAX_WBITS, "1.2.1", sizeof(z_stream)) != Z_OK) Fail(Z_MEM_ERROR);
  std::string out;
  std::uint32_t crc = crc32(0, nullptr, 0);
  try {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data())) + dataStart;
    z.avail_in = static_cast<uInt>(member.size() - dataStart);
    char buf[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_NEED_DICT) Fail(Z_DATA_ERROR);
      if (rc < 0) Fail(rc);
      const std::size_t got = sizeof buf - z.avail_out;
      // No output, no end of stream and no input left means the data is cut short.
      if (got == 0 && rc != Z_STREAM_END && z.avail_in == 0) Fail(Z_BUF_ERROR);
      crc = crc32(crc, reinterpret_cast<Bytef*>(buf), static_cast<uInt>(got));
      // The limit is checked before appending, so the output never holds more than limit bytes.
      if (out.size() + got > limit) throw EZDecompressionError(InflateLimitText(limit));
      out.append(buf, got);
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  // Whatever inflate left unread starts the trailer.
  const std::size_t trailerAt = member.size() - z.avail_in;
  const std::uint64_t total = z.total_out;
  inflateEnd(&z);
  if (member.size() < trailerAt + 8) Fail(Z_BUF_ERROR);
  const auto* t = reinterpret_cast<const unsigned char*>(member.data()) + trailerAt;
  if (GetLE32(t) != crc || GetLE32(t + 4) != static_cast<std::uint32_t>(total)) Fail(Z_DATA_ERROR);
  // Nothing reaches dest unless the CRC and length both match.
  dest.WriteString(out);
}

void vuzDecompressStream(rtl::TStream& source, rtl::TStream& dest) {
  rtl::AnsiString name;
  vuzDecompressStream(source, dest, name);
}

void vuzDeflateStream(rtl::TStream& source, rtl::TStream& dest, TfrxCompressionLevel level) {
  TZCompressionStream z(dest, ZLevelOf(level));
  source.SetPosition(0);
  z.CopyFrom(source, source.Size());
  z.Finish();
}

void vuzInflateStream(rtl::TStream& source, rtl::TStream& dest) {
  source.SetPosition(0);
  const std::string packed = source.ReadRest();
  dest.WriteString(ZDecompress(packed));
}

bool vuzGZipDecompress(rtl::TStream& source, rtl::TStream& work, std::size_t limit) {
  unsigned char magic[2] = {0, 0};
  const std::int64_t got = source.Read(magic, 2);
  // Steps back over what was read, even if only one byte, so source is where it started.
  if (got > 0) source.Seek(-got, rtl::soCurrent);
  const bool isGZip = got == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
  rtl::AnsiString name;
  if (isGZip) vuzDecompressStream(source, work, name, limit);
  work.SetPosition(0);
  return isGZip;
}

void vuzGZipCompress(rtl::TStream& work, rtl::TStream& dest, bool isTemplate) {
  vuzCompressStream(work, dest, isTemplate ? gzMax : gzDefault, isTemplate ? "1.fr3" : "1.fp3");
}

}  // namespace report
