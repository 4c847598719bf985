// The report object: construction, clearing, the tree's services, datasets,
// loading and saving, and its reflection. Running and progress are in
// vuzClassReportRun.cpp.
#include "report/vuzClassReport.h"

#include <utility>

#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/textcase.h"
#include "report/codec/vuzXML.h"
#include "report/res/vuzRes.h"
#include "report/vuzEngine.h"
#include "report/vuzProgress.h"
#include "report/vuzUtils.h"
#include "report/vuzXMLSerializer.h"

namespace report {

// ---------------------------------------------------------------- hooks

TfrxReportHooks& vuzReportHooks() {
  // A function-local static, made on the first call and shared by every report made afterwards.
  // Hooks placed on it before a report is constructed decide that report's timer, engine and
  // preview pages.
  static TfrxReportHooks hooks;
  return hooks;
}

namespace {

// The store a report uses until the preview layer installs the real one: it
// counts pages and routes progress, enough for a run to report its pages.
class TfrxBasicPreviewPages : public TfrxCustomPreviewPages {
 public:
  // count_ holds the pages counted. CurPage changes only in Clear, AddPage and
  // ClearFirstPassPages.
  explicit TfrxBasicPreviewPages(TfrxReport* report) : TfrxCustomPreviewPages(report), report_(report) {}
  int GetCount() override { return count_; }
  void Clear() override {
    count_ = 0;
    CurPage = -1;
  }
  // Initialize and Finish bracket a run with the report's progress start and stop for ptRunning.
  void Initialize() override { report_->InternalOnProgressStart(ptRunning); }
  void AddObject(TfrxComponent*) override {}
  // A page is counted only when CurPage runs past the count or the action is apAdd; otherwise an
  // existing page is written over. With count 2 and CurPage 1, CurPage becomes 2, which is ≥ 2, so
  // the count becomes 3 and progress reports page 3. The action then returns to apWriteOver, so
  // apAdd covers a single page.
  void AddPage(TfrxComponent*) override {
    ++CurPage;
    if (CurPage >= count_ || AddPageAction == apAdd) {
      ++count_;
      CurPage = count_ - 1;
      report_->InternalOnProgress(ptRunning, CurPage + 1);
      AddPageAction = apWriteOver;
    }
  }
  void AddSourcePage(TfrxComponent*) override {}
  void AddToSourcePage(TfrxComponent*) override {}
  // The count at the start of a pass is remembered so ClearFirstPassPages drops exactly the pages
  // that pass added. With 3 pages at BeginPass and 5 later, the count returns to 3 and CurPage to
  // 2.
  void BeginPass() override { passStart_ = count_; }
  void ClearFirstPassPages() override {
    count_ = passStart_;
    CurPage = count_ - 1;
  }
  void Finish() override { report_->InternalOnProgressStop(ptRunning); }
  void IncLogicalPageNumber() override {}
  void ResetLogicalPageNumber() override {}
  // No positions, anchors, bands or Y values are kept here; these calls return fixed values.
  int GetCurPosition() override { return 0; }
  int GetAnchorCurPosition() override { return -1; }
  int GetLogicalPageNo() override { return CurPage + 1; }
  // The engine's TotalPages is used when an engine is attached, else the pages counted here.
  int GetLogicalTotalPages() override { return Engine ? Engine->TotalPages : count_; }
  bool BandExists(TfrxComponent*) override { return false; }
  long double GetLastY(long double) override { return 0; }

 private:
  TfrxReport* report_;
  int count_ = 0;
  int passStart_ = 0;
};

// Joins the errors heading to the collected messages in ReportErrors and LoadFromStream.
constexpr const char* kCRLF = "\r\n";

}  // namespace

// ---------------------------------------------------------------- preview seams

TfrxCustomPreview::~TfrxCustomPreview() {
  // The report forgets its preview and preview form only when this object is its current preview.
  if (Report) Report->PreviewDestroyed(this);
}

// ---------------------------------------------------------------- construction

TfrxReport::TfrxReport(rtl::TComponent* owner) : TfrxComponent(owner) {
  version_ = "4.14";
  dataSets_ = std::make_unique<TfrxReportDataSets>(this);
  variables_ = std::make_unique<TfrxVariables>();
  // Each report owns its script. AddRTTI gives it every binding module started by then, with
  // ExtendedIdentifiers already set.
  script_ = std::make_unique<script::TfsScript>();
  script_->ExtendedIdentifiers = true;
  script_->AddRTTI();
  TfrxReportHooks& hooks = vuzReportHooks();
  // A timer from the hooks, if they supply one. It starts disabled, with interval 50, and calls
  // OnTimer.
  timer_ = hooks.CreateTimer ? hooks.CreateTimer() : vuzCreateTimer();
  timer_->SetInterval(50);
  timer_->SetEnabled(false);
  timer_->OnTimer = [this] { OnTimer(); };
  engineOptions_ = std::make_unique<TfrxEngineOptions>();
  previewOptions_ = std::make_unique<TfrxPreviewOptions>();
  printOptions_ = std::make_unique<TfrxPrintOptions>();
  reportOptions_ = std::make_unique<TfrxReportOptions>();
  reportOptions_->SetReport(this);
  iniFile_ = "\\Software\\Dodo Vavezev";
  scriptText_ = std::make_unique<rtl::TStringList>();
  // emptyScriptText_ is what GetScriptText hands out while writing with StoreInDFM off.
  emptyScriptText_ = std::make_unique<rtl::TStringList>();
  expressionCache_ = vuzCreateExpressionCache(*this);
  errors_ = std::make_unique<rtl::TStringList>();
  // Sorted with duplicates ignored: a message raised by many objects is listed once, and the list
  // reads in sorted order.
  errors_->Duplicates = rtl::dupIgnore;
  errors_->SetSorted(true);
  styles_ = std::make_unique<TfrxStyles>(this);
  sysVariables_ = std::make_unique<rtl::TStringList>();
  // sysVariableIndex_ is built from the system variable names. Any change to the list clears it.
  sysVariables_->OnChange = [this](rtl::TObject*) { sysVariableIndex_.clear(); };
  enabledDataSets_ = std::make_unique<TfrxReportDataSets>(this);
  showProgress_ = true;
  storeInDFM_ = true;
  // SetEngine links to preview pages only if they exist, while SetPreviewPages links both ways.
  // Whichever of the two runs second completes the links between engine and pages.
  SetEngine(hooks.CreateEngine ? hooks.CreateEngine(*this) : std::make_unique<TfrxEngine>(this));
  SetPreviewPages(hooks.CreatePreviewPages ? hooks.CreatePreviewPages(*this)
                                           : std::make_unique<TfrxBasicPreviewPages>(this));
  drillState_ = std::make_unique<rtl::TStringList>();
  // DoClear last, once every member exists, fills in the defaults: script language and text, and
  // the system variables.
  DoClear();
}

TfrxReport::~TfrxReport() {
  // The timer is stopped first, so OnTimer does not fire while the report is torn down.
  timer_->SetEnabled(false);
  // The component-level Clear frees the child objects only; the options and collections go with
  // their unique_ptr members.
  TfrxComponent::Clear();
  if (previewForm_) {
    // previewForm_ is nulled before Close, so the report no longer points at the form being
    // closed.
    TfrxCustomPreviewForm* form = previewForm_;
    previewForm_ = nullptr;
    form->Close();
  }
  // Detaches the current preview: its Report and PreviewPages are reset.
  SetPreview(nullptr);
  parentReportObject_.reset();
  progress_.reset();
  // The engine is reset before the preview pages, whose address it holds.
  engine_.reset();
  previewPages_.reset();
  expressionCache_.reset();
}

// Binds the engine's terminate and double-pass callbacks to this report and links it with the
// current preview pages both ways. A null engine only empties the member.
void TfrxReport::SetEngine(std::unique_ptr<TfrxCustomEngine> engine) {
  engine_ = std::move(engine);
  if (!engine_) return;
  engine_->OnSetTerminated = [this](bool value) { SetTerminated(value); };
  engine_->OnGetDoublePass = [this] { return engineOptions_->DoublePass; };
  engine_->PreviewPages = previewPages_.get();
  if (previewPages_) previewPages_->Engine = engine_.get();
}

// The engine and the preview both keep raw pointers to the pages, so each is repointed at the new
// store.
void TfrxReport::SetPreviewPages(std::unique_ptr<TfrxCustomPreviewPages> pages) {
  previewPages_ = std::move(pages);
  if (previewPages_) previewPages_->Engine = engine_.get();
  if (engine_) engine_->PreviewPages = previewPages_.get();
  if (preview_) preview_->PreviewPages = previewPages_.get();
}

// ---------------------------------------------------------------- clearing

void TfrxReport::Clear() { DoClear(); }

void TfrxReport::DoClear() {
  // The report's own Clear frees everything: the parent's objects lose
  // their ancestor marks first, which a component's Clear would keep.
  SetParentReport(AnsiString());
  TfrxComponent::Clear();
  // The collections and option groups are emptied, and the data set and its name are dropped.
  dataSets_->Clear();
  variables_->Clear();
  engineOptions_->Clear();
  previewOptions_->Clear();
  printOptions_->Clear();
  reportOptions_->Clear();
  styles_->Clear();
  dataSet_ = nullptr;
  dataSetName_.clear();
  dotMatrixReport_ = false;
  SetParentReport(AnsiString());
  // The default script is PascalScript with three lines: begin, an empty line, end.
  scriptLanguage_ = "PascalScript";
  scriptText_->Clear();
  scriptText_->Add("begin");
  scriptText_->Add("");
  scriptText_->Add("end.");

  sysVariables_->Clear();
  // These nine names are refilled on every clear. Each Add fires OnChange, which drops the name
  // index.
  for (const char* name : {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#", "CopyName#"})
    sysVariables_->Add(name);

  // The names of the script's run-dialogs, start and stop handlers are cleared too.
  OnRunDialogs.clear();
  OnStartReport.clear();
  OnStopReport.clear();
}

AnsiString TfrxReport::GetDescription() const { return vuzResources().Get("obReport"); }

TfrxComponent* TfrxReport::FindAncestor(const rtl::TComponent& object) {
  // Without a parent template nothing has an ancestor.
  if (!parentReportObject_) return nullptr;
  // The report's own ancestor is the parent template's report, whatever the
  // report is named: the reports the program makes and loads have no name.
  if (&object == this) return parentReportObject_.get();
  // A nameless object has no counterpart in the parent.
  if (object.Name().empty()) return nullptr;
  // Other objects are matched by name inside the parent template's report.
  return parentReportObject_->FindObject(object.Name());
}

// Pages are the report's direct children. at() throws std::out_of_range for an index outside the
// list.
TfrxComponent* TfrxReport::Pages(int index) const { return Objects().at(static_cast<std::size_t>(index)); }

int TfrxReport::PagesCount() const { return static_cast<int>(Objects().size()); }

void TfrxReport::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TfrxComponent::Notification(component, operation);
  // Only removals matter, and only while the report is not being destroyed and its dataset list
  // exists. Both lists are scanned backwards, so deleting an item does not shift the ones still to
  // visit.
  if (operation != rtl::opRemove || !component || !dataSets_ || HasState(rtl::csDestroying)) return;
  // A dataset being destroyed is no longer of its class when its removal is
  // told: it is known by its address.
  for (TfrxReportDataSets* list : {dataSets_.get(), enabledDataSets_.get()})
    for (int i = list->Count() - 1; i >= 0; --i)
      if (list->GetItem(i)->DataSet() == component) delete list->GetItem(i);
  // Only the pointer is cleared; dataSetName_ keeps the name.
  if (dataSet_ == component) dataSet_ = nullptr;
}

// A null dataset is ignored.
void TfrxReport::WatchDataSet(TfrxDataSet* dataSet) {
  // The program's datasets live on its forms, not in the report: the report
  // asks to hear of their end itself.
  if (dataSet) FreeNotificationAlways(dataSet);
}

// The destruction of a preview that is not the current one changes nothing.
void TfrxReport::PreviewDestroyed(TfrxCustomPreview* preview) {
  if (preview_ != preview) return;
  preview_ = nullptr;
  previewForm_ = nullptr;
}

// Passing null fully detaches the current preview. A new preview gets this report and the current
// pages, then Init.
void TfrxReport::SetPreview(TfrxCustomPreview* value) {
  if (preview_ && !value) {
    preview_->Report = nullptr;
    preview_->PreviewPages = nullptr;
    previewForm_ = nullptr;
  }
  preview_ = value;
  if (value) {
    value->Report = this;
    value->PreviewPages = previewPages_.get();
    value->Init();
  }
}

// The variables are copied into the report's own list through Assign.
void TfrxReport::SetVariables(const TfrxVariables* value) { variables_->Assign(value); }

// Null empties the styles. Otherwise they are copied, then Apply runs.
void TfrxReport::SetStyles(const TfrxStyles* value) {
  if (!value) {
    styles_->Clear();
    return;
  }
  styles_->Assign(value);
  styles_->Apply();
}

// While writing with StoreInDFM off, an empty list is returned so no script goes into the stream.
rtl::TStrings* TfrxReport::GetScriptText() const {
  if (HasState(rtl::csWriting) && !storeInDFM_) return emptyScriptText_.get();
  return scriptText_.get();
}

// Datasets, Variables and Style are streamed as custom properties through the collection codecs,
// and each is written only when it has items. With StoreInDFM off during writing, none is defined.
void TfrxReport::DefineProperties(rtl::TFiler& filer) {
  TfrxComponent::DefineProperties(filer);
  // StoreInDFM concerns the program's own form streams, not templates.
  if (HasState(rtl::csWriting) && !storeInDFM_) return;
  auto define = [&](const char* name, rtl::TCollection& collection) {
    filer.DefineProperty(
        name, [this, &collection](rtl::TReader& reader) { vuzReadCollection(collection, reader, this); },
        [this, &collection](rtl::TWriter& writer) { vuzWriteCollection(collection, writer, this); },
        collection.Count() > 0);
  };
  define("Datasets", *dataSets_);
  define("Variables", *variables_);
  define("Style", *styles_);
}

// ---------------------------------------------------------------- datasets

TfrxDataSet* TfrxReport::GetDataset(const AnsiString& alias) const {
  // Null when the alias is unknown or its item holds no dataset.
  TfrxDataSetItem* item = dataSets_->Find(alias);
  return item ? item->DataSet() : nullptr;
}

// Splits a name such as Customers."Name" at the first .": here at is 9, so the alias is Customers.
// The field is taken from at+2, giving Name", and pop_back removes the closing quote. Without ."
// both outputs stay empty. An unknown alias still fills the field.
void TfrxReport::GetDatasetAndField(const AnsiString& complexName, TfrxDataSet*& dataSet, AnsiString& field) const {
  dataSet = nullptr;
  field.clear();
  const std::size_t at = complexName.find(".\"");
  if (at == AnsiString::npos) return;
  // The alias is looked up in place: this runs for every field of every row.
  TfrxDataSetItem* item = dataSets_->Find(std::string_view(complexName).substr(0, at));
  dataSet = item ? item->DataSet() : nullptr;
  field.assign(complexName, at + 2);
  if (!field.empty()) field.pop_back();
}

AnsiString TfrxReport::GetAlias(TfrxDataSet* dataSet) const {
  if (!dataSet) return AnsiString();
  // A dataset missing from the report's list gets the resource text for a dataset not included,
  // not its name.
  if (dataSets_->Find(dataSet)) return dataSet->UserName();
  return vuzResources().Get("clDSNotIncl");
}

// Entries without a dataset are skipped, and with onlyDB so are user datasets. Each name is stored
// with its dataset as the list object.
void TfrxReport::GetDataSetList(rtl::TStrings& list, bool onlyDB) const {
  list.Clear();
  for (int i = 0; i < dataSets_->Count(); ++i) {
    TfrxDataSet* d = dataSets_->GetItem(i)->DataSet();
    if (!d) continue;
    if (onlyDB && d->IsA("TfrxUserDataSet")) continue;
    list.AddObject(d->UserName(), d);
  }
}

void TfrxReport::GetActiveDataSetList(rtl::TStrings& list) const {
  // UseGlobalDataSetList puts the global list in place of the report's enabled datasets.
  if (engineOptions_->UseGlobalDataSetList) {
    vuzGetDataSetList(list);
    return;
  }
  list.Clear();
  for (int i = 0; i < enabledDataSets_->Count(); ++i)
    if (TfrxDataSet* d = enabledDataSets_->GetItem(i)->DataSet()) list.AddObject(d->UserName(), d);
}

void TfrxReport::SetDataSet(TfrxDataSet* value) {
  dataSet_ = value;
  dataSetName_ = value ? value->UserName() : AnsiString();
  WatchDataSet(value);
}

// An attached dataset's current name takes precedence; the stored name is used only while none is
// attached.
AnsiString TfrxReport::DataSetName() const { return dataSet_ ? dataSet_->UserName() : dataSetName_; }

void TfrxReport::SetDataSetName(const AnsiString& value) {
  dataSetName_ = value;
  // FindDataSet gets the current dataset and the new name, and whatever it returns is watched.
  dataSet_ = FindDataSet(dataSet_, value);
  WatchDataSet(dataSet_);
}

// ---------------------------------------------------------------- the data page

void TfrxReport::CheckDataPage() {
  // Looks for the first TfrxDataPage anywhere in the tree. One is made only when the class is
  // registered and creatable.
  TfrxComponent* dataPage = nullptr;
  for (TfrxComponent* c : GetAllObjects())
    if (c->IsA("TfrxDataPage")) {
      dataPage = c;
      break;
    }
  if (!dataPage) {
    const rtl::TClassInfo* info = rtl::GetClassInfo("TfrxDataPage");
    if (!info || !info->CanCreate()) return;  // the class is not linked into this program
    dataPage = dynamic_cast<TfrxComponent*>(info->Create(this));
    if (!dataPage) return;
    if (dataPage->Parent() != this) dataPage->SetParent(this);
    // The page is named Data unless an object already has that name; then it gets a unique name.
    if (FindObject("Data"))
      dataPage->CreateUniqueName();
    else
      dataPage->SetName("Data");
    // To the first child position: the other children move behind it.
    std::vector<TfrxComponent*> others;
    for (TfrxComponent* c : Objects())
      if (c != dataPage) others.push_back(c);
    // Detaching and re-adding each other child appends it after the data page, so that page comes
    // first: [Page1, Page2, Data] becomes [Data, Page1, Page2].
    for (TfrxComponent* c : others) {
      c->SetParent(nullptr);
      c->SetParent(this);
    }
  }
  // The dialog components are collected first, because moving them changes the tree being walked.
  std::vector<TfrxComponent*> dialogComponents;
  for (TfrxComponent* c : GetAllObjects())
    if (c->IsA("TfrxDialogComponent")) dialogComponents.push_back(c);
  // Every dialog component moves onto the data page in one row at top 20, with lefts 60, 124, 188
  // and so on.
  long double left = 60;
  for (TfrxComponent* c : dialogComponents) {
    c->SetParent(dataPage);
    c->SetLeft(left);
    c->SetTop(20);
    left += 64;
  }
}

// ---------------------------------------------------------------- loading and saving

namespace {

// Each character code moved by delta, modulo 256.
AnsiString ShiftPassword(const AnsiString& text, int delta) {
  // Arithmetic wraps modulo 256. 'A' (65) with delta -10 gives 55, and +10 gives 65 back; code 5
  // with -10 gives 251.
  AnsiString out = text;
  for (char& ch : out) ch = static_cast<char>(static_cast<unsigned char>(ch) + delta);
  return out;
}

// Makes an ownerless instance of a registered class. It yields null when the class is absent,
// cannot be created, or is not a T; in that last case the object made is deleted.
template <class T>
std::unique_ptr<T> CreateRegistered(const rtl::TClassInfo* info) {
  if (!info || !info->CanCreate()) return nullptr;
  rtl::TObject* object = info->Create(nullptr);
  auto* typed = dynamic_cast<T*>(object);
  if (!typed) {
    delete object;
    return nullptr;
  }
  return std::unique_ptr<T>(typed);
}

}  // namespace

// The encoder and decoder shift by opposite amounts, so each undoes the other.
AnsiString vuzEncodeReportPassword(const AnsiString& plain) { return ShiftPassword(plain, -10); }
AnsiString vuzDecodeReportPassword(const AnsiString& stored) { return ShiftPassword(stored, 10); }

void TfrxReport::ReportErrors() {
  // Nothing is shown when there are no errors; otherwise one handler call gets the heading and
  // every collected message.
  if (errors_->Count() == 0) return;
  vuzCommonErrorHandler(this, vuzResources().Get("clErrors") + kCRLF + errors_->Text());
}

// Steps: decompress, decrypt, read the objects, put back the program's settings, then check the
// password. Read errors are collected, not thrown. Only an exception that is not an rtl::Exception
// escapes, and only after the settings are put back.
void TfrxReport::LoadFromStream(rtl::TStream& stream) {
  errors_->Clear();
  passwordRefused_ = false;
  rtl::TStream* source = &stream;

  // When a compressor class is registered the stream goes through it. If Decompress returns false,
  // the stream is read as given.
  std::unique_ptr<TfrxCustomCompressor> compressor = CreateRegistered<TfrxCustomCompressor>(vuzCompressorClass());
  if (compressor) {
    compressor->Report = this;
    compressor->IsFR3File = true;
    try {
      compressor->CreateStream();
      if (compressor->Decompress(stream)) source = compressor->Stream();
    } catch (const rtl::Exception& e) {
      // A decompression failure is reported and the load stops before anything is read into the
      // report.
      compressor.reset();
      errors_->Add(vuzResources().Get("clDecompressError"));
      vuzCommonErrorHandler(this, vuzResources().Get("clErrors") + kCRLF + e.Message());
      return;
    }
  }

  // Decryption uses the hidden password that the program set on the report options.
  reportOptions_->Password = reportOptions_->HiddenPassword;
  bool decrypted = false;
  std::unique_ptr<TfrxCustomCrypter> crypter = CreateRegistered<TfrxCustomCrypter>(vuzCrypterClass());
  if (crypter) {
    try {
      crypter->CreateStream();
      // decrypted also decides later whether the stored password is decoded and whether the
      // password check is skipped.
      decrypted = crypter->Decrypt(*source, reportOptions_->Password);
      if (decrypted) source = crypter->Stream();
    } catch (const rtl::Exception& e) {
      crypter.reset();
      errors_->Add(vuzResources().Get("clDecryptError"));
      vuzCommonErrorHandler(this, vuzResources().Get("clErrors") + kCRLF + e.Message());
      return;
    }
  }

  // What a template must not change: the running program's settings.
  TfrxEngineOptions engineCopy;
  // The engine options are copied with Assign, and three program settings are also copied field by
  // field.
  engineCopy.Assign(engineOptions_.get());
  engineCopy.DestroyForms = engineOptions_->DestroyForms;
  engineCopy.EnableThreadSafe = engineOptions_->EnableThreadSafe;
  engineCopy.UseGlobalDataSetList = engineOptions_->UseGlobalDataSetList;
  TfrxPreviewOptions previewCopy;
  previewCopy.Assign(previewOptions_.get());
  const AnsiString savedIniFile = iniFile_;
  TfrxCustomPreview* const savedPreview = preview_;
  const bool savedOldStyleProgress = oldStyleProgress_;
  const bool savedShowProgress = showProgress_;
  const bool savedStoreInDFM = storeInDFM_;

  // Runs after every outcome. It frees the crypter and compressor, clears loadStream_, makes sure
  // the data page exists, and puts back the program's settings.
  auto restore = [&] {
    crypter.reset();
    compressor.reset();
    loadStream_ = nullptr;
    CheckDataPage();
    {
      TfrxEngineOptions& e = *engineOptions_;
      // Of the engine options, ConvertNulls, IgnoreDevByZero and DoublePass keep the template's
      // values; everything else returns to the program's copy.
      const bool convertNulls = e.ConvertNulls, ignoreDevByZero = e.IgnoreDevByZero, doublePass = e.DoublePass;
      e.Assign(&engineCopy);
      e.DestroyForms = engineCopy.DestroyForms;
      e.EnableThreadSafe = engineCopy.EnableThreadSafe;
      e.UseGlobalDataSetList = engineCopy.UseGlobalDataSetList;
      e.ConvertNulls = convertNulls;
      e.IgnoreDevByZero = ignoreDevByZero;
      e.DoublePass = doublePass;
    }
    {
      TfrxPreviewOptions& p = *previewOptions_;
      // The outline, thumbnail and page-cache settings keep the template's values; the other
      // preview options return to the program's copy.
      const bool outlineVisible = p.OutlineVisible, outlineExpand = p.OutlineExpand,
                 thumbnailVisible = p.ThumbnailVisible;
      const int outlineWidth = p.OutlineWidth, pagesInCache = p.PagesInCache;
      p.Assign(&previewCopy);
      p.OutlineVisible = outlineVisible;
      p.OutlineWidth = outlineWidth;
      p.OutlineExpand = outlineExpand;
      p.PagesInCache = pagesInCache;
      p.ThumbnailVisible = thumbnailVisible;
    }
    iniFile_ = savedIniFile;
    // The preview saved before loading is put back in place.
    if (preview_ != savedPreview) preview_ = savedPreview;
    oldStyleProgress_ = savedOldStyleProgress;
    showProgress_ = savedShowProgress;
    storeInDFM_ = savedStoreInDFM;
    // Without decryption the password was stored in shifted form, so it is decoded back to plain
    // text.
    if (!decrypted) reportOptions_->Password = vuzDecodeReportPassword(reportOptions_->Password);
  };

  // loading_ is cleared on every path out of the read. loadStream_ points at the stream actually
  // read, which may be the decrypted or decompressed one.
  loading_ = true;
  loadStream_ = source;
  try {
    TfrxComponent::LoadFromStream(*source);
    loading_ = false;
  } catch (const TfrxInvalidXMLException& e) {
    loading_ = false;
    errors_->Add(decrypted ? vuzResources().Get(kInvalidPasswordKey) : e.Message());
  } catch (const rtl::Exception& e) {
    loading_ = false;
    errors_->Add(e.Message());
  } catch (...) {
    loading_ = false;
    restore();
    throw;
  }
  restore();

  // InfoOnly discards what was read. Errors are shown when the password check is skipped or
  // passes; otherwise passwordRefused_ is set and the report is cleared.
  if (reportOptions_->InfoOnly) {
    DoClear();
  } else if (reloading_ || engineOptions_->EnableThreadSafe || decrypted || reportOptions_->CheckPassword()) {
    ReportErrors();
  } else {
    passwordRefused_ = true;
    DoClear();
  }
}

// Output flows writer → crypter stream → compressor stream → the caller's stream. A compressor and
// a crypter are used only when Compressed is set or a password is given, and only if their classes
// are registered.
void TfrxReport::SaveToStream(rtl::TStream& stream, bool saveChildren, bool saveDefaultValues, bool useGetAncestor) {
  std::unique_ptr<TfrxCustomCompressor> compressor;
  if (reportOptions_->Compressed) compressor = CreateRegistered<TfrxCustomCompressor>(vuzCompressorClass());
  std::unique_ptr<TfrxCustomCrypter> crypter;
  if (!reportOptions_->Password.empty()) crypter = CreateRegistered<TfrxCustomCrypter>(vuzCrypterClass());
  rtl::TStream* target = &stream;
  if (compressor) {
    compressor->Report = this;
    compressor->IsFR3File = true;
    compressor->CreateStream();
    target = compressor->Stream();
  }
  rtl::TStream* afterCrypt = target;
  if (crypter) {
    crypter->CreateStream();
    target = crypter->Stream();
  }

  // PrevPassword records the password. Without a crypter the password is written in shifted form.
  // The scope guard puts back the plain password and the preview even when writing throws.
  const AnsiString password = reportOptions_->Password;
  reportOptions_->PrevPassword = password;
  if (!crypter) reportOptions_->Password = vuzEncodeReportPassword(password);
  TfrxCustomPreview* const savedPreview = preview_;
  // preview_ is null while the report is written.
  preview_ = nullptr;
  {
    rtl::ScopeGuard restore([&] {
      preview_ = savedPreview;
      reportOptions_->Password = password;
    });
    // Ancestor comparison is forced while the report has a parent report.
    TfrxComponent::SaveToStream(*target, saveChildren, saveDefaultValues, useGetAncestor || !parentReport_.empty());
  }
  // The encrypted data goes into the stream after the crypter, which is the compressor's stream or
  // the caller's. Compression runs last, into the caller's stream.
  if (crypter) crypter->Crypt(*afterCrypt, password);
  if (compressor) compressor->Compress(stream);
}

// Clears first, so a missing file leaves an empty report and returns false. With
// exceptionIfNotFound, TFileStream is opened anyway and raises. fileName_ is set before loading.
bool TfrxReport::LoadFromFile(const AnsiString& fileName, bool exceptionIfNotFound) {
  DoClear();
  fileName_.clear();
  const bool exists = rtl::FileExists(fileName);
  if (exists || exceptionIfNotFound) {
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    fileName_ = fileName;
    LoadFromStream(stream);
  }
  // A report whose password was not given is no report of that file: the
  // caller is told, and saving would not quietly overwrite the file.
  if (passwordRefused_) {
    fileName_.clear();
    return false;
  }
  // Returns whether the file existed, even when load errors were collected.
  return exists;
}

// ---------------------------------------------------------------- reflection

const rtl::TClassInfo& TfrxReport::StaticClass() {
  using C = TfrxReport;
  // Built once, on the first call. Each Default applies to the property just before it:
  // OldStyleProgress defaults to false, ShowProgress and StoreInDFM to true. OnRunDialogs,
  // OnStartReport, OnStopReport and OnReportPrint are string properties holding handler names,
  // with their event types given by OfType.
  static const rtl::TClassInfo info = rtl::TClassBuilder<C>("TfrxReport", &TfrxComponent::StaticClass())
                                          .Creatable()
                                          .Property("Version", &C::Version, &C::SetVersion)
                                          .Property("ParentReport", &C::ParentReport, &C::SetParentReport)
                                          .Property("DataSet", &C::DataSet, &C::SetDataSet)
                                          .Property("DataSetName", &C::DataSetName, &C::SetDataSetName)
                                          .Property("DotMatrixReport", &C::DotMatrixReport, &C::SetDotMatrixReport)
                                          .Property("EngineOptions", &C::EngineOptions, &C::SetEngineOptions)
                                          .Property("IniFile", &C::IniFile, &C::SetIniFile)
                                          .Property("OldStyleProgress", &C::OldStyleProgress, &C::SetOldStyleProgress)
                                          .Default(false)
                                          .Property("PreviewOptions", &C::PreviewOptions, &C::SetPreviewOptions)
                                          .Property("PrintOptions", &C::PrintOptions, &C::SetPrintOptions)
                                          .Property("ReportOptions", &C::ReportOptions, &C::SetReportOptions)
                                          .Property("ScriptLanguage", &C::ScriptLanguage, &C::SetScriptLanguage)
                                          .Property("ScriptText", &C::GetScriptText, &C::SetScriptText)
                                          .Property("ShowProgress", &C::ShowProgress, &C::SetShowProgress)
                                          .Default(true)
                                          .Property("StoreInDFM", &C::StoreInDFM, &C::SetStoreInDFM)
                                          .Default(true)
                                          .Event("OnAfterPrint")
                                          .Event("OnBeforeConnect")
                                          .Event("OnAfterDisconnect")
                                          .Event("OnBeforePrint")
                                          .Event("OnBeginDoc")
                                          .Event("OnClickObject")
                                          .Event("OnDblClickObject")
                                          .Event("OnEndDoc")
                                          .Event("OnGetValue")
                                          .Event("OnNewGetValue")
                                          .Event("OnManualBuild")
                                          .Event("OnMouseOverObject")
                                          .Event("OnPreview")
                                          .Event("OnPrintPage")
                                          .Event("OnPrintReport")
                                          .Event("OnAfterPrintReport")
                                          .Event("OnProgressStart")
                                          .Event("OnProgress")
                                          .Event("OnProgressStop")
                                          .Property(
                                              "OnRunDialogs", [](const C& r) { return r.OnRunDialogs; },
                                              [](C& r, const AnsiString& v) { r.OnRunDialogs = v; })
                                          .OfType("TfrxRunDialogsEvent")
                                          .Property(
                                              "OnStartReport", [](const C& r) { return r.OnStartReport; },
                                              [](C& r, const AnsiString& v) { r.OnStartReport = v; })
                                          .OfType("TfrxNotifyEvent")
                                          .Property(
                                              "OnStopReport", [](const C& r) { return r.OnStopReport; },
                                              [](C& r, const AnsiString& v) { r.OnStopReport = v; })
                                          .OfType("TfrxNotifyEvent")
                                          .Event("OnUserFunction")
                                          .Event("OnClosePreview")
                                          .Property(
                                              "OnReportPrint", [](const C& r) { return r.OnReportPrint; },
                                              [](C& r, const AnsiString& v) { r.OnReportPrint = v; })
                                          .OfType("TfrxNotifyEvent")
                                          .Event("OnAfterScriptCompile")
                                          .Build();
  return info;
}

}  // namespace report
