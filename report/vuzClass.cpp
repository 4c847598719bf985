#include "report/vuzClass.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/rtl/classes.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/textcase.h"
#include "report/codec/vuzXML.h"
#include "report/res/vuzRes.h"
#include "report/vuzDiffAttributes.h"
#include "report/vuzFastCast.h"

using rtl::operator""_cp;

namespace report {

// ---------------------------------------------------------------- types

const rtl::TEnumType& RestrictionType() {
  static const rtl::TEnumType type{"TfrxRestriction",
                                   {"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete", "rfDontEdit"}};
  return type;
}

const rtl::TSetType& RestrictionsType() {
  static const rtl::TSetType type{"TfrxRestrictions", &RestrictionType()};
  return type;
}

const rtl::TEnumType& AlignType() {
  static const rtl::TEnumType type{"TfrxAlign",
                                   {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"}};
  return type;
}

long double vuzRound8(long double value) {
  // The default rounding mode: halves to even (rint: nearbyint's value
  // without saving the floating-point environment each time).
  return std::rint(value * 1e8L) / 1e8L;
}

// ---------------------------------------------------------------- the name index

namespace {

// Moves of any object of any tree; a kept GetAllObjects list is good while
// this has not changed.
std::uint64_t g_treeGeneration = 1;

// Moves that change the top of objects other than the one moved (it had
// objects of its own); the tops objects keep are good while this has not
// changed. Atomic: trees of separate reports may change in other threads.
std::atomic<std::uint64_t> g_topGeneration{1};

AnsiString Key(const AnsiString& name) { return rtl::AnsiUpperCase(name); }

rtl::TComponent* ReportOf(rtl::TComponent* owner) {
  if (auto* fr = vuzFastCast<TfrxComponent>(owner)) return fr->GetReport();
  return owner;
}

}  // namespace

// The names of one tree, kept by its top object while somebody asks: makes
// FindObject and CreateUniqueName on a report cost no walk of the tree, so
// naming objects one after another does not grow quadratically. Every move
// and rename keeps it up to date; the answers are those of the walk.
struct TfrxNameIndex {
  struct Entry {
    TfrxComponent* first = nullptr;  // null when several carry the name
    int count = 0;
  };
  std::unordered_map<AnsiString, Entry> names;
  std::size_t objects = 0;  // every object of the tree, named or not
  // Per base name: every number below this one is taken.
  std::unordered_map<AnsiString, long long> hints;

  void Add(TfrxComponent* c) {
    ++objects;
    if (c->Name().empty()) return;
    Entry& e = names[Key(c->Name())];
    e.first = e.count == 0 ? c : nullptr;
    ++e.count;
  }
  void Remove(TfrxComponent* c) {
    --objects;
    if (c->Name().empty()) return;
    auto it = names.find(Key(c->Name()));
    if (it == names.end()) return;
    if (--it->second.count == 0)
      names.erase(it);
    else
      it->second.first = nullptr;
    hints.clear();  // a number may have come free
  }
  bool Contains(const AnsiString& name) const { return names.count(Key(name)) != 0; }
};

// ---------------------------------------------------------------- TfrxComponent

TfrxComponent::TfrxComponent(rtl::TComponent* owner) : rtl::TComponent(ReportOf(owner)) { Init(owner); }

TfrxComponent::TfrxComponent(rtl::TComponent* owner, std::uint16_t) : rtl::TComponent(ReportOf(owner)) {
  isDesigning_ = true;
  Init(owner);
}

void TfrxComponent::Init(rtl::TComponent* owner) {
  componentStyle_ = csPreviewVisible;
  font_->SetPixelsPerInch(96);
  font_->SetName("Arial");
  font_->SetSize(10);
  font_->SetColor(0);
  font_->SetCharset(vuzCharset);
  font_->OnChange = [this] { FontChanged(); };
  visible_ = true;
  SetParentFont(true);
  if (auto* p = vuzFastCast<TfrxComponent>(owner)) SetParent(p);
}

AnsiString TfrxComponent::BaseName() const {
  if (baseNameSet_) return baseName_;
  // Asked of the finished object: during construction the class is not yet known.
  AnsiString name = ClassName();
  if (auto at = name.find("Tfrx"); at != AnsiString::npos) name.erase(at, 4);
  if (auto at = name.find("View"); at != AnsiString::npos) name.erase(at, 4);
  return name;
}

TfrxComponent::~TfrxComponent() {
  if (!Owner() || !Owner()->HasState(rtl::csDestroying)) Destroying();
  SetParent(nullptr);
  Clear();
  // Children from a parent template survive Clear, not their parent's end.
  while (!objects_.empty()) delete objects_.back();
  font_->OnChange = nullptr;
}

const TfrxComponent* TfrxComponent::KeptTop() const {
  const std::uint64_t now = g_topGeneration.load(std::memory_order_relaxed);
  // Up to the top, or to the first object that still knows it.
  const TfrxComponent* c = this;
  while (c->parent_ && c->topGeneration_ != now) c = c->parent_;
  const TfrxComponent* top = c->parent_ ? c->keptTop_ : c;
  for (const TfrxComponent* p = this; p != c; p = p->parent_) {
    p->keptTop_ = top;
    p->topGeneration_ = now;
  }
  return top;
}

TfrxNameIndex* TfrxComponent::IndexFor(const TfrxComponent* scope) {
  auto* holder = const_cast<TfrxComponent*>(scope);
  if (holder->parent_) return nullptr;  // only a tree's top keeps one
  if (!holder->nameIndex_) {
    holder->nameIndex_ = std::make_unique<TfrxNameIndex>();
    for (TfrxComponent* c : holder->GetAllObjects()) holder->nameIndex_->Add(c);
  }
  return holder->nameIndex_.get();
}

void TfrxComponent::IndexSubtree(bool add) {
  TfrxNameIndex* index = TreeTop()->nameIndex_.get();
  if (!index) return;
  // Without recursion: trees read from files may be deep.
  std::vector<TfrxComponent*> stack{this};
  while (!stack.empty()) {
    TfrxComponent* c = stack.back();
    stack.pop_back();
    add ? index->Add(c) : index->Remove(c);
    stack.insert(stack.end(), c->objects_.begin(), c->objects_.end());
  }
}

void TfrxComponent::SetParent(TfrxComponent* parent) {
  if (parent == parent_) return;
  ++g_treeGeneration;
  if (parent_) {
    IndexSubtree(false);
    auto& siblings = parent_->objects_;
    // From the end: objects leave soon after they came (the engine's
    // temporary bands and moved objects), and pages hold many bands.
    siblings.erase(std::find(siblings.rbegin(), siblings.rend(), this).base() - 1);
    ++parent_->childrenVersion_;
  }
  nameIndex_.reset();
  parent_ = parent;
  // The objects inside this one have a new top; this one learns its own
  // from its new parent.
  if (!objects_.empty()) g_topGeneration.fetch_add(1, std::memory_order_relaxed);
  topGeneration_ = 0;
  if (parent_) {
    ++parent_->childrenVersion_;
    // Room for a band's row of objects at once rather than by doubling.
    if (parent_->objects_.capacity() == 0) parent_->objects_.reserve(8);
    parent_->objects_.push_back(this);
    IndexSubtree(true);
    SetParentFont(parentFont_);  // takes the parent's font when inheriting
  }
}

const std::vector<TfrxComponent*>& TfrxComponent::GetAllObjects() const {
  if (allObjectsGeneration_ == g_treeGeneration) return allObjects_;
  allObjects_.clear();
  // Depth first, each node before its children, without recursion.
  std::vector<std::pair<const TfrxComponent*, std::size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->objects_.size()) {
      stack.pop_back();
      continue;
    }
    TfrxComponent* child = node->objects_[next++];
    allObjects_.push_back(child);
    stack.emplace_back(child, 0);
  }
  allObjectsGeneration_ = g_treeGeneration;
  return allObjects_;
}

TfrxComponent* TfrxComponent::FindObject(const AnsiString& name) const {
  if (name.empty()) return nullptr;  // an unnamed object has no name to be found by
  if (!parent_) {
    TfrxNameIndex* index = const_cast<TfrxComponent*>(this)->IndexFor(this);
    auto it = index->names.find(Key(name));
    if (it == index->names.end()) return nullptr;
    if (it->second.first) return it->second.first;
  }
  for (TfrxComponent* c : GetAllObjects())
    if (rtl::AnsiSameText(c->Name(), name)) return c;
  return nullptr;
}

unsigned TfrxComponent::ClassKinds(const rtl::TClassInfo& cls) {
  // Class information never changes once built, so each thread keeps the
  // answers it worked out (no lock on the engine's hottest path).
  // A small table of recent answers in front of the map: a row asks for
  // the kinds of the same few classes over and over.
  struct Recent {
    const rtl::TClassInfo* cls = nullptr;
    unsigned kinds = 0;
  };
  thread_local Recent recent[64];
  Recent& slot = recent[(reinterpret_cast<std::uintptr_t>(&cls) >> 4) & 63];
  if (slot.cls == &cls) return slot.kinds;
  thread_local std::unordered_map<const rtl::TClassInfo*, unsigned> known;
  auto [it, added] = known.try_emplace(&cls, 0u);
  if (added) {
    static constexpr std::pair<TfrxClassKind, const char*> kNames[] = {
        {ckReport, "TfrxReport"},
        {ckPage, "TfrxPage"},
        {ckBand, "TfrxBand"},
        {ckCustomMemoView, "TfrxCustomMemoView"},
        {ckDataBand, "TfrxDataBand"},
        {ckGroupHeader, "TfrxGroupHeader"},
        {ckPageHeader, "TfrxPageHeader"},
        {ckNullBand, "TfrxNullBand"},
        {ckOverlay, "TfrxOverlay"},
        {ckDMPMemoView, "TfrxDMPMemoView"},
        {ckDMPPage, "TfrxDMPPage"},
        {ckPageFooter, "TfrxPageFooter"},
        {ckColumnFooter, "TfrxColumnFooter"},
        {ckHeader, "TfrxHeader"},
        {ckReportTitle, "TfrxReportTitle"},
        {ckDialogPage, "TfrxDialogPage"},
        {ckView, "TfrxView"},
    };
    for (const auto& [kind, name] : kNames)
      if (cls.InheritsFrom(name)) it->second |= kind;
  }
  slot = {&cls, it->second};
  return it->second;
}

TfrxComponent* TfrxComponent::GetPage() const {
  for (const TfrxComponent* c = this; c; c = c->parent_)
    if (c->IsKind(ckPage)) return const_cast<TfrxComponent*>(c);
  return nullptr;
}

TfrxComponent* TfrxComponent::GetReport() const {
  // Reports do not nest, so the report is the top of the tree: one class
  // test there instead of a name comparison at every level (the engine asks
  // for every object of every row).
  const TfrxComponent* top = KeptTop();
  if (top->IsKind(ckReport)) return const_cast<TfrxComponent*>(top);
  for (const TfrxComponent* c = this; c; c = c->parent_)
    if (c->IsKind(ckReport)) return const_cast<TfrxComponent*>(c);
  return nullptr;
}

TfrxReportServices* TfrxComponent::GetReportServices() const {
  TfrxComponent* report = GetReport();
  if (!report) return nullptr;
  if (TfrxReportServices* services = report->AsReportServices()) return services;
  return dynamic_cast<TfrxReportServices*>(report);  // a stand-in report of the tests
}

namespace {
// Passes a removal on to another component, as the owner's own notice does
// (Notification is the owner's to call; an owner of ours calls it here).
struct NoticeRelay : rtl::TComponent {
  static void Tell(rtl::TComponent* to, rtl::TComponent* component, rtl::TOperation operation) {
    (to->*&NoticeRelay::Notification)(component, operation);
  }
};
}  // namespace

// The objects of one owner that a Clear frees together, and those of its
// objects that stay (in the owner's order): only they need to hear of each
// removal, since the leaving objects are on their way out.
struct TfrxBulkRemoval {
  std::unordered_set<const rtl::TComponent*> leaving;
  std::vector<rtl::TComponent*> staying;
  std::uint64_t stayingVersion = 0;  // changes when an object joins or leaves staying
  int depth = 0;                     // Clears that use it (a kept inherited child clears inside another Clear)
};

bool TfrxComponent::GoesWithClear(const TfrxComponent* object) const {
  for (const TfrxComponent* c = object; c; c = c->parent_)
    if (c->parent_ == this) return !c->GetIsAncestor();
  return false;
}

void TfrxComponent::AnnounceLeaving(TfrxComponent* child, std::vector<TfrxComponent*>& owners,
                                    std::vector<TfrxComponent*>& stack) {
  stack.assign(1, child);
  std::vector<TfrxComponent*> touched;  // owners whose staying list must lose the newcomers
  while (!stack.empty()) {
    TfrxComponent* c = stack.back();
    stack.pop_back();
    auto* owner = dynamic_cast<TfrxComponent*>(c->Owner());
    // An owner that is going itself tells nobody anything: one being
    // destroyed, or one inside the objects this Clear frees (copies of
    // pages own their objects), which must keep no list past its end.
    if (!owner || owner->HasState(rtl::csDestroying) || GoesWithClear(owner)) {
      stack.insert(stack.end(), c->objects_.begin(), c->objects_.end());
      continue;
    }
    if (!owner->bulk_) owner->bulk_ = std::make_unique<TfrxBulkRemoval>();
    TfrxBulkRemoval& bulk = *owner->bulk_;
    if (!bulk.leaving.insert(c).second) continue;  // its subtree was announced by an enclosing Clear
    stack.insert(stack.end(), c->objects_.begin(), c->objects_.end());
    if (std::find(owners.begin(), owners.end(), owner) == owners.end()) {
      owners.push_back(owner);
      ++bulk.depth;
      if (bulk.depth == 1) bulk.staying.clear();
    }
    if (std::find(touched.begin(), touched.end(), owner) == touched.end()) touched.push_back(owner);
  }
  for (TfrxComponent* owner : touched) {
    TfrxBulkRemoval& bulk = *owner->bulk_;
    bulk.staying.clear();
    ++bulk.stayingVersion;
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (!bulk.leaving.count(owner->Components(i))) bulk.staying.push_back(owner->Components(i));
  }
}

void TfrxComponent::Clear() {
  std::vector<TfrxComponent*> owners, stack;
  for (TfrxComponent* child : objects_)
    if (!child->GetIsAncestor()) AnnounceLeaving(child, owners, stack);
  rtl::ScopeGuard endBulk([&] {
    for (TfrxComponent* owner : owners)
      if (owner->bulk_ && --owner->bulk_->depth == 0) owner->bulk_.reset();
  });
  // From the last child back: each one leaves the end of the list, so a
  // parent of many children does not shift the rest at every removal.
  std::size_t i = objects_.size();
  while (i > 0) {
    i = std::min(i, objects_.size());
    if (i == 0) break;
    TfrxComponent* child = objects_[--i];
    if (child->GetIsAncestor())
      child->Clear();
    else
      delete child;  // its destructor takes it out of the list
  }
}

// ---- geometry

void TfrxComponent::SetLeft(long double value) {
  if (!isDesigning_ || !(restrictions_ & (1u << rfDontMove))) left_ = value;
}

void TfrxComponent::SetTop(long double value) {
  if (!isDesigning_ || !(restrictions_ & (1u << rfDontMove))) top_ = value;
}

void TfrxComponent::SetWidth(long double value) {
  if (!isDesigning_ || !(restrictions_ & (1u << rfDontSize))) width_ = value;
}

void TfrxComponent::SetHeight(long double value) {
  if (!isDesigning_ || !(restrictions_ & (1u << rfDontSize))) height_ = value;
}

void TfrxComponent::SetBounds(long double left, long double top, long double width, long double height) {
  SetLeft(left);
  SetTop(top);
  SetWidth(width);
  SetHeight(height);
}

long double TfrxComponent::GetAbsLeft() const {
  long double x = left_;
  for (const TfrxComponent* p = parent_; p && !p->IsKind(ckDialogPage); p = p->parent_) x += p->left_;
  return x;
}

long double TfrxComponent::GetAbsTop() const {
  long double y = top_;
  for (const TfrxComponent* p = parent_; p && !p->IsKind(ckDialogPage); p = p->parent_) y += p->top_;
  return y;
}

TfrxRectArea::TfrxRectArea(const TfrxComponent& c)
    : X(c.GetAbsLeft()), Y(c.GetAbsTop()), X1(c.GetAbsLeft() + c.Width()), Y1(c.GetAbsTop() + c.Height()) {}

// ---- font

void TfrxComponent::SetFont(const gfx::TFont* font) {
  if (font) font_->Assign(*font);
  parentFont_ = false;
}

void TfrxComponent::SetParentFont(bool value) {
  if (value && parent_) SetFont(parent_->font_.get());
  parentFont_ = value;
}

void TfrxComponent::FontChanged() {
  parentFont_ = false;
  for (TfrxComponent* child : objects_)
    if (child->parentFont_) child->SetParentFont(true);
}

void TfrxComponent::SetVisible(bool value) { visible_ = value; }

bool TfrxComponent::GetIsLoading() const { return isLoading_ || HasState(rtl::csLoading); }

bool TfrxComponent::GetIsAncestor() const { return HasState(rtl::csAncestor) || isAncestor_; }

void TfrxComponent::Loaded() { rtl::TComponent::Loaded(); }

void TfrxComponent::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  if (operation == rtl::opRemove && component) RemoveFreeNotification(component);
  if (bulk_ && component) {
    // The address of a freed object may come back as a new one.
    if (operation == rtl::opInsert) {
      bulk_->leaving.erase(component);
      bulk_->staying.push_back(component);
      ++bulk_->stayingVersion;
    } else if (bulk_->leaving.count(component)) {
      // The leaving objects hear of each other through their free-notice
      // links (every reference between report objects keeps one).
      bulk_->leaving.erase(component);
      if (HasState(rtl::csDestroying)) return;
      const std::vector<rtl::TComponent*> staying = bulk_->staying;  // a handler may free one
      const std::uint64_t version = bulk_->stayingVersion;
      for (rtl::TComponent* c : staying)
        if (bulk_ && (bulk_->stayingVersion == version ||
                      std::find(bulk_->staying.begin(), bulk_->staying.end(), c) != bulk_->staying.end()))
          NoticeRelay::Tell(c, component, operation);
      return;
    } else if (operation == rtl::opRemove) {
      auto it = std::find(bulk_->staying.begin(), bulk_->staying.end(), component);
      if (it != bulk_->staying.end()) {
        bulk_->staying.erase(it);
        ++bulk_->stayingVersion;
      }
    }
  }
  if (operation == rtl::opInsert || HasState(rtl::csDestroying)) return;
  rtl::TComponent::Notification(component, operation);
}

void TfrxComponent::ValidateRename(rtl::TComponent* component, const AnsiString& current, const AnsiString& newName) {
  auto* fr = dynamic_cast<TfrxComponent*>(component);
  if (parent_ || !fr || fr->TreeTop() != this || newName.empty() || rtl::AnsiSameText(current, newName))
    return rtl::TComponent::ValidateRename(component, current, newName);
  auto taken = [&] { return rtl::EComponentError("Компонент с именем "_cp + newName + " уже существует"_cp); };
  TfrxComponent* found = FindObject(newName);
  if (found && found != fr && found->Owner() == this) throw taken();
  // An object it owns off the tree keeps its name against renames. A
  // template being read takes its names even so: nothing finds an object
  // off the tree by name, and a report reading its template back after a
  // run must make anew the objects the run's script moved off the tree.
  if (!fr->GetIsLoading() && !OwnedNamesOffTheTree(newName, fr).empty()) throw taken();
}

std::vector<AnsiString> TfrxComponent::OwnedNamesOffTheTree(const AnsiString& name, const rtl::TComponent* except) {
  std::vector<AnsiString> names;
  // Asked only while the top owns more components than its tree holds.
  const TfrxNameIndex* index = IndexFor(this);
  if (!index || static_cast<std::size_t>(ComponentCount()) <= index->objects) return names;
  for (int i = 0; i < ComponentCount(); ++i) {
    rtl::TComponent* c = Components(i);
    if (c == except || c->Name().empty() || (!name.empty() && !rtl::AnsiSameText(c->Name(), name))) continue;
    // One moved into another report's tree answers to that report's names.
    auto* other = vuzFastCast<TfrxComponent>(c);
    if (!other || !other->GetReport()) names.push_back(c->Name());
  }
  return names;
}

// ---- names

void TfrxComponent::SetName(const AnsiString& name) {
  if (rtl::AnsiSameText(name, Name())) return;
  if (!name.empty()) {
    if (TfrxComponent* report = GetReport()) {
      TfrxComponent* found = report->FindObject(name);
      if (found && found != this) throw rtl::EDuplicateName(vuzResources().Get("prDupl"));
      if (GetIsAncestor()) throw rtl::Exception(rtl::Format(vuzResources().Get("clCantRen"), {Name()}));
    }
  }
  TfrxNameIndex* index = TreeTop()->nameIndex_.get();
  if (TreeTop() == this) index = nullptr;  // a top object is not in its own index
  if (index) index->Remove(this);          // the old name leaves...
  try {
    rtl::TComponent::SetName(name);
  } catch (...) {
    if (index) index->Add(this);
    throw;
  }
  if (index) index->Add(this);  // ...and the new one comes
}

void TfrxComponent::CreateUniqueName() {
  TfrxComponent* scope = GetReport();
  if (!scope) scope = parent_;
  if (!scope) return;
  TfrxNameIndex* index = IndexFor(scope);
  std::set<AnsiString> taken;  // the slow way: a scope below the top
  if (!index)
    for (TfrxComponent* c : scope->GetAllObjects()) taken.insert(Key(c->Name()));
  // Names the report's objects off its tree keep are not given either.
  std::set<AnsiString> offTree;
  if (index)
    for (const AnsiString& name : scope->OwnedNamesOffTheTree(AnsiString(), this)) offTree.insert(Key(name));
  const AnsiString baseName = BaseName();
  const AnsiString base = Key(baseName);
  long long n = index ? std::max(1LL, index->hints[base]) : 1;
  while (index ? index->Contains(baseName + rtl::IntToStr(n)) || offTree.count(Key(baseName + rtl::IntToStr(n))) != 0
               : taken.count(Key(baseName + rtl::IntToStr(n))) != 0)
    ++n;
  SetName(baseName + rtl::IntToStr(n));
  // A number passed over for a name kept off the tree is not taken in the tree.
  if ((index = IndexFor(scope)) && offTree.empty()) index->hints[base] = n + 1;
}

// ---- differences

namespace {
AnsiString Num(long double v) { return rtl::FloatToStr(v); }
AnsiString Quoted(const AnsiString& name, const AnsiString& value) { return " " + name + "=\"" + value + "\""; }
void AppendFontDiff(AnsiString& s, const gfx::TFont& f, const gfx::TFont& g, std::string_view separator) {
  auto add = [&](const char* name, std::string_view value) {
    s += separator;
    s += name;
    s += "=\"";
    s += value;
    s += '"';
  };
  if (f.Name() != g.Name()) add("Font.Name", vuzStrToXML(f.Name()));
  if (f.Size() != g.Size()) add("Font.Size", rtl::IntToStr(f.Size()));
  if (f.Color() != g.Color()) add("Font.Color", rtl::IntToStr(f.Color()));
  if (!(f.Style() == g.Style())) add("Font.Style", rtl::IntToStr(static_cast<int>(f.Style().Bits())));
  if (f.Charset() != g.Charset()) add("Font.Charset", rtl::IntToStr(f.Charset()));
}
}  // namespace

AnsiString TfrxComponent::Diff(TfrxComponent* other) { return InternalDiff(other); }

AnsiString TfrxComponent::InternalDiff(TfrxComponent* other) {
  AnsiString s;
  AppendInternalDiff(s, other);
  return s;
}

void TfrxComponent::AppendInternalDiff(AnsiString& s, TfrxComponent* other) {
  if (vuzFloatDiffers(left_, other->left_)) vuzAppendAttr(s, "l", Num(left_));
  if (IsKind(ckBand) || vuzFloatDiffers(top_, other->top_)) vuzAppendAttr(s, "t", Num(top_));
  bool autoWidth = false;
  if (IsKind(ckCustomMemoView)) {
    // The property is looked up once per class (a walk over all of them);
    // the last class asked answers without the map.
    thread_local std::unordered_map<const rtl::TClassInfo*, const rtl::TPropInfo*> autoWidthOf;
    thread_local const rtl::TClassInfo* lastClass = nullptr;
    thread_local const rtl::TPropInfo* lastProp = nullptr;
    const rtl::TClassInfo* cls = &ClassType();
    if (cls != lastClass) {
      auto [it, added] = autoWidthOf.try_emplace(cls, nullptr);
      if (added) it->second = cls->FindProperty("AutoWidth");
      lastClass = cls;
      lastProp = it->second;
    }
    if (lastProp) autoWidth = lastProp->GetOrd(*this) != 0;
  }
  if (!autoWidth && vuzFloatDiffers(width_, other->width_)) vuzAppendAttr(s, "w", Num(width_));
  if (vuzFloatDiffers(height_, other->height_)) vuzAppendAttr(s, "h", Num(height_));
  if (visible_ != other->visible_) vuzAppendAttr(s, "Visible", vuzValueToXML(rtl::Variant(visible_)));
  if (!parentFont_) AppendFontDiff(s, *font_, *other->font_, " ");
  if (parentFont_ != other->parentFont_) vuzAppendAttr(s, "ParentFont", vuzValueToXML(rtl::Variant(parentFont_)));
  if (Tag != other->Tag) vuzAppendAttr(s, "Tag", rtl::IntToStr(static_cast<long long>(Tag)));
}

AnsiString TfrxComponent::DiffFont(const gfx::TFont& f, const gfx::TFont& g, const AnsiString& separator) {
  AnsiString s;
  AppendFontDiff(s, f, g, separator);
  return s;
}

AnsiString TfrxComponent::AllDiff(TfrxComponent* other) {
  AnsiString s = StoredAttributes();
  if (other) s += " " + InternalDiff(other);
  if (IsA("TfrxNullBand")) s += Quoted("l", Num(left_)) + Quoted("t", Num(top_));
  return s;
}

// ---- aligning

void TfrxComponent::AlignChildren() {
  struct Item {
    AnsiString key;
    TfrxComponent* view;
    int align;
  };
  auto alignOf = [](const TfrxComponent* c) {
    // Every band of a table asks views of the same class or two.
    thread_local const rtl::TClassInfo* lastClass = nullptr;
    thread_local const rtl::TPropInfo* lastAlign = nullptr;
    const rtl::TClassInfo& cls = c->ClassType();
    if (&cls != lastClass) {
      lastAlign = cls.FindProperty("Align");
      lastClass = &cls;
    }
    return lastAlign ? static_cast<int>(lastAlign->GetOrd(*c)) : baNone;
  };
  // Views that are not aligned stay where they are (every row of a table):
  // asked first, before any list is made.
  if (std::none_of(objects_.begin(), objects_.end(),
                   [&](const TfrxComponent* c) { return c->IsKind(ckView) && alignOf(c) != baNone; }))
    return;
  std::vector<Item> list;
  bool sided = false;  // a view aligned to a side or to its neighbours' width
  for (TfrxComponent* c : objects_) {
    if (!c->IsKind(ckView)) continue;
    const int align = alignOf(c);
    sided = sided || align == baLeft || align == baWidth || align == baRight;
    list.push_back({AnsiString(), c, align});
  }
  // Only side alignment needs the views in the order of their left edges;
  // a band of plain views (every row of a table) skips making the keys.
  if (sided)
    for (Item& item : list) {
      const long double left = item.view->Left();
      item.key = left >= 0 ? "1" + rtl::Format("%9.2f", {rtl::Variant::FromExtended(left)})
                           : "0" + rtl::Format("%9.2f", {rtl::Variant::FromExtended(-left)});
    }
  // A sorted list that accepts duplicates, filled in child order: a key
  // already present goes in before its equals, so views at the same left
  // edge come last added first (two stacked views aligned to the left end
  // up in that order side by side). The keys left empty need no sorting.
  if (sided) {
    std::reverse(list.begin(), list.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const Item& a, const Item& b) { return rtl::AnsiCompareText(a.key, b.key) < 0; });
  }

  auto overlapsVertically = [](TfrxComponent* self, TfrxComponent* c) {
    if (c->GetAbsTop() >= self->GetAbsTop() + self->Height() - 0.0001L) return false;
    if (self->GetAbsTop() >= c->GetAbsTop() + c->Height() - 0.0001L) return false;
    return true;
  };
  auto neighbour = [&](std::size_t at, bool forward) -> TfrxComponent* {
    TfrxComponent* self = list[at].view;
    const bool width = list[at].align == baWidth;
    if (forward) {
      for (std::size_t k = at; k-- > 0;) {
        TfrxComponent* c = list[k].view;
        if (!overlapsVertically(self, c)) continue;
        if (width && c->Left() > self->Left()) continue;
        return c;
      }
    } else {
      for (std::size_t k = at + 1; k < list.size(); ++k) {
        TfrxComponent* c = list[k].view;
        if (!overlapsVertically(self, c)) continue;
        if (width && c->Left() + c->Width() < self->Left() + self->Width()) continue;
        return c;
      }
    }
    return nullptr;
  };

  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].align != baLeft && list[i].align != baWidth) continue;
    TfrxComponent* n = neighbour(i, true);
    list[i].view->SetLeft(n ? n->Left() + n->Width() : 0);
  }
  for (std::size_t i = list.size(); i-- > 0;) {
    TfrxComponent* v = list[i].view;
    if (list[i].align == baRight) {
      TfrxComponent* n = neighbour(i, false);
      v->SetLeft((n ? n->Left() : width_) - v->Width());
    } else if (list[i].align == baWidth) {
      TfrxComponent* n = neighbour(i, false);
      v->SetWidth((n ? n->Left() : width_) - v->Left());
    }
  }
  for (TfrxComponent* c : objects_) {
    if (!c->IsKind(ckView)) continue;
    switch (alignOf(c)) {
      case baCenter: c->SetLeft((width_ - c->Width()) / 2); break;
      case baBottom: c->SetTop(height_ - c->Height()); break;
      case baClient:
        c->SetLeft(0);
        c->SetTop(0);
        c->SetWidth(width_);
        c->SetHeight(height_);
        break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------- TfrxReportComponent

TfrxReportComponent::TfrxReportComponent(rtl::TComponent* owner) : TfrxComponent(owner) {}
TfrxReportComponent::TfrxReportComponent(rtl::TComponent* owner, std::uint16_t flags) : TfrxComponent(owner, flags) {}
TfrxReportComponent::~TfrxReportComponent() = default;

void TfrxReportComponent::BeforePrint() { SetSavedBounds(vuzRect(Left(), Top(), Width(), Height())); }

void TfrxReportComponent::AfterPrint() {
  const TfrxRect& r = SavedBounds();
  SetBounds(r.Left, r.Top, r.Right, r.Bottom);
}

TfrxRect TfrxReportComponent::GetRealBounds() {
  return vuzRect(GetAbsLeft(), GetAbsTop(), GetAbsLeft() + Width(), GetAbsTop() + Height());
}

// ---------------------------------------------------------------- reflection

namespace {
// Kept out of StaticClass, which every kind test and cast of an object asks:
// the building, inlined there, made each call save and restore registers.
[[gnu::noinline]] rtl::TClassInfo BuildComponentClass() {
  return rtl::TClassBuilder<TfrxComponent>("TfrxComponent", &rtl::TComponent::StaticClass()).Build();
}
}  // namespace

const rtl::TClassInfo& TfrxComponent::StaticClass() {
  static const rtl::TClassInfo info = BuildComponentClass();
  return info;
}

const rtl::TClassInfo& TfrxReportComponent::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxReportComponent>("TfrxReportComponent", &TfrxComponent::StaticClass())
          .Property("Description", &TfrxComponent::Description, &TfrxComponent::SetDescription)
          .Build();
  return info;
}

}  // namespace report
