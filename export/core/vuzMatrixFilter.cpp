/*
 * Adds a report page's orientation, size, margins and mirroring to the layout matrix; a null
 * matrix or a page of another class is ignored.
 */
#include "export/core/vuzMatrixFilter.h"

#include "report/vuzClassPage.h"

namespace report {

void vuzMatrixFinishPage(TfrxIEMatrix* matrix, TfrxComponent* page, int index) {
  if (!matrix) return;
  if (auto* p = dynamic_cast<TfrxReportPage*>(page))
    matrix->AddPage(p->Orientation(), p->Width(), p->Height(), p->LeftMargin(), p->TopMargin(), p->RightMargin(),
                    p->BottomMargin(), p->MirrorMargins(), index);
}

}  // namespace report
