// The process-wide language table: every user-visible text of the report
// engine, its preview, exports and workbook export, looked up by key. Texts
// are held as wide strings and handed out as 8-bit text in the table's code
// page (1251), whatever the system's code page is.
#pragma once
#include <exception>
#include <functional>
#include <map>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlists.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/variant.h"
#include "report/res/vuzGraphicUtils.h"
#include "report/res/vuzTextIds.h"
#include "report/text/vuzUnicodeUtils.h"

namespace report {

class TfrxResources {
 public:
  TfrxResources();
  TfrxResources(const TfrxResources&) = delete;
  TfrxResources& operator=(const TfrxResources&) = delete;

  // The text under the key (case ignored), or the key itself; one leading
  // "!" is dropped from either.
  AnsiString Get(const AnsiString& key) const;
  // A new key is appended; an existing key's text is replaced in place.
  void AddW(const AnsiString& key, const WideString& text);
  void Add(const AnsiString& key, const AnsiString& text);
  // Lines "key=value"; lines with an empty key or value are skipped.
  void AddStrings(const AnsiString& lines);
  void AddXML(const std::string& xml);
  void LoadFromStream(rtl::TStream& stream);
  // A missing file is ignored.
  void LoadFromFile(const AnsiString& fileName);
  void Clear();

  int Count() const { return texts_.Count(); }
  int CodePage() const { return codePage_; }

  // The language files (*.frc) beside the program, as "English", "Deutsch".
  void BuildLanguagesList();
  const rtl::TStringList& Languages() const { return languages_; }

  // Image lists, filled from their picture strips on first use. Only the
  // preview's strip exists here; asking for another raises EResNotFound.
  TfrxImageList& GetMainButtonImages();
  TfrxImageList& GetDisabledButtonImages() {
    GetMainButtonImages();
    return disabledButtonImages_;
  }
  TfrxImageList& GetPreviewButtonImages();
  TfrxImageList& GetObjectImages();
  TfrxImageList& GetWizardImages();
  // Cells of 16 x 16 in pairs: the first to the main list, the second to the
  // disabled list.
  void SetButtonImages(const gfx::TBitmap& strip, bool clear = false);
  void SetPreviewButtonImages(const gfx::TBitmap& strip, bool clear = false);
  void SetObjectImages(const gfx::TBitmap& strip, bool clear = false);
  void SetWizardImages(const gfx::TBitmap& strip, bool clear = false);

  AnsiString HelpFile = "VIDudo.chm";
  // Opens the help file at the page of the asking window's class (none: the
  // start page).
  void Help(const AnsiString& senderClassName = {});

 private:
  struct KeyLess {
    bool operator()(const AnsiString& a, const AnsiString& b) const;
  };
  std::map<AnsiString, int, KeyLess> keys_;  // key -> index into texts_
  TWideStrings texts_;
  rtl::TStringList languages_;
  int codePage_ = 0;
  TfrxImageList disabledButtonImages_{16, 16};
  TfrxImageList mainButtonImages_{16, 16};
  TfrxImageList objectImages_{16, 16};
  TfrxImageList previewButtonImages_{16, 16};
  TfrxImageList wizardImages_{32, 32};
};

// A picture strip the program does not carry.
class EResNotFound : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// Called with the table after each load of a table (LoadFromStream, and so
// AddXML and LoadFromFile), whichever table it is: the report library
// installs, before the program's main routine runs, the one that hands the
// script engine its messages, so the table itself needs no script engine.
// None by default; answers the handler it replaces.
using TResourcesLoaded = std::function<void(const TfrxResources& table)>;
TResourcesLoaded vuzSetResourcesLoadedHandler(TResourcesLoaded handler);

// The process-wide table, made (with the core texts) by the first call.
TfrxResources& vuzResources();
// Get of the key's number in decimal.
AnsiString vuzGet(TfrxTextId id);

// The core table: 227 texts as the built-in XML language table.
const std::string& vuzCoreResourceXML();
// The program's own texts (refusals and errors the core table has none for),
// loaded with the core table.
const std::string& vuzOwnResourceXML();
// One of them, its %s and %d filled in from args (rtl::Format).
AnsiString vuzOwnText(const char* key, std::initializer_list<rtl::Variant> args = {});
// The key of the text a wrong template password adds to the report's errors:
// the engine's own key, whose text in the table is Russian.
inline constexpr const char* kInvalidPasswordKey = "Invalid password";
// What an exception says to the user: the runtime's message as it is; a C++
// library's own (English) text in the program's words, the library's text
// after them.
AnsiString vuzExceptionText(const std::exception& e);

// Shows a help file. By default the file part of the path (before "::/") is
// opened with the desktop's associated program when the file exists; tests
// and other hosts install their own viewer.
using THelpViewer = std::function<void(const AnsiString& path)>;
void vuzSetHelpViewer(THelpViewer viewer);
// The default viewer: answers whether an opener was started (false when the
// help file does not exist). wait: until the opener ends.
bool vuzOpenHelpFile(const AnsiString& path, bool wait = false);
// path is "file" or "file::/page.htm"; the owner window is the application's.
void vuzDisplayHHTopic(const AnsiString& path);

}  // namespace report
