/*
 * Exercises the runtime's list classes. TList is checked for index errors and stable sorting.
 * TObjectList is checked for owning and freeing its items. TStringList is checked for its text,
 * comma and delimited forms, sorting, name=value pairs, change events, Assign and file round
 * trips. Each test builds fresh lists; only Counted::live is shared, and every test that uses
 * Counted leaves it back at zero.
 */
#include "platform/rtl/lists.h"

#include <gtest/gtest.h>

#include "platform/rtl/stringlists.h"
#include "platform/rtl/textcase.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

using namespace rtl;

namespace {

// Counts live instances so ownership can be checked.
struct Counted : TObject {
  // Shared by all tests and read as an absolute count, so each test must free every Counted it
  // makes.
  static inline int live = 0;
  Counted() { ++live; }
  ~Counted() override { --live; }
};

// Copies the list into a vector, so gtest compares whole contents and prints both sides on a
// mismatch.
std::vector<std::string> Items(const TStrings& list) {
  std::vector<std::string> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list[i]);
  return r;
}

}  // namespace

// Add, Add, then Insert(0, &c) gives c, a, b, so b is at index 2. Each bad index must raise
// EListError whose message carries that index.
TEST(TList, IndexErrorsNameTheIndex) {
  TList list;
  int a = 1, b = 2, c = 3;
  list.Add(&a);
  list.Add(&b);
  list.Insert(0, &c);
  EXPECT_EQ(list[0], &c);
  EXPECT_EQ(list.IndexOf(&b), 2);
  struct Case {
    std::function<void()> op;
    AnsiString message;
  };
  const Case cases[] = {
      {[&] { list.Items(3); }, "Индекс списка вне допустимых границ (3)"_cp},
      {[&] { list.Items(-1); }, "Индекс списка вне допустимых границ (-1)"_cp},
      {[&] { list.Delete(5); }, "Индекс списка вне допустимых границ (5)"_cp},
      {[&] { list.Insert(4, &a); }, "Индекс списка вне допустимых границ (4)"_cp},
      {[&] { list.Exchange(0, 9); }, "Индекс списка вне допустимых границ (9)"_cp},
  };
  // An op that does not throw is reported with its expected message. An exception of another type
  // escapes the loop and fails the test.
  for (const auto& row : cases) {
    try {
      row.op();
      ADD_FAILURE() << row.message;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), row.message);
    }
  }
  // Move(0, 2) turns c, a, b into a, b, c. Remove(&a) then returns a's old index 0.
  list.Move(0, 2);
  EXPECT_EQ(list.Last(), &c);
  EXPECT_EQ(list.Remove(&a), 0);
  EXPECT_EQ(list.Count(), 2);
}

// The list owns by default. Delete frees its item. Extract only unlinks the item and returns it,
// so the test deletes kept itself. The destructor frees the rest.
TEST(TObjectList, OwnsAndFreesUnlessExtracted) {
  {
    TObjectList list;
    list.Add(new Counted);
    auto* kept = new Counted;
    list.Add(kept);
    list.Add(new Counted);
    EXPECT_EQ(Counted::live, 3);
    list.Delete(0);
    EXPECT_EQ(Counted::live, 2);
    EXPECT_EQ(list.Extract(kept), kept);
    EXPECT_EQ(Counted::live, 2);
    delete kept;
  }
  EXPECT_EQ(Counted::live, 0);
  // Built with false, the list frees nothing on Clear, so the stack object stays counted.
  TObjectList notOwning(false);
  Counted c;
  notOwning.Add(&c);
  notOwning.Clear();
  EXPECT_EQ(Counted::live, 1);
}

// CR LF, a lone LF and a lone CR are each one break, so LF CR and CR CR leave an empty line
// between. A final break adds no line, empty text gives no lines, and a NUL stays inside its line.
TEST(TStringList, TextEndsEveryLineWithCrLfAndSplitsOnAnyBreak) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Items(list), c.lines) << c.text;
  }
  TStringList list;
  list.Add("one");
  list.Add("");
  list.Add("три"_cp);
  EXPECT_EQ(list.Text(), "one\r\n\r\n"_cp + std::string("три"_cp) + "\r\n");
}

// Each row is written and read back. Items holding a blank, tab, comma or quote are quoted, with
// inner quotes doubled. A lone empty item is quoted so it reads back as one item rather than none.
TEST(TStringList, CommaTextQuoting) {
  struct Case {
    std::vector<std::string> items;
    std::string text;
  };
  const Case cases[] = {
      {{"a", "b"}, "a,b"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"x,y"}, "\"x,y\""},
      {{"a", "", "b"}, "a,,b"},
      {{""}, "\"\""},
      {{}, ""},
      {{"tab\there"}, "\"tab\there\""},
      {{"Привет"_cp, "мир"_cp}, "Привет,мир"_cp},
  };
  for (const auto& c : cases) {
    TStringList list;
    for (auto& s : c.items) list.Add(s);
    EXPECT_EQ(list.CommaText(), c.text);
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), c.items) << c.text;
  }
  // Reading: blanks split unquoted items, are skipped around items; a
  // trailing delimiter adds an empty item; an open quote runs to the end.
  struct Read {
    std::string text;
    std::vector<std::string> items;
  };
  // In "a"x,b the closing quote ends the item a, and x becomes its own item. Four quotes read as
  // one item holding a single quote.
  const Read reads[] = {
      {"  a b ,c", {"a", "b", "c"}},      {"a,", {"a", ""}},    {",a", {"", "a"}}, {"\"a\"x,b", {"a", "x", "b"}},
      {"\"open, quote", {"open, quote"}}, {"\"\"\"\"", {"\""}},
  };
  for (const auto& r : reads) {
    TStringList list;
    list.SetCommaText(r.text);
    EXPECT_EQ(Items(list), r.items) << r.text;
  }
}

// Without StrictDelimiter, blanks split items as in comma text. With it, only ';' splits, blanks
// are kept, and a trailing ';' adds an empty item. DelimitedText writes the items back unquoted,
// reproducing the input.
TEST(TStringList, DelimitedTextWithStrictDelimiter) {
  TStringList list;
  list.Delimiter = ';';
  list.SetDelimitedText("a b;c");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"}));
  list.StrictDelimiter = true;
  list.SetDelimitedText("a b; c;");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a b", " c", ""}));
  EXPECT_EQ(list.DelimitedText(), "a b; c;");
}

// Sorting ignores case. Digits come first, then Latin, then Cyrillic, with ель before Ёж.
TEST(TStringList, SortedWithDuplicatesAndCase) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"яблоко", "Ёж", "ель", "Груша", "apple", "Banana", "10"}) list.Add(rtl::Utf8ToAnsi(s));
  std::vector<std::string> expected;
  for (const char* s : {"10", "apple", "Banana", "Груша", "ель", "Ёж", "яблоко"}) expected.push_back(Utf8ToAnsi(s));
  EXPECT_EQ(Items(list), expected);

  int index = -1;
  EXPECT_TRUE(list.Find("ЕЛЬ"_cp, index));  // case-insensitive by default
  EXPECT_EQ(index, 4);
  // Groups: дыня falls between Груша (3) and ель (4).
  EXPECT_FALSE(list.Find("дыня"_cp, index));
  EXPECT_EQ(index, 4);  // where it would go
  EXPECT_EQ(list.IndexOf("BANANA"), 2);

  EXPECT_EQ(list.Add("APPLE"), 1);  // dupIgnore: the existing index, nothing added
  EXPECT_EQ(list.Count(), 7);
  list.Duplicates = dupError;
  EXPECT_THROW(list.Add("Apple"), EStringListError);
  // APPLE goes after the equal apple at 2, moving Banana to 3.
  list.Duplicates = dupAccept;
  EXPECT_EQ(list.Add("APPLE"), 2);  // after the equal one
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);

  // Once case-sensitive, only exact spellings match.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("apple"), 1);
  EXPECT_EQ(list.IndexOf("APPLE"), 2);
  EXPECT_EQ(list.IndexOf("Apple"), -1);
}

// The comparison looks at the first character only. b2 stays before b1 and a1 before a2, as they
// were added, so ties keep their order.
TEST(TStringList, CustomSortSeesAStableList) {
  TStringList list;
  for (const char* s : {"b2", "a1", "b1", "a2"}) list.Add(s);
  list.CustomSort([](TStringList& l, int i, int j) { return int(l[i][0]) - int(l[j][0]); });
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
}

// Names gives the text before '=', or empty when there is none. Lookups by name ignore case,
// Cyrillic included. SetValues replaces a pair in place, appends a new name, and on an empty value
// deletes the pair, so 5 lines become 4.
TEST(TStringList, NamesAndValues) {
  TStringList list;
  list.SetText("Port=COM3\r\nnoequals\r\nНазвание=Вид продукции\r\nempty=\r\n"_cp);
  EXPECT_EQ(list.Names(0), "Port");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.Values("port"), "COM3");
  EXPECT_EQ(list.Values("НАЗВАНИЕ"_cp), std::string("Вид продукции"_cp));
  EXPECT_EQ(list.IndexOfName("empty"), 3);
  EXPECT_EQ(list.ValueFromIndex(2), std::string("Вид продукции"_cp));
  list.SetValues("Port", "COM4");
  EXPECT_EQ(list[0], "Port=COM4");
  list.SetValues("New", "1");
  EXPECT_EQ(list[4], "New=1");
  list.SetValues("Port", "");  // an empty value removes the pair
  EXPECT_EQ(list.IndexOfName("Port"), -1);
  EXPECT_EQ(list.Count(), 4);
}

// OnChange fires once per change. Inside BeginUpdate/EndUpdate the three edits are reported by one
// call at EndUpdate. Delete(0) frees a's object, leaving c, b after Exchange. The scope end frees
// b's object.
TEST(TStringList, ObjectsOwnershipAndChangeEvents) {
  int changes = 0;
  {
    TStringList list(true);
    list.OnChange = [&](TObject* sender) {
      EXPECT_EQ(sender, &list);
      ++changes;
    };
    list.AddObject("a", new Counted);
    list.AddObject("b", new Counted);
    EXPECT_EQ(changes, 2);
    list.BeginUpdate();
    list.Add("c");
    list.Delete(0);  // frees its object
    list.Exchange(0, 1);
    EXPECT_EQ(changes, 2);
    list.EndUpdate();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(Counted::live, 1);
    EXPECT_NE(list.Objects(1), nullptr);
    EXPECT_EQ(list.IndexOfObject(list.Objects(1)), 1);
  }
  EXPECT_EQ(Counted::live, 0);
}

// Assign from any other class, or from nullptr, raises EConvertError naming the source (or nil)
// and the target class.
TEST(TStringList, AssignCopiesStringsAndRefusesOtherClasses) {
  TStringList a, b;
  a.SetCommaText("x,y");
  b.Assign(&a);
  EXPECT_TRUE(b.Equals(a));
  struct Other : TPersistent {};
  Other other;
  try {
    b.Assign(&other);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "Нельзя присвоить Other объекту TStringList"_cp);
  }
  try {
    b.Assign(nullptr);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "Нельзя присвоить nil объекту TStringList"_cp);
  }
}

// The file holds each line plus CR LF, byte for byte equal to Text. Reading 3 bytes from the
// stream returns the three-letter first word, one byte per letter.
TEST(TStringList, FilesAndStreamsKeep1251Bytes) {
  support::ScratchFolder dir;
  TStringList list;
  list.Add("Вид продукции"_cp);
  list.Add("second");
  AnsiString name = dir.Path() + "list.txt";
  list.SaveToFile(name);
  TFileStream check(name, fmOpenRead);
  EXPECT_EQ(check.ReadRest(), "Вид продукции\r\nsecond\r\n"_cp);
  TStringList back;
  back.LoadFromFile(name);
  EXPECT_TRUE(back.Equals(list));
  TStringStream stream;
  back.SaveToStream(stream);
  EXPECT_EQ(stream.DataString(), list.Text());
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadString(3), std::string("Вид"_cp));
  EXPECT_THROW(back.LoadFromFile(dir.Path() + "missing.txt"), EFOpenError);
}

// Equal keys keep insertion order: the two 1s come from values[1] and values[3].
TEST(Sorting, StableAndSafeWithBadComparisons) {
  TList list;
  std::vector<int> values = {5, 1, 4, 1, 3, 9, 2, 6, 5, 3, 5};
  for (int& v : values) list.Add(&v);
  list.Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
  std::vector<int> sorted;
  for (void* p : list) sorted.push_back(*static_cast<int*>(p));
  EXPECT_EQ(sorted, (std::vector<int>{1, 1, 2, 3, 3, 4, 5, 5, 5, 6, 9}));
  EXPECT_EQ(list[0], &values[1]);  // equal items keep their order
  EXPECT_EQ(list[1], &values[3]);

  // A comparison that contradicts itself still yields every item once.
  TStringList strings;
  for (int i = 0; i < 200; ++i) strings.Add(std::to_string(i));
  // A linear congruential step makes each answer -1, 0 or 1 at random, so the order contradicts
  // itself. Both the custom sort and SetSorted must still keep all 200 strings.
  unsigned seed = 1;
  strings.CustomSort([&](TStringList&, int, int) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 16) % 3) - 1;
  });
  strings.SetSorted(true);
  EXPECT_EQ(strings.Count(), 200);
  for (int i = 0; i < 200; ++i) EXPECT_GE(strings.IndexOf(std::to_string(i)), 0);
}
