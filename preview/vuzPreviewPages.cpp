/*
 * Keeps a report's prepared pages as an XML tree and rebuilds drawable pages from it on demand.
 * While a report runs, AddSourcePage copies each template page and its preview-visible objects
 * into sourcePages_. It registers every copy in a dictionary under an alias and keeps each copy's
 * serialized text. AddObject then writes each placed object as its alias plus only the attributes
 * that differ from that copy. GetPage reads a copy's stored text and then the page's own
 * attributes over it, holding built pages in a cache bounded by the host's PagesInCache. Saving
 * writes source pages, dictionary and picture cache into the tree, and loading reads them back. A
 * registry maps each report to its store for AddFrom, and the report's outline is routed to the
 * store through an installed factory.
 */
#include "preview/vuzPreviewPages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/textcase.h"
#include "preview/vuzPreparedFile.h"
#include "preview/vuzPreviewObjects.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassPicture.h"
#include "report/vuzFastCast.h"
#include "report/vuzXMLSerializer.h"

namespace preview {

using report::csDefaultDiff;
using report::csPreviewVisible;
using report::fr01cm;

namespace {

// One store per report: a newer store for the same report replaces the entry, and the destructor
// erases only its own.
std::unordered_map<const TfrxComponent*, TfrxPreviewPages*>& Stores() {
  static std::unordered_map<const TfrxComponent*, TfrxPreviewPages*> stores;
  return stores;
}

// The base makes the outline through the factory; installed when the
// library loads, so every store of this kind has one.
const bool g_outlineInstalled = [] {
  // Runs during static initialization, so every TfrxCustomPreviewPages made afterwards gets a
  // store outline.
  vuzInstallStoreOutline();
  return true;
}();

// Stores the attribute text without its leading blanks (one copy, of the
// text's own size: the page keeps it for the whole run).
void AssignWithoutLeadingBlanks(AnsiString& to, const AnsiString& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // "  x=1" is stored as "x=1"; the text is copied from the first non-blank on.
  to.assign(s, i, AnsiString::npos);
}

// A reflected class that is a report page ("TfrxReportPage", "TfrxDMPPage").
const rtl::TClassInfo* PageClass(const AnsiString& name) {
  const rtl::TClassInfo* info = rtl::GetClassInfo(name);
  // Item names such as "page0" are not classes, so they yield null here, as does any class that is
  // not a creatable report page.
  return info && info->CanCreate() && info->InheritsFrom("TfrxReportPage") ? info : nullptr;
}

TfrxComponent* CreateLike(const TfrxComponent* model, TfrxComponent* owner) {
  // Makes an object of the model's dynamic class under owner. A result that is not a component is
  // deleted by the unique_ptr, and null is returned.
  std::unique_ptr<rtl::TObject> made(model->ClassType().Create(owner));
  auto* c = dynamic_cast<TfrxComponent*>(made.get());
  if (c) made.release();
  return c;
}

void SetNameQuietly(TfrxComponent* c, const AnsiString& name) {
  try {
    c->SetName(name);
  } catch (const rtl::Exception&) {
    // Two objects of one name on a page are fine for drawing.
  }
}

// The first letter, lowercased ("Memo" gives "m"), or "o" for an empty stem; it prefixes aliases.
AnsiString LowerFirst(const AnsiString& stem) {
  return stem.empty() ? AnsiString("o") : rtl::AnsiLowerCase(stem.substr(0, 1));
}

}  // namespace

// ---------------------------------------------------------------- life

TfrxPreviewPages::TfrxPreviewPages(TfrxComponent* report)
    : TfrxCustomPreviewPages(report), host_(std::make_unique<TfrxPreviewHost>(report)) {
  // A null report is never registered.
  if (report) Stores()[report] = this;
  (void)g_outlineInstalled;
}

TfrxPreviewPages::~TfrxPreviewPages() {
  if (Report()) {
    auto it = Stores().find(Report());
    // The entry is erased only if it still names this store, since a later store for the same
    // report may have replaced it.
    if (it != Stores().end() && it->second == this) Stores().erase(it);
  }
  ClearPageCache();
  ClearSourcePages();
}

TfrxPreviewPages* TfrxPreviewPages::StoreOf(const TfrxComponent* report) {
  auto it = Stores().find(report);
  return it == Stores().end() ? nullptr : it->second;
}

void TfrxPreviewPages::SetHost(std::unique_ptr<TfrxPreviewHost> host) {
  if (host) host_ = std::move(host);
}

TfrxOutline& TfrxPreviewPages::PreparedOutline() {
  // Created on first use over tree_, so AddFrom and the store outline share one outline.
  if (!outline_) outline_ = std::make_unique<TfrxOutline>(tree_);
  return *outline_;
}

// Without an engine, every pass counts as final and none as double.
bool TfrxPreviewPages::FinalPass() const { return Engine ? Engine->FinalPass : true; }
bool TfrxPreviewPages::DoublePass() const { return Engine ? Engine->GetDoublePass() : false; }

void TfrxPreviewPages::Problem(const AnsiString& text) {
  problems_.push_back(text);
  // Each problem is kept locally and also added to the report's error list when the host has one.
  if (rtl::TStrings* errors = host_->Errors()) errors->Add(text);
}

TfrxComponent* TfrxPreviewPages::SourcePage(int index) const {
  return index >= 0 && index < SourcePageCount() ? sourcePages_[static_cast<std::size_t>(index)].get() : nullptr;
}

const AnsiString& TfrxPreviewPages::StoredText(const TfrxComponent* source) const {
  // Unknown sources get a reference to one static empty string, so the returned reference stays
  // valid.
  static const AnsiString none;
  auto it = storedTexts_.find(source);
  return it == storedTexts_.end() ? none : it->second;
}

TfrxComponent* TfrxPreviewPages::GetObject(const AnsiString& alias) const {
  return report::vuzFastCast<TfrxComponent>(dictionary_.GetObject(alias));
}

// The source copy of a template object: its link, when the dictionary still
// holds that very copy under the object's alias.
TfrxComponent* TfrxPreviewPages::SourceOf(const TfrxComponent* object) const {
  TfrxComponent* link = object->Original();
  if (!link || object->AliasName().empty()) return nullptr;
  // Null unless the object links to a source and the dictionary still maps its alias to that same
  // source.
  return dictionary_.GetObject(object->AliasName()) == link ? link : nullptr;
}

// ---------------------------------------------------------------- run

int TfrxPreviewPages::GetCount() { return tree_.Count(); }

TfrxXMLItem* TfrxPreviewPages::CurXMLPage() {
  SyncIn();
  return tree_.CurXMLPage();
}

void TfrxPreviewPages::Clear() {
  ClearPageCache();
  ClearSourcePages();
  tree_.Clear();
  dictionary_.Clear();
  pictures_.Clear();
  // -1 means no current page; the next AddPage makes it 0.
  CurPage = -1;
  lastY_ = 0;
}

void TfrxPreviewPages::ClearSourcePages() {
  sourcePages_.clear();
  storedTexts_.clear();
  templateCache_.Clear();
}

void TfrxPreviewPages::Initialize() {
  pictures_.SetUseFileCache(host_->PictureCacheInFile());
  pictures_.SetTempDir(host_->TempDir());
  tree_.Document().TempDir = host_->TempDir();
  host_->ProgressStart(report::ptRunning, 0);
}

void TfrxPreviewPages::AddSourcePage(TfrxComponent* page) {
  if (!page) return;
  struct Pair {
    TfrxComponent* templ;
    TfrxComponent* copy;
  };
  std::vector<Pair> pairs;
  std::unique_ptr<TfrxComponent> pageCopy(CreateLike(page, nullptr));
  if (!pageCopy) return;
  pageCopy->Assign(page);
  SetNameQuietly(pageCopy.get(), page->Name());
  // Depth first, children in list order, each object before its children.
  struct Work {
    TfrxComponent* templ;
    TfrxComponent* parentCopy;
  };
  std::vector<Work> stack;
  // Children are pushed in reverse so they pop in list order.
  for (auto it = page->Objects().rbegin(); it != page->Objects().rend(); ++it) stack.push_back({*it, pageCopy.get()});
  while (!stack.empty()) {
    const Work w = stack.back();
    stack.pop_back();
    // An object that is not preview-visible is recorded with no copy, and its children are never
    // visited.
    if (!(w.templ->FrComponentStyle() & csPreviewVisible)) {
      pairs.push_back({w.templ, nullptr});
      continue;
    }
    TfrxComponent* copy = CreateLike(w.templ, w.parentCopy);
    if (!copy) {
      pairs.push_back({w.templ, nullptr});
      continue;
    }
    // The copy carries no picture: pages take pictures from the picture cache.
    if (auto* picture = dynamic_cast<report::TfrxPictureView*>(w.templ)) {
      // IsPictureStored is switched off so that Assign copies no picture, and it is restored
      // whether Assign succeeds or throws.
      const bool stored = picture->IsPictureStored();
      picture->SetIsPictureStored(false);
      try {
        copy->Assign(w.templ);
      } catch (...) {
        picture->SetIsPictureStored(stored);
        throw;
      }
      picture->SetIsPictureStored(stored);
    } else {
      copy->Assign(w.templ);
      // Any other class reporting itself as a picture view has its copied picture emptied after
      // Assign.
      if (copy->IsA("TfrxPictureView"))
        if (gfx::TPicture* p = vuzPictureOf(copy)) p->Assign(nullptr);
    }
    SetNameQuietly(copy, w.templ->Name());
    pairs.push_back({w.templ, copy});
    for (auto it = w.templ->Objects().rbegin(); it != w.templ->Objects().rend(); ++it) stack.push_back({*it, copy});
  }

  // A copy without a name gets one of its own, unique on the page: the
  // dictionary names a source object "Page<k>.<name>", and a file opened
  // again finds the object by that name among the saved source pages.
  std::set<AnsiString> taken;
  // Names are compared in upper case, so the check ignores case.
  for (TfrxComponent* c : pageCopy->GetAllObjects()) taken.insert(rtl::AnsiUpperCase(c->Name()));
  std::map<AnsiString, long long> next;
  for (const Pair& p : pairs) {
    if (!p.copy || !p.copy->Name().empty()) continue;
    const AnsiString base = p.copy->BaseName();
    // The counter per base persists across copies. With "Memo1" taken, the first unnamed memo
    // becomes "Memo2" and the next "Memo3".
    long long& n = next.try_emplace(rtl::AnsiUpperCase(base), 1).first->second;
    while (taken.count(rtl::AnsiUpperCase(base + std::to_string(n))) != 0) ++n;
    SetNameQuietly(p.copy, base + std::to_string(n));
    taken.insert(rtl::AnsiUpperCase(p.copy->Name()));
  }

  // This link lets AddPage find the source index for a template page, until Finish clears it.
  pageCopy->SetOriginal(page);
  const int k = SourcePageCount();
  sourcePages_.push_back(std::move(pageCopy));
  report::TfrxXMLSerializer serializer(nullptr);
  for (const Pair& p : pairs) {
    if (!p.copy) {
      // An object with no copy has its template's AddSourceObjects called instead, and gets no
      // alias here.
      p.templ->AddSourceObjects();
      continue;
    }
    // Template and copy link to each other, so SourceOf can find the copy from a placed object.
    p.templ->SetOriginal(p.copy);
    p.copy->SetOriginal(p.templ);
    // Bands take the alias prefix "b"; other objects take their base name's first letter.
    const AnsiString prefix = p.copy->IsA("TfrxBand") ? AnsiString("b") : LowerFirst(p.copy->BaseName());
    const AnsiString alias = dictionary_.AddUnique(prefix, "Page" + std::to_string(k) + "." + p.copy->Name(), p.copy);
    if (p.copy->IsA("TfrxCustomMemoView")) {
      rtl::TObject* holder = nullptr;
      // A text copy is stripped of its data set and data field, so its stored text carries no data
      // binding.
      if (const rtl::TPropInfo* ds = rtl::FindPropPath(*p.copy, "DataSet", holder); ds && holder && ds->HasSetter())
        ds->SetObject(*holder, nullptr);
      vuzSetProp(p.copy, "DataField", rtl::Variant(AnsiString()));
    }
    // Objects styled csDefaultDiff store only their class name, since AddObjectTo writes all their
    // attributes.
    storedTexts_[p.copy] =
        (p.copy->FrComponentStyle() & csDefaultDiff) ? p.copy->ClassName() : serializer.WriteComponentStr(p.copy);
    p.templ->SetAliasName(alias);
    p.copy->SetAliasName(alias);
  }
}

void TfrxPreviewPages::AddToSourcePage(TfrxComponent* object) {
  // Adds to the last source page; nothing happens without one or without an object.
  TfrxComponent* last = SourcePage(SourcePageCount() - 1);
  if (!object || !last) return;
  TfrxComponent* copy = CreateLike(object, last);
  if (!copy) return;
  copy->Assign(object);
  // The copy gets a fresh unique name rather than the template's, and the template links to it but
  // not back.
  copy->CreateUniqueName();
  const int k = SourcePageCount() - 1;
  const AnsiString alias =
      dictionary_.AddUnique(LowerFirst(copy->BaseName()), "Page" + std::to_string(k) + "." + copy->Name(), copy);
  report::TfrxXMLSerializer serializer(nullptr);
  storedTexts_[copy] =
      (copy->FrComponentStyle() & csDefaultDiff) ? copy->ClassName() : serializer.WriteComponentStr(copy);
  object->SetOriginal(copy);
  object->SetAliasName(alias);
  copy->SetAliasName(alias);
}

void TfrxPreviewPages::BeginPass() {
  SyncIn();
  tree_.BeginPass(FinalPass(), DoublePass());
}

void TfrxPreviewPages::ClearFirstPassPages() {
  SyncIn();
  tree_.ClearFirstPassPages(FinalPass(), DoublePass());
  SyncOut();
}

void TfrxPreviewPages::AddPage(TfrxComponent* page) {
  SyncIn();
  // With the file cache on, pages are parked once the tree's size estimate passes MaxMemSize
  // megabytes. With 10 the limit is 10485760 bytes, and a negative value counts as 0, so any size
  // parks.
  if (host_->UseFileCache() && tree_.XMLSize > static_cast<std::int64_t>(std::max(host_->MaxMemSize(), 0)) * 1048576LL)
    tree_.ParkPages(host_->TempDir());
  ++tree_.CurPage;
  // An existing page at the next index is reused unless AddPageAction is apAdd.
  if (tree_.CurPage < tree_.Count() && AddPageAction != report::apAdd) {
    SyncOut();
    return;
  }
  int source = -1;
  // The source index is the source page whose link is this template; a page with no match is named
  // "page-1".
  for (int i = 0; i < SourcePageCount(); ++i)
    if (page && sourcePages_[static_cast<std::size_t>(i)]->Original() == page) {
      source = i;
      break;
    }
  tree_.AppendPage("page" + std::to_string(source));
  tree_.CurPage = tree_.Count() - 1;
  SyncOut();
  host_->Progress(report::ptRunning, CurPage + 1);
  // Later calls reuse existing pages until a caller sets apAdd again.
  AddPageAction = report::apWriteOver;
  IncLogicalPageNumber();
}

void TfrxPreviewPages::AddObject(TfrxComponent* object) {
  TfrxXMLItem* page = CurXMLPage();
  if (!page || !object) return;
  AddObjectTo(page, object, StoresWhole(page));
}

// The answer is true only for items named after a report page class, whose objects are then
// written whole.
bool TfrxPreviewPages::StoresWhole(const TfrxXMLItem* page) {
  // A page item's name ("page0") is no class: looking it up walks the whole
  // class list, so the answer is kept for the item while its name stays.
  if (page != wholeAskedFor_ || page->Name != wholeAskedName_) {
    wholeAnswer_ = PageClass(page->Name) != nullptr || rtl::AnsiSameText(page->Name, "TfrxReportPage") ||
                   rtl::AnsiSameText(page->Name, "TfrxDMPPage");
    wholeAskedFor_ = page;
    wholeAskedName_ = page->Name;
  }
  return wholeAnswer_;
}

void TfrxPreviewPages::AddObjectTo(TfrxXMLItem* parent, TfrxComponent* object, bool whole) {
  // Invisible and non-preview-visible objects are skipped together with their children.
  if (!object->Visible() || !(object->FrComponentStyle() & csPreviewVisible)) return;
  TfrxXMLItem* item = parent->Add();
  TfrxComponent* source = whole ? nullptr : SourceOf(object);
  // With no source copy, the class name and every attribute are written. Otherwise the alias and
  // only the attributes that differ from the copy are written; before the final pass this is the
  // internal diff.
  if (!source) {
    item->Name = object->ClassName();
    AssignWithoutLeadingBlanks(item->Prop, object->AllDiff(nullptr));
  } else {
    item->Name = object->AliasName();
    AnsiString diff;
    if (!FinalPass())
      diff = object->InternalDiff(source);
    else if (object->FrComponentStyle() & csDefaultDiff)
      diff = object->AllDiff(source);
    else
      diff = object->Diff(source);
    AssignWithoutLeadingBlanks(item->Prop, diff);
  }
  // Estimates the tree's memory at the name, the attributes and 64 bytes per item; AddPage
  // compares it against the limit.
  tree_.XMLSize += static_cast<std::int64_t>(item->Name.size() + item->Prop.size() + 64);
  for (TfrxComponent* child : object->Objects()) AddObjectTo(item, child, whole);
}

void TfrxPreviewPages::AddPicture(TfrxComponent* picture) {
  if (!picture) return;
  gfx::TPicture* p = vuzPictureOf(picture);
  // Index 0 is stored when the object has no picture.
  const int index = p ? pictures_.AddPicture(*p) : 0;
  // An engine picture view takes its index directly and is marked so the index is written; other
  // classes set it through the property.
  if (auto* view = dynamic_cast<report::TfrxPictureView*>(picture)) {
    view->SetImageIndex(index);
    view->SetIsImageIndexStored(true);  // the page element refers to the cache
    return;
  }
  vuzSetProp(picture, "ImageIndex", rtl::Variant(index));
}

void TfrxPreviewPages::CutObjects(int position) {
  SyncIn();
  tree_.CutObjects(position);
}

void TfrxPreviewPages::PasteObjects(long double x, long double y) {
  SyncIn();
  tree_.PasteObjects(x, y);
}

void TfrxPreviewPages::ShiftAnchors(int from, int top, bool nextPage) { tree_.ShiftAnchors(from, top, nextPage); }

void TfrxPreviewPages::AddAnchor(const AnsiString& text) {
  SyncIn();
  tree_.AddAnchor(text, Engine ? Engine->CurY : 0);
}

int TfrxPreviewPages::GetCurPosition() {
  SyncIn();
  return tree_.GetCurPosition();
}

int TfrxPreviewPages::GetAnchorCurPosition() { return tree_.GetAnchorCurPosition(); }

void TfrxPreviewPages::IncLogicalPageNumber() {
  SyncIn();
  tree_.IncLogicalPageNumber(FinalPass(), DoublePass());
}

void TfrxPreviewPages::ResetLogicalPageNumber() {
  SyncIn();
  tree_.ResetLogicalPageNumber(FinalPass(), DoublePass());
}

int TfrxPreviewPages::GetLogicalPageNo() {
  SyncIn();
  return tree_.GetLogicalPageNo(FirstPage);
}

int TfrxPreviewPages::GetLogicalTotalPages() {
  SyncIn();
  return tree_.GetLogicalTotalPages(Engine ? Engine->TotalPages : GetCount(), FirstPage);
}

long double TfrxPreviewPages::GetLastY(long double x) {
  TfrxXMLItem* page = CurXMLPage();
  long double result = 0;
  if (page) {
    for (int i = 0; i < page->Count(); ++i) {
      const TfrxXMLItem* item = page->Items(i);
      TfrxComponent* band = GetObject(item->Name);
      // Only bands count toward the last Y; page footers and overlays never do.
      if (!band || !band->IsA("TfrxBand") || band->IsA("TfrxPageFooter") || band->IsA("TfrxOverlay")) continue;
      const long double l = vuzFloatProp(item, "l", band->Left());
      // x = 0 takes every band. Otherwise only bands whose left is within 0.001 of x, plus page
      // headers and report titles, count.
      if (!(x == 0 || std::fabs(x - l) < 0.001L || band->IsA("TfrxPageHeader") || band->IsA("TfrxReportTitle")))
        continue;
      // Attributes missing from the item fall back to the source band's own values.
      const long double bottom = vuzFloatProp(item, "t", band->Top()) + vuzFloatProp(item, "h", band->Height());
      result = std::max(result, bottom);
    }
  }
  // An empty page reports the Y saved by AddFrom.
  if (result == 0 && lastY_ != 0) result = lastY_;
  return result;
}

bool TfrxPreviewPages::BandExists(TfrxComponent* band) {
  TfrxXMLItem* page = CurXMLPage();
  if (!page || !band) return false;
  const bool pageFooter = band->IsKind(TfrxComponent::ckPageFooter);
  const bool columnFooter = band->IsKind(TfrxComponent::ckColumnFooter);
  for (int i = 0; i < page->Count(); ++i) {
    TfrxComponent* source = GetObject(page->Items(i)->Name);
    if (!source) continue;
    // A band is present when any element's source links to it; page and column footers match any
    // band of the same kind.
    if (source->Original() == band) return true;
    if (pageFooter && source->IsKind(TfrxComponent::ckPageFooter)) return true;
    if (columnFooter && source->IsKind(TfrxComponent::ckColumnFooter)) return true;
  }
  return false;
}

void TfrxPreviewPages::Finish() {
  lastY_ = 0;
  ClearPageCache();
  // After this, AddPage matches no source page.
  for (auto& page : sourcePages_) page->SetOriginal(nullptr);
  host_->ProgressStop(report::ptRunning, 0);
}

void TfrxPreviewPages::UpdatePageDimensions(TfrxComponent* page, long double width, long double height) {
  for (auto& source : sourcePages_) {
    if (!page || source->Original() != page) continue;
    // The copy's paper is resized to the template's new size, with the dimensions divided by
    // fr01cm. Built pages are dropped because they copy the source page.
    vuzSetProp(source.get(), "PaperSize", rtl::Variant(256));
    vuzSetFloatProp(source.get(), "PaperWidth", width / fr01cm);
    vuzSetFloatProp(source.get(), "PaperHeight", height / fr01cm);
    ClearPageCache();
    return;
  }
}

// ---------------------------------------------------------------- page editing

void TfrxPreviewPages::AddEmptyPage(int index) {
  tree_.AddEmptyPage(index);
  ClearPageCache();
}

void TfrxPreviewPages::DeletePage(int index) {
  SyncIn();
  tree_.DeletePage(index);
  SyncOut();
  ClearPageCache();
}

void TfrxPreviewPages::ModifyPage(int index, TfrxComponent* page) {
  TfrxXMLItem* element = tree_.Page(index);
  if (!element || !page) return;
  // The element is loaded first, then refilled with the whole page. It is marked loaded and not
  // unloadable, so GetPage never unloads it.
  tree_.LoadPage(element);
  element->Clear();
  report::TfrxXMLSerializer serializer(nullptr);
  serializer.WriteRootComponent(page, true, element);
  element->Unloadable = false;
  element->Loaded = true;
  ClearPageCache();
}

void TfrxPreviewPages::AddFrom(TfrxComponent* report) {
  TfrxPreviewPages* other = StoreOf(report);
  // Nothing happens for an unknown report or for this store itself.
  if (!other || other == this) return;
  const int b = GetCount();
  report::TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < other->GetCount(); ++i) {
    TfrxComponent* page = other->GetPage(i);
    if (!page) continue;
    TfrxXMLItem* element = tree_.Pages()->Add();
    // Pages are written whole, so they do not depend on this store's source pages or dictionary.
    serializer.WriteRootComponent(page, true, element);
  }
  TfrxXMLItem* anchors = other->tree_.Section("anchors");
  for (int i = 0; i < anchors->Count(); ++i) {
    const TfrxXMLItem* a = anchors->Items(i);
    TfrxXMLItem* copy = tree_.Section("anchors")->Add("item");
    copy->Prop = a->Prop;
    // Anchor pages move past the existing pages: with 3 pages here, an anchor on page 1 lands on
    // page 4.
    copy->SetProp("page", std::to_string(vuzIntProp(a, "page") + static_cast<long long>(b)));
  }
  // The outline, level by level from both roots.
  TfrxOutline& mine = PreparedOutline();
  TfrxOutline& theirs = other->PreparedOutline();
  mine.LevelRoot();
  theirs.LevelRoot();
  struct Level {
    int index;
    int count;
  };
  // Copies the outline depth-first without recursion; each level holds its next index and the
  // other outline's count there.
  std::vector<Level> levels{{0, theirs.GetCount()}};
  while (!levels.empty()) {
    Level& level = levels.back();
    // A finished level climbs both outlines back up, except after the root level.
    if (level.index >= level.count) {
      levels.pop_back();
      if (!levels.empty()) {
        mine.LevelUp();
        theirs.LevelUp();
      }
      continue;
    }
    AnsiString text;
    int page = 0, top = 0;
    theirs.GetItem(level.index, text, page, top);
    // Setting CurPage makes the new entry record the shifted page number.
    tree_.CurPage = b + page;
    mine.AddItem(text, top);  // the new entry becomes current: one level down
    theirs.LevelDown(level.index);
    ++level.index;
    levels.push_back({0, theirs.GetCount()});
  }
  SyncIn();
  // The last Y of the other store's last page is kept for GetLastY, and the other store's CurPage
  // is left at -1.
  if (other->GetCount() > 0) {
    other->CurPage = other->GetCount() - 1;
    lastY_ = other->GetLastY(0);
    other->CurPage = -1;
  }
  ClearPageCache();
}

// ---------------------------------------------------------------- built pages

void TfrxPreviewPages::ClearPageCache() { cache_.clear(); }

std::vector<int> TfrxPreviewPages::CachedPageIndices() const {
  std::vector<int> v;
  for (const CachedPage& c : cache_) v.push_back(c.index);
  return v;
}

// Falls back from the named class to TfrxReportPage, then to the first source page's class, and
// then to null.
TfrxComponent* TfrxPreviewPages::NewPage(const AnsiString& className) const {
  const rtl::TClassInfo* info = PageClass(className);
  if (!info) info = PageClass("TfrxReportPage");
  if (!info && !sourcePages_.empty()) return CreateLike(sourcePages_.front().get(), nullptr);
  if (!info) return nullptr;
  return dynamic_cast<TfrxComponent*>(info->Create(nullptr));
}

TfrxComponent* TfrxPreviewPages::GetPage(int index) {
  if (GetCount() == 0) return nullptr;
  TfrxXMLItem* element = tree_.Page(index);
  if (!element) return nullptr;
  const bool running = Engine && Engine->Running;
  // While the engine runs, the cache is bypassed because pages are still changing.
  if (!running)
    for (std::size_t i = 0; i < cache_.size(); ++i)
      if (cache_[i].index == index) {
        // A hit is swapped to the front rather than rotated, so the order only roughly follows
        // recent use.
        std::swap(cache_[i], cache_[0]);
        return cache_[0].page.get();
      }
  std::unique_ptr<TfrxComponent> page(BuildPage(element));
  if (!page) return nullptr;
  page->AlignChildren();
  cache_.insert(cache_.begin(), CachedPage{index, std::move(page)});
  // Past PagesInCache (always keeping at least one), the last page is dropped. With the file cache
  // on, its element is unloaded if that is allowed.
  if (cache_.size() > 1 && static_cast<int>(cache_.size()) > host_->PagesInCache()) {
    const int dropped = cache_.back().index;
    cache_.pop_back();
    TfrxXMLItem* old = tree_.Page(dropped);
    if (old && host_->UseFileCache() && old->Unloadable) {
      tree_.Document().TempDir = host_->TempDir();
      tree_.Document().UnloadItem(old);
    }
  }
  return cache_[0].page.get();
}

TfrxComponent* TfrxPreviewPages::BuildPage(TfrxXMLItem* element) {
  tree_.LoadPage(element);
  report::TfrxXMLSerializer serializer(nullptr);
  serializer.OldFormat = tree_.Document().OldVersion();
  serializer.SetTemplateCache(&templateCache_);
  std::unique_ptr<TfrxComponent> page;
  // An element named after a real page class is read whole. A "page<k>" element is built from
  // source page k, with its objects read on top.
  if (PageClass(element->Name)) {
    page.reset(NewPage(element->Name));
    if (!page) return nullptr;
    try {
      serializer.ReadRootComponent(page.get(), element);
    } catch (const rtl::Exception& e) {
      Problem(report::vuzOwnText("zrPreparedPage", {element->Name, e.Message()}));
    }
  } else {
    const int n = vuzSourcePageIndex(element->Name);
    TfrxComponent* source = SourcePage(n);
    if (!source) {
      // A damaged or crafted file: an empty page of the default kind.
      Problem(report::vuzOwnText("zrPreparedPageNoSource", {element->Name}));
      page.reset(NewPage("TfrxReportPage"));
      return page.release();
    }
    page.reset(CreateLike(source, nullptr));
    if (!page) return nullptr;
    page->Assign(source);
    SetNameQuietly(page.get(), source->Name());
    BuildObjects(element, page.get(), serializer);
  }
  // Every serializer error is recorded as a problem rather than thrown.
  for (int i = 0; i < serializer.Errors().Count(); ++i) Problem(serializer.Errors()[i]);
  return page.release();
}

void TfrxPreviewPages::BuildObjects(TfrxXMLItem* element, TfrxComponent* page, report::TfrxXMLSerializer& serializer) {
  struct Work {
    TfrxXMLItem* item;
    TfrxComponent* parent;
    int depth;
  };
  std::vector<Work> stack;
  // Items are pushed in reverse so they are read in list order.
  for (int i = element->Count() - 1; i >= 0; --i) stack.push_back({element->Items(i), page, 1});
  while (!stack.empty()) {
    const Work w = stack.back();
    stack.pop_back();
    // Items deeper than the serializer allows are reported and skipped with their subtree.
    if (w.depth > report::TfrxXMLSerializer::kMaxDepth) {
      Problem(report::vuzOwnText("zrPreparedPageDeep"));
      continue;
    }
    TfrxComponent* source = GetObject(w.item->Name);
    // The template's attributes, then the page's own (a text object's text
    // among them, however large), read in turn rather than joined.
    const AnsiString name = source ? AnsiString() : AnsiString(w.item->Name);
    const AnsiString& first = source ? StoredText(source) : name;
    TfrxComponent* object = nullptr;
    try {
      // A known alias reads its stored source text first and then the item's own attributes. An
      // unknown name is read as a class name.
      object = serializer.ReadComponentStr(w.parent, first, w.item->Prop, true);
    } catch (const rtl::Exception& e) {
      Problem(report::vuzOwnText("zrPreparedPage", {w.item->Name, e.Message()}));
      // A failed read is reported, and its children are skipped.
      continue;
    }
    if (!object) continue;
    if (source) SetNameQuietly(object, source->Name());
    if (object->InheritsFrom(report::TfrxPictureView::StaticClass())) {
      gfx::TPicture* picture = vuzPictureOf(object);
      // An empty picture is filled from the picture cache by its ImageIndex.
      if (picture && picture->Empty())
        pictures_.GetPicture(static_cast<int>(vuzOrdProp(object, "ImageIndex", 0)), *picture);
    }
    if (object->Parent() != w.parent) object->SetParent(w.parent);
    for (int i = w.item->Count() - 1; i >= 0; --i) stack.push_back({w.item->Items(i), object, w.depth + 1});
  }
}

report::TfrxPoint TfrxPreviewPages::GetPageSize(int index) {
  report::TfrxPoint size{0, 0};
  TfrxXMLItem* element = tree_.Page(index);
  if (!element) return size;
  // Reads the size from the source page when the element names one, avoiding a build; otherwise
  // the page is built.
  TfrxComponent* page = SourcePage(vuzSourcePageIndex(element->Name));
  if (!page) page = GetPage(index);
  if (!page) return size;
  size.X = vuzRoundClamped(page->Width());
  size.Y = vuzRoundClamped(page->Height());
  return size;
}

// ---------------------------------------------------------------- files

void TfrxPreviewPages::BeforeSave() {
  // Settings, source pages, dictionary and pictures are written into the tree before every save;
  // the source-page section is rewritten from scratch.
  vuzWriteReportSettings(tree_, host_->Settings());
  TfrxXMLItem* section = tree_.Section("sourcepages");
  section->Clear();
  for (auto& page : sourcePages_) {
    report::TfrxXMLSerializer serializer(nullptr);
    serializer.WriteRootComponent(page.get(), true, section->Add());
  }
  vuzWriteDictionary(tree_, dictionary_);
  vuzWritePictureCache(tree_, pictures_);
}

void TfrxPreviewPages::SaveToStream(rtl::TStream& stream) {
  BeforeSave();
  tree_.SaveToStream(stream);
}

void TfrxPreviewPages::SaveToFile(const AnsiString& fileName) {
  BeforeSave();
  tree_.SaveToFile(fileName);
}

void TfrxPreviewPages::LoadFromStream(rtl::TStream& stream, bool /*allowPartialLoading*/) {
  // Reads into a fresh tree first: a damaged file leaves everything as it was.
  tree_.LoadFromStream(stream);
  // State is reset only once the tree has loaded.
  ClearPageCache();
  ClearSourcePages();
  dictionary_.Clear();
  pictures_.Clear();
  CurPage = -1;
  lastY_ = 0;
  AfterLoad();
}

bool TfrxPreviewPages::LoadFromFile(const AnsiString& fileName, bool exceptionIfNotFound) {
  const bool exists = rtl::FileExists(fileName);
  // A missing file is opened only when exceptionIfNotFound asks for it; otherwise nothing changes.
  // The result always says whether the file existed.
  if (exists || exceptionIfNotFound) {
    rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    LoadFromStream(file);
  }
  return exists;
}

void TfrxPreviewPages::AfterLoad() {
  TfrxPreparedReportSettings settings = host_->Settings();
  // Settings are applied only when the file holds them.
  if (vuzReadReportSettings(tree_, settings)) host_->ApplySettings(settings);

  const int at = tree_.Root()->Find("sourcepages");
  if (at >= 0) {
    TfrxXMLItem* section = tree_.Root()->Items(at);
    for (int i = 0; i < section->Count(); ++i) {
      TfrxXMLItem* child = section->Items(i);
      std::unique_ptr<TfrxComponent> page(NewPage(child->Name));
      // A source page whose class cannot be made is reported and skipped.
      if (!page) {
        Problem(report::vuzOwnText("zrPreparedNoPageClass", {i}));
        continue;
      }
      report::TfrxXMLSerializer serializer(nullptr);
      serializer.OldFormat = tree_.Document().OldVersion();
      serializer.SetOwner(page.get());
      try {
        serializer.ReadRootComponent(page.get(), child);
      } catch (const rtl::Exception& e) {
        Problem(report::vuzOwnText("zrPreparedSourcePage", {i, e.Message()}));
      }
      for (int e = 0; e < serializer.Errors().Count(); ++e) Problem(serializer.Errors()[e]);
      // Every object's stored text is rebuilt by serializing it again.
      for (TfrxComponent* object : page->GetAllObjects()) storedTexts_[object] = serializer.WriteComponentStr(object);
      sourcePages_.push_back(std::move(page));
    }
    // The section is emptied once read; BeforeSave rewrites it.
    section->Clear();
  }

  std::vector<AnsiString> errors;
  vuzReadDictionary(
      tree_, dictionary_, SourcePageCount(),
      [this](int sourcePage, const AnsiString& name) -> rtl::TObject* {
        TfrxComponent* page = SourcePage(sourcePage);
        return page ? page->FindObject(name) : nullptr;
      },
      errors);
  for (const AnsiString& e : errors) Problem(e);
  vuzReadPictureCache(tree_, pictures_);
}

// ---------------------------------------------------------------- outline

void vuzInstallStoreOutline() {
  report::TfrxCustomPreviewPages::SetOutlineFactory(
      [](report::TfrxCustomPreviewPages* pages) -> std::unique_ptr<report::TfrxCustomOutline> {
        return std::make_unique<TfrxStoreOutline>(pages);
      });
}

TfrxOutline* TfrxStoreOutline::Inner() {
  // Null when the pages are not this store; the store's CurPage is copied to the tree before each
  // use.
  auto* store = dynamic_cast<TfrxPreviewPages*>(PreviewPages());
  if (!store) return nullptr;
  store->Tree().CurPage = store->CurPage;
  return &store->PreparedOutline();
}

int TfrxStoreOutline::GetCount() { return Inner() ? Inner()->GetCount() : 0; }

void TfrxStoreOutline::AddItem(const AnsiString& text, int top) {
  if (TfrxOutline* o = Inner()) {
    o->AddItem(text, top);
    // Each move copies the outline's current item back into CurItem.
    CurItem = o->CurItem();
  }
}

void TfrxStoreOutline::LevelDown(int index) {
  if (TfrxOutline* o = Inner()) {
    o->LevelDown(index);
    CurItem = o->CurItem();
  }
}

void TfrxStoreOutline::LevelRoot() {
  if (TfrxOutline* o = Inner()) {
    o->LevelRoot();
    CurItem = o->CurItem();
  }
}

void TfrxStoreOutline::LevelUp() {
  if (TfrxOutline* o = Inner()) {
    o->LevelUp();
    CurItem = o->CurItem();
  }
}

void TfrxStoreOutline::GetItem(int index, AnsiString& text, int& page, int& top) {
  if (TfrxOutline* o = Inner()) o->GetItem(index, text, page, top);
}

void TfrxStoreOutline::ShiftItems(TfrxXMLItem* from, int top, bool nextPage) {
  if (TfrxOutline* o = Inner()) o->ShiftItems(from, top, nextPage);
}

TfrxXMLItem* TfrxStoreOutline::GetCurPosition() { return Inner() ? Inner()->GetCurPosition() : nullptr; }

}  // namespace preview
