// Ordinals beyond an enumeration's values, as a damaged or hostile template
// may hold them: each is refused with an error naming the property, which
// keeps its value; the rest of the file loads.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/streams.h"
#include "report/vuzClass.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"

namespace report_test {
namespace {

using namespace report;

class EnumOrdinals : public ::testing::Test {
 protected:
  // ReportClassesStartup runs before each test and ReportClassesShutdown after it, so each test
  // loads its template between one start and one shutdown.
  void SetUp() override { ReportClassesStartup(); }
  void TearDown() override { ReportClassesShutdown(); }
};

TEST_F(EnumOrdinals, OutOfRangeValuesAreRefusedNamingTheProperty) {
  // Six ordinals lie outside their enumerations: Orientation 55 on Page1, and Align 73, ShiftMode
  // 77, StretchMode 99, Frame.Style 88 and HAlign -1 on Memo1. Frame.Typ 15 follows them in the
  // same element. Memo2 holds only valid values, and its Visible="-1" checks that any true value
  // is read as True.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<TfrxReport><TfrxReportPage Name=\"Page1\" Orientation=\"55\">"
      "<TfrxMasterData Name=\"MasterData1\" Height=\"40\" Width=\"300\">"
      "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Align=\"73\" ShiftMode=\"77\" StretchMode=\"99\" "
      "Frame.Style=\"88\" HAlign=\"-1\" Frame.Typ=\"15\"/>"
      "<TfrxMemoView Name=\"Memo2\" Top=\"20\" Width=\"100\" Height=\"20\" ShiftMode=\"2\" StretchMode=\"1\" "
      "Visible=\"-1\" HAlign=\"2\"/>"
      "</TfrxMasterData></TfrxReportPage></TfrxReport>";
  TfrxReport report;
  rtl::TMemoryStream stream(xml);
  // The load's result is not checked, because the refusals are expected in report.Errors() and the
  // rest of the file must still load.
  report.LoadFromStream(stream);
  const std::string errors = report.Errors().Text();
  // Each refusal is looked for as "Name=ordinal"; Frame.Style is matched as "Style=88", the part
  // after the dot.
  for (const char* refused : {"Orientation=55", "Align=73", "ShiftMode=77", "StretchMode=99", "Style=88", "HAlign=-1"})
    EXPECT_NE(errors.find(refused), std::string::npos) << refused << " in " << errors;

  // Objects made fresh with no owner give the defaults that a refused property must have kept.
  const TfrxMemoView fresh(nullptr);
  const TfrxReportPage freshPage(nullptr);
  auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject("Memo1"));
  auto* page = dynamic_cast<TfrxReportPage*>(report.FindObject("Page1"));
  ASSERT_NE(memo, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(memo->Align(), fresh.Align());
  EXPECT_EQ(memo->ShiftMode(), fresh.ShiftMode());
  EXPECT_EQ(memo->StretchMode(), fresh.StretchMode());
  EXPECT_EQ(memo->Frame()->Style(), fresh.Frame()->Style());
  EXPECT_EQ(memo->HAlign(), fresh.HAlign());
  EXPECT_EQ(page->Orientation(), freshPage.Orientation());
  // Frame.Typ comes after the refused Frame.Style in the same element, so a value of 15 shows
  // loading went on past a refusal.
  EXPECT_EQ(memo->Frame()->Typ(), 15) << "the rest of the object loads";
  // Values within the enumerations apply; any true value is True.
  auto* other = dynamic_cast<TfrxMemoView*>(report.FindObject("Memo2"));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->ShiftMode(), smWhenOverlapped);
  EXPECT_EQ(other->StretchMode(), smActualHeight);
  EXPECT_EQ(other->HAlign(), haCenter);
  EXPECT_TRUE(other->Visible());
}

}  // namespace
}  // namespace report_test
