#include "report/codec/vuzTempFiles.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

using rtl::operator""_cp;

namespace report {

rtl::AnsiString GetTemporaryFolder() { return rtl::GetTempPath(); }

rtl::AnsiString GetTempFile() { return vuzCreateTempFile({}); }

rtl::AnsiString vuzCreateTempFile(const rtl::AnsiString& folder) {
  const rtl::AnsiString name = rtl::GetTempFileName(folder, "fr");
  if (name.empty())
    throw rtl::EFCreateError("Не удалось создать временный файл в папке \""_cp +
                             (folder.empty() ? GetTemporaryFolder() : folder) + "\"");
  return name;
}

}  // namespace report
