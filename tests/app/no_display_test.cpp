// Every place that asks or tells the user, run through the handlers the
// program's start-up installs, where nobody can answer (offscreen, as under
// ctest; with DISPLAY unset the program runs offscreen too): each ends at
// once, its text reaches the error output and the caller gets a clear
// result. A new place of the kind joins the table. ctest runs the table
// twice: offscreen, and with DISPLAY unset (the program then chooses
// offscreen itself).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ProcessHeader.h"
#include "app/ProgramStartup.h"
#include "app/ReportEngineStartup.h"
#include "export/image/vuzExportImage.h"
#include "export/pdf/vuzExportPDF.h"
#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/shell.h"
#include "preview/vuzPreviewHost.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzDialogPage.h"
#include "report/vuzDsgnIntf.h"
#include "script/fs_iinterpreter.h"
#include "tests/app/one_page_report.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace {

using namespace rtl::literals;
using report::TfrxReport;

// A report of one page whose title prints the memo's text.
void OnePage(TfrxReport& report, const rtl::AnsiString& memoText = "Отчёт"_cp) {
  apptest::AddOnePageOfOneText(report, rtl::AnsiToWide(memoText));
}

// A program run in the scope of a report's script (its objects and the
// bindings the start-up installs), as a report's expressions run: its
// answer, or its error. What it shows with ShowMessage reaches the error
// output here.
std::string RunScript(const rtl::AnsiString& text) {
  TfrxReport report;
  OnePage(report);
  report.EngineOptions()->NewSilentMode = report::simSilent;
  if (!report.PrepareReport()) return "not prepared: " + rtl::AnsiToUtf8(report.Errors().Text());
  script::TfsScript program(nullptr);
  program.ParentScript = report.Script();
  program.SyntaxType = "PascalScript";
  program.Lines.SetText(text);
  if (!program.Compile()) return "compile: " + rtl::AnsiToUtf8(program.ErrorMessage);
  try {
    program.Execute();
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
  return "ran";
}

// A prepared report of one page for the exports.
std::unique_ptr<TfrxReport> PreparedReport() {
  auto report = std::make_unique<TfrxReport>();
  OnePage(*report);
  report->EngineOptions()->NewSilentMode = report::simSilent;
  if (!report->PrepareReport()) ADD_FAILURE() << rtl::AnsiToUtf8(report->Errors().Text());
  return report;
}

bool HoldsAFile(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) return true;
  return false;
}

struct Place {
  std::string what;
  std::function<std::string()> run;  // what the caller got
  std::string result;
  std::string errorOutput;  // a part of what reached the error output
};

TEST(NoDisplay, EveryPlaceThatAsksOrTellsEndsAndWritesItsText) {
  gui::Application->Initialize();
  // The program's start-up objects: what its main sets up and what its main
  // window makes (the prepared pages, the window's export filters).
  gui::AnswerForNobodyWhereNoDisplay(true);
  const rtl::ScopeGuard answerAgain([] { gui::AnswerForNobodyWhereNoDisplay(false); });
  const app::TProgramStartup startup;
  const app::TReportEngineStartup engine;
  if (gui::UserCanAnswer()) GTEST_SKIP() << "a display: the windows would be answered";
  support::ScratchFolder scratch("no_display_test_");

  std::vector<Place> places = {
      {"ShowMessage in a memo",
       [] {
         TfrxReport report;
         OnePage(report, "[ShowMessage('Сообщение из поля')]"_cp);
         return std::string(report.PrepareReport() ? "prepared" : "not prepared");
       },
       "prepared", "Сообщение из поля\n"},
      {"ShowMessage in the script", [] { return RunScript("begin ShowMessage('Сообщение скрипта') end."_cp); }, "ran",
       "Сообщение скрипта\n"},
      {"script's own form",
       [] {
         return RunScript(
             "var f: TForm;\n"
             "begin\n"
             "  f := TForm.Create(nil);\n"
             "  f.Caption := 'Форма скрипта';\n"
             "  ShowMessage('ответ ' + IntToStr(f.ShowModal));\n"
             "  f.Free\n"
             "end."_cp);
       },
       "ran", "Нет экрана: окно \"Форма скрипта\" не открыто\nответ 2\n"},
      {"MessageDlg",
       [] {
         return RunScript(
             "begin ShowMessage('ответ ' + IntToStr(MessageDlg('Вопрос скрипта', mtConfirmation, [mbYes, mbNo], 0))) "
             "end."_cp);
       },
       "ran", "Вопрос скрипта\nответ 0\n"},
      {"InputBox",
       [] { return RunScript("begin ShowMessage('ответ ' + InputBox('Имя', 'Введите имя', 'Иван')) end."_cp); }, "ran",
       "ответ Иван\n"},
      {"InputQuery",
       [] {
         return RunScript(
             "var s: String;\n"
             "begin\n"
             "  s := 'было';\n"
             "  if InputQuery('Имя', 'Введите имя', s) then ShowMessage('да') else ShowMessage('нет ' + s)\n"
             "end."_cp);
       },
       "ran", "нет было\n"},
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
         const bool empty = !target.FindObject("Page1");
         return std::string(loaded ? "loaded" : "not loaded") + (empty ? ", empty" : ", kept") +
                (target.Errors().IndexOf("Неверный пароль"_cp) >= 0 ? ", wrong password" : "");
       },
       "not loaded, empty, wrong password", "Нет экрана: окно \""},
      {"report's error box",
       [&] {
         const std::string file = scratch.File("broken.fr3");
         std::ofstream(file) << "<?xml version=\"1.0\"?><TfrxReport><TfrxNoSuchClass Name=\"X\"/></TfrxReport>";
         TfrxReport report;
         report.EngineOptions()->NewSilentMode = report::simMessageBoxes;
         report.LoadFromFile(rtl::FromNativePath(file));
         return std::string(report.Errors().Count() > 0 ? "errors listed" : "no error");
       },
       "errors listed", "TfrxNoSuchClass"},
      {"modal preview",
       [] {
         TfrxReport report;
         OnePage(report);
         report.PreviewOptions()->Modal = true;
         report.ShowReport();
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
         // The archive folder's name is a file.
         const rtl::AnsiString program = rtl::ParamStr(0);
         std::ofstream(scratch.File("Data")) << "not a folder";
         rtl::SetProgramFileName(rtl::FromNativePath(scratch.File("zarnik")));
         const bool made = app::EnsureDataFolder();
         rtl::SetProgramFileName(program);
         return std::string(made ? "made" : "not made");
       },
       "not made", "Не могу создать папку "},
  };

  // The scripts' common dialogs, each headless in the same words.
  for (const char* dialog :
       {"TOpenDialog", "TSaveDialog", "TColorDialog", "TFontDialog", "TPrintDialog", "TPrinterSetupDialog"}) {
    const rtl::AnsiString name = dialog;
    places.push_back({std::string("script's ") + dialog,
                      [name] {
                        return RunScript("var d: "_cp + name +
                                         ";\n"
                                         "begin\n"
                                         "  d := "_cp +
                                         name +
                                         ".Create(nil);\n"
                                         "  if d.Execute then ShowMessage('выбрано') else ShowMessage('не выбрано');\n"
                                         "  d.Free\n"
                                         "end."_cp);
                      },
                      "ran", "Нет экрана: диалог " + std::string(dialog) + " не открыт\nне выбрано\n"});
  }

  // Every export of the program's window, and a picture export, with its
  // options window at its default (ShowDialog): the stored settings hold
  // and the file is written.
  std::vector<report::TfrxCustomExportFilter*> filters;
  for (int i = 0; i < report::vuzExportFilters().Count(); ++i)
    filters.push_back(report::vuzExportFilters().GetExportFilterItem(i)->Filter);
  EXPECT_EQ(filters.size(), 8u);
  report::TfrxPNGExport png(nullptr);
  filters.push_back(&png);
  for (report::TfrxCustomExportFilter* filter : filters) {
    const std::filesystem::path folder = scratch.Folder() / ("export" + std::to_string(places.size()));
    places.push_back({"export " + rtl::AnsiToUtf8(filter->GetDescription()),
                      [filter, folder] {
                        std::filesystem::create_directory(folder);
                        auto report = PreparedReport();
                        filter->DefaultPath = rtl::FromNativePath(folder.string());
                        filter->FileName = rtl::FromNativePath((folder / "otchet").string()) + filter->DefaultExt;
                        const bool exported = filter->ShowDialog && report->Export(filter);
                        return std::string(exported && HoldsAFile(folder) ? "exported" : "not exported");
                      },
                      "exported", ""});
  }
  // "Open after export": nobody would see the viewer; the file is written
  // and not opened.
  places.push_back({"open after export",
                    [&] {
                      const rtl::AnsiString marker = rtl::FromNativePath(scratch.File("opened"));
                      const std::string opener = scratch.File("opener.sh");
                      std::ofstream(opener) << "#!/bin/sh\ntouch '" << rtl::NativePath(marker) << "'\n";
                      std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
                      const rtl::AnsiString previous = rtl::ShellOpenProgram();
                      rtl::SetShellOpenProgram(rtl::FromNativePath(opener));
                      auto report = PreparedReport();
                      report::TfrxPDFExport pdf(nullptr);
                      pdf.OpenAfterExport = true;
                      pdf.FileName = rtl::FromNativePath(scratch.File("opened.pdf"));
                      const bool exported = report->Export(&pdf);
                      rtl::SetShellOpenProgram(previous);
                      return std::string(exported ? "exported" : "not exported");
                    },
                    "exported", "Нет экрана: файл \""});

  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    std::printf("place: %s\n", p.what.c_str());  // the watchdog's note names the test only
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
  EXPECT_FALSE(std::filesystem::exists(scratch.File("opened"))) << "a viewer was started where nobody sees it";
}

}  // namespace
