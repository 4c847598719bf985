// The core language table: the report engine's own 234 texts, as the built-in
// XML table (UTF-8, texts escaped twice). Generated from the engine's list of
// texts; keep one StrRes per key.
#include "report/res/vuzRes.h"

// literals: utf-8 (the table is XML text that the language table converts)

namespace report {

// The string is a function-local static, built on the first call and returned by reference, so the
// reference stays valid for the whole process. It is also ready when kCoreTableReady calls
// vuzResources during static initialisation. LoadFromStream reads CodePage="1251" before any
// StrRes, so Get hands out every text in 1251. Numeric names are the keys that vuzGet builds from
// a TfrxTextId. Example of the double escaping: "&#38;#34;" becomes "&#34;" when parsed as XML,
// and vuzXMLToStr then turns that into a double quote. A repeated name, even one that differs only
// in case, replaces the earlier text.
const std::string& vuzCoreResourceXML() {
  static const std::string xml = R"XML(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="1" Text="ОК"/>
<StrRes Name="2" Text="Отмена"/>
<StrRes Name="3" Text="Все"/>
<StrRes Name="4" Text="Текущая"/>
<StrRes Name="5" Text="Номера:"/>
<StrRes Name="6" Text="Разрывы страниц"/>
<StrRes Name="7" Text="Страницы"/>
<StrRes Name="8" Text="Опции"/>
<StrRes Name="9" Text="Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"/>
<StrRes Name="100" Text="Предварительный просмотр"/>
<StrRes Name="101" Text="Печать"/>
<StrRes Name="102" Text="Печать"/>
<StrRes Name="103" Text="Открыть"/>
<StrRes Name="104" Text="Открыть"/>
<StrRes Name="105" Text="Сохранить"/>
<StrRes Name="106" Text="Сохранить"/>
<StrRes Name="107" Text="Экспорт"/>
<StrRes Name="108" Text="Экспорт"/>
<StrRes Name="109" Text="Найти"/>
<StrRes Name="110" Text="Найти"/>
<StrRes Name="111" Text="Целиком"/>
<StrRes Name="112" Text="Страница целиком"/>
<StrRes Name="113" Text="По ширине"/>
<StrRes Name="114" Text="По ширине"/>
<StrRes Name="115" Text="100%"/>
<StrRes Name="116" Text="100%"/>
<StrRes Name="117" Text="Две страницы"/>
<StrRes Name="118" Text="Две страницы"/>
<StrRes Name="119" Text="Масштаб"/>
<StrRes Name="120" Text="Поля"/>
<StrRes Name="121" Text="Свойства страницы"/>
<StrRes Name="122" Text="Дерево"/>
<StrRes Name="123" Text="Дерево отчета"/>
<StrRes Name="124" Text="Увеличить"/>
<StrRes Name="125" Text="Увеличить"/>
<StrRes Name="126" Text="Уменьшить"/>
<StrRes Name="127" Text="Уменьшить"/>
<StrRes Name="128" Text="Дерево"/>
<StrRes Name="129" Text="Дерево отчета"/>
<StrRes Name="130" Text="Миниатюры"/>
<StrRes Name="131" Text="Миниатюры"/>
<StrRes Name="132" Text="Правка"/>
<StrRes Name="133" Text="Редактировать страницу"/>
<StrRes Name="134" Text="Первая"/>
<StrRes Name="135" Text="На первую страницу"/>
<StrRes Name="136" Text="Предыдущая"/>
<StrRes Name="137" Text="На предыдущую страницу"/>
<StrRes Name="138" Text="Следующая"/>
<StrRes Name="139" Text="На следующую страницу"/>
<StrRes Name="140" Text="Последняя"/>
<StrRes Name="141" Text="На последнюю страницу"/>
<StrRes Name="142" Text="Номер страницы"/>
<StrRes Name="150" Text="Во весь экран"/>
<StrRes Name="151" Text="Сохранить в PDF"/>
<StrRes Name="152" Text="Отослать по E-mail"/>
<StrRes Name="zmPageWidth" Text="По ширине"/>
<StrRes Name="zmWholePage" Text="Страница целиком"/>
<StrRes Name="200" Text="Печать"/>
<StrRes Name="201" Text="Принтер"/>
<StrRes Name="202" Text="Страницы"/>
<StrRes Name="203" Text="Количество"/>
<StrRes Name="204" Text="Разобрать по копиям"/>
<StrRes Name="205" Text="Копии"/>
<StrRes Name="206" Text="Печатать"/>
<StrRes Name="207" Text="Прочее"/>
<StrRes Name="208" Text="Где:"/>
<StrRes Name="209" Text="Свойства..."/>
<StrRes Name="210" Text="Печать в файл"/>
<StrRes Name="211" Text="Порядок"/>
<StrRes Name="212" Text="Имя:"/>
<StrRes Name="213" Text="Режим печати"/>
<StrRes Name="214" Text="Печатать на листе"/>
<StrRes Name="216" Text="Дуплекс"/>
<StrRes Name="ppAll" Text="Все страницы"/>
<StrRes Name="ppOdd" Text="Нечетные страницы"/>
<StrRes Name="ppEven" Text="Четные страницы"/>
<StrRes Name="pgDefault" Text="По умолчанию"/>
<StrRes Name="pmDefault" Text="По умолчанию"/>
<StrRes Name="pmSplit" Text="Разрезать большие страницы"/>
<StrRes Name="pmJoin" Text="Объединять маленькие страницы"/>
<StrRes Name="pmScale" Text="Масштабировать"/>
<StrRes Name="poDirect" Text="Прямой (1-9)"/>
<StrRes Name="poReverse" Text="Обратный (9-1)"/>
<StrRes Name="dupDefault" Text="По умолчанию"/>
<StrRes Name="dupVert" Text="Вертикальный"/>
<StrRes Name="dupHorz" Text="Горизонтальный"/>
<StrRes Name="dupSimpl" Text="Не использовать"/>
<StrRes Name="300" Text="Искать текст"/>
<StrRes Name="301" Text="Текст:"/>
<StrRes Name="302" Text="Настройки поиска"/>
<StrRes Name="303" Text="Заменить"/>
<StrRes Name="304" Text="Искать с начала"/>
<StrRes Name="305" Text="Различать регистр"/>
<StrRes Name="clStrNotFound" Text="Текст не найден"/>
<StrRes Name="400" Text="Настройки страницы"/>
<StrRes Name="401" Text="Ширина"/>
<StrRes Name="402" Text="Высота"/>
<StrRes Name="403" Text="Размер"/>
<StrRes Name="404" Text="Ориентация"/>
<StrRes Name="405" Text="Левое"/>
<StrRes Name="406" Text="Верхнее"/>
<StrRes Name="407" Text="Правое"/>
<StrRes Name="408" Text="Нижнее"/>
<StrRes Name="409" Text="Поля"/>
<StrRes Name="410" Text="Портретная"/>
<StrRes Name="411" Text="Альбомная"/>
<StrRes Name="412" Text="Прочее"/>
<StrRes Name="413" Text="Применить к текущей странице"/>
<StrRes Name="414" Text="Применить ко всем страницам"/>
<StrRes Name="500" Text="Печать"/>
<StrRes Name="501" Text="Принтер"/>
<StrRes Name="502" Text="Страницы"/>
<StrRes Name="503" Text="Копии"/>
<StrRes Name="504" Text="Количество"/>
<StrRes Name="505" Text="Опции"/>
<StrRes Name="506" Text="ESC-команды"/>
<StrRes Name="507" Text="Печать в файл"/>
<StrRes Name="508" Text="OEM-кодировка"/>
<StrRes Name="509" Text="Псевдографика"/>
<StrRes Name="510" Text="Файл печати (*.prn)|*.prn"/>
<StrRes Name="5000" Text="Пароль"/>
<StrRes Name="5001" Text="Введите пароль:"/>
<StrRes Name="6000" Text="Ошибка"/>
<StrRes Name="6001" Text="Базовый и унаследованный отчеты содержат объекты с одинаковыми именами. Что сделать?"/>
<StrRes Name="6002" Text="Удалить дубликаты"/>
<StrRes Name="6003" Text="Переименовать дубликаты"/>
<StrRes Name="600" Text="Раскрыть все"/>
<StrRes Name="601" Text="Свернуть все"/>
<StrRes Name="mbConfirm" Text="Подтверждение"/>
<StrRes Name="mbError" Text="Ошибка"/>
<StrRes Name="mbInfo" Text="Информация"/>
<StrRes Name="xrCantFindClass" Text="Не удалось найти класс"/>
<StrRes Name="enUnconnHeader" Text="Не подключенный header/footer"/>
<StrRes Name="enUnconnGroup" Text="Нет дата-бэнда для группы"/>
<StrRes Name="enUnconnGFooter" Text="Нет заголовка группы"/>
<StrRes Name="enBandPos" Text="Неправильно расположен бэнд:"/>
<StrRes Name="dbNotConn" Text="Компонент %s не подключен к данным"/>
<StrRes Name="dbFldNotFound" Text="Поле не найдено:"/>
<StrRes Name="clDSNotIncl" Text="(компонент не включен в Report.DataSets)"/>
<StrRes Name="clUnknownVar" Text="Неизвестная переменная или поле БД:"/>
<StrRes Name="clScrError" Text="Ошибка в скрипте %s: %s"/>
<StrRes Name="clDSNotExist" Text="Набор данных &#38;#34;%s&#38;#34; не найден"/>
<StrRes Name="clErrors" Text="Были обнаружены следующие ошибки:"/>
<StrRes Name="clExprError" Text="Ошибка в выражении"/>
<StrRes Name="clErrorInExp" Text="Error in Calc expression:"/>
<StrRes Name="clDecompressError" Text="Ошибка распаковки данных"/>
<StrRes Name="clCantRen" Text="Невозможно переименовать %s, объект был объявлен в родительском отчёте"/>
<StrRes Name="clCirRefNotAllow" Text="Circular child reference is not allowed"/>
<StrRes Name="clDupName" Text="Duplicate name"/>
<StrRes Name="prInvProp" Text="Неверное значение свойства"/>
<StrRes Name="expMtm" Text="Timeout expired"/>
<StrRes Name="erInvalidImg" Text="Invalid image format"/>
<StrRes Name="clFP3files" Text="Готовый отчет"/>
<StrRes Name="clSaving" Text="Сохраняется файл..."/>
<StrRes Name="clCancel" Text="Отмена"/>
<StrRes Name="clClose" Text="Закрыть"/>
<StrRes Name="clPrinting" Text="Печатается страница"/>
<StrRes Name="clLoading" Text="Загружается файл..."/>
<StrRes Name="clPageOf" Text="Страница %d из %d"/>
<StrRes Name="clFirstPass" Text="Первый проход: страница "/>
<StrRes Name="clNoPrinters" Text="В вашей системе не установлено принтеров"/>
<StrRes Name="prRunningFirst" Text="Первый проход: страница %d"/>
<StrRes Name="prRunning" Text="Готовится страница %d"/>
<StrRes Name="prPrinting" Text="Печатается страница %d"/>
<StrRes Name="prExporting" Text="Экспорт страницы %d"/>
<StrRes Name="crFillMx" Text="Заполняется cross-tab..."/>
<StrRes Name="crBuildMx" Text="Строится cross-tab..."/>
<StrRes Name="prVirtual" Text="Виртуальный"/>
<StrRes Name="prDefault" Text="По умолчанию"/>
<StrRes Name="prCustom" Text="Пользовательский"/>
<StrRes Name="uCm" Text="см"/>
<StrRes Name="uInch" Text="in"/>
<StrRes Name="uPix" Text="px"/>
<StrRes Name="uChar" Text="chr"/>
<StrRes Name="SLangNotFound" Text="Язык '%s' не найден"/>
<StrRes Name="SInvalidLanguage" Text="Ошибка в описании языка"/>
<StrRes Name="SIdRedeclared" Text="Идентификатор переопределен: "/>
<StrRes Name="SUnknownType" Text="Неизвестный тип: "/>
<StrRes Name="SIncompatibleTypes" Text="Несовместимые типы"/>
<StrRes Name="SIdUndeclared" Text="Неопределенный идентификатор: "/>
<StrRes Name="SClassRequired" Text="Ожидается класс"/>
<StrRes Name="SIndexRequired" Text="Ожидается индекс"/>
<StrRes Name="SStringError" Text="Строка не имеет свойств или методов"/>
<StrRes Name="SClassError" Text="Класс %s не содержит свойства по умолчанию"/>
<StrRes Name="SArrayRequired" Text="Ожидается массив"/>
<StrRes Name="SVarRequired" Text="Ожидается переменная"/>
<StrRes Name="SNotEnoughParams" Text="Недостаточно параметров"/>
<StrRes Name="STooManyParams" Text="Слишком много параметров"/>
<StrRes Name="SLeftCantAssigned" Text="Левая часть выражения не может быть присвоена"/>
<StrRes Name="SForError" Text="Переменная цикла FOR должна быть числовой"/>
<StrRes Name="SEventError" Text="Обработчик события должен быть процедурой"/>
<StrRes Name="rpEditRep" Text="Edit Report..."/>
<StrRes Name="rpEditAlias" Text="Edit Fields Aliases..."/>
<StrRes Name="ReportTitle" Text="ReportTitle"/>
<StrRes Name="ReportSummary" Text="ReportSummary"/>
<StrRes Name="PageHeader" Text="PageHeader"/>
<StrRes Name="PageFooter" Text="PageFooter"/>
<StrRes Name="Header" Text="Header"/>
<StrRes Name="Footer" Text="Footer"/>
<StrRes Name="MasterData" Text="MasterData"/>
<StrRes Name="DetailData" Text="DetailData"/>
<StrRes Name="SubdetailData" Text="SubdetailData"/>
<StrRes Name="Data4" Text="Data4"/>
<StrRes Name="Data5" Text="Data5"/>
<StrRes Name="Data6" Text="Data6"/>
<StrRes Name="GroupHeader" Text="GroupHeader"/>
<StrRes Name="GroupFooter" Text="GroupFooter"/>
<StrRes Name="Child" Text="Child"/>
<StrRes Name="ColumnHeader" Text="ColumnHeader"/>
<StrRes Name="ColumnFooter" Text="ColumnFooter"/>
<StrRes Name="Overlay" Text="Overlay"/>
<StrRes Name="2_5_interleaved" Text="2_5_interleaved"/>
<StrRes Name="2_5_industrial" Text="2_5_industrial"/>
<StrRes Name="2_5_matrix" Text="2_5_matrix"/>
<StrRes Name="Code39" Text="Code39"/>
<StrRes Name="Code39 Extended" Text="Code39 Extended"/>
<StrRes Name="Code128A" Text="Code128A"/>
<StrRes Name="Code128B" Text="Code128B"/>
<StrRes Name="Code128C" Text="Code128C"/>
<StrRes Name="Code93" Text="Code93"/>
<StrRes Name="Code93 Extended" Text="Code93 Extended"/>
<StrRes Name="MSI" Text="MSI"/>
<StrRes Name="PostNet" Text="PostNet"/>
<StrRes Name="Codebar" Text="Codebar"/>
<StrRes Name="EAN8" Text="EAN8"/>
<StrRes Name="EAN13" Text="EAN13"/>
<StrRes Name="UPC_A" Text="UPC_A"/>
<StrRes Name="UPC_E0" Text="UPC_E0"/>
<StrRes Name="UPC_E1" Text="UPC_E1"/>
<StrRes Name="UPC Supp2" Text="UPC Supp2"/>
<StrRes Name="UPC Supp5" Text="UPC Supp5"/>
<StrRes Name="EAN128A" Text="EAN128A"/>
<StrRes Name="EAN128B" Text="EAN128B"/>
<StrRes Name="EAN128C" Text="EAN128C"/>
</Resources>)XML";
  // Every call returns the same string object, which is never rebuilt.
  return xml;
}

namespace {
// The engine's start-up: the table exists, with the core texts, before the
// program's main routine runs (the report library's start-up unit hands the
// script engine its messages from it then).
const bool kCoreTableReady = (vuzResources(), true);
}  // namespace

}  // namespace report
