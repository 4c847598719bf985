#include "export/core/vuzExportFileName.h"

#include "platform/rtl/files.h"
#include "report/codec/vuzTempFiles.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"

namespace report {

rtl::AnsiString vuzTemporaryExportName(const rtl::AnsiString& reportFileName, const rtl::AnsiString& ext) {
  const rtl::AnsiString name = rtl::ExtractFileName(reportFileName);
  if (!name.empty()) return GetTemporaryFolder() + rtl::ChangeFileExt(name, ext);
  // A fresh name from an empty file made to be unique; the file itself goes,
  // or every export that never wrote would leave one behind.
  const rtl::AnsiString reserved = GetTempFile();
  rtl::DeleteFile(reserved);
  return rtl::ChangeFileExt(reserved, ext);
}

rtl::AnsiString vuzInDefaultFolder(const rtl::AnsiString& fileName, const rtl::AnsiString& defaultPath) {
  if (fileName.empty() || defaultPath.empty() || !rtl::ExtractFilePath(fileName).empty()) return fileName;
  return rtl::IncludeTrailingPathDelimiter(defaultPath) + fileName;
}

void vuzSettleExportFileName(TfrxCustomExportFilter& filter, const rtl::AnsiString& ext) {
  if (filter.ExportToTemp) {
    auto* report = dynamic_cast<TfrxReport*>(filter.Report);
    filter.FileName = vuzTemporaryExportName(report ? report->FileName() : rtl::AnsiString(), ext);
  }
  filter.FileName = vuzInDefaultFolder(filter.FileName, filter.DefaultPath);
}

}  // namespace report
