// Attribute texts read again and again (a prepared page's object templates:
// every object of a page re-applies its template's font, frame, alignment
// and so on), each taken apart once per class: where each attribute lies,
// the property it names, its value already converted. Applying such a plan
// gives the same object as reading the text: every attribute whose effect
// depends on more than the class and the text (a text object's text, stored
// data, references, names, a value that does not convert, a sub-object of
// another class than when planned) is read the ordinary way at its turn, so
// errors and their messages stay the same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/strings.h"
#include "platform/rtl/typinfo.h"

namespace report {

namespace detail {

// Calls f(name, valueStart, valueEnd) for each attribute of an attribute
// text, as the serializer reads them.
template <typename F>
void ForEachAttribute(std::string_view text, F f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const std::size_t eq = text.find('=', pos);
    if (eq == std::string_view::npos) break;
    std::string_view name(text.data() + pos, eq - pos);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) break;
    const std::size_t open = text.find('"', eq);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) close = text.size();
    f(name, open + 1, close);
    pos = close + 1;
  }
}

}  // namespace detail

class TfrxTemplateCache {
 public:
  // Plans kept at most, and the longest text planned: beyond them texts
  // are read the ordinary way, so hostile input cannot grow the cache
  // without end.
  static constexpr std::size_t kMaxPlans = 4096;
  static constexpr std::size_t kMaxTextSize = 64 * 1024;

  void Clear() { plans_.clear(); }
  std::size_t Size() const { return plans_.size(); }

  // One attribute of a planned text.
  struct Step {
    enum Kind : std::uint8_t { kRead, kLeft, kTop, kWidth, kHeight, kOrd, kFloat, kStr, kWideStr, kVariant };
    Kind kind = kRead;
    bool text = false;                     // sets a text object's whole text
    std::string_view name, value;          // into the plan's copy of the text
    std::uint32_t firstHop = 0, hops = 0;  // the sub-objects a dotted name passes
    const rtl::TClassInfo* targetClass = nullptr;
    const rtl::TPropInfo* property = nullptr;
    long long ord = 0;
    long double number = 0;
    rtl::AnsiString str;
    rtl::WideString wide;
  };
  // One part of a dotted name: the class the object must have there, and
  // the property that leads on.
  struct Hop {
    const rtl::TClassInfo* cls;
    const rtl::TPropInfo* property;
  };
  struct Plan {
    std::string text;
    std::vector<Step> steps;
    std::vector<Hop> hops;
  };

  // The plan of a text for a class, nil when there is none yet.
  const Plan* Find(const rtl::TClassInfo& cls, bool oldFormat, std::string_view text) const;
  // Whether a plan of the text may be kept: the cache is not full and the
  // text not too long.
  bool CanKeep(std::string_view text) const { return plans_.size() < kMaxPlans && text.size() <= kMaxTextSize; }
  // Keeps the plan of the text lying there (replacing one of another text
  // that lay there before).
  const Plan* Keep(const rtl::TClassInfo& cls, bool oldFormat, std::string_view text, std::unique_ptr<Plan> plan);

 private:
  // Texts are found by where they lie (the templates' texts stay put while
  // pages are rebuilt) and checked byte for byte, so a different text at the
  // same place is never taken for the old one.
  struct Key {
    const char* data;
    std::size_t size;
    const rtl::TClassInfo* cls;
    bool oldFormat;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      auto h = reinterpret_cast<std::uintptr_t>(k.data) * 0x9E3779B97F4A7C15ull;
      h ^= (reinterpret_cast<std::uintptr_t>(k.cls) >> 4) + k.size * 31 + (k.oldFormat ? 1 : 0);
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  std::unordered_map<Key, std::unique_ptr<Plan>, KeyHash> plans_;
};

}  // namespace report
