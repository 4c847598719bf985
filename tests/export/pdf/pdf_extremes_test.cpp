// Templates whose sizes, gaps and spacings are far beyond any page (1e300,
// -1e300, 1e30, and sums beyond a double: infinite, or infinite less
// infinite, which is no number) export to PDFs that qpdf checks without an
// error: every number in the file stays within the bound readers accept,
// written whole. Before, such files held integers of 30 digits and more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "pdf_fixture.h"
#include "platform/rtl/streams.h"
#include "report/vuzClassReport.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/watchdog.h"

namespace export_test {

namespace {

using report::TfrxPDFExport;
using report::TfrxReport;

// One page with a title band holding the object under test beside an
// ordinary text, so each page has content the readers also draw.
std::string Template(const std::string& object) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
         "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
         "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"200\" Width=\"718\">"
         "<TfrxMemoView Name=\"Plain\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"plain\"/>" +
         object + "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
}

// Each number of an uncompressed file's page objects and contents (up to
// its fonts, inline pictures left out) within the bound, in a short text.
void ExpectNumbersWithin(std::string pdf) {
  pdf = pdf.substr(0, pdf.find("/Type /Font"));
  for (std::size_t at = pdf.find("ID\n"); at != std::string::npos; at = pdf.find("ID\n", at))
    pdf.erase(at, pdf.find("\r\nEI\r\n", at) - at);
  static const std::regex number(R"((^|[\s\[])(-?([0-9]+\.?[0-9]*|\.[0-9]+))(?=[\s\]]))");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), number); it != std::sregex_iterator(); ++it) {
    const std::string text = (*it)[2].str();
    EXPECT_LE(text.size(), 14u) << text;
    EXPECT_LE(std::fabs(std::strtod(text.c_str(), nullptr)), report::kPdfNumLimit) << text;
  }
}

TEST(PdfExtremes, EveryPageOfAnExtremeTemplatePassesQpdf) {
  if (support::FindTool("qpdf").empty()) GTEST_SKIP() << support::Missing("qpdf", "qpdf");
  PdfScope scope;
  support::ScratchFolder dir;
  const std::string memo = "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"30\" Width=\"200\" Height=\"40\" ";
  const std::string framed = memo + "Frame.Typ=\"15\" Color=\"16777215\" ";
  const struct {
    const char* what;
    std::string object;
  } cases[] = {
      {"frame width 1e300", framed + "Frame.Width=\"1e300\" Text=\"a\"/>"},
      {"char spacing 1e300", memo + "CharSpacing=\"1e300\" HAlign=\"haRight\" Text=\"spaced\"/>"},
      {"left 1e300", "<TfrxMemoView Name=\"M\" Left=\"1e300\" Top=\"30\" Width=\"200\" Height=\"40\" Text=\"far\"/>"},
      {"line spacing -1e300", memo + "LineSpacing=\"-1e300\" Text=\"one&#13;&#10;two\"/>"},
      {"height -1e300",
       "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"30\" Width=\"200\" Height=\"-1e300\" Frame.Typ=\"15\" "
       "Text=\"low\"/>"},
      {"gap x 1e30", memo + "GapX=\"1e30\" HAlign=\"haCenter\" Text=\"gap\"/>"},
      {"shadow 1e300", framed + "Frame.DropShadow=\"True\" Frame.ShadowWidth=\"1e300\" Text=\"s\"/>"},
      // Sums beyond a double: infinite, and infinite less infinite.
      {"infinite: left and width 1.7e308",
       "<TfrxMemoView Name=\"M\" Left=\"1.7e308\" Top=\"30\" Width=\"1.7e308\" Height=\"40\" Frame.Typ=\"15\" "
       "Text=\"inf\"/>"},
      {"not a number: left and gap x 1.7e308, right aligned",
       "<TfrxMemoView Name=\"M\" Left=\"1.7e308\" Top=\"30\" Width=\"200\" Height=\"40\" GapX=\"1.7e308\" "
       "HAlign=\"haRight\" Text=\"nan\"/>"},
      {"not a number: gap y 1.7e308, height -1.7e308, bottom aligned",
       "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"30\" Width=\"200\" Height=\"-1.7e308\" GapY=\"1.7e308\" "
       "VAlign=\"vaBottom\" Text=\"nan\"/>"},
      // Ruled lines under every line height: only those on the page.
      {"underlined, 1e300 high",
       memo.substr(0, memo.find("Height")) + "Height=\"1e300\" Underlines=\"True\" Text=\"u\"/>"},
      {"underlined, from 1e9 above the page to 1e9 below",
       "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"-1e9\" Width=\"200\" Height=\"2e9\" Underlines=\"True\" "
       "Text=\"u\"/>"},
      {"hatched text drawn as a picture, 1e300 wide",
       "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"30\" Width=\"1e300\" Height=\"40\" BrushStyle=\"bsBDiagonal\" "
       "Color=\"255\" Text=\"hatched\"/>"},
      {"line frame width 1e300",
       "<TfrxLineView Name=\"L\" Left=\"10\" Top=\"30\" Width=\"1e300\" Height=\"-1e300\" Diagonal=\"True\" "
       "ArrowEnd=\"True\" ArrowStart=\"True\" ArrowSolid=\"True\" Frame.Width=\"1e300\" Frame.Style=\"fsDash\"/>"},
      {"ellipse 1e300 wide",
       "<TfrxShapeView Name=\"S\" Left=\"-1e300\" Top=\"30\" Width=\"1e300\" Height=\"40\" Shape=\"skEllipse\"/>"},
      {"round rectangle curve 1e300",
       "<TfrxShapeView Name=\"S\" Left=\"10\" Top=\"30\" Width=\"100\" Height=\"40\" Shape=\"skRoundRectangle\" "
       "Curve=\"2147483647\"/>"},
      {"check box 1e300 high",
       "<TfrxCheckBoxView Name=\"C\" Left=\"10\" Top=\"30\" Width=\"20\" Height=\"1e300\" Checked=\"True\" "
       "Frame.Typ=\"15\" Frame.Width=\"1e300\"/>"},
      {"link 1e300 wide",
       "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"30\" Width=\"1e300\" Height=\"40\" URL=\"https://example.org\" "
       "Text=\"link\"/>"},
      {"rotated, frame width -1e300",
       "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"30\" Width=\"200\" Height=\"40\" Rotation=\"30\" "
       "Frame.Typ=\"15\" Frame.Width=\"-1e300\" Text=\"turned\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    support::Watchdog watchdog;
    TfrxReport report;
    report.EngineOptions()->NewSilentMode = report::simSilent;
    report.SetShowProgress(false);
    rtl::TMemoryStream in(Template(c.object));
    report.LoadFromStream(in);
    ASSERT_EQ(report.Errors().Count(), 0) << report.Errors().Text();
    ASSERT_TRUE(report.PrepareReport(true)) << report.Errors().Text();
    TfrxPDFExport filter;
    FixFilter(filter);
    filter.Compressed = false;
    rtl::TMemoryStream out;
    filter.Stream = &out;
    ASSERT_TRUE(report.Export(&filter)) << report.Errors().Text();
    const std::string path = dir.File("extreme.pdf");
    support::WriteFile(path, out.Bytes());
    const CommandResult check = RunCommand("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("overflow"), std::string::npos) << check.output;
    ExpectNumbersWithin(out.Bytes());
  }
}

}  // namespace

}  // namespace export_test
