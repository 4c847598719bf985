// The program run from a folder whose name 1251 cannot spell ("Müller_日本😀",
// a home folder with "é", a stick named in Chinese): its archive, settings,
// flash copy and saved files land in that folder, and every path the status
// bar or a message box shows reads as the path itself.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/files.h"
#include "tests/app/form_fixture.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;
using apptest::ReadFile;

namespace {

namespace fs = std::filesystem;

// The names of a row: the folder the program runs from and a mark in the
// names of the files chosen there, in UTF-8.
struct NamedRow {
  const char* what;
  std::string folder, mark;
};

const NamedRow kRows[] = {
    {"Latin, CJK and emoji", "M\xC3\xBCller_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80",
     "_\xC3\xA9\xF0\x9F\x98\x80"},  // Müller_日本😀, _é😀
    {"a home folder with e acute",
     "Ren\xC3\xA9"
     "e",
     "_caf\xC3\xA9"},                                                                       // Renée, _café
    {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "_\xCE\xB1\xCE\xB2"},             // Ωμέγα, _αβ
    {"a stick named in Chinese", "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9B\x98", "_\xE6\x96\x87"},  // 中文盘, _文
    {"emoji alone", "\xF0\x9F\x93\x81\xF0\x9F\x98\x80", "_\xF0\x9F\x8C\xA1"},               // 📁😀, _🌡
};

class NamedFolderTest : public apptest::FormFixture, public ::testing::WithParamInterface<NamedRow> {
 protected:
  const std::string kFolderName = GetParam().folder;
  const std::string kMark = GetParam().mark;
  NamedFolderTest() {
    fs::remove(folder / "Data");  // the base fixture's program folder is not used
    folder = scratch.Folder() / kFolderName;
    fs::create_directories(folder / "Data");
    rtl::SetProgramFileName(Held(folder / "zarnik"));
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
    dialogs.AnswerOtherMessageBoxes(gui::IDYES);
  }
  // A path as the program holds it, and a text the program holds as the user reads it.
  static rtl::AnsiString Held(const fs::path& p) { return rtl::FromNativePath(p.string()); }
  static std::string Shown(const rtl::AnsiString& text) { return rtl::NativeText(text); }
  std::string ShownPanel() { return Shown(Panel(0)); }
};

}  // namespace

TEST_P(NamedFolderTest, FilesLandInTheFolderAndEveryShownPathIsThePath) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  Create();
  FirstTick();
  // The settings and the archive the start-up read wrote.
  EXPECT_TRUE(fs::exists(folder / "Zarnik.ini"));
  ASSERT_FALSE(DataFiles().empty());
  const std::size_t processes = DataFiles().size();

  // The flash dump: the copy in the folder, the status bar naming it.
  clock.Advance(3000);
  form->AFlashExecute(form->AFlash);
  ASSERT_TRUE(fs::exists(folder / "Flash.bin"));
  EXPECT_EQ(ShownPanel(), Shown("Flash считана в файл "_cp) + (folder / "Flash.bin").string());

  // Processes taken from a copy named beyond 1251, into an emptied archive.
  for (const std::string& n : DataFiles()) fs::remove(DataFile(n));
  form->RefreshProcessList();
  const fs::path copy = folder / ("Flash" + kMark + ".bin");
  fs::copy_file(folder / "Flash.bin", copy);
  dialogs.ChooseFile(Held(copy));
  form->AFlashFileRdExecute(form->AFlashFileRd);
  EXPECT_EQ(DataFiles().size(), processes);
  const std::string took = ShownPanel();
  EXPECT_NE(took.find(Shown(" из файла - копии Flash прибора \""_cp) + "Flash" + kMark + ".bin\""), std::string::npos)
      << took;

  // A process saved under a name beyond 1251, then a save that cannot be
  // written: the status bar and the question name the file as it is.
  ASSERT_GT(Rows(), 1);
  const fs::path saved = folder / ("\xD0\xBA\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3" + kMark + ".zrn");
  dialogs.ChooseFile(Held(saved));
  form->AFileSaveExecute(form->AFileSave);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_EQ(Panel(0), "Файл сохранен"_cp);
  const fs::path unwritable = folder / ("missing" + kMark) / "p.zrn";
  dialogs.ChooseFile(Held(unwritable));
  dialogs.AnswerMessageBox(gui::IDCANCEL);
  form->AFileSaveExecute(form->AFileSave);
  EXPECT_FALSE(fs::exists(unwritable));
  EXPECT_EQ(ShownPanel(), Shown("Ошибка открытия файла "_cp) + unwritable.string());
  ASSERT_FALSE(dialogs.MessageBoxes().empty());
  EXPECT_EQ(Shown(dialogs.MessageBoxes().back().Text), Shown("Не могу записать файл "_cp) + unwritable.string());

  // The save dialog started in the folder, named as the program holds it.
  ASSERT_GE(dialogs.FileDialogs().size(), 2u);
  const gui::FileDialogRecord& saveDialog = dialogs.FileDialogs()[dialogs.FileDialogs().size() - 2];
  EXPECT_TRUE(saveDialog.Save);
  EXPECT_EQ(rtl::NativePath(saveDialog.InitialDir), folder.string());

  // The saved process opened again from the folder, the archive emptied:
  // the open dialog starts in the folder, and the chosen name is read whole.
  // First with the archive folder not to be made (a file stands at its name):
  // the question names it as it is.
  for (const std::string& n : DataFiles()) fs::remove(DataFile(n));
  fs::remove(folder / "Data");
  std::ofstream(folder / "Data") << "x";
  dialogs.ChooseFile(Held(saved));
  dialogs.AnswerMessageBox(gui::IDCANCEL);
  form->AFileOpenExecute(form->AFileOpen);
  ASSERT_FALSE(dialogs.MessageBoxes().empty());
  EXPECT_EQ(Shown(dialogs.MessageBoxes().back().Text),
            Shown("Не могу создать папку "_cp) + (folder / "Data/").string());
  fs::remove(folder / "Data");
  fs::create_directories(folder / "Data");
  dialogs.ChooseFile(Held(saved));
  form->AFileOpenExecute(form->AFileOpen);
  EXPECT_FALSE(dialogs.FileDialogs().back().Save);
  EXPECT_EQ(rtl::NativePath(dialogs.FileDialogs().back().InitialDir), folder.string());
  EXPECT_EQ(DataFiles().size(), 1u);
  EXPECT_NE(ShownPanel().find(Shown("\" добавлен в список процессов"_cp)), std::string::npos) << ShownPanel();

  // Nothing the program wrote went anywhere but the folder.
  for (const auto& e : fs::directory_iterator(scratch.Folder())) EXPECT_EQ(e.path().filename().string(), kFolderName);
  // No shown text holds a kept byte's escape (U+0098) instead of a character.
  for (const auto& box : dialogs.MessageBoxes()) EXPECT_EQ(Shown(box.Text).find("\xC2\x98"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Names, NamedFolderTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<NamedRow>& row) {
                           std::string name;
                           for (char c : std::string(row.param.what))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });
