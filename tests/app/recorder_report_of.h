// The recorder report of a process file the test writes, made as the main
// window makes it (the file read with the default display options, the
// report fed from it), without the progress window. The tests of the
// preview and of the report's dialogs start from it.
#pragma once
#include <memory>
#include <string>

#include "app/ProcessReport.h"
#include "report/vuzClassReport.h"
#include "tests/support/process_files.h"

namespace apptest {

class RecorderReportOf {
 public:
  // Writes a 3-channel process of `points` samples a minute apart, started
  // 1.12.2026 8:00, into folder (which must exist), and makes its report.
  RecorderReportOf(const std::string& folder, int points) {
    support::ProcessFileRecipe recipe;
    recipe.points = points;
    recipe.period = 1;
    recipe.start = {2026, 12, 1, 8, 0};
    file_ = support::WriteProcessFile(folder, recipe);
    if (app::LoadShownProcess(file_, {}, process_) != app::TProcessLoadResult::Loaded) return;
    source_ = std::make_unique<app::TShownProcessSource>(process_, app::TProcessChartView{});
    recorder_ = std::make_unique<app::TRecorderReport>(*source_, source_->TableColCount());
    recorder_->Report().SetShowProgress(false);
  }
  RecorderReportOf(const RecorderReportOf&) = delete;
  RecorderReportOf& operator=(const RecorderReportOf&) = delete;

  // False when the written file did not read back (the report is not made).
  bool Loaded() const { return recorder_ != nullptr; }
  const std::string& File() const { return file_; }
  report::TfrxReport& Report() const { return recorder_->Report(); }
  bool Prepare() { return recorder_->Prepare(); }

 private:
  std::string file_;
  app::TShownProcess process_;
  std::unique_ptr<app::TShownProcessSource> source_;
  std::unique_ptr<app::TRecorderReport> recorder_;
};

}  // namespace apptest
