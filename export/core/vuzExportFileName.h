// The file an export filter writes, settled when its run starts: a filter
// exporting for the program to open (ExportToTemp) writes under a temporary
// name after the report's; a name without a folder of its own goes into the
// default folder. Every filter's Start() asks here, so that all agree.
#pragma once
#include "platform/rtl/strings.h"

namespace report {

class TfrxCustomExportFilter;

// The temporary name: the report file's name (folder dropped) with ext, in
// the temporary folder ("-2", "-3"... added when taken); a fresh temporary
// name with ext when the report has no file name. The file is claimed by
// creating it, empty and the user's alone; vuzSettleExportFileName makes it
// the filter's ClaimedFile, which the export driver removes when the run
// writes nothing. Raises EFCreateError when no file can be created.
rtl::AnsiString vuzTemporaryExportName(const rtl::AnsiString& reportFileName, const rtl::AnsiString& ext);

// fileName in defaultPath when it names no folder of its own ("/" or "\"
// both end a folder) and both are given; else fileName as it is.
rtl::AnsiString vuzInDefaultFolder(const rtl::AnsiString& fileName, const rtl::AnsiString& defaultPath);

// Settles filter.FileName as above, ext the temporary name's extension.
void vuzSettleExportFileName(TfrxCustomExportFilter& filter, const rtl::AnsiString& ext);

}  // namespace report
