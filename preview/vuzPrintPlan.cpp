#include "preview/vuzPrintPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/stringlists.h"
#include "preview/vuzExportPages.h"
#include "report/res/vuzRes.h"

namespace preview {

bool vuzPrintPageList(const AnsiString& pageNumbers, int pageCount, std::vector<int>& list, AnsiString& error) {
  list.clear();
  rtl::TStringList text;
  if (!vuzReadPageNumbers(pageNumbers, pageCount, text, error)) return false;
  for (int i = 0; i < text.Count(); ++i) {
    // Entries are whole numbers by now; a huge one names no page.
    const long long n = std::strtoll(text[i].c_str(), nullptr, 10);
    list.push_back(n < 1 || n > pageCount ? -1 : static_cast<int>(n - 1));
  }
  // Only a text of no page at all means every page: a list that names no
  // page of the report ("3-1", or "7" of two pages) is refused as the
  // export refuses it, rather than printing every page or nothing.
  const bool every = pageNumbers.find_first_not_of(' ') == AnsiString::npos;
  if (!every && std::none_of(list.begin(), list.end(), [](int page) { return page >= 0; })) {
    list.clear();
    error = report::vuzOwnText("zrPageListNone", {pageNumbers, pageCount});
    return false;
  }
  return true;
}

int vuzPrintPositions(const std::vector<int>& list, int pageCount) {
  return list.empty() ? pageCount : static_cast<int>(list.size());
}

int vuzPositionToPage(const std::vector<int>& list, int position, int pageCount) {
  if (list.empty()) return position >= 0 && position < pageCount ? position : -1;
  if (position < 0 || position >= static_cast<int>(list.size())) return -1;
  const int p = list[static_cast<std::size_t>(position)];
  return p >= 0 && p < pageCount ? p : -1;
}

bool vuzSkippedByParity(int printPages, int pageIndex) {
  const bool oddNumber = (pageIndex + 1) % 2 == 1;
  return (printPages == 1 && !oddNumber) || (printPages == 2 && oddNumber);
}

int vuzSheetCount(long double a, long double b) {
  if (!(b > 0) || !(a > 0)) return 1;
  const long double whole = std::trunc(a / b);
  if (std::fabs(whole * b - a) < 11) return std::max(1, static_cast<int>(std::nearbyint(a / b)));
  return static_cast<int>(whole) + 1;
}

namespace {
TfrxSheetGrid Smaller(const TfrxSheetGrid& upright, const TfrxSheetGrid& turned) {
  return turned.Across * turned.Down < upright.Across * upright.Down ? turned : upright;
}
}  // namespace

TfrxSheetGrid vuzSplitGrid(long double pageWidth, long double pageHeight, long double sheetWidth,
                           long double sheetHeight) {
  return Smaller({vuzSheetCount(pageWidth, sheetWidth), vuzSheetCount(pageHeight, sheetHeight), false},
                 {vuzSheetCount(pageWidth, sheetHeight), vuzSheetCount(pageHeight, sheetWidth), true});
}

namespace {
// Cells of a page along a sheet: the pages that fit whole, a millimetre of
// rounding in the paper sizes forgiven (two A5 pages of 148 mm on 297 mm);
// at least one, the page shrunk to it when it fits nowhere.
int JoinCells(long double sheet, long double page) {
  constexpr long double kToleranceMm = 1;
  if (!(page > 0) || !(sheet > 0)) return 1;
  const long double cells = std::trunc((sheet + kToleranceMm) / page);
  return cells < 1 ? 1 : cells > 1000 ? 1000 : static_cast<int>(cells);
}

TfrxSheetGrid JoinGridOn(long double sheetWidth, long double sheetHeight, long double pageWidth, long double pageHeight,
                         bool landscape) {
  TfrxSheetGrid g{JoinCells(sheetWidth, pageWidth), JoinCells(sheetHeight, pageHeight), landscape};
  if (pageWidth > 0 && pageHeight > 0 && sheetWidth > 0 && sheetHeight > 0)
    g.Scale = std::min({1.0L, sheetWidth / (g.Across * pageWidth), sheetHeight / (g.Down * pageHeight)});
  return g;
}
}  // namespace

TfrxSheetGrid vuzJoinGrid(long double sheetWidth, long double sheetHeight, long double pageWidth,
                          long double pageHeight) {
  // Joining is after as many pages on a sheet as fit, at their own size
  // where they can have it: the turned sheet when it holds more cells, or
  // as many at a larger scale.
  const TfrxSheetGrid upright = JoinGridOn(sheetWidth, sheetHeight, pageWidth, pageHeight, false);
  const TfrxSheetGrid turned = JoinGridOn(sheetHeight, sheetWidth, pageWidth, pageHeight, true);
  const int cellsUpright = upright.Across * upright.Down, cellsTurned = turned.Across * turned.Down;
  if (cellsTurned != cellsUpright) return cellsTurned > cellsUpright ? turned : upright;
  return turned.Scale > upright.Scale ? turned : upright;
}

}  // namespace preview
