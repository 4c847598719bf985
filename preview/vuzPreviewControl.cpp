/*
 * Drives the preview window: it keeps a main page workspace and a thumbnail workspace, the current
 * page, zoom mode, search position and drag state, and uses TfrxPreviewView for painting, messages
 * and dialogs. While the report builds, the engine calls the InternalOnProgress* methods. Lock and
 * Unlock bracket long operations, and Unlock lays everything out again and repaints. UpdatePages
 * picks the zoom and lays out both workspaces, whose page lists then drive navigation, painting
 * and hit tests. SetPageNo scrolls both workspaces to the current page and skips the one named in
 * syncing_, the one the user just moved.
 */
#include "preview/vuzPreviewControl.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>

#include "preview/vuzPreviewObjects.h"
#include "preview/vuzPreviewPages.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassView.h"
#include "report/vuzDMPClass.h"

namespace preview {

namespace {
// A steady clock, truncated to 32 bits; the wrap is allowed for, since MouseUp subtracts unsigned
// values.
std::uint32_t SteadyMilliseconds() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
// Paint draws only pages within this many of the page at the top of the view.
constexpr int kPagesAroundTop = 40;
constexpr long double kThumbnailZoom = 0.1L;
}  // namespace

// A null clock takes the steady default; the build display shares the clock, and the search draws
// each page at zoom 1 and offset 0 to find text on it.
TfrxPreview::TfrxPreview(TfrxPreviewView& view, std::function<std::uint32_t()> clock)
    : view_(view),
      clock_(clock ? std::move(clock) : std::function<std::uint32_t()>(SteadyMilliseconds)),
      buildDisplay_(clock_),
      search_([this](int page, gfx::TCanvas& canvas) {
        // With no pages store the search draws nothing.
        if (PreviewPages) PreviewPages->DrawPage(page, canvas, 1, 1, 0, 0);
      }) {
  thumbs_.Zoom = kThumbnailZoom;
  thumbs_.Thumbnails = true;
}

TfrxPreview::~TfrxPreview() = default;  // the engine's base detaches from the report

int TfrxPreview::PageCount() const { return PreviewPages ? PreviewPages->GetCount() : 0; }

template <class F>
auto TfrxPreview::Locked(F&& action) {
  // Unlock runs on every path, exception included; if constexpr lets void and value-returning
  // actions share one wrapper.
  Lock();
  try {
    if constexpr (std::is_void_v<decltype(action())>) {
      action();
      Unlock();
    } else {
      auto result = action();
      Unlock();
      return result;
    }
  } catch (...) {
    Unlock();
    throw;
  }
}

// ---- the engine's side

void TfrxPreview::Init() {
  // The search state is shared, so a new preview starts with no match and the search at the first
  // page.
  TfrxSearchState& s = vuzSearchState();
  s.Found = false;
  s.LastHit = -1;
  searchPage_ = 0;
  findArmed_ = false;
  if (Report) {
    const report::TfrxPreviewOptions& o = *Report->PreviewOptions();
    thumbnailVisible_ = o.ThumbnailVisible;
    zoomMode_ = o.ZoomMode;
    // The report's zoom is clamped to the range vuzClampZoom allows.
    main_.Zoom = vuzClampZoom(o.Zoom);
  }
  UpdatePages();
  view_.OutlineChanged();
  First();
}

void TfrxPreview::Lock() {
  // Lock only sets flags; UpdatePages returns early while locked_ is set and Paint draws nothing
  // for a locked workspace.
  locked_ = true;
  main_.Locked = thumbs_.Locked = true;
}

void TfrxPreview::Unlock() {
  view_.HideMessage();
  locked_ = false;
  main_.Locked = thumbs_.Locked = false;
  // Unlock always lays out again and repaints, so calling it after an action also shows that
  // action's result.
  UpdatePages();
  view_.Repaint();
}

void TfrxPreview::RefreshReport() {
  if (!Report) return;
  const gfx::TPoint offset = main_.ViewOffset();
  const int pageNo = pageNo_;
  // While refreshing_ is set the progress callbacks skip clearing the preview and laying out each
  // page.
  Lock();
  refreshing_ = true;
  try {
    Report->PrepareReport(true);
    // locked_ and the thumbnails are freed before UpdatePages so the layout runs, while main_
    // stays locked until its scroll place is restored.
    locked_ = false;
    thumbs_.Locked = false;
    // A page number past the rebuilt report's pages goes back to 1.
    pageNo_ = PageCount() < pageNo ? 1 : pageNo;
    UpdatePages();
    view_.OutlineChanged();
  } catch (...) {
    // On failure every lock flag is cleared before rethrowing, leaving the window usable.
    refreshing_ = false;
    main_.Locked = locked_ = thumbs_.Locked = false;
    throw;
  }
  refreshing_ = false;
  main_.Horz.SetPosition(offset.X);
  main_.Vert.SetPosition(offset.Y);
  main_.Locked = false;
  if (PageCount() < pageNo) SetPageNo(1);
  view_.Repaint();
}

void TfrxPreview::InternalOnProgressStart(report::TfrxReport*, report::TfrxProgressType, int) {
  if (refreshing_) return;
  // A new build, not a refresh, empties the preview and the drill-down state.
  Clear();
  if (Report && Report->DrillState()) Report->DrillState()->Clear();
  building_ = true;
  view_.StateChanged();
}

void TfrxPreview::InternalOnProgress(report::TfrxReport*, report::TfrxProgressType, int p) {
  if (refreshing_) {
    view_.StateChanged();
    return;
  }
  const bool finalPass = PreviewPages && PreviewPages->Engine && PreviewPages->Engine->FinalPass;
  const TfrxBuildDisplay::Step step = buildDisplay_.Progress(p, finalPass);
  // When the zoom that fits all pages so far is smaller than the current one, every page is laid
  // out again; otherwise only the new page is added to the layout.
  if (step.AddPage && PreviewPages && FittingZoom(main_.Zoom) < main_.Zoom) {
    UpdatePages();  // lays every page out again at a zoom that fits
  } else if (step.AddPage && PreviewPages) {
    const report::TfrxPoint size = PreviewPages->GetPageSize(p);
    main_.Pages.AddPage(static_cast<int>(size.X), static_cast<int>(size.Y), main_.Zoom);
    main_.Pages.CalcBounds(MainLayoutWidth());
    main_.UpdateScrollBars();
  }
  if (step.FirstPage) {
    pageNo_ = 1;
    if (step.UpdatePages) UpdatePages();
  }
  if (step.UpdateNumbers) {
    view_.StateChanged();
    if (step.UpdateScrollBars) main_.UpdateScrollBars();
  }
  // Letting the view handle messages keeps the window responsive, and Cancel reachable, during the
  // build.
  view_.ProcessMessages();
}

void TfrxPreview::InternalOnProgressStop(report::TfrxReport*, report::TfrxProgressType, int) {
  if (refreshing_) return;
  building_ = false;
  // The thumbnails, skipped while building, are laid out now.
  UpdatePages();
  view_.OutlineChanged();
  view_.StateChanged();
}

// ---- navigation and view

void TfrxPreview::SetPageNo(int page) {
  const int old = pageNo_;
  // The number is clamped to the pages; the workspace the user moved is not scrolled back.
  pageNo_ = vuzClampPageNo(page, PageCount());
  if (syncing_ != &main_) ScrollToPage(main_, pageNo_);
  if (syncing_ != &thumbs_) ScrollToPage(thumbs_, pageNo_);
  // The view repaints when the page changed or when the change did not come from a workspace.
  if (old != pageNo_ || !syncing_) view_.Repaint();
  view_.StateChanged();
}

void TfrxPreview::ScrollToPage(TfrxPreviewWorkspace& w, int pageNo) {
  if (pageNo < 1) return;
  const gfx::TRect b = w.Pages.GetPageBounds(pageNo - 1, w.Horz.Page(), false, w.Zoom);
  // The page's top is left 10 pixels below the view's top edge; a page number under 1, which means
  // no pages, scrolls nothing.
  w.Vert.SetPosition(b.Top - 10);
}

void TfrxPreview::SetPosition(int page, int top) {
  const int n = vuzClampPageNo(page, PageCount());
  TfrxComponent* object = PreviewPages && n > 0 ? PreviewPages->GetPage(n - 1) : nullptr;
  if (!object) return;
  const long double margin = vuzPageMargins(object).Top * report::fr01cm;
  // top is in page units below the top margin; top 0 means the page's own top edge, margin left
  // out.
  const int offset = top == 0 ? 0 : vuzRoundClamped((margin + top) * main_.Zoom);
  const gfx::TRect b = main_.Pages.GetPageBounds(n - 1, main_.Horz.Page(), false, main_.Zoom);
  // Summed wide: a stored place near the top of the integer range must scroll
  // to the end, not wrap back above the first page.
  main_.Vert.SetPosition(vuzRoundClamped(static_cast<long double>(b.Top) + offset - 10));
  VertChanged();
  view_.Repaint();
}

int TfrxPreview::GetTopPosition() const {
  TfrxComponent* object = PreviewPages && pageNo_ > 0 ? PreviewPages->GetPage(pageNo_ - 1) : nullptr;
  if (!object) return 0;
  const gfx::TRect b = main_.Pages.GetPageBounds(pageNo_ - 1, main_.Horz.Page(), false, main_.Zoom);
  // The inverse of SetPosition: the scroll place back in page units below the top margin.
  return vuzRoundClamped((main_.Vert.Position() - b.Top + 10) / main_.Zoom -
                         vuzPageMargins(object).Top * report::fr01cm);
}

void TfrxPreview::SetZoom(long double zoom) {
  main_.Zoom = vuzClampZoom(zoom);
  // An explicit zoom leaves any fitting mode for the default one.
  zoomMode_ = report::zmDefault;
  UpdatePages();
}

void TfrxPreview::SetZoomMode(report::TfrxZoomMode mode) {
  zoomMode_ = mode;
  UpdatePages();
}

void TfrxPreview::SetThumbnailVisible(bool value) {
  if (thumbnailVisible_ == value) return;
  thumbnailVisible_ = value;
  UpdatePages();
}

// The page area's width already leaves its scroll bar out.
int TfrxPreview::MainLayoutWidth() const { return view_.WorkspaceWidth() - kPreviewFrame; }

long double TfrxPreview::FittingZoom(long double zoom) const {
  long double height = 0, widest = 0;
  const int count = PageCount();
  for (int i = 0; i < count; ++i) {
    const report::TfrxPoint size = PreviewPages->GetPageSize(i);
    // Heights are summed with negative ones as 0, and the widest page is kept for vuzFitZoom.
    height += std::max(0, static_cast<int>(size.Y));
    widest = std::max<long double>(widest, static_cast<int>(size.X));
  }
  return vuzFitZoom(zoom, height, widest, count);
}

void TfrxPreview::LayOut(TfrxPreviewWorkspace& w, int width, bool addPages, long double zoom) {
  w.Pages.Clear();
  // When pages are added the zoom is made to fit them; with addPages false the workspace is left
  // with no pages (thumbnails during a build).
  w.Zoom = addPages ? FittingZoom(zoom) : zoom;
  if (addPages)
    for (int i = 0; i < PageCount(); ++i) {
      const report::TfrxPoint size = PreviewPages->GetPageSize(i);
      w.Pages.AddPage(static_cast<int>(size.X), static_cast<int>(size.Y), w.Zoom);
    }
  w.Pages.CalcBounds(width);
  w.UpdateScrollBars();
  // Both positions are set again against the new scroll ranges.
  w.Horz.SetPosition(w.Horz.Position());
  w.Vert.SetPosition(w.Vert.Position());
}

void TfrxPreview::UpdatePages() {
  main_.Horz.SetPage(view_.WorkspaceWidth());
  main_.Vert.SetPage(view_.WorkspaceHeight());
  thumbs_.Horz.SetPage(view_.ThumbnailWidth());
  thumbs_.Vert.SetPage(view_.ThumbnailHeight());
  // The scroll bars' page sizes follow the window even while locked; nothing else does.
  if (locked_) return;
  if (PageCount() == 0 || !PreviewPages) {
    // No page: no boxes left of pages shown before, and the zoom box shows
    // the zoom in use.
    EmptyWorkspaces();
    if (!refreshing_) view_.Repaint();
    view_.StateChanged();
    return;
  }
  findArmed_ = false;
  search_.Invalidate();
  // The current page's size decides the zoom of the fitting modes; a zero-height page stops the
  // layout.
  const report::TfrxPoint size = PreviewPages->GetPageSize(std::max(0, pageNo_ - 1));
  const int w = static_cast<int>(size.X), h = static_cast<int>(size.Y);
  if (h == 0) return;
  // The zoom's room is the workspace with its scroll bar, as the modes measure it.
  const int workspace = view_.WorkspaceWidth() + view_.ScrollBarWidth();
  const TfrxZoomRoom room{workspace + view_.ThumbnailWidth(), view_.WorkspaceHeight(), workspace,
                          view_.WorkspaceHeight(), view_.ScrollBarWidth()};
  main_.Zoom = vuzZoomForMode(zoomMode_, main_.Zoom, w, h, room);
  LayOut(main_, MainLayoutWidth(), true, main_.Zoom);
  // Thumbnails use their fixed zoom and get pages only when no build is running.
  LayOut(thumbs_, view_.ThumbnailWidth() - view_.ScrollBarWidth() - kPreviewFrame, !building_, kThumbnailZoom);
  // Whole-page mode also scrolls so the current page fills the view.
  if (zoomMode_ == report::zmWholePage) ScrollToPage(main_, pageNo_);
  if (!refreshing_) view_.Repaint();
  view_.StateChanged();
}

// ---- input

void TfrxPreview::ScrollTo(int horizontal, int vertical) {
  main_.Horz.SetPosition(horizontal);
  // Only a vertical move can change the page at the top, so only it updates the current page.
  if (main_.Vert.SetPosition(vertical)) VertChanged();
  view_.Repaint();
}

void TfrxPreview::VertChanged() {
  // The page at the top of the view becomes current, without scrolling back.
  const int top = main_.Pages.FindPage(main_.Vert.Position(), 0);
  syncing_ = &main_;
  // syncing_ stops SetPageNo from scrolling the main workspace back to that page's top.
  SetPageNo(top + 1);
  syncing_ = nullptr;
}

void TfrxPreview::KeyDown(int key, bool ctrl) {
  const report::TfrxPreviewButtons buttons =
      Report ? Report->PreviewOptions()->Buttons : report::kDefaultPreviewButtons;
  // vuzPreviewKey maps the key against the report's enabled buttons, so disabled actions come back
  // as None.
  const TfrxKeyStep step = vuzPreviewKey(key, ctrl, buttons);
  switch (step.Action) {
    case TfrxPreviewKey::Scroll:
      ScrollTo(main_.Horz.Position() + step.ScrollX, main_.Vert.Position() + step.ScrollY);
      break;
    case TfrxPreviewKey::PriorPage: Prior(); break;
    case TfrxPreviewKey::NextPage: Next(); break;
    case TfrxPreviewKey::FirstPage: First(); break;
    case TfrxPreviewKey::LastPage: Last(); break;
    case TfrxPreviewKey::FindNext: FindNext(); break;
    case TfrxPreviewKey::Print: Print(); break;
    case TfrxPreviewKey::Find: Find(); break;
    case TfrxPreviewKey::Save: SaveToFile(); break;
    case TfrxPreviewKey::Load: LoadFromFile(); break;
    case TfrxPreviewKey::None: break;
  }
}

void TfrxPreview::MouseWheel(int delta, bool horizontal, bool zoom) {
  const TfrxWheelStep step = vuzWheel(delta, horizontal, zoom, main_.Zoom);
  // A zoom step sets an explicit zoom (default mode); a zero delta scrolls nothing.
  if (step.Zoom)
    SetZoom(step.NewZoom);
  else if (delta != 0)
    ScrollTo(main_.Horz.Position() + step.ScrollX, main_.Vert.Position() + step.ScrollY);
}

void TfrxPreview::SetShowHint(bool value) {
  showHint_ = value;
  view_.ShowObjectHint(showHint_, hint_);
}

void TfrxPreview::SetHint(const AnsiString& text) {
  hint_ = text;
  view_.ShowObjectHint(showHint_, hint_);
}

void TfrxPreview::MouseDown(int x, int y, int button) {
  // Only the left button (0) starts a drag, and only over laid-out, unlocked pages.
  if (main_.Pages.Count() == 0 || main_.Locked || button != 0) return;
  dragging_ = true;
  dragOrigin_ = {x, y};
}

void TfrxPreview::MouseMove(int x, int y) {
  if (main_.Pages.Count() == 0 || main_.Locked) return;
  if (dragging_) {
    // Dragging moves the view against the mouse: dragging down by 30 scrolls up by 30.
    ScrollTo(main_.Horz.Position() - (x - dragOrigin_.X), main_.Vert.Position() - (y - dragOrigin_.Y));
    dragOrigin_ = {x, y};
    return;
  }
  const gfx::TPoint v = main_.ViewOffset();
  const int page = main_.Pages.FindPage(y + v.Y, x + v.X);
  int cursor = report::crHand;
  if (page < 0) {
    // Off the pages no object is under the mouse: no link's cursor, no hint.
    if (showHint_) SetShowHint(false);
    view_.SetCursor(cursor);
    return;
  }
  if (!PreviewPages) return;
  const gfx::TRect b = main_.Pages.GetPageBounds(page, main_.Horz.Page(), false, main_.Zoom);
  // ObjectOver is called with click false here, so it only sets the cursor and hint for the object
  // under the mouse.
  PreviewPages->ObjectOver(page, x, y, 0, 0, main_.Zoom, b.Left - v.X, b.Top - v.Y, false, cursor, false);
  view_.SetCursor(cursor);
}

void TfrxPreview::MouseUp(int x, int y, int button, unsigned shift) {
  if (main_.Pages.Count() == 0 || main_.Locked) return;
  dragging_ = false;
  const gfx::TPoint v = main_.ViewOffset();
  const int page = main_.Pages.FindPage(y + v.Y, x + v.X);
  syncing_ = &main_;
  // A click off the pages gives page -1, which SetPageNo clamps.
  SetPageNo(page + 1);
  syncing_ = nullptr;
  // A button 1 click, a click off the pages or no pages store ends after setting the page.
  if (button == 1 || page < 0 || !PreviewPages) return;
  // Unsigned, so the counter's wrap still measures the time between.
  const std::uint32_t now = clock_();
  const bool doubleClick = now - lastClick_ <= static_cast<std::uint32_t>(view_.DoubleClickTime());
  // A double click resets the stored time to 0, so the next click starts a new pair.
  lastClick_ = doubleClick ? 0 : now;
  const gfx::TRect b = main_.Pages.GetPageBounds(page, main_.Horz.Page(), false, main_.Zoom);
  int cursor = report::crHand;
  // The page's on-screen origin lets ObjectOver map the mouse onto the page's objects.
  PreviewPages->ObjectOver(page, x, y, button, shift, main_.Zoom, b.Left - v.X, b.Top - v.Y, true, cursor, doubleClick);
}

void TfrxPreview::ThumbnailClick(int x, int y) {
  const gfx::TPoint v = thumbs_.ViewOffset();
  const int page = thumbs_.Pages.FindPage(y + v.Y, x + v.X);
  if (page < 0) return;
  syncing_ = &thumbs_;
  SetPageNo(page + 1);
  syncing_ = nullptr;
}

void TfrxPreview::ScrollThumbnailsTo(int vertical) {
  // Scrolling the thumbnails repaints only when the position changed.
  if (thumbs_.Vert.SetPosition(vertical)) view_.Repaint();
}

void TfrxPreview::ThumbnailWheel(int delta) {
  const TfrxWheelStep step = vuzWheel(delta, false, false, thumbs_.Zoom);
  if (delta != 0) ScrollThumbnailsTo(thumbs_.Vert.Position() + step.ScrollY);
}

// ---- painting

void TfrxPreview::Paint(TfrxPreviewWorkspace& w, gfx::TCanvas& canvas, bool frameOnly) {
  const gfx::TSize size{w.Thumbnails ? view_.ThumbnailWidth() : view_.WorkspaceWidth(),
                        w.Thumbnails ? view_.ThumbnailHeight() : view_.WorkspaceHeight()};
  canvas.Brush().SetColor(w.BackColor);
  canvas.Brush().SetStyle(gfx::bsSolid);
  // frameOnly skips the background fill and, below, the pages, redrawing just the current page's
  // frame.
  if (!frameOnly) canvas.FillRect({0, 0, size.cx, size.cy});
  if (w.Locked || w.Pages.Count() == 0 || !PreviewPages) return;
  const gfx::TPoint v = w.ViewOffset();
  const int top = std::max(0, w.Pages.FindPage(v.Y, 0));
  auto bounds = [&](int i) {
    gfx::TRect b = w.Pages.GetPageBounds(i, w.Horz.Page(), false, w.Zoom);
    return gfx::TRect{b.Left - v.X, b.Top - v.Y, b.Right - v.X, b.Bottom - v.Y};
  };
  if (pageNo_ >= 1 && pageNo_ <= w.Pages.Count()) {
    const gfx::TRect f = bounds(pageNo_ - 1);
    canvas.Pen().SetColor(w.ActiveFrameColor);
    canvas.Pen().SetWidth(2);
    canvas.Pen().SetMode(gfx::pmCopy);
    // Five points close the 2-pixel frame; the last sits one pixel above the first so the corner
    // is filled.
    const gfx::TPoint frame[] = {{f.Left - 1, f.Top - 1},
                                 {f.Right + 1, f.Top - 1},
                                 {f.Right + 1, f.Bottom + 1},
                                 {f.Left - 1, f.Bottom + 1},
                                 {f.Left - 1, f.Top - 2}};
    canvas.Polyline(frame, 5);
  }
  if (frameOnly) return;
  const TfrxSearchState& found = vuzSearchState();
  for (int i = std::max(0, top - kPagesAroundTop); i <= std::min(w.Pages.Count() - 1, top + kPagesAroundTop); ++i) {
    const gfx::TRect b = bounds(i);
    // Pages wholly above or below the view are skipped.
    if (b.Top > size.cy || b.Bottom + 1 < 0) continue;
    canvas.Pen().SetColor(w.FrameColor);
    canvas.Pen().SetWidth(1);
    canvas.Brush().SetColor(gfx::clWhite);
    canvas.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
    PreviewPages->DrawPage(i, canvas, w.Zoom, w.Zoom, b.Left, b.Top);
    if (w.Thumbnails) {
      canvas.Font().SetName("Arial");
      canvas.Font().SetSize(8);
      canvas.Font().SetColor(gfx::clWhite);
      canvas.Brush().SetColor(w.BackColor);
      canvas.TextOut(b.Left + 1, b.Top + 1, " " + std::to_string(i + 1) + " ");
    }
    // The found rectangle is drawn row by row with an XOR white pen, inverting the text under it;
    // only the main workspace shows it.
    if (found.Found && i == searchPage_ && !w.Thumbnails) {
      const gfx::TRect r = vuzZoomRect(found.FoundRect, w.Zoom);
      canvas.Pen().SetColor(gfx::clWhite);
      canvas.Pen().SetMode(gfx::pmXor);
      for (int y = r.Top; y <= r.Bottom; ++y) {
        canvas.MoveTo(b.Left + r.Left - 1, b.Top + y);
        canvas.LineTo(b.Left + r.Right + 1, b.Top + y);
      }
      canvas.Pen().SetMode(gfx::pmCopy);
    }
  }
}

// ---- search

void TfrxPreview::RunSearch() {
  TfrxSearchState& s = vuzSearchState();
  // The search starts on searchPage_, which the search moves to the page of the match.
  if (search_.Find(s, searchPage_, main_.Pages.Count())) {
    const gfx::TRect page = main_.Pages.GetPageBounds(searchPage_, main_.Horz.Page(), false, main_.Zoom);
    const TfrxScrollTarget t = vuzScrollToMatch(page, s.FoundRect, main_.Zoom, main_.ViewOffset(),
                                                view_.WorkspaceWidth(), view_.WorkspaceHeight());
    ScrollTo(t.Horizontal, t.Vertical);
    view_.Repaint();
  } else {
    // A failed search shows the message and leaves the view where it was.
    view_.ErrorMessage(report::vuzResources().Get("clStrNotFound"));
  }
}

bool TfrxPreview::FindText(const AnsiString& text, bool fromTop, bool matchCase) {
  TfrxSearchState& s = vuzSearchState();
  s.Text = rtl::AnsiToWide(text);
  s.MatchCase = matchCase;
  s.LastHit = -1;
  // fromTop starts at the first page, otherwise at the current one.
  searchPage_ = fromTop ? 0 : std::max(0, pageNo_ - 1);
  RunSearch();
  findArmed_ = true;
  return s.Found;
}

void TfrxPreview::Find() {
  rtl::WideString text = vuzSearchState().Text;
  bool fromTop = false, matchCase = vuzSearchState().MatchCase;
  if (view_.AskSearch(text, fromTop, matchCase)) {
    TfrxSearchState& s = vuzSearchState();
    s.Text = text;
    s.MatchCase = matchCase;
    s.LastHit = -1;
    searchPage_ = fromTop ? 0 : std::max(0, pageNo_ - 1);
    RunSearch();
  }
  // Find Next is armed even when the dialog was cancelled, and repeats the last text.
  findArmed_ = true;
}

void TfrxPreview::FindNext() {
  if (findArmed_) RunSearch();
}

void TfrxPreview::FindTextClear() {
  TfrxSearchState& s = vuzSearchState();
  s.LastHit = -1;
  s.Found = false;
  searchPage_ = 0;
  view_.Repaint();
}

// ---- actions

bool TfrxPreview::Print() {
  if (building_ || !PreviewPages) return false;
  PreviewPages->CurPreviewPage = pageNo_;
  try {
    // Unlock also lays out again and repaints once printing ends or fails.
    const bool done = PreviewPages->Print();
    Unlock();
    return done;
  } catch (...) {
    Unlock();  // the window is usable again whatever happened
    throw;
  }
}

bool TfrxPreview::Export(report::TfrxCustomExportFilter* filter) {
  if (building_ || !PreviewPages || !filter) return false;
  PreviewPages->CurPreviewPage = pageNo_;
  return Locked([&] { return PreviewPages->Export(filter); });
}

void TfrxPreview::SaveToFile() {
  if (building_ || !PreviewPages) return;
  AnsiString name;
  if (!view_.AskSaveFileName(name)) return;
  view_.Repaint();
  // The chosen name goes through vuzPreparedReportFileName before saving.
  SaveToFile(vuzPreparedReportFileName(name));
}

void TfrxPreview::LoadFromFile() {
  if (building_ || !PreviewPages) return;
  AnsiString name;
  if (!view_.AskOpenFileName(name)) return;
  view_.Repaint();
  LoadFromFile(name);
}

void TfrxPreview::SaveToFile(const AnsiString& fileName) {
  if (building_ || !PreviewPages) return;
  view_.ShowMessage(report::vuzResources().Get("clSaving"));
  Locked([&] { PreviewPages->SaveToFile(fileName); });
}

void TfrxPreview::LoadFromFile(const AnsiString& fileName) {
  if (building_ || !PreviewPages) return;
  Lock();
  view_.ShowMessage(report::vuzResources().Get("clLoading"));
  // after runs on both paths, so the window is unlocked and back on the first page even when the
  // load raised.
  auto after = [&] {
    pageNo_ = 1;
    view_.OutlineChanged();
    Unlock();
    First();
  };
  try {
    // A name the user chose that is no file (a folder, a link loop, a name
    // too long, a file gone) says why, in the words of the file it could not
    // open, instead of doing nothing.
    PreviewPages->LoadFromFile(fileName, true);
  } catch (...) {
    after();
    throw;
  }
  after();
}

void TfrxPreview::Clear() {
  if (building_ || !PreviewPages) return;
  // Emptying the workspaces and the outline follows the store's own clear.
  Locked([&] { PreviewPages->Clear(); });
  EmptyWorkspaces();
  view_.OutlineChanged();
  pageNo_ = 1;
}

void TfrxPreview::EmptyWorkspaces() {
  for (TfrxPreviewWorkspace* w : {&main_, &thumbs_}) {
    w->Pages.Clear();
    w->Horz.SetRange(0);
    w->Vert.SetRange(0);
  }
}

void TfrxPreview::AddPage() {
  if (building_ || !PreviewPages) return;
  // The empty page goes before the current page; it then shows as the current page number.
  PreviewPages->AddEmptyPage(pageNo_ - 1);
  UpdatePages();
  SetPageNo(pageNo_);
}

void TfrxPreview::DeletePage() {
  if (building_ || !PreviewPages || PageCount() == 0) return;
  PreviewPages->DeletePage(pageNo_ - 1);
  // vuzPageNoAfterDelete picks the page shown after the removal.
  const int next = vuzPageNoAfterDelete(pageNo_, PageCount());
  if (next != pageNo_) SetPageNo(next);
  UpdatePages();
  view_.StateChanged();
}

void TfrxPreview::PageSetupDlg() {
  if (building_ || !PreviewPages || PageCount() == 0) return;
  report::TfrxComponent* page = PreviewPages->GetPage(pageNo_ - 1);
  if (!page) return;
  bool applyToAll = false;
  if (!view_.AskPageSettings(page, applyToAll)) return;
  // Applying to all writes orientation, paper and margins into every template page, then rebuilds
  // the report, which lays the preview out again.
  if (applyToAll && Report) {
    // Every template page takes the paper and margins, then the report is
    // built again (which lays the preview out through its progress).
    for (int i = 0; i < Report->PagesCount(); ++i) {
      report::TfrxComponent* t = Report->Pages(i);
      if (!t || !t->IsA("TfrxReportPage")) continue;
      vuzSetProp(t, "Orientation", vuzOrdProp(page, "Orientation"));
      vuzSetFloatProp(t, "PaperWidth", vuzFloatPropOf(page, "PaperWidth"));
      vuzSetFloatProp(t, "PaperHeight", vuzFloatPropOf(page, "PaperHeight"));
      vuzSetProp(t, "PaperSize", vuzOrdProp(page, "PaperSize"));
      for (const char* margin : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
        vuzSetFloatProp(t, margin, vuzFloatPropOf(page, margin));
    }
    Report->PrepareReport(true);
    return;
  }
  // A single page is changed in place, locked so the layout follows.
  Locked([&] { PreviewPages->ModifyPage(pageNo_ - 1, page); });
}

TfrxPreviewDesigner& vuzPreviewDesigner() {
  // One designer hook set shared by every preview; a null hook uses the report's own designer.
  static TfrxPreviewDesigner designer;
  return designer;
}

void TfrxPreview::Edit() {
  if (building_ || !PreviewPages || !Report) return;
  TfrxComponent* page = PreviewPages->GetPage(pageNo_ - 1);
  if (!page) return;
  try {
    report::TfrxReport designed;
    // The copy belongs to a temporary report; a page of class TfrxDMPPage is copied as that class.
    report::TfrxReportPage* copy =
        page->IsA("TfrxDMPPage") ? new report::TfrxDMPPage(&designed) : new report::TfrxReportPage(&designed);
    copy->AssignAll(page);
    // A page on its own: nothing bound to data, nothing locked, every
    // object straight on the page where it was shown, and no bands.
    const std::vector<TfrxComponent*> all = copy->GetAllObjects();
    std::vector<TfrxComponent*> bands;
    for (TfrxComponent* c : all) {
      c->SetRestrictions(0);
      if (auto* view = dynamic_cast<report::TfrxView*>(c)) {
        view->SetDataField("");
        view->SetDataSet(nullptr);
        if (view->Align() == report::baBottom || view->Align() == report::baClient) view->SetAlign(report::baNone);
      }
      if (c->IsA("TfrxBand")) bands.push_back(c);
    }
    for (TfrxComponent* c : all) {
      // Objects not straight on the page keep their absolute place when moved onto it, and stop
      // taking their parent's font.
      if (c->Parent() == copy) continue;
      const long double left = c->GetAbsLeft(), top = c->GetAbsTop();
      c->SetParent(copy);
      c->SetLeft(left);
      c->SetTop(top);
      c->SetParentFont(false);
    }
    // Bands are deleted only after their objects moved to the page, so those objects stay.
    for (TfrxComponent* band : bands) delete band;
    const TfrxPreviewDesigner& designer = vuzPreviewDesigner();
    if (designer.DesignPreviewPage ? designer.DesignPreviewPage(designed) : designed.DesignPreviewPage()) {
      Lock();
      // A design that is accepted replaces the prepared page; a cancelled one changes nothing.
      PreviewPages->ModifyPage(pageNo_ - 1, copy);
      Unlock();
    }
  } catch (...) {
    // A designer's failure leaves the prepared page as it was.
    if (locked_) Unlock();
  }
}

void TfrxPreview::EditTemplate() {
  // Only the TfrxPreviewPages store holds template pages, so other stores do nothing here.
  TfrxPreviewPages* store = dynamic_cast<TfrxPreviewPages*>(PreviewPages);
  if (building_ || !store) return;
  std::vector<TfrxComponent*> pages;
  for (int i = 0; i < store->SourcePageCount(); ++i) pages.push_back(store->SourcePage(i));
  report::TfrxReport designed;
  if (vuzPreviewDesigner().DesignReport)
    vuzPreviewDesigner().DesignReport(designed, pages);
  else
    designed.DesignReport();
}

namespace {
void AddOutlineLevel(report::TfrxCustomOutline& outline, std::vector<TfrxOutlineNode>& into, int depth) {
  const int count = outline.GetCount();
  for (int i = 0; i < count; ++i) {
    TfrxOutlineNode node;
    int page = 0;
    // The outline gives 0-based pages; nodes carry 1-based ones.
    outline.GetItem(i, node.Text, page, node.Top);
    node.PageNo = page + 1;
    // Depth is capped at vuzMaxOutlineDepth; each LevelDown is paired with a LevelUp, so the
    // outline's level is back where it was after each child.
    if (depth < vuzMaxOutlineDepth) {
      outline.LevelDown(i);
      AddOutlineLevel(outline, node.Children, depth + 1);
      outline.LevelUp();
    }
    into.push_back(std::move(node));
  }
}
}  // namespace

std::vector<TfrxOutlineNode> vuzOutlineTree(report::TfrxCustomOutline& outline) {
  std::vector<TfrxOutlineNode> out;
  // The outline's level is put at the root before and after, so callers find it at the root.
  outline.LevelRoot();
  AddOutlineLevel(outline, out, 0);
  outline.LevelRoot();
  return out;
}

std::vector<TfrxOutlineNode> TfrxPreview::OutlineTree() const {
  if (!PreviewPages || !PreviewPages->Outline()) return {};
  return vuzOutlineTree(*PreviewPages->Outline());
}

void TfrxPreview::Cancel() {
  // Cancel only asks a running build to stop; outside a build it does nothing.
  if (building_ && Report) Report->SetTerminated(true);
}

}  // namespace preview
