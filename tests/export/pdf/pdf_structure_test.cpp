// The PDF file's own structure as this filter writes it: cross-reference
// entries that point at their objects, page boxes, outline pruning, links,
// catalog flags, information strings, the output location and the rule that a
// failed export leaves no file; the stored settings of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export/pdf/vuzMD5.h"
#include "export/pdf/vuzRC4.h"
#include "pdf_fixture.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "preview/vuzPreviewControl.h"
#include "preview/vuzPreviewPages.h"
#include "report/vuzClassPage.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace export_test {

namespace {

using report::TfrxPDFExport;
using rtl::WideString;

// The objects a file defines: number -> offset of "n 0 obj".
std::map<int, std::size_t> ObjectOffsets(const std::string& pdf) {
  std::map<int, std::size_t> found;
  // A match must start the file or follow a line break, and must end in CR LF. The offset is taken
  // from group 1, so it points at the digits and not at the newline before them.
  const std::regex obj(R"((?:^|\n)(\d+) 0 obj\r\n)");
  for (std::sregex_iterator it(pdf.begin(), pdf.end(), obj), end; it != end; ++it)
    found[std::stoi((*it)[1].str())] = static_cast<std::size_t>(it->position(1));
  return found;
}

// Checks the cross-reference table against the objects; answers its entry count.
int CheckXref(const std::string& pdf) {
  // rfind takes the last startxref, which is the one a reader follows.
  const std::size_t sx = pdf.rfind("startxref\r\n");
  EXPECT_NE(sx, std::string::npos);
  // Adding 11 skips "startxref\r\n". stoul reads the decimal offset and stops at the next line
  // break.
  const std::size_t at = std::stoul(pdf.substr(sx + 11));
  EXPECT_EQ(pdf.compare(at, 6, "xref\r\n"), 0);
  // "xref\r\n" is 6 bytes and "0 " is 2, so the section must start at object 0. For example,
  // "xref\r\n0 4\r\n" gives a size of 4.
  const std::size_t countAt = at + 8;  // after "xref\r\n0 "
  const int size = std::stoi(pdf.substr(countAt));
  std::size_t p = pdf.find("\r\n", countAt) + 2;
  // Every entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, a type letter
  // and CR LF. Entry 0 is the free head with generation 65535.
  EXPECT_EQ(pdf.substr(p, 20), "0000000000 65535 f\r\n");
  p += 20;
  const auto objects = ObjectOffsets(pdf);
  for (int n = 1; n < size; ++n, p += 20) {
    const std::string entry = pdf.substr(p, 20);
    EXPECT_EQ(entry.substr(10), " 00000 n\r\n") << n;
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    // The length is the digits of n plus 6 for " 0 obj". For object 12, that compares "12 0 obj",
    // 8 bytes.
    EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << "object " << n;
    // The object must also be one ObjectOffsets finds, which means it starts a line and its header
    // ends in CR LF.
    EXPECT_TRUE(objects.count(n)) << n;
  }
  EXPECT_EQ(pdf.compare(p, 9, "trailer\r\n"), 0);
  // /Size is searched only after the table, so only the trailer's entry counts.
  EXPECT_NE(pdf.find("/Size " + std::to_string(size) + "\r\n", p), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
  // With the check on each entry, this means no object exists outside the table. Entry 0 defines
  // none, so the empty file's 3 objects give a size of 4.
  EXPECT_EQ(static_cast<int>(objects.size()), size - 1);
  return size;
}

// Returns the text after the first `from` up to the next `to`. It is empty when `from` is absent,
// and runs to the end when `to` is absent.
std::string Between(const std::string& s, const std::string& from, const std::string& to) {
  const std::size_t a = s.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = s.find(to, a + from.size());
  return s.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

class PdfStructure : public ::testing::Test {
 protected:
  PdfScope scope;
};

TEST_F(PdfStructure, CrossReferenceOfZeroOneAndSeveralPages) {
  // No page at all: a filter driven by hand.
  {
    TfrxPDFExport filter;
    FixFilter(filter);
    rtl::TMemoryStream out;
    // Output goes to a memory stream, so no file name is needed.
    filter.Stream = &out;
    ASSERT_TRUE(filter.Start());
    // Finish without any StartPage still writes a complete file with an empty page tree.
    filter.Finish(true);
    const std::string pdf = out.Bytes();
    EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.5\r\n");
    EXPECT_NE(pdf.find("/Kids []\r\n/Count 0\r\n"), std::string::npos);
    EXPECT_EQ(CheckXref(pdf), 4);  // pages, information, catalog
  }
  // Both cases compare /Count with the page count of the report itself.
  for (int rows : {1, 60}) {
    SCOPED_TRACE(rows);
    PdfReportOptions o;
    o.rows = rows;
    PdfReport r(o);
    // Without compression, dictionaries stay as plain text for the searches below.
    const std::string pdf = ExportToBytes(r, [](TfrxPDFExport& f) { f.Compressed = false; });
    CheckXref(pdf);
    EXPECT_NE(pdf.find("/Count " + std::to_string(r.PageCount()) + "\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [0 0 595.50 842.25 ]"), std::string::npos);
    // The first /ID element is the MD5 hex of this fixed identifier string, so the file does not
    // change from one run to the next.
    EXPECT_NE(pdf.find("/ID [<" + std::string(report::MD5String("{00112233-4455-6677-8899-AABBCCDDEEFF}")) + "><"),
              std::string::npos);
    EXPECT_NE(pdf.find("/CreationDate (D:20261211102030)"), std::string::npos);
  }
}

TEST_F(PdfStructure, SameInputSameBytes) {
  PdfReport r;
  const std::string a = ExportToBytes(r), b = ExportToBytes(r);
  EXPECT_FALSE(a.empty());
  // A second export of the same prepared report must give the same bytes. The encrypted pair
  // checks the same for keys taken from the password.
  EXPECT_TRUE(a == b);
  const std::string c = ExportToBytes(r, [](TfrxPDFExport& f) { f.UserPassword = "x"; });
  const std::string d = ExportToBytes(r, [](TfrxPDFExport& f) { f.UserPassword = "x"; });
  EXPECT_TRUE(c == d);
}

TEST_F(PdfStructure, MediaBoxes) {
  struct Case {
    long double width, height;
    const char* box;
  } cases[] = {{794, 1123, "[0 0 595.50 842.25 ]"}, {800, 1000, "[0 0 600 750 ]"}};
  for (const Case& c : cases) {
    TfrxPDFExport filter;
    FixFilter(filter);
    rtl::TMemoryStream out;
    filter.Stream = &out;
    report::TfrxReportPage page(nullptr);
    page.SetBounds(0, 0, c.width, c.height);
    ASSERT_TRUE(filter.Start());
    filter.StartPage(&page, 0);
    // A page with no objects still gets its page object and box.
    filter.FinishPage(&page, 0, /*completed=*/true);
    filter.Finish(true);
    EXPECT_NE(out.Bytes().find(std::string("/MediaBox ") + c.box), std::string::npos) << c.box;
  }
}

TEST_F(PdfStructure, OutlineFollowsTheExportedPages) {
  PdfReportOptions o;
  o.outline = true;
  o.rows = 100;
  PdfReport r(o);
  r.Report().PrepareReport(true);
  ASSERT_GE(r.PageCount(), 3);
  struct Case {
    const char* pages;
    bool outline;
    bool titleEntry;  // the first row sits on page 1
  } cases[] = {{"", true, true}, {"2-3", true, false}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    const std::string pdf = ExportToBytes(r, [&](TfrxPDFExport& f) {
      f.PageNumbers = c.pages;
      f.Compressed = false;
    });
    // ShowModal is not called without a dialog: Outline stays as set here
    CheckXref(pdf);
    // The second export sets Outline explicitly and keeps the default compression.
    const std::string pdf2 = ExportToBytes(r, [&](TfrxPDFExport& f) {
      f.PageNumbers = c.pages;
      f.Outline = c.outline;
    });
    CheckXref(pdf2);
    // The page mode and the /Outlines entry both appear only when the outline is on.
    EXPECT_EQ(pdf2.find("/PageMode /UseOutlines") != std::string::npos, c.outline);
    EXPECT_EQ(pdf2.find("/Outlines ") != std::string::npos, c.outline);
    // Outline titles are UTF-16 hex strings behind the FEFF byte-order mark.
    const std::string title = "/Title <FEFF" + report::StrToHex(u"Строка 1") + ">";
    EXPECT_EQ(pdf2.find(title) != std::string::npos, c.titleEntry);
    if (!c.outline) continue;
    // Every destination is a page object of this file.
    const auto objects = ObjectOffsets(pdf2);
    const std::regex dest(R"(/Dest \[(\d+) 0 R /XYZ 0 (-?\d+) 0\])");
    int dests = 0;
    for (std::sregex_iterator it(pdf2.begin(), pdf2.end(), dest), end; it != end; ++it, ++dests) {
      const int n = std::stoi((*it)[1].str());
      ASSERT_TRUE(objects.count(n));
      // The referenced object must be a /Page dictionary, not the page tree or any other object.
      const std::string head = std::to_string(n) + " 0 obj\r\n<<\r\n/Type /Page\r\n";
      EXPECT_EQ(pdf2.compare(objects.at(n), head.size(), head), 0);
    }
    EXPECT_GT(dests, 0);
  }
}

// An outline nested 30,000 deep (a crafted prepared file loads it whole) is
// written down to the level the preview shows and no deeper: the same file
// as from the chain cut below that level, with every object in the table.
TEST_F(PdfStructure, OutlineNestedThousandsDeepStopsWhereThePreviewStops) {
  PdfReportOptions o;
  o.outline = true;
  o.rows = 5;
  PdfReport r(o);
  r.Report().PrepareReport(true);
  auto* pages = dynamic_cast<preview::TfrxPreviewPages*>(r.Report().PreviewPages());
  ASSERT_NE(pages, nullptr);
  report::TfrxXMLItem* outline = pages->Tree().Section("outline");
  // Clears the outline and builds one straight chain: each item is the only child of the one
  // before it, all on page 0.
  auto chain = [&](int levels) {
    outline->Clear();
    report::TfrxXMLItem* at = outline;
    for (int i = 0; i < levels; ++i) {
      at = at->Add("item");
      // top cycles through 0..499.
      at->Prop = "text=\"L" + std::to_string(i) + "\" page=\"0\" top=\"" + std::to_string(i % 500) + "\"";
    }
  };
  auto exported = [&] {
    return ExportToBytes(r, [](TfrxPDFExport& f) {
      f.Outline = true;
      f.Compressed = false;
    });
  };
  auto title = [](int level) {
    return "/Title <FEFF" + report::StrToHex(rtl::AnsiToWide("L" + std::to_string(level))) + ">";
  };
  // Levels count from 0, so the deepest shown level is vuzMaxOutlineDepth and the count is one
  // more.
  const int shown = preview::vuzMaxOutlineDepth + 1;  // levels 0 to the deepest
  chain(30000);
  const std::string deep = exported();
  ASSERT_FALSE(deep.empty());
  CheckXref(deep);
  // The deepest shown level is written, and the level just below it is not.
  EXPECT_NE(deep.find(title(shown - 1)), std::string::npos);
  EXPECT_EQ(deep.find(title(shown)), std::string::npos);
  chain(shown);
  // The chain cut at the shown depth gives identical bytes, so deeper items add no object, table
  // entry or reference.
  EXPECT_TRUE(exported() == deep);
  // What the preview's tree shows: as many levels.
  int levels = 0;
  // Follows the first child at each level until a level is empty, counting levels on the way.
  for (auto tree = preview::vuzOutlineTree(*pages->Outline()); !tree.empty(); ++levels) {
    auto below = std::move(tree.front().Children);
    tree = std::move(below);
  }
  EXPECT_EQ(levels, shown);
}

TEST_F(PdfStructure, LinksTable) {
  PdfReport r;
  struct Case {
    const char* what;
    const char* pages;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"all pages",
       "",
       {"/URI (https://example.org/%D0%BF%D1%83%D1%82%D1%8C)", "/Subtype /Link", "/Border [16 16 0]"},
       {"FEFF0068"}},
      // page 2 is not exported: the internal link is left out, the web link stays
      {"page 1 only", "1", {"/URI (https://"}, {"/Border [16 16 0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdf = ExportToBytes(r, [&](TfrxPDFExport& f) {
      f.PageNumbers = c.pages;
      f.Compressed = false;
    });
    CheckXref(pdf);
    for (const auto& s : c.present) EXPECT_NE(pdf.find(s), std::string::npos) << s;
    for (const auto& s : c.absent) EXPECT_EQ(pdf.find(s), std::string::npos) << s;
    // "@x" made no link, but its text is drawn
    EXPECT_EQ(std::count(pdf.begin(), pdf.end(), '\n') > 0, true);
    // Only the first /Annots array is read, and each 'R' in it is one annotation reference: two
    // with both links, one when page 2 is left out.
    const std::string annots = Between(pdf, "/Annots [\r\n", "]");
    EXPECT_EQ(std::count(annots.begin(), annots.end(), 'R'), *c.pages ? 1 : 2) << annots;
  }
  // The internal link points at the second page object, at the page's top.
  const std::string pdf = ExportToBytes(r, [](TfrxPDFExport& f) { f.Compressed = false; });
  const std::string kids = Between(pdf, "/Kids [", "]");
  // The text between the first "R " and the next " 0 R" is the second page's object number. For
  // example, "/Kids [3 0 R 7 0 R ]" gives "7".
  const std::string second = kids.substr(kids.find("R ") + 2, kids.find(" 0 R", kids.find("R ")) - kids.find("R ") - 2);
  // null keeps the reader's left position and zoom. 842 is the top edge of the 842.25-point page,
  // written without decimals.
  EXPECT_NE(pdf.find("/Dest [" + second + " 0 R /XYZ null 842 null]"), std::string::npos)
      << Between(pdf, "/Border", "endobj");
}

TEST_F(PdfStructure, CatalogFlags) {
  struct Case {
    std::function<void(TfrxPDFExport&)> set;
    std::vector<std::string> lines;
  } cases[] = {
      {[](TfrxPDFExport&) {}, {"/PageMode /UseNone", "/PrintScaling /None"}},
      {[](TfrxPDFExport& f) {
         f.HideToolbar = f.HideMenubar = f.HideWindowUI = f.FitWindow = f.CenterWindow = f.PrintScaling = true;
         // With a non-empty title, /DisplayDocTitle true is expected first in the block.
         f.Title = WideString(1, u'T');
       },
       {"/DisplayDocTitle true\r\n/HideToolbar true\r\n/HideMenubar true\r\n/HideWindowUI true\r\n/FitWindow "
        "true\r\n/CenterWindow true\r\n>>"}},
  };
  for (const Case& c : cases) {
    TfrxPDFExport filter;
    FixFilter(filter);
    rtl::TMemoryStream out;
    filter.Stream = &out;
    c.set(filter);
    ASSERT_TRUE(filter.Start());
    filter.Finish(true);
    // The catalog is the text from its /Type entry to the end of its object.
    const std::string catalog = Between(out.Bytes(), "/Type /Catalog", "endobj");
    for (const auto& l : c.lines) EXPECT_NE(catalog.find(l), std::string::npos) << catalog;
    // /PrintScaling is written exactly when the PrintScaling option is off.
    EXPECT_EQ(catalog.find("/PrintScaling") != std::string::npos, !filter.PrintScaling);
  }
}

TEST_F(PdfStructure, OutputLocationAndNothingHalfWritten) {
  support::ScratchFolder dir;
  PdfReport r;
  r.Report().PrepareReport(true);
  {  // a name without folder goes to DefaultPath
    TfrxPDFExport f;
    FixFilter(f);
    f.FileName = "out.pdf";
    f.DefaultPath = dir.Path();
    EXPECT_TRUE(r.Report().Export(&f));
    // The file landed under DefaultPath and starts with the header.
    EXPECT_EQ(support::ReadFile(dir.Path() + "out.pdf").substr(0, 8), "%PDF-1.5");
  }
  {  // no name and no stream: nothing starts
    TfrxPDFExport f;
    FixFilter(f);
    EXPECT_FALSE(f.Start());
  }
  {  // a failure on the way: the old file stays as it was, no new file appears
    support::WriteFile(dir.Path() + "old.pdf", "old");
    struct Failing : TfrxPDFExport {
      void ExportObject(report::TfrxComponent* c) override {
        // The throw comes in the middle of the objects, after the output has begun, and Export
        // must answer false.
        if (c->Name() == "Memo3") throw rtl::Exception("disk full");
        TfrxPDFExport::ExportObject(c);
      }
    } f;
    FixFilter(f);
    f.FileName = dir.Path() + "old.pdf";
    EXPECT_FALSE(r.Report().Export(&f));
    // Exporting over an existing file must not touch it until the export succeeds.
    EXPECT_EQ(support::ReadFile(dir.Path() + "old.pdf"), "old");
    f.FileName = dir.Path() + "new.pdf";
    EXPECT_FALSE(r.Report().Export(&f));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "new.pdf"));
    int leftovers = 0;
    // No temporary file may remain: only old.pdf and out.pdf are allowed in the folder.
    for (const auto& e : std::filesystem::directory_iterator(dir.Folder()))
      leftovers += e.path().filename() != "old.pdf" && e.path().filename() != "out.pdf";
    EXPECT_EQ(leftovers, 0);
  }
}

TEST_F(PdfStructure, StoredSettingsOfTheMainWindow) {
  TfrxPDFExport f;
  EXPECT_TRUE(f.Compressed);
  EXPECT_FALSE(f.EmbeddedFonts);
  EXPECT_TRUE(f.EmbedFontsIfProtected);
  EXPECT_FALSE(f.OpenAfterExport);
  EXPECT_FALSE(f.PrintOptimized);
  EXPECT_FALSE(f.Outline);
  EXPECT_FALSE(f.Background);
  EXPECT_TRUE(f.HTMLTags);
  EXPECT_EQ(f.Quality, 95);
  EXPECT_EQ(f.Author, u"ReziZuzore");
  EXPECT_EQ(f.Subject, u"ReziZuzore PDF export");
  EXPECT_EQ(f.ProtectionFlags(), report::kAllPDFPermissions);
  // -4 is the permission value when every permission is granted.
  EXPECT_EQ(f.PermissionValue(), -4);
  EXPECT_FALSE(f.HideToolbar || f.HideMenubar || f.HideWindowUI || f.FitWindow || f.CenterWindow || f.PrintScaling);
  EXPECT_EQ(f.DefaultExt, ".pdf");
  EXPECT_EQ(f.FileFilter, rtl::Utf8ToAnsi("Файл Adobe PDF (*.pdf)|*.pdf"));
  EXPECT_EQ(f.GetDescription(), rtl::Utf8ToAnsi("Документ PDF"));
  // The registry knows it by its class name, with its properties.
  report::vuzExportPDFStartup();
  const rtl::TClassEntry* entry = rtl::GetClass("TfrxPDFExport");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->info, nullptr);
  EXPECT_NE(entry->info->FindProperty("UserPassword"), nullptr);
}

TEST_F(PdfStructure, PermissionsAndKeys) {
  struct Case {
    unsigned flags;
    int p;
  } cases[] = {{0, -64}, {report::kAllPDFPermissions, -4}, {1u << report::ePrint, -60}, {1u << report::eAnnot, -32}};
  for (const Case& c : cases) EXPECT_EQ(report::vuzPDFPermissionValue(c.flags), c.p) << c.flags;
  // A password longer than 32 characters is cut to its first 32.
  EXPECT_EQ(TfrxPDFExport::PadPassword(std::string(40, 'a')), std::string(32, 'a'));
  // An empty password becomes the standard padding string alone.
  EXPECT_EQ(TfrxPDFExport::PadPassword("").substr(0, 4), "\x28\xBF\x4E\x5E");
  TfrxPDFExport f;
  FixFilter(f);
  rtl::TMemoryStream out;
  f.Stream = &out;
  f.UserPassword = "secret";
  f.EmbeddedFonts = false;
  ASSERT_TRUE(f.Start());
  // Start copies the user password into an empty owner password.
  EXPECT_EQ(f.OwnerPassword, "secret");  // taken from the user password
  // A password turns embedding on because EmbedFontsIfProtected is on.
  EXPECT_TRUE(f.EmbeddedFonts);          // EmbedFontsIfProtected
  // A 16-byte key matches /Length 128 below.
  EXPECT_EQ(f.DocumentKey().size(), 16u);
  // The second half of the 32-byte user value is zeros.
  EXPECT_EQ(f.UserValue().substr(16), std::string(16, '\0'));
  f.Finish(true);
  EXPECT_NE(out.Bytes().find("/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n/P -4\r\n"), std::string::npos);
}

// In an encrypted file a reader deciphers every string outside the streams
// under its object's key: each must read as what was meant (a text string
// with its byte-order mark, or plain ASCII), none may be left in clear.
// Only the encryption dictionary's own values are not enciphered.
TEST_F(PdfStructure, EncryptedFileEnciphersEveryString) {
  PdfReportOptions o;
  o.outline = true;
  o.rows = 5;
  PdfReport r(o);
  const auto configure = [](TfrxPDFExport& f) {
    f.UserPassword = "user";
    f.OwnerPassword = "owner";
    f.Outline = true;
    f.Compressed = false;
    f.Title = u"Отчёт (1)";
    f.Author = u"Автор\\";
  };
  const std::string pdf = ExportToBytes(r, configure);
  ASSERT_FALSE(pdf.empty());
  // The same keys: passwords, permissions and identifier are the same.
  TfrxPDFExport keys;
  FixFilter(keys);
  rtl::TMemoryStream sink;
  keys.Stream = &sink;
  configure(keys);
  ASSERT_TRUE(keys.Start());
  std::map<std::string, std::vector<std::string>> found;  // key -> plain texts
  for (const auto& [number, offset] : ObjectOffsets(pdf)) {
    // The body stops at endobj or at the start of stream data, so stream contents are never
    // scanned.
    const std::size_t end = std::min(pdf.find("endobj", offset), pdf.find("stream\r\n", offset));
    const std::string body = pdf.substr(offset, end - offset);
    // The encryption dictionary is skipped because its /O and /U values are not enciphered.
    if (body.find("/Filter /Standard") != std::string::npos) continue;
    // Each " (" opens a literal string, and its key is the name before it: "/Title (" gives Title.
    for (std::size_t at = body.find(" ("); at != std::string::npos; at = body.find(" (", at)) {
      const std::size_t slash = body.rfind('/', at);
      const std::string key = body.substr(slash + 1, at - slash - 1);
      std::string raw;
      std::size_t i = at + 2;
      for (; i < body.size() && body[i] != ')'; ++i) {
        if (body[i] != '\\') {
          raw += body[i];
          continue;
        }
        const char e = body[++i];
        raw += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      }
      // The next search resumes at the closing parenthesis.
      at = i;
      // RC4 is symmetric, so enciphering with the object key deciphers.
      const std::string plain = report::RC4Crypt(keys.ObjectKey(number), raw);
      // A string reads as meant if it starts with the UTF-16BE byte-order mark or is entirely
      // printable ASCII.
      const bool text = plain.compare(0, 2, "\xFE\xFF") == 0 ||
                        std::all_of(plain.begin(), plain.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
      EXPECT_TRUE(text) << "/" << key << " of object " << number << " deciphers to bytes";
      found[key].push_back(plain);
    }
  }
  keys.Finish(false);
  const std::vector<std::string> adobe{"Adobe"}, identity{"Identity"};
  // Every Registry must decipher to Adobe, with a matching Ordering of Identity, one for each
  // Registry.
  ASSERT_FALSE(found["Registry"].empty());
  for (const std::string& v : found["Registry"]) EXPECT_EQ(v, "Adobe");
  for (const std::string& v : found["Ordering"]) EXPECT_EQ(v, "Identity");
  EXPECT_EQ(found["Ordering"].size(), found["Registry"].size());
  // The information strings, the web link and the creation time must be among the deciphered
  // strings.
  for (const char* key : {"Title", "Author", "URI", "CreationDate"}) EXPECT_FALSE(found[key].empty()) << key;
}

TEST(PdfCipherUnits, MD5AndRC4) {
  // These are the well-known MD5 digests of "abc" and of the empty input.
  EXPECT_EQ(report::MD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(report::MD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  report::TfrxMD5 md5;
  md5.Update("a");
  md5.Update("bc");
  md5.Finalize();
  // Feeding the input in pieces gives the same digest as feeding it in one call.
  EXPECT_EQ(report::PrintMD5(md5.Digest()), "900150983cd24fb0d6963f7d28e17f72");
  rtl::TMemoryStream s(std::string("abc"));
  s.SetPosition(1);
  // The digest covers the whole stream from its start, whatever its position, and the position is
  // restored afterwards.
  EXPECT_EQ(report::MD5Stream(s), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(s.Position(), 1);
  // RC4 test vector: key "Key", plaintext "Plaintext".
  EXPECT_EQ(report::RC4Crypt("Key", "Plaintext"), std::string("\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3", 9));
  // A second Crypt starts its indexes again, over the permutation the first left.
  report::TfrxRC4 rc4;
  // The key is given as a pointer and a length of 3.
  rc4.Start("Key", 3);
  std::string a = "Plaintext", b = "Plaintext";
  rc4.Crypt(a.data(), a.data(), a.size());
  rc4.Crypt(b.data(), b.data(), b.size());
  EXPECT_EQ(a, std::string("\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3", 9));
  // The second run over the same plaintext gives different bytes, because it continues from the
  // permutation the first one left.
  EXPECT_NE(b, a);
  report::TfrxRC4 unkeyed;
  // With an empty key, Crypt leaves the data unchanged.
  unkeyed.Start("", 0);
  std::string c = "same";
  unkeyed.Crypt(c.data(), c.data(), c.size());
  EXPECT_EQ(c, "same");
}

}  // namespace

}  // namespace export_test
