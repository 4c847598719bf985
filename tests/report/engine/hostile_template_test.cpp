// Templates that ask for more than any report needs: column counts beyond
// what a page holds, tens of thousands of bands, builds that never end. Each
// ends in bounded work with a line in the report's errors, never in a hang
// or memory filled. A value its property cannot hold (a font's character set
// beyond a byte) is refused on load with a line naming the property.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "report/vuzEngine.h"
#include "support/scratch_folder.h"
#include "watchdog.h"

namespace engine_test {

using report::TfrxComponent;

namespace {

// Loads a template given as UTF-8 XML into the builder's report.
void LoadTemplate(ReportBuilder& b, const std::string& xml) {
  const AnsiString bytes = rtl::Utf8ToAnsi(xml);
  rtl::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  b.Report().LoadFromStream(stream);
}

}  // namespace

// ---------------------------------------------------------------- columns

// Each page column keeps a text of its position: a count from the template
// is cut to what the printable width holds (a pixel a column, and never more
// than the fixed ceiling whatever the paper), with a line naming the object.
TEST(HostileTemplate, ColumnCountsAreCutToWhatThePageHolds) {
  struct Case {
    const char* what;
    const char* page;  // the page's attributes
    const char* band;  // the data band's attributes
    int pageColumns, bandColumns;
    const char* error;  // the start of the first error line
  };
  // A4 with 10 mm margins: 190 mm, 718 whole pixels.
  const Case cases[] = {
      {"page", R"(PaperSize="9" LeftMargin="10" RightMargin="10" Columns="100000")", R"(Columns="2")", 718, 2,
       "Page1: число колонок 100000 не помещается на странице, оставлено 718"},
      {"band", R"(PaperSize="9" LeftMargin="10" RightMargin="10" Columns="2")", R"(Columns="2000000000")", 2, 718,
       "MasterData1: число колонок 2000000000 не помещается на странице, оставлено 718"},
      {"paper five metres wide", R"(PaperWidth="5000" LeftMargin="0" RightMargin="0" Columns="1000000")", "", 10000, 0,
       "Page1: число колонок 1000000 не помещается на странице, оставлено 10000"},
      {"margins wider than the paper", R"(PaperWidth="50" LeftMargin="30" RightMargin="30" Columns="3")", "", 1, 0,
       "Page1: число колонок 3 не помещается на странице, оставлено 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineScope scope;
    ReportBuilder b;
    LoadTemplate(b, std::string(R"(<?xml version="1.0" encoding="utf-8"?>)") +
                        R"(<TfrxReport><TfrxReportPage Name="Page1" )" + c.page +
                        R"(><TfrxMasterData Name="MasterData1" Top="20" Height="20" RowCount="3" )" + c.band +
                        "/></TfrxReportPage></TfrxReport>");
    auto* page = dynamic_cast<report::TfrxReportPage*>(b.Report().FindObject("Page1"));
    auto* band = dynamic_cast<report::TfrxDataBand*>(b.Report().FindObject("MasterData1"));
    ASSERT_TRUE(page && band);
    EXPECT_EQ(page->Columns(), c.pageColumns);
    EXPECT_EQ(page->ColumnPositions()->Count(), std::max(c.pageColumns, 0));
    EXPECT_EQ(band->Columns(), c.bandColumns);
    ASSERT_GE(b.Report().Errors().Count(), 1) << b.Errors();
    EXPECT_EQ(b.Errors().substr(0, b.Errors().find('\n')), c.error);
  }
}

// Counts that fit are kept as written and report nothing.
TEST(HostileTemplate, ColumnCountsThatFitStayQuiet) {
  EngineScope scope;
  ReportBuilder b;
  PageSetup paper;
  auto* page = b.AddPage(paper);
  page->SetColumns(718);
  auto& rows = b.AddDataSet("Rows", {"N"}, {{rtl::Variant(1)}});
  auto* band = b.AddDataBand(page, 20, 20, rows);
  band->SetColumns(718);
  EXPECT_EQ(page->Columns(), 718);
  EXPECT_EQ(band->Columns(), 718);
  EXPECT_EQ(b.Errors(), "");
}

// ---------------------------------------------------------------- display formats

// A number format of plain zeros takes the formatter's direct path, which
// once wrote into a fixed buffer whatever the count of zeros: a template
// asking for hundreds of zeros overran the stack while the page was built.
// Each length prints what the general format walk gives: the rounded value
// padded with zeros, all decimals shown.
TEST(HostileTemplate, LongDisplayFormatsOfZerosPrintTheWholeNumber) {
  struct Case {
    int length;     // characters of the format
    bool decimals;  // the format ends in a point and 18 zeros
    const char* value;
  };
  std::vector<Case> cases;
  for (int length : {63, 64, 65, 70, 300, 5000})
    for (bool decimals : {false, true})
      for (const char* value : {"1.5", "-1.5"}) cases.push_back({length, decimals, value});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.decimals ? " with decimals " : " ") + c.value);
    const int zeros = c.decimals ? c.length - 19 : c.length;
    const std::string format = std::string(zeros, '0') + (c.decimals ? "." + std::string(18, '0') : "");
    const bool negative = c.value[0] == '-';
    // 1.5 to no decimals is 2; to 18 it is 1.5 and 17 zeros.
    const std::string expected =
        (negative ? "-" : "") + std::string(zeros - 1, '0') + (c.decimals ? "1.5" + std::string(17, '0') : "2");
    EngineScope scope;
    ReportBuilder b;
    LoadTemplate(b, std::string(R"(<?xml version="1.0" encoding="utf-8"?>)") +
                        R"(<TfrxReport><TfrxReportPage Name="Page1"><TfrxReportTitle Name="Title1" Height="20">)" +
                        R"(<TfrxMemoView Name="Memo1" Width="200" Height="20" DisplayFormat.Kind="fkNumeric" )" +
                        R"(DisplayFormat.DecimalSeparator="." DisplayFormat.FormatStr=")" + format + R"(" Text="[)" +
                        c.value + R"(]"/></TfrxReportTitle></TfrxReportPage></TfrxReport>)");
    ASSERT_EQ(b.Errors(), "");
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    std::string text;
    for (TfrxComponent* band : b.Store().GetPage(0)->Objects())
      for (TfrxComponent* o : band->Objects())
        if (auto* memo = dynamic_cast<report::TfrxCustomMemoView*>(o)) text = rtl::WideToUtf8(memo->Text());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(text, expected);
  }
}

// ---------------------------------------------------------------- runaway builds

namespace {

report::TfrxEngine& EngineOf(ReportBuilder& b) {
  auto* engine = dynamic_cast<report::TfrxEngine*>(b.Report().Engine());
  EXPECT_NE(engine, nullptr);
  return *engine;
}

}  // namespace

// A thread-safe run has no progress window and no preview to cancel it: a
// band of two billion rows would build a hundred million pages. The
// engine's own page limit stops it with an error line, and the pages built
// so far stay readable.
TEST(HostileTemplate, EndlessRowsStopAtThePageLimit) {
  Watchdog watchdog(std::chrono::seconds(60), "two billion rows on pages");
  EngineScope scope;
  ReportBuilder b;
  auto* page = b.AddPage();
  auto* band = b.AddBand<report::TfrxMasterData>(page, 20, 20);
  band->SetRowCount(2'000'000'000);
  b.AddMemo(band, 0, 0, 100, 20, "[Line]");
  b.Report().EngineOptions()->EnableThreadSafe = true;
  EngineOf(b).MaxPages = 40;
  EXPECT_FALSE(b.Prepare());
  EXPECT_NE(b.Errors().find("Построение остановлено: отчёт превысил 40 страниц"), std::string::npos) << b.Errors();
  EXPECT_GE(b.Store().GetCount(), 41);
  EXPECT_LE(b.Store().GetCount(), 42);
  EXPECT_NE(b.Store().GetPage(b.Store().GetCount() - 1), nullptr);
}

// A clock that moves on by a step each time it is read, from near the 32-bit
// tick wrap, so the engine's run-time limit tests without waiting.
class SteppingClock : public rtl::Clock {
 public:
  explicit SteppingClock(std::uint64_t stepMs) : step_(stepMs) {}
  std::uint64_t NowMs() override { return now_ += step_; }
  void Sleep(std::uint32_t ms) override { now_ += ms; }

 private:
  std::uint64_t step_;
  std::uint64_t now_ = (std::uint64_t{1} << 32) - 1000;
};

// Rows without end that build no page (a hidden band of two billion rows)
// are stopped by the time limit, thread-safe or not; a run that ends by
// itself within the limit is not.
TEST(HostileTemplate, EndlessRowsStopAtTheTimeLimit) {
  Watchdog watchdog(std::chrono::seconds(60), "two billion hidden rows");
  const struct {
    int rows;
    std::uint64_t stepMs;  // the clock's move per reading
    bool stopped;
  } cases[] = {
      {2'000'000'000, 1, true},
      {2'000'000'000, 1000, true},
      {500, 0, false},  // a clock that stands still never stops a run
  };
  for (const auto& c : cases) {
    for (const bool threadSafe : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.rows << " rows, step " << c.stepMs << (threadSafe ? ", thread-safe" : ""));
      SteppingClock clock(c.stepMs);
      EngineScope scope;
      ReportBuilder b;
      auto* page = b.AddPage();
      auto* band = b.AddBand<report::TfrxMasterData>(page, 20, 20);
      band->SetRowCount(c.rows);
      band->SetVisible(false);
      b.Report().EngineOptions()->EnableThreadSafe = threadSafe;
      EngineOf(b).MaxRunTime = std::chrono::milliseconds(300);
      EngineOf(b).RunClock = &clock;
      EXPECT_EQ(b.Prepare(), !c.stopped) << b.Errors();
      EXPECT_EQ(b.Errors().find("Построение остановлено: отчёт строился дольше 300 мс") != std::string::npos, c.stopped)
          << b.Errors();
    }
  }
}

// A font's character set is a byte. A value beyond it was cut to one (999
// became 231, a set with no code page) and the build failed with "System
// Error. Code: 87", naming nothing; now the load refuses it naming
// Font.Charset, the font keeps the default set and the report builds.
TEST(HostileTemplate, FontCharsetsBeyondAByteAreRefusedOnLoad) {
  const struct {
    const char* charset;
    int loaded;    // the font's set after loading
    bool refused;  // with a line naming Font.Charset
  } cases[] = {
      {"0", 0, false},  {"1", 1, false},  {"204", 204, false}, {"255", 255, false},
      {"256", 1, true}, {"999", 1, true}, {"-1", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    EngineScope scope;
    ReportBuilder b;
    LoadTemplate(b, std::string(R"(<?xml version="1.0" encoding="utf-8"?>)") +
                        R"(<TfrxReport><TfrxReportPage Name="Page1"><TfrxReportTitle Name="Title1" Height="40">)" +
                        R"(<TfrxMemoView Name="Memo1" Width="200" Height="20" ParentFont="False" Font.Charset=")" +
                        c.charset + R"(" Font.Name="Arial" Text="[1 + 1] &#1089;&#1090;&#1088;&#1086;&#1082;"/>)" +
                        "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
    auto* memo = dynamic_cast<report::TfrxMemoView*>(b.Report().FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Font()->Charset(), c.loaded);
    EXPECT_EQ(memo->Font()->Name(), "Arial") << "the rest of the object loads";
    if (c.refused) {
      EXPECT_NE(b.Errors().find(std::string("Invalid property value: Font.Charset=") + c.charset), std::string::npos)
          << b.Errors();
    } else {
      EXPECT_EQ(b.Errors(), "");
    }
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    if (c.loaded == 1 || c.loaded == 204) {
      EXPECT_NE(DumpPages(b.Store()).find("\"2 строк\""), std::string::npos) << DumpPages(b.Store());
    }
  }
}

// ---------------------------------------------------------------- expressions that free the template

namespace {

// A band of three rows whose first memo prints an expression.
std::string TemplateCalling(const std::string& expression) {
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport><TfrxDataPage Name="Data"/>)") +
         R"(<TfrxReportPage Name="Page1" PaperSize="9"><TfrxMasterData Name="MasterData1" Left="0" Top="20" )" +
         R"(Width="700" Height="20" RowCount="3"><TfrxMemoView Name="Memo1" Left="0" Top="0" Width="40" Height="9" )" +
         R"(Text="[Line] [)" + expression + R"(]"/><TfrxMemoView Name="Memo2" Left="60" Top="0" Width="40" )" +
         R"(Height="9" Text="b"/></TfrxMasterData></TfrxReportPage></TfrxReport>)";
}

}  // namespace

// An expression runs while the engine walks the template; a call that would
// free or reload the objects being walked (the walk then reads freed
// memory) is refused with a line naming the object, and the template comes
// back whole. Outside a build the same calls still work.
TEST(HostileTemplate, ExpressionsCannotFreeTheTemplateWhileItIsBuilt) {
  support::ScratchFolder folder;
  const std::string saved = folder.File("saved.fr3");
  struct Case {
    std::string expression;
    const char* error;
  };
  const Case cases[] = {
      {"Report.Clear", "Нельзя очистить TfrxReport во время построения отчёта"},
      {"Page1.Clear", "Нельзя очистить Page1 во время построения отчёта"},
      {"MasterData1.Clear", "Нельзя очистить MasterData1 во время построения отчёта"},
      {"Memo2.Clear", "Нельзя очистить Memo2 во время построения отчёта"},
      {"Report.Calc('Page1.Clear')", "Нельзя очистить Page1 во время построения отчёта"},
      {"Report.LoadFromFile('" + saved + "')", "Нельзя загрузить TfrxReport во время построения отчёта"},
      {"Report.ShowReport", "Нельзя показать TfrxReport во время построения отчёта"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EngineScope scope;
    ReportBuilder b;
    LoadTemplate(b, TemplateCalling(c.expression));
    b.Report().SaveToFile(saved);
    EXPECT_FALSE(b.Prepare());
    EXPECT_NE(b.Errors().find(c.error), std::string::npos) << b.Errors();
    for (const char* name : {"Page1", "MasterData1", "Memo1", "Memo2"})
      EXPECT_NE(b.Report().FindObject(name), nullptr) << name;
  }

  EngineScope scope;
  ReportBuilder b;
  LoadTemplate(b, TemplateCalling("Line"));
  ASSERT_TRUE(b.Report().PrepareScript());
  b.Report().Calc("MasterData1.Clear");
  EXPECT_EQ(b.Report().FindObject("Memo1"), nullptr);
  EXPECT_NE(b.Report().FindObject("MasterData1"), nullptr);
}

}  // namespace engine_test
