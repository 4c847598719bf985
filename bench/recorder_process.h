// The program's own recorder report of a generated process file, as
// zarnik-report makes it, for the benchmarks that time its preparing and
// exports: the file is written once into a scratch folder of its own
// (removed at the end; the name is random, so runs of the same benchmark
// beside each other do not remove each other's file), and every Load or
// Prepare reads it into a fresh report.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "app/ProcessReport.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "tests/support/process_files.h"
#include "tests/support/scratch_folder.h"

namespace bench_support {

class RecorderProcess {
 public:
  // A process of that many points, periodMinutes apart, in a scratch folder
  // whose name starts with prefix; numbers get the decimal comma of the
  // program's settings.
  RecorderProcess(const std::string& prefix, int points, int periodMinutes = support::ProcessFileRecipe{}.period)
      : dir_(prefix) {
    support::ProcessFileRecipe recipe;
    recipe.points = points;
    recipe.period = periodMinutes;
    file_ = support::WriteProcessFile(dir_.Path(), recipe);
    rtl::CurrentFormatSettings().DecimalSeparator = ',';
  }
  RecorderProcess(const RecorderProcess&) = delete;
  RecorderProcess& operator=(const RecorderProcess&) = delete;

  // The process file's name (UTF-8), for a program given it to read.
  const std::string& Path() const { return file_; }
  // Where the process file lies; outputs may go there too.
  const std::filesystem::path& Folder() const { return dir_.Folder(); }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // The report loaded but not prepared, or nullptr and why in error.
  std::unique_ptr<app::TProcessFileReport> Load(std::string& error) const {
    auto recorder = std::make_unique<app::TProcessFileReport>();
    if (recorder->Load(rtl::Utf8ToAnsi(file_)) != app::TProcessLoadResult::Loaded) {
      error = "the process file did not load";
      return nullptr;
    }
    return recorder;
  }

  // The report loaded and prepared, or nullptr and why in error.
  std::unique_ptr<app::TProcessFileReport> Prepare(std::string& error) const {
    auto recorder = Load(error);
    if (recorder && !recorder->Prepare()) {
      error = "the report did not prepare";
      return nullptr;
    }
    return recorder;
  }

 private:
  support::ScratchFolder dir_;
  std::string file_;
};

}  // namespace bench_support
