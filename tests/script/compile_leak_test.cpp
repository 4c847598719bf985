// A compile error leaves nothing behind: what the builder made before the
// error belongs to the script and goes with it. This program's operator new
// counts the blocks that are alive, so a block the builder lost shows as one
// more after a compile than before it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"

namespace {
// Blocks handed out by the replaced allocation functions and not yet freed. The test reads only
// differences, never the absolute value; the counter is atomic so allocations from any thread keep
// it exact.
std::atomic<long> gLiveBlocks = 0;

// A zero-size request asks malloc for one byte, and the count rises only when malloc returned a
// block.
void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p) ++gLiveBlocks;
  return p;
}
}  // namespace

// The throwing forms turn a null from Allocate into bad_alloc; the nothrow forms below return the
// null instead.
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// Every delete form lowers the count only for a non-null pointer, since deleting null frees
// nothing. Every form releases with free to match malloc in Allocate, and the sized forms ignore
// the size.
void operator delete(void* p) noexcept {
  if (p) --gLiveBlocks;
  std::free(p);
}
void operator delete[](void* p) noexcept {
  if (p) --gLiveBlocks;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  if (p) --gLiveBlocks;
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  if (p) --gLiveBlocks;
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  if (p) --gLiveBlocks;
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  if (p) --gLiveBlocks;
  std::free(p);
}

namespace script {
namespace {

using namespace rtl::literals;

// Compiles the program in a script of its own and ends the script; the
// error the compile gave.
std::string CompileOnce(const char* language, const char* program) {
  // The script is local, so it is destroyed when the function returns, after ErrorMessage has been
  // copied out. A count read after the call therefore already includes the script's teardown.
  TfsScript s(nullptr);
  s.AddRTTI();
  s.SyntaxType = language;
  // Out is a String variable, so cases that assign to Out reach the error they target instead of
  // failing on an undeclared name.
  s.AddVariable("Out", "String", rtl::Variant(AnsiString()));
  s.Lines.SetText(program);
  s.Compile();
  return s.ErrorMessage;
}

TEST(ScriptCompileLeaks, ErrorsLeaveNothingBehind) {
  struct Case {
    const char* language;
    const char* program;
    std::string_view message;
  } cases[] = {
      {"PascalScript", "const c = 1 div 0;\r\nbegin end.", "Деление на ноль"_cp},
      {"PascalScript", "var a: array[1 div 0] of Integer; begin end.", "Деление на ноль"_cp},
      {"PascalScript", "var a: Integer = 'x'; begin end.", "Incompatible types: 'Integer', 'String'"},
      {"PascalScript", "var a: Integer; a: String; begin end.", "Identifier redeclared: 'a'"},
      {"PascalScript", "var x: TNoClass; begin end.", "Unknown type: 'TNoClass'"},
      {"PascalScript", "procedure P(x: Integer); begin end; begin P('a') end.",
       "Incompatible types: 'Integer', 'String'"},
      {"PascalScript", "procedure P(x: Integer); begin end; begin P(1, 2) end.", "Too many actual parameters"},
      {"PascalScript", "begin Out := Copy('abc', 1) end.", "Not enough actual parameters"},
      {"PascalScript", "const c = 3; begin c := 4 end.", "Left side cannot be assigned to"},
      {"PascalScript", "var s: String; begin s := 1 + 'a' end.", "Incompatible types"},
      {"PascalScript", "var i: Integer; begin for i := 'a' to 3 do ; end.", "Incompatible types: 'Integer', 'String'"},
      {"PascalScript", "var s: String; begin for s := 1 to 2 do ; end.", "For loop variable must be numeric variable"},
      {"PascalScript", "var i: Integer; begin with i do ; end.", "Class type required"},
      {"PascalScript", "begin with Nothing do ; end.", "Undeclared identifier: 'Nothing'"},
      {"PascalScript", "var s: String; begin Out := s.Length end.", "Strings doesn't have properties or methods"},
      {"PascalScript", "var i: Integer; begin Out := i[0] end.", "Array type required"},
      {"PascalScript", "begin Out := @Out.Name end.", "Variable required"},
      {"PascalScript", "var l: TStringList; begin Out := IntToStr(l.Strings.Count) end.", "Index required"},
      {"PascalScript", "begin case 1 of 1: Nothing end end.", "Undeclared identifier: 'Nothing'"},
      {"PascalScript", "begin if 1 < 2 then Out := 'a' else Nothing end.", "Undeclared identifier: 'Nothing'"},
      {"PascalScript", "begin try Nothing except end end.", "Undeclared identifier: 'Nothing'"},
      {"PascalScript", "begin repeat Nothing until True end.", "Undeclared identifier: 'Nothing'"},
      {"PascalScript", "begin while True do Nothing end.", "Undeclared identifier: 'Nothing'"},
      {"PascalScript", "procedure P; begin Nothing end; begin end.", "Undeclared identifier: 'Nothing'"},
      {"PascalScript", "begin Out := Out + [1, Nothing] end.", "Undeclared identifier: 'Nothing'"},
      {"C++Script", "{ int i; delete i; }", "Class type required"},
      {"C++Script", "{ int i; i = new Integer; }", "Class type required"},
      {"C++Script", "{ true++; }", "Left side cannot be assigned to"},
      {"C++Script", "int f() { return Nothing; } { }", "Undeclared identifier: 'Nothing'"},
      {"C++Script", "{ for (int i = 0; i < Nothing; i++) ; }", "Undeclared identifier: 'Nothing'"},
      {"BasicScript", "for i = 1 to 3 step Nothing\r\nnext\r\nOut = 1 +\r\n", "End of line expected"},
  };
  // Class RTTI is started once before any compile and shut down only after every case.
  fsClassesRTTIStartup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // The first compile of a language fills the caches every later one shares.
    EXPECT_EQ(CompileOnce(c.language, c.program), c.message);
    // The count is taken after the first compile of a case, so blocks cached by that compile and
    // kept for later compiles are not counted.
    const long before = gLiveBlocks;
    // Three more compiles of the same failing program must leave the count unchanged; one lost
    // block per compile would show as a difference of 3.
    for (int i = 0; i < 3; ++i) CompileOnce(c.language, c.program);
    EXPECT_EQ(gLiveBlocks - before, 0);
  }
  fsClassesRTTIShutdown();
}

}  // namespace
}  // namespace script
