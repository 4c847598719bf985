// Workbooks built from code, read back by independent readers: xlrd (values,
// types, fonts, formats, merges, sizes, breaks, rich text), olefile (the
// compound file and its property sets) and LibreOffice (every sheet as CSV,
// formulas recalculated).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "export/biff/biffFile.h"
#include "export/biff/biffFormulaCompiler.h"
#include "export/biff/olepsStream.h"
#include "tests/export/biff/biff_test_util.h"

namespace {

using namespace report;
using namespace rtl::literals;

void AddNumber(TBiffSheet& sheet, int row, int col, double value, int xf = 15) {
  auto c = std::make_unique<TBiffNumberCell>(value);
  c->Row = row;
  c->Col = col;
  c->XF = xf;
  sheet.AddCell(std::move(c));
}

void AddText(TBiffWorkbook& book, TBiffSheet& sheet, int row, int col, const WideString& text, int xf = 15) {
  auto c = std::make_unique<TBiffTextCell>(book.AddString(text));
  c->Row = row;
  c->Col = col;
  c->XF = xf;
  sheet.AddCell(std::move(c));
}

void AddFormula(TBiffWorkbook& book, TBiffSheet& sheet, int row, int col, const AnsiString& text) {
  TBiffFormulaCompiler compiler;
  compiler.LinkTable = book.GetLinkTable();
  compiler.Compile(text);
  auto c = std::make_unique<TBiffFormulaCell>(compiler.Code());
  c->Row = row;
  c->Col = col;
  sheet.AddCell(std::move(c));
}

// Two sheets with every kind of content the writer has.
std::unique_ptr<TBiffWorkbook> SampleWorkbook() {
  auto book = std::make_unique<TBiffWorkbook>();
  auto bold = std::make_unique<TBiffFont>();
  bold->Weight = 700;
  bold->Height = 280;
  bold->Name = u"Times New Roman";
  const int boldFont = book->AddFont(std::move(bold));
  auto italic = std::make_unique<TBiffFont>();
  italic->Options = 0x0002;
  italic->Color = static_cast<std::uint16_t>(book->AddColor(0x0000C0));
  const int italicFont = book->AddFont(std::move(italic));

  auto xfBold = std::make_unique<TBiffXF>();
  xfBold->Font = boldFont;
  xfBold->Parent = 0;
  const int boldXf = book->AddXF(std::move(xfBold));
  auto xfMoney = std::make_unique<TBiffXF>();
  xfMoney->Format = book->AddFormat(u"#,##0.00");
  xfMoney->Parent = 0;
  const int moneyXf = book->AddXF(std::move(xfMoney));
  auto xfDate = std::make_unique<TBiffXF>();
  xfDate->Format = book->AddFormat(u"dd.mm.yyyy hh:mm");
  xfDate->Parent = 0;
  const int dateXf = book->AddXF(std::move(xfDate));

  auto data = std::make_unique<TBiffSheet>(book.get());
  data->Name = u"Data";
  AddText(*book, *data, 0, 0, u"Name", boldXf);
  AddText(*book, *data, 0, 1, u"Value", boldXf);
  AddText(*book, *data, 1, 0, u"\u041A\u0438\u0440\u043F\u0438\u0447");  // Russian
  AddNumber(*data, 1, 1, 1234.5, moneyXf);
  AddText(*book, *data, 2, 0, u"\u6F22\u5B57 \u00E9");  // beyond Latin-1
  AddNumber(*data, 2, 1, 42, moneyXf);
  AddNumber(*data, 3, 1, 45000.75, dateXf);
  auto rich = std::make_unique<TBiffUCS>(u"plain bold", true);
  rich->AddFormat(6, italicFont);
  auto richCell = std::make_unique<TBiffTextCell>(book->AddString(std::move(rich)));
  richCell->Row = 4;
  richCell->Col = 0;
  data->AddCell(std::move(richCell));
  AddText(*book, *data, 5, 0, u"Name");  // shared string reused
  data->MergeCells({0, 6, 2, 7});
  data->SetColWidth(0, 6000);
  data->SetRowHeight(1, 600);
  data->SetRowHeight(9, 400);  // a row without cells
  data->AddPageBreak(5);
  book->AddSheet(std::move(data));

  auto calc = std::make_unique<TBiffSheet>(book.get());
  calc->Name = u"Calc";
  AddNumber(*calc, 0, 0, 2);
  AddNumber(*calc, 1, 0, 3);
  AddFormula(*book, *calc, 2, 0, "SUM(A1:A2)*10");
  AddFormula(*book, *calc, 3, 0, "Data!B2+1");
  AddFormula(*book, *calc, 4, 0, "IF(A1>1,\"big\",\"small\")&\"!\"");
  AddFormula(*book, *calc, 5, 0, "ROUND(2^3^2/7,2)");
  AddFormula(*book, *calc, 6, 0, "SUM('Data'!B2:B3)");
  AddFormula(*book, *calc, 7, 0, "\"фу\"&\"x\""_cp);
  book->AddSheet(std::move(calc));
  return book;
}

TEST(BiffReaders, MemoryAndFileCacheFilesAreIdentical) {
  auto book = SampleWorkbook();
  TBiffDocumentInfo info;
  info.Created = OlepsFileTimeFromUnix(1700000000);
  const std::string cached = bifftest::WorkbookFile(*book, true, info);
  EXPECT_EQ(cached, bifftest::WorkbookFile(*book, false, info));
  EXPECT_GT(cached.size(), 4096u);
}

TEST(BiffReaders, XlrdReadsValuesTypesAndFormatting) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  ScratchFolder folder;
  auto book = SampleWorkbook();
  bifftest::WriteText(folder.File("sample.xls"), bifftest::WorkbookFile(*book, true));
  const std::string script = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
errors = []
def check(what, got, want):
    if got != want: errors.append("%s: %r != %r" % (what, got, want))
check("sheets", b.sheet_names(), ["Data", "Calc"])
d = b.sheet_by_index(0)
check("A1", d.cell_value(0, 0), "Name")
check("A2", d.cell_value(1, 0), "\u041a\u0438\u0440\u043f\u0438\u0447")
check("B2", d.cell_value(1, 1), 1234.5)
check("B2 type", d.cell_type(1, 1), xlrd.XL_CELL_NUMBER)
check("A3", d.cell_value(2, 0), "\u6f22\u5b57 \u00e9")
check("A6", d.cell_value(5, 0), "Name")
def font(r, c): return b.font_list[b.xf_list[d.cell_xf_index(r, c)].font_index]
check("A1 bold", font(0, 0).weight, 700)
check("A1 font", font(0, 0).name, "Times New Roman")
check("A1 height", font(0, 0).height, 280)
check("A2 font", font(1, 0).name, "Arial")
def fmt(r, c): return b.format_map[b.xf_list[d.cell_xf_index(r, c)].format_key].format_str
check("B2 format", fmt(1, 1), "#,##0.00")
check("B4 format", fmt(3, 1), "dd.mm.yyyy hh:mm")
check("merged", d.merged_cells, [(6, 8, 0, 3)])
check("col width", d.colinfo_map[0].width, 6000)
check("row height", d.rowinfo_map[1].height, 600)
check("row 10 height", d.rowinfo_map[9].height, 400)
check("breaks", d.horizontal_page_breaks, [(5, 0, 254)])
runs = d.rich_text_runlist_map.get((4, 0))
check("runs", [r[0] for r in runs or []], [6])
if runs:
    f = b.font_list[runs[0][1]]
    check("run italic", f.italic, 1)
    check("run colour", b.colour_map.get(f.colour_index), (0xC0, 0, 0))
c = b.sheet_by_index(1)
check("calc A1", c.cell_value(0, 0), 2.0)
check("formula cell type", c.cell_type(2, 0), xlrd.XL_CELL_NUMBER)
print("; ".join(errors) if errors else "OK")
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("sample.xls")), "OK\n");
}

TEST(BiffReaders, CellTextsAreCutToTheSpreadsheetsCellLimit) {
  // A longer text overflowed the shared string's 16-bit length: a 10 MB memo
  // made a workbook no reader opened.
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  ScratchFolder folder;
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  sheet->Name = u"Long";
  AddText(book, *sheet, 0, 0, WideString(10'000'000, u'\u0416'));
  AddText(book, *sheet, 1, 0, WideString(32767, u'x'));  // exactly the limit: kept whole
  // A pair of surrogates across the limit is not split: the cell ends before it.
  AddText(book, *sheet, 2, 0, WideString(32766, u'y') + u"\U0001F600" + u"tail");
  auto rich = std::make_unique<TBiffUCS>(WideString(70000, u'z'), true);
  rich->AddFormat(10, 0);
  rich->AddFormat(40000, 0);  // beyond the cut: dropped with the text
  auto cell = std::make_unique<TBiffTextCell>(book.AddString(std::move(rich)));
  cell->Row = 3;
  sheet->AddCell(std::move(cell));
  book.AddSheet(std::move(sheet));
  bifftest::WriteText(folder.File("long.xls"), bifftest::WorkbookFile(book, true));
  const std::string script = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
d = b.sheet_by_index(0)
v = [d.cell_value(r, 0) for r in range(4)]
print([len(x) for x in v], v[0][:2] == "\u0416\u0416", set(v[2]) == {"y"},
      [r[0] for r in d.rich_text_runlist_map.get((3, 0), [])])
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("long.xls")),
            "[32767, 32767, 32766, 32767] True True [10]\n");
}

// A formatting run cut between the shared-string table and its CONTINUE
// record: xlrd failed ("unpack requires a buffer of 4 bytes") and LibreOffice
// blanked the strings after it. A sheet with one rich string of a length
// around the record's end, runs (0,0) and (5,bold), then "after" and 40 more
// rich strings of assorted lengths.
TEST(BiffReaders, RichStringsAroundTheRecordsEndReadWhole) {
  const bool haveXlrd = bifftest::HavePythonModule("xlrd"), haveCalc = bifftest::HaveCalc();
  if (!haveXlrd && !haveCalc) GTEST_SKIP() << "neither xlrd nor LibreOffice Calc is installed";
  ScratchFolder folder;
  const std::pair<std::size_t, char16_t> cases[] = {{8206, u'x'}, {8207, u'x'},      {8208, u'x'},
                                                    {8209, u'x'}, {8210, u'x'},      {8211, u'x'},
                                                    {8212, u'x'}, {4104, u'\u0416'}, {4105, u'\u0416'}};
  std::vector<std::string> files;
  for (const auto& [length, c] : cases) {
    TBiffWorkbook book;
    auto bold = std::make_unique<TBiffFont>();
    bold->Weight = 700;
    const int boldFont = book.AddFont(std::move(bold));
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = u"S";
    auto addRich = [&](int row, const WideString& text) {
      auto rich = std::make_unique<TBiffUCS>(text, true);
      rich->AddFormat(0, 0);
      rich->AddFormat(5, boldFont);
      auto cell = std::make_unique<TBiffTextCell>(book.AddString(std::move(rich)));
      cell->Row = row;
      sheet->AddCell(std::move(cell));
    };
    addRich(0, WideString(length, c));
    AddText(book, *sheet, 1, 0, u"after");
    for (int i = 0; i < 40; ++i)
      addRich(2 + i, WideString(static_cast<std::size_t>(100 + (i * 397) % 900), static_cast<char16_t>(u'a' + i % 26)));
    book.AddSheet(std::move(sheet));
    files.push_back(folder.File("rich" + std::to_string(length) + ".xls"));
    bifftest::WriteText(files.back(), bifftest::WorkbookFile(book, true));
  }
  // What every reader must see: "after", then the lengths of the 40 strings.
  std::string expected = "after";
  for (int i = 0; i < 40; ++i) expected += " " + std::to_string(100 + (i * 397) % 900);
  if (haveXlrd) {
    const std::string script = R"PY(
import sys, xlrd
for name in sys.argv[1:]:
    try:
        b = xlrd.open_workbook(name, formatting_info=True)
        s = b.sheet_by_index(0)
        runs = [[r[0] for r in s.rich_text_runlist_map.get((row, 0), [])] for row in range(s.nrows) if row != 1]
        print(len(s.cell_value(0, 0)), s.cell_value(1, 0),
              " ".join(str(len(s.cell_value(r, 0))) for r in range(2, s.nrows)),
              all(r == [0, 5] for r in runs), b.font_list[s.rich_text_runlist_map[(0, 0)][1][1]].weight)
    except Exception as e:
        print(name, "ERROR", e)
)PY";
    std::string args, want;
    for (std::size_t i = 0; i < files.size(); ++i) {
      args += " " + files[i];
      want += std::to_string(cases[i].first) + " " + expected + " True 700\n";
    }
    EXPECT_EQ(bifftest::RunPython(folder, script, args), want);
  }
  if (haveCalc) {
    const auto sheets = bifftest::CalcCsvFiles(folder, files, {"S"});
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      std::istringstream lines(sheets[i].at(0));
      std::string line, got;
      std::getline(lines, line);
      std::string first;  // the string in UTF-8
      for (std::size_t k = 0; k < cases[i].first; ++k) first += cases[i].second == u'x' ? "x" : "\xD0\x96";
      EXPECT_TRUE(line == first) << line.size();
      std::getline(lines, got);
      while (std::getline(lines, line)) got += " " + std::to_string(line.size());
      EXPECT_EQ(got, expected);
    }
  }
}

// Two record-level faults, read back by xlrd and LibreOffice: a font name of
// 300 characters under a length field that holds 255 (the readers took 44
// characters of it), and texts of 5,000 U+1F600 whose surrogate pairs were
// split between the shared-string table and its CONTINUE records (xlrd
// refused the workbook). The pairs start at an even and an odd position of
// their text, so the records' ends fall on both halves.
TEST(BiffReaders, LongFontNamesAndSurrogatePairsReadWhole) {
  const bool haveXlrd = bifftest::HavePythonModule("xlrd");
  const bool haveCalc = bifftest::HaveCalc() && bifftest::HavePythonModule("uno");
  if (!haveXlrd && !haveCalc) GTEST_SKIP() << "neither xlrd nor LibreOffice Calc with python3-uno is installed";
  ScratchFolder folder;
  TBiffWorkbook book;
  WideString longName;
  for (int i = 0; i < 300; ++i) longName += static_cast<char16_t>(u'a' + i % 26);
  auto named = std::make_unique<TBiffFont>();
  named->Name = longName;
  auto namedXf = std::make_unique<TBiffXF>();
  namedXf->Parent = 0;
  namedXf->Font = book.AddFont(std::move(named));
  auto bold = std::make_unique<TBiffFont>();
  bold->Name = u"Times New Roman";
  bold->Weight = 700;
  auto boldXf = std::make_unique<TBiffXF>();
  boldXf->Parent = 0;
  boldXf->Font = book.AddFont(std::move(bold));
  const int namedIndex = book.AddXF(std::move(namedXf)), boldIndex = book.AddXF(std::move(boldXf));
  WideString smileys;
  for (int i = 0; i < 5000; ++i) smileys += u"\U0001F600";
  auto sheet = std::make_unique<TBiffSheet>(&book);
  sheet->Name = u"S";
  AddText(book, *sheet, 0, 0, u"long", namedIndex);
  AddText(book, *sheet, 1, 0, u"bold", boldIndex);
  AddText(book, *sheet, 2, 0, smileys);
  AddText(book, *sheet, 3, 0, u"x" + smileys);
  AddText(book, *sheet, 4, 0, u"after");
  book.AddSheet(std::move(sheet));
  bifftest::WriteText(folder.File("s.xls"), bifftest::WorkbookFile(book, true));
  // What both readers must see.
  const std::string expected = "abcdefghijklmnopqrstuvwxyzabcde Times New Roman True True after\n";
  if (haveXlrd) {
    const std::string script = R"PY(
import sys, xlrd
try:
    b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    s = b.sheet_by_index(0)
    def font(r): return b.font_list[b.xf_list[s.cell_xf_index(r, 0)].font_index]
    print(font(0).name, font(1).name, s.cell_value(2, 0) == "\U0001F600" * 5000,
          s.cell_value(3, 0) == "x" + "\U0001F600" * 5000, s.cell_value(4, 0))
except Exception as e:
    print("ERROR", e)
)PY";
    EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("s.xls")), expected);
  }
  if (haveCalc) {
    const std::string body = R"PY(
    doc = load()
    s = doc.Sheets.getByIndex(0)
    def cell(r): return s.getCellByPosition(0, r)
    print(cell(0).CharFontName, cell(1).CharFontName, cell(2).getString() == "\U0001F600" * 5000,
          cell(3).getString() == "x" + "\U0001F600" * 5000, cell(4).getString())
    doc.close(True)
)PY";
    EXPECT_EQ(bifftest::CalcUno(folder, folder.File("s.xls"), body), expected);
  }
}

TEST(BiffReaders, OlefileParsesTheCompoundFileAndPropertySets) {
  if (!bifftest::HavePythonModule("olefile")) GTEST_SKIP() << "olefile (Debian python3-olefile) missing";
  ScratchFolder folder;
  auto book = SampleWorkbook();
  TBiffDocumentInfo info;
  info.Title = u"\u041E\u0442\u0447\u0451\u0442";
  info.Author = u"Tester";
  info.Company = u"Brickworks";
  info.Created = OlepsFileTimeFromUnix(1700000000);
  bifftest::WriteText(folder.File("sample.xls"), bifftest::WorkbookFile(*book, false, info));
  const std::string script = std::string(bifftest::kCodePageStringsPy) + R"PY(
import sys, olefile, datetime
olefile.olefile.DEBUG_MODE = False
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
errors = []
def check(what, got, want):
    if got != want: errors.append("%s: %r != %r" % (what, got, want))
check("streams", sorted(ole.listdir()), [["\x05DocumentSummaryInformation"], ["\x05SummaryInformation"], ["Workbook"]])
meta = ole.get_metadata()
check("codepage", meta.codepage, 1200)
def strings(name): return code_page_strings(ole, name)[1]
si = strings("\x05SummaryInformation")
check("title", si.get(2), "\u041e\u0442\u0447\u0451\u0442")
check("author", si.get(4), "Tester")
check("last author", si.get(8), "Tester")
check("company", strings("\x05DocumentSummaryInformation").get(15), "Brickworks")
check("created", meta.create_time, datetime.datetime(2023, 11, 14, 22, 13, 20))
props = ole.getproperties("\x05SummaryInformation")
check("codepage", props.get(1), 1200)
check("workbook size", ole.get_size("Workbook") > 1000, True)
print("; ".join(errors) if errors else "OK")
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("sample.xls")), "OK\n");
}

// Font colours of 300 random cells (more than the 56 free palette entries,
// some repeated) read back by xlrd against the palette rule worked again in
// Python: entries 0 to 7 are the built-in colours, a new colour takes the
// next free entry unless entry 7 or a later one holds it, and a full palette
// answers the nearest of entries 7 to 63 by the byte-wise distance.
TEST(BiffReaders, XlrdReadsFontColoursByThePaletteRule) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  std::uint32_t seed = 3;
  std::string colours;
  for (int r = 0; r < 300; ++r) {
    seed = seed * 1103515245u + 12345u;
    // Colours of eight levels per channel: repeats and near neighbours.
    const std::uint32_t c =
        r < 8 ? std::uint32_t{0x00FFFF} * static_cast<std::uint32_t>(r % 2)
              : ((seed >> 8) & 7) * 0x24 | (((seed >> 11) & 7) * 0x24) << 8 | (((seed >> 14) & 7) * 0x24) << 16;
    colours += (colours.empty() ? "" : ",") + std::to_string(c);
    auto font = std::make_unique<TBiffFont>();
    font->Color = static_cast<std::uint16_t>(book.AddColor(c));
    auto xf = std::make_unique<TBiffXF>();
    xf->Font = book.AddFont(std::move(font));
    xf->Parent = 0;
    AddText(book, *sheet, r, 0, u"c", book.AddXF(std::move(xf)));
  }
  book.AddSheet(std::move(sheet));
  ScratchFolder folder;
  bifftest::WriteText(folder.File("colours.xls"), bifftest::WorkbookFile(book, true));
  const std::string script = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
palette = [0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00]
def add(c):
    r = None
    if len(palette) >= 8:
        best = None
        for i in range(7, len(palette)):
            d = sum(((palette[i] ^ c) >> (8 * k)) & 0xFF for k in range(4))
            if best is None or d < best: best, r = d, i
    if r is not None and (palette[r] == c or len(palette) == 64): return r
    palette.append(c); return len(palette) - 1
wrong = []
for row, c in enumerate(int(x) for x in sys.argv[2].split(",")):
    want = palette[add(c)]
    got = b.colour_map.get(b.font_list[b.xf_list[s.cell_xf_index(row, 0)].font_index].colour_index)
    if got != (want & 0xFF, (want >> 8) & 0xFF, want >> 16): wrong.append((row, hex(c), got))
print(len(palette), wrong[:5] if wrong else "OK")
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("colours.xls") + " " + colours), "64 OK\n");
}

// Random sheets (rows with gaps, cells in any column order, numbers and
// strings, row heights of rows without cells, merged ranges) checked by a
// reader of the format written in Python from its definition: each block of
// rows lies within 32 row numbers, its DBCELL points back to the block's
// first ROW and to every row's first cell, each ROW gives the columns of its
// cells, DIMENSIONS bounds them, merged ranges come at most 1026 a record,
// the shared-string table counts every string cell and each text once; and
// xlrd finds every value where it was put.
TEST(BiffReaders, RowBlocksOfRandomSheetsFollowTheFormat) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  TBiffWorkbook book;
  std::uint32_t seed = 21;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  std::string expected;  // "sheet row col value" lines
  for (int s = 0; s < 4; ++s) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = u"S" + rtl::AnsiToWide(std::to_string(s));
    for (int row = next(3); row < 700; row += 1 + (next(4) == 0 ? next(80) : 0)) {
      if (next(9) == 0) {
        sheet->SetRowHeight(row, 300 + row);  // a row without cells of its own
        continue;
      }
      std::vector<int> cols;
      for (int k = 1 + next(5); k > 0; --k) {
        const int col = next(250);
        if (std::find(cols.begin(), cols.end(), col) == cols.end()) cols.push_back(col);
      }
      for (int col : cols) {
        const std::string where = std::to_string(s) + " " + std::to_string(row) + " " + std::to_string(col) + " ";
        if (next(2) == 0) {
          AddNumber(*sheet, row, col, row * 1000 + col);
          expected += where + std::to_string(row * 1000 + col) + "\n";
        } else {
          AddText(book, *sheet, row, col, u"t" + rtl::AnsiToWide(std::to_string(col)));
          expected += where + "t" + std::to_string(col) + "\n";
        }
      }
    }
    for (int m = 0; m < 1100 * (s % 2); ++m) sheet->MergeCells({251 + m % 4, 2 * m, 251 + m % 4, 2 * m + 1});
    book.AddSheet(std::move(sheet));
  }
  ScratchFolder folder;
  TBiffStream stream(false);
  book.Flush(stream);
  bifftest::WriteText(folder.File("stream.bin"), bifftest::Bytes(stream));
  bifftest::WriteText(folder.File("cells.txt"), expected);
  bifftest::WriteText(folder.File("sheets.xls"), bifftest::WorkbookFile(book, true));
  const std::string script = R"PY(
import sys, struct, xlrd
folder = sys.argv[1]; data = open(folder + "/stream.bin", "rb").read(); errors = []
recs, pos = [], 0
while pos + 4 <= len(data):
    rid, size = struct.unpack_from("<HH", data, pos); recs.append((pos, rid, data[pos + 4: pos + 4 + size])); pos += 4 + size
starts = [struct.unpack_from("<I", p)[0] for _, rid, p in recs if rid == 0x85]
CELLS = (0x0201, 0x0203, 0x00FD, 0x027E, 0x0006, 0x0205, 0x00BD, 0x00BE)
for sheet, start in enumerate(starts):
    i = [k for k, r in enumerate(recs) if r[0] == start][0]
    rows, cells, first_cell, dbcells, merged, dims = {}, {}, {}, [], 0, None
    while recs[i][1] != 0x000A:
        at, rid, p = recs[i]
        if rid == 0x0208: rows[struct.unpack_from("<H", p)[0]] = (at, struct.unpack_from("<HH", p, 2))
        elif rid in CELLS:
            r, c = struct.unpack_from("<HH", p); cells.setdefault(r, []).append(c); first_cell.setdefault(r, at)
        elif rid == 0x00D7: dbcells.append((at, p))
        elif rid == 0x00E5:
            n = struct.unpack_from("<H", p)[0]; merged += n
            if n > 1026 or len(p) != 2 + 8 * n: errors.append("sheet %d: MERGEDCELLS of %d" % (sheet, n))
        elif rid == 0x0200: dims = struct.unpack_from("<IIHH", p)
        i += 1
    for r, (at, (lo, hi)) in rows.items():
        if r not in cells or (lo, hi) != (min(cells[r]), max(cells[r]) + 1): errors.append("sheet %d row %d: columns" % (sheet, r))
    if dims != (min(rows), max(rows) + 1, min(min(c) for c in cells.values()), max(max(c) for c in cells.values()) + 1):
        errors.append("sheet %d: DIMENSIONS %r" % (sheet, dims))
    order = sorted(rows, key=lambda r: rows[r][0])
    if order != sorted(rows): errors.append("sheet %d: rows out of order" % sheet)
    seen = 0
    for at, p in dbcells:
        back = struct.unpack_from("<I", p)[0]
        block = [r for r in order if rows[r][0] < at and rows[r][0] >= at - back]
        if not block or rows[block[0]][0] != at - back: errors.append("sheet %d: DBCELL at %d points nowhere" % (sheet, at)); continue
        if block[-1] - block[0] > 31: errors.append("sheet %d: block %d..%d" % (sheet, block[0], block[-1]))
        offsets = struct.unpack_from("<%dH" % ((len(p) - 4) // 2), p, 4)
        want = [first_cell[block[0]] - (rows[block[0]][0] + 20)]
        want += [first_cell[b] - first_cell[a] for a, b in zip(block, block[1:])]
        if list(offsets) != want: errors.append("sheet %d: DBCELL offsets of block %d" % (sheet, block[0]))
        seen += len(block)
    if seen != len(rows): errors.append("sheet %d: %d of %d rows in blocks" % (sheet, seen, len(rows)))
# The shared-string table counts every string cell and each text once.
texts = [line.split()[3] for line in open(folder + "/cells.txt") if line.split()[3].startswith("t")]
sst = [p for _, rid, p in recs if rid == 0x00FC][0]
if struct.unpack_from("<II", sst) != (len(texts), len(set(texts))):
    errors.append("SST counts %r for %d cells of %d texts" % (struct.unpack_from("<II", sst), len(texts), len(set(texts))))
b = xlrd.open_workbook(folder + "/sheets.xls")
for line in open(folder + "/cells.txt"):
    s, r, c, v = line.split()
    got = b.sheet_by_index(int(s)).cell_value(int(r), int(c))
    if str(got if isinstance(got, str) else int(got)) != v: errors.append("cell %s %s %s: %r" % (s, r, c, got))
print("; ".join(errors[:5]) if errors else "OK")
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.Path()), "OK\n");
}

TEST(BiffReaders, LibreOfficeConvertsEverySheetAndRecalculates) {
  if (!bifftest::HaveCalc()) GTEST_SKIP() << "LibreOffice Calc (Debian libreoffice-calc-nogui) missing";
  ScratchFolder folder;
  auto book = SampleWorkbook();
  bifftest::WriteText(folder.File("sample.xls"), bifftest::WorkbookFile(*book, true));
  const auto csv = bifftest::CalcCsv(folder, folder.File("sample.xls"), {"Data", "Calc"});
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_NE(csv[0].find("\xD0\x9A\xD0\xB8\xD1\x80\xD0\xBF\xD0\xB8\xD1\x87,1234.5"), std::string::npos) << csv[0];
  EXPECT_NE(csv[0].find("plain bold"), std::string::npos) << csv[0];
  // 2^3^2 groups from the right: 512 / 7.
  EXPECT_EQ(csv[1], "2\n3\n50\n1235.5\nbig!\n73.14\n1276.5\n\xD1\x84\xD1\x83x\n") << csv[1];
}

// Readers rebuild a formula's text from its tokens and may recompute it by
// their own rules ("&" above the comparisons, "^" from the left): LibreOffice
// showed 64 for "2^3^2" and FALSE for "1&2=3", where the tokens say 512 and
// 1 & (2 = 3). The formulas as LibreOffice shows them, and their values
// (LibreOffice joins a truth value as 1 or 0).
TEST(BiffReaders, LibreOfficeShowsAndComputesWhatTheTokensSay) {
  if (!bifftest::HaveCalc()) GTEST_SKIP() << "LibreOffice Calc (Debian libreoffice-calc-nogui) missing";
  ScratchFolder folder;
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  sheet->Name = u"F";
  const char* const formulas[] = {"2^3^2", "(2^3)^2", "1&2=3", "1=2&3", "\"a\"&1=1&\"b\"", "8/4/2", "-2^2", "2^-1"};
  for (int i = 0; i < static_cast<int>(std::size(formulas)); ++i) AddFormula(book, *sheet, i, 0, formulas[i]);
  book.AddSheet(std::move(sheet));
  bifftest::WriteText(folder.File("f.xls"), bifftest::WorkbookFile(book, true));
  EXPECT_EQ(bifftest::CalcCsv(folder, folder.File("f.xls"), {"F"}).at(0), "512\n64\n10\n03\na1b\n1\n4\n0.5\n");
  EXPECT_EQ(bifftest::CalcCsv(folder, folder.File("f.xls"), {"F"}, true).at(0),
            "=2^(3^2)\n=(2^3)^2\n=1&(2=3)\n=(1=2)&3\n"
            "\"=\"\"a\"\"&(1=1)&\"\"b\"\"\"\n=8/4/2\n=-2^2\n=2^-1\n");
}

// Every function of the table in a formula whose value was worked out by
// hand, computed again by LibreOffice from the tokens, and shown by it as
// the formula's own text: a wrong function number, argument count, operand
// class or call form shows as another value, another text or an error.
// The functions of macro sheets have no value in a worksheet; they only
// must not break the sheet.
TEST(BiffReaders, LibreOfficeComputesEveryFunctionOfTheTable) {
  if (!bifftest::HaveCalc()) GTEST_SKIP() << "LibreOffice Calc (Debian libreoffice-calc-nogui) missing";
  struct Case {
    const char* formula;
    const char* value;  // nullptr: a macro-sheet function, any value
  };
  // Data: H1 4, H2 9, H3 -2.5, H4 "Brick", H5 empty; I1..I3 10, 20, 30.
  // Truth values come out as 1 and 0.
  const Case cases[] = {
      {"NA()", "#N/A"},
      {"TRUE()", "1"},
      {"FALSE()", "0"},
      {"RAND()<1", "1"},
      {"NOW()>45000", "1"},
      {"TODAY()>45000", "1"},
      {"ROW(H3)", "3"},
      {"COLUMN(C1)", "3"},
      {"ERROR(FALSE())", nullptr},
      {"COUNTA(H1:H5)", "4"},
      {"CONCATENATE(\"a\",\"b\",1)", "ab1"},
      {"SUM(TRANSPOSE(H1:H2))", "13"},
      {"AREAS(H1:H2)", "1"},
      {"ROWS(H1:H3)", "3"},
      {"COLUMNS(H1:I1)", "2"},
      {"DEREF(H1)", nullptr},
      {"ISREF(H1)", "1"},
      {"T(H4)", "Brick"},
      {"N(H1)", "4"},
      {"COUNTBLANK(H1:H5)", "1"},
      {"ISNA(NA())", "1"},
      {"ISERROR(1/0)", "1"},
      {"SQRT(H2)", "3"},
      {"EXP(0)", "1"},
      {"LN(1)", "0"},
      {"LOG10(1000)", "3"},
      {"ABS(H3)", "2.5"},
      {"INT(H3)", "-3"},
      {"SIGN(H3)", "-1"},
      {"LEN(H4)", "5"},
      {"VALUE(\"12\")", "12"},
      {"NOT(1=2)", "1"},
      {"DAY(DATE(2024,3,15))", "15"},
      {"MONTH(DATE(2024,3,15))", "3"},
      {"YEAR(DATE(2024,3,15))", "2024"},
      {"HOUR(TIME(13,45,30))", "13"},
      {"MINUTE(TIME(13,45,30))", "45"},
      {"SECOND(TIME(13,45,30))", "30"},
      {"TYPE(\"a\")", "2"},
      {"CHAR(65)", "A"},
      {"LOWER(\"AbC\")", "abc"},
      {"UPPER(\"AbC\")", "ABC"},
      {"CODE(\"A\")", "65"},
      {"ISERR(1/0)", "1"},
      {"ISTEXT(H4)", "1"},
      {"ISNUMBER(H1)", "1"},
      {"ISBLANK(H5)", "1"},
      {"DATEVALUE(\"2024-03-15\")", "45366"},
      {"TIMEVALUE(\"12:00\")", "0.5"},
      {"CLEAN(\"a\"&CHAR(7)&\"b\")", "ab"},
      {"ISNONTEXT(H1)", "1"},
      {"ISLOGICAL(1=1)", "1"},
      {"LENB(\"ab\")", "2"},
      {"EVALUATE(\"1+1\")", nullptr},
      {"EVEN(3)", "4"},
      {"ODD(2)", "3"},
      {"DATESTRING(45366)", nullptr},
      {"DOLLAR(1234.5)", "$1,234.50"},
      {"WEEKDAY(DATE(2024,3,15))", "6"},
      {"LOG(8,2)", "3"},
      {"LEFT(H4,2)", "Br"},
      {"RIGHT(H4,3)", "ick"},
      {"TRIM(\"  a  b \")", "a b"},
      {"TRUNC(-2.7)", "-2"},
      {"LEFTB(\"abc\",2)", "ab"},
      {"RIGHTB(\"abc\",2)", "bc"},
      {"HYPERLINK(\"http://x/\",\"go\")", "go"},
      {"TEXTREF(\"H1\")", nullptr},
      {"INDIRECT(\"H2\")", "9"},
      {"CELL(\"row\",H3)", "3"},
      {"COUNT(H1:H5)", "3"},
      {"SUM(H1:H3)", "10.5"},
      {"AVERAGE(H1:H2)", "6.5"},
      {"MIN(H1:H3)", "-2.5"},
      {"MAX(H1:H3)", "9"},
      {"AND(1=1,2=2)", "1"},
      {"OR(1=2,2=2)", "1"},
      {"MAXA(H1:H4)", "9"},
      {"MINA(H1:H4)", "-2.5"},
      {"FIXED(1234.567,1)", "1,234.6"},
      {"ROUND(2.5,0)", "3"},
      {"REPT(\"ab\",3)", "ababab"},
      {"MOD(7,3)", "1"},
      {"TEXT(3.14159,\"0.00\")", "3.14"},
      {"EXACT(\"a\",\"A\")", "0"},
      {"ROUNDUP(2.1,0)", "3"},
      {"ROUNDDOWN(2.9,0)", "2"},
      {"FLOOR(7,2)", "6"},
      {"CEILING(7,2)", "8"},
      {"POWER(2,10)", "1024"},
      {"NUMBERSTRING(123,1)", nullptr},
      {"COUNTIF(H1:H3,\">0\")", "2"},
      {"ABSREF(\"R[1]C\",H1)", nullptr},
      {"RELREF(H2,H1)", nullptr},
      {"SEARCH(\"i\",H4)", "3"},
      {"FIND(\"c\",H4)", "4"},
      {"FINDB(\"c\",H4)", "4"},
      {"SEARCHB(\"I\",H4)", "3"},
      {"LOOKUP(9,H1:H2)", "9"},
      {"MATCH(9,H1:H2,0)", "2"},
      {"IF(H1>3,\"y\",\"n\")", "y"},
      {"SUMIF(H1:H3,\">0\")", "13"},
      {"INDEX(H1:H3,2)", "9"},
      {"ADDRESS(2,3)", "$C$2"},
      {"CHOOSE(2,\"a\",\"b\")", "b"},
      {"SUBTOTAL(9,H1:H3)", "10.5"},
      {"MID(H4,2,3)", "ric"},
      {"DATE(2024,3,15)", "45366"},
      {"TIME(12,0,0)", "0.5"},
      {"MIDB(\"abcd\",2,2)", "bc"},
      {"CONFIDENCE(0.05,1,100)", "0.195996398454005"},
      {"DATEDIF(DATE(2024,1,1),DATE(2024,3,1),\"d\")", "60"},
      {"SUBSTITUTE(\"aaa\",\"a\",\"b\",2)", "aba"},
      {"HLOOKUP(4,H1:I3,2,0)", "9"},
      {"VLOOKUP(9,H1:I3,2,0)", "20"},
      {"OFFSET(H1,1,0)", "9"},
      {"REPLACE(\"abcd\",2,2,\"X\")", "aXd"},
      {"REPLACEB(\"abcd\",2,2,\"X\")", "aXd"},
      {"ISPMT(0.1,1,3,100)", "-6.66666666666667"},
  };
  // The cases walk the whole table, but for ERROR.TYPE: a formula's names
  // end at a dot, so no formula text can call it.
  for (int i = 0; i < TBiffFormulaFuncList::GetCount(); ++i) {
    const AnsiString call = TBiffFormulaFuncList::GetFunc(i).Name + "(";
    if (call == "ERROR.TYPE(") continue;
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&call](const Case& c) {
      return std::string(c.formula).find(call) != std::string::npos;
    })) << call;
  }
  ScratchFolder folder;
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  sheet->Name = u"Fn";
  const double numbers[] = {4, 9, -2.5};
  for (int r = 0; r < 3; ++r) {
    AddNumber(*sheet, r, 7, numbers[r]);
    AddNumber(*sheet, r, 8, 10.0 * (r + 1));
  }
  AddText(book, *sheet, 3, 7, u"Brick");
  const int count = static_cast<int>(std::size(cases));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].formula);
    ASSERT_NO_THROW(AddFormula(book, *sheet, i, 0, cases[i].formula));
  }
  book.AddSheet(std::move(sheet));
  bifftest::WriteText(folder.File("fn.xls"), bifftest::WorkbookFile(book, true));
  // Values, then the formulas as LibreOffice rebuilds them from the tokens:
  // the same text (the function, its arguments and their grouping).
  const std::string csv = bifftest::CalcCsv(folder, folder.File("fn.xls"), {"Fn"}).at(0);
  const std::string texts = bifftest::CalcCsv(folder, folder.File("fn.xls"), {"Fn"}, true).at(0);
  // The first field of each line, unquoted.
  auto firstFields = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::string field;
      if (!line.empty() && line[0] == '"') {
        for (std::size_t k = 1; k < line.size(); ++k) {
          if (line[k] == '"' && k + 1 < line.size() && line[k + 1] == '"') {
            field += '"';
            ++k;
          } else if (line[k] == '"') {
            break;
          } else {
            field += line[k];
          }
        }
      } else {
        field = line.substr(0, line.find(','));
      }
      out.push_back(field);
    }
    return out;
  };
  const auto values = firstFields(csv), formulas = firstFields(texts);
  ASSERT_EQ(static_cast<int>(values.size()), count) << csv;
  ASSERT_EQ(static_cast<int>(formulas.size()), count) << texts;
  for (int i = 0; i < count; ++i) {
    if (!cases[i].value) continue;
    EXPECT_EQ(values[static_cast<std::size_t>(i)], cases[i].value) << cases[i].formula;
    // LibreOffice names these two by their spreadsheet-compatible forms.
    std::string text = std::string("=") + cases[i].formula;
    for (const char* name : {"FLOOR(", "CEILING("})
      if (text.rfind(std::string("=") + name, 0) == 0) text.insert(std::strlen(name), ".XCL");
    EXPECT_EQ(formulas[static_cast<std::size_t>(i)], text);
  }
}

}  // namespace

// A sheet name longer than its one-byte length field can count (a page's
// name from a template or a script) is cut, never a pair of UTF-16 units
// apart, so the record stays whole and the sheets after it read.
TEST(BiffReaders, LongSheetNamesAreCutAndTheWorkbookReads) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  ScratchFolder folder;
  TBiffWorkbook book;
  WideString longName;
  for (int i = 0; i < 300; ++i) longName += static_cast<char16_t>(u'a' + i % 26);
  WideString pairs;  // 255 units would end inside the 128th pair
  for (int i = 0; i < 200; ++i) pairs += u"\U0001F600";
  const WideString names[] = {longName, pairs, u"last"};
  for (const WideString& name : names) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = name;
    AddText(book, *sheet, 0, 0, u"cell");
    book.AddSheet(std::move(sheet));
  }
  bifftest::WriteText(folder.File("s.xls"), bifftest::WorkbookFile(book, true));
  const std::string script = R"PY(
import sys, xlrd
try:
    b = xlrd.open_workbook(sys.argv[1])
    n = b.sheet_names()
    print(len(n), n[0] == "".join(chr(97 + i % 26) for i in range(255)), n[1] == "\U0001F600" * 127,
          n[2], b.sheet_by_index(2).cell_value(0, 0))
except Exception as e:
    print("ERROR", e)
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("s.xls")), "3 True True last cell\n");
}

// A sheet takes at most the format's 1,026 page breaks: with 1,100 (a long
// report in one sheet) the break record held more than readers take, and
// with 1,400 it ran on into a CONTINUE record, which xlrd refused. The
// first 1,026 breaks in row order are written, and the cells and the
// sheets after it still read.
TEST(BiffReaders, PageBreaksBeyondTheFormatsLimitAreLeftOut) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  ScratchFolder folder;
  TBiffWorkbook book;
  for (int breaks : {1400, 1100, 1026, 3}) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = u"b" + rtl::AnsiToWide(std::to_string(breaks));
    // Given from the last row up: the written ones are the first rows.
    for (int i = breaks; i >= 1; --i) {
      sheet->AddPageBreak(i * 3);
      AddText(book, *sheet, i * 3, 0, u"page");
    }
    book.AddSheet(std::move(sheet));
  }
  bifftest::WriteText(folder.File("breaks.xls"), bifftest::WorkbookFile(book, true));
  const std::string script = R"PY(
import sys, xlrd
try:
    b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    for s in b.sheets():
        rows = [r for r, first, last in s.horizontal_page_breaks]
        print(s.name, len(rows), rows == [3 * (i + 1) for i in range(len(rows))], s.nrows,
              s.horizontal_page_breaks[0][1:])
except Exception as e:
    print("ERROR", type(e).__name__, e)
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("breaks.xls")),
            "b1400 1026 True 4201 (0, 254)\n"
            "b1100 1026 True 3301 (0, 254)\n"
            "b1026 1026 True 3079 (0, 254)\n"
            "b3 3 True 10 (0, 254)\n");
}

namespace {

// Prints, for every formula cell of every sheet, "sheet!cell>referenced"
// where referenced is the name of the sheet the formula's 3-D reference
// points to ("#REF" for a deleted sheet), each as hexadecimal UTF-8, read
// from the records themselves through xlrd's compound-file reader: the
// sheet names from BOUNDSHEET, the references through EXTERNSHEET.
const char kSheetReferencesPy[] = R"PY(
import sys, struct, xlrd
from xlrd import compdoc
data = open(sys.argv[1], "rb").read()
book = xlrd.open_workbook(sys.argv[1])
names = book.sheet_names()
cd = compdoc.CompDoc(data, logfile=open("/dev/null", "w"))
mem = cd.get_named_stream("Workbook")
recs, at = [], 0
while at + 4 <= len(mem):
    rid, size = struct.unpack_from("<HH", mem, at)
    recs.append((at, rid, mem[at + 4:at + 4 + size]))
    at += 4 + size
xti, starts = [], []
for pos, rid, body in recs:
    if rid == 0x17:
        n = struct.unpack_from("<H", body, 0)[0]
        xti = [struct.unpack_from("<HHH", body, 2 + 6 * i) for i in range(n)]
    if rid == 0x85:
        starts.append(struct.unpack_from("<I", body, 0)[0])
out = []
for pos, rid, body in recs:
    if rid != 0x06:
        continue
    sheet = max(i for i, s in enumerate(starts) if s <= pos)
    row, col = struct.unpack_from("<HH", body, 0)
    tokens = body[22:22 + struct.unpack_from("<H", body, 20)[0]]
    target = "none"
    if tokens and tokens[0] in (0x3A, 0x5A, 0x7A, 0x3B, 0x5B, 0x7B):
        first = xti[struct.unpack_from("<H", tokens, 1)[0]][1]
        target = names[first].encode("utf-8").hex() if first < len(names) else "#REF"
    out.append("%s!%d,%d>%s" % (names[sheet].encode("utf-8").hex(), row, col, target))
print(" ".join(out))
)PY";

std::string HexUtf8(const WideString& s) {
  std::string hex;
  for (unsigned char c : rtl::WideToUtf8(s)) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

}  // namespace

// Sheets named beyond 1251 keep their names whole in the workbook, and a
// formula's reference to such a sheet finds that very sheet: names 1251
// spells alike ("??" for both 日本 and 中国) are different sheets.
TEST(BiffReaders, SheetNamesBeyond1251AreWrittenWholeAndReferencesFindTheirSheet) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  ScratchFolder folder;
  const struct {
    WideString name;
    WideString formula;   // on this sheet, referring to another
    WideString referred;  // "" for a sheet the workbook does not have
  } sheets[] = {
      {u"\u65E5\u672C", u"'\u4E2D\u56FD'!A1+1", u"\u4E2D\u56FD"},                        // 日本 -> 中国
      {u"\u4E2D\u56FD", u"'\u65E5\u672C'!B2*2", u"\u65E5\u672C"},                        // 中国 -> 日本
      {u"\u03A9mega \U0001F600", u"SUM('\u65E5\u672C'!A1:A3)", u"\u65E5\u672C"},         // Ωmega 😀 -> 日本
      {u"B\u00FCro", u"'\u03A9mega \U0001F600'!C3", u"\u03A9mega \U0001F600"},           // Büro -> Ωmega 😀
      {u"\u0421\u0442\u0440\u0430\u043D\u0438\u0446\u0430", u"'\u97D3\u56FD'!A1", u""},  // Страница -> 韓国, none
      // Unquoted, as a spreadsheet writes a name of letters alone.
      {u"\u041B\u0438\u0441\u0442", u"\u65E5\u672C!A1", u"\u65E5\u672C"},             // Лист -> 日本
      {u"\u041B\u0438\u0441\u04422", u"B\u00FCro!$B$2", u"B\u00FCro"},                // Лист2 -> Büro
      {u"Sheet3", u"\u041B\u0438\u0441\u04422!A1:B2", u"\u041B\u0438\u0441\u04422"},  // Sheet3 -> Лист2
      {u"Sheet4", u"SUM(\u0421\u0442\u0440\u0430\u043D\u0438\u0446\u0430!A1:A3)",
       u"\u0421\u0442\u0440\u0430\u043D\u0438\u0446\u0430"},  // Sheet4 -> Страница
  };
  TBiffWorkbook book;
  for (const auto& s : sheets) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = s.name;
    TBiffFormulaCompiler compiler;
    compiler.LinkTable = book.GetLinkTable();
    compiler.Compile(s.formula);
    auto c = std::make_unique<TBiffFormulaCell>(compiler.Code());
    sheet->AddCell(std::move(c));
    book.AddSheet(std::move(sheet));
  }
  bifftest::WriteText(folder.File("names.xls"), bifftest::WorkbookFile(book, true));
  std::string expected;
  for (const auto& s : sheets)
    expected += (expected.empty() ? "" : " ") + HexUtf8(s.name) + "!0,0>" +
                (s.referred.empty() ? std::string("#REF") : HexUtf8(s.referred));
  EXPECT_EQ(bifftest::RunPython(folder, kSheetReferencesPy, folder.File("names.xls")), expected + "\n");
}
