#include "preview/vuzExportPages.h"

#include <set>

#include "platform/rtl/stringlists.h"
#include "report/res/vuzRes.h"
#include "report/vuzUtils.h"

namespace preview {

bool vuzReadPageNumbers(const AnsiString& text, int pageCount, rtl::TStrings& list, AnsiString& error) {
  try {
    report::vuzParsePageNumbers(text, list, pageCount);
    return true;
  } catch (const rtl::Exception&) {
    // A text that is no page list ("a", "1,,2") selects no page either: it
    // is refused in those words, not in the runtime's English.
    list.Clear();
    error = report::vuzOwnText("zrPageListNone", {text, pageCount});
    return false;
  }
}

bool vuzExportPageIndices(const AnsiString& pageNumbers, bool curPage, int previewPage, int pageCount,
                          std::vector<int>& indices, AnsiString& error) {
  indices.clear();
  error.clear();
  const AnsiString text = curPage ? std::to_string(previewPage > 0 ? previewPage : 1) : pageNumbers;
  rtl::TStringList list;
  // A text that is no page list selects no page: refused below like one.
  vuzReadPageNumbers(text, pageCount, list, error);
  std::set<int> wanted;
  for (int i = 0; i < list.Count(); ++i) wanted.insert(std::atoi(list[i].c_str()));
  // Only a text of no page at all means every page: a list whose ranges
  // hold no page ("3-1") selects none.
  const bool every = text.find_first_not_of(' ') == AnsiString::npos;
  for (int i = 0; i < pageCount; ++i)
    if (every || wanted.count(i + 1)) indices.push_back(i);
  // An export of no page would write an empty document that looks like a
  // result: refused instead.
  if (pageCount <= 0) {
    error = report::vuzOwnText("zrNoPageToExport");
    return false;
  }
  if (indices.empty()) {
    error = report::vuzOwnText("zrPageListNone", {text, pageCount});
    return false;
  }
  return true;
}

}  // namespace preview
