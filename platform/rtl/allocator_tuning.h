// Allocator settings for a run that builds and frees tens of megabytes of
// small objects (a prepared report and its export): called once at the
// start of a program, before its work.
#pragma once

namespace rtl {

// The heap grows in large steps backed by transparent huge pages, freed
// memory stays in the process for the next page, and large buffers come from
// that same heap: a first touch of fresh memory then faults once per 2 MiB
// instead of once per 4 KiB. Untouched memory is only reserved, so the peak
// resident size stays what the run uses. Does nothing under the address
// sanitizer (whose allocator is its own) or where the calls are missing.
void TuneAllocatorForLargeRuns();

}  // namespace rtl
