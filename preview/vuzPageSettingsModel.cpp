/*
 * Keeps the page settings dialog's state as text fields and converts between millimetres, which
 * the page stores, and the designer's display unit. Show fills the fields from a page.
 * PaperChanged, SetPortrait and SizeEdited react to the user and keep the paper choice and the
 * sizes in step, and updating_ keeps one handler from acting while fields are being refilled.
 * Accept parses every field, checks its range and the room the margins leave, and only then writes
 * every property back to the page. Each field keeps the text it was shown with and the exact
 * millimetres behind it, so a field left untouched keeps its size without rounding loss.
 */
#include "preview/vuzPageSettingsModel.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "preview/vuzPreviewObjects.h"
#include "report/res/vuzRes.h"
#include "report/vuzPaperSizes.h"
#include "report/vuzUtils.h"

namespace preview {

namespace {
// Millimetres per display unit: 25.4 for inches, 10 for centimetres and for every other unit, so
// pixels and characters are shown as centimetres too.
long double Factor(int units) { return units == duInches ? 25.4L : 10.0L; }

// A parse exception answers false, and so does an infinite or NaN result, so only finite numbers
// reach the range checks.
bool ReadNumber(const AnsiString& text, long double& value) {
  try {
    value = report::vuzStrToFloat(text);
  } catch (const rtl::Exception&) {
    return false;
  }
  return std::isfinite(static_cast<double>(value));
}
}  // namespace

// Example: 50.8 mm in inches is 50.8 / 25.4 = 2, and 2 inches back is 2 × 25.4 = 50.8 mm.
long double vuzMmToUnits(int units, long double mm) { return mm / Factor(units); }
long double vuzUnitsToMm(int units, long double value) { return value * Factor(units); }

AnsiString vuzUnitName(int units) { return report::vuzResources().Get(units == duInches ? "uInch" : "uCm"); }

// An out-of-range unit falls back to centimetres before the unit name is looked up, so the labels
// and Factor agree; the paper names are listed in the printer's order, so a list position is also
// a printer paper index.
TfrxPageSettingsModel::TfrxPageSettingsModel(TfrxCustomPrinter& printer, int units)
    : printer_(printer), units_(units >= duCM && units <= duChars ? units : duCM) {
  state_.UnitName = vuzUnitName(units_);
  for (int i = 0; i < printer_.Papers().Count(); ++i) state_.Papers.push_back(vuzPaperShownName(printer_, i));
}

int TfrxPageSettingsModel::ChosenPaper() const {
  const TfrxNamedNumbers& papers = printer_.Papers();
  // A position outside the list, such as -1 when nothing is selected, counts as the custom paper.
  if (state_.Paper < 0 || state_.Paper >= papers.Count()) return report::DMPAPER_USER;
  return papers.Number(state_.Paper);
}

AnsiString TfrxPageSettingsModel::Show(long double mm) const { return report::vuzFloatToStr(vuzMmToUnits(units_, mm)); }

AnsiString* TfrxPageSettingsModel::FieldText(int field) {
  AnsiString* texts[kSizeCount] = {&state_.Width, &state_.Height, &state_.Left,
                                   &state_.Top,   &state_.Right,  &state_.Bottom};
  // The array follows the enum order kWidth to kBottom, so a field constant indexes its text
  // directly.
  return texts[field];
}

void TfrxPageSettingsModel::ShowSize(int field, long double mm) {
  // The exact millimetres are stored next to the text shown, so that Accept can recognise an
  // untouched field.
  shown_[field] = {Show(mm), mm};
  *FieldText(field) = shown_[field].Text;
}

void TfrxPageSettingsModel::Show(TfrxComponent* page) {
  // updating_ stays raised for the whole refill, so PaperChanged, SetPortrait and SizeEdited
  // reached in the meantime leave the state alone.
  updating_ = true;
  const int paper = static_cast<int>(vuzOrdProp(page, "PaperSize", report::DMPAPER_A4));
  int at = printer_.PaperIndex(paper);
  // A paper the printer lacks falls back to the custom entry; when that is missing too (index -1),
  // position 0 is chosen.
  if (at < 0) at = printer_.PaperIndex(report::DMPAPER_USER);
  state_.Paper = std::max(0, at);
  ShowSize(kWidth, vuzFloatPropOf(page, "PaperWidth", 210));
  ShowSize(kHeight, vuzFloatPropOf(page, "PaperHeight", 297));
  // Orientation 0 is portrait; any other value is landscape.
  state_.Portrait = vuzOrdProp(page, "Orientation", 0) == 0;
  const TfrxPageMargins m = vuzPageMargins(page);
  ShowSize(kLeft, m.Left);
  ShowSize(kTop, m.Top);
  ShowSize(kRight, m.Right);
  ShowSize(kBottom, m.Bottom);
  updating_ = false;
}

void TfrxPageSettingsModel::SetPortrait(bool portrait) {
  const bool turned = portrait != state_.Portrait;
  state_.Portrait = portrait;
  // A custom size turns with the page.
  if (turned && !updating_ && ChosenPaper() == report::DMPAPER_USER) {
    std::swap(state_.Width, state_.Height);
    std::swap(shown_[kWidth], shown_[kHeight]);
  }
  PaperChanged();
}

void TfrxPageSettingsModel::PaperChanged() {
  // Nothing happens during a refill or when the printer lists no papers.
  if (updating_ || state_.Papers.empty()) return;
  const int paper = ChosenPaper();
  if (paper == report::DMPAPER_USER) return;  // the size is what the fields say
  updating_ = true;
  // The printer is set to the chosen paper and orientation, and the width and height it then
  // reports are shown.
  printer_.SetViewParams(paper, 0, 0, state_.Portrait ? poPortrait : poLandscape);
  ShowSize(kWidth, printer_.PaperWidth());
  ShowSize(kHeight, printer_.PaperHeight());
  updating_ = false;
}

void TfrxPageSettingsModel::SizeEdited() {
  // Typing selects position 0. While updating_ is set, the edit came from the model itself, so the
  // choice stays.
  if (!updating_) state_.Paper = 0;
}

bool TfrxPageSettingsModel::Accept(TfrxComponent* page, AnsiString& error) {
  struct Field {
    int field;
    report::TfrxTextId name;
    long double mm;
  } fields[] = {{kWidth, report::TfrxTextId::PageWidth, 0}, {kHeight, report::TfrxTextId::PageHeight, 0},
                {kLeft, report::TfrxTextId::MarginLeft, 0}, {kRight, report::TfrxTextId::MarginRight, 0},
                {kTop, report::TfrxTextId::MarginTop, 0},   {kBottom, report::TfrxTextId::MarginBottom, 0}};
  // The fields are checked in this order and the first failure answers. The array order (width,
  // height, left, right, top, bottom) is what the index arithmetic below relies on.
  for (Field& f : fields) {
    const AnsiString& text = *FieldText(f.field);
    long double v = 0;
    if (!ReadNumber(text, v)) {
      error = report::vuzOwnText("zrNotANumber", {report::vuzGet(f.name), text});
      return false;
    }
    // A text left exactly as shown keeps the millimetres behind it; any edit, even to an equal
    // number, converts the typed value instead.
    f.mm = text == shown_[f.field].Text ? shown_[f.field].Mm : vuzUnitsToMm(units_, v);
    f.mm += 0.0L;  // -0 is 0
    // Sizes from the smallest paper to the largest a printer, the paper
    // table and the exports take; margins from 0 to the largest paper.
    const bool size = f.field == kWidth || f.field == kHeight;
    const long double least = size ? kSmallestPaperMm : 0;
    // The negated form also rejects a NaN.
    if (!(f.mm >= least && f.mm <= kLargestPaperMm)) {
      error = report::vuzOwnText("zrPageValueRange",
                                 {report::vuzGet(f.name), text, Show(least), Show(kLargestPaperMm), state_.UnitName});
      return false;
    }
  }
  // What the margins leave of the paper must hold a line: margins that meet
  // rebuilt a report into hundreds of empty pages.
  if (fields[0].mm - fields[2].mm - fields[3].mm < kSmallestPaperMm ||
      fields[1].mm - fields[4].mm - fields[5].mm < kSmallestPaperMm) {
    // Width less the left and right margins, and height less the top and bottom margins, must each
    // be at least the smallest paper.
    error = report::vuzOwnText("zrPageNoRoom", {Show(fields[0].mm), Show(fields[1].mm), state_.UnitName});
    return false;
  }
  const int paper = ChosenPaper();
  vuzSetProp(page, "Orientation", state_.Portrait ? 0 : 1);
  vuzSetFloatProp(page, "PaperWidth", fields[0].mm);
  vuzSetFloatProp(page, "PaperHeight", fields[1].mm);
  vuzSetProp(page, "PaperSize", paper);
  vuzSetFloatProp(page, "LeftMargin", fields[2].mm);
  vuzSetFloatProp(page, "RightMargin", fields[3].mm);
  vuzSetFloatProp(page, "TopMargin", fields[4].mm);
  vuzSetFloatProp(page, "BottomMargin", fields[5].mm);
  // The children are re-laid out only after every page property has been set.
  page->AlignChildren();
  return true;
}

// A function-local static, so there is one text for the whole process, created on first use.
rtl::WideString& vuzLastSearchText() {
  static rtl::WideString text;
  return text;
}

}  // namespace preview
