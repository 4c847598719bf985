#!/usr/bin/env bash
# Builds the program and starts it against the built-in simulated recorder
# (zarnik-sim-run runs it offscreen when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
exec "$root/build/bin/zarnik-sim-run" "$@"
