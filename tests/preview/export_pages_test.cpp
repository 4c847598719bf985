#include <gtest/gtest.h>

#include <vector>

#include "preview/vuzExportPages.h"

using namespace preview;

namespace {

struct RangeCase {
  const char* text;
  bool curPage;
  int previewPage, pageCount;
  std::vector<int> indices;
  bool ok = true;
};

TEST(ExportPages, RangeTextAndCurrentPage) {
  const RangeCase cases[] = {
      {"", false, 0, 3, {0, 1, 2}},
      {"3,1", false, 0, 5, {0, 2}},  // ascending, whatever the typed order
      {"2-4", false, 0, 5, {1, 2, 3}},
      {"4-", false, 0, 6, {3, 4, 5}},
      {" 1 , 9 ", false, 0, 3, {0}},  // beyond the count: ignored
      {"7", false, 0, 3, {}, false},  // selects no page: refused, not an empty document
      {"0", false, 0, 3, {}, false},
      {"8-9", false, 0, 7, {}, false},
      {"1-2", false, 0, 5, {0, 1}},
      {"3-1", false, 0, 5, {}, false},  // a range of no page is no page, not every page
      {" 2-", false, 0, 3, {1, 2}},
      {"2", true, 4, 5, {3}},        // the preview's page wins over the text
      {"2", true, 0, 5, {0}},        // no preview: page 1
      {"", false, 0, 0, {}, false},  // a report of no page
      {"  ", false, 0, 2, {0, 1}},
      {"1,x", false, 0, 5, {}, false},
      {"a-b", false, 0, 5, {}, false},
  };
  for (const RangeCase& c : cases) {
    std::vector<int> indices{42};
    rtl::AnsiString error;
    EXPECT_EQ(vuzExportPageIndices(c.text, c.curPage, c.previewPage, c.pageCount, indices, error), c.ok) << c.text;
    EXPECT_EQ(indices, c.indices) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text << ": " << error;
  }
}

// The refusals say what is wrong in the program's language, whatever the
// page count (a count stands after a colon, so any number reads right).
TEST(ExportPages, RefusalsAreRussian) {
  const struct {
    const char* text;
    int pageCount;
    const char* error;
  } cases[] = {
      {"99", 15, "Список страниц \"99\" не выбирает ни одной страницы отчёта (всего страниц: 15)"},
      {"3-1", 1, "Список страниц \"3-1\" не выбирает ни одной страницы отчёта (всего страниц: 1)"},
      {"30-40", 22, "Список страниц \"30-40\" не выбирает ни одной страницы отчёта (всего страниц: 22)"},
      // Texts that are no page list (pasted or typed into the dialogs' page
      // field, which takes digits, "," and "-") came as the runtime's English
      // "'a' is not a valid integer value".
      {"a", 5, "Список страниц \"a\" не выбирает ни одной страницы отчёта (всего страниц: 5)"},
      {"1,,2", 3, "Список страниц \"1,,2\" не выбирает ни одной страницы отчёта (всего страниц: 3)"},
      {"-3", 4, "Список страниц \"-3\" не выбирает ни одной страницы отчёта (всего страниц: 4)"},
      {",", 2, "Список страниц \",\" не выбирает ни одной страницы отчёта (всего страниц: 2)"},
      {"a", 0, "В отчёте нет страниц для экспорта"},
      {"", 0, "В отчёте нет страниц для экспорта"},
      {"1", 0, "В отчёте нет страниц для экспорта"},
  };
  for (const auto& c : cases) {
    std::vector<int> indices;
    rtl::AnsiString error;
    EXPECT_FALSE(vuzExportPageIndices(c.text, false, 0, c.pageCount, indices, error)) << c.text;
    EXPECT_EQ(error, rtl::Utf8ToAnsi(c.error)) << c.text;
  }
}

}  // namespace
