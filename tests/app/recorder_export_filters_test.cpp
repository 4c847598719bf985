// The main window's eight export filters as the stored form makes them: their
// component names in the export menu's order, and every stored setting read
// back through the published properties by name, with the type it is
// published as and its stored value as text (enumerations and Booleans by
// name, sets as their mask, floats by the general conversion).
#include <gtest/gtest.h>

#include <vector>

#include "app/RecorderExportFilters.h"
#include "app/ReportEngineStartup.h"
#include "platform/rtl/components.h"
#include "platform/rtl/typinfo.h"
#include "report/vuzClassServices.h"
#include "report/vuzDsgnIntf.h"
#include "tests/support/errors.h"

namespace {

// One published property as the test expects it: its name, the type name its class publishes it
// under, and its value rendered as property text.
struct Setting {
  const char* name;
  const char* type;
  const char* stored;
};

// One of the window's filters: its component name, the class it must be, and the settings it
// stores beyond kCommon.
struct StoredFilter {
  const char* component;
  const char* className;
  std::vector<Setting> settings;
};

// What every filter of the window stores.
const Setting kCommon[] = {{"UseFileCache", "Boolean", "True"},
                           {"ShowProgress", "Boolean", "True"},
                           {"OverwritePrompt", "Boolean", "False"},
                           {"DataOnly", "Boolean", "False"}};

// Returned by value, so the ODS and ODT entries each get their own copy of the same five settings.
std::vector<Setting> OpenDocument() {
  return {{"PictureType", "TfrxPictureType", "gpPNG"},
          {"Background", "Boolean", "True"},
          {"Creator", "String", "ReziZuzore"},
          {"Language", "String", "en"},
          {"SuppressPageHeadersFooters", "Boolean", "False"}};
}

// Eight entries, in the order the window's filters appear in the registered collection; the test
// pairs filters[i] with entry i, so reordering this table alone breaks the name check.
const StoredFilter kWindowFilters[] = {
    {"vuzXLSExport1",
     "TfrxXLSExport",
     {{"ExportEMF", "Boolean", "True"},
      {"AsText", "Boolean", "False"},
      {"Background", "Boolean", "True"},
      {"FastExport", "Boolean", "True"},
      {"PageBreaks", "Boolean", "True"},
      {"EmptyLines", "Boolean", "True"},
      {"SuppressPageHeadersFooters", "Boolean", "False"}}},
    {"vuzTXTExport1",
     "TfrxTXTExport",
     {{"ScaleWidth", "Extended", "1"},
      {"ScaleHeight", "Extended", "1"},
      {"Borders", "Boolean", "False"},
      {"Pseudogrpahic", "Boolean", "False"},
      {"PageBreaks", "Boolean", "True"},
      {"OEMCodepage", "Boolean", "False"},
      {"EmptyLines", "Boolean", "False"},
      {"LeadSpaces", "Boolean", "False"},
      {"PrintAfter", "Boolean", "False"},
      {"PrinterDialog", "Boolean", "True"},
      {"UseSavedProps", "Boolean", "True"}}},
    {"vuzODSExport1", "TfrxODSExport", OpenDocument()},
    {"vuzODTExport1", "TfrxODTExport", OpenDocument()},
    {"vuzBIFFExport1",
     "TfrxBIFFExport",
     {{"RowHeightScale", "Extended", "1"},
      {"ChunkSize", "Integer", "0"},
      {"Inaccuracy", "Extended", "10"},
      {"FitPages", "Boolean", "False"},
      {"Pictures", "Boolean", "True"},
      {"ParallelPages", "Integer", "0"}}},
    {"vuzPDFExport1",
     "TfrxPDFExport",
     {{"PrintOptimized", "Boolean", "False"},
      {"Outline", "Boolean", "False"},
      {"Background", "Boolean", "False"},
      {"HTMLTags", "Boolean", "True"},
      {"Quality", "Integer", "95"},
      {"Author", "WideString", "ReziZuzore"},
      {"Subject", "WideString", "ReziZuzore PDF export"},
      {"ProtectionFlags", "TfrxPDFEncBits", "15"},
      {"HideToolbar", "Boolean", "False"},
      {"HideMenubar", "Boolean", "False"},
      {"HideWindowUI", "Boolean", "False"},
      {"FitWindow", "Boolean", "False"},
      {"CenterWindow", "Boolean", "False"},
      {"PrintScaling", "Boolean", "False"}}},
    {"vuzHTMLExport1",
     "TfrxHTMLExport",
     {{"FixedWidth", "Boolean", "True"},
      {"Background", "Boolean", "False"},
      {"Centered", "Boolean", "False"},
      {"EmptyLines", "Boolean", "True"},
      {"Print", "Boolean", "False"},
      {"PictureType", "TfrxPictureType", "gpPNG"}}},
    {"vuzRTFExport1",
     "TfrxRTFExport",
     {{"PictureType", "TfrxPictureType", "gpPNG"},
      {"Wysiwyg", "Boolean", "True"},
      {"Creator", "String", "ReziZuzore"},
      {"SuppressPageHeadersFooters", "Boolean", "False"},
      {"HeaderFooterMode", "TfrxHeaderFooterMode", "hfText"},
      {"AutoSize", "Boolean", "False"}}},
};

TEST(RecorderExportFilters, StoredSettingsByNameAndPublishedType) {
  // The engine is a local, so it stays up for the whole test, started with the TFilters::None
  // option.
  app::TReportEngineStartup engine(app::TReportEngineStartup::TFilters::None);
  // The owner of the filters, with no parent of its own; its filters are found later both by
  // Owner() and by FindComponent.
  rtl::TComponent window(nullptr);
  app::CreateRecorderExportFilters(&window);

  // The export menu lists the window's filters in this order.
  std::vector<report::TfrxCustomExportFilter*> filters;
  // The collection can hold filters of other owners, so only those owned by window are kept, in
  // collection order.
  report::TfrxExportFilterCollection& registered = report::vuzExportFilters();
  for (int i = 0; i < registered.Count(); ++i)
    if (registered.GetExportFilterItem(i)->Filter->Owner() == &window)
      filters.push_back(registered.GetExportFilterItem(i)->Filter);
  // Stopping here on a count mismatch keeps the loop below from indexing past the end of
  // kWindowFilters.
  ASSERT_EQ(filters.size(), std::size(kWindowFilters));

  for (std::size_t i = 0; i < filters.size(); ++i) {
    const StoredFilter& expected = kWindowFilters[i];
    report::TfrxCustomExportFilter& filter = *filters[i];
    SCOPED_TRACE(expected.component);
    EXPECT_EQ(filter.Name(), expected.component);
    EXPECT_EQ(filter.ClassName(), expected.className);
    // The filter must also be reachable by name through its owner, which is how a stored form
    // resolves it.
    EXPECT_EQ(window.FindComponent(expected.component), &filter);
    // The expected list is kCommon followed by the filter's own settings; for PDF that is 4 + 14 =
    // 18 properties.
    std::vector<Setting> settings(std::begin(kCommon), std::end(kCommon));
    settings.insert(settings.end(), expected.settings.begin(), expected.settings.end());
    for (const Setting& s : settings) {
      SCOPED_TRACE(s.name);
      // The lookup is on the class's published properties; a missing one ends the whole test,
      // since ASSERT returns from the test body.
      const rtl::TPropInfo* prop = filter.ClassType().FindProperty(s.name);
      ASSERT_NE(prop, nullptr) << "not published";
      EXPECT_EQ(prop->TypeName(), s.type);
      // The comparison is as text, so ScaleWidth's expected "1" requires the float to render with
      // no fractional part.
      EXPECT_EQ(rtl::GetPropText(filter, s.name), s.stored);
    }
    // A picture type is set by its name, as a stored form holds it, and read
    // back as that name; a name the enumeration lacks is refused.
    if (filter.ClassType().FindProperty("PictureType")) {
      // Runs for each filter whose class publishes PictureType, such as ODS, ODT, HTML and RTF in
      // the table above.
      rtl::SetPropValue(filter, "PictureType", rtl::Variant(rtl::AnsiString("gpJPG")));
      EXPECT_EQ(rtl::GetPropText(filter, "PictureType"), "gpJPG");
      // Read as a value rather than as text, the enumeration gives its ordinal, which must be 4.
      EXPECT_EQ(rtl::GetPropValue(filter, "PictureType").AsInteger(), 4);
      // ErrorOf captures the raised error's message, and that message must be exactly this text.
      EXPECT_EQ(
          support::ErrorOf([&] { rtl::SetPropValue(filter, "PictureType", rtl::Variant(rtl::AnsiString("gpTIFF"))); }),
          "Invalid property value");
      // The refused set must leave the value from the earlier successful set unchanged.
      EXPECT_EQ(rtl::GetPropText(filter, "PictureType"), "gpJPG");
    }
  }
}

}  // namespace
