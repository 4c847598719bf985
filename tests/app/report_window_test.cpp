// "Печать отчета" from the main window, as a user gets it: the preview of the
// selected process opens (a grab of it is compared with the kept picture),
// every export filter of the window writes a file from that preview which an
// independent reader opens with the data table's values, the preview prints
// to the tests' private print server as one PDF job with the report's page
// count, and "Печать графика" prints the chart through the same queue.
// Every place that writes a file the user names or keeps (each filter, a
// picture export, "Сохранить…", a script's XML document, a note file,
// Zarnik.ini) walks
// one table: a file of the user's beside it stays, permissions stay, a link
// is written through.
//
// tests/app/data/report_window_preview.png was written with
// ZARNIK_WRITE_REFERENCE=1 and looked at by eye: the preview window with its
// toolbar, the first page of the 3-channel demo report (title, chart, the
// framed two-column table) and "Страница 1 из 7" in the status bar.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/biff/biffExcelStandIn.h"
#include "export/image/vuzExportImage.h"
#include "platform/chart/preview_dialog.h"
#include "platform/gui/forms.h"
#include "platform/gui/simulate.h"
#include "platform/print/print_destinations.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/stringlists.h"
#include "preview/vuzPreviewForm_gui.h"
#include "preview/vuzPrinter.h"
#include "report/gui/vuzClass_gui.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"
#include "report/vuzDsgnIntf.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_xml.h"
#include "tests/app/form_fixture.h"
#include "tests/platform/print/private_print_server.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/watchdog.h"
#include "tests/support/x_input.h"

using namespace rtl::literals;
using rtl::AnsiString;

namespace {

rtl::TDateTime ReportDay() { return rtl::EncodeDate(2026, 12, 11) + 0.5; }

// The words of a text: split at white space, a trailing comma dropped (the
// 4-channel template prints "date, time" in one cell).
std::multiset<std::string> Words(const std::string& text) {
  std::multiset<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    while (!w.empty() && (w.back() == ',' || w.back() == ';')) w.pop_back();
    if (!w.empty()) words.insert(w);
  }
  return words;
}

// How many of the wanted words (with their repeats) the text lacks.
int MissingWords(const std::multiset<std::string>& wanted, const std::string& text) {
  std::multiset<std::string> have = Words(text);
  int missing = 0;
  for (const std::string& w : wanted) {
    auto at = have.find(w);
    if (at == have.end())
      ++missing;
    else
      have.erase(at);
  }
  return missing;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The text an independent reader finds in an exported file (UTF-8), keyed
// by the filter's class; "" when the reader is missing (the caller skips).
struct TReader {
  const char* filterClass;
  const char* extension;
  const char* tool;
  const char* package;
  std::string (*read)(const std::string& file);
};

std::string PythonRead(const std::string& program, const std::string& file) {
  return support::CommandOutput("/usr/bin/python3 -c " + Quoted(program) + " " + Quoted(file) + " 2>&1");
}

// Every cell of every sheet, one a line.
std::string XlrdRead(const std::string& f) {
  return PythonRead(
      "import sys, xlrd\n"
      "book = xlrd.open_workbook(sys.argv[1])\n"
      "for sheet in book.sheets():\n"
      "  for r in range(sheet.nrows):\n"
      "    for c in range(sheet.ncols): print(sheet.cell_value(r, c))\n",
      f);
}

const TReader kReaders[] = {
    {"TfrxXLSExport", ".automation.xls", "python3", "python3-xlrd", XlrdRead},
    {"TfrxTXTExport", ".txt", "iconv", "libc-bin",
     [](const std::string& f) { return support::CommandOutput("iconv -f CP1251 -t UTF-8 " + Quoted(f)); }},
    {"TfrxODSExport", ".ods", "python3", "python3-odf",
     [](const std::string& f) {
       return PythonRead(
           "import sys\n"
           "from odf.opendocument import load\n"
           "from odf import table, teletype, text\n"
           "doc = load(sys.argv[1])\n"
           "for p in doc.spreadsheet.getElementsByType(text.P): print(teletype.extractText(p))\n",
           f);
     }},
    {"TfrxODTExport", ".odt", "python3", "python3-odf",
     [](const std::string& f) {
       return PythonRead(
           "import sys\n"
           "from odf.opendocument import load\n"
           "from odf import teletype, text\n"
           "doc = load(sys.argv[1])\n"
           "for p in doc.text.getElementsByType(text.P): print(teletype.extractText(p))\n",
           f);
     }},
    {"TfrxBIFFExport", ".xls", "python3", "python3-xlrd", XlrdRead},
    {"TfrxPDFExport", ".pdf", "pdftotext", "poppler-utils",
     [](const std::string& f) { return support::CommandOutput("pdftotext -layout " + Quoted(f) + " - 2>&1"); }},
    {"TfrxHTMLExport", ".html", "python3", "python3",
     [](const std::string& f) {
       return PythonRead(
           "import sys, html.parser\n"
           "class Text(html.parser.HTMLParser):\n"
           "  def handle_data(self, data): print(data)\n"
           "Text().feed(open(sys.argv[1], encoding=\"utf-8\").read())\n",
           f);
     }},
    {"TfrxRTFExport", ".rtf", "unrtf", "unrtf",
     // unrtf writes the pictures it finds into the current folder: it runs in the export's.
     [](const std::string& f) {
       const std::string folder = std::filesystem::path(f).parent_path().string();
       return support::CommandOutput("cd " + Quoted(folder) + " && unrtf --text " + Quoted(f) + " 2>/dev/null");
     }},
};

const TReader* ReaderOf(const AnsiString& filterClass) {
  for (const TReader& r : kReaders)
    if (filterClass == r.filterClass) return &r;
  return nullptr;
}

preview::TfrxPreviewForm* OpenPreview() {
  for (int i = 0; i < gui::Screen->FormCount(); ++i)
    if (auto* f = preview::vuzPreviewFormOf(gui::Screen->Forms(i))) return f;
  return nullptr;
}

class ReportWindow : public apptest::FormFixture {
 protected:
  ReportWindow() { oldNow_ = rtl::SetNowSource(&ReportDay); }
  ~ReportWindow() override { rtl::SetNowSource(oldNow_); }
  void SetUp() override {
    // As the program starts: the report's GUI (its start timer) and the preview window.
    report::ReportClassesGuiStartup();
    preview::vuzPreviewGuiStartup();
    report::BiffExcelStandInStartup();  // the spreadsheet application the automation export drives
    model = std::make_unique<sim::RecorderModel>();
    sim::AddDemoProcesses(*model);
    Create();
    FirstTick();
    ASSERT_EQ(DataFiles().size(), 3u);
    form->SetBounds(0, 0, 800, 600);
    form->Show();
    form->FormResize(form.get());
    form->StringGridProcessList->SetRow(1);  // the 3-channel process: 577 points
    form->ShowProcess();
  }
  void TearDown() override {
    report::vuzReportHooks().CreatePreviewForm = nullptr;
    report::ReportClassesGuiShutdown();
  }

  // The data table's cells below the captions, in UTF-8.
  std::multiset<std::string> TableWords() {
    std::multiset<std::string> words;
    gui::TStringGrid& g = *form->StringGridData;
    for (int row = 1; row < g.RowCount(); ++row)
      for (int col = 0; col < g.ColCount(); ++col) {
        const std::string cell = rtl::AnsiToUtf8(g.Cells(col, row));
        if (!cell.empty()) words.insert(cell);
      }
    return words;
  }

  // Runs "Печать отчета" with what to do in the open preview; the preview is
  // closed afterwards as the user closes it, with Esc.
  void WithPreview(std::function<void(preview::TfrxPreviewForm&)> inside) {
    bool opened = false;
    dialogs.OnModal([&](gui::TForm& window) {
      preview::TfrxPreviewForm* preview = preview::vuzPreviewFormOf(&window);
      ASSERT_NE(preview, nullptr) << "the modal window is the preview";
      opened = true;
      // The report builds once the preview shows (the report's start timer).
      preview::TfrxPreview& control = preview::vuzPreviewFormControl(*preview);
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      gui::Application->ProcessMessages();
      while ((control.Building() || control.PageCount() == 0) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gui::Application->ProcessMessages();
      }
      for (int i = 0; i < 20; ++i) gui::Application->ProcessMessages();
      inside(*preview);
      gui::simulate::PressKey(window, gui::VK_ESCAPE);
      if (window.ModalResult() == gui::mrNone) window.Close();
    });
    form->APrintReport->Execute();
    EXPECT_TRUE(opened);
    EXPECT_EQ(OpenPreview(), nullptr) << "the preview closed";
  }

 private:
  rtl::NowSource oldNow_ = nullptr;
};

}  // namespace

TEST_F(ReportWindow, PrintReportOpensThePreviewOfTheSelectedProcess) {
  WithPreview([&](preview::TfrxPreviewForm& preview) {
    preview::TfrxPreview& control = preview::vuzPreviewFormControl(preview);
    EXPECT_EQ(control.PageCount(), 7);
    EXPECT_EQ(preview::vuzPreviewFormStatus(preview), "Страница 1 из 7"_cp);
    gui::TForm& window = preview::vuzPreviewFormWindow(preview);
    window.SetBounds(0, 0, 900, 700);
    for (int i = 0; i < 20; ++i) gui::Application->ProcessMessages();
    const std::string kept = std::string(ZARNIK_APP_TEST_DATA) + "/report_window_preview.png";
    const std::string now = (folder / "report_window_preview.png").string();
    ASSERT_TRUE(gui::GrabToPng(window, now));
    if (std::getenv("ZARNIK_WRITE_REFERENCE"))
      std::filesystem::copy_file(now, kept, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(std::filesystem::exists(kept));
    if (!support::IsProgram("/usr/bin/compare")) GTEST_SKIP() << support::Missing("compare", "imagemagick");
    const std::string out = support::CommandOutput("/usr/bin/compare -metric AE -fuzz 25% " + Quoted(kept) + " " +
                                                   Quoted(now) + " null: 2>&1");
    EXPECT_LE(std::atol(out.c_str()), 900L * 700 / 200) << out;
  });
  // The list's last row shows a 5-channel process: its own template.
  form->StringGridProcessList->SetRow(3);
  form->ShowProcess();
  WithPreview(
      [&](preview::TfrxPreviewForm& preview) { EXPECT_EQ(preview::vuzPreviewFormControl(preview).PageCount(), 2); });
}

TEST_F(ReportWindow, NothingHappensWithAnEmptyList) {
  std::filesystem::remove_all(folder / "Data");
  std::filesystem::create_directories(folder / "Data");
  form->RefreshProcessList();
  ASSERT_TRUE(form->ProcessListEmpty());
  form->APrintReport->Execute();  // no preview opens, so no modal script is taken
  EXPECT_EQ(dialogs.PendingAnswers(), 0);
  EXPECT_EQ(OpenPreview(), nullptr);
}

TEST_F(ReportWindow, EveryExportOfTheWindowOpensInItsReaderWithTheTable) {
  // The window's filters, in the export menu's order.
  std::vector<AnsiString> classes;
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  for (int i = 0; i < filters.Count(); ++i) classes.push_back(filters.GetExportFilterItem(i)->Filter->ClassName());
  EXPECT_EQ(classes, (std::vector<AnsiString>{"TfrxXLSExport", "TfrxTXTExport", "TfrxODSExport", "TfrxODTExport",
                                              "TfrxBIFFExport", "TfrxPDFExport", "TfrxHTMLExport", "TfrxRTFExport"}));

  const std::multiset<std::string> table = TableWords();
  ASSERT_EQ(table.size(), 577u * 5);
  std::vector<std::pair<std::string, const TReader*>> written;
  WithPreview([&](preview::TfrxPreviewForm& preview) {
    preview::TfrxPreview& control = preview::vuzPreviewFormControl(preview);
    for (int i = 0; i < filters.Count(); ++i) {
      report::TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
      const TReader* reader = ReaderOf(filter->ClassName());
      // The workbook and HTML exports are read by their own tests.
      if (!reader) continue;
      const std::string file = (folder / (std::string("report") + reader->extension)).string();
      filter->ShowDialog = false;
      filter->FileName = rtl::FromNativePath(file);
      EXPECT_TRUE(control.Export(filter)) << filter->ClassName();
      written.emplace_back(file, reader);
    }
  });
  for (const auto& [file, reader] : written) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(std::filesystem::exists(file));
    if (support::FindTool(reader->tool).empty()) {
      ADD_FAILURE() << support::Missing(reader->tool, reader->package);
      continue;
    }
    const std::string text = reader->read(file);
    EXPECT_EQ(MissingWords(table, text), 0) << text.substr(0, 2000);
  }
}

TEST_F(ReportWindow, PrintsTheReportAndTheChartOnThePrivateQueue) {
  PrivatePrintServer server;
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  for (const char* tool : {"qpdf", "pdfinfo"})
    if (support::FindTool(tool).empty()) GTEST_SKIP() << support::Missing(tool, "qpdf / poppler-utils");
  print::SetServer(server.Server());
  preview::vuzResetPrinters();
  rtl::ScopeGuard restore([] {
    preview::vuzResetPrinters();
    print::SetServer("");
    chart::SetChartPrintSink(nullptr);
  });
  preview::vuzPrinters().SetPrinterIndex(preview::vuzPrinters().IndexOf(PrivatePrintServer::kQueue));
  auto pages = [&](const std::string& pdf) {
    EXPECT_NE(PrivatePrintServer::Run("qpdf --check " + pdf + " 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    const std::string info = PrivatePrintServer::Run("pdfinfo " + pdf + " 2>&1");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  };

  for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3}) {
    r->PrintOptions()->ShowDialog = false;
    r->PrintOptions()->Printer = PrivatePrintServer::kQueue;
  }
  WithPreview([&](preview::TfrxPreviewForm& preview) { EXPECT_TRUE(preview::vuzPreviewFormControl(preview).Print()); });
  ASSERT_TRUE(server.WaitForJobs()) << server.ErrorLog();
  EXPECT_EQ(pages(server.OutputFile()), 7);
  std::filesystem::remove(server.OutputFile());

  app::TForm1::UseReportPrinterForCharts();
  dialogs.OnModal([](gui::TForm& window) {
    // The chart's preview: its "Печать" button prints and closes it.
    if (auto* b = dynamic_cast<gui::TButton*>(window.FindComponent("PrintButton"))) gui::simulate::Click(*b, 4, 4);
    if (window.ModalResult() == gui::mrNone) window.Close();
  });
  form->APrintGraph->Execute();
  ASSERT_TRUE(server.WaitForJobs()) << server.ErrorLog();
  EXPECT_EQ(pages(server.OutputFile()), 1);
  EXPECT_EQ(dialogs.MessageBoxes().size(), 0u) << "no refusal was told";
}

namespace {

constexpr unsigned long kXEscape = 0xFF1B, kXHome = 0xFF50, kXEnd = 0xFF57;

// Runs the toolkit's events until done() holds, at most a few seconds.
bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The progress window shown now (the borderless form with "Отмена").
gui::TForm* ShownProgress() {
  for (int i = 0; i < gui::Screen->FormCount(); ++i) {
    gui::TForm* f = gui::Screen->Forms(i);
    if (f->Visible() && f->BorderStyle() == gui::bsNone && f->CancelButton() &&
        f->CancelButton()->Caption() == "Отмена"_cp)
      return f;
  }
  return nullptr;
}

// What the screen showed while the run's first page went out.
struct ProgressSeen {
  bool shown = false;    // a progress window was open
  bool onTop = false;    // the window manager stacked it above every window
  bool active = false;   // and made it the active one
  bool stopped = false;  // the user's key or click closed it
  std::string stacking;  // the stacking order seen, for the failure message
};

}  // namespace

// A print and an export started from the preview, on an X server with a
// window manager: their progress window is on top of the modal preview and
// active; a real Esc stops the print before its second page (nothing more
// reaches the queue) and a real click on "Отмена" stops the export (no file
// is left); the preview takes keys again afterwards. ctest runs this on Xvfb
// with openbox (report_progress_xvfb); elsewhere it skips.
TEST_F(ReportWindow, OnScreenTheProgressOverThePreviewStopsTheRun) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  support::XInput x;
  if (!x.Available()) GTEST_SKIP() << x.Reason();
  if (!RunUntil([&] { return !x.Stacking().empty(); })) GTEST_SKIP() << "no window manager stacks the windows";
  support::Watchdog watchdog(std::chrono::seconds(120));
  PrivatePrintServer server;
  if (!server.Available()) GTEST_SKIP() << server.Reason();
  print::SetServer(server.Server());
  preview::vuzResetPrinters();
  rtl::ScopeGuard restore([] {
    preview::vuzResetPrinters();
    print::SetServer("");
  });
  preview::vuzPrinters().SetPrinterIndex(preview::vuzPrinters().IndexOf(PrivatePrintServer::kQueue));

  // At the first page of a run: what the screen shows, then the user's stop.
  ProgressSeen seen;
  gui::TForm* previewWindow = nullptr;
  std::function<void(gui::TForm&)> stop;
  auto atFirstPage = [&](report::TfrxReport*, report::TfrxProgressType type, int progress) {
    if (type == report::ptRunning || progress != 1 || seen.shown) return;
    gui::TForm* progressWindow = ShownProgress();
    seen.shown = progressWindow != nullptr;
    if (!progressWindow) return;
    const unsigned long id = progressWindow->Handle()->winId();
    const unsigned long under = previewWindow ? previewWindow->Handle()->winId() : 0;
    RunUntil([&] {
      const std::vector<unsigned long> order = x.Stacking();
      return !order.empty() && order.back() == id && x.ActiveWindow() == id;
    });
    const std::vector<unsigned long> order = x.Stacking();
    for (unsigned long w : order) seen.stacking += (w == id ? "progress " : w == under ? "preview " : "other ");
    seen.onTop = !order.empty() && order.back() == id;
    seen.active = x.ActiveWindow() == id;
    stop(*progressWindow);
    seen.stopped = RunUntil([&] { return !progressWindow->Visible(); });
  };
  for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3}) {
    r->PrintOptions()->ShowDialog = false;
    r->PrintOptions()->Printer = PrivatePrintServer::kQueue;
    r->OnProgress = atFirstPage;
  }
  rtl::ScopeGuard noHandlers([&] {
    for (report::TfrxReport* r : {form->vuzReport1, form->vuzReport2, form->vuzReport3}) r->OnProgress = nullptr;
  });
  // The preview takes a real key again: the status bar follows it.
  auto previewTakes = [&](preview::TfrxPreviewForm& preview, unsigned long key, const AnsiString& status) {
    EXPECT_TRUE(previewWindow->Enabled());
    EXPECT_TRUE(RunUntil([&] { return x.ActiveWindow() == previewWindow->Handle()->winId(); }))
        << "the preview is active again";
    x.Key(key);
    EXPECT_TRUE(RunUntil([&] { return preview::vuzPreviewFormStatus(preview) == status; }))
        << preview::vuzPreviewFormStatus(preview);
  };

  const std::string ods = (folder / "stopped.ods").string();
  WithPreview([&](preview::TfrxPreviewForm& preview) {
    previewWindow = &preview::vuzPreviewFormWindow(preview);
    preview::TfrxPreview& control = preview::vuzPreviewFormControl(preview);
    ASSERT_EQ(control.PageCount(), 7);
    ASSERT_TRUE(RunUntil([&] { return x.ActiveWindow() == previewWindow->Handle()->winId(); }));

    stop = [&](gui::TForm&) { x.Key(kXEscape); };
    EXPECT_TRUE(control.Print());
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.onTop) << seen.stacking;
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(seen.stopped) << "Esc closed the progress window";
    auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(printer->LastJobs().empty()) << "the stopped print was sent";
    previewTakes(preview, kXEnd, "Страница 7 из 7"_cp);

    seen = {};
    stop = [&](gui::TForm& progressWindow) {
      QWidget* cancel = progressWindow.CancelButton()->Handle();
      const QPoint at = cancel->mapToGlobal(cancel->rect().center());
      x.Click(at.x(), at.y());
    };
    report::TfrxCustomExportFilter* filter = nullptr;
    report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
    for (int i = 0; i < filters.Count(); ++i)
      if (filters.GetExportFilterItem(i)->Filter->ClassName() == "TfrxODSExport")
        filter = filters.GetExportFilterItem(i)->Filter;
    ASSERT_NE(filter, nullptr);
    filter->ShowDialog = false;
    filter->ShowProgress = true;
    filter->FileName = rtl::FromNativePath(ods);
    EXPECT_TRUE(control.Export(filter));
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.onTop) << seen.stacking;
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(seen.stopped) << "the click on Cancel closed the progress window";
    EXPECT_FALSE(std::filesystem::exists(ods)) << "the stopped export left its file";
    previewTakes(preview, kXHome, "Страница 1 из 7"_cp);
  });
  ASSERT_TRUE(server.WaitForJobs()) << server.ErrorLog();
  EXPECT_FALSE(std::filesystem::exists(server.OutputFile())) << "a page of the stopped print was printed";
}

// Every place that writes a file the user names or keeps, as the program
// installs it: the export filters of the preview, a picture export, the
// main window's "Сохранить…" and its Zarnik.ini. Each replaces only what it
// writes: a file of the user's beside it stays (and one in a page's folder
// of pictures), the file it replaces keeps the permissions the user gave
// it, and a name that is a symbolic link is written through to the file it
// leads to, the link staying a link. A new writing place joins the table.
TEST_F(ReportWindow, EveryWritingPlaceReplacesOnlyItsOwnFileAndWritesThroughALink) {
  namespace fs = std::filesystem;
  struct TPlace {
    std::string what;
    fs::path given;     // the name the user gives
    fs::path file;      // the file it writes
    fs::path pictures;  // a folder it also writes into, or none
    std::function<void(const fs::path& given)> write;
    bool inPreview;
  };
  preview::TfrxPreview* control = nullptr;
  auto exportWith = [&control](report::TfrxCustomExportFilter* filter) {
    return [&control, filter](const fs::path& given) {
      filter->ShowDialog = false;
      filter->OverwritePrompt = false;
      filter->FileName = rtl::FromNativePath(given.string());
      EXPECT_TRUE(control->Export(filter)) << filter->ClassName();
    };
  };
  std::vector<TPlace> places;
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  for (int i = 0; i < filters.Count(); ++i) {
    report::TfrxCustomExportFilter* filter = filters.GetExportFilterItem(i)->Filter;
    const TReader* reader = ReaderOf(filter->ClassName());
    ASSERT_NE(reader, nullptr) << filter->ClassName();
    const std::string what = filter->ClassName();
    const fs::path at = folder / "places" / what;
    const fs::path file = at / (std::string("report") + reader->extension);
    places.push_back(
        {what, file, file, what == "TfrxHTMLExport" ? at / "report.files" : fs::path(), exportWith(filter), true});
  }
  rtl::TComponent pictureOwner(nullptr);
  report::vuzCreatePictureExports(&pictureOwner);
  for (int i = 0; i < pictureOwner.ComponentCount(); ++i)
    if (auto* png = dynamic_cast<report::TfrxPNGExport*>(pictureOwner.Components(i))) {
      png->PageNumbers = "1";
      const fs::path at = folder / "places" / "TfrxPNGExport";
      places.push_back({"TfrxPNGExport", at / "picture.png", at / "picture.1.png", {}, exportWith(png), true});
    }
  places.push_back({"TfrxPreview.SaveToFile",
                    folder / "places" / "prepared" / "report.fp3",
                    folder / "places" / "prepared" / "report.fp3",
                    {},
                    [&control](const fs::path& given) { control->SaveToFile(rtl::FromNativePath(given.string())); },
                    true});
  places.push_back({"Сохранить…",
                    folder / "places" / "save" / "process.zrn",
                    folder / "places" / "save" / "process.zrn",
                    {},
                    [&](const fs::path& given) {
                      dialogs.ChooseFile(rtl::FromNativePath(given.string()));
                      form->AFileSave->Execute();
                      EXPECT_EQ(dialogs.PendingAnswers(), 0);
                    },
                    false});
  places.push_back({"TfsXMLDocument.SaveToFile",
                    folder / "places" / "script" / "doc.xml",
                    folder / "places" / "script" / "doc.xml",
                    {},
                    [](const fs::path& given) {
                      script::TfsXMLDocument doc;
                      doc.Root()->Name = "written";
                      doc.SaveToFile(rtl::FromNativePath(given.string()));
                    },
                    false});
  // A script's own file, made with fmCreate as its author asks.
  places.push_back({"TFileStream.Create(fmCreate) in a script",
                    folder / "places" / "stream" / "out.bin",
                    folder / "places" / "stream" / "out.bin",
                    {},
                    [&](const fs::path& given) {
                      script::TfsScript program(nullptr);
                      program.ParentScript = form->vuzReport1->Script();
                      program.SyntaxType = "PascalScript";
                      program.Lines.SetText("var f: TFileStream;\nbegin\n  f := TFileStream.Create('" +
                                            rtl::FromNativePath(given.string()) +
                                            "', fmCreate);\n  f.Write('written', 7);\n  f.Free;\nend.");
                      ASSERT_TRUE(program.Compile()) << rtl::AnsiToUtf8(program.ErrorMessage);
                      program.Execute();
                    },
                    false});
  const fs::path note = folder / "Data" / app::TForm1::NoteFileName("991231_2359.bin").c_str();
  places.push_back({"WriteNote",
                    note,
                    note,
                    {},
                    [](const fs::path&) { app::TForm1::WriteNote("991231_2359.bin", 1, "written"); },
                    false});
  places.push_back({"TfrxReport.SaveToFile",
                    folder / "places" / "template" / "report.fr3",
                    folder / "places" / "template" / "report.fr3",
                    {},
                    [&](const fs::path& given) { form->vuzReport1->SaveToFile(rtl::FromNativePath(given.string())); },
                    false});
  places.push_back({"TMemIniFile.UpdateFile",
                    folder / "places" / "ini" / "settings.ini",
                    folder / "places" / "ini" / "settings.ini",
                    {},
                    [](const fs::path& given) {
                      rtl::TMemIniFile ini(rtl::FromNativePath(given.string()));
                      ini.WriteString("Places", "Written", "yes");
                      ini.UpdateFile();
                    },
                    false});
  places.push_back({"TStringList.SaveToFile",
                    folder / "places" / "list" / "lines.txt",
                    folder / "places" / "list" / "lines.txt",
                    {},
                    [](const fs::path& given) {
                      rtl::TStringList lines;
                      lines.Add("written");
                      lines.SaveToFile(rtl::FromNativePath(given.string()));
                    },
                    false});
  // The archive file an import writes: a process saved to a file of its
  // own, then opened again.
  const AnsiString archived = form->RowFileName(2);
  const fs::path processFile = folder / "places" / "import" / "process.zrn";
  fs::create_directories(processFile.parent_path());
  dialogs.ChooseFile(rtl::FromNativePath(processFile.string()));
  form->StringGridProcessList->SetRow(2);
  form->AFileSave->Execute();
  ASSERT_TRUE(fs::exists(processFile));
  places.push_back({"Открыть… (the archive)",
                    processFile,
                    folder / "Data" / archived.c_str(),
                    {},
                    [&](const fs::path& given) {
                      dialogs.ChooseFile(rtl::FromNativePath(given.string()));
                      form->AFileOpen->Execute();
                      EXPECT_EQ(dialogs.PendingAnswers(), 0);
                    },
                    false});
  places.push_back({"Flash.bin",
                    folder / "Flash.bin",
                    folder / "Flash.bin",
                    {},
                    [&](const fs::path&) {
                      clock.Advance(3000);
                      form->AFlashExecute(form->AFlash);
                    },
                    false});
  places.push_back({"Zarnik.ini",
                    folder / "Zarnik.ini",
                    folder / "Zarnik.ini",
                    {},
                    [&](const fs::path&) { app::TForm1::IniWrite("Places", "Written", "yes"); },
                    false});

  // Each place twice: over a file of the user's, and through a link.
  const fs::perms mine = fs::perms::owner_read | fs::perms::owner_write;
  const fs::path elsewhere = folder / "elsewhere";
  auto over = [&](const TPlace& p) {
    SCOPED_TRACE(p.what + " over a file of the user's");
    fs::create_directories(p.file.parent_path());
    support::WriteFile(p.file.string(), "old");
    fs::permissions(p.file, mine);
    const fs::path neighbour = p.file.parent_path() / ("neighbour of " + p.file.filename().string());
    support::WriteFile(neighbour.string(), "mine");
    if (!p.pictures.empty()) {
      fs::create_directories(p.pictures);
      support::WriteFile((p.pictures / "keep.txt").string(), "mine");
    }
    p.write(p.given);
    EXPECT_NE(support::ReadFile(p.file.string()), "old");
    EXPECT_EQ(fs::status(p.file).permissions(), mine);
    EXPECT_EQ(support::ReadFile(neighbour.string()), "mine");
    if (!p.pictures.empty()) {
      EXPECT_EQ(support::ReadFile((p.pictures / "keep.txt").string()), "mine");
      EXPECT_GT(std::distance(fs::directory_iterator(p.pictures), fs::directory_iterator()), 1)
          << "the page's pictures are there too";
    }
    for (const auto& e : fs::directory_iterator(p.file.parent_path())) {
      EXPECT_EQ(e.path().filename().string().find(".zarnik"), std::string::npos) << e.path();
      EXPECT_EQ(e.path().filename().string().find("~zarnik"), std::string::npos) << e.path();
    }
  };
  auto throughALink = [&](const TPlace& p) {
    SCOPED_TRACE(p.what + " through a link");
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / p.file.filename();
    support::WriteFile(target.string(), "old");
    fs::permissions(target, mine);
    fs::remove(p.file);
    fs::create_symlink(target, p.file);
    p.write(p.given);
    EXPECT_TRUE(fs::is_symlink(p.file));
    EXPECT_NE(support::ReadFile(target.string()), "old");
    EXPECT_EQ(fs::status(target).permissions(), mine);
  };
  WithPreview([&](preview::TfrxPreviewForm& preview) {
    control = &preview::vuzPreviewFormControl(preview);
    for (const TPlace& p : places)
      if (p.inPreview) {
        over(p);
        throughALink(p);
      }
  });
  for (const TPlace& p : places)
    if (!p.inPreview) {
      over(p);
      throughALink(p);
    }
}
