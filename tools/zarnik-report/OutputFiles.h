// Where zarnik-report puts what it writes. An export writes into a work
// folder of its own beside the output; only a whole result leaves it, and
// the files of one result (a picture per page, a page with its folder of
// pictures) replace the earlier ones together or not at all.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zreport {

namespace fs = std::filesystem;

// Why the output may not be written, or "" when it may: what stands there
// must be a regular file (or nothing), and not the input itself.
std::string OutputRefusal(const fs::path& output, const fs::path& input);

// The work folders of runs whose process is gone, in folder: removed.
void RemoveAbandonedWorkFolders(const fs::path& folder);

class TWorkFolder {
 public:
  // A fresh folder beside output, named after this process.
  explicit TWorkFolder(const fs::path& output);
  ~TWorkFolder();
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  bool Created() const { return created_; }
  // The name the export writes under: the output's name, in the work folder.
  // When the output's name does not fit the engines' 8-bit strings, a plain
  // stand-in with its extension; MoveOut gives the results their real names.
  fs::path File() const { return results_ / workName_; }
  bool StandInName() const { return workName_ != output_.filename(); }
  // Moves every result out beside the output: each replaces the file or
  // folder of its name as a whole, and on any failure every earlier one is
  // put back. A folder named after the output with one of the companion
  // suffixes (".files") belongs to the earlier result: it goes even when
  // this result has none. Nothing replaces the input. "" on success, else
  // why.
  std::string MoveOut(const fs::path& input, const std::vector<std::string>& companions = {});

 private:
  fs::path output_, parent_, folder_, results_, workName_;
  bool created_ = false;
};

// The work folder's name prefix, for finding abandoned ones.
inline constexpr const char* kWorkFolderPrefix = ".zarnik-report-";

}  // namespace zreport
