// A private folder beside an export's target where every file of one export
// is written first. Commit moves what it holds into the target's folder,
// each file replacing the file of its name whole (a file that replaces one
// keeps its permissions; a name that is a link is written through); a
// folder that is already there keeps every file the export did not write,
// and gets the written ones in beside them. Without a commit (a failed or cancelled export)
// the folder and everything in it are removed, so nothing is left behind
// and older files stay as they were.
#pragma once
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace report {

class TfrxExportStaging {
 public:
  // targetFolder: where the files belong (1251, "" for the current folder).
  // Raises rtl::EInOutError when the private folder cannot be made.
  explicit TfrxExportStaging(const rtl::AnsiString& targetFolder);
  ~TfrxExportStaging();
  TfrxExportStaging(const TfrxExportStaging&) = delete;
  TfrxExportStaging& operator=(const TfrxExportStaging&) = delete;

  // Where a file (or folder) named relative to the target folder is written
  // now (1251).
  rtl::AnsiString Path(const rtl::AnsiString& relative) const;
  // Its name once committed (1251).
  rtl::AnsiString FinalPath(const rtl::AnsiString& relative) const;
  // Moves every entry into the target folder, into folders already there
  // file by file. Raises rtl::EInOutError (or rtl::EFCreateError for a name
  // that is no file) when an entry cannot be moved.
  void Commit();
  // An error met while writing names the private folder, which the user
  // never chose: Apply puts the names the files would have had in its
  // place. A copy, so that it outlives the folder.
  struct TNames {
    rtl::AnsiString Work;    // the private folder with its "/"
    rtl::AnsiString Target;  // target_
    void Apply(rtl::Exception& e) const;
  };
  TNames Names() const;

 private:
  rtl::AnsiString target_;  // with a trailing "/" unless empty
  std::string native_;      // the private folder (operating-system name)
};

}  // namespace report
