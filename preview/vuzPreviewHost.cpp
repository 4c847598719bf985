/*
 * Adapts a report component to what the prepared-pages store asks of its report. Each query or
 * notification goes to the full report when the component is a report::TfrxReport (the cast made
 * once at construction). Otherwise it falls back to a fixed default or does nothing. The preview
 * control is reached through the report's Preview(). Commands needing TfrxPreviewCommands cast
 * that control again on each call, so a control of another kind ignores them. Print settings are
 * copied field by field between the report's print options and a flat struct, with enums carried
 * as clamped ints. The print output file is kept only by the host.
 */
#include "preview/vuzPreviewHost.h"

#include <algorithm>

#include "preview/vuzLinks.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzUtils.h"

namespace preview {

// full_ is null whenever the component is not a full report, and every method below checks it
// before use; report_ is kept as given.
TfrxPreviewHost::TfrxPreviewHost(TfrxComponent* report)
    : report_(report), full_(dynamic_cast<report::TfrxReport*>(report)) {}

TfrxPreviewCommands* TfrxPreviewHost::Commands() const { return dynamic_cast<TfrxPreviewCommands*>(Control()); }

// Without a full report the memory limit reads as 10, the file cache is off and the temp directory
// is empty.
int TfrxPreviewHost::MaxMemSize() const { return full_ ? full_->EngineOptions()->MaxMemSize : 10; }
bool TfrxPreviewHost::UseFileCache() const { return full_ && full_->EngineOptions()->UseFileCache; }
AnsiString TfrxPreviewHost::TempDir() const { return full_ ? full_->EngineOptions()->TempDir : AnsiString(); }
// Without a full report 50 pages stay built in the cache, and pictures are not cached in a file.
int TfrxPreviewHost::PagesInCache() const { return full_ ? full_->PreviewOptions()->PagesInCache : 50; }
bool TfrxPreviewHost::PictureCacheInFile() const { return full_ && full_->PreviewOptions()->PictureCacheInFile; }

// Without a full report the settings come back default-constructed, and ApplySettings ignores
// whatever it is given.
TfrxPreparedReportSettings TfrxPreviewHost::Settings() const {
  TfrxPreparedReportSettings s;
  if (!full_) return s;
  s.DotMatrixReport = full_->DotMatrixReport();
  s.OutlineVisible = full_->PreviewOptions()->OutlineVisible;
  s.OutlineWidth = full_->PreviewOptions()->OutlineWidth;
  s.Name = full_->ReportOptions()->Name;
  return s;
}

void TfrxPreviewHost::ApplySettings(const TfrxPreparedReportSettings& s) {
  if (!full_) return;
  full_->SetDotMatrixReport(s.DotMatrixReport);
  full_->PreviewOptions()->OutlineVisible = s.OutlineVisible;
  full_->PreviewOptions()->OutlineWidth = s.OutlineWidth;
  full_->ReportOptions()->Name = s.Name;
}

// The title is the report's name, or its file name when the name is empty. OutputFile comes from
// the host's own field, so it is returned even when every other field is a default.
TfrxPrintSettings TfrxPreviewHost::PrintSettings() const {
  TfrxPrintSettings p;
  if (!full_) return p;
  const report::TfrxPrintOptions& o = *full_->PrintOptions();
  p.Copies = o.Copies;
  p.Collate = o.Collate;
  p.PageNumbers = o.PageNumbers;
  p.Printer = o.Printer;
  p.Reverse = o.Reverse;
  p.PrintPages = static_cast<int>(o.PrintPages);
  p.PrintMode = static_cast<int>(o.PrintMode);
  p.PrintOnSheet = o.PrintOnSheet;
  p.ShowDialog = o.ShowDialog;
  p.Duplex = static_cast<int>(o.Duplex);
  p.Overlap = o.SplicingLine;
  p.OutputFile = printOutputFile_;
  p.Title = full_->ReportOptions()->Name.empty() ? full_->FileName() : full_->ReportOptions()->Name;
  return p;
}

// The output file is stored before the full_ check, so a later PrintSettings returns it even
// without a full report.
void TfrxPreviewHost::SetPrintSettings(const TfrxPrintSettings& p) {
  printOutputFile_ = p.OutputFile;
  if (!full_) return;
  report::TfrxPrintOptions& o = *full_->PrintOptions();
  o.Copies = p.Copies;
  o.Collate = p.Collate;
  o.PageNumbers = p.PageNumbers;
  o.Printer = p.Printer;
  o.Reverse = p.Reverse;
  // Out-of-range enum values are clamped, not rejected: PrintPages 5 becomes 2 and -1 becomes 0;
  // PrintMode and Duplex are held to 0..3.
  o.PrintPages = static_cast<report::TfrxPrintPages>(std::clamp(p.PrintPages, 0, 2));
  o.PrintMode = static_cast<report::TfrxPrintMode>(std::clamp(p.PrintMode, 0, 3));
  o.PrintOnSheet = p.PrintOnSheet;
  o.ShowDialog = p.ShowDialog;
  o.Duplex = static_cast<report::TfrxDuplexMode>(std::clamp(p.Duplex, 0, 3));
  o.SplicingLine = p.Overlap;
}

// One handler for the whole process, constructed on first call; callers may assign to the returned
// reference.
TfrxPrintDialogHandler& vuzPrintDialogHandler() {
  static TfrxPrintDialogHandler handler;
  return handler;
}

bool TfrxPreviewHost::ShowPrintDialog(TfrxPrintSettings& settings) {
  const TfrxPrintDialogHandler& handler = vuzPrintDialogHandler();
  // With no handler installed the dialog counts as accepted, so printing goes on with the settings
  // unchanged.
  return handler ? handler(report_, settings) : true;
}

void TfrxPreviewHost::PrintPage(TfrxComponent* page, int copyNo) {
  // Only a report with an OnPrintPage handler is told about each printed page and copy.
  if (full_ && full_->OnPrintPage) full_->OnPrintPage(page, copyNo);
}

bool TfrxPreviewHost::Terminated() const { return full_ && full_->Terminated(); }

void TfrxPreviewHost::SetTerminated(bool value) {
  if (full_) full_->SetTerminated(value);
}

rtl::TStrings* TfrxPreviewHost::Errors() {
  // Uses report_ rather than full_, so any component whose report services exist supplies an error
  // list; null when neither is there.
  report::TfrxReportServices* services = report_ ? report_->GetReportServices() : nullptr;
  return services ? &services->Errors() : nullptr;
}

void TfrxPreviewHost::CommonErrorHandler(const AnsiString& text) { report::vuzCommonErrorHandler(report_, text); }

void TfrxPreviewHost::ErrorMessage(const AnsiString& text) { report::vuzErrorMsg(text); }

rtl::TStrings* TfrxPreviewHost::DrillState() { return full_ ? full_->DrillState() : nullptr; }

// Start and stop pass only the progress type on; the progress value is dropped.
void TfrxPreviewHost::ProgressStart(report::TfrxProgressType type, int /*progress*/) {
  if (full_) full_->InternalOnProgressStart(type);
}

void TfrxPreviewHost::Progress(report::TfrxProgressType type, int progress) {
  if (full_) full_->InternalOnProgress(type, progress);
}

void TfrxPreviewHost::ProgressStop(report::TfrxProgressType type, int /*progress*/) {
  if (full_) full_->InternalOnProgressStop(type);
}

void TfrxPreviewHost::SetProgressMessage(const AnsiString& text, bool hint) {
  if (full_) full_->SetProgressMessage(text, hint);
}

void TfrxPreviewHost::MouseOverObject(TfrxComponent* view) {
  if (full_ && full_->OnMouseOverObject) full_->OnMouseOverObject(view);
}

void TfrxPreviewHost::PreviewClick(TfrxComponent* view, int button, unsigned shift, bool& modified, bool doubleClick) {
  if (full_) full_->DoPreviewClick(view, button, shift, modified, doubleClick);
}

void TfrxPreviewHost::PrintReport() {
  if (full_ && full_->OnPrintReport) full_->OnPrintReport(full_);
}

void TfrxPreviewHost::AfterPrintReport() {
  if (full_ && full_->OnAfterPrintReport) full_->OnAfterPrintReport(full_);
}

void TfrxPreviewHost::ProcessMessages() {
  // Messages are pumped only for a full report; a plain component never yields here.
  if (full_) report::vuzProcessMessages();
}

bool TfrxPreviewHost::OpenExternal(const AnsiString& target) {
  // The target is wrapped as an external link and opened through the shared link handler; its
  // result is returned.
  TfrxLinkTarget link;
  link.Kind = TfrxLinkKind::External;
  link.Target = target;
  return vuzOpenExternalLink(link);
}

report::TfrxCustomPreview* TfrxPreviewHost::Control() const { return full_ ? full_->Preview() : nullptr; }

bool TfrxPreviewHost::HasPreview() const { return Control() != nullptr; }

void TfrxPreviewHost::PreviewLock() {
  if (report::TfrxCustomPreview* c = Control()) c->Lock();
}

void TfrxPreviewHost::PreviewRefresh() {
  // Each command below is skipped when the control is missing or is not a TfrxPreviewCommands.
  if (TfrxPreviewCommands* c = Commands()) c->RefreshPages();
}

void TfrxPreviewHost::PreviewHideMessage() {
  if (TfrxPreviewCommands* c = Commands()) c->HideMessage();
}

void TfrxPreviewHost::PreviewSetPageNo(int page) {
  if (TfrxPreviewCommands* c = Commands()) c->SetPageNo(page);
}

void TfrxPreviewHost::PreviewSetPosition(int page, int top) {
  if (TfrxPreviewCommands* c = Commands()) c->SetPosition(page, top);
}

bool TfrxPreviewHost::PreviewShowHint() const {
  TfrxPreviewCommands* c = Commands();
  return c && c->ShowHint();
}

void TfrxPreviewHost::SetPreviewShowHint(bool value) {
  if (TfrxPreviewCommands* c = Commands()) c->SetShowHint(value);
}

bool TfrxPreviewHost::PreviewUseReportHints() const {
  report::TfrxCustomPreview* c = Control();
  // Without a control, report hints count as in use.
  return !c || c->UseReportHints;
}

void TfrxPreviewHost::SetPreviewHint(const AnsiString& text) {
  if (TfrxPreviewCommands* c = Commands()) c->SetHint(text);
}

void TfrxPreviewHost::PreviewInvalidate() {
  if (TfrxPreviewCommands* c = Commands()) c->Invalidate();
}

void TfrxPreviewHost::PreviewRefreshReport() {
  if (report::TfrxCustomPreview* c = Control()) c->RefreshReport();
}

}  // namespace preview
