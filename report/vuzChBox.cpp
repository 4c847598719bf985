/*
 * Draws a report check box and fills its checked state from data. Draw paints the background, then
 * the mark, then the frame, so the frame lies over the mark. When checked, the mark follows the
 * check style; otherwise it follows the uncheck style. Crosses and ticks are round-pen strokes in
 * a square cell clipped to the box, while line crosses, pluses and minuses use DrawLine at the
 * frame width. GetData takes the state from the data field, or else from the expression, and
 * StaticClass publishes the properties with their defaults.
 */
#include "report/vuzChBox.h"

#include <algorithm>

#include "report/res/vuzRes.h"
#include "report/vuzDsgnIntf.h"

namespace report {

const rtl::TEnumType& CheckStyleType() {
  static const rtl::TEnumType type{"TfrxCheckStyle", {"csCross", "csCheck", "csLineCross", "csPlus"}};
  return type;
}

const rtl::TEnumType& UncheckStyleType() {
  static const rtl::TEnumType type{"TfrxUncheckStyle", {"usEmpty", "usCross", "usLineCross", "usMinus"}};
  return type;
}

TfrxCheckBoxView::TfrxCheckBoxView(rtl::TComponent* owner) : TfrxView(owner) { InitCheckBox(); }

TfrxCheckBoxView::TfrxCheckBoxView(rtl::TComponent* owner, std::uint16_t flags) : TfrxView(owner, flags) {
  InitCheckBox();
}

// The box starts square, the same size both ways.
void TfrxCheckBoxView::InitCheckBox() {
  SetWidth(5 * fr01cm);
  SetHeight(5 * fr01cm);
}

AnsiString TfrxCheckBoxView::GetDescription() const { return vuzResources().Get("obChBox"); }

void TfrxCheckBoxView::Draw(gfx::TCanvas& canvas, long double scaleX, long double scaleY, long double offsetX,
                            long double offsetY) {
  BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  DrawBackground();
  DrawCheck(gfx::Rect(DevX, DevY, DevX1, DevY1));
  DrawFrame();
}

void TfrxCheckBoxView::DrawCheck(const gfx::TRect& rect) {
  gfx::TCanvas& c = *DrawCanvas;
  gfx::TPen pen;
  pen.SetColor(checkColor_);
  c.Pen() = pen;
  // The checked branch returns, so the uncheck style never draws over a checked mark.
  if (checked_) {
    switch (checkStyle_) {
      case csCross: DrawCross(rect); break;
      case csCheck: DrawTick(rect); break;
      case csLineCross: DrawLineCross(rect); break;
      case csPlus: DrawPlus(rect, true); break;
    }
    return;
  }
  switch (uncheckStyle_) {
    case usEmpty: break;
    case usCross: DrawCross(rect); break;
    case usLineCross: DrawLineCross(rect); break;
    case usMinus: DrawPlus(rect, false); break;
  }
}

namespace {

// The marks of the symbol font stood in a square glyph cell as high as the
// box, centred across it and clipped to it. They are drawn here as strokes
// of a round pen in that cell, so every device shows the same shape.
struct TMarkCell {
  int x, y, size;
  // Maps fractions of the cell to pixels, rounding to the nearest. For example, with size 20 and
  // fx 0.22, the offset is int(4.4 + 0.5) = 4.
  gfx::TPoint At(double fx, double fy) const {
    return {x + static_cast<int>(fx * size + 0.5), y + static_cast<int>(fy * size + 0.5)};
  }
};

// The cell is as tall as the box and centred across it. A box 30 wide and 20 high gives a cell
// starting 5 right of its left edge. A box narrower than it is tall puts the cell partly outside,
// which the clip in the callers cuts off.
TMarkCell MarkCell(const gfx::TRect& rect) {
  const int size = rect.Bottom - rect.Top;
  return {rect.Left + (rect.Right - rect.Left - size) / 2, rect.Top, size};
}

void UseMarkPen(gfx::TCanvas& c, gfx::TColor color, int size) {
  gfx::TPen pen;
  pen.SetColor(color);
  pen.SetGeometric(true);
  // The stroke width grows with the cell and is at least 1. A cell of 20 gives 24 / 9 = 2, and a
  // cell of 4 gives 0, which is raised to 1.
  pen.SetWidth(std::max(1, (size + 4) / 9));
  pen.SetEndCap(gfx::pecRound);
  pen.SetJoin(gfx::pjRound);
  c.Pen() = pen;
}

}  // namespace

void TfrxCheckBoxView::DrawCross(const gfx::TRect& rect) {
  gfx::TCanvas& c = *DrawCanvas;
  const TMarkCell cell = MarkCell(rect);
  // A box with no height draws no mark.
  if (cell.size <= 0) return;
  // Restoring to this level afterwards undoes both the clip and the mark pen, so the frame drawn
  // next does not inherit them.
  const int level = c.SaveDC();
  c.IntersectClipRect(rect);
  UseMarkPen(c, checkColor_, cell.size);
  c.Polyline(std::vector<gfx::TPoint>{cell.At(0.22, 0.22), cell.At(0.78, 0.78)});
  c.Polyline(std::vector<gfx::TPoint>{cell.At(0.78, 0.22), cell.At(0.22, 0.78)});
  c.RestoreDC(level);
}

void TfrxCheckBoxView::DrawTick(const gfx::TRect& rect) {
  gfx::TCanvas& c = *DrawCanvas;
  const TMarkCell cell = MarkCell(rect);
  if (cell.size <= 0) return;
  const int level = c.SaveDC();
  c.IntersectClipRect(rect);
  UseMarkPen(c, checkColor_, cell.size);
  // One stroke through three points: down to the bottom of the tick, then up to the top right.
  c.Polyline(std::vector<gfx::TPoint>{cell.At(0.18, 0.55), cell.At(0.40, 0.78), cell.At(0.84, 0.20)});
  c.RestoreDC(level);
}

void TfrxCheckBoxView::DrawLineCross(const gfx::TRect& rect) {
  DrawLine(rect.Left, rect.Top, rect.Right, rect.Bottom, DevFrameWidth);
  DrawLine(rect.Left, rect.Bottom, rect.Right, rect.Top, DevFrameWidth);
}

void TfrxCheckBoxView::DrawPlus(const gfx::TRect& rect, bool vertical) {
  // The horizontal stroke is inset 3 at its start and 2 at its end. With vertical false only that
  // stroke is drawn, giving the minus.
  const int midX = rect.Left + (rect.Right - rect.Left) / 2, midY = rect.Top + (rect.Bottom - rect.Top) / 2;
  DrawLine(rect.Left + 3, midY, rect.Right - 2, midY, DevFrameWidth);
  if (vertical) DrawLine(midX, rect.Top + 3, midX, rect.Bottom - 2, DevFrameWidth);
}

void TfrxCheckBoxView::GetData() {
  // The base class runs first, before this reads the data set.
  TfrxView::GetData();
  if (IsDataField()) {
    const rtl::Variant v = DataSet()->GetValue(DataField());
    // A null or empty value counts as unchecked. Any other value goes through AsBoolean.
    checked_ = !v.IsNull() && !v.IsEmpty() && v.AsBoolean();
  } else if (!expression_.empty()) {
    if (TfrxReportServices* report = GetReportServices()) {
      const rtl::Variant v = report->Calc(expression_);
      checked_ = !v.IsNull() && !v.IsEmpty() && v.AsBoolean();
    }
  }
}

const rtl::TClassInfo& TfrxCheckBoxView::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxCheckBoxView> b("TfrxCheckBoxView", &TfrxView::StaticClass());
    b.Creatable();
    ViewProps::BrushStyle(b);
    b.Property("CheckColor", &TfrxCheckBoxView::CheckColor, &TfrxCheckBoxView::SetCheckColor)
        .OfType("TColor")
        .Default(0);
    b.Property("Checked", &TfrxCheckBoxView::Checked, &TfrxCheckBoxView::SetChecked).Default(true);
    b.Enum("CheckStyle", CheckStyleType(), &TfrxCheckBoxView::CheckStyle, &TfrxCheckBoxView::SetCheckStyle)
        .Default(csCross);
    ViewProps::Color(b);
    ViewProps::Cursor(b);
    ViewProps::DataField(b);
    ViewProps::DataSet(b);
    ViewProps::DataSetName(b);
    b.Property("Expression", &TfrxCheckBoxView::Expression, &TfrxCheckBoxView::SetExpression);
    ViewProps::Frame(b);
    ViewProps::TagStr(b);
    b.Enum("UncheckStyle", UncheckStyleType(), &TfrxCheckBoxView::UncheckStyle, &TfrxCheckBoxView::SetUncheckStyle)
        .Default(usEmpty);
    ViewProps::URL(b);
    return b.Build();
  }();
  return info;
}

void vuzChBoxStartup() {
  vuzObjects().RegisterObject1(&TfrxCheckBoxView::StaticClass(), nullptr, AnsiString(), AnsiString(), 0, 24);
}

}  // namespace report
