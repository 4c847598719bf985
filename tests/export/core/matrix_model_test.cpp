// The grid our matrix builds, against an independent model of the grid rules
// (matrix_model.py, a few dozen lines of Python): seeded random layouts of
// overlapping framed and filled text objects (some with drop shadows, which
// add two strips) and rectangle shapes (four edges when clear, one framed
// filled text otherwise) over several pages, with each
// option that changes the grid (merging inaccuracy, split row and column
// gaps, removed empty rows, the white fill, cropped or not, doubled frame
// sides). Edges, cells, every placement record with its fragment geometry,
// text and frame sides, and the number of shared styles must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "matrix_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

using namespace report;

namespace {

using exporttest::MatrixFixture;
using exporttest::Text;

std::string Num(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4Lf", v);
  return text;
}

std::string Hex(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// The matrix after Prepare, in the model's words.
std::string Dump(const TfrxIEMatrix& m) {
  std::string s = "grid " + std::to_string(m.ColumnCount) + " " + std::to_string(m.RowCount) + "\nx";
  for (const auto& p : m.XCoordinates) s += " " + Num(p.Coordinate);
  s += "\ny";
  for (const auto& p : m.YCoordinates) s += " " + Num(p.Coordinate);
  s += "\n";
  for (int r = 0; r < m.RowCount; ++r) {
    s += "row";
    for (int c = 0; c < m.ColumnCount; ++c) s += " " + std::to_string(m.GetCell(c, r));
    s += "\n";
  }
  for (int id = 0; id < m.GetObjectsCount(); ++id) {
    int x = 0, y = 0, w = 0, h = 0;
    m.GetObjectPos(id, x, y, w, h);
    const TfrxIEMObject* o = m.GetObjectById(id);
    std::string cut = "-";
    for (int k = 0; o->CutFrom && k < m.GetObjectsCount(); ++k)
      if (m.GetObjectById(k) == o->CutFrom) cut = std::to_string(k);
    s += "rec " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
         " " + std::to_string(h) + " " + (m.IsSettled(id) ? "True" : "False") + " " + Num(o->Left) + " " + Num(o->Top) +
         " " + Num(o->Width) + " " + Num(o->Height) + " sides=" + std::to_string(o->CellStyle->FrameSides) +
         " fill=" + Hex(o->CellStyle->Color) + " cut=" + cut + " text=" + Text(o) + "\n";
  }
  return s + "styles " + std::to_string(m.GetStylesCount()) + "\n";
}

TEST(MatrixModel, RandomLayoutsMatchAnIndependentModel) {
  const std::string python = support::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  std::mt19937 rng(20261213);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const unsigned fills[] = {gfx::clTransparent, gfx::clTransparent, 0xFF0000, 0x00FF00, 0 /* the text's colour */};
  std::string layouts;
  for (int layout = 0; layout < 2000; ++layout) {
    MatrixFixture f;
    const long double inaccuracies[] = {0, 0.5L, 3, 10};
    f.m.Inaccuracy = inaccuracies[pick(0, 3)];
    f.m.EmptyLines = pick(0, 1) == 1;
    f.m.WhiteFill = pick(0, 3) == 0;
    f.m.WhiteFillCropped = pick(0, 1) == 1;
    f.m.MaxRowHeight = pick(0, 3) == 0 ? 25 : 0;
    f.m.MaxColumnWidth = pick(0, 4) == 0 ? 40 : 0;
    f.m.FrameOptimization = pick(0, 1) == 1;
    layouts += "case " + std::to_string(layout) + "\nopt " + Num(f.m.Inaccuracy) + " " +
               std::to_string(f.m.EmptyLines) + " " + std::to_string(f.m.WhiteFill) + " " +
               std::to_string(f.m.WhiteFillCropped) + " " + Num(f.m.MaxRowHeight) + " " + Num(f.m.MaxColumnWidth) +
               " " + std::to_string(f.m.FrameOptimization) + "\n";
    const int objects = pick(0, 10);
    for (int i = 0; i < objects; ++i) {
      // Edges on a coarse grid, some a quarter off it, a few left of or above the page.
      const long double l = pick(-1, 14) * 5 + pick(0, 3) * 0.25L, t = pick(-1, 14) * 5 + pick(0, 1) * 0.5L;
      const long double w = pick(1, 8) * 5, h = pick(1, 8) * 5 + (pick(0, 5) == 0 ? 60 : 0);
      const auto sides = static_cast<TfrxFrameTypes>(pick(0, 15));
      const unsigned fill = fills[pick(0, 4)];
      const std::string text = "m" + std::to_string(i);
      const int kind = pick(0, 9);
      if (kind == 0) {
        // A rectangle shape: clear (four edges) or filled (one framed text).
        auto* rect = f.Make<TfrxShapeView>(l, t, w, h);
        rect->SetColor(fill);
        f.m.AddObject(rect);
        layouts += "rect " + Num(l) + " " + Num(t) + " " + Num(w) + " " + Num(h) + " " + Hex(fill) + " " +
                   Hex(TfrxLineView(nullptr).Color()) + "\n";
      } else {
        TfrxMemoView* memo = f.Memo(l, t, w, h, rtl::Utf8ToWide(text));
        memo->Frame()->SetTyp(sides);
        memo->SetColor(fill);
        const long double shadow = kind == 1 ? pick(1, 3) * 2 : 0;
        if (shadow > 0) {
          memo->Frame()->SetDropShadow(true);
          memo->Frame()->SetShadowWidth(shadow);
          memo->Frame()->SetShadowColor(0x808080);
        }
        f.m.AddObject(memo);
        layouts += std::string(shadow > 0 ? "shadowed " : "obj ") + Num(l) + " " + Num(t) + " " + Num(w) + " " +
                   Num(h) + " " + std::to_string(sides) + " " + Hex(fill) + " " + text +
                   (shadow > 0 ? " " + Num(shadow) + " 808080" : "") + "\n";
      }
      if (pick(0, 4) == 0) {
        f.m.AddPage(poPortrait, 210, 297, 10, 10, 10, 10, false, 0);
        layouts += "page\n";
      }
    }
    f.m.Prepare();
    layouts += Dump(f.m) + "end\n";
  }
  support::ScratchFolder dir;
  const std::string file = dir.Path() + "/layouts.txt";
  support::WriteFile(file, layouts);
  const std::string output = support::CommandOutput(python + " " + ENGINE_TEST_DATA "/../core/matrix_model.py " + file +
                                                    " 2>&1; echo status=$?");
  EXPECT_NE(output.find("2000 layouts, 0 differ"), std::string::npos) << output;
  EXPECT_NE(output.find("status=0"), std::string::npos) << output;
}

}  // namespace
