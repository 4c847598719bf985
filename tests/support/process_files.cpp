/*
 * Builds test process files by running a simulated recorder. ProcessArchiveBytes stores a
 * generated process in a fresh RecorderModel and reads back its 16-byte header followed by its
 * records. WriteProcessFile names and saves those bytes through the app's own process-file
 * builder, then writes the note keys into the note file beside the archive.
 */
#include "tests/support/process_files.h"

#include <stdexcept>

#include "app/NoteFile.h"
#include "app/ProcessFile.h"
#include "app/ProcessHeader.h"
#include "platform/rtl/files.h"
#include "platform/rtl/inifiles.h"

namespace support {

std::string ProcessArchiveBytes(const ProcessFileRecipe& recipe) {
  // The range check comes before the model is built, so an oversized recipe fails with this
  // message; AddProcess's own refusal below covers whatever this check lets through.
  if (recipe.points < 1 || recipe.points > app::MaxPoints(recipe.channels))
    throw std::invalid_argument("a process of that many points does not fit the recorder");
  sim::RecorderModel model;
  model.SetSht21(recipe.sht21);
  const int slot = model.AddProcess(sim::MakeProcess(recipe.points, recipe.channels, recipe.start, recipe.period));
  if (slot < 0) throw std::invalid_argument("the recorder cannot hold that process");
  const sim::Header header = model.HeaderAt(slot);
  const sim::Bytes data = model.ProcessData(slot);
  // The header comes first and the records follow; WriteProcessFile relies on this order when it
  // takes the first 16 bytes back as the header.
  std::string bytes(header.begin(), header.end());
  bytes.append(data.begin(), data.end());
  return bytes;
}

std::string WriteProcessFile(const std::string& folder, const ProcessFileRecipe& recipe) {
  const std::string archive = ProcessArchiveBytes(recipe);
  app::TProcessHeader header;
  // These are the header bytes that ProcessArchiveBytes put in front, and their fields decide the
  // file name.
  std::copy_n(archive.begin(), 16, header.Bytes.begin());
  // A slash is added only when it is missing, so "out" and "out/" both give "out/" plus the name;
  // an empty folder leaves the name bare.
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::string name = app::ProcessFileName(header);
  // An archive file is a process file without notes; the notes go beside it.
  rtl::SaveFileAtomically(dir + name, app::BuildProcessFile(archive, "", ""));
  const std::string notes = dir + app::NoteFileNameFor(name);
  // Each note is a key in section Note of an INI-style file; an empty note writes no key, and with
  // both notes empty nothing is written to that file here.
  if (!recipe.note1.empty()) rtl::WritePrivateProfileString("Note", "Note1", recipe.note1.c_str(), notes.c_str());
  if (!recipe.note2.empty()) rtl::WritePrivateProfileString("Note", "Note2", recipe.note2.c_str(), notes.c_str());
  return dir + name;
}

}  // namespace support
