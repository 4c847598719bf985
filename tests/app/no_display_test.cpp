// Every place that asks or tells the user, run through the handlers the
// program's start-up installs, where nobody can answer (offscreen, as under
// ctest; with DISPLAY unset the program runs offscreen too): each ends at
// once, its text reaches the error output and the caller gets a clear
// result. A new place of the kind joins the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/ProcessHeader.h"
#include "app/ProgramStartup.h"
#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/rtl/files.h"
#include "preview/vuzPreviewHost.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzDialogPage.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace {

using namespace rtl::literals;
using report::TfrxReport;

// A report of one page whose title prints the memo's text.
void OnePage(TfrxReport& report, const rtl::AnsiString& memoText = "Отчёт"_cp) {
  report.SetShowProgress(false);
  auto* page = new report::TfrxReportPage(&report);
  page->SetName("Page1");
  auto* title = new report::TfrxReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetBounds(0, 0, 500, 40);
  auto* memo = new report::TfrxMemoView(title);
  memo->SetName("Memo1");
  memo->SetBounds(0, 0, 400, 20);
  memo->SetText(rtl::AnsiToWide(memoText));
}

struct Place {
  const char* what;
  std::function<std::string()> run;  // what the caller got
  std::string result;
  std::string errorOutput;  // a part of what reached the error output
};

TEST(NoDisplay, EveryPlaceThatAsksOrTellsEndsAndWritesItsText) {
  gui::Application->Initialize();
  const app::TProgramStartup startup;
  if (gui::UserCanAnswer()) GTEST_SKIP() << "a display: the windows would be answered";
  support::ScratchFolder scratch("no_display_test_");

  const Place places[] = {
      {"ShowMessage in a memo",
       [] {
         TfrxReport report;
         OnePage(report, "[ShowMessage('Сообщение из поля')]"_cp);
         return std::string(report.PrepareReport() ? "prepared" : "not prepared");
       },
       "prepared", "Сообщение из поля\n"},
      {"report's dialog page",
       [] {
         TfrxReport report;
         auto* dialog = new report::TfrxDialogPage(&report);
         dialog->SetName("DialogPage1");
         dialog->SetCaption("Параметры отчёта"_cp);
         OnePage(report, "[DialogPage1.ShowModal]"_cp);
         return std::string(report.PrepareReport() ? "prepared" : "not prepared");
       },
       "prepared", "Нет экрана: окно \"Параметры отчёта\" не открыто\n"},
      {"password of a protected report",
       [&] {
         const rtl::AnsiString file = rtl::FromNativePath(scratch.File("protected.fr3"));
         {
           TfrxReport source;
           OnePage(source);
           source.ReportOptions()->Password = "open";
           source.SaveToFile(file);
         }
         TfrxReport target;
         target.EngineOptions()->NewSilentMode = report::simSilent;
         const bool loaded = target.LoadFromFile(file);
         (void)loaded;  // the file is read; its pages are not
         return std::string(target.Errors().IndexOf("Неверный пароль"_cp) >= 0 ? "wrong password" : "no error");
       },
       "wrong password", "Нет экрана: окно \""},
      {"modal preview",
       [] {
         TfrxReport report;
         OnePage(report);
         report.PreviewOptions()->Modal = true;
         // As the program's main sets it: a modal preview is a modal form.
         gui::AnswerForNobodyWhereNoDisplay(true);
         report.ShowReport();
         gui::AnswerForNobodyWhereNoDisplay(false);
         return std::string("returned");
       },
       "returned", "\" не открыто\n"},
      {"print dialog of the preview",
       [] {
         TfrxReport report;
         OnePage(report);
         preview::TfrxPrintSettings settings;
         return std::string(preview::vuzPrintDialogHandler()(&report, settings) ? "settings hold" : "cancelled");
       },
       "settings hold", ""},
      {"program's own box (\"Не могу создать папку\")",
       [&] {
         // As the program's main sets it; the archive folder's name is a file.
         gui::AnswerForNobodyWhereNoDisplay(true);
         const rtl::AnsiString program = rtl::ParamStr(0);
         std::ofstream(scratch.File("Data")) << "not a folder";
         rtl::SetProgramFileName(rtl::FromNativePath(scratch.File("zarnik")));
         const bool made = app::EnsureDataFolder();
         rtl::SetProgramFileName(program);
         gui::AnswerForNobodyWhereNoDisplay(false);
         return std::string(made ? "made" : "not made");
       },
       "not made", "Не могу создать папку "},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    std::printf("place: %s\n", p.what);  // the watchdog's note names the test only
    std::fflush(stdout);
    const support::Watchdog watchdog(std::chrono::seconds(30));
    ::testing::internal::CaptureStderr();
    const std::string result = p.run();
    const std::string errorOutput = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, p.result);
    if (p.errorOutput.empty())
      EXPECT_EQ(errorOutput, "");
    else
      EXPECT_NE(errorOutput.find(p.errorOutput), std::string::npos) << errorOutput;
  }
}

}  // namespace
