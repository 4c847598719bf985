// zarnik-report: prepares the recorder report of a process file with the
// program's templates and feed, and saves the prepared pages (.fp3) or
// exports them through one of the registered export filters. A developers'
// and tests' tool; the program's users export from the preview window.
//
//   zarnik-report PROCESS.bin -o OUT [-f FORMAT] [--pages 1-3,7] [--password TEXT]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/ProcessReport.h"
#include "app/ReportEngineStartup.h"
#include "export/biff/biffExcelStandIn.h"
#include "export/image/vuzExportImage.h"
#include "platform/rtl/allocator_tuning.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/typinfo.h"
#include "preview/vuzExportPages.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"
#include "tools/zarnik-report/Arguments.h"
#include "tools/zarnik-report/OutputFiles.h"
#include "tools/zarnik-report/ReportFormats.h"

namespace {

namespace fs = std::filesystem;
using zreport::TOptions;

enum TExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: zarnik-report PROCESS.bin -o OUT [-f FORMAT] [--pages LIST] [--password TEXT]\n"
               "  Prepares the recorder report of an archive process file and saves it.\n"
               "  FORMAT (else taken from OUT's extension; .xls is the workbook):");
  for (const zreport::TReportFormat& f : zreport::ReportFormats())
    std::fprintf(to, " %.*s", int(f.name.size()), f.name.data());
  std::fprintf(to,
               "\n  --pages 1-3,7   pages to export (not for fp3); \"2-\" runs to the last page\n"
               "  --password TEXT password of the output, where the format has one\n"
               "  Pictures: one file per page, OUT's name with the page number before the\n"
               "  extension (report.png gives report.1.png, report.2.png, ...); tiff writes\n"
               "  one file OUT holding one image per page.\n"
               "  OUT must be a new name or a regular file other than PROCESS.bin. Where the\n"
               "  format adds to its name (html: OUT with .files for its pictures; a picture\n"
               "  per page: the page number), the longer name must fit the file system too.\n");
}

// One clear line on the error output.
int Fail(const std::string& message) {
  std::fprintf(stderr, "zarnik-report: %s\n", message.c_str());
  return kFailed;
}

std::string FirstError(report::TfrxReport& r) {
  return r.Errors().Count() ? ": " + rtl::NativeText(r.Errors().Strings(0)) : std::string();
}

// The output's name with its extension replaced, as an export derives the
// names of what it writes beside the output.
std::string DerivedName(const fs::path& output, const std::string& ext) {
  return rtl::NativePath(rtl::ChangeFileExt(rtl::FromNativePath(output.filename().string()), ext));
}

// The name of the page's folder of pictures.
std::string PicturesFolderName(const fs::path& output) { return DerivedName(output, ".files"); }

// Why the output's name cannot carry what the format adds to it ("" when
// it can): the page's folder of pictures, the page number of a picture per
// page. Asked before anything is written.
std::string DerivedNameRefusal(report::TfrxReport& r, report::TfrxCustomExportFilter& filter,
                               const zreport::TReportFormat& format, const TOptions& o) {
  const fs::path output = o.output;
  std::string derived, what;
  if (format.name == "html") {
    derived = PicturesFolderName(output), what = "its folder of pictures";
  } else if (dynamic_cast<report::TfrxCustomImageExport*>(&filter) && format.name != "tiff") {
    std::vector<int> pages;
    rtl::AnsiString error;
    // A page list that selects nothing is the export's to refuse.
    if (!preview::vuzExportPageIndices(o.hasPages ? rtl::AnsiString(o.pages) : rtl::AnsiString(), false, 0,
                                       r.PreviewPages()->GetCount(), pages, error))
      return "";
    derived = DerivedName(output, "." + std::to_string(pages.back() + 1) + filter.DefaultExt);
    what = "a picture per page";
  } else {
    return "";
  }
  const std::size_t longest = zreport::LongestName(output.has_parent_path() ? output.parent_path() : fs::path("."));
  if (derived.size() <= longest) return "";
  return "the name " + output.filename().string() + " is too long for the " + std::string(format.name) +
         " export, which writes " + what + " as " + derived + " (" + std::to_string(derived.size()) +
         " bytes; names here hold at most " + std::to_string(longest) + ")";
}

// The limits of what an option's text can carry into the format.
std::string PasswordRefusal(const zreport::TReportFormat& format, const std::string& password) {
  if (format.name == "pdf" && !zreport::FitsCp1251(password))
    return "the pdf password is 8-bit: it may hold only characters of Windows-1251";
  return "";
}

int Export(report::TfrxReport& r, report::TfrxCustomExportFilter& filter, const zreport::TReportFormat& format,
           const TOptions& o) {
  if (const std::string refusal = DerivedNameRefusal(r, filter, format, o); !refusal.empty()) return Fail(refusal);
  const fs::path output = o.output;
  zreport::TWorkFolder work(output);
  if (!work.Created()) return Fail("cannot write " + o.output + ": cannot make a work folder beside it");
  filter.ShowDialog = false;
  filter.ShowProgress = false;
  filter.OverwritePrompt = false;
  filter.FileName = rtl::FromNativePath(work.File().string());
  filter.PageNumbers = o.hasPages ? rtl::AnsiString(o.pages) : rtl::AnsiString();
  filter.CurPage = false;
  // Errors go to the report's list, for the one line below, not to boxes.
  r.EngineOptions()->NewSilentMode = report::simSilent;
  // Every page as its own picture: one tall picture is cut at its size limit.
  // A TIFF holds them all, one image per page, in one file.
  std::unique_ptr<rtl::TFileStream> tiff;
  if (auto* picture = dynamic_cast<report::TfrxCustomImageExport*>(&filter)) {
    picture->SeparateFiles = true;
    picture->MultiImage = false;
    if (format.name == "tiff") {
      tiff = std::make_unique<rtl::TFileStream>(filter.FileName, rtl::fmCreate);
      filter.Stream = tiff.get();
    }
  }
  if (o.hasPassword) rtl::SetPropValue(filter, format.passwordProperty, rtl::Variant(rtl::Utf8ToWide(o.password)));
  const bool exported = r.Export(&filter);
  filter.Stream = nullptr;
  tiff.reset();
  if (!exported) return Fail("the " + std::string(format.name) + " export failed" + FirstError(r));
  const std::string moved = work.MoveOut(o.process);
  if (!moved.empty()) return Fail(moved);
  return kOk;
}

int SavePrepared(report::TfrxReport& r, const TOptions& o) {
  zreport::TWorkFolder work(o.output);
  if (!work.Created()) return Fail("cannot write " + o.output + ": cannot make a work folder beside it");
  r.PreviewPages()->SaveToFile(rtl::FromNativePath(work.File().string()));
  const std::string moved = work.MoveOut(o.process);
  return moved.empty() ? kOk : Fail(moved);
}

int Run(const TOptions& o) {
  for (const std::string* text : {&o.process, &o.output, &o.format, &o.pages, &o.password})
    if (!zreport::IsUtf8(*text)) return Fail("an argument is not UTF-8 text");
  const zreport::TReportFormat* format =
      o.format.empty() ? zreport::FindFormatByFileName(o.output) : zreport::FindFormatByName(o.format);
  if (!format)
    return Fail(o.format.empty() ? "cannot tell the format from " + o.output + "; give -f FORMAT"
                                 : "unknown format " + o.format);
  if (o.hasPages && (format->filterClass.empty() || !zreport::PageListIsValid(o.pages)))
    return Fail(format->filterClass.empty() ? "--pages applies to exports, not to fp3"
                                            : "bad page list " + o.pages + " (e.g. 1-3,7 or 2-)");
  if (o.hasPassword && format->passwordProperty.empty())
    return Fail("the " + std::string(format->name) + " format has no password");
  if (o.hasPassword && !PasswordRefusal(*format, o.password).empty()) return Fail(PasswordRefusal(*format, o.password));
  const fs::path output = o.output;
  if (const std::string refusal = zreport::OutputRefusal(output, o.process); !refusal.empty()) return Fail(refusal);
  zreport::RemoveAbandonedWorkFolders(output.has_parent_path() ? output.parent_path() : fs::path("."));

  app::TReportEngineStartup started;
  // The picture exports, which the program's window does not offer.
  rtl::TComponent pictures(nullptr);
  report::vuzCreatePictureExports(&pictures);
  // No spreadsheet application here: the automation export drives the
  // in-process one, which writes the workbook itself.
  report::BiffExcelStandInStartup();
  report::TfrxCustomExportFilter* filter = nullptr;
  if (!format->filterClass.empty()) {
    filter = zreport::FindRegisteredFilter(*format);
    if (!filter) return Fail("the " + std::string(format->name) + " export is not available in this build");
  }

  // Numbers as the program shows them.
  rtl::CurrentFormatSettings().DecimalSeparator = ',';
  app::TProcessFileReport recorderReport;
  switch (recorderReport.Load(rtl::FromNativePath(o.process))) {
    case app::TProcessLoadResult::Loaded: break;
    case app::TProcessLoadResult::Unreadable: return Fail("cannot read process file " + o.process);
    case app::TProcessLoadResult::Damaged: return Fail("not a process file, or a damaged one: " + o.process);
  }
  report::TfrxReport& r = recorderReport.Report();
  if (!recorderReport.Prepare()) return Fail("the report could not be prepared" + FirstError(r));
  return filter ? Export(r, *filter, *format, o) : SavePrepared(r, o);
}

}  // namespace

int main(int argc, char** argv) {
  rtl::TuneAllocatorForLargeRuns();
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    PrintUsage(stdout);
    return kOk;
  }
  TOptions o;
  std::string error;
  if (!zreport::ParseArguments(argc, argv, o, error)) {
    std::fprintf(stderr, "zarnik-report: %s\n", error.c_str());
    PrintUsage(stderr);
    return kUsage;
  }
  // Whatever stops the run is said as what it is.
  try {
    return Run(o);
  } catch (const rtl::Exception& e) {
    return Fail(rtl::NativeText(e.Message()));
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(e.what());
  } catch (...) {
    return Fail("an unknown error stopped the run");
  }
}
