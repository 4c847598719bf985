// The program's own recorder report of a generated process file, as
// zarnik-report makes it, for the benchmarks that time its preparing and
// exports: the file is written once into a folder of its own (removed at
// the end), and every Prepare reads it and prepares a fresh report.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "app/ProcessReport.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "tests/support/process_files.h"

namespace bench_support {

class RecorderProcess {
 public:
  // A process of that many points in the temporary folder's subfolder
  // folder; numbers get the decimal comma of the program's settings.
  RecorderProcess(const std::string& folder, int points) : dir_(std::filesystem::temp_directory_path() / folder) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    support::ProcessFileSpec spec;
    spec.points = points;
    file_ = support::WriteProcessFile(dir_.string() + "/", spec);
    rtl::CurrentFormatSettings().DecimalSeparator = ',';
  }
  ~RecorderProcess() { std::filesystem::remove_all(dir_); }
  RecorderProcess(const RecorderProcess&) = delete;
  RecorderProcess& operator=(const RecorderProcess&) = delete;

  // Where the process file lies; outputs may go there too.
  const std::filesystem::path& Folder() const { return dir_; }

  // The report loaded and prepared, or nullptr and why in error.
  std::unique_ptr<app::TProcessFileReport> Prepare(std::string& error) const {
    auto recorder = std::make_unique<app::TProcessFileReport>();
    if (recorder->Load(rtl::Utf8ToAnsi(file_)) != app::TProcessLoadResult::Loaded) {
      error = "the process file did not load";
      return nullptr;
    }
    if (!recorder->Prepare()) {
      error = "the report did not prepare";
      return nullptr;
    }
    return recorder;
  }

 private:
  std::filesystem::path dir_;
  std::string file_;
};

}  // namespace bench_support
