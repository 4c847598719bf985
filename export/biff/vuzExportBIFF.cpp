/*
 * Drives the workbook export through the filter's callbacks. Start clears old state, builds the
 * workbook and reads the widths of "0" and of three spaces from its first font. StartPage makes a
 * layout matrix when none is held and ExportObject fills it. FinishPage records the page setup
 * and, in per-page mode, hands the matrix to the draft pool or straight to the converter. Finish
 * gathers the pool's sheets, converts the single-sheet or chunked matrix that has collected every
 * page, adds an empty sheet when none was made, and writes the file; workbook, matrix and pool
 * live only from Start to Finish.
 */
#include "export/biff/vuzExportBIFF.h"

#include <cmath>
#include <exception>
#include <limits>

#include "export/biff/biffFile.h"
#include "export/biff/biffSheet.h"
#include "export/biff/biffWorkbook.h"
#include "export/biff/dpDraftPool.h"
#include "export/core/vuzExportFileName.h"
#include "export/core/vuzExportMatrix.h"
#include "export/core/vuzExportRes.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope_guard.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassView.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzProgress.h"
#include "report/vuzUtils.h"

namespace report {

namespace {

// A function-local static shares one handler among all instances and is built on first use, not
// during static initialisation.
TfrxBIFFExport::DialogHandler& DialogSlot() {
  static TfrxBIFFExport::DialogHandler handler;
  return handler;
}

// The highest row a sheet takes, 409.5 points, in whole pixels.
constexpr long double kMaxRowPixels = 546;

// A local date and time as a file time, field by field (no time-zone shift).
std::uint64_t FileTime(rtl::TDateTime when) {
  // Zero (no date set), NaN and infinity give 0, so the document info carries no creation time.
  if (when == 0 || !std::isfinite(static_cast<double>(when))) return 0;
  constexpr double kDaysFrom1601 = 109205;  // 1601-01-01 to 1899-12-30
  // Days times 86400 seconds times 1e7 hundred-nanosecond ticks; e.g. 1.5, noon on 1899-12-31,
  // gives 109206.5 days, 9.4354416e16 ticks.
  const double ticks = std::round((static_cast<double>(when) + kDaysFrom1601) * 86400.0 * 1e7);
  // Dates before 1601 give negative ticks and are clamped to 0.
  return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0;
}

}  // namespace

TfrxDraftSheet::TfrxDraftSheet() = default;
TfrxDraftSheet::~TfrxDraftSheet() = default;

TfrxBIFFExport::TfrxBIFFExport(rtl::TComponent* owner) : TfrxCustomExportFilter(owner) {
  DefaultExt = ".xls";
  // Resources must be loaded before the description text is read for FileFilter.
  vuzLoadExportResources();
  FileFilter = vuzGet(TfrxTextId::BiffDescription);
}

TfrxBIFFExport::~TfrxBIFFExport() = default;

AnsiString TfrxBIFFExport::GetDescription() const {
  vuzLoadExportResources();
  return vuzGet(TfrxTextId::BiffDescription);
}

void TfrxBIFFExport::SetDialogHandler(DialogHandler handler) { DialogSlot() = std::move(handler); }

void TfrxBIFFExport::SetRowHeightScale(long double value) {
  // Written as !(value > 0) so NaN is rejected too, which value <= 0 would let through.
  if (!(value > 0)) throw rtl::Exception("RowHeightScale must be positive");
  rowHeightScale_ = value;
}

void TfrxBIFFExport::SetChunkSize(int value) {
  vuzLoadExportResources();
  if (value < 0) throw rtl::Exception(vuzGet(TfrxTextId::BiffChunkSizeError));
  chunkSize_ = value;
}

void TfrxBIFFExport::SetPassword(const WideString& value) {
  vuzLoadExportResources();
  // The size is counted in UTF-16 units; the message is built with that length.
  if (value.size() >= 256) throw rtl::Exception(vuzBIFFPasswordTooLongText(static_cast<int>(value.size())));
  password_ = value;
}

void TfrxBIFFExport::SetParallelPages(int value) {
  // 0 leaves the draft pool off.
  if (value < 0 || value > 64)
    throw rtl::Exception(rtl::Format("Invalid value of ParallelPages property: %d", {value}));
  parallelPages_ = value;
}

// Only per-page sheets can run in parallel: single-sheet and chunked modes gather every page into
// one matrix that Finish converts.
bool TfrxBIFFExport::UseParallelPages() const { return parallelPages_ >= 1 && !SingleSheet && chunkSize_ == 0; }

// Matrix is the filter's current one and PageInfo the last finished page; callers overwrite
// Matrix, SheetIndex, BlockRows or FirstRow as they need.
TfrxBiffPageOptions TfrxBIFFExport::GetExportOptionsDraft() const {
  TfrxBiffPageOptions o;
  o.Matrix = matrix_.get();
  o.PageInfo = pageInfo_;
  o.Pictures = Pictures;
  o.SingleSheet = SingleSheet;
  o.Workbook = workbook_.get();
  o.FitPages = FitPages;
  o.SpaceWidth = spaceWidth_;
  o.ZeroWidth = zeroWidth_;
  o.GridLines = GridLines;
  o.RowHeightScale = rowHeightScale_;
  o.ExportFormulas = ExportFormulas;
  return o;
}

int TfrxBIFFExport::ShowModal() {
  // A target stream means no dialog; with ExportToTemp, OpenAfterExport is turned off before the
  // dialog is shown.
  if (Stream) return rtl::mrOk;
  if (ExportToTemp) OpenAfterExport = false;
  if (!DialogSlot()) return rtl::mrOk;
  return DialogSlot()(*this);
}

bool TfrxBIFFExport::Start() {
  vuzLoadExportResources();
  // Drops anything left by an earlier run, so a reused filter starts empty.
  workbook_.reset();
  matrix_.reset();
  pool_.reset();
  // The check runs before any file name is settled, so the bad combination creates nothing.
  if (chunkSize_ > 0 && SingleSheet) throw rtl::Exception(vuzGet(TfrxTextId::BiffSingleSheetWithChunksError));
  vuzSettleExportFileName(*this, DefaultExt);
  // No file name and no stream: Start reports failure and no workbook exists.
  if (FileName.empty() && !Stream) return false;
  // Page headers and footers are suppressed whenever pages are merged into one matrix.
  SuppressPageHeadersFooters = SingleSheet || chunkSize_ > 0;
  workbook_ = std::make_unique<TBiffWorkbook>();
  // These widths reach the converter through the options; ZeroWidth is the fallback when measuring
  // "0" gives 0 or less.
  if (TBiffFont* font = workbook_->GetFont(0)) {
    zeroWidth_ = font->StrWidth(u"0");
    if (zeroWidth_ <= 0) zeroWidth_ = font->ZeroWidth();
    spaceWidth_ = font->StrWidth(u"   ");
  }
  if (UseParallelPages()) {
    auto* report = dynamic_cast<TfrxReport*>(Report);
    // The pool's page bound; without a report with preview pages it is int's maximum.
    const int pages =
        report && report->PreviewPages() ? report->PreviewPages()->GetCount() : std::numeric_limits<int>::max();
    pool_ = std::make_unique<TDpDraftPool>(
        parallelPages_, pages, [this](rtl::TObject* draft) { ExportPage(*static_cast<TfrxDraftSheet*>(draft)); });
  }
  return true;
}

void TfrxBIFFExport::CreateMatrix() {
  auto* report = dynamic_cast<TfrxReport*>(Report);
  // The file cache goes to the report's temp folder, or to an empty folder name without a
  // TfrxReport.
  matrix_ = std::make_unique<TfrxIEMatrix>(UseFileCache, report ? report->EngineOptions()->TempDir : AnsiString());
  TfrxIEMatrix& m = *matrix_;
  m.Background = false;
  m.BackgroundAsPicture = false;
  m.ExportNotPrintable = ExportNotPrintable;
  m.RichAsPlainText = false;
  m.KeepRichText = false;
  m.Inaccuracy = Inaccuracy;
  m.StripHTMLTags = false;
  m.AllowPictures = true;
  m.WrapLines = false;
  m.EmptyLines = !DeleteEmptyRows;
  m.PatternAsPicture = false;
  m.MetafilePictures = true;
  m.MaxColumnWidth = 2000;
  // Rows no higher than the sheet takes once scaled.
  m.MaxRowHeight = kMaxRowPixels / rowHeightScale_;
  m.DotMatrixReport = report && report->DotMatrixReport();
  // Pages of the pool are prepared on worker threads: no window there.
  m.ShowProgress = ShowProgress && !pool_;
}

void TfrxBIFFExport::StartPage(TfrxComponent* /*page*/, int /*index*/) {
  // The matrix is made lazily: per-page mode moves it away in FinishPage so the next page gets a
  // new one, while single-sheet and chunk modes keep one matrix for all pages.
  if (!matrix_ && workbook_) CreateMatrix();
}

void TfrxBIFFExport::ExportObject(TfrxComponent* object) {
  // Objects arriving before StartPage, or after a Start that made no workbook, are ignored.
  if (!matrix_ || !object) return;
  // Objects are placed from the top of the page, not below its margin.
  if (TfrxComponent* page = object->GetPage()) page->SetTop(matrix_->Inaccuracy);
  auto* view = dynamic_cast<TfrxView*>(object);
  // Non-view components and the page background never enter the matrix.
  if (!view || object->Name() == "_pagebackground") return;
  if (ExportNotPrintable || view->Printable()) matrix_->AddObject(view);
}

void TfrxBIFFExport::FinishPage(TfrxComponent* page, int index, bool /*completed*/) {
  if (auto* p = dynamic_cast<TfrxReportPage*>(page)) {
    // pageInfo_ is overwritten on each page, so options carry the latest page's setup.
    pageInfo_.PaperWidth = p->PaperWidth();
    pageInfo_.PaperHeight = p->PaperHeight();
    pageInfo_.LeftMargin = p->LeftMargin();
    pageInfo_.RightMargin = p->RightMargin();
    pageInfo_.TopMargin = p->TopMargin();
    pageInfo_.BottomMargin = p->BottomMargin();
    pageInfo_.Orientation = p->Orientation() == poLandscape ? 1 : 0;
    pageInfo_.PageCount = p->PageCount();
    pageInfo_.PaperSize = p->PaperSize();
    if (matrix_)
      matrix_->AddPage(p->Orientation(), p->PaperWidth(), p->PaperHeight(), p->LeftMargin(), p->TopMargin(),
                       p->RightMargin(), p->BottomMargin(), p->MirrorMargins(), index);
  } else if (matrix_) {
    // A page that is not a report page still gets a page entry, in portrait with zero paper size
    // and margins.
    matrix_->AddPage(poPortrait, 0, 0, 0, 0, 0, 0, false, index);
  }
  // Single-sheet and chunk modes keep gathering into the same matrix until Finish.
  if (chunkSize_ != 0 || SingleSheet || !matrix_) return;
  TfrxBiffPageOptions options = GetExportOptionsDraft();
  options.SheetIndex = index;
  if (pool_) {
    auto draft = std::make_unique<TfrxDraftSheet>();
    // The draft takes ownership of the matrix, matrix_ becomes null for the next page, and options
    // point at the draft's copy.
    draft->Matrix = std::move(matrix_);
    options.Matrix = draft->Matrix.get();
    draft->Options = options;
    pool_->AddDraft(std::move(draft));
    return;
  }
  // Moving out leaves matrix_ null for the next page and frees the matrix when this call ends,
  // even if conversion throws.
  std::unique_ptr<TfrxIEMatrix> matrix = std::move(matrix_);
  matrix->Prepare();
  options.Matrix = matrix.get();
  AddSheet(options, false);
}

void TfrxBIFFExport::ExportPage(TfrxDraftSheet& draft) {
  // A page that fails fails the export: the pool keeps the error and Finish
  // raises it, so no page goes missing without a word.
  std::unique_ptr<TfrxIEMatrix> matrix = std::move(draft.Matrix);
  // The matrix is local to this call, so Options.Matrix is cleared at the end to leave no dangling
  // pointer in the draft.
  draft.Options.Matrix = matrix.get();
  matrix->Prepare();
  // No progress window: this runs on a worker thread.
  draft.Sheet = vuzConvertMatrixToBiffSheet(draft.Options, false);
  draft.Options.Matrix = nullptr;
}

void TfrxBIFFExport::AddSheet(const TfrxBiffPageOptions& options, bool showProgress) {
  bool terminated = false;
  workbook_->AddSheet(vuzConvertMatrixToBiffSheet(options, showProgress, &terminated));
  // Cancel in the converter's window stops the whole export: no workbook
  // with a half sheet is written.
  if (terminated) throw EExportTerminated();
}

void TfrxBIFFExport::FinishSingleSheet() {
  // Prepared only here, once every page has been added.
  matrix_->Prepare();
  TfrxBiffPageOptions options = GetExportOptionsDraft();
  AddSheet(options, ShowProgress);
}

void TfrxBIFFExport::FinishChunks() {
  matrix_->Prepare();
  std::vector<int> pictures;
  // Picture ids are collected once for all chunks: objects with a metafile picture of nonzero
  // width.
  if (Pictures)
    for (int id = 0; id < matrix_->GetObjectsCount(); ++id) {
      TfrxIEMObject* object = matrix_->GetObjectById(id);
      if (object && object->HasMetafilePicture() && object->MetafilePicture().Width() != 0) pictures.push_back(id);
    }
  TfrxBiffPageOptions options = GetExportOptionsDraft();
  options.BlockRows = chunkSize_;
  options.PictureList = &pictures;
  // Every sheet holds rows, and there is at least one sheet: an exact
  // multiple of the chunk size gives no empty sheet at the end.
  const int rows = matrix_->RowCount - 1;
  do {
    AddSheet(options, ShowProgress);
    options.FirstRow += chunkSize_;
    ++options.SheetIndex;
  } while (options.FirstRow < rows);
}

void TfrxBIFFExport::Finish(bool completed) {
  // Whatever happens, the workbook, the matrix and the pool go with this call
  // (the pool first: its drafts point into the workbook).
  rtl::ScopeGuard release([this] {
    pool_.reset();
    matrix_.reset();
    workbook_.reset();
  });
  // After a failure or a cancel nothing is written.
  if (!completed || !workbook_) return;
  if (pool_) {
    // All workers finish before any draft is read; the first stored error is raised and the scope
    // guard still frees everything.
    pool_->WaitForThreads();
    pool_->RaiseFirstError();
    for (const auto& d : pool_->Drafts()) {
      auto* draft = static_cast<TfrxDraftSheet*>(d.get());
      // Drafts with no sheet are skipped; the others are added in the order Drafts() returns them.
      if (draft->Sheet) workbook_->AddSheet(std::move(draft->Sheet));
    }
    // Released at once, before the single-sheet or chunk work.
    pool_.reset();
  }
  // Start forbids both modes at once, so at most one branch runs.
  if (matrix_ && SingleSheet)
    FinishSingleSheet();
  else if (matrix_ && chunkSize_ > 0)
    FinishChunks();
  // The matrix is freed before writing, so its memory and file cache are gone while the file is
  // written.
  matrix_.reset();
  // A workbook needs a sheet: an export of no page gets one empty sheet.
  if (workbook_->GetSheetsCount() == 0) {
    TfrxBiffPageOptions options = GetExportOptionsDraft();
    // A null matrix gives the converter no content, so the sheet it makes is empty.
    options.Matrix = nullptr;
    AddSheet(options, false);
  }
  WriteFile();
  if (OpenAfterExport && !Stream) vuzOpenFileForUser(FileName);
}

void TfrxBIFFExport::WriteFile() {
  std::unique_ptr<TfrxCustomProgress> progress;
  if (ShowProgress) progress = vuzCreateProgress();
  if (progress) progress->Execute(2, vuzGet(TfrxTextId::BiffWritingProgress), true, false);
  // Encryption only with a password; the seed is handed over before the password.
  if (!password_.empty()) {
    workbook_->SetEncryptionSeed(EncryptionSeed);
    workbook_->SetPassword(password_);
  }
  TBiffDocumentInfo info;
  info.Title = Title;
  info.Subject = Subject;
  info.Author = Author;
  info.Keywords = Keywords;
  info.Revision = Revision;
  info.Application = AppName;
  info.Comments = Comment;
  info.Category = Category;
  info.Company = Company;
  info.Manager = Manager;
  info.Created = FileTime(CreationTime);
  if (Stream) {
    // A caller's stream is written directly; a file name goes through SaveFileAtomically instead.
    BiffWriteWorkbookFile(*workbook_, *Stream, info, UseFileCache);
    return;
  }
  rtl::SaveFileAtomically(FileName,
                          [&](rtl::TStream& out) { BiffWriteWorkbookFile(*workbook_, out, info, UseFileCache); });
}

// ---------------------------------------------------------------- registration

const rtl::TClassInfo& TfrxBIFFExport::StaticClass() {
  using F = TfrxBIFFExport;
  // Makes a getter and setter pair over a bool member pointer, so one loop registers every flag.
  auto flag = [](bool F::*field) {
    return std::make_pair([field](const F& f) { return f.*field; }, [field](F& f, bool v) { f.*field = v; });
  };
  auto text = [](WideString F::*field) {
    return std::make_pair([field](const F& f) { return f.*field; },
                          [field](F& f, const WideString& v) { f.*field = v; });
  };
  // Built once on the first call; later calls return the same info.
  static const rtl::TClassInfo info = [&] {
    rtl::TClassBuilder<F> b("TfrxBIFFExport", &TfrxCustomExportFilter::StaticClass());
    b.Creatable();
    const std::pair<const char*, bool F::*> flags[] = {{"OpenAfterExport", &F::OpenAfterExport},
                                                       {"SingleSheet", &F::SingleSheet},
                                                       {"DeleteEmptyRows", &F::DeleteEmptyRows},
                                                       {"GridLines", &F::GridLines},
                                                       {"FitPages", &F::FitPages},
                                                       {"Pictures", &F::Pictures},
                                                       {"ExportFormulas", &F::ExportFormulas}};
    for (const auto& [name, field] : flags) {
      auto [get, set] = flag(field);
      b.Property(name, get, set);
    }
    const std::pair<const char*, WideString F::*> texts[] = {
        {"Author", &F::Author},   {"Comment", &F::Comment}, {"Keywords", &F::Keywords}, {"Revision", &F::Revision},
        {"AppName", &F::AppName}, {"Subject", &F::Subject}, {"Category", &F::Category}, {"Company", &F::Company},
        {"Title", &F::Title},     {"Manager", &F::Manager}};
    for (const auto& [name, field] : texts) {
      auto [get, set] = text(field);
      b.Property(name, get, set);
    }
    // Loaded values pass through the same checking setters as direct assignment and throw on bad
    // input.
    b.Property(
        "RowHeightScale", [](const F& f) { return f.RowHeightScale(); },
        [](F& f, long double v) { f.SetRowHeightScale(v); });
    b.Property(
        "ChunkSize", [](const F& f) { return f.ChunkSize(); }, [](F& f, int v) { f.SetChunkSize(v); });
    // Inaccuracy has no setter and is stored without a check.
    b.Property(
        "Inaccuracy", [](const F& f) { return f.Inaccuracy; }, [](F& f, long double v) { f.Inaccuracy = v; });
    b.Property(
        "Password", [](const F& f) { return f.Password(); }, [](F& f, const WideString& v) { f.SetPassword(v); });
    b.Property(
        "ParallelPages", [](const F& f) { return f.ParallelPages(); }, [](F& f, int v) { f.SetParallelPages(v); });
    return b.Build();
  }();
  return info;
}

void vuzExportBIFFStartup() { rtl::RegisterClass<TfrxBIFFExport>("TfrxBIFFExport"); }

AnsiString vuzBIFFPasswordTooLongText(int length) {
  using namespace rtl::literals;
  vuzLoadExportResources();
  // The limit 255 is passed as the second number of the text.
  AnsiString text = rtl::Format(vuzGet(TfrxTextId::BiffPasswordTooLong), {length, 255});
  // The text says "символов" after both numbers, which 255 takes but most
  // lengths do not: 1, 21, 101... take "символ", 2 to 4 and the like
  // "символа", the teens "символов".
  const AnsiString many = " символов"_cp, number = std::to_string(length);
  // E.g. 311 (last two 11) and 265 keep "символов", while 271 takes "символ" and 263 "символа".
  const std::size_t at = text.find(number + many);
  const int last = length % 10, lastTwo = length % 100;
  // When the length followed by the noun is not found, the text is returned unchanged.
  if (at == AnsiString::npos || (lastTwo >= 11 && lastTwo <= 14)) return text;
  if (last == 1) text.replace(at + number.size(), many.size(), " символ"_cp);
  if (last >= 2 && last <= 4) text.replace(at + number.size(), many.size(), " символа"_cp);
  return text;
}

}  // namespace report
