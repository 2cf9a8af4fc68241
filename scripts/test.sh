#!/usr/bin/env bash
# Checks the code's layout (scripts/format.sh --check), then builds Tarnscan
# and runs every test, twice: a plain Debug build in build/
# and an AddressSanitizer + UndefinedBehaviorSanitizer build (leak checks on)
# in build-asan/. Starts what the tests need and stops it again: a private
# D-Bus session with a fresh, unlocked gnome-keyring (the settings tests store
# the password in a real Secret Service), isolated settings and data folders.
# Servers are started by the tests themselves on ephemeral ports of
# 127.0.0.1. No display and no sound card are needed. After the plain and the
# ASan suite, scripts/hostile-client.sh attacks that suite's development server.
# Last, as root, the Debian packages are built, checked, installed, tried and
# purged again (scripts/package-try.sh).
#
#   scripts/test.sh            both suites (what CI runs)
#   TARNSCAN_SANITIZE= scripts/test.sh
#                              only the plain suite (build/)
#   TARNSCAN_SANITIZE=address scripts/test.sh
#                              only the ASan + UBSan suite (build-asan/;
#                              suppressions for outside libraries:
#                              scripts/lsan.suppressions)
#   TARNSCAN_SANITIZE=thread scripts/test.sh
#                              ThreadSanitizer (build-tsan/). Debian's Qt,
#                              GLib and GStreamer are not built with it: only
#                              accesses made by our own code are checked
#                              (ignore_noninstrumented_modules), and our code
#                              marks the hand-overs that pass through Qt
#                              (src/core/events/threadhandover.h).
#   CTEST_ARGS="-R tst_currency" scripts/test.sh   a subset of the tests
#                              (without the hostile-client run); quotes
#                              group words: CTEST_ARGS="-R 'tst_a|tst_b'"
#   BUILD_DIR=... overrides the build folder of a single suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The layout first: a file that clang-format would change fails the run.
bash scripts/format.sh --check

BUILD_TYPE=${BUILD_TYPE:-Debug}
JOBS=${JOBS:-$(nproc)}

if [ -n "${TARNSCAN_SANITIZE+set}" ]; then
  suites=("${TARNSCAN_SANITIZE:-plain}")
else
  suites=(plain address)
fi

# The shared sandbox (scripts/sandbox.sh): a temporary folder removed at exit,
# an isolated home per suite, the private D-Bus session with its keyring.
source scripts/sandbox.sh
sandbox_init test

# CTEST_ARGS is split the way the shell splits words, quotes included
# (CTEST_ARGS="-R 'tst_a|tst_b'"), without running anything in it.
ctest_args=()
if [ -n "${CTEST_ARGS:-}" ]; then
  mapfile -t ctest_args < <(xargs -r printf '%s\n' <<<"$CTEST_ARGS")
fi

run_suite() {
  local sanitize=$1 dir
  case $sanitize in
    plain) sanitize=; dir=build ;;
    address) dir=build-asan ;;
    thread) dir=build-tsan ;;
    *) echo "test.sh: unknown sanitizer '$sanitize' (address or thread)" >&2; return 2 ;;
  esac
  if [ ${#suites[@]} -eq 1 ] && [ -n "${BUILD_DIR:-}" ]; then dir=$BUILD_DIR; fi
  echo "== ${sanitize:-plain} suite in $dir"

  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DTARNSCAN_SANITIZE="$sanitize" >/dev/null
  cmake --build "$dir" -j "$JOBS"

  (
    # A fresh, isolated home for every suite.
    sandbox_export_home "$scratch/${sanitize:-plain}"
    export QT_QPA_PLATFORM=offscreen
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

    # Sanitizer reports fail the test that shows them. Options already set in
    # the environment win.
    case $sanitize in
      address)
        export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1}
        export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.suppressions:print_suppressions=0}
        export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
        ;;
      thread)
        export TSAN_OPTIONS=${TSAN_OPTIONS:-ignore_noninstrumented_modules=1:die_after_fork=0:second_deadlock_stack=1}
        ;;
    esac

    # A selection that matches no test fails instead of passing empty.
    sandbox_run ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$JOBS" "${ctest_args[@]}"
  )

  # ASan's shadow memory and quarantine need more room than the plain budget.
  if [ "$sanitize" != thread ] && [ -z "${CTEST_ARGS:-}" ]; then
    echo "== hostile clients against $dir/bin/tarnwick-devserver"
    HOSTILE_MEMORY_BUDGET_MIB=$([ -z "$sanitize" ] && echo 64 || echo 128) BUILD_DIR="$dir" \
      bash scripts/hostile-client.sh
  fi
}

for suite in "${suites[@]}"; do
  run_suite "$suite"
done

# The packages, after all suites: scripts/package-try.sh builds and checks
# them, installs them with apt, tries them and purges them again. With the
# full run only (not with TARNSCAN_SANITIZE or CTEST_ARGS; TARNSCAN_PACKAGE=1
# forces it, TARNSCAN_PACKAGE=0 skips it); as root, as on CI (otherwise the
# step says so and is skipped).
if [ "${TARNSCAN_PACKAGE:-}" = 1 ] ||
   { [ "${TARNSCAN_PACKAGE:-}" != 0 ] && [ -z "${TARNSCAN_SANITIZE+set}" ] && [ -z "${CTEST_ARGS:-}" ]; }; then
  echo "== packages"
  JOBS=$JOBS bash scripts/package-try.sh
fi
