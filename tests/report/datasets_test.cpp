/*
 * Tests for datasets, the process-wide dataset list, variables, styles and style sheets, all run
 * between report start-up and shut-down. The user dataset's cursor is moved by First, Next and
 * Prior. Its end is decided by the range settings, or by the OnCheckEOF handler when one is set,
 * and its values come from two handlers called in turn. Datasets register in a shared list on
 * creation and leave it when freed. Lookups by name ignore letter case, look only at the given
 * report's datasets and at those with no owner, and fall back to a default. Variable and style
 * collections are checked through memory-stream round trips, and one test reads the written XML
 * with an external Python parser.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "platform/rtl/format.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassView.h"
#include "report/vuzDataSet.h"
#include "report/vuzStyles.h"
#include "report/vuzVariables.h"
#include "test_util.h"

using namespace report_test;
using namespace rtl::literals;
using namespace report;

namespace {

// The process-wide objects live between start-up and shut-down.
class Started : public ::testing::Test {
 protected:
  // Test classes are registered only after start-up. TearDown runs after every test body, so the
  // process-wide lists start fresh for each test.
  void SetUp() override {
    ReportClassesStartup();
    RegisterTestClasses();
  }
  // Shut-down runs here rather than in the test, so it also happens when an assertion fails
  // partway through.
  void TearDown() override { ReportClassesShutdown(); }
};

using DataSetCursor = Started;
using DataSetNames = Started;
using Variables = Started;
using Styles = Started;

}  // namespace

// Each row sets a range, calls First and then a number of Nexts, and checks where the cursor
// stands and what RecordCount reports.
TEST_F(DataSetCursor, RangesDecideWhereRowsEnd) {
  // count is the range-end count and nexts is the number of Next calls. recNo, eof and recordCount
  // are the expected results.
  struct Case {
    TfrxRangeBegin begin;
    TfrxRangeEnd end;
    int count;
    int nexts;
    int recNo;
    bool eof;
    int recordCount;
  };
  // With rbFirst and reCount, RecordCount is the range count. The rbCurrent and reLast rows report
  // 0. A count of 0 is at its end straight after First.
  const Case cases[] = {
      {rbFirst, reCount, 3, 0, 0, false, 3},
      {rbFirst, reCount, 3, 2, 2, false, 3},
      {rbFirst, reCount, 3, 3, 2, true, 3},  // the third Next ends it and RecNo stays 2
      {rbFirst, reCount, 3, 9, 2, true, 3},
      {rbCurrent, reCount, 3, 1, 1, false, 0},
      {rbFirst, reCount, 0, 0, 0, true, 0},
      {rbFirst, reLast, 3, 50, 50, false, 0},  // without OnCheckEOF it never ends
  };
  for (const Case& c : cases) {
    TfrxUserDataSet d(nullptr);
    d.SetRangeBegin(c.begin);
    d.SetRangeEnd(c.end);
    d.SetRangeEndCount(c.count);
    int nextEvents = 0;
    // Counts the OnNext events so the test can check that none fires for a move that would run
    // past the range.
    d.OnNext = [&](rtl::TObject*) { ++nextEvents; };
    d.First();
    for (int i = 0; i < c.nexts; ++i) d.Next();
    EXPECT_EQ(d.RecNo(), c.recNo) << c.nexts;
    EXPECT_EQ(d.Eof(), c.eof) << c.nexts;
    EXPECT_EQ(d.RecordCount(), c.recordCount) << c.nexts;
    if (c.end == reCount) {
      // For a count of 3 at most 2 events are allowed, one per move inside the range. The max
      // keeps the bound at 0 for a count of 0.
      EXPECT_LE(nextEvents, std::max(0, c.count - 1));  // no event past the end
    }
  }
}

TEST_F(DataSetCursor, TheEndOfDataHandlerHasTheLastWord) {
  TfrxUserDataSet d(nullptr);
  int rows = 5;
  // The handler ends the data once RecNo reaches 5, and it is given the dataset itself as the
  // sender.
  d.OnCheckEOF = [&](rtl::TObject* sender, bool& eof) {
    EXPECT_EQ(sender, &d);
    eof = d.RecNo() >= rows;
  };
  bool firstCalled = false;
  d.OnFirst = [&](rtl::TObject*) { firstCalled = true; };
  int seen = 0;
  // Records 0 to 4 are visited. The loop stops when Next lands on RecNo 5, which the handler marks
  // as the end.
  for (d.First(); !d.Eof(); d.Next()) ++seen;
  EXPECT_TRUE(firstCalled);
  EXPECT_EQ(seen, 5);
  // Prior steps back from that end position, 5, to the last real record, 4.
  d.Prior();
  EXPECT_EQ(d.RecNo(), 4);
}

TEST_F(DataSetCursor, UserDataSetValuesComeFromBothHandlersInOrder) {
  TfrxUserDataSet d(nullptr);
  rtl::TStringList fields;
  fields.Add("Temp");
  fields.Add("Hum");
  d.SetFields(&fields);
  EXPECT_EQ(d.FieldsCount(), 2);
  // Field names are matched without regard to letter case.
  EXPECT_TRUE(d.HasField("temp"));
  EXPECT_FALSE(d.HasField("Time"));
  // With no value handler set, every field reads as Null.
  EXPECT_TRUE(d.GetValue("Temp").IsNull());
  d.OnGetValue = [](const AnsiString& name, rtl::Variant& v) { v = rtl::Variant(name + "1"); };
  EXPECT_EQ(d.GetValue("Temp").AsString(), "Temp1");
  // The second handler receives the Variant that the first one filled. That is why "Temp1" comes
  // back as "Temp1+".
  d.OnNewGetValue = [](rtl::TObject*, const AnsiString&, rtl::Variant& v) {
    v = rtl::Variant((v.IsNull() ? AnsiString() : v.AsString()) + "+");
  };
  EXPECT_EQ(d.GetValue("Temp").AsString(), "Temp1+");  // the second sees the first's result
  // The display text: each handler starts from Null; the second's text wins.
  EXPECT_EQ(d.GetDisplayText("Hum"), u"+");
}

// UserName is taken from the first SetName only. A later rename leaves it alone.
TEST_F(DataSetNames, UserNameFollowsTheFirstNameOnly) {
  TfrxUserDataSet d(nullptr);
  d.SetName("vuzUserDataSet1");
  EXPECT_EQ(d.UserName(), "vuzUserDataSet1");
  d.SetName("Renamed");
  EXPECT_EQ(d.UserName(), "vuzUserDataSet1");
  // A name of blanks only is rejected with an exception, and the previous UserName stays.
  EXPECT_THROW(d.SetUserName("   "), rtl::Exception);
  EXPECT_EQ(d.UserName(), "vuzUserDataSet1");
  d.SetUserName(" Data ");
  EXPECT_EQ(d.UserName(), " Data ");  // stored untrimmed
}

// The list keeps the order of creation whatever order datasets go in (the
// first of two equal names wins), also once the holes removals leave are
// closed up.
TEST_F(DataSetNames, TheListKeepsItsOrderAcrossRemovals) {
  // removed lists the datasets to free, in that order. The checks compare what is left against the
  // creation order.
  struct Case {
    const char* name;
    std::vector<int> removed;  // indexes into the six datasets, in order of freeing
  };
  // With 1, 3 and 5 freed, no "Odd" dataset is left and the lookup must return nullptr. With 0, 5,
  // 1, 4 and 2 freed, only the dataset at index 3 remains.
  const Case cases[] = {
      {"none", {}},
      {"first ones first", {0, 1, 2}},
      {"last ones first", {5, 4, 3}},
      {"every other", {1, 3, 5}},
      {"all but one, enough to close the holes", {0, 5, 1, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrxTestReport r;
    std::vector<TfrxUserDataSet*> sets;
    for (int i = 0; i < 6; ++i) {
      sets.push_back(new TfrxUserDataSet(&r));
      // Odd indexes all get the same name, "Odd", so the duplicate-name rule is exercised. Even
      // indexes get Even0, Even2 and Even4.
      sets.back()->SetUserName(i % 2 ? "Odd" : "Even" + std::to_string(i));
    }
    // The shared list may also hold datasets of other owners, so counts are taken relative to this
    // value.
    const int before = vuzDataSetList()->Count();
    std::vector<bool> gone(6, false);
    for (int i : c.removed) {
      delete sets[static_cast<std::size_t>(i)];
      gone[static_cast<std::size_t>(i)] = true;
    }
    EXPECT_EQ(vuzDataSetList()->Count(), before - static_cast<int>(c.removed.size()));
    std::vector<TfrxDataSet*> expected, listed;
    for (int i = 0; i < 6; ++i)
      if (!gone[static_cast<std::size_t>(i)]) expected.push_back(sets[static_cast<std::size_t>(i)]);
    // Null entries are skipped and only datasets owned by r are kept, so other datasets in the
    // process-wide list cannot disturb the order check.
    for (TfrxDataSet* d : vuzDataSetList()->Items())
      if (d && d->Owner() == &r) listed.push_back(d);
    EXPECT_EQ(listed, expected);
    // "Odd" names the first odd dataset still there.
    TfrxDataSet* firstOdd = nullptr;
    for (int i = 1; i < 6 && !firstOdd; i += 2)
      if (!gone[static_cast<std::size_t>(i)]) firstOdd = sets[static_cast<std::size_t>(i)];
    // The lookup must pick the earliest surviving "Odd" dataset in creation order.
    EXPECT_EQ(vuzFindDataSet(nullptr, "Odd", &r), firstOdd);
    // A new dataset goes to the end.
    auto* later = new TfrxUserDataSet(&r);
    // A dataset created after the removals must go to the end of the list, not into a freed slot.
    EXPECT_EQ(vuzDataSetList()->Items().back(), later);
  }
}

// What the user sees: a report's connection handlers never run, so a login
// or connection set up in them never happens for a database of the report.
TEST_F(DataSetNames, ADatabaseUnderAReportRaisesTheReportsConnectionEvents) {
  // The report's OnBeforeConnect and OnAfterDisconnect handlers must receive this database as the
  // sender. The "connected" flag the handler sets must come back to the caller.
  TfrxReport report;
  auto* database = new TfrxCustomDatabase(&report);
  ASSERT_EQ(database->GetReport(), &report);
  std::vector<std::string> heard;
  report.OnBeforeConnect = [&](TfrxCustomDatabase* sender, bool& connected) {
    heard.push_back(sender == database ? "before" : "before, other sender");
    connected = true;
  };
  report.OnAfterDisconnect = [&](TfrxCustomDatabase* sender) {
    heard.push_back(sender == database ? "after" : "after, other sender");
  };
  bool connected = false;
  database->BeforeConnect(connected);
  database->AfterDisconnect();
  EXPECT_TRUE(connected);
  EXPECT_EQ(heard, (std::vector<std::string>{"before", "after"}));

  // A database under no report raises nothing.
  TfrxCustomDatabase loose(nullptr);
  connected = false;
  loose.BeforeConnect(connected);
  EXPECT_FALSE(connected);
}

// The two reports hold datasets whose names differ only in case, and each lookup must stay within
// its own report.
TEST_F(DataSetNames, DataSetsOfTwoReportsDoNotCross) {
  TfrxTestReport r1, r2;
  auto* d1 = new TfrxUserDataSet(&r1);
  auto* d2 = new TfrxUserDataSet(&r2);
  d1->SetUserName("Data");
  d2->SetUserName("data");
  TfrxUserDataSet loose(nullptr);
  loose.SetUserName("Loose");
  EXPECT_EQ(vuzFindDataSet(nullptr, "DATA", &r1), d1);
  EXPECT_EQ(vuzFindDataSet(nullptr, "Data", &r2), d2);
  // A dataset with no owner is found from any report.
  EXPECT_EQ(vuzFindDataSet(nullptr, "Loose", &r2), &loose);
  // When the name is not found, or when no report is given, the default passed as the first
  // argument comes back.
  EXPECT_EQ(vuzFindDataSet(d1, "Nothing", &r2), d1);  // the default
  EXPECT_EQ(vuzFindDataSet(d1, "Data", nullptr), d1);
  // An empty name gives nullptr even when a default is passed.
  EXPECT_EQ(vuzFindDataSet(d1, "", &r1), nullptr);
  EXPECT_EQ(r2.FindDataSet(nullptr, "Data"), d2);

  rtl::TStringList list;
  // A disabled dataset is left out of the list that vuzGetDataSetList builds.
  d2->SetEnabled(false);
  vuzGetDataSetList(list);
  // IndexOf ignores case here. The match at index 0 is d1, because d2 ("data") is disabled and so
  // left out.
  EXPECT_EQ(list.IndexOf("data"), 0);
  EXPECT_EQ(list.Objects(0), d1);
  EXPECT_EQ(list.IndexOf("Loose"), 1);
  EXPECT_EQ(list.Count(), 2);

  // Freed datasets leave the list.
  const int before = vuzDataSetList()->Count();
  delete d1;
  EXPECT_EQ(vuzDataSetList()->Count(), before - 1);

  // The report's collection binds by name.
  TfrxReportDataSets sets(&r2);
  // Adding d2 creates an item bound to it. The item's DataSetName is d2's user name, "data".
  sets.Add(d2);
  EXPECT_EQ(sets.Find("DATA")->DataSet(), d2);
  EXPECT_EQ(sets.GetItem(0)->DataSetName(), "data");
  // The base collection's Add gives an item with no dataset. Setting its name binds it by lookup,
  // which also finds the ownerless "Loose".
  auto* item = static_cast<TfrxDataSetItem*>(sets.rtl::TCollection::Add());
  item->SetDataSetName("Loose");
  EXPECT_EQ(item->DataSet(), &loose);
  // An empty name unbinds the item.
  item->SetDataSetName("");
  EXPECT_EQ(item->DataSet(), nullptr);
  // Items are removed by dataset name. One of the two items remains.
  sets.Delete("data");
  EXPECT_EQ(sets.Count(), 1);
}

// A variable whose name starts with a blank is a category header. The variables after it, up to
// the next header, belong to it. Variables before any header belong to the empty category.
TEST_F(Variables, CategoriesGroupTheFollowingItems) {
  TfrxVariables v;
  auto add = [&](const char* name, const rtl::Variant& value) {
    TfrxVariable* item = v.Add();
    item->SetName(name);
    item->SetValue(value);
  };
  // The list starts as: 0 Free, 1 " Process", 2 Number, 3 " Device", 4 Serial.
  add("Free", 1);
  add(" Process", rtl::Variant::Null());
  add("Number", "[Num]");
  add(" Device", rtl::Variant::Null());
  add("Serial", "42");
  rtl::TStringList list;
  // Category names are listed without their leading blank.
  v.GetCategoriesList(list);
  EXPECT_EQ(list.Text(), "Process\r\nDevice\r\n");
  // "process" finds " Process", so category names are matched without regard to case.
  v.GetVariablesList("", list);
  EXPECT_EQ(list.Text(), "Free\r\n");
  v.GetVariablesList("process", list);
  EXPECT_EQ(list.Text(), "Number\r\n");
  v.GetVariablesList("Missing", list);
  EXPECT_EQ(list.Count(), 0);

  // Start goes to index 3, right after Number, which moves " Device" to 4 and Serial to 5.
  v.AddVariable("Process", "Start", "[Date]");
  EXPECT_EQ(v.IndexOf("Start"), 3);      // after the category's last variable
  // Number already exists, so it stays at index 2 even though it sits under another category.
  v.AddVariable("Device", "Number", 7);  // an existing name: only the value changes
  EXPECT_EQ(v.IndexOf("number"), 2);
  EXPECT_EQ(v.GetVariable("Number").AsInteger(), 7);
  // Naming a category that does not exist adds nothing.
  v.AddVariable("Missing", "X", 1);
  EXPECT_EQ(v.IndexOf("X"), -1);
  // Device is the last category, so its new variable goes to the very end.
  v.AddVariable("Device", "Last", 1);
  EXPECT_EQ(v.IndexOf("Last"), v.Count() - 1);
  EXPECT_TRUE(v.GetVariable("Nothing").IsNull());
  v.SetVariable("New", "n");
  EXPECT_EQ(v.GetVariable("NEW").AsString(), "n");

  // Deleting a category takes its variables with it, as the check for Start shows.
  v.DeleteCategory("Process");
  v.GetCategoriesList(list);
  EXPECT_EQ(list.Text(), "Device\r\n");
  EXPECT_EQ(v.IndexOf("Start"), -1);
  v.DeleteVariable("Free");
  EXPECT_EQ(v.IndexOf("Free"), -1);

  // The file round trip; another root leaves the collection empty.
  rtl::TMemoryStream s;
  // The category header is written with a Name attribute only, because its value is Null.
  v.SaveToStream(s);
  const std::string text(s.Memory(), static_cast<std::size_t>(s.Size()));
  EXPECT_NE(text.find("<variables>"), std::string::npos);
  EXPECT_NE(text.find("<item Name=\" Device\"/>"), std::string::npos);
  TfrxVariables back;
  s.SetPosition(0);
  // Every item comes back, values included.
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), v.Count());
  EXPECT_EQ(back.GetVariable("Serial").AsString(), "42");
  rtl::TMemoryStream other;
  const std::string wrong = "<?xml version=\"1.0\"?><style><item Name=\"a\"/></style>";
  other.WriteBuffer(wrong.data(), static_cast<std::int64_t>(wrong.size()));
  other.SetPosition(0);
  // Loading a file whose root is not variables clears the items loaded earlier and adds none.
  back.LoadFromStream(other);
  EXPECT_EQ(back.Count(), 0);

  TfrxArray a;
  // The integer key 5 is stored as the key "5".
  a.SetVariable(5, "five");
  a.SetVariable("Key", 1);
  // Keys ignore case, so "KEY" overwrites the value of "Key" and the count stays at 2.
  a.SetVariable("KEY", 2);
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetVariable("5").AsString(), "five");
  EXPECT_EQ(a.GetVariable("key").AsInteger(), 2);
  EXPECT_TRUE(a.GetVariable("none").IsNull());
  ASSERT_NE(vuzGlobalVariables(), nullptr);
}

// Style names must be unique without regard to case. A new style gets a generated name.
TEST_F(Styles, NamesAreUniqueWithoutRegardToCase) {
  TfrxStyles styles;
  TfrxStyleItem* a = styles.Add();
  a->SetName("Title");
  TfrxStyleItem* b = styles.Add();
  // With "Title" taken, the generated name is Style1.
  b->CreateUniqueName();
  EXPECT_EQ(b->Name(), "Style1");
  // Renaming to another style's name in different case throws "Duplicate name". ADD_FAILURE only
  // runs if no exception is thrown.
  try {
    b->SetName("TITLE");
    ADD_FAILURE();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Duplicate name");
  }
  EXPECT_EQ(b->Name(), "Style1");
  // A new style is transparent and uses Arial.
  EXPECT_EQ(a->Color(), clTransparent);
  EXPECT_EQ(a->Font()->Name(), "Arial");
  EXPECT_EQ(styles.Find("title"), a);

  // The style file round trip and the sheet of several sets.
  a->SetColor(255);
  a->Font()->SetStyle({gfx::fsBold});
  // The set's own name is written too and comes back after loading.
  styles.SetName("Set1");
  rtl::TMemoryStream s;
  styles.SaveToStream(s);
  TfrxStyles back;
  s.SetPosition(0);
  back.LoadFromStream(s);
  EXPECT_EQ(back.Name(), "Set1");
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetItem(0)->Color(), 255);
  EXPECT_TRUE(back.GetItem(0)->Font()->Style().Contains(gfx::fsBold));

  TfrxStyleSheet sheet;
  // Assign copies the whole set, both styles included. That is why "First" has 2 items after
  // loading.
  sheet.Add()->Assign(&styles);
  sheet.GetItems(0)->SetName("First");
  sheet.Add()->SetName("Second");
  rtl::TMemoryStream ss;
  sheet.SaveToStream(ss);
  TfrxStyleSheet sheetBack;
  ss.SetPosition(0);
  sheetBack.LoadFromStream(ss);
  EXPECT_EQ(sheetBack.Count(), 2);
  // IndexOf on the sheet ignores case.
  EXPECT_EQ(sheetBack.IndexOf("second"), 1);
  EXPECT_EQ(sheetBack.Find("First")->Count(), 2);
}

namespace {

// Writes the stream's bytes to a file of the given name and returns that file's path, so an
// external program can read it.
std::string Saved(const std::string& name, rtl::TMemoryStream& s) {
  // The scratch folder is static, so it is created on the first call and shared by later calls.
  // Reusing a name overwrites that file.
  static const support::ScratchFolder folder("zarnik-styles-");
  const auto path = folder.Folder() / name;
  std::ofstream(path, std::ios::binary) << std::string(s.Memory(), static_cast<std::size_t>(s.Size()));
  return path.string();
}

}  // namespace

// Variables, style and style-sheet files as Python's XML parser reads them:
// root names, one "item" per entry in order, every attribute's text and
// number form; and the name lookups of each table, Cyrillic letter case too.
TEST_F(Styles, FilesAsPythonReadsThemAndLookupsByTable) {
  // The test is skipped when running python3 does not print 1.
  if (support::CommandOutput("/usr/bin/python3 -c 'print(1)'") != "1\n") GTEST_SKIP() << "needs python3";
  // Default format settings for the scope keep the written numbers independent of any settings
  // changed elsewhere.
  rtl::FormatSettingsScope scope(rtl::FormatSettings{});
  TfrxVariables v;
  v.AddVariable("", "x", 0);  // no category: nothing
  // The variable indexes are 0 " Процесс", 1 Начало, 2 Номер, 3 " Device", 4 Serial, which the
  // lookup table relies on.
  auto add = [&](const AnsiString& name, const rtl::Variant& value) {
    TfrxVariable* item = v.Add();
    item->SetName(name);
    item->SetValue(value);
  };
  add(" Процесс"_cp, rtl::Variant::Null());
  add("Начало"_cp, "[Date] & \"<x>\"");
  add("Номер"_cp, 12);
  add(" Device", rtl::Variant::Null());
  add("Serial", "a\r\nb");

  TfrxStyles styles;
  styles.SetName("Набор"_cp);
  TfrxStyleItem* title = styles.Add();
  title->SetName("Заголовок"_cp);
  title->SetColor(0x00FF8040);
  title->Font()->SetName("Courier New");
  title->Font()->SetStyle({gfx::fsBold, gfx::fsItalic});
  title->Frame()->SetTyp(15);
  styles.Add()->CreateUniqueName();
  TfrxStyleSheet sheet;
  sheet.Add()->Assign(&styles);
  sheet.GetItems(0)->SetName(styles.Name());
  sheet.Add()->SetName("Second");

  rtl::TMemoryStream vs, ss, sh;
  v.SaveToStream(vs);
  styles.SaveToStream(ss);
  sheet.SaveToStream(sh);
  // The script prints each element's tag and its attributes, indented two blanks per level. Each
  // attribute's text is re-encoded to cp1251 and printed as hex, so the comparison is byte by
  // byte.
  const std::string script =
      "import sys,xml.etree.ElementTree as E\n"
      "def show(e, depth=0):\n"
      "  a = ' '.join('%s=%s' % (k, e.get(k).encode('cp1251').hex()) for k in e.keys())\n"
      "  print('  ' * depth + e.tag, a)\n"
      "  for c in e: show(c, depth + 1)\n"
      "for f in sys.argv[1:]: show(E.parse(f).getroot())\n";
  // The heredoc passes the script to -c without further shell quoting. 2>&1 puts any parse error
  // into out, where the failure message shows it.
  const std::string out =
      support::CommandOutput("/usr/bin/python3 -c " + std::string("\"$(cat <<'PY'\n") + script + "PY\n)\" " +
                             Saved("v.xml", vs) + " " + Saved("s.xml", ss) + " " + Saved("sheet.xml", sh) + " 2>&1");
  // Lower-case hex, two digits per byte, in the same form as the hex that Python's bytes.hex()
  // prints.
  auto hex = [](const AnsiString& b) {
    std::string h;
    for (unsigned char c : b) h += "0123456789abcdef"[c >> 4], h += "0123456789abcdef"[c & 15];
    return h;
  };
  // 0x00FF8040 is written as the decimal 16744512. The bold and italic set is written as 3.
  const std::string style = "item Name=" + hex("Заголовок"_cp) + " Color=" + hex("16744512") +
                            " Font.Charset=" + hex("1") + " Font.Color=" + hex("-2147483640") +
                            " Font.Height=" + hex("-13") + " Font.Name=" + hex("Courier New") +
                            " Font.Style=" + hex("3") + " Frame.Typ=" + hex("15") + "\n";
  // A root with no attributes prints as "variables " with a trailing blank, because the joined
  // attribute list is empty. Categories carry Name only. The quotes, the ampersand, the angle
  // brackets and the CR LF must survive the XML escaping.
  const std::string expected = "variables \n  item Name=" + hex(" Процесс"_cp) + "\n  item Name=" + hex("Начало"_cp) +
                               " Value=" + hex("[Date] & \"<x>\"") + "\n  item Name=" + hex("Номер"_cp) +
                               " Value=" + hex("12") + "\n  item Name=" + hex(" Device") +
                               "\n  item Name=" + hex("Serial") + " Value=" + hex("a\r\nb") + "\n";
  EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
  // Only the first style's line is checked. Style1's line follows it and is not compared.
  const std::size_t at = out.find("style Name=" + hex("Набор"_cp) + "\n  " + style);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("stylesheet \n  style Name=" + hex("Набор"_cp) + "\n    " + style), std::string::npos) << out;
  EXPECT_NE(out.find("\n  style Name=" + hex("Second") + "\n"), std::string::npos) << out;

  // Lookups: every table ignores letter case, Cyrillic included.
  struct Lookup {
    AnsiString name;
    int variable, style, set;
  };
  // "процесс" is not found among the variables, because the stored name has a leading blank. The
  // empty name finds nothing in any table.
  const Lookup lookups[] = {
      {"начало"_cp, 1, -1, -1},    {"НОМЕР"_cp, 2, -1, -1},    {"serial", 4, -1, -1},
      {"заголовок"_cp, -1, 0, -1}, {"STYLE1", -1, 1, -1},      {"набор"_cp, -1, -1, 0},
      {"SECOND", -1, -1, 1},       {"процесс"_cp, -1, -1, -1}, {"", -1, -1, -1},
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.name);
    // Each name is looked up in all three tables, so a hit in one table is also checked as a miss
    // in the others.
    EXPECT_EQ(v.IndexOf(l.name), l.variable);
    TfrxStyleItem* found = styles.Find(l.name);
    EXPECT_EQ(found ? found->Index() : -1, l.style);
    EXPECT_EQ(sheet.IndexOf(l.name), l.set);
  }
  // The frame comes back from the file.
  TfrxStyles back;
  ss.SetPosition(0);
  back.LoadFromStream(ss);
  ASSERT_EQ(back.Count(), 2);
  // A style whose frame was never set reads back as 0.
  EXPECT_EQ(back.GetItem(0)->Frame()->Typ(), 15u);
  EXPECT_EQ(back.GetItem(1)->Frame()->Typ(), 0u);

  rtl::TStringList list;
  // Category matching ignores case for Cyrillic letters as well.
  v.GetVariablesList("ПРОЦЕСС"_cp, list);
  EXPECT_EQ(list.Text(), "Начало\r\nНомер\r\n"_cp);
}
