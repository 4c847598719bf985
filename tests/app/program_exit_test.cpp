// The real program, started against a simulated recorder on a loopback
// RFC 2217 port and ended the way the desktop ends it: it must close its
// window, save its settings and exit with status 0. It runs on the platform
// the test is given (offscreen by default; ctest runs it on Xvfb too, where
// its windows and boxes are real X windows). With the report's preview open,
// idle or building, the program is this test program run again as main()
// runs the program, its "Печать отчета" started once its window shows (no
// outside input reaches the real program's menu), and ended the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/FormMain.h"
#include "app/ProgramStartup.h"
#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/termination.h"
#include "platform/rtl/files.h"
#include "platform/serial/rfc2217_server.h"
#include "preview/vuzPreviewControl.h"
#include "preview/vuzPreviewForm_gui.h"
#include "report/vuzClassReport.h"
#include "tests/support/external_tools.h"
#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/simulated_recorder.h"

#ifdef ZARNIK_PROGRAM

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the program in folder until its configuration shows it has started,
// lets it settle for settleSeconds (long enough for a box of the start-up or
// of a download to open), sends signalName and answers the exit status as
// the shell reports it (128 + n when signal n ended it, 137 when it still
// ran 5 s after the signal and had to be killed).
int RunAndSignal(const ScratchFolder& folder, const std::string& portsLine, const std::string& signalName,
                 int settleSeconds = 2) {
  fs::create_directories(folder.Folder() / "config" / "zarnik");
  std::ofstream(folder.Folder() / "config" / "zarnik" / "ports") << portsLine;
  fs::copy_file(ZARNIK_PROGRAM, folder.Folder() / "zarnik");
  const std::string script =
      "cd '" + folder.Path() + "' && export XDG_CONFIG_HOME=\"$PWD/config\" " +
      "QT_QPA_PLATFORM=\"${QT_QPA_PLATFORM:-offscreen}\"; " +
      "./zarnik >out.txt 2>&1 & pid=$!; "
      "for i in $(seq 300); do grep -q Uses Zarnik.ini 2>/dev/null && break; sleep 0.05; done; sleep " +
      std::to_string(settleSeconds) + "; kill -" + signalName +
      " $pid; "
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
      "kill -KILL $pid 2>/dev/null; wait $pid; exit $?";
  const int status = std::system(script.c_str());
  return (status >> 8) & 0xFF;
}

std::string PortsLine(int serverPort) { return "COM1=rfc2217://127.0.0.1:" + std::to_string(serverPort) + "\n"; }

// The bounds are written only by the close handler.
void ExpectSettingsSaved(const ScratchFolder& folder) {
  const std::string ini = FileText(folder.Folder() / "Zarnik.ini");
  EXPECT_NE(ini.find("Width="), std::string::npos) << ini;
  EXPECT_NE(ini.find("Maximized=0"), std::string::npos) << ini;
}

TEST(ProgramExit, TerminationSignalsCloseTheWindowSavingSettings) {
  auto recorder = std::make_shared<sim::SimulatedRecorder>();
  serial::Rfc2217Server server(recorder);
  ASSERT_TRUE(server.Listen("127.0.0.1", 0));
  for (const char* signalName : {"TERM", "INT"}) {
    SCOPED_TRACE(signalName);
    ScratchFolder folder("zarnik-exit-");
    EXPECT_EQ(RunAndSignal(folder, PortsLine(server.BoundPort()), signalName), 0)
        << FileText(folder.Folder() / "out.txt");
    ExpectSettingsSaved(folder);
  }
  server.Stop();
}

// No port named: the start-up asks whether to go on without the recorder.
// The signal closes that box and the program ends as it would otherwise.
TEST(ProgramExit, TerminationSignalsEndTheStartUpQuestion) {
  gui::Application->Initialize();
  if (!gui::UserCanAnswer()) {
    // Offscreen nobody can answer: the program writes the question to the
    // error output and takes its default answer, ending by itself before
    // any signal. On Xvfb (program_exit_xvfb) the signal ends the box.
    ScratchFolder folder("zarnik-exit-");
    EXPECT_NE(RunAndSignal(folder, "", "TERM", 3), 137) << FileText(folder.Folder() / "out.txt");
    EXPECT_NE(FileText(folder.Folder() / "out.txt").find("Продолжить выполнение?"), std::string::npos)
        << FileText(folder.Folder() / "out.txt");
    return;
  }
  for (const char* signalName : {"TERM", "INT"}) {
    SCOPED_TRACE(signalName);
    ScratchFolder folder("zarnik-exit-");
    EXPECT_EQ(RunAndSignal(folder, "", signalName, 3), 0) << FileText(folder.Folder() / "out.txt");
    ExpectSettingsSaved(folder);
  }
}

// The archive folder cannot hold files, so the first download stops at the
// box "cannot create the archive file": the signal ends it as a cancel.
TEST(ProgramExit, TerminationSignalEndsTheBoxOfADownload) {
  auto recorder = std::make_shared<sim::SimulatedRecorder>();
  recorder->WithModel([](sim::RecorderModel& m) {
    sim::AddDemoProcesses(m);
    return 0;
  });
  serial::Rfc2217Server server(recorder);
  ASSERT_TRUE(server.Listen("127.0.0.1", 0));
  ScratchFolder folder("zarnik-exit-");
  fs::create_directory_symlink("/proc/1/fdinfo", folder.Folder() / "Data");
  EXPECT_EQ(RunAndSignal(folder, PortsLine(server.BoundPort()), "TERM", 4), 0) << FileText(folder.Folder() / "out.txt");
  ExpectSettingsSaved(folder);
  server.Stop();
}

// ---- the preview open when the signal comes

// Where the child run is told what to wait for: "idle" (the preview open on
// its built pages) or "building" (its third page built, the build going on).
constexpr const char* kChildMode = "ZARNIK_EXIT_CHILD";

std::string SelfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

// Runs this test program as the child in folder (its Data folder holding
// the largest process), waits until it writes "ready", sends SIGTERM and
// answers the exit status as RunAndSignal does.
int RunChildAndSignal(const ScratchFolder& folder, const std::string& portsLine, const std::string& mode) {
  fs::create_directories(folder.Folder() / "config" / "zarnik");
  fs::create_directories(folder.Folder() / "tmp");
  fs::create_directories(folder.Folder() / "run");
  fs::permissions(folder.Folder() / "run", fs::perms::owner_all);
  std::ofstream(folder.Folder() / "config" / "zarnik" / "ports") << portsLine;
  const std::string script =
      "cd '" + folder.Path() +
      "' && export XDG_CONFIG_HOME=\"$PWD/config\" TMPDIR=\"$PWD/tmp\" XDG_RUNTIME_DIR=\"$PWD/run\" " + kChildMode +
      "=" + mode + " QT_QPA_PLATFORM=\"${QT_QPA_PLATFORM:-offscreen}\"; '" + SelfPath() +
      "' --gtest_filter=ProgramExitChild.RunsWithThePreview >out.txt 2>&1 & pid=$!; "
      "for i in $(seq 1200); do test -e ready && break; sleep 0.05; done; kill -TERM $pid; "
      "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
      "kill -KILL $pid 2>/dev/null; wait $pid; exit $?";
  const int status = std::system(script.c_str());
  return (status >> 8) & 0xFF;
}

// SIGTERM with the report's preview open, idle and in the middle of a build
// of the largest process, closes the preview (the build cancelled), saves
// the settings and exits with status 0, leaving no temporary file and
// nothing new in the archive.
TEST(ProgramExit, TerminationSignalWithThePreviewOpen) {
  auto recorder = std::make_shared<sim::SimulatedRecorder>();
  serial::Rfc2217Server server(recorder);
  ASSERT_TRUE(server.Listen("127.0.0.1", 0));
  for (const char* mode : {"idle", "building"}) {
    SCOPED_TRACE(mode);
    ScratchFolder folder("zarnik-exit-");
    fs::create_directories(folder.Folder() / "Data");
    support::ProcessFileRecipe recipe;
    recipe.points = support::kLargestProcessPoints;
    recipe.period = 1;
    recipe.start = {2026, 12, 1, 8, 0};
    const std::string process = support::WriteProcessFile((folder.Folder() / "Data").string(), recipe);
    EXPECT_EQ(RunChildAndSignal(folder, PortsLine(server.BoundPort()), mode), 0)
        << FileText(folder.Folder() / "out.txt");
    const std::string out = FileText(folder.Folder() / "out.txt");
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    ExpectSettingsSaved(folder);
    EXPECT_TRUE(fs::is_empty(folder.Folder() / "tmp")) << "a temporary file was left";
    for (const auto& e : fs::directory_iterator(folder.Folder())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "Zarnik.ini" || name == "Data" || name == "config" || name == "tmp" || name == "run" ||
                  name == "out.txt" || name == "ready")
          << "left behind: " << name;
    }
    std::vector<std::string> data;
    for (const auto& e : fs::directory_iterator(folder.Folder() / "Data")) data.push_back(e.path().filename().string());
    EXPECT_EQ(data, std::vector<std::string>{fs::path(process).filename().string()});
    // A build cut short by the signal has fewer pages than the whole report.
    const auto at = out.find("pages built: ");
    ASSERT_NE(at, std::string::npos) << out;
    const int pages = std::atoi(out.c_str() + at + 13);
    if (std::string(mode) == "building")
      EXPECT_LT(pages, 200) << "the build was not cancelled";
    else
      EXPECT_GE(pages, 200);
  }
  server.Stop();
}

// ---- the display lost

// Runs the program on an X server of its own (or, with a child mode, this
// test program as the child with the preview open), waits until it has
// started (the child: until it is ready) and settleSeconds more, sends
// SIGTERM first when asked, then ends the X server at once, and answers the
// exit status as RunAndSignal does (137 when the program still ran 10 s
// after the display went).
int RunAndLoseTheDisplay(const ScratchFolder& folder, const std::string& xvfb, const std::string& portsLine,
                         const std::string& childMode, bool stopFirst, int settleSeconds) {
  fs::create_directories(folder.Folder() / "config" / "zarnik");
  fs::create_directories(folder.Folder() / "tmp");
  fs::create_directories(folder.Folder() / "run");
  fs::permissions(folder.Folder() / "run", fs::perms::owner_all);
  std::ofstream(folder.Folder() / "config" / "zarnik" / "ports") << portsLine;
  std::string program, started;
  if (childMode.empty()) {
    fs::copy_file(ZARNIK_PROGRAM, folder.Folder() / "zarnik");
    program = "./zarnik";
    started = "grep -q Uses Zarnik.ini 2>/dev/null";
  } else {
    program = std::string(kChildMode) + "=" + childMode + " '" + SelfPath() +
              "' --gtest_filter=ProgramExitChild.RunsWithThePreview";
    started = "test -e ready";
  }
  const std::string script =
      "cd '" + folder.Path() +
      "' && export XDG_CONFIG_HOME=\"$PWD/config\" TMPDIR=\"$PWD/tmp\" XDG_RUNTIME_DIR=\"$PWD/run\"; '" + xvfb +
      "' -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt 2>/dev/null & x=$!; "
      "for i in $(seq 200); do test -s display.txt && break; sleep 0.05; done; "
      "export DISPLAY=:$(cat display.txt) QT_QPA_PLATFORM=xcb; " +
      program + " >out.txt 2>&1 & pid=$!; for i in $(seq 1200); do " + started + " && break; sleep 0.05; done; sleep " +
      std::to_string(settleSeconds) + "; " + (stopFirst ? "kill -TERM $pid; " : "") +
      "kill -KILL $x; wait $x 2>/dev/null; "
      "for i in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
      "kill -KILL $pid 2>/dev/null; wait $pid; exit $?";
  const int status = std::system(script.c_str());
  return (status >> 8) & 0xFF;
}

// The X server goes away under the program: idle, with the start-up
// question open, with the report's preview open, and just after it was told
// to stop. It ends at once, saying why, with status 1 (or, stopped first,
// 0 when it had closed before): no crash, no abort, no hang, and no
// sanitizer report in a sanitizer build.
TEST(ProgramExit, LosingTheDisplayEndsTheProgramCleanly) {
  const std::string xvfb = support::FindTool("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << support::Missing("Xvfb", "xvfb");
  auto recorder = std::make_shared<sim::SimulatedRecorder>();
  serial::Rfc2217Server server(recorder);
  ASSERT_TRUE(server.Listen("127.0.0.1", 0));
  struct Case {
    const char* what;
    std::string ports, childMode;
    bool stopFirst;
    int settleSeconds;
  } cases[] = {
      {"idle", PortsLine(server.BoundPort()), "", false, 2},
      {"stopped", PortsLine(server.BoundPort()), "", true, 2},
      {"the start-up question", "", "", false, 3},
      {"the preview", PortsLine(server.BoundPort()), "idle", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder("zarnik-display-");
    if (!c.childMode.empty()) {
      fs::create_directories(folder.Folder() / "Data");
      support::ProcessFileRecipe recipe;
      recipe.points = 2000;
      support::WriteProcessFile((folder.Folder() / "Data").string(), recipe);
    }
    const int status = RunAndLoseTheDisplay(folder, xvfb, c.ports, c.childMode, c.stopFirst, c.settleSeconds);
    const std::string out = FileText(folder.Folder() / "out.txt");
    // Stopped first, it may have closed before the display went.
    if (!(c.stopFirst && status == 0)) {
      EXPECT_EQ(status, 1) << out;
      EXPECT_NE(out.find("the display is gone"), std::string::npos) << out;
    }
    for (const char* fault : {"malloc", "free()", "corrupted", "AddressSanitizer", "runtime error", "Aborted"})
      EXPECT_EQ(out.find(fault), std::string::npos) << out;
  }
  server.Stop();
}

}  // namespace

// The child of TerminationSignalWithThePreviewOpen (skipped when run alone):
// the program started as main() starts it, in the current folder, with
// "Печать отчета" run once the main window shows; "ready" is written when
// the preview is in the state asked for.
TEST(ProgramExitChild, RunsWithThePreview) {
  const char* mode = std::getenv(kChildMode);
  if (!mode) GTEST_SKIP() << "run by ProgramExit.TerminationSignalWithThePreviewOpen";
  const bool building = std::string(mode) == "building";
  rtl::SetProgramFileName(rtl::FromNativePath((fs::current_path() / "zarnik").string()));
  using namespace gui;
  Application->Initialize();
  Application->SetTitle(app::kApplicationTitle);
  CloseMainFormOnTerminationSignals();
  int pages = 0;
  {
    const app::TProgramStartup startup;
    Application->CreateForm<app::TForm1>();
    auto* form = dynamic_cast<app::TForm1*>(Application->MainForm());
    ASSERT_NE(form, nullptr);
    // After the start-up read of the (empty) recorder.
    TTimer opener(nullptr);
    opener.SetInterval(2500);
    opener.OnTimer = [&](TObject*) {
      opener.SetEnabled(false);
      form->APrintReport->Execute();
    };
    TTimer watcher(nullptr);
    watcher.SetInterval(5);
    watcher.OnTimer = [&](TObject*) {
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* p = preview::vuzPreviewFormOf(Screen->Forms(i))) {
          preview::TfrxPreview& control = preview::vuzPreviewFormControl(*p);
          const bool ready = building ? control.Building() && control.PageCount() >= 3
                                      : !control.Building() && control.PageCount() > 0;
          if (ready && !fs::exists("ready")) std::ofstream("ready") << mode;
        }
    };
    Application->Run();
    for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3})
      pages = std::max(pages, r->PreviewPages()->GetCount());
    Application->DestroyComponents();
  }
  std::printf("pages built: %d\n", pages);
}

#endif
