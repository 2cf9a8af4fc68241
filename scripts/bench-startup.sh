#!/usr/bin/env bash
# Start-up benchmark: the main window against a bare Qt window of the same
# size, each started ~20 times offscreen; prints median time to the exposed
# window and median peak RSS.
# Usage: scripts/bench-startup.sh [runs] [build-dir]
# The build folder defaults to build-bench/, an optimised (RelWithDebInfo)
# build of its own: start-up is measured the way the program ships.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
build="${2:-$root/build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNSCAN_SANITIZE= >/dev/null
fi
cmake --build "$build" --target bench_startup
# An isolated home (scripts/sandbox.sh), removed at exit.
source "$root/scripts/sandbox.sh"
sandbox_init bench-startup
sandbox_export_home
HOME="$scratch" QT_QPA_PLATFORM=offscreen "$build/bin/bench_startup" "$runs"
