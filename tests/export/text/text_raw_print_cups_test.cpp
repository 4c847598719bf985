// Printing the text export's file after the export, on a raw queue of the
// tests' private print server (cupsd): what reaches the printer is exactly
// the printer's initialisation followed by the exported file, once per copy,
// and the user's file stays as exported.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "engine_fixture.h"
#include "export/core/vuzExportRes.h"
#include "export/text/vuzExportTXT.h"
#include "platform/print/print_destinations.h"
#include "platform/rtl/files.h"
#include "preview/vuzPrinter.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassReport.h"
#include "tests/preview/print_server_suite.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

using namespace rtl::literals;
using rtl::AnsiString;

constexpr const char* kRawQueue = "ZarnikRaw";

class TextRawPrinting : public preview_test::PrintServerSuite {
 protected:
  static void SetUpTestSuite() {
    PrintServerSuite::SetUpTestSuite();
    if (server_->Available()) rawQueue_ = server_->AddRawQueue(kRawQueue);
  }
  void SetUp() override {
    PrintServerSuite::SetUp();
    if (IsSkipped()) return;
    if (!rawQueue_) GTEST_SKIP() << "the raw queue could not be made: " << server_->ErrorLog();
    report::vuzLoadExportResources();
    preview::vuzResetPrinters();
  }
  engine_test::EngineScope scope;
  support::ScratchFolder dir;
  static bool rawQueue_;
};
bool TextRawPrinting::rawQueue_ = false;

}  // namespace

TEST_F(TextRawPrinting, EachCopyIsTheInitialisationAndTheExportedFile) {
  // 60 framed Cyrillic rows over two pages: more than 1024 bytes, so the
  // file goes to the printer in several blocks.
  engine_test::ReportBuilder b;
  report::TfrxReportPage* page = b.AddPage();
  std::vector<engine_test::TableDataSet::Row> rows;
  for (int i = 1; i <= 60; ++i) rows.push_back({rtl::Variant(i), rtl::Variant(AnsiString("Строка"_cp))});
  auto& data = b.AddDataSet("Rows", {"N", "T"}, rows);
  auto* band = b.AddDataBand(page, 0, 24, data);
  auto* n = b.AddMemo(band, 0, 0, 70, 24, "[Rows.\"N\"]");
  auto* t = b.AddMemo(band, 70, 0, 210, 24, "[Rows.\"T\"] [Rows.\"N\"]");
  n->Frame()->SetTyp(15);
  t->Frame()->SetTyp(15);
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  ASSERT_GE(b.Store().GetCount(), 2);

  const int queue = preview::vuzPrinters().IndexOf(kRawQueue);
  ASSERT_GE(queue, 0);
  preview::vuzPrinters().SetPrinterIndex(queue);
  report::TfrxTXTExport f(nullptr);
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.Report = &b.Report();
  f.FileName = dir.File("rows.txt");
  f.Borders = true;
  f.Pseudogrpahic = true;
  f.OEMCodepage = true;
  f.PrintAfter = true;
  f.PrinterDialog = false;
  f.Copies = 2;
  f.SelectedPrinterType = 1;                     // EPSON
  f.PrinterTypes[1].Commands[0].Enabled = true;  // Reset
  f.PrinterTypes[1].Commands[5].Enabled = true;  // Bold
  ASSERT_TRUE(b.Store().Export(&f));
  ASSERT_TRUE(server_->WaitForJobs(std::chrono::seconds(60), kRawQueue)) << server_->ErrorLog();

  const std::string exported = support::ReadFile(dir.File("rows.txt"));
  ASSERT_GT(exported.size(), 2048u);
  EXPECT_EQ(exported.find("\x1B@"), std::string::npos);  // the user's file has no initialisation
  const std::string expected = f.InitString + exported;
  EXPECT_EQ(f.InitString.substr(0, 2), "\x1B@");
  // Two jobs, each document as the server received and spooled it.
  const std::string jobs =
      PrivatePrintServer::Run("lpstat -h " + server_->Server() + " -W completed -o " + kRawQueue + " 2>&1");
  const std::regex id(std::string(kRawQueue) + "-(\\d+)");
  int count = 0;
  for (auto it = std::sregex_iterator(jobs.begin(), jobs.end(), id); it != std::sregex_iterator(); ++it) {
    ++count;
    const std::string job = server_->SpooledDocument(std::stoi((*it)[1].str()));
    EXPECT_TRUE(job == expected) << "job " << (*it)[1].str() << ": " << job.size() << " bytes, " << expected.size()
                                 << " expected";
  }
  EXPECT_EQ(count, 2) << jobs;
  // Sent as raw data, which no filter touches.
  const std::string log = server_->ErrorLog();
  EXPECT_NE(log.find("File of type application/vnd.cups-raw"), std::string::npos) << log;
}

namespace {

// A one-page report named as people know it, exported with printing after.
struct NamedReport {
  NamedReport() {
    report::TfrxReportPage* page = b.AddPage();
    auto* title = b.AddBand<report::TfrxReportTitle>(page, 0, 24);
    b.AddMemo(title, 0, 0, 300, 24, "Журнал сушки");
    b.Report().ReportOptions()->Name = "Журнал сушки"_cp;
  }
  engine_test::ReportBuilder b;
};

void PrintAfterExport(report::TfrxTXTExport& f, report::TfrxReport& r, const std::string& file) {
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.Report = &r;
  f.FileName = file;
  f.PrintAfter = true;
  f.PrinterDialog = false;
}

}  // namespace

// The job carries the report's name, not the name of the copy it spooled,
// and goes to the queue chosen, whatever characters the name and the queue
// hold (é, Greek, CJK, emoji: the spooler gets them as themselves, not as
// "?" or the bytes the program keeps them in). A report without a name is
// titled by its file's name.
TEST_F(TextRawPrinting, TheJobIsTitledWithTheReportsName) {
  if (server_->JobAttributes(0).empty()) GTEST_SKIP() << support::Missing("ipptool", "cups-ipp-utils");
  const struct Row {
    std::string name;   // UTF-8; empty: the report has none
    std::string file;   // UTF-8, the report's file
    std::string queue;  // UTF-8
    std::string title;  // UTF-8, the job's name
  } rows[] = {
      {"\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB \xD1\x81\xD1\x83\xD1\x88\xD0\xBA\xD0\xB8", "", kRawQueue,
       "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB \xD1\x81\xD1\x83\xD1\x88\xD0\xBA\xD0\xB8"},
      {"M\xC3\xBCller_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80", "", "Raw_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80",
       "M\xC3\xBCller_\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80"},
      {"Ren\xC3\xA9"
       "e",
       "",
       "Ren\xC3\xA9"
       "e",
       "Ren\xC3\xA9"
       "e"},
      {"\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
       "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},
      {"\xE4\xB8\xAD\xE6\x96\x87\xE7\x9B\x98", "", "\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA",
       "\xE4\xB8\xAD\xE6\x96\x87\xE7\x9B\x98"},
      {"\xF0\x9F\x93\x81\xF0\x9F\x98\x80", "", "\xF0\x9F\x93\x81\xF0\x9F\x98\x80", "\xF0\x9F\x93\x81\xF0\x9F\x98\x80"},
      {"", "/tmp/\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1/\xE4\xB8\xAD\xE6\x96\x87_\xF0\x9F\x98\x80.fr3", kRawQueue,
       "\xE4\xB8\xAD\xE6\x96\x87_\xF0\x9F\x98\x80.fr3"},
  };
  for (const Row& row : rows) {
    if (row.queue != kRawQueue) {
      ASSERT_TRUE(server_->AddRawQueue(row.queue)) << row.queue << server_->ErrorLog();
    }
  }
  preview::vuzResetPrinters();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title + " on " + row.queue);
    NamedReport named;
    named.b.Report().ReportOptions()->Name = rtl::FromNativeText(row.name);
    named.b.Report().SetFileName(rtl::FromNativePath(row.file));
    ASSERT_TRUE(named.b.Prepare()) << named.b.Errors();
    const int queue = preview::vuzPrinters().IndexOf(preview::vuzPrinterNameOfQueue(row.queue));
    ASSERT_GE(queue, 0);
    preview::vuzPrinters().SetPrinterIndex(queue);
    auto* printer = dynamic_cast<preview::TfrxPrinter*>(preview::vuzPrinters().GetCurrentPrinter());
    ASSERT_NE(printer, nullptr);
    report::TfrxTXTExport f(nullptr);
    PrintAfterExport(f, named.b.Report(), dir.File("log.txt"));
    ASSERT_TRUE(named.b.Store().Export(&f)) << named.b.Errors();
    ASSERT_EQ(printer->LastJobs().size(), 1u);
    ASSERT_TRUE(server_->WaitForJobs(std::chrono::seconds(60), row.queue)) << server_->ErrorLog();
    const int job = printer->LastJobs()[0];
    const std::string attributes = server_->JobAttributes(job);
    EXPECT_NE(attributes.find("job-name (nameWithoutLanguage) = " + row.title + "\n"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("document-name-supplied (nameWithoutLanguage) = " + row.title + "\n"), std::string::npos)
        << attributes;
    // The job went to the queue chosen (its URI escapes what is not ASCII).
    std::string uri;
    for (unsigned char c : row.queue) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(escaped);
    }
    EXPECT_NE(attributes.find("job-printer-uri (uri) = ipp://localhost:" +
                              server_->Server().substr(server_->Server().rfind(':') + 1) + "/printers/" + uri + "\n"),
              std::string::npos)
        << attributes;
  }
  for (const Row& row : rows)
    if (row.queue != kRawQueue) server_->RemoveQueue(row.queue);
  preview::vuzResetPrinters();
}

// The queue was removed after it was chosen: the export answers false and
// the report's errors say which queue refused the job.
TEST_F(TextRawPrinting, AQueueRemovedBeforePrintingFailsTheExport) {
  ASSERT_TRUE(server_->AddRawQueue("ZarnikRawGone")) << server_->ErrorLog();
  preview::vuzResetPrinters();
  NamedReport named;
  named.b.Report().EngineOptions()->SetSilentMode(true);
  ASSERT_TRUE(named.b.Prepare()) << named.b.Errors();
  preview::vuzPrinters().SetPrinterIndex(preview::vuzPrinters().IndexOf("ZarnikRawGone"));
  ASSERT_EQ(preview::vuzPrinters().GetCurrentPrinter()->Name(), "ZarnikRawGone");
  server_->RemoveQueue("ZarnikRawGone");
  report::TfrxTXTExport f(nullptr);
  PrintAfterExport(f, named.b.Report(), dir.File("log.txt"));
  EXPECT_FALSE(named.b.Store().Export(&f));
  EXPECT_NE(named.b.Errors().find("ZarnikRawGone"), std::string::npos) << named.b.Errors();
  // The exported file itself was written and stays.
  EXPECT_NE(support::ReadFile(dir.File("log.txt")).find("Журнал сушки"_cp), std::string::npos);
}

}  // namespace export_test
