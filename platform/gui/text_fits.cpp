/*
 * Checks a flat list of widgets for texts that do not fit and for widgets that collide, then turns
 * each finding into one report line. FindFitProblems makes two passes: the first judges each
 * widget alone against its own room and its parent's bounds, the second compares every pair once
 * for overlap. DescribeFitProblem reads the same list back by index, so it must be given the list
 * the problems were found in.
 */
#include "platform/gui/text_fits.h"

#include <algorithm>

namespace gui {

namespace {

// Edges count as inside: a child whose Right equals its parent's Right still passes.
bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

bool Intersect(const TRect& a, const TRect& b) {
  // The comparisons are strict, so rectangles that only touch, as a.Right == b.Left, do not
  // overlap.
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// Follows Parent links from inner up to the window (-1), so outer matches at any depth, not only
// as the direct parent; it relies on every chain ending at -1.
bool LiesIn(const std::vector<TWidgetFit>& widgets, int inner, int outer) {
  for (int p = widgets[static_cast<std::size_t>(inner)].Parent; p >= 0; p = widgets[static_cast<std::size_t>(p)].Parent)
    if (p == outer) return true;
  return false;
}

}  // namespace

std::vector<TFitProblem> FindFitProblems(const std::vector<TWidgetFit>& widgets) {
  std::vector<TFitProblem> problems;
  const int n = static_cast<int>(widgets.size());
  for (int i = 0; i < n; ++i) {
    const TWidgetFit& w = widgets[static_cast<std::size_t>(i)];
    if (w.NeedWidth > w.RoomWidth) problems.push_back({TFitProblem::kTooWide, i});
    if (w.NeedHeight > w.RoomHeight) problems.push_back({TFitProblem::kTooTall, i});
    // A widget with no text to fit (both needs 0) is never checked against its parent's bounds.
    if ((w.NeedWidth > 0 || w.NeedHeight > 0) && w.Parent >= 0 &&
        !Inside(w.Bounds, widgets[static_cast<std::size_t>(w.Parent)].Bounds))
      problems.push_back({TFitProblem::kOutsideParent, i});
  }
  for (int i = 0; i < n; ++i) {
    const TWidgetFit& a = widgets[static_cast<std::size_t>(i)];
    if (a.Decoration) continue;
    // j starts past i, so each pair is reported once, with the lower index as Widget.
    for (int j = i + 1; j < n; ++j) {
      const TWidgetFit& b = widgets[static_cast<std::size_t>(j)];
      if (b.Decoration || LiesIn(widgets, i, j) || LiesIn(widgets, j, i)) continue;
      if (Intersect(a.Bounds, b.Bounds)) problems.push_back({TFitProblem::kOverlap, i, j});
    }
  }
  return problems;
}

std::string DescribeFitProblem(const std::vector<TWidgetFit>& widgets, const TFitProblem& problem) {
  auto name = [&](int i) {
    const TWidgetFit& w = widgets[static_cast<std::size_t>(i)];
    const TRect& r = w.Bounds;
    return w.Kind + " \"" + w.Text + "\" at " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
           std::to_string(r.Width()) + "x" + std::to_string(r.Height());
  };
  const TWidgetFit& w = widgets[static_cast<std::size_t>(problem.Widget)];
  switch (problem.Kind) {
    case TFitProblem::kTooWide:
      return name(problem.Widget) + ": the text needs " + std::to_string(w.NeedWidth) + " px wide, has " +
             std::to_string(w.RoomWidth);
    case TFitProblem::kTooTall:
      return name(problem.Widget) + ": the text needs " + std::to_string(w.NeedHeight) + " px high, has " +
             std::to_string(w.RoomHeight);
    // w.Parent is at least 0 here, because this kind is only reported for a widget that has a
    // parent.
    case TFitProblem::kOutsideParent: return name(problem.Widget) + ": reaches beyond " + name(w.Parent);
    case TFitProblem::kOverlap: return name(problem.Widget) + ": overlaps " + name(problem.Other);
  }
  // Reached only for a Kind outside the enum.
  return {};
}

}  // namespace gui
