// The note file beside an archive file: a [Note] section with the keys Note1
// and Note2. Notes read back exactly as they were written (blanks and quotes
// included). The whole file is read, however long its notes, comments or
// other sections are, up to a bound far beyond any note file the program
// writes, so a huge file cannot stall the list.
#pragma once
#include <cstddef>
#include <string_view>

#include "platform/rtl/strings.h"

namespace app {

// The longest note the notes dialog and the note file keep.
constexpr std::size_t kNoteMaxLength = 510;
// The most of a note file that is read (1 MiB): the notes dialog writes two
// notes of at most 510 characters, a note stored through WriteNote may be
// longer, and a file made elsewhere may hold comments and other sections.
// Only the first kNoteFileReadLimit bytes of a longer file are read.
constexpr std::size_t kNoteFileReadLimit = std::size_t{1} << 20;

// The note file's name beside an archive file: "YYMMDD_HHMM.bin" gives
// "YYMMDD_HHMM.note" (the last three characters become "note"); "" for a
// name shorter than that.
rtl::AnsiString NoteFileNameFor(const rtl::AnsiString& archiveFileName);

// Note 1 or 2 of the note file's text; "" when it has none. At most
// kNoteMaxLength characters.
rtl::AnsiString NoteFromText(std::string_view text, int note);

// Note 1 or 2 of the note file at path; "" when there is none or the file
// cannot be read (a folder, a pipe, a device).
rtl::AnsiString ReadNoteFile(const rtl::AnsiString& path, int note);

}  // namespace app
