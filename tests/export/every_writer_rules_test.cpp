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
// blank, the same as the preview, never as a missing-glyph box. And the
// turn, the drop shadow and the conversions of a text (its tags, its page
// total) against the preview's.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/rtl/files.h"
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

// Finds the text holding a marker in a workbook or an OpenDocument package,
// for the readers below (which also share the arguments and done): the font
// of the workbook's first cell holding it, and the text property of the nearest style that an
// OpenDocument element holding it (or one of its parents) names, looked up
// in styles.xml and content.xml.
const char kMarkedText[] = R"PY(
import sys
kind, path, marker = sys.argv[1], sys.argv[2], sys.argv[3]
def done(v):
    print(v)
    sys.exit(0)
def workbook_font(path, marker):
    import xlrd
    b = xlrd.open_workbook(path, formatting_info=True)
    for s in b.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                if marker in str(s.cell_value(r, c)):
                    return b.font_list[b.xf_list[s.cell_xf_index(r, c)].font_index]
    return None
def odf_text_property(path, marker, attribute):
    import zipfile
    import xml.etree.ElementTree as ET
    S = "{urn:oasis:names:tc:opendocument:xmlns:style:1.0}"
    names = ("{urn:oasis:names:tc:opendocument:xmlns:table:1.0}style-name",
             "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}style-name")
    z = zipfile.ZipFile(path)
    values = {}
    for part in ("styles.xml", "content.xml"):
        for st in ET.fromstring(z.read(part)).iter(S + "style"):
            tp = st.find(S + "text-properties")
            if tp is not None and tp.get(attribute):
                values[st.get(S + "name")] = tp.get(attribute)
    content = ET.fromstring(z.read("content.xml"))
    parent = {c: p for p in content.iter() for c in p}
    for e in content.iter():
        if marker in "".join(e.itertext()) and not any(marker in "".join(c.itertext()) for c in e):
            while e is not None:
                for a in names:
                    if e.get(a) in values:
                        return values[e.get(a)]
                e = parent.get(e)
    return None
)PY";

// Prints the size of the font the marker text is written in, in the writer's
// own unit, as the reader finds it ("none" when the text is not found).
const std::string kReader = std::string(kMarkedText) + R"PY(
import re, os, zipfile, subprocess
if kind in ("xls", "xlsa") and (font := workbook_font(path, marker)) is not None:
    done(font.height)
elif kind in ("ods", "odt"):
    FO = "{urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0}"
    size = odf_text_property(path, marker, FO + "font-size")
    if size is not None:
        done(size)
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
    # The texts are drawn in their order down the page: the marker's is the
    # one at its line among the lines poppler reads.
    lines = [l for l in subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                                       text=True).stdout.splitlines() if l.strip()]
    # (A text too large for the page is not read: the page's only text.)
    at = next((i for i, l in enumerate(lines) if marker in l), 0)
    if at < len(sizes):
        done(sizes[at])
print("none")
)PY";

// Prints how the text holding the marker looks in the writer's file, as the
// reader finds it: "text=RRGGBB fill=RRGGBB frame=STYLE:RRGGBB", where a fill
// or a frame the file does not give is "none" and STYLE is solid, dash, dot,
// double or dashdot. A picture (the preview's own drawing) answers by its
// pixels: the fill is the commonest colour, the text the commonest one after
// the fill, page and frame; the frame "drawn:RRGGBB" when its colour is there.
const char kLookReader[] = R"PY(
import sys, re, zipfile, subprocess
kind, path, marker, framecolour = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].lower()
import os, glob
if not os.path.exists(path):  # a picture export numbers its pages
    path = (sorted(glob.glob(os.path.splitext(path)[0] + "*")) + [path])[0]
def hexof(rgb):
    return "%02x%02x%02x" % tuple(rgb[:3])
def done(text, fill, frame):
    print("text=%s fill=%s frame=%s" % (text, fill, frame))
    sys.exit(0)
if kind in ("xls", "xlsa"):
    import xlrd
    b = xlrd.open_workbook(path, formatting_info=True)
    def col(i):
        v = b.colour_map.get(i)
        return hexof(v) if v else "auto"
    styles = {1: "solid", 2: "solid", 5: "solid", 3: "dash", 8: "dash", 4: "dot", 7: "dot", 6: "double"}
    for s in b.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                if marker in str(s.cell_value(r, c)):
                    xf = b.xf_list[s.cell_xf_index(r, c)]
                    text = col(b.font_list[xf.font_index].colour_index)
                    fill = col(xf.background.pattern_colour_index) if xf.background.fill_pattern else "none"
                    ls = xf.border.left_line_style
                    frame = "none" if ls == 0 else styles.get(ls, "dashdot") + ":" + col(xf.border.left_colour_index)
                    done(text, fill, frame)
elif kind in ("ods", "odt"):
    import xml.etree.ElementTree as ET
    NS = {"style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
          "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
          "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
          "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
    q = lambda p, n: "{%s}%s" % (NS[p], n)
    z = zipfile.ZipFile(path)
    styles = {}
    for part in ("styles.xml", "content.xml"):
        for st in ET.fromstring(z.read(part)).iter(q("style", "style")):
            styles[st.get(q("style", "name"))] = st
    content = ET.fromstring(z.read("content.xml"))
    parent = {c: p for p in content.iter() for c in p}
    for e in content.iter():
        if marker in "".join(e.itertext()) and not any(marker in "".join(c.itertext()) for c in e):
            text, fill, frame = "auto", "none", "none"
            while e is not None:
                st = styles.get(e.get(q("table", "style-name")) or e.get(q("text", "style-name")))
                if st is not None:
                    tp = st.find(q("style", "text-properties"))
                    if text == "auto" and tp is not None and tp.get(q("fo", "color")):
                        text = tp.get(q("fo", "color")).lstrip("#").lower()
                    cp = st.find(q("style", "table-cell-properties"))
                    if e.tag == q("table", "table-cell") and cp is not None:
                        bg = cp.get(q("fo", "background-color"), "transparent")
                        fill = "none" if bg == "transparent" else bg.lstrip("#").lower()
                        border = cp.get(q("fo", "border-left")) or cp.get(q("fo", "border")) or "none"
                        words = border.split()
                        kinds = {"solid": "solid", "dashed": "dash", "dotted": "dot", "double": "double"}
                        kind_ = next((kinds[w] for w in words if w in kinds), None)
                        colour = next((w.lstrip("#").lower() for w in words if w.startswith("#")), "")
                        frame = kind_ + ":" + colour if kind_ else "none"
                e = parent.get(e)
            done(text, fill, frame)
elif kind == "rtf":
    data = open(path, "rb").read().decode("latin-1")
    table = re.search(r"\{\\colortbl;([^}]*)\}", data)
    colours = [None] + [ "%02x%02x%02x" % tuple(int(x) for x in m)
                         for m in re.findall(r"\\red(\d+)\\green(\d+)\\blue(\d+);", table.group(1))] if table else [None]
    at = data.find(marker)
    if at >= 0:
        cf = re.findall(r"\\cf(\d+)", data[:at])
        text = colours[int(cf[-1])] if cf and int(cf[-1]) < len(colours) and int(cf[-1]) > 0 else "auto"
        row = data.rfind("\\trowd", 0, at)
        fill, frame = "none", "none"
        if row >= 0:
            cell = data[row:data.find("\\cellx", row)]
            pat = re.search(r"\\clcbpat(\d+)", cell)
            if pat:
                fill = colours[int(pat.group(1))]
            left = re.search(r"\\clbrdrl((?:\\brdr\w+)+)", cell)
            if left:
                words = re.findall(r"\\brdr([a-z]+)(\d*)", left.group(1))
                style = "solid"
                colour = ""
                for w, n in words:
                    if w == "db": style = "double"
                    elif w in ("dash", "dashsm", "dashd"): style = "dash"
                    elif w == "dot": style = "dot"
                    elif w == "cf": colour = colours[int(n)]
                frame = style + ":" + colour
        done(text, fill, frame)
elif kind == "html":
    from html.parser import HTMLParser
    data = open(path, encoding="utf-8", errors="replace").read()
    class P(HTMLParser):
        def __init__(self):
            super().__init__()
            self.classes, self.found = [], None
        def handle_starttag(self, tag, attrs):
            self.classes.append(dict(attrs).get("class"))
        def handle_endtag(self, tag):
            if self.classes:
                self.classes.pop()
        def handle_data(self, d):
            if marker in d and self.found is None:
                self.found = [c for c in reversed(self.classes) if c]
    p = P()
    p.feed(data)
    if p.found:
        props = {}
        for cls in reversed(p.found):
            m = re.search(r"\." + re.escape(cls) + r"\s*\{([^}]*)\}", data)
            for k, v in re.findall(r"([\w-]+)\s*:\s*([^;]+);", m.group(1) if m else ""):
                props[k.strip()] = v.strip()
        text = props.get("color", "auto").lstrip("#").lower()
        bg = props.get("background-color", "transparent")
        fill = "none" if bg == "transparent" else bg.lstrip("#").lower()
        width = props.get("border-left-width", "0px")
        kinds = {"solid": "solid", "dashed": "dash", "dotted": "dot", "double": "double"}
        style = kinds.get(props.get("border-style", "none"))
        frame = "none" if not style or re.match(r"0(px)?$", width) else style + ":" + props.get("border-color", "").lstrip("#").lower()
        done(text, fill, frame)
elif kind == "pdf":
    out = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                         capture_output=True).stdout.decode("latin-1")
    # Components are written in hundredths: read back to the nearest byte.
    def part(x):
        return max(0, min(255, int(round(float(x) * 255))))
    def colour(nums):
        return "%02x%02x%02x" % tuple(part(x) for x in nums)
    stroke, fillc, dash, width = None, None, [], None
    text, fill, frames, widths = "auto", "none", [], []
    stack = []
    for tok in re.findall(r"\[[^\]]*\]|\([^)]*\)|<[^>]*>|[^\s\[\]()<>]+", out):
        if tok == "RG": stroke = colour(stack[-3:])
        elif tok == "rg": fillc = colour(stack[-3:])
        elif tok == "d": dash = stack[-2].strip("[]").split()
        elif tok == "w": width = float(stack[-1])
        elif tok in ("f", "B", "f*") and fill == "none": fill = fillc
        elif tok == "S": frames.append((len(dash), stroke)); widths.append(width)
        elif tok in ("Tj", "TJ") and text == "auto": text = fillc
        stack.append(tok)
    frame = "none"
    close = lambda a, b: all(abs(int(a[i:i + 2], 16) - int(b[i:i + 2], 16)) <= 2 for i in (0, 2, 4))
    drawn = [f for f, w in zip(frames, widths) if close(f[1], framecolour)]
    if drawn:
        n, c = drawn[0]
        style = {0: "solid", 1: "dash", 2: "dot"}.get(n, "dashdot")
        if style == "solid" and len(drawn) >= 8: style = "double"
        frame = style + ":" + c
    done(text, fill, frame)
elif kind == "txt":
    # A grid of characters has no colours: a frame is its line characters.
    data = open(path, "rb").read().decode("cp1251", errors="replace")
    done("auto", "none", "drawn" if any(c in data for c in "|-+") else "none")
elif kind == "emf":
    # The metafile's records as a player would follow them: the pens and
    # brushes made and selected, the text colour set, and the shapes filled
    # and lines drawn with them.
    import struct
    data = open(path, "rb").read()
    def ref(c):
        return "%02x%02x%02x" % (c & 255, (c >> 8) & 255, (c >> 16) & 255)
    stock = {0x80000000: ("brush", "ffffff"), 0x80000004: ("brush", "000000"), 0x80000005: ("brush", None),
             0x80000006: ("pen", "ffffff"), 0x80000007: ("pen", "000000"), 0x80000008: ("pen", None)}
    objects, pen, brush = {}, ("pen", "000000"), ("brush", "ffffff")
    text, fill, frame, textc = "auto", "none", "none", "000000"
    at = 0
    while at + 8 <= len(data):
        k, size = struct.unpack_from("<II", data, at)
        if size < 8: break
        if k == 95:  # a pen: its style and colour (a null pen draws nothing)
            ih, style, colour = struct.unpack_from("<I", data, at + 8)[0], struct.unpack_from("<I", data, at + 28)[0], struct.unpack_from("<I", data, at + 40)[0]
            objects[ih] = ("pen", None if style & 15 == 5 else ref(colour))
        elif k == 38:
            ih, style = struct.unpack_from("<II", data, at + 8)
            objects[ih] = ("pen", None if style & 15 == 5 else ref(struct.unpack_from("<I", data, at + 24)[0]))
        elif k == 39:
            ih, style, colour = struct.unpack_from("<III", data, at + 8)
            objects[ih] = ("brush", None if style == 1 else ref(colour))
        elif k == 37:
            o = stock.get(struct.unpack_from("<I", data, at + 8)[0]) or objects.get(struct.unpack_from("<I", data, at + 8)[0])
            if o and o[0] == "pen": pen = o
            if o and o[0] == "brush": brush = o
        elif k == 24:
            textc = ref(struct.unpack_from("<I", data, at + 8)[0])
        elif k == 84 and text == "auto":
            text = textc
        elif k in (43, 86, 3, 56, 76) and fill == "none" and brush[1] is not None:  # 76: a block laid with the brush
            fill = brush[1]
        elif k in (54, 87, 2, 88, 7) and pen[1] is not None and frame == "none" and pen[1] == framecolour:
            frame = "drawn:" + pen[1]
        at += size
    done(text, fill, frame)
elif kind in ("png", "bmp"):
    from PIL import Image
    from collections import Counter
    im = Image.open(path).convert("RGB")
    counts = Counter(im.getdata())
    frame = "drawn:" + framecolour if counts.get(tuple(int(framecolour[i:i + 2], 16) for i in (0, 2, 4)), 0) > 20 else "none"
    fill_rgb, n = next(((c, k) for c, k in counts.most_common(2) if c != (255, 255, 255)), ((255, 255, 255), 0))
    if n <= 20000:
        fill_rgb = (255, 255, 255)
    fill = hexof(fill_rgb) if fill_rgb != (255, 255, 255) else "none"
    rest = [c for c, k in counts.most_common(6) if c not in (fill_rgb, (255, 255, 255)) and hexof(c) != framecolour]
    done(hexof(rest[0]) if rest else "auto", fill, frame)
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

  // One text of a page: what it says and how its memo looks.
  struct Text {
    std::string text;
    std::function<void(report::TfrxMemoView&)> look;
  };

  // A page with the texts one below the other, exported by the filter.
  void Export(TfrxCustomExportFilter& f, const std::string& file, const std::vector<Text>& texts) {
    engine_test::ReportBuilder b;
    report::TfrxReportPage* page = b.AddPage();
    const long double step = boxHeight + 20;
    auto* band = b.AddBand<report::TfrxReportTitle>(page, 0, step * static_cast<long double>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      report::TfrxMemoView* memo =
          b.AddMemo(band, 0, step * static_cast<long double>(i), boxWidth, boxHeight, texts[i].text);
      memo->Font()->SetName("Arial");
      texts[i].look(*memo);
    }
    if (!reportName.empty()) b.Report().ReportOptions()->Name = reportName;
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    f.ShowDialog = showDialog;
    f.ShowProgress = false;
    f.OverwritePrompt = false;
    f.FileName = rtl::Utf8ToAnsi(file);
    f.Report = &b.Report();
    b.Report().EngineOptions()->NewSilentMode = report::simReThrow;
    ASSERT_TRUE(b.Store().Export(&f)) << b.Errors();
  }

  // A page with one text in the given font, exported by the filter.
  void Export(TfrxCustomExportFilter& f, const std::string& file, const std::function<void(gfx::TFont&)>& font,
              const std::string& text) {
    Export(f, file, {{text, [&font](report::TfrxMemoView& m) { font(*m.Font()); }}});
  }

  engine_test::EngineScope scope;
  exporttest::TempDir dir;
  // The size of each text's box, in pixels.
  long double boxWidth = 400, boxHeight = 100;
  rtl::AnsiString reportName;  // the report's name, which titles a document
  bool showDialog = false;     // the options step, where no handler asks anybody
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

// Two fonts of one page that the preview draws at different sizes keep them
// in every writer: the style a writer shares between equal-looking texts
// tells fonts apart by the size it writes, not by a coarser size (heights
// -18 and -19 are 13.5 and 14.25 points, both 14 when rounded; cell heights
// 18 and 19 round alike as well, but their em differs).
TEST_F(EveryWriter, GivesEachFontOfAPageTheSizeItHasAlone) {
  if (!exporttest::PythonHas("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  if (exporttest::Shell("qpdf --version") != 0) GTEST_SKIP() << "needs qpdf";
  const int pairs[][2] = {{-18, -19}, {18, 19}, {19, 18}};
  int n = 0;
  for (const auto& pair : pairs) {
    for (const Writer& w : kSizedWriters) {
      SCOPED_TRACE(std::string(w.kind) + ", heights " + std::to_string(pair[0]) + " and " + std::to_string(pair[1]));
      const char* markers[2] = {"First", "Second"};
      auto text = [&](int i) {
        const int height = pair[i];
        return Text{markers[i], [height](report::TfrxMemoView& m) { m.Font()->SetHeight(height); }};
      };
      const std::string both = dir.File("both" + std::to_string(n++) + "." + w.ext);
      Export(*w.make(), both, {text(0), text(1)});
      for (int i = 0; i < 2; ++i) {
        const std::string alone = dir.File("alone" + std::to_string(n++) + "." + w.ext);
        Export(*w.make(), alone, {text(i)});
        const std::string args = std::string(w.kind) + " " + Quote(alone) + " " + markers[i];
        const std::string expected = RunPython(dir, kReader, args);
        EXPECT_NE(expected, "none\n");
        EXPECT_EQ(RunPython(dir, kReader, std::string(w.kind) + " " + Quote(both) + " " + markers[i]), expected)
            << markers[i] << " beside the other font";
      }
    }
  }
}

// Every writer that gives a text's colours and frame, and the preview's own
// drawing (the picture export) as the reference. `styled` is false for a
// writer that says only whether a side is framed: the automation workbook
// frames every side with the workbook's thin black line, and a picture's
// pixels give the frame's colour but not its pattern.
struct LookWriter {
  const char* kind;
  const char* ext;
  std::function<std::unique_ptr<TfrxCustomExportFilter>()> make;
  bool styled;
  bool framecoloured;
};

const LookWriter kLookWriters[] = {
    {"png", "png", Make<report::TfrxPNGExport>(), false, true},
    {"emf", "emf", Make<report::TfrxEMFExport>(), false, true},
    {"xls", "xls", Make<report::TfrxBIFFExport>(), true, true},
    {"xlsa", "xls", Make<report::TfrxXLSExport>(), false, false},
    {"ods", "ods", Make<report::TfrxODSExport>(), true, true},
    {"odt", "odt", Make<report::TfrxODTExport>(), true, true},
    {"rtf", "rtf", Make<report::TfrxRTFExport>(), true, true},
    {"html", "html", Make<report::TfrxHTMLExport>(), true, true},
    {"pdf", "pdf", Make<report::TfrxPDFExport>(), true, true},
};

// A colour as the reader prints it: "rrggbb".
std::string Hex(gfx::TColor colour) {
  const gfx::TColorRef rgb = gfx::ColorToRGB(colour);
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", gfx::GetRValue(rgb), gfx::GetGValue(rgb), gfx::GetBValue(rgb));
  return text;
}

// Whether two looks as the reader prints them are the same, where the
// colours may differ by the tolerance in each part: the PDF writes a colour
// in hundredths, which reads back within 2 of the byte.
bool LooksAlike(const std::string& read, const std::string& expected, int tolerance) {
  if (read.size() != expected.size()) return false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i] == expected[i]) continue;
    // Within a colour: compare the two hexadecimal digits of its part.
    const std::size_t from = expected.find_last_of("=:", i) + 1;
    const std::size_t start = from + (i - from) / 2 * 2;
    auto value = [start](const std::string& s) { return std::strtol(s.substr(start, 2).c_str(), nullptr, 16); };
    if (!std::isxdigit(static_cast<unsigned char>(read[i])) || std::labs(value(read) - value(expected)) > tolerance)
      return false;
  }
  return true;
}

bool HaveLookReaders() {
  return exporttest::PythonHas("xlrd") && exporttest::PythonHas("PIL") && exporttest::Shell("qpdf --version") == 0;
}

// The frame of a text, as the preview draws it, in every writer: its pattern
// and colour, and no frame where the preview draws none (a frame of width 0
// or of colour clNone).
TEST_F(EveryWriter, FramesATextAsThePreviewDoes) {
  if (!HaveLookReaders()) GTEST_SKIP() << "needs python3-xlrd, PIL and qpdf";
  const struct {
    const char* what;
    report::TfrxFrameStyle style;
    long double width;
    gfx::TColor colour;
    const char* drawn;  // the pattern the preview draws, "none" for no frame
  } frames[] = {
      {"solid, width 1", report::fsSolid, 1, gfx::clRed, "solid"},
      {"solid, width 1.5", report::fsSolid, 1.5, gfx::clRed, "solid"},
      {"solid, width 40", report::fsSolid, 40, gfx::clRed, "solid"},
      {"dashed", report::fsDash, 1, gfx::clRed, "dash"},
      {"dotted", report::fsDot, 1, gfx::clRed, "dot"},
      {"double, width 2", report::fsDouble, 2, gfx::clRed, "double"},
      {"of a system colour", report::fsSolid, 2, gfx::clHighlight, "solid"},
      {"of width 0", report::fsSolid, 0, gfx::clRed, "none"},
      {"of colour clNone", report::fsSolid, 2, gfx::clNone, "none"},
  };
  // The text export draws frames with line characters when asked to
  // (Borders): whether a frame is there is all it can show.
  std::vector<LookWriter> writers(std::begin(kLookWriters), std::end(kLookWriters));
  writers.push_back({"txt", "txt",
                     [] {
                       auto f = std::make_unique<report::TfrxTXTExport>(nullptr);
                       f->Borders = true;
                       return std::unique_ptr<TfrxCustomExportFilter>(std::move(f));
                     },
                     false, false});
  int n = 0;
  for (const auto& frame : frames) {
    for (const LookWriter& w : writers) {
      const std::string colour = Hex(frame.colour == gfx::clNone ? gfx::clRed : frame.colour);
      SCOPED_TRACE(std::string(w.kind) + ", a frame " + frame.what);
      const std::string file = dir.File("frame" + std::to_string(n++) + "." + w.ext);
      Export(*w.make(), file, {{"Framed", [&frame](report::TfrxMemoView& m) {
                                  m.Frame()->SetTyp(15);
                                  m.Frame()->SetStyle(frame.style);
                                  m.Frame()->SetWidth(frame.width);
                                  m.Frame()->SetColor(frame.colour);
                                }}});
      const std::string read =
          RunPython(dir, kLookReader, std::string(w.kind) + " " + Quote(file) + " Framed " + colour);
      const std::string::size_type at = read.find("frame=");
      ASSERT_NE(at, std::string::npos) << read;
      std::string got = read.substr(at + 6, read.size() - at - 7);
      std::string expected = frame.drawn;
      if (expected != "none") expected = (w.styled ? expected : std::string("drawn")) + ":" + colour;
      // The automation workbook's frame is its own thin black line: only
      // whether it is there counts.
      if (!w.framecoloured) {
        if (got != "none") got = "drawn";
        expected = expected.substr(0, expected.find(':'));
        if (expected != "none") expected = "drawn";
      }
      EXPECT_TRUE(LooksAlike(got, expected, std::string(w.kind) == "pdf" ? 2 : 0))
          << got << " where the preview draws " << expected;
    }
  }
}

// The colours of a text, as the preview draws them, in every writer: the
// text's and the fill's, a system colour resolved as the preview resolves
// it, and no fill where the preview lays none (clNone).
TEST_F(EveryWriter, ColoursATextAsThePreviewDoes) {
  if (!HaveLookReaders()) GTEST_SKIP() << "needs python3-xlrd, PIL and qpdf";
  const struct {
    const char* what;
    gfx::TColor text, fill;
  } cases[] = {
      {"red on yellow", gfx::clRed, gfx::clYellow},
      {"in system colours", gfx::clHighlight, gfx::clBtnFace},
      {"blue without a fill", gfx::clBlue, gfx::clNone},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const LookWriter& w : kLookWriters) {
      SCOPED_TRACE(std::string(w.kind) + ", a text " + c.what);
      const std::string file = dir.File("colour" + std::to_string(n++) + "." + w.ext);
      Export(*w.make(), file, {{"Coloured", [&c](report::TfrxMemoView& m) {
                                  m.Font()->SetSize(40);
                                  m.Font()->SetColor(c.text);
                                  m.SetColor(c.fill);
                                }}});
      const std::string read =
          RunPython(dir, kLookReader, std::string(w.kind) + " " + Quote(file) + " Coloured 000000");
      const std::string fill = c.fill == gfx::clNone ? std::string("none") : Hex(c.fill);
      const std::string expected = "text=" + Hex(c.text) + " fill=" + fill;
      EXPECT_TRUE(LooksAlike(read.substr(0, read.find(" frame=")), expected, std::string(w.kind) == "pdf" ? 2 : 0))
          << read << "where the preview draws " << expected;
    }
  }
}

// The ruled lines of a text with Underlines lie where the preview rules
// them: the page as the picture export draws it and the PDF as poppler draws
// it at the same resolution have their red rows at the same heights, and a
// turned text is ruled by neither (no red rows, no red columns).
const char kRuleReader[] = R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()
rows = [y for y in range(h) if sum(1 for x in range(w) if px[x, y][0] > 200 and px[x, y][1] < 90 and px[x, y][2] < 90) > 100]
red = lambda p: p[0] > 200 and p[1] < 90 and p[2] < 90
cols = [x for x in range(w) if sum(1 for y in range(h) if red(px[x, y])) > 60]
print(" ".join(map(str, rows)), "| columns", len(cols))
)PY";

TEST_F(EveryWriter, RulesATextWhereThePreviewDoes) {
  if (!exporttest::PythonHas("PIL")) GTEST_SKIP() << "needs PIL";
  if (exporttest::Shell("pdftoppm -v") != 0) GTEST_SKIP() << "needs pdftoppm";
  const struct {
    const char* what;
    long double lineSpacing;
    int rotation;
  } cases[] = {{"at the usual line spacing", 2, 0}, {"at a line spacing of 9", 9, 0}, {"turned by 90 degrees", 2, 90}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string rows[2];
    const char* kinds[2] = {"png", "pdf"};
    for (int i = 0; i < 2; ++i) {
      const fs::path folder = dir.File("rules" + std::to_string(n++));
      fs::create_directories(folder);
      const std::string file = (folder / (std::string("r.") + kinds[i])).string();
      std::unique_ptr<TfrxCustomExportFilter> f;
      if (i == 0)
        f = std::make_unique<report::TfrxPNGExport>(nullptr);
      else
        f = std::make_unique<report::TfrxPDFExport>(nullptr);
      Export(*f, file, {{"Ruled\r\nlines", [&c](report::TfrxMemoView& m) {
                           m.Font()->SetSize(14);
                           m.SetUnderlines(true);
                           m.SetLineSpacing(c.lineSpacing);
                           m.SetRotation(c.rotation);
                           m.Frame()->SetColor(gfx::clRed);
                         }}});
      std::string drawn;
      for (const auto& e : fs::directory_iterator(folder)) drawn = e.path().string();
      if (i == 1) {
        ASSERT_EQ(exporttest::Shell("pdftoppm -r 96 -png " + Quote(file) + " " + Quote(file)), 0);
        drawn = file + "-1.png";
      }
      rows[i] = exporttest::RunPython(dir, kRuleReader, Quote(drawn));
    }
    EXPECT_EQ(rows[1], rows[0]) << "the PDF's ruled rows against the preview's";
  }
}

// Prints the direction the text holding the marker is turned to, in whole
// degrees anticlockwise from 0 to 359, as the reader finds it: a workbook's
// cell format (its code 91..180 turns clockwise, 255 is "stacked"), an
// OpenDocument cell's rotation angle, the PDF's text space, "picture" when
// the writer drew the text as a picture, and for a picture (the preview's own
// drawing) "axis=A": the line its dark pixels lie along, 0 to 179.
const char kTurnReader[] = R"PY(
import sys, re, zipfile, subprocess, math, os, glob
kind, path, marker = sys.argv[1], sys.argv[2], sys.argv[3]
if not os.path.exists(path):  # a picture export numbers its pages
    path = (sorted(glob.glob(os.path.splitext(path)[0] + "*")) + [path])[0]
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
                    code = b.xf_list[s.cell_xf_index(r, c)].alignment.rotation
                    if code == 255: done("stacked")
                    done(code if code <= 90 else (360 - (code - 90)) % 360)
elif kind in ("ods", "odt"):
    import xml.etree.ElementTree as ET
    S = "{urn:oasis:names:tc:opendocument:xmlns:style:1.0}"
    T = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    z = zipfile.ZipFile(path)
    angles = {}
    for part in ("styles.xml", "content.xml"):
        for st in ET.fromstring(z.read(part)).iter(S + "style"):
            cp = st.find(S + "table-cell-properties")
            angles[st.get(S + "name")] = cp.get(S + "rotation-angle", "0") if cp is not None else "0"
    content = ET.fromstring(z.read("content.xml"))
    parent = {c: p for p in content.iter() for c in p}
    for e in content.iter():
        if marker in "".join(e.itertext()) and not any(marker in "".join(c.itertext()) for c in e):
            while e is not None and e.tag != T + "table-cell":
                e = parent.get(e)
            done(int(float(re.sub("[a-z]+$", "", angles.get(e.get(T + "style-name"), "0")))) % 360 if e is not None else "none")
elif kind in ("rtf", "html"):
    data = open(path, "rb").read().decode("latin-1")
    if marker in data:
        done(0)
    if (kind == "rtf" and "\\pict" in data) or (kind == "html" and "<img" in data.lower()):
        done("picture")
elif kind == "pdf":
    out = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                         capture_output=True).stdout.decode("latin-1")
    if " Tj" not in out and "TJ" not in out:
        done("none")
    for m in re.finditer(r"([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) cm", out):
        a, b = float(m.group(1)), float(m.group(2))
        if abs(b) > 1e-6 or a < 0:
            done(int(round(math.degrees(math.atan2(b, a)))) % 360)
    done(0)
elif kind == "emf":
    # The escapement, in tenths of a degree, of the font selected when the
    # metafile's first text is drawn.
    import struct
    data = open(path, "rb").read()
    fonts, font, at = {}, 0, 0
    while at + 8 <= len(data):
        k, size = struct.unpack_from("<II", data, at)
        if size < 8: break
        if k == 82:
            fonts[struct.unpack_from("<I", data, at + 8)[0]] = struct.unpack_from("<i", data, at + 20)[0]
        elif k == 37:
            font = fonts.get(struct.unpack_from("<I", data, at + 8)[0], font)
        elif k == 84:
            done(int(round(font / 10.0)) % 360)
        at += size
elif kind in ("png", "bmp"):
    from PIL import Image
    im = Image.open(path).convert("L")
    w, h = im.size
    px = im.load()
    pts = [(x, y) for y in range(h) for x in range(w) if px[x, y] < 128]
    if not pts:
        done("none")
    n = len(pts)
    mx = sum(p[0] for p in pts) / n
    my = sum(p[1] for p in pts) / n
    sxx = sum((p[0] - mx) ** 2 for p in pts) / n
    syy = sum((p[1] - my) ** 2 for p in pts) / n
    sxy = sum((p[0] - mx) * (p[1] - my) for p in pts) / n
    # The picture's rows run down: its anticlockwise angle has y turned.
    a = math.degrees(0.5 * math.atan2(-2 * sxy, sxx - syy)) % 180
    done("axis=%d" % (int(round(a / 15.0)) * 15 % 180))
print("none")
)PY";

// A turned text, as the preview turns it, in every writer: the preview draws
// it along the angle taken modulo 360 (a negative angle is kept with its
// sign and turns the text clockwise). A writer whose file holds the angle
// writes that angle; the workbook's cell holds only -90..90, so a text the
// preview turns beyond a quarter lies along the same line there, read from
// its other end (180 is written level, 135 as -45); RTF and HTML have no
// turned text and draw it as a picture; the picture export is the preview.
TEST_F(EveryWriter, TurnsATextAsThePreviewDoes) {
  if (!HaveLookReaders()) GTEST_SKIP() << "needs python3-xlrd, PIL and qpdf";
  const int angles[] = {0, 45, 90, 135, 180, 225, 270, 315, -90, -45};
  // A square box: a text turned by 45 degrees starts from the corner of a box
  // as tall as it is wide, and would start below a wide box's bottom.
  boxWidth = boxHeight = 300;
  int n = 0;
  for (const int angle : angles) {
    const int turned = ((angle % 360) + 360) % 360;
    for (const LookWriter& w : kLookWriters) {
      const std::string kind = w.kind;
      SCOPED_TRACE(kind + ", turned by " + std::to_string(angle) + " degrees");
      const std::string file = dir.File("turn" + std::to_string(n++) + "." + w.ext);
      Export(*w.make(), file, {{"Turned", [angle](report::TfrxMemoView& m) {
                                  m.Font()->SetSize(20);
                                  m.SetRotation(angle);
                                }}});
      std::string expected = std::to_string(turned);
      if (kind == "png") expected = "axis=" + std::to_string(turned % 180);  // the metafile gives its angle
      if ((kind == "rtf" || kind == "html") && turned != 0) expected = "picture";
      if ((kind == "xls" || kind == "xlsa") && turned > 90 && turned < 270)
        expected = std::to_string((turned + 180) % 360);
      EXPECT_EQ(RunPython(dir, kTurnReader, kind + " " + Quote(file) + " Turned"), expected + "\n")
          << "the preview turns the text by " << turned << " degrees";
    }
  }
}

// Prints "drawn" when the file lays the colour given as a fill somewhere
// (a cell's, a table cell's, a filled rectangle's, or the picture's pixels),
// "none" when nowhere.
const char kShadowReader[] = R"PY(
import sys, re, zipfile, subprocess, os, glob
kind, path, colour = sys.argv[1], sys.argv[2], sys.argv[3].lower()
if not os.path.exists(path):  # a picture export numbers its pages
    path = (sorted(glob.glob(os.path.splitext(path)[0] + "*")) + [path])[0]
rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
close = lambda c: c is not None and all(abs(c[i] - rgb[i]) <= 2 for i in range(3))
def done(found):
    print("drawn" if found else "none")
    sys.exit(0)
if kind in ("xls", "xlsa"):
    import xlrd
    b = xlrd.open_workbook(path, formatting_info=True)
    for s in b.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                xf = b.xf_list[s.cell_xf_index(r, c)]
                if xf.background.fill_pattern and close(b.colour_map.get(xf.background.pattern_colour_index)):
                    done(True)
    done(False)
elif kind in ("ods", "odt"):
    z = zipfile.ZipFile(path)
    text = (z.read("styles.xml") + z.read("content.xml")).decode("utf-8").lower()
    done("fo:background-color=\"#" + colour + "\"" in text)
elif kind == "rtf":
    data = open(path, "rb").read().decode("latin-1")
    table = re.search(r"\{\\colortbl;([^}]*)\}", data)
    colours = [None] + [tuple(int(x) for x in m) for m in
                        re.findall(r"\\red(\d+)\\green(\d+)\\blue(\d+);", table.group(1))] if table else [None]
    done(any(close(colours[int(n)]) for n in re.findall(r"\\clcbpat(\d+)", data) if int(n) < len(colours)))
elif kind == "html":
    data = open(path, encoding="utf-8", errors="replace").read().lower()
    done(re.search(r"background-color:\s*#" + colour, data) is not None)
elif kind == "pdf":
    out = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                         capture_output=True).stdout.decode("latin-1")
    fillc, stack, found = None, [], False
    for tok in re.findall(r"\[[^\]]*\]|\([^)]*\)|<[^>]*>|[^\s\[\]()<>]+", out):
        if tok == "rg": fillc = tuple(int(round(float(x) * 255)) for x in stack[-3:])
        elif tok in ("f", "B", "f*", "b") and close(fillc): found = True
        stack.append(tok)
    done(found)
elif kind == "emf":
    # A pen of the colour that draws a line, or a brush of it that lays a
    # block or fills a shape.
    import struct
    data = open(path, "rb").read()
    ref = lambda c: (c & 255, (c >> 8) & 255, (c >> 16) & 255)
    objects, pen, brush, at = {}, None, None, 0
    while at + 8 <= len(data):
        k, size = struct.unpack_from("<II", data, at)
        if size < 8: break
        if k == 95:
            objects[struct.unpack_from("<I", data, at + 8)[0]] = ("pen", ref(struct.unpack_from("<I", data, at + 40)[0]))
        elif k == 38:
            objects[struct.unpack_from("<I", data, at + 8)[0]] = ("pen", ref(struct.unpack_from("<I", data, at + 24)[0]))
        elif k == 39:
            objects[struct.unpack_from("<I", data, at + 8)[0]] = ("brush", ref(struct.unpack_from("<I", data, at + 16)[0]))
        elif k == 37:
            o = objects.get(struct.unpack_from("<I", data, at + 8)[0])
            if o and o[0] == "pen": pen = o[1]
            if o and o[0] == "brush": brush = o[1]
        elif (k in (54, 87, 2, 88, 7) and close(pen)) or (k in (43, 86, 3, 56, 76) and close(brush)):
            done(True)
        at += size
    done(False)
elif kind in ("png", "bmp"):
    from PIL import Image
    im = Image.open(path).convert("RGB")
    done(sum(1 for p in im.getdata() if close(p)) > 20)
print("none")
)PY";

// The drop shadow of a text, as the preview draws it, in every writer: in
// its colour (a system colour resolved as the preview resolves it), and
// nowhere when the preview draws none (no drop shadow, clNone). A shadow of
// width 0 (or of a width that rounds to no pixel) is the preview's one-pixel
// line, as every line of width 0 is. The workbook's grid joins lines closer
// than its Inaccuracy (10 pixels by default), but a shadow strip narrower
// than that keeps its cells.
TEST_F(EveryWriter, ShadowsATextAsThePreviewDoes) {
  if (!HaveLookReaders()) GTEST_SKIP() << "needs python3-xlrd, PIL and qpdf";
  const struct {
    const char* what;
    bool dropped;
    long double width;
    gfx::TColor colour;
    bool drawn;
    int rotation = 0;
  } cases[] = {
      {"of width 1", true, 1, gfx::clLime, true},
      {"of width 4", true, 4, gfx::clLime, true},
      {"of width 12", true, 12, gfx::clLime, true},
      {"of a system colour", true, 6, gfx::clHighlight, true},
      {"not dropped", false, 6, gfx::clLime, false},
      {"of width 0", true, 0, gfx::clLime, true},
      {"of width 0.4", true, 0.4L, gfx::clLime, true},
      {"of colour clNone", true, 6, gfx::clNone, false},
      {"of a text turned by 90 degrees", true, 4, gfx::clLime, true, 90},
      {"of a text turned by 45 degrees", true, 0, gfx::clLime, true, 45},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const LookWriter& w : kLookWriters) {
      SCOPED_TRACE(std::string(w.kind) + ", a shadow " + c.what);
      const std::string file = dir.File("shadow" + std::to_string(n++) + "." + w.ext);
      Export(*w.make(), file, {{"Shadowed", [&c](report::TfrxMemoView& m) {
                                  m.Font()->SetSize(20);
                                  m.Frame()->SetDropShadow(c.dropped);
                                  m.Frame()->SetShadowWidth(c.width);
                                  m.Frame()->SetShadowColor(c.colour);
                                  m.SetRotation(c.rotation);
                                }}});
      const std::string colour = Hex(c.colour == gfx::clNone ? gfx::clLime : c.colour);
      const std::string kind = w.kind;
      EXPECT_EQ(RunPython(dir, kShadowReader, kind + " " + Quote(file) + " " + colour),
                std::string(c.drawn ? "drawn" : "none") + "\n");
    }
  }
}

// Prints the text a reader sees in the writer's file, in the order the file
// gives it: a workbook's cells, the OpenDocument paragraphs (their blanks and
// tabs counted), the RTF's text less its control words, the HTML as a browser
// reads it (tags applied, references resolved), the PDF as poppler reads it,
// the text export's characters and the metafile's text records.
const char kTextReader[] = R"PY(
import sys, re, zipfile, subprocess
kind, path = sys.argv[1], sys.argv[2]
out = []
if kind in ("xls", "xlsa"):
    import xlrd
    b = xlrd.open_workbook(path)
    for s in b.sheets():
        for r in range(s.nrows):
            out += [str(v) for v in s.row_values(r) if v != ""]
elif kind in ("ods", "odt"):
    import xml.etree.ElementTree as ET
    TX = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
    def walk(e):
        t = e.text or ""
        for c in e:
            if c.tag == TX + "s": t += " " * int(c.get(TX + "c", "1"))
            elif c.tag == TX + "tab": t += "\t"
            elif c.tag == TX + "line-break": t += "\n"
            else: t += walk(c)
            t += c.tail or ""
        return t
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    out = [walk(p) for p in root.iter(TX + "p")]
elif kind == "rtf":
    data = open(path, "rb").read().decode("latin-1")
    t = re.sub(r"\\'([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1251"), data)
    t = re.sub(r"\\u(-?\d+)\s?\??", lambda m: chr(int(m.group(1)) % 65536), t)
    t = t.replace("\\\\", "\x01").replace("\\{", "\x02").replace("\\}", "\x03")
    t = re.sub(r"\\(par|line)\b ?", "\n", t)
    t = re.sub(r"\\tab\b ?", "\t", t)
    t = re.sub(r"\\[a-z]+-?\d* ?", "", t)
    t = re.sub(r"[{}\r\n]", "", t.replace("\n", "\x04")).replace("\x04", "\n")
    out = [t.replace("\x01", "\\").replace("\x02", "{").replace("\x03", "}")]
elif kind == "html":
    from html.parser import HTMLParser
    class P(HTMLParser):
        def handle_data(self, d):
            out.append(d)
    P().feed(open(path, encoding="utf-8", errors="replace").read())
    out = ["".join(out)]
elif kind == "pdf":
    out = [subprocess.run(["pdftotext", "-raw", path, "-"], capture_output=True, text=True).stdout]
    if re.search(rb"/Subtype\s*/Image|\nBI\b", subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                                                     capture_output=True).stdout):
        out.append("[picture]")
elif kind == "txt":
    out = [open(path, "rb").read().decode("cp1251", errors="replace")]
elif kind == "emf":
    import struct
    data = open(path, "rb").read()
    at, texts = 0, []
    while at + 8 <= len(data):
        kind_, size = struct.unpack_from("<II", data, at)
        if kind_ == 84:  # a wide text record: its characters, where it says
            n, off = struct.unpack_from("<II", data, at + 44)
            texts.append(data[at + off:at + off + 2 * n].decode("utf-16-le", errors="replace"))
        if size < 8:
            break
        at += size
    out = ["".join(texts)]
print("\n".join(out))
)PY";

// A text's conversions, as the preview makes them, in every writer that
// writes its characters: with AllowHTMLTags the tags the preview knows (b, i,
// u, sub, sup, strike, nowrap, font color) are taken away and every other
// character, an unknown tag or a character reference among them, is shown as
// written; without it the tags are shown too; a page total is the number of
// pages. The PDF draws a text with tags as the preview's picture of it (its
// HTMLTags option); the text export takes the tags away when asked to
// (StripHTMLTags, off unless chosen), as it is here.
TEST_F(EveryWriter, ConvertsATextAsThePreviewDoes) {
  if (!exporttest::PythonHas("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  if (exporttest::Shell("pdftotext -v") != 0) GTEST_SKIP() << "needs pdftotext";
  const struct {
    const char* what;
    const char* text;
    bool tags;
    const char* shown;
  } cases[] = {
      {"with known tags", "<b>Tagged</b> <i>and</i> <strike>struck</strike>", true, "Tagged and struck"},
      {"with a colour tag", "<font color=\"#FF0000\">Red</font> and <sub>low</sub>", true, "Red and low"},
      {"with tags not allowed", "<b>Kept</b> as written", false, "<b>Kept</b> as written"},
      {"with an unknown tag", "An <x>unknown</x> tag", true, "An <x>unknown</x> tag"},
      {"with a character reference", "Tom &amp; Jerry &lt;3", true, "Tom &amp; Jerry &lt;3"},
      {"with a page total", "Pages: [TOTALPAGES#]", false, "Pages: 1"},
      // A tab is the preview's blank, or a document's own tab stop.
      {"with a tab", "Tab\tstop", false, "Tab stop"},
  };
  const struct {
    const char* kind;
    const char* ext;
    std::function<std::unique_ptr<TfrxCustomExportFilter>()> make;
  } writers[] = {
      {"xls", "xls", Make<report::TfrxBIFFExport>()},
      {"xlsa", "xls", Make<report::TfrxXLSExport>()},
      {"ods", "ods", Make<report::TfrxODSExport>()},
      {"odt", "odt", Make<report::TfrxODTExport>()},
      {"rtf", "rtf", Make<report::TfrxRTFExport>()},
      {"html", "html", Make<report::TfrxHTMLExport>()},
      {"pdf", "pdf", Make<report::TfrxPDFExport>()},
      {"txt", "txt",
       [] {
         auto f = std::make_unique<report::TfrxTXTExport>(nullptr);
         f->StripHTMLTags = true;
         return std::unique_ptr<TfrxCustomExportFilter>(std::move(f));
       }},
      {"emf", "emf", Make<report::TfrxEMFExport>()},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const auto& w : writers) {
      SCOPED_TRACE(std::string(w.kind) + ", a text " + c.what);
      const fs::path folder = dir.File("conv" + std::to_string(n++));
      fs::create_directories(folder);
      const std::string file = (folder / (std::string("c.") + w.ext)).string();
      Export(*w.make(), file, {{c.text, [&c](report::TfrxMemoView& m) {
                                  m.Font()->SetSize(10);
                                  m.SetAllowHTMLTags(c.tags);
                                }}});
      std::string written;
      for (const auto& e : fs::directory_iterator(folder)) written = e.path().string();
      const std::string read = RunPython(dir, kTextReader, std::string(w.kind) + " " + Quote(written));
      std::string shown = c.shown;
      if (std::string(w.kind) == "pdf" && c.tags && std::string(c.text).find('<') != std::string::npos)
        shown = "[picture]";
      const bool tabbed = shown == "Tab stop" && read.find("Tab\tstop") != std::string::npos;
      EXPECT_TRUE(read.find(shown) != std::string::npos || tabbed) << "the preview shows \"" << shown << "\"; read:\n"
                                                                   << read;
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

namespace {

// Prints, as hexadecimal UTF-8, the family name of the font the marker text
// is written in, as the reader finds it ("none" when the text is not found).
const std::string kFontNameReader = std::string(kMarkedText) + R"PY(
import re, zipfile, subprocess
def done_name(name):
    done(name.encode("utf-8").hex())
if kind in ("xls", "xlsa") and (font := workbook_font(path, marker)) is not None:
    done_name(font.name)
elif kind in ("ods", "odt"):
    import xml.etree.ElementTree as ET
    S = "{urn:oasis:names:tc:opendocument:xmlns:style:1.0}"
    SVG = "{urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0}"
    z = zipfile.ZipFile(path)
    faces = {}
    for part in ("styles.xml", "content.xml"):
        for face in ET.fromstring(z.read(part)).iter(S + "font-face"):
            faces[face.get(S + "name")] = face.get(SVG + "font-family").strip("'")
    name = odf_text_property(path, marker, S + "font-name")
    if name is not None:
        # The face the name refers to must be declared with that family.
        done_name(name if faces.get(name) == name else "face " + repr(faces.get(name)))
elif kind == "rtf":
    data = open(path, "rb").read().decode("latin-1")
    def rtf_text(s):
        # \uN (signed 16-bit) then one fallback character; \'xx a byte of the
        # font's code page (1251 here); \\, \{, \} themselves.
        out, i, units = b"", 0, []
        res = ""
        def flush():
            nonlocal res, units
            if units:
                res += b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le")
                units = []
        while i < len(s):
            m = re.match(r"\\u(-?\d+) ?", s[i:])
            if m:
                units.append(int(m.group(1)) & 0xFFFF)
                i += len(m.group(0))
                if s[i:i + 2] == "\\'":
                    i += 4
                elif i < len(s):
                    i += 1
                continue
            flush()
            if s[i:i + 2] == "\\'":
                res += bytes([int(s[i + 2:i + 4], 16)]).decode("cp1251", "replace")
                i += 4
            elif s[i] == "\\":
                res += s[i + 1]
                i += 2
            else:
                res += bytes([ord(s[i])]).decode("cp1251", "replace")
                i += 1
        flush()
        return res
    table = {}
    start = data.find("{\\fonttbl")
    for n, body in re.findall(r"\{\\f(\d+)(?:\\[a-z]+-?\d*)* ((?:[^\\{}]|\\.)*?);?\}", data[start:data.find("{\\colortbl")]):
        table[int(n)] = rtf_text(body.rstrip(";"))
    at = data.find(marker)
    fs = re.findall(r"\\f(\d+)[^\d]", data[data.find("{\\colortbl"):at]) if at >= 0 else []
    if fs:
        done_name(table.get(int(fs[-1]), "no entry"))
elif kind == "html":
    from html.parser import HTMLParser
    data = open(path, "rb").read().decode("utf-8")
    class P(HTMLParser):
        def __init__(self):
            super().__init__()
            self.classes, self.found = [], None
        def handle_starttag(self, tag, attrs):
            self.classes.append(dict(attrs).get("class"))
        def handle_endtag(self, tag):
            if self.classes:
                self.classes.pop()
        def handle_data(self, d):
            if marker in d and self.found is None:
                self.found = [c for c in reversed(self.classes) if c]
    p = P()
    p.feed(data)
    for cls in p.found or []:
        m = re.search(r"\." + re.escape(cls) + r"\s*\{[^}]*?font-family:\s*(\"(?:[^\"\\]|\\.)*\"|[^;]*);", data)
        if m:
            v = m.group(1).strip()
            if v.startswith('"'):
                v = re.sub(r"\\(.)", r"\1", v[1:-1])
            done_name(v)
elif kind == "pdf":
    if marker not in subprocess.run(["pdftotext", path, "-"], capture_output=True).stdout.decode("utf-8", "replace"):
        done_name("text not shown")
    out = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", path, "-"],
                         capture_output=True).stdout.decode("latin-1")
    for m in re.findall(r"/BaseFont\s*/([^\s/\[\]<>()]+)", out):
        raw = re.sub(rb"#([0-9A-Fa-f]{2})", lambda x: bytes([int(x.group(1), 16)]), m.encode("latin-1"))
        name = raw.decode("utf-8", "replace")
        done_name(re.sub(r"^[A-Z]{6}\+", "", name))
print("none")
)PY";

// A font family whose name 1251 cannot spell (chosen in the preview's font
// box, held with its kept bytes) is written by every writer as itself, in the
// file's own way of spelling such a name: UTF-16 in a workbook's font record,
// XML in UTF-8, CSS quoted, RTF's \u escapes with a fallback, a PDF name
// escaped byte by byte from UTF-8; and the PDF still shows the text.
TEST_F(EveryWriter, NamesAFontAsItselfWhen1251CannotSpellIt) {
  if (!exporttest::PythonHas("xlrd")) GTEST_SKIP() << "needs python3-xlrd";
  if (exporttest::Shell("qpdf --version") != 0 || exporttest::Shell("pdftotext -v") != 0)
    GTEST_SKIP() << "needs qpdf and pdftotext";
  const char* const families[] = {
      "B\xC3\xBCro \xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC",          // Büro Ωmega 日本
      "\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82 \xF0\x9F\x98\x80",  // Шрифт 😀 (Cyrillic beside a kept character)
      "Font (\"it's\") {x} \\ 100%",                                // the punctuation each file escapes
  };
  int n = 0;
  for (const char* family : families) {
    for (const Writer& w : kSizedWriters) {
      SCOPED_TRACE(std::string(w.kind) + ", the family " + family);
      const std::string file = dir.File("name" + std::to_string(n++) + "." + w.ext);
      Export(*w.make(), file, {{"Named", [family](report::TfrxMemoView& m) {
                                  m.Font()->SetName(rtl::FromNativeText(family));
                                  m.Font()->SetSize(12);
                                }}});
      std::string hex;
      for (unsigned char c : std::string(family)) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
      }
      EXPECT_EQ(RunPython(dir, kFontNameReader, std::string(w.kind) + " " + Quote(file) + " Named"), hex + "\n");
    }
  }
}

// Prints, as hexadecimal UTF-8, the document's title as the reader finds
// it: HTML's <title>, the PDF's /Title as poppler reads it, RTF's \title.
const char kTitleReader[] = R"PY(
import sys, re, subprocess
kind, path = sys.argv[1], sys.argv[2]
def done(t):
    print(t.encode("utf-8").hex())
    sys.exit(0)
if kind == "html":
    from html.parser import HTMLParser
    class P(HTMLParser):
        def __init__(self):
            super().__init__()
            self.inside, self.title = False, None
        def handle_starttag(self, tag, attrs):
            self.inside = tag == "title"
        def handle_endtag(self, tag):
            self.inside = False
        def handle_data(self, d):
            if self.inside and self.title is None:
                self.title = d
    p = P()
    p.feed(open(path, "rb").read().decode("utf-8"))
    done(p.title or "")
elif kind == "pdf":
    out = subprocess.run(["pdfinfo", "-enc", "UTF-8", path], capture_output=True).stdout.decode("utf-8", "replace")
    m = re.search(r"^Title:[ \t]*(.*)$", out, re.M)
    done(m.group(1) if m else "")
elif kind == "rtf":
    data = open(path, "rb").read().decode("latin-1")
    m = re.search(r"\{\\title ((?:[^\\{}]|\\.|\\u-?\d+ ?)*)\}", data)
    units, text, s, i = [], "", m.group(1) if m else "", 0
    while i < len(s):
        u = re.match(r"\\u(-?\d+) ?(\\'[0-9a-f]{2}|.)?", s[i:])
        if u:
            units.append(int(u.group(1)) & 0xFFFF)
            i += len(u.group(0))
            continue
        text += b"".join(x.to_bytes(2, "little") for x in units).decode("utf-16-le")
        units = []
        text += s[i + 1] if s[i] == "\\" else s[i]
        i += 2 if s[i] == "\\" else 1
    text += b"".join(x.to_bytes(2, "little") for x in units).decode("utf-16-le")
    done(text)
print("none")
)PY";

// A report named beyond 1251 (the name read from its template, held with
// kept bytes) titles every document that takes a title as itself, never as
// the kept bytes' digits or "?".
TEST_F(EveryWriter, TitlesADocumentByAReportNamedBeyond1251) {
  if (exporttest::Shell("pdfinfo -v") != 0) GTEST_SKIP() << "needs pdfinfo";
  const std::string name = "B\xC3\xBCro \xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
  {
    // The name as a template saved by the program gives it back.
    engine_test::ReportBuilder saved;
    saved.Report().ReportOptions()->Name = rtl::FromNativeText(name);
    const std::string path = dir.File("named.fr3");
    saved.Report().SaveToFile(path);
    engine_test::ReportBuilder loaded;
    ASSERT_TRUE(loaded.Report().LoadFromFile(path));
    reportName = loaded.Report().ReportOptions()->Name;
  }
  std::string hex;
  for (unsigned char c : name) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  const Writer titled[] = {
      {"html", "html", Make<report::TfrxHTMLExport>(), nullptr},
      {"pdf", "pdf", Make<report::TfrxPDFExport>(), nullptr},
      {"rtf", "rtf", Make<report::TfrxRTFExport>(), nullptr},
  };
  int n = 0;
  for (const Writer& w : titled) {
    SCOPED_TRACE(w.kind);
    // The PDF takes the report's name for its title in its options step,
    // which keeps the current settings when no window is installed.
    showDialog = std::string(w.kind) == "pdf";
    if (showDialog && report::TfrxPDFExport::HasDialogHandler()) continue;
    const std::string file = dir.File("titled" + std::to_string(n++) + "." + w.ext);
    Export(*w.make(), file, {{"Titled", [](report::TfrxMemoView&) {}}});
    EXPECT_EQ(RunPython(dir, kTitleReader, std::string(w.kind) + " " + Quote(file)), hex + "\n");
  }
}

}  // namespace
