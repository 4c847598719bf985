// Running a report: PrepareReport (save the template, prepare the script,
// let the engine fill the prepared pages, read the template back, report
// the errors), ShowReport and the preview window, progress routing, the
// password test, the settings store and the preview's clicks.
#include <memory>

#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/vuzClassReport.h"
#include "report/vuzPassw.h"
#include "report/vuzProgress.h"
#include "report/vuzUtils.h"
#include "report/vuzWalk.h"

using rtl::operator""_cp;

namespace report {

namespace {
// Joins the error heading to the list of errors in CheckPassword.
constexpr const char* kCRLF = "\r\n";
}  // namespace

// ---------------------------------------------------------------- preparing

bool TfrxReport::PrepareReport(bool clearLastReport) {
  // Passing false keeps the pages already prepared. Errors and the terminated flag are reset on
  // every call.
  if (clearLastReport) previewPages_->Clear();
  errors_->Clear();
  terminated_ = false;
  bool result = false;

  // Every item whose dataset is missing adds a formatted error. Any error skips the whole run and
  // goes straight to ReportErrors.
  for (int i = 0; i < dataSets_->Count(); ++i) {
    TfrxDataSetItem* item = dataSets_->GetItem(i);
    if (!item->DataSet())
      errors_->Add(rtl::Format(vuzResources().Get("clDSNotExist"), {rtl::Variant(item->DataSetName())}));
  }

  if (errors_->Count() == 0) {
    // The password and splicing line are captured before saving, because the template is saved
    // with an empty password and restoreTemplate sets both back after reloading.
    const AnsiString password = reportOptions_->Password;
    const bool destroyForms = engineOptions_->DestroyForms;
    std::unique_ptr<rtl::TStream> saved;
    AnsiString tempFile;
    int splicingLine = printOptions_->SplicingLine;
    if (destroyForms) {
      if (engineOptions_->UseFileCache) {
        // With UseFileCache the copy goes to a temporary file in TempDir, which restoreTemplate
        // deletes. Otherwise the copy is kept in memory.
        tempFile = vuzCreateTempFile(engineOptions_->TempDir);
        saved = std::make_unique<rtl::TFileStream>(tempFile, rtl::fmCreate);
      } else {
        saved = std::make_unique<rtl::TMemoryStream>();
      }
      reportOptions_->Password.clear();
      splicingLine = printOptions_->SplicingLine;
      SaveToStream(*saved, true, false, false);
    }

    // Reads the template back, undoing what the run changed in it; also
    // runs when something other than an Exception leaves the run.
    auto restoreTemplate = [&] {
      progress_.reset();  // a run that raised leaves no progress window behind
      if (!destroyForms) return;
      // The errors gathered by the run survive the reload: their text is taken before
      // LoadFromStream and set back afterwards.
      const AnsiString errorText = errors_->Text();
      saved->SetPosition(0);
      // reloading_ is true only while LoadFromStream runs, and it is reset whether the load
      // returns or throws.
      reloading_ = true;
      try {
        LoadFromStream(*saved);
      } catch (...) {
        reloading_ = false;
        throw;
      }
      reloading_ = false;
      reportOptions_->Password = password;
      printOptions_->SplicingLine = splicingLine;
      saved.reset();
      if (!tempFile.empty()) rtl::DeleteFile(tempFile);
      errors_->SetText(errorText);
    };

    try {
      // building_ is true for the try block only. ScopedValue restores the previous value on every
      // exit, exceptions included.
      const rtl::ScopedValue<bool> building(building_, true);
      const TfrxWalkScope walking;
      if (OnBeginDoc) OnBeginDoc(this);
      const bool scriptReady = PrepareScript();
      bool engineDone = false;
      // The engine runs only if the script prepared and nothing terminated the run in the
      // meantime, for example an OnBeginDoc handler calling SetTerminated(true).
      if (scriptReady && !terminated_) engineDone = engine_->Run();
      if (engineDone) {
        if (OnEndDoc) OnEndDoc(this);
        result = true;
      } else if (scriptReady && previewForm_) {
        previewForm_->Close();
      }
    } catch (const rtl::Exception& e) {
      // An rtl::Exception becomes one more error and execution continues to restoreTemplate below.
      // Any other exception restores the template first and is then rethrown.
      errors_->Add(e.Message());
    } catch (...) {
      restoreTemplate();
      throw;
    }
    restoreTemplate();
  }

  // Any error forces false, even when the engine finished.
  if (errors_->Count() > 0) {
    result = false;
    ReportErrors();
  }
  return result;
}

// ---------------------------------------------------------------- showing

void TfrxReport::ShowReport(bool clearLastReport) {
  if (clearLastReport) previewPages_->Clear();
  // In the new progress style the timer is enabled and the preview is shown at once; OnTimer
  // prepares the report after that. In the old style the report is prepared first, and a failure
  // shows nothing.
  if (!oldStyleProgress_) {
    timer_->SetEnabled(true);
  } else if (!PrepareReport(false)) {
    return;
  }
  ShowPreparedReport();
}

void TfrxReport::OnTimer() {
  // Disabled before preparing, so the timer triggers only one preparation per ShowReport.
  timer_->SetEnabled(false);
  PrepareReport(false);
}

void TfrxReport::ShowPreparedReport() {
  previewForm_ = nullptr;
  // An embedded preview is attached and initialised, and no preview form is created.
  if (preview_) {
    preview_->Report = this;
    preview_->PreviewPages = previewPages_.get();
    preview_->Init();
    return;
  }
  TfrxReportHooks& hooks = vuzReportHooks();
  if (!hooks.CreatePreviewForm) {
    // The timer is stopped so that OnTimer cannot start preparing for a preview that will never
    // exist.
    timer_->SetEnabled(false);
    throw rtl::Exception("Окно просмотра в этой программе недоступно"_cp);
  }
  std::unique_ptr<TfrxCustomPreviewForm> form = hooks.CreatePreviewForm(*this);
  TfrxCustomPreview* control = form->Preview();
  control->Report = this;
  control->PreviewPages = previewPages_.get();
  preview_ = control;
  previewForm_ = form.get();
  form->Init();
  if (OnPreview) OnPreview(this);
  if (previewOptions_->Maximized) form->SetPositionDesigned();
  if (previewOptions_->Modal) {
    form->ShowModal();
    form.reset();  // the control goes with it and detaches itself
    previewForm_ = nullptr;
  } else {
    // The argument is !MDIChild, so the form is shown as an MDI child only when MDIChild is set.
    form->ShowModeless(!previewOptions_->MDIChild);
    form.release();  // frees itself when closed
  }
}

bool TfrxReport::Print() { return previewPages_->Print(); }

bool TfrxReport::Export(TfrxCustomExportFilter* filter) { return previewPages_->Export(filter); }

// Setting true also stops the script. Setting false only clears the flag.
void TfrxReport::SetTerminated(bool value) {
  terminated_ = value;
  if (value) script_->Terminate();
}

void TfrxReport::SelectPrinter() {
  if (vuzReportHooks().SelectPrinter) vuzReportHooks().SelectPrinter(printOptions_->Printer);
}

// ---------------------------------------------------------------- progress

bool TfrxReport::UseProgressWindow(TfrxProgressType type) const {
  // For example, with showProgress_ true and oldStyleProgress_ false, ptRunning returns false
  // because the preview reports running progress, while printing or exporting returns true.
  return showProgress_ && (oldStyleProgress_ || type != ptRunning);
}

void TfrxReport::InternalOnProgressStart(TfrxProgressType type) {
  // When EnableThreadSafe is set, this and the three progress methods below do nothing: no events,
  // no window and no message processing.
  if (engineOptions_->EnableThreadSafe) return;
  if (OnProgressStart) OnProgressStart(this, type, 0);
  if (UseProgressWindow(type)) {
    // The old window is destroyed before a new one is created, so at most one window exists.
    // vuzCreateProgress may return null, and then no window is shown.
    progress_.reset();
    progress_ = vuzCreateProgress();
    if (progress_) {
      // A run hears of Cancel at its next progress step; a print or an
      // export stops at once, before its next page or object.
      if (type != ptRunning) progress_->OnTerminate = [this] { SetTerminated(true); };
      progress_->Execute(0, AnsiString(), false, true);
    }
  }
  if (preview_ && type == ptRunning) preview_->InternalOnProgressStart(this, type, 0);
  vuzProcessMessages();
}

void TfrxReport::InternalOnProgress(TfrxProgressType type, int progress) {
  if (engineOptions_->EnableThreadSafe) return;
  if (OnProgress) OnProgress(this, type, progress);
  if (UseProgressWindow(type) && progress_) {
    // The key is chosen from the progress type. For example, ptRunning with DoublePass set and the
    // engine not yet on FinalPass selects "prRunningFirst"; ptExporting selects "prExporting";
    // every other type selects "prPrinting".
    const char* key = "prRunning";
    if (type == ptRunning) {
      if (engineOptions_->DoublePass && engine_ && !engine_->FinalPass) key = "prRunningFirst";
    } else if (type == ptExporting) {
      key = "prExporting";
    } else {
      key = "prPrinting";
    }
    progress_->SetMessage(rtl::Format(vuzResources().Get(key), {rtl::Variant(progress)}));
    // A Cancel pressed in the window is picked up at this step and terminates the report.
    if (progress_->Terminated()) SetTerminated(true);
  }
  // The preview receives one less than the value shown in the window.
  if (preview_ && type == ptRunning) preview_->InternalOnProgress(this, type, progress - 1);
  vuzProcessMessages();
}

void TfrxReport::InternalOnProgressStop(TfrxProgressType type) {
  if (engineOptions_->EnableThreadSafe) return;
  if (OnProgressStop) OnProgressStop(this, type, 0);
  progress_.reset();
  if (preview_ && type == ptRunning) preview_->InternalOnProgressStop(this, type, 0);
  vuzProcessMessages();
}

void TfrxReport::SetProgressMessage(const AnsiString& text, bool hint) {
  if (engineOptions_->EnableThreadSafe) return;
  // The window text changes only in the old style and while the engine is running. The preview
  // form, if there is one, always gets the text.
  if (oldStyleProgress_ && engine_ && engine_->Running && showProgress_ && progress_) progress_->SetMessage(text);
  if (previewForm_) previewForm_->SetMessageText(text, hint);
  vuzProcessMessages();
}

// ---------------------------------------------------------------- the password

bool TfrxReportOptions::CheckPassword() {
  // These cases pass without a prompt: no password, the password already accepted once, or the
  // hidden password.
  if (Password.empty() || Password == PrevPassword || Password == HiddenPassword) return true;
  // Compared in UTF-16: a typed character the 1251 password cannot hold
  // matches none of its characters (it does not pass for a "?").
  rtl::WideString typed;
  if (vuzAskPassword(typed) && typed == rtl::AnsiToWide(Password)) {
    // Remembers the accepted password so that later checks pass without asking again.
    PrevPassword = Password;
    return true;
  }
  // Without a report, a wrong or cancelled entry just returns false. With one, the error is added
  // and the handler receives the heading followed by all error lines.
  if (report_) {
    report_->Errors().Add(vuzResources().Get(kInvalidPasswordKey));
    vuzCommonErrorHandler(report_, vuzResources().Get("clErrors") + kCRLF + report_->Errors().Text());
  }
  return false;
}

// ---------------------------------------------------------------- settings and clicks

void TfrxReportOptions::SetConnectionName(const AnsiString& value) {
  ConnectionName = value;
  // An empty name, a missing report or a missing handler only stores the value.
  if (value.empty() || !report_ || !report_->OnSetConnection) return;
  // The machine's settings first, then the user's; the "FIB" keys after both.
  for (const char* key : {"\\Software\\Dodo Vavezev\\Connections", "\\Software\\Dodo Vavezev\\ConnectionsFIB"})
    for (rtl::HKEY root : {rtl::HKEY_LOCAL_MACHINE, rtl::HKEY_CURRENT_USER}) {
      rtl::TRegistry registry;
      registry.SetRootKey(root);
      // Keys that cannot be opened for reading are skipped. Each non-empty string found is passed
      // on, so OnSetConnection may run up to four times, and the later calls come after the
      // earlier ones.
      if (!registry.OpenKeyReadOnly(key)) continue;
      AnsiString connection;
      try {
        connection = registry.ReadString(value);
      } catch (const rtl::Exception&) {
        continue;  // a value of another type holds no connection string
      }
      if (!connection.empty()) report_->OnSetConnection(connection);
    }
}

std::unique_ptr<rtl::TCustomIniFile> TfrxReport::GetIniFile() {
  static constexpr std::string_view kRegistryPrefix = "\\Software\\";
  // The prefix test ignores case. For example, "\SOFTWARE\App" opens a registry-backed ini, while
  // "C:\app.ini", or any path shorter than the prefix, opens an ini file.
  if (iniFile_.size() >= kRegistryPrefix.size() &&
      rtl::AnsiCompareText(iniFile_.substr(0, kRegistryPrefix.size()), kRegistryPrefix) == 0)
    return std::make_unique<rtl::TRegistryIniFile>(iniFile_);
  return std::make_unique<rtl::TIniFile>(iniFile_);
}

AnsiString TfrxReport::GetApplicationFolder() const {
  // At design time the current directory is used, always with a trailing delimiter.
  if (IsDesigning()) return rtl::IncludeTrailingPathDelimiter(rtl::GetCurrentDir());
  return GetAppPath();
}

void TfrxReport::DoNotifyEvent(rtl::TObject*, const AnsiString&, bool) {}

void TfrxReport::DoParamEvent(const AnsiString&, rtl::Variant&, bool) {}

void TfrxReport::DoBeforePrint(TfrxReportComponent* object) {
  // The host's event runs first, then the script handler named in the object's OnBeforePrint.
  if (OnBeforePrint) OnBeforePrint(object);
  DoNotifyEvent(object, object->OnBeforePrint);
}

void TfrxReport::DoAfterPrint(TfrxReportComponent* object) {
  if (OnAfterPrint) OnAfterPrint(object);
  DoNotifyEvent(object, object->OnAfterPrint);
}

void TfrxReport::DoPreviewClick(TfrxComponent* view, int button, unsigned shift, bool& modified, bool doubleClick) {
  // The view pointer is packed into a 64-bit integer. Slot 3 holds modified, and its value is read
  // back after DoParamEvent, so the handler can change it.
  rtl::Variant params =
      rtl::VarArrayOf({rtl::Variant(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(view))),
                       rtl::Variant(button), rtl::Variant(static_cast<int>(shift)), rtl::Variant(modified)});
  const auto* printable = dynamic_cast<TfrxReportComponent*>(view);
  // A view that is not a report component gets an empty handler name.
  const AnsiString handler =
      printable ? (doubleClick ? printable->OnPreviewDblClick : printable->OnPreviewClick) : AnsiString();
  DoParamEvent(handler, params);
  modified = params[3].AsBoolean();
  // A double click calls only OnDblClickObject, and a single click only OnClickObject. Both
  // receive modified after the script had its turn.
  if (doubleClick) {
    if (OnDblClickObject) OnDblClickObject(view, button, shift, modified);
  } else if (OnClickObject) {
    OnClickObject(view, button, shift, modified);
  }
}

}  // namespace report
