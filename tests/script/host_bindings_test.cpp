// The runtime bindings as scripts use them: ini files with their string-list
// extras, string lists, streams, members served on descendants, the event
// adapters' write-back and lifetimes, and automation calls over a fake
// dispatch object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/automation.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/stringlists.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_idisp.h"
#include "script/fs_ievents.h"
#include "script/fs_iinirtti.h"
#include "script/fs_iinterpreter.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace script {
namespace {

using namespace rtl::literals;

// Whether an error text reads as Russian: some 1251 Cyrillic letter and no
// Latin word of two letters or more once the given names are taken out.
bool ReadsRussian(std::string text, const std::vector<std::string>& names = {}) {
  // Class names are cut out first, every occurrence of each, so a message quoting TStringList is
  // judged by its other words; an empty name is skipped, since finding it would match at 0
  // forever.
  for (const std::string& name : names)
    for (std::size_t at; !name.empty() && (at = text.find(name)) != std::string::npos;) text.erase(at, name.size());
  bool cyrillic = false;
  int latinRun = 0;
  for (unsigned char ch : text) {
    // In code page 1251 the bytes from 0xC0 up hold the Cyrillic letters, so one such byte marks
    // the text as Cyrillic.
    cyrillic = cyrillic || ch >= 0xC0;
    // OR-ing 0x20 folds ASCII capitals to lower case, and any other byte resets the run; single
    // Latin letters pass, while a word such as ok or nil makes two in a row and fails the text.
    latinRun = ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z') ? latinRun + 1 : 0;
    if (latinRun >= 2) return false;
  }
  // A text with no byte from 0xC0 up fails even without Latin words, so an empty message does not
  // read as Russian.
  return cyrillic;
}

// TearDown frees the script before the RTTI registrations are shut down, the reverse of SetUp's
// order.
struct HostBindings : ::testing::Test {
  void SetUp() override {
    fsClassesRTTIStartup();
    fsIniRTTIStartup();
    script = std::make_unique<TfsScript>(nullptr);
    script->AddRTTI();
  }
  void TearDown() override {
    script.reset();
    fsIniRTTIShutdown();
    fsClassesRTTIShutdown();
  }
  // Compiles and runs a PascalScript program; a compile error fails the test.
  void Run(const AnsiString& program) {
    // The first Run reuses SetUp's script, so classes and objects a test added to it beforehand,
    // as Adapters::Bind does, are still there; every later Run replaces it with a fresh script and
    // loses them.
    if (compiled) {  // each program in a script of its own
      script = std::make_unique<TfsScript>(nullptr);
      script->AddRTTI();
    }
    compiled = true;
    script->Lines.SetText(program);
    // ASSERT returns from Run only; an error raised while executing propagates to the caller,
    // which is what the tests' EXPECT_THROW checks rely on.
    ASSERT_TRUE(script->Compile()) << script->ErrorMessage << " at " << script->ErrorPosition;
    script->Execute();
  }
  // Reads a variable of the latest script as text, e.g. an Integer 4 comes back as "4".
  AnsiString Var(const char* name) { return script->GetVariables(name).AsString(); }

  std::unique_ptr<TfsScript> script;
  bool compiled = false;
  support::ScratchFolder folder;
};

// Trace: WriteTStrings writes Items0 to Items2 and Count=3 and leaves no stale Items7 behind, as
// the key list read back shows; ReadTStrings with False appends to b's kept line, giving a count
// of 4; ReadSectionValuesEx then replaces b with the section's values in key order, Count's 3
// last.
TEST_F(HostBindings, IniStringListsRoundTripThroughNumberedKeys) {
  const std::string path = folder.File("lists.ini");
  // Both classes use the same file, so in the second run the stale key meets the list the first
  // run wrote and must still vanish.
  for (const char* cls : {"TIniFile", "TMemIniFile"}) {
    SCOPED_TRACE(cls);
    Run(AnsiString("var ini: ") + cls +
        "; a, b: TStringList; r: String; n: Integer;\n"
        "begin\n"
        "  ini := " +
        cls + ".Create('" + path +
        "');\n"
        "  a := TStringList.Create; b := TStringList.Create;\n"
        "  a.Add('one'); a.Add('two'); a.Add('three');\n"
        "  ini.WriteString('Old', 'Items7', 'stale');\n"
        "  ini.WriteTStrings('Old', a);\n"
        "  b.Add('kept');\n"
        "  r := ini.ReadTStrings('Old', b, False);\n"
        "  n := b.Count;\n"
        "  r := r + b.Text;\n"
        "  ini.ReadSectionValuesEx('Old', b);\n"
        "  r := r + '|' + b.CommaText;\n"
        "  ini.Free; a.Free; b.Free;\n"
        "end.");
    EXPECT_EQ(Var("n"), "4");
    EXPECT_EQ(Var("r"), "kept\r\none\r\ntwo\r\nthree\r\n|one,two,three,3");
  }
  // The file is read back with the host's own TIniFile, outside any script, after both runs.
  rtl::TIniFile back(path);
  rtl::TStringList keys;
  back.ReadSection("Old", keys);
  EXPECT_EQ(keys.CommaText(), "Items0,Items1,Items2,Count");
  EXPECT_EQ(back.ReadString("Old", "Count", ""), "3");
}

// Text flows from the file through the stream into an empty-named TMemIniFile, which adds B.y, and
// back through the stream into the TIniFile; the y=2 found on disk afterwards shows that loading
// into a TIniFile writes through to its file. The last load of nil must neither raise out of Run
// nor empty the file.
TEST_F(HostBindings, IniFilesWholeTextThroughStreams) {
  const std::string path = folder.File("whole.ini");
  support::WriteFile(path, "[A]\r\nx=1\r\n");
  Run(AnsiString("var ini: TIniFile; mem: TMemIniFile; s: TMemoryStream; r: String;\n"
                 "begin\n"
                 "  ini := TIniFile.Create('") +
      path +
      "'); s := TMemoryStream.Create;\n"
      "  ini.SaveIniFileToStream(s);\n"
      "  mem := TMemIniFile.Create('');\n"
      "  s.Position := 0;\n"
      "  mem.LoadIniFileFromStream(s);\n"
      "  r := mem.ReadString('A', 'x', '?');\n"
      "  mem.WriteString('B', 'y', '2');\n"
      "  s.Clear; mem.SaveIniFileToStream(s); s.Position := 0;\n"
      "  ini.LoadIniFileFromStream(s);\n"
      "  r := r + ini.ReadString('B', 'y', '?');\n"
      "  ini.LoadIniFileFromStream(nil);\n"
      "end.");
  // 1 is A.x as the memory copy read it, 2 is B.y as the file-backed ini read it after loading.
  EXPECT_EQ(Var("r"), "12");
  EXPECT_NE(support::ReadFile(path).find("y=2"), std::string::npos);
}

// The list sorts to b, d, f. Find returns whether the text is there and writes its index or, when
// absent, where it would be inserted: c goes between b and d at 1, e at 2, z after f at 3; i
// starts at -1, so a Find that wrote nothing would show.
TEST_F(HostBindings, StringListFindWritesTheInsertionPosition) {
  struct Case {
    const char* text;
    bool found;
    int index;
  };
  for (const Case& c : {Case{"a", false, 0}, Case{"b", true, 0}, Case{"c", false, 1}, Case{"d", true, 1},
                        Case{"e", false, 2}, Case{"z", false, 3}}) {
    SCOPED_TRACE(c.text);
    Run(AnsiString("var l: TStringList; i: Integer; f: Boolean;\n"
                   "begin l := TStringList.Create; l.Sorted := True; l.Add('f'); l.Add('b'); l.Add('d');\n"
                   "  i := -1; f := l.Find('") +
        c.text + "', i); l.Free; end.");
    EXPECT_EQ(script->GetVariables("f").AsBoolean(), c.found);
    EXPECT_EQ(script->GetVariables("i").AsInteger(), c.index);
  }
}

// A list keeps only the address of what a script put in it. Reading an
// object back after the script freed it must raise, not hand the script a
// handle to freed memory; a live one, and nil, read back as they went in.
TEST_F(HostBindings, ListsRefuseToHandBackAnObjectFreedSinceItWasStored) {
  // Each case runs twice: reading o back while it lives must give its class name, and reading it
  // after o.Free must raise an rtl::Exception out of Run.
  struct Case {
    const char* what;
    const char* list;  // the class of l
    const char* make;  // makes l and puts o in it
    const char* read;  // reads o back into r
  } cases[] = {
      {"TList item", "TList", "l := TList.Create; l.Add(o);", "r := l.Items[0];"},
      {"TList item set", "TList", "l := TList.Create; l.Add(nil); l.Items[0] := o;", "r := l[0];"},
      {"TList item inserted", "TList", "l := TList.Create; l.Insert(0, o);", "r := l.Items[0];"},
      {"string list object", "TStringList", "l := TStringList.Create; l.AddObject('a', o);", "r := l.Objects[0];"},
      {"string list object set", "TStringList", "l := TStringList.Create; l.Add('a'); l.Objects[0] := o;",
       "r := l.Objects[0];"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnsiString declare =
        AnsiString("var l: ") + c.list + "; o, r: TObject; n: String;\nbegin o := TStringList.Create; ";
    Run(declare + c.make + " " + c.read + " n := r.ClassName; o.Free; end.");
    EXPECT_EQ(Var("n"), "TStringList");
    // The same storing and reading, with o.Free placed between them.
    EXPECT_THROW(Run(declare + c.make + " o.Free; " + c.read + " n := r.ClassName; end."), rtl::Exception);
  }
  // A stored nil is not taken for a freed object: it reads back as nil, so n is True.
  Run("var l: TList; r: TObject; n: Boolean;\nbegin l := TList.Create; l.Add(nil); r := l[0]; n := r = nil; end.");
  EXPECT_EQ(Var("n"), "True");
}

// Each action starts from a ten-byte stream at position 0 with an empty buffer b. A read past the
// end returns only what is there; a count of 2000000000 at the end, or a negative count, reads
// nothing; Seek(-2, soFromEnd) lands at 8, so a read of 5 gets only 89.
TEST_F(HostBindings, StreamReadsAndWritesStayWithinTheirText) {
  struct Case {
    const char* action;  // after writing "0123456789" and seeking to 0
    const char* result;  // n|buffer|size
  };
  const Case cases[] = {
      {"n := s.Read(b, 100);", "10|0123456789|10"},
      {"s.Position := 4; n := s.Read(b, 3);", "3|456|10"},
      {"n := s.Read(b, -5);", "0||10"},
      {"s.Position := 10; n := s.Read(b, 2000000000);", "0||10"},
      // A count beyond the text writes the text only; a negative one nothing.
      {"s.Position := 10; n := s.Write('abc', 10);", "3||13"},
      {"s.Position := 10; n := s.Write('abc', -1);", "0||10"},
      {"n := s.Seek(-2, soFromEnd); n := s.Read(b, 5);", "2|89|10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Run(AnsiString("var s: TMemoryStream; b: String; n: Integer; r: String;\n"
                   "begin s := TMemoryStream.Create; s.Write('0123456789', 10); s.Position := 0; b := '';\n") +
        c.action + "\n r := IntToStr(n) + '|' + b + '|' + IntToStr(s.Size); s.Free; end.");
    // Example: writing abc at 10 with a count of 10 gives n 3, an untouched empty b, and size 13.
    EXPECT_EQ(Var("r"), c.result);
  }
}

// A freed object reached by its variable or read back from a list is refused
// in Russian words (the report shows the text in its error message).
TEST_F(HostBindings, ErrorsOfFreedObjectsAreRussian) {
  // The first program calls a method through a variable whose object was freed, the second reads a
  // freed object out of a list; each catches the error and keeps its text in r through
  // ExceptionMessage.
  const char* programs[] = {
      "var sl: TStringList; r: String;\n"
      "begin sl := TStringList.Create; sl.Free; try sl.Add('x'); except r := ExceptionMessage; end; end.",
      "var l: TList; o: TObject; r: String;\n"
      "begin l := TList.Create; o := TStringList.Create; l.Add(o); o.Free;\n"
      "  try o := l[0]; except r := ExceptionMessage; end; l.Free; end.",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    Run(program);
    // Class names are excluded because the message may quote them in Latin letters.
    EXPECT_TRUE(ReadsRussian(Var("r"), {"TStringList", "TList", "TObject"})) << Var("r");
  }
}

// Trace: Add('x') puts x at 0 and Values['k'] := 'v' adds k=v at 1, so Strings[0] is x, Names[1]
// is k, Values['k'] is v and Count is 2, followed by the class name.
TEST_F(HostBindings, MembersRegisteredOnAnAncestorServeDescendants) {
  Run("var l: TStringList; p: TPersistent; r: String;\n"
      "begin l := TStringList.Create; l.Add('x'); l.Values['k'] := 'v';\n"
      "  r := l.Strings[0] + l.Names[1] + l.Values['k'] + IntToStr(l.Count) + l.ClassName;\n"
      "  l.Free; end.");
  EXPECT_EQ(Var("r"), "xkv2TStringList");
}

// Root gets one child with property a set to 1; after saving and loading into a new document
// FindItem finds it again, so r is 1 from the property followed by 1 from Root.Count.
TEST_F(HostBindings, ScriptXMLTreeAndDocument) {
  const std::string path = folder.File("tree.xml");
  Run(AnsiString("var d: TfsXMLDocument; i: TfsXMLItem; r: String;\n"
                 "begin d := TfsXMLDocument.Create; d.Root.Name := 'root';\n"
                 "  i := d.Root.Add; i.Name := 'child'; i.Prop['a'] := '1';\n"
                 "  d.SaveToFile('") +
      path +
      "'); d.Free;\n"
      "  d := TfsXMLDocument.Create; d.LoadFromFile('" +
      path +
      "');\n"
      "  r := d.Root.FindItem('child').Prop['a'] + IntToStr(d.Root.Count); d.Free; end.");
  EXPECT_EQ(Var("r"), "11");
}

// A script's `i.AddItem(nil)` or `i.InsertItem(0, nil)` crashes the program (a null dereference)
// instead of raising an error the script could catch.
TEST_F(HostBindings, XMLItemRefusesNilChild) {
  // Each call must end in an rtl::Exception that leaves Run, an error the script could have
  // caught.
  for (const char* call : {"i.AddItem(nil)", "i.InsertItem(0, nil)"}) {
    SCOPED_TRACE(call);
    EXPECT_THROW(Run(AnsiString("var i: TfsXMLItem;\nbegin i := TfsXMLItem.Create; ") + call + "; i.Free; end."),
                 rtl::Exception);
  }
}

// A name that is no member of a component's class reaches the component it
// owns of that name, bound when compiled or, with class late binding, when
// first run; a name it owns nothing of stays an error at its position.
TEST_F(HostBindings, OwnedComponentsAreReachedByName) {
  // host lives across both binding modes; kid is created with host as its owner and named Kid with
  // Tag 7, which scripts reach as Host.Kid.
  rtl::TComponent host;
  host.SetName("Host");
  auto* kid = new rtl::TComponent(&host);
  kid->SetName("Kid");
  kid->Tag = 7;
  // Each case is compiled into a script of its own with host registered as Host, once bound at
  // compile time and once with ClassLateBinding.
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "late binding" : "bound when compiled");
    struct Case {
      const char* program;
      const char* value;    // r after the run; empty when compiling fails
      const char* message;  // the compile or run error
      const char* position;
    } cases[] = {
        {"var r: String; begin r := Host.Kid.Name; end.", "Kid", "", ""},
        {"var r: String; begin r := IntToStr(Host.kid.Tag + 1); end.", "8", "", ""},
        {"var r: String; begin r := Host.Nobody.Name; end.", "", "Undeclared identifier: 'Nobody'", "1:38"},
        // Bound late, the assignment is not checked before it runs.
        {"var r: String; begin Host.Kid := nil; end.", "", "Left side cannot be assigned to", "1:34"},
    };
    // Host.kid finds the component named Kid, so the lookup ignores case; its Tag 7 plus 1 gives
    // 8.
    for (const Case& c : cases) {
      // Under late binding the nil assignment is left out, since it has no expected outcome in
      // this table.
      if (late && std::string(c.program).find(":= nil") != std::string::npos) continue;
      SCOPED_TRACE(c.program);
      TfsScript s(nullptr);
      s.AddRTTI();
      s.ClassLateBinding = late;
      s.AddObject("Host", &host);
      s.Lines.SetText(c.program);
      const bool built = s.Compile();
      // A non-empty value marks a case that must compile and run.
      if (*c.value) {
        ASSERT_TRUE(built) << s.ErrorMessage << " at " << s.ErrorPosition;
        s.Execute();
        EXPECT_EQ(s.GetVariables("r").AsString(), c.value);
        continue;
      }
      // Bound late, a name the host owns nothing of can still compile; then Execute must raise
      // with the case's message. When it does not compile, the checks below apply in either mode.
      if (late && built) {  // bound when run: the error comes then
        std::string raised;
        try {
          s.Execute();
        } catch (const std::exception& e) {
          raised = e.what();
        }
        EXPECT_EQ(raised, c.message);
        continue;
      }
      EXPECT_FALSE(built);
      EXPECT_EQ(s.ErrorMessage, c.message);
      // Positions are line:column counted from 1: column 38 is the dot just after Nobody, 34 the
      // start of nil.
      EXPECT_EQ(s.ErrorPosition, c.position);
    }
  }
}

// ---- event adapters ---------------------------------------------------------

// A host with events of each shape, as a binding's connectors would reach them.
struct Host : rtl::TComponent {
  using rtl::TComponent::TComponent;
  // Each event takes its trailing arguments by reference, so a script handler's changes to Key or
  // CanClose must reach the caller's variables.
  std::function<void(rtl::TObject*, char&)> OnKeyPress;
  std::function<void(rtl::TObject*, bool&)> OnCloseQuery;
  std::function<void(rtl::TObject*, std::uint16_t&, unsigned)> OnKeyDown;
};

// Bind registers Host as a descendant of TComponent with three events whose connectors store the
// adapter's method into the matching std::function, then exposes host to the script as Host1; it
// must come before the first Run, which reuses the script it added to.
struct Adapters : HostBindings {
  void Bind() {
    cls = script->AddClass(fsHostClass<Host>("Host", &rtl::TComponent::StaticClass()), "TComponent");
    cls->AddEvent("OnKeyPress",
                  fsEventClass<TfsKeyPressEvent>(TfsEventConnector<rtl::TObject*, char&>(
                      [](rtl::TObject* h, TfsKeyPressEvent::Method m) { dynamic_cast<Host*>(h)->OnKeyPress = m; })));
    cls->AddEvent(
        "OnCloseQuery",
        fsEventClass<TfsCloseQueryEvent>(TfsEventConnector<rtl::TObject*, bool&>(
            [](rtl::TObject* h, TfsCloseQueryEvent::Method m) { dynamic_cast<Host*>(h)->OnCloseQuery = m; })));
    cls->AddEvent("OnKeyDown",
                  fsEventClass<TfsKeyEvent>(TfsEventConnector<rtl::TObject*, std::uint16_t&, unsigned>(
                      [](rtl::TObject* h, TfsKeyEvent::Method m) { dynamic_cast<Host*>(h)->OnKeyDown = m; })));
    // The script gets a raw pointer; the fixture's unique_ptr stays the owner.
    script->AddObject("Host1", host.get());
  }
  std::unique_ptr<Host> host = std::make_unique<Host>(nullptr);
  // Set by Bind; null until then.
  TfsClassVariable* cls = nullptr;
};

// Once the program has assigned the handler names, calling the host's std::functions runs the
// script procedures. x is turned into an empty text, which comes back as the char 0; KeyDown adds
// Shift to Key, so 40 + 4 gives 44.
TEST_F(Adapters, HandlersWriteTheirByReferenceArgumentsBack) {
  Bind();
  Run("var Shift: Integer;\n"
      "procedure KeyPress(Sender: TObject; var Key: Char);\n"
      "begin if Key = 'a' then Key := 'b' else if Key = 'x' then Key := ''; end;\n"
      "procedure CloseQuery(Sender: TObject; var CanClose: Boolean);\n"
      "begin CanClose := False; end;\n"
      "procedure KeyDown(Sender: TObject; var Key: Word; Shift: Integer);\n"
      "begin Key := Key + Shift; end;\n"
      "begin Host1.OnKeyPress := 'KeyPress'; Host1.OnCloseQuery := 'CloseQuery'; Host1.OnKeyDown := 'KeyDown'; end.");
  struct KeyCase {
    char in, out;
  };
  for (const KeyCase& c : {KeyCase{'a', 'b'}, KeyCase{'q', 'q'}, KeyCase{'x', '\0'}}) {
    char key = c.in;
    host->OnKeyPress(host.get(), key);
    EXPECT_EQ(key, c.out) << c.in;
  }
  bool canClose = true;
  host->OnCloseQuery(host.get(), canClose);
  EXPECT_FALSE(canClose);
  std::uint16_t key = 40;
  host->OnKeyDown(host.get(), key, 4);
  EXPECT_EQ(key, 44);
}

TEST_F(Adapters, LifetimesEndCleanlyInEitherOrder) {
  // The script ends before its host: the host's events are emptied.
  Bind();
  Run("procedure KeyPress(Sender: TObject; var Key: Char); begin Key := 'z'; end;\n"
      "begin Host1.OnKeyPress := 'KeyPress'; end.");
  ASSERT_TRUE(host->OnKeyPress);
  script.reset();
  EXPECT_FALSE(host->OnKeyPress);

  // The host ends before the script: the adapter lets it go quietly.
  script = std::make_unique<TfsScript>(nullptr);
  script->AddRTTI();
  // compiled is cleared so that the next Run keeps this new script, to which Bind adds Host and
  // Host1, instead of replacing it.
  compiled = false;
  // A new host is needed because Bind hands host.get() to the new script, and the old host's
  // events were emptied.
  host = std::make_unique<Host>(nullptr);
  Bind();
  Run("procedure KeyPress(Sender: TObject; var Key: Char); begin Key := 'z'; end;\n"
      "begin Host1.OnKeyPress := 'KeyPress'; end.");
  // Host first, script second: the reverse of the first half's order.
  host.reset();
  script.reset();
}

// ---- automation -------------------------------------------------------------

// An automation object that records every call by identifier as it arrives.
struct FakeDispatch : rtl::DispatchObject, rtl::IDispatchByID {
  // One recorded call: the member's name, the flags, the arguments in the order they arrived, the
  // named-argument identifiers and whether a result pointer was passed.
  struct Call {
    AnsiString name;
    unsigned flags;
    std::vector<Variant> args;
    std::vector<std::int32_t> named;
    bool wantsResult;
  };
  // Points at the fixture's vector, so calls from every object a test builds land in one list.
  std::vector<Call>* calls;
  // A member's dispatch identifier is its index here: Open 0, Visible 1, Fail 2; any other name is
  // refused.
  std::vector<AnsiString> names{"Open", "Visible", "Fail"};
  explicit FakeDispatch(std::vector<Call>* log) : calls(log) {}
  // Calls by name return an empty Variant and are not recorded.
  Variant Invoke(std::string_view, rtl::DispatchKind, std::span<Variant>) override { return {}; }
  std::int32_t GetIDOfName(std::string_view name, std::int32_t& dispId) override {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) {
        dispId = static_cast<std::int32_t>(i);
        return rtl::S_OK;
      }
    return rtl::DISP_E_UNKNOWNNAME;
  }
  // The call is recorded before anything else, so a failing Fail still counts; Fail fills source
  // and description and returns DISP_E_EXCEPTION, any other member answers 42 when a result is
  // asked for.
  std::int32_t InvokeByID(std::int32_t dispId, unsigned flags, const rtl::DispParams& params, Variant* result,
                          rtl::ExcepInfo& info) override {
    const AnsiString& name = names[static_cast<std::size_t>(dispId)];
    calls->push_back({name, flags, params.Args, params.Named, result != nullptr});
    if (name == "Fail") {
      info.Source = "Fake";
      info.Description = "It failed";
      return rtl::DISP_E_EXCEPTION;
    }
    if (result) *result = Variant(42);
    return rtl::S_OK;
  }
};

struct Automation : ::testing::Test {
  std::vector<FakeDispatch::Call> calls;
  // Builds a member access whose previous value is a fresh FakeDispatch, each argument a Variant
  // parameter in the order given.
  std::unique_ptr<TfsOLEHelper> Member(const char* name, std::vector<Variant> args) {
    auto helper = std::make_unique<TfsOLEHelper>(name);
    for (std::size_t i = 0; i < args.size(); ++i) {
      auto* p = new TfsParamItem("", false, false, fvtVariant, "");
      p->Value = args[i];
      helper->Add(p);
    }
    helper->PrevValue = Variant::FromDispatch(new FakeDispatch(&calls));
    return helper;
  }
};

// Trace: arguments 1, "two", 3.5 arrive as 3.5, "two", 1. A get asks for method and property-get
// together with a result; a put sends the value ahead of the index 7, names it DISPID_PROPERTYPUT
// and asks no result; WantsResult false leaves only DISPATCH_METHOD.
TEST_F(Automation, ArgumentsTravelLastFirstAndPutsNameTheirValue) {
  EXPECT_EQ(Member("Open", {Variant(1), Variant("two"), Variant(3.5)})->GetValue().AsInteger(), 42);
  ASSERT_EQ(calls.size(), 1u);
  const FakeDispatch::Call& call = calls[0];
  EXPECT_EQ(call.flags, rtl::DISPATCH_METHOD | rtl::DISPATCH_PROPERTYGET);
  ASSERT_EQ(call.args.size(), 3u);
  EXPECT_EQ(call.args[0].AsExtended(), 3.5);
  EXPECT_EQ(call.args[1].AsString(), "two");
  EXPECT_EQ(call.args[2].AsInteger(), 1);
  EXPECT_TRUE(call.named.empty());
  EXPECT_TRUE(call.wantsResult);

  Member("Visible", {Variant(7)})->SetValue(Variant(true));
  const FakeDispatch::Call& put = calls[1];
  EXPECT_EQ(put.flags, static_cast<unsigned>(rtl::DISPATCH_PROPERTYPUT));
  ASSERT_EQ(put.args.size(), 2u);  // the value first, as the one named argument
  EXPECT_TRUE(put.args[0].AsBoolean());
  EXPECT_EQ(put.args[1].AsInteger(), 7);
  EXPECT_EQ(put.named, std::vector<std::int32_t>{rtl::DISPID_PROPERTYPUT});
  EXPECT_FALSE(put.wantsResult);

  auto noResult = Member("Open", {});
  noResult->WantsResult = false;
  noResult->GetValue();
  EXPECT_EQ(calls[2].flags, static_cast<unsigned>(rtl::DISPATCH_METHOD));
  EXPECT_FALSE(calls[2].wantsResult);
}

// Fail's text combines the code, the member, the system's text for the code and the server's
// source and description; Missing is refused by GetIDOfName and never invoked. 65, 101 and 102
// arguments show the count's noun taking its three Russian forms.
TEST_F(Automation, FailuresAndTooManyArgumentsRaiseClearErrors) {
  struct Case {
    const char* name;
    int arguments;
    std::string message;
  };
  const Case cases[] = {
      {"Fail", 0,
       std::string("OLE error 80020009: Fail: ") + "Возникла исключительная ситуация."_cp +
           "\r\nSource        ::  Fake\r\nDescription ::  It failed"},
      {"Missing", 0, std::string("OLE error 80020006: Missing: ") + "Неизвестное имя."_cp},
      {"Open", 65, "Вызов автоматизации Open: 65 аргументов, допустимо не больше 64"_cp},
      {"Open", 101, "Вызов автоматизации Open: 101 аргумент, допустимо не больше 64"_cp},
      {"Open", 102, "Вызов автоматизации Open: 102 аргумента, допустимо не больше 64"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Reaching FAIL means no exception came.
      Member(c.name, std::vector<Variant>(static_cast<std::size_t>(c.arguments), Variant(0)))->GetValue();
      FAIL();
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Sixty-four still go through, and the over-long call reached nothing.
  Member("Open", std::vector<Variant>(64, Variant(0)))->GetValue();
  EXPECT_EQ(calls.back().args.size(), 64u);
  // A put counts its value: 63 indices and the value fit, 64 do not.
  Member("Visible", std::vector<Variant>(63, Variant(0)))->SetValue(Variant(1));
  EXPECT_EQ(calls.back().args.size(), 64u);
  EXPECT_THROW(Member("Visible", std::vector<Variant>(64, Variant(0)))->SetValue(Variant(1)), rtl::Exception);
  // Missing and the over-long calls never reached InvokeByID, so only three entries are recorded.
  EXPECT_EQ(calls.size(), 3u);  // Fail, and the two calls of 64
}

// A server registered under a name, as the program registers its own: every
// object it hands out records the calls by identifier that reach it, so
// the designator's automation steps are seen as the server sees them.
class RecordingServer : public rtl::DispatchObject, public rtl::IDispatchByID {
 public:
  // Identifiers are handed out from 1 upward, a new one for every lookup even of a known name, so
  // InvokeByID maps dispId back with dispId - 1; Missing is refused.
  explicit RecordingServer(std::vector<std::string>* log) : log_(log) {}
  Variant Invoke(std::string_view, rtl::DispatchKind, std::span<Variant>) override { return {}; }
  std::int32_t GetIDOfName(std::string_view name, std::int32_t& dispId) override {
    if (name == "Missing") return rtl::DISP_E_UNKNOWNNAME;
    names_.emplace_back(name);
    dispId = static_cast<std::int32_t>(names_.size());
    return rtl::S_OK;
  }
  std::int32_t InvokeByID(std::int32_t dispId, unsigned flags, const rtl::DispParams& params, Variant* result,
                          rtl::ExcepInfo& info) override {
    const AnsiString name = names_.at(static_cast<std::size_t>(dispId - 1));
    // A log line reads name, flags, the arguments as they arrived, then the named identifiers,
    // e.g. "Items 4 [5,4] -3".
    std::string line = name + " " + std::to_string(flags) + " [";
    for (std::size_t i = 0; i < params.Args.size(); ++i) line += (i ? "," : "") + params.Args[i].AsString();
    line += "]";
    for (std::int32_t named : params.Named) line += " " + std::to_string(named);
    log_->push_back(line);
    if (name == "Fail") {
      info.Source = "Recorder";
      info.Description = "It failed";
      return rtl::DISP_E_EXCEPTION;
    }
    // Child and Cells answer a new server sharing the log, so calls on what they return are logged
    // too; any other member answers its name followed by !.
    const bool object = name == "Child" || name == "Cells";
    if (result) *result = object ? Variant::FromDispatch(new RecordingServer(log_)) : Variant(name + "!");
    return rtl::S_OK;
  }

 private:
  std::vector<std::string>* log_;
  std::vector<AnsiString> names_;
};

// SetUp registers a factory that makes a RecordingServer writing to log; TearDown registers an
// empty one under the same name again.
struct ScriptAutomation : ::testing::Test {
  void SetUp() override {
    rtl::RegisterAutomationServer("Test.Recorder", [this] { return Variant::FromDispatch(new RecordingServer(&log)); });
  }
  void TearDown() override { rtl::RegisterAutomationServer("Test.Recorder", {}); }
  // Runs a program; its error text, or "" when it ran through.
  std::string Run(const char* language, const std::string& program, AnsiString* r = nullptr) {
    TfsScript script(nullptr);
    script.AddRTTI();
    script.SyntaxType = language;
    script.Lines.SetText(program);
    if (!script.Compile()) return "compile: " + script.ErrorMessage;
    try {
      script.Execute();
    } catch (const std::exception& e) {
      return e.what();
    }
    if (r) *r = script.GetVariables("r").AsString();
    return "";
  }
  std::vector<std::string> log;
};

// The Pascal program asks for test.recorder in lower case and still gets the server registered as
// Test.Recorder. Close and the statement call of Open, whose results go unused, carry only 1, the
// method flag.
TEST_F(ScriptAutomation, MemberCallsReachTheServerAsWrittenInEveryLanguage) {
  const std::pair<const char*, const char*> programs[] = {
      {"PascalScript",
       "var o, c: Variant; r: String;\r\n"
       "begin\r\n"
       "  o := CreateOleObject('test.recorder');\r\n"
       "  o.Open(1, 'two', 3);\r\n"
       "  r := o.Name;\r\n"
       "  o.Visible := True;\r\n"
       "  o.Cells(2, 3).Value := 'x';\r\n"
       "  o.Items[4] := 5;\r\n"
       "  c := o.Child;\r\n"
       "  c.Close;\r\n"
       "end.\r\n"},
      {"C++Script",
       "Variant o, c; string r;\r\n"
       "{\r\n"
       "  o = CreateOleObject(\"Test.Recorder\");\r\n"
       "  o.Open(1, \"two\", 3);\r\n"
       "  r = o.Name;\r\n"
       "  o.Visible = true;\r\n"
       "  o.Cells(2, 3).Value = \"x\";\r\n"
       "  o.Items[4] = 5;\r\n"
       "  c = o.Child;\r\n"
       "  c.Close();\r\n"
       "}\r\n"},
      {"JScript",
       "var o, c, r;\r\n"
       "o = CreateOleObject(\"Test.Recorder\");\r\n"
       "o.Open(1, \"two\", 3);\r\n"
       "r = o.Name;\r\n"
       "o.Visible = true;\r\n"
       "o.Cells(2, 3).Value = \"x\";\r\n"
       "o.Items[4] = 5;\r\n"
       "c = o.Child;\r\n"
       "c.Close();\r\n"},
      {"BasicScript",
       "dim o, c, r\r\n"
       "o = CreateOleObject(\"Test.Recorder\")\r\n"
       "o.Open(1, \"two\", 3)\r\n"
       "r = o.Name\r\n"
       "o.Visible = True\r\n"
       "o.Cells(2, 3).Value = \"x\"\r\n"
       "o.Items[4] = 5\r\n"
       "c = o.Child\r\n"
       "c.Close\r\n"},
  };
  // Arguments last first; a put passes its value first, named -3 (the
  // property-put identifier); a call whose result is used asks for it (3).
  const std::vector<std::string> expected = {
      "Open 1 [3,two,1]", "Name 3 []",        "Visible 4 [True] -3", "Cells 3 [3,2]",
      "Value 4 [x] -3",   "Items 4 [5,4] -3", "Child 3 []",          "Close 1 []",
  };
  for (const auto& [language, program] : programs) {
    SCOPED_TRACE(language);
    log.clear();
    AnsiString r;
    EXPECT_EQ(Run(language, program, &r), "");
    EXPECT_EQ(log, expected);
    // r is the Name answer: the member's name followed by !.
    EXPECT_EQ(r, "Name!");
  }
}

// calls counts what reached InvokeByID: Missing is refused at lookup and logs nothing,
// o.Child.Missing logs Child, and o.Name.Length logs Name before the string it returns is refused
// for Length.
TEST_F(ScriptAutomation, FailuresReachTheScriptInThePlatformsWords) {
  std::string sixtyFive = "0";
  // Builds the 65 numbers 0 to 64; cutting at the last comma leaves 64, the largest count allowed,
  // which runs without error.
  for (int i = 1; i < 65; ++i) sixtyFive += ", " + std::to_string(i);
  struct Case {
    std::string statement, message;
    std::size_t calls;  // that reached the server
  };
  const Case cases[] = {
      {"o.Fail(1)",
       std::string("OLE error 80020009: Fail: ") + "Возникла исключительная ситуация."_cp +
           "\r\nSource        ::  Recorder\r\nDescription ::  It failed",
       1},
      {"o.Missing := 1", std::string("OLE error 80020006: Missing: ") + "Неизвестное имя."_cp, 0},
      {"o.Child.Missing", std::string("OLE error 80020006: Missing: ") + "Неизвестное имя."_cp, 1},
      {"o.Open(" + sixtyFive + ")", "Вызов автоматизации Open: 65 аргументов, допустимо не больше 64"_cp, 0},
      {"o.Name.Length", "Для вызова Length нужен объект автоматизации"_cp, 1},
      {"o.Open(" + sixtyFive.substr(0, sixtyFive.rfind(',')) + ")", "", 1},
      {"o := CreateOleObject('No.Such')", std::string("Недопустимое имя класса: No.Such"_cp), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    log.clear();
    EXPECT_EQ(Run("PascalScript", "var o: Variant;\r\nbegin\r\n  o := CreateOleObject('Test.Recorder');\r\n  " +
                                      c.statement + ";\r\nend.\r\n"),
              c.message);
    EXPECT_EQ(log.size(), c.calls);
  }
}

// Beside the quoted "OLE error " and the member's name, every word of a
// failure is Russian: the system's message for the code and our refusals.
TEST_F(ScriptAutomation, FailureTextsAreRussianBesideTheQuotedPrefix) {
  std::string sixtyFive = "0";
  for (int i = 1; i < 65; ++i) sixtyFive += ", " + std::to_string(i);
  const std::pair<std::string, const char*> cases[] = {
      {"o.Missing := 1", "Missing"},
      {"o.Fail(1)", "Fail"},
      {"o.Open(" + sixtyFive + ")", "Open"},
      {"o.Name.Length", "Length"},
  };
  for (const auto& [statement, member] : cases) {
    SCOPED_TRACE(statement);
    std::string message =
        Run("PascalScript",
            "var o: Variant;\r\nbegin\r\n  o := CreateOleObject('Test.Recorder');\r\n  " + statement + ";\r\nend.\r\n");
    ASSERT_FALSE(message.empty());
    // The server's own lines (source, description) are its words.
    message = message.substr(0, message.find("\r\n"));
    // The prefix and the member's name are cut out; the digits of the error code count neither
    // way, so the rest must hold Cyrillic and no Latin word.
    EXPECT_TRUE(ReadsRussian(message, {"OLE error ", member})) << message;
  }
}

}  // namespace
}  // namespace script
