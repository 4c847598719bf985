/*
 * Keeps the script engine's error texts as function-local statics, one accessor per key, all
 * generated from two X-macro lists so that each key's name, initial text and table entry come from
 * a single line. fsMessageTable and fsOwnMessageTable pair each key's name with its accessor, in
 * list order. fsSetMessage finds a key by name in the seventeen-key table and writes through its
 * accessor. fsResetMessages writes the initial texts back through both tables by index. Since
 * every read and write goes through an accessor, a text set at start-up lands in the same static
 * that errors read later.
 */
#include "script/fs_iconst.h"

namespace script {

// Every key with its initial English text, written once.
#define FS_MESSAGES(X)                                          \
  X(SLangNotFound, "Language '%s' not found")                   \
  X(SInvalidLanguage, "Invalid language definition")            \
  X(SIdRedeclared, "Identifier redeclared: ")                   \
  X(SUnknownType, "Unknown type: ")                             \
  X(SIncompatibleTypes, "Incompatible types")                   \
  X(SIdUndeclared, "Undeclared identifier: ")                   \
  X(SClassRequired, "Class type required")                      \
  X(SIndexRequired, "Index required")                           \
  X(SStringError, "Strings doesn't have properties or methods") \
  X(SClassError, "Class %s does not have a default property")   \
  X(SArrayRequired, "Array type required")                      \
  X(SVarRequired, "Variable required")                          \
  X(SNotEnoughParams, "Not enough actual parameters")           \
  X(STooManyParams, "Too many actual parameters")               \
  X(SLeftCantAssigned, "Left side cannot be assigned to")       \
  X(SForError, "For loop variable must be numeric variable")    \
  X(SEventError, "Event handler must be a procedure")

// Function-local texts: they exist before any other unit's start-up can ask.
#define FS_MESSAGE(Key, Initial)     \
  AnsiString& Key() {                \
    static AnsiString text(Initial); \
    return text;                     \
  }
FS_MESSAGES(FS_MESSAGE)
#undef FS_MESSAGE

namespace {
#define FS_INITIAL(Key, Initial) Initial,
// Built in the same order as FS_MESSAGES, so index i here matches entry i of fsMessageTable;
// fsResetMessages depends on that match.
constexpr const char* kInitialTexts[] = {FS_MESSAGES(FS_INITIAL)};
#undef FS_INITIAL
}  // namespace

const std::array<TfsMessageEntry, 17>& fsMessageTable() {
#define FS_ENTRY(Key, Initial) TfsMessageEntry{#Key, &Key},
  // #Key turns each key into its own name, so the entry for SForError holds the string "SForError"
  // and the accessor &SForError.
  static const std::array<TfsMessageEntry, 17> table{FS_MESSAGES(FS_ENTRY)};
#undef FS_ENTRY
  return table;
}
#undef FS_MESSAGES

// A linear search with an exact comparison: a key that differs only in case, or any unknown key,
// returns false and changes no text.
bool fsSetMessage(std::string_view key, const AnsiString& text) {
  for (const auto& [name, get] : fsMessageTable())
    if (key == name) {
      get() = text;
      return true;
    }
  return false;
}

// These three keys are not in fsMessageTable, so fsSetMessage never finds them; a host changes
// them through the accessors in fsOwnMessageTable.
#define FS_OWN_MESSAGES(X)                                                            \
  X(SFreeNotScriptMade, "Cannot free %s: a script frees only the objects it created") \
  X(SFreeInUse, "Cannot free %s while a call on it is still running")                 \
  X(SFreeHeldInUse, "Cannot free %s while a call on %s, which it holds, is still running")

#define FS_MESSAGE(Key, Initial)     \
  AnsiString& Key() {                \
    static AnsiString text(Initial); \
    return text;                     \
  }
FS_OWN_MESSAGES(FS_MESSAGE)
#undef FS_MESSAGE

namespace {
#define FS_INITIAL(Key, Initial) Initial,
constexpr const char* kOwnInitialTexts[] = {FS_OWN_MESSAGES(FS_INITIAL)};
#undef FS_INITIAL
}  // namespace

const std::array<TfsMessageEntry, 3>& fsOwnMessageTable() {
#define FS_ENTRY(Key, Initial) TfsMessageEntry{#Key, &Key},
  static const std::array<TfsMessageEntry, 3> table{FS_OWN_MESSAGES(FS_ENTRY)};
#undef FS_ENTRY
  return table;
}
#undef FS_OWN_MESSAGES

void fsResetMessages() {
  // Each static_assert ties an initial-text array's length to its loop bound. If a key is added to
  // a list without updating the counts, the build fails here.
  static_assert(std::size(kInitialTexts) == 17);
  for (std::size_t i = 0; i < 17; ++i) fsMessageTable()[i].second() = kInitialTexts[i];
  static_assert(std::size(kOwnInitialTexts) == 3);
  for (std::size_t i = 0; i < 3; ++i) fsOwnMessageTable()[i].second() = kOwnInitialTexts[i];
}

}  // namespace script
