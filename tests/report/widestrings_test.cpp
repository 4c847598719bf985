/*
 * Tests TWideStrings, the wide-character line list, and the code-page helpers that go with it. The
 * tests cover splitting text into lines, index-checked editing with attached objects, round trips
 * through text, streams and files, and conversion between 8-bit text and UTF-16 chosen by font
 * character set. Most checks build a list, drive it through one call and compare every line at
 * once through Lines. Several tests reuse one list across cases, so each later case also checks
 * that SetTextStr or LoadFromStream replaces the earlier contents instead of appending to them.
 */
#include <gtest/gtest.h>

#include "platform/rtl/files.h"
#include "report/text/vuzUnicodeUtils.h"
#include "test_util.h"

using namespace report;
using namespace report_test;
using rtl::TMemoryStream;
using namespace rtl::literals;

namespace {
// Copies entries 0 to Count-1 in order, so whole lists compare in one EXPECT_EQ and gtest prints
// both sides when they differ.
std::vector<std::u16string> Lines(const TWideStrings& l) {
  std::vector<std::u16string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.Get(i));
  return v;
}
using L = std::vector<std::u16string>;
}  // namespace

// The cases fix the split rules: "\r\n" is one break, and a lone "\r", a lone "\n" or U+2028 each
// break. U+2028 right after "\r\n" adds no further line. "\n\r" leaves an empty line between. One
// trailing break adds no empty line, but a second one does. A NUL ends the text. U+2029 and tab
// break nothing.
TEST(WideStrings, SetTextStrSplitsLines) {
  struct Case {
    std::u16string text;
    L lines;
  } cases[] = {
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"a\r\n", {u"a"}},
      {std::u16string(u"x\r\n\0y", 5), {u"x"}},
      {u"", {}},
      {u"\r\n", {u""}},
      {u"a\u2028b", {u"a", u"b"}},
      {u"a\r\n\u2028b", {u"a", u"b"}},
      {u"a\rb\nc", {u"a", u"b", u"c"}},
      // One line replacing several, several replacing one, and characters
      // that break nothing.
      {u"plain", {u"plain"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"x\u2029y\ty", {u"x\u2029y\ty"}},
      {u"", {}},
      {u"z", {u"z"}},
      {u"cell\r\n", {u"cell"}},
      {u"cell\r", {u"cell"}},
      {u"cell\n\r", {u"cell", u""}},
      {u"cell\r\n\r\n", {u"cell", u""}},
      {std::u16string(u"cell\0\r\n", 7), {u"cell"}},
  };
  // One list serves every case, so a case with fewer lines than the one before it shows that
  // SetTextStr drops the old lines.
  TWideStrings list;
  for (const auto& c : cases) {
    list.SetTextStr(c.text);
    EXPECT_EQ(Lines(list), c.lines);
  }
}

TEST(WideStrings, InsertPutAndObjects) {
  TWideStrings l;
  rtl::TObject tagObject;
  rtl::TObject* tag = &tagObject;
  l.Insert(0, u"first");  // at Count: appends
  l.AddObject(u"second", tag);
  // Index 1 is inside the list, so the string of "second" is overwritten in place and its object
  // stays: Count remains 2 and GetObject(1) is still tag.
  l.Insert(1, u"replaced");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Get(1), u"replaced");
  EXPECT_EQ(l.GetObject(1), tag);
  l.Put(0, u"again");
  EXPECT_EQ(l.Get(0), u"again");
  // Index 3 is past Count 2, so Insert throws with exactly this message; ADD_FAILURE reports the
  // case where nothing was thrown.
  try {
    l.Insert(3, u"x");
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Wide String Out of Bounds");
  }
  EXPECT_THROW(l.Insert(-1, u"x"), rtl::Exception);
  // Reads out of range do not throw: Get gives an empty string, GetObject gives null and PutObject
  // does nothing. Insert and Delete throw instead.
  EXPECT_EQ(l.Get(5), u"");
  EXPECT_EQ(l.Get(-1), u"");
  EXPECT_EQ(l.GetObject(9), nullptr);
  l.PutObject(9, tag);  // ignored
  EXPECT_EQ(l.IndexOf(u"replaced"), 1);
  // IndexOf compares case-sensitively, so a match differing only in case gives -1.
  EXPECT_EQ(l.IndexOf(u"REPLACED"), -1);
  // Delete at index 2 with Count 2 throws EListError; Delete(0) then moves "replaced" down to
  // index 0.
  EXPECT_THROW(l.Delete(2), rtl::EListError);
  l.Delete(0);
  EXPECT_EQ(l.Get(0), u"replaced");

  TWideStrings copy;
  copy.Add(u"old");
  // Assign discards "old" and copies both the string and its object.
  copy.Assign(l);
  EXPECT_EQ(Lines(copy), L{u"replaced"});
  EXPECT_EQ(copy.GetObject(0), tag);
  // Adding a list to itself appends its single line once, so Count goes from 1 to 2.
  copy.AddStrings(copy);
  EXPECT_EQ(copy.Count(), 2);
}

TEST(WideStrings, TextAndStreams) {
  TWideStrings l;
  l.Add(u"a");
  l.Add(u"b");
  // Every line, the last one included, ends with "\r\n".
  EXPECT_EQ(l.GetTextStr(), u"a\r\nb\r\n");
  TMemoryStream out;
  l.SaveToStream(out);
  // Six characters at two bytes each, low byte first and with no mark in front, make 12 bytes.
  EXPECT_EQ(out.Bytes(), std::string("a\0\r\0\n\0b\0\r\0\n\0", 12));
  // Without a mark the bytes read back as 8-bit text.
  out.SetPosition(0);
  TWideStrings back;
  // Unmarked bytes are read as 8-bit text, so the NUL that follows "a" ends the text after one
  // line.
  back.LoadFromStream(out);
  EXPECT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Get(0), u"a");  // a NUL ends the text

  struct Case {
    std::string bytes;
    L lines;
  } cases[] = {
      {std::string("\xFF\xFE\x41\x00", 4), {u"A"}},     {"\xFF\xFE", {u"яю"}},
      {std::string("\xFF\xFE\x41\x00\x42", 5), {u"A"}},  // an odd final byte is not text
      {std::string("\xCF\xF0\xE8\r\n", 5), {u"При"}},   {"", {}},
  };
  // A leading FF FE switches to UTF-16. The two mark bytes alone, with nothing after them, are
  // read as 8-bit text instead. An odd final byte is dropped. Empty input gives no lines.
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    back.LoadFromStream(s);
    EXPECT_EQ(Lines(back), c.lines);
  }
  TMemoryStream w(std::string("H\0i\0\n\0!\0", 8));
  // LoadFromWStream reads unmarked UTF-16, and a lone "\n" breaks the line.
  back.LoadFromWStream(w);
  EXPECT_EQ(Lines(back), (L{u"Hi", u"!"}));

  const support::ScratchFolder scratch("zarnik-report-wide-");
  const auto& dir = scratch.Folder();
  const auto file = rtl::Utf8ToWide((dir / "lines.txt").string());
  l.Add(u"Привет");
  l.SaveToFile(file);
  TWideStrings fromFile;
  // The temporary stream lives until the end of this statement. Reading the saved file as plain
  // UTF-16 gives back all three lines.
  fromFile.LoadFromWStream(*std::make_unique<rtl::TFileStream>(rtl::WideToAnsi(file), rtl::fmOpenRead));
  EXPECT_EQ(Lines(fromFile), (L{u"a", u"b", u"Привет"}));
  // A save that fails after writing leaves the old file as it was.
  const std::string before = support::ReadFile(dir / "lines.txt");
  // The hook makes the next save throw after writing. It is cleared again before the save on the
  // line further down, which must succeed.
  rtl::SetSaveFaultForTests([](std::string_view) { throw rtl::EWriteError("disk full"); });
  l.Add(u"lost");
  EXPECT_THROW(l.SaveToFile(file), rtl::EWriteError);
  rtl::SetSaveFaultForTests(nullptr);
  EXPECT_EQ(support::ReadFile(dir / "lines.txt"), before);
  // Removing "lost" restores the three saved lines that the later comparisons expect.
  l.Delete(l.Count() - 1);

  // A file whose name 1251 cannot spell is written and read under that name.
  const std::string named = "\xE6\x97\xA5\xE6\x9C\xAC_\xC3\xA9\xF0\x9F\x98\x80.txt";
  l.SaveToFile(rtl::Utf8ToWide((dir / named).string()));
  // The content must be byte for byte the same as the file saved under the plain name.
  EXPECT_EQ(support::ReadFile(dir / named), support::ReadFile(dir / "lines.txt"));
  // It opens again by that name (its bytes read as the file's have always read).
  TWideStrings fromNamed;
  EXPECT_NO_THROW(fromNamed.LoadFromFile(rtl::Utf8ToWide((dir / named).string())));
  // Only the success of the load and a nonzero count are checked, not the text of the lines.
  EXPECT_GT(fromNamed.Count(), 0);

  const auto utf8 = l.GetUTF8Lines();
  EXPECT_EQ(utf8.back(), "Привет");
  // GetUTF8Lines gives one UTF-8 string per line, and SetUTF8Lines rebuilds the same wide lines
  // from them.
  fromFile.SetUTF8Lines(utf8);
  EXPECT_EQ(Lines(fromFile), Lines(l));
}

TEST(CodePages, CharSetsAndConversions) {
  EXPECT_EQ(CharSetToCodePage(DEFAULT_CHARSET), 1251u);
  EXPECT_EQ(CharSetToCodePage(MAC_CHARSET), 2u);
  EXPECT_EQ(CharSetToCodePage(OEM_CHARSET), 1u);
  EXPECT_EQ(CharSetToCodePage(RUSSIAN_CHARSET), 1251u);
  EXPECT_EQ(CharSetToCodePage(EASTEUROPE_CHARSET), 1250u);
  // A character set with no mapping throws EOSError rather than falling back to a default page.
  EXPECT_THROW(CharSetToCodePage(99), rtl::EOSError);
  EXPECT_EQ(AnsiToUnicode(std::string("\xCF\xF0\xE8"), DEFAULT_CHARSET), u"При");
  EXPECT_EQ(AnsiToUnicode(std::string("\x8F\xE0\xA8"), OEM_CHARSET), u"При");
  // The third argument overrides the page of the character set, so these bytes read with page 866
  // match the OEM_CHARSET result above.
  EXPECT_EQ(AnsiToUnicode(std::string("\x8F\xE0\xA8"), DEFAULT_CHARSET, 866), u"При");
  EXPECT_EQ(_UnicodeToAnsi(u"При", RUSSIAN_CHARSET), std::string("\xCF\xF0\xE8"));
  // A character the target page cannot hold becomes "?".
  EXPECT_EQ(_UnicodeToAnsi(u"\u4E2D", RUSSIAN_CHARSET), "?");
  EXPECT_EQ(AnsiToUnicode("", DEFAULT_CHARSET), u"");
  // Fonts of other scripts convert by their own pages, both ways.
  const struct {
    int charSet;
    const char* bytes;
    const char16_t* text;
  } byCharSet[] = {
      {EASTEUROPE_CHARSET, "\x8A", u"\u0160"},   {GREEK_CHARSET, "\xC1", u"\u0391"},
      {SHIFTJIS_CHARSET, "\x82\xA0", u"\u3042"}, {CHINESEBIG5_CHARSET, "\xA4\xA4", u"\u4E2D"},
      {MAC_CHARSET, "\x80", u"\u0410"},
  };
  // Each pair is checked in both directions, and the streamed charSet labels which entry failed.
  for (const auto& c : byCharSet) {
    EXPECT_EQ(AnsiToUnicode(c.bytes, c.charSet), c.text) << c.charSet;
    EXPECT_EQ(_UnicodeToAnsi(c.text, c.charSet), c.bytes) << c.charSet;
  }
  EXPECT_EQ(GetLocalByCharSet(204), 1049u);
  EXPECT_EQ(GetLocalByCharSet(178), 13313u);
  // The bytes that give "При" under OEM_CHARSET come out as the bytes that give it under
  // DEFAULT_CHARSET.
  EXPECT_EQ(OemToStr(std::string("\x8F\xE0\xA8")), std::string("\xCF\xF0\xE8"));
}

TEST(WideStrings, AssignWithStringLists) {
  rtl::TStringList ansi;
  rtl::TStringList marker;
  ansi.AddObject("\xCF\xF0\xE8", &marker);
  ansi.Add("b");
  TWideStrings wide;
  // Assigning an 8-bit list converts each string to wide and carries its object along.
  wide.Assign(&ansi);
  EXPECT_EQ(Lines(wide), (L{u"При", u"b"}));
  EXPECT_EQ(wide.GetObject(0), &marker);

  wide.Add(u"\u4E2D");
  rtl::TStringList back;
  back.Add("old");
  // Assigning back discards "old" and converts to 8-bit, so the U+4E2D line comes out as "?".
  back.Assign(&wide);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Get(0), "\xCF\xF0\xE8");
  EXPECT_EQ(back.GetObject(0), &marker);
  EXPECT_EQ(back.Get(2), "?");

  TWideStrings other;
  other.Assign(&wide);
  EXPECT_EQ(Lines(other), Lines(wide));
  rtl::TPersistent plain;
  // A source or target that is neither kind of list throws EConvertError from both Assign and
  // AssignTo.
  EXPECT_THROW(wide.Assign(&plain), rtl::EConvertError);
  EXPECT_THROW(wide.AssignTo(&plain), rtl::EConvertError);
}
