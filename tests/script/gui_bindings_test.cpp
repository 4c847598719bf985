// The GUI bindings from scripts, offscreen: a script in each of the four
// languages reads an ini file, builds a dialog form with an edit and a
// button, changes typed keys in a key-press handler, refuses the first close
// in a close-query handler and shows the form modally; the test types and
// clicks through gui::DialogScript. Also the constants and the members a
// form inherits from TCustomForm, and the dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/gui/application.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/textcase.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_idialogsrtti_gui.h"
#include "script/fs_iformsrtti_gui.h"
#include "script/fs_iinirtti.h"
#include "script/fs_iinterpreter.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace script {
namespace {

// Each test starts from a freshly initialized application with the class, ini and GUI bindings
// registered and dialog calls routed to the GUI versions; TearDown shuts the three registrations
// down in the reverse order of their startup.
struct GuiBindings : ::testing::Test {
  void SetUp() override {
    gui::Application->Initialize();
    fsClassesRTTIStartup();
    fsIniRTTIStartup();
    fsGuiBindingsStartup();
    fsUseGuiDialogs();
    // The file holds one Dialog section whose Caption is Hello; each script reads it into its
    // form's caption, so a wrong path or a failed read shows up as the default none in the caption
    // check.
    support::WriteFile(iniPath, "[Dialog]\r\nCaption=Hello\r\n");
  }
  void TearDown() override {
    fsGuiBindingsShutdown();
    fsIniRTTIShutdown();
    fsClassesRTTIShutdown();
  }
  // A failed compile is reported with EXPECT rather than ASSERT, so the script is still returned;
  // the message names the language, the error text and its position to tell the four syntaxes
  // apart.
  std::unique_ptr<TfsScript> Compiled(const char* language, const AnsiString& program) {
    auto script = std::make_unique<TfsScript>(nullptr);
    script->AddRTTI();
    script->SyntaxType = language;
    script->Lines.SetText(program);
    EXPECT_TRUE(script->Compile()) << language << ": " << script->ErrorMessage << " at " << script->ErrorPosition;
    return script;
  }
  support::ScratchFolder folder;
  // Members initialize in declaration order, so folder must stay declared before iniPath, which
  // asks it for the file's path.
  const std::string iniPath = folder.File("dialog.ini");
};

// Replaces every occurrence; the programs hold the upper-case text INI only as the TIniFile
// constructor's argument, which thus becomes the scratch file's path.
AnsiString Replace(AnsiString text, const AnsiString& from, const AnsiString& to) {
  return rtl::StringReplace(text, from, to, rtl::rfReplaceAll);
}

TEST_F(GuiBindings, ScriptsInEveryLanguageBuildAndDriveADialog) {
  // Bounds the whole four-language loop, each case with a modal form, to sixty seconds.
  support::Watchdog watchdog(std::chrono::seconds(60));
  struct Case {
    const char* language;
    const char* program;
  };
  // All four programs take the same steps, so one set of expectations fits them all: the key-press
  // handler turns a typed a into b, the close-query handler counts its calls in tries and allows
  // closing only from the second one, and the button's ModalResult of mrOk is what ShowModal
  // returns into r.
  const Case cases[] = {
      {"PascalScript",
       "var ini: TIniFile; f: TForm; e: TEdit; b: TButton; tries, r: Integer; typed, caption: String;\r\n"
       "procedure EditKeyPress(Sender: TObject; var Key: Char);\r\n"
       "begin\r\n  if Key = 'a' then Key := 'b';\r\nend;\r\n"
       "procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);\r\n"
       "begin\r\n  tries := tries + 1;\r\n  CanClose := tries > 1;\r\nend;\r\n"
       "begin\r\n"
       "  ini := TIniFile.Create('INI');\r\n"
       "  f := TForm.Create(nil);\r\n"
       "  f.Caption := ini.ReadString('Dialog', 'Caption', 'none');\r\n"
       "  e := TEdit.Create(f); e.Parent := f; e.SetBounds(8, 8, 120, 21);\r\n"
       "  e.OnKeyPress := 'EditKeyPress';\r\n"
       "  b := TButton.Create(f); b.Parent := f; b.Caption := 'OK'; b.ModalResult := mrOk;\r\n"
       "  b.SetBounds(8, 40, 75, 25);\r\n"
       "  f.OnCloseQuery := 'FormCloseQuery';\r\n"
       "  r := f.ShowModal;\r\n"
       "  typed := e.Text; caption := f.Caption;\r\n"
       "  f.Free; ini.Free;\r\n"
       "end.\r\n"},
      {"C++Script",
       "TIniFile ini; TForm f; TEdit e; TButton b; int tries = 0, r; string typed, caption;\r\n"
       "void EditKeyPress(TObject Sender, string &Key) { if (Key == \"a\") Key = \"b\"; }\r\n"
       "void FormCloseQuery(TObject Sender, bool &CanClose) { tries = tries + 1; CanClose = tries > 1; }\r\n"
       "{\r\n"
       "  ini = new TIniFile(\"INI\");\r\n"
       "  f = new TForm(nil);\r\n"
       "  f.Caption = ini.ReadString(\"Dialog\", \"Caption\", \"none\");\r\n"
       "  e = new TEdit(f); e.Parent = f; e.SetBounds(8, 8, 120, 21);\r\n"
       "  e.OnKeyPress = \"EditKeyPress\";\r\n"
       "  b = new TButton(f); b.Parent = f; b.Caption = \"OK\"; b.ModalResult = mrOk;\r\n"
       "  b.SetBounds(8, 40, 75, 25);\r\n"
       "  f.OnCloseQuery = \"FormCloseQuery\";\r\n"
       "  r = f.ShowModal();\r\n"
       "  typed = e.Text; caption = f.Caption;\r\n"
       "  f.Free(); ini.Free();\r\n"
       "}\r\n"},
      {"JScript",
       "var ini, f, e, b, tries = 0, r, typed, caption;\r\n"
       "function EditKeyPress(Sender, &Key) { if (Key == \"a\") Key = \"b\"; }\r\n"
       "function FormCloseQuery(Sender, &CanClose) { tries = tries + 1; CanClose = tries > 1; }\r\n"
       "ini = new TIniFile(\"INI\");\r\n"
       "f = new TForm(nil);\r\n"
       "f.Caption = ini.ReadString(\"Dialog\", \"Caption\", \"none\");\r\n"
       "e = new TEdit(f); e.Parent = f; e.SetBounds(8, 8, 120, 21);\r\n"
       "e.OnKeyPress = \"EditKeyPress\";\r\n"
       "b = new TButton(f); b.Parent = f; b.Caption = \"OK\"; b.ModalResult = mrOk;\r\n"
       "b.SetBounds(8, 40, 75, 25);\r\n"
       "f.OnCloseQuery = \"FormCloseQuery\";\r\n"
       "r = f.ShowModal();\r\n"
       "typed = e.Text; caption = f.Caption;\r\n"
       "f.Free(); ini.Free();\r\n"},
      {"BasicScript",
       "dim ini, f, e, b, tries, r, typed, caption\r\n"
       "sub EditKeyPress(Sender, byref Key)\r\n"
       "  if Key = \"a\" then Key = \"b\"\r\n"
       "end sub\r\n"
       "sub FormCloseQuery(Sender, byref CanClose)\r\n"
       "  tries = tries + 1\r\n"
       "  CanClose = tries > 1\r\n"
       "end sub\r\n"
       "tries = 0\r\n"
       "ini = new TIniFile(\"INI\")\r\n"
       "f = new TForm(nil)\r\n"
       "f.Caption = ini.ReadString(\"Dialog\", \"Caption\", \"none\")\r\n"
       "e = new TEdit(f)\r\n"
       "e.Parent = f\r\n"
       "e.SetBounds(8, 8, 120, 21)\r\n"
       "e.OnKeyPress = \"EditKeyPress\"\r\n"
       "b = new TButton(f)\r\n"
       "b.Parent = f\r\n"
       "b.Caption = \"OK\"\r\n"
       "b.ModalResult = mrOk\r\n"
       "b.SetBounds(8, 40, 75, 25)\r\n"
       "f.OnCloseQuery = \"FormCloseQuery\"\r\n"
       "r = f.ShowModal()\r\n"
       "typed = e.Text\r\n"
       "caption = f.Caption\r\n"
       "f.Free()\r\n"
       "ini.Free()\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    auto script = Compiled(c.language, Replace(c.program, "INI", iniPath));
    if (!script) continue;
    // A fresh DialogScript per case, so the handler registered below answers only this case's
    // ShowModal; Execute waits inside ShowModal until the handler has closed the form.
    gui::DialogScript dialogs;
    bool stayedOpen = false;
    // The controls are found by walking the form's children, keeping the first edit and the first
    // button seen.
    dialogs.OnModal([&](gui::TForm& form) {
      gui::TEdit* edit = nullptr;
      gui::TButton* button = nullptr;
      for (int i = 0; i < form.ControlCount(); ++i) {
        if (!edit) edit = dynamic_cast<gui::TEdit*>(form.Controls(i));
        if (!button) button = dynamic_cast<gui::TButton*>(form.Controls(i));
      }
      // An ASSERT inside the lambda leaves only the lambda, not the test; the expectations after
      // Execute still run and report the case.
      ASSERT_NE(edit, nullptr);
      ASSERT_NE(button, nullptr);
      edit->SetFocus();
      // Each character passes the script's key-press handler: c and t go through unchanged, a is
      // turned into b, so the edit ends up holding cbt.
      gui::simulate::TypeText(*edit, "cat");
      // The first close is refused by the script's close-query handler...
      stayedOpen = !form.CloseQuery() && form.Visible();
      // ...the button's close, the second, goes through.
      gui::simulate::Click(*button, 5, 5);
    });
    // Runs the whole program; ShowModal inside it returns only after the handler's click, and the
    // lines after it copy the edit's text and the caption before freeing the form.
    script->Execute();
    EXPECT_EQ(script->ErrorMessage, "");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(script->GetVariables("typed").AsString(), "cbt");
    EXPECT_EQ(script->GetVariables("caption").AsString(), "Hello");
    // Trace: the explicit CloseQuery made tries 1 and was refused; the click's close made it 2 and
    // went through, so r holds mrOk, which is 1.
    EXPECT_EQ(script->GetVariables("r").AsInteger(), 1);
    EXPECT_EQ(script->GetVariables("tries").AsInteger(), 2);
  }
}

// ModalResult is read on a TForm as a member it inherits from TCustomForm; the other values are
// registered constants and a list box's SelCount.
TEST_F(GuiBindings, ConstantsAndMembersOnDescendantClasses) {
  auto script =
      Compiled("PascalScript",
               "var f: TForm; l: TListBox; r: String;\r\n"
               "begin\r\n"
               "  f := TForm.Create(nil); f.ModalResult := mrCancel;\r\n"
               "  l := TListBox.Create(f); l.Parent := f;\r\n"
               "  r := IntToStr(f.ModalResult) + ',' + IntToStr(VK_F12) + ',' + IntToStr(crHandPoint) + ','\r\n"
               "    + IntToStr(clMoneyGreen) + ',' + IntToStr(VK_NUMPAD9) + ',' + IntToStr(l.SelCount);\r\n"
               "  f.Free;\r\n"
               "end.");
  script->Execute();
  EXPECT_EQ(script->ErrorMessage, "");
  // In order: ModalResult after mrCancel is 2, VK_F12 is 123, crHandPoint -21, clMoneyGreen
  // 12639424, VK_NUMPAD9 105, and a new empty list box has 0 selected items.
  EXPECT_EQ(script->GetVariables("r").AsString(), "2,123,-21,12639424,105,0");
}

// The edit is found by its component name Edit; setting its text and the form's ModalResult to
// mrOk ends the modal loop as an OK would, so InputQuery returns True and writes new over old
// through its var parameter.
TEST_F(GuiBindings, InputQueryWritesTheTypedTextBack) {
  support::Watchdog watchdog(std::chrono::seconds(30));
  auto script = Compiled("PascalScript",
                         "var s: String; ok: Boolean;\r\n"
                         "begin s := 'old'; ok := InputQuery('Title', 'Name:', s); end.");
  gui::DialogScript dialogs;
  dialogs.OnModal([](gui::TForm& form) {
    auto* edit = dynamic_cast<gui::TEdit*>(form.FindComponent("Edit"));
    ASSERT_NE(edit, nullptr);
    edit->SetText("new");
    form.SetModalResult(gui::mrOk);
  });
  script->Execute();
  EXPECT_TRUE(script->GetVariables("ok").AsBoolean());
  EXPECT_EQ(script->GetVariables("s").AsString(), "new");
}

// What is typed into InputBox's and InputQuery's edit comes back whole,
// characters 1251 lacks included (é, Greek, CJK, emoji), into a String and
// a Variant variable alike; a text of 1251 comes back as before.
TEST_F(GuiBindings, InputBoxAndInputQueryReadWhatIsTypedWide) {
  // Fifteen runs: three programs, each with five texts, every run compiling a script of its own.
  support::Watchdog watchdog(std::chrono::seconds(60));
  const char* const texts[] = {
      "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",  // Иван
      "Ren\xC3\xA9"
      "e",
      "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
      "M\xC3\xBCller_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80",
      "\xF0\x9F\x93\x81\xF0\x9F\x98\x80",
  };
  // The first program moves InputBox's String into a Variant, the second gets the text through
  // InputQuery's var parameter, the third takes InputBox's result in a Variant first; s and w are
  // both checked, so each path is tried in both directions.
  const char* const programs[] = {
      "var s: String; w: Variant; ok: Boolean;\r\n"
      "begin s := InputBox('T', 'N:', ''); w := s; end.",
      "var s: String; w: Variant; ok: Boolean;\r\n"
      "begin s := ''; ok := InputQuery('T', 'N:', s); w := s; end.",
      "var s: String; w: Variant; ok: Boolean;\r\n"
      "begin w := InputBox('T', 'N:', ''); s := w; end.",
  };
  for (const char* program : programs)
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(program) + " " + text);
      auto script = Compiled("PascalScript", program);
      gui::DialogScript dialogs;
      dialogs.OnModal([&](gui::TForm& form) {
        auto* edit = dynamic_cast<gui::TEdit*>(form.FindComponent("Edit"));
        ASSERT_NE(edit, nullptr);
        // The texts are UTF-8 byte literals; they are typed through FromNativeText and compared
        // with wide strings built from the same bytes, so any character lost on its way through
        // the script's String or Variant breaks the equality.
        gui::simulate::TypeText(*edit, rtl::FromNativeText(text));
        // Return accepts the dialog, so the typed text becomes its answer.
        gui::simulate::PressKey(*edit, gui::VK_RETURN);
      });
      script->Execute();
      EXPECT_EQ(script->ErrorMessage, "");
      EXPECT_EQ(script->GetVariables("s").AsWideString(), rtl::Utf8ToWide(text));
      EXPECT_EQ(script->GetVariables("w").AsWideString(), rtl::Utf8ToWide(text));
    }
}

}  // namespace
}  // namespace script
