// The engine's own errors that a script can meet, each triggered by a
// script: compile errors land in ErrorMessage, run errors reach the caller.
// Every one reads in Russian (the program's every text does); the
// replaceable messages the report fills in are not among them.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/strings.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinirtti.h"
#include "script/fs_iinterpreter.h"
#include "tests/support/scratch_folder.h"

namespace script {
namespace {

using namespace rtl::literals;

// One script case; an empty message means the program compiles and runs without error.
struct Case {
  const char* what;
  std::string program;  // PascalScript
  const char* message;  // UTF-8; the compile error or what the run raised
};

// Joins the given number of ones with plus signs, e.g. Sum(3) gives 1+1+1, so the expression size
// can be set on either side of the limit.
std::string Sum(int operands) {
  std::string sum = "1";
  for (int i = 1; i < operands; ++i) sum += "+1";
  return sum;
}

TEST(ScriptErrorTexts, EveryErrorAScriptCanMeetIsRussian) {
  // The class and INI registrations are started before any script is made and shut down after the
  // loop.
  fsClassesRTTIStartup();
  fsIniRTTIStartup();
  // The scratch folder supplies a file path for the TMemIniFile cases.
  support::ScratchFolder folder;
  const std::string ini = folder.File("a.ini");
  const Case cases[] = {
      {"nested deeper than the builder goes",
       "var x: Integer; begin x := " + std::string(1000, '(') + "1" + std::string(1000, ')') + "; end.",
       "Слишком глубокая вложенность программы"},
      {"an expression of 2001 elements", "var x: Integer; begin x := " + Sum(1001) + "; end.",
       "Слишком сложное выражение: больше 2000 элементов"},
      {"an expression of 2000 elements", "var x: Integer; begin x := " + Sum(1000) + "; end.", ""},
      {"a freed object", "var sl: TStringList; begin sl := TStringList.Create; sl.Free; sl.Add('x'); end.",
       "Недопустимая ссылка на объект"},
      {"a freed object read back from a list",
       "var l: TList; o: TObject; begin l := TList.Create; o := TStringList.Create; l.Add(o); o.Free;\n"
       "  try o := l[0]; finally l.Free; end; end.",
       "Список TList содержит уже освобождённый объект"},
      {"a list of another class",
       "var f: TMemIniFile; l: TList; begin l := TList.Create; f := TMemIniFile.Create('" + ini +
           "');\n  try f.ReadSection('s', TStrings(l)); finally f.Free; l.Free; end; end.",
       "Недопустимое приведение типа класса"},
      {"no string list",
       "var f: TMemIniFile; begin f := TMemIniFile.Create('" + ini +
           "');\n  try f.ReadSection('s', nil); finally f.Free; end; end.",
       "Ожидался список строк (TStrings)"},
      {"no stream",
       "var m: TMemoryStream; begin m := TMemoryStream.Create; try m.LoadFromStream(nil); finally m.Free; end; "
       "end.",
       "Ожидался поток (TStream)"},
      {"a seek from nowhere",
       "var m: TMemoryStream; begin m := TMemoryStream.Create; try m.Seek(0, 7); finally m.Free; end; end.",
       "Seek: недопустимое начало отсчёта 7"},
  };
  // Each case gets a fresh script. A compile failure yields ErrorMessage; otherwise an error
  // raised by Execute is caught; with neither, message stays empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfsScript script(nullptr);
    script.AddRTTI();
    script.Lines.SetText(c.program);
    std::string message;
    if (!script.Compile()) {
      message = script.ErrorMessage;
    } else {
      try {
        script.Execute();
      } catch (const std::exception& e) {
        message = e.what();
      }
    }
    // The engine's messages are ANSI and are converted to UTF-8 so they can be compared with the
    // case's text.
    EXPECT_EQ(rtl::AnsiToUtf8(message), c.message);
  }
  fsIniRTTIShutdown();
  fsClassesRTTIShutdown();
}

}  // namespace
}  // namespace script
