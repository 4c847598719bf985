/*
 * Builds the reflection types and the shared coordinate rounding of the view classes, and
 * implements frames, frame lines, highlights, formats and the data-binding and registration parts
 * of TfrxView and TfrxStretcheable. Each enum and set type is a function-local static, built on
 * first use and handed to the class builders in the StaticClass functions. A frame owns four lines
 * that point back to it: frame-wide setters push each value down to every line, and each line's
 * Stored test compares against its frame, so only sides that differ get written. Views keep a
 * dataset pointer alongside a name, and Notification clears the pointer when that dataset is
 * removed.
 */
#include "report/vuzClassView.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "platform/rtl/format.h"
#include "report/codec/vuzXML.h"

namespace report {

// ---------------------------------------------------------------- types

const rtl::TEnumType& FrameStyleType() {
  // The names follow the enumerators of TfrxFrameStyle in order, so position 0 is fsSolid and
  // position 7 is fsSquare.
  static const rtl::TEnumType type{
      "TfrxFrameStyle",
      {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble", "fsAltDot", "fsSquare"}};
  return type;
}

const rtl::TEnumType& FrameTypeType() {
  static const rtl::TEnumType type{"TfrxFrameType", {"ftLeft", "ftRight", "ftTop", "ftBottom"}};
  return type;
}

const rtl::TSetType& FrameTypesType() {
  // The set takes its element names from FrameTypeType, so a Typ of 5 (ftLeft, bit value 1, plus
  // ftTop, bit value 4) stands for the left and top sides.
  static const rtl::TSetType type{"TfrxFrameTypes", &FrameTypeType()};
  return type;
}

const rtl::TEnumType& ShiftModeType() {
  static const rtl::TEnumType type{"TfrxShiftMode", {"smDontShift", "smAlways", "smWhenOverlapped"}};
  return type;
}

const rtl::TEnumType& StretchModeType() {
  static const rtl::TEnumType type{"TfrxStretchMode", {"smDontStretch", "smActualHeight", "smMaxHeight"}};
  return type;
}

const rtl::TEnumType& ShapeKindType() {
  static const rtl::TEnumType type{
      "TfrxShapeKind",
      {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond", "skDiagonal1", "skDiagonal2"}};
  return type;
}

const rtl::TEnumType& FormatKindType() {
  static const rtl::TEnumType type{"TfrxFormatKind", {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"}};
  return type;
}

int vuzRoundEven(long double value) {
  // NaN maps to 0, and the clamps below catch infinities and out-of-range values, so the final
  // cast only ever sees a value an int can hold.
  if (std::isnan(value)) return 0;
  // rint rounds by the current mode; the geometry wants halves to even
  // whatever a caller left set. (rint, not nearbyint: the same value, but
  // nearbyint saves and restores the whole floating-point environment on
  // every call, which was a third of the time of drawing a page.)
  const int mode = std::fegetround();
  // The mode is switched only when it differs and is put back afterwards, so the caller's mode
  // survives: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
  if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  long double r = std::rint(value);
  if (mode != FE_TONEAREST) std::fesetround(mode);
  // Clamps to the int range, so 1e12 becomes the int maximum and minus infinity the int minimum.
  constexpr long double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (r < lo) r = lo;
  if (r > hi) r = hi;
  return static_cast<int>(r);
}

// ---------------------------------------------------------------- frame line

bool TfrxFrameLine::IsColorStored() const { return !frame_ || color_ != frame_->Color(); }
// As with IsColorStored, a line without an owning frame always stores its value. Otherwise a frame
// of width 1 whose left line has width 2 writes Width for the left line only.
bool TfrxFrameLine::IsStyleStored() const { return !frame_ || style_ != frame_->Style(); }
bool TfrxFrameLine::IsWidthStored() const { return !frame_ || width_ != frame_->Width(); }

void TfrxFrameLine::Assign(const rtl::TPersistent* source) {
  // Copies values only; frame_ stays this line's own owner, so the Stored tests keep comparing
  // against the frame that holds this line. Any other source goes to the base class.
  auto* from = dynamic_cast<const TfrxFrameLine*>(source);
  if (!from) return rtl::TPersistent::Assign(source);
  color_ = from->color_;
  style_ = from->style_;
  width_ = from->width_;
}

const rtl::TClassInfo& TfrxFrameLine::StaticClass() {
  // Each Stored test makes the writer skip a side whose value equals the frame-wide one, which the
  // frame's own property already carries.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxFrameLine>("TfrxFrameLine", &rtl::TPersistent::StaticClass())
          .Creatable()
          .Property("Color", &TfrxFrameLine::Color, &TfrxFrameLine::SetColor)
          .OfType("TColor")
          .Stored(&TfrxFrameLine::IsColorStored)
          .Enum("Style", FrameStyleType(), &TfrxFrameLine::Style, &TfrxFrameLine::SetStyle)
          .Stored(&TfrxFrameLine::IsStyleStored)
          .Property("Width", &TfrxFrameLine::Width, &TfrxFrameLine::SetWidth)
          .Stored(&TfrxFrameLine::IsWidthStored)
          .Build();
  return info;
}

// ---------------------------------------------------------------- frame

TfrxFrame::TfrxFrame() = default;

TfrxFrame::~TfrxFrame() = default;

void TfrxFrame::SetColor(gfx::TColor c) {
  color_ = c;
  // Overwrites every side, so a per-side colour set earlier is lost; to make one side differ, set
  // it after the frame-wide value.
  for (TfrxFrameLine* l : {left_.get(), top_.get(), right_.get(), bottom_.get()}) l->SetColor(c);
}

void TfrxFrame::SetStyle(TfrxFrameStyle s) {
  style_ = s;
  for (TfrxFrameLine* l : {left_.get(), top_.get(), right_.get(), bottom_.get()}) l->SetStyle(s);
}

void TfrxFrame::SetWidth(long double w) {
  width_ = w;
  // Pushing the width to every side is what keeps each line's IsWidthStored false until that side
  // is changed on its own.
  for (TfrxFrameLine* l : {left_.get(), top_.get(), right_.get(), bottom_.get()}) l->SetWidth(w);
}

// Copies values into the owned line rather than taking the pointer, so the frame keeps its own
// four line objects with their back-links.
void TfrxFrame::SetLeftLine(const TfrxFrameLine* line) { left_->Assign(line); }
void TfrxFrame::SetTopLine(const TfrxFrameLine* line) { top_->Assign(line); }
void TfrxFrame::SetRightLine(const TfrxFrameLine* line) { right_->Assign(line); }
void TfrxFrame::SetBottomLine(const TfrxFrameLine* line) { bottom_->Assign(line); }

// 4 and 1 are the member initializers, so a shadow width of 4 or a frame width of 1 is left out of
// the written template.
bool TfrxFrame::IsShadowWidthStored() const { return shadowWidth_ != 4.0L; }
bool TfrxFrame::IsWidthStored() const { return width_ != 1.0L; }

void TfrxFrame::Assign(const rtl::TPersistent* source) {
  auto* from = dynamic_cast<const TfrxFrame*>(source);
  if (!from) return rtl::TPersistent::Assign(source);
  color_ = from->color_;
  dropShadow_ = from->dropShadow_;
  shadowColor_ = from->shadowColor_;
  shadowWidth_ = from->shadowWidth_;
  style_ = from->style_;
  typ_ = from->typ_;
  width_ = from->width_;
  // The lines are copied after the frame-wide fields, which are assigned directly and not through
  // SetColor, SetStyle or SetWidth, so the source's per-side values survive instead of being
  // flattened to the frame values.
  left_->Assign(from->left_.get());
  top_->Assign(from->top_.get());
  right_->Assign(from->right_.get());
  bottom_->Assign(from->bottom_.get());
}

const rtl::TClassInfo& TfrxFrame::StaticClass() {
  // Typ is written only when at least one side is drawn (IsTypStored tests typ_ != 0); whether
  // each line's own values are written is decided by the Stored tests of TfrxFrameLine.
  static const rtl::TClassInfo info = rtl::TClassBuilder<TfrxFrame>("TfrxFrame", &rtl::TPersistent::StaticClass())
                                          .Creatable()
                                          .Property("Color", &TfrxFrame::Color, &TfrxFrame::SetColor)
                                          .OfType("TColor")
                                          .Default(0)
                                          .Property("DropShadow", &TfrxFrame::DropShadow, &TfrxFrame::SetDropShadow)
                                          .Default(false)
                                          .Property("ShadowColor", &TfrxFrame::ShadowColor, &TfrxFrame::SetShadowColor)
                                          .OfType("TColor")
                                          .Default(0)
                                          .Property("ShadowWidth", &TfrxFrame::ShadowWidth, &TfrxFrame::SetShadowWidth)
                                          .Stored(&TfrxFrame::IsShadowWidthStored)
                                          .Enum("Style", FrameStyleType(), &TfrxFrame::Style, &TfrxFrame::SetStyle)
                                          .Default(fsSolid)
                                          .Set("Typ", FrameTypesType(), &TfrxFrame::Typ, &TfrxFrame::SetTyp)
                                          .Stored(&TfrxFrame::IsTypStored)
                                          .Property("Width", &TfrxFrame::Width, &TfrxFrame::SetWidth)
                                          .Stored(&TfrxFrame::IsWidthStored)
                                          .Property("LeftLine", &TfrxFrame::LeftLine, &TfrxFrame::SetLeftLine)
                                          .Property("TopLine", &TfrxFrame::TopLine, &TfrxFrame::SetTopLine)
                                          .Property("RightLine", &TfrxFrame::RightLine, &TfrxFrame::SetRightLine)
                                          .Property("BottomLine", &TfrxFrame::BottomLine, &TfrxFrame::SetBottomLine)
                                          .Build();
  return info;
}

// ---------------------------------------------------------------- highlight and format

TfrxHighlight::TfrxHighlight() {
  // 96 pixels per inch is the report-pixel unit that the rest of the geometry uses.
  font_->SetPixelsPerInch(96);
  font_->SetName("Arial");
  font_->SetSize(10);
  font_->SetColor(255);
  font_->SetCharset(vuzCharset);
}

TfrxHighlight::~TfrxHighlight() = default;

void TfrxHighlight::Assign(const rtl::TPersistent* source) {
  auto* from = dynamic_cast<const TfrxHighlight*>(source);
  if (!from) return rtl::TPersistent::Assign(source);
  font_->Assign(*from->font_);
  color_ = from->color_;
  condition_ = from->condition_;
}

const rtl::TClassInfo& TfrxHighlight::StaticClass() {
  // The defaults given here, false and clTransparent, equal the member initializers, so an
  // untouched highlight's Active and Color are not written.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxHighlight>("TfrxHighlight", &rtl::TPersistent::StaticClass())
          .Creatable()
          .Property("Active", &TfrxHighlight::Active, &TfrxHighlight::SetActive)
          .Default(false)
          .Property("Font", &TfrxHighlight::Font, &TfrxHighlight::SetFont)
          .Property("Color", &TfrxHighlight::Color, &TfrxHighlight::SetColor)
          .OfType("TColor")
          .Default(clTransparent)
          .Property("Condition", &TfrxHighlight::Condition, &TfrxHighlight::SetCondition)
          .Build();
  return info;
}

void TfrxFormat::Assign(const rtl::TPersistent* source) {
  auto* from = dynamic_cast<const TfrxFormat*>(source);
  if (!from) return rtl::TPersistent::Assign(source);
  decimalSeparator_ = from->decimalSeparator_;
  thousandSeparator_ = from->thousandSeparator_;
  formatStr_ = from->formatStr_;
  kind_ = from->kind_;
}

const rtl::TClassInfo& TfrxFormat::StaticClass() {
  // Only Kind has a default, fkText, which matches the member initializer.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxFormat>("TfrxFormat", &rtl::TPersistent::StaticClass())
          .Creatable()
          .Property("DecimalSeparator", &TfrxFormat::DecimalSeparator, &TfrxFormat::SetDecimalSeparator)
          .Property("ThousandSeparator", &TfrxFormat::ThousandSeparator, &TfrxFormat::SetThousandSeparator)
          .Property("FormatStr", &TfrxFormat::FormatStr, &TfrxFormat::SetFormatStr)
          .Enum("Kind", FormatKindType(), &TfrxFormat::Kind, &TfrxFormat::SetKind)
          .Default(fkText)
          .Build();
  return info;
}

// ---------------------------------------------------------------- TfrxView

TfrxView::TfrxView(rtl::TComponent* owner) : TfrxReportComponent(owner) { InitView(); }

TfrxView::TfrxView(rtl::TComponent* owner, std::uint16_t flags) : TfrxReportComponent(owner, flags) { InitView(); }

TfrxView::~TfrxView() = default;

// Both constructors end here, so every view carries csDefaultDiff in its component style whichever
// constructor built it.
void TfrxView::InitView() { SetFrComponentStyle(FrComponentStyle() | csDefaultDiff); }

// A name alone is not enough: a view whose DataSetName found no dataset has a null dataSet_ and
// answers false even when DataField is set.
bool TfrxView::IsDataField() const { return dataSet_ && !dataField_.empty(); }

void TfrxView::SetDataSet(TfrxDataSet* dataSet) {
  // The name is set after binding and taken from the dataset itself, so passing nullptr also
  // empties the stored name.
  BindDataSet(dataSet_, dataSet);
  dataSetName_ = dataSet ? dataSet->UserName() : AnsiString();
}

// The live dataset's name wins over the stored one, so a bound dataset's renaming shows here
// without touching dataSetName_.
AnsiString TfrxView::DataSetName() const { return dataSet_ ? dataSet_->UserName() : dataSetName_; }

void TfrxView::SetDataSetName(const AnsiString& name) {
  // The name is kept even when FindDataSet finds nothing, so a view naming a dataset that cannot
  // be found still answers that name from DataSetName.
  dataSetName_ = name;
  BindDataSet(dataSet_, FindDataSet(dataSet_, name));
}

void TfrxView::SetFrame(const TfrxFrame* frame) {
  // Values are copied into the view's own frame; a null frame is ignored and leaves the current
  // frame as it was.
  if (frame) frame_->Assign(frame);
}

void TfrxView::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  // The pointer is cleared before the base class hears of the removal; dataSetName_ keeps the name
  // last stored, which DataSetName then answers.
  if (operation == rtl::opRemove && component && component == dataSet_) dataSet_ = nullptr;
  TfrxReportComponent::Notification(component, operation);
}

}  // namespace report

namespace report {

// ---------------------------------------------------------------- reflection of the views

namespace {
// The event properties are public fields without accessor methods; these free getters read them
// for the builder, and the matching setters are lambdas in StaticClass.
AnsiString OnAfterDataOf(const TfrxView& v) { return v.OnAfterData; }
AnsiString OnAfterPrintOf(const TfrxView& v) { return v.OnAfterPrint; }
AnsiString OnBeforePrintOf(const TfrxView& v) { return v.OnBeforePrint; }
AnsiString OnPreviewClickOf(const TfrxView& v) { return v.OnPreviewClick; }
AnsiString OnPreviewDblClickOf(const TfrxView& v) { return v.OnPreviewDblClick; }
}  // namespace

const rtl::TClassInfo& TfrxView::StaticClass() {
  // Left, Top, Width, Height and Visible are read with TfrxComponent's getters but written through
  // lambdas that call the setter on the view. Color, Frame, DataSet and the other ViewProps
  // members are not published here; each subclass adds the ones it needs.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxView>("TfrxView", &TfrxReportComponent::StaticClass())
          .Creatable()
          .Enum("Align", AlignType(), &TfrxView::Align, &TfrxView::SetAlign)
          .Default(baNone)
          .Property("Printable", &TfrxView::Printable, &TfrxView::SetPrintable)
          .Default(true)
          .Enum("ShiftMode", ShiftModeType(), &TfrxView::ShiftMode, &TfrxView::SetShiftMode)
          .Default(smAlways)
          .Property("Left", &TfrxComponent::Left, [](TfrxView& v, long double x) { v.SetLeft(x); })
          .Property("Top", &TfrxComponent::Top, [](TfrxView& v, long double x) { v.SetTop(x); })
          .Property("Width", &TfrxComponent::Width, [](TfrxView& v, long double x) { v.SetWidth(x); })
          .Property("Height", &TfrxComponent::Height, [](TfrxView& v, long double x) { v.SetHeight(x); })
          .Property("GroupIndex", &TfrxComponent::GroupIndex, &TfrxComponent::SetGroupIndex)
          .Default(0)
          .Set("Restrictions", RestrictionsType(), &TfrxComponent::Restrictions, &TfrxComponent::SetRestrictions)
          .Default(0)
          .Property("Visible", &TfrxComponent::Visible, [](TfrxView& v, bool x) { v.SetVisible(x); })
          .Default(true)
          .Property("Hint", &TfrxView::Hint, &TfrxView::SetHint)
          .Property("ShowHint", &TfrxView::ShowHint, &TfrxView::SetShowHint)
          .Default(false)
          .Property("OnAfterData", &OnAfterDataOf, [](TfrxView& v, const AnsiString& s) { v.OnAfterData = s; })
          .OfType("TfrxNotifyEvent")
          .Property("OnAfterPrint", &OnAfterPrintOf, [](TfrxView& v, const AnsiString& s) { v.OnAfterPrint = s; })
          .OfType("TfrxNotifyEvent")
          .Property("OnBeforePrint", &OnBeforePrintOf, [](TfrxView& v, const AnsiString& s) { v.OnBeforePrint = s; })
          .OfType("TfrxNotifyEvent")
          .Property("OnPreviewClick", &OnPreviewClickOf, [](TfrxView& v, const AnsiString& s) { v.OnPreviewClick = s; })
          .OfType("TfrxPreviewClickEvent")
          .Property("OnPreviewDblClick", &OnPreviewDblClickOf,
                    [](TfrxView& v, const AnsiString& s) { v.OnPreviewDblClick = s; })
          .OfType("TfrxPreviewClickEvent")
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxStretcheable::StaticClass() {
  // Unlike TfrxView this class is not marked Creatable; it adds only StretchMode, whose default
  // smDontStretch matches the member initializer.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxStretcheable>("TfrxStretcheable", &TfrxView::StaticClass())
          .Enum("StretchMode", StretchModeType(), &TfrxStretcheable::StretchMode, &TfrxStretcheable::SetStretchMode)
          .Default(smDontStretch)
          .Build();
  return info;
}

}  // namespace report
