/*
 * Gives a non-visual dialog component a fixed 28×28 box that is hidden from preview output, drawn
 * in the designer as a raised button face with the picture its class was registered with and its
 * name centred below. While the component belongs to a report, its position is also stored as
 * whole numbers under pLeft and pTop.
 */
#include "report/vuzDialogComponent.h"

#include "platform/gfx/canvas.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/format.h"
#include "report/res/vuzRes.h"
#include "report/vuzDsgnIntf.h"

namespace report {

TfrxDialogComponent::TfrxDialogComponent(rtl::TComponent* owner) : TfrxReportComponent(owner) { Init(); }

TfrxDialogComponent::TfrxDialogComponent(rtl::TComponent* owner, std::uint16_t flags)
    : TfrxReportComponent(owner, flags) {
  Init();
}

// Both constructors come here. Clearing csPreviewVisible keeps the component out of the preview,
// and the size is set to the same 28×28 that Draw forces on every paint.
void TfrxDialogComponent::Init() {
  SetFrComponentStyle(FrComponentStyle() & ~csPreviewVisible);
  SetWidth(28);
  SetHeight(28);
}

TfrxDialogComponent::~TfrxDialogComponent() = default;

// The extra pLeft and pTop properties carry the position as rounded integers, so Left 10.6 is
// written as 11 and read back as 11.0. The last argument makes them stored only while GetReport()
// is not null.
void TfrxDialogComponent::DefineProperties(rtl::TFiler& filer) {
  TfrxReportComponent::DefineProperties(filer);
  const bool underReport = GetReport() != nullptr;
  filer.DefineProperty(
      "pLeft", [this](rtl::TReader& r) { SetLeft(static_cast<long double>(r.ReadInteger())); },
      [this](rtl::TWriter& w) { w.WriteInteger(rtl::Round(Left())); }, underReport);
  filer.DefineProperty(
      "pTop", [this](rtl::TReader& r) { SetTop(static_cast<long double>(r.ReadInteger())); },
      [this](rtl::TWriter& w) { w.WriteInteger(rtl::Round(Top())); }, underReport);
}

// Scale and offset are ignored. Width and height are reset to 28 on every draw, so a size set
// elsewhere never shows here.
void TfrxDialogComponent::Draw(gfx::TCanvas& canvas, long double, long double, long double, long double) {
  SetWidth(28);
  SetHeight(28);
  const int x = static_cast<int>(rtl::Round(Left()));
  const int y = static_cast<int>(rtl::Round(Top()));
  canvas.Brush().SetStyle(gfx::bsSolid);
  canvas.Brush().SetColor(gfx::clBtnFace);
  canvas.FillRect(gfx::Rect(x, y, x + 28, y + 28));
  // The raised edge: light above and left, dark below and right.
  canvas.Pen().SetStyle(gfx::psSolid);
  canvas.Pen().SetWidth(1);
  canvas.Pen().SetColor(gfx::clBtnHighlight);
  canvas.MoveTo(x, y + 27);
  canvas.LineTo(x, y);
  canvas.LineTo(x + 27, y);
  canvas.Pen().SetColor(gfx::clBtnShadow);
  canvas.LineTo(x + 27, y + 27);
  canvas.LineTo(x, y + 27);
  // The picture the class was registered with, when it was.
  int image = -1;
  // Looks through the registered objects for an entry whose class is exactly this one. A base
  // class does not match, and image stays -1 when nothing matches.
  const TfrxObjectCollection& objects = vuzObjects();
  for (int i = 0; i < objects.Count(); ++i)
    if (objects.GetObjectItem(i)->ClassRef == &ClassType()) {
      image = objects.GetObjectItem(i)->ButtonImageIndex;
      break;
    }
  if (image >= 0) {
    try {
      const TfrxImageList& images = vuzResources().GetObjectImages();
      // An index past the end of the image list is skipped rather than drawn. The picture sits 6
      // pixels in from the box's corner.
      if (image < images.Count()) images.Draw(canvas, x + 6, y + 6, image);
    } catch (const EResNotFound&) {
      // No object pictures at hand (the program carries none): the plain box.
    }
  }
  gfx::TFont font;
  font.SetName("Tahoma");
  font.SetSize(8);
  font.SetColor(gfx::clBlack);
  canvas.Font() = font;
  canvas.Brush().SetStyle(gfx::bsClear);
  // The name is centred under the box. For a name 40 pixels wide at x = 100, the text starts at
  // 100 + 14 - 20 = 94, 4 pixels below the box's bottom edge.
  const int w = canvas.TextWidth(Name());
  canvas.TextOut(x + 14 - w / 2, y + 28 + 4, Name());
}

const rtl::TClassInfo& TfrxDialogComponent::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxDialogComponent>("TfrxDialogComponent", &TfrxReportComponent::StaticClass()).Build();
  return info;
}

}  // namespace report
