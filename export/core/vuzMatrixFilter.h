// What the filters that write from a layout matrix (RTF, OpenDocument, HTML,
// the spreadsheet by automation and the workbook) share at the end of a page
// and at the start of Finish.
#pragma once
#include <memory>

#include "export/core/vuzExportMatrix.h"
#include "report/vuzClassServices.h"

namespace report {

// The end of an exported page: a report page's orientation, size and
// margins join the matrix (nothing without a matrix or for other pages).
void vuzMatrixFinishPage(TfrxIEMatrix* matrix, TfrxComponent* page, int index);

// The start of Finish: a run that did not complete (it failed or was
// stopped) frees what it made and writes nothing. True when there is
// something made to write.
template <class Made>
bool vuzFinishWrites(std::unique_ptr<Made>& made, bool completed) {
  if (!completed) made.reset();
  return made != nullptr;
}

}  // namespace report
