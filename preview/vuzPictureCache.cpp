/*
 * Stores pictures back to back in a chain of segment streams, held in memory or in temporary
 * files, and returns each one through a read-only window over its bytes. An entry records a
 * picture's segment and starting offset; its length runs to the next entry in the same segment or
 * to the segment's end. Callers number pictures from 1, with 0 meaning none, while entries are
 * 0-based. The cache also goes to and from the prepared pages' XML as one hex-encoded item per
 * picture.
 */
#include "preview/vuzPictureCache.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "report/res/vuzRes.h"

namespace preview {

// --- bounded window ---------------------------------------------------------

TfrxBoundedStream::TfrxBoundedStream(rtl::TStream& base, std::int64_t start, std::int64_t length)
    : base_(base), start_(start), length_(std::max<std::int64_t>(0, length)) {}

// Reads at most what remains of the window. The base is positioned again on every read because the
// cache's writes and other windows share it. Example: length 100, position 90, count 50 reads 10
// bytes.
std::int64_t TfrxBoundedStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t n = std::min(count, length_ - pos_);
  if (n <= 0) return 0;
  base_.SetPosition(start_ + pos_);
  const std::int64_t got = base_.Read(buffer, n);
  if (got > 0) pos_ += got;
  return got;
}

std::int64_t TfrxBoundedStream::Write(const void*, std::int64_t) { return 0; }

std::int64_t TfrxBoundedStream::Seek(std::int64_t offset, rtl::TSeekOrigin origin) {
  // The position is clamped to 0..length, so a seek past either end stops there; soEnd counts from
  // the window's end.
  const std::int64_t base = origin == rtl::soBeginning ? 0 : origin == rtl::soCurrent ? pos_ : length_;
  pos_ = std::clamp<std::int64_t>(base + offset, 0, length_);
  return pos_;
}

// The window's size is fixed, so any resize throws.
void TfrxBoundedStream::SetSize(std::int64_t) { throw rtl::EStreamError(report::vuzOwnText("zrPictureWindowSize")); }

// --- hex ----------------------------------------------------------------------

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Decodes pairs of hex digits in either case. It stops at the first pair holding a non-hex
// character or at a lone trailing digit: "4a1G" and "4A1" both give one byte, 0x4A.
std::string vuzHexToBytes(const AnsiString& text) {
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// Uppercase, two digits per byte, high nibble first: byte 0x3C gives "3C".
AnsiString vuzBytesToHex(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  out.resize(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kHex[b >> 4];
    out[2 * i + 1] = kHex[b & 15];
  }
  return out;
}

// --- cache ----------------------------------------------------------------------

TfrxPictureCache::TfrxPictureCache() = default;

// Any exception from Clear is swallowed so that destruction does not throw.
TfrxPictureCache::~TfrxPictureCache() {
  try {
    Clear();
  } catch (...) {
  }
}

void TfrxPictureCache::Clear() {
  // Each stream is released before its temporary file is deleted, so the file is no longer held
  // open.
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    segments_[i].reset();
    if (fileMode_ && i < tempFileNames_.size()) rtl::DeleteFile(tempFileNames_[i]);
  }
  segments_.clear();
  tempFileNames_.clear();
  entries_.Clear();
}

// This takes effect only before the first segment exists, so every segment shares one folder and
// one mode.
void TfrxPictureCache::SetTempDir(const AnsiString& folder) {
  if (segments_.empty()) tempDir_ = folder;
}

void TfrxPictureCache::SetUseFileCache(bool on) {
  if (segments_.empty()) fileMode_ = on;
}

void TfrxPictureCache::AddSegment() {
  if (fileMode_) {
    AnsiString folder = tempDir_;
    // A folder that does not exist is replaced by an empty folder name.
    if (!folder.empty() && !rtl::DirectoryExists(folder)) folder.clear();
    const AnsiString name = rtl::GetTempFileName(folder, "frPic");
    if (name.empty()) throw rtl::EFCreateError(report::vuzOwnText("zrPictureTemp", {folder}));
    auto file = std::make_unique<rtl::TFileStream>(name, rtl::fmOpenReadWrite);
    // The names stay index-aligned with segments_, so Clear deletes each segment's own file.
    tempFileNames_.push_back(name);
    segments_.push_back(std::move(file));
  } else {
    segments_.push_back(std::make_unique<rtl::TMemoryStream>());
  }
}

void TfrxPictureCache::Add() {
  // A new segment starts only after the last one has reached the limit, so a segment can exceed
  // the limit by one picture.
  if (segments_.empty() || LastSegment().Size() >= segmentLimit_) AddSegment();
  rtl::TStream& last = LastSegment();
  const std::int64_t end = last.Size();
  entries_.Add({static_cast<int>(segments_.size()) - 1, end});
  // The entry's offset is recorded before writing, and the stream is placed at its end for the
  // picture that follows.
  last.SetPosition(end);
}

int TfrxPictureCache::AddPicture(const gfx::TPicture& picture) {
  // A picture without a graphic is not stored and gets 0, the number for no picture.
  if (!picture.Graphic()) return 0;
  Add();
  picture.SaveToStream(LastSegment());
  return entries_.Count();
}

// Example: entries in one segment at offsets 0 and 1200 give the first a length of 1200. If that
// segment is 2000 bytes and 1200 is the last entry in it, that entry's length is 800.
std::int64_t TfrxPictureCache::PictureLength(int entryIndex) {
  const TfrxCacheEntry& e = entries_.Items(entryIndex);
  if (entryIndex + 1 < entries_.Count() && entries_.Items(entryIndex + 1).Segment == e.Segment)
    return entries_.Items(entryIndex + 1).Offset - e.Offset;
  return segments_[static_cast<std::size_t>(e.Segment)]->Size() - e.Offset;
}

bool TfrxPictureCache::GetPicture(int imageIndex, gfx::TPicture& picture) {
  // An out-of-range number, including 0, clears the picture and still answers true; only a picture
  // that fails to load answers false.
  if (imageIndex <= 0 || imageIndex > entries_.Count() || segments_.empty()) {
    picture.Clear();
    return true;
  }
  const TfrxCacheEntry& e = entries_.Items(imageIndex - 1);
  TfrxBoundedStream window(*segments_[static_cast<std::size_t>(e.Segment)], e.Offset, PictureLength(imageIndex - 1));
  try {
    picture.LoadFromStream(window);
    return true;
  } catch (const rtl::Exception&) {
    picture.Clear();
    return false;
  }
}

std::string TfrxPictureCache::PictureBytes(int imageIndex) {
  if (imageIndex <= 0 || imageIndex > entries_.Count()) return {};
  const TfrxCacheEntry& e = entries_.Items(imageIndex - 1);
  TfrxBoundedStream window(*segments_[static_cast<std::size_t>(e.Segment)], e.Offset, PictureLength(imageIndex - 1));
  // The raw stored bytes are returned, or empty for an invalid number.
  return window.ReadRest();
}

void TfrxPictureCache::SaveToXML(report::TfrxXMLItem* item) {
  item->Clear();
  // Picture i + 1 is written as item i, so reloading keeps every picture's number.
  for (int i = 0; i < entries_.Count(); ++i) {
    report::TfrxXMLItem* child = item->Add("item");
    // Hex digits need no escaping, so the attribute text is built directly.
    child->Prop = "stream=\"" + vuzBytesToHex(PictureBytes(i + 1)) + "\"";
  }
}

void TfrxPictureCache::LoadFromXML(report::TfrxXMLItem* item) {
  // Clear comes first, so numbering starts again at 1. Every item adds an entry, even one without
  // a stream attribute, which then holds no bytes, so the numbers stay aligned.
  Clear();
  for (int i = 0; i < item->Count(); ++i) {
    Add();
    // Hex digits need no decoding; the raw value is read as it stands.
    const AnsiString& prop = item->Items(i)->Prop;
    const std::size_t start = prop.find("stream=\"");
    // Decoding starts right after stream=" and stops at the closing quote, because a quote is not
    // a hex digit.
    LastSegment().WriteString(start == std::string::npos ? std::string() : vuzHexToBytes(prop.substr(start + 8)));
  }
}

}  // namespace preview
