#!/bin/bash
# Builds zarnik-report once more with GCC's profile-guided optimisation, so
# peers_bench can weigh what it would give against the build that ships:
#   1. an instrumented build in WORK/build;
#   2. that build exports the comparison processes (the largest, 21,706
#      points, among them) to every table format and to pictures;
#   3. the same tree rebuilt with the counts it left beside its objects.
# The shipped build stays as it is: its flags, tests and cache are not
# touched (ccache is off here, as the counts change every run).
#   profile_guided_build.sh WORK
# then: build/bin/peers_bench --pairs=5 --tool=WORK/build/bin/zarnik-report
# and bench/peers/compare_exports.sh build/bin/zarnik-report
#     WORK/build/bin/zarnik-report WORK/processes WORK/compare
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
tree="$work/build"
export CCACHE_DISABLE=1
jobs=${ZARNIK_JOBS:-$(nproc)}

mkdir -p "$work/processes" "$work/train"
"$root/build/bin/peers_bench" --write-processes="$work/processes"

cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fprofile-generate -fprofile-update=single" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-generate" >/dev/null
find "$tree" -name '*.gcda' -delete
cmake --build "$tree" -j "$jobs" --target zarnik-report

# A process without points is refused by every format: its runs may fail.
for p in "$work"/processes/*.bin; do
  for f in pdf rtf html biff ods odt txt; do
    "$tree/bin/zarnik-report" "$p" -f "$f" -o "$work/train/out.$f" >/dev/null 2>&1 || true
  done
done
"$tree/bin/zarnik-report" "$work/processes/130307_0909.bin" -f tiff --pages 1-27 \
  -o "$work/train/out.tif" >/dev/null 2>&1 || true

# -fprofile-partial-training keeps the code no training run reached
# optimised as before, instead of optimising it for size.
cmake -S "$root" -B "$tree" \
  -DCMAKE_CXX_FLAGS="-fprofile-use -fprofile-partial-training -Wno-missing-profile" \
  -DCMAKE_EXE_LINKER_FLAGS="" >/dev/null
cmake --build "$tree" -j "$jobs" --target zarnik-report
echo "$tree/bin/zarnik-report"
