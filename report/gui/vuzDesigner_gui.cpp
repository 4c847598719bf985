/*
 * Implements the designer base's out-of-line members. The constructor keeps the report and the
 * preview flag. SetModified passes a true flag on to the report. Every remaining slot throws
 * EAbstractError through one shared helper until a designer overrides it.
 */
#include "report/gui/vuzDesigner_gui.h"

#include "platform/rtl/exceptions.h"
#include "report/vuzClassReport.h"

using rtl::operator""_cp;

namespace report {

namespace {
[[noreturn]] void Abstract() { throw rtl::EAbstractError("Вызван абстрактный метод"_cp); }
}  // namespace

TfrxCustomDesigner::TfrxCustomDesigner(rtl::TComponent* owner, TfrxReport* report, bool previewDesigner)
    : gui::TForm(owner), report_(report), previewDesigner_(previewDesigner) {}

TfrxCustomDesigner::~TfrxCustomDesigner() = default;

void TfrxCustomDesigner::SetModified(bool value) {
  modified_ = value;
  // Clearing the flag leaves the report's mark as it was; only true is passed on, and only when a
  // report was given.
  if (value && report_) report_->Modified = true;
}

rtl::TStrings* TfrxCustomDesigner::GetCode() { Abstract(); }
AnsiString TfrxCustomDesigner::InsertExpression(const AnsiString&) { Abstract(); }
void TfrxCustomDesigner::Lock() { Abstract(); }
void TfrxCustomDesigner::ReloadPages(int) { Abstract(); }
void TfrxCustomDesigner::ReloadReport() { Abstract(); }
void TfrxCustomDesigner::UpdateDataTree() { Abstract(); }
void TfrxCustomDesigner::UpdatePage() { Abstract(); }

}  // namespace report
