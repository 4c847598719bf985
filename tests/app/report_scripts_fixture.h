// The reports' scripts as the program and the report tool start them, for
// the script tests (script_bindings_test, script_lifetime_test,
// script_members_test): the tool's
// TReportEngineStartup with its recorder report, and the program's
// TProgramStartup with the main window's first report; both quiet (errors
// stay in the report's list, no progress window).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "app/ProcessReport.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "tests/app/form_fixture.h"

namespace apptest {

// The text the first memo of the report title (Memo1) printed on page 1.
inline rtl::AnsiString TitleText(report::TfrxReport& report) {
  for (report::TfrxComponent* band : report.PreviewPages()->GetPage(0)->Objects())
    if (dynamic_cast<report::TfrxReportTitle*>(band))
      for (report::TfrxComponent* o : band->Objects())
        if (auto* memo = dynamic_cast<report::TfrxMemoView*>(o)) return memo->AnsiText();
  return "(no title memo)";
}

// A process table of empty rows, and no chart.
class BlankRows : public app::TReportSource {
 public:
  explicit BlankRows(int rows) : rows_(rows) {}
  rtl::AnsiString ListCell(int) const override { return {}; }
  rtl::AnsiString TableCell(int, int) const override { return {}; }
  int TableRowCount() const override { return rows_; }
  void DrawChart(gfx::TCanvas&, const gfx::TRect&) override {}

 private:
  int rows_;
};

// The report tool's start-up and its recorder report of three channels
// over that many rows.
class ToolReportScripts : public ::testing::Test {
 protected:
  explicit ToolReportScripts(int rows = 1) : source(rows) {
    recorder.Report().SetShowProgress(false);
    recorder.Report().EngineOptions()->NewSilentMode = report::simSilent;
  }
  report::TfrxReport& report() { return recorder.Report(); }
  bool Prepare() { return recorder.Prepare(); }

  app::TReportEngineStartup engine;
  BlankRows source;
  app::TRecorderReport recorder{source, app::DataColumnCount(3)};
  std::function<bool()> prepare = [this] { return recorder.Prepare(); };
};

// The program's start-up and the main window's first report.
class ProgramReportScripts : public FormFixture {
 protected:
  void SetUp() override {
    Create();
    report().SetShowProgress(false);
    report().EngineOptions()->NewSilentMode = report::simSilent;
  }
  ~ProgramReportScripts() override { form.reset(); }  // before the start-up goes
  report::TfrxReport& report() { return *form->vuzReport1; }
  bool Prepare() { return report().PrepareReport(true); }

  app::TProgramStartup startup;
  std::function<bool()> prepare = [this] { return report().PrepareReport(true); };
};

// The report's object of that name and class; a template without it ends
// the test with its name.
template <class T>
T& Named(report::TfrxReport& report, const char* name) {
  auto* object = dynamic_cast<T*>(report.FindObject(name));
  if (!object) throw std::runtime_error(std::string("the template has no ") + name);
  return *object;
}

}  // namespace apptest
