// The shared test helpers: a scratch folder must vanish whatever the test
// did, or parallel runs fill the temporary area.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/errors.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace fs = std::filesystem;

namespace {

fs::path lastFolder;

void FailInsideScratchFolder() {
  support::ScratchFolder scratch;
  lastFolder = scratch.Folder();
  ASSERT_TRUE(false) << "deliberate";
}

TEST(ScratchFolder, IsRemovedWhenAnAssertionFails) {
  EXPECT_FATAL_FAILURE(FailInsideScratchFolder(), "deliberate");
  ASSERT_FALSE(lastFolder.empty());
  EXPECT_FALSE(fs::exists(lastFolder));
}

TEST(ScratchFolder, IsRemovedWithFoldersATestMadeReadOnly) {
  fs::path folder;
  {
    support::ScratchFolder scratch;
    folder = scratch.Folder();
    fs::create_directories(folder / "locked" / "inner");
    ASSERT_TRUE(support::WriteFile(folder / "locked" / "inner" / "file", "x"));
    fs::permissions(folder / "locked" / "inner", fs::perms::owner_read);
    fs::permissions(folder / "locked", fs::perms::none);
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST(ScratchFolder, TwoAtOnceAreDistinct) {
  support::ScratchFolder a, b;
  EXPECT_NE(a.Folder(), b.Folder());
  EXPECT_EQ(a.Path(), a.Folder().string() + "/");
}

TEST(Files, WriteThenReadKeepsEveryByte) {
  support::ScratchFolder scratch;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  ASSERT_TRUE(support::WriteFile(scratch.File("all"), bytes + bytes));
  EXPECT_EQ(support::ReadFile(scratch.File("all")), bytes + bytes);
  EXPECT_EQ(support::ReadFile(scratch.File("missing")), "");
  EXPECT_FALSE(support::WriteFile(scratch.File("no/such/folder/file"), "x"));
}

TEST(ExternalTools, FindsInstalledProgramsOnly) {
  EXPECT_EQ(support::FindTool("sh"), "/usr/bin/sh");
  EXPECT_EQ(support::FindTool("zarnik-no-such-program"), "");
  support::ScratchFolder scratch;
  ASSERT_TRUE(support::WriteFile(scratch.File("plain"), "not executable"));
  EXPECT_FALSE(support::IsProgram(scratch.File("plain")));
}

// A process that has ended: gone, or a zombie its new parent has yet to reap.
bool Ended(const std::string& pid) {
  const std::string stat = support::ReadFile("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0);
}

TEST(ExternalTools, CommandOutputHasATimeLimit) {
  support::Watchdog watchdog(std::chrono::seconds(60));
  support::ScratchFolder scratch;
  EXPECT_EQ(support::CommandOutput("printf 'a\\nb'; echo c >&2"), "a\nb");
  // A command that hangs, with a child of its own that holds the output:
  // both end at the limit, and what came before is the answer.
  const std::string pidFile = scratch.File("pid");
  EXPECT_EQ(support::CommandOutput("echo started; sleep 300 & echo $! > '" + pidFile + "'; wait",
                                   std::chrono::milliseconds(500)),
            "started\n");
  const std::string pid = support::ReadFile(pidFile).substr(0, support::ReadFile(pidFile).find('\n'));
  ASSERT_FALSE(pid.empty());
  for (int i = 0; i < 100 && !Ended(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(Ended(pid)) << "the command's child still runs";
  // One that closes its output and goes on.
  EXPECT_EQ(support::CommandOutput("echo x; exec >&-; sleep 300", std::chrono::milliseconds(500)), "x\n");
}

TEST(ErrorOf, GivesTheRuntimeMessageOrNoError) {
  EXPECT_EQ(support::ErrorOf([] { throw rtl::Exception("broken"); }), "broken");
  EXPECT_EQ(support::ErrorOf([] {}), "no error");
}

}  // namespace
