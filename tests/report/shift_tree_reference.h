// The shift tree's relation computed the straightforward way, over every
// pair of boxes with a look at every box listed between them: the reference
// the sweep in report/vuzShiftTree.cpp is compared with.
#pragma once
#include <algorithm>
#include <vector>

#include "report/vuzShiftTree.h"

namespace report_test {

inline std::vector<std::vector<int>> ShiftTreeByPairs(const std::vector<report::TShiftTreeBox>& list) {
  constexpr long double kEps = 0.0001L;
  auto overlapsSpan = [](long double l1, long double r1, long double l2, long double r2) {
    return r1 - l2 > kEps && r2 - l1 > kEps;
  };
  std::vector<std::vector<int>> children(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const report::TShiftTreeBox& a = list[i];
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      const report::TShiftTreeBox& b = list[j];
      const bool overlapV = a.Bottom - b.Top > kEps && b.Bottom - a.Top > kEps;
      if (overlapV || !(a.Top < b.Top) || !overlapsSpan(a.Left, a.Right, b.Left, b.Right)) continue;
      const long double spanL = std::max(a.Left, b.Left), spanR = std::min(a.Right, b.Right);
      bool between = false;
      for (std::size_t k = i + 1; k < j && !between; ++k) {
        const report::TShiftTreeBox& m = list[k];
        const bool mOverA = m.Bottom - a.Top > kEps && a.Bottom - m.Top > kEps;
        const bool mOverB = m.Bottom - b.Top > kEps && b.Bottom - m.Top > kEps;
        if (!mOverA && !mOverB && overlapsSpan(m.Left, m.Right, spanL, spanR)) between = true;
      }
      if (!between) children[i].push_back(static_cast<int>(j));
    }
  }
  return children;
}

}  // namespace report_test
