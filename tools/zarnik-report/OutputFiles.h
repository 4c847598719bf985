// Where zarnik-report puts what it writes. An export writes into a work
// folder of its own beside the output; only a whole result leaves it, and
// the files of one result (a picture per page, a page with its pictures)
// replace the earlier ones together or not at all, and nothing else: a run killed
// on the way is settled by the next one, back to the earlier output or
// forward to the new one.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zreport {

namespace fs = std::filesystem;

// Why the output may not be written, or "" when it may: what stands there
// must be a regular file (or nothing), and not the input itself.
std::string OutputRefusal(const fs::path& output, const fs::path& input);

// The longest name, in bytes, the file system of folder takes.
std::size_t LongestName(const fs::path& folder);

// The work folders of runs whose process is gone, in folder: settled (the
// earlier output put back, or the new one moved in, as far as the run had
// come) and removed. Only folders this tool made go: those that hold its
// mark, or nothing but the start of one. A folder of another's that happens
// to have such a name stays, and so does one that cannot be settled (a name
// taken since).
void RemoveAbandonedWorkFolders(const fs::path& folder);

class TWorkFolder {
 public:
  // A fresh folder beside output, named after this process.
  explicit TWorkFolder(const fs::path& output);
  // Settles the folder as the sweep does, then removes it, its mark last.
  ~TWorkFolder();
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  bool Created() const { return created_; }
  // The name the export writes under: the output's name, in the work folder.
  fs::path File() const { return results_ / output_.filename(); }
  // Moves every result out beside the output: each file replaces the file
  // of its name whole, with that file's permissions; a folder replaces
  // nothing: where a folder of its name is (the page's folder of pictures,
  // perhaps holding files of the user's), its files go into that one and the
  // rest stays. On any failure every earlier file is put back. One file is
  // renamed over the earlier one; several go in through the work folder, in
  // steps a later run can finish or undo. Nothing replaces the input. ""
  // on success, else why.
  std::string MoveOut(const fs::path& input);

 private:
  fs::path output_, parent_, folder_, results_;
  bool created_ = false;
};

// The work folder's name prefix, for finding abandoned ones.
inline constexpr const char* kWorkFolderPrefix = ".zarnik-report-";
// The mark of a work folder: a file in it that the tool writes before
// anything else, holding the number of the process that made the folder.
inline constexpr const char* kWorkFolderMark = "made-by-zarnik-report";

}  // namespace zreport
