#!/usr/bin/env bash
# Builds Tarnscan and runs every test. Starts what the tests need and stops it
# again: a private D-Bus session with a fresh, unlocked gnome-keyring (the
# settings tests store the password in a real Secret Service), an isolated
# settings and data folder. Servers are started by the tests themselves on
# ephemeral ports of 127.0.0.1. No display and no sound card are needed.
#
#   scripts/test.sh            Debug build in build/, all tests
#   BUILD_DIR=build-asan TARNSCAN_SANITIZE=address scripts/test.sh
#                              AddressSanitizer + UndefinedBehaviorSanitizer,
#                              leak checks on (suppressions for outside
#                              libraries: scripts/lsan.suppressions)
#   BUILD_DIR=build-tsan TARNSCAN_SANITIZE=thread scripts/test.sh
#                              ThreadSanitizer
#   CTEST_ARGS="-R tst_currency" scripts/test.sh   a subset of the tests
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

# Sanitizer reports fail the test that shows them. Options already set in the
# environment win.
if [ -n "$SANITIZE" ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.suppressions:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  tsan=second_deadlock_stack=1
  [ -f scripts/tsan.suppressions ] && tsan="$tsan:suppressions=$PWD/scripts/tsan.suppressions"
  export TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan}
fi

# A non-empty unlock password: an empty one makes the keyring ask for a prompt.
dbus-run-session -- sh -c '
  printf %s ci-keyring-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  dir=$1; jobs=$2; shift 2
  exec ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
' sh "$BUILD_DIR" "$JOBS" ${CTEST_ARGS:-}
