/*
 * Each dataset adds itself to a process-wide list when built and leaves it when destroyed, but
 * only while that list exists. Name lookups walk either that list or the report's own item
 * collection, chosen by the report's services. The base cursor keeps a record number and an end
 * flag, and leaves the real movement to event handlers. A RangeEnd of reCount caps the cursor at
 * RangeEndCount. Collection items bind a dataset by object or by name and ask the report to watch
 * it for freeing.
 */
#include "report/vuzDataSet.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"

namespace report {

const rtl::TEnumType& RangeBeginType() {
  // The names follow the order of the enum values they name, so reordering one means reordering
  // the other.
  static const rtl::TEnumType type{"TfrxRangeBegin", {"rbFirst", "rbCurrent"}};
  return type;
}

const rtl::TEnumType& RangeEndType() {
  static const rtl::TEnumType type{"TfrxRangeEnd", {"reLast", "reCurrent", "reCount"}};
  return type;
}

// ---------------------------------------------------------------- the global list

namespace {
std::unique_ptr<TfrxGlobalDataSetList>& GlobalList() {
  // Null until vuzCreateDataSetList runs and again after vuzFreeDataSetList; callers check for
  // null.
  static std::unique_ptr<TfrxGlobalDataSetList> list;
  return list;
}
}  // namespace

void TfrxGlobalDataSetList::Add(TfrxDataSet* d) {
  // Ignores null and datasets already present, and records the index each new dataset gets in
  // items_.
  if (!d || positions_.count(d)) return;
  positions_.emplace(d, items_.size());
  items_.push_back(d);
}

// The slot becomes a null hole, so the indices stored for the other datasets stay valid.
// Compaction starts once the holes are more than half the vector. With 10 slots, the sixth removal
// gives 12 > 10 and compacts.
void TfrxGlobalDataSetList::Remove(TfrxDataSet* d) {
  auto it = positions_.find(d);
  if (it == positions_.end()) return;
  items_[it->second] = nullptr;
  positions_.erase(it);
  if (++holes_ * 2 > items_.size()) Compact();
}

void TfrxGlobalDataSetList::Compact() {
  // Removing the holes shifts the survivors down, so every stored index is rebuilt and the hole
  // count reset.
  std::erase(items_, nullptr);
  holes_ = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) positions_[items_[i]] = i;
}

TfrxGlobalDataSetList* vuzDataSetList() { return GlobalList().get(); }
void vuzCreateDataSetList() {
  // Calling it again keeps the existing list.
  if (!GlobalList()) GlobalList() = std::make_unique<TfrxGlobalDataSetList>();
}
// Datasets still alive stay unregistered; from then on their constructors and destructors see no
// list and skip it.
void vuzFreeDataSetList() { GlobalList().reset(); }

TfrxDataSet* vuzFindDataSet(TfrxDataSet* defaultDataSet, const AnsiString& name, rtl::TComponent* owner) {
  if (name.empty()) return nullptr;
  if (!owner) return defaultDataSet;
  TfrxGlobalDataSetList* list = vuzDataSetList();
  if (!list) return defaultDataSet;
  // The report test is by class name, so only two holders that both derive from TfrxReport exclude
  // each other. A dataset held by any other component matches for every report.
  const bool ownerIsReport = owner->ClassType().InheritsFrom("TfrxReport");
  for (TfrxDataSet* d : list->Items()) {
    if (!d || !rtl::AnsiSameText(d->UserName(), name)) continue;
    rtl::TComponent* holder = d->Owner();
    // Two reports never see each other's datasets.
    if (ownerIsReport && holder && holder != owner && holder->ClassType().InheritsFrom("TfrxReport")) continue;
    return d;
  }
  return defaultDataSet;
}

void vuzGetDataSetList(rtl::TStrings& list) {
  // Clears the target first, then skips holes, unnamed datasets and disabled ones.
  list.Clear();
  if (TfrxGlobalDataSetList* all = vuzDataSetList())
    for (TfrxDataSet* d : all->Items())
      if (d && !d->UserName().empty() && d->Enabled()) list.AddObject(d->UserName(), d);
}

// ---------------------------------------------------------------- TfrxDataSet

TfrxDataSet::TfrxDataSet(rtl::TComponent* owner) : TfrxDialogComponent(owner) {
  // A dataset built while no list exists is never registered, and its later removal is a no-op.
  if (TfrxGlobalDataSetList* list = vuzDataSetList()) list->Add(this);
}

TfrxDataSet::~TfrxDataSet() {
  if (TfrxGlobalDataSetList* list = vuzDataSetList()) list->Remove(this);
}

WideString TfrxDataSet::GetDisplayText(const AnsiString&) { return WideString(); }
// Base defaults for a dataset with no fields: a width of 10, numeric type and a Null value.
int TfrxDataSet::GetDisplayWidth(const AnsiString&) { return 10; }
TfrxFieldType TfrxDataSet::GetFieldType(const AnsiString&) { return fftNumeric; }
rtl::Variant TfrxDataSet::GetValue(const AnsiString&) { return rtl::Variant::Null(); }

bool TfrxDataSet::HasField(const AnsiString& field) {
  // Builds the whole field list on each call, so each check costs a full GetFieldList.
  rtl::TStringList list;
  GetFieldList(list);
  return list.IndexOf(field) >= 0;
}

void TfrxDataSet::Open() {
  if (OnOpen) OnOpen(this);
}

void TfrxDataSet::Close() {
  if (OnClose) OnClose(this);
}

void TfrxDataSet::First() {
  // The state is reset before OnFirst, so the handler sees record 0 with no end flag.
  recNo_ = 0;
  eof_ = false;
  if (OnFirst) OnFirst(this);
}

void TfrxDataSet::Next() {
  eof_ = false;
  ++recNo_;
  // With reCount, stepping past the last counted record puts recNo back on that record and sets
  // the end flag without calling OnNext. With a count of 3 and recNo 2, recNo becomes 3, is reset
  // to 2, and Eof turns true.
  if (rangeEnd_ == reCount && recNo_ >= rangeEndCount_) {
    recNo_ = rangeEndCount_ - 1;
    eof_ = true;
    return;
  }
  if (OnNext) OnNext(this);
}

void TfrxDataSet::Prior() {
  // Moves back without checking the range start and leaves the end flag as it was.
  --recNo_;
  if (OnPrior) OnPrior(this);
}

bool TfrxDataSet::Eof() {
  // Only reCount can give true here: with a count of 0, Eof is true right after First. The handler
  // gets the result by reference and may change it in either direction.
  bool result = rangeEnd_ == reCount && (recNo_ >= rangeEndCount_ || eof_);
  if (OnCheckEOF) OnCheckEOF(this, result);
  return result;
}

// The count is known only for a range that starts at the first record and ends at a fixed count;
// every other range reports 0.
int TfrxDataSet::RecordCount() { return rangeBegin_ == rbFirst && rangeEnd_ == reCount ? rangeEndCount_ : 0; }

void TfrxDataSet::SetName(const AnsiString& name) {
  TfrxDialogComponent::SetName(name);
  // In effect, UserName takes the new name only while it is empty. After SetName("DS1") fills an
  // empty UserName, SetName("DS2") leaves it as "DS1".
  if (!name.empty() && (userName_.empty() || userName_ == name)) userName_ = name;
}

void TfrxDataSet::SetUserName(const AnsiString& value) {
  // Blank names are rejected after trimming, but an accepted value is stored with its spaces.
  if (rtl::Trim(value).empty()) throw rtl::Exception(vuzResources().Get("prInvProp"));
  userName_ = value;
}

// ---------------------------------------------------------------- TfrxUserDataSet

TfrxUserDataSet::TfrxUserDataSet(rtl::TComponent* owner) : TfrxDataSet(owner) {}

rtl::Variant TfrxUserDataSet::GetValue(const AnsiString& field) {
  // Both handlers fill the same Variant in turn, starting from Null, so OnNewGetValue sees
  // OnGetValue's value and may overwrite it.
  rtl::Variant value = rtl::Variant::Null();
  if (OnGetValue) OnGetValue(field, value);
  if (OnNewGetValue) OnNewGetValue(this, field, value);
  return value;
}

WideString TfrxUserDataSet::GetDisplayText(const AnsiString& field) {
  WideString text;
  auto textOf = [](const rtl::Variant& v) { return v.IsNull() || v.IsEmpty() ? WideString() : v.AsWideString(); };
  // Each handler gets a fresh Null and the later handler's text wins, even when it is empty. A
  // Null or Empty result becomes an empty string.
  if (OnGetValue) {
    rtl::Variant v = rtl::Variant::Null();
    OnGetValue(field, v);
    text = textOf(v);
  }
  if (OnNewGetValue) {
    rtl::Variant v = rtl::Variant::Null();
    OnNewGetValue(this, field, v);
    text = textOf(v);
  }
  return text;
}

// ---------------------------------------------------------------- database bases

TfrxCustomDBDataSet::TfrxCustomDBDataSet(rtl::TComponent* owner) : TfrxDataSet(owner) {}

int TfrxCustomDBDataSet::FieldsCount() {
  rtl::TStringList list;
  // Counts whatever GetFieldList leaves in a sorted list.
  list.SetSorted(true);
  GetFieldList(list);
  return list.Count();
}

// Scans the lines in order and returns the first match. With "CUST_ID=Customer",
// ConvertAlias("customer") gives "CUST_ID" and GetAlias("cust_id") gives "Customer".
AnsiString TfrxCustomDBDataSet::ConvertAlias(const AnsiString& alias) const {
  for (int i = 0; i < aliases_->Count(); ++i)
    if (rtl::AnsiSameText(aliases_->ValueFromIndex(i), alias)) return aliases_->Names(i);
  return alias;
}

AnsiString TfrxCustomDBDataSet::GetAlias(const AnsiString& field) const {
  for (int i = 0; i < aliases_->Count(); ++i)
    if (rtl::AnsiSameText(aliases_->Names(i), field)) return aliases_->ValueFromIndex(i);
  return field;
}

void TfrxCustomDatabase::BeforeConnect(bool& connected) {
  // Only a TfrxReport with a handler is told; the handler may change connected through the
  // reference.
  auto* report = dynamic_cast<TfrxReport*>(GetReport());
  if (report && report->OnBeforeConnect) report->OnBeforeConnect(this, connected);
}

void TfrxCustomDatabase::AfterDisconnect() {
  auto* report = dynamic_cast<TfrxReport*>(GetReport());
  if (report && report->OnAfterDisconnect) report->OnAfterDisconnect(this);
}

// ---------------------------------------------------------------- the report's datasets

void TfrxDataSetItem::SetDataSet(TfrxDataSet* dataSet) {
  dataSet_ = dataSet;
  // The stored name is a snapshot of UserName taken now; binding null also clears it.
  dataSetName_ = dataSet ? dataSet->UserName() : AnsiString();
  WatchDataSet();
}

void TfrxDataSetItem::WatchDataSet() {
  // The report frees this item when the dataset goes, wherever the dataset
  // lives (the program's are on its forms).
  auto* owner = dynamic_cast<TfrxReportDataSets*>(Collection());
  // Nothing is watched unless the item sits in a TfrxReportDataSets whose report is set.
  if (dataSet_ && owner && owner->Report()) owner->Report()->FreeNotificationAlways(dataSet_);
}

// A bound dataset's current UserName wins, so renaming the dataset renames the item.
AnsiString TfrxDataSetItem::DataSetName() const { return dataSet_ ? dataSet_->UserName() : dataSetName_; }

void TfrxDataSetItem::SetDataSetName(const AnsiString& name) {
  dataSetName_ = name;
  if (name.empty()) {
    dataSet_ = nullptr;
    return;
  }
  auto* owner = dynamic_cast<TfrxReportDataSets*>(Collection());
  // The current binding is passed as the default. Through the global list an unknown name keeps
  // the old dataset, while the report's own collection returns null. With no owning report the
  // binding is left unchanged.
  if (owner && owner->Report()) dataSet_ = owner->Report()->FindDataSet(dataSet_, name);
  WatchDataSet();
}

TfrxReportDataSets::TfrxReportDataSets(TfrxComponent* report)
    : rtl::TCollection(rtl::TCollection::Of<TfrxDataSetItem>(), report), report_(report) {}

void TfrxReportDataSets::Add(TfrxDataSet* dataSet) {
  static_cast<TfrxDataSetItem*>(TCollection::Add())->SetDataSet(dataSet);
}

TfrxDataSetItem* TfrxReportDataSets::Find(const TfrxDataSet* dataSet) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->DataSet() == dataSet) return GetItem(i);
  return nullptr;
}

TfrxDataSetItem* TfrxReportDataSets::Find(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (TfrxDataSet* d = GetItem(i)->DataSet(); d && rtl::AnsiSameText(d->UserName(), name)) return GetItem(i);
  return nullptr;
}

void TfrxReportDataSets::Delete(const AnsiString& name) {
  // Nothing happens when no bound item has that name.
  if (TfrxDataSetItem* item = Find(name)) delete item;
}

void TfrxReportDataSets::Initialize() {
  for (int i = 0; i < Count(); ++i)
    if (TfrxDataSet* d = GetItem(i)->DataSet()) {
      // The report is set before Initialize so the dataset's own Initialize can use it; unbound
      // items are skipped.
      d->SetReport(report_);
      d->Initialize();
    }
}

void TfrxReportDataSets::Finalize() {
  for (int i = 0; i < Count(); ++i)
    if (TfrxDataSet* d = GetItem(i)->DataSet()) d->Finalize();
}

// ---------------------------------------------------------------- reflection

const rtl::TClassInfo& TfrxDataSet::StaticClass() {
  // The defaults match the field initialisers in TfrxDataSet.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxDataSet>("TfrxDataSet", &TfrxDialogComponent::StaticClass())
          .Property("Enabled", &TfrxDataSet::Enabled, &TfrxDataSet::SetEnabled)
          .Default(true)
          .Enum("RangeBegin", RangeBeginType(), &TfrxDataSet::RangeBegin, &TfrxDataSet::SetRangeBegin)
          .Default(rbFirst)
          .Enum("RangeEnd", RangeEndType(), &TfrxDataSet::RangeEnd, &TfrxDataSet::SetRangeEnd)
          .Default(reLast)
          .Property("RangeEndCount", &TfrxDataSet::RangeEndCount, &TfrxDataSet::SetRangeEndCount)
          .Default(0)
          .Property("UserName", &TfrxDataSet::UserName, &TfrxDataSet::SetUserName)
          .Event("OnCheckEOF")
          .Event("OnFirst")
          .Event("OnNext")
          .Event("OnPrior")
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxUserDataSet::StaticClass() {
  // The Fields setter copies the lines into the dataset's own list through Assign.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxUserDataSet>("TfrxUserDataSet", &TfrxDataSet::StaticClass())
          .Creatable()
          .Property("Fields", &TfrxUserDataSet::Fields, &TfrxUserDataSet::SetFields)
          .Event("OnGetValue")
          .Event("OnNewGetValue")
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxCustomDBDataSet::StaticClass() {
  // The source flags live in TfrxDataSet but are published only from this database base.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxCustomDBDataSet>("TfrxCustomDBDataSet", &TfrxDataSet::StaticClass())
          .Property("CloseDataSource", &TfrxDataSet::CloseDataSource, &TfrxDataSet::SetCloseDataSource)
          .Default(false)
          .Property("FieldAliases", &TfrxCustomDBDataSet::FieldAliases, &TfrxCustomDBDataSet::SetFieldAliases)
          .Property("OpenDataSource", &TfrxDataSet::OpenDataSource, &TfrxDataSet::SetOpenDataSource)
          .Default(true)
          .Event("OnClose")
          .Event("OnOpen")
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxCustomDatabase::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxCustomDatabase>("TfrxCustomDatabase", &TfrxDialogComponent::StaticClass()).Build();
  return info;
}

const rtl::TClassInfo& TfrxDataSetItem::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxDataSetItem>("TfrxDataSetItem", &rtl::TCollectionItem::StaticClass())
          .Property("DataSet", &TfrxDataSetItem::DataSet, &TfrxDataSetItem::SetDataSet)
          .Property("DataSetName", &TfrxDataSetItem::DataSetName, &TfrxDataSetItem::SetDataSetName)
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxReportDataSets::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxReportDataSets>("TfrxReportDataSets", &rtl::TCollection::StaticClass()).Build();
  return info;
}

}  // namespace report

namespace report {

void TfrxComponent::BindDataSet(TfrxDataSet*& field, TfrxDataSet* dataSet) {
  // Rebinding the same dataset is a no-op. Otherwise the old dataset's notification is dropped
  // before the new one is watched, so each bound dataset has exactly one watch from here.
  if (field == dataSet) return;
  if (field) RemoveFreeNotification(field);
  field = dataSet;
  if (field) FreeNotificationAlways(field);
}

TfrxDataSet* TfrxComponent::FindDataSet(TfrxDataSet* defaultDataSet, const AnsiString& name) const {
  TfrxComponent* report = GetReport();
  TfrxReportServices* services = GetReportServices();
  // Falls back to the global list when there is no report, no services, or the services ask for
  // it. Otherwise only the report's collection is searched, and an unknown name gives null rather
  // than the default.
  if (!report || !services || services->UseGlobalDataSetList()) return vuzFindDataSet(defaultDataSet, name, report);
  TfrxReportDataSets* sets = services->ReportDataSets();
  TfrxDataSetItem* item = sets ? sets->Find(name) : nullptr;
  return item ? item->DataSet() : nullptr;
}

}  // namespace report
