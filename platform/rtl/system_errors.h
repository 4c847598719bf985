// The system's reasons for a failure as the user reads them: in Russian, as
// every text of the program. The C library's own texts (strerror, the what()
// of std::system_error and std::filesystem::filesystem_error) follow the
// machine's locale, which is English on most machines the program meets, so
// no unit shows them: each one asks here. Texts are Windows-1251.
#pragma once
#include <exception>
#include <string_view>
#include <system_error>

#include "platform/rtl/strings.h"

namespace rtl {

// The reason an errno value gives, without a closing full stop ("Нет места на
// диске"); a value without a text of its own gives its number ("Системная
// ошибка 1234").
AnsiString SystemErrorText(int error);

// The same for an error code: the system's and the generic category by the
// table above, any other category as an error of the program.
AnsiString ErrorCodeText(const std::error_code& code);

// What the user reads for a failed file operation, name in quotes and the
// reason after it: "Не могу создать файл "/x/r.pdf". Нет такой папки".
// A missing name (ENOENT) when creating means the folder it should go in
// is missing.
AnsiString FileCreateErrorText(std::string_view name, int error);
AnsiString FileOpenErrorText(std::string_view name, int error);
AnsiString FileWriteErrorText(std::string_view name, int error);

// The text an exception shows the user: a runtime exception's own message;
// for the standard library's, a Russian text of our own instead of its
// English what() (a system error by its code, a file system error with the
// names it concerns, a failed allocation); any other as an error of the
// program.
AnsiString ExceptionText(const std::exception& e);

}  // namespace rtl
