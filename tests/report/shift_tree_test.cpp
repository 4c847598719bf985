// The shift tree's sweep against the pair-by-pair reference on seeded random
// bands: boxes on a coarse lattice nudged by fractions and multiples of the
// tolerance (touching edges, equal coordinates, overlaps just at and just
// past the tolerance, tops whose two-decimal keys list them out of order),
// boxes of no width or height, piles of boxes on one spot, tables of cells
// with merged cells and rule lines, and bands with a not-finite, huge or
// negative box (where the sweep closes nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "report/vuzShiftTree.h"
#include "shift_tree_reference.h"

namespace report_test {
namespace {

using report::TShiftTreeBox;
constexpr long double kEps = report::kShiftTreeTolerance;

class Bands {
 public:
  explicit Bands(unsigned seed) : rng_(seed) {}

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  // A small shift that lands an edge on, just inside or just past the
  // tolerance of a neighbour's, or moves a top across a key's rounding.
  long double Nudge() {
    static const long double nudges[] = {0,        0,         0,        0,         0,      0,      kEps,    -kEps,
                                         kEps / 2, -kEps / 2, 2 * kEps, -2 * kEps, 0.004L, 0.006L, -0.004L, 1e-12L};
    return nudges[Pick(0, static_cast<int>(std::size(nudges)) - 1)];
  }
  TShiftTreeBox Box(long double left, long double top, long double width, long double height) {
    return {left, top, left + width, top + height};
  }

  std::vector<TShiftTreeBox> Scattered(int count) {
    std::vector<TShiftTreeBox> boxes;
    const long double unit = Chance(50) ? 10 : 1;
    for (int i = 0; i < count; ++i) {
      const long double w = Chance(15) ? 0 : unit * Pick(1, 4) + Nudge();
      const long double h = Chance(15) ? 0 : unit * Pick(1, 3) + Nudge();
      boxes.push_back(Box(unit * Pick(0, 8) + Nudge(), unit * Pick(0, 8) + Nudge(), std::max<long double>(w, 0),
                          std::max<long double>(h, 0)));
    }
    return boxes;
  }

  // Rows of cells, some merged across columns, with gaps or touching, rule
  // lines of no height between rows and of no width between columns.
  std::vector<TShiftTreeBox> Table(int rows, int columns) {
    std::vector<TShiftTreeBox> boxes;
    const long double cellW = 30 + Pick(0, 3) * 0.5L, cellH = 10 + Pick(0, 2) * 0.25L;
    const long double gap = Chance(50) ? 0 : 2;
    const bool rules = Chance(50), columnRules = Chance(50), fullHeightRules = Chance(30);
    for (int r = 0; r < rows; ++r) {
      const long double top = r * (cellH + gap);
      if (rules) boxes.push_back(Box(0, top, columns * cellW, 0));
      for (int c = 0; c < columns;) {
        const int span = Chance(15) ? Pick(1, columns - c) : 1;
        long double left = c * cellW, width = span * cellW;
        if (Chance(10)) left += Nudge();
        if (Chance(10)) width += Nudge();
        boxes.push_back(Box(left, top, width, cellH));
        c += span;
        if (columnRules && !fullHeightRules && c < columns) boxes.push_back(Box(c * cellW, top, 0, cellH));
      }
    }
    if (columnRules && fullHeightRules)
      for (int c = 1; c < columns; ++c) boxes.push_back(Box(c * cellW, 0, 0, rows * (cellH + gap)));
    if (Chance(30)) boxes.push_back(Box(0, 0, columns * cellW, rows * (cellH + gap)));  // a frame round it all
    std::shuffle(boxes.begin(), boxes.end(), rng_);  // the band's order decides among equal keys
    return boxes;
  }

  std::vector<TShiftTreeBox> Pile(int count) {
    std::vector<TShiftTreeBox> boxes;
    for (int i = 0; i < count; ++i)
      boxes.push_back(Chance(70) ? Box(5 + Nudge(), 5 + Nudge(), 20, 10) : Box(Pick(0, 30), Pick(0, 30), 10, 10));
    return boxes;
  }

  // One box no sweep may rely on: not finite, beyond the safe range or of a
  // negative size.
  TShiftTreeBox Strange() {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    switch (Pick(0, 5)) {
      case 0: return Box(nan, 10, 20, 10);
      case 1: return Box(10, 10, 20, nan);
      case 2: return Box(10, 10, inf, 10);
      case 3: return Box(10, 10, -5, 10);
      case 4: return Box(10, 30, 20, -25);
      default: return Box(1e12L, 10, 20, 10);
    }
  }

  // The boxes as the engine lists them: ordered by top to two decimals
  // (equal keys in band order) after the strip above the band.
  std::vector<TShiftTreeBox> Listed(std::vector<TShiftTreeBox> boxes) {
    std::stable_sort(boxes.begin(), boxes.end(), [](const TShiftTreeBox& a, const TShiftTreeBox& b) {
      return std::llround(a.Top * 100.0L) < std::llround(b.Top * 100.0L);
    });
    const long double bandTop = Chance(50) ? 0 : Pick(-3, 3) * 0.5L, bandWidth = Pick(0, 4) * 50.0L;
    boxes.insert(boxes.begin(), TShiftTreeBox{0, bandTop - 2, bandWidth, bandTop - 1});
    return boxes;
  }

 private:
  std::mt19937 rng_;
};

std::string Describe(const std::vector<TShiftTreeBox>& boxes) {
  std::string s;
  for (const TShiftTreeBox& b : boxes)
    s += "{" + std::to_string(static_cast<double>(b.Left)) + "," + std::to_string(static_cast<double>(b.Top)) + "," +
         std::to_string(static_cast<double>(b.Right)) + "," + std::to_string(static_cast<double>(b.Bottom)) + "} ";
  return s;
}

void ExpectSameAsPairs(const std::vector<TShiftTreeBox>& listed, const std::string& what) {
  const auto expected = ShiftTreeByPairs(listed);
  const auto got = report::vuzShiftTreeChildren(listed);
  ASSERT_EQ(got, expected) << what << ": " << (listed.size() <= 60 ? Describe(listed) : std::string("(large)"));
}

TEST(ShiftTree, SweepAnswersAsEveryPairOnRandomBands) {
  Bands bands(20261212);
  for (int layout = 0; layout < 6000; ++layout) {
    const std::string what = "layout " + std::to_string(layout);
    std::vector<TShiftTreeBox> boxes;
    switch (layout % 4) {
      case 0:
      case 1: boxes = bands.Scattered(bands.Pick(0, 40)); break;
      case 2: boxes = bands.Table(bands.Pick(1, 8), bands.Pick(1, 6)); break;
      default: boxes = bands.Pile(bands.Pick(1, 25)); break;
    }
    ExpectSameAsPairs(bands.Listed(boxes), what);
  }
}

TEST(ShiftTree, BandsWithAStrangeBoxAnswerAsEveryPair) {
  Bands bands(7);
  for (int layout = 0; layout < 1000; ++layout) {
    std::vector<TShiftTreeBox> boxes = layout % 2 ? bands.Scattered(bands.Pick(1, 30)) : bands.Table(4, 4);
    boxes.insert(boxes.begin() + bands.Pick(0, static_cast<int>(boxes.size())), bands.Strange());
    ExpectSameAsPairs(bands.Listed(boxes), "layout " + std::to_string(layout));
  }
}

// Large tables close most cells long before the sweep ends (what a wrongly
// closed cell would lose shows here if anywhere), and wide ones put long
// rows of possible parents over each rule line.
TEST(ShiftTree, LargeTablesAnswerAsEveryPair) {
  Bands bands(99);
  for (int layout = 0; layout < 40; ++layout)
    ExpectSameAsPairs(bands.Listed(bands.Table(bands.Pick(10, 40), bands.Pick(3, 40))),
                      "table " + std::to_string(layout));
}

// Hand-made cases whose answers are known without either algorithm.
TEST(ShiftTree, KnownBands) {
  struct Case {
    const char* what;
    std::vector<TShiftTreeBox> listed;  // box 0 is the strip above the band
    std::vector<std::vector<int>> children;
  };
  const Case cases[] = {
      {"a column: each box under the one above",
       {{0, -2, 100, -1}, {0, 0, 50, 10}, {0, 10, 50, 20}, {0, 20, 50, 30}},
       {{1}, {2}, {3}, {}}},
      {"side by side: all under the band",
       {{0, -2, 100, -1}, {0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}},
       {{1, 2, 3}, {}, {}, {}}},
      {"a wide box under two narrow ones",
       {{0, -2, 100, -1}, {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 20, 20, 30}},
       {{1, 2}, {3}, {3}, {}}},
      {"overlapping vertically: no link", {{0, -2, 100, -1}, {0, 0, 10, 10}, {0, 5, 10, 15}}, {{1, 2}, {}, {}}},
      {"touching columns within the tolerance: no link",
       {{0, -2, 100, -1}, {0, 0, 10, 10}, {10 - kEps / 2, 20, 20, 30}},
       {{1, 2}, {}, {}}},
      {"a line of no height between: it takes the box below",
       {{0, -2, 100, -1}, {0, 0, 10, 10}, {0, 15, 10, 15}, {0, 20, 10, 30}},
       {{1}, {2}, {3}, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(report::vuzShiftTreeChildren(c.listed), c.children) << c.what;
}

}  // namespace
}  // namespace report_test
