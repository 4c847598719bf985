#include "report/text/vuzHyphenation.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/strings.h"

namespace report {

namespace {

using namespace rtl::literals;

constexpr std::string_view kVowels = "АЕЁИОУЫЭЮЯ"_cp;
constexpr std::string_view kConsonants = "БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ"_cp;  // with the signs and Й
constexpr std::string_view kSigns = "ЬЪ"_cp;
constexpr char kShortI = std::string_view("Й"_cp)[0];

bool In(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Whether the word of n letters may be hyphenated after its first p letters
// (0 < p < n). word holds at least min(n, p + 3) of its letters; firstVowel
// and lastVowel are the indices of its first and last vowel (npos and -1
// without one).
bool IsPosition(std::string_view word, std::size_t n, std::size_t p, std::size_t firstVowel, std::ptrdiff_t lastVowel) {
  const char c = word[p - 1], next = word[p];
  bool candidate = false;
  if (In(kConsonants, c)) {
    candidate = !In(kVowels, next) && !In(kSigns, next);
  } else if (In(kVowels, c)) {
    // A doubled consonant before a vowel is split between its two letters instead.
    const bool doubled = p + 2 < n && In(kConsonants, next) && word[p + 1] == next && In(kVowels, word[p + 2]);
    candidate = next != kShortI && !doubled;
  }
  // Both parts longer than one letter and each with a vowel.
  return candidate && p > 1 && n - p > 1 && firstVowel < p && lastVowel >= static_cast<std::ptrdiff_t>(p);
}

}  // namespace

bool vuzIsVowel(char upperLetter) { return In(kVowels, upperLetter); }

bool vuzContainsVowel(const rtl::AnsiString& upperWord) {
  return upperWord.find_first_of(kVowels) != std::string_view::npos;
}

std::vector<int> vuzSyllablePositions(const rtl::AnsiString& word) {
  // Positions are plain integers: a word of any length hyphenates (they were
  // once kept as character codes, which stopped at 254 and wrapped).
  std::vector<int> positions;
  const std::size_t n = word.size();
  if (n <= 3) return positions;
  const std::size_t firstVowel = word.find_first_of(kVowels);
  const std::size_t last = word.find_last_of(kVowels);
  const std::ptrdiff_t lastVowel = last == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(last);
  for (std::size_t p = 1; p < n; ++p)  // p is 1-based: the letter word[p - 1], the next one word[p]
    if (IsPosition(word, n, p, firstVowel, lastVowel)) positions.push_back(static_cast<int>(p));
  return positions;
}

int vuzLastSyllablePosition(std::string_view head, std::size_t length, std::ptrdiff_t lastVowel, int limit) {
  if (length <= 3 || limit <= 1) return 0;
  const std::size_t highest = std::min(static_cast<std::size_t>(limit) - 1, length - 1);
  if (head.size() < std::min(length, highest + 3)) return 0;  // not enough of the word to read
  const std::size_t firstVowel = head.find_first_of(kVowels);
  for (std::size_t p = highest; p >= 1; --p)
    if (IsPosition(head, length, p, firstVowel, lastVowel)) return static_cast<int>(p);
  return 0;
}

}  // namespace report
