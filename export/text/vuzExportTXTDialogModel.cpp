/*
 * Sits between the text export's dialogs and the filter itself, holding the controls' state as
 * plain fields. FromFilter fills the options from the filter, ApplyTo writes them back after
 * checking the typed scales, and OemClicked keeps the frame choices consistent with the OEM box.
 * TfrxTXTPreview exports a single page with those options into a memory stream for the live view.
 * TfrxPrnInitModel edits the filter's selected printer type and commands, remembering the current
 * printer so a cancel can restore it.
 */
#include "export/text/vuzExportTXTDialogModel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/rtl/format.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/textcase.h"
#include "preview/vuzPrinter.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"

namespace report {

using namespace rtl::literals;

namespace {
// Percent signs are removed and blanks trimmed, then a whole number from 1 to 10000 is divided by
// 100. Example: " 150% " gives 1.5, while "0" or "1.5" is refused and scale is left unchanged.
bool ParseScale(const AnsiString& text, long double& scale) {
  AnsiString t = text;
  t.erase(std::remove(t.begin(), t.end(), '%'), t.end());
  int v = 0;
  if (!rtl::TryStrToInt(rtl::Trim(t), v) || v < 1 || v > 10000) return false;
  scale = v / 100.0L;
  return true;
}
}  // namespace

TfrxTXTDialogOptions TfrxTXTDialogOptions::FromFilter(const TfrxTXTExport& f) {
  TfrxTXTDialogOptions o;
  // The frame radio buttons derive from two flags: no Borders selects none, Pseudogrpahic selects
  // graphic, and Borders without it selects simple.
  o.GraphFrames = f.Pseudogrpahic;
  o.NoneFrames = !f.Borders;
  o.SimpleFrames = f.Borders && !f.Pseudogrpahic;
  o.PageBreaks = f.PageBreaks;
  o.OEM = f.OEMCodepage;
  o.GraphEnabled = f.OEMCodepage;
  o.EmptyLines = f.EmptyLines;
  o.LeadSpaces = f.LeadSpaces;
  // Scales are shown as whole per cent, so 1.25 appears as "125".
  o.ScaleX = std::to_string(std::llrint(f.ScaleWidth * 100));
  o.ScaleY = std::to_string(std::llrint(f.ScaleHeight * 100));
  // Printing afterwards is hidden and off when exporting to a temporary file.
  o.PrintAfterVisible = !f.ExportToTemp;
  o.PrintAfter = f.ExportToTemp ? false : f.PrintAfter;
  return o;
}

bool TfrxTXTDialogOptions::ApplyTo(TfrxTXTExport& f, AnsiString* error) const {
  long double sx = 1, sy = 1;
  // Both scales are checked before anything is written, so a refused scale leaves the filter as it
  // was.
  if (!ParseScale(ScaleX, sx) || !ParseScale(ScaleY, sy)) {
    if (error) *error = "Масштаб должен быть целым числом процентов от 1 до 10000"_cp;
    return false;
  }
  f.PageNumbers = Range;
  // Borders is set by either the simple or the graphic choice.
  f.Borders = !NoneFrames;
  f.Pseudogrpahic = GraphFrames;
  f.PageBreaks = PageBreaks;
  f.OEMCodepage = OEM;
  f.EmptyLines = EmptyLines;
  f.LeadSpaces = LeadSpaces;
  f.ScaleWidth = sx;
  f.ScaleHeight = sy;
  f.PrintAfter = PrintAfterVisible && PrintAfter;
  return true;
}

bool TfrxTXTDialogOptions::ScalesValid() const {
  long double sx = 1, sy = 1;
  return ParseScale(ScaleX, sx) && ParseScale(ScaleY, sy);
}

// Example: clearing the box with graphic frames chosen and simple not chosen makes simple true and
// graphic false. Setting the box only enables the graphic choice.
void TfrxTXTDialogOptions::OemClicked() {
  GraphEnabled = OEM;
  if (!SimpleFrames) SimpleFrames = GraphFrames;
  if (!OEM && GraphFrames) GraphFrames = false;
}

bool TfrxTXTPreview::Refresh(const TfrxTXTDialogOptions& options, const AnsiString& page, AnsiString* error) {
  running_ = true;
  // The guard clears running_ on every return, including early ones and exceptions.
  rtl::ScopeGuard clear([this] { running_ = false; });
  text_.clear();
  width_ = height_ = 0;
  TfrxTXTExport filter;  // not registered: the preview's own
  filter.PreviewMode = true;
  filter.ShowDialog = false;
  filter.ShowProgress = false;
  if (!options.ApplyTo(filter, error)) return false;
  // Forced off after ApplyTo, so a preview never prints.
  filter.PrintAfter = false;
  filter.PageNumbers = page;
  rtl::TMemoryStream out;
  filter.Stream = &out;
  auto* report = dynamic_cast<TfrxReport*>(owner_.Report);
  if (!report) return false;
  const int number = rtl::StrToIntDef(rtl::Trim(page), 0);
  TfrxCustomPreviewPages* pages = report->PreviewPages();
  // A page number outside 1 to the page count returns true with an empty text and zero size.
  if (number < 1 || !pages || number > pages->GetCount()) return true;  // an empty preview
  filter.Report = report;
  if (!report->Export(&filter)) {
    if (error) *error = "Не удалось показать страницу"_cp;
    return false;
  }
  text_.assign(out.Memory(), static_cast<std::size_t>(out.Size()));
  // These are the statistics of the one exported page: its longest line and its line count.
  width_ = filter.MaxLineLength;
  height_ = filter.LinesCount;
  return true;
}

rtl::WideString vuzTXTPreviewDisplayText(const AnsiString& text, bool oem) {
  AnsiString shown;
  shown.reserve(text.size());
  // Form feeds are dropped before conversion, so page breaks never reach the memo.
  for (char c : text)
    if (c != '\x0C') shown += c;
  // OEM text is code page 866, box characters included: shown as the
  // characters the file holds.
  return rtl::AnsiToWide(shown, oem ? rtl::CP_866 : rtl::CP_1251);
}

// The printer index at construction is remembered so that Close can restore it on cancel.
TfrxPrnInitModel::TfrxPrnInitModel(TfrxTXTExport& filter)
    : filter_(filter), startPrinter_(preview::vuzPrinters().PrinterIndex()) {}

void TfrxPrnInitModel::SelectType(int index) {
  if (index >= 0 && index < filter_.PrinterTypesCount) filter_.SelectedPrinterType = index;
}

void TfrxPrnInitModel::SetCommandEnabled(int command, bool enabled) {
  const int type = filter_.SelectedPrinterType;
  if (type < 0 || type >= filter_.PrinterTypesCount) return;
  if (command >= 0 && command < filter_.PrinterTypes[type].CommandsCount)
    filter_.PrinterTypes[type].Commands[command].Enabled = enabled;
}

void TfrxPrnInitModel::SelectPrinter(int index) {
  if (index >= 0 && index < preview::vuzPrinters().Count()) preview::vuzPrinters().SetPrinterIndex(index);
}

void TfrxPrnInitModel::Close(int modalResult, int copies) {
  // Any result other than 1 restores the starting printer, if it still exists, and leaves Copies
  // unchanged.
  if (modalResult != 1) {
    if (startPrinter_ >= 0 && startPrinter_ < preview::vuzPrinters().Count())
      preview::vuzPrinters().SetPrinterIndex(startPrinter_);
    return;
  }
  filter_.Copies = std::max(1, copies);
}

}  // namespace report
