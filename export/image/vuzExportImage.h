// Page-to-picture exports: every object of a page draws itself on a bitmap
// (a metafile for EMF) at a chosen resolution, one picture per page or one
// tall picture of all pages, optionally cropped to what the objects cover.
#pragma once
#include <functional>
#include <memory>

#include "export/core/vuzPictureRows.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/metafile.h"
#include "report/vuzClassServices.h"

namespace report {

class TfrxExportStaging;

class TfrxCustomImageExport : public TfrxCustomExportFilter {
  RTL_CLASS_INFO
 public:
  explicit TfrxCustomImageExport(rtl::TComponent* owner);
  TfrxCustomImageExport();
  ~TfrxCustomImageExport() override;

  int ShowModal() override;
  bool Start() override;
  void ExportObject(TfrxComponent* object) override;
  void Finish(bool completed) override;
  void FinishPage(TfrxComponent* page, int index, bool completed) override;
  void StartPage(TfrxComponent* page, int index) override;
  // In the one picture, a page that starts more than its own height below
  // the picture's bottom cannot reach into it.
  bool SkipsPage(int index) override;
  // Computes the file-name suffix; the subclasses write the picture.
  virtual void Save();
  // Crops when asked, saves, and lets the picture go also on failure.
  // completed is false for a page whose export failed or was stopped (its
  // picture is saved all the same and goes with the run's other files at
  // Finish).
  virtual void FinishExport(bool completed);

  bool CropImages = false;
  int JPEGQuality = 90;
  bool Monochrome = false;
  int Resolution = 96;
  bool SeparateFiles = true;
  bool MultiImage = false;

  // Limits that keep a picture within memory: each side at most this many
  // pixels, and the whole picture at most kMaxPixels. The one picture of all
  // pages is cut at the bottom there; a page of its own is drawn whole,
  // at the highest resolution within the limits (FitScale).
  static constexpr int kMaxSide = 30000;
  static constexpr long long kMaxPixels = 1LL << 27;
  static constexpr int kMinResolution = 1, kMaxResolution = 1200;
  struct TPictureSize {
    int Width = 1, Height = 1;
  };
  // The picture of a width and height in report pixels at a scale, within
  // the limits above.
  static TPictureSize PictureSize(long double width, long double height, double scale);
  // The scale, at most scale, at which a width and height in report pixels
  // make a picture within the limits above, nothing of it cut.
  static double FitScale(long double width, long double height, double scale);
  // Rows the one picture draws on at a time (at least; an object taller
  // than that widens the band); a larger value than the picture's height
  // draws it on one bitmap. The tests set it.
  int BandRows = kDefaultBandRows;
  static constexpr int kDefaultBandRows = 2048;

  // The dialog, installed by the GUI companion; without one the filter runs
  // with its current settings.
  using DialogHandler = std::function<int(TfrxCustomImageExport&)>;
  static void SetDialogHandler(DialogHandler handler);

  // The file a picture goes to: FileName with suffix + DefaultExt.
  AnsiString PictureFileName() const;
  // Working state the tests read (the page's bitmap of a file per page).
  gfx::TBitmap* Bitmap() const { return bitmap_.get(); }
  double Scale() const { return scale_; }

 protected:
  // Writes the picture into Stream, or for PictureFileName() into the run's
  // private folder beside it: the run's files take their names only when the
  // whole run succeeded (Finish).
  void WritePicture(const std::function<void(rtl::TStream&)>& writer);
  // TIFF, JPEG and GIF hand write errors to the report's silent mode.
  void WriteHandled(const std::function<void(rtl::TStream&)>& writer);
  virtual void NewPicture(int width, int height);
  void GrowExtent(long double left, long double top, long double width, long double height);
  void Crop();
  // The finished picture's rows, cropped when asked: of the page's bitmap,
  // or of the one picture.
  TPictureRows PictureRows();
  // The canvas an object with the given rows of the picture draws on.
  gfx::TCanvas& CanvasFor(int top, int bottom);

  std::unique_ptr<gfx::TBitmap> bitmap_;
  std::unique_ptr<TBandedPicture> picture_;  // the one picture, band by band
  int cropLeft_ = 0, cropTop_ = 0, cropRight_ = 0, cropBottom_ = 0;
  int pageCounter_ = 0;
  int pageNumber_ = 0;  // of the page being drawn, 1-based
  int yOffset_ = 0;
  int pageHeight_ = 0;  // of the page being drawn, in pixels
  int minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  double scale_ = 1;
  int pictureResolution_ = 96;  // dots per inch of the picture being drawn
  bool firstPage_ = true;
  AnsiString suffix_;
  double paperWidthMM_ = 0, paperHeightMM_ = 0;
  // Where this run's files wait until it succeeds; made at the first file.
  std::unique_ptr<TfrxExportStaging> staging_;

 private:
  void Defaults();
};

class TfrxBMPExport : public TfrxCustomImageExport {
  RTL_CLASS_INFO
 public:
  explicit TfrxBMPExport(rtl::TComponent* owner = nullptr);
  AnsiString GetDescription() const override;
  void Save() override;
};

class TfrxTIFFExport : public TfrxCustomImageExport {
  RTL_CLASS_INFO
 public:
  explicit TfrxTIFFExport(rtl::TComponent* owner = nullptr);
  AnsiString GetDescription() const override;
  void Save() override;
};

class TfrxJPEGExport : public TfrxCustomImageExport {
  RTL_CLASS_INFO
 public:
  explicit TfrxJPEGExport(rtl::TComponent* owner = nullptr);
  AnsiString GetDescription() const override;
  void Save() override;
};

class TfrxGIFExport : public TfrxCustomImageExport {
  RTL_CLASS_INFO
 public:
  explicit TfrxGIFExport(rtl::TComponent* owner = nullptr);
  AnsiString GetDescription() const override;
  void Save() override;
};

class TfrxPNGExport : public TfrxCustomImageExport {
  RTL_CLASS_INFO
 public:
  explicit TfrxPNGExport(rtl::TComponent* owner = nullptr);
  AnsiString GetDescription() const override;
  void Save() override;
};

class TfrxEMFExport : public TfrxCustomImageExport {
  RTL_CLASS_INFO
 public:
  explicit TfrxEMFExport(rtl::TComponent* owner = nullptr);
  ~TfrxEMFExport() override;
  AnsiString GetDescription() const override;
  bool Start() override;
  void ExportObject(TfrxComponent* object) override;
  void StartPage(TfrxComponent* page, int index) override;
  // A page whose export failed or was stopped writes no metafile.
  void FinishExport(bool completed) override;
  // The constant scale of metafile pictures.
  static constexpr double kMetafileScale = 0.911;
  gfx::TMetafile* Metafile() const { return metafile_.get(); }

 private:
  void NewMetafile(int width, int height);
  std::unique_ptr<gfx::TMetafile> metafile_;
  std::unique_ptr<gfx::TMetafileCanvas> canvas_;
};

// The six picture filters, owned (and so registered) by owner. The program's
// window does not offer them; the report tool does.
void vuzCreatePictureExports(rtl::TComponent* owner);

// Creates the file and writes the bitmap as a GIF.
void GIFSaveToFile(const AnsiString& fileName, gfx::TBitmap& bitmap);

}  // namespace report
