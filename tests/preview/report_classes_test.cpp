// The store with the engine's own page class and the preview library's
// start-up hooks: a real run reading its template back, and the printer a
// report names made current.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/scope_guard.h"
#include "preview/vuzPreviewObjects.h"
#include "preview/vuzPreviewPages.h"
#include "preview/vuzPreviewStartup.h"
#include "preview/vuzPrinter.h"
#include "report/vuzClass.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"
#include "store_fixture.h"
#include "tests/preview/log_report.h"
#include "tests/preview/recording_printer.h"

namespace preview_test {

using rtl::operator""_cp;

namespace {

struct Started {
  Started() {
    report::ReportClassesStartup();
    preview::vuzPreviewStartup();
  }
  ~Started() {
    preview::vuzPreviewShutdown();
    report::ReportClassesShutdown();
  }
};

}  // namespace

TEST(PreviewStartup, NewPagesTakeTheCurrentPrintersPaper) {
  Started started;
  if (preview::vuzPrinters().HasPhysicalPrinters()) GTEST_SKIP() << "a printer is installed";
  report::TfrxReportPage page(nullptr);
  page.SetPaperSize(11);  // A5
  page.SetDefaults();
  EXPECT_EQ(page.PaperSize(), 9);  // the virtual printer's A4
  EXPECT_EQ(page.PaperWidth(), 210);
  EXPECT_EQ(page.LeftMargin(), 10);
}

TEST(PreviewStartup, EngineReportPagesGoThroughTheStore) {
  Started started;
  StoreFixture f;
  report::TfrxReportPage page(nullptr);
  page.SetName("Page1");
  page.SetPaperSize(11);  // A5 148 x 210
  page.SetLeftMargin(15);
  auto* band = new TestDataBand(&page);
  band->SetBounds(0, 0, 500, 20);
  auto* memo = new TestMemo(band);
  memo->SetBounds(0, 0, 100, 20);
  f.store->AddPageAction = report::apAdd;
  f.store->AddSourcePage(&page);
  f.store->AddPage(&page);
  memo->Text = "one";
  f.store->AddObject(band);
  f.store->Finish();
  EXPECT_EQ(f.store->Tree().Page(0)->Name, "page0");
  auto* built = dynamic_cast<report::TfrxReportPage*>(f.store->GetPage(0));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->PaperWidth(), 148);
  EXPECT_EQ(built->LeftMargin(), 15);
  ASSERT_EQ(built->Objects().size(), 1u);
  EXPECT_EQ(dynamic_cast<TestMemo*>(built->Objects()[0]->Objects()[0])->Text, "one");
  EXPECT_EQ(f.store->GetPageSize(0).X, 559);  // 148 mm
  // Written back whole, the page is read as the engine's page class.
  built->SetLeftMargin(25);
  f.store->ModifyPage(0, built);
  EXPECT_EQ(f.store->Tree().Page(0)->Name, "TfrxReportPage");
  built = dynamic_cast<report::TfrxReportPage*>(f.store->GetPage(0));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->LeftMargin(), 25);
  EXPECT_EQ(built->Objects().size(), 1u);
  // A page element that names no source page becomes an empty page of that class.
  f.store->Tree().AppendPage("page3");
  EXPECT_NE(dynamic_cast<report::TfrxReportPage*>(f.store->GetPage(1)), nullptr);
  // The store's outline comes from the factory the start-up installs.
  EXPECT_NE(f.store->Outline(), nullptr);
}

// The page background the export driver hands to filters is the engine's
// picture view with the page's look: its colour (none: transparent, no
// fill), frame and picture, stretched over the area inside the margins.
TEST(PreviewStartup, TheExportedPageBackgroundCarriesThePagesLook) {
  struct Seen {
    bool found = false;
    gfx::TColor color = 0;
    unsigned frame = 0;
    int pictureWidth = 0;
    bool stretched = false, keepAspectRatio = true;
    long double left = 0, top = 0, width = 0, height = 0;
  };
  struct BackgroundFilter : report::TfrxCustomExportFilter {
    BackgroundFilter() { ShowDialog = false; }
    void ExportObject(TfrxComponent* object) override {
      if (object->Name() != "_pagebackground") return;
      auto* view = dynamic_cast<report::TfrxPictureView*>(object);
      if (!view) return;
      seen = {true,
              view->Color(),
              view->Frame()->Typ(),
              view->Picture() ? view->Picture()->Width() : -1,
              view->Stretched(),
              view->KeepAspectRatio(),
              view->Left(),
              view->Top(),
              view->Width(),
              view->Height()};
    }
    Seen seen;
  };
  struct Case {
    gfx::TColor pageColor;
    bool picture;
  };
  for (const Case c : {Case{0x80C0FF, true}, Case{report::clTransparent, false}}) {
    SCOPED_TRACE(c.pageColor);
    Started started;
    StoreFixture f;
    // The engine's picture view, not the store tests' stand-in.
    auto& hooks = preview::vuzObjectHooks();
    const auto standIn = hooks.CreatePictureView;
    hooks.CreatePictureView = []() -> TfrxComponent* { return new report::TfrxPictureView(nullptr); };
    rtl::ScopeGuard restore([&] { hooks.CreatePictureView = standIn; });
    report::TfrxReportPage page(nullptr);
    page.SetName("Page1");
    page.SetPaperSize(11);  // A5 148 x 210
    page.SetLeftMargin(15);
    page.SetTopMargin(12);
    page.SetRightMargin(10);
    page.SetBottomMargin(8);
    page.SetColor(c.pageColor);
    page.Frame()->SetTyp(15);
    gfx::TBitmap bitmap;
    bitmap.SetSize(4, 3);
    if (c.picture) page.BackPicture()->SetGraphic(&bitmap);
    f.store->AddPageAction = report::apAdd;
    f.store->AddSourcePage(&page);
    f.store->AddPage(&page);
    f.store->Finish();
    BackgroundFilter filter;
    ASSERT_TRUE(f.store->Export(&filter));
    ASSERT_TRUE(filter.seen.found);
    EXPECT_EQ(filter.seen.color, c.pageColor);
    EXPECT_EQ(filter.seen.frame, 15u);
    EXPECT_EQ(filter.seen.pictureWidth, c.picture ? 4 : 0);
    EXPECT_TRUE(filter.seen.stretched);
    EXPECT_FALSE(filter.seen.keepAspectRatio);
    EXPECT_NEAR(static_cast<double>(filter.seen.left), 15 * report::fr01cm, 1e-9);
    EXPECT_NEAR(static_cast<double>(filter.seen.top), 12 * report::fr01cm, 1e-9);
    EXPECT_NEAR(static_cast<double>(filter.seen.width), std::round(148 * report::fr01cm) - 25 * report::fr01cm, 1e-6);
    EXPECT_NEAR(static_cast<double>(filter.seen.height), std::round(210 * report::fr01cm) - 20 * report::fr01cm, 1e-6);
  }
}

TEST(PreviewStartup, ReportsMakeThisStoreAndItServesThem) {
  Started started;
  report::TfrxReport report;
  auto* store = dynamic_cast<preview::TfrxPreviewPages*>(report.PreviewPages());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Engine, report.Engine());
  EXPECT_EQ(preview::TfrxPreviewPages::StoreOf(&report), store);
  report.PreviewOptions()->PagesInCache = 3;
  report.EngineOptions()->MaxMemSize = 4;
  EXPECT_EQ(store->Host().PagesInCache(), 3);
  EXPECT_EQ(store->Host().MaxMemSize(), 4);

  TemplatePage t;
  report.Engine()->FinalPass = true;
  store->AddPageAction = report::apAdd;
  store->AddSourcePage(t.page.get());
  store->AddPage(t.page.get());
  store->AddObject(t.data);
  store->Finish();

  // A failing export reports into the report's error list (silently here).
  struct FailingFilter : report::TfrxCustomExportFilter {
    FailingFilter() { ShowDialog = false; }
    void ExportObject(TfrxComponent*) override { throw rtl::Exception("disk full"); }
  } filter;
  report.EngineOptions()->NewSilentMode = report::simSilent;
  EXPECT_FALSE(report.Export(&filter));
  EXPECT_EQ(report.Errors().Text(), "disk full\r\n");
  EXPECT_EQ(filter.Report, &report);

  // The report's settings travel with the prepared report.
  report.ReportOptions()->Name = "Продажи"_cp;
  report.PreviewOptions()->OutlineWidth = 150;
  rtl::TMemoryStream saved;
  store->SaveToStream(saved);
  saved.SetPosition(0);
  report::TfrxReport other;
  other.PreviewPages()->LoadFromStream(saved);
  EXPECT_EQ(other.ReportOptions()->Name, "Продажи"_cp);
  EXPECT_EQ(other.PreviewOptions()->OutlineWidth, 150);
  EXPECT_EQ(other.PreviewPages()->GetCount(), 1);
}

// The edge case of the recorder's chart picture: a picture handed to a
// picture view in OnBeforePrint during a real run is gone from the template
// afterwards when DestroyForms is on (the template is read back, the data
// band bound to its dataset again, so a second run builds the same pages),
// and stays when it is off.
TEST(PreviewStartup, ARunUndoesAPictureHandedOverUnlessFormsAreKept) {
  Started started;
  for (bool destroyForms : {true, false}) {
    LogReport log(40);
    report::TfrxReport& r = log.Report();
    r.EngineOptions()->DestroyForms = destroyForms;
    r.EngineOptions()->DoublePass = false;
    auto* view = new report::TfrxPictureView(r.FindObject("PageHeader1"));
    view->SetName("Picture1");
    view->SetBounds(400, 0, 40, 20);
    int handed = 0;
    r.OnBeforePrint = [&](report::TfrxReportComponent* object) {
      if (auto* picture = dynamic_cast<report::TfrxPictureView*>(object); picture && picture->Name() == "Picture1") {
        gfx::TBitmap chart(3, 2);
        picture->Picture()->SetGraphic(&chart);
        ++handed;
      }
    };
    ASSERT_TRUE(r.PrepareReport(true)) << r.Errors().Text();
    const int pages = r.PreviewPages()->GetCount();
    EXPECT_GT(handed, 0);
    auto* after = dynamic_cast<report::TfrxPictureView*>(r.FindObject("Picture1"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Picture()->Empty(), destroyForms) << destroyForms;
    ASSERT_TRUE(r.PrepareReport(true)) << r.Errors().Text();
    EXPECT_EQ(r.PreviewPages()->GetCount(), pages) << "the second run";
  }
}

// SelectPrinter makes the printer PrintOptions names current when the
// printer list knows it, and leaves the current one otherwise.
TEST(PreviewStartup, SelectPrinterPicksANamedPrinterOnly) {
  Started started;
  preview::vuzResetPrinters();
  rtl::ScopeGuard reset([] { preview::vuzResetPrinters(); });
  preview::TfrxPrinters& printers = preview::vuzPrinters();
  const int a = printers.AddPrinter(std::make_unique<RecordingPrinter>(true, "Office"));
  const int b = printers.AddPrinter(std::make_unique<RecordingPrinter>(true, "Workshop"));
  printers.SetPrinterIndex(a);
  report::TfrxReport r;
  for (const char* name : {"Nowhere", ""}) {
    r.PrintOptions()->Printer = name;
    r.SelectPrinter();
    EXPECT_EQ(printers.PrinterIndex(), a) << name;
  }
  r.PrintOptions()->Clear();  // the default printer's text names no printer here
  r.SelectPrinter();
  EXPECT_EQ(printers.PrinterIndex(), a);
  r.PrintOptions()->Printer = "Workshop";
  r.SelectPrinter();
  EXPECT_EQ(printers.PrinterIndex(), b);
}

}  // namespace preview_test
