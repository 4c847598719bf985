/*
 * Answers the automation calls of a spreadsheet application in process and turns what they set
 * into a one-sheet BIFF workbook file. Every object it hands out is a Node, and the node's kind
 * decides which members it answers. All Nodes made from one application share a single Book, so
 * range, style and picture handles write straight into that book's content. Ranges carry their
 * list of areas, styles and their Font and Interior parts carry the style name, and pictures carry
 * a 1-based index. SaveAs runs TExcelStandInBook::Build into a TBiffWorkbook and writes the file
 * atomically, and can keep a copy for tests under a process-wide lock.
 */
#include "export/biff/biffExcelStandIn.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <tuple>

#include "export/biff/biffFile.h"
#include "export/biff/biffWorkbook.h"
#include "platform/rtl/files.h"
#include "report/res/vuzRes.h"

namespace report {

namespace {

// Sheet limits of the written format: rows 1..65,536 and columns 1..256 (A..IV); addresses, Rows,
// Columns and Cells beyond them are refused.
constexpr int kMaxRow = 65536, kMaxCol = 256;
// Sizes used where a row or column has none of its own: the height in points, the width in
// characters of the standard font.
constexpr double kStandardRowHeight = 12.75, kStandardColumnWidth = 8.43;
// PageBreak values: the manual one adds a break above a range's top row, the none one removes it;
// -4142 also means "none" to Border.LineStyle and Font.Underline below.
constexpr std::int32_t kPageBreakManual = -4135, kPageBreakNone = -4142;
// The only file formats SaveAs accepts; the classic one is also the default when no format is
// passed.
constexpr std::int32_t kClassicWorkbook = -4143, kExcel8 = 56;

// Guards the kept copy and the keep flag; SaveAs takes it only after the file is written, so the
// writing itself is not serialized. Function-local statics are built on first use.
std::mutex& LastSavedLock() {
  static std::mutex m;
  return m;
}
TExcelStandInBook& LastSaved() {
  static TExcelStandInBook book;
  return book;
}
// Whether SaveAs keeps a copy of the book for BiffExcelStandInLastSaved.
bool& KeepingLastSaved() {
  static bool keep = false;
  return keep;
}

// Case-insensitive ASCII comparison of member names: "workbooks", "WorkBooks" and "Workbooks" all
// match, but lengths must be equal.
bool Is(std::string_view member, std::string_view name) {
  if (member.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(member[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

// Never returns, so switch cases and member handlers can end with it instead of a return; the
// error carries DISP_E_UNKNOWNNAME with the object and member names.
[[noreturn]] void Unknown(std::string_view object, std::string_view member) {
  throw EOleError(vuzOwnText("zrOleUnknownName", {AnsiString(object), AnsiString(member)}), rtl::DISP_E_UNKNOWNNAME);
}

// Argument i of a call; an absent one, or one passed as an empty optional parameter, raises
// DISP_E_PARAMNOTOPTIONAL naming the member.
const rtl::Variant& Arg(std::span<rtl::Variant> args, std::size_t i, std::string_view member) {
  if (i >= args.size() || OleIsEmptyParam(args[i]))
    throw EOleError(vuzOwnText("zrOleArgumentMissing", {AnsiString(member)}), rtl::DISP_E_PARAMNOTOPTIONAL);
  return args[i];
}

// Column pixels of a width in characters of the standard font, and row
// pixels of a height in points.
double ColumnPixels(double chars) { return chars <= 0 ? 0 : std::floor(chars * 7 + 5); }

// One address: column letters, then the row number.
bool ParseCell(std::string_view s, int& col, int& row) {
  // An optional "$" may come before the letters and before the digits, so "B5", "$B5" and "$B$5"
  // all give column 2, row 5.
  std::size_t i = 0;
  col = 0;
  if (i < s.size() && s[i] == '$') ++i;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
    // Letters count in base 26 with A as 1: "AA" is 1*26+1 = 27 and "IV" is 9*26+22 = 256; "IW"
    // (257) fails as soon as it passes kMaxCol, which also stops long runs from overflowing.
    col = col * 26 + (std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 1);
    if (col > kMaxCol) return false;
    ++i;
  }
  // No letters, or nothing after them, is not an address.
  if (col == 0) return false;
  if (i < s.size() && s[i] == '$') ++i;
  if (i == s.size()) return false;
  row = 0;
  // Only digits may follow; "A007" gives row 7, while "A0" ends at row 0 and fails the final
  // check.
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    row = row * 10 + (s[i] - '0');
    if (row > kMaxRow) return false;
  }
  return row >= 1;
}

class Application;

// The one workbook of an application with its sheet; shared by every object
// the application hands out.
struct Book {
  // The whole workbook state: Workbooks.Add replaces it, and SaveAs builds the file from it.
  TExcelStandInBook content;
  // Set by Workbooks.Add and never cleared; until then the application refuses its workbook, sheet
  // and window members, and Workbooks.Count reports 0.
  bool exists = false;

  // Uses map operator[], so touching a cell creates its entry; plain empty entries are skipped
  // again when the file is built.
  TExcelStandInCell& Cell(int row, int col) { return content.Cells[{row, col}]; }
  template <class F>
  void ForCells(const std::vector<TExcelArea>& areas, F&& f) {
    // Visits every cell of every area and creates entries as it goes: styling a whole column
    // creates 65,536 cells, and a cell in two overlapping areas is visited twice.
    for (const TExcelArea& a : areas)
      for (int r = a.Top; r <= a.Bottom; ++r)
        for (int c = a.Left; c <= a.Right; ++c) f(Cell(r, c));
  }
};

// Every object of the stand-in is one of these, told apart by its kind.
class Node : public rtl::DispatchObject {
 public:
  // Decides which members a node answers; kStyle, kFont and kInterior all edit the same named
  // style.
  enum Kind {
    kApp,
    kWorkbooks,
    kWorkbook,
    kSheet,
    kPageSetup,
    kRange,
    kBorders,
    kBorder,
    kStyles,
    kStyle,
    kFont,
    kInterior,
    kWindow,
    kPicture
  };
  Node(Kind kind, std::shared_ptr<Book> book) : kind_(kind), book_(std::move(book)) {}

  // Nodes are made only here and handed out as dispatch variants; areas belong to ranges and
  // borders, the name to styles and their parts, and the index to a picture or a border item.
  static rtl::Variant Make(Kind kind, const std::shared_ptr<Book>& book, std::vector<TExcelArea> areas = {},
                           WideString name = {}, int index = 0) {
    auto* n = new Node(kind, book);
    n->areas_ = std::move(areas);
    n->name_ = std::move(name);
    n->index_ = index;
    return rtl::Variant::FromDispatch(n);
  }

  rtl::Variant Invoke(std::string_view member, rtl::DispatchKind kind, std::span<rtl::Variant> args) override;

 private:
  rtl::Variant App(std::string_view m, rtl::DispatchKind k, std::span<rtl::Variant> a);
  rtl::Variant Workbook(std::string_view m, std::span<rtl::Variant> a);
  rtl::Variant Sheet(std::string_view m, std::span<rtl::Variant> a);
  rtl::Variant Range(std::string_view m, rtl::DispatchKind k, std::span<rtl::Variant> a);
  rtl::Variant StyleMember(std::string_view m, std::span<rtl::Variant> a);
  rtl::Variant PictureMember(std::string_view m, rtl::DispatchKind k, std::span<rtl::Variant> a);
  void PutValues(const rtl::Variant& v);
  void SetBorder(int item);
  void Paste();
  // Looks the style up by name on every call, so a style handle made before Workbooks.Add cleared
  // the styles raises an error instead of reaching a stale entry.
  TExcelStandInStyle& StyleOf() {
    auto it = book_->content.Styles.find(name_);
    if (it == book_->content.Styles.end()) throw EOleError(vuzOwnText("zrOleStyleGone"));
    return it->second;
  }

  Kind kind_;
  std::shared_ptr<Book> book_;
  std::vector<TExcelArea> areas_;
  WideString name_;
  int index_ = 0;
};

// Every case returns or raises, because Unknown never returns.
rtl::Variant Node::Invoke(std::string_view m, rtl::DispatchKind k, std::span<rtl::Variant> a) {
  const bool put = k == rtl::DispatchKind::PropertyPut;
  switch (kind_) {
    case kApp: return App(m, k, a);
    case kWorkbooks:
      if (Is(m, "Add")) {
        // Add starts a fresh book inside the shared Book, so nodes made earlier see the new, empty
        // content too.
        book_->content = TExcelStandInBook();
        book_->exists = true;
        return Make(kWorkbook, book_);
      }
      if (Is(m, "Count")) return book_->exists ? 1 : 0;
      Unknown("Workbooks", m);
    case kWorkbook: return Workbook(m, a);
    case kSheet: return Sheet(m, a);
    case kPageSetup: {
      if (!put) Unknown("PageSetup", m);
      const rtl::Variant& v = Arg(a, 0, m);
      const char* margins[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
      for (int i = 0; i < 4; ++i)
        if (Is(m, margins[i])) {
          // The margin index follows the order of the names above, which matches Margins' left,
          // right, top, bottom; negative values become 0.
          book_->content.Margins[i] = std::max(0.0, v.AsDouble());
          return {};
        }
      if (Is(m, "Orientation")) {
        // Any value but 2 is taken as portrait.
        book_->content.Orientation = v.AsInteger() == 2 ? 2 : 1;
        return {};
      }
      Unknown("PageSetup", m);
    }
    case kRange: return Range(m, k, a);
    case kBorders:
      // The item number is kept as the node's index and checked only when LineStyle is set.
      if (Is(m, "Item")) return Make(kBorder, book_, areas_, {}, Arg(a, 0, m).AsInteger());
      Unknown("Borders", m);
    case kBorder:
      // Weight is accepted and ignored.
      if (put && (Is(m, "LineStyle") || Is(m, "Weight"))) {
        // Any line style but "none" (-4142) draws the edge.
        if (Is(m, "LineStyle") && Arg(a, 0, m).AsInteger() != -4142) SetBorder(index_);
        return {};
      }
      Unknown("Border", m);
    case kStyles:
      if (Is(m, "Add")) {
        const WideString name = Arg(a, 0, m).AsWideString();
        // Names must be new and non-empty, since the empty name stands for the normal style in
        // cells.
        if (name.empty() || book_->content.Styles.count(name)) throw EOleError(vuzOwnText("zrOleStyleAdd"));
        book_->content.Styles[name] = TExcelStandInStyle();
        return Make(kStyle, book_, {}, name);
      }
      if (Is(m, "Item")) {
        const WideString name = Arg(a, 0, m).AsWideString();
        if (!book_->content.Styles.count(name)) throw EOleError(vuzOwnText("zrOleNoStyle"));
        return Make(kStyle, book_, {}, name);
      }
      Unknown("Styles", m);
    case kStyle:
    case kFont:
    case kInterior: return StyleMember(m, a);
    case kWindow:
      if (put && Is(m, "DisplayGridlines")) {
        book_->content.GridLines = Arg(a, 0, m).AsBoolean();
        return {};
      }
      Unknown("Window", m);
    case kPicture: return PictureMember(m, k, a);
  }
  Unknown("object", m);
}

rtl::Variant Node::App(std::string_view m, rtl::DispatchKind k, std::span<rtl::Variant> a) {
  // Returns this same node, not a new one.
  if (Is(m, "Application")) return rtl::Variant::FromDispatch(this);
  // The value is converted so that a missing or unconvertible argument still fails, and is then
  // ignored.
  if (k == rtl::DispatchKind::PropertyPut && (Is(m, "ScreenUpdating") || Is(m, "DisplayAlerts") || Is(m, "Visible"))) {
    Arg(a, 0, m).AsBoolean();
    return {};
  }
  if (Is(m, "WorkBooks")) return Make(kWorkbooks, book_);
  if (Is(m, "Quit")) return {};
  // Everything below needs a workbook made by Workbooks.Add.
  if (!book_->exists) throw EOleError(vuzOwnText("zrOleNoWorkbook", {AnsiString(m)}));
  if (Is(m, "ActiveWorkbook")) return Make(kWorkbook, book_);
  if (Is(m, "ActiveSheet")) return Make(kSheet, book_);
  if (Is(m, "ActiveWindow")) return Make(kWindow, book_);
  Unknown("Application", m);
}

rtl::Variant Node::Workbook(std::string_view m, std::span<rtl::Variant> a) {
  if (Is(m, "WorkSheets")) {
    // Only sheet 1 exists.
    if (Arg(a, 0, m).AsInteger() != 1) throw EOleError(vuzOwnText("zrOleOneSheet"));
    return Make(kSheet, book_);
  }
  if (Is(m, "Styles")) return Make(kStyles, book_);
  if (Is(m, "Close")) return {};
  if (Is(m, "SaveAs")) {
    const AnsiString fileName = Arg(a, 0, m).AsString();
    // An absent or empty format argument means the classic workbook format.
    const std::int32_t format = a.size() > 1 && !OleIsEmptyParam(a[1]) ? a[1].AsInteger() : kClassicWorkbook;
    if (format != kClassicWorkbook && format != kExcel8) throw EOleError(vuzOwnText("zrOleFileFormat", {format}));
    {
      // The writer workbook lives only inside this block, so its memory is released before the
      // copy for tests is made.
      TBiffWorkbook workbook;
      book_->content.Build(workbook);
      // SaveFileAtomically receives the writer as a callback; the last argument of
      // BiffWriteWorkbookFile turns on the file cache for the record stream.
      rtl::SaveFileAtomically(fileName, [&](rtl::TStream& out) { BiffWriteWorkbookFile(workbook, out, {}, true); });
    }
    // A copy of a whole sheet is kept only when a test asked for it: the
    // program would hold the last workbook as long as it runs.
    std::lock_guard<std::mutex> hold(LastSavedLock());
    if (KeepingLastSaved()) LastSaved() = book_->content;
    return {};
  }
  Unknown("Workbook", m);
}

rtl::Variant Node::Sheet(std::string_view m, std::span<rtl::Variant> a) {
  if (Is(m, "Range")) {
    // Every area of the first argument is kept unless a second argument is given.
    std::vector<TExcelArea> areas = BiffParseRangeText(Arg(a, 0, m).AsString());
    if (a.size() > 1 && !OleIsEmptyParam(a[1])) {
      // Two corners: the rectangle spanning both.
      for (const TExcelArea& b : BiffParseRangeText(a[1].AsString())) {
        // Range("B5", "D6:A1"): "D6:A1" is normalized to A1:D6, and its union with B5 is A1:D6;
        // any further areas of the first argument are then dropped.
        TExcelArea& r = areas.front();
        r = {std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right),
             std::max(r.Bottom, b.Bottom)};
      }
      areas.resize(1);
    }
    return Make(kRange, book_, std::move(areas));
  }
  if (Is(m, "Columns")) {
    const int c = Arg(a, 0, m).AsInteger();
    if (c < 1 || c > kMaxCol) throw EOleError(vuzOwnText("zrOleColumn", {c}));
    // A whole column: rows 1 through kMaxRow.
    return Make(kRange, book_, {TExcelArea{c, 1, c, kMaxRow}});
  }
  if (Is(m, "Rows")) {
    const int r = Arg(a, 0, m).AsInteger();
    if (r < 1 || r > kMaxRow) throw EOleError(vuzOwnText("zrOleRow", {r}));
    return Make(kRange, book_, {TExcelArea{1, r, kMaxCol, r}});
  }
  if (Is(m, "Cells")) {
    // With fewer than two arguments, or an empty first one, the result is the whole sheet.
    if (a.size() < 2 || OleIsEmptyParam(a[0])) return Make(kRange, book_, {TExcelArea{1, 1, kMaxCol, kMaxRow}});
    // Cells(row, column): the one cell.
    const int r = a[0].AsInteger(), c = Arg(a, 1, m).AsInteger();
    if (r < 1 || r > kMaxRow || c < 1 || c > kMaxCol) throw EOleError(vuzOwnText("zrOleCell", {r, c}));
    return Make(kRange, book_, {TExcelArea{c, r, c, r}});
  }
  if (Is(m, "PageSetup")) return Make(kPageSetup, book_);
  if (Is(m, "PasteSpecial") || Is(m, "Paste")) {
    // PasteSpecial ignores its arguments.
    Paste();
    return {};
  }
  if (Is(m, "Pictures")) {
    const int i = Arg(a, 0, m).AsInteger();
    // The index is 1-based over the pictures pasted so far.
    if (i < 1 || i > static_cast<int>(book_->content.Pictures.size())) throw EOleError(vuzOwnText("zrOlePicture"));
    return Make(kPicture, book_, {}, {}, i);
  }
  if (Is(m, "Select") || Is(m, "Activate")) return {};
  Unknown("Worksheet", m);
}

rtl::Variant Node::Range(std::string_view m, rtl::DispatchKind k, std::span<rtl::Variant> a) {
  const bool put = k == rtl::DispatchKind::PropertyPut;
  Book& b = *book_;
  // Rows and Cells of a range return a range over the same areas, so later calls act on all of it.
  if (Is(m, "Rows") && a.empty()) return Make(kRange, book_, areas_);
  if (Is(m, "Cells") && a.empty()) return Make(kRange, book_, areas_);
  if (Is(m, "Borders")) return Make(kBorders, book_, areas_);
  if (Is(m, "Select")) {
    // Only the first area becomes the selection; Paste places pictures at its top-left cell.
    b.content.Selection = areas_.front();
    return {};
  }
  // Apart from the members above, a range only takes property puts.
  if (!put) Unknown("Range", m);
  const rtl::Variant& v = Arg(a, 0, m);
  if (Is(m, "RowHeight")) {
    // Heights are in points, clamped to 0..409, and every row of every area gets the same height.
    const double h = std::clamp(v.AsDouble(), 0.0, 409.0);
    for (const TExcelArea& area : areas_)
      for (int r = area.Top; r <= area.Bottom; ++r) b.content.RowHeights[r] = h;
  } else if (Is(m, "ColumnWidth")) {
    // Widths are in characters, clamped to 0..255, and are set for each column of each area.
    const double w = std::clamp(v.AsDouble(), 0.0, 255.0);
    for (const TExcelArea& area : areas_)
      for (int c = area.Left; c <= area.Right; ++c) b.content.ColumnWidths[c] = w;
  } else if (Is(m, "MergeCells")) {
    // Only areas of more than one cell are merged; false removes nothing, and an area set twice is
    // listed twice.
    if (v.AsBoolean())
      for (const TExcelArea& area : areas_)
        if (area.Right > area.Left || area.Bottom > area.Top) b.content.Merges.push_back(area);
  } else if (Is(m, "Style")) {
    const WideString name = v.AsWideString();
    // An empty name resets cells to the normal style; any other name must already have been added.
    if (!name.empty() && !b.content.Styles.count(name)) throw EOleError(vuzOwnText("zrOleStyleSet"));
    b.ForCells(areas_, [&](TExcelStandInCell& c) { c.Style = name; });
  } else if (Is(m, "NumberFormat")) {
    const WideString format = v.AsWideString();
    b.ForCells(areas_, [&](TExcelStandInCell& c) { c.NumberFormat = format; });
  } else if (Is(m, "Value")) {
    PutValues(v);
  } else if (Is(m, "PageBreak")) {
    const std::int32_t kindOfBreak = v.AsInteger();
    for (const TExcelArea& area : areas_) {
      // Each area's top row gets a break above it, but row 1 never does; any other value leaves
      // breaks as they are.
      if (kindOfBreak == kPageBreakManual && area.Top > 1) b.content.PageBreaks.insert(area.Top);
      if (kindOfBreak == kPageBreakNone) b.content.PageBreaks.erase(area.Top);
    }
  } else if (!Is(m, "WrapText")) {  // cells always wrap in this stand-in
    Unknown("Range", m);
  }
  return {};
}

void Node::PutValues(const rtl::Variant& v) {
  // Only the first area takes values, and a single value fills every cell of it.
  const TExcelArea& area = areas_.front();
  if (!v.IsArray()) {
    book_->ForCells({area}, [&](TExcelStandInCell& c) { c.Value = v; });
    return;
  }
  // An array must be two-dimensional: the first dimension runs down the rows, the second across
  // the columns.
  if (rtl::VarArrayDimCount(v) != 2) throw EOleError(vuzOwnText("zrOleValueArray"));
  const int lo1 = rtl::VarArrayLowBound(v, 1), hi1 = rtl::VarArrayHighBound(v, 1);
  const int lo2 = rtl::VarArrayLowBound(v, 2), hi2 = rtl::VarArrayHighBound(v, 2);
  // Stops at whichever ends first, the area or the array: area A1:C2 with an array bounded 1..2 by
  // 1..5 writes 2 rows of 3 values, elements (1,1) to (2,3).
  for (int r = area.Top; r <= area.Bottom && r - area.Top + lo1 <= hi1; ++r)
    for (int c = area.Left; c <= area.Right && c - area.Left + lo2 <= hi2; ++c) {
      const std::int32_t at[2] = {r - area.Top + lo1, c - area.Left + lo2};
      rtl::Variant value = v.GetElement(at);
      // Empty elements and empty strings clear a value already stored without creating a cell; the
      // cell's style and borders stay.
      if (value.IsEmpty() || (value.IsString() && value.AsWideString().empty())) {
        auto it = book_->content.Cells.find({r, c});
        if (it != book_->content.Cells.end()) it->second.Value = rtl::Variant();
        continue;
      }
      book_->Cell(r, c).Value = std::move(value);
    }
}

// Marks only outer edges: item 7 sets bit 1 on the left column's cells, 10 sets bit 2 on the right
// column, 8 sets bit 4 on the top row and 9 sets bit 8 on the bottom row.
void Node::SetBorder(int item) {
  Book& b = *book_;
  for (const TExcelArea& a : areas_) {
    switch (item) {
      case 7:
        for (int r = a.Top; r <= a.Bottom; ++r) b.Cell(r, a.Left).Borders |= 1;
        break;
      case 10:
        for (int r = a.Top; r <= a.Bottom; ++r) b.Cell(r, a.Right).Borders |= 2;
        break;
      case 8:
        for (int c = a.Left; c <= a.Right; ++c) b.Cell(a.Top, c).Borders |= 4;
        break;
      case 9:
        for (int c = a.Left; c <= a.Right; ++c) b.Cell(a.Bottom, c).Borders |= 8;
        break;
      // Any other item number raises on the first area, before any cell is marked.
      default: throw EOleError(vuzOwnText("zrOleBorder"));
    }
  }
}

// Places the picture on the clipboard at the selected cell, at its own size.
void Node::Paste() {
  // Needs a picture with bytes on the automation clipboard.
  const TAutomationPicture& clip = vuzAutomationClipboard();
  if (clip.Kind == TAutomationPicture::pkNone || clip.Bytes.empty())
    throw EOleError(vuzOwnText("zrOleNoClipboardPicture"));
  TExcelStandInBook& c = book_->content;
  TExcelStandInPicture p;
  p.Column = c.Selection.Left;
  p.Row = c.Selection.Top;
  // Offsets are in points from the sheet's top-left, and column widths pass through whole pixels
  // at 0.75 points each: with standard sizes, 8.43 characters give floor(64.01) = 64 pixels = 48
  // points, so selection C3 is 96 points across and 2 * 12.75 = 25.5 down.
  for (int col = 1; col < p.Column; ++col) p.Left += ColumnPixels(c.ColumnWidth(col)) * 0.75;
  for (int row = 1; row < p.Row; ++row) p.Top += c.RowHeight(row);
  // Pixels become points at 0.75, so a 200 by 100 pixel picture is 150 by 75 points.
  p.Width = clip.WidthPx * 0.75;
  p.Height = clip.HeightPx * 0.75;
  p.Data = clip;
  c.Pictures.push_back(std::move(p));
}

rtl::Variant Node::StyleMember(std::string_view m, std::span<rtl::Variant> a) {
  // Raises first, for every member, when the style is gone.
  TExcelStandInStyle& s = StyleOf();
  // Font and Interior hand out nodes that edit this same style.
  if (kind_ == kStyle && Is(m, "Font")) return Make(kFont, book_, {}, name_);
  if (kind_ == kStyle && Is(m, "Interior")) return Make(kInterior, book_, {}, name_);
  // All other members need a value.
  const rtl::Variant& v = Arg(a, 0, m);
  if (kind_ == kStyle) {
    // Alignments are stored as passed and mapped only when the file is built.
    if (Is(m, "VerticalAlignment"))
      s.VAlign = v.AsInteger();
    else if (Is(m, "HorizontalAlignment"))
      s.HAlign = v.AsInteger();
    else if (Is(m, "Orientation"))
      s.Orientation = std::clamp(v.AsInteger(), -90, 90);
    else if (!Is(m, "WrapText"))
      Unknown("Style", m);
  } else if (kind_ == kFont) {
    // Underline takes a boolean, or a number where anything but -4142 turns it on; Size is rounded
    // and clamped to 1..409 points; Color keeps its low 24 bits.
    if (Is(m, "Bold"))
      s.Bold = v.AsBoolean();
    else if (Is(m, "Italic"))
      s.Italic = v.AsBoolean();
    else if (Is(m, "Underline"))
      s.Underline = v.IsBoolean() ? v.AsBoolean() : v.AsInteger() != -4142;
    else if (Is(m, "Name"))
      s.FontName = v.AsWideString();
    else if (Is(m, "Size"))
      s.FontSize = std::clamp(static_cast<int>(std::lround(v.AsDouble())), 1, 409);
    else if (Is(m, "Color"))
      s.FontColor = static_cast<std::uint32_t>(v.AsInt64()) & 0xFFFFFF;
    else
      Unknown("Font", m);
  } else {
    // A masked colour is never negative, so setting any colour turns the fill on; only the default
    // -1 means no fill.
    if (Is(m, "Color"))
      s.InteriorColor = v.AsInt64() & 0xFFFFFF;
    else
      Unknown("Interior", m);
  }
  return {};
}

rtl::Variant Node::PictureMember(std::string_view m, rtl::DispatchKind k, std::span<rtl::Variant> a) {
  // index_ was checked against the picture count when the node was made.
  TExcelStandInPicture& p = book_->content.Pictures[static_cast<std::size_t>(index_ - 1)];
  double* field = Is(m, "Left")     ? &p.Left
                  : Is(m, "Top")    ? &p.Top
                  : Is(m, "Width")  ? &p.Width
                  : Is(m, "Height") ? &p.Height
                                    : nullptr;
  if (!field) Unknown("Picture", m);
  // A get returns the current value in points; a put clamps the new value at 0.
  if (k != rtl::DispatchKind::PropertyPut) return *field;
  *field = std::max(0.0, Arg(a, 0, m).AsDouble());
  return {};
}

// ---------------------------------------------------------------- the file

std::uint16_t HAlignOf(std::int32_t v) {
  // Maps the alignment constants to XF alignments; any other value, including the default 1, gives
  // general.
  switch (v) {
    case -4131: return xfhaLeft;
    case -4152: return xfhaRight;
    case -4108: return xfhaCentered;
    case -4130: return xfhaJustified;
    default: return xfhaGeneral;
  }
}

TBiffXFVAlign VAlignOf(std::int32_t v) {
  // Any unmatched value, including the default -4107, gives bottom.
  switch (v) {
    case -4160: return xfvaTop;
    case -4108: return xfvaCentered;
    case -4130: return xfvaJustified;
    default: return xfvaBottom;
  }
}

// Text rotation of an XF: 1..90 counter-clockwise, 91..180 clockwise.
std::uint8_t RotationOf(int degrees) {
  // Non-negative angles are kept up to 90, and a negative angle is stored as 90 plus its size: -30
  // gives 120, -90 gives 180.
  if (degrees >= 0) return static_cast<std::uint8_t>(std::min(degrees, 90));
  return static_cast<std::uint8_t>(90 + std::min(-degrees, 90));
}

}  // namespace

// Map lookups never insert, so reading sizes leaves the book unchanged.
double TExcelStandInBook::RowHeight(int row) const {
  auto it = RowHeights.find(row);
  return it == RowHeights.end() ? kStandardRowHeight : it->second;
}

double TExcelStandInBook::ColumnWidth(int column) const {
  auto it = ColumnWidths.find(column);
  return it == ColumnWidths.end() ? kStandardColumnWidth : it->second;
}

// Build is const and can run any number of times; everything it makes goes into the given
// workbook.
void TExcelStandInBook::Build(TBiffWorkbook& workbook) const {
  auto sheet = std::make_unique<TBiffSheet>(&workbook);
  sheet->Name = u"Лист1";
  // One palette entry for black, used by every cell border.
  const std::uint16_t black = static_cast<std::uint16_t>(workbook.AddColor(0));

  // Each named style: a font and a style XF, then the cell XF of each
  // (style, borders, number format) in use.
  struct Made {
    int font = 0, styleXf = 0;
  };
  std::map<WideString, Made> made;
  // Shared look of a style XF and of the cells using that style: wrapping is always on, and a fill
  // sets the pattern with the style's colour as pattern colour.
  auto xfLook = [&](const TExcelStandInStyle& s, TBiffXF& xf, int font) {
    xf.Font = font;
    xf.HAlign = static_cast<TBiffXFHAlign>(HAlignOf(s.HAlign));
    xf.VAlign = VAlignOf(s.VAlign);
    xf.Rotation = RotationOf(s.Orientation);
    xf.Wrap = true;
    if (s.InteriorColor >= 0) {
      xf.Pattern = 1;
      xf.PatternColor = static_cast<std::uint16_t>(workbook.AddColor(static_cast<std::uint32_t>(s.InteriorColor)));
      xf.BackColor = 65;
    }
  };
  for (const auto& [name, s] : Styles) {
    auto font = std::make_unique<TBiffFont>();
    font->Name = s.FontName.empty() ? WideString(u"Arial") : s.FontName;
    // Heights are in twentieths of a point, so size 10 gives 200.
    font->Height = s.FontSize * 20;
    font->Weight = s.Bold ? 700 : 400;
    // Bit 0 marks bold for readers that look at the flags, as weight 700 does.
    font->Options = static_cast<std::uint16_t>((s.Italic ? 0x0002 : 0) | (s.Bold ? 0x0001 : 0));
    font->Underline = s.Underline ? 1 : 0;
    font->Color = static_cast<std::uint16_t>(workbook.AddColor(s.FontColor));
    Made m;
    m.font = workbook.AddFont(std::move(font));
    auto xf = std::make_unique<TBiffXF>();
    xfLook(s, *xf, m.font);
    xf->Protection = 1 | 4;  // a style XF
    xf->Parent = 0xFFF;
    m.styleXf = workbook.AddXF(std::move(xf));
    auto style = std::make_unique<TBiffStyle>();
    style->XF = m.styleXf;
    style->Name = name;
    workbook.AddStyle(std::move(style));
    // Kept so that cell XFs can point at the style's font and style XF.
    made[name] = m;
  }
  // Cells alike in style, borders and number format share one XF, which is made on first use.
  std::map<std::tuple<WideString, unsigned, WideString>, int> cellXfs;
  auto cellXf = [&](const TExcelStandInCell& cell) {
    const auto key = std::make_tuple(cell.Style, cell.Borders, cell.NumberFormat);
    if (auto it = cellXfs.find(key); it != cellXfs.end()) return it->second;
    auto xf = std::make_unique<TBiffXF>();
    xf->Parent = 0;
    xf->HAlign = xfhaGeneral;
    xf->VAlign = xfvaBottom;
    // A style name missing from Styles leaves a general, bottom-aligned XF with parent 0.
    if (auto s = Styles.find(cell.Style); s != Styles.end()) {
      xfLook(s->second, *xf, made[cell.Style].font);
      xf->Parent = made[cell.Style].styleXf;
    }
    if (!cell.NumberFormat.empty()) xf->Format = workbook.AddFormat(cell.NumberFormat);
    // The side order matches the Borders bits (bit 0 left, 1 right, 2 top, 3 bottom), and each
    // marked side becomes a thin black line.
    TBiffXF::Border* sides[] = {&xf->Left, &xf->Right, &xf->Top, &xf->Bottom};
    for (int i = 0; i < 4; ++i)
      if (cell.Borders & (1u << i)) *sides[i] = {lsThin, static_cast<std::uint8_t>(black)};
    const int index = workbook.AddXF(std::move(xf));
    cellXfs[key] = index;
    return index;
  };

  for (const auto& [pos, cell] : Cells) {
    const auto [row, col] = pos;
    if (row > kMaxRow || col > kMaxCol) continue;
    // Cells with no style, borders or format use the fixed XF 15, and without a value they are not
    // written at all.
    const bool plain = cell.Style.empty() && cell.Borders == 0 && cell.NumberFormat.empty();
    std::unique_ptr<TBiffCell> out;
    const rtl::Variant& v = cell.Value;
    // Booleans are kept apart from numbers and written as 1 or 0.
    if (v.IsNumeric() && !v.IsBoolean()) {
      out = std::make_unique<TBiffNumberCell>(v.AsDouble());
    } else if (v.IsBoolean()) {
      out = std::make_unique<TBiffNumberCell>(v.AsBoolean() ? 1.0 : 0.0);
    } else if (!v.IsEmpty() && !v.IsNull()) {
      WideString text = v.AsWideString();
      // A leading apostrophe keeps a value as text and is not shown.
      if (!text.empty() && text.front() == u'\'') text.erase(0, 1);
      // Text that is only an apostrophe ends up empty and writes no text cell.
      if (!text.empty()) out = std::make_unique<TBiffTextCell>(workbook.AddString(text));
    }
    if (!out) {
      if (plain) continue;
      // A formatted cell without a value is still written, so its style and borders show.
      out = std::make_unique<TBiffCell>();
    }
    // The file counts rows and columns from 0.
    out->Row = row - 1;
    out->Col = col - 1;
    out->XF = plain ? 15 : cellXf(cell);
    sheet->AddCell(std::move(out));
  }
  for (const auto& [col, width] : ColumnWidths)
    if (col <= 255) sheet->SetColWidth(col - 1, static_cast<int>(std::lround(width * 256)));
  for (const auto& [row, height] : RowHeights)
    if (row <= kMaxRow - 1) sheet->SetRowHeight(row - 1, static_cast<int>(std::lround(height * 20)));
  for (const TExcelArea& a : Merges) sheet->MergeCells({a.Left - 1, a.Top - 1, a.Right - 1, a.Bottom - 1});
  for (int row : PageBreaks) sheet->AddPageBreak(row - 1);
  // Points become inches: the defaults 54 and 72 give 0.75 and 1.
  sheet->LeftMargin = Margins[0] / 72;
  sheet->RightMargin = Margins[1] / 72;
  sheet->TopMargin = Margins[2] / 72;
  sheet->BottomMargin = Margins[3] / 72;
  sheet->PageSetup.Orientation = Orientation == 2 ? bpoLandscape : bpoPortrait;
  // Clearing bit 0x0002 of the window options hides the grid lines.
  if (!GridLines) sheet->Window.Options &= static_cast<std::uint16_t>(~0x0002u);

  for (const TExcelStandInPicture& p : Pictures) {
    int index = 0;
    // EMF pictures go in as metafiles with their pixel size, and every other kind is added as a
    // PNG bitmap.
    if (p.Data.Kind == TAutomationPicture::pkEMF) {
      index = workbook.AddMetafile(p.Data.Bytes, p.Data.WidthPx, p.Data.HeightPx);
    } else {
      rtl::TMemoryStream bytes(p.Data.Bytes);
      index = workbook.AddBitmap(6, bytes);  // PNG
    }
    TEscherShape* shape = sheet->AddDrawing();
    shape->PictureIndex = index;
    // The anchor: the cells under the picture's corners, with offsets in
    // 1/1024 of a column and 1/256 of a row.
    auto locate = [&](double points, bool across, int& cell, int& offset) {
      // Adds up row or column sizes in points from 1 until the position falls inside one, then
      // makes the cell 0-based: Left 100 with 48-point columns passes 0..48 and 48..96, stops in
      // column 3 with offset 4/48 * 1024 = 85, and stores column 2.
      double start = 0;
      for (cell = 1; cell < (across ? kMaxCol : kMaxRow); ++cell) {
        const double size = across ? ColumnPixels(ColumnWidth(cell)) * 0.75 : RowHeight(cell);
        // A zero-size row or column ends the walk there with offset 0.
        if (points < start + size || size <= 0) {
          offset = size > 0 ? static_cast<int>((points - start) / size * (across ? 1024 : 256)) : 0;
          break;
        }
        start += size;
      }
      --cell;
    };
    TEscherShapePos& anchor = shape->Anchor;
    // The start corner comes from Left and Top, the end corner from Left + Width and Top + Height.
    locate(p.Left, true, anchor.StartCol, anchor.StartColOffset);
    locate(p.Top, false, anchor.StartRow, anchor.StartRowOffset);
    locate(p.Left + p.Width, true, anchor.EndCol, anchor.EndColOffset);
    locate(p.Top + p.Height, false, anchor.EndRow, anchor.EndRowOffset);
  }
  // The sheet passes to the workbook last, after its cells, sizes and drawings are all set.
  workbook.AddSheet(std::move(sheet));
}

std::vector<TExcelArea> BiffParseRangeText(const AnsiString& text) {
  std::vector<TExcelArea> areas;
  std::size_t start = 0;
  // Splits the text at each "," or ";" and trims spaces; an empty part, as in "" or "A1,", is not
  // an address and raises.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",;", start);
    if (end == AnsiString::npos) end = text.size();
    std::string_view part(text.data() + start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    TExcelArea a;
    const std::size_t colon = part.find(':');
    // Without a colon, substr takes the whole part and the range is a single cell.
    bool ok = ParseCell(part.substr(0, colon), a.Left, a.Top);
    a.Right = a.Left;
    a.Bottom = a.Top;
    if (ok && colon != std::string_view::npos) ok = ParseCell(part.substr(colon + 1), a.Right, a.Bottom);
    if (!ok) throw EOleError(vuzOwnText("zrOleRange", {text}));
    // Corners may come in any order: "D6:B5" becomes B5:D6.
    if (a.Right < a.Left) std::swap(a.Left, a.Right);
    if (a.Bottom < a.Top) std::swap(a.Top, a.Bottom);
    areas.push_back(a);
    // After the last part, start passes the text's size and the loop ends.
    start = end + 1;
  }
  return areas;
}

// Each application object gets a Book of its own, so the workbooks of two applications never mix.
rtl::Variant BiffCreateExcelStandIn() { return Node::Make(Node::kApp, std::make_shared<Book>()); }

void BiffExcelStandInStartup() { vuzRegisterAutomationServer("Excel.Application", BiffCreateExcelStandIn); }

// Registering an empty factory removes the server.
void BiffExcelStandInShutdown() { vuzRegisterAutomationServer("Excel.Application", {}); }

// Returns a reference to the kept copy; the lock covers only the lookup, not later reads.
const TExcelStandInBook& BiffExcelStandInLastSaved() {
  std::lock_guard<std::mutex> hold(LastSavedLock());
  return LastSaved();
}

void BiffExcelStandInKeepLastSaved(bool keep) {
  std::lock_guard<std::mutex> hold(LastSavedLock());
  KeepingLastSaved() = keep;
  // Turning keeping off also drops the copy held so far.
  if (!keep) LastSaved() = TExcelStandInBook();
}

}  // namespace report
