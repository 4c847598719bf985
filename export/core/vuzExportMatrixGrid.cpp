// The layout matrix, second half: Prepare turns the collected objects into
// the grid. Edges are sorted and merged into column and row boundaries,
// objects are painted into the cells in the order they were added (later
// ones cover earlier ones), empty rows may go, and Analyse gives every
// object one rectangle of cells, cutting partly covered objects into
// fragments.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "export/core/vuzExportMatrix.h"
#include "platform/rtl/scope_guard.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassServices.h"

namespace report {

namespace {

constexpr TfrxFrameTypes kLeft = 1u << ftLeft, kRight = 1u << ftRight, kTop = 1u << ftTop, kBottom = 1u << ftBottom;

bool ByCoordinate(const TfrxIEMPos& a, const TfrxIEMPos& b) { return a.Coordinate < b.Coordinate; }

}  // namespace

void TfrxIEMatrix::Tick() {
  if (!progress_) return;
  const TfrxIEMProgressHooks& hooks = vuzMatrixProgressHooks();
  if (hooks.Tick) hooks.Tick();
  if (hooks.Terminated && hooks.Terminated()) throw EExportTerminated();
}

void TfrxIEMatrix::Prepare() {
  TfrxIEMProgressHooks& hooks = vuzMatrixProgressHooks();
  progress_ = ShowProgress && hooks.Start;
  if (progress_) hooks.Start(11, vuzResources().Get("ProgressWait"));
  rtl::ScopeGuard stop([this] {
    if (progress_ && vuzMatrixProgressHooks().Stop) vuzMatrixProgressHooks().Stop();
    progress_ = false;
  });

  if (WhiteFill) {
    CheckObjectRoom(1);
    auto style = std::make_unique<TfrxIEMStyle>();
    style->Color = 0xFFFFFF;
    TfrxIEMObject& fill = NewObject();
    fill.StyleId = AddStyleInternal(std::move(style));
    fill.CellStyle = styles_[static_cast<std::size_t>(fill.StyleId)].get();
    fill.Left = WhiteFillCropped ? MinObjectLeft : 0;
    fill.Top = WhiteFillCropped ? MinObjectTop : 0;
    fill.Width = MaxRight;
    fill.Height = MaxBottom;
    AddPos(XCoordinates, 0);
    AddPos(YCoordinates, 0);
    records_.emplace_front().Target = &fill;
  }
  OrderByCells();
  ColumnCount = static_cast<int>(XCoordinates.size());
  RowCount = static_cast<int>(YCoordinates.size());
  Render();
  if (!EmptyLines) {
    // Every empty row but the last goes; the rows below move up by its height.
    std::vector<char> empty(static_cast<std::size_t>(RowCount), 0);
    for (int r = 0; r + 1 < RowCount; ++r) {
      const auto row = cells_.begin() + static_cast<std::ptrdiff_t>(r) * ColumnCount;
      empty[static_cast<std::size_t>(r)] = std::all_of(row, row + ColumnCount, [](std::int32_t v) { return v == -1; });
    }
    std::vector<long double> oldY(YCoordinates.size());
    for (std::size_t i = 0; i < oldY.size(); ++i) oldY[i] = YCoordinates[i].Coordinate;
    long double shift = 0;
    int kept = 0;
    for (int r = 0; r < RowCount; ++r) {
      const std::size_t ur = static_cast<std::size_t>(r);
      if (empty[ur]) {
        shift += YCoordinates[ur + 1].Coordinate - YCoordinates[ur].Coordinate;
        continue;
      }
      YCoordinates[static_cast<std::size_t>(kept)].Coordinate = YCoordinates[ur].Coordinate - shift;
      if (kept != r)
        std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(r) * ColumnCount, ColumnCount,
                    cells_.begin() + static_cast<std::ptrdiff_t>(kept) * ColumnCount);
      ++kept;
    }
    YCoordinates.resize(static_cast<std::size_t>(kept));
    cells_.resize(static_cast<std::size_t>(kept) * static_cast<std::size_t>(ColumnCount));
    // Objects keep their rows too: one cut into fragments later is placed
    // where its rows now are, not where they were before the removal.
    std::vector<int> keptBefore(static_cast<std::size_t>(RowCount) + 1, 0);
    for (int r = 0; r < RowCount; ++r)
      keptBefore[static_cast<std::size_t>(r) + 1] =
          keptBefore[static_cast<std::size_t>(r)] + !empty[static_cast<std::size_t>(r)];
    const auto newRow = [&](int row) {
      if (row <= 0) return row;
      if (row >= RowCount) return row - (RowCount - kept);
      return keptBefore[static_cast<std::size_t>(row)];
    };
    for (TfrxIEMObjectList& record : records_) {
      const int top = newRow(record.CellY), bottom = newRow(record.CellY + std::max(record.SpanY, 0));
      if (record.SpanY > 0) record.SpanY = bottom - top;
      record.CellY = top;
    }
    RowCount = kept;
    MovePageEnds(oldY, empty);
  }
  Analyse();
  if (FrameOptimization) OptimizeFrames();
  // The window's last look at its input, as it goes, may still hear a stop:
  // the step is then no more whole than one stopped at a tick.
  if (progress_) {
    if (hooks.Stop) hooks.Stop();
    progress_ = false;
    if (hooks.Terminated && hooks.Terminated()) throw EExportTerminated();
  }
}

bool TfrxIEMatrix::QuickFind(const std::vector<TfrxIEMPos>& list, long double value, int& index) {
  int lo = 0, hi = static_cast<int>(list.size()) - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const long double c = list[static_cast<std::size_t>(mid)].Coordinate;
    if (c >= value) {
      hi = mid - 1;
      if (c == value) {
        lo = mid;
        found = true;
        break;
      }
    } else {
      lo = mid + 1;
    }
  }
  index = lo;
  return found;
}

void TfrxIEMatrix::OrderPosArray(std::vector<TfrxIEMPos>& list, bool vertical) {
  std::sort(list.begin(), list.end(), ByCoordinate);
  Tick();
  // Of a run of edges each closer than Inaccuracy to the next only the last
  // survives. Equal edges always become one: a boundary of zero width would
  // give objects with the same edge different columns.
  // The edges of a shadow strip stay, each of them, as the strip's width.
  const long double inaccuracy = std::isnan(Inaccuracy) ? 0 : Inaccuracy;
  std::vector<long double>& strips = vertical ? keptY_ : keptX_;
  std::sort(strips.begin(), strips.end());
  const auto isStripEdge = [&strips](long double v) { return std::binary_search(strips.begin(), strips.end(), v); };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const bool last = i + 1 == list.size();
    if (!last) {
      const long double next = list[i + 1].Coordinate, here = list[i].Coordinate;
      if (next == here || (inaccuracy > next - here && !isStripEdge(here))) continue;
    }
    list[kept++] = list[i];
  }
  list.resize(kept);
  Tick();

  // Over-large gaps are split by points strictly inside them: a point on the
  // far edge itself would make a boundary of zero height.
  const long double limit = vertical ? MaxRowHeight : MaxColumnWidth;
  bool split = false;
  if (limit > 0 && !std::isnan(limit)) {
    const std::size_t pairs = list.size() > 0 ? list.size() - 1 : 0;
    for (std::size_t i = 0; i < pairs; ++i) {
      const long double from = list[i].Coordinate, to = list[i + 1].Coordinate;
      if (to - from <= limit) continue;
      split = true;
      const long double steps = std::ceil((to - from) / limit) - 1;
      if (static_cast<long double>(list.size()) + steps > kMaxMatrixCoordinates)
        throw EMatrixLimit(vuzOwnText(vertical ? "zrMatrixSplitRows" : "zrMatrixSplitColumns",
                                      {static_cast<std::int64_t>(kMaxMatrixCoordinates)}));
      for (long double k = 1; k <= steps; ++k) {
        const long double v = from + k * limit;
        if (v >= to) break;
        list.push_back({v});
      }
    }
  }
  Tick();
  Tick();
  if (split) std::sort(list.begin(), list.end(), ByCoordinate);
}

void TfrxIEMatrix::OrderByCells() {
  OrderPosArray(XCoordinates, false);
  OrderPosArray(YCoordinates, true);
  // The first coordinate at or past the far edge ends the span; the last
  // coordinate is the furthest a span reaches.
  //
  // Objects come mostly in reading order, so each search starts from where
  // the previous object of the list was found and widens in steps from
  // there. That answers as the binary search over the whole list only when
  // the coordinates strictly increase (QuickFind may stop at any of several
  // equal ones; NaN orders nothing), so other lists take the plain search.
  struct Axis {
    const std::vector<TfrxIEMPos>& list;
    bool strict = true;
    std::size_t hint = 0;
    explicit Axis(const std::vector<TfrxIEMPos>& l) : list(l) {
      for (std::size_t i = 0; i + 1 < list.size() && strict; ++i) strict = list[i].Coordinate < list[i + 1].Coordinate;
    }
    // The first index in [from, size) whose coordinate is not below value.
    std::size_t LowerBound(std::size_t from, long double value) const {
      const std::size_t n = list.size();
      std::size_t lo = from, step = 1, bound = from;
      while (bound < n && list[bound].Coordinate < value) {
        lo = bound + 1;
        bound += step;
        step *= 2;
      }
      return static_cast<std::size_t>(std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(lo),
                                                       list.begin() + static_cast<std::ptrdiff_t>(std::min(bound, n)),
                                                       TfrxIEMPos{value}, ByCoordinate) -
                                      list.begin());
    }
    int Find(long double value) {
      int k = 0;
      if (!strict) {
        QuickFind(list, value, k);
        return k;
      }
      if (hint > list.size() || (hint > 0 && !(list[hint - 1].Coordinate < value)))
        hint = static_cast<std::size_t>(
            std::lower_bound(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(hint, list.size())),
                             TfrxIEMPos{value}, ByCoordinate) -
            list.begin());
      else
        hint = LowerBound(hint, value);
      return static_cast<int>(hint);
    }
    void Place(long double start, long double size, int& cell, int& span) {
      const int k = Find(start);
      const int count = static_cast<int>(list.size());
      if (k >= count) return;
      cell = k;
      const long double end = start + size;
      if (!(start < end) || k == count - 1) {
        span = 0;
        return;
      }
      const int j = static_cast<int>(
          strict ? LowerBound(static_cast<std::size_t>(k) + 1, end)
                 : std::lower_bound(list.begin() + k + 1, list.end(), TfrxIEMPos{end}, ByCoordinate) - list.begin());
      span = (j == count ? count - 1 : j) - k;
    }
  };
  Axis xs(XCoordinates), ys(YCoordinates);
  for (TfrxIEMObjectList& r : records_) {
    const TfrxIEMObject& o = *r.Target;
    xs.Place(o.Left, o.Width, r.CellX, r.SpanX);
    ys.Place(o.Top, o.Height, r.CellY, r.SpanY);
  }
  Tick();
}

void TfrxIEMatrix::SetCell(int column, int row, int value) {
  if (column < 0 || row < 0 || column >= ColumnCount || row >= RowCount) return;
  cells_[static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * ColumnCount] = value;
}

void TfrxIEMatrix::FillArea(int column, int row, int columns, int rows, int value) {
  const int x0 = std::max(column, 0), y0 = std::max(row, 0);
  const int x1 = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(column) + columns, ColumnCount));
  const int y1 = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(row) + rows, RowCount));
  for (int y = y0; y < y1; ++y) {
    auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(y) * ColumnCount;
    std::fill(begin + x0, begin + std::max(x0, x1), value);
  }
}

void TfrxIEMatrix::Render() {
  const std::int64_t cells = static_cast<std::int64_t>(ColumnCount) * RowCount;
  if (cells > kMaxMatrixCells)
    throw EMatrixLimit(
        vuzOwnText("zrMatrixCells", {static_cast<std::int64_t>(ColumnCount), static_cast<std::int64_t>(RowCount),
                                     static_cast<std::int64_t>(kMaxMatrixCells)}));
  cells_.assign(static_cast<std::size_t>(cells), -1);
  std::int64_t painted = 0;
  // Stored styles never change and an equal style stored earlier always
  // wins, so a style recoloured once answers every later object of that
  // style over that colour (most text lies on the white fill).
  std::unordered_map<std::uint64_t, int> recoloured;
  for (int id = 0; id < RecordCount(); ++id) {
    TfrxIEMObjectList& r = records_[static_cast<std::size_t>(id)];
    TfrxIEMObject& o = *r.Target;
    // A transparent object over a coloured one takes the colour beneath its
    // top-left cell, unless that is its own text colour.
    if (o.CellStyle && o.CellStyle->Color == clTransparent) {
      const int under = GetCell(r.CellX, r.CellY);
      const TfrxIEMStyle* beneath = under >= 0 ? records_[static_cast<std::size_t>(under)].Target->CellStyle : nullptr;
      if (beneath && beneath->Color != o.CellStyle->Color && beneath->Color != o.CellStyle->Font->Color()) {
        const bool stored = o.StyleId >= 0 && o.StyleId < GetStylesCount() &&
                            styles_[static_cast<std::size_t>(o.StyleId)].get() == o.CellStyle;
        const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(o.StyleId)) << 32 |
                                  static_cast<std::uint32_t>(beneath->Color);
        const auto known = stored ? recoloured.find(key) : recoloured.end();
        if (known != recoloured.end()) {
          o.StyleId = known->second;
        } else {
          auto copy = std::make_unique<TfrxIEMStyle>();
          copy->Assign(*o.CellStyle);
          copy->Color = beneath->Color;
          o.StyleId = AddStyleInternal(std::move(copy));
          if (stored) recoloured.emplace(key, o.StyleId);
        }
        o.CellStyle = styles_[static_cast<std::size_t>(o.StyleId)].get();
      }
    }
    painted += static_cast<std::int64_t>(std::max(r.SpanX, 0)) * std::max(r.SpanY, 0);
    if (painted > kMaxMatrixPaint)
      throw EMatrixLimit(vuzOwnText("zrMatrixOverlap", {static_cast<std::int64_t>(kMaxMatrixPaint)}));
    FillArea(r.CellX, r.CellY, r.SpanX, r.SpanY, id);
  }
  Tick();
}

// Page ends move up with the rows, or the filters would break pages where
// the rows used to be, later on every page. An end on a row boundary lands
// exactly where that boundary went (filters compare it with the rows'
// positions), one inside a removed row at the new top of the rows after it.
void TfrxIEMatrix::MovePageEnds(const std::vector<long double>& oldY, const std::vector<char>& removed) {
  if (oldY.empty() || YCoordinates.empty()) return;
  // The new index of row k, or of the first row kept after it.
  std::vector<std::size_t> newIndex(oldY.size());
  std::size_t kept = 0;
  for (std::size_t k = 0; k < oldY.size(); ++k) {
    newIndex[k] = std::min(kept, YCoordinates.size() - 1);
    if (k >= removed.size() || !removed[k]) ++kept;
  }
  for (const auto& page : pages_) {
    long double& end = page->PageEndY;
    const auto k = static_cast<std::size_t>(std::lower_bound(oldY.begin(), oldY.end(), end) - oldY.begin());
    if (k == oldY.size()) {
      end = YCoordinates.back().Coordinate + (end - oldY.back());
    } else {
      const long double top = YCoordinates[newIndex[k]].Coordinate;
      const bool insideRemoved = k > 0 && k - 1 < removed.size() && removed[k - 1];
      end = insideRemoved ? top : top - (oldY[k] - end);
    }
  }
}

void TfrxIEMatrix::DeleteMatrixLine(int row) {
  if (row < 0 || row >= RowCount) return;
  const std::size_t ur = static_cast<std::size_t>(row);
  std::vector<long double> oldY(YCoordinates.size());
  for (std::size_t i = 0; i < oldY.size(); ++i) oldY[i] = YCoordinates[i].Coordinate;
  std::vector<char> removed(oldY.size(), 0);
  removed[ur] = 1;
  const long double h = row < RowCount - 1 ? YCoordinates[ur + 1].Coordinate - YCoordinates[ur].Coordinate : 0;
  for (std::size_t i = ur + 1; i < YCoordinates.size(); ++i) YCoordinates[i].Coordinate -= h;
  YCoordinates.erase(YCoordinates.begin() + row);
  const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(row) * ColumnCount;
  cells_.erase(begin, begin + ColumnCount);
  --RowCount;
  MovePageEnds(oldY, removed);
}

void TfrxIEMatrix::FindRectArea(int x, int y, int& w, int& h) const {
  const int v = GetCell(x, y);
  w = 0;
  int r = y;
  // Below the first row only whether a row is narrower than w matters, so a
  // row is walked no further than w: the walk then costs the cells of the
  // block it finds, not every cell of every row beside it (the fill left of
  // a staircase would otherwise be walked to its right end row by row).
  while (r < RowCount && GetCell(x, r) == v) {
    const int limit = w == 0 ? ColumnCount : x + w;
    int c = x;
    while (c < limit && GetCell(c, r) == v) ++c;
    const int width = c - x;
    if (w == 0)
      w = width;
    else if (width < w)
      break;
    ++r;
  }
  h = r - y;
}

void TfrxIEMatrix::Analyse() {
  for (int y = 0; y < RowCount; ++y) {
    for (int x = 0; x < ColumnCount; ++x) {
      const int id = cells_[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * ColumnCount];
      if (id < 0) continue;
      TfrxIEMObjectList& r = records_[static_cast<std::size_t>(id)];
      if (r.Settled) continue;
      int w = 0, h = 0;
      FindRectArea(x, y, w, h);
      if (r.SpanX == w && r.SpanY == h) {
        r.CellX = x;
        r.CellY = y;
      }
      if (r.CellX == x && r.CellY == y && r.SpanX == w && r.SpanY == h)
        r.Settled = true;
      else
        CutObject(id, x, y, w, h);
    }
  }
  // A cut object whose visible fragments all start beyond its first two
  // thirds would keep its text and picture in no cell at all: they go to
  // its first fragment instead of being lost.
  for (const auto& [cut, first] : firstFragment_) {
    TfrxIEMObject& o = *records_[static_cast<std::size_t>(cut)].Target;
    if (o.Memo.Count() == 0 && !o.GetImage() && !o.LinkedObject) continue;
    MoveContent(o, *records_[static_cast<std::size_t>(first)].Target);
  }
  firstFragment_.clear();
  Tick();
}

void TfrxIEMatrix::MoveContent(TfrxIEMObject& from, TfrxIEMObject& to) {
  to.SetImage(from.GetImage());
  to.LinkedObject = from.LinkedObject;
  to.IsTextObject = from.IsTextObject;
  to.Memo = from.Memo;  // the lines are shared, not copied
  from.Memo.Clear();
  from.IsTextObject = true;
  from.LinkedObject = nullptr;
  from.SetImage(nullptr);
}

void TfrxIEMatrix::CutObject(int id, int x, int y, int w, int h) {
  CheckObjectRoom(1);
  TfrxIEMObject& o = *records_[static_cast<std::size_t>(id)].Target;
  TfrxIEMObject& f = NewObject();
  f.StyleId = o.StyleId;
  f.CellStyle = o.CellStyle;
  f.Left = GetXPosById(x);
  f.Top = GetYPosById(y);
  f.Width = GetXPosById(x + w) - f.Left;
  f.Height = GetYPosById(y + h) - f.Top;
  f.CutFrom = &o;
  f.IsTextObject = o.IsTextObject;
  f.IsRichTextObject = o.IsRichTextObject;
  f.AllowHTMLTags = o.AllowHTMLTags;
  // The content goes to the first fragment that starts in the object's
  // upper-left two thirds.
  if (o.Top + o.Height - f.Top > o.Height / 3 && o.Left + o.Width - f.Left > o.Width / 3) MoveContent(o, f);
  const int j = AddInternalObject(f, x, y, w, h);
  firstFragment_.emplace(id, j);
  ReplaceArea(id, x, y, w, h, j);
  CloneFrames(id, j);
  records_[static_cast<std::size_t>(j)].Settled = true;
}

int TfrxIEMatrix::AddInternalObject(TfrxIEMObject& object, int column, int row, int columns, int rows) {
  CheckObjectRoom(1);
  TfrxIEMObjectList& record = records_.emplace_back();
  record.Target = &object;
  record.CellX = column;
  record.CellY = row;
  record.SpanX = columns;
  record.SpanY = rows;
  return RecordCount() - 1;
}

void TfrxIEMatrix::ReplaceArea(int oldId, int x, int y, int w, int h, int newId) {
  const int y1 = std::min(y + h, RowCount), x1 = std::min(x + w, ColumnCount);
  for (int r = std::max(y, 0); r < y1; ++r)
    for (int c = std::max(x, 0); c < x1; ++c) {
      std::int32_t& cell = cells_[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * ColumnCount];
      if (cell == oldId) cell = newId;
    }
}

void TfrxIEMatrix::CloneFrames(int cutId, int fragmentId) {
  TfrxIEMObject& o = *records_[static_cast<std::size_t>(cutId)].Target;
  TfrxIEMObject& f = *records_[static_cast<std::size_t>(fragmentId)].Target;
  if (!o.CellStyle || !f.CellStyle) return;
  // A fragment keeps a side only where its edge lies on the object's edge.
  TfrxFrameTypes sides = 0;
  const TfrxFrameTypes was = o.CellStyle->FrameSides;
  if ((was & kTop) && f.Top == o.Top) sides |= kTop;
  if ((was & kLeft) && f.Left == o.Left) sides |= kLeft;
  if ((was & kBottom) && f.Top + f.Height == o.Top + o.Height) sides |= kBottom;
  if ((was & kRight) && f.Left + f.Width == o.Left + o.Width) sides |= kRight;
  if (sides == f.CellStyle->FrameSides) return;
  auto copy = std::make_unique<TfrxIEMStyle>();
  copy->Assign(*o.CellStyle);
  copy->FrameSides = sides;
  f.StyleId = AddStyleInternal(std::move(copy));
  f.CellStyle = styles_[static_cast<std::size_t>(f.StyleId)].get();
}

void TfrxIEMatrix::OptimizeFrames() {
  auto styleAt = [this](int x, int y, int& id) -> const TfrxIEMStyle* {
    id = GetCell(x, y);
    return id < 0 ? nullptr : records_[static_cast<std::size_t>(id)].Target->CellStyle;
  };
  std::map<std::pair<const TfrxIEMStyle*, TfrxFrameTypes>, int> trimmed;
  for (int y = 0; y < RowCount; ++y) {
    for (int x = 0; x < ColumnCount; ++x) {
      int id = -1;
      const TfrxIEMStyle* style = styleAt(x, y, id);
      if (!style) continue;
      TfrxFrameTypes sides = style->FrameSides;
      auto doubled = [&](int nx, int ny, TfrxFrameTypes facing) {
        int other = -1;
        const TfrxIEMStyle* s = styleAt(nx, ny, other);
        return s && other != id && (s->FrameSides & facing) && s->FrameLineWidth == style->FrameLineWidth &&
               s->FrameLineColor == style->FrameLineColor;
      };
      if ((sides & kTop) && y > 0 && doubled(x, y - 1, kBottom)) sides &= ~kTop;
      if ((sides & kLeft) && x > 0 && doubled(x - 1, y, kRight)) sides &= ~kLeft;
      if (sides == style->FrameSides) continue;
      // Stored styles are never equal, so a style with the same sides taken
      // off always becomes the same stored one: a table's cells ask for a
      // handful of these thousands of times.
      auto [known, added] = trimmed.try_emplace({style, sides}, -1);
      if (added) {
        auto copy = std::make_unique<TfrxIEMStyle>();
        copy->Assign(*style);
        copy->FrameSides = sides;
        known->second = AddStyleInternal(std::move(copy));
      }
      TfrxIEMObject& o = *records_[static_cast<std::size_t>(id)].Target;
      o.StyleId = known->second;
      o.CellStyle = styles_[static_cast<std::size_t>(o.StyleId)].get();
    }
  }
}

}  // namespace report
