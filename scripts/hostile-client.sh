#!/usr/bin/env bash
# Runs scripts/hostile-client.py (Python 3 standard library only) against the
# development server of a build folder: every attack a hostile client on this
# machine could make, each refusal checked, the server's peak memory bounded
# and its answers afterwards checked. Traffic stays on 127.0.0.1; a run takes
# about a minute. Exits non-zero when an attack succeeded.
#
#   scripts/hostile-client.sh                  uses build/
#   BUILD_DIR=build-asan scripts/hostile-client.sh
#
# The server is built (that one target) only when the folder lacks it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
server="$BUILD_DIR/bin/tarnwick-devserver"
if [ ! -x "$server" ]; then
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" >/dev/null
  fi
  cmake --build "$BUILD_DIR" --target tarnwick-devserver
fi
exec timeout 300 python3 scripts/hostile-client.py "$server"
