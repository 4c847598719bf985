#include "app/ProgramStartup.h"

#include "app/FormMain.h"
#include "app/ReportEngineStartup.h"
#include "export/automation/vuzExportXLS_gui.h"
#include "export/biff/biffExcelStandIn.h"
#include "export/biff/vuzExportBIFF_gui.h"
#include "export/core/vuzExportMatrix_gui.h"
#include "export/image/vuzExportImage_gui.h"
#include "export/markup/vuzExportHTML_gui.h"
#include "export/pdf/vuzExportPDF_gui.h"
#include "export/rtf/vuzExportRTF_gui.h"
#include "export/text/vuzExportTXT_gui.h"
#include "preview/vuzPreviewForm_gui.h"
#include "report/gui/vuzClass_gui.h"
#include "report/gui/vuzUtils_gui.h"
#include "report/vuzClass.h"
#include "report/vuzClassRTTI.h"
#include "report/vuzDsgnIntf.h"
#include "script/fs_idialogsrtti_gui.h"
#include "script/fs_iformsrtti_gui.h"
#include "script/fs_isysrtti_gui.h"

namespace app {

TProgramStartup::TProgramStartup() {
  // The report engine's process-wide objects come before the main window
  // (whose reports and filters use them) and go after it.
  report::ReportClassesStartup();
  report::ReportClassesGuiStartup();
  // Every binding module for the scripts of the reports the windows make:
  // the headless ones the report tool has too, then forms and graphics.
  report::ReportScriptBindingsStartup();
  script::fsGuiBindingsStartup();
  // The windows the engines open: scripts' message boxes and dialogs, the
  // preview, the exports' dialogs and progress.
  script::fsUseGuiMessageBoxes();
  script::fsUseGuiDialogs();
  preview::vuzPreviewGuiStartup();
  report::vuzExportPDFGuiStartup();
  report::vuzExportTXTGuiStartup();
  report::vuzExportImageGuiStartup();
  report::vuzExportHTMLGuiStartup();
  report::vuzExportODFGuiStartup();
  report::vuzExportBIFFGuiStartup();
  report::vuzExportXLSGuiStartup();
  // No spreadsheet application here: the automation export drives the
  // in-process one, which writes the workbook itself.
  report::BiffExcelStandInStartup();
  report::vuzExportRTFGuiStartup();
  report::vuzMatrixProgressGuiStartup();
  TForm1::UseReportPrinterForCharts();
  // Templates name components of the main window as "Form1.Name".
  report::vuzInstallFormComponentFinder();
}

TProgramStartup::~TProgramStartup() {
  script::fsGuiBindingsShutdown();
  report::ReportScriptBindingsShutdown();
  report::ReportClassesGuiShutdown();
  report::ReportClassesShutdown();
  report::ReportDesignShutdown();
}

}  // namespace app
