/*
 * Reads and writes the "report" and "dictionary" sections of a prepared-report tree, and turns
 * source-page element names back into page indexes. The report settings become one "TfrxReport"
 * element whose attribute text is built by hand. Reading them keeps each caller value whose
 * attribute is absent. Dictionary entries are one element per alias, with name="Page<n>.<object>"
 * text that is parsed back and resolved through the caller's finder. An entry that does not parse
 * is added to errors and skipped instead of raising.
 */
#include "preview/vuzPreparedFile.h"

#include <cerrno>
#include <cstdlib>

#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"

namespace preview {

namespace {

// A whole decimal number of at most nine digits, -1 otherwise.
int SmallNumber(const AnsiString& text) {
  // Nine digits at most keeps atoi inside int (999999999 fits), so no overflow check is needed;
  // empty text, a sign or any other character gives -1.
  if (text.empty() || text.size() > 9) return -1;
  for (char c : text)
    if (c < '0' || c > '9') return -1;
  return std::atoi(text.c_str());
}

}  // namespace

// Clearing the section first makes a second write replace the element rather than add a second
// one; flags are written as "1" or "0" and only the name is escaped.
void vuzWriteReportSettings(TfrxPreparedTree& tree, const TfrxPreparedReportSettings& s) {
  TfrxXMLItem* report = tree.Section("report");
  report->Clear();
  TfrxXMLItem* item = report->Add("TfrxReport");
  item->Prop = AnsiString("DotMatrixReport=\"") + (s.DotMatrixReport ? "1" : "0") +
               "\" PreviewOptions.OutlineVisible=\"" + (s.OutlineVisible ? "1" : "0") +
               "\" PreviewOptions.OutlineWidth=\"" + std::to_string(s.OutlineWidth) + "\" ReportOptions.Name=\"" +
               report::vuzStrToXML(s.Name) + "\"";
}

bool vuzReadReportSettings(const TfrxPreparedTree& tree, TfrxPreparedReportSettings& s) {
  const int at = tree.Root()->Find("report");
  // No "report" section, or one without an element, answers false and leaves s untouched.
  if (at < 0 || tree.Root()->Items(at)->Count() == 0) return false;
  const TfrxXMLItem* item = tree.Root()->Items(at)->Items(0);
  // An empty or absent attribute keeps the fallback; "1" or "True" in any case gives true, and any
  // other text gives false.
  auto flag = [&](const char* name, bool fallback) {
    const AnsiString v = vuzTextProp(item, name);
    return v.empty() ? fallback : v == "1" || rtl::SameText(v, "True");
  };
  s.DotMatrixReport = flag("DotMatrixReport", s.DotMatrixReport);
  s.OutlineVisible = flag("PreviewOptions.OutlineVisible", s.OutlineVisible);
  s.OutlineWidth = vuzIntProp(item, "PreviewOptions.OutlineWidth", s.OutlineWidth);
  // PropExists tells an absent name from an empty one, so name="" does clear s.Name.
  if (item->PropExists("ReportOptions.Name")) s.Name = vuzTextProp(item, "ReportOptions.Name");
  return true;
}

void vuzWriteDictionary(TfrxPreparedTree& tree, const TfrxDictionary& dictionary) {
  TfrxXMLItem* section = tree.Section("dictionary");
  section->Clear();
  for (int i = 0; i < dictionary.Count(); ++i)
    section->Add(dictionary.Alias(i))->Prop = "name=\"" + dictionary.SourceNameAt(i) + "\"";
}

void vuzReadDictionary(const TfrxPreparedTree& tree, TfrxDictionary& dictionary, int sourcePageCount,
                       const TfrxSourceObjectFinder& find, std::vector<AnsiString>& errors) {
  dictionary.Clear();
  const int at = tree.Root()->Find("dictionary");
  if (at < 0) return;
  const TfrxXMLItem* section = tree.Root()->Items(at);
  for (int i = 0; i < section->Count(); ++i) {
    const TfrxXMLItem* entry = section->Items(i);
    // The attribute text is name="..." written without escaping.
    const AnsiString& prop = entry->Prop;
    // Example: name="Page2.Memo1" is shaped, so source is "Page2.Memo1", the dot is at 5 and "2"
    // gives page 2; case is ignored in both "name=" and "Page".
    const bool shaped = prop.size() >= 7 && rtl::SameText(prop.substr(0, 6), "name=\"") && prop.back() == '"';
    const AnsiString source = shaped ? prop.substr(6, prop.size() - 7) : AnsiString();
    const std::size_t dot = source.find('.');
    const int page = dot != std::string::npos && dot >= 4 && rtl::SameText(source.substr(0, 4), "Page")
                         ? SmallNumber(source.substr(4, dot - 4))
                         : -1;
    // A page past the template's pages, an unparsed page or an element without a name goes to
    // errors with its name and source, and the loop goes on.
    if (page < 0 || page >= sourcePageCount || entry->Name.empty()) {
      errors.push_back(report::vuzOwnText("zrPreparedDictionary", {entry->Name, source}));
      continue;
    }
    // Without a finder the alias is still added, with no object.
    dictionary.Add(entry->Name, source, find ? find(page, source.substr(dot + 1)) : nullptr);
  }
}

int vuzSourcePageIndex(const AnsiString& elementName) {
  // "page3" gives 3; "page" alone (under five characters), "pagex" and "page-1" give -1.
  if (elementName.size() < 5 || !rtl::SameText(elementName.substr(0, 4), "page")) return -1;
  return SmallNumber(elementName.substr(4));
}

}  // namespace preview
