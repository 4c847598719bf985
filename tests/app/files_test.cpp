// Process files in and out of the archive and deletion on the computer,
// through the main window on a simulated recorder with the clock injected.
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "app/ProcessFile.h"
#include "app/ProcessHeader.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "export/image/vuzExportImage.h"
#include "platform/rtl/scope_guard.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "script/fs_iinterpreter.h"
#include "tests/app/form_fixture.h"
#include "tests/app/header_builder.h"
#include "tests/app/independent_models.h"
#include "tests/app/one_page_report.h"
#include "tests/support/external_tools.h"
#include "tests/support/watchdog.h"

using namespace rtl::literals;
using apptest::ArchiveName;
using apptest::ExpectedArchive;
using apptest::ReadFile;

namespace {

class FilesTest : public apptest::FormFixture {
 protected:
  void SetUp() override {
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
  }
  // The window with every demo process downloaded.
  void CreateAndRead() {
    Create();
    FirstTick();
    ASSERT_EQ(DataFiles().size(), 3u);
  }
  std::string Native(const std::filesystem::path& p) { return p.string(); }
  void Write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Everything in the Data folder, name and content.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> m;
    for (const auto& n : DataFiles()) m[n] = ReadFile(DataFile(n));
    return m;
  }
  void SelectRow(int top, int bottom) {
    form->StringGridProcessList->SetRow(top);
    form->StringGridProcessList->SetSelection({0, top, 6, bottom});
  }
  int Boxes() { return int(dialogs.MessageBoxes().size()); }
  const gui::MessageBoxRecord& LastBox() { return dialogs.MessageBoxes().back(); }
  // Exports row's process into a file of the scratch folder.
  std::filesystem::path Export(int row, const std::string& name) {
    form->StringGridProcessList->SetRow(row);
    const auto path = folder / name;
    dialogs.ChooseFile(Native(path));
    form->AFileSaveExecute(form->AFileSave);
    return path;
  }
  void Import(const std::filesystem::path& path) {
    dialogs.ChooseFile(Native(path));
    form->AFileOpenExecute(form->AFileOpen);
  }
};

// Names that are no file of data: a FIFO, a socket bound to its name and a
// link that points at itself. Answers the socket, which the caller closes,
// or -1 when one could not be made.
int MakeSpecialFiles(const std::filesystem::path& pipe, const std::filesystem::path& socketPath,
                     const std::filesystem::path& loop) {
  if (::mkfifo(pipe.c_str(), 0600) != 0) return -1;
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  std::error_code failed;
  std::filesystem::create_symlink(loop, loop, failed);
  if (failed) {
    ::close(s);
    return -1;
  }
  return s;
}

}  // namespace

TEST_F(FilesTest, ExportEqualsTheArchiveWithoutNotesAndCarriesNoteBlocks) {
  CreateAndRead();
  const std::string name = form->RowFileName(1);
  const std::string archive = ReadFile(DataFile(name));
  auto path = Export(1, "plain");
  EXPECT_EQ(Panel(0), "Файл сохранен"_cp);
  // The proposed name, the filter and the extension a name without one gets.
  const auto& dlg = dialogs.FileDialogs().back();
  EXPECT_TRUE(dlg.Save);
  EXPECT_EQ(dlg.FileName, name.substr(0, name.size() - 4));
  EXPECT_EQ(dlg.DefaultExt, ".zrn");
  EXPECT_EQ(dlg.Filter, "Файлы *.zrn|*.zrn|Все файлы (*.*)|*.*"_cp);
  EXPECT_TRUE(dlg.Options & gui::ofOverwritePrompt);
  path += ".zrn";
  EXPECT_EQ(ReadFile(path), archive);

  app::TForm1::WriteNote(name, 2, "Цех №2"_cp);
  path = Export(1, "note2.zrn");
  EXPECT_EQ(ReadFile(path), archive + "Note2:" + "Цех №2"_cp + std::string(1, '\0'));
  app::TForm1::WriteNote(name, 1, "Кирпич М150"_cp);
  path = Export(1, "both.zrn");
  EXPECT_EQ(ReadFile(path), archive + "Note1:" + "Кирпич М150"_cp + std::string(1, '\0') + "Note2:" + "Цех №2"_cp +
                                std::string(1, '\0'));
}

TEST_F(FilesTest, SavingWithoutAListOrCancelledWritesNothing) {
  Create();
  form->AFileSaveExecute(form->AFileSave);  // empty list: no dialog at all
  EXPECT_TRUE(dialogs.FileDialogs().empty());
  FirstTick();
  dialogs.CancelFileDialog();
  form->StringGridProcessList->SetRow(1);
  form->AFileSaveExecute(form->AFileSave);
  EXPECT_EQ(dialogs.FileDialogs().size(), 1u);
  for (const auto& e : std::filesystem::directory_iterator(folder)) EXPECT_NE(e.path().extension(), ".zrn");
}

// Every process downloaded, exported and imported on a fresh archive comes
// back byte for byte with its notes.
TEST_F(FilesTest, RoundTripThroughProcessFiles) {
  CreateAndRead();
  const auto before = Snapshot();
  const std::string n510(510, '\xE0');  // 510 times "а"
  app::TForm1::WriteNote(form->RowFileName(1), 1, n510);
  app::TForm1::WriteNote(form->RowFileName(2), 2, "Место: склад"_cp);
  app::TForm1::WriteNote(form->RowFileName(3), 1, "Вид"_cp);
  app::TForm1::WriteNote(form->RowFileName(3), 2, "Место"_cp);
  const auto withNotes = Snapshot();
  std::vector<std::filesystem::path> exported;
  for (int row = 1; row <= 3; ++row) exported.push_back(Export(row, "p" + std::to_string(row) + ".zrn"));

  for (const auto& n : DataFiles()) std::filesystem::remove(DataFile(n));
  form->RefreshProcessList();
  ASSERT_TRUE(form->ProcessListEmpty());
  for (const auto& p : exported) {
    Import(p);
    const std::string key = app::ParseProcessFile(ReadFile(p)).Key;
    EXPECT_EQ(Panel(0), "Файл \""_cp + key + "\" добавлен в список процессов"_cp);
    EXPECT_EQ(form->RowFileName(form->StringGridProcessList->Row()), key);
  }
  EXPECT_EQ(Snapshot(), withNotes);
  EXPECT_EQ(app::TForm1::ReadNote(form->RowFileName(1), 1), n510);
  EXPECT_EQ(Rows(), 4);
  (void)before;
}

TEST_F(FilesTest, ImportReplacesAProcessOfTheSameStartNotesIncluded) {
  CreateAndRead();
  const std::string name = form->RowFileName(2);
  const auto path = Export(2, "plain.zrn");  // no notes
  app::TForm1::WriteNote(name, 1, "старое"_cp);
  ASSERT_TRUE(std::filesystem::exists(DataFile(name.substr(0, name.size() - 3) + "note")));
  Import(path);
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), "");
  EXPECT_FALSE(std::filesystem::exists(DataFile(name.substr(0, name.size() - 3) + "note")));
  EXPECT_EQ(ReadFile(DataFile(name)), ExpectedArchive(line->model, 1));
  // The old file went away through the replacement; nothing temporary is left.
  EXPECT_EQ(DataFiles().size(), 3u);
}

TEST_F(FilesTest, SamplesHoldingTheMarkerAreImportedWhole) {
  CreateAndRead();
  const std::string name = form->RowFileName(1);
  std::string archive = ReadFile(DataFile(name));
  archive.replace(100, 6, "Note1:");
  archive.replace(300, 6, "Note2:");
  Write(folder / "marker.zrn", app::BuildProcessFile(archive, "настоящая"_cp, ""));
  Import(folder / "marker.zrn");
  EXPECT_EQ(ReadFile(DataFile(name)), archive);
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), "настоящая"_cp);
  EXPECT_EQ(app::TForm1::ReadNote(name, 2), "");
}

TEST_F(FilesTest, HostileFilesChangeNothingAndSayWhy) {
  CreateAndRead();
  app::TForm1::WriteNote(form->RowFileName(1), 1, "примечание"_cp);
  const std::string archive = ReadFile(DataFile(form->RowFileName(1)));
  const auto before = Snapshot();
  std::string badMonth = archive;
  badMonth[8] = 13;
  std::string random(5000, '\0');
  std::mt19937 rng(3);
  for (auto& c : random) c = char(rng());
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"month 13", badMonth},
      {"random bytes", random},
      {"oversized", archive + std::string(200000, 'x')},
      {"note without its terminator", archive + "Note1:без конца"_cp},
      {"note with a line break", app::BuildProcessFile(archive, "a\r\n[Note]\r\nNote2=x", "")},
  };
  for (const auto& c : cases) {
    Write(folder / "bad.zrn", c.bytes);
    const int boxes = Boxes();
    Import(folder / "bad.zrn");
    ASSERT_EQ(Boxes(), boxes + 1) << c.what;
    EXPECT_EQ(LastBox().Text, "Информация в выбранном файле не соответствует формату .zrn-файла"_cp) << c.what;
    EXPECT_EQ(LastBox().Caption, "Неверный формат файла"_cp) << c.what;
    EXPECT_EQ(Snapshot(), before) << c.what;
    // The open dialog came back (and was cancelled by the script).
    EXPECT_FALSE(dialogs.FileDialogs().back().Accepted) << c.what;
  }
}

// A name in the open dialog that is no file of data: each is refused at
// once with one box, "Не могу открыть файл …", nothing is read from it (a
// pipe or the kernel's log would wait for ever) and nothing changes;
// Отмена in that box ends the command, with no second box about the
// file's format.
TEST_F(FilesTest, ASpecialFileIsRefusedOnceAndCancelEndsTheCommand) {
  const support::Watchdog watchdog(std::chrono::seconds(60));
  CreateAndRead();
  const auto before = Snapshot();
  const std::filesystem::path pipe = folder / "pipe.zrn", socketPath = folder / "socket.zrn",
                              loop = folder / "loop.zrn";
  const int s = MakeSpecialFiles(pipe, socketPath, loop);
  ASSERT_GE(s, 0);
  const std::string paths[] = {pipe.string(),
                               "/proc/self/status",
                               "/sys/kernel/mm/transparent_hugepage/enabled",
                               "/dev/zero",
                               "/dev/stdin",
                               "/dev/tty",
                               socketPath.string(),
                               loop.string(),
                               "/proc/",
                               "/sys/",
                               (folder / std::string(5000, 'x')).string(),
                               "/proc/kmsg"};
  for (const std::string& path : paths) {
    const int boxes = Boxes();
    const std::size_t dialogsBefore = dialogs.FileDialogs().size();
    dialogs.AnswerMessageBox(gui::IDCANCEL);
    Import(path);
    ASSERT_EQ(Boxes(), boxes + 1) << path;
    EXPECT_EQ(LastBox().Text, "Не могу открыть файл "_cp + rtl::FromNativePath(path)) << path;
    EXPECT_EQ(dialogs.FileDialogs().size(), dialogsBefore + 1) << path << ": the dialog came back";
    EXPECT_EQ(Snapshot(), before) << path;
  }
  ::close(s);
}

namespace {

// Whether the text says something in Russian (a 1251 letter).
bool Russian(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0xC0) return true;
  return false;
}

// A prepared report of one page, its errors kept in its list.
std::unique_ptr<report::TfrxReport> OnePageReport() {
  auto r = std::make_unique<report::TfrxReport>();
  r->EngineOptions()->NewSilentMode = report::simSilent;
  apptest::AddOnePageOfOneText(*r, u"Отчёт");
  EXPECT_TRUE(r->PrepareReport()) << r->Errors().Text();
  return r;
}

// What a place answered: whether it took the name, and what it said.
struct Outcome {
  bool taken = false;
  std::string said;
};

// Runs fn with the file system rights of an ordinary user (nobody) in this
// thread, where the tests run as root, whom no folder's permissions stop.
template <class F>
auto AsNobody(F&& fn) {
  if (::geteuid() != 0) return fn();
  ::setfsgid(65534);
  ::setfsuid(65534);
  rtl::ScopeGuard back([] {
    ::setfsuid(0);
    ::setfsgid(0);
  });
  return fn();
}

}  // namespace

// Every place of the program that takes a file or folder name, given each
// name that is no file of data: each ends within seconds, says why in
// Russian where it refuses, reads nothing for ever and writes nothing into
// a device, a pipe or a socket. The file dialogs hand a typed name on as it
// is (RealFileDialog.TypingASpecialPathNeverReadsAFile: typing it reads
// nothing); here the name reaches each place that uses it. A FIFO stands in
// for /proc/kmsg (a read there never ends, and would take the kernel's log);
// a folder without the right to read, and a name in it, are tried with an
// ordinary user's rights (root reads every folder), as the report tool's
// row is (ZarnikReport.AFolderWithoutTheRightToReadEndsAtOnce).
// The devices are named through links in the test's folder (each place
// follows a link as it follows the name itself): a place that makes a name
// of its own from the one given (a default extension, a page's number)
// then makes it there, not among the devices, where root may write.
TEST_F(FilesTest, EveryPlaceThatTakesANameEndsWithinSecondsSayingSo) {
  const support::Watchdog watchdog(std::chrono::seconds(400));
  const app::TProgramStartup startup;
  CreateAndRead();
  app::TReportEngineStartup engine;  // the window's filters, as the tool makes them too
  const std::filesystem::path pipe = folder / "kmsg-stand-in", socketPath = folder / "socket", loop = folder / "loop";
  const int s = MakeSpecialFiles(pipe, socketPath, loop);
  ASSERT_GE(s, 0);
  const std::string longName = (folder / std::string(5000, 'x')).string();
  // A folder nobody but root may read, enter or write, and a name in it;
  // their cells run with an ordinary user's rights (AsNobody), for which the
  // test's folder is opened to everybody.
  const std::filesystem::path noRead = folder / "no-right-to-read";
  std::filesystem::create_directory(noRead);
  std::filesystem::permissions(noRead, std::filesystem::perms::none);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  const std::string unreadable[] = {noRead.string(), (noRead / "inside.zrn").string()};
  for (const char* device : {"zero", "stdin", "tty"})
    std::filesystem::create_symlink(std::string("/dev/") + device, folder / device);
  const std::string paths[] = {"/proc/",
                               pipe.string(),
                               "/sys/",
                               (folder / "zero").string(),
                               (folder / "stdin").string(),
                               (folder / "tty").string(),
                               socketPath.string(),
                               loop.string(),
                               longName,
                               unreadable[0],
                               unreadable[1]};
  auto typeOf = [](const std::string& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type();
  };
  std::map<std::string, std::filesystem::file_type> typesBefore;
  for (const std::string& p : paths) typesBefore[p] = typeOf(p);

  struct Place {
    std::string what;
    std::function<Outcome(const std::string& path)> run;
    // Whether it takes the name: never; where it makes a name of its own
    // from it; always (a temporary folder that gives way).
    enum class Takes { Never, OwnName, Always } takes;
    // Whether it says why it refused; the report object's LoadFromFile
    // answers False instead (a script reads that), or raises the file's
    // error where the file is there but no file of data.
    bool says = true;
  };
  std::vector<Place> places = {
      {"main window: open a process file",
       [&](const std::string& path) {
         dialogs.AnswerMessageBox(gui::IDCANCEL);
         const int boxes = Boxes();
         Import(path);
         return Outcome{Boxes() == boxes, Boxes() > boxes ? std::string(LastBox().Text) : std::string()};
       },
       Place::Takes::Never},
      {"main window: save a process file",
       [&](const std::string& path) {
         form->StringGridProcessList->SetRow(1);
         dialogs.ChooseFile(rtl::FromNativePath(path));
         dialogs.AnswerMessageBox(gui::IDCANCEL);
         const int boxes = Boxes();
         form->AFileSaveExecute(form->AFileSave);
         return Outcome{Boxes() == boxes, Boxes() > boxes ? std::string(LastBox().Text) : std::string()};
       },
       Place::Takes::OwnName},  // a name without ".zrn" gets it
      {"data folder",
       [&](const std::string& path) {
         // The archive folder beside the program is the name (a link to
         // it), or lies inside it where the name is a folder's.
         static int programs = 0;
         const std::filesystem::path program = folder / ("program" + std::to_string(++programs));
         std::filesystem::create_directory(program);
         std::error_code ec;
         std::filesystem::create_symlink(path, program / "Data", ec);
         const rtl::AnsiString before = rtl::ParamStr(0);
         rtl::SetProgramFileName(
             rtl::FromNativePath(((ec ? std::filesystem::path(path) : program) / "zarnik").string()));
         dialogs.AnswerMessageBox(gui::IDCANCEL);
         const int boxes = Boxes();
         const bool made = app::EnsureDataFolder();
         rtl::SetProgramFileName(before);
         return Outcome{made, Boxes() > boxes ? std::string(LastBox().Text) : std::string()};
       },
       Place::Takes::Never},
      {"report template: load",
       [&](const std::string& path) {
         report::TfrxReport r;
         r.EngineOptions()->NewSilentMode = report::simSilent;
         try {
           const bool loaded = r.LoadFromFile(rtl::FromNativePath(path));
           return Outcome{loaded && r.Errors().Count() == 0, std::string(r.Errors().Text())};
         } catch (const std::exception& e) {
           return Outcome{false, e.what()};
         }
       },
       Place::Takes::Never, false},
      {"prepared report: open",
       [&](const std::string& path) {
         auto r = OnePageReport();
         try {
           // As the preview's open command asks (PreviewControl.
           // OpeningANameThatIsNoFileSaysWhyAndKeepsThePages).
           const bool loaded = r->PreviewPages()->LoadFromFile(rtl::FromNativePath(path), true);
           return Outcome{loaded, std::string(r->Errors().Text())};
         } catch (const std::exception& e) {
           return Outcome{false, e.what()};
         }
       },
       Place::Takes::Never},
      {"prepared report: save",
       [&](const std::string& path) {
         auto r = OnePageReport();
         try {
           r->PreviewPages()->SaveToFile(rtl::FromNativePath(path));
           return Outcome{true, std::string()};
         } catch (const std::exception& e) {
           return Outcome{false, e.what()};
         }
       },
       Place::Takes::Never},
      {"script: TFileStream.Create(name, fmCreate)",
       [&](const std::string& path) {
         report::TfrxReport r;
         script::TfsScript program(nullptr);
         program.ParentScript = r.Script();
         program.SyntaxType = "PascalScript";
         program.Lines.SetText("var f: TFileStream;\nbegin\n  f := TFileStream.Create('" + rtl::FromNativePath(path) +
                               "', fmCreate);\n  f.Free;\nend.");
         if (!program.Compile()) return Outcome{false, std::string(program.ErrorMessage)};
         try {
           program.Execute();
           return Outcome{true, std::string()};
         } catch (const std::exception& e) {
           return Outcome{false, e.what()};
         }
       },
       Place::Takes::Never},
  };
  // Every export of the window and a picture export, given the name as its
  // save dialog answers it.
  std::vector<report::TfrxCustomExportFilter*> filters;
  for (int i = 0; i < report::vuzExportFilters().Count(); ++i)
    filters.push_back(report::vuzExportFilters().GetExportFilterItem(i)->Filter);
  report::TfrxPNGExport png(nullptr);
  filters.push_back(&png);
  for (report::TfrxCustomExportFilter* filter : filters)
    places.push_back({"export " + rtl::AnsiToUtf8(filter->GetDescription()),
                      [filter](const std::string& path) {
                        auto r = OnePageReport();
                        filter->ShowDialog = false;
                        filter->FileName = rtl::FromNativePath(path);
                        const bool exported = r->Export(filter);
                        return Outcome{exported, std::string(r->Errors().Text())};
                      },
                      // a picture's name carries its page
                      filter == &png ? Place::Takes::OwnName : Place::Takes::Never});
  // The exports that stage files in the temporary folder, with TMPDIR the
  // name: the system's folder takes its place and the file is written.
  for (report::TfrxCustomExportFilter* filter : filters)
    places.push_back({"TMPDIR for export " + rtl::AnsiToUtf8(filter->GetDescription()),
                      [filter, this](const std::string& path) {
                        const char* had = std::getenv("TMPDIR");
                        const std::string previous = had ? had : "";
                        ::setenv("TMPDIR", path.c_str(), 1);
                        auto r = OnePageReport();
                        filter->ShowDialog = false;
                        const std::filesystem::path out = folder / ("tmpdir-export" + filter->DefaultExt);
                        filter->FileName = rtl::FromNativePath(out.string());
                        const bool exported = r->Export(filter);
                        if (had)
                          ::setenv("TMPDIR", previous.c_str(), 1);
                        else
                          ::unsetenv("TMPDIR");
                        return Outcome{exported, std::string(r->Errors().Text())};
                      },
                      Place::Takes::Always});

  for (const Place& place : places)
    for (const std::string& path : paths) {
      SCOPED_TRACE(place.what + " | " + path.substr(0, 60));
      const auto start = std::chrono::steady_clock::now();
      const bool asNobody = path == unreadable[0] || path == unreadable[1];
      const Outcome o = asNobody ? AsNobody([&] { return place.run(path); }) : place.run(path);
      const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%s | %s | %s%s | %.1f s\n", place.what.c_str(), path.substr(0, 40).c_str(),
                  o.taken ? "taken" : "refused",
                  o.said.empty() ? "" : (": " + rtl::AnsiToUtf8(o.said.substr(0, 120))).c_str(), seconds);
      EXPECT_LT(seconds, 10.0);
      if (!o.taken && place.says) {
        EXPECT_TRUE(Russian(o.said)) << rtl::AnsiToUtf8(o.said);
      }
      if (place.takes == Place::Takes::Never) {
        EXPECT_FALSE(o.taken);
      }
      // A TMPDIR the user may not write into is an export error, as a
      // missing or read-only one is (AnOpenDocumentWithoutATemporaryFolder-
      // IsAnExportError): said in Russian, above.
      if (place.takes == Place::Takes::Always && !asNobody) {
        EXPECT_TRUE(o.taken) << rtl::AnsiToUtf8(o.said);
      }
      for (const std::string& p : paths) EXPECT_EQ(typeOf(p), typesBefore[p]) << p << " changed its kind";
    }
  ::close(s);
  form.reset();  // before the program's start-up goes
}

TEST_F(FilesTest, AFileCutShortIsImportedWithItsWholeRecordsAndSaysSo) {
  CreateAndRead();
  const std::string name = form->RowFileName(1);
  const std::string archive = ReadFile(DataFile(name));
  app::TProcessHeader h;
  std::copy(archive.begin(), archive.begin() + 16, h.Bytes.begin());
  const std::size_t record = std::size_t(h.Channels()) * 2;
  const int points = h.Points();
  struct Case {
    const char* what;
    std::string bytes;
    int whole;
    std::string tail;  // of the box's text
  } cases[] = {
      {"header only", archive.substr(0, 16), 0, ".\nПроцесс добавлен с ними."_cp},
      {"a partial record at the end", archive.substr(0, archive.size() - 5), points - 1,
       ".\nПроцесс добавлен с ними, неполная последняя запись ("_cp + std::to_string(record - 5) +
           " байт) отброшена."_cp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = folder / "cut.zrn";
    Write(path, c.bytes);
    const int boxes = Boxes();
    Import(path);
    ASSERT_EQ(Boxes(), boxes + 1);
    EXPECT_EQ(LastBox().Caption, "Неполный файл"_cp);
    EXPECT_EQ(LastBox().Icon(), unsigned(gui::MB_ICONINFORMATION));
    EXPECT_EQ(LastBox().Text, "Файл "_cp + Native(path) + " содержит "_cp + std::to_string(c.whole) + " из "_cp +
                                  std::to_string(points) + " точек процесса"_cp + c.tail);
    EXPECT_EQ(ReadFile(DataFile(name)), archive.substr(0, 16 + std::size_t(c.whole) * record));
    EXPECT_EQ(Panel(0), "Файл \""_cp + name + "\" добавлен в список процессов"_cp);
    // Listed and shown with what it holds.
    EXPECT_EQ(form->RowFileName(form->StringGridProcessList->Row()), name);
    EXPECT_EQ(form->ShownProcess().points, c.whole);
  }
  // The next read from the recorder fetches the whole process again.
  clock.Advance(3000);
  form->ADataReadExecute(form->ADataRead);
  EXPECT_EQ(ReadFile(DataFile(name)), archive);
}

// The counts in the box agree with their nouns: "из 1441 точки", "2 байта".
TEST_F(FilesTest, TheCountsOfACutFileAgreeWithTheirNouns) {
  CreateAndRead();
  const std::string archive = ReadFile(DataFile(form->RowFileName(1)));
  app::TProcessHeader h;
  std::copy(archive.begin(), archive.begin() + 16, h.Bytes.begin());
  const std::size_t record = std::size_t(h.Channels()) * 2;
  ASSERT_GE(record, 6u);
  struct Case {
    int claimed;      // points the header claims
    std::size_t cut;  // bytes of a partial last record
    const char* text;
  } cases[] = {
      {1441, 2,
       "Файл PATH содержит 3 из 1441 точки процесса.\nПроцесс добавлен с ними, неполная последняя запись "
       "(2 байта) отброшена."},
      {22, 1,
       "Файл PATH содержит 3 из 22 точек процесса.\nПроцесс добавлен с ними, неполная последняя запись "
       "(1 байт) отброшена."},
      {111, 5,
       "Файл PATH содержит 3 из 111 точек процесса.\nПроцесс добавлен с ними, неполная последняя запись "
       "(5 байт) отброшена."},
      {21, 4,
       "Файл PATH содержит 3 из 21 точки процесса.\nПроцесс добавлен с ними, неполная последняя запись "
       "(4 байта) отброшена."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claimed);
    app::TProcessHeader claimed = h;
    claimed.SetPoints(std::uint16_t(c.claimed));
    std::string bytes(claimed.Bytes.begin(), claimed.Bytes.end());
    bytes += archive.substr(16, 3 * record + c.cut);
    const auto path = folder / "cut.zrn";
    Write(path, bytes);
    const int boxes = Boxes();
    Import(path);
    ASSERT_EQ(Boxes(), boxes + 1);
    std::string expected = rtl::Utf8ToAnsi(c.text);
    expected.replace(expected.find("PATH"), 4, Native(path));
    EXPECT_EQ(LastBox().Text, expected);
  }
}

TEST_F(FilesTest, AnArchiveFileIsNotImportedOntoItself) {
  CreateAndRead();
  const std::string name = form->RowFileName(1);
  app::TForm1::WriteNote(name, 1, "примечание"_cp);
  const auto before = Snapshot();
  Import(DataFile(name));
  EXPECT_EQ(LastBox().Caption, "Внимание"_cp);
  EXPECT_EQ(Snapshot(), before);
  // A copy of it elsewhere imports fine (and drops the note it does not carry).
  std::filesystem::copy_file(DataFile(name), folder / "copy.bin");
  Import(folder / "copy.bin");
  EXPECT_EQ(ReadFile(DataFile(name)), before.at(name));
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), "");
}

// The import writes the notes aside before they replace the note file: a
// file in the Data folder named like the old work file (the user's, or one a
// killed import left) is neither deleted nor mixed into the notes, and
// nothing of the import's own is left beside the process.
TEST_F(FilesTest, ImportWritesItsNotesAsideWithoutTouchingOtherFiles) {
  CreateAndRead();
  const std::string name = form->RowFileName(1);
  const std::string note = name.substr(0, name.size() - 3) + "note";
  app::TForm1::WriteNote(name, 1, "новая"_cp);
  const auto path = Export(1, "with-note.zrn");
  std::filesystem::remove(DataFile(note));
  const std::string stale = "[Note]\r\nNote2=stale\r\n";
  Write(DataFile(note + ".new"), stale);
  const auto before = DataFiles();
  Import(path);
  EXPECT_EQ(app::TForm1::ReadNote(name, 1), "новая"_cp);
  EXPECT_EQ(app::TForm1::ReadNote(name, 2), "");
  EXPECT_EQ(ReadFile(DataFile(note + ".new")), stale);
  std::vector<std::string> after = DataFiles();
  std::vector<std::string> expected = before;
  expected.push_back(note);
  std::sort(after.begin(), after.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
}

TEST_F(FilesTest, AFailedWriteKeepsTheOldProcess) {
  CreateAndRead();
  const std::string name = form->RowFileName(1);
  app::TForm1::WriteNote(name, 1, "старое"_cp);
  const auto path = Export(1, "p.zrn");
  const auto before = Snapshot();
  rtl::SetSaveFaultForTests([](std::string_view) { throw rtl::EWriteError("disk full"); });
  dialogs.AnswerMessageBox(gui::IDCANCEL);
  Import(path);
  rtl::SetSaveFaultForTests(nullptr);
  EXPECT_EQ(LastBox().Caption, "Ошибка записи файла"_cp);
  EXPECT_EQ(LastBox().Text, "Не могу записать файл "_cp + rtl::ToSlashes(app::DataFolder() + name));
  EXPECT_EQ(Snapshot(), before);
}

// The saved file begins with a byte-for-byte copy of the archive file,
// whatever its length: an archive file longer than any process (trailing
// bytes after its samples) is copied whole, not cut at the longest file the
// import takes.
TEST_F(FilesTest, SavingCopiesTheWholeArchiveFileWhateverItsLength) {
  CreateAndRead();
  const std::string name = form->RowFileName(1);
  std::string archive = ReadFile(DataFile(name));
  archive.append(app::kMaxProcessFileSize, '\x22');
  Write(DataFile(name), archive);
  const auto path = Export(1, "long.zrn");
  EXPECT_EQ(Panel(0), "Файл сохранен"_cp);
  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved.size(), archive.size());
  EXPECT_TRUE(saved == archive);
}

TEST_F(FilesTest, DeletingSelectedRows) {
  model = std::make_unique<sim::RecorderModel>();
  for (int i = 0; i < 8; ++i) model->AddProcess(sim::MakeProcess(5, 3, sim::DateTime{2013, 3, 1 + i, 8, 0, 0}));
  Create();
  FirstTick();
  ASSERT_EQ(Rows(), 9);
  std::vector<std::string> names;
  for (int r = 1; r <= 8; ++r) names.push_back(form->RowFileName(r));
  app::TForm1::WriteNote(names[4], 1, "x");
  // No: nothing happens.
  SelectRow(4, 6);
  form->ADeleteProgProcessExecute(form->ADeleteProgProcess);
  EXPECT_EQ(LastBox().Text, "Вы действительно хотите удалить выбранные процессы из архива на компьютере?"_cp);
  EXPECT_EQ(LastBox().DefaultButton(), unsigned(gui::MB_DEFBUTTON2));
  EXPECT_EQ(DataFiles().size(), 9u);
  // Yes: rows 4 to 6 go, with the note file; the last row is selected.
  SelectRow(4, 6);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteProgProcessExecute(form->ADeleteProgProcess);
  EXPECT_EQ(DataFiles().size(), 5u);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(std::filesystem::exists(DataFile(names[std::size_t(i)])), i < 3 || i > 5) << names[std::size_t(i)];
  EXPECT_EQ(Rows(), 6);
  EXPECT_EQ(form->StringGridProcessList->Row(), 5);
  EXPECT_EQ(Panel(0), "Процессы удалены"_cp);
  EXPECT_EQ(Panel(1), "Файлы удалены"_cp);
  // One row, asked in the singular.
  SelectRow(2, 2);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteProgProcessExecute(form->ADeleteProgProcess);
  EXPECT_EQ(LastBox().Text, "Вы действительно хотите удалить выбранный процесс из архива на компьютере?"_cp);
  EXPECT_FALSE(std::filesystem::exists(DataFile(names[1])));
  EXPECT_EQ(Panel(0), "Процесс удален"_cp);
  EXPECT_EQ(Panel(1), "Файл удален"_cp);
}

TEST_F(FilesTest, DeleteGridRowMovesTheRowsUp) {
  Create();
  gui::TStringGrid* g = form->StringGridProcessList;
  g->SetRowCount(4);
  for (int r = 1; r < 4; ++r) g->SetCells(0, r, std::to_string(r));
  form->DeleteGridRow(g, 7);  // outside: nothing
  form->DeleteGridRow(g, -1);
  EXPECT_EQ(g->RowCount(), 4);
  form->DeleteGridRow(g, 1);
  EXPECT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->Cells(0, 1), "2");
  EXPECT_EQ(g->Cells(0, 2), "3");
}

TEST_F(FilesTest, NoSelectionAndEmptyList) {
  Create();
  form->ADeleteProgProcessExecute(form->ADeleteProgProcess);
  EXPECT_EQ(Panel(0), "Нет выбраных данных"_cp);
  EXPECT_TRUE(dialogs.MessageBoxes().empty());
}

TEST_F(FilesTest, ClearingTheComputersArchiveLeavesOtherFiles) {
  CreateAndRead();
  app::TForm1::WriteNote(form->RowFileName(1), 1, "n");
  Write(DataFile("130101_0000.b"), "partial");
  Write(DataFile("120101_0000.note"), "[Note]\nNote1=orphan\n");
  form->AClearProgArchExecute(form->AClearProgArch);  // No
  EXPECT_EQ(DataFiles().size(), 6u);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->AClearProgArchExecute(form->AClearProgArch);
  EXPECT_EQ(LastBox().Text, "Вы действительно хотите удалить ВСЕ процессы из архива на компьютере?"_cp);
  EXPECT_EQ(DataFiles(), (std::vector<std::string>{"120101_0000.note", "130101_0000.b"}));
  EXPECT_TRUE(form->ProcessListEmpty());
  EXPECT_EQ(Panel(0), "Архив очищен"_cp);
}

TEST_F(FilesTest, TotalDeletionRemovesInTheRecorderAndOnTheComputer) {
  CreateAndRead();
  SelectRow(3, 3);
  const std::string name = form->RowFileName(3);
  clock.Advance(3000);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteProcessTotalExecute(form->ADeleteProcessTotal);
  EXPECT_EQ(dialogs.MessageBoxes().size(), 1u);  // neither part asks again
  EXPECT_EQ(line->model.ProcessCount(), 2);
  EXPECT_FALSE(std::filesystem::exists(DataFile(name)));
  EXPECT_EQ(Rows(), 3);
  // Answering No deletes nothing anywhere.
  SelectRow(1, 1);
  clock.Advance(3000);
  form->ADeleteProcessTotalExecute(form->ADeleteProcessTotal);
  EXPECT_EQ(line->model.ProcessCount(), 2);
  EXPECT_EQ(Rows(), 3);
}

TEST_F(FilesTest, TotalDeletionOfAProcessTheRecorderDoesNotHold) {
  CreateAndRead();
  // A process that exists only on the computer.
  std::string archive = ReadFile(DataFile(form->RowFileName(1)));
  archive[9] = 12;  // another year: another file
  Write(folder / "old.zrn", archive);
  Import(folder / "old.zrn");
  ASSERT_EQ(Rows(), 5);
  SelectRow(1, 1);
  const std::string name = form->RowFileName(1);
  ASSERT_EQ(name.substr(0, 2), "12");
  clock.Advance(3000);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteProcessTotalExecute(form->ADeleteProcessTotal);
  EXPECT_FALSE(std::filesystem::exists(DataFile(name)));
  EXPECT_EQ(line->model.ProcessCount(), 3);
  EXPECT_EQ(Rows(), 4);
}

TEST_F(FilesTest, CancelledTotalDeletionKeepsTheComputersCopy) {
  CreateAndRead();
  SelectRow(2, 2);
  const std::string name = form->RowFileName(2);
  line->plugged = false;  // the recorder never answers; the user cancels
  int sleeps = 0;
  clock.OnSleep = [&](std::uint32_t) {
    if (++sleeps == 5000) form->Link().SetCancel(true);
  };
  clock.Advance(3000);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteProcessTotalExecute(form->ADeleteProcessTotal);
  clock.OnSleep = nullptr;
  EXPECT_TRUE(std::filesystem::exists(DataFile(name)));
  EXPECT_EQ(Rows(), 4);
  EXPECT_FALSE(form->Link().Cancelled());
}

TEST_F(FilesTest, UnconfirmedTotalDeletionKeepsTheComputersCopyAndSaysSo) {
  CreateAndRead();
  SelectRow(2, 2);
  const std::string name = form->RowFileName(2);
  // The recorder takes the deletion but its confirming answer is lost.
  line->onWrite = [](apptest::FakeLine& l) {
    const auto& w = l.written;
    if (w.size() >= 2 && w[w.size() - 2] == 0x07 && w.back() == 0x07) l.plugged = false;
  };
  clock.Advance(3000);
  dialogs.AnswerMessageBox(gui::IDYES);
  form->ADeleteProcessTotalExecute(form->ADeleteProcessTotal);
  line->onWrite = nullptr;
  EXPECT_TRUE(std::filesystem::exists(DataFile(name)));
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(Panel(1), "Удаление не подтверждено прибором"_cp);
}

TEST_F(FilesTest, ImportIntoAnEmptyListShowsTheProcess) {
  CreateAndRead();
  const std::string name = form->RowFileName(3);
  const auto path = Export(3, "p.zrn");
  for (const auto& n : DataFiles()) std::filesystem::remove(DataFile(n));
  form->RefreshProcessList();
  form->ADeleteProgProcess->SetEnabled(false);
  Import(path);
  EXPECT_EQ(form->RowFileName(form->StringGridProcessList->Row()), name);
  EXPECT_TRUE(form->ADeleteProgProcess->Enabled());  // the list's click handler ran
}

namespace {

// What tests/app/independent/zrn_model.py answers, as name -> hex text.
std::map<std::string, std::string> ModelSays(const std::string& python, const std::string& args) {
  std::map<std::string, std::string> m;
  std::istringstream lines(
      support::CommandOutput(python + " " + apptest::IndependentModel("zrn_model.py") + " " + args));
  for (std::string l; std::getline(lines, l);) {
    const auto blank = l.find(' ');
    if (blank != std::string::npos) m[l.substr(0, blank)] = l.substr(blank + 1);
  }
  return m;
}

}  // namespace

// Exported files and note files read by a reader we did not write (the
// reading rule in Python, the note files through Python's ini parser), and
// files that reader's writer made imported by the window: a 3-channel
// process of 166 points (its first marker at the start of the third
// 512-byte window), a note of 510 bytes, a note 2 alone.
TEST_F(FilesTest, ProcessFilesAgreeWithAnIndependentReaderAndWriter) {
  const std::string python = support::FindTool("python3");
  if (python.empty()) GTEST_SKIP() << support::Missing("python3", "python3");
  CreateAndRead();
  const std::string n510(510, '\xE0');
  const std::vector<std::pair<std::string, std::string>> notes = {
      {n510, ""}, {"", "Место: склад №2"_cp}, {"Вид = кирпич; [М150]"_cp, "Цех \"Б\", 'сушка'"_cp}};
  for (int row = 1; row <= 3; ++row) {
    const std::string name = form->RowFileName(row);
    const auto& [n1, n2] = notes[std::size_t(row - 1)];
    app::TForm1::WriteNote(name, 1, n1);
    app::TForm1::WriteNote(name, 2, n2);
    auto ini = ModelSays(python, "note " + DataFile(name.substr(0, name.size() - 3) + "note").string());
    EXPECT_EQ(ini["note1"], apptest::HexText(n1)) << name;
    EXPECT_EQ(ini["note2"], apptest::HexText(n2)) << name;
    const auto path = Export(row, "out" + std::to_string(row) + ".zrn");
    auto zrn = ModelSays(python, "read " + path.string());
    EXPECT_EQ(zrn["archive"], apptest::HexText(ReadFile(DataFile(name)))) << name;
    EXPECT_EQ(zrn["note1"], apptest::HexText(n1)) << name;
    EXPECT_EQ(zrn["note2"], apptest::HexText(n2)) << name;
  }

  // Files the model writes, imported.
  std::mt19937 rng(166);
  auto archive = [&](int points, int channels, int day) {
    app::TProcessHeader h = apptest::MakeHeader({0x340, 0, 0, 30, 11, day, 5, 21, points, 5, channels});
    std::string s(h.Bytes.begin(), h.Bytes.end());
    for (int i = 0; i < points * channels * 2; ++i) s += char('a' + rng() % 26);  // no marker inside
    return std::make_pair(app::ProcessFileName(h), s);
  };
  struct Case {
    std::pair<std::string, std::string> process;
    std::string note1, note2;
  };
  const std::vector<Case> cases = {{archive(166, 3, 1), "Первое"_cp, "Второе"_cp},
                                   {archive(20, 5, 2), std::string(510, '\xFF'), ""},
                                   {archive(7, 4, 3), "", "только второе"_cp}};
  for (const auto& c : cases) {
    const auto& [name, bytes] = c.process;
    Write(folder / "archive.bin", bytes);
    const auto zrn = folder / ("in_" + name + ".zrn");
    support::CommandOutput(python + " " + apptest::IndependentModel("zrn_model.py") + " write " + zrn.string() + " " +
                           (folder / "archive.bin").string() + " " +
                           (c.note1.empty() ? "-" : apptest::HexText(c.note1)) + " " +
                           (c.note2.empty() ? "-" : apptest::HexText(c.note2)));
    ASSERT_TRUE(std::filesystem::exists(zrn));
    Import(zrn);
    EXPECT_EQ(Panel(0), "Файл \""_cp + name + "\" добавлен в список процессов"_cp);
    EXPECT_EQ(ReadFile(DataFile(name)), bytes) << name;
    auto ini = ModelSays(python, "note " + DataFile(name.substr(0, name.size() - 3) + "note").string());
    EXPECT_EQ(ini["note1"], apptest::HexText(c.note1)) << name;
    EXPECT_EQ(ini["note2"], apptest::HexText(c.note2)) << name;
  }
}
