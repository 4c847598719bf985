// Objects of a prepared page exported as PNG and read back with PIL: every
// drawn pixel of a fill, a frame, a drop shadow, pictures and the stroke
// marks of check boxes against a few lines of Python that work the device
// rectangle out afresh (round half to even of position x scale) and place
// what each object draws in it. Scales of 1, 1.5 and 1.5625 put many edges
// on exact halves, where a rounding that is not half-to-even shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "platform/rtl/streams.h"
#include "report/vuzChBox.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassPicture.h"
#include "tests/export/export_tools.h"

namespace export_test {

namespace {

using engine_test::EngineScope;
using engine_test::PageSetup;
using engine_test::ReportBuilder;
using exporttest::kPython;
using exporttest::PythonHas;
using exporttest::Quote;
using exporttest::RunPython;
using exporttest::TempDir;

// A 24-bit bitmap file of one colour (0x00BBGGRR), loaded through the
// picture's own format sniffing.
std::string SolidBmp(int width, int height, std::uint32_t color) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * height);
  std::string b;
  auto u16 = [&](std::uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  b += "BM";
  u32(size), u32(0), u32(54);
  u32(40), u32(static_cast<std::uint32_t>(width)), u32(static_cast<std::uint32_t>(height)), u16(1), u16(24);
  u32(0), u32(static_cast<std::uint32_t>(stride * height)), u32(3780), u32(3780), u32(0), u32(0);
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      row += static_cast<char>((color >> 16) & 0xFF);
      row += static_cast<char>((color >> 8) & 0xFF);
      row += static_cast<char>(color & 0xFF);
    }
    row.resize(static_cast<std::size_t>(stride), '\0');
    b += row;
  }
  return b;
}

// The objects, one line each for the model: kind, colour, left, top, width,
// height (report pixels on a page without margins) and what the kind needs.
struct TScene {
  ReportBuilder b;
  std::ostringstream recipe;

  TScene() {
    PageSetup setup;
    setup.leftMargin = setup.topMargin = setup.rightMargin = setup.bottomMargin = 0;
    report::TfrxReportPage* page = b.AddPage(setup);
    auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 200);

    auto* fill = b.AddMemo(band, 3, 5, 31, 17, "");
    fill->SetColor(0x0000FF);
    Line("fill", 0x0000FF, fill);

    auto* frame = b.AddMemo(band, 41, 5, 41, 21, "");
    frame->Frame()->SetTyp(15);
    frame->Frame()->SetColor(0xFF0000);
    Line("frame", 0xFF0000, frame);

    // A shadow alone: no sides, yet the shadow is drawn.
    auto* shadow = b.AddMemo(band, 93, 5, 39, 23, "");
    shadow->Frame()->SetDropShadow(true);
    shadow->Frame()->SetShadowColor(0x008000);
    Line("shadow", 0x008000, shadow, " 4");

    // 200 x 100 in a square: half as high, centred down.
    Picture(band, 3, 40, 67, 67, 200, 100, true, true, true);
    // 50 x 100 in a wide box: narrower, at the left.
    Picture(band, 80, 40, 61, 41, 50, 100, true, true, false);
    // Not stretched: the picture's own size times the scale, centred.
    Picture(band, 150, 40, 41, 29, 20, 10, false, true, true);
    // Not stretched and larger than the object: clipped to it.
    Picture(band, 215, 40, 23, 17, 40, 30, false, false, false);
    // Stretched without keeping the aspect: the whole object.
    Picture(band, 265, 40, 33, 27, 50, 100, true, false, false);

    CheckBox(band, 3, 120, 25, 19, report::csPlus, true);
    CheckBox(band, 40, 120, 21, 27, report::csPlus, false);  // usMinus
  }

  void Line(const char* kind, std::uint32_t color, report::TfrxView* v, const std::string& extra = {}) {
    recipe << kind << ' ' << color << ' ' << static_cast<double>(v->Left()) << ' ' << static_cast<double>(v->Top())
           << ' ' << static_cast<double>(v->Width()) << ' ' << static_cast<double>(v->Height()) << extra << '\n';
  }

  void Picture(report::TfrxBand* band, double l, double t, double w, double h, int pw, int ph, bool stretched,
               bool keep, bool center) {
    auto* p = new report::TfrxPictureView(band);
    p->SetBounds(l, t, w, h);
    p->SetStretched(stretched);
    p->SetKeepAspectRatio(keep);
    p->SetCenter(center);
    rtl::TMemoryStream bmp;
    const std::string bytes = SolidBmp(pw, ph, 0x000000);
    bmp.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(p->LoadPictureFromStream(bmp, true), 0);
    p->Frame()->SetTyp(0);
    std::ostringstream extra;
    extra << ' ' << pw << ' ' << ph << ' ' << stretched << ' ' << keep << ' ' << center;
    Line("picture", 0x000000, p, extra.str());
  }

  void CheckBox(report::TfrxBand* band, double l, double t, double w, double h, report::TfrxCheckStyle style,
                bool checked) {
    auto* c = new report::TfrxCheckBoxView(band);
    c->SetBounds(l, t, w, h);
    c->SetCheckStyle(style);
    c->SetUncheckStyle(report::usMinus);
    c->SetChecked(checked);
    c->SetCheckColor(0xFF00FF);
    c->Frame()->SetTyp(0);
    Line(checked ? "plus" : "minus", 0xFF00FF, c);
  }
};

// The model. Each object's pixels of its colour inside a window around it
// must be exactly the set worked out here.
constexpr const char* kModel = R"PY(
import sys
from PIL import Image

def rnd(v):
    return round(v)  # half to even

def dev(s, l, t, w, h):
    return rnd(l * s), rnd(t * s), rnd((l + w) * s), rnd((t + h) * s)

def hline(px, x1, x2, y, w):   # the multi-stroke line, last point left out
    w = max(w, 1)
    for i in range(-(w // 2), w // 2 - (1 if w % 2 == 0 else 0) + 1):
        for x in range(x1, x2):
            px.add((x, y + i))

def vline(px, x, y1, y2, w):
    w = max(w, 1)
    for i in range(-(w // 2), w // 2 - (1 if w % 2 == 0 else 0) + 1):
        for y in range(y1, y2):
            px.add((x + i, y))

def box(px, x0, y0, x1, y1):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px.add((x, y))

def expected(s, kind, l, t, w, h, extra):
    X, Y, X1, Y1 = dev(s, l, t, w, h)
    px = set()
    if kind == "fill":
        box(px, X, Y, X1, Y1)
    elif kind == "frame":  # one line width at scale 1: DevX..DevX1 by DevY..DevY1
        box(px, X, Y, X1 + 1, Y + 1); box(px, X, Y1, X1 + 1, Y1 + 1)
        box(px, X, Y, X + 1, Y1 + 1); box(px, X1, Y, X1 + 1, Y1 + 1)
    elif kind == "shadow":
        sw = float(extra[0])
        a = rnd(sw * s)
        X1 -= a; Y1 -= a
        vline(px, X1 + a // 2, Y + a, Y1, a)
        hline(px, X + a, X1 + a, Y1 + a // 2, a)
    elif kind == "picture":
        pw, ph, stretched, keep, center = [int(v) for v in extra]
        W, H = X1 - X, Y1 - Y
        L, T, R, B = X, Y, X1, Y1
        if stretched:
            if keep:
                kx, ky = W / pw, H / ph
                if ky > kx: B = T + rnd(ph * kx)
                else: R = L + rnd(pw * ky)
                if center:
                    dx, dy = int((W + L - R) / 2), int((H + T - B) / 2)
                    L, R, T, B = L + dx, R + dx, T + dy, B + dy
            box(px, L, T, R, B)
        else:
            pr, pb = rnd(s * pw), rnd(s * ph)
            if center:
                L += int((W - pr) / 2); T += int((H - pb) / 2)
            R, B = L + pr, T + pb
            box(px, max(L, X), max(T, Y), min(R, X1), min(B, Y1))
    elif kind in ("plus", "minus"):
        fw = rnd(1 * s)
        my, mx = Y + (Y1 - Y) // 2, X + (X1 - X) // 2
        hline(px, X + 3, X1 - 2, my, fw)
        if kind == "plus":
            vline(px, mx, Y + 3, Y1 - 2, fw)
    return px, (X - 10, Y - 10, X1 + 10, Y1 + 10)

bad = []
for arg in sys.argv[1:]:
    png, s = arg.split(":")
    s = float(s)
    im = Image.open(png).convert("RGB")
    for line in open(sys.argv[0] + ".recipe"):
        f = line.split()
        kind, color = f[0], int(f[1])
        if kind == "frame" and s != 1:
            continue  # its lines are one pixel wide only at 96 dpi
        rgb = (color & 255, (color >> 8) & 255, (color >> 16) & 255)
        l, t, w, h = [float(v) for v in f[2:6]]
        want, (wx0, wy0, wx1, wy1) = expected(s, kind, l, t, w, h, f[6:])
        got = set()
        for y in range(max(wy0, 0), min(wy1, im.height)):
            for x in range(max(wx0, 0), min(wx1, im.width)):
                if im.getpixel((x, y)) == rgb:
                    got.add((x, y))
        if got != want:
            bad.append("%s scale %g at %g,%g: missing %s extra %s" % (
                kind, s, l, t, sorted(want - got)[:6], sorted(got - want)[:6]))
print("\n".join(bad) if bad else "OK")
)PY";

}  // namespace

TEST(ViewsExported, PixelsMatchTheDeviceRectangleModel) {
  if (!PythonHas("PIL")) GTEST_SKIP() << "needs python3-pil";
  report::vuzLoadExportResources();
  EngineScope scope;
  TScene scene;
  ASSERT_TRUE(scene.b.Prepare()) << scene.b.Errors();
  TempDir dir;
  std::string args;
  for (int resolution : {96, 144, 150}) {
    const std::string file = dir.File("views" + std::to_string(resolution) + ".png");
    report::TfrxPNGExport f(nullptr);
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.SeparateFiles = false;
    f.FileName = file;
    f.Report = &scene.b.Report();
    f.Resolution = resolution;
    ASSERT_TRUE(scene.b.Store().Export(&f));
    args += " " + Quote(file + ":" + std::to_string(resolution / 96.0));
  }
  support::WriteFile(dir.File("check.py.recipe"), scene.recipe.str());
  EXPECT_EQ(RunPython(dir, kModel, args), "OK\n");
}

}  // namespace export_test
