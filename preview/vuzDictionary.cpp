/*
 * Maps aliases, compared without regard to case, to indexes into a list of source names and
 * objects. Each alias keeps the index it was first added with. An alphabetical view is rebuilt
 * lazily after a new alias arrives. Unique names are found by probing numbered aliases and caching
 * the run of numbers already taken per prefix.
 */
#include "preview/vuzDictionary.h"

#include <algorithm>
#include <string>

#include "platform/rtl/textcase.h"

namespace preview {

std::size_t TfrxDictionary::CaseFreeHash::operator()(std::string_view s) const {
  // Aliases that compare equal must hash alike, so the case folding here has to agree with what
  // CaseFreeEqual treats as the same text.
  std::size_t h = 14695981039346656037ULL;  // FNV-1a over the upper-case bytes
  for (char c : s) {
    // Aliases are mostly ASCII, whose upper case needs no table.
    const auto u = static_cast<unsigned char>(c);
    const unsigned char upper = u >= 0x80                ? static_cast<unsigned char>(rtl::AnsiUpperChar(c))
                                : (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 0x20)
                                                         : u;
    h ^= upper;
    h *= 1099511628211ULL;
  }
  return h;
}

bool TfrxDictionary::CaseFreeEqual::operator()(std::string_view a, std::string_view b) const {
  return rtl::AnsiSameText(a, b);
}

int TfrxDictionary::Find(std::string_view alias) const {
  // lookUps_ counts every lookup, including the probes made by CreateUniqueName.
  ++lookUps_;
  const auto it = aliases_.find(alias);
  return it == aliases_.end() ? -1 : it->second;
}

void TfrxDictionary::Add(const AnsiString& alias, const AnsiString& sourceName, rtl::TObject* object) {
  sources_.emplace_back(sourceName, object);
  // The source is appended even when the alias already exists; the alias then keeps pointing at
  // its first source, and the sorted view stays valid.
  if (aliases_.try_emplace(alias, static_cast<int>(sources_.size()) - 1).second) sortedValid_ = false;
}

AnsiString TfrxDictionary::AddUnique(const AnsiString& prefix, const AnsiString& sourceName, rtl::TObject* object) {
  AnsiString alias = CreateUniqueName(prefix);
  Add(alias, sourceName, object);
  return alias;
}

AnsiString TfrxDictionary::CreateUniqueName(const AnsiString& prefix) const {
  auto taken = [&](long long n) { return Find(prefix + std::to_string(n)) >= 0; };
  long long n = 10000;
  // Halving from 10000 (5000, 2500, … 4, 2) finds a taken number to start from without walking
  // every one; when none is taken n ends at 1. With prefix1..prefix3 taken, the loop stops at 2,
  // counting then skips 2 and 3, and the answer is prefix4 with run {2, 4}.
  while (n > 1) {
    if (taken(n)) break;
    n /= 2;
  }
  // Counting up from there, over the run already known to be taken.
  auto& run = takenRuns_[prefix];
  long long from = n;
  // A non-empty cached run that contains the starting point lets the count resume at the run's
  // end.
  if (run.first < run.second && n >= run.first && n <= run.second) {
    from = run.first;
    n = run.second;
  }
  while (taken(n)) ++n;
  run = {from, n};
  return prefix + std::to_string(n);
}

rtl::TObject* TfrxDictionary::GetObject(const AnsiString& alias) const {
  const int i = Find(alias);
  return i < 0 ? nullptr : sources_[static_cast<std::size_t>(i)].second;
}

AnsiString TfrxDictionary::GetSourceName(const AnsiString& alias) const {
  const int i = Find(alias);
  return i < 0 ? AnsiString() : sources_[static_cast<std::size_t>(i)].first;
}

const std::vector<std::pair<AnsiString, int>>& TfrxDictionary::Sorted() const {
  if (!sortedValid_) {
    sorted_.assign(aliases_.begin(), aliases_.end());
    std::sort(sorted_.begin(), sorted_.end(),
              [](const auto& a, const auto& b) { return rtl::AnsiCompareText(a.first, b.first) < 0; });
    sortedValid_ = true;
  }
  return sorted_;
}

const AnsiString& TfrxDictionary::SourceNameAt(int index) const {
  // index counts in alphabetical alias order, not in the order of adding.
  return sources_[static_cast<std::size_t>(Sorted()[static_cast<std::size_t>(index)].second)].first;
}

void TfrxDictionary::Clear() {
  aliases_.clear();
  sources_.clear();
  sorted_.clear();
  // An empty map has an empty sorted view, so the view counts as current.
  sortedValid_ = true;
  takenRuns_.clear();
}

}  // namespace preview
