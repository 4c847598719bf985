// RTF read into the node tree, measured against readers we did not write:
// LibreOffice reads what the tree writes back, and unrtf tells which font
// and colour every run of a document has, which the tree's font and colour
// tables must agree with. The documents come from LibreOffice, from the
// RTF::Writer Perl module and from our own RTF export.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "engine_fixture.h"
#include "export/core/vuzExportRes.h"
#include "export/rtf/vuzExportRTF.h"
#include "export/rtf/vuzGML.h"
#include "report/vuzClassMemo.h"
#include "tests/export/export_tools.h"

namespace {

using namespace exporttest;

std::string WrittenBack(const std::string& rtf) {
  report::TGmlRtf tree(rtf);
  rtl::TMemoryStream out;
  tree.Serialize(out);
  return out.Bytes();
}

std::string WithoutBom(std::string text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

TEST(GmlRtfInLibreOffice, WrittenBackTextIsIntact) {
  const std::string soffice = FindTool("soffice");
  if (soffice.empty()) GTEST_SKIP() << "needs LibreOffice (libreoffice-writer-nogui)";
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;  // UTF-8, as LibreOffice writes it
  };
  const Case cases[] = {
      {"russian",
       "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fnil\\fcharset0 Courier New;}}\r\n"
       "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
       "\\viewkind4\\uc1\\pard\\f0\\cf1\\fs20 \\'CF\\'F0\\'E8\\'E2\\'E5\\'F2, \\cf2\\f1 world\\par\r\n"
       "{}\\f0\\'d1\\'f3\\'f8\\'ea\\'e0 \\{105\\}\\par\r\n}",
       "Привет, world\nСушка {105}\n"},
      {"formatting",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain\\f0\\fs24 Plain \\b bold\\b0 , \\i "
       "italic\\i0{} and\\tab tabbed\\line next line\\par\r\n"
       "\\pard\\qc Centred\\~text\\par}",
       "Plain bold, italic and\ttabbed\nnext line\nCentred\u00a0text\n"},
      {"unicode", "{\\rtf1\\ansi\\uc1\\pard Caf\\u233?\\'e9 \\u1046?\\par}", "Café\u00e9 Ж\n"},
  };
  TempDir dir;
  std::string files;
  for (const Case& c : cases) {
    const std::string out = WrittenBack(c.rtf);
    ASSERT_EQ(out.find_first_of("\r\n"), std::string::npos);
    WriteFile(dir.File(std::string(c.name) + ".rtf"), out);
    files += " " + Quote(dir.File(std::string(c.name) + ".rtf"));
  }
  Shell(support::LibreOfficeCommand(soffice, dir.Path() + "/profile") +
        " --convert-to 'txt:Text (encoded):UTF8' --outdir " + Quote(dir.File("out")) + files);
  for (const Case& c : cases)
    EXPECT_EQ(WithoutBom(ReadFile(dir.File("out/" + std::string(c.name) + ".txt"))), c.text) << c.name;
}

// What the tree says a run looks like: the name of the font its "\f" picks
// and the colour its "\cf" picks, "#rrggbb".
struct Look {
  std::string font, colour;
};

std::string Hex(const report::TGmlRtfColor& c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.Red()->GetValue() & 0xFF, c.Green()->GetValue() & 0xFF,
                c.Blue()->GetValue() & 0xFF);
  return s;
}

// Walks the tree in document order, carrying the current "\f" and "\cf"
// into groups, and notes the look of every text "R<n>".
void Runs(const report::TGmlRtf& doc, const report::TGmlRtfNode& node, int font, int colour,
          std::map<std::string, Look>& looks) {
  static const std::regex tag("R[0-9]+");
  for (int i = 0; i < node.NodesCount(); ++i) {
    report::TGmlRtfNode* sub = node.Node(i);
    if (auto* c = dynamic_cast<report::TGmlRtfControl*>(sub)) {
      const std::string name = c->GetHeader();
      if (name == "f" && c->HasValue()) font = c->GetValue();
      if (name == "cf" && c->HasValue()) colour = c->GetValue();
      if (name == "plain") font = colour = -1;
    } else if (dynamic_cast<report::TGmlRtfText*>(sub)) {
      const std::string body = sub->GetBody();
      for (std::sregex_iterator m(body.begin(), body.end(), tag), end; m != end; ++m) {
        Look look;
        for (int f = 0; f < doc.FontsCount(); ++f)
          if (doc.Font(f).GetIndex() == font) look.font = doc.Font(f).GetName();
        for (int k = 0; k < doc.ColorsCount(); ++k)
          if (doc.Color(k)->Number() == colour) look.colour = Hex(*doc.Color(k));
        looks[m->str()] = look;
      }
    } else if (dynamic_cast<report::TGmlRtfGroup*>(sub)) {
      const std::string first = sub->NodesCount() ? sub->Node(0)->GetHeader() : std::string();
      if (first != "fonttbl" && first != "colortbl" && first != "stylesheet" && first != "info")
        Runs(doc, *sub, font, colour, looks);
    }
  }
}

// unrtf's HTML opens a font element for each face and colour change; the
// last ones opened before a run's text are its look.
Look UnrtfLook(const std::string& html, const std::string& tag) {
  const std::regex at(">" + tag + "[^0-9]");
  std::smatch m;
  if (!std::regex_search(html, m, at)) return {"(missing)", "(missing)"};
  const std::string before = html.substr(0, static_cast<std::size_t>(m.position(0)));
  auto last = [&](const std::string& attribute) {
    const std::size_t p = before.rfind("<font " + attribute + "=\"");
    if (p == std::string::npos) return std::string();
    const std::size_t start = p + attribute.size() + 8;
    return before.substr(start, before.find('"', start) - start);
  };
  return {last("face"), last("color")};
}

TEST(GmlRtfInLibreOffice, FontAndColourTablesAgreeWithUnrtfForEveryWriter) {
  const std::string soffice = FindTool("soffice");
  if (soffice.empty() || FindTool("unrtf").empty() || FindTool("perl").empty() || Shell("perl -MRTF::Writer -e 1") != 0)
    GTEST_SKIP() << "needs LibreOffice (libreoffice-writer-nogui), unrtf and librtf-writer-perl";
  TempDir dir;
  const std::string names[] = {"Arial", "Courier New", "Times New Roman"};
  const std::string colours[] = {"#ff0000", "#0000ff", "#008000"};

  // RTF::Writer: its colour table has no empty automatic entry, so "\cf1"
  // is the second colour listed.
  WriteFile(dir.File("writer.pl"),
            "use RTF::Writer; my $r = RTF::Writer->new_to_file($ARGV[0]);\n"
            "$r->prolog(fonts => ['Arial', 'Courier New', 'Times New Roman'],\n"
            "  colors => [[255,0,0],[0,0,255],[0,128,0]]);\n"
            "for my $i (0..8) { my $f = $i % 3; my $c = int($i / 3);\n"
            "  $r->paragraph(\\\"\\\\f$f\\\\cf$c\", \"R$i \\\\ {x} \\x{cf}\"); }\n"
            "$r->close;\n");
  ASSERT_EQ(Shell("perl " + Quote(dir.File("writer.pl")) + " " + Quote(dir.File("writer.rtf"))), 0);

  // LibreOffice: from an HTML page whose spans name a face and a colour.
  std::string page = "<html><head><meta charset=\"utf-8\"></head><body>";
  for (int i = 0; i < 9; ++i)
    page += "<p><span style=\"font-family:'" + names[i % 3] + "';color:" + colours[i / 3] + "\">R" + std::to_string(i) +
            " Сушка {x} \\ y</span></p>";
  WriteFile(dir.File("lo.html"), page + "</body></html>");
  const std::string lo = support::LibreOfficeCommand(soffice, dir.Path() + "/profile");
  Shell(lo + " --infilter='HTML (StarWriter)' --convert-to 'rtf:Rich Text Format' --outdir " + Quote(dir.Path()) + " " +
        Quote(dir.File("lo.html")));

  // Our export: one memo per run.
  {
    report::vuzLoadExportResources();
    engine_test::EngineScope scope;
    engine_test::ReportBuilder b;
    auto* band = b.AddBand<report::TfrxReportTitle>(b.AddPage(), 0, 300);
    for (int i = 0; i < 9; ++i) {
      auto* m = b.AddMemo(band, 0, 30 * i, 300, 20, "R" + std::to_string(i) + " Сушка");
      m->Font()->SetName(rtl::AnsiString(names[i % 3]));
      m->Font()->SetColor(static_cast<gfx::TColor>(std::stoi(colours[i / 3].substr(5, 2), nullptr, 16) << 16 |
                                                   std::stoi(colours[i / 3].substr(3, 2), nullptr, 16) << 8 |
                                                   std::stoi(colours[i / 3].substr(1, 2), nullptr, 16)));
    }
    ASSERT_TRUE(b.Prepare()) << b.Errors();
    report::TfrxRTFExport f;
    f.ShowDialog = false;
    f.ShowProgress = false;
    f.FileName = dir.File("ours.rtf");
    f.Report = &b.Report();
    ASSERT_TRUE(b.Store().Export(&f));
  }

  const std::string inScratch = "cd " + Quote(dir.Path()) + " && ";
  std::string files;
  for (const std::string name : {"writer", "lo", "ours"}) {
    SCOPED_TRACE(name);
    const std::string rtf = ReadFile(dir.File(name + ".rtf"));
    ASSERT_FALSE(rtf.empty());
    const report::TGmlRtf doc(rtf);
    const std::string html = Output(inScratch + "unrtf --html " + Quote(dir.File(name + ".rtf")) + " 2>/dev/null");
    std::smatch count;
    ASSERT_TRUE(std::regex_search(html, count, std::regex("font table contains ([0-9]+) fonts")));
    EXPECT_EQ(doc.FontsCount(), std::stoi(count[1]));
    std::map<std::string, Look> looks;
    Runs(doc, *doc.Root(), -1, -1, looks);
    EXPECT_EQ(looks.size(), 9u);
    for (const auto& [tag, look] : looks) {
      const Look outside = UnrtfLook(html, tag);
      EXPECT_EQ(look.font, outside.font) << tag;
      EXPECT_EQ(look.colour, outside.colour) << tag;
      EXPECT_EQ(look.font, names[std::stoi(tag.substr(1)) % 3]) << tag;
    }
    WriteFile(dir.File(name + "-again.rtf"), WrittenBack(rtf));
    files += " " + Quote(dir.File(name + ".rtf")) + " " + Quote(dir.File(name + "-again.rtf"));
  }

  // Written back, every document reads as its source does.
  Shell(lo + " --convert-to 'txt:Text (encoded):UTF8' --outdir " + Quote(dir.File("out")) + files);
  for (const std::string name : {"writer", "lo", "ours"}) {
    const std::string source = WithoutBom(ReadFile(dir.File("out/" + name + ".txt")));
    EXPECT_NE(source.find("R8"), std::string::npos) << name;
    EXPECT_EQ(WithoutBom(ReadFile(dir.File("out/" + name + "-again.txt"))), source) << name;
  }
}

}  // namespace
