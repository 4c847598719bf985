// Fonts, pens, brushes, canvases, pictures and colours for scripts. A GUI
// companion (it reaches the graphics layer through the GUI's arrow).
#pragma once
#include <cstdint>
#include <memory>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphic.h"
#include "script/fs_iinterpreter.h"

namespace script {
namespace fs_igraphicsrtti {

class TFunctions : public TfsRTTIModule {
 public:
  explicit TFunctions(TfsScript* script);
};

}  // namespace fs_igraphicsrtti

// A canvas as a script object (the graphics layer's canvases are not objects
// of the class hierarchy): lent by its owner, or owning its own surface. A
// canvas that records into a metafile keeps that metafile alive, so a script
// may free the metafile first.
class TfsCanvasObject : public rtl::TObject {
 public:
  explicit TfsCanvasObject(gfx::TCanvas* lent) : canvas_(lent) {}
  TfsCanvasObject(std::unique_ptr<gfx::TCanvas> owned, std::shared_ptr<gfx::TGraphic> target = nullptr)
      : target_(std::move(target)), owned_(std::move(owned)), canvas_(owned_.get()) {}
  // A canvas on a bitmap of its own.
  TfsCanvasObject();
  gfx::TCanvas& Canvas() const { return *canvas_; }
  // TCanvas or TMetafileCanvas: the script class, as typed code sees it.
  AnsiString ClassName() const override;

 private:
  std::unique_ptr<gfx::TBitmap> surface_;
  std::shared_ptr<gfx::TGraphic> target_;  // goes after the canvas that draws into it
  std::unique_ptr<gfx::TCanvas> owned_;
  gfx::TCanvas* canvas_;
};

// A picture (bitmap or metafile) as a script object.
class TfsGraphicObject : public rtl::TObject {
 public:
  // className names the script class it was made as, when that is not the
  // picture's own (TGraphic.Create makes a bitmap that is a TGraphic).
  explicit TfsGraphicObject(std::unique_ptr<gfx::TGraphic> graphic, AnsiString className = {})
      : graphic_(std::move(graphic)), className_(std::move(className)) {}
  // Frees the bitmap's canvas object unless a script freed it already.
  ~TfsGraphicObject() override;
  gfx::TGraphic& Graphic() const { return *graphic_; }
  const std::shared_ptr<gfx::TGraphic>& Shared() const { return graphic_; }
  // TBitmap, TMetafile or TGraphic: the script class of the picture.
  AnsiString ClassName() const override;
  // The bitmap's canvas as a script object, made again after a script freed
  // it; nil for a metafile.
  TfsCanvasObject* CanvasObject();

 private:
  std::shared_ptr<gfx::TGraphic> graphic_;
  AnsiString className_;
  // A script may free the canvas object it was handed: it is held by its
  // handle, which goes stale then.
  std::int32_t canvasHandle_ = 0;
};

void fsGraphicsRTTIStartup();
void fsGraphicsRTTIShutdown();

}  // namespace script
