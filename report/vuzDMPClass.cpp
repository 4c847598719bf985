/*
 * Fits dot-matrix printing to a grid of character cells of width X and height Y. It snaps the
 * positions and sizes of memos, lines and commands to that grid and turns a command's text into
 * the raw bytes sent to the printer. It also defines a page whose paper is rounded to whole cells
 * and whose font is a fixed monospaced font with a style that the page's objects can inherit. The
 * line and command views add their own attributes to the prepared-page diff text. Paired start-up
 * and shutdown calls register and unregister these classes, counted so that nested pairs do the
 * work only once.
 */
#include "report/vuzDMPClass.h"

#include <cmath>

#include "platform/rtl/classes.h"
#include "platform/rtl/format.h"
#include "report/codec/vuzXML.h"
#include "report/res/vuzRes.h"
#include "report/vuzDMPMemo.h"
#include "report/vuzDsgnIntf.h"

using rtl::operator""_cp;

namespace report {

// Function-local static, built on the first call and returned by reference afterwards;
// DMPFontStylesType points at this same object.
const rtl::TEnumType& DMPFontStyleType() {
  static const rtl::TEnumType type{"TfrxDMPFontStyle",
                                   {"fsxBold", "fsxItalic", "fsxUnderline", "fsxSuperScript", "fsxSubScript",
                                    "fsxCondensed", "fsxWide", "fsx12cpi", "fsx15cpi"}};
  return type;
}

const rtl::TSetType& DMPFontStylesType() {
  static const rtl::TSetType type{"TfrxDMPFontStyles", &DMPFontStyleType()};
  return type;
}

// Every style bit other than bold, italic and underline is dropped from the screen font, so
// condensed, wide and cpi styles do not change how it looks.
void vuzResetDMPFont(gfx::TFont& font, TfrxDMPFontStyles style) {
  font.SetName("Courier New");
  font.SetSize(12);
  // Bold, italic and underline share their bits with the screen font's.
  font.SetStyle(gfx::TFontStyles::FromBits(style & ((1u << fsxBold) | (1u << fsxItalic) | (1u << fsxUnderline))));
}

// ---------------------------------------------------------------- snapping

namespace {
// The cell width and height that every snap function below uses.
constexpr long double X = fr1CharX;
constexpr long double Y = fr1CharY;
// Whole cells below (towards zero) or nearest (halves to even).
long double Trunc(long double x, long double cell) { return std::trunc(x / cell) * cell; }
long double Round(long double x, long double cell) { return std::nearbyint(x / cell) * cell; }
}  // namespace

// Worked with a cell of 10: Round(25) gives nearbyint(2.5) = 2, so 20, and Round(35) gives 40;
// Trunc(-15) gives -10. Right-aligned memos truncate, so their left edge never moves right.
long double vuzDMPMemoLeft(long double x, TfrxAlign align) { return align == baRight ? Trunc(x, X) : Round(x, X); }
long double vuzDMPMemoWidth(long double x) { return Round(x, X); }
long double vuzDMPMemoTopOrHeight(long double x) { return Round(x, Y); }

// Lines sit on the middle of a cell. With a cell of 10: x = 23 left-aligned gives 20 + 5 = 25;
// right-aligned gives 20 - 5 = 15; x = -7 gives trunc 0 - 5 = -5.
long double vuzDMPLineLeft(long double x, TfrxAlign align) {
  if (x < 0) return Trunc(x, X) - X / 2;
  if (align == baRight) return Round(x, X) - X / 2;
  return Trunc(x, X) + X / 2;
}

// Like a line's left edge, a line's top lands half a cell below a cell boundary.
long double vuzDMPLineTop(long double x) { return Trunc(x, Y) + Y / 2; }
// A width-aligned line truncates, so it never grows past the space it was stretched over.
long double vuzDMPLineWidth(long double x, TfrxAlign align) { return align == baWidth ? Trunc(x, X) : Round(x, X); }
long double vuzDMPCommandLeft(long double x) { return Round(x, X); }
long double vuzDMPCommandTop(long double x) { return Round(x, Y); }

// ---------------------------------------------------------------- commands

namespace {
char ByteOf(const AnsiString& text, int value) {
  // A code that does not fit a byte is as wrong as one that is no number:
  // cutting it down would send the printer some other command.
  if (value < 0 || value > 255) throw rtl::EConvertError("'"_cp + text + "' — недопустимое значение байта"_cp);
  // Going through unsigned char keeps codes 128 to 255 as the same byte whether char is signed or
  // not.
  return static_cast<char>(static_cast<unsigned char>(value));
}
}  // namespace

// Two notations: "#27#64" holds decimal codes, one between each pair of '#', giving bytes 27 and
// 64; without a leading '#', "1B40" holds hex pairs, giving bytes 27 and 64 as well. A bad code
// throws from StrToInt or ByteOf, so no partial bytes are returned.
AnsiString vuzDMPCommandBytes(const AnsiString& command) {
  AnsiString bytes;
  if (!command.empty() && command[0] == '#') {
    // The added '#' closes the last code, so the loop finds an end for every part.
    const AnsiString s = command + "#";
    std::size_t start = 1;
    for (std::size_t hash = s.find('#', start); hash != AnsiString::npos; hash = s.find('#', start)) {
      const AnsiString part = s.substr(start, hash - start);
      bytes += ByteOf(part, rtl::StrToInt(part));
      start = hash + 1;
    }
    return bytes;
  }
  // The pair must be complete: a final odd character adds no byte.
  for (std::size_t i = 0; i + 1 < command.size(); i += 2) {
    const AnsiString pair = command.substr(i, 2);
    bytes += ByteOf(pair, rtl::StrToInt("$" + pair));
  }
  return bytes;
}

// ---------------------------------------------------------------- TfrxDMPPage

TfrxDMPPage::TfrxDMPPage(rtl::TComponent* owner) : TfrxReportPage(owner) { ResetFontOptions(); }
TfrxDMPPage::TfrxDMPPage(rtl::TComponent* owner, std::uint16_t flags) : TfrxReportPage(owner, flags) {
  ResetFontOptions();
}

// The constructors call this, so every page starts with the fixed font in its current style.
void TfrxDMPPage::ResetFontOptions() {
  // The fixed font is not a change the page's objects should take as theirs.
  Font()->OnChange = nullptr;
  vuzResetDMPFont(*Font(), fontStyle_);
}

// Only the bits in kDMPFontStyleMask are kept. Children that have ParentFont set are told again so
// that they copy the new style.
void TfrxDMPPage::SetFontStyle(TfrxDMPFontStyles value) {
  fontStyle_ = value & kDMPFontStyleMask;
  ResetFontOptions();
  // Parents come before their children, so each takes the updated font.
  const std::vector<TfrxComponent*> all = GetAllObjects();
  for (TfrxComponent* c : all)
    if (c->ParentFont()) c->SetParentFont(true);
}

// Converts the paper width to cell units through fr01cm, rounds it to whole cells, and converts it
// back.
void TfrxDMPPage::RoundWidthToCells() { SetPaperWidthDirect(Round(PaperWidth() * fr01cm, X) / fr01cm); }
void TfrxDMPPage::RoundHeightToCells() { SetPaperHeightDirect(Round(PaperHeight() * fr01cm, Y) / fr01cm); }

// The margins are one cell each. The paper is truncated here, so the default size never grows
// beyond the base class's size.
void TfrxDMPPage::SetDefaults() {
  TfrxReportPage::SetDefaults();
  SetLeftMargin(X / fr01cm);
  SetRightMargin(X / fr01cm);
  SetTopMargin(Y / fr01cm);
  SetBottomMargin(Y / fr01cm);
  SetPaperWidthDirect(Trunc(PaperWidth() * fr01cm, X) / fr01cm);
  SetPaperHeightDirect(Trunc(PaperHeight() * fr01cm, Y) / fr01cm);
  UpdateDimensions();
}

// Sizes the user chooses are rounded to the nearest cell rather than truncated, and the dimensions
// are updated after rounding.
void TfrxDMPPage::SetPaperSize(int value) {
  TfrxReportPage::SetPaperSize(value);
  RoundWidthToCells();
  RoundHeightToCells();
  UpdateDimensions();
}

void TfrxDMPPage::SetPaperWidth(long double value) {
  TfrxReportPage::SetPaperWidth(value);
  RoundWidthToCells();
  UpdateDimensions();
}

void TfrxDMPPage::SetPaperHeight(long double value) {
  TfrxReportPage::SetPaperHeight(value);
  RoundHeightToCells();
  UpdateDimensions();
}

const rtl::TClassInfo& TfrxDMPPage::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxDMPPage>("TfrxDMPPage", &TfrxReportPage::StaticClass())
          .Creatable()
          .Set("FontStyle", DMPFontStylesType(), &TfrxDMPPage::FontStyle, &TfrxDMPPage::SetFontStyle)
          .Default(0)
          .Build();
  return info;
}

// Gives null for a null object and for an object whose page is not a dot-matrix page.
TfrxDMPPage* vuzDMPPageOf(const TfrxComponent* object) {
  return object ? dynamic_cast<TfrxDMPPage*>(object->GetPage()) : nullptr;
}

namespace {
// Compares only the masked bits. When they differ, it writes this side's masked value as a decimal
// integer.
AnsiString FontStyleDiff(TfrxDMPFontStyles mine, TfrxDMPFontStyles theirs) {
  if ((mine & kDMPFontStyleMask) == (theirs & kDMPFontStyleMask)) return AnsiString();
  return " FontStyle=\"" + rtl::IntToStr(static_cast<int>(mine & kDMPFontStyleMask)) + "\"";
}
}  // namespace

// ---------------------------------------------------------------- TfrxDMPLineView

// The base constructor followed the parent's font without this class's
// override: a line placed on a styled page takes the page's style now.
TfrxDMPLineView::TfrxDMPLineView(rtl::TComponent* owner) : TfrxCustomLineView(owner) {
  if (ParentFont()) SetParentFont(true);
}
TfrxDMPLineView::TfrxDMPLineView(rtl::TComponent* owner, std::uint16_t flags) : TfrxCustomLineView(owner, flags) {
  if (ParentFont()) SetParentFont(true);
}

void TfrxDMPLineView::SetLeft(long double value) { TfrxCustomLineView::SetLeft(vuzDMPLineLeft(value, Align())); }
void TfrxDMPLineView::SetTop(long double value) { TfrxCustomLineView::SetTop(vuzDMPLineTop(value)); }
void TfrxDMPLineView::SetWidth(long double value) { TfrxCustomLineView::SetWidth(vuzDMPLineWidth(value, Align())); }

// Setting a style explicitly clears ParentFont, so the page's SetFontStyle loop passes this line
// by.
void TfrxDMPLineView::SetFontStyle(TfrxDMPFontStyles value) {
  fontStyle_ = value & kDMPFontStyleMask;
  TfrxCustomLineView::SetParentFont(false);
}

// Turning the option on copies the page's style; without a dot-matrix page the line keeps its own.
void TfrxDMPLineView::SetParentFont(bool value) {
  TfrxCustomLineView::SetParentFont(value);
  if (!value) return;
  if (TfrxDMPPage* page = vuzDMPPageOf(this)) fontStyle_ = page->FontStyle();
}

// FontStyle is compared only against another dot-matrix line; any other kind of object adds
// nothing here.
AnsiString TfrxDMPLineView::Diff(TfrxComponent* other) {
  AnsiString s = TfrxView::Diff(other);
  if (auto* line = dynamic_cast<TfrxDMPLineView*>(other)) s += FontStyleDiff(fontStyle_, line->fontStyle_);
  return s;
}

AnsiString TfrxDMPLineView::GetDescription() const { return vuzResources().Get("obDMPLine"); }

const rtl::TClassInfo& TfrxDMPLineView::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxDMPLineView>("TfrxDMPLineView", &TfrxCustomLineView::StaticClass())
          .Creatable()
          .Set("FontStyle", DMPFontStylesType(), &TfrxDMPLineView::FontStyle, &TfrxDMPLineView::SetFontStyle)
          .Stored(&TfrxDMPLineView::IsFontStyleStored)
          .Property("ParentFont", &TfrxComponent::ParentFont, [](TfrxDMPLineView& v, bool on) { v.SetParentFont(on); })
          .Default(true)
          .Build();
  return info;
}

// ---------------------------------------------------------------- TfrxDMPCommand

void TfrxDMPCommand::SetLeft(long double value) { TfrxView::SetLeft(vuzDMPCommandLeft(value)); }
void TfrxDMPCommand::SetTop(long double value) { TfrxView::SetTop(vuzDMPCommandTop(value)); }

// Against an object that is not a command, the Command attribute is always written, even when it
// is empty.
AnsiString TfrxDMPCommand::Diff(TfrxComponent* other) {
  AnsiString s = TfrxView::Diff(other);
  auto* command = dynamic_cast<TfrxDMPCommand*>(other);
  if (!command || command->command_ != command_) s += " Command=\"" + vuzStrToXML(command_) + "\"";
  return s;
}

AnsiString TfrxDMPCommand::GetDescription() const { return vuzResources().Get("obDMPCmd"); }

const rtl::TClassInfo& TfrxDMPCommand::StaticClass() {
  static const rtl::TClassInfo info = rtl::TClassBuilder<TfrxDMPCommand>("TfrxDMPCommand", &TfrxView::StaticClass())
                                          .Creatable()
                                          .Property("Command", &TfrxDMPCommand::Command, &TfrxDMPCommand::SetCommand)
                                          .Build();
  return info;
}

// ---------------------------------------------------------------- start-up

namespace {
// Counts unmatched start-up calls. Only the first start-up registers and only the matching last
// shutdown unregisters; a shutdown at zero does nothing.
int g_dmpNesting = 0;
// The objects the designer offers on dot-matrix pages.
std::vector<const rtl::TClassInfo*> DMPObjectClasses() {
  return {&TfrxDMPMemoView::StaticClass(), &TfrxDMPLineView::StaticClass(), &TfrxDMPCommand::StaticClass()};
}
}  // namespace

// Registers the page class, then each object class of DMPObjectClasses under the ctDMP category.
void DMPClassesStartup() {
  if (g_dmpNesting++ > 0) return;
  vuzRegisterReportClass(TfrxDMPPage::StaticClass());
  for (const rtl::TClassInfo* cls : DMPObjectClasses())
    vuzObjects().RegisterObject1(cls, nullptr, AnsiString(), AnsiString(), 0, -1, ctDMP);
}

// Unregisters the objects before the page class, the reverse of the order they were registered in.
void DMPClassesShutdown() {
  if (g_dmpNesting == 0 || --g_dmpNesting > 0) return;
  for (const rtl::TClassInfo* cls : DMPObjectClasses()) vuzObjects().Unregister(cls);
  rtl::UnRegisterClass(TfrxDMPPage::StaticClass().Name());
}

}  // namespace report
