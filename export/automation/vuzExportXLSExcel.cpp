/*
 * Drives a spreadsheet application through late-bound automation calls. OpenExcel has to succeed
 * first, because it fills ApplicationObject, WorkbookObject and SheetObject, which every other
 * call uses. SetRange stores a range in RangeObject, and MergeCells and SetCellFrame then act on
 * that range. ApplyStyles, ApplyFormats and SetRowsSize walk a list and join neighbouring
 * addresses that share a value into one range text no longer than kExcelMaxRangeText. They then
 * send one call per group. Most calls go through Quietly, so one failed call does not end the
 * export, and the progress bar is ticked once per list entry.
 */
#include "export/automation/vuzExportXLSExcel.h"

#include <algorithm>
#include <cmath>

#include "export/core/vuzAutomation.h"
#include "export/core/vuzExportRes.h"
#include "report/res/vuzRes.h"
#include "report/vuzProgress.h"

namespace report {

namespace {

// Border items of a range: left, top, bottom and right edge.
constexpr int kEdgeLeft = 7, kEdgeTop = 8, kEdgeBottom = 9, kEdgeRight = 10;
constexpr int kContinuous = 1;

// Runs a call whose failure the operation ignores.
template <class F>
void Quietly(F&& f) {
  // Only std::exception and its subclasses are swallowed; any other exception still reaches the
  // caller.
  try {
    f();
  } catch (const std::exception&) {
  }
}

// One step of a loop: the bar moves (the window handles the messages
// waiting, so Cancel and Esc are heard); true once the user has stopped.
bool Cancelled(TfrxCustomProgress* progress) {
  // Without a progress object a loop never stops early.
  if (!progress) return false;
  progress->Tick();
  return progress->Terminated();
}

// Sets the line style of one border item (one of the kEdge constants) of the given Borders
// collection.
void SetLine(const rtl::Variant& borders, int item) {
  OlePut(OleGet(borders, "Item", {item}), "Linestyle", kContinuous);
}

}  // namespace

// The grouping methods only join neighbouring entries, so the list must be sorted first; otherwise
// equal values spread apart would be sent as separate calls.
void TExcelAddressList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TExcelAddress& a, const TExcelAddress& b) { return a.Value < b.Value; });
}

void TfrxExcel::OpenExcel() {
  try {
    rtl::Variant server = vuzCreateOleObject("Excel.Application");
    // The server's Application property is the object driven from here on.
    ApplicationObject = OleCall(server, "Application");
    // Screen updating and alerts are switched off, so the sheet is not redrawn on each call and no
    // prompt waits for an answer.
    OlePut(ApplicationObject, "ScreenUpdating", false);
    OlePut(ApplicationObject, "DisplayAlerts", false);
    WorkbookObject = OleCall(OleCall(ApplicationObject, "WorkBooks"), "Add");
    // The first worksheet of the new workbook; every sheet call in this class goes to it.
    SheetObject = OleGet(WorkbookObject, "WorkSheets", {1});
    IsOpen = true;
  } catch (...) {
    // The flag is cleared before the exception is passed on, so SetVisible stays a no-op after a
    // failed start.
    IsOpen = false;
    throw;
  }
}

void TfrxExcel::SetVisible(bool shown) {
  if (IsOpen) OlePut(ApplicationObject, "Visible", shown);
}

// Bijective base 26: 1..26 are A..Z, 27 is AA, 702 ZZ, 703 AAA.
AnsiString TfrxExcel::Pos2Str(int column) {
  // A column below 1 is treated as 1 ("A"). Trace for 28: 27 % 26 = 1 gives 'B', then c = 1 gives
  // 'A', so the result is "AB".
  AnsiString out;
  for (int c = std::max(column, 1); c > 0; c = (c - 1) / 26)
    out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
  return out;
}

// For example, column 3 and row 5 give "C5".
AnsiString TfrxExcel::IntToCoord(int column, int row) { return Pos2Str(column) + std::to_string(row); }

void TfrxExcel::SetRange(int column, int row, int columns, int rows) {
  // Columns past the sheet's last column are cut off. For example, column 250 with 10 columns
  // gives 257 - 250 = 7, so columns 250..256. On an early return RangeObject keeps the range
  // chosen before.
  if (column > kMaxColumns) return;
  columns = std::min(columns, kMaxColumns + 1 - column);
  if (columns <= 0 || rows <= 0) return;
  Quietly([&] {
    // The two corners form the range; for example, (2, 3, 3, 2) gives "B3" and "D4".
    RangeObject =
        OleGet(SheetObject, "Range", {IntToCoord(column, row), IntToCoord(column + columns - 1, row + rows - 1)});
  });
}

void TfrxExcel::SetColSize(int column, long double width) {
  // Written as a negated test so that a NaN width is refused too, since every comparison with NaN
  // is false.
  if (!(width > 0 && width < 256) || column >= 256) return;
  Quietly([&] { OlePut(OleCall(SheetObject, "Columns", {column}), "ColumnWidth", width); });
}

void TfrxExcel::SetRowSize(int row, long double height) {
  if (!(height > 0)) return;
  // Heights above 409 are sent as 409; for example, 500 becomes 409.
  OlePut(OleCall(SheetObject, "Rows", {row}), "RowHeight", std::min(height, 409.0L));
}

// Acts on the range of the last SetRange call, and a failure reaches the caller.
void TfrxExcel::MergeCells() { OlePut(RangeObject, "MergeCells", true); }

void TfrxExcel::SetPageMargin(long double left, long double right, long double top, long double bottom,
                              TPrinterOrientation orientation) {
  Quietly([&] {
    rtl::Variant setup = OleCall(OleCall(ApplicationObject, "ActiveSheet"), "PageSetup");
    OlePut(setup, "LeftMargin", left);
    OlePut(setup, "RightMargin", right);
    OlePut(setup, "TopMargin", top);
    OlePut(setup, "BottomMargin", bottom);
    // Orientation 2 is landscape and 1 is portrait in the application's PageSetup.
    OlePut(setup, "Orientation", static_cast<std::int32_t>(orientation == poLandscape ? 2 : 1));
  });
}

void TfrxExcel::SetCellFrame(TfrxFrameTypes sides) {
  // Left and right go through the range's Cells collection, while top and bottom go through the
  // range's own Borders. None of these calls is quieted.
  if (sides & FrameBit(ftLeft)) SetLine(OleCall(OleCall(RangeObject, "Cells"), "Borders"), kEdgeLeft);
  if (sides & FrameBit(ftRight)) SetLine(OleCall(OleCall(RangeObject, "Cells"), "Borders"), kEdgeRight);
  if (sides & FrameBit(ftTop)) SetLine(OleCall(RangeObject, "Borders"), kEdgeTop);
  if (sides & FrameBit(ftBottom)) SetLine(OleCall(RangeObject, "Borders"), kEdgeBottom);
}

void TfrxExcel::ApplyStyle(const AnsiString& addresses, int style) {
  if (addresses.empty()) return;
  // The style is named "S" followed by the number, so style 3 becomes "S3".
  Quietly([&] { OlePut(OleGet(SheetObject, "Range", {addresses}), "Style", "S" + std::to_string(style)); });
}

void TfrxExcel::ApplyFrame(const AnsiString& addresses, TfrxFrameTypes sides) {
  // Only the low four bits are frame sides; with none set there is nothing to draw. Here all four
  // sides go through Cells.
  if ((sides & 15u) == 0 || addresses.empty()) return;
  Quietly([&] {
    rtl::Variant borders = OleCall(OleCall(OleGet(SheetObject, "Range", {addresses}), "Cells"), "Borders");
    if (sides & FrameBit(ftLeft)) SetLine(borders, kEdgeLeft);
    if (sides & FrameBit(ftRight)) SetLine(borders, kEdgeRight);
    if (sides & FrameBit(ftTop)) SetLine(borders, kEdgeTop);
    if (sides & FrameBit(ftBottom)) SetLine(borders, kEdgeBottom);
  });
}

void TfrxExcel::ApplyFormat(const AnsiString& addresses, const AnsiString& format) {
  if (addresses.empty()) return;
  Quietly([&] { OlePut(OleGet(SheetObject, "Range", {addresses}), "NumberFormat", format); });
}

// Any mode other than 0 and 1 merges the cells, and the value is then unused.
void TfrxExcel::ApplyByMode(const AnsiString& addresses, int mode, std::int32_t value) {
  switch (mode) {
    case 0: ApplyStyle(addresses, value); break;
    case 1: ApplyFrame(addresses, static_cast<TfrxFrameTypes>(value)); break;
    default:
      if (!addresses.empty()) Quietly([&] { OlePut(OleGet(SheetObject, "Range", {addresses}), "MergeCells", true); });
  }
}

void TfrxExcel::ApplyStyles(const TExcelAddressList& list, int mode, TfrxCustomProgress* progress) {
  if (list.Count() == 0) return;
  // The resources are loaded before the "ProgressStyles" caption is read.
  vuzLoadExportResources();
  if (progress && !progress->Terminated())
    progress->Execute(list.Count(), vuzResources().Get("ProgressStyles") + " - " + std::to_string(mode + 1), true,
                      true);
  // The first entry opens the first group, so the loop starts at index 1.
  AnsiString acc = list[0].Address;
  std::int32_t cur = list[0].Value;
  for (int k = 1; k < list.Count(); ++k) {
    if (Cancelled(progress)) break;
    const TExcelAddress& e = list[k];
    if (e.Value == cur) {
      // The 1 counts the separator. For example, a 250-character group plus a 5-character address
      // gives 256 > 255, so the group is sent and a new one starts.
      if (acc.size() + 1 + e.Address.size() > kExcelMaxRangeText) {
        ApplyByMode(acc, mode, cur);
        acc = e.Address;
      } else {
        acc += ListSeparator + e.Address;
      }
    } else {
      ApplyByMode(acc, mode, cur);
      cur = e.Value;
      acc = e.Address;
    }
  }
  // The last group is always sent, also after a cancel. Trace: [3:A1, 3:B2, 5:C3] gives "A1,B2"
  // with S3, then "C3" with S5.
  ApplyByMode(acc, mode, cur);
}

void TfrxExcel::ApplyFormats(const std::vector<AnsiString>& list, TfrxCustomProgress* progress) {
  if (list.empty()) return;
  if (progress && !progress->Terminated()) progress->Execute(static_cast<int>(list.size()), "Data formats", true, true);
  // The format is everything before the last "=": a format may hold "=" itself.
  auto split = [](const AnsiString& entry, AnsiString& format, AnsiString& address) {
    // For example, "[=1]0=B2" splits into the format "[=1]0" and the address "B2". An entry
    // without "=" gives an empty format, and the whole entry becomes the address.
    const std::size_t eq = entry.rfind('=');
    format = eq == AnsiString::npos ? AnsiString() : entry.substr(0, eq);
    address = eq == AnsiString::npos ? entry : entry.substr(eq + 1);
  };
  AnsiString name, acc;
  split(list[0], name, acc);
  for (std::size_t k = 1; k < list.size(); ++k) {
    if (Cancelled(progress)) break;
    AnsiString format, address;
    split(list[k], format, address);
    // The list is not sorted here, so only entries with the same format that are next to each
    // other in the caller's order are joined.
    if (format != name) {
      ApplyFormat(acc, name);
      name = format;
      acc = address;
    } else if (acc.size() + 1 + address.size() > kExcelMaxRangeText) {
      ApplyFormat(acc, name);
      acc = address;
    } else {
      acc += ListSeparator + address;
    }
  }
  ApplyFormat(acc, name);
}

void TfrxExcel::SetRowsSize(const TExcelAddressList& list, const std::vector<rtl::Currency>& heights, int common,
                            int rowCount, TfrxCustomProgress* progress) {
  if (list.Count() == 0 || heights.empty()) return;
  vuzLoadExportResources();
  if (progress && !progress->Terminated())
    progress->Execute(list.Count(), vuzResources().Get("ProgressRows") + " - 2", true, true);
  auto height = [&](int index) {
    // The index is clamped into the heights table. With 3 heights, index 7 reads heights[2] and
    // index -1 reads heights[0].
    return heights[static_cast<std::size_t>(std::clamp<int>(index, 0, static_cast<int>(heights.size()) - 1))];
  };
  auto apply = [&](const AnsiString& acc, int index) {
    if (acc.empty()) return;
    Quietly([&] { OlePut(OleCall(OleGet(SheetObject, "Range", {acc}), "Rows"), "RowHeight", height(index)); });
  };
  // One call gives rows 1..rowCount the common height; after that only the rows whose value
  // differs are sent.
  Quietly(
      [&] { OlePut(OleGet(SheetObject, "Range", {"A1:A" + std::to_string(rowCount)}), "RowHeight", height(common)); });
  // An entry with the common value opens no group, so an empty acc means nothing is pending.
  AnsiString acc = list[0].Value == common ? AnsiString() : list[0].Address;
  std::int32_t cur = list[0].Value;
  for (int k = 1; k < list.Count(); ++k) {
    if (Cancelled(progress)) break;
    const TExcelAddress& e = list[k];
    if (e.Value == common) continue;
    if (e.Value == cur && !acc.empty()) {
      if (acc.size() + 1 + e.Address.size() > kExcelMaxRangeText) {
        apply(acc, cur);
        acc = e.Address;
      } else {
        // The rows are joined with ";" here, not with ListSeparator.
        acc += ";" + e.Address;
      }
    } else {
      // Nothing is sent for the common value; an empty acc is skipped inside apply.
      if (cur != common) apply(acc, cur);
      cur = e.Value;
      acc = e.Address;
    }
  }
  // Trace: with common 0 and [0:1:1, 2:3:3, 2:5:5], every row first gets heights[0], then
  // "3:3;5:5" gets heights[2].
  if (cur != common) apply(acc, cur);
}

}  // namespace report
