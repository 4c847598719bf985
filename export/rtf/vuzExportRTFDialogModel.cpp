/*
 * Moves the RTF options between a filter and the dialog's plain values. Load reads the filter and
 * may clear its OpenAfterExport; Apply writes the values back after OK.
 */
#include "export/rtf/vuzExportRTFDialogModel.h"

namespace report {

TfrxRTFDialogValues vuzRTFDialogLoad(TfrxRTFExport& f) {
  if (f.ExportToTemp) f.OpenAfterExport = false;
  TfrxRTFDialogValues v;
  v.openAfterVisible = !f.ExportToTemp;
  v.openAfter = f.OpenAfterExport;
  v.continuous = f.SuppressPageHeadersFooters;
  v.pictures = f.ExportPictures;
  v.pageBreaks = f.ExportPageBreaks;
  v.wysiwyg = f.Wysiwyg;
  vuzLoadPageRange(f, v.pages, v.pageNumbers);
  v.headerFooter = f.HeaderFooterMode;
  return v;
}

void vuzRTFDialogApply(const TfrxRTFDialogValues& v, TfrxRTFExport& f) {
  f.HeaderFooterMode = v.headerFooter;
  vuzApplyPageRange(v.pages, v.pageNumbers, f);
  // For example, continuous off with hfPrint still sets SuppressPageHeadersFooters to true.
  f.SuppressPageHeadersFooters = v.continuous || v.headerFooter == hfPrint;
  f.ExportPictures = v.pictures;
  f.ExportPageBreaks = v.pageBreaks;
  f.Wysiwyg = v.wysiwyg;
  // A hidden open-after box, as in a temporary-folder export, always leaves OpenAfterExport off.
  f.OpenAfterExport = v.openAfter && v.openAfterVisible;
}

}  // namespace report
