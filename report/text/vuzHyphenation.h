// Russian hyphenation by syllable rules, used when a text object breaks words.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/rtl/strings.h"

namespace report {

// The positions after which an upper-case Windows-1251 word may be
// hyphenated, ascending (position p splits the word into its first p letters
// and the rest). Words of three letters or fewer give none.
std::vector<int> vuzSyllablePositions(const rtl::AnsiString& upperWord);
bool vuzContainsVowel(const rtl::AnsiString& upperWord);

// The largest of vuzSyllablePositions(word) below limit, or 0 without one,
// read from the start of the word only: head holds its first
// min(length, limit + 2) letters, length is the whole word's length and
// lastVowel the 0-based index of its last vowel (-1 without one). The time
// is that of the head, so cutting a long word line by line stays linear.
int vuzLastSyllablePosition(std::string_view head, std::size_t length, std::ptrdiff_t lastVowel, int limit);
bool vuzIsVowel(char upperLetter);

}  // namespace report
