// Which objects of a band hang directly under which: the tree a growing
// object pushes down along (the engine's PrepareShiftTree builds its boxes).
//
// The boxes come in the band's list order: box 0 is the strip above the
// band, the others the band's objects ordered by their tops. Box j hangs
// under an earlier box i when i's top is above j's, the two do not overlap
// vertically, they overlap horizontally, and no box listed between them
// overlaps neither of them vertically while overlapping both horizontally.
// "Overlap" means by more than kShiftTreeTolerance on both sides.
//
// The answer is exactly that relation, built without looking at every pair:
// the boxes are swept in list order, each box finds its possible parents
// among the boxes still "open" through an index over x, and a box closes
// once later boxes that have ended above everything still to come cover it
// so that it can neither take another child nor be the only box between a
// parent and its child. Bands with a box that is not finite, lies beyond
// kShiftTreeSafeCoordinate or has a negative size close nothing: the sweep
// then weighs every earlier box, as slow as pairs but with the same answer.
#pragma once
#include <vector>

namespace report {

inline constexpr long double kShiftTreeTolerance = 0.0001L;
inline constexpr long double kShiftTreeSafeCoordinate = 1e9L;

struct TShiftTreeBox {
  long double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// For every box the later boxes hanging directly under it, in list order.
std::vector<std::vector<int>> vuzShiftTreeChildren(const std::vector<TShiftTreeBox>& boxes);

}  // namespace report
