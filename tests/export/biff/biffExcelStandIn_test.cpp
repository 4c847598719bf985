// The in-process spreadsheet application: address lists, the members it
// answers and refuses, and the workbook it saves, read back by xlrd.
#include "export/biff/biffExcelStandIn.h"

#include <gtest/gtest.h>

#include "biff_test_util.h"
#include "platform/rtl/files.h"

namespace {

using namespace report;
using support::ScratchFolder;

// The tests call the in-process application directly through OleCall, OleGet and OlePut, with no
// script in between. The address test feeds texts to BiffParseRangeText and expects either a list
// of areas or EOleError. The refusal test walks from the application to a workbook, its styles and
// a sheet, and expects each bad member or argument to throw EOleError. The last test builds a
// styled, merged and bordered sheet and saves it with SaveAs. It then checks through xlrd that the
// font, fill, format, borders, merge, page break, sizes and gridlines all reached the file.
TEST(ExcelStandIn, AddressLists) {
  const struct {
    const char* text;
    std::vector<TExcelArea> areas;  // empty: refused
  } cases[] = {
      {"A1", {{1, 1, 1, 1}}},
      {"B5:D6", {{2, 5, 4, 6}}},
      {"D6:B5", {{2, 5, 4, 6}}},
      {"A1,B2;C3:C4", {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 4}}},
      {"$A$1", {{1, 1, 1, 1}}},
      {"iv65536", {{256, 65536, 256, 65536}}},
      {"A1:A21706", {{1, 1, 1, 21706}}},
      {"IW1", {}},
      {"A0", {}},
      {"A65537", {}},
      {"", {}},
      {"1A", {}},
      {"A1,", {}},
      {"A1:", {}},
      {"AAAAAAAAAAAAAAAA1", {}},
  };
  // Each area is column from, row from, column to, row to, so B5:D6 gives {2, 5, 4, 6}, and D6:B5
  // is normalised to the same area. Commas and semicolons both separate areas. Column IV (256) and
  // row 65536 are the largest accepted, so IW1 and A65537 are refused, as are row 0, empty text, a
  // trailing separator and an overlong column.
  for (const auto& c : cases) {
    if (c.areas.empty()) {
      EXPECT_THROW(BiffParseRangeText(c.text), EOleError) << c.text;
    } else {
      EXPECT_EQ(BiffParseRangeText(c.text), c.areas) << c.text;
    }
  }
}

TEST(ExcelStandIn, UnknownMembersAndBadArgumentsAreRefused) {
  rtl::Variant app = BiffCreateExcelStandIn();
  EXPECT_THROW(OleCall(app, "ActiveSheet"), EOleError);  // no workbook yet
  const rtl::Variant book = OleCall(OleCall(app, "WorkBooks"), "Add");
  EXPECT_THROW(OleCall(app, "Launch"), EOleError);
  // A new workbook holds a single sheet, so index 2 is refused.
  EXPECT_THROW(OleGet(book, "WorkSheets", {2}), EOleError);
  const rtl::Variant styles = OleGet(book, "Styles");
  OleCall(styles, "Add", {"S1"});
  EXPECT_THROW(OleCall(styles, "Add", {"S1"}), EOleError);  // a name is taken once
  const rtl::Variant sheet = OleGet(book, "WorkSheets", {1});
  // A Style assignment accepts only names added to Styles, and S9 was never added.
  EXPECT_THROW(OlePut(OleGet(sheet, "Range", {"A1"}), "Style", "S9"), EOleError);
  EXPECT_THROW(OleGet(sheet, "Range", {"ZZZ1"}), EOleError);
  EXPECT_THROW(OleCall(sheet, "PasteSpecial"), EOleError);  // nothing on the clipboard
  EXPECT_THROW(OleCall(book, "SaveAs", {"x.xlsx", 51}), EOleError);
  EXPECT_THROW(OleCall(sheet, "Pictures", {1}), EOleError);
}

TEST(ExcelStandIn, SavedWorkbookReadByXlrd) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  ScratchFolder folder;
  rtl::Variant app = BiffCreateExcelStandIn();
  const rtl::Variant book = OleCall(OleCall(app, "WorkBooks"), "Add");
  const rtl::Variant sheet = OleGet(book, "WorkSheets", {1});
  // S0 gathers the font, fill, alignment and orientation. Applying it by name to A1 and B2:C3 at
  // once gives those cells a cell format whose parent is the named style, which the third printed
  // line checks.
  const rtl::Variant style = OleCall(OleGet(book, "Styles"), "Add", {"S0"});
  OlePut(OleGet(style, "Font"), "Bold", true);
  OlePut(OleGet(style, "Font"), "Name", "Times New Roman");
  OlePut(OleGet(style, "Font"), "Size", 14);
  // The interior colour is given as 0xBBGGRR, so 0x00FFFF has full red and green and no blue,
  // which xlrd reports as (255, 255, 0).
  OlePut(OleGet(style, "Interior"), "Color", 0x00FFFF);
  OlePut(style, "HorizontalAlignment", -4108);
  OlePut(style, "Orientation", -60);
  OlePut(OleGet(sheet, "Range", {"A1,B2:C3"}), "Style", "S0");
  OlePut(OleGet(sheet, "Range", {"B2:C3"}), "MergeCells", true);
  // Border item 9 on A5 is read back as A5's bottom line, and item 7 on B5:B6 as B5's left line.
  // xlrd gives both line styles as 1.
  OlePut(OleGet(OleCall(OleGet(sheet, "Range", {"A5"}), "Borders"), "Item", {9}), "Linestyle", 1);
  OlePut(OleGet(OleCall(OleCall(OleGet(sheet, "Range", {"B5:B6"}), "Cells"), "Borders"), "Item", {7}), "Linestyle", 1);
  OlePut(OleGet(sheet, "Range", {"A6"}), "NumberFormat", "0.00");
  OlePut(OleCall(sheet, "Columns", {2}), "ColumnWidth", 20);
  // Sizes come back in xlrd's units: 30 points of row height is 30 * 20 = 600, font size 14 is
  // 280, and column width 20 is 20 * 256 = 5120.
  OlePut(OleGet(sheet, "Range", {"A1:A3"}), "RowHeight", 30);
  OlePut(OleCall(sheet, "Rows", {5}), "PageBreak", -4135);
  OlePut(OleGet(app, "ActiveWindow"), "DisplayGridlines", false);
  // The bounds are a lower and an upper bound per dimension, rows 1..6 and columns 1..2. This
  // matches the two-corner range A1 to B6 the array is assigned to, and elements that are not set
  // stay empty.
  const std::int32_t bounds[] = {1, 6, 1, 2};
  rtl::Variant values = rtl::VarArrayCreate(bounds, rtl::varVariant);
  auto put = [&](int r, int c, const rtl::Variant& v) {
    const std::int32_t at[] = {r, c};
    values.PutElement(at, v);
  };
  // A leading apostrophe marks the value as text. It is stripped from the cell, and "0012" stays a
  // string instead of becoming the number 12.
  put(1, 1, u"'Заголовок");
  put(2, 2, u"merged");
  put(6, 1, 1234.5);
  put(5, 1, u"'0012");  // kept as text
  OlePut(OleGet(sheet, "Range", {"A1", "B6"}), "Value", values);
  const std::string file = folder.File("standin.xls");
  OleCall(book, "SaveAs", {file, -4143});
  ASSERT_TRUE(rtl::FileExists(file));
  const std::string out = bifftest::Capture(
      "/usr/bin/python3 -c \"\n"
      "import xlrd\n"
      "b = xlrd.open_workbook('" +
      file +
      "', formatting_info=True)\n"
      "s = b.sheet_by_index(0)\n"
      "print(s.name, repr(s.cell_value(0,0)), s.cell_value(1,1), s.cell_value(5,0), repr(s.cell_value(4,0)))\n"
      "xf = b.xf_list[s.cell_xf_index(0,0)]\n"
      "f = b.font_list[xf.font_index]\n"
      "print(f.name, f.bold, f.height, xf.alignment.hor_align, xf.alignment.rotation)\n"
      "print(b.xf_list[xf.parent_style_index].is_style, 'S0' in b.style_name_map)\n"
      "print(b.colour_map[xf.background.pattern_colour_index])\n"
      "print(b.format_map[b.xf_list[s.cell_xf_index(5,0)].format_key].format_str)\n"
      "print(b.xf_list[s.cell_xf_index(4,0)].border.bottom_line_style, "
      "b.xf_list[s.cell_xf_index(4,1)].border.left_line_style)\n"
      "print(s.merged_cells, s.horizontal_page_breaks, s.colinfo_map[1].width, s.rowinfo_map[0].height, "
      "s.show_grid_lines)\n"
      "\"");
  // Line one holds the sheet name and the values, the strings shown by repr. Line two holds the
  // font, bold, height 280, alignment, and the rotation of -60 degrees as 90 + 60 = 150. Then come
  // the style parent and its name, the fill, A6's format, and the bottom and left borders. The
  // last line holds the merge of B2:C3 as half-open rows 1..3 and columns 1..3, the break of row 5
  // at zero-based 4, width 5120, height 600 and gridlines off.
  EXPECT_EQ(out,
            "Лист1 'Заголовок' merged 1234.5 '0012'\n"
            "Times New Roman 1 280 2 150\n"
            "1 True\n"
            "(255, 255, 0)\n"
            "0.00\n"
            "1 1\n"
            "[(1, 3, 1, 3)] [(4, 0, 254)] 5120 600 0\n");
}

}  // namespace
