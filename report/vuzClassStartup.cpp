// The start-up of the report classes: the classes the template reader knows
// from the start and the process-wide objects they share. It is the one unit
// that names every standard class, so the class model itself needs none of
// their headers.
#include "platform/rtl/classes.h"
#include "report/res/vuzRes.h"
#include "report/text/vuzDrawText.h"
#include "report/vuzClass.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassShape.h"
#include "report/vuzClassSubreport.h"
#include "report/vuzClassView.h"
#include "report/vuzDMPClass.h"
#include "report/vuzDataSet.h"
#include "report/vuzDialogPage.h"
#include "report/vuzStyles.h"
#include "report/vuzVariables.h"
#include "script/fs_iconst.h"

namespace report {

// ---------------------------------------------------------------- start-up

void vuzCommonErrorHandler(TfrxComponent* report, const AnsiString& text) {
  TfrxReportServices* services = report ? report->GetReportServices() : nullptr;
  vuzCommonErrorHandler(services ? services->SilentMode() : simMessageBoxes, text);
}

namespace {

int g_startupNesting = 0;

// The classes the template reader knows from the start, in registration
// order. A unit that defines one of them puts its class info here.
struct StandardClass {
  const char* name;
  const rtl::TClassInfo& (*info)();
};
const StandardClass kStandardClasses[] = {
    {"TfrxChild", &TfrxChild::StaticClass},
    {"TfrxColumnFooter", &TfrxColumnFooter::StaticClass},
    {"TfrxColumnHeader", &TfrxColumnHeader::StaticClass},
    {"TfrxCustomMemoView", &TfrxCustomMemoView::StaticClass},
    {"TfrxMasterData", &TfrxMasterData::StaticClass},
    {"TfrxDetailData", &TfrxDetailData::StaticClass},
    {"TfrxSubdetailData", &TfrxSubdetailData::StaticClass},
    {"TfrxDataBand4", &TfrxDataBand4::StaticClass},
    {"TfrxDataBand5", &TfrxDataBand5::StaticClass},
    {"TfrxDataBand6", &TfrxDataBand6::StaticClass},
    {"TfrxDialogPage", &TfrxDialogPage::StaticClass},
    {"TfrxFooter", &TfrxFooter::StaticClass},
    {"TfrxFrame", &TfrxFrame::StaticClass},
    {"TfrxGroupFooter", &TfrxGroupFooter::StaticClass},
    {"TfrxGroupHeader", &TfrxGroupHeader::StaticClass},
    {"TfrxHeader", &TfrxHeader::StaticClass},
    {"TfrxHighlight", &TfrxHighlight::StaticClass},
    {"TfrxLineView", &TfrxLineView::StaticClass},
    {"TfrxMemoView", &TfrxMemoView::StaticClass},
    {"TfrxOverlay", &TfrxOverlay::StaticClass},
    {"TfrxPageFooter", &TfrxPageFooter::StaticClass},
    {"TfrxPageHeader", &TfrxPageHeader::StaticClass},
    {"TfrxPictureView", &TfrxPictureView::StaticClass},
    {"TfrxReport", &TfrxReport::StaticClass},
    {"TfrxReportPage", &TfrxReportPage::StaticClass},
    {"TfrxReportSummary", &TfrxReportSummary::StaticClass},
    {"TfrxReportTitle", &TfrxReportTitle::StaticClass},
    {"TfrxShapeView", &TfrxShapeView::StaticClass},
    {"TfrxSubreport", &TfrxSubreport::StaticClass},
    {"TfrxSysMemoView", &TfrxSysMemoView::StaticClass},
    {"TfrxStyleItem", &TfrxStyleItem::StaticClass},
    {"TfrxNullBand", &TfrxNullBand::StaticClass},
    {"TfrxCustomLineView", &TfrxCustomLineView::StaticClass},
    {"TfrxDataPage", &TfrxDataPage::StaticClass},
};

}  // namespace

const std::vector<AnsiString>& vuzStandardClassNames() {
  static const std::vector<AnsiString> names = [] {
    std::vector<AnsiString> v;
    for (const StandardClass& c : kStandardClasses) v.push_back(c.name);
    return v;
  }();
  return names;
}

void vuzRegisterReportClass(const rtl::TClassInfo& info) { rtl::RegisterClass(info); }

bool ReportClassesStarted() { return g_startupNesting > 0; }

void vuzUpdateScriptMessages(const TfrxResources& table) {
  for (const auto& [key, text] : script::fsMessageTable()) text() = table.Get(key);
  // The engine's own refusals follow where the table has them.
  for (const auto& [key, text] : script::fsOwnMessageTable())
    if (const AnsiString t = table.Get(key); t != key) text() = t;
}

namespace {
// Before the program's main routine runs, as the process-wide table is
// built: from then on every load of a language table hands the script
// engine its messages, and the process-wide table has handed them already
// (whichever of the two start-ups ran first).
const bool kScriptMessagesFollowTheTable = [] {
  vuzSetResourcesLoadedHandler(vuzUpdateScriptMessages);
  vuzUpdateScriptMessages(vuzResources());
  return true;
}();
}  // namespace

void ReportClassesStartup() {
  if (g_startupNesting++ > 0) return;
  vuzCreateDataSetList();
  vuzCreateGlobalVariables();
  vuzDrawTextStartup();
  for (const StandardClass& c : kStandardClasses)
    if (c.info) vuzRegisterReportClass(c.info());
  RegisterViewClasses();
  // Once more, although the table's first load handed them over already: a
  // host may have set texts of its own in between.
  vuzUpdateScriptMessages(vuzResources());
  DMPClassesStartup();
}

void ReportClassesShutdown() {
  if (g_startupNesting == 0 || --g_startupNesting > 0) return;
  DMPClassesShutdown();
  vuzDrawTextShutdown();
  vuzFreeGlobalVariables();
  vuzFreeDataSetList();
}

}  // namespace report
