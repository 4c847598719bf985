// Shapes (seven kinds, fills, hatches, double frames, rounded corners),
// lines with arrow heads, and a shape stored in a template and read back.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/recording_canvas.h"
#include "report/vuzClassShape.h"
#include "tests/report/engine/watchdog.h"
#include "view_fixture.h"

using namespace report;
using namespace report_test;

namespace {

// Fixture drawing a 100 by 40 shape at the origin onto a recording canvas. Draw clears the
// recording first, so each call returns the calls of one draw: shape calls first, then each stroke
// prefixed with "Stroke ". This lets diagonals be compared in the same vector as polygons.
struct ShapeDrawing : ::testing::Test {
  TfrxShapeView shape{nullptr};
  gfx::TRecordingCanvas canvas;
  ShapeDrawing() { shape.SetBounds(0, 0, 100, 40); }
  std::vector<std::string> Draw(long double scale = 1) {
    canvas.Clear();
    // The same scale is passed for x and y, with zero offsets, so the expected coordinates are the
    // bounds times the scale.
    shape.Draw(canvas, scale, scale, 0, 0);
    auto texts = ShapeTexts(canvas);
    for (const TStroke& s : Strokes(canvas)) texts.push_back("Stroke " + StrokesText({s}));
    return texts;
  }
};

// Rectangle, round rectangle and ellipse extents reach 101,41 for 100 by 40 bounds, one past the
// right and bottom edges, while polygons and strokes end at 100,40. The triangle repeats its first
// point to close itself.
TEST_F(ShapeDrawing, SevenKinds) {
  using V = std::vector<std::string>;
  const struct {
    TfrxShapeKind kind;
    V calls;
  } cases[] = {
      {skRectangle, {"Rectangle 0,0,101,41"}},
      {skRoundRectangle, {"RoundRect 0,0,101,41 10,10"}},
      {skEllipse, {"Ellipse 0,0,101,41"}},
      {skTriangle, {"Polygon (100,40)(0,40)(50,0)(100,40)"}},
      {skDiamond, {"Polygon (50,0)(100,20)(50,40)(0,20)"}},
      {skDiagonal1, {"Stroke (0,40)-(100,0)"}},
      {skDiagonal2, {"Stroke (0,0)-(100,40)"}},
  };
  for (const auto& c : cases) {
    shape.SetShape(c.kind);
    // Each case reuses the fixture shape and changes only its kind; streaming c.kind labels a
    // failing case.
    EXPECT_EQ(Draw(), c.calls) << c.kind;
  }
}

TEST_F(ShapeDrawing, RoundedCorners) {
  shape.SetShape(skRoundRectangle);
  EXPECT_EQ(Draw(), std::vector<std::string>{"RoundRect 0,0,101,41 10,10"});  // a quarter of the shorter side
  // Worked numbers: with no curve set the radius is 40/4 = 10. Curve 2 gives 20, and the radius
  // scales with the drawing (40 at scale 2). Curve 0 on a 30 wide shape gives 30/4 = 7.5, recorded
  // as 7.
  shape.SetCurve(2);
  EXPECT_EQ(Draw(), std::vector<std::string>{"RoundRect 0,0,101,41 20,20"});
  EXPECT_EQ(Draw(2), std::vector<std::string>{"RoundRect 0,0,201,81 40,40"});
  shape.SetCurve(0);
  shape.SetBounds(0, 0, 30, 90);
  EXPECT_EQ(Draw(), std::vector<std::string>{"RoundRect 0,0,31,91 7,7"});
}

TEST_F(ShapeDrawing, PenAndBrush) {
  Draw();
  // at(0) throws if no Rectangle call was recorded, so a missing call fails the test instead of
  // reading past the end.
  const gfx::TCanvasState* st = &canvas.CallsOf(gfx::TCanvasOp::Rectangle).at(0)->state;
  EXPECT_EQ(st->brush.Style(), gfx::bsClear);  // no fill colour: the inside stays
  EXPECT_EQ(st->pen.Style(), gfx::psSolid);
  shape.SetColor(0x00FF00);
  shape.Frame()->SetStyle(fsDash);
  shape.Frame()->SetColor(0xFF);
  Draw();
  st = &canvas.CallsOf(gfx::TCanvasOp::Rectangle).at(0)->state;
  EXPECT_EQ(st->brush.Style(), gfx::bsSolid);
  EXPECT_EQ(st->brush.Color(), 0x00FF00);
  EXPECT_EQ(st->pen.Style(), gfx::psDash);
  EXPECT_EQ(st->pen.Color(), 0xFF);
  // A transparent frame colour clears the pen but leaves the solid fill in place.
  shape.Frame()->SetColor(clTransparent);
  Draw();
  EXPECT_EQ(canvas.CallsOf(gfx::TCanvasOp::Rectangle).at(0)->state.pen.Style(), gfx::psClear);
  // A hatch over a fill: the fill first, then the hatch in the frame colour.
  shape.Frame()->SetColor(0xFF);
  shape.SetBrushStyle(gfx::bsDiagCross);
  EXPECT_EQ(Draw(), (std::vector<std::string>{"Rectangle 0,0,101,41", "Rectangle 0,0,101,41"}));
  // Both rectangles cover the same bounds; only the brush style and colour tell them apart.
  const auto rects = canvas.CallsOf(gfx::TCanvasOp::Rectangle);
  EXPECT_EQ(rects[0]->state.brush.Style(), gfx::bsSolid);
  EXPECT_EQ(rects[0]->state.brush.Color(), 0x00FF00);
  EXPECT_EQ(rects[1]->state.brush.Style(), gfx::bsDiagCross);
  EXPECT_EQ(rects[1]->state.brush.Color(), 0xFF);
}

// A double frame is the outline and a second one inside it, inset by the
// kind's own multiple of the frame width; the object keeps its bounds.
TEST_F(ShapeDrawing, DoubleFramesDrawTwoOutlines) {
  using V = std::vector<std::string>;
  // A width of 2 gives the rectangle an inset of 4 on each side, so 0,0,101,41 becomes
  // 4,4,101-4,41-4. The dotted left line is there to check that side styles never reach the pen.
  shape.Frame()->SetStyle(fsDouble);
  shape.Frame()->SetWidth(2);
  shape.Frame()->LeftLine()->SetStyle(fsDot);
  const struct {
    TfrxShapeKind kind;
    V calls;
  } cases[] = {
      {skRectangle, {"Rectangle 0,0,101,41", "Rectangle 4,4,97,37"}},
      {skEllipse, {"Ellipse 0,0,101,41", "Ellipse 4,4,97,37"}},
      {skTriangle, {"Polygon (100,40)(0,40)(50,0)(100,40)", "Polygon (92,36)(8,36)(50,8)(92,36)"}},
      {skDiamond, {"Polygon (50,0)(100,20)(50,40)(0,20)", "Polygon (50,6)(94,20)(50,34)(6,20)"}},
      {skDiagonal2,
       {"Stroke (0,-1)-(100,39)", "Stroke (0,0)-(100,40)", "Stroke (4,-1)-(104,39)", "Stroke (4,0)-(104,40)"}},
  };
  for (const auto& c : cases) {
    shape.SetShape(c.kind);
    EXPECT_EQ(Draw(), c.calls) << c.kind;
    // MoveTo calls are excluded. Every other recorded call must carry a solid pen, so neither the
    // double style nor the dotted side style is passed to the canvas.
    for (const gfx::TCanvasCall& call : canvas.Calls())
      if (call.op != gfx::TCanvasOp::MoveTo) {
        EXPECT_EQ(call.state.pen.Style(), gfx::psSolid) << c.kind;
      }
    // After drawing, the frame styles and the bounds are unchanged, so the inner outline is
    // computed without altering the object.
    EXPECT_EQ(shape.Frame()->Style(), fsDouble);
    EXPECT_EQ(shape.Frame()->LeftLine()->Style(), fsDot);
    EXPECT_EQ(shape.Left(), 0);
    EXPECT_EQ(shape.Width(), 100);
    EXPECT_EQ(shape.Height(), 40);
  }
}

TEST(ShapeView, RegistryFlagsAreTheKind) {
  // Constructor flag 2 selects the ellipse kind. The object also reports designing and lacks
  // csDefaultDiff.
  TfrxShapeView ellipse(nullptr, 2);
  EXPECT_EQ(ellipse.Shape(), skEllipse);
  EXPECT_TRUE(ellipse.IsDesigning());
  EXPECT_FALSE(ellipse.FrComponentStyle() & csDefaultDiff);
  EXPECT_EQ(ellipse.GetDescription(), "obShape");
}

// ---------------------------------------------------------------- lines

struct LineDrawing : ::testing::Test {
  // Unlike the shape fixture, Draw lists strokes first and the arrow heads (polygon calls) after
  // them.
  TfrxLineView line{nullptr};
  gfx::TRecordingCanvas canvas;
  std::vector<std::string> Draw(long double scale = 1) {
    canvas.Clear();
    line.Draw(canvas, scale, scale, 0, 0);
    std::vector<std::string> texts;
    for (const TStroke& s : Strokes(canvas)) texts.push_back("Stroke " + StrokesText({s}));
    for (const std::string& t : ShapeTexts(canvas)) texts.push_back(t);
    return texts;
  }
};

// The arrow head is 20 long and 5 wide on each side; for example, the end head of a 100 long
// horizontal line is (80,5)(100,10)(80,15). A nonzero height or width across the line (5, 3) does
// not move it off its top or left edge. At scale 2 the head doubles to 40 by 10, and the stroke
// runs from 1 to 199.
TEST_F(LineDrawing, StraightLinesAreAFrameSideWithArrows) {
  using V = std::vector<std::string>;
  const struct {
    const char* name;
    long double left, top, width, height, scale;
    bool start, end;
    V calls;
  } cases[] = {
      {"horizontal", 0, 10, 100, 5, 1, false, true, {"Stroke (0,10)-(100,10)", "Polyline (80,5)(100,10)(80,15)"}},
      {"horizontal, start", 0, 10, 100, 0, 1, true, false, {"Stroke (0,10)-(100,10)", "Polyline (20,5)(0,10)(20,15)"}},
      {"vertical", 10, 0, 3, 100, 1, false, true, {"Stroke (10,0)-(10,100)", "Polyline (5,80)(10,100)(15,80)"}},
      {"vertical, start", 10, 0, 0, 100, 1, true, false, {"Stroke (10,0)-(10,100)", "Polyline (5,20)(10,0)(15,20)"}},
      {"scaled", 0, 10, 100, 0, 2, false, true, {"Stroke (1,20)-(199,20)", "Polyline (160,10)(200,20)(160,30)"}},
  };
  for (const auto& c : cases) {
    line.SetBounds(c.left, c.top, c.width, c.height);
    line.SetArrowStart(c.start);
    line.SetArrowEnd(c.end);
    EXPECT_EQ(Draw(c.scale), c.calls) << c.name;
  }
  // The frame type holds just the top bit, and the height reads 0 after the loop.
  EXPECT_EQ(line.Frame()->Typ(), FrameBit(ftTop));
  EXPECT_EQ(line.Height(), 0);
}

TEST_F(LineDrawing, DiagonalArrowHeads) {
  using V = std::vector<std::string>;
  line.SetDiagonal(true);
  line.SetArrowEnd(true);
  const struct {
    const char* name;
    long double width, height;
    bool solid;
    V calls;
  } cases[] = {
      // Length 20 along the line (6-8-10 triangle), half-width 5 across it.
      {"slanted", 60, 80, false, {"Stroke (0,0)-(60,80)", "Polyline (52,61)(60,80)(44,67)"}},
      {"slanted solid", 60, 80, true, {"Stroke (0,0)-(60,80)", "Polygon (60,80)(52,61)(44,67)(60,80)"}},
      {"steep", 8, 100, false, {"Stroke (0,0)-(8,100)", "Polyline (3,80)(8,100)(13,80)"}},
      {"upwards", 60, -80, false, {"Stroke (0,0)-(60,-80)", "Polyline (44,-67)(60,-80)(52,-61)"}},
  };
  for (const auto& c : cases) {
    line.SetBounds(0, 0, c.width, c.height);
    line.SetArrowSolid(c.solid);
    EXPECT_EQ(Draw(), c.calls) << c.name;
  }
  // After the loop the last case drawn is "upwards", which is hollow, so exactly one Polyline
  // remains, drawn in pen colour 0.
  const auto polygons = canvas.CallsOf(gfx::TCanvasOp::Polyline);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0]->state.pen.Color(), 0);
  // No colour or no width: nothing at all.
  line.Frame()->SetColor(clTransparent);
  EXPECT_TRUE(Draw().empty());
}

TEST(LineView, RegistryFlags) {
  // Flag table: 0 is a plain line, 1 diagonal, 2 diagonal with an end arrow, 3 diagonal with a
  // start arrow, 4 diagonal with both.
  const struct {
    std::uint16_t flags;
    bool diagonal, start, end;
  } cases[] = {{0, false, false, false},
               {1, true, false, false},
               {2, true, false, true},
               {3, true, true, false},
               {4, true, true, true}};
  for (const auto& c : cases) {
    TfrxLineView line(nullptr, c.flags);
    EXPECT_EQ(line.Diagonal(), c.diagonal) << c.flags;
    EXPECT_EQ(line.ArrowStart(), c.start) << c.flags;
    EXPECT_EQ(line.ArrowEnd(), c.end) << c.flags;
  }
  TfrxLineView line(nullptr);
  // These defaults are the 20 by 5 heads seen in the drawing tests.
  EXPECT_EQ(line.ArrowLength(), 20);
  EXPECT_EQ(line.ArrowWidth(), 5);
  EXPECT_EQ(line.GetDescription(), "obLine");
}

// ---------------------------------------------------------------- stored form

TEST(ShapeView, TemplateRoundTripWithFrameAndFill) {
  // Sets non-default values, saves them as XML attribute text, checks which attributes are present
  // or left out, then loads the text into a fresh object and compares both ways.
  TfrxShapeView shape(nullptr);
  shape.SetName("Shape1");
  shape.SetBounds(1.5L, 2, 30, 40);
  shape.SetColor(0xFF);
  shape.SetBrushStyle(gfx::bsCross);
  shape.SetShape(skEllipse);
  shape.SetCurve(3);
  shape.Frame()->SetTyp(15);
  shape.Frame()->SetColor(0xFF0000);
  shape.Frame()->SetWidth(2);
  shape.Frame()->SetDropShadow(true);
  shape.Frame()->LeftLine()->SetStyle(fsDot);
  shape.Frame()->BottomLine()->SetWidth(0.5L);
  shape.SetTagStr("tag [x]");
  rtl::TMemoryStream xml;
  shape.SaveToStream(xml);
  // The buffer is copied by its stored size, so the searches do not depend on a terminator.
  const std::string text(xml.Memory(), static_cast<std::size_t>(xml.Size()));
  // Frame.Color is written in decimal: 0xFF0000 is 16711680.
  for (const char* expected : {"BrushStyle=\"bsCross\"", "Color=\"255\"", "Curve=\"3\"", "Shape=\"skEllipse\"",
                               "Frame.Typ=\"15\"", "Frame.Color=\"16711680\"", "Frame.DropShadow=\"True\"",
                               "Frame.LeftLine.Style=\"fsDot\"", "TagStr=\"tag [x]\""})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // Lines equal to their frame, and defaults, are left out.
  for (const char* absent : {"Frame.TopLine", "Frame.RightLine", "Frame.LeftLine.Color", "ShadowWidth", "Printable"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;

  TfrxShapeView back(nullptr);
  xml.SetPosition(0);
  back.LoadFromStream(xml);
  // Diff is checked in both directions, so neither object has a compared property that the other
  // lacks or differs in.
  EXPECT_EQ(back.Diff(&shape), "");
  EXPECT_EQ(shape.Diff(&back), "");
  EXPECT_EQ(back.Frame()->LeftLine()->Style(), fsDot);
  EXPECT_EQ(back.Frame()->TopLine()->Style(), fsSolid);
  EXPECT_EQ(back.Frame()->BottomLine()->Width(), 0.5L);
  // The right line was not written, yet it reads back with the frame colour.
  EXPECT_EQ(back.Frame()->RightLine()->Color(), 0xFF0000);
  EXPECT_EQ(back.BrushStyle(), gfx::bsCross);
}

// A diagonal shape or line whose frame is a million pixels wide hangs the
// preview while it draws it: one stroke per pixel of width, nearly all of
// them off the page.
TEST(ShapeHostileWidths, AHugeFrameWidthOfADiagonalDrawsInBoundedTime) {
  // Each pass builds both objects but draws only the one selected, with a 1e9 frame width, onto a
  // 200 by 100 bitmap. The watchdog gets a 60 second limit and a label naming the case.
  for (bool line : {false, true}) {
    engine_test::Watchdog watchdog(std::chrono::seconds(60), line ? "diagonal line" : "diagonal shape");
    TfrxShapeView shape(nullptr);
    shape.SetShape(skDiagonal1);
    TfrxLineView diagonal(nullptr);
    diagonal.SetDiagonal(true);
    TfrxView& view = line ? static_cast<TfrxView&>(diagonal) : static_cast<TfrxView&>(shape);
    view.SetBounds(10, 10, 100, 40);
    view.Frame()->SetWidth(1e9L);
    gfx::TBitmap bitmap;
    bitmap.SetSize(200, 100);
    view.Draw(bitmap.Canvas(), 1, 1, 0, 0);
  }
}

}  // namespace
