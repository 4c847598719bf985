// What the PDF options dialog shows and gives back, without a toolkit: the
// dialog's controls as plain values, filled from a filter and applied to it,
// the quality check, the page-number keys and the save dialog's first name.
// The window itself is vuzExportPDF_gui.cpp.
#pragma once
#include "export/core/vuzExportDialogs.h"
#include "export/pdf/vuzExportPDF.h"

namespace report {

struct TfrxPDFDialogValues {
  TfrxPageRange pages = pgAll;
  AnsiString pageNumbers;
  bool openAfter = false, openAfterVisible = true;
  bool compressed = true, embedded = false, printOptimized = false;
  bool outline = false, outlineEnabled = false, background = false;
  AnsiString ownerPassword, userPassword;
  // False when a typed password held a character code page 1251 lacks: its
  // 8-bit form above then has '?' there and would not open the file.
  bool ownerPasswordFits = true, userPasswordFits = true;
  bool print = true, modify = true, copy = true, annot = true;
  // The document's texts in UTF-16, as the filter keeps them (the passwords
  // above are 8-bit, as the file's are).
  WideString title, author, subject, keywords, creator, producer;
  AnsiString quality = "100";  // the edit's stored text: the filter's value is not shown
  bool hideToolbar = false, hideMenubar = false, hideWindowUI = false;
  bool fitWindow = false, centerWindow = false, printScaling = false;
};

TfrxPDFDialogValues vuzPDFDialogLoad(const TfrxPDFExport& filter);
// Both passwords must fit code page 1251 and the quality must be a whole
// number from 1 to 100; else false and the message.
bool vuzPDFDialogValidate(const TfrxPDFDialogValues& values, AnsiString& error);
// True when a password holds only Latin letters, digits, signs and blanks
// (printable ASCII), which every reader takes; readers differ on other
// characters of the 8-bit password, and most refuse Cyrillic ones.
bool vuzPDFPasswordPlain(const AnsiString& password);
// What the dialog asks before it keeps a password that is not plain.
AnsiString vuzPDFPasswordQuestion();
// Writes the values back (after a valid OK).
void vuzPDFDialogApply(const TfrxPDFDialogValues& values, TfrxPDFExport& filter);
// The save dialog's first name: FileName when set (or exporting to the
// temporary folder), else the report's file name without folder, with ".pdf".
AnsiString vuzPDFSaveName(const TfrxPDFExport& filter);
// Keys the page-number edit takes: digits, ",", "-", backspace and Tab.
bool vuzPDFPageNumberKey(char key);

}  // namespace report
