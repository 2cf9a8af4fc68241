#!/usr/bin/env bash
# Builds Tarnscan and runs every test. Starts what the tests need and stops it
# again: a private D-Bus session with a fresh, unlocked gnome-keyring (the
# settings tests store the password in a real Secret Service), an isolated
# settings and data folder. Servers are started by the tests themselves on
# ephemeral ports of 127.0.0.1. No display and no sound card are needed.
#
#   scripts/test.sh            Debug build in build/, all tests
#   BUILD_DIR=build-asan TARNSCAN_SANITIZE=address scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Debug}
SANITIZE=${TARNSCAN_SANITIZE:-}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DTARNSCAN_SANITIZE="$SANITIZE" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" "$scratch/data" "$scratch/config" "$scratch/cache"
chmod 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# A non-empty unlock password: an empty one makes the keyring ask for a prompt.
dbus-run-session -- sh -c '
  printf %s ci-keyring-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  dir=$1; jobs=$2; shift 2
  exec ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
' sh "$BUILD_DIR" "$JOBS" ${CTEST_ARGS:-}
