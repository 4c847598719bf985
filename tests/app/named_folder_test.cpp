// The program run from a folder whose name 1251 cannot spell ("Müller_日本😀",
// a home folder with "é", a stick named in Chinese): its archive, settings,
// flash copy and saved files land in that folder, and every path the status
// bar or a message box shows reads as the path itself.
#include <filesystem>
#include <string>

#include "platform/rtl/files.h"
#include "tests/app/form_fixture.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;
using apptest::ReadFile;

namespace {

namespace fs = std::filesystem;

// "Müller_日本😀" and "_é😀" in UTF-8.
const std::string kFolderName = "M\xC3\xBCller_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80";
const std::string kMark = "_\xC3\xA9\xF0\x9F\x98\x80";

class NamedFolderTest : public apptest::FormFixture {
 protected:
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

TEST_F(NamedFolderTest, FilesLandInTheFolderAndEveryShownPathIsThePath) {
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

  // Nothing the program wrote went anywhere but the folder.
  for (const auto& e : fs::directory_iterator(scratch.Folder())) EXPECT_EQ(e.path().filename().string(), kFolderName);
  // No shown text holds a kept byte's escape (U+0098) instead of a character.
  for (const auto& box : dialogs.MessageBoxes()) EXPECT_EQ(Shown(box.Text).find("\xC2\x98"), std::string::npos);
}
