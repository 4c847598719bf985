/*
 * Implements the language table. Texts sit in a wide string list, and a case-insensitive map gives
 * each key its index there; Add, AddStrings and LoadFromStream all end in AddW. Get converts back
 * to 8-bit text in the loaded code page, or in the system's when none is set. vuzResources builds
 * the single process-wide table from the core and own XML on its first call, and every
 * LoadFromStream then calls the handler set with vuzSetResourcesLoadedHandler. Image lists fill
 * lazily from picture strips, and help paths go to an installed viewer or to the desktop opener.
 */
#include "report/res/vuzRes.h"

#include <cstdint>
#include <exception>
#include <new>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/textcase.h"
#include "report/codec/vuzXML.h"
#include "report/res/vuzPreviewButtons.h"

using rtl::operator""_cp;

namespace report {

namespace {

struct HelpTopic {
  const char* className;
  const char* page;
};
// Maps a window's class name to its help page; Help compares the names with case ignored.
constexpr HelpTopic kHelpTopics[] = {
    {"TfrxDesignerForm", "Designer.htm"},
    {"TfrxOptionsEditor", "Designer_options.htm"},
    {"TfrxReportEditorForm", "Report_options.htm"},
    {"TfrxPageEditorForm", "Page_options.htm"},
    {"TfrxCrossEditorForm", "Cross_tab_reports.htm"},
    {"TfrxChartEditorForm", "Diagrams.htm"},
    {"TfrxSyntaxMemo", "Script.htm"},
    {"TfrxDialogPage", "Dialogue_forms.htm"},
    {"TfrxDialogComponent", "Data_access_components.htm"},
    {"TfrxVarEditorForm", "Variables.htm"},
    {"TfrxHighlightEditorForm", "Conditional_highlighting.htm"},
    {"TfrxSysMemoEditorForm", "Inserting_aggregate_function.htm"},
    {"TfrxFormatEditorForm", "Values_formatting.htm"},
    {"TfrxGroupEditorForm", "Report_with_groups.htm"},
    {"TfrxPictureEditorForm", "Picture_object.htm"},
    {"TfrxMemoEditorForm", "Text_object.htm"},
    {"TfrxSQLEditorForm", "TfrxADOQuery.htm"},
};

// A function-local static is made on first use, so it exists even when the table is used during
// static initialisation, as kCoreTableReady does.
THelpViewer& HelpViewer() {
  static THelpViewer viewer;
  return viewer;
}

TResourcesLoaded& LoadedHandler() {
  static TResourcesLoaded handler;
  return handler;
}

}  // namespace

// Case-insensitive ordering makes "clPageOf" and "CLPAGEOF" one key, so adding the second replaces
// the first's text.
bool TfrxResources::KeyLess::operator()(const AnsiString& a, const AnsiString& b) const {
  return rtl::AnsiCompareText(a, b) < 0;
}

TfrxResources::TfrxResources() { BuildLanguagesList(); }

// A codePage_ of 0, meaning no code page has been loaded, falls back to the system ANSI page.
// Example: a missing key "!abc" answers "abc".
AnsiString TfrxResources::Get(const AnsiString& key) const {
  AnsiString result;
  auto it = keys_.find(key);
  if (it != keys_.end())
    result = rtl::WideToAnsi(texts_.Get(it->second), codePage_ != 0 ? static_cast<unsigned>(codePage_) : GetACP());
  else
    result = key;
  if (!result.empty() && result[0] == '!') result.erase(0, 1);
  return result;
}

// The stored index stays valid because texts_ is only appended to, overwritten or cleared together
// with keys_.
void TfrxResources::AddW(const AnsiString& key, const WideString& text) {
  auto it = keys_.find(key);
  if (it != keys_.end()) {
    texts_.Put(it->second, text);
  } else {
    keys_.emplace(key, texts_.Add(text));
  }
}

// Conversion uses the code page current at the time of the call, so text added after a
// CodePage="1251" load is read as 1251.
void TfrxResources::Add(const AnsiString& key, const AnsiString& text) {
  AddW(key, rtl::AnsiToWide(text, codePage_ != 0 ? static_cast<unsigned>(codePage_) : GetACP()));
}

// Example: "a=b=c" gives key "a" and value "b=c"; "=x" and "k=" are skipped, as is a line without
// "=".
void TfrxResources::AddStrings(const AnsiString& lines) {
  TWideStrings list;
  list.SetTextStr(rtl::AnsiToWide(lines, GetACP()));
  for (int i = 0; i < list.Count(); ++i) {
    const AnsiString line = rtl::WideToAnsi(list.Get(i), GetACP());
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const AnsiString key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key.empty() || value.empty()) continue;
    Add(key, value);
  }
}

void TfrxResources::AddXML(const std::string& xml) {
  rtl::TMemoryStream stream(xml);
  LoadFromStream(stream);
}

// When the root is not "Resources", nothing is added, but the handler still runs.
void TfrxResources::LoadFromStream(rtl::TStream& stream) {
  TfrxXMLDocument doc;
  doc.LoadFromStream(stream);
  TfrxXMLItem* root = doc.Root();
  if (root->Name == "Resources") {
    // A table whose code page is no number, or one the system cannot
    // convert, is refused whole: taken, it would make every later lookup
    // fail.
    const AnsiString codePageText = root->GetProp("CodePage");
    int32_t codePage = 0;
    if (codePageText.empty()) throw rtl::EConvertError("В таблице текстов не указана кодовая страница"_cp);
    if (!rtl::TryStrToInt(codePageText, codePage) || codePage < 0)
      throw rtl::EConvertError("'"_cp + codePageText + "' не является допустимым номером кодовой страницы"_cp);
    // Converting a single character raises for an unsupported page before codePage_ changes. If
    // any check throws, the code page and the texts stay as they were.
    if (codePage != 0) static_cast<void>(rtl::AnsiToWide("A", static_cast<unsigned>(codePage)));  // raises when unknown
    codePage_ = codePage;
    for (int i = 0; i < root->Count(); ++i) {
      TfrxXMLItem* item = root->Items(i);
      if (item->Name != "StrRes") continue;
      // The text is escaped twice in the tables: once more here, then UTF-8.
      AddW(item->GetProp("Name"), rtl::Utf8ToWide(vuzXMLToStr(item->GetProp("Text"))));
    }
  }
  if (const TResourcesLoaded& loaded = LoadedHandler()) loaded(*this);
}

void TfrxResources::LoadFromFile(const AnsiString& fileName) {
  // A missing file is only checked for here; other open failures are left to TFileStream.
  if (!rtl::FileExists(fileName)) return;
  rtl::TFileStream f(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(f);
}

void TfrxResources::Clear() {
  keys_.clear();
  texts_.Clear();
}

void TfrxResources::BuildLanguagesList() {
  languages_.Clear();
  rtl::TSearchRec rec;
  if (rtl::FindFirst(rtl::ProgramFolder() + "*.frc", rtl::faAnyFile, rec) == 0) {
    do {
      AnsiString name = rtl::LowerCase(rec.Name);
      // Example: "ENGLISH.FRC" becomes "english.frc", then "English.frc", then "English"; only the
      // first ".frc" is removed.
      if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
      const std::size_t ext = name.find(".frc");
      if (ext != std::string::npos) name.erase(ext, 4);
      languages_.Add(name);
    } while (rtl::FindNext(rec) == 0);
    rtl::FindClose(rec);
  }
  languages_.Sort();
}

// The loop does not stop at a match, so the last match wins; with no match the page stays empty
// and the help file opens at its start.
void TfrxResources::Help(const AnsiString& senderClassName) {
  AnsiString page;
  if (!senderClassName.empty())
    for (const auto& topic : kHelpTopics)
      if (rtl::AnsiSameText(topic.className, senderClassName)) page = AnsiString("::/") + topic.page;
  vuzDisplayHHTopic(rtl::ProgramFolder() + HelpFile + page);
}

namespace {
// The picture strips the program carries, by resource name.
std::unique_ptr<gfx::TBitmap> LoadStrip(const char* name) {
  // Any other name raises, so the main, object and wizard getters throw unless their Set... has
  // been given a strip first.
  if (std::string_view(name) == "PreviewButtons") return vuzDrawPreviewButtonStrip();
  throw EResNotFound("Ресурс "_cp + AnsiString(name) + " не найден"_cp);
}
}  // namespace

TfrxImageList& TfrxResources::GetMainButtonImages() {
  // Count()==0 stands for "not filled", so a strip that yields no cells is fetched again on the
  // next call.
  if (mainButtonImages_.Count() == 0) SetButtonImages(*LoadStrip("DesgnButtons"));
  return mainButtonImages_;
}

TfrxImageList& TfrxResources::GetPreviewButtonImages() {
  if (previewButtonImages_.Count() == 0) SetPreviewButtonImages(*LoadStrip("PreviewButtons"));
  return previewButtonImages_;
}

TfrxImageList& TfrxResources::GetObjectImages() {
  if (objectImages_.Count() == 0) SetObjectImages(*LoadStrip("ObjectButtons"));
  return objectImages_;
}

TfrxImageList& TfrxResources::GetWizardImages() {
  if (wizardImages_.Count() == 0) SetWizardImages(*LoadStrip("WizardButtons"));
  return wizardImages_;
}

// Without clear, the cells are appended after the existing ones, and their indices continue from
// the old count.
void TfrxResources::SetButtonImages(const gfx::TBitmap& strip, bool clear) {
  if (clear) {
    mainButtonImages_.Clear();
    disabledButtonImages_.Clear();
  }
  vuzAssignImages(strip, 16, 16, mainButtonImages_, &disabledButtonImages_);
}

void TfrxResources::SetPreviewButtonImages(const gfx::TBitmap& strip, bool clear) {
  if (clear) previewButtonImages_.Clear();
  vuzAssignImages(strip, 16, 16, previewButtonImages_);
}

void TfrxResources::SetObjectImages(const gfx::TBitmap& strip, bool clear) {
  if (clear) objectImages_.Clear();
  vuzAssignImages(strip, 16, 16, objectImages_);
}

void TfrxResources::SetWizardImages(const gfx::TBitmap& strip, bool clear) {
  if (clear) wizardImages_.Clear();
  vuzAssignImages(strip, 32, 32, wizardImages_);
}

// std::exchange installs the new handler and returns the one it replaces.
TResourcesLoaded vuzSetResourcesLoadedHandler(TResourcesLoaded handler) {
  return std::exchange(LoadedHandler(), std::move(handler));
}

TfrxResources& vuzResources() {
  // The lambda runs once. Core texts load first, so an own-table key equal to a core key replaces
  // the core text, and the later load's CodePage is the one kept.
  static TfrxResources* table = [] {
    auto* t = new TfrxResources;  // lives until the process ends
    t->AddXML(vuzCoreResourceXML());
    t->AddXML(vuzOwnResourceXML());
    return t;
  }();
  return *table;
}

// Without args the text is not formatted, so a "%" in it stays as it is.
AnsiString vuzOwnText(const char* key, std::initializer_list<rtl::Variant> args) {
  const AnsiString text = vuzResources().Get(key);
  return args.size() == 0 ? text : rtl::Format(text, args);
}

// The order matters: the runtime's own exceptions first, then std::bad_alloc (the "zrOutOfMemory"
// text), and last any other std::exception, whose what() is passed to "zrLibraryError".
AnsiString vuzExceptionText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const rtl::Exception*>(&e)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return vuzOwnText("zrOutOfMemory");
  return vuzOwnText("zrLibraryError", {rtl::FromNativePath(e.what())});
}

// Example: an id whose value is 101 looks up key "101".
AnsiString vuzGet(TfrxTextId id) { return vuzResources().Get(std::to_string(static_cast<int>(id))); }

void vuzSetHelpViewer(THelpViewer viewer) { HelpViewer() = std::move(viewer); }

// Example: "VIDudo.chm::/Designer.htm" opens "VIDudo.chm"; when that file is missing, nothing is
// started and the result is false.
bool vuzOpenHelpFile(const AnsiString& path, bool wait) {
  // The desktop's viewers know no "::/page" suffix: the file opens at its start.
  const std::size_t page = path.find("::/");
  const AnsiString file = page == std::string::npos ? path : path.substr(0, page);
  if (!rtl::FileExists(file)) return false;
  return rtl::ShellOpen(file, wait);
}

void vuzDisplayHHTopic(const AnsiString& path) {
  // An installed viewer gets the whole path, page suffix included; the default's result is
  // ignored.
  if (auto& viewer = HelpViewer())
    viewer(path);
  else
    vuzOpenHelpFile(path);
}

}  // namespace report
