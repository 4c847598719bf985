/*
 * Moves the HTML and OpenDocument filters' options into plain dialog values and back. Each Load
 * function reads the filter into a fresh values struct. When the filter exports to the temporary
 * folder, Load first changes the filter's own options, then hides or disables the matching
 * controls. Each Apply function copies the values back, with the page range going through the
 * shared range helpers.
 */
#include "export/markup/vuzExportHTMLDialogModel.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "report/vuzClassReport.h"

namespace report {

TfrxHTMLDialogValues vuzHTMLDialogLoad(TfrxHTMLExport& f) {
  TfrxHTMLDialogValues v;
  // The filter itself is changed here, not only the dialog, so the values read below and a later
  // Apply agree with it.
  if (f.ExportToTemp) {
    v.openAfterVisible = false;
    v.multipageEnabled = v.backgroundEnabled = v.navigatorEnabled = v.picsSameEnabled = false;
    f.OpenAfterExport = f.Navigator = f.Multipage = f.Background = false;
    f.ExportPictures = f.PicsInSameFolder = true;
  }
  v.styles = f.ExportStyles;
  v.picsSame = f.PicsInSameFolder;
  v.openAfter = f.OpenAfterExport;
  v.fixedWidth = f.FixedWidth;
  v.navigator = f.Navigator;
  v.multipage = f.Multipage;
  v.background = f.Background;
  // Pictures off gives 0, BMP gives 2 and GIF gives 3. Any other picture type gives 1.
  v.pictureFormat = !f.ExportPictures ? 0 : f.PictureType == gpBMP ? 2 : f.PictureType == gpGIF ? 3 : 1;
  vuzLoadPageRange(f, v.pages, v.pageNumbers);
  return v;
}

void vuzHTMLDialogApply(const TfrxHTMLDialogValues& v, TfrxHTMLExport& f) {
  vuzApplyPageRange(v.pages, v.pageNumbers, f);
  f.ExportStyles = v.styles;
  f.PicsInSameFolder = v.picsSame;
  f.ExportPictures = v.pictureFormat > 0;
  // Box 0 turns pictures off and leaves the type at PNG. For example, box 2 gives ExportPictures
  // true and gpBMP.
  f.PictureType = v.pictureFormat == 1 ? gpJPG : v.pictureFormat == 2 ? gpBMP : v.pictureFormat == 3 ? gpGIF : gpPNG;
  f.OpenAfterExport = v.openAfter;
  f.FixedWidth = v.fixedWidth;
  f.Multipage = v.multipage;
  f.Navigator = v.navigator;
  f.Background = v.background;
}

TfrxODFDialogValues vuzODFDialogLoad(TfrxODFExport& f) {
  TfrxODFDialogValues v;
  // Only opening after export is forced off here. The OpenDocument dialog has no folder or page
  // options to lock.
  if (f.ExportToTemp) {
    v.openAfterVisible = false;
    f.OpenAfterExport = false;
  }
  v.continuous = f.SingleSheet;
  v.pageBreaks = f.ExportPageBreaks;
  v.wysiwyg = f.Wysiwyg;
  v.openAfter = f.OpenAfterExport;
  v.background = f.Background;
  vuzLoadPageRange(f, v.pages, v.pageNumbers);
  return v;
}

void vuzODFDialogApply(const TfrxODFDialogValues& v, TfrxODFExport& f) {
  vuzApplyPageRange(v.pages, v.pageNumbers, f);
  f.SingleSheet = v.continuous;
  f.ExportPageBreaks = v.pageBreaks;
  f.Wysiwyg = v.wysiwyg;
  f.OpenAfterExport = v.openAfter;
  f.Background = v.background;
  // The creation time is set when the values are applied, not when the dialog was opened.
  f.CreationTime = rtl::Now();
}

}  // namespace report
