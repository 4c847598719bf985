// The layout matrix: the grid every table-shaped export (RTF, HTML,
// OpenDocument, the workbook) writes from. A filter makes one matrix per
// export, sets its options, hands it every object of every page (AddObject)
// and closes each page (AddPage), calls Prepare once and then walks the grid:
// every distinct left/right edge is a column boundary, every top/bottom edge a
// row boundary, and each settled object covers one rectangle of cells.
//
// Coordinates are report pixels (96 per inch); each page's objects are moved
// down by the height of everything added before, so all pages lie in one
// tall coordinate space. Equal cell looks share one TfrxIEMStyle; a style's
// index in the list is its identity.
//
// Every count the matrix allocates is bounded (objects, coordinates, cells,
// painting work, picture pixels): past a limit it raises EMatrixLimit with a
// clear message instead of allocating without end. See export/core/README.md.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/metafile.h"
#include "platform/gfx/pen_brush_font.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "report/text/vuzDrawText.h"
#include "report/text/vuzUnicodeUtils.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassView.h"
#include "report/vuzUtils.h"

namespace report {

class TfrxComponent;

// ---------------------------------------------------------------- limits

// Past any of these the matrix raises EMatrixLimit (nothing is allocated
// for the refused part).
inline constexpr int kMaxMatrixObjects = 2'000'000;           // placement records, fragments included
inline constexpr int kMaxMatrixCoordinates = 4'000'000;       // per axis, splits included
inline constexpr std::int64_t kMaxMatrixCells = 32'000'000;   // columns x rows of the grid
inline constexpr std::int64_t kMaxMatrixPaint = 256'000'000;  // cell writes of Render
inline constexpr int kMaxMatrixPictureSide = 16'384;          // pixels of a picture side
inline constexpr std::int64_t kMaxMatrixPicturePixels = 16'000'000;
// Positions and sizes are clamped to +-this many pixels (NaN counts as 0).
inline constexpr long double kMatrixCoordinateLimit = 1e9L;

class EMatrixLimit : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// ---------------------------------------------------------------- style

// The look of a cell. Two styles are equal (SameAs) when font size, alignment,
// font colour, name (case-sensitive) and style set, frame sides, width,
// colour and style, fill, display format (kind, decimal separator, format
// text; not the thousand separator), spacings, gaps, charset, word break,
// rotation, word wrap and brush style are equal; floats compare exactly.
class TfrxIEMStyle {
 public:
  TfrxIEMStyle();
  ~TfrxIEMStyle();
  TfrxIEMStyle(const TfrxIEMStyle&) = delete;
  TfrxIEMStyle& operator=(const TfrxIEMStyle&) = delete;

  std::unique_ptr<gfx::TFont> Font;
  long double LineSpacing = 0;
  TfrxVAlign VAlign = vaTop;
  TfrxHAlign HAlign = haLeft;
  TfrxFrameTypes FrameSides = 0;  // FrameBit(ftLeft) | ...
  float FrameLineWidth = 0;
  gfx::TColor FrameLineColor = 0;
  TfrxFrameStyle FrameLineStyle = fsSolid;
  gfx::TColor Color = 0;  // the fill; clTransparent for none
  int Rotation = 0;
  gfx::TBrushStyle BrushStyle = gfx::bsSolid;
  long double ParagraphGap = 0, GapX = 0, GapY = 0, CharSpacing = 0;
  bool WordBreak = false;
  int Charset = 0;
  std::unique_ptr<TfrxFormat> DisplayFormat;
  bool WordWrap = false;

  // Copies every field (font and display format by value).
  void Assign(const TfrxIEMStyle& source);
  // Back to the values of a new style.
  void Reset();
  void SetDisplayFormat(const TfrxFormat& format) { DisplayFormat->Assign(&format); }
  bool SameAs(const TfrxIEMStyle& other) const;
  std::size_t Hash() const;
};

// The size in whole points a writer gives a font: the size the preview draws
// it at. One given by its size is that size; one given by its cell height
// (Height above 0) or by Height 0 takes the em the font engine makes of its
// height (gfx::PointSizeOf). Held within 1..kMaxFontPoints, so that a height
// no page holds (a template's or a script's) neither wraps a writer's
// arithmetic round nor writes a size of 0.
inline constexpr int kMaxFontPoints = 1638;
int vuzFontPoints(const gfx::TFont& font);
// The same size in twentieths of a point, for the writers that keep a font
// given by its size to the twentieth (the workbook): the exact size of a
// negative Height, 20 x vuzFontPoints otherwise. Two styles share a font
// size only when this is equal, so no writer gives one font the size of
// another that merely rounds to the same whole points.
int vuzFontTwips(const gfx::TFont& font);

// ---------------------------------------------------------------- object

// A long double held in its significant bytes alone. The matrix keeps four
// per object for hundreds of thousands of objects, and the padding an x87
// value carries to its 16-byte alignment was a fifth of their memory. The
// value reads back exactly as it was stored.
class TfrxIEMCoord {
 public:
  TfrxIEMCoord() = default;
  TfrxIEMCoord(long double value) { Set(value); }  // NOLINT: stands for a long double
  TfrxIEMCoord& operator=(long double value) {
    Set(value);
    return *this;
  }
  operator long double() const {  // NOLINT: reads as a long double
    long double value = 0;
    std::memcpy(&value, bytes_, kBytes);
    return value;
  }
  TfrxIEMCoord& operator+=(long double d) { return *this = *this + d; }
  TfrxIEMCoord& operator-=(long double d) { return *this = *this - d; }

 private:
  static constexpr std::size_t kBytes = std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double);
  void Set(long double value) { std::memcpy(bytes_, &value, kBytes); }
  unsigned char bytes_[kBytes] = {};
};

// The text lines of a matrix object. The characters and the line table live
// in the matrix's text store (one growing arena, freed with the matrix), so a
// memo costs no allocation of its own, and copying a TfrxIEMLines shares the
// lines (a fragment takes its cut object's text this way).
class TfrxIEMLines {
 public:
  int Count() const { return count_; }
  // The line; empty outside the lines.
  WideString operator[](int index) const { return WideString(Line(index)); }
  std::u16string_view Line(int index) const {
    return index >= 0 && index < count_ ? lines_[index] : std::u16string_view();
  }
  // Every line followed by CR LF, as TWideStrings::Text.
  WideString Text() const;
  // The same into out (its buffer reused).
  void GetText(WideString& out) const;
  void Clear() {
    lines_ = nullptr;
    count_ = 0;
  }

 private:
  friend class TfrxIEMatrix;
  const std::u16string_view* lines_ = nullptr;
  int count_ = 0;
};

// One object placed in the matrix: text lines, or a picture, with its style.
class TfrxIEMObject {
 public:
  TfrxIEMObject();
  ~TfrxIEMObject();
  TfrxIEMObject(const TfrxIEMObject&) = delete;
  TfrxIEMObject& operator=(const TfrxIEMObject&) = delete;

  // The fields are ordered to leave no padding: a large report holds
  // hundreds of thousands of objects, and their memory is most of an export's.
  TfrxIEMCoord Left, Top, Width, Height;
  TfrxIEMLines Memo;  // empty for pictures
  // "#anchor" becomes "@page" when the matrix has a SourceReport. URL and
  // Name are held in the matrix's text store.
  std::string_view URL;
  std::string_view Name;
  TfrxIEMStyle* CellStyle = nullptr;  // the style at StyleId (not owned); nil for none
  // The object this one is a fragment of (not owned), else nil.
  TfrxIEMObject* CutFrom = nullptr;
  TfrxComponent* LinkedObject = nullptr;
  int StyleId = -1;
  int ExportMark = 0;  // the matrix never reads it; filters mark written objects
  bool IsTextObject = true;
  bool IsRichTextObject = false;
  bool IsDialogControl = false;
  bool RTLReading = false;
  bool InPageFooter = false, InPageHeader = false;
  bool AllowHTMLTags = false;

  // The bitmap of a picture object (owned), nil otherwise. SetImage takes
  // the pointer over and frees nothing.
  gfx::TBitmap* GetImage() const { return image_; }
  void SetImage(gfx::TBitmap* image) { image_ = image; }
  // Empty unless MetafilePictures drew into it; made on first use.
  gfx::TMetafile& MetafilePicture();
  bool HasMetafilePicture() const { return metafile_ != nullptr; }

 private:
  gfx::TBitmap* image_ = nullptr;
  std::unique_ptr<gfx::TMetafile> metafile_;
};

// Where an object lies in the grid: its first column and row and how many
// it covers. Settled once Prepare has confirmed that block as its cells.
// The object itself is held by the matrix's object store.
struct TfrxIEMObjectList {
  TfrxIEMObject* Target = nullptr;
  int CellX = 0, CellY = 0, SpanX = 1, SpanY = 1;
  bool Settled = false;
};

struct TfrxIEMPos {
  long double Coordinate = 0;
};

// One exported page: PageEndY is the bottom of everything up to and
// including that page; sizes and margins in millimetres as the filter gave them.
struct TfrxIEMPage {
  long double PageEndY = 0;
  TPrinterOrientation Orientation = poPortrait;
  long double Width = 0, Height = 0, LeftMargin = 0, TopMargin = 0, BottomMargin = 0, RightMargin = 0;
  bool MirrorMargins = false;  // left and right were swapped for this page
};

// What Prepare shows while it works; the GUI companion installs a progress
// window, without one nothing is shown. Terminated answers whether the user
// stopped the work in that window (also as it went, after Stop): Prepare
// then ends at its next step, or after Stop, with EExportTerminated, as the
// export driver does after an object.
struct TfrxIEMProgressHooks {
  std::function<void(int maximum, const AnsiString& message)> Start;
  std::function<void()> Tick;
  std::function<void()> Stop;
  std::function<bool()> Terminated;
};
TfrxIEMProgressHooks& vuzMatrixProgressHooks();

// ---------------------------------------------------------------- matrix

class TfrxIEMatrix {
 public:
  // Both arguments are kept for the filters' calls and ignored.
  explicit TfrxIEMatrix(bool useFileCache = false, const AnsiString& tempDir = AnsiString());
  ~TfrxIEMatrix();
  TfrxIEMatrix(const TfrxIEMatrix&) = delete;
  TfrxIEMatrix& operator=(const TfrxIEMatrix&) = delete;

  // ---- options: set between construction and the first AddObject
  bool ShowProgress = true;
  long double Inaccuracy = 0;      // edges closer than this become one boundary
  long double MaxRowHeight = 0;    // larger row gaps are split (0: never)
  long double MaxColumnWidth = 0;  // larger column gaps are split (0: never)
  bool RotatedAsPicture = false;   // rotated text becomes a picture
  bool RichAsPlainText = true;
  bool KeepRichText = false;
  bool WhiteFillCropped = false;   // the white fill starts at MinObjectLeft/Top
  bool WhiteFill = false;          // one white object under all others
  bool FrameOptimization = false;  // drop frame sides a neighbour already draws
  bool StripHTMLTags = false;
  bool BackgroundAsPicture = false;
  bool Background = false;                // the page background object is taken at all
  TfrxComponent* SourceReport = nullptr;  // resolves "#anchor" URLs to "@page"
  bool ExportNotPrintable = true;
  bool AllowPictures = true;
  bool WrapLines = false;
  bool EmptyLines = true;  // keep rows that hold no object
  bool PatternAsPicture = true;
  bool MetafilePictures = false;
  bool DotMatrixReport = false;  // every text and picture style font at 9 points

  // ---- filling
  // Adds one report object. Views are taken (text, pictures, lines and
  // rectangle shapes as their kind says; drop shadows as two strips);
  // anything else (bands, the engine's empty null band) adds nothing.
  void AddObject(TfrxComponent* object);
  // Places a dialog control (anything else adds nothing and answers -1) at
  // its absolute position, with no style and no text, linked to the
  // control; answers its record's id. Its edges become boundaries as any
  // object's, but it does not move the content origin.
  int AddDialogObject(TfrxComponent* component);
  // Closes a page: everything added next lies below what was added so far.
  // With mirror margins an odd 0-based page index stores left and right swapped.
  void AddPage(TPrinterOrientation orientation, long double width, long double height, long double leftMargin,
               long double topMargin, long double rightMargin, long double bottomMargin, bool mirrorMargins,
               int pageIndex);
  // Objects added next on these bands get InPageHeader / InPageFooter.
  void SetPageHeader(TfrxComponent* band) { PageHeader = band; }
  void SetPageFooter(TfrxComponent* band) { PageFooter = band; }
  // Frees every object, style, coordinate and page; options stay.
  void Clear();

  // ---- building the grid (once, after the last AddPage)
  void Prepare();

  // ---- reading (after Prepare)
  int ColumnCount = 0, RowCount = 0;
  long double MaxRight = 0, MaxBottom = 0;
  long double MinObjectLeft = 99999, MinObjectTop = 99999;
  long double ContentLeft = 0, ContentTop = 0;  // 0 counts as unset

  // The object id of a cell; -1 for an empty cell or a position outside the grid.
  int GetCell(int column, int row) const;
  bool RowEmpty(int row) const;  // no object in any cell of the row
  TfrxIEMObject* GetObject(int column, int row) const;
  TfrxIEMStyle* GetStyle(int column, int row) const;
  // Nil for an id outside the records.
  TfrxIEMObject* GetObjectById(int id) const;
  // An id outside the records raises the list-index error (EListError).
  void GetObjectPos(int id, int& column, int& row, int& columnSpan, int& rowSpan) const;
  // True when the object owns its block of cells (false for objects cut into
  // fragments and for objects of no width or height).
  bool IsSettled(int id) const;
  int GetObjectsCount() const { return static_cast<int>(records_.size()); }
  int GetStylesCount() const { return static_cast<int>(styles_.size()); }
  int GetPagesCount() const { return static_cast<int>(pages_.size()); }
  TfrxIEMStyle* GetStyleById(int id) const;
  // The left edge of column i / the top edge of row i.
  long double GetXPosById(int i) const;
  long double GetYPosById(int i) const;
  long double GetCellXPos(int i) const { return GetXPosById(i); }
  long double GetCellYPos(int i) const { return GetYPosById(i); }
  static TfrxRect GetObjectBounds(const TfrxIEMObject& object);
  // Page getters answer 0 (nil) for an index outside the pages.
  long double GetPageBreak(int page) const;
  long double GetPageWidth(int page) const;
  long double GetPageHeight(int page) const;
  long double GetPageLMargin(int page) const;
  long double GetPageTMargin(int page) const;
  long double GetPageRMargin(int page) const;
  long double GetPageBMargin(int page) const;
  TPrinterOrientation GetPageOrientation(int page) const;
  bool GetPageMirrorMargin(int page) const;
  TfrxIEMPage* GetIEPages(int page) const;

  // ---- the steps of Prepare, public for tests and for filters that need them
  void OrderByCells();
  void OrderPosArray(std::vector<TfrxIEMPos>& list, bool vertical);
  // Binary search of a sorted list: true and the index of an equal
  // coordinate, or false and the index of the first greater one (count when none).
  static bool QuickFind(const std::vector<TfrxIEMPos>& list, long double value, int& index);
  void Render();
  void FillArea(int column, int row, int columns, int rows, int value);
  void SetCell(int column, int row, int value);  // ignores a position outside the grid
  void DeleteMatrixLine(int row);
  // After rows went: each page's end moves to where its rows went.
  // oldY: the Y coordinates before; removed: per old row, whether it went.
  void MovePageEnds(const std::vector<long double>& oldY, const std::vector<char>& removed);
  void Analyse();
  void FindRectArea(int column, int row, int& columns, int& rows) const;
  void CutObject(int id, int column, int row, int columns, int rows);
  void ReplaceArea(int oldId, int column, int row, int columns, int rows, int newId);
  void CloneFrames(int cutId, int fragmentId);
  void OptimizeFrames();
  // A new object held by the matrix (placed by AddInternalObject or a view's record).
  TfrxIEMObject& NewObject();
  // Appends a placement record and answers its id.
  int AddInternalObject(TfrxIEMObject& object, int column, int row, int columns, int rows);
  // The object's text: the lines of a list, or a text split into lines as
  // TWideStrings splits it; copied into the text store.
  void SetLines(TfrxIEMObject& object, const TWideStrings& lines);
  void SetText(TfrxIEMObject& object, const WideString& text);
  // A copy of the text in the text store.
  std::string_view StoreString(std::string_view text);
  // Stores the style once: an equal one already stored wins (the first such),
  // and the given style is dropped. Answers the style's index.
  int AddStyleInternal(std::unique_ptr<TfrxIEMStyle> style);
  // Appends a coordinate unless it equals one of the last 100 entries.
  static void AddPos(std::vector<TfrxIEMPos>& list, long double value);
  // The charset fonts of that name really have (cached per name).
  int GetFontCharset(const gfx::TFont& font);

  std::vector<TfrxIEMPos> XCoordinates, YCoordinates;
  TfrxComponent* PageHeader = nullptr;
  TfrxComponent* PageFooter = nullptr;
  long double PageTop = 0;

 private:
  struct Collector;
  // What the matrix asks of a view's class (memo, line, shape, gradient,
  // rich text), worked out once per class: every view of a large report
  // would otherwise pay several failing casts and class-name compares.
  struct TViewKinds {
    bool Memo = false, Line = false, Shape = false, Gradient = false, Rich = false;
  };
  const TViewKinds& KindsOf(const TfrxView* view);
  bool IsMemo(const TfrxView* view);
  bool IsLine(const TfrxView* view);
  bool IsRect(const TfrxView* view);
  void AddView(TfrxView* view);
  int AddStyle(TfrxView* view);
  void PlaceObject(TfrxIEMObject& object, TfrxView* view);
  // The object's extents and its four edges as boundaries.
  void AddEdges(const TfrxIEMObject& object);
  // Where an edge value was last found or put in a coordinate list, by a
  // hash of its bits: rows repeat the same few edges, so AddPos mostly
  // finds them there instead of walking back through the list.
  using TEdgeHints = std::array<std::uint32_t, 64>;
  static void AddPos(std::vector<TfrxIEMPos>& list, long double value, TEdgeHints& hints);
  void DrawPicture(TfrxIEMObject& object, TfrxView* view);
  void AddRectangle(TfrxView* view);
  void AddShadowed(TfrxView* view);
  int RecordCount() const { return static_cast<int>(records_.size()); }
  void CheckObjectRoom(int more) const;
  const TfrxIEMObjectList& Record(int id) const;
  void Tick();
  // Stores the style unless an equal one is stored; takes it only when new.
  int StoreStyle(std::unique_ptr<TfrxIEMStyle>& style);
  static void MoveContent(TfrxIEMObject& from, TfrxIEMObject& to);

  // Objects live in blocks of kObjectBlock, made as needed: one allocation
  // for many objects, and an object never moves.
  // A block stays below the size the C library maps afresh, so it reuses
  // heap memory freed earlier instead of faulting in new pages.
  static constexpr std::size_t kObjectBlock = 256;
  std::vector<std::unique_ptr<TfrxIEMObject[]>> objectBlocks_;
  std::size_t objectsInLastBlock_ = kObjectBlock;
  std::pmr::monotonic_buffer_resource textStore_;
  // A deque: it grows in small blocks without copying what it holds.
  std::deque<TfrxIEMObjectList> records_;
  std::vector<std::unique_ptr<TfrxIEMStyle>> styles_;
  std::unordered_map<std::size_t, std::vector<int>> styleIndex_;  // hash -> style ids, ascending
  std::vector<std::unique_ptr<TfrxIEMPage>> pages_;
  std::vector<std::int32_t> cells_;
  std::unordered_map<AnsiString, int> fontCharsets_;
  std::unique_ptr<TfrxIEMStyle> scratchStyle_;
  // The style StoreStyle answered last: neighbouring objects mostly share
  // their look, so it is tried before the hash of the style is taken.
  int lastStyle_ = -1;
  // The font name GetFontCharset answered last, and its charset.
  AnsiString lastCharsetFont_;
  int lastCharset_ = 0;
  bool lastCharsetKnown_ = false;
  const std::type_info* lastViewType_ = nullptr;
  TViewKinds lastViewKinds_;
  std::unordered_map<std::type_index, TViewKinds> viewKinds_;
  TEdgeHints xHints_{}, yHints_{};
  // Edges of drop-shadow strips: the grid keeps them however close they lie
  // to a neighbour, since a strip narrower than Inaccuracy would otherwise
  // fall between two boundaries and vanish where the preview draws it.
  std::vector<long double> keptX_, keptY_;
  std::unordered_map<int, int> firstFragment_;  // cut record -> its first fragment (while Analyse runs)
  bool progress_ = false;
};

}  // namespace report
