/*
 * Holds the values of the print dialog's controls in a state struct and translates between them
 * and print settings. The constructor records the printer names and the current printer. Show
 * fills the state from settings, the Choose and Entered methods react to the user, Accept writes
 * the state back, and Cancel restores the printer that was current before the dialog. Sheets and
 * sheetNumbers_ are parallel lists rebuilt by FillSheets on every printer change, so a sheet item
 * maps to a paper number by position. The printer list is shared, and ChoosePrinter switches it at
 * once, which is why Cancel must switch it back.
 */
#include "preview/vuzPrintDialogModel.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/vuzPaperSizes.h"
#include "report/vuzUtils.h"

namespace preview {

using namespace rtl::literals;

namespace {
// A count as typed, blanks around it allowed; within 1 to the up-down's
// maximum.
bool ParseCount(const AnsiString& typed, int& value) {
  const AnsiString text = rtl::Trim(typed);
  // Anything longer than five characters is refused before atoi, so atoi cannot overflow; "99999"
  // passes this length test and then fails the range test.
  if (text.empty() || text.size() > 5) return false;
  // A sign, a decimal point or an exponent such as "1e3" is refused here.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int n = std::atoi(text.c_str());
  if (n < 1 || n > TfrxPrintDialogModel::kMaxCopies) return false;
  value = n;
  return true;
}
}  // namespace

TfrxPrintDialogModel::TfrxPrintDialogModel(TfrxPrinters& printers)
    : printers_(printers), rememberedPrinter_(printers.PrinterIndex()) {
  for (int i = 0; i < printers_.Count(); ++i) state_.Printers.push_back(printers_.GetItem(i)->Name());
  state_.PrinterIndex = printers_.PrinterIndex();
  // Where stays empty when there is no current printer.
  if (TfrxCustomPrinter* p = Current()) state_.Where = WhereText(p->Port());
  FillSheets();
}

void TfrxPrintDialogModel::FillSheets() {
  // Item 0 always stands for the default paper with number DMPAPER_USER, so sheetNumbers_ always
  // has as many entries as Sheets.
  state_.Sheets.assign(1, report::vuzResources().Get("pgDefault"));
  sheetNumbers_.assign(1, report::DMPAPER_USER);
  if (TfrxCustomPrinter* p = Current())
    for (int i = 0; i < p->Papers().Count(); ++i)
      if (p->Papers().Number(i) != report::DMPAPER_USER) {
        state_.Sheets.push_back(vuzPaperShownName(*p, i));
        sheetNumbers_.push_back(p->Papers().Number(i));
      }
}

int TfrxPrintDialogModel::ChosenSheet() const {
  // Item 0, or an item beyond the list (for example after a printer change shortened it), gives
  // DMPAPER_USER.
  if (state_.Sheet <= 0 || state_.Sheet >= static_cast<int>(sheetNumbers_.size())) return report::DMPAPER_USER;
  return sheetNumbers_[static_cast<std::size_t>(state_.Sheet)];
}

int TfrxPrintDialogModel::SheetItemOf(const TfrxCustomPrinter& printer, int paperNumber) {
  if (paperNumber == report::DMPAPER_USER) return 0;
  const int at = printer.PaperIndex(paperNumber);
  if (at < 0) return 0;
  // The custom paper is left out of the list and "По умолчанию" put first.
  const int custom = printer.PaperIndex(report::DMPAPER_USER);
  // Example: with papers A4, custom and A5 at indexes 0, 1 and 2, A5 has at=2 and custom=1<2, so
  // it is item 2 of "default, A4, A5". A4 has at=0, so it is item 1.
  return custom >= 0 && custom < at ? at : at + 1;
}

AnsiString TfrxPrintDialogModel::WhereText(const AnsiString& port) {
  constexpr std::size_t kLongest = 44, kHead = 20;
  if (port.size() <= kLongest) return port;
  // Example: a 100-character port gives its first 20 characters, "..." and its last 21 characters,
  // 44 characters in all.
  return port.substr(0, kHead) + "..." + port.substr(port.size() - (kLongest - kHead - 3));
}

AnsiString TfrxPrintDialogModel::PrintFileName(const AnsiString& chosen) {
  const auto slash = chosen.find_last_of("/\\");
  const auto dot = chosen.rfind('.');
  // A dot counts only after the last slash: "a.txt" becomes "a.prn", but "dir.v/file" becomes
  // "dir.v/file.prn".
  const bool hasExt = dot != AnsiString::npos && (slash == AnsiString::npos || dot > slash);
  return (hasExt ? chosen.substr(0, dot) : chosen) + ".prn";
}

void TfrxPrintDialogModel::Show(const TfrxPrintSettings& s) {
  // The count is kept within 1 to 32767, so the text it puts in the field always parses.
  state_.Copies = std::to_string(std::max(1, std::min(s.Copies, 32767)));
  state_.Collate = s.Collate;
  state_.PageNumbers = s.PageNumbers;
  // With no page numbers, Pages keeps its earlier value.
  if (!s.PageNumbers.empty()) state_.Pages = pcNumbers;
  state_.PrintPages = std::clamp(s.PrintPages, 0, 2);
  state_.Order = s.Reverse ? 1 : 0;
  state_.PrintMode = std::clamp(s.PrintMode, 0, 3);
  state_.Duplex = std::clamp(s.Duplex, 0, 3);
  // Sets SheetEnabled, and for mode 0 resets the sheet to item 0.
  ChoosePrintMode(state_.PrintMode);
  // A paper the printer lacks (and its own paper, 256) shows "По умолчанию";
  // no sheet chosen shows the sheet a print without the dialog would take.
  if (state_.PrintMode != 0 && Current())
    state_.Sheet = SheetItemOf(*Current(), vuzModeSheet(*Current(), s.PrintOnSheet));
}

void TfrxPrintDialogModel::ChoosePrinter(int index) {
  // The chosen paper is read before the printer changes, because ChosenSheet uses the old
  // printer's list; -1 means no sheet was chosen.
  const int remembered = state_.Sheet > 0 && Current() ? ChosenSheet() : -1;
  // An index with no printer leaves the state and the current printer unchanged.
  if (!printers_.GetItem(index)) return;
  printers_.SetPrinterIndex(index);
  state_.PrinterIndex = index;
  state_.Where = WhereText(Current()->Port());
  FillSheets();
  state_.Sheet = remembered >= 0 ? SheetItemOf(*Current(), remembered) : 0;
}

void TfrxPrintDialogModel::ChoosePrintMode(int index) {
  state_.PrintMode = std::clamp(index, 0, 3);
  if (state_.PrintMode == 0) {
    state_.Sheet = 0;
    state_.SheetEnabled = false;
    return;
  }
  state_.SheetEnabled = true;
  // Only fills a sheet when none is chosen, so a sheet the user picked is kept when the mode
  // changes.
  if (state_.Sheet == 0 && Current()) state_.Sheet = SheetItemOf(*Current(), vuzModeSheet(*Current(), kNoSheet));
}

void TfrxPrintDialogModel::PropertiesChosen(int windowsDuplex) {
  const int mode = windowsDuplex == DMDUP_SIMPLEX ? dmSimplex : windowsDuplex - 1;
  // A result of 0 or below leaves the duplex shown as it was.
  if (mode > 0) state_.Duplex = mode;
}

bool TfrxPrintDialogModel::Accept(TfrxPrintSettings& s, int currentPage,
                                  const std::function<bool(AnsiString& file)>& askFile) {
  // Cleared first so that a print not sent to a file never keeps an earlier file name.
  s.OutputFile.clear();
  if (state_.PrintToFile) {
    AnsiString file;
    if (!askFile || !askFile(file)) {
      // Cancelling the file dialog also brings back the printer that was current before the
      // dialog.
      Cancel();
      return false;
    }
    s.OutputFile = PrintFileName(file);
  }
  int copies = s.Copies;
  if (state_.Copies.empty())
    copies = 1;
  else
    ParseCount(state_.Copies, copies);
  s.Copies = std::max(1, copies);
  s.Collate = state_.Collate;
  switch (state_.Pages) {
    case pcAll: s.PageNumbers.clear(); break;
    case pcCurrent: s.PageNumbers = std::to_string(currentPage); break;
    case pcNumbers: s.PageNumbers = state_.PageNumbers; break;
  }
  s.PrintPages = state_.PrintPages;
  s.Duplex = state_.Duplex;
  s.Reverse = state_.Order == 1;
  s.PrintMode = state_.PrintMode;
  // Without a printer, the sheet falls back to DMPAPER_USER.
  s.PrintOnSheet = Current() ? ChosenSheet() : report::DMPAPER_USER;
  return true;
}

AnsiString TfrxPrintDialogModel::Refusal(bool& copiesWrong) const {
  int copies = 0;
  // An empty field fails here, unlike Accept, which counts it as 1.
  copiesWrong = !ParseCount(state_.Copies, copies);
  if (copiesWrong) return "Число копий должно быть целым числом от 1 до 32767"_cp;
  if (state_.Pages == pcNumbers && !report::vuzPageNumbersReadable(state_.PageNumbers))
    return report::vuzGet(report::TfrxTextId::RangeNumbersHint);
  return {};
}

void TfrxPrintDialogModel::Cancel() {
  // SetPrinterIndex is called only when the current printer really changed.
  if (printers_.PrinterIndex() != rememberedPrinter_) printers_.SetPrinterIndex(rememberedPrinter_);
  state_.PrinterIndex = rememberedPrinter_;
}

}  // namespace preview
