// Every export filter answers false when it wrote nothing whole, whichever
// way the run was refused: a page list of no page, a report of no page, or
// a file it cannot write (also when the filter shows or lists the error
// itself under the report's silent mode), and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "export/automation/vuzExportXLS.h"
#include "export/biff/biffExcelStandIn.h"
#include "export/biff/vuzExportBIFF.h"
#include "export/core/vuzExportRes.h"
#include "export/image/vuzExportImage.h"
#include "export/markup/vuzExportHTML.h"
#include "export/markup/vuzExportODF.h"
#include "export/pdf/vuzExportPDF.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/text/vuzExportTXT.h"
#include "platform/rtl/strings.h"
#include "report/vuzClassReport.h"
#include "tests/export/export_tools.h"

namespace {

namespace fs = std::filesystem;
using report::TfrxCustomExportFilter;

struct FilterKind {
  const char* name;
  std::function<std::unique_ptr<TfrxCustomExportFilter>()> make;
};

template <class F>
FilterKind Kind(const char* name) {
  return {name, [] { return std::unique_ptr<TfrxCustomExportFilter>(std::make_unique<F>(nullptr)); }};
}

const FilterKind kFilters[] = {
    Kind<report::TfrxPDFExport>("pdf"),  Kind<report::TfrxRTFExport>("rtf"),  Kind<report::TfrxHTMLExport>("html"),
    Kind<report::TfrxODSExport>("ods"),  Kind<report::TfrxODTExport>("odt"),  Kind<report::TfrxTXTExport>("txt"),
    Kind<report::TfrxBIFFExport>("xls"), Kind<report::TfrxXLSExport>("xlsa"), Kind<report::TfrxBMPExport>("bmp"),
    Kind<report::TfrxTIFFExport>("tif"), Kind<report::TfrxJPEGExport>("jpg"), Kind<report::TfrxGIFExport>("gif"),
    Kind<report::TfrxPNGExport>("png"),  Kind<report::TfrxEMFExport>("emf"),
};

// Two pages of one text each (or as many as rows; none without rows).
struct TwoPages {
  explicit TwoPages(int rows = 2) {
    report::TfrxReportPage* page = b.AddPage();
    std::vector<engine_test::TableDataSet::Row> values;
    for (int i = 0; i < rows; ++i) values.push_back({rtl::Variant(i + 1)});
    auto& data = b.AddDataSet("Rows", {"N"}, values);
    auto* band = b.AddDataBand(page, 0, 40, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 0, 0, 200, 20, "Row [Rows.\"N\"]");
    b.Report().EngineOptions()->PrintIfEmpty = rows > 0;
    EXPECT_TRUE(b.Prepare()) << b.Errors();
  }
  engine_test::ReportBuilder b;
};

class ExportFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    report::vuzLoadExportResources();
    report::BiffExcelStandInStartup();
  }
  // Runs the filter over the report's pages; answers the driver's result.
  bool Export(TwoPages& r, TfrxCustomExportFilter& f, const std::string& file, const char* pages) {
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.OverwritePrompt = false;
    f.FileName = rtl::Utf8ToAnsi(file);
    f.PageNumbers = pages;
    f.Report = &r.b.Report();
    r.b.Report().Errors().Clear();
    return r.b.Store().Export(&f);
  }
  engine_test::EngineScope scope;
  exporttest::TempDir dir;
};

TEST_F(ExportFailures, EveryFilterAnswersFalseWhenItWroteNothingWhole) {
  TwoPages r;
  for (const report::TfrxSilentMode mode : {report::simSilent, report::simReThrow}) {
    r.b.Report().EngineOptions()->NewSilentMode = mode;
    for (const FilterKind& kind : kFilters) {
      SCOPED_TRACE(std::string(kind.name) + (mode == report::simSilent ? " listing errors" : " raising errors"));
      const struct {
        const char* what;
        std::string file;
        const char* pages;
      } cases[] = {
          {"a page list of no page", dir.File(std::string("r.") + kind.name), "7"},
          {"a range of no page", dir.File(std::string("r.") + kind.name), "2-1"},
          {"a folder that is not there", dir.File(std::string("none/r.") + kind.name), ""},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
        if (mode == report::simSilent) {
          EXPECT_FALSE(Export(r, *f, c.file, c.pages));
          EXPECT_GT(r.b.Report().Errors().Count(), 0) << "the error is listed";
        } else {
          // Raised again: never an answer of success.
          bool succeeded = false;
          EXPECT_THROW(succeeded = Export(r, *f, c.file, c.pages), rtl::Exception);
          EXPECT_FALSE(succeeded);
        }
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "nothing written";
      }
    }
  }
  // The same filters write both pages when nothing stands in the way.
  r.b.Report().EngineOptions()->NewSilentMode = report::simReThrow;
  for (const FilterKind& kind : kFilters) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
    EXPECT_TRUE(Export(r, *f, dir.File(std::string("ok.") + kind.name), "1-"));
    EXPECT_FALSE(fs::is_empty(dir.Path()));
    for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
  }
}

TEST_F(ExportFailures, AReportOfNoPageIsNoExport) {
  TwoPages r(0);
  ASSERT_EQ(r.b.Store().GetCount(), 0) << "the report prints no page without data";
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  for (const FilterKind& kind : kFilters) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<TfrxCustomExportFilter> f = kind.make();
    EXPECT_FALSE(Export(r, *f, dir.File(std::string("r.") + kind.name), ""));
    EXPECT_NE(r.b.Report().Errors().Text().find("no page"), std::string::npos) << r.b.Report().Errors().Text();
    EXPECT_TRUE(fs::is_empty(dir.Path()));
  }
}

}  // namespace
