/*
 * Implements the prepared-pages tree over one XML document, plus attribute readers that fall back
 * instead of raising on damaged files. Pages are children of "previewpages"; anchors, logical page
 * numbers, the outline and "cutted" are further root sections made on first use. BeginPass records
 * the marks that ClearFirstPassPages later trims back to, and both reset the logical numbering.
 * Page elements may be parked in the document's temporary file, so code that reads or changes a
 * page's objects goes through CurXMLPage or LoadPage first. A load builds a new document and swaps
 * it in only once it has parsed, bumping the generation.
 */
#include "preview/vuzPreparedTree.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "report/vuzUtils.h"

namespace preview {

AnsiString vuzTextProp(const TfrxXMLItem* item, const AnsiString& name) {
  // GetProp decodes the value; when it raises, the raw text between the quotes is answered
  // instead.
  try {
    return item->GetProp(name);
  } catch (const rtl::Exception&) {
    // The raw value between the quotes.
    const AnsiString hay = rtl::AnsiUpperCase(" " + item->Prop), key = rtl::AnsiUpperCase(" " + name + "=\"");
    const std::size_t at = hay.find(key);
    if (at == std::string::npos) return {};
    // hay has one extra leading character, so at + key.size() - 1 is the Prop index just past the
    // opening quote; a value without a closing quote runs to the end.
    const std::size_t start = at + key.size() - 1, end = item->Prop.find('"', start);
    return item->Prop.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
}

int vuzIntProp(const TfrxXMLItem* item, const AnsiString& name, int fallback) {
  const AnsiString text = rtl::Trim(vuzTextProp(item, name));
  if (text.empty()) return fallback;
  errno = 0;
  char* end = nullptr;
  // The trimmed text must be read whole: "12abc" leaves end short and gives the fallback, and
  // out-of-range text sets errno.
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Values outside 32-bit int also give the fallback, so the cast below cannot wrap.
  if (errno != 0 || end != text.c_str() + text.size() || v < INT32_MIN || v > INT32_MAX) return fallback;
  return static_cast<int>(v);
}

int vuzAnchorPage(const TfrxXMLItem* anchor) {
  // The sum is long long, so page="2147483647" gives 2147483648 and clamps to INT32_MAX; page="-5"
  // or an absent page clamps to 1.
  const long long page = vuzIntProp(anchor, "page") + 1LL;
  return static_cast<int>(std::clamp<long long>(page, 1, INT32_MAX));
}

long double vuzFloatProp(const TfrxXMLItem* item, const AnsiString& name, long double fallback) {
  const AnsiString text = vuzTextProp(item, name);
  if (text.empty()) return fallback;
  try {
    const long double v = report::vuzStrToFloat(text);
    // "INF" or "NAN" that parse still give the fallback, so callers only ever see finite numbers.
    return std::isfinite(v) ? v : fallback;
  } catch (const rtl::Exception&) {
    return fallback;
  }
}

namespace {
AnsiString IntText(long long v) { return std::to_string(v); }
}  // namespace

TfrxPreparedTree::TfrxPreparedTree() : doc_(std::make_unique<report::TfrxXMLDocument>()) {
  Root()->Name = "preparedreport";
}

void TfrxPreparedTree::Clear() {
  // Clearing the document drops the root's name, so it is set again; the generation rises so
  // stored element positions are seen as stale.
  doc_->Clear();
  ++generation_;
  Root()->Name = "preparedreport";
  CurPage = -1;
  XMLSize = 0;
}

TfrxXMLItem* TfrxPreparedTree::Page(int index) const {
  TfrxXMLItem* pages = Pages();
  return index >= 0 && index < pages->Count() ? pages->Items(index) : nullptr;
}

TfrxXMLItem* TfrxPreparedTree::AppendPage(const AnsiString& name) {
  TfrxXMLItem* item = Pages()->Add(name);
  // The first two pages stay in memory.
  if (Count() > 2) item->Unloadable = true;
  return item;
}

void TfrxPreparedTree::AddEmptyPage(int index) {
  TfrxXMLItem* old = Page(index);
  if (!old) return;
  // The new element takes the old page's name and goes to index, pushing that page and all after
  // it one place later.
  auto* item = new TfrxXMLItem(old->Name);
  Pages()->InsertItem(index, item);
}

void TfrxPreparedTree::DeletePage(int index) {
  // A tree of one page (or none) keeps it; deleting a null page from an index outside the pages
  // does nothing.
  if (Count() < 2) return;
  delete Page(index);
  // The current page moves onto the new last page when it pointed past the end.
  if (CurPage >= Count()) CurPage = Count() - 1;
}

TfrxXMLItem* TfrxPreparedTree::CurXMLPage() {
  // Any page handed out is made resident first, so callers never see a parked page's empty
  // element.
  TfrxXMLItem* page = Page(CurPage);
  if (page) LoadPage(page);
  return page;
}

int TfrxPreparedTree::GetCurPosition() {
  const TfrxXMLItem* page = CurXMLPage();
  return page ? page->Count() : 0;
}

void TfrxPreparedTree::CutObjects(int position) {
  TfrxXMLItem* page = CurXMLPage();
  // "cutted" is made before the checks, so it exists even when nothing is cut.
  TfrxXMLItem* cut = Section("cutted");
  if (!page || position < 0) return;
  while (page->Count() > position) cut->AddItem(page->Items(position));
}

void TfrxPreparedTree::PasteObjects(long double x, long double y) {
  const int at = Root()->Find("cutted");
  if (at < 0) return;
  std::unique_ptr<TfrxXMLItem> cut(Root()->Items(at));
  TfrxXMLItem* page = CurXMLPage();
  if (cut->Count() > 0 && page) {
    // Offsets are taken from the first cut object: first at l=100, t=50 pasted at (20, 300) moves
    // every object by -80 and +250, keeping their distances.
    const long double l0 = vuzFloatProp(cut->Items(0), "l"), t0 = vuzFloatProp(cut->Items(0), "t");
    while (cut->Count() > 0) {
      TfrxXMLItem* item = cut->Items(0);
      item->SetProp("l", rtl::FloatToStr(static_cast<double>(vuzFloatProp(item, "l") + (x - l0))));
      item->SetProp("t", rtl::FloatToStr(static_cast<double>(vuzFloatProp(item, "t") + (y - t0))));
      // Each item leaves "cutted" as it is added to the page, so the loop ends with it empty.
      page->AddItem(item);
    }
  }
  // The "cutted" element goes in every case (its destructor detaches it).
}

void TfrxPreparedTree::AddAnchor(const AnsiString& text, long double curY) {
  TfrxXMLItem* item = Anchors()->Add("item");
  // page is the current page, 0-based; top is rounded to whole pixels.
  item->Prop = "text=\"" + report::vuzStrToXML(text) + "\" page=\"" + IntText(CurPage) + "\" top=\"" +
               IntText(rtl::Round(curY)) + "\"";
}

TfrxXMLItem* TfrxPreparedTree::FindAnchor(const AnsiString& text) const {
  TfrxXMLItem* anchors = Anchors();
  // Walking from the end answers the most recent anchor of that name.
  for (int i = anchors->Count() - 1; i >= 0; --i)
    if (rtl::AnsiSameText(vuzTextProp(anchors->Items(i), "text"), text)) return anchors->Items(i);
  return nullptr;
}

int TfrxPreparedTree::GetAnchorPage(const AnsiString& text) const {
  const TfrxXMLItem* anchor = FindAnchor(text);
  return anchor ? vuzAnchorPage(anchor) : 1;
}

// The index of the last anchor, -1 when there is none; as ShiftAnchors' from, it makes only
// anchors added later move.
int TfrxPreparedTree::GetAnchorCurPosition() const { return Anchors()->Count() - 1; }

void TfrxPreparedTree::ShiftAnchors(int from, int top, bool nextPage) {
  TfrxXMLItem* anchors = Anchors();
  const int first = from + 1;
  if (first < 0 || first >= anchors->Count()) return;
  // The difference is measured on the first moved anchor: its top 900 and top 10 give -890,
  // applied to every anchor after from.
  const long long d = static_cast<long long>(top) - vuzIntProp(anchors->Items(first), "top");
  for (int i = first; i < anchors->Count(); ++i) {
    TfrxXMLItem* a = anchors->Items(i);
    if (nextPage) a->SetProp("page", IntText(vuzIntProp(a, "page") + 1LL));
    a->SetProp("top", IntText(static_cast<long long>(vuzIntProp(a, "top")) + d));
  }
}

void TfrxPreparedTree::IncLogicalPageNumber(bool finalPass, bool doublePass) {
  if (finalPass && doublePass) return;
  ++LogicalPageCounter;
  // One "page" element per built page, holding its number within the current logical run.
  LogicalPages()->Add("page")->SetProp("n", IntText(LogicalPageCounter));
}

void TfrxPreparedTree::ResetLogicalPageNumber(bool finalPass, bool doublePass) {
  if (finalPass && doublePass) return;
  TfrxXMLItem* numbers = LogicalPages();
  // Walks back from the current page, excluding FirstPage, writing the run's total into "t" until
  // it reaches the run's first page (n="1"); indexes without a number element are skipped.
  for (int i = CurPage; i > FirstPage; --i) {
    if (i < 0 || i >= numbers->Count()) continue;
    TfrxXMLItem* item = numbers->Items(i);
    item->SetProp("t", IntText(LogicalPageCounter));
    if (vuzTextProp(item, "n") == "1") break;
  }
  LogicalPageCounter = 0;
}

int TfrxPreparedTree::GetLogicalPageNo(int runFirstPage) const {
  const TfrxXMLItem* numbers = LogicalPages();
  // A recorded page answers its "n"; otherwise the number is counted from runFirstPage.
  if (CurPage >= 0 && CurPage < numbers->Count()) return vuzIntProp(numbers->Items(CurPage), "n");
  return CurPage - runFirstPage + 1;
}

int TfrxPreparedTree::GetLogicalTotalPages(int totalPages, int runFirstPage) const {
  const TfrxXMLItem* numbers = LogicalPages();
  if (CurPage >= 0 && CurPage < numbers->Count()) return vuzIntProp(numbers->Items(CurPage), "t");
  return totalPages - runFirstPage;
}

void TfrxPreparedTree::BeginPass(bool finalPass, bool doublePass) {
  // FirstPage is the last existing page, -1 on an empty tree; the object and outline counts record
  // what existed before this pass.
  FirstPage = Count() - 1;
  if (Count() > 0) {
    FirstObject = Page(FirstPage)->Count();
    FirstOutline = Section("outline")->Count();
  }
  ResetLogicalPageNumber(finalPass, doublePass);
}

void TfrxPreparedTree::ClearFirstPassPages(bool finalPass, bool doublePass) {
  // With no page before the pass, every section but anchors and logical numbers is emptied.
  if (FirstPage == -1) {
    for (int i = 0; i < Root()->Count(); ++i) {
      TfrxXMLItem* section = Root()->Items(i);
      if (!rtl::AnsiSameText(section->Name, "anchors") && !rtl::AnsiSameText(section->Name, "logicalpagenumbers"))
        section->Clear();
    }
  } else {
    if (TfrxXMLItem* page = Page(FirstPage)) {
      // The page is made resident before its objects are counted and trimmed back to FirstObject.
      LoadPage(page);
      while (page->Count() > FirstObject && FirstObject >= 0) delete page->Items(page->Count() - 1);
    }
    while (Count() > FirstPage + 1) delete Page(Count() - 1);
    TfrxXMLItem* outline = Section("outline");
    while (outline->Count() > FirstOutline && FirstOutline >= 0) delete outline->Items(outline->Count() - 1);
  }
  ResetLogicalPageNumber(finalPass, doublePass);
  // Building resumes on the page the pass started from, and the written-size count starts again.
  CurPage = FirstPage;
  XMLSize = 0;
}

void TfrxPreparedTree::ParkPages(const AnsiString& tempDir) {
  doc_->TempDir = tempDir;
  TfrxXMLItem* pages = Pages();
  // Back from the second-to-last page, stopping at one already parked.
  for (int i = pages->Count() - 2; i >= 0; --i) {
    TfrxXMLItem* page = pages->Items(i);
    if (page->Unloadable && !page->Loaded) break;
    doc_->UnloadItem(page);
  }
  XMLSize = 0;
}

// The reader keeps the may-be-parked mark of the elements that carried it:
// built pages from the third on, and not a page rewritten whole, so save,
// load and save give the same bytes. Only page elements may be parked; a
// mark anywhere else in a foreign file goes.
void TfrxPreparedTree::KeepPageMarksOnly(TfrxXMLItem* root) {
  // FindItem makes "previewpages" when absent, so pages is never null and the parent test below is
  // well defined.
  const TfrxXMLItem* pages = root->FindItem("previewpages");
  std::vector<TfrxXMLItem*> pending{root};
  while (!pending.empty()) {
    TfrxXMLItem* item = pending.back();
    pending.pop_back();
    // Only direct children of "previewpages" keep their mark; every other element is left
    // resident.
    if (item->Parent() != pages) item->Unloadable = false;
    for (int i = 0; i < item->Count(); ++i) pending.push_back(item->Items(i));
  }
}

void TfrxPreparedTree::LoadFromStream(rtl::TStream& stream) {
  auto fresh = std::make_unique<report::TfrxXMLDocument>();
  fresh->TempDir = doc_->TempDir;
  // A prepared file cut short would otherwise load as blank pages and
  // replace the pages held now.
  fresh->RequireClosedElements = true;
  // Parsing into a separate document means a stream error or a bad root raises while doc_ still
  // holds the old pages.
  fresh->LoadFromStream(stream);
  // A well-formed file whose root is not "preparedreport" raises the XML reader's error.
  if (!rtl::AnsiSameText(fresh->Root()->Name, "preparedreport")) report::TfrxXMLReader::RaiseException();
  KeepPageMarksOnly(fresh->Root());
  doc_ = std::move(fresh);  // the old tree and its parking file go only now
  ++generation_;
  CurPage = -1;
  XMLSize = 0;
}

bool TfrxPreparedTree::LoadFromFile(const AnsiString& fileName, bool failWhenMissing) {
  const bool exists = rtl::FileExists(fileName);
  // With failWhenMissing a missing file is still opened, so the stream's constructor raises its
  // own error.
  if (exists || failWhenMissing) {
    rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    LoadFromStream(file);
  }
  return exists;
}

void TfrxPreparedTree::SaveToFile(const AnsiString& fileName) {
  // The whole tree is written through SaveToStream into the atomic save's stream.
  rtl::SaveFileAtomically(fileName, [this](rtl::TStream& out) { SaveToStream(out); });
}

}  // namespace preview
