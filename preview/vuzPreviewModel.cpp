/*
 * Decides, without any window, what the preview control does with page numbers, zoom, keys and the
 * wheel. It also names a saved prepared report and paces the display while a report is built.
 * Every function is pure except TfrxBuildDisplay::Progress. That method records the clock at page
 * 0 and, at page 1, picks the refresh interval that later pages use, so it must see p = 0 and p =
 * 1 before the rest.
 */
#include "preview/vuzPreviewModel.h"

#include <algorithm>
#include <limits>

namespace preview {

namespace {
// Virtual-key codes the preview answers.
enum : int {
  kPrior = 33,
  kNext = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kF3 = 114,
  kKeyF = 'F',
  kKeyO = 'O',
  kKeyP = 'P',
  kKeyS = 'S'
};
constexpr int kLineStep = 8, kPageStep = 300;
// Tests bit b of the button set by shifting it down b places.
bool Has(report::TfrxPreviewButtons buttons, report::TfrxPreviewButton b) { return (buttons >> b) & 1u; }
}  // namespace

// Max first, then min: page 7 of 5 becomes 5, page -3 becomes 1, and any page with count 0 becomes
// 0.
int vuzClampPageNo(int pageNo, int pageCount) { return std::min(std::max(pageNo, 1), pageCount); }

int vuzPageNoAfterDelete(int pageNo, int newPageCount) {
  // A page at or past the new count moves back one, clamped. Page 5 with new count 4 gives 4; page
  // 4 with new count 4 gives 3; page 2 stays 2.
  return pageNo >= newPageCount ? vuzClampPageNo(pageNo - 1, newPageCount) : pageNo;
}

long double vuzClampZoom(long double zoom) {
  // A NaN fails the comparison and so also yields the smallest zoom.
  if (!(zoom >= kSmallestZoom)) return kSmallestZoom;  // NaN too
  return std::min(zoom, kLargestZoom);
}

long double vuzFitZoom(long double zoom, long double totalHeight, long double widest, int pages) {
  // The largest int, held as long double, bounds every scroll coordinate.
  constexpr long double kLimit = std::numeric_limits<int>::max();
  // Each rounded box may gain half a pixel; a 10-pixel gap above every page
  // and below the last, and the scroll range's 10 more. Across: the gaps
  // either side of the page and the range's 10.
  if (totalHeight > 0) zoom = std::min(zoom, (kLimit - 20 - 10.5L * pages) / totalHeight);
  // Across, 41 pixels are reserved before dividing by the widest page.
  if (widest > 0) zoom = std::min(zoom, (kLimit - 41) / widest);
  return zoom;
}

long double vuzZoomForMode(report::TfrxZoomMode mode, long double zoom, int w, int h, const TfrxZoomRoom& room) {
  // A page with no size leaves the zoom as it is.
  if (w <= 0 || h <= 0) return zoom;
  // The room beside the scroll bar and frame over the page width: workspace 826, scroll bar 17,
  // frame 26 and page 783 give 1.0.
  const long double byWidth = static_cast<long double>(room.WorkspaceWidth - room.ScrollBarWidth - kPreviewFrame) / w;
  switch (mode) {
    case report::zmWholePage: {
      // A zero client size gives a ratio of 0. The page fits by height when it is at least as
      // tall, relative to the client, as it is wide.
      const long double tall = room.ClientHeight > 0 ? static_cast<long double>(h) / room.ClientHeight : 0;
      const long double wide = room.ClientWidth > 0 ? static_cast<long double>(w) / room.ClientWidth : 0;
      if (tall >= wide) return static_cast<long double>(room.WorkspaceHeight - kPreviewFrame) / h;
      return byWidth;
    }
    case report::zmPageWidth: return byWidth;
    default: return zoom;
  }
}

TfrxWheelStep vuzWheel(int delta, bool horizontal, bool zoom, long double currentZoom) {
  TfrxWheelStep step;
  // Zero delta returns the empty step: no zoom and no scroll.
  if (delta == 0) return step;
  const int sign = delta > 0 ? 1 : -1;
  if (zoom) {
    step.Zoom = true;
    // Zoom moves a tenth per event whatever the delta's size; current 0.35 with a negative delta
    // gives max(0.3, 0.25) = 0.3.
    step.NewZoom = std::max(0.3L, currentZoom + sign * 0.1L);
    return step;
  }
  (horizontal ? step.ScrollX : step.ScrollY) = -sign * 20;
  return step;
}

TfrxKeyStep vuzPreviewKey(int key, bool ctrl, report::TfrxPreviewButtons buttons) {
  using K = TfrxPreviewKey;
  // Navigation keys act with or without Ctrl. F3 needs the Find button, and the letter keys need
  // both Ctrl and their button. Anything else yields None.
  switch (key) {
    case kUp: return {K::Scroll, 0, -kLineStep};
    case kDown: return {K::Scroll, 0, kLineStep};
    case kLeft: return {K::Scroll, -kLineStep, 0};
    case kRight: return {K::Scroll, kLineStep, 0};
    // Ctrl turns Page Up and Page Down into page changes instead of a 300-pixel scroll.
    case kPrior: return ctrl ? TfrxKeyStep{K::PriorPage} : TfrxKeyStep{K::Scroll, 0, -kPageStep};
    case kNext: return ctrl ? TfrxKeyStep{K::NextPage} : TfrxKeyStep{K::Scroll, 0, kPageStep};
    case kHome: return {K::FirstPage};
    case kEnd: return {K::LastPage};
    case kF3: return Has(buttons, report::pbFind) ? TfrxKeyStep{K::FindNext} : TfrxKeyStep{};
    default: break;
  }
  if (!ctrl) return {};
  switch (key) {
    case kKeyP: return Has(buttons, report::pbPrint) ? TfrxKeyStep{K::Print} : TfrxKeyStep{};
    case kKeyS: return Has(buttons, report::pbSave) ? TfrxKeyStep{K::Save} : TfrxKeyStep{};
    case kKeyF: return Has(buttons, report::pbFind) ? TfrxKeyStep{K::Find} : TfrxKeyStep{};
    case kKeyO: return Has(buttons, report::pbLoad) ? TfrxKeyStep{K::Load} : TfrxKeyStep{};
    default: return {};
  }
}

rtl::AnsiString vuzPreparedReportFileName(const rtl::AnsiString& chosen) {
  rtl::AnsiString name = chosen;
  // A dot counts as an extension only after the last '/': "a/b.txt" gives "a/b.fp3", while
  // "dir.v/report" gives "dir.v/report.fp3".
  const auto dot = name.rfind('.'), slash = name.find_last_of('/');
  if (dot != rtl::AnsiString::npos && (slash == rtl::AnsiString::npos || dot > slash)) name.resize(dot);
  return name + ".fp3";
}

bool vuzRefusedWhileBuilding(TfrxPreviewKey action) {
  return action == TfrxPreviewKey::Print || action == TfrxPreviewKey::Save || action == TfrxPreviewKey::Load;
}

// Only the first 50 pages of the final pass are added one by one.
TfrxBuildDisplay::Step TfrxBuildDisplay::Progress(int p, bool finalPass) {
  Step s;
  s.AddPage = finalPass && p < kPagesShownOneByOne;
  if (p == 0) {
    s.FirstPage = true;
    s.UpdatePages = finalPass;
    // Page 0 stamps the clock so that page 1 can time the first page.
    firstPageAt_ = clock_();
  } else if (p == 1) {
    // A fast build refreshes the display less often.
    const std::uint32_t elapsed = clock_() - firstPageAt_;
    // A faster first page means rarer refreshes: elapsed 3 clock units refreshes every 50th page,
    // 7 every 20th, and 10 or more every 5th.
    interval_ = elapsed < 5 ? 50 : elapsed < 10 ? 20 : 5;
    s.FirstPage = true;
    s.UpdatePages = finalPass;
  } else if (p % interval_ == 0) {
    s.UpdateNumbers = true;
    s.UpdateScrollBars = finalPass;
  }
  return s;
}

}  // namespace preview
