// File and folder names cross between the program and the toolkit through
// the operating system's form, so a name with characters 1251 lacks still
// reaches its file: the folder "Résumé 目" chosen in a file dialog, the
// program's own folder, a picture loaded or saved there.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <filesystem>
#include <fstream>

#include "platform/gui/forms.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/files.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Folder names as the operating system holds them (UTF-8), with and
// without characters 1251 lacks.
const char* const kNames[] = {
    "R\xC3\xA9sum\xC3\xA9",                              // Résumé: é is not in 1251
    "\xE7\x9B\xAE",                                      // 目
    "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\xD1\x8B",  // Отчёты: all in 1251
    "plain",
};

TEST(ToolkitPathNames, NamesTheToolkitGivesReachTheirFiles) {
  support::ScratchFolder scratch{"zarnik-paths-"};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const fs::path folder = scratch.Folder() / fs::u8path(name);
    fs::create_directories(folder);
    std::ofstream(folder / "r.txt") << "x";

    // What a dialog answers: the toolkit's text of the path.
    const QString chosen = QDir(QString::fromStdString(folder.string())).filePath(QStringLiteral("r.txt"));
    const rtl::AnsiString held = gui::detail::PathFromQ(chosen);
    EXPECT_TRUE(rtl::FileExists(held));
    EXPECT_EQ(gui::detail::PathToQ(held), chosen);
    EXPECT_EQ(rtl::NativePath(held), (folder / "r.txt").string());
  }
}

TEST(ToolkitPathNames, AFormGrabbedIntoAFolderOfAnyNameIsSavedThere) {
  support::ScratchFolder scratch{"zarnik-paths-"};
  const fs::path folder = scratch.Folder() / fs::u8path(kNames[1]);
  fs::create_directories(folder);
  gui::TForm form(nullptr);
  form.SetBounds(0, 0, 120, 80);
  form.Show();
  const rtl::AnsiString file = rtl::FromNativePath((folder / "shot.png").string());
  ASSERT_TRUE(gui::GrabToPng(form, file));
  EXPECT_TRUE(fs::exists(folder / "shot.png"));
}

// A combo box of names (a printer list): the toolkit's items are the names
// themselves, and the items, the chosen one and a caption set by name read
// back as the program keeps them. A name with a backslash keeps it too. Without
// the setting the box holds 1251 texts as before.
TEST(ToolkitPathNames, AComboBoxOfNamesShowsThemAsThemselves) {
  gui::TForm form(nullptr);
  gui::TComboBox box(&form);
  box.SetParent(&form);
  box.SetStyle(gui::csDropDownList);
  box.SetItemsAreNames(true);
  std::vector<std::string> names(std::begin(kNames), std::end(kNames));
  names.push_back("a\\b");
  std::vector<rtl::AnsiString> held;
  for (const std::string& name : names) held.push_back(rtl::FromNativePath(name));
  box.SetItems(held);
  auto* combo = static_cast<QComboBox*>(box.Handle());
  ASSERT_EQ(combo->count(), static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(combo->itemText(static_cast<int>(i)).toStdString(), names[i]);
    EXPECT_EQ(box.Item(static_cast<int>(i)), held[i]);
  }
  EXPECT_EQ(box.Items(), held);
  box.SetCaption(held[1]);
  EXPECT_EQ(box.ItemIndex(), 1);
  EXPECT_EQ(box.Caption(), held[1]);
  box.AddItem(rtl::FromNativePath(kNames[0]));
  EXPECT_EQ(combo->itemText(combo->count() - 1).toStdString(), kNames[0]);

  gui::TComboBox texts(&form);
  texts.SetParent(&form);
  texts.SetItems({"\xCE\xF2\xF7\xB8\xF2\xFB"});  // "Отчёты" in 1251
  EXPECT_EQ(static_cast<QComboBox*>(texts.Handle())->itemText(0).toStdString(), kNames[2]);
}

}  // namespace
