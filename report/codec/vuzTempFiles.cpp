/*
 * Wraps the runtime's temporary-file calls and turns an empty returned name into an EFCreateError
 * that names the folder and the system error text.
 */
#include "report/codec/vuzTempFiles.h"

#include <cerrno>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/system_errors.h"

using rtl::operator""_cp;

namespace report {

rtl::AnsiString GetTemporaryFolder() { return rtl::GetTempPath(); }

rtl::AnsiString GetTempFile() { return vuzCreateTempFile({}); }

rtl::AnsiString vuzCreateTempFile(const rtl::AnsiString& folder) {
  const rtl::AnsiString name = rtl::GetTempFileName(folder, "fr");
  if (name.empty()) {
    // errno is saved before building the message, which could change it.
    const int error = errno;
    throw rtl::EFCreateError("Не удалось создать временный файл в папке \""_cp +
                             (folder.empty() ? GetTemporaryFolder() : folder) + "\": " + rtl::SystemErrorText(error));
  }
  return name;
}

rtl::AnsiString vuzClaimTempFile(const rtl::AnsiString& stem, const rtl::AnsiString& ext) {
  // Unlike vuzCreateTempFile, this takes a stem and extension and always reports the system
  // temporary folder.
  const rtl::AnsiString name = rtl::CreateTemporaryFile(stem, ext);
  if (name.empty()) {
    const int error = errno;
    throw rtl::EFCreateError("Не удалось создать временный файл в папке \""_cp + GetTemporaryFolder() +
                             "\": " + rtl::SystemErrorText(error));
  }
  return name;
}

}  // namespace report
