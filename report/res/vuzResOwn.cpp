// The program's own texts in the language table: refusals and errors of the
// exports, the preview and the print layer for which the engine's table has
// no text. Keys are names ("zr" and what the text says), read with
// vuzResources().Get; a language file may replace them like any other key.
#include "report/res/vuzRes.h"

// literals: utf-8 (the rows become XML text, which the language table reads
// as UTF-8 and converts to 1251 itself)

namespace report {

namespace {

struct OwnText {
  const char* Name;
  const char* Text;
};

// Counts stand after a colon ("строк: 70000") so that the text reads right
// whatever the number.
const OwnText kOwnTexts[] = {
    // The script engine's own refusals (its keys, handed over with its messages).
    {"SFreeNotScriptMade", "Нельзя освободить %s: сценарий освобождает только созданные им объекты"},
    {"SFreeInUse", "Нельзя освободить %s, пока выполняется его вызов"},
    {"SFreeHeldInUse", "Нельзя освободить %s, пока выполняется вызов принадлежащего ему объекта %s"},
    // A template's password typed wrongly (the engine's key, a text in Russian).
    {"Invalid password", "Неверный пароль"},
    // Which pages an export takes.
    {"zrNoPageToExport", "В отчёте нет страниц для экспорта"},
    {"zrPageListNone", "Список страниц \"%s\" не выбирает ни одной страницы отчёта (всего страниц: %d)"},
    // Page settings: a field that is not a number.
    {"zrNotANumber", "%s: \"%s\" — не число"},
    // Page settings: a size or margin out of range, margins that leave no page.
    {"zrPageValueRange", "%s: \"%s\" — допустимо от %s до %s %s"},
    {"zrPageNoRoom", "Поля не оставляют места для печати на листе %s на %s %s"},
    // Files and folders of the exports.
    {"zrExportFolder", "Не удалось создать папку для экспорта в \"%s\": %s"},
    {"zrExportWriteInto", "Не удалось записать в папку \"%s\": %s"},
    {"zrExportWrite", "Не удалось записать \"%s\": %s"},
    {"zrWriteFile", "Не удалось записать файл \"%s\": %s"},
    {"zrTempFolder", "Не удалось создать временную папку в \"%s\": %s"},
    {"zrOutOfMemory", "Недостаточно памяти"},
    {"zrLibraryError", "Внутренняя ошибка программы: %s"},
    // The spreadsheet export by automation.
    {"zrXlsTooLarge", "Отчёт не помещается на лист: нужно строк: %d, столбцов: %d; на листе строк: %d, столбцов: %d"},
    {"zrXlsNoFile", "программа электронных таблиц не записала файл"},
    {"zrXlsCannotReplace", "не удалось заменить прежний файл"},
    {"zrXlsNotSaved", "Не удалось сохранить книгу в файл \"%s\": %s"},
    // The in-process spreadsheet application's refusals.
    {"zrOleUnknownName", "Неизвестное имя: %s.%s"},
    {"zrOleArgumentMissing", "Не задан обязательный аргумент: %s"},
    {"zrOleStyleGone", "Стиль больше не существует"},
    {"zrOleStyleAdd", "Не удалось добавить стиль"},
    {"zrOleNoStyle", "Стиля с таким именем нет"},
    {"zrOleNoWorkbook", "Книга не открыта (%s)"},
    {"zrOleOneSheet", "Неверный номер листа: в книге один лист"},
    {"zrOleFileFormat", "Сохранение в формате %d не поддерживается"},
    {"zrOleColumn", "Неверный номер столбца: %d"},
    {"zrOleRow", "Неверный номер строки: %d"},
    {"zrOleCell", "Неверная ячейка (%d, %d)"},
    {"zrOlePicture", "Нет картинки с таким номером"},
    {"zrOleStyleSet", "Не удалось назначить стиль"},
    {"zrOleValueArray", "Значение: ожидается двумерный массив"},
    {"zrOleBorder", "Нет границы с таким номером"},
    {"zrOleNoClipboardPicture", "Не удалось вставить картинку: в буфере обмена её нет"},
    {"zrOleRange", "Неверный диапазон ячеек: \"%s\""},
    {"zrOleNotAutomation", "Значение не ссылается на объект автоматизации (%s)"},
    // The workbook.
    {"zrBiffRow", "Строка %d вне листа (от 0 до %d)"},
    {"zrBiffColumn", "Столбец %d вне листа (от 0 до %d)"},
    {"zrBiffFormulaLong", "Формула слишком длинная (размер лексем: %d Б, в запись помещается: %d Б)"},
    {"zrBiffFormulaDeep", "Слишком глубокая вложенность формулы (предел уровней: %d)"},
    {"zrBiffStreamLarge", "Поток книги больше 4 ГБ"},
    {"zrCompoundSize", "Источник потока записал не столько байт, сколько объявил"},
    {"zrCompoundSameName",
     "В одном хранилище составного файла два элемента с именем \"%s\" (имена сравниваются без учёта регистра и по "
     "первым 31 символу)"},
    {"zrCacheNegativeBlock", "Размер блока в кэше отрицателен"},
    {"zrCacheBlockMissing", "Нет блока массива"},
    {"zrCacheNegativeCount", "Число элементов не может быть отрицательным (задано: %d)"},
    {"zrTreeOrder", "Порядок B-дерева должен быть чётным и не меньше 4"},
    // The dot-matrix text export.
    {"zrPrinterTypesMany", "Слишком много типов принтеров"},
    {"zrPrinterTypeUnknown", "Неизвестный тип принтера"},
    {"zrPrinterCommandsMany", "Слишком много команд принтера"},
    // Pictures and archives.
    {"zrTiffTooLarge", "Файл TIFF получился бы больше 4 ГБ"},
    {"zrTiffNoPrevious", "TIFF: нет предыдущего изображения, к которому присоединить следующее"},
    {"zrGifTooLarge", "Картинка GIF может быть не больше 65535 точек в ширину и в высоту"},
    {"zrZipField", "ZIP: %s длиннее предела в 65535 байт (длина: %d)"},
    {"zrZipValue", "ZIP: %s (%d) больше предела формата 4294967295 (записи ZIP64 не пишутся)"},
    {"zrZipEntries", "ZIP: файлов в архиве больше предела в 65535 (файлов: %d; записи ZIP64 не пишутся)"},
    {"zrZipFileName", "имя файла"},
    {"zrZipExtraField", "дополнительное поле"},
    {"zrZipFileComment", "комментарий файла"},
    {"zrZipArchiveComment", "комментарий архива"},
    {"zrZipSize", "размер %s"},
    {"zrZipCompressedSize", "сжатый размер %s"},
    {"zrZipLocalHeader", "смещение локального заголовка"},
    {"zrZipDirectoryOffset", "смещение центрального каталога"},
    {"zrZipDirectorySize", "размер центрального каталога"},
    // The export layout.
    {"zrMatrixObjects", "В раскладке экспорта слишком много объектов (предел: %d)"},
    {"zrMatrixEdges", "В раскладке экспорта слишком много границ (предел: %d)"},
    {"zrMatrixSplitRows", "Разбиение строк раскладки экспорта даёт слишком много границ (предел: %d)"},
    {"zrMatrixSplitColumns", "Разбиение столбцов раскладки экспорта даёт слишком много границ (предел: %d)"},
    {"zrMatrixCells", "Раскладке экспорта нужно ячеек: %d x %d, это больше предела (%d)"},
    {"zrMatrixOverlap", "Объекты раскладки экспорта слишком сильно перекрываются (предел ячеек для закраски: %d)"},
    // RTF and ciphers.
    {"zrRtfNoPard", "Текст RTF в объекте не содержит тегов \\\\pard"},
    {"zrRtfNumberRange", "Число '%s' в тексте RTF вне допустимого диапазона (от -2147483648 до 2147483647)"},
    {"zrAssertion", "Нарушено внутреннее условие"},
    {"zrAssertionAt", "%s (%s, строка %d)"},
    {"zrDigestSize", "Размер дайджеста не соответствует хеш-функции"},
    // The preview's pictures and prepared pages.
    {"zrPictureTemp", "Не удалось создать временный файл для картинок в папке \"%s\""},
    {"zrPictureWindowSize", "Размер окна картинки изменить нельзя"},
    {"zrPreparedPage", "Готовая страница %s: %s"},
    {"zrPreparedPageNoSource", "Готовая страница %s не ссылается на страницу шаблона; показана пустая страница"},
    {"zrPreparedPageDeep", "Готовая страница: объекты вложены слишком глубоко; пропущены"},
    {"zrPreparedNoPageClass", "Готовый отчёт: нет класса страницы для страницы шаблона %d"},
    {"zrPreparedSourcePage", "Готовый отчёт: страница шаблона %d: %s"},
    {"zrPreparedDictionary", "Готовый отчёт: запись словаря %s (%s) не ссылается на страницу шаблона; пропущена"},
};

std::string Escaped(const char* text) {
  // Escaped twice, as the table's reader expects: the XML reader takes one
  // level, the language table the other.
  std::string out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '"': out += "&#38;#34;"; break;
      case '&': out += "&#38;#38;"; break;
      case '<': out += "&#38;#60;"; break;
      case '>': out += "&#38;#62;"; break;
      default: out += *p;
    }
  }
  return out;
}

}  // namespace

const std::string& vuzOwnResourceXML() {
  static const std::string xml = [] {
    std::string s = "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n<Resources CodePage=\"1251\">\n";
    for (const OwnText& row : kOwnTexts)
      s += std::string("<StrRes Name=\"") + row.Name + "\" Text=\"" + Escaped(row.Text) + "\"/>\n";
    s += "</Resources>";
    return s;
  }();
  return xml;
}

}  // namespace report
