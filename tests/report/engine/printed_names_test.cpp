// The line numbers that expressions read, printed by a whole run and worked
// out by hand: a group restarts its data band's Line and keeps Line# running,
// the group headers count their groups, a detail band counts both from 1
// under each master row, and a master row without details prints nothing and
// counts nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "report/vuzClassBands.h"

namespace engine_test {
namespace {

rtl::Variant V(const char* utf8) { return rtl::Variant(rtl::Utf8ToWide(utf8)); }

std::vector<std::string> Printed(preview::TfrxPreviewPages& store) { return PrintedTexts(store, PrintedLabel::Band); }

TEST(PrintedNames, LineAndRunningLineThroughGroupsAndDetails) {
  EngineScope scope;
  ReportBuilder b;
  auto* page = b.AddPage();
  auto& masters = b.AddDataSet("M", {"Key"}, {{V("a")}, {V("a")}, {V("a")}, {V("b")}, {V("b")}, {V("c")}});
  auto& details = b.AddDataSet("D", {"Key", "Name"}, {{V("a"), V("x")}, {V("a"), V("y")}, {V("b"), V("z")}});
  details.SetFilter([&masters](const TableDataSet::Row& row) {
    return rtl::WideToUtf8(row[0].AsWideString()) == rtl::WideToUtf8(masters.Value("Key").AsWideString());
  });
  auto* group = b.AddGroupHeader(page, 10, 20, "M.\"Key\"", "GH");
  b.AddMemo(group, 0, 0, 300, 20, "[Line] [Line#]");
  auto* master = b.AddDataBand(page, 40, 20, masters, "MD");
  b.AddMemo(master, 0, 0, 300, 20, "[M.\"Key\"] [Line] [Line#] [IIF(<Line> = 1, 'first', 'next')]");
  auto* detail = b.AddDataBand<report::TfrxDetailData>(page, 70, 20, details, "DD");
  b.AddMemo(detail, 0, 0, 300, 20, "[D.\"Name\"] [Line] [Line#]");
  ASSERT_TRUE(b.Prepare()) << b.Errors();

  const std::vector<std::string> expected = {"GH: 1 1",                                    //
                                             "MD: a 1 1 first", "DD: x 1 1", "DD: y 2 2",  //
                                             "MD: a 2 2 next",  "DD: x 1 1", "DD: y 2 2",  //
                                             "MD: a 3 3 next",  "DD: x 1 1", "DD: y 2 2",  //
                                             "GH: 2 2",                                    //
                                             "MD: b 1 4 first", "DD: z 1 1",               //
                                             "MD: b 2 5 next",  "DD: z 1 1"};              // c has no details
  EXPECT_EQ(Printed(b.Store()), expected);
}

}  // namespace
}  // namespace engine_test
