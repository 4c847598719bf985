// The text object's geometry, measuring, drawing and splitting. Every use of
// the layout object holds its process-wide lock from the first configuration
// call to the last query, and puts Color back afterwards, because an active
// highlight replaces it while the object is laid out.
#include <cmath>

#include "report/vuzClassMemo.h"

using rtl::operator""_cp;

namespace report {

namespace {

// Holds the layout lock and keeps the memo's colour for one sequence.
class TLayoutSession {
 public:
  // The lock member is declared first, so it is taken before the colour is read and released only
  // after the destructor body has put Color back; any layout call made while the session lives
  // sees a consistent memo.
  explicit TLayoutSession(TfrxCustomMemoView& memo) : memo_(memo), color_(memo.Color()) {}
  ~TLayoutSession() { memo_.SetColor(color_); }
  TLayoutSession(const TLayoutSession&) = delete;
  TLayoutSession& operator=(const TLayoutSession&) = delete;

 private:
  TfrxDrawTextLock lock_;
  TfrxCustomMemoView& memo_;
  gfx::TColor color_;
};

// The box used when the measured width must not depend on the object's own width, as with auto
// width and CalcWidth.
constexpr gfx::TRect kUnboundedRect{0, 0, 10000, 10000};

bool Has(TfrxFrameTypes typ, TfrxFrameType side) { return (typ & FrameBit(side)) != 0; }

}  // namespace

// The report's own layout object, when the report answers as a TfrxMemoReportLink and returns one,
// comes first. Otherwise the process-wide object serves, and an exception is thrown if none
// exists.
TfrxDrawText& TfrxCustomMemoView::LayoutObject() {
  if (auto* link = dynamic_cast<TfrxMemoReportLink*>(GetReport()))
    if (TfrxDrawText* own = link->DrawText()) return *own;
  TfrxDrawText* shared = vuzDrawText();
  if (!shared) throw rtl::Exception("Вёрстка текста не начата"_cp);
  return *shared;
}

// ---------------------------------------------------------------- geometry

void TfrxCustomMemoView::BeginDraw(gfx::TCanvas& canvas, long double scaleX, long double scaleY, long double offsetX,
                                   long double offsetY) {
  TfrxStretcheable::BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  const long double fw = Frame()->Width();
  const TfrxFrameTypes typ = Frame()->Typ();
  int left = DevX, right = DevX1, top = DevY, bottom = DevY1;
  // Each framed side moves inward by half the scaled frame width, rounded half to even, with left
  // and top taking one pixel less. With a frame width of 3 at scale 1, left moves by 1 and right
  // by 2. With a width of 1, neither side moves.
  if (Has(typ, ftLeft)) left += vuzRoundEven((scaleX * fw - 1) / 2);
  if (Has(typ, ftRight)) right -= vuzRoundEven(scaleX * fw / 2);
  if (Has(typ, ftTop)) top += vuzRoundEven((scaleY * fw - 1) / 2);
  if (Has(typ, ftBottom)) bottom -= vuzRoundEven(scaleY * fw / 2);
  const int gx = vuzRoundEven(scaleX * GapX());
  const int gy = vuzRoundEven(scaleY * GapY());
  // With no frame, GapX 2, DevX 0 and DevX1 100 at scale 1, the text spans 2 to 99, because right
  // is 100 - 2 + 1.
  InnerRect = gfx::TRect{left + gx, top + gy, right - gx + 1, bottom - gy + 1};
}

void TfrxCustomMemoView::ComputeInnerRect(gfx::TCanvas* canvas, long double scaleX, long double scaleY,
                                          long double offsetX, long double offsetY) {
  BeginDraw(canvas ? *canvas : LayoutObject().LayoutCanvas(), scaleX, scaleY, offsetX, offsetY);
}

// The same insets as BeginDraw, in unscaled units, plus the shadow. With GapY 1 and a frame of
// width 1 on top and bottom, the result is 2 + 0 + 0.5 = 2.5.
long double TfrxCustomMemoView::AdjustCalcHeight() const {
  const long double fw = Frame()->Width();
  long double r = 2 * GapY();
  if (Has(Frame()->Typ(), ftTop)) r += (fw - 1) / 2;
  if (Has(Frame()->Typ(), ftBottom)) r += fw / 2;
  if (Frame()->DropShadow()) r += Frame()->ShadowWidth();
  return r;
}

long double TfrxCustomMemoView::AdjustCalcWidth() const {
  const long double fw = Frame()->Width();
  long double r = 2 * GapX();
  if (Has(Frame()->Typ(), ftLeft)) r += (fw - 1) / 2;
  if (Has(Frame()->Typ(), ftRight)) r += fw / 2;
  if (Frame()->DropShadow()) r += Frame()->ShadowWidth();
  return r;
}

// ---------------------------------------------------------------- configuring the layout

void TfrxCustomMemoView::ConfigureLayout(TfrxDrawText& dt) {
  dt.SetUseDefaultCharset(UseDefaultCharset());
  if (Highlight()->Active()) {
    dt.SetFont(*Highlight()->Font());
    // This changes the memo's own Color, so callers run it inside a TLayoutSession, which restores
    // the colour.
    SetColor(Highlight()->Color());
  } else {
    dt.SetFont(*Font());
  }
  dt.SetOptions(WordWrap(), AllowHTMLTags(), RTLReading(), WordBreak(), Clipped(), Wysiwyg(), Rotation());
  dt.SetGaps(static_cast<double>(ParagraphGap()), static_cast<double>(CharSpacing()),
             static_cast<double>(LineSpacing()));
}

void TfrxCustomMemoView::SetDrawParams(gfx::TCanvas* canvas, long double scaleX, long double scaleY,
                                       long double offsetX, long double offsetY) {
  TfrxDrawText& dt = LayoutObject();
  SetLayoutDimensions(dt, canvas, scaleX, scaleY, offsetX, offsetY);
  dt.SetText(*Memo());
  dt.SetParaBreaks(FirstParaBreak(), LastParaBreak());
}

void TfrxCustomMemoView::SetLayoutDimensions(TfrxDrawText& dt, gfx::TCanvas* canvas, long double scaleX,
                                             long double scaleY, long double offsetX, long double offsetY) {
  ConfigureLayout(dt);
  // Auto width applies only outside the designer. The text is measured in the unbounded box and
  // the object is resized so that its right edge (haRight) or its centre (haCenter) stays put.
  // Going from width 100 to 60 moves Left by 40 or by 20.
  if (!IsDesigning() && AutoWidth()) {
    dt.SetDimensions(1, 1, 1, kUnboundedRect, kUnboundedRect);
    dt.SetText(*Memo());
    const long double oldWidth = Width();
    const long double newWidth = dt.CalcWidth() + AdjustCalcWidth();
    if (HAlign() == haRight) SetLeft(Left() + oldWidth - newWidth);
    if (HAlign() == haCenter) SetLeft(Left() + (oldWidth - newWidth) / 2);
    SetWidth(newWidth);
    if (Parent()) Parent()->AlignChildren();
  }
  // The inner rectangle is computed twice. The device rectangle comes first, at the given scales
  // and offsets. The second pass leaves InnerRect holding the unscaled rectangle at scale 1 with
  // no offset.
  ComputeInnerRect(canvas, scaleX, scaleY, offsetX, offsetY);
  const gfx::TRect deviceRect = InnerRect;
  ComputeInnerRect(canvas, 1, 1, 0, 0);
  // Outside printing, a scale left over from an earlier print run must not affect layout.
  if (!IsPrinting()) PrintScale = 1;
  dt.SetDimensions(static_cast<double>(scaleX), static_cast<double>(scaleY), static_cast<double>(PrintScale), InnerRect,
                   deviceRect);
}

// ---------------------------------------------------------------- drawing

void TfrxCustomMemoView::Draw(gfx::TCanvas& canvas, long double scaleX, long double scaleY, long double offsetX,
                              long double offsetY) {
  TfrxDrawText& dt = LayoutObject();
  dt.SetUseDefaultCharset(UseDefaultCharset());
  if (!IsDesigning()) {
    // In the designer, a data-field memo shows its binding as [DataSet."Field"] in place of its
    // text.
    ExtractMacros();
  } else if (IsDataField()) {
    SetText(u"[" + rtl::AnsiToWide(DataSet()->UserName()) + u".\"" + rtl::AnsiToWide(DataField()) + u"\"]");
  }
  // The session starts after the text has been settled, so the lock covers everything from
  // configuration through DrawText.
  TLayoutSession session(*this);
  SetLayoutDimensions(dt, &canvas, scaleX, scaleY, offsetX, offsetY);
  // A text far taller than its box is drawn at the cost of what the box
  // shows: the lines outside it are counted but not kept.
  dt.SetShownText(*Memo(), canvas, VAlign());
  dt.SetParaBreaks(FirstParaBreak(), LastParaBreak());
  TfrxStretcheable::Draw(canvas, scaleX, scaleY, offsetX, offsetY);

  // Rotated text gets no underlines.
  if (Underlines() && Rotation() == 0) {
    gfx::TPen& pen = canvas.Pen();
    pen.SetStyle(gfx::psSolid);
    pen.SetColor(Frame()->Color());
    pen.SetWidth(DevFrameWidth);
    pen.SetMode(gfx::pmCopy);
    // Lines are one laid-out line height apart. The first sits at DevY + (GapY - LineSpacing +
    // 1)·scaleY + step. With scale 1, GapY 1, LineSpacing 2 and a height of 14, the lines fall at
    // DevY+14, DevY+28 and so on, while they stay below DevY1. A zero step would never advance,
    // hence the guard.
    const long double step = dt.LineHeight() * scaleY;
    if (step > 0) {
      long double y = DevY + (GapY() - LineSpacing() + 1) * scaleY + step;
      while (y < DevY1) {
        const int at = vuzRoundEven(y);
        canvas.MoveTo(DevX, at);
        canvas.LineTo(DevX1, at);
        y += step;
      }
    }
  }
  dt.DrawText(canvas, HAlign(), VAlign());
}

// ---------------------------------------------------------------- measuring

long double TfrxCustomMemoView::CalcHeight() {
  TLayoutSession session(*this);
  TfrxDrawText& dt = LayoutObject();
  ConfigureLayout(dt);
  // Without auto width, text wraps at the unscaled inner rectangle, so the height follows the
  // current Width.
  if (AutoWidth()) {
    dt.SetDimensions(1, 1, 1, kUnboundedRect, kUnboundedRect);
  } else {
    ComputeInnerRect(nullptr, 1, 1, 0, 0);
    dt.SetDimensions(1, 1, 1, InnerRect, InnerRect);
  }
  dt.SetText(*Memo());
  return vuzRoundEven(dt.CalcHeight() + AdjustCalcHeight());
}

long double TfrxCustomMemoView::CalcWidth() {
  TLayoutSession session(*this);
  TfrxDrawText& dt = LayoutObject();
  ConfigureLayout(dt);
  dt.SetDimensions(1, 1, 1, kUnboundedRect, kUnboundedRect);
  dt.SetText(*Memo());
  return vuzRoundEven(dt.CalcWidth() + AdjustCalcWidth());
}

// Both results first configure the layout object for the current text. The unwrapped form only
// strips HTML tags from Text().
WideString TfrxCustomMemoView::WrapText(bool wrapped) {
  TLayoutSession session(*this);
  TfrxDrawText& dt = LayoutObject();
  SetDrawParams(nullptr, 1, 1, 0, 0);
  return wrapped ? dt.GetWrappedText() : dt.DeleteTags(Text());
}

// ---------------------------------------------------------------- splitting

void TfrxCustomMemoView::InitPart() {
  // Splitting starts from the whole text with both paragraph-break flags cleared. Each DrawPart
  // call then consumes part of RemainderText.
  RemainderText = Text();
  SetFirstParaBreak(false);
  SetLastParaBreak(false);
}

// Each call keeps as the memo's text the lines that fit in the current Height and leaves the rest
// in RemainderText for the next call. LastParaBreak records whether the cut fell inside a
// paragraph. The result is the unused space, or Height when that is zero.
long double TfrxCustomMemoView::DrawPart() {
  TLayoutSession session(*this);
  TfrxDrawText& dt = LayoutObject();
  SetText(RemainderText);
  // The object's current Height bounds the lines.
  SetDrawParams(nullptr, 1, 1, 0, 0);
  bool inParagraph = false;
  RemainderText = dt.GetOutBoundsText(inParagraph);
  SetLastParaBreak(inParagraph);
  SetText(dt.GetInBoundsText());
  const long double unused = dt.UnusedSpace();
  return unused == 0 ? Height() : unused;
}

}  // namespace report
