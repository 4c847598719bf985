// The report engine's process-wide objects for a program that prepares and
// exports reports: report classes and their script bindings, the prepared
// pages and printers, and (unless the caller makes its own, as the main
// window does) the main window's export filters. Kept for a scope; nested
// scopes share one start-up.
#pragma once

namespace app {

// The script binding modules that need no window system, which every report's
// script receives when the report is made: the runtime classes, ini files and
// dialogs, then the report's classes and check box, which build on them.
// Counted: the last shut-down takes them out.
void ReportScriptBindingsStartup();
void ReportScriptBindingsShutdown();

class TReportEngineStartup {
 public:
  enum class TFilters { Recorder, None };
  explicit TReportEngineStartup(TFilters filters = TFilters::Recorder);
  ~TReportEngineStartup();
  TReportEngineStartup(const TReportEngineStartup&) = delete;
  TReportEngineStartup& operator=(const TReportEngineStartup&) = delete;

 private:
  TFilters filters_;
};

}  // namespace app
