// The graphics tools and the picture as reflected persistent classes, one
// block each, properties in their stored order.
#include "platform/gfx/pen_brush_font.h"
#include "platform/gfx/picture.h"
#include "platform/rtl/filer.h"

namespace gfx {

// The style names are in the same order as the pen style table used by metafile playback. Each
// reflected type is built once, on first call, and shared.
const rtl::TEnumType& PenStyleType() {
  static const rtl::TEnumType type{"TPenStyle",
                                   {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                    "psInsideFrame", "psUserStyle", "psAlternate"}};
  return type;
}

// Sixteen modes, matching the record range 1..16 that playback turns into a mode by subtracting
// one.
const rtl::TEnumType& PenModeType() {
  static const rtl::TEnumType type{
      "TPenMode",
      {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen",
       "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"}};
  return type;
}

// Six hatch names follow bsHorizontal, the order SetBrush relies on when it adds a hatch index to
// bsHorizontal.
const rtl::TEnumType& BrushStyleType() {
  static const rtl::TEnumType type{
      "TBrushStyle",
      {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};
  return type;
}

const rtl::TEnumType& FontStyleType() {
  static const rtl::TEnumType type{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return type;
}

const rtl::TSetType& FontStylesType() {
  // The set type refers to the TFontStyle enum, and calling FontStyleType here builds that enum
  // first.
  static const rtl::TSetType type{"TFontStyles", &FontStyleType()};
  return type;
}

const rtl::TEnumType& FontPitchType() {
  static const rtl::TEnumType type{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
  return type;
}

// Registered with no properties and without Creatable; pen, brush and font name it as their
// parent.
const rtl::TClassInfo& TGraphicsObject::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TGraphicsObject>("TGraphicsObject", &rtl::TPersistent::StaticClass()).Build();
  return info;
}

// The defaults describe a new pen: black, copy mode, solid and width 1.
const rtl::TClassInfo& TPen::StaticClass() {
  static const rtl::TClassInfo info = rtl::TClassBuilder<TPen>("TPen", &TGraphicsObject::StaticClass())
                                          .Creatable()
                                          .Property("Color", &TPen::Color, &TPen::SetColor)
                                          .OfType("TColor")
                                          .Default(clBlack)
                                          .Enum("Mode", PenModeType(), &TPen::Mode, &TPen::SetMode)
                                          .Default(pmCopy)
                                          .Enum("Style", PenStyleType(), &TPen::Style, &TPen::SetStyle)
                                          .Default(psSolid)
                                          .Property("Width", &TPen::Width, &TPen::SetWidth)
                                          .Default(1)
                                          .Build();
  return info;
}

// The brush defaults are white and solid.
const rtl::TClassInfo& TBrush::StaticClass() {
  static const rtl::TClassInfo info = rtl::TClassBuilder<TBrush>("TBrush", &TGraphicsObject::StaticClass())
                                          .Creatable()
                                          .Property("Color", &TBrush::Color, &TBrush::SetColor)
                                          .OfType("TColor")
                                          .Default(clWhite)
                                          .Enum("Style", BrushStyleType(), &TBrush::Style, &TBrush::SetStyle)
                                          .Default(bsSolid)
                                          .Build();
  return info;
}

// Charset, Color, Height and Name have no default, so a stored font always
// carries them; Size is derived from Height and never stored.
const rtl::TClassInfo& TFont::StaticClass() {
  // Style is reflected as a set through its bit mask: the getter returns the bits and the setter
  // rebuilds the styles from them.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TFont>("TFont", &TGraphicsObject::StaticClass())
          .Creatable()
          .Property("Charset", &TFont::Charset, &TFont::SetCharset)
          .Property("Color", &TFont::Color, &TFont::SetColor)
          .OfType("TColor")
          .Property("Height", &TFont::Height, &TFont::SetHeight)
          .Property("Name", &TFont::Name, &TFont::SetName)
          .Enum("Pitch", FontPitchType(), &TFont::Pitch, &TFont::SetPitch)
          .Default(fpDefault)
          .Property("Size", &TFont::Size, &TFont::SetSize)
          .Stored(false)
          .Set(
              "Style", FontStylesType(), [](const TFont& f) { return f.Style().Bits(); },
              [](TFont& f, unsigned bits) { f.SetStyle(TFontStyles::FromBits(bits)); })
          .Build();
  return info;
}

// A TPen source is copied through the typed overload, and any other source is passed on to
// TGraphicsObject::Assign. TBrush and TFont below follow the same pattern.
void TPen::Assign(const rtl::TPersistent* source) {
  if (auto* pen = dynamic_cast<const TPen*>(source)) return Assign(*pen);
  TGraphicsObject::Assign(source);
}

void TBrush::Assign(const rtl::TPersistent* source) {
  if (auto* brush = dynamic_cast<const TBrush*>(source)) return Assign(*brush);
  TGraphicsObject::Assign(source);
}

void TFont::Assign(const rtl::TPersistent* source) {
  if (auto* font = dynamic_cast<const TFont*>(source)) return Assign(*font);
  TGraphicsObject::Assign(source);
}

// Registered with no published properties; its content travels in the binary Data property defined
// below.
const rtl::TClassInfo& TPicture::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TPicture>("TPicture", &rtl::TPersistent::StaticClass()).Creatable().Build();
  return info;
}

void TPicture::Assign(const rtl::TPersistent* source) {
  if (auto* picture = dynamic_cast<const TPicture*>(source)) return Assign(*picture);
  rtl::TPersistent::Assign(source);
}

// The picture is stored as one binary property, Data, which is read by ReadData and written by
// WriteData; the last argument is true only while a graphic is held.
void TPicture::DefineProperties(rtl::TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data", [this](rtl::TStream& s) { ReadData(s); }, [this](rtl::TStream& s) { WriteData(s); }, graphic_ != nullptr);
}

}  // namespace gfx
