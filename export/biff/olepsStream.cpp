/*
 * Builds a property set stream in memory and writes it out in one pass. Callers add sets, each
 * with a 16-byte format id, and add typed properties to a set; each TOlepsProp buffers its own
 * encoded value bytes. Flush first renders every set and property into a memory stream so their
 * offsets are known. It then writes the headers with those offsets and copies the data after them.
 * A set holding UTF-16 strings gets a code page property of 1200, and its ANSI strings are
 * rewritten as UTF-16.
 */
#include "export/biff/olepsStream.h"

#include <chrono>
#include <vector>

#include "export/biff/cbffDocument.h"
#include "export/core/vuzCrypto.h"

namespace report {

const TOlepsFmtId kOlepsSummaryInformation = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                              0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const TOlepsFmtId kOlepsDocSummaryInformation = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

std::uint64_t OlepsFileTimeFromUnix(std::int64_t unixSeconds) {
  // Shifts Unix seconds by 11644473600 and scales to 100-nanosecond ticks: 0 gives
  // 116444736000000000.
  return static_cast<std::uint64_t>(unixSeconds + 11644473600ll) * 10000000ull;
}

std::uint64_t OlepsFileTimeNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  // Nanoseconds divided by 100 give the same ticks, and the added constant is the shift of
  // OlepsFileTimeFromUnix already expressed in ticks.
  return static_cast<std::uint64_t>(ticks) + 116444736000000000ull;
}

namespace {

void PadTo4(rtl::TStream& s, std::int64_t from) {
  static const char zeros[4] = {};
  // Appends zeros at the end until the bytes written since from are a multiple of 4; 7 bytes get 1
  // more.
  const std::int64_t rest = (s.Size() - from) % 4;
  if (rest != 0) {
    s.Seek(0, rtl::soEnd);
    s.WriteBuffer(zeros, 4 - rest);
  }
}

void Put(rtl::TStream& s, std::uint32_t value, int n) {
  std::uint8_t b[4];
  // Writes the first n of the 4 bytes vuzCryptoWriteUInt produces for value.
  vuzCryptoWriteUInt(b, 0, value, 4);
  s.WriteBuffer(b, n);
}

}  // namespace

void TOlepsProp::WriteVal(std::uint32_t value, int n) {
  // A value is at most the 4 bytes of its argument.
  CbffCheckRange(n, 1, 4);
  Put(*this, value, n);
}

void TOlepsProp::WriteAnsi(const rtl::AnsiString& text) {
  const std::int64_t start = Position();
  if (text.empty()) {
    Put(*this, 0, 4);
    return;
  }
  Put(*this, static_cast<std::uint32_t>(text.size() + 1), 4);
  // The count includes the terminating zero: "ab" gives 3, then a, b, 0 and one pad byte, 8 bytes
  // in all. Empty text writes only a zero count.
  WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  Put(*this, 0, 1);
  PadTo4(*this, start);
}

void TOlepsProp::WriteUCS(const rtl::WideString& text) {
  const std::int64_t start = Position();
  if (text.empty()) {
    Put(*this, 0, 4);
    return;
  }
  // Type 30 counts bytes, type 31 characters.
  const std::size_t count = Type == 31 ? text.size() + 1 : 2 * text.size() + 2;
  Put(*this, static_cast<std::uint32_t>(count), 4);
  for (char16_t c : text) Put(*this, c, 2);
  Put(*this, 0, 2);
  PadTo4(*this, start);
}

void TOlepsProp::Flush(rtl::TStream& stream) {
  // Offset records where the property starts in stream, and TOlepsPropSet::Flush turns it into the
  // offset in its header. The type takes 2 bytes, followed by 2 zero bytes, before the buffered
  // value.
  Offset = stream.Position();
  Put(stream, Type, 2);
  Put(stream, 0, 2);
  if (Size() > 0) stream.WriteBuffer(Memory(), Size());
}

TOlepsProp* TOlepsPropSet::Add(std::uint32_t id, std::uint16_t type) {
  auto p = std::make_unique<TOlepsProp>(id, type);
  TOlepsProp* result = p.get();
  props_.Add(std::move(p));
  return result;
}

TOlepsProp* TOlepsPropSet::AddAnsi(std::uint32_t id, const rtl::AnsiString& text) {
  // Empty text adds nothing and returns nullptr. The text is kept so Flush can rewrite it as
  // UTF-16 if the set ends up holding any UTF-16 strings.
  if (text.empty()) return nullptr;
  TOlepsProp* p = Add(id, 30);
  p->WriteAnsi(text);
  ansiTexts_.emplace(p, text);
  return p;
}

TOlepsProp* TOlepsPropSet::AddUCS(std::uint32_t id, const rtl::WideString& text) {
  if (text.empty()) return nullptr;
  TOlepsProp* p = Add(id, 30);
  p->WriteUCS(text);
  // Marks the set so Flush writes code page 1200 and widens the ANSI strings.
  utf16Strings_ = true;
  return p;
}

TOlepsProp* TOlepsPropSet::AddUnicode(std::uint32_t id, const rtl::WideString& text) {
  if (text.empty()) return nullptr;
  TOlepsProp* p = Add(id, 31);
  p->WriteUCS(text);
  return p;
}

TOlepsProp* TOlepsPropSet::AddTime(std::uint32_t id, std::uint64_t fileTime) {
  TOlepsProp* p = Add(id, 64);
  // The 64-bit time is stored as its low 32 bits, then its high 32 bits.
  p->WriteVal(static_cast<std::uint32_t>(fileTime & 0xFFFFFFFFu), 4);
  p->WriteVal(static_cast<std::uint32_t>(fileTime >> 32), 4);
  return p;
}

void TOlepsPropSet::Flush(rtl::TStream& stream) {
  Offset = stream.Position();
  std::vector<TOlepsProp*> props;
  // The code page property is built here and lives only for this call; its value takes 2 bytes.
  TOlepsProp codePage(1, 2);
  bool hasCodePage = false;
  for (const auto& p : props_) hasCodePage = hasCodePage || p->Id == 1;
  // UTF-16 strings read right only under code page 1200: it replaces a code
  // page the caller added.
  if (utf16Strings_ || (!hasCodePage && !ansiTexts_.empty())) {
    codePage.WriteVal(utf16Strings_ ? 1200 : 1251, 2);
    props.push_back(&codePage);
  }
  std::vector<std::unique_ptr<TOlepsProp>> widened;
  for (const auto& p : props_) {
    if (utf16Strings_ && p->Id == 1) continue;
    const auto ansi = ansiTexts_.find(p.get());
    if (utf16Strings_ && ansi != ansiTexts_.end()) {
      widened.push_back(std::make_unique<TOlepsProp>(p->Id, p->Type));
      widened.back()->WriteUCS(rtl::AnsiToWide(ansi->second));
      props.push_back(widened.back().get());
    } else {
      props.push_back(p.get());
    }
  }
  // The header holds the section size and the property count, then a 4-byte id and a 4-byte offset
  // per property. Offsets measured within data are therefore shifted by 8 + 8 * count.
  const auto header = static_cast<std::uint32_t>(8 + 8 * props.size());
  rtl::TMemoryStream data;
  for (TOlepsProp* p : props) {
    // Each property starts on a 4-byte boundary within data, and the Seek puts the position at the
    // end after any padding.
    PadTo4(data, 0);
    data.Seek(0, rtl::soEnd);
    p->Flush(data);
  }
  PadTo4(data, 0);
  Put(stream, header + static_cast<std::uint32_t>(data.Size()), 4);
  Put(stream, static_cast<std::uint32_t>(props.size()), 4);
  for (TOlepsProp* p : props) {
    Put(stream, p->Id, 4);
    Put(stream, header + static_cast<std::uint32_t>(p->Offset), 4);
  }
  if (data.Size() > 0) stream.WriteBuffer(data.Memory(), data.Size());
}

TOlepsPropSet* TOlepsStream::Add(const TOlepsFmtId& fmtId) {
  auto s = std::make_unique<TOlepsPropSet>(fmtId);
  TOlepsPropSet* result = s.get();
  sets_.Add(std::move(s));
  return result;
}

void TOlepsStream::Flush(rtl::TStream& stream) {
  Put(stream, 0xFFFE, 2);
  Put(stream, 0, 2);
  Put(stream, 0x00020001, 4);
  for (int i = 0; i < 4; ++i) Put(stream, 0, 4);
  Put(stream, static_cast<std::uint32_t>(sets_.Count()), 4);
  rtl::TMemoryStream data;
  for (const auto& s : sets_) s->Flush(data);
  // The stream header is 28 bytes, and each set adds a 16-byte format id and a 4-byte offset. Each
  // set therefore starts at 28 + 20 * count plus its offset within data.
  const auto base = static_cast<std::uint32_t>(28 + 20 * sets_.Count());
  for (const auto& s : sets_) {
    stream.WriteBuffer(s->FmtId.data(), 16);
    Put(stream, base + static_cast<std::uint32_t>(s->Offset), 4);
  }
  if (data.Size() > 0) stream.WriteBuffer(data.Memory(), data.Size());
}

}  // namespace report
