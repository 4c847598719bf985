// A picture some filters write as a file of its own, for the export tests
// that follow where such files go.
#pragma once
#include "engine_fixture.h"
#include "platform/gfx/bitmap.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"

namespace exporttest {

// Adds a green 40 x 30 picture beside "Memo1" (so on every page that prints
// it) and prepares the report again.
inline void AddGreenPictureBesideMemo1(engine_test::ReportBuilder& b) {
  auto* picture = new report::TfrxPictureView(b.Report().FindObject("Memo1")->Parent());
  picture->SetBounds(300, 0, 40, 30);
  gfx::TBitmap bmp(40, 30);
  bmp.Canvas().Brush().SetColor(0x00FF00);
  bmp.Canvas().FillRect(gfx::TRect{0, 0, 40, 30});
  picture->Picture()->SetGraphic(&bmp);
  EXPECT_TRUE(b.Prepare()) << b.Errors();
}

}  // namespace exporttest
