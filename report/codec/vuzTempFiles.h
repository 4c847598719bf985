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
// A new, empty file of this user's alone in the system temporary folder,
// named stem + ext (stem + "-2" + ext... when taken; random letters when
// stem is empty), claimed by creating it: an output the program writes
// there never replaces a file of anybody's. Raises EFCreateError.
rtl::AnsiString vuzClaimTempFile(const rtl::AnsiString& stem, const rtl::AnsiString& ext);

}  // namespace report
