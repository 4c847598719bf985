// The reports of the program and of the report tool, made by their own
// start-up objects only: the program's TProgramStartup with the main
// window's first report, and the tool's TReportEngineStartup with the
// recorder report over one table row. Errors are collected silently.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/ProcessReport.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "tests/app/form_fixture.h"

namespace apptest {

// The recorder report's feed without a process: one empty row.
class OneEmptyRow : public app::TReportSource {
 public:
  rtl::AnsiString ListCell(int) const override { return {}; }
  rtl::AnsiString TableCell(int, int) const override { return {}; }
  int TableRowCount() const override { return 1; }
  void DrawChart(gfx::TCanvas&, const gfx::TRect&) override {}
};

class ToolReportFixture : public ::testing::Test {
 protected:
  ToolReportFixture() {
    recorder.Report().SetShowProgress(false);
    recorder.Report().EngineOptions()->NewSilentMode = report::simSilent;
  }
  report::TfrxReport& report() { return recorder.Report(); }
  bool Prepare() { return recorder.Prepare(); }

  app::TReportEngineStartup engine;
  OneEmptyRow source;
  app::TRecorderReport recorder{source, app::DataColumnCount(3)};
};

class ProgramReportFixture : public FormFixture {
 protected:
  void SetUp() override {
    Create();
    report().SetShowProgress(false);
    report().EngineOptions()->NewSilentMode = report::simSilent;
  }
  ~ProgramReportFixture() override { form.reset(); }  // before the start-up goes
  report::TfrxReport& report() { return *form->vuzReport1; }
  bool Prepare() { return report().PrepareReport(true); }

  app::TProgramStartup startup;
};

template <class T>
T& Named(report::TfrxReport& report, const char* name) {
  auto* object = dynamic_cast<T*>(report.FindObject(name));
  if (!object) throw std::runtime_error(std::string("the template has no ") + name);
  return *object;
}

// The text the first text object of the report title printed on page 1.
inline rtl::AnsiString TitleText(report::TfrxReport& report) {
  for (report::TfrxComponent* band : report.PreviewPages()->GetPage(0)->Objects())
    if (dynamic_cast<report::TfrxReportTitle*>(band))
      for (report::TfrxComponent* o : band->Objects())
        if (auto* memo = dynamic_cast<report::TfrxMemoView*>(o)) return memo->AnsiText();
  return "(no title text)";
}

}  // namespace apptest
