#include "export/core/vuzZip.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/variant.h"
#include "report/codec/vuzGZip.h"
#include "report/codec/vuzZLib.h"
#include "report/res/vuzRes.h"
#include "report/vuzUtils.h"

namespace report {

namespace {

constexpr std::int64_t kMax32 = 0xFFFFFFFFLL;
constexpr std::int64_t kMax16 = 0xFFFF;

void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint16_t Length16(std::size_t n, const char* what) {
  if (static_cast<std::int64_t>(n) > kMax16)
    throw EZipLimitError(vuzOwnText("zrZipField", {vuzResources().Get(what), static_cast<std::int64_t>(n)}));
  return static_cast<std::uint16_t>(n);
}

// The general purpose flag that marks an entry name as UTF-8.
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
// "Version made by" of an entry with a UTF-8 name: 2.0 on NTFS (host 11).
// Info-ZIP's unzip reads a name made on FAT (host 0, our other entries) as
// the OEM code page whatever the flag says; the attributes stay DOS ones.
constexpr std::uint16_t kMadeByNtfs = (11 << 8) | 20;

// The bytes an entry name is written as. A name of 1251 characters is
// written in 1251, as always; one holding characters 1251 lacks (held as
// kept bytes, see rtl::FromNativePath) is written whole in UTF-8 and flagged
// so, since the kept-byte form means nothing to any other reader.
std::string WrittenName(const AnsiString& name, std::uint16_t& flags) {
  std::string utf8 = rtl::NativeText(name);
  if (utf8 == rtl::AnsiToUtf8(name)) return name;
  // A name on disk that is no UTF-8 at all keeps its own bytes, unflagged:
  // flagged, it would stop a strict reader from opening the whole archive.
  if (!rtl::IsUtf8(utf8)) return utf8;
  flags |= kUtf8NameFlag;
  return utf8;
}

std::uint32_t Checked32(std::int64_t v, const char* what) {
  if (v < 0 || v > kMax32) throw EZipLimitError(vuzOwnText("zrZipValue", {vuzResources().Get(what), v}));
  return static_cast<std::uint32_t>(v);
}

// Every file below folder, not following links to folders.
void CollectFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::filesystem::file_status link = it->symlink_status(ec);
    if (ec) break;
    if (std::filesystem::is_directory(link)) {
      CollectFiles(it->path(), out);
    } else if (std::filesystem::is_regular_file(it->status(ec)) && !ec) {
      out.push_back(it->path());
    }
    ec.clear();
  }
}

// The file's data as the entry holds it: stored when small, otherwise raw
// deflate data (the zlib stream without its 2-byte header and 4-byte Adler-32
// trailer). The data is read in pieces, so only the packed data is held in
// memory; answers the data's size. read fills a buffer and answers how many
// bytes it took (0 at the end).
std::int64_t PackData(std::int64_t total, const std::function<std::int64_t(char*, std::int64_t)>& read,
                      rtl::TMemoryStream& packed, std::uint32_t& crc, std::uint16_t& method) {
  std::string piece(1 << 16, '\0');
  uLong sum = crc32(0, nullptr, 0);
  std::int64_t size = 0;
  auto readPiece = [&]() -> std::int64_t {
    const std::int64_t n = read(piece.data(), static_cast<std::int64_t>(piece.size()));
    if (n > 0) {
      sum = crc32(sum, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(n));
      size += n;
    }
    return n;
  };
  if (total <= kZipStoreLimit) {
    method = 0;
    for (std::int64_t n; (n = readPiece()) > 0;) packed.WriteBuffer(piece.data(), n);
  } else {
    method = 8;
    rtl::TMemoryStream zlib;
    {
      TZCompressionStream z(zlib, zcDefault);
      for (std::int64_t n; (n = readPiece()) > 0;) z.WriteBuffer(piece.data(), n);
      z.Finish();
    }
    const std::string& bytes = zlib.Bytes();
    if (bytes.size() >= 6) packed.WriteBuffer(bytes.data() + 2, static_cast<std::int64_t>(bytes.size() - 6));
  }
  crc = static_cast<std::uint32_t>(sum);
  return size;
}

std::int64_t PackFile(const AnsiString& fileName, rtl::TMemoryStream& packed, std::uint32_t& crc,
                      std::uint16_t& method) {
  rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  return PackData(
      file.Size(), [&file](char* buffer, std::int64_t n) { return file.Read(buffer, n); }, packed, crc, method);
}

// The pieces in order, each file opened when its turn comes. Deflating does
// not depend on how its input is cut, so the entry's data is the same as
// that of one file holding the pieces.
std::int64_t PackPieces(const std::vector<TfrxZipArchive::TPiece>& pieces, std::int64_t total,
                        rtl::TMemoryStream& packed, std::uint32_t& crc, std::uint16_t& method) {
  std::size_t at = 0, offset = 0;
  std::unique_ptr<rtl::TFileStream> file;
  auto read = [&](char* buffer, std::int64_t n) -> std::int64_t {
    while (at < pieces.size()) {
      const TfrxZipArchive::TPiece& p = pieces[at];
      if (p.fileName.empty()) {
        const std::size_t take = std::min<std::size_t>(p.bytes.size() - offset, static_cast<std::size_t>(n));
        if (take > 0) {
          std::memcpy(buffer, p.bytes.data() + offset, take);
          offset += take;
          return static_cast<std::int64_t>(take);
        }
      } else {
        if (!file) file = std::make_unique<rtl::TFileStream>(p.fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
        if (const std::int64_t got = file->Read(buffer, n); got > 0) return got;
        file.reset();
      }
      ++at;
      offset = 0;
    }
    return 0;
  };
  return PackData(total, read, packed, crc, method);
}

}  // namespace

void vuzDateTimeToDos(double dateTime, std::uint16_t& time, std::uint16_t& date) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  const double first = rtl::EncodeDate(1980, 1, 1), last = rtl::EncodeDateTime(2107, 12, 31, 23, 59, 58, 0);
  if (!(dateTime >= first)) dateTime = first;  // also NaN
  if (dateTime > last) dateTime = last;
  rtl::DecodeDateTime(dateTime, year, month, day, hour, minute, second, ms);
  time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// ---------------------------------------------------------------- records

void TfrxZipLocalFileHeader::SetFileName(const AnsiString& name) {
  FileName = rtl::ToSlashes(name);
  FileNameLength = Length16(FileName.size(), "zrZipFileName");
}

void TfrxZipLocalFileHeader::SetExtraField(const std::string& data) {
  ExtraFieldLength = Length16(data.size(), "zrZipExtraField");
  ExtraField = data;
}

void TfrxZipLocalFileHeader::SaveToStream(rtl::TStream& stream) const {
  std::string s;
  Put32(s, LocalFileHeaderSignature);
  Put16(s, VersionNeededToExtract);
  Put16(s, GeneralPurposeBitFlag);
  Put16(s, CompressionMethod);
  Put16(s, LastModFileTime);
  Put16(s, LastModFileDate);
  Put32(s, Crc32);
  Put32(s, CompressedSize);
  Put32(s, UnCompressedSize);
  Put16(s, FileNameLength);
  Put16(s, ExtraFieldLength);
  s += FileName;
  s += ExtraField;
  stream.WriteString(s);
}

void TfrxZipLocalFile::SaveToStream(rtl::TStream& stream) {
  LocalFileHeader.SaveToStream(stream);
  stream.WriteString(FileData.Bytes());
}

void TfrxZipFileHeader::SetFileName(const AnsiString& name) {
  FileName = rtl::ToSlashes(name);
  FileNameLength = Length16(FileName.size(), "zrZipFileName");
}

void TfrxZipFileHeader::SetExtraField(const std::string& data) {
  ExtraFieldLength = Length16(data.size(), "zrZipExtraField");
  ExtraField = data;
}

void TfrxZipFileHeader::SetFileComment(const AnsiString& comment) {
  FileCommentLength = Length16(comment.size(), "zrZipFileComment");
  FileComment = comment;
}

void TfrxZipFileHeader::SaveToStream(rtl::TStream& stream) const {
  std::string s;
  Put32(s, CentralFileHeaderSignature);
  Put16(s, VersionMadeBy);
  Put16(s, VersionNeededToExtract);
  Put16(s, GeneralPurposeBitFlag);
  Put16(s, CompressionMethod);
  Put16(s, LastModFileTime);
  Put16(s, LastModFileDate);
  Put32(s, Crc32);
  Put32(s, CompressedSize);
  Put32(s, UnCompressedSize);
  Put16(s, FileNameLength);
  Put16(s, ExtraFieldLength);
  Put16(s, FileCommentLength);
  Put16(s, DiskNumberStart);
  Put16(s, InternalFileAttributes);
  Put32(s, ExternalFileAttributes);
  Put32(s, RelativeOffsetLocalHeader);
  s += FileName;
  s += ExtraField;
  s += FileComment;
  stream.WriteString(s);
}

void TfrxZipCentralDirectory::SetComment(const AnsiString& comment) {
  CommentLength = Length16(comment.size(), "zrZipArchiveComment");
  Comment = comment;
}

void TfrxZipCentralDirectory::SaveToStream(rtl::TStream& stream) const {
  std::string s;
  Put32(s, EndOfChentralDirSignature);
  Put16(s, NumberOfTheDisk);
  Put16(s, NumberOfTheDiskStartCentralDir);
  Put16(s, TotalNumberOfEntriesDisk);
  Put16(s, TotalNumberOfEntries);
  Put32(s, SizeOfTheCentralDir);
  Put32(s, OffsetStartingDiskDir);
  Put16(s, CommentLength);
  s += Comment;
  stream.WriteString(s);
}

// ---------------------------------------------------------------- archive

void TfrxZipArchive::Clear() {
  Errors.Clear();
  files_.clear();
  pieces_.clear();
  RootFolder.clear();
}

void TfrxZipArchive::AddDir(const AnsiString& folder) {
  if (!rtl::DirectoryExists(folder)) return;
  std::vector<std::filesystem::path> found;
  CollectFiles(std::filesystem::path(rtl::NativePath(folder)), found);
  std::vector<AnsiString> names;
  names.reserve(found.size());
  for (const auto& p : found) names.push_back(rtl::FromNativePath(p.string()));
  std::sort(names.begin(), names.end());
  for (const auto& n : names) AddFile(n);
}

void TfrxZipArchive::AddFile(const AnsiString& fileName) {
  if (!rtl::FileExists(fileName)) {
    Errors.Add("File " + fileName + " not found!");
    return;
  }
  if (files_.empty() && RootFolder.empty()) RootFolder = rtl::ExtractFilePath(fileName);
  files_.push_back(fileName);
}

void TfrxZipArchive::SetPieces(const AnsiString& fileName, std::vector<TPiece> pieces) {
  pieces_[fileName] = std::move(pieces);
}

std::int64_t TfrxZipArchive::DataSize(const AnsiString& fileName) const {
  const auto it = pieces_.find(fileName);
  if (it == pieces_.end()) return rtl::FileSize(fileName);
  std::int64_t size = 0;
  for (const TPiece& p : it->second)
    size += p.fileName.empty() ? static_cast<std::int64_t>(p.bytes.size())
                               : std::max<std::int64_t>(0, rtl::FileSize(p.fileName));
  return size;
}

AnsiString TfrxZipArchive::EntryName(const AnsiString& fileName) const {
  // Both sides with "/", so a root given with "\" still matches.
  AnsiString name = rtl::ToSlashes(fileName);
  const AnsiString root = rtl::ToSlashes(RootFolder);
  if (!root.empty()) {
    const std::size_t at = name.find(root);
    if (at != std::string::npos) name.erase(at, root.size());
  }
  return name;
}

std::vector<AnsiString> TfrxZipArchive::WritingOrder() const {
  std::vector<AnsiString> order = files_;
  if (!FirstEntry.empty()) {
    const AnsiString wanted = rtl::ToSlashes(FirstEntry);
    auto it = std::find_if(order.begin(), order.end(), [&](const AnsiString& f) { return EntryName(f) == wanted; });
    if (it != order.end()) std::rotate(order.begin(), it, it + 1);
  }
  return order;
}

void TfrxZipArchive::SaveToStream(rtl::TStream& stream) {
  const std::vector<AnsiString> order = WritingOrder();
  // Limits that are known before anything is written.
  if (static_cast<std::int64_t>(order.size()) > kMax16)
    throw EZipLimitError(vuzOwnText("zrZipEntries", {static_cast<std::int64_t>(order.size())}));
  for (const AnsiString& f : order) {
    std::uint16_t flags = 0;
    Length16(WrittenName(EntryName(f), flags).size(), "zrZipFileName");
    // A file gone by now fails below with the runtime's file-open error.
    if (const std::int64_t size = DataSize(f); size > kMax32) Checked32(size, vuzOwnText("zrZipSize", {f}).c_str());
  }

  std::vector<TfrxZipFileHeader> central;
  central.reserve(order.size());
  for (const AnsiString& f : order) {
    TfrxZipLocalFile entry;
    auto& h = entry.LocalFileHeader;
    h.SetFileName(WrittenName(EntryName(f), h.GeneralPurposeBitFlag));
    const auto pieces = pieces_.find(f);
    const std::int64_t size =
        pieces == pieces_.end() ? PackFile(f, entry.FileData, h.Crc32, h.CompressionMethod)
                                : PackPieces(pieces->second, DataSize(f), entry.FileData, h.Crc32, h.CompressionMethod);
    h.UnCompressedSize = Checked32(size, vuzOwnText("zrZipSize", {f}).c_str());
    h.CompressedSize = Checked32(entry.FileData.Size(), vuzOwnText("zrZipCompressedSize", {f}).c_str());
    vuzDateTimeToDos(rtl::FileAge(f), h.LastModFileTime, h.LastModFileDate);
    entry.Offset = Checked32(stream.Position(), "zrZipLocalHeader");
    entry.SaveToStream(stream);

    TfrxZipFileHeader c;
    c.CompressionMethod = h.CompressionMethod;
    c.LastModFileTime = h.LastModFileTime;
    c.LastModFileDate = h.LastModFileDate;
    c.GeneralPurposeBitFlag = h.GeneralPurposeBitFlag;
    if (c.GeneralPurposeBitFlag & kUtf8NameFlag) c.VersionMadeBy = kMadeByNtfs;
    c.Crc32 = h.Crc32;
    c.CompressedSize = h.CompressedSize;
    c.UnCompressedSize = h.UnCompressedSize;
    c.RelativeOffsetLocalHeader = entry.Offset;
    c.SetFileName(h.FileName);
    central.push_back(std::move(c));
    if (OnProgress) OnProgress(*this);
  }

  const std::int64_t start = stream.Position();
  TfrxZipCentralDirectory end;
  end.OffsetStartingDiskDir = Checked32(start, "zrZipDirectoryOffset");
  for (const auto& c : central) c.SaveToStream(stream);
  end.SizeOfTheCentralDir = Checked32(stream.Position() - start, "zrZipDirectorySize");
  end.TotalNumberOfEntriesDisk = end.TotalNumberOfEntries = static_cast<std::uint16_t>(central.size());
  end.SaveToStream(stream);
}

void TfrxZipArchive::SaveToFile(const AnsiString& fileName) {
  rtl::SaveFileAtomically(fileName, [this](rtl::TStream& s) { SaveToStream(s); });
}

}  // namespace report
