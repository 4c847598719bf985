/*
 * Runs the RTF export as a filter. Start settles the file name and creates a layout matrix with
 * fixed options, ExportObject feeds it page headers, footers and printable views, and FinishPage
 * closes each page. Finish writes the document through vuzWriteRTFDocument, into Stream or
 * atomically into FileName. The dialog and progress window are hooks set from outside; without
 * them the filter runs with its settings.
 */
#include "export/rtf/vuzExportRTF.h"

#include <exception>
#include <string>

#include "export/core/vuzExportFileName.h"
#include "export/core/vuzExportMatrix.h"
#include "export/core/vuzExportRes.h"
#include "export/core/vuzMatrixFilter.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/typinfo.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassBands.h"
#include "report/vuzClassMemo.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassView.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzUtils.h"

namespace report {

namespace {

// One handler, shared by every RTF filter and created on first use.
TfrxRTFExport::DialogHandler& DialogSlot() {
  static TfrxRTFExport::DialogHandler handler;
  return handler;
}

// The names are listed in the order of hfText, hfPrint and hfNone, which the HeaderFooterMode
// property relies on.
const rtl::TEnumType& HeaderFooterModeType() {
  static const rtl::TEnumType type{"TfrxHeaderFooterMode", {"hfText", "hfPrint", "hfNone"}};
  return type;
}

}  // namespace

TfrxRTFProgressHooks& vuzRTFProgressHooks() {
  static TfrxRTFProgressHooks hooks;
  return hooks;
}

TfrxRTFExport::TfrxRTFExport(rtl::TComponent* owner) : TfrxCustomExportFilter(owner) {
  vuzLoadExportResources();
  ShowDialog = true;
  FileFilter = vuzGet(TfrxTextId::RtfFilter);
  DefaultExt = vuzGet(TfrxTextId::RtfExtension);
}

TfrxRTFExport::~TfrxRTFExport() = default;

AnsiString TfrxRTFExport::GetDescription() const {
  vuzLoadExportResources();
  return vuzResources().Get("RTFexport");
}

void TfrxRTFExport::SetDialogHandler(DialogHandler handler) { DialogSlot() = std::move(handler); }

int TfrxRTFExport::ShowModal() {
  // Exporting into a Stream never shows the dialog; neither does a missing handler.
  if (Stream || !DialogSlot()) return rtl::mrOk;
  return DialogSlot()(*this);
}

bool TfrxRTFExport::Start() {
  vuzLoadExportResources();
  auto* report = dynamic_cast<TfrxReport*>(Report);
  // The name is settled before the check. With neither a file name nor a stream, Start fails and
  // matrix_ stays null, so ExportObject and FinishPage do nothing.
  vuzSettleExportFileName(*this, DefaultExt);
  matrix_.reset();
  if (FileName.empty() && !Stream) return false;
  matrix_ = std::make_unique<TfrxIEMatrix>(UseFileCache, report ? report->EngineOptions()->TempDir : AnsiString());
  TfrxIEMatrix& m = *matrix_;
  m.ShowProgress = ShowProgress;
  m.Inaccuracy = Wysiwyg ? 0.5L : 10;
  m.RotatedAsPicture = true;
  m.KeepRichText = true;
  m.RichAsPlainText = false;
  m.WhiteFill = true;
  m.WhiteFillCropped = true;
  m.StripHTMLTags = false;
  m.BackgroundAsPicture = false;
  m.Background = false;
  m.ExportNotPrintable = ExportNotPrintable;
  // Any type but BMP asks the matrix for metafile pictures. The writer saves those as EMF, JPEG or
  // PNG, while BMP takes the object's bitmap.
  m.MetafilePictures = PictureType != gpBMP;
  return true;
}

void TfrxRTFExport::ExportObject(TfrxComponent* object) {
  if (!matrix_ || !object) return;
  // The class tests run for every object of every page: the cached kind
  // answers (by class name, as IsA) and the virtual view test stand in for
  // name walks and failing casts.
  if (object->IsKind(TfrxComponent::ckPageHeader)) {
    matrix_->SetPageHeader(object);
    return;
  }
  if (object->IsKind(TfrxComponent::ckPageFooter)) {
    matrix_->SetPageFooter(object);
    return;
  }
  TfrxView* view = object->AsView();
  // Non-views are skipped, and so are non-printable views unless ExportNotPrintable is set.
  if (!view || (!view->Printable() && !ExportNotPrintable)) return;
  // With ExportPictures off, only memos reach the matrix.
  if (ExportPictures || dynamic_cast<TfrxCustomMemoView*>(view)) matrix_->AddObject(view);
}

void TfrxRTFExport::FinishPage(TfrxComponent* page, int index, bool /*completed*/) {
  vuzMatrixFinishPage(matrix_.get(), page, index);
}

void TfrxRTFExport::Finish(bool completed) {
  // When vuzFinishWrites declines, nothing is written. After that point the guard frees the matrix
  // and stops any progress window on every way out, exceptions included.
  if (!vuzFinishWrites(matrix_, completed)) return;
  rtl::ScopeGuard release([this] {
    matrix_.reset();
    if (vuzRTFProgressHooks().Stop) vuzRTFProgressHooks().Stop();
  });
  // Only rtl::Exception is handled here; any other exception propagates once the guard has run.
  try {
    WriteDocument();
  } catch (const rtl::Exception& e) {
    HandleWriteFailure(e);
  }
}

void TfrxRTFExport::WriteDocument() {
  TfrxIEMatrix& m = *matrix_;
  m.Prepare();
  auto* report = dynamic_cast<TfrxReport*>(Report);
  TfrxRTFDocumentOptions options;
  options.PictureType = PictureType;
  options.ExportPageBreaks = ExportPageBreaks;
  options.ExportPictures = ExportPictures;
  options.AutoSize = AutoSize;
  options.HeaderFooterMode = HeaderFooterMode;
  // A name held with kept bytes (beyond 1251) titles the document as itself.
  options.Title = rtl::Utf8ToWide(rtl::NativeText(report ? report->ReportOptions()->Name : AnsiString()));
  options.Author = rtl::AnsiToWide(Creator);
  options.Created = CreationTime;
  const TfrxRTFProgressHooks& hooks = vuzRTFProgressHooks();
  // Progress is shown only when both Start and Tick are set. Tick then doubles as the writer's
  // cancel test.
  if (ShowProgress && hooks.Start && hooks.Tick) {
    hooks.Start(m.RowCount - 1, vuzResources().Get("ProgressWait"));
    options.Cancelled = hooks.Tick;
  }
  if (Stream) {
    // A cancelled export takes back what it wrote into the stream.
    const std::int64_t start = Stream->Position();
    // False means cancelled. The stream is cut back to where this export began, so earlier content
    // is kept.
    if (!vuzWriteRTFDocument(m, options, *Stream)) {
      Stream->SetSize(start);
      Stream->SetPosition(start);
    }
    return;
  }
  // Through a temporary file: a cancel (a part of a document is no result)
  // or a failure leaves any older file as it was.
  struct TCancelled {};
  // TCancelled is thrown out of the writer callback so SaveFileAtomically abandons the temporary
  // file. It is caught only here; other failures reach Finish's handler.
  try {
    rtl::SaveFileAtomically(FileName, [&](rtl::TStream& file) {
      if (!vuzWriteRTFDocument(m, options, file)) throw TCancelled{};
    });
  } catch (const TCancelled&) {
    return;
  }
  // Opening happens only after a file written in full, never for a stream or a cancel.
  if (OpenAfterExport) vuzOpenFileForUser(FileName);
}

// ---------------------------------------------------------------- published properties

const rtl::TClassInfo& TfrxRTFExport::StaticClass() {
  using F = TfrxRTFExport;
  // Built once. Each entry publishes an option by name with its getter and setter, on top of the
  // base filter's properties.
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<F>("TfrxRTFExport", &TfrxCustomExportFilter::StaticClass())
          .Creatable()
          .Enum(
              "PictureType", vuzPictureTypeEnum(), [](const F& f) { return f.PictureType; },
              [](F& f, TfrxPictureType v) { f.PictureType = v; })
          .Property(
              "ExportPageBreaks", [](const F& f) { return f.ExportPageBreaks; },
              [](F& f, bool v) { f.ExportPageBreaks = v; })
          .Property(
              "ExportPictures", [](const F& f) { return f.ExportPictures; }, [](F& f, bool v) { f.ExportPictures = v; })
          .Property(
              "OpenAfterExport", [](const F& f) { return f.OpenAfterExport; },
              [](F& f, bool v) { f.OpenAfterExport = v; })
          .Property(
              "Wysiwyg", [](const F& f) { return f.Wysiwyg; }, [](F& f, bool v) { f.Wysiwyg = v; })
          .Property(
              "Creator", [](const F& f) { return f.Creator; }, [](F& f, const AnsiString& v) { f.Creator = v; })
          .Enum(
              "HeaderFooterMode", HeaderFooterModeType(), [](const F& f) { return f.HeaderFooterMode; },
              [](F& f, TfrxHeaderFooterMode v) { f.HeaderFooterMode = v; })
          .Property(
              "AutoSize", [](const F& f) { return f.AutoSize; }, [](F& f, bool v) { f.AutoSize = v; })
          .Property(
              "SuppressPageHeadersFooters", [](const F& f) { return f.SuppressPageHeadersFooters; },
              [](F& f, bool v) { f.SuppressPageHeadersFooters = v; })
          .Build();
  return info;
}

// Registers the class by name so it can be created from that name.
void vuzExportRTFStartup() { rtl::RegisterClass<TfrxRTFExport>("TfrxRTFExport"); }

}  // namespace report
