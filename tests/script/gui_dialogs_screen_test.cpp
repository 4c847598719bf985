// Scripts' dialogs and forms on a screen. On an X server (Xvfb, the
// script_dialogs_xvfb test) a script's colour, font and open dialogs are the
// toolkit's, in Russian, and the values typed into them come back through
// the dialogs' properties; offscreen, where nobody can answer, they answer
// False at once. A script's form draws text in its OnPaint handler on every
// paint, and its picture matches the kept fixture (data/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/rtl/textcase.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_idialogsrtti.h"
#include "script/fs_idialogsrtti_gui.h"
#include "script/fs_iformsrtti_gui.h"
#include "script/fs_iinterpreter.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace script {
namespace {

using rtl::operator""_cp;

struct ScriptScreen : ::testing::Test {
  void SetUp() override {
    gui::Application->Initialize();
    fsClassesRTTIStartup();
    fsGuiBindingsStartup();
    saved = fsDialogHandlers();
    fsUseGuiDialogs();
  }
  void TearDown() override {
    fsDialogHandlers() = saved;
    fsGuiBindingsShutdown();
    fsClassesRTTIShutdown();
  }
  std::unique_ptr<TfsScript> Compiled(const AnsiString& program) {
    auto script = std::make_unique<TfsScript>(nullptr);
    script->AddRTTI();
    script->SyntaxType = "PascalScript";
    script->Lines.SetText(program);
    EXPECT_TRUE(script->Compile()) << script->ErrorMessage << " at " << script->ErrorPosition;
    return script;
  }
  static bool OnScreen() { return gui::UserCanAnswer(); }

  TfsDialogHandlers saved;
  support::ScratchFolder folder;
};

TEST_F(ScriptScreen, DialogsReturnWhatIsChosenInTheToolkitsDialogs) {
  if (!OnScreen()) GTEST_SKIP() << "needs a display (the script_dialogs_xvfb test runs it on Xvfb)";
  if (!gui::ToolkitSpeaksRussian()) GTEST_SKIP() << "the toolkit's Russian translations are not installed";
  support::Watchdog watchdog(std::chrono::seconds(60));
  const std::string chosenFile = folder.File("chosen.zrn");
  support::WriteFile(chosenFile, "x");
  struct Case {
    const char* what;
    AnsiString program;
    std::vector<gui::simulate::TDialogEntry> typed;
    AnsiString title;  // the dialog's title as shown
    AnsiString result;
  };
  const Case cases[] = {
      {"colour",
       "var d: TColorDialog; ok: Boolean; r: String;\r\n"
       "begin d := TColorDialog.Create(nil); d.Color := clRed; ok := d.Execute;\r\n"
       "  r := IntToStr(d.Color); d.Free; end.",
       {{"HTML", "#336699"}},
       "Выбор цвета"_cp,
       // r + 256 g + 65536 b
       rtl::IntToStr(0x33 + 0x66 * 256 + 0x99 * 65536)},
      {"font",
       "var d: TFontDialog; ok: Boolean; r: String;\r\n"
       "begin d := TFontDialog.Create(nil); d.Font.Name := 'Liberation Sans'; d.Font.Size := 10;\r\n"
       "  ok := d.Execute; r := d.Font.Name + ' ' + IntToStr(d.Font.Size);\r\n"
       "  if fsBold in d.Font.Style then r := r + ' bold'; d.Free; end.",
       {{"Шрифт"_cp, "Liberation Serif"}, {"Размер"_cp, "14"}},
       "Выбор шрифта"_cp,
       "Liberation Serif 14"},
      {"open",
       "var d: TOpenDialog; ok: Boolean; r: String;\r\n"
       "begin d := TOpenDialog.Create(nil); d.Title := 'Process'; d.Filter := 'Processes|*.zrn';\r\n"
       "  d.InitialDir := '" +
           AnsiString(folder.Path()) +
           "';\r\n"
           "  d.Options := [ofFileMustExist]; ok := d.Execute; r := d.FileName; d.Free; end.",
       {{"Имя файла"_cp, "chosen.zrn"}},
       "Process",
       chosenFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto script = Compiled(c.program);
    auto seen = gui::simulate::FillNextDialog(
        c.typed, gui::VK_RETURN,
        (std::getenv("ZARNIK_KEEP_SHOTS") ? std::string("/tmp/") : folder.Path() + "/") + c.what + ".png");
    script->Execute();
    EXPECT_EQ(script->ErrorMessage, "");
    ASSERT_TRUE(seen->Seen);
    EXPECT_EQ(seen->Title, c.title);
    EXPECT_TRUE(seen->NotFound.empty()) << seen->Text;
    EXPECT_EQ(script->GetVariables("ok").AsString(), "True");
    EXPECT_EQ(script->GetVariables("r").AsString(), c.result);
  }
}

TEST_F(ScriptScreen, WhereNobodyCanAnswerDialogsAnswerFalseAtOnce) {
  if (OnScreen()) GTEST_SKIP() << "a user could answer here";
  support::Watchdog watchdog(std::chrono::seconds(20));
  for (const char* cls : {"TOpenDialog", "TColorDialog", "TFontDialog"}) {
    SCOPED_TRACE(cls);
    auto script = Compiled(AnsiString("var d: TCommonDialog; ok: Boolean;\r\nbegin d := ") + cls +
                           ".Create(nil); ok := d.Execute; d.Free; end.");
    testing::internal::CaptureStderr();
    script->Execute();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(script->GetVariables("ok").AsString(), "False");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// A form whose OnPaint draws on its canvas: every paint runs the handler,
// and the picture shows what it drew. The fixture data/form_paint.png was
// looked at by eye (see data/README.md); ZARNIK_UPDATE_GOLDEN=1 writes it
// again after a deliberate change.
TEST_F(ScriptScreen, FormOnPaintDrawsOnEveryPaint) {
  support::Watchdog watchdog(std::chrono::seconds(30));
  auto script = Compiled(
      "var f: TForm; painted: Integer;\r\n"
      "procedure FormPaint(Sender: TObject);\r\n"
      "begin\r\n"
      "  painted := painted + 1;\r\n"
      "  f.Canvas.Rectangle(8, 40, 232, 90);\r\n"
      "  f.Canvas.TextOut(12, 12, 'Drawn by OnPaint');\r\n"
      "  f.Canvas.Ellipse(20, 50, 60, 80);\r\n"
      "end;\r\n"
      "begin\r\n"
      "  f := TForm.Create(nil); f.Color := clWhite;\r\n"
      "  f.ClientWidth := 240; f.ClientHeight := 100;\r\n"
      "  f.OnPaint := 'FormPaint';\r\n"
      "  f.Show;\r\n"
      "end.");
  script->Execute();
  ASSERT_EQ(script->ErrorMessage, "");
  std::unique_ptr<gui::TForm> form(dynamic_cast<gui::TForm*>(fsVariantToObject(script->GetVariables("f"))));
  ASSERT_NE(form, nullptr);
  gui::Application->ProcessMessages();

  const int before = script->GetVariables("painted").AsInteger();
  const std::string shot = folder.File("form_paint.png");
  ASSERT_TRUE(gui::GrabToPng(*form, shot));
  const int once = script->GetVariables("painted").AsInteger();
  EXPECT_GT(once, before);
  const gui::TGrabbedImage picture = gui::GrabImage(*form);
  EXPECT_GT(script->GetVariables("painted").AsInteger(), once);
  // Dark text pixels where the text is, none outside the drawings.
  int dark = 0;
  for (int y = 12; y < 30; ++y)
    for (int x = 12; x < 140; ++x) dark += (picture.Pixel(x, y) & 0xFF) < 100;
  EXPECT_GT(dark, 30);
  EXPECT_EQ(picture.Pixel(236, 20) & 0xFFFFFF, 0xFFFFFFu);

  const std::filesystem::path golden =
      std::filesystem::path(ZARNIK_SOURCE_DIR_FALLBACK) / "tests/script/data/form_paint.png";
  if (std::getenv("ZARNIK_UPDATE_GOLDEN"))
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
  const std::string compare = support::FindTool("compare");
  if (compare.empty()) GTEST_SKIP() << support::Missing("compare", "imagemagick");
  // AE: the number of pixels that differ by more than the fuzz.
  const std::string out =
      support::CommandOutput(compare + " -metric AE -fuzz 20% " + golden.string() + " " + shot + " null: 2>&1");
  ASSERT_FALSE(out.empty());
  EXPECT_LE(std::stod(out), 240 * 100 / 100.0) << out;
}

}  // namespace
}  // namespace script
