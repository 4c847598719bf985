/*
 * Derives the IPP keywords and the names people see for a destination's trays and paper sizes,
 * pairing the scheduler's keywords with the PPD's PageSize and InputSlot choices. InputSlotKeyword
 * spells a slot's keyword; FindInputSlot and FindPageSize find the PPD choice behind a keyword;
 * ShownTrayName and ShownMediaName then pick the text. PpdOptionHasIppAttribute and ShownDeviceUri
 * filter PPD options and hide credentials.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/print/shown_names_p.h"

namespace print {

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

}  // namespace

// The fixed table is matched case-insensitively; otherwise a hyphen goes before an upper-case
// letter that follows a lower-case one and before a digit that follows a letter, so "2ndTray"
// becomes "2nd-tray".
std::string InputSlotKeyword(std::string_view choice) {
  // The slots whose keywords are not their names spelt the IPP way.
  static const std::pair<const char*, const char*> kFixed[] = {
      {"upper", "top"},       {"lower", "bottom"},    {"cassette", "main"},  {"multipurpose", "by-pass-tray"},
      {"mp", "by-pass-tray"}, {"phototray", "photo"}, {"roll", "main-roll"}, {"cdtray", "disc"}};
  const std::string lowered = Lowered(choice);
  for (const auto& [name, keyword] : kFixed)
    if (lowered == name) return keyword;
  std::string out;
  char previous = 0;
  for (char c : choice) {
    const bool alnum = IsLower(c) || IsUpper(c) || IsDigit(c);
    // Any byte other than an ASCII letter or digit, such as a space, "_" or a UTF-8 byte, becomes
    // one hyphen; runs collapse, and leading ones are dropped, so " Manual Feed" becomes
    // "manual-feed".
    if (!alnum) {
      if (!out.empty() && out.back() != '-') out.push_back('-');
    } else {
      const bool wordStarts =
          (IsUpper(c) && IsLower(previous)) || (IsDigit(c) && (IsLower(previous) || IsUpper(previous)));
      if (wordStarts && !out.empty() && out.back() != '-') out.push_back('-');
      out.push_back(Lower(c));
    }
    previous = c;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

const TPpdChoice* FindInputSlot(const std::vector<TPpdChoice>& slots, std::string_view keyword, std::size_t position,
                                std::size_t count) {
  const auto claims = [&](const TPpdChoice& c) { return c.Keyword == keyword; };
  // Position is trusted only when both lists are equally long and no other choice claims the
  // keyword; otherwise the first choice claiming the keyword wins.
  if (count == slots.size() && position < slots.size()) {
    const TPpdChoice& same = slots[position];
    if (claims(same) || std::none_of(slots.begin(), slots.end(), claims)) return &same;
  }
  const auto it = std::find_if(slots.begin(), slots.end(), claims);
  return it == slots.end() ? nullptr : &*it;
}

const TPpdChoice* FindPageSize(const std::vector<TPpdChoice>& sizes, std::string_view keyword, double widthMM,
                               double lengthMM) {
  for (const TPpdChoice& s : sizes)
    if (s.Keyword == keyword) return &s;
  // Size fallback: for example, a 209.8 × 297.2 choice matches 210 × 297.
  for (const TPpdChoice& s : sizes)
    if (std::fabs(s.WidthMM - widthMM) <= 0.5 && std::fabs(s.LengthMM - lengthMM) <= 0.5) return &s;
  return nullptr;
}

std::string ShownTrayName(std::string_view keyword, const TPpdChoice* slot, std::string_view cupsText) {
  // A PPD text equal to its choice name ("Tray1") falls through to the CUPS text.
  if (slot && !slot->Text.empty() && slot->Text != slot->Name) return slot->Text;
  if (!cupsText.empty() && cupsText != keyword) return std::string(cupsText);
  return std::string(keyword);
}

std::string ShownMediaName(std::string_view keyword, const TPpdChoice* size, std::string_view cupsText) {
  // Unlike trays, a size's PPD text is shown even when it equals the choice name.
  if (size && !size->Text.empty()) return size->Text;
  if (!cupsText.empty()) return std::string(cupsText);
  return std::string(keyword);
}

}  // namespace print

namespace print {

bool PpdOptionHasIppAttribute(std::string_view name) {
  // The options the scheduler turns into media, media-source, sides,
  // printer-resolution, print-color-mode, print-quality, media-type and
  // output-bin (besides the page region, which follows the page size).
  static const char* const kMapped[] = {"PageSize",    "PageRegion",       "InputSlot", "Duplex",     "EFDuplex",
                                        "EFDuplexing", "KD03Duplex",       "JCLDuplex", "Resolution", "ColorModel",
                                        "ColorMode",   "cupsPrintQuality", "MediaType", "OutputBin"};
  for (const char* mapped : kMapped)
    if (name == mapped) return true;
  return false;
}

std::string ShownDeviceUri(std::string_view uri) {
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string_view::npos) return std::string(uri);
  const std::size_t start = scheme + 3;
  const std::size_t end = std::min(uri.find_first_of("/?#", start), uri.size());
  const std::size_t at = uri.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(uri);
  return std::string(uri.substr(0, start)) + std::string(uri.substr(start + at + 1));
}

}  // namespace print
