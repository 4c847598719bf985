// The layout matrix, first half: its objects and styles, collecting report
// objects (AddObject), the pages and the readers. Building the grid is in
// vuzExportMatrixGrid.cpp.
#include "export/core/vuzExportMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/gfx/font_engine.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/scope_guard.h"
#include "report/res/vuzRes.h"
#include "report/vuzClass.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassServices.h"
#include "report/vuzClassShape.h"
#include "report/vuzDialogControl.h"

namespace report {

namespace {

// NaN counts as 0; anything beyond the limit is held at it.
long double Clamp(long double v) {
  // NaN is tested first: every comparison with it is false, so it would pass both limit tests
  // unchanged.
  if (std::isnan(v)) return 0;
  if (v > kMatrixCoordinateLimit) return kMatrixCoordinateLimit;
  if (v < -kMatrixCoordinateLimit) return -kMatrixCoordinateLimit;
  return v;
}

// Mixes v into the running hash h, so the order of the HashValue calls changes the result.
void HashIn(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

template <typename T>
void HashValue(std::size_t& h, const T& v) {
  HashIn(h, std::hash<T>{}(v));
}

// The library's hash of an extended float splits it with frexpl, which is
// slow for a hash taken once per added object; its 80 value bits serve as
// well (0 and -0 are equal, so both hash as 0; NaN equals nothing anyway).
void HashValue(std::size_t& h, long double v) {
  // The x87 layout is 64 mantissa bits in the first 8 bytes, then a 16-bit sign and exponent; any
  // other layout takes the library's hash.
  if constexpr (std::numeric_limits<long double>::digits == 64) {
    if (v == 0) {
      HashIn(h, 0);
      return;
    }
    std::uint64_t mantissa = 0;
    std::uint16_t exponent = 0;
    std::memcpy(&mantissa, &v, sizeof mantissa);
    std::memcpy(&exponent, reinterpret_cast<const char*>(&v) + sizeof mantissa, sizeof exponent);
    HashIn(h, mantissa);
    HashIn(h, exponent);
  } else {
    HashIn(h, std::hash<long double>{}(v));
  }
}

}  // namespace

// ---------------------------------------------------------------- style

TfrxIEMStyle::TfrxIEMStyle() : Font(std::make_unique<gfx::TFont>()), DisplayFormat(std::make_unique<TfrxFormat>()) {}
TfrxIEMStyle::~TfrxIEMStyle() = default;

// Copies a default-constructed style, built once on first use, so every field, the font and
// display format included, goes back to its initial value.
void TfrxIEMStyle::Reset() {
  static const TfrxIEMStyle defaults;
  Assign(defaults);
}

void TfrxIEMStyle::Assign(const TfrxIEMStyle& s) {
  Font->Assign(*s.Font);
  LineSpacing = s.LineSpacing;
  VAlign = s.VAlign;
  HAlign = s.HAlign;
  FrameSides = s.FrameSides;
  FrameLineWidth = s.FrameLineWidth;
  FrameLineColor = s.FrameLineColor;
  FrameLineStyle = s.FrameLineStyle;
  Color = s.Color;
  Rotation = s.Rotation;
  BrushStyle = s.BrushStyle;
  ParagraphGap = s.ParagraphGap;
  GapX = s.GapX;
  GapY = s.GapY;
  CharSpacing = s.CharSpacing;
  WordBreak = s.WordBreak;
  Charset = s.Charset;
  DisplayFormat->Assign(s.DisplayFormat.get());
  WordWrap = s.WordWrap;
}

int vuzFontPoints(const gfx::TFont& font) {
  // A font given by its size is read here, not through Size(): the least
  // height's size overflows int on the way.
  if (font.Height() < 0) {
    // A ppi of 0 or less would divide by zero, so 96 is used. Adding half the ppi rounds to
    // nearest: height -16 at 96 ppi gives (1152 + 48) / 96 = 12 points.
    const int ppi = font.PixelsPerInch() > 0 ? font.PixelsPerInch() : 96;
    const long long points = (-static_cast<long long>(font.Height()) * 72 + ppi / 2) / ppi;
    return static_cast<int>(std::clamp<long long>(points, 1, kMaxFontPoints));
  }
  return std::clamp(gfx::PointSizeOf(font), 1, kMaxFontPoints);
}

// Read from the height itself, twips keep detail that points round away: height -13 at 96 ppi
// gives (18720 + 48) / 96 = 195 twips, where 20 * vuzFontPoints would give 200.
int vuzFontTwips(const gfx::TFont& font) {
  if (font.Height() < 0) {
    const long long ppi = font.PixelsPerInch() > 0 ? font.PixelsPerInch() : 96;
    const long long twips = (-static_cast<long long>(font.Height()) * 1440 + ppi / 2) / ppi;
    return static_cast<int>(std::min<long long>(twips, 20LL * kMaxFontPoints));
  }
  return 20 * vuzFontPoints(font);
}

bool TfrxIEMStyle::SameAs(const TfrxIEMStyle& o) const {
  // Font size is compared through vuzFontTwips, the same value Hash reads, so SameAs and Hash stay
  // in step.
  return vuzFontTwips(*Font) == vuzFontTwips(*o.Font) && HAlign == o.HAlign && VAlign == o.VAlign &&
         Font->Color() == o.Font->Color() && Font->Name() == o.Font->Name() && Font->Style() == o.Font->Style() &&
         FrameSides == o.FrameSides && FrameLineWidth == o.FrameLineWidth && FrameLineColor == o.FrameLineColor &&
         FrameLineStyle == o.FrameLineStyle && Color == o.Color && DisplayFormat->Kind() == o.DisplayFormat->Kind() &&
         DisplayFormat->DecimalSeparator() == o.DisplayFormat->DecimalSeparator() &&
         DisplayFormat->FormatStr() == o.DisplayFormat->FormatStr() && LineSpacing == o.LineSpacing && GapX == o.GapX &&
         GapY == o.GapY && ParagraphGap == o.ParagraphGap && CharSpacing == o.CharSpacing && Charset == o.Charset &&
         WordBreak == o.WordBreak && Rotation == o.Rotation && WordWrap == o.WordWrap && BrushStyle == o.BrushStyle;
}

// Over exactly the fields SameAs compares, so equal styles hash alike.
std::size_t TfrxIEMStyle::Hash() const {
  std::size_t h = 0;
  HashValue(h, vuzFontTwips(*Font));
  HashValue(h, static_cast<int>(HAlign));
  HashValue(h, static_cast<int>(VAlign));
  HashValue(h, Font->Color());
  HashValue(h, Font->Name());
  HashValue(h, Font->Style().Bits());
  HashValue(h, FrameSides);
  HashValue(h, FrameLineWidth);
  HashValue(h, FrameLineColor);
  HashValue(h, static_cast<int>(FrameLineStyle));
  HashValue(h, Color);
  HashValue(h, static_cast<int>(DisplayFormat->Kind()));
  HashValue(h, DisplayFormat->DecimalSeparator());
  HashValue(h, DisplayFormat->FormatStr());
  HashValue(h, LineSpacing);
  HashValue(h, GapX);
  HashValue(h, GapY);
  HashValue(h, ParagraphGap);
  HashValue(h, CharSpacing);
  HashValue(h, Charset);
  HashValue(h, WordBreak);
  HashValue(h, Rotation);
  HashValue(h, WordWrap);
  HashValue(h, static_cast<int>(BrushStyle));
  return h;
}

// ---------------------------------------------------------------- object

WideString TfrxIEMLines::Text() const {
  WideString out;
  GetText(out);
  return out;
}

void TfrxIEMLines::GetText(WideString& out) const {
  std::size_t size = 0;
  // Each line is followed by CR LF, the last one too, and the size is reserved exactly: lines "ab"
  // and "c" give "ab\r\nc\r\n", 7 chars.
  for (int i = 0; i < count_; ++i) size += lines_[i].size() + 2;
  out.clear();
  out.reserve(size);
  for (int i = 0; i < count_; ++i) {
    out += lines_[i];
    out += u"\r\n";
  }
}

TfrxIEMObject::TfrxIEMObject() = default;
// image_ belongs to the object and is deleted with it; DrawPicture hands its bitmap over through
// SetImage.
TfrxIEMObject::~TfrxIEMObject() { delete image_; }

gfx::TMetafile& TfrxIEMObject::MetafilePicture() {
  // Created on first request, so an object never asked for a metafile carries none.
  if (!metafile_) metafile_ = std::make_unique<gfx::TMetafile>();
  return *metafile_;
}

TfrxIEMProgressHooks& vuzMatrixProgressHooks() {
  // One instance for the whole process, built on the first call.
  static TfrxIEMProgressHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------- matrix

TfrxIEMatrix::TfrxIEMatrix(bool, const AnsiString&) {}

const TfrxIEMatrix::TViewKinds& TfrxIEMatrix::KindsOf(const TfrxView* view) {
  // The answers depend on the view's dynamic class alone (its reflected
  // class is that class's too), so they are cached by it.
  const std::type_info& type = typeid(*view);
  // Fast path: a view of the same class as the previous call skips the map.
  if (lastViewType_ == &type) return lastViewKinds_;
  auto [it, added] = viewKinds_.try_emplace(std::type_index(type));
  if (added) {
    TViewKinds& k = it->second;
    k.Memo = dynamic_cast<const TfrxCustomMemoView*>(view) != nullptr;
    k.Line = dynamic_cast<const TfrxCustomLineView*>(view) != nullptr;
    k.Shape = dynamic_cast<const TfrxShapeView*>(view) != nullptr;
    const AnsiString& name = view->ClassType().Name();
    k.Gradient = name == "TfrxGradientView";
    k.Rich = name == "TfrxRichView";
  }
  lastViewType_ = &type;
  // The answer is copied into lastViewKinds_ and a reference to that is returned, so it shows the
  // next view's kinds once KindsOf runs again.
  lastViewKinds_ = it->second;
  return lastViewKinds_;
}

// A memo exported as text: hatched fills and rotation can make it a picture.
bool TfrxIEMatrix::IsMemo(const TfrxView* view) {
  if (!KindsOf(view).Memo) return false;
  const auto* memo = static_cast<const TfrxCustomMemoView*>(view);
  // Any brush other than solid or clear counts as a hatch.
  const bool hatch = memo->BrushStyle() != gfx::bsSolid && memo->BrushStyle() != gfx::bsClear;
  if (hatch && PatternAsPicture) return false;
  return !(memo->Rotation() != 0 && RotatedAsPicture);
}

bool TfrxIEMatrix::IsLine(const TfrxView* view) {
  // Only a horizontal or vertical line is a line here; a sloped one falls through to the picture
  // branch of AddView.
  return KindsOf(view).Line && (view->Width() == 0 || view->Height() == 0);
}

bool TfrxIEMatrix::IsRect(const TfrxView* view) {
  const TViewKinds& k = KindsOf(view);
  // A shape counts only when it is a rectangle; a gradient view always counts.
  if (k.Shape) return static_cast<const TfrxShapeView*>(view)->Shape() == skRectangle;
  return k.Gradient;
}
// Clear frees the text store and the object blocks the records point into.
TfrxIEMatrix::~TfrxIEMatrix() { Clear(); }

void TfrxIEMatrix::Clear() {
  records_.clear();
  objectBlocks_.clear();
  // Marks the last block as full, so the next NewObject starts a fresh block.
  objectsInLastBlock_ = kObjectBlock;
  // The memo lines and strings of every object live in this store, so they go together with the
  // objects.
  textStore_.release();
  styles_.clear();
  styleIndex_.clear();
  lastStyle_ = -1;
  lastCharsetKnown_ = false;
  xHints_.fill(0);
  yHints_.fill(0);
  XCoordinates.clear();
  YCoordinates.clear();
  keptX_.clear();
  keptY_.clear();
  pages_.clear();
  fontCharsets_.clear();
  cells_.clear();
  // shrink_to_fit gives back the grid's memory, which clear alone would keep.
  cells_.shrink_to_fit();
  PageTop = 0;
}

void TfrxIEMatrix::CheckObjectRoom(int more) const {
  // Counted in 64 bits, so the record count plus more cannot overflow before the test.
  if (static_cast<std::int64_t>(records_.size()) + more > kMaxMatrixObjects)
    throw EMatrixLimit(vuzOwnText("zrMatrixObjects", {static_cast<std::int64_t>(kMaxMatrixObjects)}));
}

TfrxIEMObject& TfrxIEMatrix::NewObject() {
  // Objects come in fixed blocks that never move once allocated, so the pointers records_ keeps to
  // them stay valid as more objects are added.
  if (objectsInLastBlock_ == kObjectBlock) {
    objectBlocks_.push_back(std::make_unique<TfrxIEMObject[]>(kObjectBlock));
    objectsInLastBlock_ = 0;
  }
  return objectBlocks_.back()[objectsInLastBlock_++];
}

void TfrxIEMatrix::SetLines(TfrxIEMObject& object, const TWideStrings& lines) {
  const int count = lines.Count();
  // No lines: the memo is cleared and nothing is allocated.
  if (count == 0) {
    object.Memo.Clear();
    return;
  }
  std::size_t chars = 0;
  for (int i = 0; i < count; ++i) chars += lines.LineRef(i).size();
  // Two allocations from the text store: a table of views and one run of chars for all lines.
  // Lines "ab" and "c" give 3 chars, with views (0,2) and (2,1) into them. The views live until
  // Clear releases the store.
  auto* table = static_cast<std::u16string_view*>(
      textStore_.allocate(sizeof(std::u16string_view) * static_cast<std::size_t>(count), alignof(std::u16string_view)));
  // With no chars at all (only empty lines), text stays null and each view is empty.
  auto* text =
      chars ? static_cast<char16_t*>(textStore_.allocate(chars * sizeof(char16_t), alignof(char16_t))) : nullptr;
  for (int i = 0; i < count; ++i) {
    const WideString& line = lines.LineRef(i);
    std::copy(line.begin(), line.end(), text);
    table[i] = std::u16string_view(text, line.size());
    text += line.size();
  }
  object.Memo.lines_ = table;
  object.Memo.count_ = count;
}

std::string_view TfrxIEMatrix::StoreString(std::string_view text) {
  // An empty string takes no room in the store.
  if (text.empty()) return {};
  auto* chars = static_cast<char*>(textStore_.allocate(text.size(), 1));
  std::copy(text.begin(), text.end(), chars);
  return {chars, text.size()};
}

void TfrxIEMatrix::SetText(TfrxIEMObject& object, const WideString& text) {
  TWideStrings lines;
  // The text is split into lines first, then stored as SetLines does.
  lines.SetText(text);
  SetLines(object, lines);
}

namespace {

void AppendPos(std::vector<TfrxIEMPos>& list, long double value) {
  // Throws EMatrixLimit once the list already holds kMaxMatrixCoordinates edges.
  if (list.size() >= static_cast<std::size_t>(kMaxMatrixCoordinates))
    throw EMatrixLimit(vuzOwnText("zrMatrixEdges", {static_cast<std::int64_t>(kMaxMatrixCoordinates)}));
  list.push_back({value});
}

}  // namespace

void TfrxIEMatrix::AddPos(std::vector<TfrxIEMPos>& list, long double value, TEdgeHints& hints) {
  // The hint is only trusted when it shows an equal entry within the last
  // 100, exactly the case in which AddPos appends nothing; anything else
  // (a stale hint, another value in that slot) takes the walk.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if constexpr (sizeof(long double) > sizeof bits) {
    std::uint16_t exponent = 0;  // of the x87 format; the padding is not read
    std::memcpy(&exponent, reinterpret_cast<const char*>(&value) + sizeof bits, sizeof exponent);
    bits ^= exponent;
  }
  static_assert(std::tuple_size_v<TEdgeHints> == 64);
  // The top 6 bits of the product pick one of the 64 slots; each slot remembers the index where a
  // value falling in that slot was last found or appended.
  std::uint32_t& hint = hints[(bits * 0x9E3779B97F4A7C15ULL) >> 58];
  const std::size_t n = list.size();
  if (hint < n && n - hint <= 100 && list[hint].Coordinate == value) return;
  // Only the last 100 entries are searched, newest first, so a value last seen further back is
  // appended again and the list may hold duplicates.
  const std::size_t from = n > 100 ? n - 100 : 0;
  for (std::size_t i = n; i > from; --i)
    if (list[i - 1].Coordinate == value) {
      hint = static_cast<std::uint32_t>(i - 1);
      return;
    }
  AppendPos(list, value);
  // The appended entry sits at the old size n.
  hint = static_cast<std::uint32_t>(n);
}

void TfrxIEMatrix::AddPos(std::vector<TfrxIEMPos>& list, long double value) {
  // The same window of the last 100 entries, without hints.
  const std::size_t n = list.size();
  const std::size_t from = n > 100 ? n - 100 : 0;
  for (std::size_t i = n; i > from; --i)
    if (list[i - 1].Coordinate == value) return;
  AppendPos(list, value);
}

// A style equal to a stored one is dropped when style goes out of scope, and the stored id is
// returned.
int TfrxIEMatrix::AddStyleInternal(std::unique_ptr<TfrxIEMStyle> style) { return StoreStyle(style); }

int TfrxIEMatrix::StoreStyle(std::unique_ptr<TfrxIEMStyle>& style) {
  // No two stored styles are equal (each went through here), so a stored
  // style equal to this one is the first such: the last answer is tried
  // before the hash.
  if (lastStyle_ >= 0 && lastStyle_ < GetStylesCount() && styles_[static_cast<std::size_t>(lastStyle_)]->SameAs(*style))
    return lastStyle_;
  // Equal styles hash alike, so a matching stored style can only be in this bucket; unequal styles
  // may share a bucket, hence the SameAs walk.
  const std::size_t h = style->Hash();
  std::vector<int>& bucket = styleIndex_[h];
  for (int id : bucket)
    if (styles_[static_cast<std::size_t>(id)]->SameAs(*style)) return lastStyle_ = id;
  const int id = static_cast<int>(styles_.size());
  // style is moved out only here: a caller passing scratchStyle_ finds it null afterwards, and
  // AddStyle makes a new one, while a found match leaves it for reuse.
  styles_.push_back(std::move(style));
  bucket.push_back(id);
  return lastStyle_ = id;
}

int TfrxIEMatrix::GetFontCharset(const gfx::TFont& font) {
  // Cached by font name alone, first against the last name asked, then in the map; size and style
  // play no part.
  if (lastCharsetKnown_ && lastCharsetFont_ == font.Name()) return lastCharset_;
  lastCharsetKnown_ = true;
  lastCharsetFont_ = font.Name();
  if (auto it = fontCharsets_.find(font.Name()); it != fontCharsets_.end()) return lastCharset_ = it->second;
  // A new name is measured once: its charset is read from the text metrics of a 1x1 bitmap's
  // canvas.
  gfx::TBitmap scratch(1, 1);
  gfx::TCanvas& canvas = scratch.Canvas();
  canvas.Font().Assign(font);
  const int charset = canvas.GetTextMetrics().tmCharSet;
  fontCharsets_.emplace(font.Name(), charset);
  return lastCharset_ = charset;
}

int TfrxIEMatrix::AddStyle(TfrxView* view) {
  // Most objects repeat a style already stored: one scratch style is filled
  // for each and kept unless it is new.
  if (!scratchStyle_) scratchStyle_ = std::make_unique<TfrxIEMStyle>();
  std::unique_ptr<TfrxIEMStyle>& style = scratchStyle_;
  TfrxFrame* frame = view->Frame();
  // A memo sets every field of the style (the font and the display format
  // are copied whole), so only the other kinds start from a new style's
  // values.
  const bool memoStyle = IsMemo(view);
  if (!memoStyle) style->Reset();
  if (memoStyle) {
    auto* memo = static_cast<TfrxCustomMemoView*>(view);
    TfrxHighlight* highlight = memo->Highlight();
    if (highlight->Active() && highlight->Font()) {
      style->Font->Assign(*highlight->Font());
      style->Color = highlight->Color();
    } else {
      style->Font->Assign(*memo->Font());
      style->Color = memo->Color();
    }
    // Dot-matrix reports export every memo font at 9 points.
    if (DotMatrixReport) style->Font->SetSize(9);
    style->SetDisplayFormat(*memo->DisplayFormat());
    style->HAlign = memo->HAlign();
    style->VAlign = memo->VAlign();
    style->LineSpacing = memo->LineSpacing();
    style->GapX = memo->GapX();
    style->GapY = memo->GapY();
    style->CharSpacing = memo->CharSpacing();
    style->ParagraphGap = memo->ParagraphGap();
    style->WordBreak = memo->WordBreak();
    style->Rotation = memo->Rotation();
    style->BrushStyle = memo->BrushStyle();
    style->WordWrap = memo->WordWrap();
    style->Charset =
        memo->Font()->Charset() == gfx::DEFAULT_CHARSET ? GetFontCharset(*style->Font) : memo->Font()->Charset();
    style->FrameSides = frame->Typ();
  } else if (IsLine(view)) {
    style->Color = view->Color();
    // A vertical line (width 0) becomes the left frame side of its cell, a horizontal one (height
    // 0) the top side.
    style->FrameSides = view->Width() == 0 ? FrameBit(ftLeft) : view->Height() == 0 ? FrameBit(ftTop) : 0u;
    style->Font->SetName("Arial");
    style->Font->SetSize(1);
  } else if (IsRect(view)) {
    // -1 means no style; AddView sends rectangles to AddRectangle before it calls this.
    return -1;
  } else {
    style->Font->Assign(*view->Font());
    if (DotMatrixReport) style->Font->SetSize(9);
    style->Color = view->Color();
    // A sloped line-kind view gets no frame sides.
    style->FrameSides = KindsOf(view).Line ? 0u : frame->Typ();
  }
  // The frame's width, colour and style are copied for every kind that reaches here; rectangles
  // have already returned.
  style->FrameLineWidth = static_cast<float>(frame->Width());
  style->FrameLineColor = frame->Color();
  style->FrameLineStyle = frame->Style();
  // A frame the preview does not draw (no colour, or no width) is no frame
  // in any writer either: a cell border of clNone would be written white, and
  // one of width 0 as the writer's thinnest line.
  if (!IsLine(view) && (frame->Color() == clTransparent || frame->Width() == 0)) style->FrameSides = 0;
  // scratchStyle_ is passed in; StoreStyle decides whether it is kept.
  return StoreStyle(style);
}

void TfrxIEMatrix::AddObject(TfrxComponent* object) {
  // Bands (the engine's empty null band on every page among them) are not
  // views: they own no cells and add no edges.
  if (TfrxView* view = object ? object->AsView() : nullptr) AddView(view);
}

int TfrxIEMatrix::AddDialogObject(TfrxComponent* component) {
  // Anything other than a dialog control adds nothing and gives -1.
  auto* control = dynamic_cast<TfrxDialogControl*>(component);
  if (!control) return -1;
  CheckObjectRoom(1);
  TfrxIEMObject& o = NewObject();
  // Style 0 with no style object: a control draws itself, it takes no cell look.
  o.StyleId = 0;
  o.IsTextObject = false;
  o.IsRichTextObject = false;
  o.LinkedObject = control;
  o.Left = control->GetAbsLeft();
  o.Top = control->GetAbsTop();
  o.Width = control->Width();
  o.Height = control->Height();
  // Its edges join the grid, but it skips PlaceObject, so the header and footer flags, ContentLeft
  // and ContentTop stay as they are.
  AddEdges(o);
  records_.emplace_back().Target = &o;
  // The index of the new record.
  return RecordCount() - 1;
}

void TfrxIEMatrix::AddShadowed(TfrxView* view) {
  TfrxFrame* frame = view->Frame();
  const long double s = frame->ShadowWidth();
  const long double w = view->Width(), h = view->Height();
  // A width the preview rounds to no pixel is drawn there as a one-pixel
  // line along the right and bottom edges, outside the text's fill, which
  // keeps its whole size: so it is here too.
  const bool hairline = std::fabs(s) <= 0.5L;
  // Example: a 100 x 50 memo with a shadow 4 wide is added as 96 x 46; the right strip then sits
  // at x+96, y+4, 4 x 46, and the bottom strip at x+4, y+46, 96 x 4. With a shadow 0.3 wide the
  // memo keeps 100 x 50, and the strips are 1 wide just outside it.
  const long double inset = hairline ? 0 : s;
  {
    // The guard puts back the size and the shadow flag even when AddView throws; with DropShadow
    // off, the nested AddView does not come back here.
    rtl::ScopeGuard restore([&] {
      view->SetWidth(w);
      view->SetHeight(h);
      frame->SetDropShadow(true);
    });
    view->SetWidth(w - inset);
    view->SetHeight(h - inset);
    frame->SetDropShadow(false);
    AddView(view);
  }
  TfrxMemoView shadow(nullptr);
  shadow.SetName("Shadow");
  shadow.Font()->SetSize(1);
  shadow.SetColor(frame->ShadowColor());
  const long double left = view->GetAbsLeft(), top = view->GetAbsTop(), across = hairline ? 1 : s;
  // The edges across each strip, as the matrix holds them (on its page).
  const auto addStrip = [&](long double x, long double y, long double width, long double height, bool vertical) {
    shadow.SetBounds(x, y, width, height);
    const int before = RecordCount();
    AddView(&shadow);
    // AddView may add no record, and then no edges are kept.
    if (RecordCount() == before) return;
    const TfrxIEMObject& o = *records_.back().Target;
    if (vertical) {
      // The strip's own edges, page offset included, go into keptX_ or keptY_.
      keptX_.push_back(o.Left);
      keptX_.push_back(o.Left + o.Width);
    } else {
      keptY_.push_back(o.Top);
      keptY_.push_back(o.Top + o.Height);
    }
  };
  addStrip(left + w - inset, top + inset, across, h - inset, true);   // the right strip
  addStrip(left + inset, top + h - inset, w - inset, across, false);  // the bottom strip
}

void TfrxIEMatrix::AddRectangle(TfrxView* view) {
  const long double left = view->GetAbsLeft(), top = view->GetAbsTop();
  const long double w = view->Width(), h = view->Height();
  // A transparent rectangle becomes four lines sharing its frame; a filled one becomes a memo with
  // all four frame sides and the fill colour.
  if (view->Color() == clTransparent) {
    TfrxLineView line(nullptr);
    line.SetName("Line");
    line.SetFrame(view->Frame());
    // For left 10, top 20 and 100 x 50, the edges run (10,20)-(110,20), (10,20)-(10,70),
    // (10,70)-(110,70) and (110,20)-(110,70).
    line.SetBounds(left, top, w, 0);  // top edge
    AddView(&line);
    line.SetBounds(left, top, 0, h);  // left edge
    AddView(&line);
    line.SetBounds(left, top + h, w, 0);  // bottom edge
    AddView(&line);
    line.SetBounds(left + w, top, 0, h);  // right edge
    AddView(&line);
  } else {
    TfrxMemoView rect(nullptr);
    rect.SetName("Rect");
    rect.SetFrame(view->Frame());
    rect.Frame()->SetTyp(FrameBit(ftLeft) | FrameBit(ftRight) | FrameBit(ftTop) | FrameBit(ftBottom));
    rect.Font()->SetSize(1);
    rect.SetColor(view->Color());
    rect.SetBounds(left, top, w, h);
    AddView(&rect);
  }
}

void TfrxIEMatrix::AddView(TfrxView* view) {
  // Without Background the page background is dropped, except when it is not printable and
  // ExportNotPrintable is off.
  if (view->Name() == "_pagebackground" && !Background && (ExportNotPrintable || view->Printable())) return;
  // A memo with a drop shadow goes through AddShadowed, which turns the flag off before it calls
  // back here.
  if (view->Frame()->DropShadow() && KindsOf(view).Memo) {
    AddShadowed(view);
    return;
  }
  // Rich text exported as plain text becomes a temporary memo with the same text, name and bounds,
  // added in its place.
  if (KindsOf(view).Rich && KeepRichText && RichAsPlainText) {
    TfrxMemoView plain(nullptr);
    plain.SetText(rtl::AnsiToWide(view->GetComponentText()));
    plain.SetName(view->Name());
    plain.SetBounds(view->GetAbsLeft(), view->GetAbsTop(), view->Width(), view->Height());
    AddView(&plain);
    return;
  }
  if (IsRect(view)) {
    AddRectangle(view);
    return;
  }
  // Raises EMatrixLimit before an object is taken when the record count is at its limit.
  CheckObjectRoom(1);

  TfrxIEMObject& o = NewObject();
  o.Name = StoreString(view->Name());
  o.StyleId = AddStyle(view);
  // A style id of -1 leaves CellStyle unset.
  if (o.StyleId != -1) o.CellStyle = styles_[static_cast<std::size_t>(o.StyleId)].get();
  const AnsiString& url = view->URL();
  o.URL = StoreString(url);
  // An anchor link "#name" becomes "@" followed by the page the preview pages give for name, for
  // example "@3".
  if (SourceReport && !url.empty() && url[0] == '#') {
    TfrxReportServices* services = SourceReport->AsReportServices();
    if (TfrxCustomPreviewPages* pages = services ? services->PreviewPages() : nullptr)
      o.URL = StoreString("@" + std::to_string(pages->GetAnchorPage(url.substr(1))));
  }
  // Coordinates are clamped to the limit and a negative left or top is held at 0. Top is moved
  // down by PageTop, so each page's objects lie below the previous page's.
  const long double absLeft = Clamp(view->GetAbsLeft()), absTop = Clamp(view->GetAbsTop());
  o.Left = absLeft < 0 ? 0 : absLeft;
  o.Top = Clamp((absTop < 0 ? 0 : absTop) + PageTop);
  o.Width = Clamp(view->Width());
  o.Height = Clamp(view->Height());

  if (IsMemo(view)) {
    auto* memo = static_cast<TfrxCustomMemoView*>(view);
    // Wrapped text replaces the stored lines when HTML tags are stripped from an HTML memo, or
    // when WrapLines is set.
    if ((StripHTMLTags && memo->AllowHTMLTags()) || WrapLines)
      SetText(o, memo->WrapText(true));
    else
      SetLines(o, *memo->Memo());
    if (!StripHTMLTags) o.AllowHTMLTags = memo->AllowHTMLTags();
    // OEM charset text is turned back into code page 866 bytes, converted with OemToStr, then
    // stored again as wide text.
    if (memo->Font()->Charset() == gfx::OEM_CHARSET) {
      const AnsiString oem = rtl::WideToAnsi(o.Memo.Text(), rtl::CP_866);
      SetText(o, rtl::AnsiToWide(OemToStr(oem)));
    }
    o.IsTextObject = true;
    o.IsRichTextObject = false;
    o.RTLReading = memo->RTLReading();
  } else if (KindsOf(view).Rich && KeepRichText) {
    o.IsTextObject = true;
    o.IsRichTextObject = true;
    SetText(o, rtl::AnsiToWide(view->GetComponentText()));
  } else if (IsLine(view)) {
    o.IsTextObject = true;
    // A line drawn backwards is turned round so Left and Top are its least corner: Width -30 at
    // Left 50 becomes Width 30 at Left 20.
    if (o.Width < 0) {
      o.Left += o.Width;
      o.Width = -o.Width;
    }
    if (o.Height < 0) {
      o.Top += o.Height;
      o.Height = -o.Height;
    }
    // A zero size becomes 1, so the line still adds two distinct edges on each axis.
    if (o.Width == 0) o.Width = 1;
    if (o.Height == 0) o.Height = 1;
  } else if ((view->Name() != "_pagebackground" || BackgroundAsPicture) && AllowPictures) {
    DrawPicture(o, view);
  }
  // Every branch, an undrawn picture included, places the object and adds its edges.
  PlaceObject(o, view);
}

void TfrxIEMatrix::DrawPicture(TfrxIEMObject& o, TfrxView* view) {
  TfrxFrame* frame = view->Frame();
  // The frame is exported through the style, so the picture is drawn without it.
  TfrxFrame saved;
  // The frame is saved whole, and the guard restores it even when drawing throws.
  saved.Assign(frame);
  rtl::ScopeGuard restore([&] { frame->Assign(&saved); });
  // Only a frame with sides and a width is hidden, by drawing it at width 0.
  const bool hideFrame = frame->Typ() != 0 && frame->Width() > 0;
  if (hideFrame) frame->SetWidth(0);
  o.IsTextObject = false;
  o.IsRichTextObject = false;

  const TfrxRect r = view->GetRealBounds();
  // The real bounds may be larger than the view; dx and dy are their size.
  long double dx = Clamp(r.Right - r.Left), dy = Clamp(r.Bottom - r.Top);
  const long double absLeft = Clamp(view->GetAbsLeft()), absTop = Clamp(view->GetAbsTop());
  const long double width = Clamp(view->Width()), height = Clamp(view->Height());
  // The shift keeps the view in its place within its real bounds: none when the sizes match or the
  // left edges meet, the whole difference when the right edges meet, else half. Width 100 at 100
  // with real bounds 95 to 205: dx is 110, neither edge meets, so offX is 5 and the object starts
  // at 95.
  auto offset = [](long double d, long double size, long double abs, long double lo, long double hi) -> long double {
    if (d == size || abs == lo) return 0;
    if (abs + size == hi) return d - size;
    return (d - size) / 2;
  };
  const long double offX = offset(dx, width, absLeft, r.Left, r.Right);
  const long double offY = offset(dy, height, absTop, r.Top, r.Bottom);
  long double drawLeft = absLeft - offX, drawTop = absTop - offY;
  o.Left -= offX;
  o.Top -= offY;
  // A size that rounds to 0 becomes 1, and a negative one is turned round by moving the start back
  // by it.
  if (vuzRoundEven(dx) == 0) dx = 1;
  if (dx < 0) {
    dx = -dx;
    o.Left -= dx;
    drawLeft -= dx;
  }
  if (vuzRoundEven(dy) == 0) dy = 1;
  if (dy < 0) {
    dy = -dy;
    o.Top -= dy;
    drawTop -= dy;
  }
  o.Width = dx;
  o.Height = dy;

  const bool isLine = KindsOf(view).Line;
  // A line is drawn by its frame, so its width is put back for drawing.
  if (isLine && hideFrame) frame->SetWidth(saved.Width());  // a line is drawn by its frame
  const std::int64_t w = vuzRoundEven(dx), h = vuzRoundEven(dy);
  // The metafile takes the rounded size; drawing at -drawLeft, -drawTop puts the picture's corner
  // at its origin.
  if (MetafilePictures) {
    gfx::TMetafile& mf = o.MetafilePicture();
    mf.SetWidth(static_cast<int>(w));
    mf.SetHeight(static_cast<int>(h));
    try {
      gfx::TMetafileCanvas canvas(mf);
      view->Draw(canvas, 1, 1, -drawLeft, -drawTop);
    } catch (const rtl::Exception&) {
      // An incomplete picture is still exported.
    }
    return;
  }
  // A picture beyond the bounds gets no bitmap rather than gigabytes of pixels.
  if (w + 1 > kMaxMatrixPictureSide || h + 1 > kMaxMatrixPictureSide || (w + 1) * (h + 1) > kMaxMatrixPicturePixels)
    return;
  // One pixel more each way than the rounded size; the object takes ownership of the bitmap
  // through SetImage.
  auto bitmap = std::make_unique<gfx::TBitmap>(static_cast<int>(w) + 1, static_cast<int>(h) + 1, gfx::pf24bit);
  view->Draw(bitmap->Canvas(), 1, 1, -drawLeft, -drawTop);
  o.SetImage(bitmap.release());
}

void TfrxIEMatrix::PlaceObject(TfrxIEMObject& o, TfrxView* view) {
  // The header and footer flags are set only when the view has a parent and a page header or
  // footer is set.
  if (view->Parent() && (PageHeader || PageFooter)) {
    o.InPageHeader = view->Parent() == PageHeader;
    o.InPageFooter = view->Parent() == PageFooter;
  }
  // ContentLeft and ContentTop take the least left and top seen so far; 0 counts as not yet set.
  if (ContentLeft > o.Left || ContentLeft == 0) ContentLeft = o.Left;
  if (ContentTop > o.Top || ContentTop == 0) ContentTop = o.Top;
  AddEdges(o);
  records_.emplace_back().Target = &o;
}

void TfrxIEMatrix::AddEdges(const TfrxIEMObject& o) {
  const long double left = o.Left, top = o.Top, width = o.Width, height = o.Height;
  // MaxBottom also becomes the next page's PageTop in AddPage.
  MaxBottom = std::max(MaxBottom, top + height);
  MaxRight = std::max(MaxRight, left + width);
  MinObjectLeft = std::min(MinObjectLeft, left);
  MinObjectTop = std::min(MinObjectTop, top);
  AddPos(XCoordinates, left, xHints_);
  AddPos(XCoordinates, left + width, xHints_);
  AddPos(YCoordinates, top, yHints_);
  AddPos(YCoordinates, top + height, yHints_);
}

void TfrxIEMatrix::AddPage(TPrinterOrientation orientation, long double width, long double height,
                           long double leftMargin, long double topMargin, long double rightMargin,
                           long double bottomMargin, bool mirrorMargins, int pageIndex) {
  // Later objects are placed below everything added so far: PageTop becomes the current MaxBottom,
  // which is also recorded as this page's PageEndY.
  PageTop = MaxBottom;
  auto page = std::make_unique<TfrxIEMPage>();
  page->PageEndY = MaxBottom;
  page->Orientation = orientation;
  page->Width = width;
  page->Height = height;
  page->TopMargin = topMargin;
  page->BottomMargin = bottomMargin;
  // Mirrored margins swap left and right on odd page indexes only: with left 10 and right 20, page
  // index 1 gets left 20 and right 10.
  page->MirrorMargins = mirrorMargins && pageIndex % 2 == 1;
  page->LeftMargin = page->MirrorMargins ? rightMargin : leftMargin;
  page->RightMargin = page->MirrorMargins ? leftMargin : rightMargin;
  pages_.push_back(std::move(page));
}

// ---------------------------------------------------------------- readers

const TfrxIEMObjectList& TfrxIEMatrix::Record(int id) const {
  // An id out of range raises through ListIndexError.
  if (id < 0 || id >= RecordCount()) rtl::ListIndexError(id);
  return records_[static_cast<std::size_t>(id)];
}

int TfrxIEMatrix::GetCell(int column, int row) const {
  if (column < 0 || row < 0 || column >= ColumnCount || row >= RowCount) return -1;
  // Cells are stored row by row: with 10 columns, column 3 of row 2 is cell 23. A grid not yet
  // built gives -1.
  const std::size_t i = static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * ColumnCount;
  return i < cells_.size() ? cells_[i] : -1;
}

bool TfrxIEMatrix::RowEmpty(int row) const {
  // A row is empty when none of its cells holds an object id.
  for (int c = 0; c < ColumnCount; ++c)
    if (GetCell(c, row) >= 0) return false;
  return true;
}

TfrxIEMObject* TfrxIEMatrix::GetObject(int column, int row) const {
  const int id = GetCell(column, row);
  return id < 0 ? nullptr : GetObjectById(id);
}

TfrxIEMStyle* TfrxIEMatrix::GetStyle(int column, int row) const {
  TfrxIEMObject* o = GetObject(column, row);
  // nullptr for an empty cell and for an object without a style (StyleId -1).
  if (!o || o->StyleId < 0 || o->StyleId >= GetStylesCount()) return nullptr;
  return styles_[static_cast<std::size_t>(o->StyleId)].get();
}

TfrxIEMObject* TfrxIEMatrix::GetObjectById(int id) const {
  // An id past the end gives nullptr; a negative one still raises in Record.
  if (id >= RecordCount()) return nullptr;
  return Record(id).Target;
}

void TfrxIEMatrix::GetObjectPos(int id, int& column, int& row, int& columnSpan, int& rowSpan) const {
  const TfrxIEMObjectList& r = Record(id);
  column = r.CellX;
  row = r.CellY;
  columnSpan = r.SpanX;
  rowSpan = r.SpanY;
}

bool TfrxIEMatrix::IsSettled(int id) const { return Record(id).Settled; }

TfrxIEMStyle* TfrxIEMatrix::GetStyleById(int id) const {
  if (id < 0 || id >= GetStylesCount()) rtl::ListIndexError(id);
  return styles_[static_cast<std::size_t>(id)].get();
}

long double TfrxIEMatrix::GetXPosById(int i) const {
  if (i < 0 || i >= static_cast<int>(XCoordinates.size())) rtl::ListIndexError(i);
  return XCoordinates[static_cast<std::size_t>(i)].Coordinate;
}

long double TfrxIEMatrix::GetYPosById(int i) const {
  if (i < 0 || i >= static_cast<int>(YCoordinates.size())) rtl::ListIndexError(i);
  return YCoordinates[static_cast<std::size_t>(i)].Coordinate;
}

TfrxRect TfrxIEMatrix::GetObjectBounds(const TfrxIEMObject& o) {
  return vuzRect(o.Left, o.Top, o.Left + o.Width, o.Top + o.Height);
}

TfrxIEMPage* TfrxIEMatrix::GetIEPages(int page) const {
  // Out of range gives nullptr, so the getters below answer 0, poPortrait or false for a missing
  // page.
  if (page < 0 || page >= GetPagesCount()) return nullptr;
  return pages_[static_cast<std::size_t>(page)].get();
}

long double TfrxIEMatrix::GetPageBreak(int p) const { return GetIEPages(p) ? GetIEPages(p)->PageEndY : 0; }
long double TfrxIEMatrix::GetPageWidth(int p) const { return GetIEPages(p) ? GetIEPages(p)->Width : 0; }
long double TfrxIEMatrix::GetPageHeight(int p) const { return GetIEPages(p) ? GetIEPages(p)->Height : 0; }
long double TfrxIEMatrix::GetPageLMargin(int p) const { return GetIEPages(p) ? GetIEPages(p)->LeftMargin : 0; }
long double TfrxIEMatrix::GetPageTMargin(int p) const { return GetIEPages(p) ? GetIEPages(p)->TopMargin : 0; }
long double TfrxIEMatrix::GetPageRMargin(int p) const { return GetIEPages(p) ? GetIEPages(p)->RightMargin : 0; }
long double TfrxIEMatrix::GetPageBMargin(int p) const { return GetIEPages(p) ? GetIEPages(p)->BottomMargin : 0; }
TPrinterOrientation TfrxIEMatrix::GetPageOrientation(int p) const {
  return GetIEPages(p) ? GetIEPages(p)->Orientation : poPortrait;
}
bool TfrxIEMatrix::GetPageMirrorMargin(int p) const { return GetIEPages(p) && GetIEPages(p)->MirrorMargins; }

}  // namespace report
