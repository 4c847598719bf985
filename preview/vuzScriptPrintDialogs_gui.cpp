/*
 * Installs a handler that answers a script's print dialog with the report's own print dialog. For
 * a TPrintDialog, the copies, collation and page range go into TfrxPrintSettings before
 * vuzShowPrintDialog, and come back only when the user confirms. Any other dialog is shown with
 * default settings and keeps its fields. The handler returns false, leaving confirmed untouched,
 * when no user can answer; otherwise it returns true.
 */
#include "preview/vuzScriptPrintDialogs_gui.h"

#include "platform/gui/answering.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "preview/vuzPrintDialog_gui.h"
#include "script/fs_idialogsrtti.h"

namespace preview {

namespace {

constexpr int kPrAllPages = 0, kPrPageNums = 2;

// A print dialog's page range as the report's page text ("2-5") and back.
AnsiString PageText(const script::TPrintDialog& d) {
  // Only a page-number range with a positive start gives text. From 2 and To 5 give "2-5"; From 3
  // with To 3 or less gives "3".
  if (d.PrintRange != kPrPageNums || d.FromPage <= 0) return {};
  if (d.ToPage <= d.FromPage) return rtl::IntToStr(d.FromPage);
  return rtl::IntToStr(d.FromPage) + "-" + rtl::IntToStr(d.ToPage);
}

void TakePages(script::TPrintDialog& d, const AnsiString& text) {
  if (text.empty()) {
    d.PrintRange = kPrAllPages;
    return;
  }
  d.PrintRange = kPrPageNums;
  const auto dash = text.find('-');
  // A part that is not a number keeps the old value. "7" sets both pages to 7; "2-x" sets From to
  // 2 and keeps To.
  d.FromPage = rtl::StrToIntDef(text.substr(0, dash), d.FromPage);
  d.ToPage = dash == AnsiString::npos ? d.FromPage : rtl::StrToIntDef(text.substr(dash + 1), d.ToPage);
}

}  // namespace

void vuzUseScriptPrintDialogs() {
  script::fsDialogHandlers().Print = [](script::TCommonDialog& dialog, bool& confirmed) {
    if (!gui::UserCanAnswer()) return false;
    TfrxPrintSettings settings;
    auto* print = dynamic_cast<script::TPrintDialog*>(&dialog);
    if (print) {
      // A copy count of zero or less is shown as 1.
      settings.Copies = print->Copies > 0 ? print->Copies : 1;
      settings.Collate = print->Collate;
      settings.PageNumbers = PageText(*print);
    }
    confirmed = vuzShowPrintDialog(nullptr, settings);
    if (confirmed && print) {
      print->Copies = settings.Copies;
      print->Collate = settings.Collate;
      print->PrintToFile = !settings.OutputFile.empty();
      TakePages(*print, settings.PageNumbers);
    }
    return true;
  };
}

}  // namespace preview
