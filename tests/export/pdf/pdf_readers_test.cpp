// The PDF export's files checked by readers we did not write: qpdf, poppler
// (pdftotext, pdffonts, pdfinfo), mupdf and fontTools, and by an
// independent model (pdf_model.py: the security values from the passwords
// with hashlib's MD5 and a few lines of RC4, and every font against its
// TrueType program). Each test skips, naming the Debian package, when its
// reader is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "pdf_fixture.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/streams.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "tests/support/external_tools.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

using namespace report;

#define NEED_TOOL(tool, package) \
  if (support::FindTool(tool).empty()) GTEST_SKIP() << support::Missing(tool, package)

std::string Save(const support::ScratchFolder& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.Path() + "/" + name;
  support::WriteFile(path, bytes);
  return path;
}

// The whitespace-free text, so line breaks and spacing of the extraction do not matter.
std::string Squeeze(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

const std::string kModel = ENGINE_TEST_DATA "/../pdf/pdf_model.py";

bool PythonHas(const std::string& module) {
  const std::string python = support::FindTool("python3");
  return !python.empty() && RunCommand(python + " -c 'import " + module + "'").status == 0;
}

// One glyph as mupdf's structured text gives it: its character, origin
// (points from the page's top left) and advance.
struct Glyph {
  std::string c;
  double x, y, right;
};

// The glyphs of each line of text mupdf finds, in reading order.
std::vector<std::vector<Glyph>> MupdfLines(const std::string& pdf) {
  const CommandResult r = RunCommand("mutool draw -q -F stext -o - " + pdf + " 1");
  std::vector<std::vector<Glyph>> lines;
  const std::regex line("<line "),
      ch(R"re(<char quad="([-\d.]+) [-\d.]+ ([-\d.]+) [-\d.]+ [-\d.]+ [-\d.]+ [-\d.]+ [-\d.]+" x="([-\d.]+)" y="([-\d.]+)"[^>]*c="([^"]*)")re");
  std::size_t at = 0;
  while ((at = r.output.find("<line ", at)) != std::string::npos) {
    const std::size_t end = r.output.find("</line>", at);
    const std::string block = r.output.substr(at, end - at);
    std::vector<Glyph> glyphs;
    // Blanks left out: mupdf adds them in the gaps of spaced text.
    for (std::sregex_iterator it(block.begin(), block.end(), ch), e; it != e; ++it)
      if ((*it)[5].str() != " ")
        glyphs.push_back(
            {(*it)[5].str(), std::stod((*it)[3].str()), std::stod((*it)[4].str()), std::stod((*it)[2].str())});
    lines.push_back(glyphs);
    at = end;
  }
  (void)line;
  return lines;
}

class PdfReaders : public ::testing::Test {
 protected:
  PdfScope scope;
  support::ScratchFolder dir;
};

TEST_F(PdfReaders, QpdfMutoolAndPopplerReadEveryVariant) {
  NEED_TOOL("qpdf", "qpdf");
  NEED_TOOL("pdftotext", "poppler-utils");
  NEED_TOOL("mutool", "mupdf-tools");
  struct Case {
    const char* what;
    bool compressed, embedded;
    const char* font;
  } cases[] = {
      {"compressed, named font", true, false, "DejaVu Sans"},
      {"plain, named font", false, false, "DejaVu Sans"},
      {"compressed, embedded", true, true, "DejaVu Sans"},
      {"substitute face (Arial)", true, false, "Arial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfReportOptions o;
    o.font = c.font;
    o.outline = true;
    PdfReport r(o);
    const std::string bytes = ExportToBytes(r, [&](TfrxPDFExport& f) {
      f.Compressed = c.compressed;
      f.EmbeddedFonts = c.embedded;
    });
    ASSERT_FALSE(bytes.empty());
    const std::string path = Save(dir, "v.pdf", bytes);
    const CommandResult check = RunCommand("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const CommandResult show = RunCommand("mutool show " + path + " trailer");
    EXPECT_EQ(show.status, 0) << show.output;
    EXPECT_NE(show.output.find("/Root"), std::string::npos) << show.output;
    const CommandResult text = RunCommand("pdftotext -enc UTF-8 " + path + " -");
    EXPECT_EQ(text.status, 0) << text.output;
    const std::string squeezed = Squeeze(text.output);
    EXPECT_NE(squeezed.find("HelloPDF—Привет,отчёт"), std::string::npos) << text.output.substr(0, 400);
    EXPECT_NE(squeezed.find("Строка1row"), std::string::npos) << text.output.substr(0, 400);
    EXPECT_NE(squeezed.find("Строка60row"), std::string::npos);
    // The substitute face has no rouble sign: the page shows the missing
    // glyph, and extraction gives no character for it rather than a wrong one.
    if (std::string_view(c.font) == "Arial")
      EXPECT_EQ(squeezed.find("₽"), std::string::npos) << text.output.substr(0, 400);
    else
      EXPECT_NE(squeezed.find("60₽"), std::string::npos);
  }
}

TEST_F(PdfReaders, FontsAreCompositeTrueTypeWithTextMaps) {
  NEED_TOOL("pdffonts", "poppler-utils");
  // fontTools, qpdf and the system's files of the two faces, for the model.
  const bool fontTools =
      PythonHas("fontTools") && !support::FindTool("qpdf").empty() && !support::FindTool("fc-match").empty();
  if (!fontTools)
    std::cerr << support::Missing("fontTools, qpdf, fc-match", "python3-fonttools, qpdf, fontconfig") << "\n";
  const std::string reference =
      fontTools ? "'DejaVu Sans=" + RunCommand("fc-match -f '%{file}' 'DejaVu Sans:style=Book'").output +
                      "' 'DejaVu Sans,Bold=" + RunCommand("fc-match -f '%{file}' 'DejaVu Sans:style=Bold'").output + "'"
                : std::string();
  struct Case {
    const char* font;
    bool embedded;
    const char* emb;  // what pdffonts says
  } cases[] = {
      {"DejaVu Sans", false, "no"},
      {"DejaVu Sans", true, "yes"},  // cut down to the glyphs used
      {"Arial", false, "yes"},       // a substitute face is always embedded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + (c.embedded ? " embedded" : ""));
    PdfReportOptions o;
    o.font = c.font;
    o.picture = false;
    PdfReport r(o);
    const std::string path =
        Save(dir, "f.pdf", ExportToBytes(r, [&](TfrxPDFExport& f) { f.EmbeddedFonts = c.embedded; }));
    const CommandResult fonts = RunCommand("pdffonts " + path);
    ASSERT_EQ(fonts.status, 0) << fonts.output;
    // name, type "CID TrueType", encoding "Identity-H", emb, sub, uni
    const std::regex row(R"(\n(.+?)\s+CID TrueType\s+Identity-H\s+(yes|no)\s+(yes|no)\s+(yes|no))");
    int rows = 0;
    for (std::sregex_iterator it(fonts.output.begin(), fonts.output.end(), row), end; it != end; ++it) {
      ++rows;
      EXPECT_EQ((*it)[2].str(), c.emb) << fonts.output;
      EXPECT_EQ((*it)[3].str(), c.emb) << fonts.output;  // an embedded program is a subset
      EXPECT_EQ((*it)[4].str(), "yes") << fonts.output;
    }
    // regular and bold are two fonts
    EXPECT_EQ(rows, 2) << fonts.output;
    const std::string base = c.font;  // poppler shows #20 as the blank it stands for
    EXPECT_NE(fonts.output.find(base + ",Bold"), std::string::npos) << fonts.output;
    // Widths, text map and descriptor metrics against the program: the one
    // embedded, or the system's own file of a font left out.
    if (!fontTools) continue;
    const CommandResult model =
        RunCommand(support::FindTool("python3") + " " + kModel + " fonts " + path + " " + reference);
    EXPECT_EQ(model.status, 0) << model.output;
    EXPECT_NE(model.output.find("fonts: 2 fonts, 2 pages"), std::string::npos) << model.output;
  }
}

TEST_F(PdfReaders, EmbeddedProgramOpensInFontTools) {
  NEED_TOOL("qpdf", "qpdf");
  NEED_TOOL("python3", "python3");
  const std::string python = support::FindTool("python3");
  if (RunCommand(python + " -c 'import fontTools'").status != 0)
    GTEST_SKIP() << support::Missing("fontTools", "python3-fonttools");
  PdfReportOptions o;
  o.font = "DejaVu Sans";
  o.picture = false;
  PdfReport r(o);
  const std::string path = Save(dir, "e.pdf", ExportToBytes(r, [](TfrxPDFExport& f) { f.EmbeddedFonts = true; }));
  // The font file objects: the targets of /FontFile2.
  const CommandResult json = RunCommand("qpdf --json=1 --json-key=objects " + path);
  const std::regex ref(R"(/FontFile2": "(\d+) 0 R)");
  std::smatch m;
  std::string rest = json.output;
  int programs = 0;
  while (std::regex_search(rest, m, ref)) {
    const std::string font = dir.Path() + "/p" + m[1].str() + ".ttf";
    const CommandResult dump =
        RunCommand("qpdf --show-object=" + m[1].str() + " --filtered-stream-data " + path + " > " + font);
    ASSERT_EQ(dump.status, 0) << dump.output;
    const CommandResult open =
        RunCommand(python +
                   " -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                   "print(f['name'].getDebugName(1), f['maxp'].numGlyphs)\" " +
                   font);
    EXPECT_EQ(open.status, 0) << open.output;
    EXPECT_NE(open.output.find("DejaVu Sans"), std::string::npos) << open.output;
    ++programs;
    rest = m.suffix();
  }
  EXPECT_EQ(programs, 2) << json.output.substr(0, 2000);
}

TEST_F(PdfReaders, PdfinfoSizesAndInformation) {
  NEED_TOOL("pdfinfo", "poppler-utils");
  PdfReport r;
  const std::string path = Save(dir, "i.pdf", ExportToBytes(r, [](TfrxPDFExport& f) {
                                  f.Title = u"Отчёт о сушке";
                                  f.Keywords = u"кирпич";
                                }));
  const CommandResult info = RunCommand("pdfinfo -f 1 -l 2 " + path);
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("Title:           Отчёт о сушке"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Author:          ReziZuzore"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Subject:         ReziZuzore PDF export"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Keywords:        кирпич"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Pages:           " + std::to_string(r.PageCount())), std::string::npos) << info.output;
  // A4 is 794 x 1123 pixels: 595.5 x 842.25 points.
  EXPECT_NE(info.output.find("Page    1 size:  595.5 x 842.25 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("PDF version:     1.5"), std::string::npos) << info.output;
}

// A page of 794 x 1123 pixels without margins: X(v) = 0.75 v, and mupdf's
// y (from the top) is 0.75 v. Boxes of 200 x 60 at left 100, with the
// defaults GapX 2, GapY 1, shadow width 4 (W' = 196, H' = 56), 10-point
// DejaVu Sans.
TEST_F(PdfReaders, GlyphsLandWhereThePlacementRulesPutThem) {
  NEED_TOOL("mutool", "mupdf-tools");
  TfrxPDFExport filter;
  FixFilter(filter);
  filter.EmbeddedFonts = true;
  filter.FileName = dir.Path() + "/t.pdf";
  TfrxReportPage page(nullptr);
  page.SetBounds(0, 0, 794, 1123);
  page.SetLeftMargin(0);
  page.SetTopMargin(0);
  page.SetRightMargin(0);
  page.SetBottomMargin(0);
  struct Case {
    const char* text;
    TfrxHAlign h;
    TfrxVAlign v;
    int rotation;
  } cases[] = {
      {"Left top", haLeft, vaTop, 0},
      {"Right bottom", haRight, vaBottom, 0},
      {"Centre bottom", haCenter, vaBottom, 0},
      {"Spaced right", haRight, vaBottom, 0},
      {"Turned", haLeft, vaTop, 90},
  };
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
  ASSERT_TRUE(filter.Start());
  filter.StartPage(&page, 0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(100, 100 + 100 * static_cast<long double>(i), 200, 60);
    m->SetText(rtl::Utf8ToWide(cases[i].text));
    m->Font()->SetName("DejaVu Sans");
    m->SetHAlign(cases[i].h);
    m->SetVAlign(cases[i].v);
    m->SetRotation(cases[i].rotation);
    if (i == 3) m->SetCharSpacing(2);
    filter.AddObject(m.get());
    memos.push_back(std::move(m));
  }
  filter.FinishPage(&page, 0, true);
  filter.Finish(true);
  const auto lines = MupdfLines(filter.FileName);
  ASSERT_EQ(lines.size(), std::size(cases));
  auto text = [](const std::vector<Glyph>& g) {
    std::string s;
    for (const Glyph& x : g) s += x.c;
    return s;
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    std::string want = cases[i].text;
    want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
    ASSERT_EQ(text(lines[i]), want);
  }
  const double top = 100;
  // Left: the first glyph at X(left + GapX + size x 0.01 + GapX / 2).
  EXPECT_NEAR(lines[0][0].x, 0.75 * (100 + 2 + 0.1 + 1), 0.01);
  // Right: the line ends at X(left + W - GapX / 2 + size x 0.01) (within
  // the rounding of the widths to 1/1000 em); bottom: the baseline at
  // Y(top + GapY - size x 0.1 + H - 2 GapY). W and H are the whole box: no
  // shadow is drawn, so none is taken off, as in the preview.
  const double end = 0.75 * (100 + 200 - 1 + 0.1), baseline = [](double t) { return 0.75 * (t + 1 - 1 + 60 - 2); }(0);
  EXPECT_NEAR(lines[1].back().right, end, 0.1);
  EXPECT_NEAR(lines[1][0].y, 0.75 * (top + 100) + baseline, 0.01);
  // Centred: halfway between the left and the right edge.
  const double mid = (0.75 * (100 + 2 + 0.1 + 1) + end) / 2;
  EXPECT_NEAR((lines[2][0].x + lines[2].back().right) / 2, mid, 0.1);
  EXPECT_NEAR(lines[2][0].y, 0.75 * (top + 200) + baseline, 0.01);
  // Character spacing 2: 1.5 points after every glyph, and the line moved
  // right by 1.5, so its last glyph still ends at the right edge.
  EXPECT_NEAR(lines[3].back().right, end, 0.1);
  EXPECT_NEAR(lines[3][1].x - lines[3][0].right, 1.5, 0.01);
  // A quarter turn about the box centre (X(200), Y(530)): the line runs
  // upwards, starting H/2 below the centre.
  EXPECT_NEAR(lines[4][0].x + 0.0, lines[4].back().x, 0.01);
  EXPECT_NEAR(lines[4][0].y, 0.75 * (500 + 30) + 0.75 * 60 / 2, 0.05);
  EXPECT_GT(lines[4][0].y, lines[4].back().y + 20);
}

TEST_F(PdfReaders, EncryptedFilesOpenWithEitherPasswordOnly) {
  NEED_TOOL("qpdf", "qpdf");
  struct Case {
    const char* user;
    const char* owner;
    unsigned flags;
    int p;
    bool compressed = true;
  } cases[] = {
      {"user", "owner", report::kAllPDFPermissions, -4},
      {"u", "", 0, -64, false},                 // the owner password takes the user's
      {"", "boss", 1u << report::ePrint, -60},  // anyone opens, the owner has full rights
      // Past 32 characters a password is cut.
      {"0123456789012345678901234567890123456789", "x", 1u << report::eCopy | 1u << report::eAnnot, -16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.owner);
    PdfReport r;
    const std::string path = Save(dir, "s.pdf", ExportToBytes(r, [&](TfrxPDFExport& f) {
                                    f.UserPassword = c.user;
                                    f.OwnerPassword = c.owner;
                                    f.SetProtectionFlags(c.flags);
                                    f.EmbedFontsIfProtected = true;
                                    f.Compressed = c.compressed;
                                    f.Title = u"Отчёт (1)";
                                    f.Author = u"Автор\\";
                                  }));
    // The owner and user values and the key recomputed from the passwords
    // by the independent model, and every enciphered stream and string
    // deciphered there against qpdf's reading with the password.
    if (!support::FindTool("python3").empty()) {
      const CommandResult model = RunCommand(support::FindTool("python3") + " " + kModel + " security " + path + " '" +
                                             c.user + "' '" + c.owner + "'");
      EXPECT_EQ(model.status, 0) << model.output;
      EXPECT_NE(model.output.find("strings deciphered"), std::string::npos) << model.output;
    }
    const std::string out = dir.Path() + "/plain.pdf";
    const std::string owner = *c.owner ? c.owner : c.user;
    for (const std::string& password : {std::string(c.user), owner}) {
      const CommandResult ok = RunCommand("qpdf --password=" + password + " --decrypt " + path + " " + out);
      EXPECT_EQ(ok.status, 0) << password << ": " << ok.output;
    }
    if (*c.user) {
      const CommandResult wrong = RunCommand("qpdf --password=wrong --decrypt " + path + " " + out);
      EXPECT_NE(wrong.status, 0) << wrong.output;
      EXPECT_NE(wrong.output.find("invalid password"), std::string::npos) << wrong.output;
    }
    const CommandResult enc = RunCommand("qpdf --password=" + owner + " --show-encryption " + path);
    EXPECT_NE(enc.output.find("P = " + std::to_string(c.p)), std::string::npos) << enc.output;
    EXPECT_NE(enc.output.find("R = 3"), std::string::npos) << enc.output;
    if (support::FindTool("pdftotext").empty()) continue;
    const CommandResult text = RunCommand("pdftotext -enc UTF-8 -upw '" + std::string(c.user) + "' " + path + " -");
    EXPECT_NE(Squeeze(text.output).find("Привет,отчёт"), std::string::npos) << text.output.substr(0, 300);
  }
}

}  // namespace

}  // namespace export_test

namespace export_test {

namespace {

// The colour poppler's pdftoppm paints at a point (in report pixels) of the
// first page, rendered at 96 pixels per inch, as "r g b"; "" when it failed.
std::string PixelAt(const support::ScratchFolder& dir, const std::string& pdf, int x, int y) {
  if (RunCommand("pdftoppm -r 96 -f 1 -l 1 -x " + std::to_string(x) + " -y " + std::to_string(y) +
                 " -W 1 -H 1 -singlefile " + pdf + " " + dir.Path() + "pixel")
          .status != 0)
    return "";
  const std::string ppm = support::ReadFile(dir.Path() + "pixel.ppm");
  // "P6\n1 1\n255\n" and three bytes.
  if (ppm.size() < 3 || ppm.compare(0, 2, "P6") != 0) return "";
  const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.data() + ppm.size() - 3);
  return std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]);
}

}  // namespace

// With "Фон" on, a coloured page's background shows its colour in the
// middle of the page, where nothing else is drawn; an uncoloured one white.
TEST(PdfRendering, TheBackgroundHasThePagesColour) {
  NEED_TOOL("pdftoppm", "poppler-utils");
  struct Case {
    gfx::TColor page;
    const char* rgb;
  };
  for (const Case c : {Case{0x80C0FF, "255 192 128"}, Case{report::clTransparent, "255 255 255"}}) {
    SCOPED_TRACE(c.page);
    engine_test::EngineScope scope;
    engine_test::ReportBuilder b;
    report::TfrxReportPage* page = b.AddPage();
    page->SetColor(c.page);
    auto* title = b.AddBand<report::TfrxReportTitle>(page, 0, 40);
    b.AddMemo(title, 0, 0, 200, 20, "Сушка");
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    support::ScratchFolder dir;
    report::TfrxPDFExport filter;
    FixFilter(filter);
    filter.Background = true;
    filter.FileName = dir.File("r.pdf");
    ASSERT_TRUE(b.Report().Export(&filter));
    EXPECT_EQ(PixelAt(dir, dir.File("r.pdf"), 397, 560), c.rgb);
  }
}

namespace {

// pdftoppm's picture of page 1 against the page drawn by the preview's own
// DrawPage on a bitmap, both at 96 pixels per inch. The renderers anti-alias
// differently and the PDF places text lines by its own rule (up to about two
// pixels right of and below the preview's), so both pictures are made grey
// and blurred (sigma 4 pixels) before ImageMagick's compare: the normalised
// RMSE must stay under 0.03. Measured: 0.018; the same page without its
// hatched picture gives 0.051, a blank page 0.079.
TEST(PdfRendering, PageMatchesThePreviewDrawing) {
  NEED_TOOL("pdftoppm", "poppler-utils");
  NEED_TOOL("compare", "imagemagick");
  PdfScope scope;
  support::ScratchFolder dir;
  PdfReportOptions o;
  o.font = "DejaVu Sans";
  PdfReport r(o);
  const std::string pdf =
      Save(dir, "r.pdf", ExportToBytes(r, [](report::TfrxPDFExport& f) { f.EmbeddedFonts = true; }));
  ASSERT_EQ(RunCommand("pdftoppm -r 96 -f 1 -l 1 -png " + pdf + " " + dir.Path() + "page").status, 0);
  gfx::TBitmap bitmap(794, 1123);
  bitmap.Canvas().Brush().SetColor(gfx::clWhite);
  bitmap.Canvas().FillRect(gfx::TRect{0, 0, 794, 1123});
  r.Report().PreviewPages()->DrawPage(0, bitmap.Canvas(), 1, 1, 0, 0);
  rtl::TMemoryStream bmp;
  bitmap.SaveToStream(bmp);
  Save(dir, "preview.bmp", bmp.Bytes());
  for (const char* name : {"page-1.png", "preview.bmp"})
    ASSERT_EQ(
        RunCommand("convert " + dir.Path() + name + " -colorspace Gray -blur 0x4 " + dir.Path() + name + ".png").status,
        0);
  const CommandResult cmp =
      RunCommand("compare -metric RMSE " + dir.Path() + "page-1.png.png " + dir.Path() + "preview.bmp.png null:");
  const std::size_t open = cmp.output.find('(');
  ASSERT_NE(open, std::string::npos) << cmp.output;
  const double rmse = std::stod(cmp.output.substr(open + 1));
  // ZARNIK_KEEP_RENDER=<folder> keeps both pictures for a look.
  if (const char* keep = std::getenv("ZARNIK_KEEP_RENDER"))
    RunCommand("cp " + dir.Path() + "page-1.png " + dir.Path() + "preview.bmp " + keep);
  EXPECT_LT(rmse, 0.03) << cmp.output;
  RecordProperty("rmse", std::to_string(rmse));
}

}  // namespace

}  // namespace export_test
