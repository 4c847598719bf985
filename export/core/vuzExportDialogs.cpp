/*
 * Helpers the export option dialogs share without a toolkit: the save dialog's first file name,
 * moving a page range between a filter and its dialog, the keys a page-number edit lets through,
 * and reading a JPEG quality. vuzLoadPageRange fills a dialog from the filter, and
 * vuzApplyPageRange writes the dialog's choice back after OK.
 */
#include "export/core/vuzExportDialogs.h"

#include <cctype>

#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "report/vuzClassReport.h"

namespace report {

AnsiString vuzExportSaveName(const TfrxCustomExportFilter& f) {
  // With ExportToTemp, FileName is returned as it stands, even when empty.
  if (!f.FileName.empty() || f.ExportToTemp) return f.FileName;
  auto* report = dynamic_cast<TfrxReport*>(f.Report);
  const AnsiString name = report ? rtl::ExtractFileName(rtl::ToSlashes(report->FileName())) : AnsiString();
  return name.empty() ? AnsiString() : rtl::ChangeFileExt(name, f.DefaultExt);
}

void vuzLoadPageRange(const TfrxCustomExportFilter& filter, TfrxPageRange& pages, AnsiString& numbers) {
  // Without numbers nothing changes, so the dialog keeps what it was given.
  if (filter.PageNumbers.empty()) return;
  numbers = filter.PageNumbers;
  pages = pgNumbers;
}

void vuzApplyPageRange(TfrxPageRange pages, const AnsiString& numbers, TfrxCustomExportFilter& filter) {
  filter.PageNumbers.clear();
  // PageNumbers is cleared first, so all pages and the current page leave the filter with none;
  // CurPage is true only for pgCurrent.
  filter.CurPage = pages == pgCurrent;
  if (pages == pgNumbers) filter.PageNumbers = numbers;
}

bool vuzPageNumberKey(char key) {
  return std::isdigit(static_cast<unsigned char>(key)) || key == ',' || key == '-' || key == '\b' ||
         key == '\t';  // Tab goes on to the next control
}

bool vuzParseJPEGQuality(const AnsiString& text, int& quality, AnsiString* error) {
  using namespace rtl::literals;
  int n = 0;
  // Blanks around the number are trimmed; 0, 101 or any text fail, and quality is written only on
  // success.
  if (rtl::TryStrToInt(rtl::Trim(text), n) && n >= 1 && n <= 100) {
    quality = n;
    return true;
  }
  if (error) *error = "Качество JPEG должно быть целым числом от 1 до 100"_cp;
  return false;
}

}  // namespace report
