/*
 * Maps the picture filter's settings to and from the dialog's values: FromFilter turns the filter
 * into typed text and flags, choosing by the filter's class which controls are enabled, and
 * ApplyTo checks the text before writing anything, so a refused entry leaves the filter unchanged.
 */
#include "export/image/vuzExportImageDialogModel.h"

#include "export/core/vuzExportDialogs.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"

namespace report {

using namespace rtl::literals;

TfrxIMGDialogOptions TfrxIMGDialogOptions::FromFilter(const TfrxCustomImageExport& f) {
  TfrxIMGDialogOptions o;
  o.Quality = std::to_string(f.JPEGQuality);
  o.QualityEnabled = dynamic_cast<const TfrxJPEGExport*>(&f) != nullptr;
  o.Crop = f.CropImages;
  o.Mono = f.Monochrome;
  o.MonoEnabled = dynamic_cast<const TfrxGIFExport*>(&f) == nullptr;
  o.Resolution = std::to_string(f.Resolution);
  o.SeparateVisible = !f.ExportToTemp;
  // With ExportToTemp the one-file-per-page box is hidden and shown unchecked, whatever
  // SeparateFiles holds.
  o.Separate = f.ExportToTemp ? false : f.SeparateFiles;
  vuzLoadPageRange(f, o.Pages, o.PageNumbers);
  return o;
}

bool TfrxIMGDialogOptions::ApplyTo(TfrxCustomImageExport& f, AnsiString* error) const {
  // A disabled quality edit only shows the filter's value, which the user
  // cannot correct there: it is kept, not judged.
  int quality = f.JPEGQuality, resolution = 0;
  if (QualityEnabled && !vuzParseJPEGQuality(Quality, quality, error)) return false;
  // Resolution is trimmed, then must lie within kMinResolution..kMaxResolution: "600" passes,
  // while "0" or "1500" fails.
  if (!rtl::TryStrToInt(rtl::Trim(Resolution), resolution) || resolution < TfrxCustomImageExport::kMinResolution ||
      resolution > TfrxCustomImageExport::kMaxResolution) {
    if (error)
      *error = "Разрешение должно быть целым числом от "_cp + std::to_string(TfrxCustomImageExport::kMinResolution) +
               " до "_cp + std::to_string(TfrxCustomImageExport::kMaxResolution);
    return false;
  }
  f.JPEGQuality = quality;
  f.Resolution = resolution;
  f.CropImages = Crop;
  // A disabled box shows the filter's value and gives it back unchanged.
  if (MonoEnabled) f.Monochrome = Mono;
  // A hidden box always yields false, whatever Separate holds.
  f.SeparateFiles = SeparateVisible && Separate;
  vuzApplyPageRange(Pages, PageNumbers, f);
  return true;
}

bool TfrxIMGDialogOptions::PageKeyAllowed(char key) { return vuzPageNumberKey(key); }

}  // namespace report
