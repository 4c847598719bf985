// A report of one page whose title holds one text, the smallest report the
// program's start-up objects can be tried on: a script in the text, an
// error in an expression, an export of a prepared page.
#pragma once
#include "platform/rtl/strings.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"

namespace apptest {

// Adds to the report, without its progress window, the page "Page1" whose
// title "ReportTitle1" prints "Memo1" of the given text; answers the text.
inline report::TfrxMemoView* AddOnePageOfOneText(report::TfrxReport& r, const rtl::WideString& text) {
  r.SetShowProgress(false);
  auto* page = new report::TfrxReportPage(&r);
  page->SetName("Page1");
  auto* title = new report::TfrxReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetBounds(0, 0, 500, 40);
  auto* memo = new report::TfrxMemoView(title);
  memo->SetName("Memo1");
  memo->SetBounds(0, 0, 400, 20);
  memo->SetText(text);
  return memo;
}

}  // namespace apptest
