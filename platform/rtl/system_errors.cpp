/*
 * Turns errno values, std::error_code values and caught exceptions into the Russian sentences
 * shown to the user. SystemErrorText looks a value up in one static table and falls back to the
 * number. ErrorCodeText routes the generic and system categories through SystemErrorText. The
 * three file helpers put a verb and the quoted name before that reason, and ExceptionText chooses
 * by the exception's dynamic type before reaching ErrorCodeText. Nothing here keeps state beyond
 * the table, so the functions may be called in any order.
 */
#include "platform/rtl/system_errors.h"

#include <cerrno>
#include <filesystem>
#include <ios>
#include <new>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

namespace rtl {

using namespace literals;

namespace {

// One row of the table: an errno value and the reason shown for it, with no final full stop.
struct ErrorText {
  int error;
  AnsiString text;
};

// Worded for the person at the desk: what is wrong with the disk, the file
// or the folder, not how the kernel names it.
const std::vector<ErrorText>& ErrorTexts() {
  // A function-local static, so it is built once, on the first call, even if several threads call
  // at once. The table is searched front to back.
  static const std::vector<ErrorText> texts = {
      {EPERM, "Операция не разрешена"_cp},
      {ENOENT, "Нет такого файла или папки"_cp},
      {ESRCH, "Нет такого процесса"_cp},
      {EINTR, "Операция прервана"_cp},
      {EIO, "Ошибка ввода-вывода (диск или устройство неисправны)"_cp},
      {ENXIO, "Нет такого устройства или адреса"_cp},
      {E2BIG, "Слишком длинный список аргументов"_cp},
      {ENOEXEC, "Файл не является программой"_cp},
      {EBADF, "Файл не открыт"_cp},
      {ECHILD, "Нет дочерних процессов"_cp},
      {EAGAIN, "Ресурс временно недоступен"_cp},
      {ENOMEM, "Недостаточно памяти"_cp},
      {EACCES, "Нет доступа"_cp},
      {EFAULT, "Неверный адрес в памяти"_cp},
      {EBUSY, "Файл или устройство заняты"_cp},
      {EEXIST, "Файл уже существует"_cp},
      {EXDEV, "Файл нельзя перенести на другой диск"_cp},
      {ENODEV, "Нет такого устройства"_cp},
      {ENOTDIR, "Часть пути не является папкой"_cp},
      {EISDIR, "Это папка, а не файл"_cp},
      {EINVAL, "Недопустимый параметр"_cp},
      {ENFILE, "В системе открыто слишком много файлов"_cp},
      {EMFILE, "Программа открыла слишком много файлов"_cp},
      {ENOTTY, "Устройство не поддерживает эту операцию"_cp},
      {ETXTBSY, "Файл занят: он выполняется как программа"_cp},
      {EFBIG, "Файл слишком большой"_cp},
      {ENOSPC, "Нет места на диске"_cp},
      {ESPIPE, "В этом файле нельзя перейти к другому месту"_cp},
      {EROFS, "Диск доступен только для чтения"_cp},
      {EMLINK, "Слишком много ссылок на файл"_cp},
      {EPIPE, "Канал закрыт другой стороной"_cp},
      {EDOM, "Аргумент вне области определения"_cp},
      {ERANGE, "Результат вне допустимого диапазона"_cp},
      {EDEADLK, "Ожидание ресурса привело бы к взаимной блокировке"_cp},
      {ENAMETOOLONG, "Слишком длинное имя файла"_cp},
      {ENOLCK, "Нет свободных блокировок"_cp},
      {ENOSYS, "Функция не поддерживается системой"_cp},
      {ENOTEMPTY, "Папка не пуста"_cp},
      {ELOOP, "Слишком много символических ссылок в пути"_cp},
      {ENODATA, "Нет данных"_cp},
      {ETIME, "Время ожидания истекло"_cp},
      {ENOLINK, "Связь разорвана"_cp},
      {EOVERFLOW, "Значение слишком велико"_cp},
      {EILSEQ, "Недопустимая последовательность байтов"_cp},
      {ENOTSOCK, "Это не сетевое соединение"_cp},
      {EMSGSIZE, "Сообщение слишком длинное"_cp},
      {EOPNOTSUPP, "Операция не поддерживается"_cp},
      {EADDRINUSE, "Адрес уже используется"_cp},
      {EADDRNOTAVAIL, "Адрес недоступен"_cp},
      {ENETDOWN, "Сеть не работает"_cp},
      {ENETUNREACH, "Сеть недоступна"_cp},
      {ECONNABORTED, "Соединение прервано"_cp},
      {ECONNRESET, "Соединение разорвано другой стороной"_cp},
      {ENOBUFS, "Нет свободных буферов"_cp},
      {EISCONN, "Соединение уже установлено"_cp},
      {ENOTCONN, "Нет соединения"_cp},
      {ETIMEDOUT, "Время ожидания соединения истекло"_cp},
      {ECONNREFUSED, "В соединении отказано"_cp},
      {EHOSTDOWN, "Компьютер выключен"_cp},
      {EHOSTUNREACH, "Компьютер недоступен"_cp},
      {EALREADY, "Операция уже выполняется"_cp},
      {EINPROGRESS, "Операция выполняется"_cp},
      {ESTALE, "Файл на сетевом диске больше недоступен"_cp},
      {EDQUOT, "Превышена дисковая квота"_cp},
      {ECANCELED, "Операция отменена"_cp},
      {EOWNERDEAD, "Владелец блокировки завершился"_cp},
      {ENOMEDIUM, "В устройстве нет носителя"_cp},
      {EMEDIUMTYPE, "Неподходящий носитель"_cp},
  };
  return texts;
}

// Wraps the name in straight double quotes; the name is inserted as it is.
AnsiString Quoted(std::string_view name) { return "\"" + AnsiString(name) + "\""; }

// "Не могу создать файл "x". Причина".
AnsiString FileErrorText(const AnsiString& verb, std::string_view name, const AnsiString& reason) {
  // The verb and the quoted name end the first sentence, and the reason follows as a second one.
  // For example, name a.txt with ENOSPC gives: Не могу открыть файл "a.txt". Нет места на диске.
  return verb + Quoted(name) + ". " + reason;
}

}  // namespace

AnsiString SystemErrorText(int error) {
  // Linear search; the first row whose value matches supplies the text.
  for (const ErrorText& t : ErrorTexts())
    if (t.error == error) return t.text;
  // Zero has no row, so it gets a text of its own rather than "Системная ошибка 0".
  if (error == 0) return "Неизвестная ошибка"_cp;
  // Any value without a row is shown by number: 1234 gives "Системная ошибка 1234".
  return "Системная ошибка "_cp + std::to_string(error);
}

AnsiString ErrorCodeText(const std::error_code& code) {
  // Values of both categories are looked up as errno numbers.
  if (code.category() == std::generic_category() || code.category() == std::system_category())
    return SystemErrorText(code.value());
  // Stream errors have no errno of their own; they are reported as the input/output failure EIO.
  if (code.category() == std::iostream_category()) return SystemErrorText(EIO);
  // Any other category's numbers would not match the errno table, so the raw value is shown as an
  // internal error.
  return "Внутренняя ошибка программы (код "_cp + std::to_string(code.value()) + ")";
}

AnsiString FileCreateErrorText(std::string_view name, int error) {
  // When creating, ENOENT means a folder on the path is missing, so it gets its own wording; other
  // codes take the table text.
  return FileErrorText("Не могу создать файл "_cp, name,
                       error == ENOENT ? "Нет такой папки"_cp : SystemErrorText(error));
}

AnsiString FileOpenErrorText(std::string_view name, int error) {
  return FileErrorText("Не могу открыть файл "_cp, name, SystemErrorText(error));
}

AnsiString FileWriteErrorText(std::string_view name, int error) {
  return FileErrorText("Не могу записать файл "_cp, name, SystemErrorText(error));
}

AnsiString ExceptionText(const std::exception& e) {
  // Order matters here. The program's own Exception comes first, so its message is shown
  // unchanged. filesystem_error is tested before system_error because it derives from it and would
  // otherwise lose its paths.
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  if (auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    AnsiString names;
    // Each non-empty path goes through FromNativePath and is quoted, so the text names zero, one
    // or two files, e.g. ": "a" и "b"".
    if (!fs->path1().empty()) names = Quoted(FromNativePath(fs->path1().string()));
    if (!fs->path2().empty()) names += " и "_cp + Quoted(FromNativePath(fs->path2().string()));
    // With no paths the colon is dropped too, leaving "Ошибка файловой операции. " followed by the
    // reason.
    return "Ошибка файловой операции"_cp + (names.empty() ? AnsiString() : ": " + names) + ". " +
           ErrorCodeText(fs->code());
  }
  if (auto* sys = dynamic_cast<const std::system_error*>(&e)) return ErrorCodeText(sys->code());
  // bad_alloc carries no code. Every other exception type falls through to the generic
  // internal-error text.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Ошибка выделения памяти"_cp;
  return "Внутренняя ошибка программы"_cp;
}

}  // namespace rtl
