/*
 * Matches search text against the text of prepared pages and works out where to scroll to show a
 * hit. One TfrxSearchState per process holds the text, the options and the last hit.
 * TfrxPageTextSearch::Find resumes from that state: it draws the current page through a canvas
 * that keeps only text and caches that page's text records. It returns at the first record after
 * LastHit that matches. When a page runs out of records, LastHit goes back to -1 and the next page
 * is drawn. vuzScrollToMatch then turns the zoomed found rectangle into scroll positions.
 */
#include "preview/vuzTextSearch.h"

#include <string>

#include "platform/rtl/unicase.h"
#include "preview/vuzPreviewObjects.h"

namespace preview {

TfrxSearchState& vuzSearchState() {
  // A function-local static, created on the first call and shared by every caller.
  static TfrxSearchState state;
  return state;
}

namespace {
// Case folds by Unicode's simple upper-case mapping, so a letter of any
// alphabet a report is written in matches its capital.
std::u16string UpperCase(std::u16string_view s) {
  std::u16string upper(s);
  // Folds one UTF-16 code unit at a time.
  for (char16_t& c : upper) c = rtl::WideUpperChar(c);
  return upper;
}
}  // namespace

bool vuzTextMatches(std::u16string_view recordText, std::u16string_view search, bool matchCase) {
  // An empty search text is found at position 0, so it matches any record; Find guards against
  // that itself.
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
  // Moves the current position without drawing, so the pen ends where a real line would leave it.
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
    // A page is drawn once and its records are reused while the search stays on it; Invalidate
    // forces a redraw.
    if (recordsPage_ != searchPage) {
      gfx::TMetafile metafile;
      {
        // The canvas is scoped so that it is destroyed before the metafile's records are read.
        TfrxTextOnlyCanvas canvas(metafile);
        drawPage_(searchPage, canvas);
      }
      records_ = metafile.TextRecords();
      recordsPage_ = searchPage;
    }
    for (const gfx::TMetafileTextRecord& r : records_) {
      if (r.recordIndex <= state.LastHit) continue;
      // With an empty search text nothing matches, so Find runs through every page up to pageCount
      // and returns false.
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
