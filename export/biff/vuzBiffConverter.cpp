/*
 * Converts a rectangular block of an export matrix into one BIFF sheet. GetSheet creates the sheet
 * on the options' workbook and runs Convert, which writes sheet-level settings and then, once
 * NormaliseBlock has clamped the block to the sheet's limits, turns each cell of the block into a
 * BIFF cell, merges spanned objects, sets column widths and row heights, and anchors pictures. The
 * copied options o_ are rewritten by NormaliseBlock, and MergeCells and AddImage place objects
 * using the difference between sheet and matrix positions. Each phase opens a progress window,
 * ticks it through StepProgress and finishes with EndPhase; a stop throws ETerminated, which
 * GetSheet catches, so the partly filled sheet is still returned.
 */
#include "export/biff/vuzBiffConverter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "export/biff/biffFormulaCompiler.h"
#include "export/biff/biffSheet.h"
#include "export/biff/biffWorkbook.h"
#include "export/biff/vuzBiffConverter_p.h"
#include "export/core/vuzExportMatrix.h"
#include "export/core/vuzExportRes.h"
#include "export/core/vuzImageConverter.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/streams.h"
#include "report/res/vuzRes.h"
#include "report/text/vuzHTMLTags.h"
#include "report/vuzClass.h"
#include "report/vuzProgress.h"

namespace report {

namespace {

// The sheet takes columns 0..255 and rows 0..65,535; a block is cut so that
// it ends before the last of each (shifted by one, it ends on them).
constexpr int kMaxBlockColumns = 255;
constexpr int kMaxBlockRows = 65535;
// Column widths are 16-bit, in 1/256 of a character, at most 255 characters.
constexpr int kMaxColumnWidth = 255 * 256;
// Row heights above 409.5 points are refused by readers.
constexpr int kMaxRowHeight = 8190;

// The page's sizes are millimetres, the matrix's positions screen pixels.
constexpr long double kMmPerInch = 25.4L;
// Dividing pixels by fr1in gives inches, and multiplying by 25.4 gives millimetres; MmToPixels is
// the exact inverse.
long double PixelsToMm(long double pixels) { return pixels / fr1in * kMmPerInch; }
long double MmToPixels(long double mm) { return mm / kMmPerInch * fr1in; }

// Rounding to the nearest integer, ties to even.
long long RoundEven(long double v) {
  // Non-finite values give 0, so the conversion to long long is always defined. The value is
  // narrowed to double first, and nearbyint under the default rounding mode sends 2.5 to 2 and 3.5
  // to 4.
  if (!std::isfinite(static_cast<double>(v))) return 0;
  return static_cast<long long>(std::nearbyint(static_cast<double>(v)));
}

// Used in two places: to leave the fill off cells under a picture, and to skip objects in
// AddImage. A metafile with zero width or height counts as no picture.
bool HasPicture(TfrxIEMObject& object) {
  if (!object.HasMetafilePicture()) return false;
  gfx::TMetafile& picture = object.MetafilePicture();
  return picture.Width() != 0 && picture.Height() != 0;
}

// A row below the page's end starts the next page, and so does a row that
// holds something right at the end: with empty rows removed, the next page's
// first row starts exactly there. An empty row at the end stays with the page
// before, as it always did.
bool StartsNextPage(const TfrxIEMatrix& m, int row, int page) {
  // Example with the page break at 500: a row whose top is 501 starts the next page, a non-empty
  // row at 500 does too, and an empty row at 500 stays on the current page.
  const long double top = m.GetYPosById(row), end = m.GetPageBreak(page);
  return top > end || (top == end && !m.RowEmpty(row));
}

rtl::WideString ObjectText(const TfrxIEMObject& object) {
  const int count = object.Memo.Count();
  // The reserve is exact. For three lines of 5, 0 and 4 characters it is 9 plus two separators of
  // 2, so 13. An empty memo gives an empty string.
  std::size_t size = count > 0 ? 2 * static_cast<std::size_t>(count - 1) : 0;
  for (int i = 0; i < count; ++i) size += object.Memo.Line(i).size();
  rtl::WideString text;
  text.reserve(size);
  for (int i = 0; i < count; ++i) {
    if (i) text += u"\r\n";
    text += object.Memo.Line(i);
  }
  return text;
}

}  // namespace

std::optional<double> BiffNumberFromText(const rtl::WideString& text, char16_t separator) {
  // The digits as a plain decimal, read with correct rounding: summing the
  // digits in extended precision came one unit in the last place off for
  // some texts ("506 681 433,016911").
  std::string whole, fraction;
  // Only the first separator splits the text. Later ones fall into the fraction and are dropped as
  // non-digits, so "1.2.3" with '.' reads as 1.23.
  const std::size_t split = text.find(separator);
  const std::size_t end = split == rtl::WideString::npos ? text.size() : split;
  for (std::size_t i = 0; i < end; ++i)
    if (text[i] >= u'0' && text[i] <= u'9') whole += static_cast<char>(text[i]);
  if (split != rtl::WideString::npos)
    for (std::size_t i = split + 1; i < text.size(); ++i)
      if (text[i] >= u'0' && text[i] <= u'9') fraction += static_cast<char>(text[i]);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // A text with only fraction digits gets a leading "0": ",5" becomes "0.5". A trailing separator
  // with no digits after it adds no point, so "12," becomes "12".
  const std::string decimal = (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
  double value = 0;
  const auto [end_, error] =
      std::from_chars(decimal.data(), decimal.data() + decimal.size(), value, std::chars_format::fixed);
  // Hundreds of digits overflow: such a text stays text.
  if (error != std::errc() || end_ != decimal.data() + decimal.size()) return std::nullopt;
  // The sign comes only from the very first character: "-5" gives -5, but " -5" and "(5)" both
  // give 5.
  return !text.empty() && text[0] == u'-' ? -value : value;
}

TfrxBiffConverter::TfrxBiffConverter(const TfrxBiffPageOptions& options, bool showProgress)
    : o_(options), showProgress_(showProgress) {}

TfrxBiffConverter::~TfrxBiffConverter() = default;

std::unique_ptr<TBiffSheet> vuzConvertMatrixToBiffSheet(const TfrxBiffPageOptions& options, bool showProgress,
                                                        bool* terminated) {
  // terminated may be null. The sheet is returned whether or not the run was cancelled.
  TfrxBiffConverter converter(options, showProgress);
  std::unique_ptr<TBiffSheet> sheet = converter.GetSheet();
  if (terminated) *terminated = converter.Terminated();
  return sheet;
}

// Only ETerminated is caught here: it releases the progress window and records the cancel. Any
// other exception leaves this method, and the sheet is destroyed with it.
std::unique_ptr<TBiffSheet> TfrxBiffConverter::GetSheet() {
  auto sheet = std::make_unique<TBiffSheet>(o_.Workbook);
  try {
    Convert(*sheet);
  } catch (const ETerminated&) {
    FreeProgressBar();
    terminated_ = true;
  }
  return sheet;
}

// Example: FirstColumn 0, SheetColumn 0, OffsetByOne set, BlockColumns 0, ColumnCount 300. The
// block becomes 255, then min(255, 299), then min(255, 255 - 0), so 255 columns placed at sheet
// columns 1..255. For rows, FirstRow 70000 and SheetRow 0 still allow up to 65,535 rows.
void TfrxBiffConverter::NormaliseBlock() {
  o_.FirstColumn = std::max(0, o_.FirstColumn);
  o_.FirstRow = std::max(0, o_.FirstRow);
  o_.SheetColumn = std::max(0, o_.SheetColumn);
  o_.SheetRow = std::max(0, o_.SheetRow);
  // The block is bounded by where the user placed it; the shift by one then
  // moves it into the sheet's last column and row rather than cutting it.
  const int placedColumn = o_.SheetColumn, placedRow = o_.SheetRow;
  if (o_.OffsetByOne) {
    ++o_.SheetColumn;
    ++o_.SheetRow;
  }
  if (o_.BlockColumns == 0) o_.BlockColumns = kMaxBlockColumns;
  if (o_.BlockRows == 0) o_.BlockRows = kMaxBlockRows;
  const TfrxIEMatrix& m = *o_.Matrix;
  // Only ColumnCount - 1 - FirstColumn (and RowCount - 1 - FirstRow) cells remain after the
  // block's start, so the block cannot read past the matrix.
  o_.BlockColumns = std::min(o_.BlockColumns, m.ColumnCount - 1 - o_.FirstColumn);
  o_.BlockRows = std::min(o_.BlockRows, m.RowCount - 1 - o_.FirstRow);
  o_.BlockColumns = std::min(o_.BlockColumns, kMaxBlockColumns - o_.FirstColumn);
  // Rows are bounded by where the block lands in the sheet, not by where it
  // starts in the matrix: a chunk starting past the 65,535th matrix row still
  // has a whole sheet of its own.
  o_.BlockRows = std::min(o_.BlockRows, kMaxBlockRows - placedRow);
  o_.BlockColumns = std::min(o_.BlockColumns, kMaxBlockColumns - placedColumn);
  // A block that starts past the matrix's end comes out negative above. Clamping it to 0 makes
  // every later loop do nothing.
  o_.BlockColumns = std::max(0, o_.BlockColumns);
  o_.BlockRows = std::max(0, o_.BlockRows);
}

void TfrxBiffConverter::Convert(TBiffSheet& sheet) {
  vuzLoadExportResources();
  sheet.Name = !o_.PageInfo.Name.empty() ? o_.PageInfo.Name
                                         : rtl::AnsiToWide(vuzGet(TfrxTextId::BiffSheetName)) + u" " +
                                               rtl::AnsiToWide(std::to_string(o_.SheetIndex));
  // Clears only the bit with value 2 of the window options, leaving the other bits as they were.
  if (!o_.GridLines) sheet.Window.Options &= static_cast<std::uint16_t>(~2u);
  const TfrxPageInfo& page = o_.PageInfo;
  // Page margins are millimetres, and the sheet takes inches: 25.4 mm becomes 1.0.
  sheet.LeftMargin = static_cast<double>(page.LeftMargin / 25.4L);
  sheet.TopMargin = static_cast<double>(page.TopMargin / 25.4L);
  sheet.RightMargin = static_cast<double>(page.RightMargin / 25.4L);
  sheet.BottomMargin = static_cast<double>(page.BottomMargin / 25.4L);
  sheet.PageSetup.Orientation = page.Orientation == 1 ? bpoLandscape : bpoPortrait;
  // Any paper code outside 1..117, including 0, falls back to 9.
  sheet.PageSetup.PaperSize =
      static_cast<std::uint16_t>(page.PaperSize >= 1 && page.PaperSize <= 117 ? page.PaperSize : 9);
  sheet.PageSetup.Copies = page.PageCount;

  // Without a matrix only the settings above are written. NormaliseBlock reads the matrix, so it
  // must come after this check.
  if (!o_.Matrix) return;
  NormaliseBlock();
  TfrxIEMatrix& m = *o_.Matrix;
  {
    // The style cache lives only for the cell loop. The guard frees the progress window if the
    // loop throws.
    TfrxBiffStyles styles(m.GetStylesCount(), o_.Workbook, o_.SpaceWidth);
    rtl::ScopeGuard release([this] { FreeProgressBar(); });
    // The window gets one step per 128 rows, matching StepProgress(r + 1, 128): 1000 rows give 7
    // ticks.
    InitProgressBar(o_.BlockRows / 128, "BiffCell");
    int pageIndex = o_.SheetIndex;
    for (int r = 0; r < o_.BlockRows; ++r) {
      const int matrixRow = o_.FirstRow + r;
      // Page breaks are written only when all pages share one sheet. The break is placed at the
      // sheet row of the row that starts the page.
      if (o_.SingleSheet && StartsNextPage(m, matrixRow, pageIndex)) {
        sheet.AddPageBreak(o_.SheetRow + r);
        // Empty pages end where the page before them did: the row passes
        // them all, so the next row is not taken for another page's start.
        do ++pageIndex;
        while (pageIndex < m.GetPagesCount() && StartsNextPage(m, matrixRow, pageIndex));
      }
      for (int c = 0; c < o_.BlockColumns; ++c) {
        const int id = m.GetCell(o_.FirstColumn + c, matrixRow);
        if (id < 0) continue;
        TfrxIEMObject* object = m.GetObjectById(id);
        if (!object) continue;
        // ExportMark counts visits. An object spanning several cells is met once per cell: the
        // first visit gives it content and a merge, and later visits give blank cells through
        // CreateCell.
        ++object->ExportMark;
        sheet.AddCell(CreateCell(o_.SheetRow + r, o_.SheetColumn + c, object, styles));
        if (object->ExportMark == 1) MergeCells(sheet, id);
        BreakIfTerminated();
      }
      StepProgress(r + 1, 128);
    }
    EndPhase();
  }
  SetColWidths(sheet);
  SetRowHeights(sheet);
  if (!o_.Pictures) return;
  rtl::ScopeGuard release([this] { FreeProgressBar(); });
  // With a picture list only its ids are tried. Otherwise every object id from 0 to the object
  // count is tried, and AddImage skips those without a picture.
  const int count = o_.PictureList ? static_cast<int>(o_.PictureList->size()) : m.GetObjectsCount();
  InitProgressBar(count / 128, "BiffImg");
  for (int i = 0; i < count; ++i) {
    AddImage(sheet, o_.PictureList ? (*o_.PictureList)[static_cast<std::size_t>(i)] : i);
    StepProgress(i + 1, 128);
  }
  EndPhase();
}

std::unique_ptr<TBiffCell> TfrxBiffConverter::CreateCell(int row, int column, TfrxIEMObject* object,
                                                         TfrxBiffStyles& styles) {
  std::unique_ptr<TBiffCell> cell;
  // A null object gives an empty cell with the default format.
  if (!object) {
    cell = std::make_unique<TBiffCell>();
    cell->Row = row;
    cell->Col = column;
    cell->XF = kBiffDefaultXF;
    return cell;
  }
  // The choice is made in order: a repeat visit gives a blank cell, then formula, then HTML, then
  // a numeric display format.
  if (object->ExportMark > 1) {
    cell = std::make_unique<TBiffCell>();
  } else if (IsFormula(*object)) {
    cell = CreateFormulaCell(*object);
  } else if (object->AllowHTMLTags) {
    cell = CreateHTMLCell(*object, styles);
  } else if (object->CellStyle && object->CellStyle->DisplayFormat &&
             object->CellStyle->DisplayFormat->Kind() == fkNumeric) {
    cell = CreateNumberCell(*object);
  }
  // A number cell is null when the text is empty or holds no digit. Those objects fall back to a
  // text cell, which is itself blank for empty text.
  if (!cell) cell = CreateTextCell(*object);
  cell->Row = row;
  cell->Col = column;
  // Cells under a picture get no fill, so the picture is not hidden by it.
  const bool fill = !HasPicture(*object);
  // The fill flag and reading direction are part of the style cache's key, so one style index can
  // yield up to four XF records.
  cell->XF = object->StyleId < 0 || !object->CellStyle
                 ? kBiffDefaultXF
                 : styles.AddStyle(object->StyleId, object->CellStyle, fill, object->RTLReading);
  return cell;
}

bool TfrxBiffConverter::IsFormula(const TfrxIEMObject& object) const {
  if (!o_.ExportFormulas) return false;
  // Only the first memo line is checked, and only when formulas are exported.
  const std::u16string_view first = object.Memo.Line(0);
  return !first.empty() && first[0] == u'=';
}

void TfrxBiffConverter::SuppressEndingTrash(rtl::WideString& text) {
  // Removes just one trailing CRLF: "a\r\n\r\n" becomes "a\r\n".
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
}

std::unique_ptr<TBiffCell> TfrxBiffConverter::CreateTextCell(const TfrxIEMObject& object) {
  rtl::WideString text = ObjectText(object);
  SuppressEndingTrash(text);
  if (text.empty()) return std::make_unique<TBiffCell>();
  ValidateLineBreaks(text);
  return std::make_unique<TBiffTextCell>(o_.Workbook->AddString(std::move(text)));
}

std::unique_ptr<TBiffCell> TfrxBiffConverter::CreateNumberCell(const TfrxIEMObject& object) {
  rtl::WideString text = ObjectText(object);
  SuppressEndingTrash(text);
  if (text.empty()) return nullptr;
  const TfrxFormat& format = *object.CellStyle->DisplayFormat;
  // The separator is the first byte of the display format's own separator, or else the current
  // locale's decimal separator.
  const char16_t separator =
      !format.DecimalSeparator().empty()
          ? rtl::AnsiToWide(format.DecimalSeparator().substr(0, 1))[0]
          : static_cast<char16_t>(static_cast<unsigned char>(rtl::CurrentFormatSettings().DecimalSeparator));
  const std::optional<double> value = BiffNumberFromText(text, separator);
  if (!value) return nullptr;
  return std::make_unique<TBiffNumberCell>(*value);
}

std::unique_ptr<TBiffCell> TfrxBiffConverter::CreateFormulaCell(const TfrxIEMObject& object) {
  rtl::WideString text = ObjectText(object);
  SuppressEndingTrash(text);
  try {
    TBiffFormulaCompiler compiler;
    compiler.LinkTable = o_.Workbook->GetLinkTable();
    // The leading '=' is stripped before compiling. If compiling throws any std::exception, the
    // whole text, '=' included, is stored as a string.
    compiler.Compile(text.substr(1));
    rtl::TMemoryStream code;
    compiler.SaveToStream(code);
    return std::make_unique<TBiffFormulaCell>(code.Bytes());
  } catch (const std::exception&) {
    ValidateLineBreaks(text);
    return std::make_unique<TBiffTextCell>(o_.Workbook->AddString(std::move(text)));
  }
}

// Each tag record names a 1-based position in the source text. Consecutive records with the same
// style and colour are gathered into one run, and each run adds a format at its start offset,
// using the base font with the tag's colour and style. Example: "a<b>bc</b>" gives the run "a" at
// 0 and "bc" at 1.
std::unique_ptr<TBiffCell> TfrxBiffConverter::CreateHTMLCell(const TfrxIEMObject& object, TfrxBiffStyles& styles) {
  rtl::WideString source = ObjectText(object);
  SuppressEndingTrash(source);
  const TfrxIEMStyle* style = object.CellStyle;
  const gfx::TFont* baseFont = style ? style->Font.get() : nullptr;
  TfrxHTMLTagsList tags;
  tags.TagsAllowed = true;
  tags.SetDefaults(baseFont ? baseFont->Color() : gfx::clBlack, 0, baseFont ? baseFont->Style() : gfx::TFontStyles{});
  rtl::WideString parsed = source;
  tags.ExpandHTMLTags(parsed);

  auto string = std::make_unique<TBiffUCS>();
  rtl::WideString text, run;
  int runStart = 0;
  const TfrxHTMLTag* current = nullptr;
  auto closeRun = [&] {
    if (!current) return;
    gfx::TFont font;
    if (baseFont) font.Assign(*baseFont);
    font.SetColor(current->Color());
    font.SetStyle(current->Style());
    string->AddFormat(runStart, styles.CreateFont(&font));
    text += run;
    // runStart tracks the offset in the output text, so the next run's format starts where this
    // one ended.
    runStart += static_cast<int>(run.size());
    run.clear();
  };
  for (int line = 0; line < tags.Count(); ++line) {
    const TfrxHTMLTags& records = tags[line];
    for (int i = 0; i < records.Count(); ++i) {
      const TfrxHTMLTag& tag = records[i];
      // A change of either style or colour closes the current run and starts a new one at this
      // record.
      if (!current || tag.Style() != current->Style() || tag.Color() != current->Color()) {
        closeRun();
        current = &tag;
      }
      const int at = tag.Position() - 1;
      // Positions outside the source are skipped, and so are CR characters, so line breaks leave
      // only their LF in the text.
      if (at >= 0 && at < static_cast<int>(source.size()) && source[static_cast<std::size_t>(at)] != u'\r')
        run += source[static_cast<std::size_t>(at)];
    }
  }
  closeRun();
  // When no characters were gathered, the result is a blank cell rather than an empty string.
  if (text.empty()) return std::make_unique<TBiffCell>();
  string->SetData(text);
  string->Length16 = true;
  return std::make_unique<TBiffTextCell>(o_.Workbook->AddString(std::move(string)));
}

void TfrxBiffConverter::MergeCells(TBiffSheet& sheet, int id) {
  int column = 0, row = 0, spanX = 1, spanY = 1;
  o_.Matrix->GetObjectPos(id, column, row, spanX, spanY);
  // Example: an object at column 3 spanning 2 columns, with SheetColumn 1 and FirstColumn 0,
  // merges sheet columns 4..5.
  const int dx = o_.SheetColumn - o_.FirstColumn, dy = o_.SheetRow - o_.FirstRow;
  TBiffRect r;
  r.Left = column + dx;
  r.Top = row + dy;
  // A span past the sheet's edge is merged up to the edge.
  r.Right = std::min(column + spanX - 1 + dx, kBiffMaxCol);
  r.Bottom = std::min(row + spanY - 1 + dy, kBiffMaxRow);
  // A rectangle that begins off the sheet, or that collapses after clamping, is not merged.
  if (r.Left < 0 || r.Top < 0 || r.Right < r.Left || r.Bottom < r.Top) return;
  sheet.MergeCells(r);
}

double TfrxBiffConverter::GetColWidthFactor() const {
  const int zero = o_.ZeroWidth > 0 ? o_.ZeroWidth : 7;
  // With no zero width given, 7 is used: 24576 / 504 ≈ 48.76 units per pixel.
  return 24576.0 / (zero * 72.0);
}

double TfrxBiffConverter::GetColWidth(int i) const {
  const TfrxIEMatrix& m = *o_.Matrix;
  // The last column ends at the paper width minus the right margin, converted to pixels.
  const long double next =
      i < m.ColumnCount - 1 ? m.GetXPosById(i + 1) : MmToPixels(o_.PageInfo.PaperWidth - o_.PageInfo.RightMargin);
  // Example: a 70-pixel column at the default factor gives about 3413 units. A negative span gives
  // 0.
  const double width = static_cast<double>(RoundEven(next - m.GetXPosById(i))) * GetColWidthFactor();
  return width < 0 ? 0 : width;
}

double TfrxBiffConverter::GetRowHeight(int i) const {
  const TfrxIEMatrix& m = *o_.Matrix;
  // The last row ends at the paper height minus both vertical margins. Each pixel counts 15, so 20
  // pixels give 300, which is 15 points.
  const long double next = i < m.RowCount - 1
                               ? m.GetYPosById(i + 1)
                               : MmToPixels(o_.PageInfo.PaperHeight - o_.PageInfo.BottomMargin - o_.PageInfo.TopMargin);
  const double height = static_cast<double>(RoundEven(next - m.GetYPosById(i))) * GetRowHeightFactor();
  return height < 0 ? 0 : height;
}

void TfrxBiffConverter::SetColWidths(TBiffSheet& sheet) {
  if (o_.BlockColumns == 0) return;
  const TfrxIEMatrix& m = *o_.Matrix;
  long double scale = 1;
  // Example: a printable width of 190 mm and a block of 380 mm give a scale of 0.5. The scale is
  // never above 1, so narrow blocks are not stretched. One pixel per column is added to the
  // block's width.
  if (o_.FitPages) {
    const long double printable = o_.PageInfo.PaperWidth - (o_.PageInfo.LeftMargin + o_.PageInfo.RightMargin);
    const long double block =
        PixelsToMm((m.GetXPosById(o_.FirstColumn + o_.BlockColumns) - m.GetXPosById(o_.FirstColumn)) + o_.BlockColumns);
    if (block > 0 && printable > 0) scale = std::min<long double>(1, printable / block);
  }
  rtl::ScopeGuard release([this] { FreeProgressBar(); });
  InitProgressBar(o_.BlockColumns / 100, "BiffCol");
  for (int i = 0; i < o_.BlockColumns; ++i) {
    const long long width = RoundEven(GetColWidth(o_.FirstColumn + i) * scale);
    // Widths are clamped to 0..kMaxColumnWidth after scaling.
    sheet.SetColWidth(o_.SheetColumn + i, static_cast<int>(std::clamp<long long>(width, 0, kMaxColumnWidth)));
    StepProgress(i + 1, 100);
  }
  EndPhase();
}

void TfrxBiffConverter::SetRowHeights(TBiffSheet& sheet) {
  if (o_.BlockRows == 0) return;
  const TfrxIEMatrix& m = *o_.Matrix;
  long double scale = 1;
  // Rows are shrunk to fit only when pages get separate sheets. The block's height adds 2 plus one
  // pixel per row, and RowHeightScale multiplies each row as well.
  if (o_.FitPages && !o_.SingleSheet) {
    const long double printable = o_.PageInfo.PaperHeight - (o_.PageInfo.TopMargin + o_.PageInfo.BottomMargin);
    const long double block =
        PixelsToMm((m.GetYPosById(o_.FirstRow + o_.BlockRows) - m.GetYPosById(o_.FirstRow)) + 2 + o_.BlockRows);
    if (block > 0 && printable > 0) scale = std::min<long double>(1, printable / block);
  }
  rtl::ScopeGuard release([this] { FreeProgressBar(); });
  InitProgressBar(o_.BlockRows / 100, "BiffRow");
  for (int i = 0; i < o_.BlockRows; ++i) {
    const long long height = RoundEven(GetRowHeight(o_.FirstRow + i) * (o_.RowHeightScale * scale));
    sheet.SetRowHeight(o_.SheetRow + i, static_cast<int>(std::clamp<long long>(height, 0, kMaxRowHeight)));
    StepProgress(i + 1, 100);
  }
  EndPhase();
}

void TfrxBiffConverter::AddImage(TBiffSheet& sheet, int id) {
  TfrxIEMatrix& m = *o_.Matrix;
  TfrxIEMObject* object = m.GetObjectById(id);
  if (!object || !HasPicture(*object)) return;
  int x = 0, y = 0, dx = 0, dy = 0;
  m.GetObjectPos(id, x, y, dx, dy);
  // A picture belongs to the block that holds its top-left cell, so one that
  // crosses the border between two chunks of rows is placed in the first.
  if (x < o_.FirstColumn || x >= o_.FirstColumn + o_.BlockColumns) return;
  if (y < o_.FirstRow || y >= o_.FirstRow + o_.BlockRows) return;
  rtl::TMemoryStream png;
  SaveGraphicAs(object->MetafilePicture(), png, gpPNG);
  // A picture that saves as an empty PNG adds neither a bitmap nor a shape.
  if (png.Size() == 0) return;
  const int index = o_.Workbook->AddBitmap(6, png);
  TEscherShape* shape = sheet.AddDrawing();
  shape->PictureIndex = index;
  const int offsetX = o_.SheetColumn - o_.FirstColumn, offsetY = o_.SheetRow - o_.FirstRow;
  shape->Anchor.StartCol = x + offsetX;
  shape->Anchor.StartRow = y + offsetY;
  shape->Anchor.EndCol = std::min(x + dx + offsetX, kBiffMaxCol);
  shape->Anchor.EndRow = std::min(y + dy + offsetY, kBiffMaxRow);
  // All offsets are zero, so the picture runs from the top-left corner of its first cell to the
  // top-left corner of column x + dx and row y + dy.
  shape->Anchor.StartColOffset = shape->Anchor.StartRowOffset = 0;
  shape->Anchor.EndColOffset = shape->Anchor.EndRowOffset = 0;
}

void TfrxBiffConverter::InitProgressBar(int count, const char* phase) {
  // The previous phase's window is released before the stop flag is read, so a stop it heard while
  // closing still ends the run here.
  progress_.reset();
  // The window of the phase before, as it went, may have heard a stop.
  if (stopped_) throw ETerminated();
  if (!showProgress_) return;
  progress_ = vuzCreateProgress();
  if (!progress_) return;
  // The window's terminate callback only sets stopped_; the next check then throws.
  progress_->OnTerminate = [this] { stopped_ = true; };
  progress_->Execute(count, vuzResources().Get("ProgressWait"), true, true);
  progress_->SetMessage(vuzResources().Get(phase));
}

void TfrxBiffConverter::FreeProgressBar() { progress_.reset(); }

void TfrxBiffConverter::EndPhase() const {
  if (!progress_) return;
  // Settle runs before the last check, so a stop that arrives while the window finishes is still
  // seen.
  progress_->Settle();
  BreakIfTerminated();
}

void TfrxBiffConverter::BreakIfTerminated() const {
  // Either a stop that was already recorded or the live window's own state ends the work.
  if (stopped_ || (progress_ && progress_->Terminated())) throw ETerminated();
}

void TfrxBiffConverter::StepProgress(int done, int every) const {
  // The bar moves only on multiples of every, but the check runs on every call, even when there is
  // no window.
  if (progress_ && done % every == 0) progress_->Tick();
  BreakIfTerminated();
}

}  // namespace report
