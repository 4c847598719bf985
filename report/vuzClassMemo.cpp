// The text object's properties, its printing cycle (BeforePrint, GetData,
// AfterPrint), value formatting, styles, Diff and reflection. Geometry,
// measuring, drawing and splitting are in vuzClassMemoDraw.cpp.
#include "report/vuzClassMemo.h"

#include <cmath>
#include <string_view>
#include <typeinfo>

#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "report/codec/vuzXML.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzDiffAttributes.h"
#include "report/vuzStyles.h"
#include "report/vuzVariables.h"

namespace report {

// ---------------------------------------------------------------- construction

TfrxCustomMemoView::TfrxCustomMemoView(rtl::TComponent* owner) : TfrxStretcheable(owner) { InitMemo(); }

// Both constructors end in InitMemo, so a memo always starts with ParentFont on and csDefaultDiff
// cleared.
TfrxCustomMemoView::TfrxCustomMemoView(rtl::TComponent* owner, std::uint16_t flags) : TfrxStretcheable(owner, flags) {
  InitMemo();
}

// Ends the notification link that SetFlowTo registered on the target, so the target no longer
// holds this memo to notify.
TfrxCustomMemoView::~TfrxCustomMemoView() {
  if (flowTo_) flowTo_->RemoveFreeNotification(this);
}

// Only the csDefaultDiff bit is cleared; the style's other bits stay as they were.
void TfrxCustomMemoView::InitMemo() {
  SetParentFont(true);
  SetFrComponentStyle(FrComponentStyle() & ~static_cast<TfrxComponentStyle>(csDefaultDiff));
}

// Passing the memo itself clears the link, as null does; setting the same target again changes
// nothing.
void TfrxCustomMemoView::SetFlowTo(TfrxCustomMemoView* v) {
  if (v == this) v = nullptr;  // a memo cannot flow into itself
  if (flowTo_ == v) return;
  // One link serves both directions: when the old target flows back into
  // this memo, it still needs to hear when this one goes, so the link stays
  // (dropping it left the other memo pointing at a freed one in Clear).
  if (flowTo_ && flowTo_->FlowTo() != this) flowTo_->RemoveFreeNotification(this);
  flowTo_ = v;
  // The target now reports its removal through Notification, which clears flowTo_.
  if (flowTo_) flowTo_->FreeNotificationAlways(this);
}

void TfrxCustomMemoView::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TfrxStretcheable::Notification(component, operation);
  if (operation == rtl::opRemove && component == flowTo_) flowTo_ = nullptr;
}

// Highlight is stored only when its condition holds more than blanks.
bool TfrxCustomMemoView::IsHighlightStored() const { return !rtl::Trim(highlight_->Condition()).empty(); }

AnsiString TfrxCustomMemoView::GetDescription() const { return vuzResources().Get("obText"); }
AnsiString TfrxSysMemoView::GetDescription() const { return vuzResources().Get("obSysText"); }

// ---------------------------------------------------------------- text

bool TfrxCustomMemoView::ConvertsCharset() const { return Font()->Charset() != DEFAULT_CHARSET && !useDefaultCharset_; }

// Converts through the font's charset whatever UseDefaultCharset says, unlike the expression and
// formatting paths.
AnsiString TfrxCustomMemoView::AnsiText() const { return _UnicodeToAnsi(Text(), Font()->Charset()); }

void TfrxCustomMemoView::SetAnsiText(const AnsiString& text) { SetText(AnsiToUnicode(text, Font()->Charset())); }

// ---------------------------------------------------------------- the report

namespace {
// The memo's report is either a full report, reached through AsReport, or a memo report link; the
// Report helpers below try the full report first.
TfrxMemoReportLink* LinkOf(const TfrxComponent& c) { return dynamic_cast<TfrxMemoReportLink*>(c.GetReport()); }
TfrxReport* ReportOf(const TfrxComponent& c) {
  TfrxComponent* report = c.GetReport();
  return report ? report->AsReport() : nullptr;
}
}  // namespace

// A full report is asked first, then a link; with neither, the result is a Null variant.
rtl::Variant TfrxCustomMemoView::ReportCalc(const AnsiString& expression) const {
  if (TfrxReport* report = ReportOf(*this)) return report->Calc(expression);
  if (TfrxMemoReportLink* link = LinkOf(*this)) return link->Calc(expression);
  return rtl::Variant::Null();
}

void TfrxCustomMemoView::ReportSetLocalValue(const rtl::Variant& value) const {
  if (TfrxReport* report = ReportOf(*this)) {
    report->SetLocalValue(value);
    return;
  }
  if (TfrxMemoReportLink* link = LinkOf(*this)) link->SetLocalValue(value);
}

// When a full report has no style list, nullptr is returned without trying a link.
TfrxStyleItem* TfrxCustomMemoView::ReportFindStyle(const AnsiString& name) const {
  if (TfrxReport* report = ReportOf(*this)) return report->Styles() ? report->Styles()->Find(name) : nullptr;
  if (TfrxMemoReportLink* link = LinkOf(*this)) return link->FindStyle(name);
  return nullptr;
}

// ---------------------------------------------------------------- formatting

namespace {

// Copies the four fields that value formatting reads.
TfrxValueFormat ValueFormatOf(const TfrxFormat& format) {
  TfrxValueFormat f;
  f.Kind = format.Kind();
  f.DecimalSeparator = format.DecimalSeparator();
  f.ThousandSeparator = format.ThousandSeparator();
  f.FormatStr = format.FormatStr();
  return f;
}

enum class TMacro { None, TotalPages, CopyName };

}  // namespace

// One expression of the text, with what does not change from row to row
// worked out once: its inline format, the narrowed text the report
// evaluates, and whether it is a placeholder left for draw time.
struct TfrxCustomMemoView::PreparedExpression {
  // The expression without its inline format, narrowed to the charset used when it was prepared.
  AnsiString narrowed;
  TMacro macro = TMacro::None;
  // When set, format replaces the display format for this expression only.
  bool hasFormat = false;
  TfrxValueFormat format;
};

// Text, both delimiters and charset form the cache key; a change in any of them rebuilds the whole
// entry.
struct TfrxCustomMemoView::PreparedText {
  WideString text, open, close;
  int charset = 0;
  bool hasOpen = false;
  TfrxExpressionParts cut;
  std::vector<PreparedExpression> expressions;  // one for each part of `cut`
};

// With no format given, the display format is used; kNoConversion is passed when the font's
// charset is not converted.
WideString TfrxCustomMemoView::FormatData(const rtl::Variant& value, const TfrxFormat* format) {
  return vuzFormatValue(value, ValueFormatOf(format ? *format : *displayFormat_),
                        ConvertsCharset() ? int{Font()->Charset()} : kNoConversion);
}

// When the charset is not converted, expressions are narrowed with DEFAULT_CHARSET, whereas
// formatting then passes kNoConversion.
int TfrxCustomMemoView::ExpressionCharset() const {
  return ConvertsCharset() ? int{Font()->Charset()} : int{DEFAULT_CHARSET};
}

// vuzSplitInlineFormat returns true when the text carries an inline format and leaves the bare
// expression in expression; otherwise expression stays the whole text. Macro names match
// regardless of case, so totalpages# is recognised too.
TfrxCustomMemoView::PreparedExpression TfrxCustomMemoView::PrepareExpression(const WideString& text,
                                                                             int charset) const {
  PreparedExpression p;
  WideString expression = text;
  TfrxValueFormat inlineFormat;
  if (vuzSplitInlineFormat(text, expression, inlineFormat)) {
    // As an inline TfrxFormat holds it: no thousand separator of its own.
    p.hasFormat = true;
    p.format.Kind = inlineFormat.Kind;
    p.format.DecimalSeparator = inlineFormat.DecimalSeparator;
    p.format.FormatStr = inlineFormat.FormatStr;
  }
  p.narrowed = _UnicodeToAnsi(expression, charset);
  if (rtl::SameText(p.narrowed, "TOTALPAGES#"))
    p.macro = TMacro::TotalPages;
  else if (rtl::SameText(p.narrowed, "COPYNAME#"))
    p.macro = TMacro::CopyName;
  return p;
}

// Placeholder macros put their fixed string into CurrentValue instead of being evaluated; anything
// else is calculated by the report. CurrentValue keeps the value even when HideZeros blanks the
// output, and an inline format wins over the display format.
WideString TfrxCustomMemoView::CalcAndFormat(const PreparedExpression& p) {
  switch (p.macro) {
    case TMacro::TotalPages: CurrentValue = rtl::Variant(WideString(kTotalPagesMacro)); break;
    case TMacro::CopyName: CurrentValue = rtl::Variant(WideString(kCopyNameMacro)); break;
    case TMacro::None: CurrentValue = ReportCalc(p.narrowed); break;
  }
  if (hideZeros_ && vuzIsHiddenZero(CurrentValue)) return WideString();
  const int charset = ConvertsCharset() ? int{Font()->Charset()} : kNoConversion;
  if (p.hasFormat) return vuzFormatValue(CurrentValue, p.format, charset);
  return vuzFormatValue(CurrentValue, ValueFormatOf(*displayFormat_), charset);
}

// Prepares the expression on every call, bypassing the cache that PrepareText keeps.
WideString TfrxCustomMemoView::CalcAndFormat(const WideString& text) {
  return CalcAndFormat(PrepareExpression(text, ExpressionCharset()));
}

// Returns the cached entry when text, delimiters and charset all match; otherwise it builds a new
// entry and replaces the cache. Because the entry is shared, a caller can keep using it even if a
// nested call replaces prepared_ in the meantime.
std::shared_ptr<const TfrxCustomMemoView::PreparedText> TfrxCustomMemoView::PrepareText(const WideString& text,
                                                                                        int charset) {
  const PreparedText* p = prepared_.get();
  if (p && p->charset == charset && p->text == text && p->open == openDelimiter_ && p->close == closeDelimiter_)
    return prepared_;
  auto fresh = std::make_shared<PreparedText>();
  fresh->text = text;
  fresh->open = openDelimiter_;
  fresh->close = closeDelimiter_;
  fresh->charset = charset;
  fresh->hasOpen = vuzSplitExpressions(text, openDelimiter_, closeDelimiter_, fresh->cut);
  // Each part's prepared expression sits at that part's index, which the loop in GetData relies
  // on.
  fresh->expressions.reserve(fresh->cut.parts.size());
  for (const TfrxExpressionParts::Part& part : fresh->cut.parts)
    fresh->expressions.push_back(PrepareExpression(part.expression, charset));
  prepared_ = fresh;
  return prepared_;
}

// Leaves the text alone when expressions are off.
void TfrxCustomMemoView::ExtractMacros() {
  if (!allowExpressions_) return;
  // Most texts hold no placeholder: only those that might are looked at, and
  // only they are joined into one text (a large one costs its size again).
  bool placeholder = false;
  for (int i = 0; i < memo_->Count() && !placeholder; ++i)
    placeholder = memo_->LineRef(i).find(u'#') != WideString::npos;
  if (!placeholder) return;
  WideString text = Text();
  WideString copyName;
  if (TfrxVariables* globals = vuzGlobalVariables()) {
    // The copy name is read from a global variable named after the copy number, such as CopyName2
    // for copy 2; if that variable is missing, the name stays empty.
    const AnsiString name = "CopyName" + rtl::IntToStr(CopyNumber);
    if (globals->IndexOf(name) != -1) copyName = rtl::VarToWideStr(globals->GetVariable(name));
  }
  // The text is rewritten only when vuzReplaceMacros reports a change.
  if (vuzReplaceMacros(text, PageTotal, copyName)) SetText(text);
}

AnsiString TfrxCustomMemoView::GetComponentText() {
  AnsiString s = AnsiText();
  // Only the first total-pages placeholder is replaced, and only when expressions are allowed.
  if (allowExpressions_) vuzReplaceFirstTotalPages(s, PageTotal);
  return s;
}

// ---------------------------------------------------------------- printing

void TfrxCustomMemoView::BeforePrint() {
  // The template text is saved before filling so that AfterPrint can restore it; data fields get
  // their text from the data set on each GetData, so nothing is saved for them.
  TfrxStretcheable::BeforePrint();
  if (!IsDataField()) memo_->GetTextStr(SavedText);
}

void TfrxCustomMemoView::AfterPrint() {
  // Restores the text before the base's AfterPrint, the reverse of the order in BeforePrint.
  if (!IsDataField()) SetText(SavedText);
  TfrxStretcheable::AfterPrint();
}

void TfrxCustomMemoView::GetData() {
  TfrxStretcheable::GetData();
  const bool convert = ConvertsCharset();
  const int charset = Font()->Charset();

  // A data field takes its text from the data set; expressions in it are then not evaluated.
  if (IsDataField()) {
    TfrxDataSet* ds = DataSet();
    if (ds->IsBlobField(DataField())) {
      // A blob holds lines: loaded as they are, without formatting.
      ds->AssignBlobTo(DataField(), memo_.get());
    } else {
      CurrentValue = ds->GetValue(DataField());
      WideString text;
      // Any display format other than text formats the raw value; the text kind uses the data
      // set's own display text, narrowed to the font's charset and widened back when converting.
      if (displayFormat_->Kind() != fkText) {
        text = FormatData(CurrentValue);
      } else {
        text = ds->GetDisplayText(DataField());
        if (convert) text = AnsiToUnicode(_UnicodeToAnsi(text, charset), charset);
      }
      // Applied after formatting, so a hidden zero prints empty whichever branch produced the
      // text.
      if (hideZeros_ && vuzIsHiddenZero(CurrentValue)) text.clear();
      SetText(text);
    }
  } else if (allowExpressions_) {
    // The delimiter pair is split again only when ExpressionDelimiters has changed since the last
    // split, or when it is empty.
    if (splitDelimitersOf_.empty() || splitDelimitersOf_ != expressionDelimiters_) {
      vuzSplitDelimiters(rtl::AnsiToWide(expressionDelimiters_), openDelimiter_, closeDelimiter_);
      splitDelimitersOf_ = expressionDelimiters_;
    }
    // Held for the whole filling: an expression may reach this memo again.
    memo_->GetTextStr(fillSource_);
    const std::shared_ptr<const PreparedText> prepared = PrepareText(fillSource_, ExpressionCharset());
    // Text without an opening delimiter is left unchanged.
    if (prepared->hasOpen) {
      if (prepared->cut.parts.empty()) {
        SetText(prepared->text);
      } else {
        // A local buffer while an expression runs: it may fill this memo again.
        WideString filled = std::move(filled_);
        filled.clear();
        // Each part adds its literal lead-in and then its value: with delimiters [ and ], "Sum:
        // [A] of [B]." yields "Sum: ", the value of A, " of ", the value of B, and then the tail
        // ".".
        for (std::size_t k = 0; k < prepared->cut.parts.size(); ++k) {
          filled += prepared->cut.parts[k].text;
          filled += CalcAndFormat(prepared->expressions[k]);
        }
        filled += prepared->cut.tail;
        SetText(filled);
        // Moved back so that the next row reuses the buffer's capacity.
        filled_ = std::move(filled);
      }
    }
  }

  // Hands the report the value of the last expression or field that set CurrentValue.
  ReportSetLocalValue(CurrentValue);

  // Reset first, so a highlight is active only when its condition evaluates to a non-null true on
  // this row.
  highlight_->SetActive(false);
  if (!highlight_->Condition().empty()) {
    const rtl::Variant active = ReportCalc(highlight_->Condition());
    highlight_->SetActive(!active.IsNull() && active.AsBoolean());
  }

  // Text equal to the previous row's is blanked and the stored previous text is kept, so a run of
  // A, A, A prints A followed by two blanks.
  if (suppressRepeated_) {
    const WideString text = Text();
    if (!PreviousText.IsNull() && rtl::VarToWideStr(PreviousText) == text)
      SetText(WideString());
    else
      PreviousText = rtl::Variant(text);
  }

  if (flowTo_) {
    // What does not fit here is printed there, verbatim.
    InitPart();
    DrawPart();
    flowTo_->SetText(RemainderText);
    // Expressions stay off on the target after this row.
    flowTo_->SetAllowExpressions(false);
  }
}

// ---------------------------------------------------------------- styles

void TfrxCustomMemoView::SetStyle(const AnsiString& name) {
  // The name is kept even when no style of that name is found, and then nothing is applied.
  style_ = name;
  if (TfrxStyleItem* item = ReportFindStyle(name)) ApplyStyle(item);
}

// A style sets color, font and frame together and leaves every other property untouched.
void TfrxCustomMemoView::ApplyStyle(TfrxStyleItem* style) {
  if (!style) return;
  SetColor(style->Color());
  SetFont(style->Font());
  Frame()->Assign(style->Frame());
}

// ---------------------------------------------------------------- Diff

namespace {

const char* BoolText(bool v) { return v ? "1" : "0"; }

// A line that is the same in UTF-8 and needs no escaping: plain ASCII
// without line ends, quotes, angle brackets or ampersands.
bool IsPlainLine(const WideString& line) {
  // Any character at or above 0x80, or one that needs escaping, sends the line through UTF-8 and
  // XML escaping.
  for (char16_t c : line)
    if (c >= 0x80 || c == u'\n' || c == u'\r' || c == u'"' || c == u'<' || c == u'>' || c == u'&') return false;
  return true;
}

// The text attribute as the prepared pages keep it: UTF-8, without the
// last line end.
void AppendStoredText(AnsiString& s, const TWideStrings& memo) {
  // The attribute is always written, as u="" when the memo has no lines.
  s += " u=\"";
  if (memo.Count() == 1) {
    // Most memos of a row hold one short plain line: copied as it is.
    const WideString& line = memo.LineRef(0);
    // A plain line is copied by narrowing each character to a byte, which keeps every character
    // because all are below 0x80.
    if (IsPlainLine(line))
      s.append(line.begin(), line.end());
    else
      s += vuzUtf8ToXML(rtl::WideToUtf8(line));
  } else if (memo.Count() > 1) {
    WideString text = memo.Text();
    // A trailing CR LF is dropped: lines a and b, joined as a CR LF b CR LF, are stored as a CR LF
    // b.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
    s += vuzUtf8ToXML(rtl::WideToUtf8(text));
  }
  s += '"';
}

}  // namespace

// When compared with a memo of another class or with nothing, a new default memo serves as the
// base, so only values that differ from the defaults are written.
AnsiString TfrxCustomMemoView::Diff(TfrxComponent* other) {
  std::unique_ptr<TfrxCustomMemoView> defaults;
  // The source object is of the memo's own class almost always: the type
  // test is much cheaper than the cast's walk through the classes.
  auto* m = other && typeid(*other) == typeid(*this) ? static_cast<TfrxCustomMemoView*>(other)
                                                     : dynamic_cast<TfrxCustomMemoView*>(other);
  if (!m) {
    defaults = std::make_unique<TfrxCustomMemoView>(nullptr);
    m = defaults.get();
  }
  // What TfrxStretcheable::Diff (the view's) gives, written onto one text.
  AnsiString s;
  // The base attributes come first, then this memo's own; each is written only when it differs
  // from the other memo's value, but the text attribute is written every time.
  AppendInternalDiff(s, m);
  AppendViewDiff(s, m);
  auto floatAttr = [&](const char* name, long double mine, long double theirs) {
    // vuzFloatDiffers decides float equality, so this test is not a plain !=.
    if (vuzFloatDiffers(mine, theirs)) vuzAppendAttr(s, name, rtl::FloatToStr(mine));
  };
  auto boolAttr = [&](const char* name, bool mine, bool theirs) {
    if (mine != theirs) vuzAppendAttr(s, name, BoolText(mine));
  };
  auto ordAttr = [&](const char* name, long long mine, long long theirs) {
    if (mine != theirs) vuzAppendAttr(s, name, rtl::IntToStr(mine));
  };
  auto strAttr = [&](const char* name, const AnsiString& mine, const AnsiString& theirs) {
    if (mine != theirs) vuzAppendAttr(s, name, vuzStrToXML(mine));
  };

  boolAttr("AutoWidth", autoWidth_, m->autoWidth_);
  floatAttr("CharSpacing", charSpacing_, m->charSpacing_);
  floatAttr("GapX", gapX_, m->gapX_);
  floatAttr("GapY", gapY_, m->gapY_);
  ordAttr("HAlign", hAlign_, m->hAlign_);
  boolAttr("Highlight.Active", highlight_->Active(), m->highlight_->Active());
  floatAttr("LineSpacing", lineSpacing_, m->lineSpacing_);
  boolAttr("UseDefaultCharset", useDefaultCharset_, m->useDefaultCharset_);
  AppendStoredText(s, *memo_);
  floatAttr("ParagraphGap", paragraphGap_, m->paragraphGap_);
  ordAttr("Rotation", rotation_, m->rotation_);
  boolAttr("RTLReading", rtlReading_, m->rtlReading_);
  boolAttr("Underlines", underlines_, m->underlines_);
  ordAttr("VAlign", vAlign_, m->vAlign_);
  boolAttr("WordWrap", wordWrap_, m->wordWrap_);
  ordAttr("DisplayFormat.Kind", displayFormat_->Kind(), m->displayFormat_->Kind());
  strAttr("DisplayFormat.DecimalSeparator", displayFormat_->DecimalSeparator(), m->displayFormat_->DecimalSeparator());
  strAttr("DisplayFormat.ThousandSeparator", displayFormat_->ThousandSeparator(),
          m->displayFormat_->ThousandSeparator());
  strAttr("DisplayFormat.FormatStr", displayFormat_->FormatStr(), m->displayFormat_->FormatStr());
  // The part stored now starts or ends inside a paragraph; the next part
  // continues the paragraph this one cut.
  if (firstParaBreak_) vuzAppendAttr(s, "FirstParaBreak", "1");
  if (lastParaBreak_) vuzAppendAttr(s, "LastParaBreak", "1");
  // Diff changes state: the break that ends this part becomes the next part's starting break and
  // the end flag is cleared, so two calls in a row can give different results.
  firstParaBreak_ = lastParaBreak_;
  lastParaBreak_ = false;
  return s;
}

// ---------------------------------------------------------------- reflection

namespace {

// The published values of the text object, each with its template default,
// in stored order; `only` limits them to a subset (the system-text object).
template <class C>
void PublishMemo(rtl::TClassBuilder<C>& b, bool full) {
  using M = TfrxCustomMemoView;
  // full is false for the system-text object, which then publishes only the properties outside
  // these branches.
  if (full) {
    b.Property("AllowExpressions", &M::AllowExpressions, &M::SetAllowExpressions).Default(true);
    b.Property("AllowHTMLTags", &M::AllowHTMLTags, &M::SetAllowHTMLTags).Default(false);
  }
  b.Property("AutoWidth", &M::AutoWidth, &M::SetAutoWidth).Default(false);
  ViewProps::BrushStyle(b);
  b.Property("CharSpacing", &M::CharSpacing, &M::SetCharSpacing).Stored(&M::IsCharSpacingStored);
  if (full) b.Property("Clipped", &M::Clipped, &M::SetClipped).Default(true);
  ViewProps::Color(b);
  if (full) {
    ViewProps::Cursor(b);
    ViewProps::DataField(b);
    ViewProps::DataSet(b);
    ViewProps::DataSetName(b);
  }
  b.Property("DisplayFormat", &M::DisplayFormat, &M::SetDisplayFormat);
  if (full) {
    b.Property("ExpressionDelimiters", &M::ExpressionDelimiters, &M::SetExpressionDelimiters)
        .Stored(&M::IsExpressionDelimitersStored);
    b.Property("FirstParaBreak", &M::FirstParaBreak, &M::SetFirstParaBreak).Default(false);
    b.Property("LastParaBreak", &M::LastParaBreak, &M::SetLastParaBreak).Default(false);
    b.Property("FlowTo", &M::FlowTo, &M::SetFlowTo);
  }
  b.Property("Font", &TfrxComponent::Font, [](C& v, gfx::TFont* f) {
     v.SetFont(f);
   }).Stored(&TfrxComponent::IsFontStored);
  ViewProps::Frame(b);
  b.Property("GapX", &M::GapX, &M::SetGapX).Stored(&M::IsGapXStored);
  b.Property("GapY", &M::GapY, &M::SetGapY).Stored(&M::IsGapYStored);
  b.Enum("HAlign", HAlignType(), &M::HAlign, &M::SetHAlign).Default(haLeft);
  b.Property("HideZeros", &M::HideZeros, &M::SetHideZeros).Default(false);
  b.Property("Highlight", &M::Highlight, &M::SetHighlight).Stored(&M::IsHighlightStored);
  if (full) b.Property("LineSpacing", &M::LineSpacing, &M::SetLineSpacing).Stored(&M::IsLineSpacingStored);
  b.Property("Memo", &M::Memo, &M::SetMemo);
  if (full) b.Property("ParagraphGap", &M::ParagraphGap, &M::SetParagraphGap).Stored(&M::IsParagraphGapStored);
  b.Property("ParentFont", &TfrxComponent::ParentFont, [](C& v, bool x) { v.SetParentFont(x); }).Default(true);
  b.Property("Rotation", &M::Rotation, &M::SetRotation).Default(0);
  b.Property("RTLReading", &M::RTLReading, &M::SetRTLReading).Default(false);
  b.Property("Style", &M::Style, &M::SetStyle);
  b.Property("SuppressRepeated", &M::SuppressRepeated, &M::SetSuppressRepeated).Default(false);
  if (full) {
    ViewProps::TagStr(b);
    ViewProps::URL(b);
    b.Property("Underlines", &M::Underlines, &M::SetUnderlines).Default(false);
    b.Property("UseDefaultCharset", &M::UseDefaultCharset, &M::SetUseDefaultCharset).Default(false);
  }
  b.Enum("VAlign", VAlignType(), &M::VAlign, &M::SetVAlign).Default(vaTop);
  if (full) b.Property("WordBreak", &M::WordBreak, &M::SetWordBreak).Default(false);
  b.Property("WordWrap", &M::WordWrap, &M::SetWordWrap).Default(true);
  if (full) b.Property("Wysiwyg", &M::Wysiwyg, &M::SetWysiwyg).Default(true);
}

}  // namespace

// The base memo class is creatable but publishes no properties of its own; TfrxMemoView publishes
// the full set and TfrxSysMemoView the subset.
const rtl::TClassInfo& TfrxCustomMemoView::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxCustomMemoView>("TfrxCustomMemoView", &TfrxStretcheable::StaticClass())
          .Creatable()
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxMemoView::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxMemoView> b("TfrxMemoView", &TfrxCustomMemoView::StaticClass());
    b.Creatable();
    PublishMemo(b, true);
    return b.Build();
  }();
  return info;
}

const rtl::TClassInfo& TfrxSysMemoView::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxSysMemoView> b("TfrxSysMemoView", &TfrxCustomMemoView::StaticClass());
    b.Creatable();
    PublishMemo(b, false);
    return b.Build();
  }();
  return info;
}

}  // namespace report
