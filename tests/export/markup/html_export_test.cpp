// The HTML export over real prepared reports: the pieces of text and style,
// the document's tables, anchors, links and pictures in each of its modes,
// the files it leaves (none after a failure), and readers we did not write:
// tidy, xmllint's HTML parser and Python's html.parser, which must find
// every attribute exactly as it was meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "app/ReportEngineStartup.h"
#include "engine_fixture.h"
#include "export/core/vuzExportMatrix.h"
#include "export/core/vuzExportRes.h"
#include "export/markup/vuzExportHTML.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/typinfo.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "tests/export/export_tools.h"
#include "tests/export/green_picture.h"
#include "tests/support/html_links.h"

namespace {

namespace fs = std::filesystem;
using namespace exporttest;
using rtl::AnsiString;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    out.push_back(fs::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- text pieces

TEST(HtmlCellText, EscapesFormatsAndTrims) {
  struct Case {
    std::u16string in;
    bool tags;
    const char* out;
  } cases[] = {
      {u"a<b", false, "a&lt;b"},
      {u"one\r\ntwo\r\n", false, "one<br>two"},  // the final line end goes, the inner one is a break
      {u"a\nb", false, "a\nb"},                  // a lone line feed stays
      {u"   ", false, "&nbsp;"},
      {u"", true, "&nbsp;"},
      {u"x \"q\" 'a' & y", false, "x &quot;q&quot; &#39;a&#39; &amp; y"},
      {u"ctl\x01\x1f!", false, "ctl!"},
      {u"Сушка", false, "Сушка"},
      // Tags are text unless the object allows them.
      {u"<b>x</b>", false, "&lt;b&gt;x&lt;/b&gt;"},
      {u"<b>x</b>", true, "<b>x</b>"},
      {u"<b><font color=\"#FF0000\">red</font></b> plain", true,
       "<span style=\"color:#ff0000\"><b>red</b></span> plain"},
      {u"<i><u>iu</u></i><strike>s</strike>", true, "<u><i>iu</i></u><s>s</s>"},
      {u"<b>a<b</b>", true, "<b>a&lt;b</b>"},  // text left after the tags is escaped
  };
  for (const Case& c : cases)
    EXPECT_EQ(report::HtmlCellText(c.in, c.tags), c.out) << rtl::WideToUtf8(c.in) << " tags " << c.tags;
}

TEST(HtmlStyleBlock, DecorationsFontsFramesAndAlignment) {
  report::TfrxIEMStyle s;
  s.Font->SetName(rtl::Utf8ToAnsi("Шрифт;}"));
  s.Font->SetSize(12);
  s.Font->SetColor(0x0000FF);  // red, as Windows colours go
  s.Color = gfx::clTransparent;
  s.HAlign = report::haCenter;
  s.VAlign = report::vaCenter;
  struct Case {
    gfx::TFontStyles style;
    const char* decoration;  // nullptr: none written
  } cases[] = {
      {gfx::TFontStyles{gfx::fsUnderline, gfx::fsStrikeOut}, " text-decoration: underline line-through;"},
      {gfx::TFontStyles{gfx::fsUnderline}, " text-decoration: underline;"},
      {gfx::TFontStyles{gfx::fsStrikeOut}, " text-decoration: line-through;"},
      {gfx::TFontStyles{}, nullptr},
  };
  for (const Case& c : cases) {
    s.Font->SetStyle(c.style);
    const std::string block = report::HtmlStyleBlock(s, 3);
    if (c.decoration)
      EXPECT_NE(block.find(c.decoration), std::string::npos) << block;
    else
      EXPECT_EQ(block.find("text-decoration"), std::string::npos) << block;
    EXPECT_EQ(block.find('|'), std::string::npos) << block;
  }
  const std::string block = report::HtmlStyleBlock(s, 3);
  EXPECT_EQ(block.rfind(".s3 {", 0), 0u) << block;
  // The font name in UTF-8, quoted where it is more than plain words.
  EXPECT_NE(block.find("font-family: \"Шрифт;}\";"), std::string::npos) << block;
  EXPECT_NE(block.find("font-size: 16px;"), std::string::npos) << block;
  EXPECT_NE(block.find("color: #ff0000;"), std::string::npos) << block;
  EXPECT_NE(block.find("background-color: transparent;"), std::string::npos) << block;
  EXPECT_NE(block.find("text-align: Center; vertical-align: Middle;}"), std::string::npos) << block;
  s.FrameSides = report::FrameBit(report::ftLeft) | report::FrameBit(report::ftBottom);
  s.FrameLineWidth = 2;
  s.Color = 0xFFFFFF;
  const std::string framed = report::HtmlStyleBlock(s, 0);
  EXPECT_NE(framed.find(" border-style: solid; border-left-width: 2px; border-right-width: 0px; "
                        "border-top-width: 0px; border-bottom-width: 2px;"),
            std::string::npos)
      << framed;
  EXPECT_NE(framed.find("background-color: #ffffff;"), std::string::npos);
}

// ---------------------------------------------------------------- documents

// Hostile text: quotes, markup, a tab, a control character, Cyrillic.
const char kHostile[] =
    "Q\"uo'te <b>&amp; a&b\tTab\x01"
    "end Сушка";

// Three pages of a framed row each; on page 1 a link to page 2, a two-column
// by three-row object, a hostile memo and a 10,000-character line.
struct HtmlReport {
  explicit HtmlReport(const std::string& name = "Rep") {
    b.Report().ReportOptions()->Name = rtl::Utf8ToAnsi(name);
    report::TfrxReportPage* page = b.AddPage();
    auto& data = b.AddDataSet("Rows", {"N"}, {{rtl::Variant(1)}, {rtl::Variant(2)}, {rtl::Variant(3)}});
    auto* band = b.AddDataBand(page, 0, 200, data);
    band->SetStartNewPage(true);
    b.AddMemo(band, 0, 0, 100, 20, "[Rows.\"N\"]")->Frame()->SetTyp(15);
    auto* link = b.AddMemo(band, 100, 0, 100, 20, "to page 2");
    link->SetURL("@2");
    b.AddMemo(band, 0, 20, 200, 60, "big");  // two columns, three rows (20, 40, 60)
    b.AddMemo(band, 200, 20, 50, 20, "r1");
    b.AddMemo(band, 200, 40, 50, 20, "r2");
    b.AddMemo(band, 200, 60, 50, 20, "r3");
    b.AddMemo(band, 0, 90, 300, 16, kHostile);
    auto* longLine = b.AddMemo(band, 0, 120, 500, 16, std::string(10000, 'x'));
    longLine->SetWordWrap(false);
    EXPECT_TRUE(b.Prepare()) << b.Errors();
  }
  // Adds a green 40 x 30 picture beside the first row's memo on every page
  // and prepares the report again.
  void AddPicture() { exporttest::AddGreenPictureBesideMemo1(b); }
  engine_test::ReportBuilder b;
};

// Drives the navigator of a frameset as a user would: real mouse clicks and
// key presses through Chromium's debugging protocol over its pipe (file
// descriptors 3 and 4, messages ending in a zero byte). Prints, after each
// step, the main frame's page, both frames' load states and the page field.
const char kNavigatorDriver[] = R"PY(import json, os, subprocess, sys, time
chromium, url, profile = sys.argv[1:4]
to_chrome_r, to_chrome_w = os.pipe()
from_chrome_r, from_chrome_w = os.pipe()
def child():
    # Copies first: a pipe end may itself be 3 or 4.
    r, w = os.dup(to_chrome_r), os.dup(from_chrome_w)
    os.dup2(r, 3)
    os.dup2(w, 4)
p = subprocess.Popen([chromium, '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
                      '--disable-background-networking', '--disable-component-update', '--disable-sync',
                      '--allow-file-access-from-files', '--remote-debugging-pipe',
                      '--user-data-dir=' + profile, 'about:blank'],
                     preexec_fn=child, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(to_chrome_r); os.close(from_chrome_w)
buf = b''
ids = [0]
def send(method, params=None, session=None):
    ids[0] += 1
    m = {'id': ids[0], 'method': method, 'params': params or {}}
    if session: m['sessionId'] = session
    os.write(to_chrome_w, json.dumps(m).encode() + b'\0')
    global buf
    while True:
        while b'\0' not in buf:
            chunk = os.read(from_chrome_r, 65536)
            if not chunk: raise SystemExit('chromium closed the pipe')
            buf += chunk
        msg, buf = buf.split(b'\0', 1)
        r = json.loads(msg)
        if r.get('id') == ids[0]:
            if 'error' in r: raise SystemExit('error: %s %s' % (method, r['error']))
            return r['result']
try:
    target = send('Target.createTarget', {'url': 'about:blank'})['targetId']
    s = send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
    send('Emulation.setFocusEmulationEnabled', {'enabled': True}, s)
    send('Page.navigate', {'url': url}, s)
    def ev(expr):
        return send('Runtime.evaluate', {'expression': expr, 'returnByValue': True}, s)['result'].get('value')
    def state():
        return ev("(function(){try{var d=frames.topFrame.document;return frames.mainFrame.location.href.replace(/.*\\//,'')"
                  "+' '+d.readyState+' '+frames.mainFrame.document.readyState+' '+d.PgForm.PgEdit.value}catch(e){return 'wait'}})()")
    def settle(want):
        for _ in range(100):
            st = state()
            if st and st.startswith(want + ' complete complete'): return st
            time.sleep(0.05)
        return state()
    def key(k, code, vk, text):
        send('Input.dispatchKeyEvent', {'type': 'keyDown', 'key': k, 'code': code, 'windowsVirtualKeyCode': vk, 'text': text}, s)
        send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': k, 'code': code, 'windowsVirtualKeyCode': vk}, s)
    def click(name):
        # The navigator's frame is the top row of the frameset.
        r = ev("(function(){var b=frames.topFrame.document.PgForm.elements['%s'].getBoundingClientRect();"
               "return [b.left+b.width/2,b.top+b.height/2]})()" % name)
        for t in ('mousePressed', 'mouseReleased'):
            send('Input.dispatchMouseEvent', {'type': t, 'x': r[0], 'y': r[1], 'button': 'left', 'clickCount': 1}, s)
    print('start', settle('1.html'))
    click('bNext'); print('next', settle('2.html'))
    click('PgEdit'); ev("frames.topFrame.document.PgForm.PgEdit.select()")
    key('1', 'Digit1', 49, '1'); key('Enter', 'Enter', 13, '\r'); print('typed', settle('1.html'))
    click('bNext'); print('next', settle('2.html'))
finally:
    p.kill(); p.wait()
)PY";

class HtmlExport : public ::testing::Test {
 protected:
  void SetUp() override { report::vuzLoadExportResources(); }
  // A filter set to export r into file without asking or showing progress.
  static void Aim(report::TfrxHTMLExport& f, HtmlReport& r, const std::string& file) {
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.FileName = rtl::Utf8ToAnsi(file);
    f.Report = &r.b.Report();
  }
  // Exports with the settings the caller sets; answers the driver's result.
  bool Export(HtmlReport& r, const std::string& file, const std::function<void(report::TfrxHTMLExport&)>& set = {}) {
    report::TfrxHTMLExport f(nullptr);
    Aim(f, r, file);
    if (set) set(f);
    const bool ok = r.b.Store().Export(&f);
    created.clear();
    for (int i = 0; i < f.CreatedFiles->Count(); ++i) created.push_back(rtl::AnsiToUtf8((*f.CreatedFiles)[i]));
    return ok;
  }
  engine_test::EngineScope scope;
  TempDir dir;
  std::vector<std::string> created;
};

TEST_F(HtmlExport, OneDocumentHasATablePerPageWithAnchors) {
  HtmlReport r;
  ASSERT_TRUE(Export(r, dir.File("rep.html")));
  const std::string html = ReadFile(dir.File("rep.html"));
  EXPECT_EQ(Count(html, "<table"), 3) << html.substr(0, 3000);
  EXPECT_EQ(Count(html, "</table>"), 3);
  EXPECT_EQ(Count(html, "class=\"page_break\""), 2);
  const auto a1 = html.find("<a name=\"PageN1\">"), a2 = html.find("<a name=\"PageN2\">"),
             a3 = html.find("<a name=\"PageN3\">");
  ASSERT_NE(a3, std::string::npos);
  EXPECT_LT(a1, html.find("<table"));
  EXPECT_LT(a1, a2);
  EXPECT_LT(a2, a3);
  // The page link stays inside the document.
  EXPECT_NE(html.find("<a href=\"#PageN2\">to page 2</a>"), std::string::npos);
  // The spanning object: one cell, no cells for the rest of its block.
  EXPECT_NE(html.find("colspan=\"2\" rowspan=\"3\""), std::string::npos);
  EXPECT_NE(html.find("Q&quot;uo&#39;te &lt;b&gt;&amp;amp; a&amp;b\tTabend Сушка"), std::string::npos)
      << html.substr(html.find("uo") - 200, 400);
  EXPECT_NE(html.find(std::string(10000, 'x')), std::string::npos);
  EXPECT_NE(html.find("<title>Rep</title>"), std::string::npos);
  EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
  EXPECT_EQ(html.find("text-decoration: underline |"), std::string::npos);
  // Nothing but the document: no empty pictures folder.
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"rep.html"}));
  EXPECT_EQ(created, (std::vector<std::string>{dir.File("rep.html")}));
}

TEST_F(HtmlExport, MultipageWritesAPageFileEachWithRelativePageLinks) {
  HtmlReport r;
  ASSERT_TRUE(Export(r, dir.File("rep.html"), [](report::TfrxHTMLExport& f) { f.Multipage = true; }));
  EXPECT_EQ(FilesIn(dir.Path()),
            (std::vector<std::string>{"rep.files", "rep.files/1.html", "rep.files/2.html", "rep.files/3.html"}));
  const std::string p1 = ReadFile(dir.File("rep.files/1.html")), p2 = ReadFile(dir.File("rep.files/2.html"));
  EXPECT_NE(p1.find("<a href=\"2.html\">to page 2</a>"), std::string::npos) << p1.substr(0, 3000);
  // Each page is a whole document with one table closed once.
  for (const std::string& p : {p1, p2}) {
    EXPECT_EQ(Count(p, "<table"), 1);
    EXPECT_EQ(Count(p, "</table>"), 1);
    EXPECT_NE(p.find("</body></html>"), std::string::npos);
  }
}

TEST_F(HtmlExport, NavigatorFramesetAroundTheDocument) {
  HtmlReport r("Name \"with\" <quotes> & Кириллица");
  ASSERT_TRUE(Export(r, dir.File("rep.html"), [](report::TfrxHTMLExport& f) { f.Navigator = true; }));
  EXPECT_EQ(FilesIn(dir.Path()),
            (std::vector<std::string>{"rep.files", "rep.files/main.html", "rep.files/nav.html", "rep.html"}));
  const std::string frames = ReadFile(dir.File("rep.html"));
  EXPECT_NE(frames.find("<frame name=\"topFrame\" src=\"rep.files/nav.html\""), std::string::npos) << frames;
  EXPECT_NE(frames.find("<frame name=\"mainFrame\" src=\"rep.files/main.html\">"), std::string::npos);
  EXPECT_NE(frames.find("<title>Name &quot;with&quot; &lt;quotes&gt; &amp; Кириллица</title>"), std::string::npos);
  const std::string nav = ReadFile(dir.File("rep.files/nav.html"));
  EXPECT_NE(nav.find("var frPgCnt = 3;"), std::string::npos);
  EXPECT_NE(nav.find("Всего страниц"), std::string::npos);
}

// The navigator in a browser, driven as a user drives it through Chromium's
// debugging protocol (over its pipe): "След.", then 1 typed into the page
// field with Enter, then "След." again must reach page 2 (the field's text
// once made it page "11", which is none, so the page stayed).
TEST_F(HtmlExport, NavigatorPagesOnAfterAPageNumberIsTyped) {
  HtmlReport r;
  ASSERT_TRUE(Export(r, dir.File("rep.html"), [](report::TfrxHTMLExport& f) { f.Navigator = f.Multipage = true; }));
  const std::string chromium = FindTool("chromium");
  if (chromium.empty()) GTEST_SKIP() << "needs chromium";
  WriteFile(dir.File("drive.py"), kNavigatorDriver);
  const std::string steps =
      Output("timeout 120 " + std::string(kPython) + " " + Quote(dir.File("drive.py")) + " " + Quote(chromium) + " " +
             Quote("file://" + dir.File("rep.html")) + " " + Quote(dir.File("chromium-profile")) + " 2>&1");
  EXPECT_EQ(steps,
            "start 1.html complete complete 1\n"
            "next 2.html complete complete 2\n"
            "typed 1.html complete complete 1\n"
            "next 2.html complete complete 2\n");
}

TEST_F(HtmlExport, HostileLinksTitlesAndFileNamesStayInsideTheirAttributes) {
  HtmlReport r("T\"><script>alert(1)</script>");
  auto* memo = dynamic_cast<report::TfrxMemoView*>(r.b.Report().FindObject("Memo2"));
  ASSERT_NE(memo, nullptr);
  // The prepared pages keep their own copies, so the link is set on the
  // template and the report prepared again.
  memo->SetURL(rtl::Utf8ToAnsi("http://x/?a=1&b=\"2\" onmouseover=\"alert(1)\" й"));
  ASSERT_TRUE(r.b.Prepare()) << r.b.Errors();
  const std::string file = dir.File("отчёт \"q\".html");
  ASSERT_TRUE(Export(r, file, [](report::TfrxHTMLExport& f) { f.URLTarget = "_blank\" x=\"y"; }));
  ASSERT_TRUE(fs::exists(file));
  if (!PythonHas("html.parser")) GTEST_SKIP() << "needs Python";
  const std::string out = RunPython(dir,
                                    "import sys, html.parser\n"
                                    "class P(html.parser.HTMLParser):\n"
                                    "    title = False\n"
                                    "    def handle_starttag(self, tag, attrs):\n"
                                    "        if tag == 'title': self.title = True\n"
                                    "        for k, v in attrs:\n"
                                    "            if k not in ('href','target','name','class','style','colspan',\n"
                                    "                         'rowspan','width','border','cellspacing',\n"
                                    "                         'cellpadding','bgcolor','text','http-equiv',\n"
                                    "                         'content','type','src','height','alt'):\n"
                                    "                print('ATTR', tag, k, v)\n"
                                    "            if k in ('href', 'target'): print(k.upper(), v)\n"
                                    "        if tag == 'script': print('SCRIPT')\n"
                                    "    def handle_endtag(self, tag):\n"
                                    "        if tag == 'title': self.title = False\n"
                                    "    def handle_data(self, d):\n"
                                    "        if self.title: print('TITLE', d)\n"
                                    "P().feed(open(sys.argv[1], encoding='utf-8').read())\n",
                                    Quote(file));
  EXPECT_EQ(out.find("ATTR"), std::string::npos) << out;
  EXPECT_EQ(out.find("SCRIPT"), std::string::npos) << out;
  EXPECT_NE(out.find("HREF http://x/?a=1&b=\"2\" onmouseover=\"alert(1)\" й\n"), std::string::npos) << out;
  EXPECT_NE(out.find("TARGET _blank\" x=\"y\n"), std::string::npos) << out;
  EXPECT_NE(out.find("TITLE T\"><script>alert(1)</script>\n"), std::string::npos) << out;
}

// A picture goes into the pictures folder and the cell refers to it.
TEST_F(HtmlExport, PicturesBesideTheDocument) {
  HtmlReport r;
  r.AddPicture();
  for (const bool same : {false, true}) {
    SCOPED_TRACE(same);
    TempDir out;
    ASSERT_TRUE(Export(r, out.File("rep.html"), [same](report::TfrxHTMLExport& f) { f.PicsInSameFolder = same; }));
    const std::string html = ReadFile(out.File("rep.html"));
    const std::string first = same ? "rep.img0.png" : "rep.files/img0.png";
    EXPECT_NE(html.find("<img src=\"" + first + "\""), std::string::npos) << html.substr(0, 3000);
    EXPECT_TRUE(fs::exists(out.File(first)));
    EXPECT_TRUE(fs::exists(out.File(same ? "rep.img2.png" : "rep.files/img2.png")));
    if (!FindTool("pngcheck").empty()) {
      EXPECT_EQ(Shell("pngcheck -q " + Quote(out.File(first))), 0);
    }
  }
}

// With "Фон" on, the page's background picture has the page's colour, and
// stays white for a page without one: the picture as PIL reads it.
TEST_F(HtmlExport, TheBackgroundPictureHasThePagesColour) {
  if (!PythonHas("PIL")) GTEST_SKIP() << "needs python3-pil";
  struct Case {
    gfx::TColor page;
    int red, green, blue;
  };
  for (const Case c : {Case{0x80C0FF, 255, 192, 128}, Case{report::clTransparent, 255, 255, 255}}) {
    SCOPED_TRACE(c.page);
    HtmlReport r;
    auto* page = dynamic_cast<report::TfrxReportPage*>(r.b.Report().FindObject("Memo1")->GetPage());
    ASSERT_NE(page, nullptr);
    page->SetColor(c.page);
    ASSERT_TRUE(r.b.Prepare()) << r.b.Errors();
    TempDir out;
    ASSERT_TRUE(Export(r, out.File("rep.html"), [](report::TfrxHTMLExport& f) {
      f.Background = true;
      f.ExportPictures = true;
    }));
    std::string picture;
    for (const std::string& f : FilesIn(out.Path()))
      if (f.rfind("rep.files/backgrnd.", 0) == 0) picture = out.File(f);
    ASSERT_FALSE(picture.empty()) << ::testing::PrintToString(FilesIn(out.Path()));
    const std::string rgb = RunPython(out,
                                      "import sys\n"
                                      "from PIL import Image\n"
                                      "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                      "print(*im.getpixel((im.width // 2, im.height // 2)))\n",
                                      Quote(picture));
    int red = -1, green = -1, blue = -1;
    ASSERT_EQ(std::sscanf(rgb.c_str(), "%d %d %d", &red, &green, &blue), 3) << rgb;
    // Within a few steps, should the picture be a JPEG.
    EXPECT_NEAR(red, c.red, 6);
    EXPECT_NEAR(green, c.green, 6);
    EXPECT_NEAR(blue, c.blue, 6);
  }
}

// The links to the export's own files are URL paths of the files' real
// names, in every mode: a name with URL syntax, a percent sign, a blank or
// characters 1251 lacks is linked to as itself, and the files keep it.
TEST_F(HtmlExport, LinksToItsOwnFilesReachThemInEveryMode) {
  HtmlReport r;
  r.AddPicture();
  const std::string stem = "q#1 x?y=%41 目录😀 (a&b)";
  struct Mode {
    const char* what;
    bool same, multipage, navigator;
  } modes[] = {
      {"one document", false, false, false},       {"pictures beside it", true, false, false},
      {"a document per page", false, true, false}, {"navigator", false, false, true},
      {"navigator, beside", true, false, true},    {"navigator, a document per page", false, true, true},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.what);
    TempDir out;
    ASSERT_TRUE(Export(r, out.File("x.html"), [&](report::TfrxHTMLExport& f) {
      f.FileName = rtl::FromNativePath(out.File(stem + ".html"));
      f.PicsInSameFolder = m.same;
      f.Multipage = m.multipage;
      f.Navigator = m.navigator;
    }));
    int pages = 0, links = 0;
    for (const auto& e : fs::recursive_directory_iterator(out.Path())) {
      if (e.path().extension() != ".html") continue;
      ++pages;
      for (const fs::path& file : support::LinkedFiles(e.path())) {
        ++links;
        EXPECT_TRUE(fs::is_regular_file(file)) << "a dead link in " << e.path() << " to " << file;
      }
      // The navigator's pages are named after its prefix.
      const std::string text = ReadFile(e.path().string());
      const auto prefix = text.find("var frPrefix = \"");
      if (prefix == std::string::npos) continue;
      std::string js = text.substr(prefix + 16, text.find('"', prefix + 16) - prefix - 16);
      for (std::size_t u = js.find("\\u"); u != std::string::npos; u = js.find("\\u", u + 1))
        js.replace(u, 6, 1, static_cast<char>(std::stoi(js.substr(u + 2, 4), nullptr, 16)));
      const fs::path first = support::LinkTarget(e.path().parent_path(), js + (m.multipage ? "1.html" : "main.html"));
      EXPECT_TRUE(fs::is_regular_file(first)) << js;
    }
    EXPECT_GT(pages, 0);
    EXPECT_GT(links, 0);
    EXPECT_TRUE(fs::exists(out.File(stem + ".html")) || fs::exists(out.File(stem + ".files/1.html")));
  }
}

// A failure or a stop in the middle leaves no file at all, and an older
// export of the same name stays as it was.
TEST_F(HtmlExport, FailedOrStoppedExportLeavesNothing) {
  struct Failing : report::TfrxHTMLExport {
    bool stop = false;
    int objects = 0;
    void ExportObject(report::TfrxComponent* object) override {
      if (++objects == 30) {
        if (stop) throw report::EExportTerminated();
        throw rtl::Exception("disk full");
      }
      report::TfrxHTMLExport::ExportObject(object);
    }
  };
  HtmlReport r;
  WriteFile(dir.File("rep.html"), "older");
  for (const bool multipage : {false, true})
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(std::to_string(multipage) + std::to_string(stop));
      Failing f;
      Aim(f, r, dir.File("rep.html"));
      f.stop = stop;
      f.Multipage = multipage;
      r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
      const bool ok = r.b.Store().Export(&f);
      EXPECT_EQ(ok, stop);  // a stop is no error, a failure is
      EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"rep.html"}));
      EXPECT_EQ(ReadFile(dir.File("rep.html")), "older");
    }
  // A folder that does not exist: refused, nothing made.
  EXPECT_FALSE(Export(r, dir.File("missing/rep.html")));
  EXPECT_FALSE(fs::exists(dir.File("missing")));
}

// In Multipage each page is its own file, written when the page finishes;
// a page whose export failed is finished too, and writes no file.
TEST_F(HtmlExport, AFailedPageWritesNoPageFile) {
  struct Failing : report::TfrxHTMLExport {
    int page = 0;
    std::vector<int> pageFiles;  // page files in the folder after each page
    std::string folder;
    void StartPage(report::TfrxComponent* p, int index) override {
      page = index;
      report::TfrxHTMLExport::StartPage(p, index);
    }
    void ExportObject(report::TfrxComponent* object) override {
      if (page == 1) throw rtl::Exception("disk full");
      report::TfrxHTMLExport::ExportObject(object);
    }
    void FinishPage(report::TfrxComponent* p, int index, bool completed) override {
      report::TfrxHTMLExport::FinishPage(p, index, completed);
      int n = 0;
      for (const std::string& name : FilesIn(folder)) n += name.ends_with(".html");
      pageFiles.push_back(n);
    }
  };
  HtmlReport r;
  Failing f;
  Aim(f, r, dir.File("rep.html"));
  f.folder = dir.Path();
  f.Multipage = true;
  r.b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  EXPECT_FALSE(r.b.Store().Export(&f));
  EXPECT_EQ(f.pageFiles, (std::vector<int>{1, 1}));
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{});
}

// The page background picture is drawn on a bitmap of the page's size. On a
// page wider than a canvas draws on (10 m of paper is 37,795 pixels) the
// drawing did nothing and the export wrote a white picture for a yellow
// page; it is refused with the canvas's error now, and leaves no file.
TEST_F(HtmlExport, BackgroundWiderThanACanvasIsRefusedLeavingNothing) {
  HtmlReport r;
  engine_test::PageSetup paper;
  paper.paperSize = 256;
  paper.paperWidth = 10000;
  paper.paperHeight = 30;
  auto& b = r.b;
  report::TfrxReportPage* page = b.AddPage(paper);
  page->SetColor(0x00FFFF);
  b.AddMemo(b.AddBand<report::TfrxReportTitle>(page, 0, 20), 0, 0, 100, 20, "wide");
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  b.Report().EngineOptions()->NewSilentMode = report::simSilent;
  EXPECT_FALSE(Export(r, dir.File("wide.html"), [](report::TfrxHTMLExport& f) { f.Background = true; }));
  EXPECT_NE(b.Errors().find("Картинка 37"), std::string::npos) << b.Errors();
  EXPECT_NE(b.Errors().find("слишком велика для рисования: не больше 32767 точек по стороне"), std::string::npos)
      << b.Errors();
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{});
  // Without the background picture the same pages export.
  EXPECT_TRUE(Export(r, dir.File("wide.html")));
  EXPECT_TRUE(fs::exists(dir.File("wide.html")));
}

TEST_F(HtmlExport, StreamGetsTheDocumentAlone) {
  HtmlReport r;
  rtl::TMemoryStream stream;
  report::TfrxHTMLExport f(nullptr);
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.Multipage = f.Navigator = true;  // switched off for a stream
  f.Stream = &stream;
  f.Report = &r.b.Report();
  ASSERT_TRUE(r.b.Store().Export(&f));
  const std::string html = stream.Bytes();
  EXPECT_EQ(Count(html, "<table"), 3);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{});
}

TEST_F(HtmlExport, ReadersAcceptTheDocument) {
  HtmlReport r;
  ASSERT_TRUE(Export(r, dir.File("rep.html"), [](report::TfrxHTMLExport& f) { f.Navigator = true; }));
  ASSERT_TRUE(Export(r, dir.File("one.html")));
  for (const char* name : {"one.html", "rep.html", "rep.files/nav.html", "rep.files/main.html"}) {
    SCOPED_TRACE(name);
    const std::string file = dir.File(name);
    if (!FindTool("tidy").empty()) {
      // Status 2 means errors; warnings (1) are about the transitional markup.
      const std::string report = Output("tidy -errors -q -utf8 " + Quote(file) + " 2>&1; echo status=$?");
      EXPECT_EQ(report.find("status=2"), std::string::npos) << report.substr(0, 3000);
      EXPECT_EQ(report.find("Error:"), std::string::npos) << report.substr(0, 3000);
    }
    if (!FindTool("xmllint").empty()) {
      const std::string report = Output("xmllint --html --noout --encode utf-8 " + Quote(file) + " 2>&1");
      EXPECT_EQ(report.find("error"), std::string::npos) << report.substr(0, 3000);
    }
  }
}

// The filters the main window stores, in its export menu's order, with the
// settings it stores for the HTML and OpenDocument ones.
TEST(TableExportsStartup, StoredSettingsOfTheMainWindow) {
  const app::TReportEngineStartup engine;  // makes the main window's filters
  report::TfrxExportFilterCollection& filters = report::vuzExportFilters();
  std::vector<std::string> order;
  std::map<std::string, report::TfrxCustomExportFilter*> byClass;
  for (int i = 0; i < filters.Count(); ++i) {
    report::TfrxCustomExportFilter* f = filters.GetExportFilterItem(i)->Filter;
    order.push_back(f->ClassName());
    byClass[f->ClassName()] = f;
  }
  auto position = [&order](const std::string& name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  EXPECT_LT(position("TfrxODSExport"), position("TfrxODTExport"));
  EXPECT_LT(position("TfrxODTExport"), position("TfrxPDFExport"));
  EXPECT_LT(position("TfrxPDFExport"), position("TfrxHTMLExport"));
  EXPECT_LT(position("TfrxHTMLExport"), static_cast<long>(order.size()));
  struct Case {
    const char* filter;
    const char* property;
    rtl::Variant value;
  } cases[] = {
      {"TfrxHTMLExport", "FixedWidth", rtl::Variant(true)},
      {"TfrxHTMLExport", "Background", rtl::Variant(false)},
      {"TfrxHTMLExport", "Centered", rtl::Variant(false)},
      {"TfrxHTMLExport", "EmptyLines", rtl::Variant(true)},
      {"TfrxHTMLExport", "Print", rtl::Variant(false)},
      {"TfrxHTMLExport", "PictureType", rtl::Variant(static_cast<int>(report::gpPNG))},
      {"TfrxODSExport", "PictureType", rtl::Variant(static_cast<int>(report::gpPNG))},
      {"TfrxODSExport", "Background", rtl::Variant(true)},
      {"TfrxODSExport", "Creator", rtl::Variant(AnsiString("ReziZuzore"))},
      {"TfrxODSExport", "Language", rtl::Variant(AnsiString("en"))},
      {"TfrxODTExport", "Creator", rtl::Variant(AnsiString("ReziZuzore"))},
      {"TfrxODTExport", "SuppressPageHeadersFooters", rtl::Variant(false)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(byClass.count(c.filter)) << c.filter;
    EXPECT_EQ(rtl::GetPropValue(*byClass[c.filter], c.property), c.value) << c.filter << "." << c.property;
  }
  for (const char* name : {"TfrxHTMLExport", "TfrxODSExport", "TfrxODTExport"}) {
    report::TfrxCustomExportFilter& f = *byClass[name];
    EXPECT_TRUE(f.UseFileCache && f.ShowProgress && !f.OverwritePrompt && !f.DataOnly) << name;
  }
  report::TfrxCustomExportFilter& html = *byClass["TfrxHTMLExport"];
  EXPECT_EQ(html.GetDescription(), rtl::Utf8ToAnsi("Документ HTML (табличный)"));
  EXPECT_EQ(html.DefaultExt, ".html");
  EXPECT_EQ(html.FileFilter, rtl::Utf8ToAnsi("Файл HTML (*.html)|*.html"));
}

// A paragraph gap far beyond a page is written whole: a fixed 32-byte
// buffer once cut a gap of 1e40 pixels to its first 31 digits.
TEST_F(HtmlExport, HugeParagraphGapIsWrittenWhole) {
  engine_test::ReportBuilder b;
  auto* band = b.AddBand<report::TfrxReportTitle>(b.AddPage(), 0, 40);
  b.AddMemo(band, 0, 0, 100, 20, "gap")->SetParagraphGap(1e40L);
  ASSERT_TRUE(b.Prepare()) << b.Errors();
  report::TfrxHTMLExport f(nullptr);
  f.ShowDialog = false;
  f.ShowProgress = false;
  f.FileName = rtl::Utf8ToAnsi(dir.File("gap.html"));
  f.Report = &b.Report();
  ASSERT_TRUE(b.Store().Export(&f));
  const std::string html = ReadFile(dir.File("gap.html"));
  const std::string key = "text-indent: ";
  const auto at = html.find(key);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::strtod(html.c_str() + at + key.size(), nullptr) / 1e40, 1.0, 1e-9) << html.substr(at, 80);
}

}  // namespace
