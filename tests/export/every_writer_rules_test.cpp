// One drawing rule, every writer: each writer that takes a font's size
// writes the size the preview draws the text at, read back by a reader we did
// not write (xlrd, Python's XML parser over the OpenDocument package, the RTF
// text, Python's HTML parser, qpdf's content). A font given by its cell
// height (Height above 0) or by Height 0 has no size in points of its own: it
// is drawn at the em the font engine makes of its height, in whole points
// (gfx::PointSizeOf), so that is the size every writer gives it. A writer that
// takes a font's size joins the table; the text export (a grid of characters)
// and the picture exports (the preview's own drawing) take none.
//
// And a tab inside a text: every writer that draws the text draws it as a
// blank, the same as the preview, never as a missing-glyph box.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>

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
#include "platform/gfx/font_engine.h"
#include "platform/rtl/strings.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassReport.h"
#include "tests/export/export_tools.h"

namespace {

namespace fs = std::filesystem;
using exporttest::Quote;
using exporttest::RunPython;
using report::TfrxCustomExportFilter;

// Prints the size of the font the marker text is written in, in the writer's
// own unit, as the reader finds it ("none" when the text is not found).
const char kReader[] = R"PY(
import sys, re, os, zipfile, subprocess
kind, path, marker = sys.argv[1], sys.argv[2], sys.argv[3]
def done(v):
    print(v)
    sys.exit(0)
if kind in ("xls", "xlsa"):
    import xlrd
    b = xlrd.open_workbook(path, formatting_info=True)
    for s in b.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                if marker in str(s.cell_value(r, c)):
                    done(b.font_list[b.xf_list[s.cell_xf_index(r, c)].font_index].height)
elif kind in ("ods", "odt"):
    import xml.etree.ElementTree as ET
    S = "{urn:oasis:names:tc:opendocument:xmlns:style:1.0}"
    FO = "{urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0}"
    names = ("{urn:oasis:names:tc:opendocument:xmlns:table:1.0}style-name",
             "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}style-name")
    z = zipfile.ZipFile(path)
    sizes = {}
    for part in ("styles.xml", "content.xml"):
        for st in ET.fromstring(z.read(part)).iter(S + "style"):
            tp = st.find(S + "text-properties")
            if tp is not None and tp.get(FO + "font-size"):
                sizes[st.get(S + "name")] = tp.get(FO + "font-size")
    content = ET.fromstring(z.read("content.xml"))
    parent = {c: p for p in content.iter() for c in p}
    for e in content.iter():
        if marker in "".join(e.itertext()) and not any(marker in "".join(c.itertext()) for c in e):
            while e is not None:
                for a in names:
                    if e.get(a) in sizes:
                        done(sizes[e.get(a)])
                e = parent.get(e)
elif kind == "rtf":
    text = open(path, "rb").read().decode("latin-1")
    at = text.find(marker)
    sizes = re.findall(r"\\fs(\d+)", text[:at]) if at >= 0 else []
    if sizes:
        done(sizes[-1])
elif kind == "html":
    from html.parser import HTMLParser
    text = open(path, encoding="utf-8", errors="replace").read()
    class P(HTMLParser):
        def __init__(self):
            super().__init__()
            self.classes, self.found = [], None
        def handle_starttag(self, tag, attrs):
            self.classes.append(dict(attrs).get("class"))
        def handle_endtag(self, tag):
            if self.classes:
                self.classes.pop()
        def handle_data(self, data):
            if marker in data and self.found is None:
                self.found = next((c for c in reversed(self.classes) if c), None)
    p = P()
    p.feed(text)
    if p.found:
        m = re.search(r"\." + re.escape(p.found) + r"\s*\{[^}]*?font-size:\s*([0-9.]+)px", text)
        if m:
            done(m.group(1))
elif kind == "pdf":
    out = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                         capture_output=True).stdout.decode("latin-1")
    sizes = re.findall(r"/F\w*\s+([0-9.]+)\s+Tf", out)
    if sizes:
        done(sizes[0])
print("none")
)PY";

struct Writer {
  const char* kind;
  const char* ext;
  std::function<std::unique_ptr<TfrxCustomExportFilter>()> make;
  // The number the reader prints for a font of so many whole points.
  std::function<std::string(int points)> written;
};

template <class F>
std::function<std::unique_ptr<TfrxCustomExportFilter>()> Make() {
  return [] { return std::unique_ptr<TfrxCustomExportFilter>(std::make_unique<F>(nullptr)); };
}

// Every writer that takes a font's size, and how its file says it.
const Writer kSizedWriters[] = {
    {"xls", "xls", Make<report::TfrxBIFFExport>(), [](int p) { return std::to_string(p * 20); }},  // twips
    {"xlsa", "xls", Make<report::TfrxXLSExport>(), [](int p) { return std::to_string(p * 20); }},
    {"ods", "ods", Make<report::TfrxODSExport>(), [](int p) { return std::to_string(p) + "pt"; }},
    {"odt", "odt", Make<report::TfrxODTExport>(), [](int p) { return std::to_string(p) + "pt"; }},
    {"rtf", "rtf", Make<report::TfrxRTFExport>(), [](int p) { return std::to_string(p * 2); }},  // half points
    {"html", "html", Make<report::TfrxHTMLExport>(),
     [](int p) { return std::to_string(static_cast<long long>(std::llround(p * 96.0 / 72))); }},  // pixels
    {"pdf", "pdf", Make<report::TfrxPDFExport>(), [](int p) { return std::to_string(p); }},
};

class EveryWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    report::vuzLoadExportResources();
    report::BiffExcelStandInStartup();
  }
  void TearDown() override { report::BiffExcelStandInShutdown(); }

  // A page with one text in the given font, exported by the filter.
  void Export(TfrxCustomExportFilter& f, const std::string& file, const std::function<void(gfx::TFont&)>& font,
              const std::string& text) {
    engine_test::ReportBuilder b;
    report::TfrxReportPage* page = b.AddPage();
    auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, 120);
    report::TfrxMemoView* memo = b.AddMemo(band, 0, 0, 400, 100, text);
    memo->Font()->SetName("Arial");
    font(*memo->Font());
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.OverwritePrompt = false;
    f.FileName = rtl::Utf8ToAnsi(file);
    f.Report = &b.Report();
    b.Report().EngineOptions()->NewSilentMode = report::simReThrow;
    ASSERT_TRUE(b.Store().Export(&f)) << b.Errors();
  }

  engine_test::EngineScope scope;
  exporttest::TempDir dir;
};

TEST_F(EveryWriter, WritesAFontAtTheSizeThePreviewDrawsItAt) {
  if (!exporttest::PythonHas("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  if (exporttest::Shell("qpdf --version") != 0) GTEST_SKIP() << "needs qpdf";
  const struct {
    const char* what;
    std::function<void(gfx::TFont&)> set;
  } fonts[] = {
      {"given by its size, 12 points", [](gfx::TFont& f) { f.SetSize(12); }},
      {"given by its size, 9 points at 120 pixels an inch",
       [](gfx::TFont& f) {
         f.SetPixelsPerInch(120);
         f.SetSize(9);
       }},
      {"given by its cell height, 22 pixels", [](gfx::TFont& f) { f.SetHeight(22); }},
      {"given by its cell height, 7 pixels", [](gfx::TFont& f) { f.SetHeight(7); }},
      {"of height 0", [](gfx::TFont& f) { f.SetHeight(0); }},
  };
  int n = 0;
  for (const auto& font : fonts) {
    gfx::TFont probe;
    probe.SetName("Arial");
    font.set(probe);
    const int points = gfx::PointSizeOf(probe);
    ASSERT_GE(points, 1) << font.what;
    for (const Writer& w : kSizedWriters) {
      SCOPED_TRACE(std::string(w.kind) + ", a font " + font.what);
      const std::string file = dir.File("f" + std::to_string(n++) + "." + w.ext);
      std::unique_ptr<TfrxCustomExportFilter> f = w.make();
      Export(*f, file, font.set, "Sized");
      const std::string read = RunPython(dir, kReader, std::string(w.kind) + " " + Quote(file) + " Sized");
      EXPECT_EQ(read, w.written(points) + "\n") << "the size of a font the preview draws at " << points << " points";
    }
  }
}

// A font height no screen draws (the least int, whose negation overflows) is
// still written as some size, never as 0 and never by undefined arithmetic.
TEST_F(EveryWriter, AFontOfTheLeastHeightIsWrittenWhole) {
  if (!exporttest::PythonHas("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  if (exporttest::Shell("qpdf --version") != 0) GTEST_SKIP() << "needs qpdf";
  int n = 0;
  for (const Writer& w : kSizedWriters) {
    SCOPED_TRACE(w.kind);
    const std::string file = dir.File("least" + std::to_string(n++) + "." + w.ext);
    std::unique_ptr<TfrxCustomExportFilter> f = w.make();
    Export(
        *f, file, [](gfx::TFont& font) { font.SetHeight(std::numeric_limits<int>::min()); }, "Huge");
    const std::string read = RunPython(dir, kReader, std::string(w.kind) + " " + Quote(file) + " Huge");
    EXPECT_NE(read, "none\n");
    EXPECT_NE(read.substr(0, 1), "0") << read;
    EXPECT_NE(read.substr(0, 1), "-") << read;
  }
}

// A tab in a text is drawn as a blank by every writer that draws the text:
// the page with "ab<tab>cd" is the page with "ab cd", pixel for pixel (the
// PDF as poppler draws it), never with the missing-glyph box; the text
// export's grid holds a blank, not a tab that moves the rest of its row.
// (The writers of documents keep the tab as their own tab stop: RTF's \tab,
// OpenDocument's text:tab; HTML shows it as a blank.)
TEST_F(EveryWriter, DrawsATabAsABlank) {
  const bool poppler = exporttest::Shell("pdftoppm -v") == 0;
  const struct {
    const char* kind;
    const char* ext;
    std::function<std::unique_ptr<TfrxCustomExportFilter>()> make;
  } drawers[] = {
      {"png", "png", Make<report::TfrxPNGExport>()}, {"bmp", "bmp", Make<report::TfrxBMPExport>()},
      {"emf", "emf", Make<report::TfrxEMFExport>()}, {"pdf", "pdf", Make<report::TfrxPDFExport>()},
      {"txt", "txt", Make<report::TfrxTXTExport>()},
  };
  for (const auto& d : drawers) {
    SCOPED_TRACE(d.kind);
    if (std::string(d.kind) == "pdf" && !poppler) continue;
    std::string drawn[2];
    const char* texts[2] = {"ab\tcd", "ab cd"};
    for (int i = 0; i < 2; ++i) {
      const fs::path folder = dir.File(std::string(d.kind) + std::to_string(i));
      fs::create_directories(folder);
      const std::string file = (folder / (std::string("t.") + d.ext)).string();
      std::unique_ptr<TfrxCustomExportFilter> f = d.make();
      Export(
          *f, file, [](gfx::TFont& font) { font.SetSize(20); }, texts[i]);
      std::string written;
      for (const auto& e : fs::directory_iterator(folder)) written = e.path().string();
      if (std::string(d.kind) == "pdf") {
        ASSERT_EQ(exporttest::Shell("pdftoppm -r 96 -png " + Quote(file) + " " + Quote(file)), 0);
        written = file + "-1.png";
      }
      drawn[i] = exporttest::ReadFile(written);
      ASSERT_FALSE(drawn[i].empty()) << written;
    }
    EXPECT_TRUE(drawn[0] == drawn[1]) << "the tab is drawn as something else than a blank";
  }
}

}  // namespace
