/*
 * Checks the print destination layer against a private print server that is started once for the
 * suite. The tests list queues and read a queue's media, margins, trays and duplex. They show the
 * printer's own paper and tray names and turn failures into Russian messages. Every fixture test
 * skips when the server cannot run. Queues are added at run time from PPD text, and a PDF job's
 * output is read back through pdftotext. One test points the layer at a second server and then
 * back at the shared one.
 */
#include "platform/print/print_destinations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gfx/document_canvas.h"
#include "platform/print/shown_names_p.h"
#include "platform/rtl/streams.h"
#include "support/external_tools.h"
#include "support/watchdog.h"
#include "tests/platform/print/private_print_server.h"

namespace {

// One server is shared by every test in the suite. SetServer points at it only when it started,
// and SetUp skips each test with the server's reason otherwise.
class PrintDestinations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PrivatePrintServer;
    if (server_->Available()) print::SetServer(server_->Server());
  }
  // The layer's server name is cleared before the server is deleted, so it does not keep naming a
  // server that is gone.
  static void TearDownTestSuite() {
    print::SetServer("");
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->Available()) GTEST_SKIP() << server_->Reason();
  }
  static PrivatePrintServer* server_;
};
PrivatePrintServer* PrintDestinations::server_ = nullptr;

// Matches a size to within 1 mm each way, which lets 215.9 by 279.4 mm find Letter. Returns null
// when no size matches.
const print::TMedia* FindMedia(const print::TDestination& d, double w, double h) {
  for (const print::TMedia& m : d.Media)
    if (std::abs(m.WidthMM - w) < 1 && std::abs(m.HeightMM - h) < 1) return &m;
  return nullptr;
}

TEST_F(PrintDestinations, ListsTheQueueAsDefault) {
  std::string def;
  // Returns every queue name and also fills def with the default one.
  const std::vector<std::string> names = print::DestinationNames(&def);
  EXPECT_NE(std::find(names.begin(), names.end(), PrivatePrintServer::kQueue), names.end());
  EXPECT_EQ(def, PrivatePrintServer::kQueue);
}

TEST_F(PrintDestinations, DescribesMediaMarginsTraysAndDuplex) {
  print::TDestination d;
  std::string error;
  ASSERT_TRUE(print::QueryDestination(PrivatePrintServer::kQueue, d, error)) << error;
  EXPECT_EQ(d.DpiX, 300);
  EXPECT_EQ(d.DpiY, 300);
  const print::TMedia* a4 = FindMedia(d, 210, 297);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(d.DefaultMedia, a4->Name);
  // 11.34 and 14.17 points: 4 and 5 mm.
  EXPECT_NEAR(a4->LeftMM, 4.0, 0.05);
  EXPECT_NEAR(a4->BottomMM, 5.0, 0.05);
  EXPECT_NE(FindMedia(d, 148, 210), nullptr);
  EXPECT_NE(FindMedia(d, 215.9, 279.4), nullptr);
  std::vector<std::string> trays;
  for (const print::TTray& t : d.Trays) trays.push_back(t.Keyword);
  EXPECT_NE(std::find(trays.begin(), trays.end(), "auto"), trays.end());
  EXPECT_NE(std::find(trays.begin(), trays.end(), "manual"), trays.end());
  // At least four trays, with auto and manual among them.
  EXPECT_GE(trays.size(), 4u);
  EXPECT_TRUE(d.CanDuplex);
  // The queue can print on both sides, yet its default is one-sided.
  EXPECT_EQ(d.DefaultSides, print::kOneSided);
}

// A printer whose PPD names its sizes and trays for people, Latin-1 text
// included ("Bac arri\xe8re"), and a tray without a text of its own.
const std::string kNamedTraysPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ZNAMED.PPD"
*Manufacturer: "Zarnik"
*Product: "(Zarnik Named)"
*ModelName: "Zarnik Named"
*ShortNickName: "Zarnik Named"
*NickName: "Zarnik Named"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*FileSystem: False
*cupsVersion: 2.4
*cupsFilter: "application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*PageSize Letter/US Letter: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "11.34 14.17 578.27 827.72"
*ImageableArea Letter/US Letter: "18 36 594 756"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595.28 841.89"
*PaperDimension Letter/US Letter: "612 792"
*OpenUI *InputSlot/Media Source: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: ""
*InputSlot Manual/Manual Feed: ""
*InputSlot RearFeed/Bac arri)PPD"
                                   "\xe8"
                                   R"PPD(re: ""
*InputSlot Tray2: ""
*CloseUI: *InputSlot
*DefaultFont: Courier
*Font Courier: Standard "(001.004)" Standard ROM
)PPD";

// Gives the tray's shown name, or a marker naming the keyword, so a failed check shows which tray
// was missing.
std::string ShownTray(const print::TDestination& d, const std::string& keyword) {
  for (const print::TTray& t : d.Trays)
    if (t.Keyword == keyword) return t.DisplayName;
  return "(no tray " + keyword + ")";
}

// The same lookup for paper sizes, by media name.
std::string ShownMedia(const print::TDestination& d, const std::string& keyword) {
  for (const print::TMedia& m : d.Media)
    if (m.Name == keyword) return m.DisplayName;
  return "(no media " + keyword + ")";
}

// People see the printer's own names; the keywords stay for the jobs. A text
// that neither the PPD nor CUPS has (CUPS's own follow the user's language:
// English has "Tray 2", Russian and C none) leaves the keyword.
TEST_F(PrintDestinations, ShowsThePrintersOwnPaperAndTrayNames) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  // Adds a queue from the PPD text above; when that fails, the server's error log is printed.
  ASSERT_TRUE(server_->AddPpdQueue("ZarnikNamed", kNamedTraysPpd)) << server_->ErrorLog();
  print::TDestination d;
  std::string error;
  ASSERT_TRUE(print::QueryDestination("ZarnikNamed", d, error)) << error;
  EXPECT_EQ(ShownMedia(d, "iso_a4_210x297mm"), "A4");
  EXPECT_EQ(ShownMedia(d, "na_letter_8.5x11in"), "US Letter");
  EXPECT_EQ(ShownTray(d, "tray-1"), "Tray 1");
  EXPECT_EQ(ShownTray(d, "manual"), "Manual Feed");
  EXPECT_EQ(ShownTray(d, "rear-feed"), "Bac arri\xc3\xa8re");  // UTF-8
  EXPECT_THAT(ShownTray(d, "tray-2"), ::testing::AnyOf("Tray 2", "tray-2"));
}

// A driverless queue's PPD is written by the scheduler from the printer's
// IPP answers: its choices carry no texts, so CUPS's own texts or the
// keywords are shown.
TEST_F(PrintDestinations, ADriverlessQueueShowsCupsTextsOrKeywords) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  // Skips rather than fails where a driverless queue cannot be made.
  if (!server_->AddDriverlessQueue("ZarnikEverywhere")) GTEST_SKIP() << "lpadmin -m everywhere is not available here";
  print::TDestination d;
  std::string error;
  ASSERT_TRUE(print::QueryDestination("ZarnikEverywhere", d, error)) << error;
  EXPECT_EQ(ShownMedia(d, "iso_a4_210x297mm"), "A4");
  EXPECT_THAT(ShownTray(d, "manual"), ::testing::AnyOf("Manual", "manual"));
  EXPECT_THAT(ShownTray(d, "auto"), ::testing::AnyOf("Automatic", "auto"));
  // Whichever text is chosen, no tray is shown with an empty name.
  for (const print::TTray& t : d.Trays) EXPECT_FALSE(t.DisplayName.empty()) << t.Keyword;
}

// The scheduler's keywords for InputSlot names are what the naming rule
// foresees, so each tray finds its PPD text by name.
TEST_F(PrintDestinations, TrayKeywordsFollowTheSlotNames) {
  support::Watchdog watchdog(std::chrono::seconds(120));
  const std::vector<std::string> names = {"Auto", "Upper",         "Lower",    "Middle",     "Cassette", "MultiPurpose",
                                          "MP",   "LargeCapacity", "Envelope", "RearFeed",   "Tray2",    "Tray_3",
                                          "4",    "PhotoTray",     "Side",     "ManualFeed", "Roll",     "CDTray",
                                          "Disc"};
  // The added slots go in ahead of Tray1, so they come first in Trays and index i matches
  // names[i]. The PPD's own four slots follow, which gives 19 + 4 = 23 trays.
  std::string ppd = kNamedTraysPpd;
  std::string slots;
  for (const std::string& n : names) slots += "*InputSlot " + n + "/Slot " + n + ": \"\"\n";
  ppd.insert(ppd.find("*InputSlot Tray1/"), slots);
  ASSERT_TRUE(server_->AddPpdQueue("ZarnikSlots", ppd)) << server_->ErrorLog();
  print::TDestination d;
  std::string error;
  ASSERT_TRUE(print::QueryDestination("ZarnikSlots", d, error)) << error;
  ASSERT_EQ(d.Trays.size(), names.size() + 4);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each keyword must equal what InputSlotKeyword makes of the slot name, and each shown name
    // must be the "Slot name" text written for it.
    EXPECT_EQ(d.Trays[i].Keyword, print::InputSlotKeyword(names[i])) << names[i];
    EXPECT_EQ(d.Trays[i].DisplayName, "Slot " + names[i]);
  }
}

TEST_F(PrintDestinations, UnknownDestinationIsAnErrorNotACrash) {
  print::TDestination d;
  std::string error;
  // A failed query returns false with the message; SubmitJob returns 0 where a job id would be.
  EXPECT_FALSE(print::QueryDestination("NoSuchQueue", d, error));
  EXPECT_EQ(error, "Принтер \"NoSuchQueue\" не найден");
  EXPECT_EQ(print::SubmitJob("NoSuchQueue", {}, "x", error), 0);
  EXPECT_EQ(error, "Принтер \"NoSuchQueue\" не найден");
}

// A queue that refuses jobs: the user reads why in Russian, with the
// printer's name, not the server's English.
TEST_F(PrintDestinations, AQueueThatRefusesJobsSaysSoInRussian) {
  const std::string queue = PrivatePrintServer::kQueue;
  // The queue accepts jobs again right after the submit and before any check, so later tests get
  // an accepting queue even if this test fails.
  PrivatePrintServer::Run("cupsreject -h " + server_->Server() + " " + queue + " 2>&1");
  std::string error;
  const int id = print::SubmitJob(queue, {}, "%PDF-1.4\n", error);
  PrivatePrintServer::Run("cupsaccept -h " + server_->Server() + " " + queue + " 2>&1");
  EXPECT_EQ(id, 0);
  EXPECT_EQ(error, "Не могу создать задание печати на принтере \"ZarnikPDF\". Принтер не принимает задания");
}

// The print server stopped after the program started: the printer is not
// missing, the server does not answer, and the user reads that.
TEST_F(PrintDestinations, AStoppedServerIsSaidNotToAnswer) {
  // A second server of this test's own, so stopping it leaves the shared server running.
  PrivatePrintServer other;
  if (!other.Available()) GTEST_SKIP() << other.Reason();
  print::SetServer(other.Server());
  print::TDestination d;
  std::string error;
  // While the second server runs, the same queue is found on it.
  EXPECT_TRUE(print::QueryDestination(PrivatePrintServer::kQueue, d, error)) << error;
  // After the stop, both the query and the submit say the server does not answer, rather than that
  // the printer is missing.
  other.Stop();
  EXPECT_FALSE(print::QueryDestination(PrivatePrintServer::kQueue, d, error));
  EXPECT_EQ(error, "Сервер печати не отвечает");
  EXPECT_EQ(print::SubmitJob(PrivatePrintServer::kQueue, {}, "%PDF-1.4\n", error), 0);
  EXPECT_EQ(error, "Сервер печати не отвечает");
  // Points the layer back at the shared server for the tests that follow.
  print::SetServer(server_->Server());
}

TEST(PrintStatusText, EveryStatusReadsInRussian) {
  // Each of the 33 statuses from 0x0400 to 0x0420 must read without a single Latin letter.
  for (int status = 0x0400; status <= 0x0420; ++status) {
    const std::string text = print::PrintStatusText(status);
    EXPECT_EQ(text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << std::hex << status << ": " << text;
  }
  EXPECT_EQ(print::PrintStatusText(0x0506), "Принтер не принимает задания");
  EXPECT_EQ(print::PrintStatusText(0x0502), "Сервер печати не отвечает");
  // An unknown status falls back to a general text that shows the code in decimal: 0x0777 is 1911.
  EXPECT_EQ(print::PrintStatusText(0x0777), "Ошибка сервера печати (код 1911)");
}

TEST_F(PrintDestinations, APdfJobWithPageRangeAndCopiesLandsAsPdf) {
  if (support::FindTool("pdftotext").empty()) GTEST_SKIP() << support::Missing("pdftotext", "poppler-utils");
  rtl::TMemoryStream pdf;
  {
    // Three pages of 595 by 842 at 72 dpi, each with one word, so each page can be told apart in
    // the printed text.
    gfx::TDocumentCanvas c(pdf, gfx::TDocumentFormat::Pdf, 72, 72);
    for (const char16_t* text : {u"first", u"second", u"third"}) {
      c.BeginPage({595, 842});
      c.TextOutW(100, 100, text);
      c.EndPage();
    }
    c.EndDocument();
  }
  print::TJob job;
  job.Title = "range";
  // Pages 2 and 3, two uncollated copies: the output should read second, second, third, third,
  // with no first.
  job.PageRanges = "2-3";
  job.Copies = 2;
  job.Collate = false;
  std::string error;
  ASSERT_GT(print::SubmitJob(PrivatePrintServer::kQueue, job, pdf.Bytes(), error), 0) << error;
  // Waits for the job to finish before the queue's output file is read.
  ASSERT_TRUE(server_->WaitForJobs()) << server_->ErrorLog();
  const std::string text = PrivatePrintServer::Run("pdftotext " + server_->OutputFile() + " - 2>&1");
  // Uncollated copies: each page twice before the next.
  const std::size_t s1 = text.find("second"), s2 = text.find("second", s1 + 1), t1 = text.find("third");
  // A second "second" must exist and come before the first "third".
  ASSERT_NE(s2, std::string::npos) << text;
  EXPECT_LT(s2, t1) << text;
  EXPECT_EQ(text.find("first"), std::string::npos) << text;
}

}  // namespace
