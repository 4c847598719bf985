/*
 * Moves the spreadsheet export's options between the filter and the dialog's plain values: load
 * reads the settings out, apply writes the controls back.
 */
#include "export/automation/vuzExportXLSDialogModel.h"

#include "platform/rtl/files.h"
#include "report/vuzClassReport.h"

namespace report {

TfrxXLSDialogValues vuzXLSDialogLoad(TfrxXLSExport& f) {
  if (f.ExportToTemp) f.OpenExcelAfterExport = false;
  TfrxXLSDialogValues v;
  v.openExcelVisible = !f.ExportToTemp;
  // Either setting alone shows as continuous; apply then sets both from this one value.
  v.continuous = !f.EmptyLines || f.SuppressPageHeadersFooters;
  v.pictures = f.ExportPictures;
  v.merge = f.MergeCells;
  v.wysiwyg = f.Wysiwyg;
  v.openExcel = f.OpenExcelAfterExport;
  v.asText = f.AsText;
  v.background = f.Background;
  v.fastExport = f.FastExport;
  v.pageBreaks = f.PageBreaks;
  v.gridLines = f.GridLines;
  vuzLoadPageRange(f, v.pages, v.pageNumbers);
  return v;
}

void vuzXLSDialogApply(const TfrxXLSDialogValues& v, TfrxXLSExport& f) {
  vuzApplyPageRange(v.pages, v.pageNumbers, f);
  f.EmptyLines = !v.continuous;
  f.SuppressPageHeadersFooters = v.continuous;
  f.ExportPictures = v.pictures;
  f.MergeCells = v.merge;
  f.Wysiwyg = v.wysiwyg;
  // While the checkbox is hidden (temporary-folder export), opening the workbook stays off
  // whatever its value.
  f.OpenExcelAfterExport = v.openExcel && v.openExcelVisible;
  f.AsText = v.asText;
  f.Background = v.background;
  f.FastExport = v.fastExport;
  f.PageBreaks = v.pageBreaks;
  f.GridLines = v.gridLines;
}

AnsiString vuzXLSSaveName(const TfrxXLSExport& f) { return vuzExportSaveName(f); }

}  // namespace report
