/*
 * Defines the report bands: a base band that snaps its position and height to character cells on
 * dot-matrix pages and keeps a loop-free link to one child band, a data band that binds a data set
 * by object or by name and lays itself out in columns, and the published properties of every band
 * kind. Each kind's class description is built once, on first request, from small helpers that
 * publish shared groups of switches. vuzBands lists the kinds in the order that gives each its
 * band number. Removal notifications stop the child and data set links from outliving the objects
 * they point to.
 */
#include "report/vuzClassBands.h"

#include <cmath>
#include <unordered_set>

#include "report/codec/vuzXML.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassPage.h"
#include "report/vuzDataSet.h"

using rtl::operator""_cp;

namespace report {

// ---------------------------------------------------------------- TfrxBand

TfrxBand::TfrxBand(rtl::TComponent* owner) : TfrxReportComponent(owner) {}
// Both constructors only forward to TfrxReportComponent; the band adds no setup of its own here.
TfrxBand::TfrxBand(rtl::TComponent* owner, std::uint16_t flags) : TfrxReportComponent(owner, flags) {}

// The runtime's component destructor forgets the free notifications; the
// child may already be gone when a whole report is freed, so it is not
// touched here.
TfrxBand::~TfrxBand() = default;

// The description comes from the resource table under the key obBand; data bands use their own key
// instead.
AnsiString TfrxBand::GetDescription() const { return vuzResources().Get("obBand"); }

// True only when the band sits on a page of dot-matrix kind; a band with no page yet counts as
// being on an ordinary page, so its coordinates are stored unrounded.
bool TfrxBand::OnDotMatrixPage() const {
  const TfrxComponent* page = GetPage();
  return page && page->IsKind(ckDMPPage);
}

namespace {
// Whole cells: round(x / cell) x cell, halves to even.
long double SnapRound(long double x, long double cell) { return std::nearbyint(x / cell) * cell; }
}  // namespace

// On a dot-matrix page the left edge moves to the nearest whole character column before it is
// stored: with a cell of 10, 24 becomes 20 and 26 becomes 30, while 25 (2.5 cells) goes to the
// even 20 and 35 goes to 40.
void TfrxBand::SetLeft(long double value) {
  if (OnDotMatrixPage()) value = SnapRound(value, fr1CharX);
  TfrxReportComponent::SetLeft(value);
}

// Top snaps to character rows the same way, but uses the vertical cell fr1CharY rather than
// fr1CharX.
void TfrxBand::SetTop(long double value) {
  if (OnDotMatrixPage()) value = SnapRound(value, fr1CharY);
  TfrxReportComponent::SetTop(value);
}

// Height is snapped like Top, so on a dot-matrix page a band spans whole rows; a height of half a
// row or less rounds to zero.
void TfrxBand::SetHeight(long double value) {
  if (OnDotMatrixPage()) value = SnapRound(value, fr1CharY);
  TfrxReportComponent::SetHeight(value);
}

// Only stores the flag; nothing here lays the band out again.
void TfrxBand::SetVertical(bool v) { vertical_ = v; }

// Validation runs before the equality test, so even setting the current child again checks the
// chain; a null child skips the walk and clears the link.
void TfrxBand::SetChild(TfrxChild* child) {
  // The chain from the new child must not lead back here. The band itself
  // is refused too, and a chain that already loops elsewhere (a damaged
  // template) is walked only once round.
  std::unordered_set<const TfrxBand*> visited;
  // Follows child_ links starting at the new child: if C's child is this band, setting C throws,
  // and the walk also throws at once when child is this band itself.
  for (const TfrxBand* b = child; b; b = b->child_) {
    if (b == this) throw rtl::Exception(vuzResources().Get("clCirRefNotAllow"));
    // insert returns false for a band already met, which ends the walk instead of circling
    // forever.
    if (!visited.insert(b).second) break;
  }
  if (child_ == child) return;
  // The old child no longer needs to tell this band when it goes.
  if (child_) RemoveFreeNotification(child_);
  child_ = child;
  // Registered so that Notification clears child_ if the child is freed while still linked.
  if (child_) FreeNotificationAlways(child_);
}

// The base handles the removal first; after that, only a removed child affects this band, by
// dropping the link.
void TfrxBand::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TfrxReportComponent::Notification(component, operation);
  if (operation == rtl::opRemove && component && component == child_) child_ = nullptr;
}

// Returns the index of the last table entry whose class this band's class is or derives from;
// searching from the end gives a class that matches several entries the highest index. A band
// matching none, such as a plain TfrxBand, TfrxDataBand or TfrxNullBand, also gets 0, which is the
// report title's number.
int TfrxBand::BandNumber() const {
  const auto& table = vuzBands();
  for (int i = kBandKindCount - 1; i >= 0; --i)
    if (ClassType().InheritsFrom(*table[static_cast<std::size_t>(i)])) return i;
  return 0;
}

// Removes the first Tfrx and then the first Band from the class name: TfrxDataBand4 gives Data4,
// TfrxGroupHeader gives GroupHeader, TfrxNullBand gives Null, and TfrxBand gives an empty string.
AnsiString TfrxBand::GetBandName() const {
  AnsiString name = ClassName();
  if (auto at = name.find("Tfrx"); at != AnsiString::npos) name.erase(at, 4);
  if (auto at = name.find("Band"); at != AnsiString::npos) name.erase(at, 4);
  return name;
}

// ---------------------------------------------------------------- TfrxDataBand

TfrxDataBand::TfrxDataBand(rtl::TComponent* owner) : TfrxBand(owner) {}
TfrxDataBand::TfrxDataBand(rtl::TComponent* owner, std::uint16_t flags) : TfrxBand(owner, flags) {}

// Built on first request and owned by the band: a user data set with no owner, whose range ends
// after a row count that starts at the current RowCount. SetRowCount keeps that count in step
// afterwards. The method is const yet creates the set, so the member has to be mutable.
TfrxUserDataSet* TfrxDataBand::VirtualDataSet() const {
  if (!virtualDataSet_) {
    virtualDataSet_ = std::make_unique<TfrxUserDataSet>(nullptr);
    virtualDataSet_->SetRangeEnd(reCount);
    virtualDataSet_->SetRangeEndCount(rowCount_);
  }
  return virtualDataSet_.get();
}

// Destroying the band also destroys the virtual data set it owns, if one was made.
TfrxDataBand::~TfrxDataBand() = default;

AnsiString TfrxDataBand::GetDescription() const { return vuzResources().Get("obDataBand"); }

// After binding, the stored name follows the bound set's UserName, and it is cleared when no set
// ends up bound, so no old name is kept once the link is dropped.
void TfrxDataBand::SetDataSet(TfrxDataSet* dataSet) {
  BindDataSet(dataSet_, dataSet);
  dataSetName_ = dataSet_ ? dataSet_->UserName() : AnsiString();
}

// A bound set's current UserName wins, so a renamed set is reported by its new name; with none
// bound, the name last given to SetDataSetName is returned even if no set of that name was found.
AnsiString TfrxDataBand::GetDataSetName() const { return dataSet_ ? dataSet_->UserName() : dataSetName_; }

// The name is kept as given even when FindDataSet finds nothing; the current binding is passed to
// the lookup along with the name.
void TfrxDataBand::SetDataSetName(const AnsiString& name) {
  dataSetName_ = name;
  BindDataSet(dataSet_, FindDataSet(dataSet_, name));
}

// The requested count is clamped to the page's MaxColumns, or to TfrxReportPage::kMaxColumns when
// the parent is not a report page. A cut is reported through vuzReportColumnsCut with the asked
// and allowed counts before clamping: asking 6 on a page allowing 4 reports 6 and 4 and stores 4.
// Any value at or under the limit is stored unchanged, zero and negatives included.
void TfrxDataBand::SetColumns(int v) {
  // More columns than the page holds would print rows beyond its edge.
  const auto* page = dynamic_cast<const TfrxReportPage*>(Parent());
  const int limit = page ? page->MaxColumns() : TfrxReportPage::kMaxColumns;
  if (v > limit) {
    vuzReportColumnsCut(this, v, limit);
    v = limit;
  }
  columns_ = v;
}

// The count is passed on only if the virtual data set already exists; otherwise VirtualDataSet
// picks it up when it builds the set.
void TfrxDataBand::SetRowCount(int n) {
  rowCount_ = n;
  if (virtualDataSet_) virtualDataSet_->SetRangeEndCount(n);
}

// Column numbers run from 1, and any number past Columns wraps to 1; starting column 1 resets
// MaxY. The left edge becomes (n − 1) × (ColumnWidth + ColumnGap), so width 100 and gap 10 put
// column 3 at 220.
void TfrxDataBand::SetCurColumn(int n) {
  if (n > columns_) n = 1;
  curColumn_ = n;
  if (curColumn_ == 1) MaxY = 0;
  SetLeft((curColumn_ - 1) * (columnWidth_ + columnGap_));
}

// A removed data set clears only the object link; dataSetName_ is left as it was, so
// GetDataSetName then reports the stored name.
void TfrxDataBand::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TfrxBand::Notification(component, operation);
  if (operation == rtl::opRemove && component && component == dataSet_) dataSet_ = nullptr;
}

// ---------------------------------------------------------------- TfrxGroupHeader

AnsiString TfrxGroupHeader::Diff(TfrxComponent* other) {
  // The band's stored difference, plus a DrillName attribute only while drill-down is on; with
  // drill-down off, the name is not written at all.
  AnsiString s = TfrxBand::Diff(other);
  if (drillDown_) s += " DrillName=\"" + drillName_ + "\"";
  return s;
}

// ---------------------------------------------------------------- reflection

namespace {

// What every band publishes, after TfrxReportComponent's own.
template <class C>
rtl::TClassBuilder<C>& Common(rtl::TClassBuilder<C>& b) {
  // Chained in stored order, each Default or Stored call qualifying the property just before it,
  // so Restrictions defaults to 0 and Visible to true. The three event properties are handler
  // names kept as strings and typed as TfrxNotifyEvent.
  return b.Property("Font", &TfrxComponent::Font, &TfrxComponent::SetFont)
      .Stored(&TfrxComponent::IsFontStored)
      .Property("Height", &TfrxComponent::Height, &TfrxComponent::SetHeight)
      .Property("Left", &TfrxComponent::Left, &TfrxComponent::SetLeft)
      .Property("ParentFont", &TfrxComponent::ParentFont, &TfrxComponent::SetParentFont)
      .Default(true)
      .Set("Restrictions", RestrictionsType(), &TfrxComponent::Restrictions, &TfrxComponent::SetRestrictions)
      .Default(0)
      .Property("Top", &TfrxComponent::Top, &TfrxComponent::SetTop)
      .Property("Vertical", &TfrxBand::Vertical, &TfrxBand::SetVertical)
      .Default(false)
      .Property("Visible", &TfrxComponent::Visible, &TfrxComponent::SetVisible)
      .Default(true)
      .Property("Width", &TfrxComponent::Width, &TfrxComponent::SetWidth)
      .Property(
          "OnAfterCalcHeight", [](const C& c) { return c.OnAfterCalcHeight; },
          [](C& c, const AnsiString& v) { c.OnAfterCalcHeight = v; })
      .OfType("TfrxNotifyEvent")
      .Property(
          "OnAfterPrint", [](const C& c) { return c.OnAfterPrint; },
          [](C& c, const AnsiString& v) { c.OnAfterPrint = v; })
      .OfType("TfrxNotifyEvent")
      .Property(
          "OnBeforePrint", [](const C& c) { return c.OnBeforePrint; },
          [](C& c, const AnsiString& v) { c.OnBeforePrint = v; })
      .OfType("TfrxNotifyEvent");
}

// Boolean switches, default False unless given.
template <class C, class G, class S>
void Switch(rtl::TClassBuilder<C>& b, const char* name, G getter, S setter, bool def = false) {
  // Publishes a boolean with its default; in this file only PrintOnFirstPage and PrintOnLastPage
  // pass true.
  b.Property(name, getter, setter).Default(def);
}

template <class C>
void PubAllowSplit(rtl::TClassBuilder<C>& b) {
  // Each Pub helper publishes one property under the same name and accessors for every band kind
  // that calls it, so those kinds store it alike.
  Switch(b, "AllowSplit", &TfrxBand::AllowSplit, &TfrxBand::SetAllowSplit);
}
template <class C>
void PubChild(rtl::TClassBuilder<C>& b) {
  // Declared through the band base: TfrxChild itself publishes a Child, and
  // its class cannot name itself while it is being described.
  b.Property(
      "Child", [](const C& c) -> TfrxBand* { return c.Child(); },
      [](C& c, TfrxBand* v) {
        // A non-null value that is not a TfrxChild is refused with EPropertyError; null passes
        // through and clears the link, and SetChild may still throw on a loop.
        auto* child = dynamic_cast<TfrxChild*>(v);
        if (v && !child) throw rtl::EPropertyError("Недопустимое значение свойства"_cp);
        c.SetChild(child);
      });
}
template <class C>
void PubKeepChild(rtl::TClassBuilder<C>& b) {
  Switch(b, "KeepChild", &TfrxBand::KeepChild, &TfrxBand::SetKeepChild);
}
template <class C>
void PubPrintChildIfInvisible(rtl::TClassBuilder<C>& b) {
  Switch(b, "PrintChildIfInvisible", &TfrxBand::PrintChildIfInvisible, &TfrxBand::SetPrintChildIfInvisible);
}
template <class C>
void PubStartNewPage(rtl::TClassBuilder<C>& b) {
  Switch(b, "StartNewPage", &TfrxBand::StartNewPage, &TfrxBand::SetStartNewPage);
}
template <class C>
void PubStretched(rtl::TClassBuilder<C>& b) {
  Switch(b, "Stretched", &TfrxBand::Stretched, &TfrxBand::SetStretched);
}
template <class C>
void PubOutlineText(rtl::TClassBuilder<C>& b) {
  b.Property("OutlineText", &TfrxBand::OutlineText, &TfrxBand::SetOutlineText);
}

// The title's set: report title, summary and child.
template <class C>
const rtl::TClassInfo& TitleLike(const char* name) {
  // A static inside a template gives one description for each band class; the name is read only on
  // the first call for that class.
  static const rtl::TClassInfo info = [name] {
    rtl::TClassBuilder<C> b(name, &TfrxBand::StaticClass());
    b.Creatable();
    PubAllowSplit(b);
    PubChild(b);
    PubKeepChild(b);
    PubPrintChildIfInvisible(b);
    PubStartNewPage(b);
    PubStretched(b);
    return b.Build();
  }();
  return info;
}

template <class C>
const rtl::TClassInfo& DataBandKind(const char* name) {
  // These data band kinds publish nothing of their own and take every property from TfrxDataBand,
  // their parent here.
  static const rtl::TClassInfo info = rtl::TClassBuilder<C>(name, &TfrxDataBand::StaticClass()).Creatable().Build();
  return info;
}

}  // namespace

// Built once on the first call, with the report component's description as parent; every band kind
// below names this one or TfrxDataBand's as its parent.
const rtl::TClassInfo& TfrxBand::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxBand> b("TfrxBand", &TfrxReportComponent::StaticClass());
    Common(b);
    return b.Build();
  }();
  return info;
}

// Report title, summary and child share one property set through TitleLike, each under its own
// class name.
const rtl::TClassInfo& TfrxReportTitle::StaticClass() { return TitleLike<TfrxReportTitle>("TfrxReportTitle"); }
const rtl::TClassInfo& TfrxReportSummary::StaticClass() { return TitleLike<TfrxReportSummary>("TfrxReportSummary"); }
const rtl::TClassInfo& TfrxChild::StaticClass() { return TitleLike<TfrxChild>("TfrxChild"); }

// The page header has no AllowSplit, KeepChild or StartNewPage, and its PrintOnFirstPage defaults
// to true.
const rtl::TClassInfo& TfrxPageHeader::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxPageHeader> b("TfrxPageHeader", &TfrxBand::StaticClass());
    b.Creatable();
    PubChild(b);
    PubPrintChildIfInvisible(b);
    Switch(b, "PrintOnFirstPage", &TfrxPageHeader::PrintOnFirstPage, &TfrxPageHeader::SetPrintOnFirstPage, true);
    PubStretched(b);
    return b.Build();
  }();
  return info;
}

// The page footer publishes only its two print switches, both defaulting to true, and has no
// Child.
const rtl::TClassInfo& TfrxPageFooter::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxPageFooter> b("TfrxPageFooter", &TfrxBand::StaticClass());
    b.Creatable();
    Switch(b, "PrintOnFirstPage", &TfrxPageFooter::PrintOnFirstPage, &TfrxPageFooter::SetPrintOnFirstPage, true);
    Switch(b, "PrintOnLastPage", &TfrxPageFooter::PrintOnLastPage, &TfrxPageFooter::SetPrintOnLastPage, true);
    return b.Build();
  }();
  return info;
}

// The header's set is the title set plus ReprintOnNewPage.
const rtl::TClassInfo& TfrxHeader::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxHeader> b("TfrxHeader", &TfrxBand::StaticClass());
    b.Creatable();
    PubAllowSplit(b);
    PubChild(b);
    PubKeepChild(b);
    PubPrintChildIfInvisible(b);
    Switch(b, "ReprintOnNewPage", &TfrxHeader::ReprintOnNewPage, &TfrxHeader::SetReprintOnNewPage);
    PubStartNewPage(b);
    PubStretched(b);
    return b.Build();
  }();
  return info;
}

// The footer's set is the title set without StartNewPage.
const rtl::TClassInfo& TfrxFooter::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxFooter> b("TfrxFooter", &TfrxBand::StaticClass());
    b.Creatable();
    PubAllowSplit(b);
    PubChild(b);
    PubKeepChild(b);
    PubPrintChildIfInvisible(b);
    PubStretched(b);
    return b.Build();
  }();
  return info;
}

// Columns defaults to 0; DataSet and DataSetName are both published, the name through
// GetDataSetName so that it is still written when no set is bound.
const rtl::TClassInfo& TfrxDataBand::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxDataBand> b("TfrxDataBand", &TfrxBand::StaticClass());
    b.Creatable();
    PubAllowSplit(b);
    PubChild(b);
    b.Property("Columns", &TfrxDataBand::Columns, &TfrxDataBand::SetColumns).Default(0);
    b.Property("ColumnWidth", &TfrxDataBand::ColumnWidth, &TfrxDataBand::SetColumnWidth);
    b.Property("ColumnGap", &TfrxDataBand::ColumnGap, &TfrxDataBand::SetColumnGap);
    b.Property("DataSet", &TfrxDataBand::DataSet, &TfrxDataBand::SetDataSet);
    b.Property("DataSetName", &TfrxDataBand::GetDataSetName, &TfrxDataBand::SetDataSetName);
    Switch(b, "FooterAfterEach", &TfrxDataBand::FooterAfterEach, &TfrxDataBand::SetFooterAfterEach);
    PubKeepChild(b);
    Switch(b, "KeepFooter", &TfrxDataBand::KeepFooter, &TfrxDataBand::SetKeepFooter);
    Switch(b, "KeepHeader", &TfrxDataBand::KeepHeader, &TfrxDataBand::SetKeepHeader);
    Switch(b, "KeepTogether", &TfrxDataBand::KeepTogether, &TfrxDataBand::SetKeepTogether);
    PubOutlineText(b);
    PubPrintChildIfInvisible(b);
    Switch(b, "PrintIfDetailEmpty", &TfrxDataBand::PrintIfDetailEmpty, &TfrxDataBand::SetPrintIfDetailEmpty);
    b.Property("RowCount", &TfrxDataBand::RowCount, &TfrxDataBand::SetRowCount);
    PubStartNewPage(b);
    PubStretched(b);
    b.Property(
         "OnMasterDetail", [](const TfrxDataBand& c) { return c.OnMasterDetail; },
         [](TfrxDataBand& c, const AnsiString& v) { c.OnMasterDetail = v; })
        .OfType("TfrxNotifyEvent");
    return b.Build();
  }();
  return info;
}

const rtl::TClassInfo& TfrxMasterData::StaticClass() { return DataBandKind<TfrxMasterData>("TfrxMasterData"); }
const rtl::TClassInfo& TfrxDetailData::StaticClass() { return DataBandKind<TfrxDetailData>("TfrxDetailData"); }
const rtl::TClassInfo& TfrxSubdetailData::StaticClass() { return DataBandKind<TfrxSubdetailData>("TfrxSubdetailData"); }
const rtl::TClassInfo& TfrxDataBand4::StaticClass() { return DataBandKind<TfrxDataBand4>("TfrxDataBand4"); }
const rtl::TClassInfo& TfrxDataBand5::StaticClass() { return DataBandKind<TfrxDataBand5>("TfrxDataBand5"); }
const rtl::TClassInfo& TfrxDataBand6::StaticClass() { return DataBandKind<TfrxDataBand6>("TfrxDataBand6"); }

// Adds Condition and the drill-down switches to the band properties; DrillName, published last, is
// also what Diff writes while DrillDown is on.
const rtl::TClassInfo& TfrxGroupHeader::StaticClass() {
  static const rtl::TClassInfo info = [] {
    using G = TfrxGroupHeader;
    rtl::TClassBuilder<G> b("TfrxGroupHeader", &TfrxBand::StaticClass());
    b.Creatable();
    PubAllowSplit(b);
    PubChild(b);
    b.Property("Condition", &G::Condition, &G::SetCondition);
    Switch(b, "DrillDown", &G::DrillDown, &G::SetDrillDown);
    Switch(b, "ExpandDrillDown", &G::ExpandDrillDown, &G::SetExpandDrillDown);
    PubKeepChild(b);
    Switch(b, "KeepTogether", &G::KeepTogether, &G::SetKeepTogether);
    Switch(b, "ReprintOnNewPage", &G::ReprintOnNewPage, &G::SetReprintOnNewPage);
    PubOutlineText(b);
    PubPrintChildIfInvisible(b);
    Switch(b, "ResetPageNumbers", &G::ResetPageNumbers, &G::SetResetPageNumbers);
    Switch(b, "ShowFooterIfDrillDown", &G::ShowFooterIfDrillDown, &G::SetShowFooterIfDrillDown);
    Switch(b, "ShowChildIfDrillDown", &G::ShowChildIfDrillDown, &G::SetShowChildIfDrillDown);
    PubStartNewPage(b);
    PubStretched(b);
    b.Property("DrillName", &G::DrillName, &G::SetDrillName);
    return b.Build();
  }();
  return info;
}

// The group footer's set is the footer's set plus HideIfSingleDataRecord.
const rtl::TClassInfo& TfrxGroupFooter::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxGroupFooter> b("TfrxGroupFooter", &TfrxBand::StaticClass());
    b.Creatable();
    PubAllowSplit(b);
    PubChild(b);
    Switch(b, "HideIfSingleDataRecord", &TfrxGroupFooter::HideIfSingleDataRecord,
           &TfrxGroupFooter::SetHideIfSingleDataRecord);
    PubKeepChild(b);
    PubPrintChildIfInvisible(b);
    PubStretched(b);
    return b.Build();
  }();
  return info;
}

// Column headers add only Child and Stretched to the common band properties.
const rtl::TClassInfo& TfrxColumnHeader::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxColumnHeader> b("TfrxColumnHeader", &TfrxBand::StaticClass());
    b.Creatable();
    PubChild(b);
    PubStretched(b);
    return b.Build();
  }();
  return info;
}

// Column footers publish nothing beyond the common band properties.
const rtl::TClassInfo& TfrxColumnFooter::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxColumnFooter>("TfrxColumnFooter", &TfrxBand::StaticClass()).Creatable().Build();
  return info;
}

// PrintOnTop defaults to false.
const rtl::TClassInfo& TfrxOverlay::StaticClass() {
  static const rtl::TClassInfo info = [] {
    rtl::TClassBuilder<TfrxOverlay> b("TfrxOverlay", &TfrxBand::StaticClass());
    b.Creatable();
    Switch(b, "PrintOnTop", &TfrxOverlay::PrintOnTop, &TfrxOverlay::SetPrintOnTop);
    return b.Build();
  }();
  return info;
}

// The null band publishes nothing beyond the common band properties.
const rtl::TClassInfo& TfrxNullBand::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxNullBand>("TfrxNullBand", &TfrxBand::StaticClass()).Creatable().Build();
  return info;
}

// A kind's index in this table is the band number BandNumber returns, so inserting or reordering
// entries renumbers every kind after that point. Filling the table asks each kind for its
// description, so the first call builds all of the listed descriptions.
const std::array<const rtl::TClassInfo*, kBandKindCount>& vuzBands() {
  static const std::array<const rtl::TClassInfo*, kBandKindCount> table = {
      &TfrxReportTitle::StaticClass(),  &TfrxReportSummary::StaticClass(), &TfrxPageHeader::StaticClass(),
      &TfrxPageFooter::StaticClass(),   &TfrxHeader::StaticClass(),        &TfrxFooter::StaticClass(),
      &TfrxMasterData::StaticClass(),   &TfrxDetailData::StaticClass(),    &TfrxSubdetailData::StaticClass(),
      &TfrxDataBand4::StaticClass(),    &TfrxDataBand5::StaticClass(),     &TfrxDataBand6::StaticClass(),
      &TfrxGroupHeader::StaticClass(),  &TfrxGroupFooter::StaticClass(),   &TfrxChild::StaticClass(),
      &TfrxColumnHeader::StaticClass(), &TfrxColumnFooter::StaticClass(),  &TfrxOverlay::StaticClass(),
  };
  return table;
}

}  // namespace report
