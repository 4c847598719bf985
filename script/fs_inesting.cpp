/*
 * Raises the nesting-limit error, first taking back the depth step that the failing guard had
 * counted.
 */
#include "script/fs_inesting.h"

namespace script {

using namespace rtl::literals;

void TfsNestingGuard::Fail() {
  --depth_;
  throw EScriptNestingError(
      "Слишком глубокая вложенность сценария: рекурсия или вложенные выражения вышли за предел стека"_cp);
}

}  // namespace script
