// The in-memory workbook: sheets and every workbook-global table (fonts,
// number formats, cell formats, styles, shared strings, palette, pictures,
// formula sheet references, encryption). Equal fonts, cell formats and strings
// are stored once. Every adding operation takes the lock of its table, so
// several converter threads may fill one workbook.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/biff/biffEscher.h"
#include "export/biff/biffRC4.h"
#include "export/biff/biffRecords.h"
#include "export/biff/biffSheet.h"
#include "export/biff/biffStream.h"
#include "export/biff/durEdivazu.h"
#include "platform/rtl/threads.h"

namespace report {

class TBiffWorkbook : public TBiffObject {
 public:
  TBiffWorkbook();
  ~TBiffWorkbook() override;

  void LockSst() { sst_.Enter(); }
  void UnlockSst() { sst_.Leave(); }
  void LockFonts() { fonts_.Enter(); }
  void UnlockFonts() { fonts_.Leave(); }
  void LockXfs() { xfs_.Enter(); }
  void UnlockXfs() { xfs_.Leave(); }
  void LockSheets() { sheets_.Enter(); }
  void UnlockSheets() { sheets_.Leave(); }
  void LockStyles() { styles_.Enter(); }
  void UnlockStyles() { styles_.Leave(); }
  void LockColors() { colors_.Enter(); }
  void UnlockColors() { colors_.Leave(); }
  void LockPictures() { pictures_.Enter(); }
  void UnlockPictures() { pictures_.Leave(); }
  void LockFormats() { formats_.Enter(); }
  void UnlockFormats() { formats_.Leave(); }

  int AddSheet(std::unique_ptr<TBiffSheet> sheet);
  int GetSheetsCount() const { return sheetCount_.load(); }
  TBiffSheet* GetSheet(int index);
  // The index of an equal XF, or of the new one. Past the last index a
  // cell's 16-bit field holds (kMaxXF), a new cell XF gets the default cell
  // XF (15) and a new style XF the Normal style's (0) instead.
  int AddXF(std::unique_ptr<TBiffXF> xf);
  static constexpr int kMaxXF = 0xFFFF;
  int AddFont(std::unique_ptr<TBiffFont> font);
  int GetFontsCount() const { return fontCount_.load(); }
  TBiffFont* GetFont(int listIndex);
  // The number of an equal code, or of the new one: an automatic number is
  // the first free one from 164 + the count of codes; past the last number
  // (kMaxFormatNumber) a new code gets General (0). A code is cut to what its
  // 16-bit count holds (kMaxFormatCode, never half a surrogate pair).
  int AddFormat(const WideString& code, int number = -1);
  int SetFormat(int number, const WideString& code) { return AddFormat(code, number); }
  static constexpr int kMaxFormatNumber = 0xFFFF;
  static constexpr std::size_t kMaxFormatCode = 0xFFFF;
  // The most characters a cell's text keeps; the rest is cut.
  static constexpr std::size_t kMaxCellText = 32767;
  // What a sheet name's one-byte length field can count.
  static constexpr std::size_t kMaxSheetName = 255;
  // A plain text is looked up before any string object is made for it.
  int AddString(WideString text);
  int AddString(std::unique_ptr<TBiffUCS> string);
  int StringsCount();
  int UniqueStringsCount();
  // The shared string at a table index, or nullptr.
  const TBiffUCS* GetString(int index);
  int AddStyle(std::unique_ptr<TBiffStyle> style);
  int AddColor(std::uint32_t color);
  int AddBlip(std::unique_ptr<TEscherPicture> picture);
  int AddBitmap(int blipType, rtl::TStream& stream);
  // An enhanced metafile's bytes with its size in pixels (at 96 per inch).
  int AddMetafile(const std::string& emfBytes, int widthPx, int heightPx);
  TBiffLinkTable* GetLinkTable();
  void SetPassword(const WideString& password);
  // The salt and verifier of the next password come from these bytes (tests).
  void SetEncryptionSeed(std::optional<std::string> seed) { encryptionSeed_ = std::move(seed); }
  void Flush(TBiffStream& stream) override;

  // Drawing groups and shapes, under the pictures lock (sheets on several
  // threads share the picture storage).
  TEscherGroup* AddDrawingGroup();
  TEscherShape* AddShape(TEscherGroup* group);
  TEscherStorage& Pictures() { return pictureStore_; }

  const std::array<std::uint32_t, 64>& Palette() const { return palette_; }
  int PaletteCount() const { return paletteCount_; }
  TBiffWindow Window;
  TBiffRC4* Encryption() const { return encryption_.get(); }

 private:
  int AddColorInternal(std::uint32_t color);

  // The slot of the shared string equal to text and runs, or the empty slot
  // where it would go.
  std::size_t StringSlot(std::uint64_t hash, const WideString& text, const std::string& runs) const;
  int InsertString(std::size_t slot, std::uint64_t hash, std::unique_ptr<TBiffUCS> string);

  TObjList<TBiffUCS> strings_;
  // Shared strings by text and runs: open addressing, at most half full. A
  // slot holds the table index (-1 empty) and the high half of the string's
  // key, so that most probes are decided without touching the string.
  struct TStringSlot {
    std::int32_t index = -1;
    std::uint32_t check = 0;
  };
  std::vector<TStringSlot> stringSlots_;
  std::vector<std::uint64_t> stringKeys_;  // by table index, for growing
  TObjList<TBiffSheet> sheetList_;
  TObjList<TBiffStyle> styleList_;
  TObjList<TBiffUCS> formatList_;
  std::unordered_set<int> formatNumbers_;  // those of formatList_
  TEscherStorage pictureStore_;
  std::unique_ptr<TBiffLinkTable> linkTable_;
  std::once_flag linkTableOnce_;
  TObjList<TBiffFont> fontList_;
  // Fonts and cell formats by hash code: a workbook holds few, so a small
  // map serves better than a table of 65,536 buckets to clear.
  std::unordered_multimap<std::uint32_t, TBiffFont*> fontIndex_;
  TObjList<TBiffXF> xfList_;
  std::unordered_multimap<std::uint32_t, TBiffXF*> xfIndex_;
  std::array<std::uint32_t, 64> palette_{};
  int paletteCount_ = 0;
  std::unique_ptr<TBiffRC4> encryption_;
  std::optional<std::string> encryptionSeed_;
  std::atomic<int> sheetCount_{0}, fontCount_{0};
  rtl::TCriticalSection sst_, fonts_, xfs_, sheets_, styles_, colors_, pictures_, formats_;
};

// The index of the entry closest to colour (sum of the bytes of entry XOR colour).
int NearestColor(const std::uint32_t* palette, int count, std::uint32_t color);
// Removes every carriage return, keeping the line feeds.
void ValidateLineBreaks(WideString& text);

}  // namespace report
