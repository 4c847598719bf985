#include "preview/vuzTextSearch.h"

#include <string>

#include "preview/vuzPreviewObjects.h"

namespace preview {

TfrxSearchState& vuzSearchState() {
  static TfrxSearchState state;
  return state;
}

namespace {
// The capital of a small letter, for the alphabets a report's text is
// written in; any other character stays as it is.
char16_t UpperChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;  // à..þ, not ÷
  if (c == 0xFF) return 0x178;                     // ÿ
  // Latin Extended-A: pairs, capital first, shifted by one after 0x138 and 0x178.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & 1 ? c - 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c & 1 ? c : c - 1;
  if (c == 0x3AC) return 0x386;                   // ά
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;  // έ ή ί
  if (c == 0x3CC) return 0x38C;                   // ό
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;  // ύ ώ
  if (c == 0x3C2) return 0x3A3;                   // final sigma
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // а..я
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;  // ѐ..џ (ё, ђ, ў, ...)
  // Further Cyrillic pairs (ґ among them), capital first.
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return c & 1 ? c - 1 : c;
  return c;
}

std::u16string UpperCase(std::u16string_view s) {
  std::u16string upper(s);
  for (char16_t& c : upper) c = UpperChar(c);
  return upper;
}
}  // namespace

bool vuzTextMatches(std::u16string_view recordText, std::u16string_view search, bool matchCase) {
  if (matchCase) return recordText.find(search) != std::u16string_view::npos;
  return UpperCase(recordText).find(UpperCase(search)) != std::u16string::npos;
}

bool vuzTextMatches(std::u16string_view recordText, const AnsiString& search, bool matchCase) {
  return vuzTextMatches(recordText, rtl::AnsiToWide(search), matchCase);
}

namespace {
// A metafile canvas that keeps only what the search reads: text (and the
// state text depends on). Frames, fills and pictures are left out, which
// makes a page's metafile a fraction of its size and time.
class TfrxTextOnlyCanvas : public gfx::TMetafileCanvas {
 public:
  using gfx::TMetafileCanvas::TMetafileCanvas;
  void LineTo(int x, int y) override { gfx::TCanvas::MoveTo(x, y); }
  void Polyline(const gfx::TPoint*, std::size_t) override {}
  void Polygon(const gfx::TPoint*, std::size_t) override {}
  void PolyBezier(const gfx::TPoint*, std::size_t) override {}
  void Rectangle(int, int, int, int) override {}
  void RoundRect(int, int, int, int, int, int) override {}
  void Ellipse(int, int, int, int) override {}
  void Arc(int, int, int, int, int, int, int, int) override {}
  void Pie(int, int, int, int, int, int, int, int) override {}
  void Chord(int, int, int, int, int, int, int, int) override {}
  void FillRect(const gfx::TRect&) override {}
  void FrameRect(const gfx::TRect&) override {}
  void FillRegion(const gfx::TRegion&) override {}
  void DrawBitmap(const gfx::TRect&, const gfx::TBitmap&, const gfx::TRect&, gfx::TCopyMode) override {}
  void SetPixel(int, int, gfx::TColor) override {}
};
}  // namespace

TfrxPageTextSearch::TfrxPageTextSearch(std::function<void(int, gfx::TCanvas&)> drawPage)
    : drawPage_(std::move(drawPage)) {}

bool TfrxPageTextSearch::Find(TfrxSearchState& state, int& searchPage, int pageCount) {
  state.Found = false;
  while (searchPage < pageCount) {
    if (recordsPage_ != searchPage) {
      gfx::TMetafile metafile;
      {
        TfrxTextOnlyCanvas canvas(metafile);
        drawPage_(searchPage, canvas);
      }
      records_ = metafile.TextRecords();
      recordsPage_ = searchPage;
    }
    for (const gfx::TMetafileTextRecord& r : records_) {
      if (r.recordIndex <= state.LastHit) continue;
      if (!state.Text.empty() && vuzTextMatches(r.text, state.Text, state.MatchCase)) {
        state.Found = true;
        state.FoundRect = r.bounds;
        state.LastHit = r.recordIndex;
        return true;
      }
    }
    state.LastHit = -1;
    ++searchPage;
  }
  return false;
}

gfx::TRect vuzZoomRect(const gfx::TRect& r, long double zoom) {
  return {vuzRoundClamped(r.Left * zoom), vuzRoundClamped(r.Top * zoom), vuzRoundClamped(r.Right * zoom),
          vuzRoundClamped(r.Bottom * zoom)};
}

TfrxScrollTarget vuzScrollToMatch(const gfx::TRect& page, const gfx::TRect& found, long double zoom, gfx::TPoint view,
                                  int clientWidth, int clientHeight) {
  const gfx::TRect r = vuzZoomRect(found, zoom);
  TfrxScrollTarget t{view.X, view.Y};
  if (page.Top + r.Top < view.Y || page.Top + r.Bottom > view.Y + clientHeight)
    t.Vertical = page.Top + r.Bottom - clientHeight + 20;
  if (page.Left + r.Left < view.X || page.Left + r.Right > view.X + clientWidth)
    t.Horizontal = page.Left + r.Right - clientWidth + 20;
  return t;
}

}  // namespace preview
