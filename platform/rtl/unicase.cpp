#include "platform/rtl/unicase.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace rtl {

namespace {

struct UpperRun {
  char16_t first, last;
  std::uint8_t step;
  std::int32_t delta;
};

constexpr UpperRun kUpperRuns[] = {
#include "platform/rtl/unicode_upper.inc"
};

}  // namespace

char16_t WideUpperChar(char16_t c) {
  // The last run that starts at or before c; c is in it when on its step.
  const auto* run = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), c,
                                     [](char16_t v, const UpperRun& r) { return v < r.first; });
  if (run == std::begin(kUpperRuns)) return c;
  --run;
  if (c > run->last || (c - run->first) % run->step != 0) return c;
  return static_cast<char16_t>(c + run->delta);
}

}  // namespace rtl
