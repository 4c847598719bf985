// FindRectArea, which walks no row further than the block's width, against
// the plain row-by-row walk over seeded random grids: rectangles painted
// over each other, single stray cells, staircases and bands of one id
// ending in a narrower or wider row, looked up from every cell and from
// positions just outside the grid. Analyse reads the grid through nothing
// else, so equal answers here mean equal grids, cuts and fragments.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "matrix_fixture.h"

namespace {

using exporttest::MatrixFixture;

// The walk as first written: every row is followed to the end of its run.
void RectAreaByFullRows(const report::TfrxIEMatrix& m, int x, int y, int& w, int& h) {
  const int v = m.GetCell(x, y);
  w = 0;
  int r = y;
  while (r < m.RowCount && m.GetCell(x, r) == v) {
    int c = x;
    while (c < m.ColumnCount && m.GetCell(c, r) == v) ++c;
    const int width = c - x;
    if (w == 0)
      w = width;
    else if (width < w)
      break;
    ++r;
  }
  h = r - y;
}

TEST(MatrixRectArea, AnswersAsTheFullRowWalkOnRandomGrids) {
  std::mt19937 rng(46);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int grid = 0; grid < 4000; ++grid) {
    SCOPED_TRACE("grid " + std::to_string(grid));
    MatrixFixture f;
    report::TfrxIEMatrix& m = f.m;
    m.ColumnCount = pick(1, 14);
    m.RowCount = pick(1, 14);
    m.Render();  // no objects: every cell -1
    const int ids = pick(1, 4);
    switch (grid % 3) {
      case 0:  // rectangles over each other, later ones on top
        for (int k = pick(0, 8); k > 0; --k)
          m.FillArea(pick(0, m.ColumnCount - 1), pick(0, m.RowCount - 1), pick(1, m.ColumnCount), pick(1, m.RowCount),
                     pick(0, ids));
        break;
      case 1:  // a staircase over one id, as the white fill lies under stairs
        m.FillArea(0, 0, m.ColumnCount, m.RowCount, 0);
        for (int s = pick(0, 2); s < std::min(m.ColumnCount, m.RowCount); s += pick(1, 2))
          m.FillArea(s, s, pick(1, 3), pick(1, 3), pick(1, ids + 1));
        break;
      default:  // rows of one id of random widths from a common left edge
        for (int r = 0; r < m.RowCount; ++r) m.FillArea(pick(0, 1), r, pick(0, m.ColumnCount), 1, pick(0, 1));
        break;
    }
    for (int k = pick(0, 4); k > 0; --k) m.SetCell(pick(0, m.ColumnCount - 1), pick(0, m.RowCount - 1), pick(-1, ids));
    for (int y = -1; y <= m.RowCount; ++y)
      for (int x = -1; x <= m.ColumnCount; ++x) {
        int w = -7, h = -7, ew = -7, eh = -7;
        m.FindRectArea(x, y, w, h);
        RectAreaByFullRows(m, x, y, ew, eh);
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(ew, eh)) << "at " << x << "," << y << "\n" << f.Grid();
      }
  }
}

// Grids as Render leaves them and as Analyse leaves them, from random
// layouts of memos over an underlay (as the white fill lies under all):
// staircases, overlaps whose cuts start just before or after an object's
// first third, touching and equal edges, objects of no size.
TEST(MatrixRectArea, AnswersAsTheFullRowWalkOnLaidOutGrids) {
  std::mt19937 rng(4646);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto check = [](const MatrixFixture& f) {
    for (int y = 0; y < f.m.RowCount; ++y)
      for (int x = 0; x < f.m.ColumnCount; ++x) {
        int w = -7, h = -7, ew = -7, eh = -7;
        f.m.FindRectArea(x, y, w, h);
        RectAreaByFullRows(f.m, x, y, ew, eh);
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(ew, eh)) << "at " << x << "," << y << "\n" << f.Grid();
      }
  };
  for (int layout = 0; layout < 1500; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    MatrixFixture f;
    f.AddMemo(0, 0, 90, 90, u"under");
    const int objects = pick(1, 12);
    for (int i = 0; i < objects; ++i) {
      if (layout % 3 == 0) {
        f.AddMemo(i * 6, i * 6, 9, 9, u"s");  // a staircase
        continue;
      }
      // Edges on a lattice of thirds of 30 and just beside them.
      const long double nudge[] = {0, 0, 0, 0.01L, -0.01L};
      const long double l = pick(0, 8) * 10 + nudge[pick(0, 4)], t = pick(0, 8) * 10 + nudge[pick(0, 4)];
      const long double w = pick(0, 6) * 10 + nudge[pick(0, 4)], h = pick(0, 6) * 10 + nudge[pick(0, 4)];
      f.AddMemo(l, t, std::max<long double>(w, 0), std::max<long double>(h, 0), u"m");
    }
    f.m.AddPage(report::poPortrait, 210, 297, 10, 10, 10, 10, false, 0);
    f.m.OrderByCells();
    f.m.ColumnCount = static_cast<int>(f.m.XCoordinates.size());
    f.m.RowCount = static_cast<int>(f.m.YCoordinates.size());
    f.m.Render();
    check(f);
    f.m.Analyse();
    check(f);
  }
}

// The fill left of a staircase: a narrow block that runs to the bottom
// because every row below it is wider, and a row that is narrower ends it.
TEST(MatrixRectArea, WiderRowsBelowCountNarrowerOnesEnd) {
  MatrixFixture f;
  report::TfrxIEMatrix& m = f.m;
  m.ColumnCount = 5;
  m.RowCount = 5;
  m.Render();
  m.FillArea(0, 0, 5, 5, 0);
  m.FillArea(1, 0, 1, 1, 1);  // 0 1 0 0 0
  m.FillArea(2, 1, 1, 1, 1);  // 0 0 1 0 0
  m.FillArea(3, 2, 1, 1, 1);  // 0 0 0 1 0
  m.SetCell(1, 3, 2);         // 0 2 0 0 1
  m.SetCell(4, 3, 1);         // 0 0 0 0 0
  struct Case {
    int x, y, w, h;
  } const cases[] = {{0, 0, 1, 5}, {2, 0, 3, 1}, {1, 1, 1, 2}, {0, 3, 1, 2}, {2, 3, 2, 2}, {4, 4, 1, 1}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    m.FindRectArea(c.x, c.y, w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << "from " << c.x << "," << c.y << "\n" << f.Grid();
  }
}

}  // namespace
