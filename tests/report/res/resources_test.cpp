/*
 * Tests the report's text table: looking up the core XML table by name, adding and replacing
 * texts, which XML loads are taken or refused, and passing table texts to the script engine. They
 * also cover opening help pages, building the language list from files beside the program, and the
 * program's own formatted texts and exception texts. Several tests change process-wide state, such
 * as the loaded-table handler, the help viewer, the shell opener, the program file name and
 * whether the report classes are started. Each of these tests puts that state back before it ends,
 * so later tests see what they would otherwise have seen.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/shell.h"
#include "report/codec/vuzXML.h"
#include "report/res/vuzRes.h"
#include "report/test_util.h"
#include "report/vuzClass.h"
#include "report/vuzClassRTTI.h"
#include "report/vuzUtils.h"
#include "script/fs_iconst.h"
#include "script/fs_iinterpreter.h"
#include "tests/support/errors.h"

using namespace report;
using namespace report_test;
using namespace rtl::literals;

// A fresh table loaded from the core XML holds exactly 234 texts in code page 1251. The
// process-wide table is only checked for at least that many.
TEST(Resources, CoreTableHas234Texts) {
  TfrxResources table;
  table.AddXML(vuzCoreResourceXML());
  EXPECT_EQ(table.Count(), 234);
  EXPECT_EQ(table.CodePage(), 1251);
  EXPECT_GE(vuzResources().Count(), 234);
}

// Keys match in any case: "zmPageWidth" and "ZMPAGEWIDTH" give the same text. Keys with no text
// come back as themselves, and "!clPageOf" reads back without its bang.
TEST(Resources, LookupsOfTheCoreTable) {
  struct Case {
    const char* key;
    std::string text;
  } cases[] = {
      {"zmPageWidth", "По ширине"_cp},
      {"ZMPAGEWIDTH", "По ширине"_cp},
      {"1", "ОК"_cp},
      {"9", "Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"_cp},
      {"115", "100%"},
      {"142", "Номер страницы"_cp},
      {"510", "Файл печати (*.prn)|*.prn"_cp},
      {"mbError", "Ошибка"_cp},
      {"clDSNotExist", "Набор данных \"%s\" не найден"_cp},
      {"clCantRen", "Невозможно переименовать %s, объект был объявлен в родительском отчёте"_cp},
      {"clFirstPass", "Первый проход: страница "_cp},
      {"SIdUndeclared", "Неопределенный идентификатор: "_cp},
      {"Code39 Extended", "Code39 Extended"},
      {"Overlay", "Overlay"},
      {"obText", "obText"},
      {"!clPageOf", "clPageOf"},
      {"Invalid password", "Неверный пароль"_cp},  // the engine's key, our Russian text
  };
  for (const auto& c : cases) EXPECT_EQ(vuzResources().Get(c.key), c.text) << c.key;
  EXPECT_EQ(vuzResources().Get("215"), "215");  // a key between texts has none
  // Typed ids go through vuzGet to the same process-wide table as string keys.
  EXPECT_EQ(vuzGet(TfrxTextId::PrintDuplex), std::string("Дуплекс"_cp));
  EXPECT_EQ(vuzGet(TfrxTextId::PasswordCaption), std::string("Пароль"_cp));
  EXPECT_EQ(vuzGet(TfrxTextId::InheritRenameDuplicates), std::string("Переименовать дубликаты"_cp));
  EXPECT_EQ(vuzResources().Get("6004"), "6004");
}

// Names are case-insensitive, so "K" replaces the text under "k" instead of adding an entry. The
// count stays 1 and the later text wins.
TEST(Resources, AddReplaceAndBang) {
  TfrxResources t;
  t.AddW("k", u"one");
  t.AddW("K", u"two");
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.Get("k"), "two");
  // A leading "!" in a text is dropped when it is read back.
  t.Add("bang", "!starts with bang");
  EXPECT_EQ(t.Get("bang"), "starts with bang");
  t.Add("ru", "Текст"_cp);
  EXPECT_EQ(t.Get("ru"), std::string("Текст"_cp));

  TfrxResources s;
  // Takes CRLF-separated name=value lines, splitting at the first "=", so "d" gets "x=y". Lines
  // with an empty name ("=2"), an empty value ("b=") or no "=" ("c") add nothing, leaving 2
  // entries. "b" therefore answers its own key.
  s.AddStrings("a=1\r\n=2\r\nb=\r\nc\r\nd=x=y");
  EXPECT_EQ(s.Count(), 2);
  EXPECT_EQ(s.Get("a"), "1");
  EXPECT_EQ(s.Get("d"), "x=y");
  EXPECT_EQ(s.Get("b"), "b");
}

TEST(Resources, LoadingTables) {
  TfrxResources t;
  std::vector<const TfrxResources*> loads;
  // Records every table that reports a finished load. The previous handler is kept so it can be
  // put back at the end.
  const TResourcesLoaded before =
      vuzSetResourcesLoadedHandler([&](const TfrxResources& table) { loads.push_back(&table); });
  // A root other than Resources adds no texts, but it still counts as a load and reaches the
  // handler.
  t.AddXML("<?xml version=\"1.1\" encoding=\"utf-8\"?><Other><StrRes Name=\"a\" Text=\"b\"/></Other>");
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(loads, std::vector<const TfrxResources*>{&t});  // every load, whatever its root

  // A Resources root without a CodePage raises EConvertError, as does a CodePage that is no
  // number. Text with no XML declaration raises TfrxInvalidXMLException. None of these three
  // refused loads reaches the handler.
  EXPECT_THROW(t.AddXML("<?xml version=\"1.1\"?><Resources><StrRes Name=\"a\" Text=\"b\"/></Resources>"),
               rtl::EConvertError);
  EXPECT_THROW(t.AddXML("<?xml version=\"1.1\"?><Resources CodePage=\"x\"/>"), rtl::EConvertError);
  EXPECT_THROW(t.AddXML("<Resources/>"), TfrxInvalidXMLException);

  // "&#38;#34;" is undone twice: the XML reader turns it into "&#34;", and that reads back as a
  // quote. Element names are case-sensitive, so "strres" and "Other" are skipped and only q and
  // utf count. The UTF-8 text "Привет" arrives as its 1251 bytes.
  t.AddXML(
      "<?xml version=\"1.1\"?><Resources CodePage=\"1251\">"
      "<StrRes Name=\"q\" Text=\"&#38;#34;quoted&#38;#34; &#38;amp; done\"/>"
      "<strres Name=\"ignored\" Text=\"x\"/><Other Name=\"o\" Text=\"y\"/>"
      "<StrRes Name=\"utf\" Text=\"Привет\"/></Resources>");
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(t.Get("q"), "\"quoted\" & done");
  EXPECT_EQ(t.Get("utf"), std::string("Привет"_cp));

  // A missing file raises nothing and notifies nobody. The two loads seen are the Other-root load
  // and the accepted Resources load.
  EXPECT_NO_THROW(t.LoadFromFile("/nonexistent/lang.frc"));
  EXPECT_EQ(loads.size(), 2u);  // a refused text or a missing file loads nothing
  vuzSetResourcesLoadedHandler(before);
}

// From the program's start the script engine has the process-wide table's
// messages, and every load of a table hands it that table's own.
TEST(Resources, ScriptMessagesTakeTheTableTexts) {
  // Before this test loads anything, the engine already holds the process-wide table's Russian
  // message.
  EXPECT_EQ(script::SIdUndeclared(), std::string("Неопределенный идентификатор: "_cp));
  {
    TfrxResources t;
    // Even a local table hands its texts over as it loads. A message it lacks (SClassError)
    // becomes its own key.
    t.AddXML(
        "<?xml version=\"1.1\"?><Resources CodePage=\"1251\"><StrRes Name=\"SIdUndeclared\" Text=\"x: \"/>"
        "</Resources>");
    EXPECT_EQ(script::SIdUndeclared(), "x: ");
    EXPECT_EQ(script::SClassError(), "SClassError");  // the key itself: not in this table
  }
  // A message set directly is replaced when the process-wide table reloads the core XML. This
  // leaves the Russian texts in place for later tests.
  script::fsSetMessage("SIdUndeclared", "stale");
  vuzResources().AddXML(vuzCoreResourceXML());
  EXPECT_EQ(script::SIdUndeclared(), std::string("Неопределенный идентификатор: "_cp));
  EXPECT_EQ(script::SClassError(), std::string("Класс %s не содержит свойства по умолчанию"_cp));
  EXPECT_EQ(script::SLangNotFound(), std::string("Язык '%s' не найден"_cp));
}

// The start of the report classes hands the script engine the table's
// messages once more: a text a host changed before it is replaced.
TEST(Resources, StartingTheReportClassesHandsTheMessagesOver) {
  // Stopped for the test when the environment (the GUI's) started them.
  int started = 0;
  // Shuts the report classes down until they report stopped, counting each stop. The same count of
  // startups at the end restores the state the test found.
  for (; ReportClassesStarted(); ++started) ReportClassesShutdown();
  script::fsSetMessage("SIdUndeclared", "host's own: ");
  script::fsSetMessage("SForError", "host's loop");
  // Startup overwrites messages the host set beforehand. SForError is compared with whatever the
  // table holds for it, not with a fixed text.
  ReportClassesStartup();
  EXPECT_EQ(script::SIdUndeclared(), std::string("Неопределенный идентификатор: "_cp));
  EXPECT_EQ(script::SForError(), vuzResources().Get("SForError"));
  EXPECT_NE(script::SForError(), "host's loop");
  ReportClassesShutdown();
  for (int i = 0; i < started; ++i) ReportClassesStartup();
}

TEST(Resources, HelpOpensTheFileAtTheSendersPage) {
  std::vector<AnsiString> opened;
  // Records the paths help would open instead of showing them. The viewer is reset to nullptr at
  // the end.
  vuzSetHelpViewer([&](const AnsiString& path) { opened.push_back(path); });
  // Sender names match in any case and map to a page inside the chm. An unmapped sender and the
  // no-argument call both open the bare file from the program's folder.
  vuzResources().Help("TfrxMemoEditorForm");
  vuzResources().Help("tfrxmemoeditorform");
  vuzResources().Help("TfrxPreviewForm");
  vuzResources().Help();
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[0], GetAppPath() + "VIDudo.chm::/Text_object.htm");
  EXPECT_EQ(opened[1], opened[0]);
  EXPECT_EQ(opened[2], GetAppPath() + "VIDudo.chm");
  EXPECT_EQ(opened[3], opened[2]);
  vuzSetHelpViewer(nullptr);
}

TEST(Resources, DefaultHelpOpensAnExistingFileWithTheDesktop) {
  const support::ScratchFolder scratch("zarnik-report-help-");
  const auto& dir = scratch.Folder();
  const auto log = dir / "opened.txt";
  // The opener script writes its first argument to a log. The log shows the shell received the
  // file path without the "::/Text_object.htm" page part.
  support::WriteFile(dir / "opener.sh", "#!/bin/sh\necho \"$1\" > '" + log.string() + "'\n");
  std::filesystem::permissions(dir / "opener.sh", std::filesystem::perms::owner_all);
  support::WriteFile(dir / "VIDudo.chm", "help");
  rtl::SetShellOpenProgram((dir / "opener.sh").string());
  EXPECT_TRUE(vuzOpenHelpFile((dir / "VIDudo.chm").string() + "::/Text_object.htm", true));
  EXPECT_EQ(support::ReadFile(log), (dir / "VIDudo.chm").string() + "\n");
  // A help file that does not exist makes vuzOpenHelpFile answer false.
  EXPECT_FALSE(vuzOpenHelpFile((dir / "missing.chm").string(), true));
  rtl::SetShellOpenProgram("");
}

// Only files ending in .frc, in any case, are listed. They come back without the extension,
// sorted, and with a capital first letter ("english" becomes "English"). The program name points
// at the scratch folder only while the table is constructed, so the list is built then.
TEST(Resources, LanguageListNamesTheFilesBesideTheProgram) {
  const support::ScratchFolder scratch("zarnik-report-langs-");
  const auto& dir = scratch.Folder();
  support::WriteFile(dir / "english.FRC", "");
  support::WriteFile(dir / "Deutsch.frc", "");
  support::WriteFile(dir / "readme.txt", "");
  const AnsiString program = rtl::ParamStr(0);
  rtl::SetProgramFileName((dir / "zarnik").string());
  TfrxResources t;
  rtl::SetProgramFileName(program);
  ASSERT_EQ(t.Languages().Count(), 2);
  EXPECT_EQ(t.Languages().Get(0), "Deutsch");
  EXPECT_EQ(t.Languages().Get(1), "English");
}

// The program's own texts are in the table from the start, the characters XML
// escapes among them read back as written, and a text fills its %s and %d.
TEST(Resources, OwnTextsReadBackAsWritten) {
  // The variants fill the text's %s and %d in order.
  struct Case {
    const char* key;
    std::initializer_list<rtl::Variant> args;
    std::string text;
  } cases[] = {
      {"zrNoPageToExport", {}, "В отчёте нет страниц для экспорта"_cp},
      {"zrPageListNone",
       {rtl::Variant(AnsiString("1-2&<3>")), rtl::Variant(15)},
       "Список страниц \"1-2&<3>\" не выбирает ни одной страницы отчёта (всего страниц: 15)"_cp},
      {"zrNotANumber", {rtl::Variant("Левое"_cp), rtl::Variant(AnsiString("abc"))}, "Левое: \"abc\" — не число"_cp},
      {"zrRtfNoPard", {}, "Текст RTF в объекте не содержит тегов \\\\pard"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(vuzOwnText(c.key, c.args), c.text);
  }
  // An exception's text: the runtime's as it is, a library's in our words.
  EXPECT_EQ(vuzExceptionText(rtl::EInOutError("Ошибка"_cp)), "Ошибка"_cp);
  // bad_alloc gets a fixed out-of-memory text. Other standard exceptions get their what() after a
  // Russian prefix.
  EXPECT_EQ(vuzExceptionText(std::bad_alloc()), "Недостаточно памяти"_cp);
  EXPECT_EQ(vuzExceptionText(std::runtime_error("filesystem error")),
            "Внутренняя ошибка программы: filesystem error"_cp);
}

// Each of the script engine's compile messages as a report's script meets
// it, in the four languages: the table's Russian texts, the name in quotes
// or in place of %s where the message names one. Outcomes worked out by hand.
TEST(Resources, ScriptCompileErrorsReadInTheTableLanguage) {
  // Script bindings are started for this test only and shut down after the cases.
  ReportScriptBindingsStartup();
  struct Case {
    const char* language;
    const char* text;
    rtl::CpLiteral message;
  } cases[] = {
      {"Nosuch", "begin end.", "Язык 'Nosuch' не найден"_cp},
      {"PascalScript", "#language Klingon\r\nbegin end.", "Язык 'Klingon' не найден"_cp},
      {"PascalScript", "var a: Integer; a: Integer; begin end.", "Идентификатор переопределен: 'a'"_cp},
      {"C++Script", "int a; int a; {}", "Идентификатор переопределен: 'a'"_cp},
      {"JScript", "var a; var a;", "Идентификатор переопределен: 'a'"_cp},
      {"BasicScript", "dim a\r\ndim a", "Идентификатор переопределен: 'a'"_cp},
      {"PascalScript", "var a: TNoSuch; begin end.", "Неизвестный тип: 'TNoSuch'"_cp},
      {"C++Script", "TNoSuch a; {}", "Неизвестный тип: 'TNoSuch'"_cp},
      {"BasicScript", "dim a as TNoSuch", "Неизвестный тип: 'TNoSuch'"_cp},
      {"PascalScript", "var a: Integer; begin a := 'x' end.", "Несовместимые типы: 'Integer', 'String'"_cp},
      {"BasicScript", "dim a as integer\r\na = \"x\"", "Несовместимые типы: 'Integer', 'String'"_cp},
      {"JScript", "var a = 1 - true;", "Несовместимые типы"_cp},
      {"PascalScript", "begin x := 1 end.", "Неопределенный идентификатор: 'x'"_cp},
      {"C++Script", "{ x = 1; }", "Неопределенный идентификатор: 'x'"_cp},
      {"PascalScript", "var i: Integer; begin with i do ; end.", "Ожидается класс"_cp},
      {"JScript", "var i = 1; var o = new i;", "Ожидается класс"_cp},
      {"PascalScript", "var s: TStringList; begin s.Strings.Count end.", "Ожидается индекс"_cp},
      {"BasicScript", "dim s as TStringList\r\ns.Strings.Count", "Ожидается индекс"_cp},
      {"PascalScript", "var s: String; begin s.Length end.", "Строка не имеет свойств или методов"_cp},
      {"C++Script", "string s; { s.Length; }", "Строка не имеет свойств или методов"_cp},
      {"PascalScript", "var o: TObject; begin o[1] := 1 end.", "Класс TObject не содержит свойства по умолчанию"_cp},
      {"BasicScript", "dim o as TObject\r\no[1] = 1", "Класс TObject не содержит свойства по умолчанию"_cp},
      {"C++Script", "int i; { i[1] = 1; }", "Ожидается массив"_cp},
      {"PascalScript", "var a: String; begin a := @IntToStr.x end.", "Ожидается переменная"_cp},
      {"JScript", "IntToStr();", "Недостаточно параметров"_cp},
      {"BasicScript", "IntToStr(1, 2)", "Слишком много параметров"_cp},
      {"C++Script", "#define c 1\r\n{ c = 2; }", "Левая часть выражения не может быть присвоена"_cp},
      {"JScript", "varString = 2;", "Левая часть выражения не может быть присвоена"_cp},
      {"PascalScript", "var s: String; begin for s := 1 to 2 do ; end.",
       "Переменная цикла FOR должна быть числовой"_cp},
      {"BasicScript", "for varString = 1 to 2\r\nnext", "Переменная цикла FOR должна быть числовой"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + ": " + c.text);
    // Each case uses a fresh script with RTTI added, so TStringList, TObject and IntToStr are
    // known. Compiling must fail, and its ErrorMessage must equal the case's text.
    script::TfsScript s;
    s.AddRTTI();
    s.SyntaxType = c.language;
    s.Lines.SetText(c.text);
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.ErrorMessage, std::string(c.message));
  }
  ReportScriptBindingsShutdown();
}

// A table whose code page is missing, no number or unknown to the system is
// refused at load with a Russian text, and the table keeps answering: taken,
// CodePage "99999" made every later lookup raise "Кодовая страница 99999 не
// поддерживается", and a missing one raised the runtime's English text.
TEST(Resources, LookupsNeverFailWhateverTheTablesCodePage) {
  struct Case {
    const char* codePage;
    const char* error;
  };
  // Each case first loads a good 1251 table, then tries to load one with a bad or missing CodePage
  // over it.
  const Case cases[] = {
      {" CodePage=\"99999\"", "Кодовая страница 99999 не поддерживается"},
      {" CodePage=\"-5\"", "'-5' не является допустимым номером кодовой страницы"},
      {" CodePage=\"x\"", "'x' не является допустимым номером кодовой страницы"},
      {"", "В таблице текстов не указана кодовая страница"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    TfrxResources t;
    t.AddXML("<?xml version=\"1.1\"?><Resources CodePage=\"1251\"><StrRes Name=\"a\" Text=\"Привет\"/></Resources>");
    // ErrorOf answers the message of the exception the load raised. The expected texts are UTF-8
    // in the source and are converted to ANSI before comparing.
    EXPECT_EQ(support::ErrorOf([&] {
                t.AddXML(std::string("<?xml version=\"1.1\"?><Resources") + c.codePage +
                         "><StrRes Name=\"a\" Text=\"b\"/></Resources>");
              }),
              rtl::Utf8ToAnsi(c.error));
    // The refused load changes nothing: the code page stays 1251 and "a" keeps "Привет" rather
    // than "b". Lookups, including missing keys, and later adds go on working.
    EXPECT_EQ(t.CodePage(), 1251);
    EXPECT_EQ(t.Get("a"), std::string("Привет"_cp));
    EXPECT_EQ(t.Get("missing"), "missing");
    EXPECT_NO_THROW(t.Add("c", "d"));
    EXPECT_EQ(t.Get("c"), "d");
  }
}
