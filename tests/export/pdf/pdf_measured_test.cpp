// The PDF export measured by readers we did not write: where mupdf finds the
// glyphs of text objects against the placement rules (left, right and
// centred lines, bottom-aligned baselines, a quarter turn), the standard
// security values recomputed by an independent model (pdf_model.py:
// hashlib's MD5 and a few lines of RC4), and every composite font against
// its TrueType program read by fontTools. Each test skips, naming the Debian
// package, when its reader is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "pdf_fixture.h"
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

class PdfMeasured : public ::testing::Test {
 protected:
  PdfScope scope;
  support::ScratchFolder dir;
};

// A page of 794 x 1123 pixels without margins: X(v) = 0.75 v, and mupdf's
// y (from the top) is 0.75 v. Boxes of 200 x 60 at left 100, with the
// defaults GapX 2, GapY 1, shadow width 4 (W' = 196, H' = 56), 10-point
// DejaVu Sans.
TEST_F(PdfMeasured, GlyphsLandWhereThePlacementRulesPutThem) {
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
  // Right: the line ends at X(left + W' - GapX / 2 + size x 0.01) (within
  // the rounding of the widths to 1/1000 em); bottom: the baseline at
  // Y(top + GapY - size x 0.1 + H' - 2 GapY).
  const double end = 0.75 * (100 + 196 - 1 + 0.1), baseline = [](double t) { return 0.75 * (t + 1 - 1 + 56 - 2); }(0);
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
  // upwards, starting H'/2 below the centre.
  EXPECT_NEAR(lines[4][0].x + 0.0, lines[4].back().x, 0.01);
  EXPECT_NEAR(lines[4][0].y, 0.75 * (500 + 30) + 0.75 * 56 / 2, 0.05);
  EXPECT_GT(lines[4][0].y, lines[4].back().y + 20);
}

// The owner and user values and the key, recomputed from the passwords by
// the independent model, and every enciphered stream and string deciphered
// there against qpdf's reading with the password.
TEST_F(PdfMeasured, SecurityValuesAgreeWithAnIndependentModel) {
  NEED_TOOL("qpdf", "qpdf");
  NEED_TOOL("python3", "python3");
  struct Case {
    const char* user;
    const char* owner;
    unsigned flags;
    bool compressed;
  } cases[] = {
      {"user", "owner", kAllPDFPermissions, true},
      {"u", "", 0, false},
      {"", "boss", 1u << ePrint | 1u << eAnnot, true},
      // Past 32 characters a password is cut.
      {"0123456789012345678901234567890123456789", "x", 1u << eCopy, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.owner);
    PdfReportOptions o;
    o.font = "DejaVu Sans";
    o.rows = 40;
    o.outline = true;
    PdfReport r(o);
    const std::string path = dir.Path() + "/s.pdf";
    support::WriteFile(path, ExportToBytes(r, [&](TfrxPDFExport& f) {
                         f.UserPassword = c.user;
                         f.OwnerPassword = c.owner;
                         f.SetProtectionFlags(c.flags);
                         f.Compressed = c.compressed;
                         f.EmbedFontsIfProtected = true;
                         f.Title = u"Отчёт (1)";
                         f.Author = u"Автор\\";
                       }));
    const CommandResult check = RunCommand(support::FindTool("python3") + " " + kModel + " security " + path + " '" +
                                           c.user + "' '" + c.owner + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("strings deciphered"), std::string::npos) << check.output;
  }
}

// Widths, text maps and descriptor metrics of every font against the
// program: embedded (a cut-down program), a substitute face (always
// embedded) and a named font left out (the system's own file).
TEST_F(PdfMeasured, FontsAgreeWithTheirPrograms) {
  NEED_TOOL("qpdf", "qpdf");
  if (!PythonHas("fontTools")) GTEST_SKIP() << support::Missing("fontTools", "python3-fonttools");
  NEED_TOOL("fc-match", "fontconfig");
  // The system's files of the two faces, for the fonts that are left out.
  const std::string reference =
      "'DejaVu Sans=" + RunCommand("fc-match -f '%{file}' 'DejaVu Sans:style=Book'").output +
      "' 'DejaVu Sans,Bold=" + RunCommand("fc-match -f '%{file}' 'DejaVu Sans:style=Bold'").output + "'";
  struct Case {
    const char* font;
    bool embedded;
  } cases[] = {{"DejaVu Sans", true}, {"DejaVu Sans", false}, {"Arial", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + (c.embedded ? " embedded" : ""));
    PdfReportOptions o;
    o.font = c.font;
    o.picture = false;
    PdfReport r(o);
    const std::string path = dir.Path() + "/f.pdf";
    support::WriteFile(path, ExportToBytes(r, [&](TfrxPDFExport& f) { f.EmbeddedFonts = c.embedded; }));
    const CommandResult check =
        RunCommand(support::FindTool("python3") + " " + kModel + " fonts " + path + " " + reference);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("fonts: 2 fonts"), std::string::npos) << check.output;
  }
}

}  // namespace

}  // namespace export_test
