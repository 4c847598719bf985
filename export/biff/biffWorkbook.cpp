/*
 * Gathers the workbook-wide tables (fonts, XFs, number formats, styles, a 64-entry palette, shared
 * strings, pictures and the link table) while sheets are built, each behind its own critical
 * section, with hash lookups so that a repeated entry returns its existing index. Flush then
 * writes the globals substream in order: BOF, optional encryption, settings, fonts, formats, XFs,
 * styles, palette, one BOUNDSHEET per sheet, drawing group, SST, link table and EOF, followed by
 * each sheet's own substream. Each BOUNDSHEET's first four bytes are patched with its sheet's
 * stream position just before that sheet is flushed, and encryption runs last over the finished
 * stream.
 */
#include "export/biff/biffWorkbook.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "export/biff/biffRecordIds.h"
#include "platform/gfx/colors.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/variant.h"

namespace report {

namespace {

constexpr const char* kUnit = "biffWorkbook";

// A record whose whole payload is one 2-byte value.
void U16Record(TBiffStream& stream, int id, std::uint32_t value) { stream.Add(id).WriteConst(value, 2); }

// Writes a drawing tree into one record, continued as needed.
void FlushDrawing(TBiffStream& stream, int id, TEscherStream& tree) {
  // The tree is serialised into memory first so its length is known and Write can continue it in
  // CONTINUE records; an empty tree writes no record.
  rtl::TMemoryStream bytes;
  tree.Flush(bytes);
  if (bytes.Size() > 0) stream.Add(id).Write(bytes.Memory(), static_cast<int>(bytes.Size()));
}

}  // namespace

int NearestColor(const std::uint32_t* palette, int count, std::uint32_t color) {
  int best = 0, bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t x = palette[i] ^ color;
    // Distance is the sum of the XOR of each byte, not a numeric difference; for example 0x80
    // against 0x7F scores 255, but against 0x00 scores 128. Ties keep the lower index, and count 0
    // returns 0.
    const int distance = static_cast<int>((x & 0xFF) + ((x >> 8) & 0xFF) + ((x >> 16) & 0xFF) + (x >> 24));
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Removes every CR, so only LF breaks remain.
void ValidateLineBreaks(WideString& text) { std::erase(text, u'\r'); }

TBiffWorkbook::TBiffWorkbook() {
  // These eight colours take palette entries 0 to 7; AddColorInternal searches for near matches
  // only from entry 7 onward.
  for (std::uint32_t c : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x00FFFFu, 0xFF00FFu, 0xFFFF00u})
    AddColor(c);
  for (int i = 0; i < 16; ++i) {
    auto xf = std::make_unique<TBiffXF>();
    xf->Protection |= 4;
    xf->UsedAttrs |= 2;
    xf->ListIndex = i;
    xfList_.Add(std::move(xf));
  }
  xfList_[0]->UsedAttrs = 0xFF;
  xfList_[15]->Parent = 0;
  xfList_[15]->Protection = 1;
  xfList_[15]->UsedAttrs = 0;
  AddStyle(std::make_unique<TBiffStyle>());
  // Four fonts take list indices 0 to 3.
  for (int i = 0; i < 4; ++i) {
    auto font = std::make_unique<TBiffFont>();
    font->ListIndex = i;
    fontList_.Add(std::move(font));
  }
  fontCount_ = 4;
}

TBiffWorkbook::~TBiffWorkbook() = default;

int TBiffWorkbook::AddSheet(std::unique_ptr<TBiffSheet> sheet) {
  VUZ_ASSERT(sheet != nullptr, "", kUnit);
  std::lock_guard<rtl::TCriticalSection> hold(sheets_);
  const int index = sheetList_.Add(std::move(sheet));
  sheetCount_ = sheetList_.Count();
  // Returns the sheet's list index.
  return index;
}

TBiffSheet* TBiffWorkbook::GetSheet(int index) {
  if (index < 0 || index >= GetSheetsCount()) return nullptr;
  std::lock_guard<rtl::TCriticalSection> hold(sheets_);
  return sheetList_[index];
}

int TBiffWorkbook::AddXF(std::unique_ptr<TBiffXF> xf) {
  // The hash is computed before the lock; only entries with an equal hash are compared with
  // Equals, and a duplicate returns the existing index while the passed XF is destroyed.
  const std::uint32_t hash = xf->GetHashCode();
  std::lock_guard<rtl::TCriticalSection> hold(xfs_);
  for (auto [at, end] = xfIndex_.equal_range(hash); at != end; ++at)
    if (at->second->Equals(*xf)) return at->second->ListIndex;
  // A larger index wrapped in the cell's 16-bit field, to a style XF.
  if (xfList_.Count() > kMaxXF) return (xf->Protection & 4) != 0 ? 0 : 15;
  xf->ListIndex = xfList_.Count();
  xfIndex_.emplace(hash, xf.get());
  return xfList_.Add(std::move(xf));
}

int TBiffWorkbook::AddFont(std::unique_ptr<TBiffFont> font) {
  const std::uint32_t hash = font->GetHashCode();
  std::lock_guard<rtl::TCriticalSection> hold(fonts_);
  int index = -1;
  // The loop stops at the first equal font; a duplicate is dropped and its existing list index is
  // used.
  for (auto [at, end] = fontIndex_.equal_range(hash); at != end && index < 0; ++at)
    if (at->second->Equals(*font)) index = at->second->ListIndex;
  if (index < 0) {
    font->ListIndex = fontList_.Count();
    fontIndex_.emplace(hash, font.get());
    index = fontList_.Add(std::move(font));
    fontCount_ = fontList_.Count();
  }
  // For example list index 3 returns 3, and list index 4 returns 5.
  return index <= 3 ? index : index + 1;  // BIFF8 has no font 4
}

TBiffFont* TBiffWorkbook::GetFont(int listIndex) {
  // Takes a list index, not the font index that AddFont returns.
  if (listIndex < 0 || listIndex >= GetFontsCount()) return nullptr;
  std::lock_guard<rtl::TCriticalSection> hold(fonts_);
  return fontList_[listIndex];
}

int TBiffWorkbook::AddFormat(const WideString& code, int number) {
  if (code.empty()) return 0;
  // A longer code wrapped its 16-bit character count in the FORMAT record.
  const std::u16string_view kept(code.data(), TBiffUCS::CutLength(code, kMaxFormatCode));
  std::lock_guard<rtl::TCriticalSection> hold(formats_);
  for (const auto& f : formatList_) {
    // In list order, an explicit number that is already used throws, and a matching code returns
    // that entry's number.
    if (number >= 0 && number == f->FormatNumber)
      throw rtl::Exception(rtl::Format("Format #%d already exists", {number}));
    if (f->Text() == kept) return f->FormatNumber;
  }
  if (number < 0) {
    // Numbers taken explicitly are skipped, so no two FORMAT records share
    // one; a number past the 16-bit field wrapped to a built-in format.
    number = 164 + formatList_.Count();
    while (formatNumbers_.contains(number)) ++number;
    if (number > kMaxFormatNumber) return 0;
  }
  auto f = std::make_unique<TBiffUCS>(WideString(kept), true);
  f->FormatNumber = number;
  formatNumbers_.insert(number);
  formatList_.Add(std::move(f));
  return number;
}

namespace {

// The key of a shared string in the workbook's table: text and runs.
std::uint64_t StringKey(const WideString& text, const std::string& runs) {
  // Runs are mixed in only when present, so a plain string's key is the hash of its text alone.
  std::uint64_t key = std::hash<std::u16string_view>{}(text);
  if (!runs.empty()) key ^= (std::hash<std::string_view>{}(runs) + 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
  return key;
}

}  // namespace

std::size_t TBiffWorkbook::StringSlot(std::uint64_t hash, const WideString& text, const std::string& runs) const {
  // Open addressing with linear probing over a power-of-two table that InsertString keeps at most
  // half full, so a free slot always ends the loop.
  const std::size_t mask = stringSlots_.size() - 1;
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const TStringSlot& slot = stringSlots_[i];
    if (slot.index < 0) return i;
    // The high 32 bits and then the full key are compared before the text and runs, so most
    // colliding entries are rejected cheaply.
    if (slot.check != check || stringKeys_[static_cast<std::size_t>(slot.index)] != hash) continue;
    const TBiffUCS* s = strings_[slot.index];
    if (s->Text() == text && s->Runs() == runs) return i;
  }
}

// slot must be the free slot that StringSlot returned for this hash.
int TBiffWorkbook::InsertString(std::size_t slot, std::uint64_t hash, std::unique_ptr<TBiffUCS> string) {
  const int index = strings_.Count();
  string->TableIndex = index;
  strings_.Add(std::move(string));
  stringKeys_.push_back(hash);
  stringSlots_[slot] = TStringSlot{index, static_cast<std::uint32_t>(hash >> 32)};
  // Past half full, the table doubles and every key is placed again from stringKeys_; for example
  // the 513th string in 1,024 slots moves all of them into 2,048.
  if (stringKeys_.size() * 2 > stringSlots_.size()) {
    std::vector<TStringSlot> grown(stringSlots_.size() * 2);
    const std::size_t mask = grown.size() - 1;
    for (std::size_t k = 0; k < stringKeys_.size(); ++k) {
      std::size_t i = static_cast<std::size_t>(stringKeys_[k]) & mask;
      while (grown[i].index >= 0) i = (i + 1) & mask;
      grown[i] = TStringSlot{static_cast<std::int32_t>(k), static_cast<std::uint32_t>(stringKeys_[k] >> 32)};
    }
    stringSlots_ = std::move(grown);
  }
  return index;
}

int TBiffWorkbook::AddString(WideString text) {
  // A longer text overflows the string's 16-bit length and makes the
  // workbook unreadable; the spreadsheet itself holds no more in a cell.
  text.resize(TBiffUCS::CutLength(text, kMaxCellText));
  static const std::string kNoRuns;
  const std::uint64_t hash = StringKey(text, kNoRuns);
  std::lock_guard<rtl::TCriticalSection> hold(sst_);
  // The table is created on first use with 1,024 slots.
  if (stringSlots_.empty()) stringSlots_.resize(1024);
  const std::size_t slot = StringSlot(hash, text, kNoRuns);
  if (stringSlots_[slot].index >= 0) return stringSlots_[slot].index;
  return InsertString(slot, hash, std::make_unique<TBiffUCS>(std::move(text), true));
}

int TBiffWorkbook::AddString(std::unique_ptr<TBiffUCS> string) {
  string->CutTo(kMaxCellText);
  // The formatting runs belong to the entry: the same text with other runs
  // is another string.
  const std::uint64_t hash = StringKey(string->Text(), string->Runs());
  std::lock_guard<rtl::TCriticalSection> hold(sst_);
  if (stringSlots_.empty()) stringSlots_.resize(1024);
  const std::size_t slot = StringSlot(hash, string->Text(), string->Runs());
  if (stringSlots_[slot].index >= 0) return stringSlots_[slot].index;
  return InsertString(slot, hash, std::move(string));
}

int TBiffWorkbook::StringsCount() {
  std::lock_guard<rtl::TCriticalSection> hold(sst_);
  int total = 0;
  // Counts string cells over all sheets, duplicates included, for the SST header's total;
  // UniqueStringsCount gives the distinct ones.
  for (const auto& s : sheetList_) total += s->StringCellCount();
  return total;
}

int TBiffWorkbook::UniqueStringsCount() {
  std::lock_guard<rtl::TCriticalSection> hold(sst_);
  return strings_.Count();
}

const TBiffUCS* TBiffWorkbook::GetString(int index) {
  std::lock_guard<rtl::TCriticalSection> hold(sst_);
  return index >= 0 && index < strings_.Count() ? strings_[index] : nullptr;
}

int TBiffWorkbook::AddStyle(std::unique_ptr<TBiffStyle> style) {
  std::lock_guard<rtl::TCriticalSection> hold(styles_);
  return styleList_.Add(std::move(style));
}

int TBiffWorkbook::AddColor(std::uint32_t color) {
  std::lock_guard<rtl::TCriticalSection> hold(colors_);
  return AddColorInternal(color);
}

int TBiffWorkbook::AddColorInternal(std::uint32_t color) {
  // The colour is converted to RGB and masked to 24 bits. An exact match from entry 7 onward
  // returns its index, as does the nearest one once all 64 entries are used; otherwise the colour
  // takes the next entry, for example 8 after the constructor's colours.
  const std::uint32_t c = gfx::ColorToRGB(static_cast<gfx::TColor>(color)) & 0xFFFFFF;
  int r = -1;
  if (paletteCount_ >= 8) r = 7 + NearestColor(palette_.data() + 7, paletteCount_ - 7, c);
  if (r >= 0 && (palette_[static_cast<std::size_t>(r)] == c || paletteCount_ == 64)) return r;
  palette_[static_cast<std::size_t>(paletteCount_)] = c;
  return paletteCount_++;
}

int TBiffWorkbook::AddBlip(std::unique_ptr<TEscherPicture> picture) {
  std::lock_guard<rtl::TCriticalSection> hold(pictures_);
  TEscherBlip* blip = pictureStore_.AddImage(std::move(picture));
  // Each call adds one reference to whatever blip the store returns.
  ++blip->RefCount;
  return blip->Index;
}

int TBiffWorkbook::AddBitmap(int blipType, rtl::TStream& stream) {
  auto picture = std::make_unique<TEscherBitmap>(blipType);
  stream.SetPosition(0);
  picture->CopyFrom(stream, stream.Size());
  return AddBlip(std::move(picture));
}

int TBiffWorkbook::AddMetafile(const std::string& emfBytes, int widthPx, int heightPx) {
  auto picture = std::make_unique<TEscherMetafile>();
  picture->WriteBuffer(emfBytes.data(), static_cast<std::int64_t>(emfBytes.size()));
  picture->Bounds[2] = widthPx;
  picture->Bounds[3] = heightPx;
  // The pixel size is also stored scaled by 9,525, rounded to the nearest whole number.
  picture->SizeX = static_cast<std::int32_t>(std::lround(widthPx * 9525.0));
  picture->SizeY = static_cast<std::int32_t>(std::lround(heightPx * 9525.0));
  return AddBlip(std::move(picture));
}

TEscherGroup* TBiffWorkbook::AddDrawingGroup() {
  std::lock_guard<rtl::TCriticalSection> hold(pictures_);
  return pictureStore_.AddGroup();
}

TEscherShape* TBiffWorkbook::AddShape(TEscherGroup* group) {
  std::lock_guard<rtl::TCriticalSection> hold(pictures_);  // shape ids may need a new id cluster
  return group->Add();
}

TBiffLinkTable* TBiffWorkbook::GetLinkTable() {
  // call_once makes concurrent callers share one table.
  std::call_once(linkTableOnce_, [this] { linkTable_ = std::make_unique<TBiffLinkTable>(); });
  return linkTable_.get();
}

void TBiffWorkbook::SetPassword(const WideString& password) {
  if (password.empty()) {
    encryption_.reset();
    return;
  }
  // The encryption object is created once from the seed and reused when the password changes.
  if (!encryption_) encryption_ = std::make_unique<TBiffRC4>(encryptionSeed_);
  std::string bytes;
  // The password is passed on as its UTF-16 little-endian bytes; an empty one removes encryption.
  for (char16_t c : password) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  encryption_->Prepare(bytes.data(), static_cast<int>(bytes.size()));
}

void TBiffWorkbook::Flush(TBiffStream& stream) {
  stream.AddBOF(biffid::kBofGlobals);
  // The encryption record comes right after the globals BOF.
  if (encryption_) encryption_->Flush(stream);
  U16Record(stream, biffid::kInterfaceHdr, 1200);
  U16Record(stream, biffid::kMms, 0);
  stream.Add(biffid::kInterfaceEnd);
  TBiffRecord access = stream.Add(biffid::kWriteAccess);
  access.WriteConst(2, 2);
  access.WriteConst(0, 2);
  const std::string blanks(108, ' ');
  // The 108 blanks pad the record after its two 2-byte values.
  access.Write(blanks.data(), 108);
  U16Record(stream, biffid::kCodePage, 1200);
  U16Record(stream, biffid::kDsf, 0);
  const int sheets = sheetList_.Count();
  // One 2-byte entry per sheet; 4,112 × 2 = 8,224 bytes is the most one record holds.
  if (sheets <= 4112) {
    TBiffRecord tabs = stream.Add(biffid::kTabId);
    for (int i = 1; i <= sheets; ++i) tabs.WriteConst(static_cast<std::uint32_t>(i), 2);
  }
  for (std::uint16_t id :
       {biffid::kWindowProtect, biffid::kProtect, biffid::kPassword, biffid::kProt4Rev, biffid::kProt4RevPass})
    U16Record(stream, id, 0);
  Window.Flush(stream);
  U16Record(stream, biffid::kBackup, 0);
  U16Record(stream, biffid::kHideObj, 0);
  U16Record(stream, biffid::kDateMode, 0);
  U16Record(stream, biffid::kPrecision, 1);
  U16Record(stream, biffid::kRefreshAll, 0);
  U16Record(stream, biffid::kBookBool, 0);
  FlushList(fontList_, stream);
  for (const auto& f : formatList_) {
    // The code is flushed into this same FORMAT record, since TBiffUCS::Flush appends to the
    // stream's last record.
    stream.Add(biffid::kFormat).WriteConst(static_cast<std::uint32_t>(f->FormatNumber), 2);
    TBiffUCS code(f->Text(), true);
    code.Flush(stream);
  }
  FlushList(xfList_, stream);
  FlushList(styleList_, stream);
  TBiffRecord palette = stream.Add(biffid::kPalette);
  palette.WriteConst(56, 2);
  // Only entries 8 to 63 are written, 56 values of 4 bytes each; the first eight colours are not
  // part of this record.
  for (int i = 8; i < 64; ++i) palette.WriteConst(palette_[static_cast<std::size_t>(i)], 4);
  U16Record(stream, biffid::kUsesElfs, 0);
  for (const auto& sheet : sheetList_) {
    sheet->BoundSheetRecord = stream.Add(biffid::kBoundSheet);
    // A placeholder, patched with the sheet's stream position once the globals are complete.
    sheet->BoundSheetRecord.WriteConst(0, 4);
    sheet->BoundSheetRecord.WriteConst(sheet->Visibility, 1);
    sheet->BoundSheetRecord.WriteConst(static_cast<std::uint32_t>(sheet->SheetType), 1);
    // The name's length field is one byte: a longer name (a page's name from
    // a template or a script) would make a record whose length disagrees
    // with its characters, and readers would lose their place.
    TBiffUCS name(sheet->Name.substr(0, TBiffUCS::CutLength(sheet->Name, kMaxSheetName)), false);
    name.Flush(stream);
  }
  TBiffRecord country = stream.Add(biffid::kCountry);
  country.WriteConst(7, 2);
  country.WriteConst(7, 2);
  if (!pictureStore_.Empty()) {
    TEscherStream tree;
    pictureStore_.Flush(tree);
    FlushDrawing(stream, biffid::kMsoDrawingGroup, tree);
  }
  if (strings_.Count() > 0) {
    TBiffRecord sst = stream.Add(biffid::kSst);
    // Total string cells, then distinct strings, then the strings, which continue into CONTINUE
    // records as needed.
    sst.WriteConst(static_cast<std::uint32_t>(StringsCount()), 4);
    sst.WriteConst(static_cast<std::uint32_t>(strings_.Count()), 4);
    FlushList(strings_, stream);
  }
  if (linkTable_) {
    linkTable_->SheetCount = sheets;
    // Names 1251 lacks are held with kept bytes, as the formulas' references
    // are: 日本 and 中国 are two sheets, not both "??".
    for (int i = 0; i < sheets; ++i)
      linkTable_->SetSheetIndex(rtl::FromNativeText(rtl::WideToUtf8(sheetList_[i]->Name)), i);
    linkTable_->Flush(stream);
  }
  stream.AddEOF();
  for (const auto& sheet : sheetList_) {
    // The stream size at this point is where this sheet's BOF is about to go.
    sheet->BoundSheetRecord.WriteBytes(0, static_cast<std::uint32_t>(stream.GetSize()), 4);
    sheet->Flush(stream);
  }
  // Encryption runs after every offset has been patched, over the whole finished stream.
  if (encryption_) encryption_->EncryptStream(stream);
}

}  // namespace report
