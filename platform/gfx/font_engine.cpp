// Font matching (fontconfig), metrics and outlines (FreeType), shaping
// (HarfBuzz). Faces are opened once and kept for the life of the process;
// instances (a face at a pixel size) are cached by request.
#include "platform/gfx/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include "platform/rtl/files.h"
#include "platform/rtl/textcase.h"
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/strings.h"

namespace gfx {

namespace {

// Guards all shared font state: the face map, the instance cache, each face's advance table, and
// the per-instance glyph and pixel caches, which const methods write through `mutable`. Because it
// is recursive, a thread that holds it can call another locking method.
std::recursive_mutex& EngineMutex() {
  static std::recursive_mutex m;
  return m;
}

// Initialised once, on first use, by the lambda.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

std::string Lower(std::string_view s) { return rtl::LowerCase(s); }

// Metric-compatible families for the names documents use, tried before
// fontconfig's own rules so the choice does not depend on its configuration.
const char* KnownSubstitute(const std::string& lowerFamily) {
  // Keys are lower case and matched exactly, so callers must lower the family name first, as
  // MatchFont does.
  static const std::map<std::string, const char*> table = {
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      {"tahoma", "DejaVu Sans"},
      {"verdana", "DejaVu Sans"},
      {"wingdings", "DejaVu Sans"},
      {"symbol", "DejaVu Sans"},
      // Older Cyrillic editions of the same families.
      {"times new roman cyr", "Liberation Serif"},
      {"arial cyr", "Liberation Sans"},
      {"courier new cyr", "Liberation Mono"},
      {"ms serif", "Liberation Serif"},
  };
  auto it = table.find(lowerFamily);
  return it == table.end() ? nullptr : it->second;
}

// The few symbol-font codes documents draw (check-box marks, bullets) and
// their Unicode equivalents in ordinary fonts.
char32_t WingdingsToUnicode(char32_t c) {
  // Only the low byte is looked at, so a code and the same code plus 0xF000 map alike. An unlisted
  // code comes back as its low byte.
  switch (c & 0xFF) {
    case 0x6C: return 0x25CF;  // black circle
    case 0x6E: return 0x25A0;  // black square
    case 0x6F: return 0x25A1;  // white square
    case 0x71: return 0x2751;
    case 0x9F: return 0x2022;  // bullet
    case 0xA8: return 0x25FB;
    case 0xD8: return 0x27A2;
    case 0xE0: return 0x2192;
    case 0xFB: return 0x2718;  // heavy ballot X
    case 0xFC: return 0x2714;  // heavy check mark
    case 0xFD: return 0x2612;  // ballot box with X
    case 0xFE: return 0x2611;  // ballot box with check
    default: return c & 0xFF;
  }
}

// The symbol font's Greek letters and mathematical signs at their Unicode places.
char32_t SymbolToUnicode(char32_t c) {
  static const char16_t upper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                     0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                     0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
  static const char16_t lower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                     0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                     0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
  // Letters index the two arrays by their offset from 'A' or 'a'; for example 'a' (0x61) gives
  // lower[0]. Other bytes go through the switch.
  const char32_t b = c & 0xFF;
  if (b >= 'A' && b <= 'Z') return upper[b - 'A'];
  if (b >= 'a' && b <= 'z') return lower[b - 'a'];
  switch (b) {
    case 0xA3: return 0x2264;
    case 0xA5: return 0x221E;
    case 0xB0: return 0x00B0;
    case 0xB1: return 0x00B1;
    case 0xB3: return 0x2265;
    case 0xB4: return 0x00D7;
    case 0xB6: return 0x2202;
    case 0xB8: return 0x00F7;
    case 0xB9: return 0x2260;
    case 0xBB: return 0x2248;
    case 0xD6: return 0x221A;
    case 0xE5: return 0x2211;
    default: return b;
  }
}

// ---- faces

struct Face {
  // Face is one opened font file and face index, shared by every instance built on it.
  std::string path;
  int index = 0;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;                 // unscaled: positions in font units
  // Each entry starts at -1 and is filled the first time Impl::Units needs it.
  std::vector<std::int32_t> advanceUnits;  // per glyph, -1 until read
  std::string bytes;                       // the file, read when asked for
  bool bytesRead = false;
};

// Faces are never removed, so the Face pointers held by instances stay valid for the life of the
// process.
std::map<std::pair<std::string, int>, std::unique_ptr<Face>>& Faces() {
  static std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces;
  return faces;
}

Face* OpenFace(const std::string& path, int index) {
  auto key = std::make_pair(path, index);
  auto& faces = Faces();
  auto it = faces.find(key);
  if (it != faces.end()) return it->second.get();
  FT_Face ft = nullptr;
  // A failure is not recorded, so a path that cannot be opened is tried again on every call.
  if (FT_New_Face(Library(), path.c_str(), index, &ft) != 0 || !ft) return nullptr;
  auto f = std::make_unique<Face>();
  f->path = path;
  f->index = index;
  f->ft = ft;
  // HarfBuzz reads the tables itself; positions come out in font units.
  hb_face_t* hbFace = hb_ft_face_create_referenced(ft);
  f->hb = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  // Setting the scale to units per em keeps HarfBuzz positions in font units; Shape converts them
  // with Impl::scale.
  hb_font_set_scale(f->hb, ft->units_per_EM, ft->units_per_EM);
  f->advanceUnits.assign(static_cast<std::size_t>(ft->num_glyphs), -1);
  Face* raw = f.get();
  faces.emplace(key, std::move(f));
  return raw;
}

struct Match {
  std::string path;
  int index = 0;
  std::string family;
  bool syntheticBold = false;
  bool syntheticItalic = false;
};

// The generic family that stands for a kind of face, or none.
const char* GenericFamily(TFontFamilyKind kind) {
  switch (kind) {
    case fkRoman: return "serif";
    case fkSwiss: return "sans-serif";
    case fkModern: return "monospace";
    case fkScript: return "cursive";
    case fkDecorative: return "fantasy";
    default: return nullptr;
  }
}

// The face fontconfig picks for a family; `generic` (when given) follows the
// family in the pattern, so a missing family falls back on a face of that
// kind while a present one still wins.
bool FcMatchFamily(const std::string& family, bool bold, bool italic, Match& out, const char* generic = nullptr) {
  // FcInit runs once, through the initialiser of a static.
  static bool inited = FcInit();
  (void)inited;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // The generic name is a second family entry, so fontconfig uses it only when `family` itself has
  // no match.
  if (generic) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!m) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(m, FC_SLANT, 0, &slant);
    if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch) out.family = reinterpret_cast<char*>(fam);
    out.path = reinterpret_cast<char*>(file);
    // Only the low 16 bits are kept as the face index.
    out.index = index & 0xFFFF;
    // Bold is synthesised when bold was asked for but the match is lighter than demibold. Italic
    // is synthesised only when the match is upright roman, so an oblique match counts as slanted.
    out.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    out.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
  }
  FcPatternDestroy(m);
  return ok;
}

Match MatchFont(const std::string& family, bool bold, bool italic, TFontFamilyKind kind = fkDontCare) {
  Match m;
  const char* sub = KnownSubstitute(Lower(family));
  // The substitute is used only when fontconfig actually returned that family. Otherwise matching
  // continues with the requested name.
  if (sub && FcMatchFamily(sub, bold, italic, m) && Lower(m.family) == Lower(sub)) return m;
  const char* generic = GenericFamily(kind);
  const std::string fallback = generic ? generic : "sans-serif";
  // An empty family name goes straight to the generic family, or to sans-serif.
  if (FcMatchFamily(family.empty() ? fallback : family, bold, italic, m, generic)) return m;
  // The last resort. Its result is not checked, so `m` may come back with an empty path, which
  // BuildInstance handles.
  FcMatchFamily(fallback, bold, italic, m);
  return m;
}

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

std::string Utf16BeToUtf8(const FT_Byte* s, FT_UInt len) {
  std::u16string w;
  // Each pair of bytes is one big-endian UTF-16 unit. An odd trailing byte is dropped.
  for (FT_UInt i = 0; i + 1 < len; i += 2) w.push_back(static_cast<char16_t>((s[i] << 8) | s[i + 1]));
  return rtl::WideToUtf8(w);
}

std::string SfntName(FT_Face face, FT_UShort nameId) {
  FT_UInt n = FT_Get_Sfnt_Name_Count(face);
  std::string fallback;
  for (FT_UInt i = 0; i < n; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != nameId) continue;
    // The Windows entry for language 0x409 wins at once. Otherwise the first Macintosh entry is
    // returned with its bytes as they are, or an empty string when there is neither.
    if (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == 0x409)
      return Utf16BeToUtf8(name.string, name.string_len);
    if (fallback.empty() && name.platform_id == TT_PLATFORM_MACINTOSH)
      fallback.assign(reinterpret_cast<const char*>(name.string), name.string_len);
  }
  return fallback;
}

// A read past the end gives 0 instead of failing, so ReadDirectory's own bounds checks decide what
// is valid.
std::uint32_t ReadU32(const std::string& s, std::size_t at) {
  if (at + 4 > s.size()) return 0;
  auto b = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}
std::uint16_t ReadU16(const std::string& s, std::size_t at) {
  if (at + 2 > s.size()) return 0;
  auto b = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v >> 24);
  s[at + 1] = static_cast<char>(v >> 16);
  s[at + 2] = static_cast<char>(v >> 8);
  s[at + 3] = static_cast<char>(v);
}
void PutU16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v);
}

// Sums the table as big-endian 32-bit words, with a short last word padded with zeros; for
// example, a 5-byte table counts as two words.
std::uint32_t TableChecksum(const std::string& s, std::size_t at, std::size_t len) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < len; i += 4) {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k)
      w = (w << 8) | (at + i + k < s.size() && i + k < len ? static_cast<unsigned char>(s[at + i + k]) : 0);
    sum += w;
  }
  return sum;
}

struct TableEntry {
  std::uint32_t tag, checksum, offset, length;
};

// The table directory of the face at `dirOffset` of a font file.
bool ReadDirectory(const std::string& file, std::size_t dirOffset, std::uint32_t& version,
                   std::vector<TableEntry>& tables) {
  if (dirOffset + 12 > file.size()) return false;
  version = ReadU32(file, dirOffset);
  std::uint16_t n = ReadU16(file, dirOffset + 4);
  // The whole directory, 16 bytes per table, must fit before any entry is read.
  if (dirOffset + 12 + std::size_t(n) * 16 > file.size()) return false;
  tables.clear();
  for (std::uint16_t i = 0; i < n; ++i) {
    std::size_t e = dirOffset + 12 + std::size_t(i) * 16;
    TableEntry t{ReadU32(file, e), ReadU32(file, e + 4), ReadU32(file, e + 8), ReadU32(file, e + 12)};
    // The check is done in size_t, so offset plus length cannot wrap. Any table that runs past the
    // file makes the whole directory invalid.
    if (std::size_t(t.offset) + t.length > file.size()) return false;
    tables.push_back(t);
  }
  return true;
}

// One face as a standalone font file: the tables of its directory copied
// after a fresh directory, 4-byte aligned, with the whole-file checksum in
// 'head' recomputed.
std::string BuildStandalone(const std::string& file, std::uint32_t version, const std::vector<TableEntry>& tables) {
  std::vector<TableEntry> sorted = tables;
  std::sort(sorted.begin(), sorted.end(), [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
  const std::uint16_t n = static_cast<std::uint16_t>(sorted.size());
  // entrySelector becomes floor(log2 n); for example, n = 10 gives 3, a searchRange of 128 and a
  // rangeShift of 160 - 128 = 32.
  std::uint16_t entrySelector = 0;
  while ((1u << (entrySelector + 1)) <= n) ++entrySelector;
  const std::uint16_t searchRange = static_cast<std::uint16_t>((1u << entrySelector) * 16);
  std::string out(12 + std::size_t(n) * 16, '\0');
  PutU32(out, 0, version);
  PutU16(out, 4, n);
  PutU16(out, 6, searchRange);
  PutU16(out, 8, entrySelector);
  PutU16(out, 10, static_cast<std::uint16_t>(n * 16 - searchRange));
  std::size_t headAt = 0;
  for (std::uint16_t i = 0; i < n; ++i) {
    const auto& t = sorted[i];
    std::size_t at = out.size();
    out.append(file, t.offset, t.length);
    // Pads each table to a 4-byte boundary, so the next table's offset is aligned.
    out.append((4 - out.size() % 4) % 4, '\0');
    if (t.tag == TFontInstance::MakeTag("head")) {
      headAt = at;
      // The 'head' checksum-adjustment field is zeroed before the table and file checksums are
      // taken, as the font format requires.
      if (t.length >= 12) PutU32(out, at + 8, 0);
    }
    std::size_t e = 12 + std::size_t(i) * 16;
    PutU32(out, e, t.tag);
    PutU32(out, e + 4, TableChecksum(out, at, t.length));
    PutU32(out, e + 8, static_cast<std::uint32_t>(at));
    PutU32(out, e + 12, t.length);
  }
  // The directory always comes first, so a 'head' table can never be at offset 0 and headAt is
  // zero only when there is none. The adjustment is the format's fixed constant minus the
  // whole-file sum.
  if (headAt) PutU32(out, headAt + 8, 0xB1B0AFBAu - TableChecksum(out, 0, out.size()));
  return out;
}

struct RequestHash {
  std::size_t operator()(const TFontRequest& r) const {
    std::size_t h = std::hash<std::string>()(r.family);
    // Folds each field into the hash of the family name. The three style flags share one value as
    // separate bits.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(r.height));
    mix(static_cast<std::size_t>(r.weight));
    mix(r.italic | (r.underline << 1) | (r.strikeOut << 2));
    mix(r.charset);
    mix(r.pitch);
    mix(r.kind);
    mix(static_cast<std::size_t>(r.escapement));
    return h;
  }
};

// A bounded cache: the least recently used instances go first.
struct InstanceCache {
  // A hit in Get moves its entry to the front, and an insert beyond kLimit drops the entry at the
  // back.
  static constexpr std::size_t kLimit = 512;
  std::list<std::pair<TFontRequest, TFontInstancePtr>> order;
  // Maps a request to its list node, so a hit can be moved to the front with splice without
  // searching the list.
  std::unordered_map<TFontRequest, decltype(order)::iterator, RequestHash> index;
};
InstanceCache& Cache() {
  static InstanceCache c;
  return c;
}

}  // namespace

// ------------------------------------------------------------------ Impl

struct TFontInstance::Impl {
  TFontRequest request;
  Face* face = nullptr;
  std::string family;
  double ppem = 16;
  double scale = 1;  // pixels per font unit
  bool synthBold = false;
  bool synthItalic = false;
  // Impl is the shared state behind one instance. Its caches are filled lazily under the engine
  // mutex.
  char32_t (*symbolMap)(char32_t) = nullptr;  // a symbol family drawn with an ordinary font
  bool nativeSymbol = false;                  // the face has a symbol cmap (U+F0xx)
  TTextMetric tm;
  TOutlineTextMetric otm;
  mutable std::vector<std::int32_t> charGlyph;  // glyph per code below kDirect, -1 unknown
  // Advance in pixels per code below kDirect, -1 unknown: text layout measures
  // the same Latin and Cyrillic letters of one face, size and style over and
  // over, so each is worked out once.
  mutable std::vector<std::int32_t> charPixels;
  static constexpr char32_t kDirect = 0x500;

  // The symbol map is applied first, so the cache is keyed by the mapped code. A missing glyph (0)
  // is cached too, so it is not looked up again.
  std::uint32_t Glyph(char32_t ch) const {
    if (symbolMap) ch = symbolMap(ch);
    if (ch < kDirect && charGlyph[ch] >= 0) return static_cast<std::uint32_t>(charGlyph[ch]);
    std::uint32_t g = FT_Get_Char_Index(face->ft, ch);
    // A symbol-cmap face stores byte codes at U+F000 plus the code, so that place is tried when
    // the plain code has no glyph.
    if (!g && nativeSymbol && ch < 0x100) g = FT_Get_Char_Index(face->ft, 0xF000 + ch);
    if (ch < kDirect) charGlyph[ch] = static_cast<std::int32_t>(g);
    return g;
  }
  // An index beyond the face's glyph count gives 0. Otherwise the unscaled advance is read once
  // per face and shared by every instance of that face. A failed FT_Get_Advance leaves 0, which is
  // stored.
  int Units(std::uint32_t glyph) const {
    if (glyph >= face->advanceUnits.size()) return 0;
    auto& a = face->advanceUnits[glyph];
    if (a < 0) {
      FT_Fixed adv = 0;
      FT_Get_Advance(face->ft, glyph, FT_LOAD_NO_SCALE, &adv);
      a = static_cast<std::int32_t>(adv);
    }
    return a;
  }
  int Pixels(std::uint32_t glyph) const {
    int px = RoundHalfUp(Units(glyph) * scale);
    // Synthetic bold widens each non-empty advance by one pixel. For example, 1139 units at
    // 16/2048 px per unit is 8.9, which rounds to 9 and becomes 10 when bold is synthesised.
    if (synthBold && px > 0) ++px;
    return px;
  }
  int CharPixels(char32_t ch) const {
    if (ch >= kDirect) return Pixels(Glyph(ch));
    std::int32_t& px = charPixels[ch];
    if (px < 0) px = Pixels(Glyph(ch));
    return px;
  }
};

TFontRequest TFontRequest::FromFont(const TFont& font) {
  TFontRequest r;
  // A family named beyond 1251 is held with kept bytes, as a file's name.
  r.family = rtl::NativeText(font.Name());
  r.height = font.Height();
  // Only two weights are produced, 700 for bold and 400 otherwise.
  r.weight = font.Style().Contains(fsBold) ? 700 : 400;
  r.italic = font.Style().Contains(fsItalic);
  r.underline = font.Style().Contains(fsUnderline);
  r.strikeOut = font.Style().Contains(fsStrikeOut);
  r.charset = font.Charset();
  r.pitch = font.Pitch();
  r.escapement = font.Orientation();
  return r;
}

TFontInstance::TFontInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TFontInstance::~TFontInstance() = default;

namespace {

std::unique_ptr<TFontInstance::Impl> BuildInstance(const TFontRequest& req, const Match* given = nullptr) {
  auto p = std::make_unique<TFontInstance::Impl>();
  p->request = req;
  // Any weight from 600 up is matched as bold.
  const bool bold = req.weight >= 600;
  Match m = given ? *given : MatchFont(req.family, bold, req.italic, req.kind);
  p->face = m.path.empty() ? nullptr : OpenFace(m.path, m.index);
  // When fontconfig gave no family name, FreeType's is used.
  if (p->face && m.family.empty() && p->face->ft->family_name) m.family = p->face->ft->family_name;
  if (!p->face) {
    Match fallback;
    // If this face cannot be opened either, `face` stays null; the metric code below then falls
    // back to fixed proportions.
    FcMatchFamily("DejaVu Sans", bold, req.italic, fallback);
    p->face = OpenFace(fallback.path, fallback.index);
    m = fallback;
  }
  p->family = m.family;
  p->synthBold = m.syntheticBold;
  p->synthItalic = m.syntheticItalic;
  std::string lf = Lower(req.family);
  // A symbol mapping is used only when the matched family differs from the requested one, so a
  // real Wingdings or Symbol face keeps its own character map.
  if (Lower(m.family) != lf) {
    if (lf == "wingdings")
      p->symbolMap = WingdingsToUnicode;
    else if (lf == "symbol")
      p->symbolMap = SymbolToUnicode;
  }
  FT_Face ft = p->face ? p->face->ft : nullptr;
  if (ft) {
    for (int i = 0; i < ft->num_charmaps; ++i)
      if (ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) p->nativeSymbol = true;
    // The Unicode map is preferred. The symbol map is selected only when there is no Unicode map.
    if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0 && p->nativeSymbol)
      FT_Select_Charmap(ft, FT_ENCODING_MS_SYMBOL);
  }
  p->charGlyph.assign(TFontInstance::Impl::kDirect, -1);
  p->charPixels.assign(TFontInstance::Impl::kDirect, -1);

  // Without a face, 2048 units per em is assumed, and the ascent and descent become 0.9 and 0.2 of
  // that.
  const double upem = ft && ft->units_per_EM ? ft->units_per_EM : 2048;
  auto* os2 = ft ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)) : nullptr;
  auto* hhea = ft ? static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA)) : nullptr;
  auto* post = ft ? static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)) : nullptr;
  const double winAsc = os2 ? os2->usWinAscent : (ft ? ft->ascender : upem * 0.9);
  const double winDesc = os2 ? os2->usWinDescent : (ft ? -ft->descender : upem * 0.2);
  // A negative height is the em size in pixels. A positive height is the cell height, ascent plus
  // descent, so the em is scaled down to fit it; for example, 20 px with 2048 units and a cell of
  // 2500 gives 16.384 ppem. Zero gives 16.
  if (req.height < 0)
    p->ppem = -static_cast<double>(req.height);
  else if (req.height > 0)
    p->ppem = req.height * upem / std::max(1.0, winAsc + winDesc);
  else
    p->ppem = 16;
  p->ppem = std::min(p->ppem, 1e7);  // keeps every metric within int
  p->scale = p->ppem / upem;
  const double s = p->scale;

  TTextMetric& tm = p->tm;
  tm.tmAscent = RoundHalfUp(winAsc * s);
  tm.tmDescent = RoundHalfUp(winDesc * s);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // Internal leading is the cell minus the em, and is never negative.
  tm.tmInternalLeading = std::max(0, tm.tmHeight - RoundHalfUp(p->ppem));
  if (hhea) {
    // External leading is the extra height of the hhea line over the Windows cell, clamped at 0.
    double gap = (hhea->Ascender - hhea->Descender + hhea->Line_Gap) - (winAsc + winDesc);
    tm.tmExternalLeading = std::max(0, RoundHalfUp(gap * s));
  }
  tm.tmAveCharWidth = os2 ? RoundHalfUp(os2->xAvgCharWidth * s) : RoundHalfUp(p->ppem / 2);
  tm.tmMaxCharWidth = hhea ? RoundHalfUp(hhea->advance_Width_Max * s) : RoundHalfUp(p->ppem);
  tm.tmWeight = p->synthBold ? 700 : (os2 ? os2->usWeightClass : req.weight);
  tm.tmItalic = req.italic;
  tm.tmUnderlined = req.underline;
  tm.tmStruckOut = req.strikeOut;
  const bool fixedPitch = post && post->isFixedPitch;
  // The low bit is set for a proportional face, bits 2 and 4 are always set, and 0x30 is added for
  // a fixed-pitch face.
  tm.tmPitchAndFamily = static_cast<std::uint8_t>((fixedPitch ? 0 : 1) | 2 | 4 | (fixedPitch ? 0x30 : 0));
  if (req.charset == SYMBOL_CHARSET || p->nativeSymbol || p->symbolMap != nullptr)
    tm.tmCharSet = SYMBOL_CHARSET;
  else
    tm.tmCharSet = req.charset == DEFAULT_CHARSET ? TFontCharset(RUSSIAN_CHARSET) : req.charset;
  if (os2) {
    tm.tmFirstChar = os2->usFirstCharIndex;
    tm.tmLastChar = os2->usLastCharIndex;
    if (os2->version >= 2 && os2->usDefaultChar) tm.tmDefaultChar = os2->usDefaultChar;
    if (os2->version >= 2 && os2->usBreakChar) tm.tmBreakChar = os2->usBreakChar;
  }

  TOutlineTextMetric& o = p->otm;
  o.otmTextMetrics = tm;
  o.otmEMSquare = static_cast<unsigned>(upem);
  if (os2) {
    o.otmfsSelection = os2->fsSelection;
    o.otmfsType = os2->fsType;
    o.otmAscent = RoundHalfUp(os2->sTypoAscender * s);
    o.otmDescent = RoundHalfUp(os2->sTypoDescender * s);
    o.otmLineGap = static_cast<unsigned>(std::max(0, RoundHalfUp(os2->sTypoLineGap * s)));
    if (os2->version >= 2) {
      o.otmsCapEmHeight = static_cast<unsigned>(std::max(0, RoundHalfUp(os2->sCapHeight * s)));
      o.otmsXHeight = static_cast<unsigned>(std::max(0, RoundHalfUp(os2->sxHeight * s)));
    }
    o.otmsStrikeoutSize = static_cast<unsigned>(std::max(1, RoundHalfUp(os2->yStrikeoutSize * s)));
    o.otmsStrikeoutPosition = RoundHalfUp(os2->yStrikeoutPosition * s);
  }
  if (ft) {
    o.otmrcFontBox = {RoundHalfUp(ft->bbox.xMin * s), RoundHalfUp(ft->bbox.yMax * s), RoundHalfUp(ft->bbox.xMax * s),
                      RoundHalfUp(ft->bbox.yMin * s)};
  }
  if (hhea) {
    o.otmMacAscent = RoundHalfUp(hhea->Ascender * s);
    o.otmMacDescent = RoundHalfUp(hhea->Descender * s);
    o.otmMacLineGap = static_cast<unsigned>(std::max(0, RoundHalfUp(hhea->Line_Gap * s)));
    o.otmsCharSlopeRise = hhea->caret_Slope_Rise;
    o.otmsCharSlopeRun = hhea->caret_Slope_Run;
  }
  if (post) {
    // The post table stores the angle as 16.16 fixed-point degrees, and it is converted to tenths;
    // for example, -12.0 degrees gives -120.
    o.otmItalicAngle = static_cast<int>(std::lround(post->italicAngle / 65536.0 * 10));
    o.otmsUnderscoreSize = std::max(1, RoundHalfUp(post->underlineThickness * s));
    o.otmsUnderscorePosition = RoundHalfUp(post->underlinePosition * s);
  }
  if (p->synthItalic && o.otmItalicAngle == 0) o.otmItalicAngle = -120;  // the renderer slants by about 12 degrees
  if (ft) {
    o.otmpFamilyName = SfntName(ft, TT_NAME_ID_FONT_FAMILY);
    o.otmpStyleName = SfntName(ft, TT_NAME_ID_FONT_SUBFAMILY);
    o.otmpFaceName = SfntName(ft, TT_NAME_ID_FULL_NAME);
    o.otmpFullName = SfntName(ft, TT_NAME_ID_UNIQUE_ID);
  }
  return p;
}

}  // namespace

TFontInstancePtr TFontInstance::Get(const TFontRequest& request) {
  std::lock_guard lock(EngineMutex());
  auto& cache = Cache();
  auto it = cache.index.find(request);
  if (it != cache.index.end()) {
    // A hit moves its node to the front and returns the instance that is already shared.
    cache.order.splice(cache.order.begin(), cache.order, it->second);
    return it->second->second;
  }
  // The instance is built while the lock is held. An evicted instance stays alive for as long as a
  // caller holds its pointer.
  auto inst = std::make_shared<const TFontInstance>(BuildInstance(request));
  cache.order.emplace_front(request, inst);
  cache.index[request] = cache.order.begin();
  if (cache.order.size() > InstanceCache::kLimit) {
    cache.index.erase(cache.order.back().first);
    cache.order.pop_back();
  }
  return inst;
}

// Bypasses fontconfig and the cache: the given file and face are used as the match, and a new
// instance is built on each call. A file that cannot be opened gives nullptr.
TFontInstancePtr TFontInstance::GetFromFile(const std::string& path, int faceIndex, const TFontRequest& request) {
  std::lock_guard lock(EngineMutex());
  Match m;
  m.path = path;
  m.index = faceIndex;
  if (!OpenFace(path, faceIndex)) return nullptr;
  return std::make_shared<const TFontInstance>(BuildInstance(request, &m));
}

std::string TFontInstance::ResolveFamily(const std::string& family, bool bold, bool italic) {
  std::lock_guard lock(EngineMutex());
  // Runs the same matching as Get and returns only the family name it finds, without building an
  // instance.
  return MatchFont(family, bold, italic).family;
}

// Only the instance cache is emptied. Instances that callers still hold remain valid, and opened
// faces stay open.
void TFontInstance::ClearCache() {
  std::lock_guard lock(EngineMutex());
  Cache().order.clear();
  Cache().index.clear();
}

const TFontRequest& TFontInstance::Request() const { return impl_->request; }
const std::string& TFontInstance::FamilyName() const { return impl_->family; }
const std::string& TFontInstance::FilePath() const { return impl_->face->path; }
int TFontInstance::FaceIndex() const { return impl_->face->index; }
double TFontInstance::PixelsPerEm() const { return impl_->ppem; }
bool TFontInstance::SyntheticBold() const { return impl_->synthBold; }
bool TFontInstance::SyntheticItalic() const { return impl_->synthItalic; }
bool TFontInstance::IsSymbolFont() const { return impl_->symbolMap != nullptr || impl_->nativeSymbol; }
const TTextMetric& TFontInstance::TextMetrics() const { return impl_->tm; }
const TOutlineTextMetric& TFontInstance::OutlineTextMetrics() const { return impl_->otm; }
void* TFontInstance::NativeFace() const { return impl_->face ? impl_->face->ft : nullptr; }

std::uint32_t TFontInstance::GlyphIndex(char32_t ch) const {
  std::lock_guard lock(EngineMutex());
  return impl_->Glyph(ch);
}

namespace {
// Walks UTF-16 units, calling f(index, code point, units) once per character.
template <class F>
void ForEachChar(std::u16string_view text, F f) {
  // A high surrogate followed by a low one is combined into a single code point; for example, D83D
  // DE00 gives 0x1F600. A lone surrogate is passed on as a character by itself.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      f(i, c, 2);
      ++i;
    } else {
      f(i, c, 1);
    }
  }
}
}  // namespace

// One glyph is produced per character, so a surrogate pair gives one entry and the result can be
// shorter than the text.
std::vector<std::uint32_t> TFontInstance::GlyphIndices(std::u16string_view text) const {
  std::lock_guard lock(EngineMutex());
  std::vector<std::uint32_t> out;
  ForEachChar(text, [&](std::size_t, char32_t c, int) { out.push_back(impl_->Glyph(c)); });
  return out;
}

int TFontInstance::GlyphAdvance(std::uint32_t glyph) const {
  std::lock_guard lock(EngineMutex());
  return impl_->Pixels(glyph);
}

int TFontInstance::GlyphAdvanceUnits(std::uint32_t glyph) const {
  std::lock_guard lock(EngineMutex());
  return impl_->Units(glyph);
}

int TFontInstance::CharAdvance(char32_t ch) const {
  std::lock_guard lock(EngineMutex());
  return impl_->CharPixels(ch);
}

std::vector<int> TFontInstance::Advances(std::u16string_view text) const {
  std::lock_guard lock(EngineMutex());
  std::vector<int> out(text.size(), 0);
  // Advances are indexed by UTF-16 unit. The second unit of a pair stays 0, so the sum of the
  // vector equals TextWidth.
  ForEachChar(text, [&](std::size_t i, char32_t c, int) { out[i] = impl_->CharPixels(c); });
  return out;
}

int TFontInstance::TextWidth(std::u16string_view text) const {
  std::lock_guard lock(EngineMutex());
  int w = 0;
  ForEachChar(text, [&](std::size_t, char32_t c, int) { w += impl_->CharPixels(c); });
  return w;
}

// The height is the cell height, tmHeight, and does not include external leading.
TSize TFontInstance::TextExtent(std::u16string_view text) const { return {TextWidth(text), impl_->tm.tmHeight}; }

std::vector<TShapedGlyph> TFontInstance::Shape(std::u16string_view text, bool rightToLeft, bool kerning) const {
  std::lock_guard lock(EngineMutex());
  std::vector<TShapedGlyph> out;
  if (text.empty() || !impl_->face) return out;
  std::u16string mapped;
  if (impl_->symbolMap) {
    // The substitute font has the marks at their Unicode places.
    ForEachChar(text,
                [&](std::size_t, char32_t c, int) { mapped.push_back(static_cast<char16_t>(impl_->symbolMap(c))); });
    text = mapped;
  }
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf16(buf, reinterpret_cast<const std::uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  // The direction is set both before and after the guess, so the guess fills in the script and
  // language while the caller's direction is kept.
  hb_buffer_set_direction(buf, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  hb_buffer_set_direction(buf, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Kerning is switched on or off for the whole buffer.
  hb_feature_t kern{HB_TAG('k', 'e', 'r', 'n'), kerning ? 1u : 0u, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
  hb_shape(impl_->face->hb, buf, &kern, 1);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    TShapedGlyph g;
    g.glyph = info[i].codepoint;
    g.cluster = info[i].cluster;
    // Whole-pixel advances as for measuring, unless shaping changed the advance.
    int units = pos[i].x_advance;
    // For example, an unkerned glyph gets exactly Pixels(glyph), the same as measuring does. A
    // kerned one is rounded from its own units and gets no synthetic-bold pixel.
    g.advance = units == impl_->Units(g.glyph) ? impl_->Pixels(g.glyph) : RoundHalfUp(units * impl_->scale);
    g.xOffset = RoundHalfUp(pos[i].x_offset * impl_->scale);
    // The sign is flipped, because HarfBuzz offsets point up and canvas coordinates point down.
    g.yOffset = -RoundHalfUp(pos[i].y_offset * impl_->scale);
    out.push_back(g);
  }
  hb_buffer_destroy(buf);
  return out;
}

namespace {
enum class Strength { Ltr, Rtl, Neutral };
// A rough classification. The Hebrew, Arabic and related ranges and their presentation forms are
// right to left. ASCII letters and digits, letters from U+00C0 to U+1FFF other than × and ÷, and
// the CJK and compatibility ranges are left to right. Everything else, such as spaces and
// punctuation, is neutral.
Strength StrengthOf(char16_t c) {
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return Strength::Rtl;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
      (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000) || (c >= 0x3000 && c < 0xD800) || (c >= 0xF900 && c < 0xFB1D))
    return Strength::Ltr;
  return Strength::Neutral;
}
}  // namespace

std::vector<TFontInstance::TTextRun> TFontInstance::ItemizeLine(std::u16string_view text, bool rightToLeftBase) {
  // Strong directions first; a stretch of neutrals between two strong
  // characters of one direction takes it, any other the paragraph's.
  const std::size_t n = text.size();
  std::vector<int> dir(n, -1);  // 0 left to right, 1 right to left, -1 not yet known
  for (std::size_t i = 0; i < n; ++i) {
    Strength st = StrengthOf(text[i]);
    if (st != Strength::Neutral) dir[i] = st == Strength::Rtl;
  }
  const int base = rightToLeftBase ? 1 : 0;
  for (std::size_t i = 0; i < n;) {
    if (dir[i] >= 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && dir[j] < 0) ++j;
    // A run of neutrals at the start or end of the line is compared against the paragraph
    // direction on its open side. For example, ", " between two right-to-left letters becomes
    // right to left, but between a left-to-right letter and a right-to-left one it takes the base
    // direction.
    const int before = i > 0 ? dir[i - 1] : base, after = j < n ? dir[j] : base;
    for (std::size_t k = i; k < j; ++k) dir[k] = before == after ? before : base;
    i = j;
  }
  std::vector<TTextRun> runs;
  // Neighbouring characters with the same direction are merged into one run, and each run's start
  // is its index in the logical text.
  for (std::uint32_t i = 0; i < n; ++i) {
    const bool rtl = dir[i] == 1;
    if (!runs.empty() && runs.back().rightToLeft == rtl)
      ++runs.back().length;
    else
      runs.push_back({i, 1, rtl});
  }
  // In a right-to-left paragraph the runs read from the right.
  if (rightToLeftBase) std::reverse(runs.begin(), runs.end());
  return runs;
}

std::vector<TShapedGlyph> TFontInstance::ShapeLine(std::u16string_view text, bool rightToLeftBase) const {
  std::vector<TShapedGlyph> out;
  for (const TTextRun& r : ItemizeLine(text, rightToLeftBase)) {
    std::vector<TShapedGlyph> g = Shape(text.substr(r.start, r.length), r.rightToLeft);
    // Clusters come back relative to the run, so they are shifted to indexes in the whole line.
    for (auto& x : g) x.cluster += r.start;
    out.insert(out.end(), g.begin(), g.end());
  }
  return out;
}

std::string TFontInstance::FontData(std::uint32_t tableTag) const {
  std::lock_guard lock(EngineMutex());
  Face* f = impl_->face;
  if (!f) return {};
  // The file is read once and kept for the process. A file that cannot be read leaves the bytes
  // empty and is not retried, so later calls fail in ReadDirectory and return an empty string.
  if (!f->bytesRead) {
    std::ifstream in(f->path, std::ios::binary);
    f->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    f->bytesRead = true;
  }
  const std::string& file = f->bytes;
  std::size_t dir = 0;
  // A collection file starts with the 'ttcf' tag, the face count at offset 8 and the face
  // directory offsets from offset 12.
  const bool collection = ReadU32(file, 0) == MakeTag("ttcf");
  if (collection) {
    std::uint32_t count = ReadU32(file, 8);
    if (static_cast<std::uint32_t>(f->index) >= count) return {};
    dir = ReadU32(file, 12 + std::size_t(f->index) * 4);
  }
  std::uint32_t version = 0;
  std::vector<TableEntry> tables;
  if (!ReadDirectory(file, dir, version, tables)) return {};
  // A non-zero tag returns just that table's bytes from this face's directory, or nothing when the
  // face has no such table.
  if (tableTag != 0) {
    for (const auto& t : tables)
      if (t.tag == tableTag) return file.substr(t.offset, t.length);
    return {};
  }
  // A plain font file is returned whole. A collection member is rebuilt as a standalone file.
  if (!collection) return file;
  return BuildStandalone(file, version, tables);
}

std::vector<TFontInstance::TPathCommand> TFontInstance::GlyphOutline(std::uint32_t glyph) const {
  std::lock_guard lock(EngineMutex());
  std::vector<TPathCommand> out;
  FT_Face ft = impl_->face ? impl_->face->ft : nullptr;
  // The outline is loaded unscaled and unhinted, then scaled by Impl::scale here, with y flipped
  // so that it points down.
  if (!ft || FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return out;
  if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return out;
  struct Ctx {
    std::vector<TPathCommand>* out;
    double s;
    double lastX = 0, lastY = 0;
    bool open = false;
  } ctx{&out, impl_->scale};
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    // A move starts a new contour, so the previous open one is closed first.
    if (c->open) c->out->push_back({TPathCommand::Close, 0, 0, 0, 0, 0, 0});
    c->lastX = to->x * c->s;
    c->lastY = -to->y * c->s;
    c->out->push_back({TPathCommand::Move, c->lastX, c->lastY, 0, 0, 0, 0});
    c->open = true;
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    c->lastX = to->x * c->s;
    c->lastY = -to->y * c->s;
    c->out->push_back({TPathCommand::Line, c->lastX, c->lastY, 0, 0, 0, 0});
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* ctl, const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    double qx = ctl->x * c->s, qy = -ctl->y * c->s, x = to->x * c->s, y = -to->y * c->s;
    // The quadratic curve is raised to a cubic one, with each control point two thirds of the way
    // from its end towards q; for example, from 0 to 3 with q at 3 the control points are 2 and 3.
    c->out->push_back({TPathCommand::Cubic, c->lastX + 2.0 / 3 * (qx - c->lastX), c->lastY + 2.0 / 3 * (qy - c->lastY),
                       x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), x, y});
    c->lastX = x;
    c->lastY = y;
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    c->lastX = to->x * c->s;
    c->lastY = -to->y * c->s;
    c->out->push_back(
        {TPathCommand::Cubic, c1->x * c->s, -c1->y * c->s, c2->x * c->s, -c2->y * c->s, c->lastX, c->lastY});
    return 0;
  };
  FT_Outline_Decompose(&ft->glyph->outline, &funcs, &ctx);
  if (ctx.open) out.push_back({TPathCommand::Close, 0, 0, 0, 0, 0, 0});
  return out;
}

int PointSizeOf(const TFont& font) {
  // A negative height is taken to give the point size directly. Otherwise the size is derived from
  // the em, ppem times 72 over ppi; for example, 16 ppem at 96 ppi gives 12 points.
  if (font.Height() < 0) return font.Size();
  const double points = TFontInstance::Get(font)->PixelsPerEm() * 72 / font.PixelsPerInch();
  // The negated comparison also catches NaN. Both NaN and any size too big for an int give
  // INT_MAX.
  if (!(points < 2147483647.0)) return std::numeric_limits<int>::max();
  // A rounded size of 0 is reported as 1.
  return std::max(1, static_cast<int>(std::nearbyint(points)));
}

}  // namespace gfx
