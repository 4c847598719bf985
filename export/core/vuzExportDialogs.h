// What the filters' option dialogs share, without a toolkit: the page range,
// the save dialog's first name and the keys a page-number edit takes.
#pragma once
#include "report/vuzClassServices.h"

namespace report {

// Which pages a dialog's export takes: all, the preview's current page, or
// the numbers typed in its edit.
enum TfrxPageRange { pgAll, pgCurrent, pgNumbers };

// The range a dialog opens with: the filter's page numbers when it has
// some (pgNumbers), else pages and numbers stay as they are.
void vuzLoadPageRange(const TfrxCustomExportFilter& filter, TfrxPageRange& pages, AnsiString& numbers);
// The filter's CurPage and PageNumbers after OK.
void vuzApplyPageRange(TfrxPageRange pages, const AnsiString& numbers, TfrxCustomExportFilter& filter);

// FileName when set (or when exporting to the temporary folder, where no
// save dialog is asked), else the report's file name without its folder and
// with the filter's DefaultExt; "" when the report has no file name.
AnsiString vuzExportSaveName(const TfrxCustomExportFilter& filter);
// Digits, ",", "-", backspace and Tab (which moves on to the next control:
// a page numbers field that swallowed it would hold keyboard users).
bool vuzPageNumberKey(char key);

// A JPEG quality as typed in a dialog: a whole number from 1 to 100, blanks
// around it allowed. Otherwise false, with the dialogs' message in error.
bool vuzParseJPEGQuality(const AnsiString& text, int& quality, AnsiString* error = nullptr);

}  // namespace report
