#include "export/core/vuzExportFileName.h"

#include "platform/rtl/files.h"
#include "report/codec/vuzTempFiles.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"

namespace report {

rtl::AnsiString vuzTemporaryExportName(const rtl::AnsiString& reportFileName, const rtl::AnsiString& ext) {
  // Claimed by creating it: a file of that name (the user's, or a link
  // someone placed in the shared folder) is never written over or followed.
  return vuzClaimTempFile(rtl::ChangeFileExt(rtl::ExtractFileName(reportFileName), ""), ext);
}

rtl::AnsiString vuzInDefaultFolder(const rtl::AnsiString& fileName, const rtl::AnsiString& defaultPath) {
  if (fileName.empty() || defaultPath.empty() || !rtl::ExtractFilePath(fileName).empty()) return fileName;
  return rtl::IncludeTrailingPathDelimiter(defaultPath) + fileName;
}

void vuzSettleExportFileName(TfrxCustomExportFilter& filter, const rtl::AnsiString& ext) {
  if (filter.ExportToTemp) {
    auto* report = dynamic_cast<TfrxReport*>(filter.Report);
    filter.FileName = vuzTemporaryExportName(report ? report->FileName() : rtl::AnsiString(), ext);
    filter.ClaimedFile = filter.FileName;
  }
  filter.FileName = vuzInDefaultFolder(filter.FileName, filter.DefaultPath);
}

}  // namespace report
