// The address-sanitizer half of pool_poison.h. Every pool calls into this
// unit in the sanitizer build, so every program that has a pool also gets the
// leak checker's setting below.
#include "platform/rtl/pool_poison.h"

#if RTL_POOLS_POISONED
#include <sanitizer/asan_interface.h>

// A pool's kept blocks are linked through the blocks themselves, which are
// poisoned, and by default the leak checker ignores pointers in poisoned
// memory: every kept block but the first of its list, and the item pool's
// slabs once their items are all kept, would be reported as leaked at exit.
// The links are real references, so the checker follows them. (An
// LSAN_OPTIONS given at run time still decides over this default.)
extern "C" const char* __lsan_default_options() { return "use_poisoned=1"; }

namespace rtl {

void PoolPoison(const void* p, std::size_t n) noexcept { ASAN_POISON_MEMORY_REGION(p, n); }

void PoolUnpoison(const void* p, std::size_t n) noexcept { ASAN_UNPOISON_MEMORY_REGION(p, n); }

}  // namespace rtl
#endif
