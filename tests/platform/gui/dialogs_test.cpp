// Message boxes and file dialogs under the test hook: what was asked is
// recorded, scripted answers come back, unscripted ones take the default.
#include "platform/gui/dialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/gui/simulate.h"
#include "platform/rtl/files.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_frame.h"

using namespace gui;
using namespace rtl::literals;

TEST(MessageBoxHook, QuestionIsAnsweredAndRecordedWithTextCaptionAndButtons) {
  DialogScript script;
  script.AnswerMessageBox(IDYES);
  AnsiString text = "Удалить выбранный процесс?"_cp;
  int answer = gui::Application->MessageBox(text, "Zudazuzira zirudoradid",
                                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL);
  EXPECT_EQ(answer, IDYES);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  const MessageBoxRecord& r = script.MessageBoxes()[0];
  EXPECT_EQ(r.Text, text);
  EXPECT_EQ(r.Caption, "Zudazuzira zirudoradid");
  EXPECT_EQ(r.Buttons(), unsigned{MB_YESNO});
  EXPECT_EQ(r.Icon(), unsigned{MB_ICONQUESTION});
  EXPECT_EQ(r.DefaultButton(), unsigned{MB_DEFBUTTON2});
  EXPECT_TRUE(r.Flags & MB_TASKMODAL);
  EXPECT_TRUE(r.Scripted);
}

TEST(MessageBoxHook, UnscriptedBoxTakesItsDefaultButton) {
  struct Case {
    unsigned flags;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNO, IDYES},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
  };
  for (const Case& c : cases) {
    DialogScript script;
    EXPECT_EQ(MessageBox("?", "t", c.flags), c.expected) << c.flags;
    EXPECT_FALSE(script.MessageBoxes()[0].Scripted);
  }
}

TEST(MessageBoxHook, ButtonSetsInOrder) {
  EXPECT_EQ(MessageBoxButtons(MB_ABORTRETRYIGNORE), (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
  EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(MessageBoxButtons(MB_RETRYCANCEL), (std::vector<int>{IDRETRY, IDCANCEL}));
}

TEST(MessageBoxHook, ScriptsNestAndAnswerInOrder) {
  DialogScript outer;
  outer.AnswerMessageBox(IDNO);
  {
    DialogScript inner;
    inner.AnswerMessageBox(IDRETRY);
    inner.AnswerMessageBox(IDCANCEL);
    EXPECT_EQ(MessageBox("a", "t", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(MessageBox("b", "t", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(inner.MessageBoxes().size(), 2u);
  }
  EXPECT_EQ(MessageBox("c", "t", MB_YESNO), IDNO);
  EXPECT_EQ(outer.MessageBoxes().size(), 1u);
}

TEST(MessageDlg, TypeAndButtonsMapOntoTheBox) {
  DialogScript script;
  script.AnswerMessageBox(IDNO);
  EXPECT_EQ(MessageDlg("Save?", mtConfirmation, mbYesNoCancel), mrNo);
  const MessageBoxRecord& r = script.MessageBoxes()[0];
  EXPECT_EQ(r.Buttons(), unsigned{MB_YESNOCANCEL});
  EXPECT_EQ(r.Icon(), unsigned{MB_ICONQUESTION});
  EXPECT_EQ(r.Caption, "Подтверждение"_cp);
  // The other kinds' captions, in Russian as every text.
  const std::pair<TMsgDlgType, AnsiString> captions[] = {
      {mtWarning, "Предупреждение"_cp}, {mtError, "Ошибка"_cp}, {mtInformation, "Информация"_cp}};
  for (const auto& [type, caption] : captions) {
    MessageDlg("?", type, mbOKCancel);
    EXPECT_EQ(script.MessageBoxes().back().Caption, caption) << type;
  }
}

TEST(FileDialogHook, SaveDialogRecordsWhatWasAskedAndAddsTheDefaultExtension) {
  DialogScript script;
  script.ChooseFile("/tmp/data/131105_0930");
  TSaveDialog dlg;
  dlg.Filter = "Файлы *.zrn|*.zrn|Все файлы (*.*)|*.*"_cp;
  dlg.DefaultExt = "*.zrn";
  dlg.InitialDir = "/tmp/data";
  dlg.FileName = "131105_0930";
  dlg.Options = ofOverwritePrompt | ofHideReadOnly | ofEnableSizing;
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/tmp/data/131105_0930.zrn");
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  const FileDialogRecord& r = script.FileDialogs()[0];
  EXPECT_TRUE(r.Save);
  EXPECT_EQ(r.Filter, dlg.Filter);
  EXPECT_EQ(r.InitialDir, "/tmp/data");
  EXPECT_EQ(r.FileName, "131105_0930");
  EXPECT_TRUE(r.Options & ofOverwritePrompt);
}

TEST(FileDialogHook, ANameWithAnExtensionKeepsItAndCancelAnswersFalse) {
  DialogScript script;
  script.ChooseFile("/tmp/Flash.bin");
  script.CancelFileDialog();
  TOpenDialog dlg;
  dlg.DefaultExt = "zrn";
  dlg.Options |= ofFileMustExist;
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/tmp/Flash.bin");
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/tmp/Flash.bin");  // unchanged by a cancel
  EXPECT_FALSE(script.FileDialogs()[0].Save);
  EXPECT_FALSE(script.FileDialogs()[1].Accepted);
}

TEST(FileDialogHook, ADotInAFolderNameIsNoExtension) {
  DialogScript script;
  script.ChooseFile("/tmp/v1.2/131105_0930");
  TSaveDialog dlg;
  dlg.DefaultExt = "zrn";
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/tmp/v1.2/131105_0930.zrn");
}

TEST(RealMessageBox, EnterTakesTheDefaultButtonEscTheCancel) {
  // No script: the toolkit's box opens, a key answers it.
  struct Case {
    unsigned flags;
    Word key;
    int expected;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, VK_RETURN, IDNO},
      {MB_YESNO | MB_ICONQUESTION, VK_RETURN, IDYES},
      // Esc declines a question, whichever button is the default (a box
      // Esc left open was closed a second later by the helper, on Yes).
      {MB_YESNO | MB_ICONQUESTION, VK_ESCAPE, IDNO},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, VK_ESCAPE, IDNO},
      {MB_YESNOCANCEL | MB_ICONQUESTION, VK_ESCAPE, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, VK_RETURN, IDRETRY},
      {MB_RETRYCANCEL | MB_ICONWARNING, VK_ESCAPE, IDCANCEL},
      {MB_OK | MB_ICONERROR, VK_ESCAPE, IDOK},
  };
  for (const Case& c : cases) {
    simulate::PressKeyInNextDialog(c.key);
    EXPECT_EQ(MessageBox("Вопрос"_cp, "t", c.flags), c.expected) << c.flags;
  }
}

// A message naming a file shows the name as it is, characters 1251 lacks
// included, not the bytes the program keeps them in.
TEST(RealMessageBox, ShowsANamedFileAsItIs) {
  const AnsiString name = rtl::FromNativePath("/tmp/R\xC3\xA9sum\xC3\xA9/\xE7\x9B\xAE.pdf");
  auto seen = simulate::PressKeyInNextDialog(VK_RETURN);
  MessageBox("Не удалось создать файл "_cp + name, "Ошибка"_cp, MB_OK | MB_ICONERROR);
  ASSERT_TRUE(seen->Seen);
  EXPECT_EQ(seen->ShownText,
            "\xD0\x9D\xD0\xB5 \xD1\x83\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xBE\xD1\x81\xD1\x8C "
            "\xD1\x81\xD0\xBE\xD0\xB7\xD0\xB4\xD0\xB0\xD1\x82\xD1\x8C \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB "
            "/tmp/R\xC3\xA9sum\xC3\xA9/\xE7\x9B\xAE.pdf");
}

TEST(RealFileDialog, EscCancelsAndEnterTakesTheProposedNameWithTheExtension) {
  support::ScratchFolder scratch("gui_dialog_test_");
  const std::string dir = scratch.Folder().string();
  TOpenDialog open;
  open.InitialDir = dir;
  open.Filter = "Файлы *.zrn|*.zrn|Все файлы (*.*)|*.*"_cp;
  simulate::PressKeyInNextDialog(VK_ESCAPE);
  EXPECT_FALSE(open.Execute());

  TSaveDialog save;
  save.InitialDir = dir;
  save.Filter = open.Filter;
  save.DefaultExt = "*.zrn";
  save.FileName = "131105_0930";
  save.Options |= ofOverwritePrompt;
  simulate::PressKeyInNextDialog(VK_RETURN);
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, dir + "/131105_0930.zrn");
}

// The save dialog asks before it replaces a file, also when the name is
// the proposed one without its extension and the default extension makes
// it the name of a file that exists (the process file saved a second
// time). No (Esc) in the question keeps the dialog open, so nothing is
// chosen and the file stays.
TEST(RealFileDialog, AsksBeforeReplacingTheFileTheDefaultExtensionNames) {
  support::ScratchFolder scratch("gui_dialog_test_");
  const std::string dir = scratch.Folder().string();
  std::ofstream(scratch.Folder() / "131105_0930.zrn") << "old";
  TSaveDialog save;
  save.InitialDir = dir;
  save.Filter = "Файлы *.zrn|*.zrn|Все файлы (*.*)|*.*"_cp;
  save.DefaultExt = "*.zrn";
  save.FileName = "131105_0930";
  save.Options = ofOverwritePrompt | ofHideReadOnly | ofEnableSizing;
  auto question = simulate::PressKeyInNextMessageBox(VK_ESCAPE);
  simulate::PressKeyInNextDialog(VK_RETURN);
  const bool chosen = save.Execute();
  EXPECT_TRUE(question->Seen) << "replaced " << save.FileName << " without asking";
  EXPECT_EQ(question->Text, "131105_0930.zrn уже существует.\nЗаменить его?"_cp);
  EXPECT_FALSE(chosen);
}

// Without the overwrite option (printing to a file, the printer commands'
// file) the dialog answers an existing file's name without a question (a
// question nobody answers would hold the test until the watchdog ends it).
TEST(RealFileDialog, WithoutTheOverwriteOptionAnExistingFileIsAnsweredWithoutAQuestion) {
  support::Watchdog watchdog;
  support::ScratchFolder scratch("gui_dialog_test_");
  const std::string dir = scratch.Folder().string();
  std::ofstream(scratch.Folder() / "out.prn") << "old";
  TSaveDialog save;
  save.InitialDir = dir;
  save.DefaultExt = "prn";
  save.FileName = "out";
  simulate::PressKeyInNextDialog(VK_RETURN);
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, dir + "/out.prn");
}

// A name typed into the save dialog in a folder that does not exist is
// refused in the dialog, saying so, and the dialog stays open for another
// name (here it is then closed as cancelled).
TEST(RealFileDialog, TheSaveDialogRefusesAFolderThatDoesNotExist) {
  support::ScratchFolder scratch("gui_dialog_test_");
  const std::string dir = scratch.Folder().string();
  TSaveDialog save;
  save.Title = "Сохранить отчёт"_cp;
  save.InitialDir = dir;
  save.DefaultExt = "pdf";
  auto box = simulate::PressKeyInNextMessageBox(VK_RETURN);
  auto dialog = simulate::FillNextDialog({{"Имя файла"_cp, "missing/r.pdf"}}, VK_RETURN);
  EXPECT_FALSE(save.Execute());
  EXPECT_TRUE(dialog->NotFound.empty());
  ASSERT_TRUE(box->Seen);
  EXPECT_EQ(box->Title, "Сохранить отчёт"_cp);
  EXPECT_EQ(box->Text,
            "Папка \""_cp + dir + "/missing\" не существует.\nПроверьте путь или выберите существующую папку."_cp);
  EXPECT_FALSE(std::filesystem::exists(scratch.Folder() / "missing"));
}

// A folder whose name 1251 cannot carry: the dialog opens in it, and the
// name it answers reaches the file there.
TEST(RealFileDialog, AFolderOfAnyNameIsOpenedAndAnsweredWhole) {
  support::ScratchFolder scratch("gui_dialog_test_");
  const std::filesystem::path folder = scratch.Folder() / std::filesystem::u8path("R\xC3\xA9sum\xC3\xA9 \xE7\x9B\xAE");
  std::filesystem::create_directories(folder);
  TSaveDialog save;
  save.InitialDir = rtl::FromNativePath(folder.string());
  save.DefaultExt = "*.zrn";
  save.FileName = "131105_0930";
  simulate::PressKeyInNextDialog(VK_RETURN);
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(rtl::NativePath(save.FileName), (folder / "131105_0930.zrn").string());
}

namespace {
// Every window that takes a file or folder name: the open dialog, the save
// dialog (asking before it replaces a file) and the folder browser, each
// opened in a folder (the file dialogs proposing a name, if given); run
// answers whether a name was chosen.
struct NameTakingDialog {
  const char* what;
  std::function<bool()> run;
};
std::vector<NameTakingDialog> NameTakingDialogs(const std::string& dir, const std::string& proposed = {}) {
  return {
      {"open dialog",
       [dir, proposed] {
         TOpenDialog d;
         d.InitialDir = dir;
         d.FileName = proposed;
         return d.Execute();
       }},
      {"save dialog",
       [dir, proposed] {
         TSaveDialog d;
         d.InitialDir = dir;
         d.FileName = proposed;
         d.Options |= ofOverwritePrompt;
         return d.Execute();
       }},
      {"folder browser",
       [dir] {
         AnsiString chosen;
         return SelectFolder("Папка"_cp, dir, chosen);
       }},
  };
}
}  // namespace

// Every kind of file dialog the program opens (open, save, the folder
// browser), started in a folder whose name 1251 cannot spell, on a file so
// named, under a title naming it: the window shows the title, the folder and
// the file name as themselves (not "?" or escapes), and the name it answers
// reaches that very file.
TEST(RealFileDialog, EveryDialogShowsAndAnswersANameBeyond1251Whole) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  const struct Name {
    const char* folder;
    const char* file;
  } names[] = {
      {"M\xC3\xBCller_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80", "p_\xC3\xA9\xF0\x9F\x98\x80.zrn"},
      {"Ren\xC3\xA9"
       "e",
       "caf\xC3\xA9.zrn"},
      {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "\xCE\xB1\xCE\xB2.zrn"},
      {"\xE4\xB8\xAD\xE6\x96\x87\xE7\x9B\x98", "\xE6\x96\x87.zrn"},
      {"\xF0\x9F\x93\x81\xF0\x9F\x98\x80", "\xF0\x9F\x8C\xA1.zrn"},
  };
  enum Kind { Open, Save, Folder };
  const char* const kinds[] = {"open", "save", "folder"};
  for (const Name& n : names)
    for (Kind kind : {Open, Save, Folder}) {
      SCOPED_TRACE(std::string(n.folder) + " " + kinds[kind]);
      support::ScratchFolder scratch("gui_dialog_test_");
      const std::filesystem::path folder = scratch.Folder() / n.folder;
      const std::filesystem::path file = folder / n.file;
      std::filesystem::create_directories(folder);
      if (kind == Open) std::ofstream(file) << "old";
      const AnsiString title = "Файл "_cp + rtl::FromNativeText(n.file);
      std::shared_ptr<const simulate::TDialogSeen> seen = simulate::PressKeyInNextDialog(VK_RETURN);
      AnsiString chosen;
      bool ok = false;
      if (kind == Folder) {
        ok = SelectFolder(title, rtl::FromNativePath(folder.string()), chosen);
      } else {
        std::unique_ptr<TOpenDialog> dialog =
            kind == Save ? std::make_unique<TSaveDialog>() : std::make_unique<TOpenDialog>();
        dialog->Title = title;
        dialog->InitialDir = rtl::FromNativePath(folder.string());
        dialog->FileName = rtl::FromNativePath(n.file);
        dialog->DefaultExt = "zrn";
        if (kind == Open) dialog->Options |= ofFileMustExist;
        ok = dialog->Execute();
        chosen = dialog->FileName;
      }
      ASSERT_TRUE(seen->Seen);
      EXPECT_EQ(rtl::NativeText(seen->Title), std::string("\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB ") + n.file);
      // The folder list shows the whole path, the name box the file's name.
      const auto field = std::find(seen->Fields.begin(), seen->Fields.end(), folder.string());
      EXPECT_NE(field, seen->Fields.end()) << testing::PrintToString(seen->Fields);
      if (kind != Folder) {
        EXPECT_TRUE(std::find(seen->Fields.begin(), seen->Fields.end(), n.file) != seen->Fields.end())
            << testing::PrintToString(seen->Fields);
      }
      for (const std::string& f : seen->Fields) {
        EXPECT_EQ(f.find('?'), std::string::npos) << f;
        EXPECT_EQ(f.find("\xC2\x98"), std::string::npos) << f;
      }
      ASSERT_TRUE(ok);
      EXPECT_EQ(rtl::NativePath(chosen), (kind == Folder ? folder : file).string());
      if (kind == Open) {
        EXPECT_EQ(support::ReadFile(rtl::NativePath(chosen)), "old");
      }
      if (kind == Save) {
        std::ofstream(rtl::NativePath(chosen)) << "new";
        EXPECT_EQ(support::ReadFile(file.string()), "new");
      }
    }
}

// Special paths typed into every file dialog and the folder browser: the
// dialog's file list must not open a file to tell its type (/proc/kmsg
// blocks a read for ever; a FIFO waits for a writer), so typing such a path
// leaves the dialog answering and Esc ends it. The type shown for a file
// without an extension whose bytes look like a PDF is the one its name gives,
// not the one its bytes would: proof that nothing was read.
TEST(RealFileDialog, TypingASpecialPathNeverReadsAFile) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  // The poll below is a timer: it runs only once the application exists.
  detail::EnsureQtApp();
  support::ScratchFolder scratch("gui_dialog_test_");
  std::ofstream(scratch.Folder() / "looks_like_pdf") << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n";
  ASSERT_EQ(::mkfifo(scratch.File("pipe").c_str(), 0600), 0);
  const std::string dir = scratch.Folder().string();
  const QString pdfType = QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf")).comment();
  const QString typed[] = {QStringLiteral("/tmp/"),          QStringLiteral("/tmp/x"),
                           QStringLiteral("/sys/"),          QStringLiteral("/dev/"),
                           QStringLiteral("/dev/zero"),      QString::fromStdString(scratch.File("pipe")),
                           QString::fromStdString(dir + "/")};
  for (const NameTakingDialog& c : NameTakingDialogs(dir)) {
    SCOPED_TRACE(c.what);
    QString shownType;
    bool found = false;
    bool done = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || done) return;
      done = true;
      found = true;
      if (const QAbstractFileIconProvider* icons = dialog->iconProvider())
        shownType = icons->type(QFileInfo(QString::fromStdString(scratch.File("looks_like_pdf"))));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      for (const QString& path : typed) {
        if (name) name->setText(path);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      }
      dialog->reject();
    });
    poll.start();
    EXPECT_FALSE(c.run());
    poll.stop();
    ASSERT_TRUE(found);
    EXPECT_NE(shownType, pdfType) << "the dialog read the file to tell its type";
  }
}

// The toolkit's own weighing of a typed name still follows the name once
// it has been looked at: in an open dialog that wants an existing file, OK
// is refused for a missing name and taken for a file there, which the list
// then shows picked.
TEST(RealFileDialog, ATypedNameIsStillWeighedOnceLookedAt) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  detail::EnsureQtApp();
  support::ScratchFolder scratch("gui_dialog_test_");
  std::ofstream(scratch.Folder() / "131105_0930.zrn") << "x";
  TOpenDialog open;
  open.InitialDir = scratch.Folder().string();
  open.Options |= ofFileMustExist;
  struct Typed {
    const char* name;
    bool okEnabled;
    QString picked;
  };
  const Typed typed[] = {{"missing.zrn", false, {}}, {"131105_0930.zrn", true, QStringLiteral("131105_0930.zrn")}};
  std::vector<std::pair<bool, QString>> seen;
  bool done = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || done) return;
    done = true;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!name || !buttons || !list) return dialog->reject();
    for (const Typed& t : typed) {
      name->setText(QString::fromLatin1(t.name));
      QElapsedTimer settle;
      settle.start();
      while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      const QModelIndexList picked = list->selectionModel()->selectedRows();
      seen.emplace_back(buttons->button(QDialogButtonBox::Open)->isEnabled(),
                        picked.isEmpty() ? QString() : picked.first().data().toString());
    }
    dialog->reject();
  });
  poll.start(20);
  EXPECT_FALSE(open.Execute());
  ASSERT_EQ(seen.size(), std::size(typed));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(typed[i].name);
    EXPECT_EQ(seen[i].first, typed[i].okEnabled);
    EXPECT_EQ(seen[i].second, typed[i].picked);
  }
}

// A mount that never answers, as a network share whose server went away: a
// connection of the kernel's user-space file systems whose server reads no
// request. Every look at a name there waits until the connection closes,
// which Release does (and, as a bound, a thread of its own after the limit).
// Needs root and /dev/fuse.
class StalledMount {
 public:
  StalledMount(const std::string& at, std::chrono::seconds limit) : at_(at) {
    fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    const std::string options = "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=0,group_id=0";
    mounted_ = ::mount("zarnik-stalled", at.c_str(), "fuse.zarnik-stalled", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!mounted_) return;
    bound_ = std::thread([this, limit] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!released_.wait_for(lock, limit, [this] { return fd_ < 0; })) CloseLocked();
    });
  }
  ~StalledMount() {
    Release();
    if (bound_.joinable()) bound_.join();
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  StalledMount(const StalledMount&) = delete;
  StalledMount& operator=(const StalledMount&) = delete;
  bool Mounted() const { return mounted_; }
  // Closing the connection ends every wait on it with an error.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
    released_.notify_all();
  }

 private:
  void CloseLocked() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string at_;
  int fd_ = -1;
  bool mounted_ = false;
  std::mutex mutex_;
  std::condition_variable released_;
  std::thread bound_;
};

namespace {
// Keys typed into a widget one by one, as the user types them: the name
// box's completion follows typed keys, not a text set at once.
void TypeKeys(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

void PressKey(QWidget* widget, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}
}  // namespace

// A name on a mount that never answers, reached in each way a user has, in
// each file dialog and the folder browser: the window keeps answering (its
// timers run) while the name is looked at, Esc ends the dialog at once, and
// Enter on such a name says within seconds that the folder does not answer
// and leaves the dialog open for another name. The mount is closed after
// 15 s at the latest, so a dialog that waits shows as a long pause here
// instead of a hang. Skipped without root and /dev/fuse.
TEST(RealFileDialog, ANameOnAMountThatNeverAnswersLeavesTheDialogAnswering) {
  support::Watchdog watchdog(std::chrono::seconds(600));
  detail::EnsureQtApp();
  support::ScratchFolder scratch("gui_dialog_test_");
  std::filesystem::create_directory(scratch.Folder() / "share");
  const std::string dir = scratch.Folder().string(), share = scratch.File("share");
  const AnsiString silent =
      "Папка \""_cp + share + "\" не отвечает.\nПроверьте, доступна ли она, или выберите другую."_cp;
  enum How { kTextSet, kKeysTyped, kEnter, kOpensThere, kProposed };
  struct Way {
    const char* what;
    How how;
    QString name;  // typed into the name box
  };
  const Way ways[] = {
      {"a folder and a file set in the name box", kTextSet, {}},
      {"a file typed key by key", kKeysTyped, QString::fromStdString(share + "/x.zrn")},
      {"a folder typed and Enter", kEnter, QString::fromStdString(share + "/")},
      {"a file typed and Enter", kEnter, QString::fromStdString(share + "/x.zrn")},
      {"the dialog opened in the mount's folder", kOpensThere, {}},
      {"a name on the mount proposed", kProposed, {}},
  };
  for (const Way& way : ways) {
    for (const NameTakingDialog& c : NameTakingDialogs(way.how == kOpensThere ? share : dir,
                                                       way.how == kProposed ? share + "/x.zrn" : std::string())) {
      SCOPED_TRACE(std::string(c.what) + ", " + way.what);
      StalledMount mount(share, std::chrono::seconds(15));
      if (!mount.Mounted()) GTEST_SKIP() << "needs root and /dev/fuse to make a mount that never answers";
      qint64 longestPause = 0, endedAfter = -1, enterTook = -1;
      bool found = false, done = false;
      QElapsedTimer clock;
      clock.start();
      qint64 lastTick = 0;
      QTimer ticks;
      ticks.setInterval(10);
      QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
      });
      auto settle = [](qint64 ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      };
      // The boxes Enter brings, each answered by Enter as it opens; the
      // first one's text kept.
      int boxes = 0;
      AnsiString boxText;
      QTimer answer;
      answer.setInterval(20);
      QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (boxes++ == 0) boxText = detail::FromQ(box->text().remove(QChar(0x200B)));
        box->accept();
      });
      QTimer poll;
      poll.setInterval(20);
      qint64 rejectedAt = 0;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || done) return;
        done = found = true;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return ADD_FAILURE() << "no name box";
        name->setFocus();
        switch (way.how) {
          case kTextSet:
            for (const QString& path :
                 {QString::fromStdString(share + "/"), QString::fromStdString(share + "/x.zrn")}) {
              name->setText(path);
              settle(1000);
            }
            break;
          case kKeysTyped:
            name->clear();
            TypeKeys(name, way.name);
            settle(1000);
            break;
          case kEnter: {
            name->setText(way.name);
            settle(300);
            answer.start();
            const qint64 pressed = clock.elapsed();
            PressKey(name, Qt::Key_Return);
            enterTook = clock.elapsed() - pressed;
            settle(300);
            answer.stop();
            break;
          }
          case kOpensThere:
          case kProposed: settle(1000); break;
        }
        rejectedAt = clock.elapsed();
        if (QApplication::activeModalWidget() == dialog) PressKey(dialog, Qt::Key_Escape);
      });
      poll.start();
      // From before the dialog opens: what it looks at first counts too.
      ticks.start();
      EXPECT_FALSE(c.run());
      endedAfter = clock.elapsed() - rejectedAt;
      poll.stop();
      ticks.stop();
      mount.Release();
      ASSERT_TRUE(found);
      std::printf("%s, %s: longest pause %lld ms, ended %lld ms after Esc, Enter took %lld ms\n", c.what, way.what,
                  static_cast<long long>(longestPause), static_cast<long long>(endedAfter),
                  static_cast<long long>(enterTook));
      EXPECT_LT(longestPause, 2000) << "the window stopped answering";
      EXPECT_LT(endedAfter, 2000) << "the dialog waited for the mount to end";
      if (way.how != kEnter) continue;
      EXPECT_EQ(boxes, 1) << "Enter on a name nobody answers for should say so once";
      EXPECT_EQ(boxText, silent);
      EXPECT_LT(enterTook, 8000) << "the answer to Enter took as long as the mount stalled";
    }
  }
}

// A message naming a file of the longest name the disk allows (255 bytes,
// one word without a blank): the box wraps it and shows it whole, within the
// box and the box within the screen. Measured on the real box under a
// window manager.
TEST(MessageBoxOnScreen, ALongPathWrapsWithinTheBox) {
  detail::EnsureQtApp();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  const AnsiString name = "/tmp/zarnik-report-4711/otchet/" + std::string(250, 'a') + ".html";
  const AnsiString text = "Не могу создать файл \""_cp + name + "\". Нет такой папки"_cp;
  auto seen = simulate::PressKeyInNextDialog(VK_RETURN);
  MessageBox(text, "Ошибка"_cp, MB_OK | MB_ICONERROR);
  ASSERT_TRUE(seen->Seen);
  const std::vector<TFitProblem> problems = FindFitProblems(seen->Widgets);
  for (const TFitProblem& p : problems) ADD_FAILURE() << DescribeFitProblem(seen->Widgets, p);
  EXPECT_GE(seen->Frame.Left, seen->Screen.Left);
  EXPECT_LE(seen->Frame.Right, seen->Screen.Right);
  EXPECT_LE(seen->Frame.Bottom, seen->Screen.Bottom);
  // Every character of the name is shown: wrapping adds only break
  // opportunities, which a copy of the text leaves out.
  EXPECT_EQ(seen->Text, text);
}

// A short message under a longer title (the preview's search that finds
// nothing): the box's frame is wide enough for the title as the window
// manager draws it, and stays within the screen, also when the title is too
// long for any box. Measured from the frame openbox draws (xwininfo and
// _NET_FRAME_EXTENTS). Openbox draws the title in its configuration's font,
// sans 8 points bold, and puts the frame's icon and its minimise, maximise
// and close buttons beside it; with the title's padding these take up to six
// times the title bar's height (read from the server's pixels: a frame 280
// pixels wide cut "Предварительный просмотр" short, one of 310 showed it
// whole).
TEST(MessageBoxOnScreen, TheFrameIsWideEnoughForItsTitle) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  detail::EnsureQtApp();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  if (support::FindTool("xwininfo").empty()) GTEST_SKIP() << support::Missing("xwininfo and xprop", "x11-utils");
  struct Case {
    AnsiString title, text;
    bool fits;  // the title can be shown whole on the screen
  } cases[] = {
      {"Предварительный просмотр"_cp, "Текст не найден"_cp, true},
      {"Подтверждение"_cp, "Да?"_cp, true},
      {"Экспорт отчета в документ электронных таблиц с сохранением формул"_cp, "Готово"_cp, true},
      {AnsiString(300, 'W'), "Готово"_cp, false},
  };
  QFont titleFont(QStringLiteral("Sans"));
  titleFont.setPointSize(8);
  titleFont.setBold(true);
  const QFontMetrics titleMetrics(titleFont);
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::AnsiToUtf8(c.title));
    support::XFrame frame;
    QRect screen;
    // Once the box is open and framed: its frame, then the box closed.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->frameGeometry() == box->geometry()) return;
      poll.stop();
      support::SettleEvents(300);
      frame = support::MeasureFrame(*box);
      screen = box->screen()->geometry();
      box->reject();
    });
    poll.start(20);
    MessageBox(c.text, c.title, MB_OK | MB_ICONINFORMATION);
    poll.stop();
    ASSERT_TRUE(frame.Known) << frame.Error;
    EXPECT_GE(frame.Left, screen.left());
    EXPECT_LE(frame.Right(), screen.right() + 1);
    if (!c.fits) continue;
    const QString title = QString::fromStdString(rtl::AnsiToUtf8(c.title));
    const int needed = titleMetrics.horizontalAdvance(title) + 6 * frame.TopEdge + frame.LeftEdge + frame.RightEdge;
    EXPECT_GE(frame.Width, needed) << "the title needs " << titleMetrics.horizontalAdvance(title)
                                   << " pixels, the title bar is " << frame.TopEdge << " high";
  }
}
