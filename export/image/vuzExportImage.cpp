// Page-to-picture exports. The picture is drawn by the objects themselves, so
// it matches what the preview shows at the same scale.
#include "export/image/vuzExportImage.h"

#include <algorithm>
#include <cmath>

#include "export/core/Gif.h"
#include "export/core/vuzExportFileName.h"
#include "export/core/vuzExportStaging.h"
#include "export/image/vuzTiff.h"
#include "platform/gfx/jpeg_codec.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scope_guard.h"
#include "report/codec/frxpngimage.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassView.h"
#include "report/vuzUtils.h"

namespace report {

namespace {

// One handler shared by every picture export: SetDialogHandler replaces it for all of them, and
// ShowModal answers rtl::mrOk without showing anything while none is set.
TfrxCustomImageExport::DialogHandler& Dialog() {
  static TfrxCustomImageExport::DialogHandler handler;
  return handler;
}

// Rounding of picture positions: halves go to the even neighbour.
int RoundEven(long double v) { return static_cast<int>(std::nearbyint(v)); }

// Null when Report is not a TfrxReport; callers then fall back to the page being exported.
TfrxReport* ReportOf(TfrxComponent* report) { return dynamic_cast<TfrxReport*>(report); }

}  // namespace

// ---------------------------------------------------------------- the base

TfrxCustomImageExport::TfrxCustomImageExport(rtl::TComponent* owner) : TfrxCustomExportFilter(owner) { Defaults(); }
TfrxCustomImageExport::TfrxCustomImageExport() : TfrxCustomExportFilter() { Defaults(); }
TfrxCustomImageExport::~TfrxCustomImageExport() = default;

// Both constructors start from these values; Start later clamps Resolution and JPEGQuality into
// range.
void TfrxCustomImageExport::Defaults() {
  CropImages = false;
  JPEGQuality = 90;
  Monochrome = false;
  Resolution = 96;
  SeparateFiles = true;
  MultiImage = false;
}

// Each side is scaled, rounded with halves to even, and kept within 1..kMaxSide. For example,
// 793.7 x 1122.5 at scale 1 gives 794 x 1122, since 1122.5 goes to the even 1122.
TfrxCustomImageExport::TPictureSize TfrxCustomImageExport::PictureSize(long double width, long double height,
                                                                       double scale) {
  TPictureSize size;
  size.Width = std::clamp(RoundEven(std::min<long double>(width * scale, kMaxSide)), 1, kMaxSide);
  size.Height = std::clamp(RoundEven(std::min<long double>(height * scale, kMaxSide)), 1, kMaxSide);
  // The width is kept and only the height is cut, to kMaxPixels / Width rows and at least 1, so an
  // oversized picture loses its bottom instead of being scaled down.
  size.Height = static_cast<int>(std::min<long long>(size.Height, std::max<long long>(1, kMaxPixels / size.Width)));
  return size;
}

// Answers the largest scale, not above the one asked for, at which both rounded sides stay within
// kMaxSide and their product within kMaxPixels. Sides below 1 count as 1, so nothing divides by
// zero. The square root is the bound on the area alone.
double TfrxCustomImageExport::FitScale(long double width, long double height, double scale) {
  const long double w = std::max<long double>(width, 1), h = std::max<long double>(height, 1);
  long double fit = std::min<long double>(
      {static_cast<long double>(scale), kMaxSide / w, kMaxSide / h, std::sqrt(kMaxPixels / (w * h))});
  // The sides are rounded: step down until the rounded picture fits too.
  while (fit > 0 && (RoundEven(w * fit) > kMaxSide || RoundEven(h * fit) > kMaxSide ||
                     static_cast<long long>(RoundEven(w * fit)) * RoundEven(h * fit) > kMaxPixels))
    fit *= 0.9999L;
  // Each pass of the loop above lowers the scale by a ten-thousandth, so the answer is at most
  // slightly below the exact bound.
  return static_cast<double>(fit);
}

void TfrxCustomImageExport::SetDialogHandler(DialogHandler handler) { Dialog() = std::move(handler); }

int TfrxCustomImageExport::ShowModal() { return Dialog() ? Dialog()(*this) : rtl::mrOk; }

// An export to a temporary file always makes one picture. Answers false when there is neither a
// file name nor a stream to write to.
bool TfrxCustomImageExport::Start() {
  if (ExportToTemp) SeparateFiles = false;
  vuzSettleExportFileName(*this, DefaultExt);
  Resolution = std::clamp(Resolution, kMinResolution, kMaxResolution);
  JPEGQuality = std::clamp(JPEGQuality, 1, 100);
  CurPage = false;
  pageCounter_ = 0;
  WriteFailed = false;
  yOffset_ = 0;
  staging_.reset();
  picture_.reset();
  if (!SeparateFiles) {
    // The one picture starts as a 1 x 1 bitmap that also sets scale_. The first StartPage replaces
    // it with the banded picture.
    NewPicture(1, 1);
    maxX_ = maxY_ = 0;
    firstPage_ = true;
  }
  return !FileName.empty() || Stream != nullptr;
}

// scale_ maps drawing units to picture pixels as Resolution over the canvas font's pixels per
// inch; at 192 and 96 ppi it is 2.
void TfrxCustomImageExport::NewPicture(int width, int height) {
  bitmap_ = std::make_unique<gfx::TBitmap>(std::max(1, width), std::max(1, height));
  scale_ = static_cast<double>(Resolution) / bitmap_->Canvas().Font().PixelsPerInch();
  if (Monochrome) bitmap_->SetMonochrome(true);
  // A new bitmap is white already: only the brush is set, no fill of the
  // whole picture.
  bitmap_->Canvas().Brush().SetColor(gfx::clWhite);
}

void TfrxCustomImageExport::StartPage(TfrxComponent* page, int index) {
  ++pageCounter_;
  pageNumber_ = index + 1;
  // The page scale is the clamped Resolution over 96, for example 2 at 192.
  double scale = static_cast<double>(std::clamp(Resolution, kMinResolution, kMaxResolution)) / 96.0;
  pictureResolution_ = Resolution;
  // A page of its own is drawn whole: a page too large for the limits at
  // the resolution asked for is drawn at the highest one they allow.
  const double fit = SeparateFiles ? FitScale(page->Width(), page->Height(), scale) : scale;
  // When fitted, the resolution recorded for the TIFF paper drops in the same ratio: 600 with a
  // fit of half the scale gives 300.
  const bool fitted = fit < scale;
  if (fitted) {
    pictureResolution_ = std::max(1, static_cast<int>(Resolution * (fit / scale)));
    scale = fit;
  }
  // pageHeight_ feeds the band margin in CanvasFor and the skip tests in ExportObject.
  pageHeight_ = std::max(0, RoundEven(page->Height() * scale));
  if (SeparateFiles) {
    const TPictureSize size = PictureSize(page->Width(), page->Height(), scale);
    NewPicture(size.Width, size.Height);
    // NewPicture set scale_ from Resolution; this multiplies it by fit / (Resolution / 96), so
    // objects shrink with the picture. At 192 with a fit of 1.5 the factor is 0.75.
    if (fitted) scale_ *= scale * 96.0 / Resolution;
    maxX_ = maxY_ = 0;
    minX_ = bitmap_->Width();
    minY_ = bitmap_->Height();
  } else if (firstPage_) {
    long double width = 0, height = 0;
    TfrxReport* report = ReportOf(Report);
    TfrxCustomPreviewPages* pages = report ? report->PreviewPages() : nullptr;
    if (pages && pages->GetCount() > 0) {
      for (int i = 0; i < pages->GetCount(); ++i) {
        const TfrxPoint size = pages->GetPageSize(i);
        width = std::max<long double>(width, size.X);
        height += size.Y;
      }
    } else {
      width = page->Width();
      height = page->Height();
    }
    const TPictureSize size = PictureSize(width, height, scale);
    // Drawn band by band into coded rows: the whole picture as one bitmap
    // would take hundreds of megabytes.
    bitmap_.reset();
    picture_ = std::make_unique<TBandedPicture>(size.Width, size.Height, BandRows);
    // A band of one row is opened only to read the font's pixels per inch and to set the white
    // brush.
    gfx::TCanvas& canvas = picture_->Canvas(0, 1);
    scale_ = static_cast<double>(Resolution) / canvas.Font().PixelsPerInch();
    canvas.Brush().SetColor(gfx::clWhite);
    // The extent starts inverted, so the first GrowExtent sets it; maxX_ and maxY_ were zeroed in
    // Start.
    minX_ = size.Width;
    minY_ = size.Height;
    firstPage_ = false;
  }
}

// Only the one banded picture skips pages. It does so once yOffset_ lies more than a page plus a
// pixel below the picture's bottom, where nothing drawn for the page can reach the picture.
bool TfrxCustomImageExport::SkipsPage(int index) {
  if (SeparateFiles || !picture_) return false;
  TfrxReport* report = ReportOf(Report);
  TfrxCustomPreviewPages* pages = report ? report->PreviewPages() : nullptr;
  if (!pages) return false;
  // The page's height as its template gives it, rounded up: the page's own
  // may be up to a pixel more.
  const long double height = pages->GetPageSize(index).Y + 1;
  return yOffset_ >= picture_->Height() + RoundEven(height * scale_) + 1;
}

// The bitmap's canvas covers the whole picture. The banded one gets a band over the object's rows
// plus a margin.
gfx::TCanvas& TfrxCustomImageExport::CanvasFor(int top, int bottom) {
  if (!picture_) return bitmap_->Canvas();
  // Room above and below what the object covers, for what it draws outside
  // its bounds (frames, shadows, text that is not clipped).
  const int margin = std::clamp(pageHeight_ / 2, 64, 1024);
  return picture_->Canvas(top - margin, bottom + margin);
}

// The covered area in picture pixels, with y moved down by the pages above. The right and bottom
// edges are exclusive: left 10 and width 20 at scale 2 give minX_ 20 and maxX_ 61.
void TfrxCustomImageExport::GrowExtent(long double left, long double top, long double width, long double height) {
  minX_ = std::min(minX_, RoundEven(left * scale_));
  minY_ = std::min(minY_, RoundEven(top * scale_) + yOffset_);
  maxX_ = std::max(maxX_, RoundEven((left + width) * scale_) + 1);
  maxY_ = std::max(maxY_, RoundEven((top + height) * scale_) + yOffset_ + 1);
}

void TfrxCustomImageExport::ExportObject(TfrxComponent* object) {
  auto* view = dynamic_cast<TfrxView*>(object);
  if (!view || !view->Printable() || (!bitmap_ && !picture_)) return;
  // The page background is drawn but not counted, so cropping keeps only what the objects cover.
  if (object->Name() != "_pagebackground")
    GrowExtent(object->GetAbsLeft(), object->GetAbsTop(), object->Width(), object->Height());
  // The one picture is held to a size: an object that starts more than a
  // page below its bottom cannot reach into it, so it is not drawn.
  const int top = RoundEven(object->GetAbsTop() * scale_) + yOffset_;
  const int height = picture_ ? picture_->Height() : bitmap_->Height();
  // Objects that start a page or more below the picture's bottom are not drawn, so the banded
  // picture never moves its band past the rows it holds.
  if (top >= height + pageHeight_) return;
  const int bottom = RoundEven((object->GetAbsTop() + object->Height()) * scale_) + yOffset_ + 1;
  view->Draw(CanvasFor(top, bottom), scale_, scale_, 0, yOffset_);
}

// The paper size is kept for the TIFF writer. With separate files each page is written here. With
// one picture the next page is drawn one page height further down.
void TfrxCustomImageExport::FinishPage(TfrxComponent* page, int /*index*/, bool completed) {
  if (auto* reportPage = dynamic_cast<TfrxReportPage*>(page)) {
    paperWidthMM_ = static_cast<double>(reportPage->PaperWidth());
    paperHeightMM_ = static_cast<double>(reportPage->PaperHeight());
  }
  if (SeparateFiles)
    FinishExport(completed);
  else
    yOffset_ += RoundEven(page->Height() * scale_);
}

void TfrxCustomImageExport::Finish(bool completed) {
  // After a failed or stopped run nothing is written, and what this run
  // wrote goes with its private folder: older files of the same names stay
  // as they were.
  rtl::ScopeGuard release([this] { staging_.reset(); });
  if (!completed) {
    bitmap_.reset();
    picture_.reset();
    return;
  }
  // The one picture is written only once, after its last page.
  if (!SeparateFiles) FinishExport(true);
  // A write error that the report's silent mode handled leaves the run
  // without a whole result: none of it is kept either.
  if (staging_ && !WriteFailed) staging_->Commit();
}

// The banded picture only records the crop rectangle, which PictureRows passes on to Rows. A
// bitmap is copied pixel by pixel into a new one of the same format.
void TfrxCustomImageExport::Crop() {
  if (!bitmap_ && !picture_) return;
  // A page that drew no object leaves its picture as it is.
  if (maxX_ <= minX_ || maxY_ <= minY_) return;
  const int width = picture_ ? picture_->Width() : bitmap_->Width();
  const int height = picture_ ? picture_->Height() : bitmap_->Height();
  // The extent may run past the picture on any side, so it is cut to the picture; nothing is left
  // to crop when no area remains.
  const int left = std::max(0, minX_), top = std::max(0, minY_);
  const int right = std::min(maxX_, width), bottom = std::min(maxY_, height);
  if (right <= left || bottom <= top) return;
  if (picture_) {
    cropLeft_ = left;
    cropTop_ = top;
    cropRight_ = right;
    cropBottom_ = bottom;
    return;
  }
  auto cropped = std::make_unique<gfx::TBitmap>(right - left, bottom - top, bitmap_->PixelFormat());
  // A monochrome copy gets the source palette before the pixels, so each colour maps as it did in
  // the source.
  if (bitmap_->Monochrome()) cropped->SetPalette(bitmap_->Palette());
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) cropped->SetPixelColor(x - left, y - top, bitmap_->PixelColor(x, y));
  bitmap_ = std::move(cropped);
}

// The crop rectangle is reset to the whole picture first, so without CropImages, or when Crop
// changes nothing, the whole picture is written. The pictures are released whether or not Save
// throws.
void TfrxCustomImageExport::FinishExport(bool /*completed*/) {
  try {
    if (picture_) {
      cropLeft_ = cropTop_ = 0;
      cropRight_ = picture_->Width();
      cropBottom_ = picture_->Height();
    }
    if (CropImages) Crop();
    Save();
  } catch (...) {
    bitmap_.reset();
    picture_.reset();
    throw;
  }
  bitmap_.reset();
  picture_.reset();
}

// The banded rows end drawing on the picture. Bitmap rows are read in place and last only while
// bitmap_ lives. With neither picture the rows are empty.
TPictureRows TfrxCustomImageExport::PictureRows() {
  if (picture_) return picture_->Rows(Monochrome, cropLeft_, cropTop_, cropRight_, cropBottom_);
  if (!bitmap_) return {};
  return TPictureRows::Of(*bitmap_);
}

// The base only sets the name suffix; each format calls it first and then writes. Page index 2
// gives ".3", so "out.bmp" becomes "out.3.bmp".
void TfrxCustomImageExport::Save() {
  // Named by the page's own number, so that a page list's pictures say
  // which pages they show.
  suffix_ = SeparateFiles ? AnsiString("." + std::to_string(pageNumber_)) : AnsiString();
}

AnsiString TfrxCustomImageExport::PictureFileName() const { return rtl::ChangeFileExt(FileName, suffix_ + DefaultExt); }

// A given stream takes the picture directly, with no staging and no entry in CreatedFiles.
// Otherwise the file is written atomically into a staging folder beside the target, made on the
// first write and committed in Finish.
void TfrxCustomImageExport::WritePicture(const std::function<void(rtl::TStream&)>& writer) {
  if (Stream) {
    writer(*Stream);
    return;
  }
  const AnsiString name = PictureFileName();
  const AnsiString path = rtl::ToSlashes(name);
  if (!staging_) staging_ = std::make_unique<TfrxExportStaging>(rtl::ExtractFilePath(path));
  // An error names the file the user will look for, not the private folder.
  const TfrxExportStaging::TNames names = staging_->Names();
  try {
    rtl::SaveFileAtomically(staging_->Path(rtl::ExtractFileName(path)), writer);
  } catch (rtl::Exception& e) {
    names.Apply(e);
    throw;
  }
  if (CreatedFiles) CreatedFiles->Add(name);
}

// Write errors go to HandleWriteFailure instead of being raised; the BMP, PNG and EMF writers call
// WritePicture directly, so their errors are raised.
void TfrxCustomImageExport::WriteHandled(const std::function<void(rtl::TStream&)>& writer) {
  // Once a page could not be written the file is lost: later pages would only
  // add errors of their own that hide the first, true one.
  if (WriteFailed) return;
  try {
    WritePicture(writer);
  } catch (const rtl::Exception& e) {
    HandleWriteFailure(e);
  }
}

// ---------------------------------------------------------------- the formats

TfrxBMPExport::TfrxBMPExport(rtl::TComponent* owner) : TfrxCustomImageExport(owner) {
  FileFilter = vuzResources().Get("BMPexportFilter");
  DefaultExt = ".bmp";
}
AnsiString TfrxBMPExport::GetDescription() const { return vuzResources().Get("BMPexport"); }
void TfrxBMPExport::Save() {
  TfrxCustomImageExport::Save();
  const TPictureRows rows = PictureRows();
  WritePicture([&](rtl::TStream& s) { SavePictureRowsAsBMP(s, rows); });
}

TfrxTIFFExport::TfrxTIFFExport(rtl::TComponent* owner) : TfrxCustomImageExport(owner) {
  FileFilter = vuzResources().Get("TIFFexportFilter");
  DefaultExt = ".tif";
}
AnsiString TfrxTIFFExport::GetDescription() const { return vuzResources().Get("TIFFexport"); }
void TfrxTIFFExport::Save() {
  TfrxCustomImageExport::Save();
  const TfrxTiffPaper paper{paperWidthMM_, paperHeightMM_, pictureResolution_};
  // Pages written one by one into one stream chain into one file of
  // several images.
  const bool header = !Stream || !SeparateFiles || pageCounter_ == 1;
  const TPictureRows rows = PictureRows();
  WriteHandled([&](rtl::TStream& s) { SaveTiffToStream(s, rows, header, MultiImage && !SeparateFiles, paper); });
}

TfrxJPEGExport::TfrxJPEGExport(rtl::TComponent* owner) : TfrxCustomImageExport(owner) {
  FileFilter = vuzResources().Get("JPEGexportFilter");
  DefaultExt = ".jpg";
}
AnsiString TfrxJPEGExport::GetDescription() const { return vuzResources().Get("JPEGexport"); }
void TfrxJPEGExport::Save() {
  TfrxCustomImageExport::Save();
  // Row by row into the coder: no copy of the picture.
  const TPictureRows rows = PictureRows();
  // An empty picture gives an empty file.
  const std::string data = rows.Empty() ? std::string()
                                        : gfx::jpeg::EncodeRows(
                                              rows.Width, rows.Height, 3,
                                              [&](int y, std::uint8_t* out) {
                                                // Each output pixel is red, green, blue. Rows of 24
                                                // or 32 bits hold blue, green, red, so the bytes are
                                                // swapped.
                                                const std::uint8_t* p = rows.Row(y);
                                                const int bpp = rows.BitsPerPixel;
                                                for (int x = 0; x < rows.Width; ++x) {
                                                  if (bpp >= 24) {
                                                    const std::uint8_t* q = p + static_cast<std::size_t>(x) * (bpp / 8);
                                                    out[3 * x] = q[2];
                                                    out[3 * x + 1] = q[1];
                                                    out[3 * x + 2] = q[0];
                                                  } else {
                                                    // Palette indices: with 8 bits a whole byte; with 4
                                                    // bits the high nibble for even x; with 1 bit the
                                                    // highest bit first, so x = 5 reads bit 2 of byte 0.
                                                    const unsigned i = bpp == 8   ? p[x]
                                                                       : bpp == 4 ? (p[x / 2] >> (x & 1 ? 0 : 4)) & 15
                                                                                  : (p[x / 8] >> (7 - (x & 7))) & 1;
                                                    // An index past the palette gives a zeroed colour.
                                                    const gfx::TRGBQuad q =
                                                        i < rows.Palette.size() ? rows.Palette[i] : gfx::TRGBQuad{};
                                                    out[3 * x] = q.rgbRed;
                                                    out[3 * x + 1] = q.rgbGreen;
                                                    out[3 * x + 2] = q.rgbBlue;
                                                  }
                                                }
                                              },
                                              std::clamp(JPEGQuality, 1, 100));
  // The rows are coded by now, so the pictures can go before the write; earlier, rows.Row would
  // read freed memory.
  bitmap_.reset();
  picture_.reset();
  WriteHandled([&](rtl::TStream& s) { s.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size())); });
}

TfrxGIFExport::TfrxGIFExport(rtl::TComponent* owner) : TfrxCustomImageExport(owner) {
  FileFilter = vuzResources().Get("GifexportFilter");
  DefaultExt = ".gif";
}
AnsiString TfrxGIFExport::GetDescription() const { return vuzResources().Get("GIFexport"); }
void TfrxGIFExport::Save() {
  TfrxCustomImageExport::Save();
  const TPictureRows rows = PictureRows();
  WriteHandled([&](rtl::TStream& s) { GIFSaveToStream(s, rows); });
}

TfrxPNGExport::TfrxPNGExport(rtl::TComponent* owner) : TfrxCustomImageExport(owner) {
  FileFilter = vuzResources().Get("PNGexportFilter");
  DefaultExt = ".png";
}
AnsiString TfrxPNGExport::GetDescription() const { return vuzResources().Get("PNGexport"); }
void TfrxPNGExport::Save() {
  TfrxCustomImageExport::Save();
  const TPictureRows rows = PictureRows();
  // The PNG coder reads rows.Row while saving, so the picture must stay alive until SaveToStream
  // ends; FinishExport releases it after Save.
  TPNGObject png;
  // The coder reads the picture's rows as it goes: no copy of the picture.
  png.AssignRows(rows.Width, rows.Height, rows.BitsPerPixel, rows.Palette, rows.Row);
  WritePicture([&](rtl::TStream& s) { png.SaveToStream(s); });
}

// ---------------------------------------------------------------- EMF

TfrxEMFExport::TfrxEMFExport(rtl::TComponent* owner) : TfrxCustomImageExport(owner) {
  FileFilter = vuzResources().Get("EMFexportFilter");
  DefaultExt = ".emf";
}
// The canvas goes first, while the metafile it records into still exists.
TfrxEMFExport::~TfrxEMFExport() { canvas_.reset(); }
AnsiString TfrxEMFExport::GetDescription() const { return vuzResources().Get("EMFexport"); }

// The old canvas is released before its metafile is replaced. Metafiles use the fixed
// kMetafileScale whatever Resolution is.
void TfrxEMFExport::NewMetafile(int width, int height) {
  canvas_.reset();
  metafile_ = std::make_unique<gfx::TMetafile>();
  metafile_->SetWidth(std::max(1, width));
  metafile_->SetHeight(std::max(1, height));
  canvas_ = std::make_unique<gfx::TMetafileCanvas>(*metafile_);
  canvas_->Brush().SetColor(gfx::clWhite);
  scale_ = kMetafileScale;
}

bool TfrxEMFExport::Start() {
  const bool result = TfrxCustomImageExport::Start();
  // The base's 1 x 1 bitmap is dropped; EMF objects are drawn only on canvas_.
  bitmap_.reset();
  if (!SeparateFiles) NewMetafile(1, 1);
  return result;
}

void TfrxEMFExport::StartPage(TfrxComponent* page, int index) {
  ++pageCounter_;
  pageNumber_ = index + 1;
  if (SeparateFiles) {
    NewMetafile(RoundEven(page->Width() * kMetafileScale), RoundEven(page->Height() * kMetafileScale));
    maxX_ = maxY_ = 0;
    minX_ = metafile_->Width();
    minY_ = metafile_->Height();
  } else if (firstPage_) {
    TfrxReport* report = ReportOf(Report);
    TfrxCustomPreviewPages* pages = report ? report->PreviewPages() : nullptr;
    const int count = pages ? std::max(1, pages->GetCount()) : 1;
    const int width = std::max(metafile_->Width(), RoundEven(page->Width() * kMetafileScale));
    // The one metafile is the page height times the page count, capped at kMaxSide, and at least
    // as wide as the metafile before it.
    const int height = static_cast<int>(
        std::min<long double>(kMaxSide, static_cast<long double>(count) * page->Height() * kMetafileScale));
    NewMetafile(width, height);
    minX_ = width;
    minY_ = height;
    firstPage_ = false;
  }
}

void TfrxEMFExport::ExportObject(TfrxComponent* object) {
  auto* view = dynamic_cast<TfrxView*>(object);
  if (!view || !view->Printable() || !canvas_) return;
  if (object->Name() != "_pagebackground")
    GrowExtent(object->GetAbsLeft(), object->GetAbsTop(), object->Width(), object->Height());
  // Unlike the bitmap export, every printable object is drawn, with no skip below the picture.
  view->Draw(*canvas_, scale_, scale_, 0, yOffset_);
}

void TfrxEMFExport::FinishExport(bool completed) {
  try {
    // Only the base Save runs here, to set the file name suffix.
    TfrxCustomImageExport::Save();  // the suffix
    canvas_.reset();                // completes the recording
    if (CropImages && maxX_ > minX_ && maxY_ > minY_ && metafile_) {
      // The same crop on a metafile: play the recording shifted into a
      // metafile of the covered size.
      auto cropped = std::make_unique<gfx::TMetafile>();
      cropped->SetWidth(maxX_ - minX_);
      cropped->SetHeight(maxY_ - minY_);
      {
        gfx::TMetafileCanvas c(*cropped);
        // The recording is played shifted by the extent's top left corner, so the covered area
        // starts at 0, 0 of the new metafile.
        c.Draw(-minX_, -minY_, *metafile_);
      }
      metafile_ = std::move(cropped);
    }
    // A run that did not complete writes nothing; the metafile is released either way.
    if (completed && metafile_) WritePicture([&](rtl::TStream& s) { metafile_->SaveToStream(s); });
  } catch (...) {
    metafile_.reset();
    throw;
  }
  metafile_.reset();
}

// One export of each of the six formats, each made with owner; nothing here keeps a pointer to
// them.
void vuzCreatePictureExports(rtl::TComponent* owner) {
  new TfrxBMPExport(owner);
  new TfrxTIFFExport(owner);
  new TfrxJPEGExport(owner);
  new TfrxGIFExport(owner);
  new TfrxPNGExport(owner);
  new TfrxEMFExport(owner);
}

void GIFSaveToFile(const AnsiString& fileName, gfx::TBitmap& bitmap) {
  // Written through a temporary file, like the archive and the picture files.
  rtl::SaveFileAtomically(fileName, [&](rtl::TStream& s) { GIFSaveToStream(s, bitmap); });
}

// ---------------------------------------------------------------- published properties

const rtl::TClassInfo& TfrxCustomImageExport::StaticClass() {
  using F = TfrxCustomImageExport;
  // The base class publishes Resolution and SeparateFiles; each format's class info builds on it.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<F>("TfrxCustomImageExport", &TfrxCustomExportFilter::StaticClass())
          .Property(
              "Resolution", [](const F& f) { return f.Resolution; }, [](F& f, int v) { f.Resolution = v; })
          .Property(
              "SeparateFiles", [](const F& f) { return f.SeparateFiles; }, [](F& f, bool v) { f.SeparateFiles = v; })
          .Build();
  return info;
}

namespace {
// Every format is creatable and has CropImages; Monochrome is added only when asked for, which
// every format but EMF does.
template <class F>
rtl::TClassBuilder<F> ImageClass(const char* name, bool monochrome) {
  rtl::TClassBuilder<F> b(name, &TfrxCustomImageExport::StaticClass());
  b.Creatable().Property(
      "CropImages", [](const F& f) { return f.CropImages; }, [](F& f, bool v) { f.CropImages = v; });
  if (monochrome)
    b.Property(
        "Monochrome", [](const F& f) { return f.Monochrome; }, [](F& f, bool v) { f.Monochrome = v; });
  return b;
}
}  // namespace

const rtl::TClassInfo& TfrxBMPExport::StaticClass() {
  static const rtl::TClassInfo info = ImageClass<TfrxBMPExport>("TfrxBMPExport", true).Build();
  return info;
}
const rtl::TClassInfo& TfrxTIFFExport::StaticClass() {
  using F = TfrxTIFFExport;
  static const rtl::TClassInfo info =
      ImageClass<F>("TfrxTIFFExport", true)
          .Property(
              "MultiImage", [](const F& f) { return f.MultiImage; }, [](F& f, bool v) { f.MultiImage = v; })
          .Build();
  return info;
}
const rtl::TClassInfo& TfrxJPEGExport::StaticClass() {
  using F = TfrxJPEGExport;
  static const rtl::TClassInfo info =
      ImageClass<F>("TfrxJPEGExport", true)
          .Property(
              "JPEGQuality", [](const F& f) { return f.JPEGQuality; }, [](F& f, int v) { f.JPEGQuality = v; })
          .Build();
  return info;
}
const rtl::TClassInfo& TfrxGIFExport::StaticClass() {
  static const rtl::TClassInfo info = ImageClass<TfrxGIFExport>("TfrxGIFExport", true).Build();
  return info;
}
const rtl::TClassInfo& TfrxPNGExport::StaticClass() {
  static const rtl::TClassInfo info = ImageClass<TfrxPNGExport>("TfrxPNGExport", true).Build();
  return info;
}
const rtl::TClassInfo& TfrxEMFExport::StaticClass() {
  static const rtl::TClassInfo info = ImageClass<TfrxEMFExport>("TfrxEMFExport", false).Build();
  return info;
}

}  // namespace report
