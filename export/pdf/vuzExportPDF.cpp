// The PDF document as a whole: settings, objects and cross-reference table,
// pages, information, outline, links, catalog and trailer.
#include "export/pdf/vuzExportPDF.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "export/core/vuzCrypto.h"
#include "export/core/vuzExportFileName.h"
#include "export/core/vuzExportRes.h"
#include "export/pdf/vuzMD5.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/stringlists.h"
#include "preview/vuzLinks.h"
#include "preview/vuzPreviewObjects.h"
#include "preview/vuzPreviewPages.h"
#include "report/codec/vuzGZip.h"
#include "report/codec/vuzXML.h"
#include "report/codec/vuzZLib.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzUtils.h"

namespace report {

namespace {

// The permissions of an encrypted document, as the filter publishes them.
const rtl::TSetType& PDFEncBitsType() {
  // The names follow the enum's order, so a name's position is its bit: ePrint is bit 0 and eAnnot
  // is bit 3, matching the masks that vuzPDFPermissionValue tests.
  static const rtl::TEnumType bit{"TfrxPDFEncBit", {"ePrint", "eModify", "eCopy", "eAnnot"}};
  static const rtl::TSetType type{"TfrxPDFEncBits", &bit};
  return type;
}

// A function-local static, so one handler is shared by every filter instance; SetDialogHandler
// replaces it for all of them at once.
TfrxPDFExport::TDialogHandler& DialogHandler() {
  static TfrxPDFExport::TDialogHandler handler;
  return handler;
}

// An indirect reference and an object header, both for generation 0: Ref(5) gives "5 0 R" and
// Obj(5) gives "5 0 obj".
AnsiString Ref(int n) { return std::to_string(n) + " 0 R"; }
AnsiString Obj(int n) { return std::to_string(n) + " 0 obj"; }

// Sixteen random bytes become 32 upper-case hex digits in braces, with dashes before bytes 4, 6, 8
// and 10, which gives 8-4-4-4-12 groups and 38 characters in all. The text is only hashed into the
// file identifier.
AnsiString RandomGUID() {
  const AnsiString b = vuzCryptoRandomBytes(16);
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString s = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    // The cast to unsigned char keeps c >> 4 within 0..15 for bytes of 128 and above, so kHex is
    // never indexed with a negative value.
    const auto c = static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  return s + "}";
}

// Null when the component is not a report; PagesOf then returns null too, and its callers treat
// that as having no pages or outline.
TfrxReport* ReportOf(TfrxComponent* c) { return dynamic_cast<TfrxReport*>(c); }

preview::TfrxPreviewPages* PagesOf(TfrxComponent* c) {
  TfrxReport* r = ReportOf(c);
  return r ? dynamic_cast<preview::TfrxPreviewPages*>(r->PreviewPages()) : nullptr;
}

// A zlib stream at the fastest level, packed in one call: content streams
// are many and large, and going through streams copied each twice.
std::string Deflate(const std::string& plain) { return ZCompress(plain, zcFastest); }

}  // namespace

// Starting at -64 sets every bit from 6 upward and clears bits 0 to 5. The four rights then set
// bits 2 to 5. Example: ePrint and eCopy (flags 5) give -64 + 4 + 16 = -44, and all four rights
// give -4.
std::int32_t vuzPDFPermissionValue(TfrxPDFEncBits flags) {
  std::int32_t p = -64;
  if (flags & (1u << ePrint)) p += 4;
  if (flags & (1u << eModify)) p += 8;
  if (flags & (1u << eCopy)) p += 16;
  if (flags & (1u << eAnnot)) p += 32;
  return p;
}

// ---------------------------------------------------------------- life

TfrxPDFExport::TfrxPDFExport(rtl::TComponent* owner) : TfrxCustomExportFilter(owner) {
  // Resources are loaded first because FileFilter and DefaultExt are read from them.
  vuzLoadExportResources();
  FileFilter = vuzGet(TfrxTextId::PdfFilter);
  DefaultExt = vuzGet(TfrxTextId::PdfExtension);
  Author = u"ReziZuzore";
  Subject = u"ReziZuzore PDF export";
  Creator = u"ReziZuzore";
}

// Sets the same defaults as the owner constructor, so both kinds of filter start alike.
TfrxPDFExport::TfrxPDFExport() : TfrxCustomExportFilter() {
  vuzLoadExportResources();
  FileFilter = vuzGet(TfrxTextId::PdfFilter);
  DefaultExt = vuzGet(TfrxTextId::PdfExtension);
  Author = u"ReziZuzore";
  Subject = u"ReziZuzore PDF export";
  Creator = u"ReziZuzore";
}

TfrxPDFExport::~TfrxPDFExport() = default;

AnsiString TfrxPDFExport::GetDescription() const {
  vuzLoadExportResources();
  return vuzResources().Get("PDFexport");
}

void TfrxPDFExport::SetProtectionFlags(TfrxPDFEncBits flags) {
  // Masking drops any bit beyond the four rights, so 0x1F is stored as 15. Recomputing permission_
  // here means the flags and the /P value written in the trailer never disagree.
  protectionFlags_ = flags & kAllPDFPermissions;
  permission_ = vuzPDFPermissionValue(protectionFlags_);
}

void TfrxPDFExport::SetDialogHandler(TDialogHandler handler) { DialogHandler() = std::move(handler); }
bool TfrxPDFExport::HasDialogHandler() { return static_cast<bool>(DialogHandler()); }

int TfrxPDFExport::ShowModal() {
  TfrxReport* report = ReportOf(Report);
  // A name held with kept bytes (beyond 1251) titles the file as itself.
  if (Title.empty() && report) Title = rtl::Utf8ToWide(rtl::NativeText(report->ReportOptions()->Name));
  if (Stream) return rtl::mrOk;
  // The outline setting follows the preview's outline visibility, and is true when there is no
  // report.
  Outline = report ? report->PreviewOptions()->OutlineVisible : true;
  // A temporary export is never opened for the user.
  if (ExportToTemp) OpenAfterExport = false;
  // Without a GUI nobody is asked: the current settings hold.
  if (!DialogHandler()) return rtl::mrOk;
  return DialogHandler()(*this);
}

// Drops everything one export builds. It is called at Start, on cancel, and in SaveOutput once the
// document has been taken out. active_, encrypted_, fileId_ and target_ are left as they are.
void TfrxPDFExport::ClearState() {
  out_.clear();
  xref_.clear();
  pageObjects_.clear();
  exportedPages_.clear();
  pages_.clear();
  fonts_.clear();
  annots_.clear();
  pageAnnots_.clear();
  content_.clear();
  key_.clear();
  ownerValue_.clear();
  userValue_.clear();
}

// Reserves the next object number, recording the current output size as its offset. Numbers are
// 1-based, so the first call, right after "%PDF-1.5\r\n", records offset 10 and returns 1. The
// recorded offset is only right when the object is written immediately after the call.
int TfrxPDFExport::UpdateXRef() {
  xref_.push_back(static_cast<std::int64_t>(out_.size()));
  return static_cast<int>(xref_.size());
}

// Corrects the offset of an object reserved earlier, at the moment it is actually written. Because
// numbers are 1-based, object 1 lives in slot 0.
void TfrxPDFExport::SetXRef(int number) {
  xref_[static_cast<std::size_t>(number - 1)] = static_cast<std::int64_t>(out_.size());
}

// ---------------------------------------------------------------- start

bool TfrxPDFExport::Start() {
  // The file name is settled first. Only a missing file name together with a missing stream stops
  // the export.
  vuzSettleExportFileName(*this, vuzGet(TfrxTextId::PdfExtension));
  if (FileName.empty() && !Stream) return false;
  encrypted_ = !OwnerPassword.empty() || !UserPassword.empty();
  // An empty target_ means SaveOutput writes to Stream instead of a file.
  target_ = Stream ? AnsiString() : FileName;
  ClearState();
  active_ = true;
  // PrepareKeys must run after this line, because the keys are derived from the identifier. A
  // NewGUID source makes two runs produce the same ID.
  fileId_ = MD5String(NewGUID ? NewGUID() : RandomGUID());
  if (encrypted_) {
    PrepareKeys();
    // A protected document takes its font embedding from EmbedFontsIfProtected and overrides
    // EmbeddedFonts.
    EmbeddedFonts = EmbedFontsIfProtected;
  }
  preparedPageCount_ = 0;
  wantedPages_.clear();
  if (preview::TfrxPreviewPages* pages = PagesOf(Report)) {
    // The prepared page count bounds PageExported when no page list is given.
    preparedPageCount_ = pages->GetCount();
    rtl::TStringList list;
    try {
      vuzParsePageNumbers(PageNumbers, list, preparedPageCount_);
    } catch (const rtl::Exception&) {
      list.Clear();  // the driver has already refused bad text; here it only prunes the outline
    }
    // The list holds 1-based page numbers as text; PageExported compares them with index + 1.
    for (int i = 0; i < list.Count(); ++i) wantedPages_.push_back(std::atoi(list[i].c_str()));
  }
  WriteLn("%PDF-1.5");
  // Reserving this first guarantees the pages object is number 1, which every page's "/Parent 1 0
  // R" relies on; Finish corrects its offset with SetXRef(1).
  UpdateXRef();  // object 1: the pages object, written at the end
  return true;
}

// ---------------------------------------------------------------- pages

void TfrxPDFExport::StartPage(TfrxComponent* page, int index) {
  // Pixels to points, at 72/96 = 0.75: a page 794 pixels wide is 595.5 points.
  pageWidth_ = static_cast<double>(page->Width()) * 0.75;
  pageHeight_ = static_cast<double>(page->Height()) * 0.75;
  // pages_ and exportedPages_ grow together, so index i of each describes the same page;
  // pageObjects_ gets its entry at FinishPage.
  pages_.push_back({pageHeight_});
  exportedPages_.push_back(index);
  const preview::TfrxPageMargins m = preview::vuzPageMargins(page);
  const auto lm = static_cast<double>(m.Left), tm = static_cast<double>(m.Top);
  const auto rm = static_cast<double>(m.Right), bm = static_cast<double>(m.Bottom);
  // X and Y add these offsets to every object position on the page.
  marginLeft_ = lm * 0.05;
  marginTop_ = tm * 0.05;
  content_.clear();
  // The page colour is read as a property; a page without one counts as transparent and gets no
  // fill.
  const auto color = static_cast<gfx::TColor>(preview::vuzOrdProp(page, "Color", gfx::clTransparent));
  if (color != gfx::clTransparent) {
    // Millimetres to points, at about 2.835 points per millimetre. The fill covers the area inside
    // the margins in bottom-up coordinates, from bm*k up to pageHeight_ - tm*k.
    constexpr double k = 72 / 25.4;
    content_ += PdfFillRect(lm * k, bm * k, pageWidth_ - rm * k, pageHeight_ - tm * k, color);
  }
}

// Objects arriving before Start or after Finish are ignored. A non-printable view is drawn only
// when ExportNotPrintable is set.
void TfrxPDFExport::ExportObject(TfrxComponent* object) {
  auto* view = dynamic_cast<TfrxView*>(object);
  if (!view || !active_) return;
  if (view->Printable() || ExportNotPrintable) AddObject(view);
}

// The dictionary is written before the data. /Length is the size of the compressed data and
// /Length1 the size of the plain data. Encryption is applied after compression, keyed by the
// object number.
void TfrxPDFExport::WriteStreamObject(int number, const std::string& plain, bool lineEndAfterCompressed) {
  std::string data = Compressed ? Deflate(plain) : plain;
  if (Compressed)
    WriteLn("<< /Filter /FlateDecode /Length " + std::to_string(data.size()) + " /Length1 " +
            std::to_string(plain.size()) + " >>");
  else
    WriteLn("<< /Length " + std::to_string(data.size()) + " >>");
  WriteLn("stream");
  Write(CryptBytes(std::move(data), number));
  // Compressed data can end with any byte, so a line end is added to put "endstream" on its own
  // line. Uncompressed content gets its line end from FinishPage instead.
  if (Compressed && lineEndAfterCompressed) Write("\r\n");
  WriteLn("endstream");
}

void TfrxPDFExport::FinishPage(TfrxComponent* /*page*/, int /*index*/, bool /*completed*/) {
  // Nothing happens unless StartPage has run during an active export.
  if (!active_ || pages_.empty()) return;
  // The content stream takes its number before the page object, so the page's /Contents can refer
  // to it.
  const int c = UpdateXRef();
  WriteLn(Obj(c));
  // A stream's data must end before "endstream" on a line of its own.
  if (!Compressed && !content_.empty() && content_.back() != '\n') content_ += "\r\n";
  WriteStreamObject(c, content_, true);
  WriteLn("endobj");
  content_.clear();  // the next page reuses the memory
  for (auto& font : fonts_)
    if (!font->Numbered) {
      // A font first used on this page gets its number now, so the /Font entry below can refer to
      // it; the font object itself is written in Finish.
      font->ObjectNumber = UpdateXRef();
      font->Numbered = true;
    }
  const int p = UpdateXRef();
  // pageObjects_ stays index-parallel with exportedPages_, which PageObjectOf relies on.
  pageObjects_.push_back(p);
  WriteLn(Obj(p));
  WriteLn("<<");
  WriteLn("/Type /Page");
  WriteLn("/Parent 1 0 R");
  WriteLn("/MediaBox [0 0 " + PdfNum(pageWidth_) + " " + PdfNum(pageHeight_) + " ]");
  // These are the links AddLink reserved while this page was drawn. The list is cleared so the
  // next page starts without them.
  if (!pageAnnots_.empty()) {
    WriteLn("/Annots [");
    for (int a : pageAnnots_) WriteLn(Ref(a));
    WriteLn("]");
    pageAnnots_.clear();
  }
  WriteLn("/Resources <<");
  AnsiString fonts = "/Font << ";
  // Every page's font dictionary lists all fonts numbered so far, not only the ones this page
  // uses.
  for (auto& font : fonts_)
    if (font->Numbered) fonts += font->Name + " " + Ref(font->ObjectNumber) + " ";
  WriteLn(fonts + ">>");
  WriteLn("/XObject <<");
  WriteLn(">>");
  WriteLn("/ProcSet [/PDF /Text /ImageC ]");
  WriteLn(">>");
  WriteLn("/Contents " + Ref(c));
  WriteLn(">>");
  WriteLn("endobj");
}

// ---------------------------------------------------------------- links

bool TfrxPDFExport::PageExported(int preparedPage) const {
  // A page counts as exported if it already has been, or if it will be: it is in the page list
  // (compared 1-based), or, with no list, lies within the prepared count. Example: with
  // PageNumbers "1,3", index 2 is true and index 1 is false.
  if (preparedPage < 0) return false;
  if (std::find(exportedPages_.begin(), exportedPages_.end(), preparedPage) != exportedPages_.end()) return true;
  if (!wantedPages_.empty())
    return std::find(wantedPages_.begin(), wantedPages_.end(), preparedPage + 1) != wantedPages_.end();
  return preparedPage < preparedPageCount_;
}

// Returns 0 for a page not exported yet, including the page still open between StartPage and
// FinishPage; callers read 0 as having no destination.
int TfrxPDFExport::PageObjectOf(int preparedPage) const {
  for (std::size_t i = 0; i < exportedPages_.size(); ++i)
    if (exportedPages_[i] == preparedPage) return pageObjects_.size() > i ? pageObjects_[i] : 0;
  return 0;
}

void TfrxPDFExport::AddLink(const AnsiString& url, const AnsiString& rect) {
  TfrxPDFAnnot a;
  a.Rect = rect;
  // Three kinds of link: "#" names an anchor of the prepared pages, "@" a page number, and
  // anything else is a URI.
  if (!url.empty() && url[0] == '#') {
    preview::TfrxPreviewPages* pages = PagesOf(Report);
    TfrxXMLItem* anchor = pages ? pages->FindAnchor(url.substr(1)) : nullptr;
    if (!anchor) return;
    // The anchor's page index and its top in pixels; the top is turned into points on the current
    // page's geometry.
    a.DestPage = std::atoi(anchor->GetProp("page").c_str());
    a.DestY = vuzRoundEven(Y(std::atof(anchor->GetProp("top").c_str())));
  } else if (!url.empty() && url[0] == '@') {
    const preview::TfrxLinkTarget target = preview::vuzClassifyLink(url);
    // Not a page number: no link, but the object is still drawn.
    if (target.Kind != preview::TfrxLinkKind::PageNumber) return;
    // A 1-based page number becomes a 0-based index; Y(0) is the top edge.
    a.DestPage = target.Page - 1;
    a.DestY = vuzRoundEven(Y(0));
  } else {
    a.URI = PdfURI(rtl::AnsiToWide(url));
  }
  // A link into a page that is not exported would point nowhere.
  if (a.URI.empty() && !PageExported(a.DestPage)) return;
  // The number is reserved now so this page's /Annots can list it; the annotation itself is
  // written in Finish, which corrects the offset.
  a.Number = UpdateXRef();
  pageAnnots_.push_back(a.Number);
  annots_.push_back(std::move(a));
}

// ---------------------------------------------------------------- outline

void TfrxPDFExport::BuildOutline(TfrxCustomOutline& source, TfrxPDFOutlineNode& parent, int& next, int depth) {
  const int count = source.GetCount();
  for (int i = 0; i < count; ++i) {
    AnsiString text;
    int page = 0, top = 0;
    source.GetItem(i, text, page, top);
    // An entry whose page is not exported, or has no page object yet, is dropped together with
    // everything below it.
    if (!PageExported(page) || !PageObjectOf(page)) continue;
    auto node = std::make_unique<TfrxPDFOutlineNode>();
    node->Title = text;
    node->DestPage = page;
    node->Top = top;
    // Numbers are handed out in preorder, the same order in which WriteOutlineNode calls
    // UpdateXRef, so each predicted number matches the one actually reserved.
    node->Number = next++;
    // The levels the preview shows, and no deeper: building and writing
    // descend once per level.
    if (depth < preview::vuzMaxOutlineDepth) {
      source.LevelDown(i);
      BuildOutline(source, *node, next, depth + 1);
      source.LevelUp();
    }
    // Count holds direct children and CountTree all descendants. A leaf adds 1 to its parent's
    // CountTree; a node with two leaf children adds 3.
    parent.Count += 1;
    parent.CountTree += node->CountTree + 1;
    parent.Children.push_back(std::move(node));
  }
}

void TfrxPDFExport::WriteOutlineNode(const TfrxPDFOutlineNode& node, int parent, int prev, int next) {
  const int n = UpdateXRef();
  WriteLn(Obj(n));
  WriteLn("<<");
  WriteLn("/Title " + PrepareString(rtl::Utf8ToWide(rtl::NativeText(node.Title)), n));
  WriteLn("/Parent " + Ref(parent));
  if (prev) WriteLn("/Prev " + Ref(prev));
  if (next) WriteLn("/Next " + Ref(next));
  if (!node.Children.empty()) {
    WriteLn("/First " + Ref(node.Children.front()->Number));
    WriteLn("/Last " + Ref(node.Children.back()->Number));
    WriteLn("/Count " + std::to_string(node.Count));
  }
  // The destination page's height is found through the index-parallel exportedPages_ and pages_
  // lists.
  double height = 0;
  for (std::size_t i = 0; i < exportedPages_.size(); ++i)
    if (exportedPages_[i] == node.DestPage) height = pages_[i].Height;
  // Top is in pixels and is measured down from the page top. Example: top 100 on an 842-point page
  // gives 842 - 75 = 767.
  WriteLn("/Dest [" + std::to_string(PageObjectOf(node.DestPage)) + " 0 R /XYZ 0 " +
          std::to_string(vuzRoundEven(height - node.Top * 0.75)) + " 0]");
  WriteLn(">>");
  WriteLn("endobj");
  // Children are written after their parent, each with its neighbouring siblings; 0 means no
  // neighbour, and that entry is left out.
  for (std::size_t i = 0; i < node.Children.size(); ++i)
    WriteOutlineNode(*node.Children[i], n, i ? node.Children[i - 1]->Number : 0,
                     i + 1 < node.Children.size() ? node.Children[i + 1]->Number : 0);
}

void TfrxPDFExport::WriteOutline(int& rootNumber) {
  rootNumber = 0;
  preview::TfrxPreviewPages* pages = PagesOf(Report);
  TfrxCustomOutline* source = pages ? pages->Outline() : nullptr;
  if (!source) return;
  // The outline cursor is set to the root before building and again afterwards, so it is left at
  // the root.
  source->LevelRoot();
  TfrxPDFOutlineNode root;
  // The root will take xref_.size() + 1, so its first entry is the number after that.
  int next = static_cast<int>(xref_.size()) + 2;
  BuildOutline(*source, root, next, 0);
  source->LevelRoot();
  // When no entry survives, nothing is reserved and rootNumber stays 0, so the catalog leaves out
  // /Outlines.
  if (root.CountTree == 0) return;
  rootNumber = UpdateXRef();
  WriteLn(Obj(rootNumber));
  WriteLn("<<");
  WriteLn("/Type /Outlines");
  WriteLn("/Count " + std::to_string(root.Count));
  WriteLn("/First " + Ref(root.Children.front()->Number));
  WriteLn("/Last " + Ref(root.Children.back()->Number));
  WriteLn(">>");
  WriteLn("endobj");
  for (std::size_t i = 0; i < root.Children.size(); ++i)
    WriteOutlineNode(*root.Children[i], rootNumber, i ? root.Children[i - 1]->Number : 0,
                     i + 1 < root.Children.size() ? root.Children[i + 1]->Number : 0);
}

// ---------------------------------------------------------------- finish

AnsiString TfrxPDFExport::DateText() const {
  // A Clock makes the date reproducible. The text has no time zone, and milliseconds are dropped.
  const rtl::TDateTime now = Clock ? Clock() : rtl::Now();
  int y, mo, d, h, mi, s, ms;
  rtl::DecodeDateTime(now, y, mo, d, h, mi, s, ms);
  char text[32];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
  return text;
}

void TfrxPDFExport::Finish(bool completed) {
  // Clearing active_ first makes a second call do nothing.
  if (!active_) return;
  active_ = false;
  // After a failure or a cancel nothing is kept.
  if (!completed) {
    // Nothing has been written yet, so an existing file of that name is left untouched.
    ClearState();
    return;
  }
  // Only fonts that some page numbered are written.
  for (auto& font : fonts_)
    if (font->Numbered) WriteFont(*font);

  SetXRef(1);
  WriteLn(Obj(1));
  WriteLn("<<");
  WriteLn("/Type /Pages");
  AnsiString kids = "/Kids [";
  for (int p : pageObjects_) kids += Ref(p) + " ";
  WriteLn(kids + "]");
  WriteLn("/Count " + std::to_string(pageObjects_.size()));
  WriteLn(">>");
  WriteLn("endobj");

  const int info = UpdateXRef();
  WriteLn(Obj(info));
  WriteLn("<<");
  WriteLn("/Title " + PrepareString(Title, info));
  WriteLn("/Author " + PrepareString(Author, info));
  WriteLn("/Subject " + PrepareString(Subject, info));
  WriteLn("/Keywords " + PrepareString(Keywords, info));
  WriteLn("/Creator " + PrepareString(Creator, info));
  WriteLn("/Producer " + PrepareString(Producer, info));
  const AnsiString date = DateText();
  // When encrypted, the dates go through PrepareString, like every other string of the info
  // object, so they are enciphered with its key.
  if (encrypted_) {
    WriteLn("/CreationDate " + PrepareString(rtl::AnsiToWide(date), info));
    WriteLn("/ModDate " + PrepareString(rtl::AnsiToWide(date), info));
  } else {
    WriteLn("/CreationDate (" + date + ")");
    WriteLn("/ModDate (" + date + ")");
  }
  WriteLn(">>");
  WriteLn("endobj");

  int outlineRoot = 0;
  if (Outline) WriteOutline(outlineRoot);

  for (const TfrxPDFAnnot& a : annots_) {
    // Annotation numbers were reserved during the pages, so their offsets are set now.
    SetXRef(a.Number);
    WriteLn(Obj(a.Number));
    WriteLn("<<");
    WriteLn("/Type /Annot");
    WriteLn("/Subtype /Link");
    WriteLn("/Rect [" + a.Rect + "]");
    if (!a.URI.empty()) {
      WriteLn("/BS << /W 0 >>");
      WriteLn("/A <<");
      WriteLn("/URI (" + EscapeSpecialChar(CryptBytes(a.URI, a.Number)) + ")");
      WriteLn("/Type /Action");
      WriteLn("/S /URI");
      WriteLn(">>");
    } else if (PageObjectOf(a.DestPage)) {
      WriteLn("/Border [16 16 0]");
      // null for left and zoom keeps the viewer's own values and only moves to the height.
      WriteLn("/Dest [" + std::to_string(PageObjectOf(a.DestPage)) + " 0 R /XYZ null " + std::to_string(a.DestY) +
              " null]");
    }
    WriteLn(">>");
    WriteLn("endobj");
  }

  const int root = UpdateXRef();
  WriteLn(Obj(root));
  WriteLn("<<");
  WriteLn("/Type /Catalog");
  WriteLn("/Pages " + Ref(1));
  WriteLn(Outline ? "/PageMode /UseOutlines" : "/PageMode /UseNone");
  if (outlineRoot) WriteLn("/Outlines " + Ref(outlineRoot));
  WriteLn("/ViewerPreferences <<");
  if (!Title.empty()) WriteLn("/DisplayDocTitle true");
  if (HideToolbar) WriteLn("/HideToolbar true");
  if (HideMenubar) WriteLn("/HideMenubar true");
  if (HideWindowUI) WriteLn("/HideWindowUI true");
  if (FitWindow) WriteLn("/FitWindow true");
  if (CenterWindow) WriteLn("/CenterWindow true");
  if (!PrintScaling) WriteLn("/PrintScaling /None");
  WriteLn(">>");
  WriteLn(">>");
  WriteLn("endobj");

  // The offset of the xref table, written after startxref.
  const std::size_t xrefAt = out_.size();
  WriteLn("xref");
  // Object 0, the free head, plus one entry for each reserved number.
  WriteLn("0 " + std::to_string(xref_.size() + 1));
  WriteLn("0000000000 65535 f");
  char entry[32];
  for (std::int64_t offset : xref_) {
    // Each entry is exactly 20 bytes, with its own CRLF, hence Write: offset 15 becomes
    // "0000000015 00000 n\r\n".
    std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(offset));
    Write(entry);
  }
  WriteLn("trailer");
  WriteLn("<<");
  WriteLn("/Size " + std::to_string(xref_.size() + 1));
  WriteLn("/Root " + Ref(root));
  WriteLn("/Info " + Ref(info));
  WriteLn("/ID [<" + fileId_ + "><" + fileId_ + ">]");
  // Revision 3 standard security with a 128-bit key; the owner and user values come from
  // PrepareKeys.
  if (encrypted_) {
    WriteLn("/Encrypt <<");
    WriteLn("/Filter /Standard");
    WriteLn("/V 2");
    WriteLn("/R 3");
    WriteLn("/Length 128");
    WriteLn("/P " + std::to_string(permission_));
    WriteLn("/O (" + EscapeSpecialChar(ownerValue_) + ")");
    WriteLn("/U (" + EscapeSpecialChar(userValue_) + ")");
    WriteLn(">>");
  }
  WriteLn(">>");
  WriteLn("startxref");
  WriteLn(std::to_string(xrefAt));
  WriteLn("%%EOF");
  SaveOutput();
}

void TfrxPDFExport::Output::append(std::string_view text) {
  constexpr std::size_t kPiece = 1 << 20;
  // A new piece starts whenever the text would overflow the current piece's capacity, so a piece
  // never reallocates and written data is never moved. Pieces reserve at least 1 MiB, more for a
  // larger text: with 900 KB used, a 200 KB append opens a new piece.
  if (pieces_.empty() || pieces_.back().size() + text.size() > pieces_.back().capacity()) {
    pieces_.emplace_back();
    pieces_.back().reserve(std::max(kPiece, text.size()));
  }
  pieces_.back().append(text);
  size_ += text.size();
}

void TfrxPDFExport::Output::WriteTo(rtl::TStream& stream) const {
  for (const std::string& piece : pieces_)
    if (!piece.empty()) stream.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
}

void TfrxPDFExport::SaveOutput() {
  Output document;
  // Swapping moves the document out, so ClearState frees the fonts and other state before the
  // write.
  std::swap(document, out_);
  ClearState();
  if (Stream) {
    document.WriteTo(*Stream);
    return;
  }
  // The file is written through rtl::SaveFileAtomically; with a stream, the output is never
  // opened.
  rtl::SaveFileAtomically(target_, [&document](rtl::TStream& s) { document.WriteTo(s); });
  if (OpenAfterExport) vuzOpenFileForUser(target_);
}

// ---------------------------------------------------------------- registration

const rtl::TClassInfo& TfrxPDFExport::StaticClass() {
  using F = TfrxPDFExport;
  // ProtectionFlags is published as a set through SetProtectionFlags, so a loaded value is masked
  // and its permission value computed just as a direct call would do.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<F>("TfrxPDFExport", &TfrxCustomExportFilter::StaticClass())
          .Property(
              "Compressed", [](const F& f) { return f.Compressed; }, [](F& f, bool v) { f.Compressed = v; })
          .Default(true)
          .Property(
              "EmbeddedFonts", [](const F& f) { return f.EmbeddedFonts; }, [](F& f, bool v) { f.EmbeddedFonts = v; })
          .Default(false)
          .Property(
              "EmbedFontsIfProtected", [](const F& f) { return f.EmbedFontsIfProtected; },
              [](F& f, bool v) { f.EmbedFontsIfProtected = v; })
          .Default(true)
          .Property(
              "OpenAfterExport", [](const F& f) { return f.OpenAfterExport; },
              [](F& f, bool v) { f.OpenAfterExport = v; })
          .Default(false)
          .Property(
              "PrintOptimized", [](const F& f) { return f.PrintOptimized; }, [](F& f, bool v) { f.PrintOptimized = v; })
          .Property(
              "Outline", [](const F& f) { return f.Outline; }, [](F& f, bool v) { f.Outline = v; })
          .Property(
              "Background", [](const F& f) { return f.Background; }, [](F& f, bool v) { f.Background = v; })
          .Property(
              "HTMLTags", [](const F& f) { return f.HTMLTags; }, [](F& f, bool v) { f.HTMLTags = v; })
          .Property(
              "Quality", [](const F& f) { return f.Quality; }, [](F& f, int v) { f.Quality = v; })
          .Property(
              "Title", [](const F& f) { return f.Title; }, [](F& f, const WideString& v) { f.Title = v; })
          .Property(
              "Author", [](const F& f) { return f.Author; }, [](F& f, const WideString& v) { f.Author = v; })
          .Property(
              "Subject", [](const F& f) { return f.Subject; }, [](F& f, const WideString& v) { f.Subject = v; })
          .Property(
              "Keywords", [](const F& f) { return f.Keywords; }, [](F& f, const WideString& v) { f.Keywords = v; })
          .Property(
              "Creator", [](const F& f) { return f.Creator; }, [](F& f, const WideString& v) { f.Creator = v; })
          .Property(
              "Producer", [](const F& f) { return f.Producer; }, [](F& f, const WideString& v) { f.Producer = v; })
          .Property(
              "UserPassword", [](const F& f) { return f.UserPassword; },
              [](F& f, const AnsiString& v) { f.UserPassword = v; })
          .Property(
              "OwnerPassword", [](const F& f) { return f.OwnerPassword; },
              [](F& f, const AnsiString& v) { f.OwnerPassword = v; })
          .Set(
              "ProtectionFlags", PDFEncBitsType(), [](const F& f) { return static_cast<int>(f.ProtectionFlags()); },
              [](F& f, int v) { f.SetProtectionFlags(static_cast<TfrxPDFEncBits>(v)); })
          .Property(
              "HideToolbar", [](const F& f) { return f.HideToolbar; }, [](F& f, bool v) { f.HideToolbar = v; })
          .Property(
              "HideMenubar", [](const F& f) { return f.HideMenubar; }, [](F& f, bool v) { f.HideMenubar = v; })
          .Property(
              "HideWindowUI", [](const F& f) { return f.HideWindowUI; }, [](F& f, bool v) { f.HideWindowUI = v; })
          .Property(
              "FitWindow", [](const F& f) { return f.FitWindow; }, [](F& f, bool v) { f.FitWindow = v; })
          .Property(
              "CenterWindow", [](const F& f) { return f.CenterWindow; }, [](F& f, bool v) { f.CenterWindow = v; })
          .Property(
              "PrintScaling", [](const F& f) { return f.PrintScaling; }, [](F& f, bool v) { f.PrintScaling = v; })
          .Build();
  return info;
}

}  // namespace report

namespace report {

// Registers the filter class under its published name.
void vuzExportPDFStartup() { rtl::RegisterClass<TfrxPDFExport>("TfrxPDFExport"); }

}  // namespace report
