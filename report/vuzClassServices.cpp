/*
 * Implements the service base classes the report core calls through. Each operation a subclass
 * must supply throws EAbstractError through Abstract. The few concrete members forward to the
 * report or to callbacks that the report unit installs. Prepared-page stores build their outline
 * through one process-wide factory, so SetOutlineFactory must run before a store is constructed if
 * that store is to get an outline. Compressor and crypter constructors publish their class in
 * file-level pointers, read through vuzCompressorClass and vuzCrypterClass. The StaticClass
 * functions each build a reflection record once, on first call.
 */
#include "report/vuzClassServices.h"

#include "platform/rtl/files.h"
#include "report/codec/vuzGZip.h"
#include "report/vuzClassReport.h"
#include "report/vuzDsgnIntf.h"
#include "report/vuzUtils.h"

using rtl::operator""_cp;

namespace report {

namespace {
// Marked [[noreturn]] so that each non-void abstract stub below can end with this call and no
// return statement.
[[noreturn]] void Abstract() { throw rtl::EAbstractError("Вызван абстрактный метод"_cp); }

// Holds the class of the most recently constructed compressor still alive. Each compressor saves
// the prior value and puts it back in its destructor, so compressors freed in reverse order of
// creation restore it step by step.
const rtl::TClassInfo* g_compressorClass = nullptr;
// Set by each crypter constructor and never reset in this file, so it keeps pointing at the last
// crypter class made.
const rtl::TClassInfo* g_crypterClass = nullptr;

// A function-local static, so the factory exists on first use whatever order the files are
// initialized in. It stays empty until SetOutlineFactory installs one.
TfrxCustomPreviewPages::OutlineFactory& Outlines() {
  static TfrxCustomPreviewPages::OutlineFactory factory;
  return factory;
}
}  // namespace

const rtl::TClassInfo* vuzCompressorClass() { return g_compressorClass; }
const rtl::TClassInfo* vuzCrypterClass() { return g_crypterClass; }

// ---------------------------------------------------------------- engine

TfrxCustomEngine::TfrxCustomEngine(TfrxComponent* report) : report_(report) {}
TfrxCustomEngine::~TfrxCustomEngine() = default;

// Each stub here throws when reached, so a concrete engine must override every one of them that
// its callers use.
void TfrxCustomEngine::EndPage() { Abstract(); }
void TfrxCustomEngine::NewColumn() { Abstract(); }
void TfrxCustomEngine::NewPage() { Abstract(); }
void TfrxCustomEngine::ShowBand(TfrxComponent*) { Abstract(); }
void TfrxCustomEngine::ShowBand(const rtl::TClassInfo&) { Abstract(); }
long double TfrxCustomEngine::HeaderHeight() { Abstract(); }
long double TfrxCustomEngine::FooterHeight() { Abstract(); }
long double TfrxCustomEngine::FreeSpace() { Abstract(); }
rtl::Variant TfrxCustomEngine::GetAggregateValue(const AnsiString&, const AnsiString&, TfrxComponent*, int) {
  Abstract();
}
bool TfrxCustomEngine::Run() { Abstract(); }

void TfrxCustomEngine::ShowBandByName(const AnsiString& name) {
  // With no report, ShowBand receives null and the override decides what that means.
  ShowBand(report_ ? report_->FindObject(name) : nullptr);
}

void TfrxCustomEngine::StopReport() {
  // Does nothing until the report unit sets OnSetTerminated; true asks for termination.
  if (OnSetTerminated) OnSetTerminated(true);
}

// Answers false when no callback is installed, so an engine that is not attached to a report
// reports a single pass.
bool TfrxCustomEngine::GetDoublePass() const { return OnGetDoublePass ? OnGetDoublePass() : false; }

// ---------------------------------------------------------------- outline

int TfrxCustomOutline::GetCount() { Abstract(); }
void TfrxCustomOutline::AddItem(const AnsiString&, int) { Abstract(); }
void TfrxCustomOutline::LevelDown(int) { Abstract(); }
void TfrxCustomOutline::LevelRoot() { Abstract(); }
void TfrxCustomOutline::LevelUp() { Abstract(); }
void TfrxCustomOutline::GetItem(int, AnsiString&, int&, int&) { Abstract(); }
void TfrxCustomOutline::ShiftItems(TfrxXMLItem*, int, bool) { Abstract(); }
TfrxXMLItem* TfrxCustomOutline::GetCurPosition() { Abstract(); }
// Null when the outline has no store or the store's Engine field is not set yet.
TfrxCustomEngine* TfrxCustomOutline::Engine() const { return previewPages_ ? previewPages_->Engine : nullptr; }

// ---------------------------------------------------------------- prepared pages

void TfrxCustomPreviewPages::SetOutlineFactory(OutlineFactory factory) { Outlines() = std::move(factory); }

TfrxCustomPreviewPages::TfrxCustomPreviewPages(TfrxComponent* report) : report_(report) {
  // The factory is called with this while the base is still being constructed. Any virtual call it
  // makes on the store therefore reaches the abstract stubs below, not the derived store's
  // overrides.
  if (Outlines()) outline_ = Outlines()(this);
}

TfrxCustomPreviewPages::~TfrxCustomPreviewPages() = default;

// Abstract store operations; the concrete prepared-pages class overrides them.
int TfrxCustomPreviewPages::GetCount() { Abstract(); }
TfrxComponent* TfrxCustomPreviewPages::GetPage(int) { Abstract(); }
TfrxPoint TfrxCustomPreviewPages::GetPageSize(int) { Abstract(); }
void TfrxCustomPreviewPages::Clear() { Abstract(); }
void TfrxCustomPreviewPages::Initialize() { Abstract(); }
void TfrxCustomPreviewPages::AddObject(TfrxComponent*) { Abstract(); }
void TfrxCustomPreviewPages::AddPage(TfrxComponent*) { Abstract(); }
void TfrxCustomPreviewPages::AddSourcePage(TfrxComponent*) { Abstract(); }
void TfrxCustomPreviewPages::AddToSourcePage(TfrxComponent*) { Abstract(); }
void TfrxCustomPreviewPages::BeginPass() { Abstract(); }
void TfrxCustomPreviewPages::ClearFirstPassPages() { Abstract(); }
void TfrxCustomPreviewPages::CutObjects(int) { Abstract(); }
void TfrxCustomPreviewPages::Finish() { Abstract(); }
void TfrxCustomPreviewPages::IncLogicalPageNumber() { Abstract(); }
void TfrxCustomPreviewPages::ResetLogicalPageNumber() { Abstract(); }
void TfrxCustomPreviewPages::PasteObjects(long double, long double) { Abstract(); }
void TfrxCustomPreviewPages::ShiftAnchors(int, int, bool) { Abstract(); }
void TfrxCustomPreviewPages::AddAnchor(const AnsiString&) { Abstract(); }
int TfrxCustomPreviewPages::GetAnchorPage(const AnsiString&) { Abstract(); }
void TfrxCustomPreviewPages::AddPicture(TfrxComponent*) { Abstract(); }
bool TfrxCustomPreviewPages::BandExists(TfrxComponent*) { Abstract(); }
int TfrxCustomPreviewPages::GetCurPosition() { Abstract(); }
int TfrxCustomPreviewPages::GetAnchorCurPosition() { Abstract(); }
long double TfrxCustomPreviewPages::GetLastY(long double) { Abstract(); }
int TfrxCustomPreviewPages::GetLogicalPageNo() { Abstract(); }
int TfrxCustomPreviewPages::GetLogicalTotalPages() { Abstract(); }
void TfrxCustomPreviewPages::AddEmptyPage(int) { Abstract(); }
void TfrxCustomPreviewPages::DeletePage(int) { Abstract(); }
void TfrxCustomPreviewPages::ModifyPage(int, TfrxComponent*) { Abstract(); }
void TfrxCustomPreviewPages::DrawPage(int, gfx::TCanvas&, long double, long double, long double, long double) {
  Abstract();
}
bool TfrxCustomPreviewPages::ObjectOver(int, int, int, int, unsigned, long double, long double, long double, bool, int&,
                                        bool) {
  Abstract();
}
void TfrxCustomPreviewPages::AddFrom(TfrxComponent*) { Abstract(); }
void TfrxCustomPreviewPages::LoadFromStream(rtl::TStream&, bool) { Abstract(); }
void TfrxCustomPreviewPages::SaveToStream(rtl::TStream&) { Abstract(); }
bool TfrxCustomPreviewPages::LoadFromFile(const AnsiString&, bool) { Abstract(); }
void TfrxCustomPreviewPages::SaveToFile(const AnsiString&) { Abstract(); }
bool TfrxCustomPreviewPages::Print() { Abstract(); }
bool TfrxCustomPreviewPages::Export(TfrxCustomExportFilter*) { Abstract(); }

// ---------------------------------------------------------------- export filters

TfrxCustomExportFilter::TfrxCustomExportFilter(rtl::TComponent* owner) : rtl::TComponent(owner) { Init(); }

TfrxCustomExportFilter::TfrxCustomExportFilter() : rtl::TComponent(nullptr) {
  // Set before Init runs, so Init skips registration. The owner constructor leaves NoRegister
  // false and registers.
  NoRegister = true;
  Init();
}

void TfrxCustomExportFilter::Init() {
  // Registration happens before the options are written. Both constructors run Init, so these
  // values hold for every filter whichever constructor made it.
  if (!NoRegister) vuzExportFilters().Register(this);
  ShowDialog = true;
  UseFileCache = true;
  DefaultPath.clear();
  ShowProgress = true;
  OverwritePrompt = false;
  ExportToTemp = false;
}

TfrxCustomExportFilter::~TfrxCustomExportFilter() {
  // Taken out whether it registered itself or was registered by hand: a
  // freed filter left in the registry would be in the next export menu.
  // The registry may be gone already when the program ends oddly; never make it anew.
  if (vuzExportFiltersExist()) vuzExportFilters().Unregister(this);
}

void TfrxCustomExportFilter::ExportObject(TfrxComponent*) { Abstract(); }

// Must be called from inside a catch handler. In simReThrow mode the bare throw rethrows the
// exception being handled, and with no exception active the program terminates. Without a
// TfrxReport the mode falls back to message boxes. Silent mode puts the message on the report's
// error list; every other mode that does not rethrow shows it.
void TfrxCustomExportFilter::HandleWriteFailure(const rtl::Exception& e) {
  // Set before the mode is checked, so the flag stays true even when the exception is rethrown.
  WriteFailed = true;
  auto* report = dynamic_cast<TfrxReport*>(Report);
  const TfrxSilentMode mode = report ? report->EngineOptions()->NewSilentMode : simMessageBoxes;
  if (mode == simReThrow) throw;
  if (mode == simSilent && report)
    report->Errors().Add(e.Message());
  else
    vuzErrorMsg(e.Message());
}

// ---------------------------------------------------------------- compressor, crypter, wizard

TfrxCustomCompressor::TfrxCustomCompressor(rtl::TComponent* owner, const rtl::TClassInfo& cls)
    : rtl::TComponent(owner), previous_(g_compressorClass) {
  // previous_ has already captured the old value in the initializer list, so overwriting it here
  // loses nothing.
  g_compressorClass = &cls;
}

TfrxCustomCompressor::~TfrxCustomCompressor() {
  // Restores the class that was registered before this compressor. The stream is released before
  // the temporary file is deleted, so the file is no longer held open at that moment.
  g_compressorClass = previous_;
  stream_.reset();
  if (!tempFile_.empty()) rtl::DeleteFile(tempFile_);
}

bool TfrxCustomCompressor::Decompress(rtl::TStream&) { Abstract(); }
void TfrxCustomCompressor::Compress(rtl::TStream&) { Abstract(); }

void TfrxCustomCompressor::CreateStream() {
  // The new work stream replaces the old one, whose temporary file goes with it.
  stream_.reset();
  if (!tempFile_.empty()) {
    rtl::DeleteFile(tempFile_);
    // Cleared so that, if the memory branch follows, the destructor does not delete the same path
    // again.
    tempFile_.clear();
  }
  // Templates stay in memory whatever the cache setting. Only IsFR3File false together with
  // UseFileCache true creates a temporary file.
  if (IsFR3File || !UseFileCache) {
    stream_ = std::make_unique<rtl::TMemoryStream>();
    return;
  }
  // The path is kept so that the next CreateStream or the destructor deletes it.
  tempFile_ = vuzCreateTempFile(TempDir);
  stream_ = std::make_unique<rtl::TFileStream>(tempFile_, rtl::fmCreate);
}

bool TfrxGZipCompressor::Decompress(rtl::TStream& source) {
  // Peeks at two bytes, then rewinds to the start, so the decoder sees the whole input whether or
  // not it is compressed.
  const std::int64_t start = source.Position();
  unsigned char magic[2] = {0, 0};
  // 0x1F 0x8B are the gzip identification bytes. A short read, such as from a one-byte source,
  // counts as not a member.
  const bool member = source.Read(magic, 2) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
  source.SetPosition(start);
  // A member replaces whatever the work stream held; anything else leaves
  // the work stream as it is, at its start either way.
  if (member || !stream_) CreateStream();
  // The answer is vuzGZipDecompress's own; this method only chooses the target stream.
  return vuzGZipDecompress(source, *stream_);
}

void TfrxGZipCompressor::Compress(rtl::TStream& dest) {
  // With no work stream nothing is written to dest. IsFR3File is passed on to the codec.
  if (!stream_) return;
  vuzGZipCompress(*stream_, dest, IsFR3File);
}

TfrxCustomCrypter::TfrxCustomCrypter(rtl::TComponent* owner, const rtl::TClassInfo& cls) : rtl::TComponent(owner) {
  // Unlike the compressor, no previous class is saved, so this global is only ever overwritten.
  g_crypterClass = &cls;
}

bool TfrxCustomCrypter::Decrypt(rtl::TStream&, const AnsiString&) { Abstract(); }
void TfrxCustomCrypter::Crypt(rtl::TStream&, const AnsiString&) { Abstract(); }

TfrxCustomWizard::TfrxCustomWizard(rtl::TComponent* owner) : rtl::TComponent(owner), designer_(owner) {}
bool TfrxCustomWizard::Execute() { Abstract(); }

// ---------------------------------------------------------------- reflection

const rtl::TClassInfo& TfrxCustomEngine::StaticClass() {
  // Built once on first call, with a getter and setter pair over each public field. DoublePass has
  // only a getter, so reflection reads it from the report's callback. PageHeight reads through the
  // virtual GetPageHeight, so an override is what readers see, while the setter writes the raw
  // field. The const_cast is there because GetPageHeight is not const. The date and time fields
  // are exposed as plain doubles.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxCustomEngine>("TfrxCustomEngine", &rtl::TPersistent::StaticClass())
          .Property(
              "CurColumn", [](const TfrxCustomEngine& e) { return e.CurColumn; },
              [](TfrxCustomEngine& e, int v) { e.CurColumn = v; })
          .Property(
              "CurVColumn", [](const TfrxCustomEngine& e) { return e.CurVColumn; },
              [](TfrxCustomEngine& e, int v) { e.CurVColumn = v; })
          .Property(
              "CurX", [](const TfrxCustomEngine& e) { return e.CurX; },
              [](TfrxCustomEngine& e, long double v) { e.CurX = v; })
          .Property(
              "CurY", [](const TfrxCustomEngine& e) { return e.CurY; },
              [](TfrxCustomEngine& e, long double v) { e.CurY = v; })
          .Property("DoublePass", &TfrxCustomEngine::GetDoublePass)
          .Property(
              "FinalPass", [](const TfrxCustomEngine& e) { return e.FinalPass; },
              [](TfrxCustomEngine& e, bool v) { e.FinalPass = v; })
          .Property(
              "PageHeight", [](const TfrxCustomEngine& e) { return const_cast<TfrxCustomEngine&>(e).GetPageHeight(); },
              [](TfrxCustomEngine& e, long double v) { e.PageHeight = v; })
          .Property(
              "PageWidth", [](const TfrxCustomEngine& e) { return e.PageWidth; },
              [](TfrxCustomEngine& e, long double v) { e.PageWidth = v; })
          .Property(
              "StartDate", [](const TfrxCustomEngine& e) { return static_cast<double>(e.StartDate); },
              [](TfrxCustomEngine& e, double v) { e.StartDate = v; })
          .Property(
              "StartTime", [](const TfrxCustomEngine& e) { return static_cast<double>(e.StartTime); },
              [](TfrxCustomEngine& e, double v) { e.StartTime = v; })
          .Property(
              "TotalPages", [](const TfrxCustomEngine& e) { return e.TotalPages; },
              [](TfrxCustomEngine& e, int v) { e.TotalPages = v; })
          .Property(
              "SecondScriptCall", [](const TfrxCustomEngine& e) { return e.SecondScriptCall; },
              [](TfrxCustomEngine& e, bool v) { e.SecondScriptCall = v; })
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxCustomExportFilter::StaticClass() {
  using F = TfrxCustomExportFilter;
  // Each Default call attaches to the property just before it; here only ShowDialog and
  // ExportNotPrintable carry one. OnBeginExport is declared as an event, not as a property.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<F>("TfrxCustomExportFilter", &rtl::TComponent::StaticClass())
          .Property(
              "ShowDialog", [](const F& f) { return f.ShowDialog; }, [](F& f, bool v) { f.ShowDialog = v; })
          .Default(true)
          .Property(
              "FileName", [](const F& f) { return f.FileName; }, [](F& f, const AnsiString& v) { f.FileName = v; })
          .Property(
              "ExportNotPrintable", [](const F& f) { return f.ExportNotPrintable; },
              [](F& f, bool v) { f.ExportNotPrintable = v; })
          .Default(false)
          .Property(
              "UseFileCache", [](const F& f) { return f.UseFileCache; }, [](F& f, bool v) { f.UseFileCache = v; })
          .Property(
              "DefaultPath", [](const F& f) { return f.DefaultPath; },
              [](F& f, const AnsiString& v) { f.DefaultPath = v; })
          .Property(
              "ShowProgress", [](const F& f) { return f.ShowProgress; }, [](F& f, bool v) { f.ShowProgress = v; })
          .Property(
              "OverwritePrompt", [](const F& f) { return f.OverwritePrompt; },
              [](F& f, bool v) { f.OverwritePrompt = v; })
          .Property(
              "CreationTime", [](const F& f) { return static_cast<double>(f.CreationTime); },
              [](F& f, double v) { f.CreationTime = v; })
          .Property(
              "DataOnly", [](const F& f) { return f.DataOnly; }, [](F& f, bool v) { f.DataOnly = v; })
          .Event("OnBeginExport")
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxCustomCompressor::StaticClass() {
  // Adds no properties of its own to the component's.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxCustomCompressor>("TfrxCustomCompressor", &rtl::TComponent::StaticClass()).Build();
  return info;
}

const rtl::TClassInfo& TfrxGZipCompressor::StaticClass() {
  // Of the classes in this file, only this compressor and TfrxShapeView or the line views are
  // marked Creatable; the custom compressor base, crypter and wizard are not.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxGZipCompressor>("TfrxGZipCompressor", &TfrxCustomCompressor::StaticClass())
          .Creatable()
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxCustomCrypter::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxCustomCrypter>("TfrxCustomCrypter", &rtl::TComponent::StaticClass()).Build();
  return info;
}

const rtl::TClassInfo& TfrxCustomWizard::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxCustomWizard>("TfrxCustomWizard", &rtl::TComponent::StaticClass()).Build();
  return info;
}

}  // namespace report
