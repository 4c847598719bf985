// The export driver: runs one export filter over the prepared pages, page by
// page and object by object, in the order every filter is written against.
#include <exception>
#include <memory>
#include <new>
#include <set>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/files.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/typinfo.h"
#include "preview/vuzExportPages.h"
#include "preview/vuzPreviewObjects.h"
#include "preview/vuzPreviewPages.h"
#include "report/res/vuzRes.h"
#include "report/vuzClass.h"
#include "report/vuzUtils.h"

namespace preview {

using report::fr01cm;

struct TfrxPreviewPages::ExportRun {
  TfrxCustomExportFilter* filter;
  std::set<int> wanted;                   // 1-based numbers of the pages to export
  std::unique_ptr<gfx::TBitmap> scratch;  // auto-width text objects size themselves on it
  int last = -1;                          // index of the last page to export
  int pageCount = 0;                      // the pages, for the memos' page total
};

bool TfrxPreviewPages::Export(TfrxCustomExportFilter* filter) {
  CopyNo = 0;
  if (!filter) return false;
  filter->CreationTime = rtl::Now();
  filter->Report = Report();
  if (filter->ShowDialog && filter->ShowModal() != rtl::mrOk) return false;
  if (filter->CurPage)
    filter->PageNumbers = host_->HasPreview() ? AnsiString(std::to_string(CurPreviewPage)) : AnsiString("1");

  bool result = true, wrote = false;
  host_->SetTerminated(false);
  ExportRun run{filter, {}, nullptr};
  const bool dotMatrix = host_->IsDotMatrixFilter(filter);
  if (dotMatrix) host_->PrintReport();
  try {
    // Inside the handler: bad page-range text, and a list or report of no
    // page, are export errors like any other.
    std::vector<int> indices;
    AnsiString pageError;
    if (!vuzExportPageIndices(filter->PageNumbers, false, 0, GetCount(), indices, pageError))
      throw rtl::Exception(pageError);
    for (int index : indices) run.wanted.insert(index + 1);
    if (!run.wanted.empty()) run.last = *run.wanted.rbegin() - 1;
    // A filter that refuses to start has exported nothing: that is no success.
    wrote = ExportPages(run);
    if (!wrote) result = false;
  } catch (const report::EExportTerminated&) {
    // The user stopped it: the pages so far are written, no error.
  } catch (const std::exception& e) {
    // A library's own error too (its text English) is an export error,
    // said in the program's words.
    result = false;
    ReportExportError(report::vuzExceptionText(e));
  }
  if (dotMatrix) host_->AfterPrintReport();
  // The file claimed in the temporary folder is the program's own: a run
  // that wrote nothing (stopped, failed, refused) leaves none behind.
  if (!wrote && !filter->ClaimedFile.empty()) rtl::DeleteFile(filter->ClaimedFile);
  filter->ClaimedFile.clear();
  return result;
}

void TfrxPreviewPages::ReportExportError(const AnsiString& message) {
  rtl::TStrings* errors = host_->Errors();
  AnsiString list = message;
  if (errors) {
    errors->SetText(message);
    list = errors->Text();
  }
  host_->CommonErrorHandler(report::vuzResources().Get("clErrors") + "\r\n" + list);
}

bool TfrxPreviewPages::ExportPages(ExportRun& run) {
  TfrxCustomExportFilter* filter = run.filter;
  if (filter->OnBeginExport) filter->OnBeginExport(filter);
  filter->WriteFailed = false;
  if (!filter->Start()) return false;
  auto finish = [&](bool completed) {
    if (host_->HasPreview()) {
      host_->PreviewHideMessage();
      host_->PreviewRefresh();
    }
    if (filter->ShowProgress) host_->ProgressStop(report::ptExporting, 0);
    // The window's last look at its input, as it goes, may hear Отмена or
    // Esc: the export is stopped as at a page, and nothing is written.
    if (completed && host_->Terminated()) {
      filter->Finish(false);
      throw report::EExportTerminated();
    }
    filter->Finish(completed);
  };
  try {
    if (host_->HasPreview()) {
      host_->PreviewLock();
      host_->PreviewRefresh();
    }
    if (filter->ShowProgress) host_->ProgressStart(report::ptExporting, 0);
    for (int i = 0; i < GetCount(); ++i) {
      ExportPage(run, i);
      host_->ProcessMessages();
    }
  } catch (...) {
    finish(false);
    throw;
  }
  finish(true);
  // A filter that handled its own failure to write has no whole result.
  return !filter->WriteFailed;
}

void TfrxPreviewPages::ExportPage(ExportRun& run, int index) {
  const int count = GetCount();
  if (index >= count || !run.wanted.count(index + 1)) return;
  run.pageCount = count;
  TfrxCustomExportFilter* filter = run.filter;
  // A page the filter cannot use is not built (building is the dearest part
  // of a page); the last one still finishes the run as before.
  if (index != run.last && filter->SkipsPage(index)) return;
  TfrxComponent* page = GetPage(index);
  if (!page) return;
  if (filter->ShowProgress) host_->Progress(report::ptExporting, index + 1);
  filter->StartPage(page, index);
  auto done = [&](bool completed) {
    filter->FinishPage(page, index, completed);
    if (host_->HasPreview()) {
      page->SetLeft(0);
      page->SetTop(0);
    } else {
      ClearPageCache();  // an export without a preview holds one built page
    }
  };
  try {
    const TfrxPageMargins m = vuzPageMargins(page);
    const bool mirror = vuzMirrorMargins(page) && index % 2 == 1;
    page->SetLeft((mirror ? m.Right : m.Left) * fr01cm);
    page->SetTop(m.Top * fr01cm);

    if (std::unique_ptr<TfrxComponent> background{vuzCreatePictureView()}) {
      background->SetName("_pagebackground");
      // The page's colour, transparent when it has none: the picture view
      // starts white, which filters would take for a fill of the page.
      vuzSetColorOf(background.get(), static_cast<int>(vuzOrdProp(page, "Color", report::clTransparent)));
      auto* frame = dynamic_cast<rtl::TPersistent*>(vuzObjectProp(background.get(), "Frame"));
      auto* pageFrame = dynamic_cast<rtl::TPersistent*>(vuzObjectProp(page, "Frame"));
      if (frame && pageFrame) frame->Assign(pageFrame);
      gfx::TPicture* picture = vuzPictureOf(background.get());
      gfx::TPicture* back = vuzPictureOf(page, "BackPicture");
      if (picture && back) picture->Assign(back);
      vuzSetProp(background.get(), "Stretched", rtl::Variant(true));
      vuzSetProp(background.get(), "KeepAspectRatio", rtl::Variant(false));
      background->SetBounds(page->Left(), page->Top(), page->Width() - (m.Left + m.Right) * fr01cm,
                            page->Height() - (m.Top + m.Bottom) * fr01cm);
      ExportObject(run, background.get());
    }

    const bool suppress = filter->SuppressPageHeadersFooters;
    const std::vector<TfrxComponent*> top = page->Objects();
    for (TfrxComponent* object : top) {
      if (suppress && object->IsKind(TfrxComponent::ckPageHeader) && index != 0) continue;
      if (suppress && object->IsKind(TfrxComponent::ckPageFooter) && index + 1 != count) continue;
      ExportObject(run, object);
      const std::vector<TfrxComponent*> children = object->Objects();
      for (TfrxComponent* child : children) ExportObject(run, child);
    }
  } catch (...) {
    done(false);
    throw;
  }
  done(true);
}

namespace {

// Every exported memo is asked for two of its properties by name; the
// lookups are remembered per class (the answers are vuzOrdProp's).
const rtl::TPropInfo* ClassProp(const rtl::TClassInfo& cls, const char* name) {
  struct Known {
    const rtl::TClassInfo* cls = nullptr;
    const char* name = nullptr;
    const rtl::TPropInfo* prop = nullptr;
  };
  thread_local Known known[8];
  for (Known& k : known)
    if (k.cls == &cls && k.name == name) return k.prop;
  thread_local unsigned next = 0;
  Known& slot = known[next++ % 8];
  slot = {&cls, name, cls.FindProperty(name)};
  return slot.prop;
}

long long OrdOfClassProp(rtl::TObject* object, const char* name) {
  const rtl::TPropInfo* p = ClassProp(object->ClassType(), name);
  if (!p || !rtl::IsOrdinalKind(p->Kind)) return 0;
  try {
    return p->GetOrd(*object);
  } catch (const rtl::Exception&) {
    return 0;
  }
}

// vuzOrdProp(object, "Highlight.Active", 0) != 0.
bool HighlightActive(TfrxComponent* object) {
  const rtl::TPropInfo* p = ClassProp(object->ClassType(), "Highlight");
  if (!p || !rtl::IsObjectKind(p->Kind)) return false;
  rtl::TObject* highlight = p->GetObject(*object);
  return highlight && OrdOfClassProp(highlight, "Active") != 0;
}

}  // namespace

void TfrxPreviewPages::ExportObject(ExportRun& run, TfrxComponent* object) {
  TfrxCustomExportFilter* filter = run.filter;
  if (filter->DataOnly && !(object->Parent() && object->Parent()->IsKind(TfrxComponent::ckDataBand))) return;
  if (object->IsKind(TfrxComponent::ckCustomMemoView)) {
    if (HighlightActive(object))
      if (auto* font = dynamic_cast<gfx::TFont*>(vuzObjectProp(object, "Highlight.Font"))) object->SetFont(font);
    vuzSetMemoPrintValues(object, run.pageCount, 1);
    if (vuzObjectHooks().ExtractMacros) vuzObjectHooks().ExtractMacros(object);
    if (OrdOfClassProp(object, "AutoWidth") != 0)
      if (auto* view = dynamic_cast<report::TfrxReportComponent*>(object)) {
        if (!run.scratch) run.scratch = std::make_unique<gfx::TBitmap>(1, 1);
        view->Draw(run.scratch->Canvas(), 1, 1, 0, 0);
      }
  }
  filter->ExportObject(object);
  if (host_->Terminated()) throw report::EExportTerminated();
}

}  // namespace preview
