// Temporary files of the report engine: the XML reader's parked items, the
// engine's pages on disk, the exports' working files. A unit of its own so
// the codecs need nothing else of the engine's helpers.
#pragma once
#include "platform/rtl/strings.h"

namespace report {

// The system temporary folder with its trailing separator.
rtl::AnsiString GetTemporaryFolder();
// A new, empty, uniquely named file ("fr" prefix) in the temporary folder.
rtl::AnsiString GetTempFile();
// The same in the given folder (the system's when empty). A file that cannot
// be created raises EFCreateError.
rtl::AnsiString vuzCreateTempFile(const rtl::AnsiString& folder);

}  // namespace report
