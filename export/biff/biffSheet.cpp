/*
 * Builds one worksheet's records and the workbook's table of sheet references for formulas.
 * AddCell keeps rows_ sorted by index, with each row gathering its cells and column span, and
 * tracks the sheet's used bounds and shared-string count. Flush writes the sheet from BOF to EOF,
 * with rows in blocks. Each block is followed by a DBCELL whose offsets come from stream positions
 * recorded while the block was written. Pictures go into a drawing group the workbook supplies on
 * the first AddDrawing. TBiffLinkTable keeps four parallel vectors under one mutex, gathers names
 * as formulas refer to them and resolves them to sheet indexes before writing SUPBOOK and
 * EXTERNSHEET.
 */
#include "export/biff/biffSheet.h"

#include <algorithm>
#include <cstring>

#include "export/biff/biffEscher.h"
#include "export/biff/biffRecordIds.h"
#include "export/biff/biffWorkbook.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "platform/rtl/variant.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

constexpr const char* kUnit = "biffSheet";

// The whole payload is the low 16 bits of value.
void U16Record(TBiffStream& stream, int id, std::uint32_t value) { stream.Add(id).WriteConst(value, 2); }

// The records hold 16-bit positions: a row beyond the last would wrap onto
// another (65,536 onto the first), a column beyond IV makes readers fail.
void CheckRow(int row) {
  if (row < 0 || row > kBiffMaxRow) throw EBiffCellOutOfRange(vuzOwnText("zrBiffRow", {row, kBiffMaxRow}));
}

void CheckCol(int col) {
  if (col < 0 || col > kBiffMaxCol) throw EBiffCellOutOfRange(vuzOwnText("zrBiffColumn", {col, kBiffMaxCol}));
}

void DoubleRecord(TBiffStream& stream, int id, double value) { stream.Add(id).WriteDouble(value); }

}  // namespace

TBiffSheet::TBiffSheet(TBiffWorkbook* workbook) : workbook_(workbook) {}
TBiffSheet::~TBiffSheet() = default;

void TBiffSheet::AddCell(std::unique_ptr<TBiffCell> cell) {
  // A cell outside the sheet raises EBiffCellOutOfRange before any state changes.
  const int row = cell->Row, col = cell->Col;
  CheckRow(row);
  CheckCol(col);
  const bool text = cell->IsSharedString();
  // Scanning back from the last row makes adding rows in order a constant-time step. For rows 2, 5
  // and 9, a cell in row 7 stops at row 5, and the new row is inserted at position 2.
  int i = rows_.Count() - 1;
  while (i >= 0 && rows_[i]->Index > row) --i;
  if (i >= 0 && rows_[i]->Index == row) {
    TBiffRow* r = rows_[i];
    // A cell in an existing row widens that row's span. Two cells with the same column are both
    // kept.
    r->FirstCol = std::min(r->FirstCol, col);
    r->LastCol = std::max(r->LastCol, col);
    r->Cells.Add(std::move(cell));
  } else {
    auto r = std::make_unique<TBiffRow>();
    r->Index = row;
    r->FirstCol = r->LastCol = col;
    r->Cells.Add(std::move(cell));
    rows_.Insert(i + 1, std::move(r));
  }
  // The bounds start at -1 for an empty sheet, so the first cell sets all four.
  if (firstRow_ == -1 || row < firstRow_) firstRow_ = row;
  if (lastRow_ == -1 || row > lastRow_) lastRow_ = row;
  if (firstCol_ == -1 || col < firstCol_) firstCol_ = col;
  if (lastCol_ == -1 || col > lastCol_) lastCol_ = col;
  if (text) ++stringCells_;
}

TBiffRow* TBiffSheet::GetRow(int rowIndex) {
  const int count = rows_.Count();
  for (int n = 0; n < count; ++n) {
    // The search starts just past the last hit and wraps, so rows read in order are each found on
    // the first probe. With no rows the loop never runs, and nullptr is returned.
    const int at = (rowSearchStart_ + n) % count;
    if (rows_[at]->Index == rowIndex) {
      // This may equal count, which the modulo wraps back to 0 on the next call.
      rowSearchStart_ = at + 1;
      return rows_[at];
    }
  }
  return nullptr;
}

void TBiffSheet::SetColWidth(int col, int width) {
  // Columns outside 0 to 254 are ignored. Each call appends a new COLINFO with XF 15, even for a
  // column already set.
  if (col < 0 || col > 254) return;
  colInfos_.Add(std::make_unique<TBiffColInfo>(col, 15, width));
}

int TBiffSheet::GetColWidth(int col) const {
  // Scanning newest first makes the latest width set for a column win; 0 means none was set.
  for (int i = colInfos_.Count() - 1; i >= 0; --i)
    if (colInfos_[i]->FirstCol <= col && col <= colInfos_[i]->LastCol) return colInfos_[i]->Width;
  return 0;
}

void TBiffSheet::SetRowHeight(int row, int height) {
  if (row < 0 || row > 65534) return;
  TBiffRow* r = GetRow(row);
  // A height needs a row to hold it, so a missing row is made from a blank cell in column 0. That
  // cell also widens the sheet's bounds.
  if (!r) {
    auto blank = std::make_unique<TBiffCell>();
    blank->Row = row;
    blank->Col = 0;
    AddCell(std::move(blank));
    r = GetRow(row);
  }
  r->Height = height;
}

int TBiffSheet::GetRowHeight(int row) {
  TBiffRow* r = GetRow(row);
  return r ? r->Height : 0;
}

void TBiffSheet::MergeCells(const TBiffRect& r) {
  VUZ_ASSERT(r.Left <= r.Right && r.Top <= r.Bottom, "", kUnit);
  // Refused like a cell beyond the sheet; the converter cuts its merges to
  // the sheet's edge before they come here.
  CheckRow(r.Top);
  CheckRow(r.Bottom);
  CheckCol(r.Left);
  CheckCol(r.Right);
  // The range is checked before a single-cell merge is dropped, so a single cell beyond the sheet
  // still raises.
  if (r.Left == r.Right && r.Top == r.Bottom) return;
  merged_.push_back(r);
}

void TBiffSheet::AddPageBreak(int row) {
  CheckRow(row);
  pageBreaks_.push_back(row);
}

TEscherShape* TBiffSheet::AddDrawing() {
  // The group is asked of the workbook on the first picture and reused afterwards; each call adds
  // one shape to it.
  if (!drawing_) drawing_ = workbook_->AddDrawingGroup();
  return workbook_->AddShape(drawing_);
}

void TBiffSheet::FlushRowBlocks(TBiffStream& stream) {
  int start = 0;
  while (start < rows_.Count()) {
    int end = start;
    // A block holds the rows whose Index lies within 31 of its first row, so at most 32. Rows 0,
    // 10 and 40 make one block of 0 and 10 and another of 40.
    const int limit = rows_[start]->Index + 31;
    while (end < rows_.Count() && rows_[end]->Index <= limit) ++end;
    for (int i = start; i < end; ++i) {
      rows_[i]->RowPosition = stream.GetSize();
      rows_[i]->Flush(stream);
    }
    for (int i = start; i < end; ++i) {
      TBiffRow* r = rows_[i];
      r->CellPosition = stream.GetSize();
      for (const auto& cell : r->Cells) cell->Flush(stream);
    }
    // The DBCELL payload is built in memory because its offsets are known only once the block's
    // cells are written.
    const std::int64_t dbcell = stream.GetSize();
    TBiffRecord rec = stream.Add(biffid::kDbCell);
    std::string payload;
    auto put = [&payload](std::uint32_t v, int n) {
      for (int k = 0; k < n; ++k) payload += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    put(static_cast<std::uint32_t>(dbcell - rows_[start]->RowPosition), 4);
    for (int i = start; i < end; ++i) {
      // One ROW record is 20 bytes, its 16-byte payload plus a 4-byte header, so the first offset
      // counts from the start of the block's second ROW record to the first cell. Each later
      // offset is the distance from the previous row's first cell.
      const std::int64_t offset = i == start ? rows_[i]->CellPosition - (rows_[i]->RowPosition + 20)
                                             : rows_[i]->CellPosition - rows_[i - 1]->CellPosition;
      put(static_cast<std::uint32_t>(offset), 2);
    }
    rec.Write(payload.data(), static_cast<int>(payload.size()));
    start = end;
  }
}

// Each picture's shape container goes into its own MSODRAWING record followed
// by its OBJ record: readers pair an object with the drawing bytes before it,
// so objects written after one record of all shapes would be lost.
void TBiffSheet::FlushDrawing(TBiffStream& stream) {
  TEscherStream drawing;
  drawing_->Flush(drawing);
  rtl::TMemoryStream bytes;
  drawing.Flush(bytes);
  const int count = drawing_->Count();
  // The shape containers end the drawing: find where each one ends.
  std::vector<std::int64_t> ends(static_cast<std::size_t>(count));
  // Walking back from the end subtracts each shape's own flushed size. With 500 bytes and shapes
  // of 100 and 150, the ends are 350 and 500, so the first record also carries the 250 leading
  // group bytes.
  std::int64_t end = bytes.Size();
  for (int i = count - 1; i >= 0; --i) {
    ends[static_cast<std::size_t>(i)] = end;
    TEscherStream one;
    drawing_->GetShape(i)->Flush(one);
    rtl::TMemoryStream shape;
    one.Flush(shape);
    end -= shape.Size();
  }
  std::int64_t from = 0;
  for (int i = 0; i < count; ++i) {
    const std::int64_t to = ends[static_cast<std::size_t>(i)];
    stream.Add(biffid::kMsoDrawing).Write(bytes.Memory() + from, static_cast<int>(to - from));
    from = to;
    TBiffRecord obj = stream.Add(biffid::kObj);
    // Each object needs its own id.
    const auto id = static_cast<std::uint16_t>(i + 1);
    const std::uint16_t words[] = {0x0015, 18, 8, id, 0, 0, 0, 0, 0, 0, 0, 0x0007, 2, 0xFFFF, 0x0008, 2, 0};
    obj.Write(words, sizeof words);
  }
}

void TBiffSheet::Flush(TBiffStream& stream) {
  stream.AddBOF(biffid::kBofWorksheet);
  U16Record(stream, biffid::kCalcMode, 1);
  U16Record(stream, biffid::kCalcCount, 100);
  U16Record(stream, biffid::kRefMode, 1);
  U16Record(stream, biffid::kIteration, 0);
  DoubleRecord(stream, biffid::kDelta, 0.001);
  U16Record(stream, biffid::kSaveRecalc, 1);
  U16Record(stream, biffid::kPrintHeaders, 0);
  U16Record(stream, biffid::kPrintGridLines, 0);
  U16Record(stream, biffid::kGridSet, 1);
  stream.Add(biffid::kGuts).WriteZeros(8);
  TBiffRecord defHeight = stream.Add(biffid::kDefaultRowHeight);
  defHeight.WriteConst(0, 2);
  defHeight.WriteConst(300, 2);
  U16Record(stream, biffid::kWsBool, 0x00C1);
  if (!pageBreaks_.empty()) {
    // Readers take the breaks in row order, and at most kMaxPageBreaks of
    // them: the first ones in the sheet are written.
    std::vector<int> rows = pageBreaks_;
    // Sorting and removing duplicates come before the cut, so breaks added at 40, 10 and 40 write
    // 10 and 40.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > static_cast<std::size_t>(kMaxPageBreaks)) rows.resize(kMaxPageBreaks);
    TBiffRecord r = stream.Add(biffid::kHorizontalPageBreaks);
    r.WriteConst(static_cast<std::uint32_t>(rows.size()), 2);
    for (int row : rows) {
      r.WriteConst(static_cast<std::uint32_t>(row), 2);
      r.WriteConst(0, 2);
      r.WriteConst(254, 2);
    }
  }
  stream.Add(biffid::kHeader);
  stream.Add(biffid::kFooter);
  U16Record(stream, biffid::kHCenter, 0);
  U16Record(stream, biffid::kVCenter, 0);
  DoubleRecord(stream, biffid::kLeftMargin, LeftMargin);
  DoubleRecord(stream, biffid::kTopMargin, TopMargin);
  DoubleRecord(stream, biffid::kRightMargin, RightMargin);
  DoubleRecord(stream, biffid::kBottomMargin, BottomMargin);
  PageSetup.Flush(stream);
  U16Record(stream, biffid::kDefColWidth, 8);
  FlushList(colInfos_, stream);
  TBiffRecord dims = stream.Add(biffid::kDimensions);
  // An empty sheet's -1 bounds write 0 to 0 here. Otherwise the last row and column are written as
  // one past the end.
  dims.WriteConst(static_cast<std::uint32_t>(std::max(firstRow_, 0)), 4);
  dims.WriteConst(static_cast<std::uint32_t>(lastRow_ + 1), 4);
  dims.WriteConst(static_cast<std::uint32_t>(std::max(firstCol_, 0)), 2);
  dims.WriteConst(static_cast<std::uint32_t>(lastCol_ + 1), 2);
  dims.WriteConst(0, 2);
  FlushRowBlocks(stream);
  if (drawing_) FlushDrawing(stream);
  Window.Flush(stream);
  // Merges go in records of at most 1026 ranges each, so 2500 merges make records of 1026, 1026
  // and 448.
  for (std::size_t first = 0; first < merged_.size(); first += 1026) {
    const std::size_t count = std::min<std::size_t>(1026, merged_.size() - first);
    TBiffRecord r = stream.Add(biffid::kMergedCells);
    r.WriteConst(static_cast<std::uint32_t>(count), 2);
    for (std::size_t k = first; k < first + count; ++k) {
      const TBiffRect& m = merged_[k];
      r.WriteConst(static_cast<std::uint32_t>(m.Top), 2);
      r.WriteConst(static_cast<std::uint32_t>(m.Bottom), 2);
      r.WriteConst(static_cast<std::uint32_t>(m.Left), 2);
      r.WriteConst(static_cast<std::uint32_t>(m.Right), 2);
    }
  }
  stream.AddEOF();
}

// --- link table ----------------------------------------------------------------

// Readers take sheet names regardless of case (Cyrillic included), so
// references that differ only in case share one entry, spelled as the first.
int TBiffLinkTable::GetInternalSheetRef(const AnsiString& sheetName) {
  std::lock_guard<std::mutex> hold(lock_);
  // A case-insensitive match returns the existing entry, so the first spelling added is the one
  // kept.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (rtl::AnsiSameText(names_[i], sheetName)) return static_cast<int>(i);
  // The four vectors grow together, so one index addresses the same entry in each.
  names_.push_back(sheetName);
  indexes_.push_back(0);
  resolved_.push_back(false);
  exact_.push_back(false);
  return static_cast<int>(names_.size()) - 1;
}

int TBiffLinkTable::GetRefsCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(names_.size());
}

void TBiffLinkTable::SetRefsCount(int n) {
  std::lock_guard<std::mutex> hold(lock_);
  // All four are resized together. New entries have empty names, index 0 and are unresolved.
  names_.resize(static_cast<std::size_t>(n));
  indexes_.resize(static_cast<std::size_t>(n));
  resolved_.resize(static_cast<std::size_t>(n));
  exact_.resize(static_cast<std::size_t>(n));
}

int TBiffLinkTable::FindSheet(const AnsiString& sheetName) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (rtl::AnsiSameText(names_[i], sheetName)) return static_cast<int>(i);
  // When no name matches, the result is names_.size(), the index GetInternalSheetRef would assign
  // next.
  return static_cast<int>(names_.size());
}

void TBiffLinkTable::SetSheetIndex(const AnsiString& sheetName, int sheetIndex) {
  std::lock_guard<std::mutex> hold(lock_);
  // A sheet spelled exactly as the reference wins over one that differs in
  // case (a workbook whose sheets differ only in case resolves as before).
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const bool exact = names_[i] == sheetName;
    // With a reference "Data", sheet "DATA" as 2 and then "Data" as 5 ends at 5 with exact set. In
    // the reverse order, "Data" sets exact first, so "DATA" is skipped and 5 stays.
    if (exact || (!exact_[i] && !resolved_[i] && rtl::AnsiSameText(names_[i], sheetName))) {
      indexes_[i] = sheetIndex;
      resolved_[i] = true;
      exact_[i] = exact;
    }
  }
}

std::vector<AnsiString> TBiffLinkTable::MissingSheets() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<AnsiString> missing;
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!resolved_[i]) missing.push_back(names_[i]);
  return missing;
}

void TBiffLinkTable::Flush(TBiffStream& stream) {
  std::lock_guard<std::mutex> hold(lock_);
  TBiffRecord supbook = stream.Add(biffid::kSupBook);
  // The first word is SheetCount as the caller set it.
  supbook.WriteConst(static_cast<std::uint32_t>(SheetCount), 2);
  supbook.WriteConst(0x0401, 2);
  TBiffRecord extern_ = stream.Add(biffid::kExternSheet);
  extern_.WriteConst(static_cast<std::uint32_t>(names_.size()), 2);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // A sheet that does not exist is a deleted sheet (#REF!), never the first one.
    const std::uint32_t index = resolved_[i] ? static_cast<std::uint32_t>(indexes_[i]) : 0xFFFFu;
    // Each entry is SUPBOOK index 0, followed by the same sheet as both first and last.
    extern_.WriteConst(0, 2);
    extern_.WriteConst(index, 2);
    extern_.WriteConst(index, 2);
  }
}

void BiffCheckFormulaSize(std::size_t tokenBytes) {
  if (tokenBytes > kBiffMaxFormulaTokens)
    throw EBiffFormulaTooLong(vuzOwnText("zrBiffFormulaLong", {static_cast<std::int64_t>(tokenBytes),
                                                               static_cast<std::int64_t>(kBiffMaxFormulaTokens)}));
}

TBiffFormulaCell::TBiffFormulaCell(std::string tokens) : Tokens(std::move(tokens)) {
  // Checking here means an oversized formula never reaches Flush.
  BiffCheckFormulaSize(Tokens.size());
}

void TBiffFormulaCell::Flush(TBiffStream& stream) {
  std::string payload;
  auto put = [&payload](std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) payload += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  // The fixed part is 2+2+2+4+4+2+4+2 = 22 bytes, matching the 22 held back in
  // kBiffMaxFormulaTokens. The result value and flags are written as zeros.
  put(static_cast<std::uint32_t>(Row), 2);
  put(static_cast<std::uint32_t>(Col), 2);
  put(static_cast<std::uint32_t>(XF), 2);
  put(0, 4);
  put(0, 4);
  put(0, 2);
  put(0, 4);
  put(static_cast<std::uint32_t>(Tokens.size()), 2);
  payload += Tokens;
  stream.Add(biffid::kFormula).Write(payload.data(), static_cast<int>(payload.size()));
}

}  // namespace report
