// The OpenDocument exports over real prepared reports, checked by readers we
// did not write: unzip (entry order and methods), xmllint (every XML file),
// python3-odf (loads the package) and LibreOffice headless (converts it to
// CSV and text, which must show every value, hostile text included).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "export/core/vuzExportRes.h"
#include "export/markup/vuzExportODF.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/strings.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassPicture.h"
#include "tests/export/export_tools.h"

namespace {

using namespace exporttest;
using namespace rtl::literals;
using rtl::AnsiString;

// Quotes, markup characters, a tab, a control character and Cyrillic.
const char kHostileUtf8[] =
    "Q\"uo'te <b>&amp; a&b\tTab\x01"
    "end Сушка";

// Two pages of two framed cells each, a hostile memo and a 10,000-character line.
struct OdfReport {
  OdfReport() {
    report::TfrxReportPage* page = b.AddPage();
    auto& data = b.AddDataSet("Rows", {"N", "T"},
                              {{rtl::Variant(1), rtl::Variant(AnsiString("Один"_cp))},
                               {rtl::Variant(2), rtl::Variant(AnsiString("Два"_cp))}});
    auto* band = b.AddDataBand(page, 0, 60, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 0, 8, 70, 16, "[Rows.\"N\"]")->Frame()->SetTyp(15);
    b.AddMemo(band, 70, 8, 140, 16, "[Rows.\"T\"]")->Frame()->SetTyp(15);
    b.AddMemo(band, 210, 8, 300, 16, kHostileUtf8);
    auto* longLine = b.AddMemo(band, 0, 30, 500, 16, AnsiString(10000, 'x'));
    longLine->SetWordWrap(false);
    EXPECT_TRUE(b.Prepare()) << b.Errors();
  }
  engine_test::ReportBuilder b;
};

class OdfExport : public ::testing::Test {
 protected:
  void SetUp() override { report::vuzLoadExportResources(); }
  template <class F>
  void Export(engine_test::ReportBuilder& b, const std::string& file,
              const std::function<void(report::TfrxODFExport&)>& setup = {}) {
    F f(nullptr);
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.FileName = file;
    f.Report = &b.Report();
    if (setup) setup(f);
    ASSERT_TRUE(b.Store().Export(&f));
  }
  template <class F>
  void Export(OdfReport& r, const std::string& file, const std::function<void(report::TfrxODFExport&)>& setup = {}) {
    Export<F>(r.b, file, setup);
  }
  engine_test::EngineScope scope;
  TempDir dir;
};

TEST(OdfCellText, SpacesTabsMarkupAndControls) {
  struct Case {
    std::u16string in;
    const char* out;
  } cases[] = {
      {u"a  b", "a <text:s/>b"},
      {u"  a", "<text:s text:c=\"2\"/>a"},
      {u"a ", "a<text:s/>"},  // readers drop a plain space at the end
      {u"x & <y> \"z\"", "x &amp; &lt;y&gt; &quot;z&quot;"},
      {u"a\tb", "a<text:tab/>b"},
      {u"a\x01\x1f"
       u"b",
       "ab"},
      {u"Сушка\tЖ", "Сушка<text:tab/>Ж"},  // tabs are replaced in the Unicode text
  };
  for (const Case& c : cases) EXPECT_EQ(report::OdfCellText(c.in), c.out) << rtl::WideToUtf8(c.in);
}

// Both kinds: a valid package every reader accepts, with every value.
TEST_F(OdfExport, PackagesReadByIndependentReaders) {
  OdfReport r;
  Export<report::TfrxODSExport>(r, dir.File("r.ods"));
  Export<report::TfrxODTExport>(r, dir.File("r.odt"));
  for (const char* name : {"r.ods", "r.odt"}) {
    SCOPED_TRACE(name);
    const std::string file = dir.File(name);
    // The first entry is the stored mimetype.
    const std::string listing = Output("unzip -v " + Quote(file));
    const auto first = listing.find("Stored");
    ASSERT_NE(first, std::string::npos) << listing;
    EXPECT_LT(first, listing.find("Defl")) << listing;
    EXPECT_NE(listing.find("mimetype"), std::string::npos);
    EXPECT_LT(listing.find("mimetype"), listing.find("content.xml"));
    const std::string x = dir.File(std::string(name) + ".d");
    ASSERT_EQ(Shell("unzip -q -o " + Quote(file) + " -d " + Quote(x)), 0);
    for (const char* part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
      EXPECT_EQ(Shell("xmllint --noout " + Quote(x + "/" + part)), 0) << part;
  }
  EXPECT_EQ(ReadFile(dir.File("r.ods.d/mimetype")), "application/vnd.oasis.opendocument.spreadsheet");
  EXPECT_EQ(ReadFile(dir.File("r.odt.d/mimetype")), "application/vnd.oasis.opendocument.text");
  // One table per page, named after the page.
  const std::string content = ReadFile(dir.File("r.ods.d/content.xml"));
  EXPECT_NE(content.find("table:name=\"Страница 1\""), std::string::npos);
  EXPECT_NE(content.find("table:name=\"Страница 2\""), std::string::npos);
  EXPECT_NE(content.find("text:style-name=\"pagebreak\""), std::string::npos);

  if (PythonHas("odf.opendocument")) {
    const std::string out = RunPython(dir,
                                      "import sys\n"
                                      "from odf.opendocument import load\n"
                                      "from odf import teletype, table\n"
                                      "for f in sys.argv[1:]:\n"
                                      "    d = load(f)\n"
                                      "    cells = d.getElementsByType(table.TableCell)\n"
                                      "    print(f.endswith('ods'), len(d.getElementsByType(table.Table)),\n"
                                      "          '|'.join(teletype.extractText(c) for c in cells if "
                                      "teletype.extractText(c)))\n",
                                      Quote(dir.File("r.ods")) + " " + Quote(dir.File("r.odt")));
    for (const char* v : {"Один", "Два", "Q\"uo'te <b>&amp; a&b\tTabend Сушка"})
      EXPECT_NE(out.find(v), std::string::npos) << v << "\n" << out.substr(0, 2000);
    EXPECT_NE(out.find(std::string(10000, 'x')), std::string::npos);
    EXPECT_EQ(out.find("Traceback"), std::string::npos) << out.substr(0, 2000);
  }

  const std::string soffice = FindTool("soffice");
  if (soffice.empty()) GTEST_SKIP() << "needs LibreOffice";
  Shell(support::LibreOfficeCommand(soffice, dir.Path() + "/profile") +
        " --convert-to csv:Text\\ -\\ txt\\ -\\ csv\\ \\(StarCalc\\):44,34,76 --outdir " + Quote(dir.File("csv")) +
        " " + Quote(dir.File("r.ods")));
  Shell(support::LibreOfficeCommand(soffice, dir.Path() + "/profile") +
        " --convert-to 'txt:Text (encoded):UTF8' --outdir " + Quote(dir.File("txt")) + " " + Quote(dir.File("r.odt")));
  const std::string csv = ReadFile(dir.File("csv/r.csv"));
  const std::string txt = ReadFile(dir.File("txt/r.txt"));
  // The CSV filter writes the first sheet (page 1) only; the text has both pages.
  EXPECT_NE(txt.find("Два"), std::string::npos);
  for (const std::string& out : {csv, txt}) {
    for (const char* v : {"Один", "<b>&amp; a&b", "Сушка"})
      EXPECT_NE(out.find(v), std::string::npos) << v << "\n" << out.substr(0, 1500);
    EXPECT_NE(out.find(std::string(10000, 'x')), std::string::npos);
  }
  EXPECT_NE(csv.find("1"), std::string::npos);
}

// The page background ("Фон", on by default) fills the cells under the
// page with the page's colour; a page without a colour fills nothing, so
// LibreOffice's grid shows. Read back as python3-odf finds the cell styles.
TEST_F(OdfExport, ThePageBackgroundFillsWithThePagesColourOnly) {
  if (!PythonHas("odf.opendocument")) GTEST_SKIP() << "needs python3-odf";
  struct Case {
    gfx::TColor page;
    const char* fills;  // the cell styles' background colours, each file
  };
  for (const Case c : {Case{report::clTransparent, "ods - odt -"}, Case{0x80C0FF, "ods #ffc080 odt #ffc080"}}) {
    SCOPED_TRACE(c.page);
    engine_test::ReportBuilder b;
    report::TfrxReportPage* page = b.AddPage();
    page->SetColor(c.page);
    auto* title = b.AddBand<report::TfrxReportTitle>(page, 0, 60);
    b.AddMemo(title, 0, 8, 140, 16, "Сушка")->Frame()->SetTyp(15);
    b.AddMemo(title, 200, 30, 140, 16, "Кирпич");
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    Export<report::TfrxODSExport>(b, dir.File("r.ods"));
    Export<report::TfrxODTExport>(b, dir.File("r.odt"));
    const std::string out = RunPython(dir,
                                      "import sys\n"
                                      "from odf.opendocument import load\n"
                                      "from odf import style\n"
                                      "for f in sys.argv[1:]:\n"
                                      "    fills = set()\n"
                                      "    for p in load(f).getElementsByType(style.TableCellProperties):\n"
                                      "        v = p.getAttribute('backgroundcolor')\n"
                                      "        if v and v != 'transparent': fills.add(v.lower())\n"
                                      "    print(f[-3:], ' '.join(sorted(fills)) or '-', end=' ')\n",
                                      Quote(dir.File("r.ods")) + " " + Quote(dir.File("r.odt")));
    EXPECT_EQ(out, std::string(c.fills) + " ");
  }
}

// "Открыть после экспорта" hands the written file to the desktop's opener,
// for both kinds; an export into a caller's stream opens nothing.
TEST_F(OdfExport, OpenAfterExportOpensTheWrittenFile) {
  OdfReport r;
  const std::string marker = dir.File("opened.txt"), opener = dir.File("opener.sh");
  WriteFile(opener, "#!/bin/sh\necho \"$1\" >> '" + marker + "'\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const AnsiString previous = rtl::ShellOpenProgram();
  rtl::SetShellOpenProgram(opener);
  rtl::ScopeGuard restore([&] { rtl::SetShellOpenProgram(previous); });
  const auto open = [](report::TfrxODFExport& f) { f.OpenAfterExport = true; };
  rtl::TMemoryStream stream;
  Export<report::TfrxODSExport>(r, "", [&](report::TfrxODFExport& f) {
    open(f);
    f.Stream = &stream;
  });
  EXPECT_GT(stream.Size(), 0);
  const std::string ods = dir.File("open me.ods"), odt = dir.File("open me.odt");
  Export<report::TfrxODSExport>(r, ods, open);
  Export<report::TfrxODTExport>(r, odt, open);
  // The openers run in the background, in either order: wait for both lines.
  const auto lines = [&] {
    std::multiset<std::string> out;
    std::istringstream in(ReadFile(marker));
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
  };
  for (int i = 0; i < 200 && lines().size() < 2; ++i) usleep(50'000);
  usleep(200'000);  // a stray third line would show by now
  EXPECT_EQ(lines(), (std::multiset<std::string>{ods, odt}));
}

// Two PNG pictures are Pictures/Pic0.png and Pic1.png alike in the package,
// the manifest and the frames.
TEST_F(OdfExport, PicturesAreNumberedFromZero) {
  engine_test::ReportBuilder b;
  auto* band = b.AddBand<report::TfrxReportTitle>(b.AddPage(), 0, 80);
  for (int i = 0; i < 2; ++i) {
    auto* picture = new report::TfrxPictureView(band);
    picture->SetBounds(10 + 100 * i, 0, 40, 30);
    gfx::TBitmap bmp(40, 30);
    bmp.Canvas().Brush().SetColor(i ? 0x0000FF : 0x00FF00);
    bmp.Canvas().FillRect(gfx::TRect{0, 0, 40, 30});
    picture->Picture()->SetGraphic(&bmp);
  }
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  Export<report::TfrxODSExport>(b, dir.File("p.ods"));
  const std::string x = dir.File("p.d");
  ASSERT_EQ(Shell("unzip -q -o " + Quote(dir.File("p.ods")) + " -d " + Quote(x)), 0);
  const std::string manifest = ReadFile(x + "/META-INF/manifest.xml"), content = ReadFile(x + "/content.xml");
  for (const char* name : {"Pictures/Pic0.png", "Pictures/Pic1.png"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::filesystem::is_regular_file(x + "/" + name));
    EXPECT_NE(manifest.find("manifest:full-path=\"" + std::string(name) + "\""), std::string::npos) << manifest;
    EXPECT_NE(content.find("xlink:href=\"" + std::string(name) + "\""), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(x + "/Pictures/Pic2.png"));
}

// A failed export leaves neither the file nor the private folder.
TEST_F(OdfExport, FailedRunLeavesNothing) {
  OdfReport r;
  report::TfrxODSExport f(nullptr);
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.FileName = dir.File("missing-folder/r.ods");
  f.Report = &r.b.Report();
  // The package's temporary folder goes into a private temporary folder of
  // this test, so other exports running at the same time do not count.
  support::ScratchFolder tmp("zarnik-odf-tmp-");
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  r.b.Store().Export(&f);
  if (before) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing-folder/r.ods")));
  for (const auto& e : std::filesystem::directory_iterator(tmp.Folder())) ADD_FAILURE() << "left behind: " << e.path();
}

// Tagged text becomes spans (tags may run over line ends); what is left of
// the text is escaped in every span; spaces and tabs become their elements.
TEST(OdfSpanParagraphs, TagsBecomeEscapedSpansPerLine) {
  std::vector<std::pair<gfx::TColor, gfx::TFontStyles>> made;
  auto style = [&made](gfx::TColor c, gfx::TFontStyles s) {
    for (std::size_t i = 0; i < made.size(); ++i)
      if (made[i].first == c && made[i].second == s) return "ss-" + std::to_string(i + 1);
    made.emplace_back(c, s);
    return "ss-" + std::to_string(made.size());
  };
  struct Case {
    std::u16string in;
    std::vector<std::string> out;
  } cases[] = {
      {u"a <b>b&c</b>",
       {"<text:span text:style-name=\"ss-1\">a </text:span>"
        "<text:span text:style-name=\"ss-2\">b&amp;c</text:span>"}},
      {u"<b>one\r\ntwo</b>\r\n",
       {"<text:span text:style-name=\"ss-2\">one</text:span>", "<text:span text:style-name=\"ss-2\">two</text:span>"}},
      {u"<font color=\"#FF0000\">x<y</font>\t  z",
       {"<text:span text:style-name=\"ss-3\">x&lt;y</text:span>"
        "<text:span text:style-name=\"ss-1\"><text:tab/> <text:s/>z</text:span>"}},
      {u"end  ", {"<text:span text:style-name=\"ss-1\">end<text:s text:c=\"2\"/></text:span>"}},
      {u"", {""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(report::OdfSpanParagraphs(c.in, gfx::clBlack, gfx::TFontStyles(), style), c.out) << rtl::WideToUtf8(c.in);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[1].second, gfx::TFontStyles{gfx::fsBold});
  EXPECT_EQ(made[2].first, gfx::TColor(0x0000FF));
}

// The thumbnail shows the first page at a fifth of its size, each object
// where it lies on the page; a tagged memo's package is read by LibreOffice.
TEST_F(OdfExport, ThumbnailAndTaggedTextInThePackage) {
  engine_test::ReportBuilder b;
  report::TfrxReportPage* page = b.AddPage();
  auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 400);
  auto* block = b.AddMemo(band, 300, 200, 100, 100, "");
  block->SetColor(gfx::clBlack);
  auto* tagged = b.AddMemo(band, 0, 0, 200, 20, "<b>B&amp;</b> <i>i</i> <font color=\"#FF0000\">red<</font>");
  tagged->SetAllowHTMLTags(true);
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  report::TfrxODTExport f(nullptr);
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.FileName = dir.File("t.odt");
  f.Report = &b.Report();
  ASSERT_TRUE(b.Store().Export(&f));
  const std::string x = dir.File("t.d");
  ASSERT_EQ(Shell("unzip -q -o " + Quote(dir.File("t.odt")) + " -d " + Quote(x)), 0);
  EXPECT_EQ(Shell("xmllint --noout " + Quote(x + "/content.xml")), 0);
  const std::string content = ReadFile(x + "/content.xml");
  EXPECT_NE(content.find(">B&amp;amp;</text:span>"), std::string::npos) << content;
  EXPECT_NE(content.find(">red&lt;</text:span>"), std::string::npos);
  EXPECT_NE(content.find("fo:color=\"#ff0000\""), std::string::npos);
  if (PythonHas("PIL")) {
    // The page's printable area starts at the 10 mm margins; the block lies
    // 300 and 200 pixels further in, so at (38+300)/5, (38+200)/5 on the thumbnail.
    const std::string out = RunPython(dir,
                                      "import sys\n"
                                      "from PIL import Image\n"
                                      "im = Image.open(sys.argv[1]).convert('L')\n"
                                      "print(im.size[0], im.size[1], im.getpixel((77, 57)), im.getpixel((150, 110)))\n",
                                      Quote(x + "/Thumbnails/thumbnail.jpg"));
    int w = 0, h = 0, inside = 255, outside = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d", &w, &h, &inside, &outside), 4) << out;
    EXPECT_NEAR(w, 159, 1);  // a fifth of A4 at 96 dpi
    EXPECT_NEAR(h, 225, 1);
    EXPECT_LT(inside, 60) << out;    // dark where the block is
    EXPECT_GT(outside, 200) << out;  // light where a doubly scaled offset would put it
  }
  const std::string soffice = FindTool("soffice");
  if (soffice.empty()) GTEST_SKIP() << "needs LibreOffice";
  Shell("timeout 300 " + Quote(soffice) + " -env:UserInstallation=file://" + dir.Path() +
        "/profile --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " + Quote(dir.File("txt")) + " " +
        Quote(dir.File("t.odt")));
  EXPECT_NE(ReadFile(dir.File("txt/t.txt")).find("B&amp; i red<"), std::string::npos)
      << ReadFile(dir.File("txt/t.txt"));
}

// Lengths far beyond a page are written whole: a fixed 64-byte buffer once
// cut a letter spacing of 1e70 pixels to its first 63 digits, a wrong number.
TEST_F(OdfExport, HugeLengthsAreWrittenWhole) {
  engine_test::ReportBuilder b;
  auto* band = b.AddBand<report::TfrxReportTitle>(b.AddPage(), 0, 40);
  b.AddMemo(band, 0, 0, 100, 20, "wide")->SetCharSpacing(1e70L);
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  Export<report::TfrxODTExport>(b, dir.File("huge.odt"));
  const std::string x = dir.File("huge.d");
  ASSERT_EQ(Shell("unzip -q -o " + Quote(dir.File("huge.odt")) + " -d " + Quote(x)), 0);
  const std::string content = ReadFile(x + "/content.xml");
  const std::string key = "fo:letter-spacing=\"";
  bool seen = false;
  for (auto at = content.find(key); at != std::string::npos; at = content.find(key, at + 1)) {
    const double inches = std::strtod(content.c_str() + at + key.size(), nullptr);
    if (inches < 1e60) continue;
    seen = true;
    EXPECT_NEAR(inches / (1e70 / 96), 1.0, 1e-9) << content.substr(at, 120);
  }
  EXPECT_TRUE(seen) << "no letter spacing of 1e70 pixels";
}

// Pages of a header and rows with empty space between them, exported with
// empty rows removed, as tables per page and as one table: each page's
// table begins with the page's header, and in one table the rows that start
// a page are exactly the headers of pages 2 on. The page ends used to stay
// where the rows had been, so page 1's table ran on into page 2.
TEST_F(OdfExport, PageBreaksFollowRemovedEmptyRows) {
  if (!PythonHas("odf.opendocument")) GTEST_SKIP() << "needs python3-odf";
  engine_test::ReportBuilder b;
  report::TfrxReportPage* page = b.AddPage();
  b.AddMemo(b.AddBand<report::TfrxPageHeader>(page, 0, 30), 0, 0, 200, 20, "Head");
  std::vector<engine_test::TableDataSet::Row> rows;
  for (int i = 0; i < 100; ++i) rows.push_back({rtl::Variant(i)});
  auto& data = b.AddDataSet("Rows", {"N"}, rows);
  b.AddMemo(b.AddDataBand(page, 40, 40, data), 0, 10, 100, 20, "[Rows.\"N\"]");  // 20 px empty per row
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  const int pages = b.Store().GetCount();
  ASSERT_GE(pages, 4);
  for (const bool single : {false, true})
    Export<report::TfrxODSExport>(b, dir.File(single ? "one.ods" : "pages.ods"), [&](report::TfrxODFExport& f) {
      f.EmptyLines = false;
      f.SingleSheet = single;
    });
  // Per table: the first cell texts of its rows, "B:" before a row that starts a page.
  const std::string out = RunPython(dir, R"PY(
import sys
from odf.opendocument import load
from odf import teletype, table
def attr(node, name):
    return {k[1]: v for k, v in (getattr(node, "attributes", None) or {}).items()}.get(name)
for name in sys.argv[1:]:
    doc = load(name)
    breaking = set(attr(st, "name") for st in doc.automaticstyles.childNodes
                   if any(attr(p, "break-before") == "page" for p in st.childNodes))
    for t in doc.getElementsByType(table.Table):
        texts = []
        for r in t.getElementsByType(table.TableRow):
            text = "".join(teletype.extractText(c) for c in r.getElementsByType(table.TableCell))
            if not text: continue
            texts.append(("B:" if attr(r, "style-name") in breaking else "") + text)
        print(" ".join(texts))
)PY",
                                    Quote(dir.File("pages.ods")) + " " + Quote(dir.File("one.ods")));
  std::istringstream lines(out);
  std::string line;
  std::vector<std::string> tables;
  while (std::getline(lines, line)) tables.push_back(line);
  ASSERT_EQ(static_cast<int>(tables.size()), pages + 1) << out;
  for (int p = 0; p < pages; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(tables[static_cast<std::size_t>(p)].rfind("Head ", 0), 0u) << tables[static_cast<std::size_t>(p)];
    EXPECT_EQ(tables[static_cast<std::size_t>(p)].find("Head", 1), std::string::npos);
    EXPECT_EQ(tables[static_cast<std::size_t>(p)].find("B:"), std::string::npos);
  }
  // One table: a break before every header but the first, and nowhere else.
  const std::string& one = tables.back();
  int heads = 0, breaks = 0;
  for (std::size_t at = one.find("Head"); at != std::string::npos; at = one.find("Head", at + 1)) ++heads;
  for (std::size_t at = one.find("B:"); at != std::string::npos; at = one.find("B:", at + 1)) {
    ++breaks;
    EXPECT_EQ(one.compare(at, 6, "B:Head"), 0) << one.substr(at, 40);
  }
  EXPECT_EQ(heads, pages);
  EXPECT_EQ(breaks, pages - 1);
}

// A number shown with a full stop between thousands and a decimal comma
// (the locale's) is still a number: only the locale's and the format's
// decimal separators count as the decimal point, every other character is
// dropped, so "1.234.567,50" has the value 1234567.50. It was written as a
// text cell (the full stops were taken for decimal points). Read back as
// python3-odf finds the cells' value types and values.
TEST_F(OdfExport, FullStopsBetweenThousandsKeepTheCellANumber) {
  if (!PythonHas("odf.opendocument")) GTEST_SKIP() << "needs python3-odf";
  struct Case {
    const char* thousands;
    const char* decimal;
  };
  engine_test::ReportBuilder b;
  auto* band = b.AddBand<report::TfrxReportTitle>(b.AddPage(), 0, 40);
  engine_test::MemoSetup number;
  number.displayFormat = "%2.2n";
  int left = 0;
  for (const Case c : {Case{".", ","}, Case{" ", ","}}) {
    auto* memo = b.AddMemo(band, left, 0, 100, 20, "[1234567.5]", number);
    memo->DisplayFormat()->SetThousandSeparator(c.thousands);
    memo->DisplayFormat()->SetDecimalSeparator(c.decimal);
    left += 100;
  }
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  for (const char* name : {"n.ods", "n.odt"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "n.ods") {
      Export<report::TfrxODSExport>(b, dir.File(name));
    } else {
      Export<report::TfrxODTExport>(b, dir.File(name));
    }
    const std::string out = RunPython(dir,
                                      "import sys\n"
                                      "from odf.opendocument import load\n"
                                      "from odf import table, teletype\n"
                                      "for c in load(sys.argv[1]).getElementsByType(table.TableCell):\n"
                                      "    if teletype.extractText(c):\n"
                                      "        print(teletype.extractText(c), c.getAttribute('valuetype'),\n"
                                      "              c.getAttribute('value'))\n",
                                      Quote(dir.File(name)));
    EXPECT_EQ(out,
              "1.234.567,50 float 1234567.50\n"
              "1 234 567,50 float 1234567.50\n");
  }
}

// The document's language goes into styles.xml as the language in small
// letters and the country in capitals, converted from 1251 to the file's
// UTF-8 as the creator is: a language outside ASCII wrote raw 1251 bytes and
// the file was not well-formed. Read by Python's XML parser.
TEST_F(OdfExport, TheLanguageIsWrittenAsUtf8InBothCases) {
  OdfReport r;
  const struct {
    const char* language;  // UTF-8
    const char* expected;  // language, country
  } cases[] = {
      {"en", "en EN"}, {"Ru", "ru RU"}, {"ру", "ру РУ"}, {"Ру-Ёж", "ру-ёж РУ-ЁЖ"}, {"a&b\"c<", "a&b\"c< A&B\"C<"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string file = dir.File("lang" + std::to_string(n++) + ".ods");
    Export<report::TfrxODSExport>(r, file, [&](report::TfrxODFExport& f) { f.Language = rtl::Utf8ToAnsi(c.language); });
    const std::string out = RunPython(dir,
                                      "import sys, zipfile, xml.etree.ElementTree as ET\n"
                                      "root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('styles.xml'))\n"
                                      "FO = '{urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0}'\n"
                                      "S = '{urn:oasis:names:tc:opendocument:xmlns:style:1.0}'\n"
                                      "p = next(root.iter(S + 'text-properties'))\n"
                                      "print(p.get(FO + 'language'), p.get(FO + 'country'))\n"
                                      "print(p.get(S + 'language-asian'), p.get(S + 'country-complex'))\n",
                                      Quote(file));
    EXPECT_EQ(out, std::string(c.expected) + "\n" + c.expected + "\n");
  }
}

}  // namespace
