// The shift tree's relation, found by a sweep instead of over all pairs.
//
// Terms: boxes p and q are "related" when they do not overlap vertically but
// do horizontally (both by more than the tolerance). Box j hangs under an
// earlier box i when i's top is above j's, they are related, and no box k
// listed between them is related to both. So for j, with P the earlier
// boxes related to j taken from the latest back, i in P is a parent unless
// a later member of P is related to i: only P is ever looked at.
//
// P is found among the boxes still open: through an index over x for those
// that have ended, by bottom and top for the younger ones. A box m
// closes once the boxes q that followed it, each related to m, starting at
// or below m's bottom (and below the bottom of every box listed before m
// that m lies above), and ended above every box still to come, cover m's
// width so that every later box or pair of boxes m could be related to
// meets one of them (see Cover). Then m can take no further child (such a q always stands
// between), and wherever m stood between a parent and a child, one of its q
// does too; so leaving m out of P changes no answer. The cover keeps a
// margin of twice the tolerance wherever q does not reach past m's edge, so
// rounding cannot matter while coordinates stay below
// kShiftTreeSafeCoordinate; bands with larger, non-finite or negative sizes
// close nothing.
#include "report/vuzShiftTree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace report {

namespace {

using Box = TShiftTreeBox;
constexpr long double kEps = kShiftTreeTolerance;
constexpr long double kInf = std::numeric_limits<long double>::infinity();
// Up to this many possible parents are weighed against each other pair by pair.
constexpr std::size_t kPairwiseMembers = 24;

bool OverlapV(const Box& p, const Box& q) { return p.Bottom - q.Top > kEps && q.Bottom - p.Top > kEps; }
bool OverlapH(const Box& p, const Box& q) { return p.Right - q.Left > kEps && q.Right - p.Left > kEps; }
bool Related(const Box& p, const Box& q) { return !OverlapV(p, q) && OverlapH(p, q); }

bool Regular(const Box& b) {
  auto safe = [](long double v) { return std::isfinite(v) && std::fabs(v) <= kShiftTreeSafeCoordinate; };
  return safe(b.Left) && safe(b.Top) && safe(b.Right) && safe(b.Bottom) && b.Right >= b.Left && b.Bottom >= b.Top;
}

// Boxes by x: a segment tree over the elementary gaps between the
// distinct edges holds each box on the gaps it spans (a box of no width on
// none), and a bucket per left edge holds each box by its left edge. The
// boxes horizontally overlapping b are among those that span the gap
// starting at b's left edge plus those whose left edge lies strictly inside
// b. Boxes no longer open leave the lists lazily, when a look-up passes them.
class OpenIndex {
 public:
  // An index for boxes among the members (none when there are none); only
  // members are inserted and asked about.
  OpenIndex(const std::vector<Box>& boxes, const std::vector<char>& open, const std::vector<int>& members)
      : boxes_(boxes), open_(open) {
    for (int k : members) {
      xs_.push_back(boxes[static_cast<std::size_t>(k)].Left);
      xs_.push_back(boxes[static_cast<std::size_t>(k)].Right);
    }
    std::sort(xs_.begin(), xs_.end());
    xs_.erase(std::unique(xs_.begin(), xs_.end()), xs_.end());
    gaps_ = xs_.empty() ? 0 : static_cast<int>(xs_.size()) - 1;
    tree_.resize(static_cast<std::size_t>(2 * gaps_));
    byLeft_.resize(xs_.size());
  }

  void Insert(int k) {
    const Box& b = boxes_[static_cast<std::size_t>(k)];
    const int l = Index(b.Left), r = Index(b.Right);
    for (int lo = l + gaps_, hi = r + gaps_; lo < hi; lo >>= 1, hi >>= 1) {
      if (lo & 1) tree_[static_cast<std::size_t>(lo++)].push_back(k);
      if (hi & 1) tree_[static_cast<std::size_t>(--hi)].push_back(k);
    }
    byLeft_[static_cast<std::size_t>(l)].push_back(k);
    leftEdges_.insert(l);
  }

  // The open boxes overlapping b's span (a superset of those overlapping it
  // by more than the tolerance), each once.
  void Overlapping(const Box& b, std::vector<int>& out) {
    const int l = Index(b.Left), r = Index(b.Right);
    if (l < gaps_)
      for (int node = l + gaps_; node >= 1; node >>= 1) Collect(tree_[static_cast<std::size_t>(node)], out);
    for (auto it = leftEdges_.upper_bound(l); it != leftEdges_.end() && *it < r;) {
      std::vector<int>& bucket = byLeft_[static_cast<std::size_t>(*it)];
      Collect(bucket, out);
      it = bucket.empty() ? leftEdges_.erase(it) : std::next(it);
    }
  }

 private:
  int Index(long double x) const { return static_cast<int>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin()); }
  void Collect(std::vector<int>& list, std::vector<int>& out) const {
    std::size_t kept = 0;
    for (int k : list)
      if (open_[static_cast<std::size_t>(k)]) {
        list[kept++] = k;
        out.push_back(k);
      }
    list.resize(kept);
  }

  const std::vector<Box>& boxes_;
  const std::vector<char>& open_;
  std::vector<long double> xs_;
  int gaps_ = 0;
  std::vector<std::vector<int>> tree_;
  std::vector<std::vector<int>> byLeft_;
  std::set<int> leftEdges_;
};

// For each box m, the furthest-down bottom among the boxes listed before m
// that start no higher than the tolerance above m's bottom (m lies above
// them although it is listed later): a box q that is to stand in for m must
// start below them too. -inf when there is none. Tops up to twice the
// tolerance above m's bottom count, which takes in every such box whatever
// the rounding.
std::vector<long double> BottomsBelow(const std::vector<Box>& boxes) {
  const std::size_t n = boxes.size();
  std::vector<int> byTop(n), byThreshold(n);
  for (std::size_t i = 0; i < n; ++i) byTop[i] = byThreshold[i] = static_cast<int>(i);
  auto threshold = [&](int m) { return boxes[static_cast<std::size_t>(m)].Bottom - 2 * kEps; };
  std::sort(byTop.begin(), byTop.end(), [&](int a, int b) {
    return boxes[static_cast<std::size_t>(a)].Top > boxes[static_cast<std::size_t>(b)].Top;
  });
  std::sort(byThreshold.begin(), byThreshold.end(), [&](int a, int b) { return threshold(a) > threshold(b); });
  // A Fenwick tree of the largest bottom over list positions.
  std::vector<long double> fenwick(n + 1, -kInf), result(n, -kInf);
  std::size_t next = 0;
  for (int m : byThreshold) {
    for (; next < n && boxes[static_cast<std::size_t>(byTop[next])].Top >= threshold(m); ++next) {
      const long double bottom = boxes[static_cast<std::size_t>(byTop[next])].Bottom;
      for (std::size_t i = static_cast<std::size_t>(byTop[next]) + 1; i <= n; i += i & (~i + 1))
        fenwick[i] = std::max(fenwick[i], bottom);
    }
    long double best = -kInf;
    for (std::size_t i = static_cast<std::size_t>(m); i > 0; i -= i & (~i + 1)) best = std::max(best, fenwick[i]);
    result[static_cast<std::size_t>(m)] = best;
  }
  return result;
}

// For each box q the first list position from which every box starts at or
// below q's bottom (the list's length when there is none): from there on q
// overlaps no later box vertically.
std::vector<std::size_t> EndedFrom(const std::vector<Box>& boxes) {
  const std::size_t n = boxes.size();
  std::vector<long double> lowestTop(n + 1, kInf);  // the smallest top from a position on
  for (std::size_t i = n; i-- > 0;) lowestTop[i] = std::min(lowestTop[i + 1], boxes[i].Top);
  std::vector<std::size_t> from(n);
  for (std::size_t q = 0; q < n; ++q) {
    const long double bottom = boxes[q].Bottom;
    from[q] = static_cast<std::size_t>(std::partition_point(lowestTop.begin() + static_cast<std::ptrdiff_t>(q) + 1,
                                                            lowestTop.begin() + static_cast<std::ptrdiff_t>(n),
                                                            [&](long double top) { return top < bottom; }) -
                                       lowestTop.begin());
  }
  return from;
}

// How much of one open box m the boxes standing in for it cover.
class Cover {
 public:
  // The stretch: m's span less half the tolerance at each end (its middle
  // for a box narrower than the tolerance). Any box related to m, and the
  // common span of any two boxes that m stands between, holds a point of it.
  explicit Cover(const Box& m) : m_(m) {
    const long double middle = m.Left + (m.Right - m.Left) / 2;
    from_ = std::min(m.Left + kEps / 2, middle);
    to_ = std::max(m.Right - kEps / 2, middle);
  }
  // Adds q; true once the stretch is covered. At a point p of the part q
  // takes, q overlaps by more than the tolerance every span that holds p and
  // that m overlaps so: past an edge of m that q reaches over, through m
  // itself; elsewhere because p keeps twice the tolerance from q's edge.
  bool Add(const Box& q) {
    long double lo = q.Left <= m_.Left ? -kInf : q.Left + 2 * kEps;
    long double hi = q.Right >= m_.Right ? kInf : q.Right - 2 * kEps;
    lo = std::max(lo, from_);
    hi = std::min(hi, to_);
    if (lo > hi) return false;
    auto it = parts_.upper_bound(lo);
    if (it != parts_.begin() && std::prev(it)->second >= lo) {
      --it;
      lo = it->first;
      hi = std::max(hi, it->second);
      it = parts_.erase(it);
    }
    while (it != parts_.end() && it->first <= hi) {
      hi = std::max(hi, it->second);
      it = parts_.erase(it);
    }
    parts_.emplace(lo, hi);
    return lo <= from_ && hi >= to_;
  }

 private:
  Box m_;
  long double from_ = 0, to_ = 0;
  std::map<long double, long double> parts_;  // disjoint closed pieces: start -> end
};

}  // namespace

std::vector<std::vector<int>> vuzShiftTreeChildren(const std::vector<TShiftTreeBox>& boxes) {
  const std::size_t n = boxes.size();
  std::vector<std::vector<int>> children(n);
  if (n == 0) return children;
  const bool closing = std::all_of(boxes.begin(), boxes.end(), Regular);

  std::vector<char> open(n, 0);
  std::vector<int> everyBox;
  if (closing)
    for (std::size_t k = 0; k < n; ++k) everyBox.push_back(static_cast<int>(k));
  OpenIndex index(boxes, open, everyBox);
  everyBox = {};
  std::vector<char> seen(n, 0);  // the members of P already passed
  std::vector<long double> bottomsBelow;
  std::vector<std::size_t> endedFrom;
  std::vector<std::unique_ptr<Cover>> covers;
  // Stand-ins waiting until their box has ended: position -> (m, q).
  std::vector<std::vector<std::pair<int, int>>> waiting;
  if (closing) {
    bottomsBelow = BottomsBelow(boxes);
    endedFrom = EndedFrom(boxes);
    covers.resize(n);
    waiting.resize(n + 1);
  }
  // A box joins the index over x once it has ended (from then on it overlaps
  // no later box vertically). Until then it is "young" and found by its
  // bottom or top: a young box related to a later one has either ended
  // above that one's top anyway or lies below its bottom, so a pile of
  // boxes over each other is not walked for every box of it.
  std::multimap<long double, int> youngByBottom, youngByTop;
  std::vector<std::multimap<long double, int>::iterator> youngBottom, youngTop;
  std::vector<std::vector<int>> endingAt;
  std::vector<std::size_t> stamp;  // the position that last took a young box
  if (closing) {
    youngBottom.resize(n);
    youngTop.resize(n);
    endingAt.resize(n + 1);
    stamp.assign(n, 0);
  }
  auto add = [&](int k) {
    const std::size_t uk = static_cast<std::size_t>(k);
    open[uk] = 1;
    if (!closing) return;
    youngBottom[uk] = youngByBottom.emplace(boxes[uk].Bottom, k);
    youngTop[uk] = youngByTop.emplace(boxes[uk].Top, k);
    endingAt[endedFrom[uk]].push_back(k);
  };
  add(0);

  std::vector<int> candidates, related, near;
  for (std::size_t j = 1; j < n; ++j) {
    const Box& b = boxes[j];
    if (closing) {
      for (const auto& [m, q] : waiting[j]) {
        const std::size_t um = static_cast<std::size_t>(m);
        if (!open[um]) continue;
        if (!covers[um]) covers[um] = std::make_unique<Cover>(boxes[um]);
        if (covers[um]->Add(boxes[static_cast<std::size_t>(q)])) {
          open[um] = 0;
          covers[um].reset();
        }
      }
      waiting[j].clear();
      waiting[j].shrink_to_fit();
      for (int k : endingAt[j]) {
        const std::size_t uk = static_cast<std::size_t>(k);
        youngByBottom.erase(youngBottom[uk]);
        youngByTop.erase(youngTop[uk]);
        if (open[uk]) index.Insert(k);
      }
      endingAt[j] = {};
      candidates.clear();
      index.Overlapping(b, candidates);
      // Young boxes that may not overlap b vertically: ended before b's top,
      // or starting at or below its bottom (twice the tolerance takes in
      // every one whatever the rounding).
      for (auto it = youngByBottom.begin(); it != youngByBottom.end() && it->first <= b.Top + 2 * kEps; ++it)
        if (open[static_cast<std::size_t>(it->second)]) {
          stamp[static_cast<std::size_t>(it->second)] = j;
          candidates.push_back(it->second);
        }
      for (auto it = youngByTop.rbegin(); it != youngByTop.rend() && it->first >= b.Bottom - 2 * kEps; ++it)
        if (open[static_cast<std::size_t>(it->second)] && stamp[static_cast<std::size_t>(it->second)] != j)
          candidates.push_back(it->second);
    } else {
      candidates.resize(j);
      for (std::size_t k = 0; k < j; ++k) candidates[k] = static_cast<int>(k);
    }
    related.clear();
    for (int k : candidates)
      if (Related(boxes[static_cast<std::size_t>(k)], b)) related.push_back(k);
    std::sort(related.begin(), related.end(), std::greater<>());
    // From the latest back: a box is a parent unless a later member of P is
    // related to it. Many members (a wide box under a long row) are looked
    // up through an index of their own.
    std::unique_ptr<OpenIndex> passed;
    if (closing && related.size() > kPairwiseMembers) passed = std::make_unique<OpenIndex>(boxes, seen, related);
    for (std::size_t x = 0; x < related.size(); ++x) {
      const int i = related[x];
      const Box& a = boxes[static_cast<std::size_t>(i)];
      if (a.Top < b.Top) {
        bool between = false;
        if (passed) {
          near.clear();
          passed->Overlapping(a, near);
          for (std::size_t y = 0; y < near.size() && !between; ++y)
            between = Related(boxes[static_cast<std::size_t>(near[y])], a);
        } else {
          for (std::size_t y = 0; y < x && !between; ++y)
            between = Related(boxes[static_cast<std::size_t>(related[y])], a);
        }
        if (!between) children[static_cast<std::size_t>(i)].push_back(static_cast<int>(j));
      }
      if (passed) {
        seen[static_cast<std::size_t>(i)] = 1;
        passed->Insert(i);
      }
    }
    if (passed)
      for (int i : related) seen[static_cast<std::size_t>(i)] = 0;
    if (closing && endedFrom[j] < n)
      for (int m : related) {
        const Box& above = boxes[static_cast<std::size_t>(m)];
        if (b.Top >= above.Bottom && b.Top >= bottomsBelow[static_cast<std::size_t>(m)])
          waiting[endedFrom[j]].emplace_back(m, static_cast<int>(j));
      }
    add(static_cast<int>(j));
  }
  return children;
}

}  // namespace report
