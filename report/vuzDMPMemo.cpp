/*
 * Implements a text object for dot-matrix pages. Its font is reset to a fixed DMP font in the
 * chosen style, and its spacing and gaps are zeroed. Position and size setters, and the height and
 * width calculations, pass values through the vuzDMPMemo helpers before the base class stores
 * them. The font style follows the enclosing DMP page while ParentFont is true.
 */
#include "report/vuzDMPMemo.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/format.h"
#include "report/res/vuzRes.h"
#include "report/text/vuzUnicodeUtils.h"

namespace report {

TfrxDMPMemoView::TfrxDMPMemoView(rtl::TComponent* owner) : TfrxCustomMemoView(owner) { InitDMPMemo(); }
TfrxDMPMemoView::TfrxDMPMemoView(rtl::TComponent* owner, std::uint16_t flags) : TfrxCustomMemoView(owner, flags) {
  InitDMPMemo();
}

void TfrxDMPMemoView::InitDMPMemo() {
  ResetFontOptions();
  // The base constructor followed the parent's font without this class's
  // override: a text placed on a styled page takes the page's style now.
  if (ParentFont()) SetParentFont(true);
}

// Runs at construction and after every style change, so the fixed font, zero character spacing,
// single line spacing and zero gaps are applied again each time.
void TfrxDMPMemoView::ResetFontOptions() {
  // The fixed font is not a change of the object's own font choice.
  Font()->OnChange = nullptr;
  vuzResetDMPFont(*Font(), fontStyle_);
  SetCharSpacing(0);
  SetLineSpacing(1);
  SetGapX(0);
  SetGapY(0);
}

// Each setter adjusts the value through its helper before storing it; Left also passes the current
// Align.
void TfrxDMPMemoView::SetLeft(long double value) { TfrxCustomMemoView::SetLeft(vuzDMPMemoLeft(value, Align())); }
void TfrxDMPMemoView::SetTop(long double value) { TfrxCustomMemoView::SetTop(vuzDMPMemoTopOrHeight(value)); }
void TfrxDMPMemoView::SetWidth(long double value) { TfrxCustomMemoView::SetWidth(vuzDMPMemoWidth(value)); }
void TfrxDMPMemoView::SetHeight(long double value) { TfrxCustomMemoView::SetHeight(vuzDMPMemoTopOrHeight(value)); }

// Calls the base setters directly and skips this class's overrides, so the four values are stored
// without any helper adjustment.
void TfrxDMPMemoView::SetBoundsDirect(long double left, long double top, long double width, long double height) {
  TfrxCustomMemoView::SetLeft(left);
  TfrxCustomMemoView::SetTop(top);
  TfrxCustomMemoView::SetWidth(width);
  TfrxCustomMemoView::SetHeight(height);
}

void TfrxDMPMemoView::SetFontStyle(TfrxDMPFontStyles value) {
  // The style is stored before ResetFontOptions so the rebuilt font uses it. ParentFont is cleared
  // through the base setter, so the page's style is not copied back over the new one.
  fontStyle_ = value & kDMPFontStyleMask;
  TfrxCustomMemoView::SetParentFont(false);
  ResetFontOptions();
}

// Turning ParentFont on copies the style of the DMP page that holds the memo, when there is one;
// turning it off keeps the current style.
void TfrxDMPMemoView::SetParentFont(bool value) {
  TfrxCustomMemoView::SetParentFont(value);
  if (!value) return;
  if (TfrxDMPPage* page = vuzDMPPageOf(this)) fontStyle_ = page->FontStyle();
}

// Widens the device rectangle by half a character cell on every side before the base draws the
// frame. With scale 1, offset 0, left 16 and a cell 8 wide, DevX is 12.
void TfrxDMPMemoView::DrawFrame() {
  const long double x = GetAbsLeft(), y = GetAbsTop();
  DevX = vuzRoundEven((x - fr1CharX / 2) * DrawScaleX + DrawOffsetX);
  DevY = vuzRoundEven((y - fr1CharY / 2) * DrawScaleY + DrawOffsetY);
  DevX1 = vuzRoundEven((x + Width() + fr1CharX / 2) * DrawScaleX + DrawOffsetX);
  DevY1 = vuzRoundEven((y + Height() + fr1CharY / 2) * DrawScaleY + DrawOffsetY);
  TfrxCustomMemoView::DrawFrame();
}

long double TfrxDMPMemoView::CalcHeight() { return vuzDMPMemoTopOrHeight(TfrxCustomMemoView::CalcHeight()); }
long double TfrxDMPMemoView::CalcWidth() { return vuzDMPMemoWidth(TfrxCustomMemoView::CalcWidth()); }

AnsiString TfrxDMPMemoView::Diff(TfrxComponent* other) {
  AnsiString s = TfrxCustomMemoView::Diff(other);
  const auto* memo = dynamic_cast<const TfrxDMPMemoView*>(other);
  // A memo of another class, or null, counts as style 0. So a DMP memo with style 3 compared with
  // a plain memo adds FontStyle="3".
  const TfrxDMPFontStyles theirs = memo ? memo->fontStyle_ : 0;
  if (fontStyle_ != theirs) s += " FontStyle=\"" + rtl::IntToStr(static_cast<int>(fontStyle_)) + "\"";
  return s;
}

AnsiString TfrxDMPMemoView::GetDescription() const { return vuzResources().Get("obDMPText"); }

AnsiString TfrxDMPMemoView::GetoutBoundText() const {
  // Rows is Height over the cell height, rounded and capped at the memo's line count. Columns is
  // Width over the cell width; each kept line is cut to that many characters and ended with CRLF.
  // A box three cells high over a five-line memo yields three lines; a zero or negative size
  // yields empty text.
  const long double rowsWanted = std::nearbyint(Height() / fr1CharY);
  const long double columnsWanted = std::nearbyint(Width() / fr1CharX);
  const int rows = rowsWanted > 0 ? static_cast<int>(std::min<long double>(rowsWanted, Memo()->Count())) : 0;
  const std::size_t columns = columnsWanted > 0 ? static_cast<std::size_t>(columnsWanted) : 0;
  WideString text;
  for (int i = 0; i < rows; ++i) text += Memo()->Get(i).substr(0, columns) + u"\r\n";
  return _UnicodeToAnsi(text, Font()->Charset());
}

const rtl::TClassInfo& TfrxDMPMemoView::StaticClass() {
  static const rtl::TClassInfo info = [] {
    using M = TfrxCustomMemoView;
    using D = TfrxDMPMemoView;
    rtl::TClassBuilder<D> b("TfrxDMPMemoView", &TfrxCustomMemoView::StaticClass());
    b.Creatable();
    b.Property("AutoWidth", &M::AutoWidth, &M::SetAutoWidth).Default(false);
    b.Property("AllowExpressions", &M::AllowExpressions, &M::SetAllowExpressions).Default(true);
    ViewProps::DataField(b);
    ViewProps::DataSet(b);
    ViewProps::DataSetName(b);
    b.Property("DisplayFormat", &M::DisplayFormat, &M::SetDisplayFormat);
    b.Property("ExpressionDelimiters", &M::ExpressionDelimiters, &M::SetExpressionDelimiters)
        .Stored(&M::IsExpressionDelimitersStored);
    b.Property("FlowTo", &M::FlowTo, &M::SetFlowTo);
    b.Set("FontStyle", DMPFontStylesType(), &D::FontStyle, &D::SetFontStyle).Stored(&D::IsFontStyleStored);
    ViewProps::Frame(b);
    b.Enum("HAlign", HAlignType(), &M::HAlign, &M::SetHAlign).Default(haLeft);
    b.Property("HideZeros", &M::HideZeros, &M::SetHideZeros).Default(false);
    b.Property("Memo", &M::Memo, &M::SetMemo);
    // The lambda calls this class's SetParentFont, so loading ParentFont as true also takes the
    // page's font style.
    b.Property("ParentFont", &TfrxComponent::ParentFont, [](D& v, bool x) { v.SetParentFont(x); }).Default(true);
    b.Property("RTLReading", &M::RTLReading, &M::SetRTLReading).Default(false);
    b.Property("SuppressRepeated", &M::SuppressRepeated, &M::SetSuppressRepeated).Default(false);
    b.Property("WordWrap", &M::WordWrap, &M::SetWordWrap).Default(true);
    b.Property("TruncOutboundText", &D::TruncOutboundText, &D::SetTruncOutboundText).Default(false);
    b.Enum("VAlign", VAlignType(), &M::VAlign, &M::SetVAlign).Default(vaTop);
    return b.Build();
  }();
  return info;
}

}  // namespace report
