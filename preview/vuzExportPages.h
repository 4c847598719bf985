// Which pages an export covers: the filter's page-range text (or the page
// the preview shows, when the filter asks for the current page), turned into
// 0-based page indices in ascending order, as the export driver walks them.
#pragma once
#include <vector>

#include "platform/rtl/stringlists.h"
#include "platform/rtl/strings.h"

namespace preview {

using rtl::AnsiString;

// Reads a typed page list ("1,3-5", "8-") into page numbers, in the order
// typed, for an export and for printing alike. A text that is no page list
// ("2,x", "1,,2") answers false, list empty, with the Russian refusal of a
// list that selects no page in error (not the runtime's English).
bool vuzReadPageNumbers(const AnsiString& text, int pageCount, rtl::TStrings& list, AnsiString& error);

// previewPage is the preview's current page (1-based), 0 without a preview.
// Page numbers beyond pageCount are ignored; an empty text means every page.
// Text that is not a page list, a list that selects no page of the report
// ("7" of 2 pages, "3-1") and a report of no page answer false with the
// reason in error, for the driver to report like any failure of an export.
bool vuzExportPageIndices(const AnsiString& pageNumbers, bool curPage, int previewPage, int pageCount,
                          std::vector<int>& indices, AnsiString& error);

}  // namespace preview
