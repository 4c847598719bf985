// What the workbook export's options dialog shows and gives back, without a
// toolkit: the controls as plain values, filled from a filter, checked and
// applied to it, and the save dialog's first name. The window itself is
// vuzExportBIFF_gui.cpp.
#pragma once
#include "export/biff/vuzExportBIFF.h"
#include "export/core/vuzExportDialogs.h"

namespace report {

struct TfrxBIFFDialogValues {
  enum TGrouping { grOriginal, grSingle, grChunks };
  TfrxPageRange pages = pgAll;
  AnsiString pageNumbers;
  TGrouping grouping = grOriginal;
  AnsiString chunk = "50";  // the edit always offers 50
  bool openAfter = false, openAfterEnabled = true;
  bool autoCreateFile = false;
  // Information tab, in the order of its edits.
  rtl::WideString title, author, keywords, revision, appName, subject, category, company, manager, comment;
  // Both password edits start empty.
  WideString password, confirmation;
  bool preciseQuality = false, pictures = true, gridLines = true, fitPages = false, deleteEmptyRows = false,
       formulas = true;
};

TfrxBIFFDialogValues vuzBIFFDialogLoad(const TfrxBIFFExport& filter);
// False with the message the dialog shows when OK cannot be taken: the
// confirmation differs from the password (text 9179; the dialog stays open
// and asks again), or the password is too long (text 9180).
// So is a chunk of rows that is no whole number from 1 to the rows of a
// sheet (a bad value made the export one sheet a page without a word).
bool vuzBIFFDialogValidate(const TfrxBIFFDialogValues& values, AnsiString& error);
constexpr int kBIFFChunkRowsMax = 65536;
// False when the chunks are chosen and their rows are refused.
bool vuzBIFFChunkValid(const TfrxBIFFDialogValues& values);
// Writes valid values back into the filter.
void vuzBIFFDialogApply(const TfrxBIFFDialogValues& values, TfrxBIFFExport& filter);
// The chunk edit's rows: a whole number, else 0; negative numbers give 0.
int vuzBIFFChunkRows(const AnsiString& text);
// The save dialog's first name: FileName, or the report's file name without
// its folder and with ".xls".
AnsiString vuzBIFFSaveName(const TfrxBIFFExport& filter);
// A new file in the temporary folder with the filter's extension, claimed
// by creating it (automatic file creation): the filter's ClaimedFile, which
// the export driver removes when the run writes nothing.
AnsiString vuzBIFFAutoFileName(const TfrxBIFFExport& filter);
// The page-number edit takes the keys of every export dialog's page numbers
// (vuzPageNumberKey: digits, ",", "-", backspace, Tab).
bool vuzBIFFPageNumberKey(char key);

}  // namespace report
