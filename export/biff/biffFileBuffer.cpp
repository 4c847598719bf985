/*
 * Serves a stream's reads and writes through one window over the file, aligned to a multiple of
 * its size, that holds pending writes until it moves or is flushed. Cover moves the window: it
 * writes back a dirty window first, then loads whatever part of the new span the file already
 * holds. Read and Write copy through the window and keep pos_ and size_ themselves, so the file is
 * touched only when the window moves, on Flush, or for a transfer of a whole window or more. Seek
 * only moves pos_, so seeking past the end costs nothing until a write fills the gap.
 */
#include "export/biff/biffFileBuffer.h"

#include <algorithm>
#include <cstring>

namespace report {

TBufferedFileStream::TBufferedFileStream(const rtl::AnsiString& fileName)
    : file_(fileName, rtl::fmCreate), window_(static_cast<std::size_t>(kWindow), '\0') {}

TBufferedFileStream::~TBufferedFileStream() {
  // Flush can throw from the file stream, and a destructor must not let that escape, so the error
  // is dropped here.
  try {
    Flush();
  } catch (...) {
    // The owner deletes such files; nothing to report from a destructor.
  }
}

void TBufferedFileStream::Flush() {
  if (!dirty_) return;
  file_.Seek(windowStart_, rtl::soBeginning);
  file_.WriteBuffer(window_.data(), windowLength_);
  dirty_ = false;
}

void TBufferedFileStream::Cover(std::int64_t pos) {
  if (pos >= windowStart_ && pos < windowStart_ + kWindow) return;
  Flush();
  // Aligns down: pos 70000 gives a start of 65536. The length loaded is what the file holds from
  // there, up to one window, and 0 when the start is at or past size_.
  windowStart_ = pos - pos % kWindow;
  // Everything before the window start is on disk; read what exists of it.
  windowLength_ = std::min<std::int64_t>(kWindow, std::max<std::int64_t>(0, size_ - windowStart_));
  if (windowLength_ > 0) {
    file_.Seek(windowStart_, rtl::soBeginning);
    file_.ReadBuffer(window_.data(), windowLength_);
  }
}

std::int64_t TBufferedFileStream::Read(void* buffer, std::int64_t count) {
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count && pos_ < size_) {
    if (count - done >= kWindow) {  // a large read goes past the window
      // The dirty window is written first so the direct read sees the latest bytes. The read is
      // cut at size_ and then leaves the loop.
      Flush();
      const std::int64_t piece = std::min(count - done, size_ - pos_);
      file_.Seek(pos_, rtl::soBeginning);
      file_.ReadBuffer(out + done, piece);
      done += piece;
      pos_ += piece;
      break;
    }
    Cover(pos_);
    const std::int64_t offset = pos_ - windowStart_;
    const std::int64_t piece = std::min({count - done, windowLength_ - offset, size_ - pos_});
    if (piece <= 0) break;
    std::memcpy(out + done, window_.data() + offset, static_cast<std::size_t>(piece));
    done += piece;
    pos_ += piece;
  }
  return done;
}

std::int64_t TBufferedFileStream::Write(const void* buffer, std::int64_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (count - done >= kWindow) {  // a large write goes past the window
      Flush();
      const std::int64_t piece = count - done;
      file_.Seek(pos_, rtl::soBeginning);
      file_.WriteBuffer(in + done, piece);
      // The window is stale where the write touched it; it is read again
      // when next needed.
      if (pos_ < windowStart_ + kWindow && windowStart_ < pos_ + piece) {
        // A start this far below 0 leaves no position inside the window, so the next Cover reloads
        // it from the file.
        windowStart_ = -2 * kWindow;
        windowLength_ = 0;
      }
      done += piece;
      pos_ += piece;
      size_ = std::max(size_, pos_);
      break;
    }
    Cover(pos_);
    const std::int64_t offset = pos_ - windowStart_;
    if (offset > windowLength_) {  // a gap after a seek past the end reads as zeros
      std::memset(window_.data() + windowLength_, 0, static_cast<std::size_t>(offset - windowLength_));
      windowLength_ = offset;
    }
    // A piece never runs past the window's end; the next turn of the loop moves the window on.
    const std::int64_t piece = std::min(count - done, kWindow - offset);
    std::memcpy(window_.data() + offset, in + done, static_cast<std::size_t>(piece));
    windowLength_ = std::max(windowLength_, offset + piece);
    dirty_ = true;
    done += piece;
    pos_ += piece;
    size_ = std::max(size_, pos_);
  }
  return done;
}

std::int64_t TBufferedFileStream::Seek(std::int64_t offset, rtl::TSeekOrigin origin) {
  switch (origin) {
    case rtl::soBeginning: pos_ = offset; break;
    case rtl::soCurrent: pos_ += offset; break;
    case rtl::soEnd: pos_ = size_ + offset; break;
  }
  if (pos_ < 0) pos_ = 0;
  return pos_;
}

void TBufferedFileStream::SetSize(std::int64_t newSize) {
  Flush();
  file_.SetSize(newSize);
  size_ = newSize;
  // Reloads the first window after the resize, so no bytes past the new end stay buffered; pos_ is
  // pulled back to the new end.
  windowStart_ = 0;
  windowLength_ = std::min<std::int64_t>(kWindow, size_);
  if (windowLength_ > 0) {
    file_.Seek(0, rtl::soBeginning);
    file_.ReadBuffer(window_.data(), windowLength_);
  }
  if (pos_ > size_) pos_ = size_;
}

}  // namespace report
