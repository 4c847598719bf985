// The scripts' common dialogs without a window system: every dialog's
// Execute answers False and writes one line to the error output, the message
// and input functions answer as nobody pressed a button; and with a handler
// standing in for the GUI, the choice it makes comes back through the
// dialogs' properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/rtl/textcase.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_idialogsrtti.h"
#include "script/fs_iinterpreter.h"

namespace script {
namespace {

struct DialogObjects : ::testing::Test {
  void SetUp() override {
    fsClassesRTTIStartup();
    fsDialogsRTTIStartup();
    saved = fsDialogHandlers();
    fsDialogHandlers() = TfsDialogHandlers{};
  }
  void TearDown() override {
    fsDialogHandlers() = saved;
    fsDialogsRTTIShutdown();
    fsClassesRTTIShutdown();
  }
  // Compiles and runs the program; the error output it wrote.
  std::string Run(const AnsiString& program) {
    script = std::make_unique<TfsScript>(nullptr);
    script->AddRTTI();
    script->SyntaxType = "PascalScript";
    script->Lines.SetText(program);
    EXPECT_TRUE(script->Compile()) << script->ErrorMessage << " at " << script->ErrorPosition;
    testing::internal::CaptureStderr();
    script->Execute();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(script->ErrorMessage, "");
    return err;
  }
  AnsiString Var(const char* name) const { return script->GetVariables(name).AsString(); }

  TfsDialogHandlers saved;
  std::unique_ptr<TfsScript> script;
};

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(DialogObjects, WithoutAWindowSystemEveryDialogAnswersFalseWithOneLine) {
  for (const char* cls :
       {"TOpenDialog", "TSaveDialog", "TColorDialog", "TFontDialog", "TPrintDialog", "TPrinterSetupDialog"}) {
    SCOPED_TRACE(cls);
    const std::string err = Run(AnsiString("var d: TCommonDialog; ok: Boolean;\r\nbegin\r\n  d := ") + cls +
                                ".Create(nil);\r\n  ok := d.Execute;\r\n  d.Free;\r\nend.");
    EXPECT_EQ(Var("ok"), "False");
    EXPECT_EQ(Lines(err), 1) << err;
    // The line names the dialog, in Russian and as UTF-8 on the error output
    // ("Нет экрана: диалог TOpenDialog не открыт").
    EXPECT_NE(err.find(std::string("диалог ") + cls + " "), std::string::npos) << err;
  }
  // Nobody presses a button, nobody types: mrNone, the default, False and
  // the value untouched, each with its line.
  const std::string err =
      Run("var r: Integer; s, v: String; ok: Boolean;\r\n"
          "begin\r\n"
          "  r := MessageDlg('Delete?', mtConfirmation, [mbYes, mbNo], 0);\r\n"
          "  s := InputBox('Title', 'Name:', 'default');\r\n"
          "  v := 'kept'; ok := InputQuery('Title', 'Name:', v);\r\n"
          "end.");
  EXPECT_EQ(Var("r"), "0");
  EXPECT_EQ(Var("s"), "default");
  EXPECT_EQ(Var("v"), "kept");
  EXPECT_EQ(Var("ok"), "False");
  EXPECT_EQ(Lines(err), 3) << err;
  EXPECT_NE(err.find("Delete?"), std::string::npos);
}

TEST_F(DialogObjects, TheChoiceComesBackThroughTheProperties) {
  // A stand-in for the GUI: it sees the settings the script made and
  // answers with a choice of its own.
  AnsiString seen;
  fsDialogHandlers().Execute = [&seen](TCommonDialog& dialog, bool& confirmed) {
    if (auto* open = dynamic_cast<TOpenDialog*>(&dialog)) {
      seen = open->Filter + " " + rtl::IntToStr(static_cast<int>(open->Options)) + " " + open->InitialDir;
      open->FileName = "/data/chosen.zrn";
      open->Files.Add(open->FileName);
      confirmed = true;
    } else if (auto* color = dynamic_cast<TColorDialog*>(&dialog)) {
      color->Color = color->Color + 1;
      confirmed = true;
    }
    return true;
  };
  fsDialogHandlers().Print = [](TCommonDialog& dialog, bool& confirmed) {
    if (auto* print = dynamic_cast<TPrintDialog*>(&dialog)) {
      print->Copies = 3;
      print->PrintRange = 2;
      confirmed = true;
    } else {
      confirmed = false;  // the printer set-up is cancelled
    }
    return true;
  };
  int askedType = -1;
  unsigned askedButtons = 0;
  fsDialogHandlers().MessageDlg = [&](const AnsiString&, int type, unsigned buttons, int& result) {
    askedType = type;
    askedButtons = buttons;
    result = 6;  // mrYes
    return true;
  };
  fsDialogHandlers().InputQuery = [](const AnsiString&, const AnsiString&, AnsiString& value, bool& confirmed) {
    value += " typed";
    confirmed = true;
    return true;
  };
  const std::string err =
      Run("var o: TOpenDialog; c: TColorDialog; p: TPrintDialog; s: TPrinterSetupDialog;\r\n"
          "  answer: Integer; typed: String; queried: Boolean;\r\n"
          "  opened, coloured, printed, setup: Boolean; name, files: String; color, copies: Integer;\r\n"
          "  range: TPrintRange;\r\n"
          "begin\r\n"
          "  o := TOpenDialog.Create(nil);\r\n"
          "  o.Filter := 'Process|*.zrn'; o.Options := [ofFileMustExist]; o.InitialDir := '/data';\r\n"
          "  opened := o.Execute; name := o.FileName; files := o.Files.Text;\r\n"
          "  c := TColorDialog.Create(nil); c.Color := 255;\r\n"
          "  coloured := c.Execute; color := c.Color;\r\n"
          "  p := TPrintDialog.Create(nil);\r\n"
          "  printed := p.Execute; copies := p.Copies; range := p.PrintRange;\r\n"
          "  s := TPrinterSetupDialog.Create(nil); setup := s.Execute;\r\n"
          "  o.Free; c.Free; p.Free; s.Free;\r\n"
          "  answer := MessageDlg('Delete?', mtConfirmation, [mbYes, mbNo], 0);\r\n"
          "  typed := 'old'; queried := InputQuery('Title', 'Name:', typed);\r\n"
          "end.");
  EXPECT_EQ(err, "");
  EXPECT_EQ(seen, "Process|*.zrn 512 /data");
  EXPECT_EQ(Var("opened"), "True");
  EXPECT_EQ(Var("name"), "/data/chosen.zrn");
  EXPECT_EQ(Var("files"), "/data/chosen.zrn\r\n");
  EXPECT_EQ(Var("coloured"), "True");
  EXPECT_EQ(Var("color"), "256");
  EXPECT_EQ(Var("printed"), "True");
  EXPECT_EQ(Var("copies"), "3");
  EXPECT_EQ(Var("range"), "2");
  EXPECT_EQ(Var("setup"), "False");
  // The button set reaches the handler as the mask of its members.
  EXPECT_EQ(askedType, 3);
  EXPECT_EQ(askedButtons, 3u);
  EXPECT_EQ(Var("answer"), "6");
  EXPECT_EQ(Var("typed"), "old typed");
  EXPECT_EQ(Var("queried"), "True");
}

}  // namespace
}  // namespace script
