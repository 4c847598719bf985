// The Unicode capitals of UTF-16 code units, against Python's own tables.
#include "platform/rtl/unicase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/external_tools.h"
#include "tests/support/scratch_folder.h"

namespace {

using rtl::WideUpperChar;

// Worked out from the Unicode data by hand: the micro sign, y with
// diaeresis and the long s leave Latin-1 and ASCII; the Ukrainian ghe with
// upturn, Greek final sigma and a title-case digraph have capitals of their
// own; sharp s, whose capital is two letters, and the iota subscript letter,
// whose simple capital is one, differ between the simple and full mappings.
TEST(WideUpperChar, HandPickedLetters) {
  const struct {
    char16_t c, upper;
  } cases[] = {{u'a', u'A'},     {u'z', u'Z'},     {u'A', u'A'},     {u'1', u'1'},     {0x00B5, 0x039C},
               {0x00FF, 0x0178}, {0x017F, u'S'},   {0x00E0, 0x00C0}, {0x00F7, 0x00F7}, {0x00DF, 0x00DF},
               {0x0491, 0x0490}, {0x0451, 0x0401}, {0x0430, 0x0410}, {0x03C2, 0x03A3}, {0x03B1, 0x0391},
               {0x01C5, 0x01C4}, {0x01C6, 0x01C4}, {0x1FB3, 0x1FBC}, {0x0101, 0x0100}, {0x0100, 0x0100},
               {0x2170, 0x2160}, {0xFF41, 0xFF21}, {0xD83D, 0xD83D}, {0xFFFF, 0xFFFF}};
  for (const auto& c : cases) EXPECT_EQ(int{WideUpperChar(c.c)}, int{c.upper}) << std::hex << int{c.c};
}

// Every code unit of the plane against Python's str.upper (CPython's own
// tables): where that gives one character it is the simple capital; where it
// gives several (the full mapping), the simple capital is a letter that the
// full one starts with or the character itself. Characters Python's Unicode
// does not know yet are left out.
TEST(WideUpperChar, WholePlaneAgainstPython) {
  const std::string python = support::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  ScratchFolder folder;
  {
    std::ofstream out(folder.File("upper.txt"));
    for (int c = 0; c <= 0xFFFF; ++c) out << c << ' ' << int{WideUpperChar(static_cast<char16_t>(c))} << '\n';
  }
  const std::string script = folder.File("check.py");
  std::ofstream(script) << R"PY(
import sys, unicodedata
bad = []
for line in open(sys.argv[1]):
    c, u = map(int, line.split())
    if 0xD800 <= c <= 0xDFFF:
        if u != c: bad.append(c)
        continue
    if unicodedata.category(chr(c)) == "Cn" or unicodedata.category(chr(u)) == "Cn": continue
    full = chr(c).upper()
    if len(full) == 1:
        if ord(full) != u: bad.append(c)
    elif u != c and not (full[0] == chr(u) or unicodedata.normalize("NFD", full)[0] == unicodedata.normalize("NFD", chr(u))[0]):
        bad.append(c)
print(" ".join("%04X" % c for c in bad[:10]) if bad else "OK")
)PY";
  EXPECT_EQ(support::CommandOutput(python + " " + script + " " + folder.File("upper.txt")), "OK\n");
}

}  // namespace
