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
# purged again (see package_step at the end).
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
#                              (without the hostile-client run)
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

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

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

  # A fresh, isolated home for every suite.
  local home="$scratch/${sanitize:-plain}"
  mkdir -p "$home/runtime" "$home/data" "$home/config" "$home/cache"
  chmod 700 "$home/runtime"

  (
    export XDG_RUNTIME_DIR="$home/runtime"
    export XDG_DATA_HOME="$home/data"
    export XDG_CONFIG_HOME="$home/config"
    export XDG_CACHE_HOME="$home/cache"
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

    # A non-empty unlock password: an empty one makes the keyring ask for a
    # prompt.
    dbus-run-session -- sh -c '
      printf %s ci-keyring-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      dir=$1; jobs=$2; shift 2
      exec ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
    ' sh "$dir" "$JOBS" ${CTEST_ARGS:-}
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

# The packages, after all suites: scripts/package.sh builds both from a clean
# optimised build and checks them (lintian, desktop-file-validate, appstreamcli);
# then they are installed on this machine with apt, tried (tarnscan --version,
# the installed server answering GET /api/system on a free port of 127.0.0.1)
# and purged again, together with anything apt brought in for them, also when
# a step fails. Runs with the full run only (not with TARNSCAN_SANITIZE or
# CTEST_ARGS; TARNSCAN_PACKAGE=1 forces it, TARNSCAN_PACKAGE=0 skips it).
# Installing needs root, as on CI; otherwise the step says so and is skipped.
package_step() {
  echo "== packages"
  if [ "$(id -u)" -ne 0 ]; then
    echo "test.sh: not root, so the packages are not built, installed and tried (CI runs this step as root)"
    return 0
  fi
  local name
  for name in tarnscan tarnwick-devserver; do
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q " installed$"; then
      echo "test.sh: $name is installed on this machine already; the package step leaves it alone (skipped)"
      return 0
    fi
  done

  JOBS=$JOBS BUILD_DIR=build-package bash scripts/package.sh
  local debs=("$PWD"/build-package/tarnscan_*.deb "$PWD"/build-package/tarnwick-devserver_*.deb)

  (
    before="$scratch/packages.before"
    dpkg-query -W -f='${Package}\n' | sort >"$before"
    server_pid=""
    restore() {
      if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
      fi
      DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnscan tarnwick-devserver >/dev/null 2>&1 || true
      local added
      added=$(comm -13 "$before" <(dpkg-query -W -f='${Package}\n' | sort) | tr '\n' ' ')
      if [ -n "${added// /}" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null 2>&1 || true
      fi
      if dpkg-query -W -f='${Status}\n' tarnscan tarnwick-devserver 2>/dev/null | grep -q " installed$"; then
        echo "test.sh: the packages could not be purged again" >&2
        exit 1
      fi
      echo "test.sh: packages purged"
    }
    trap restore EXIT

    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null

    version=$(QT_QPA_PLATFORM=offscreen tarnscan --version)
    echo "test.sh: installed $version"
    if [[ "$version" != "tarnscan "[0-9]* ]]; then
      echo "test.sh: tarnscan --version of the installed app: unexpected answer" >&2
      exit 1
    fi
    if command -v systemd-analyze >/dev/null; then
      systemd-analyze verify --man=no /lib/systemd/system/tarnwick-devserver.service
    fi

    tarnwick-devserver --db :memory: --bind 127.0.0.1 --port 0 --quiet \
      >"$scratch/installed-server.out" 2>"$scratch/installed-server.log" &
    server_pid=$!
    port=""
    for _ in $(seq 1 300); do
      line=$(head -n 1 "$scratch/installed-server.out" 2>/dev/null || true)
      if [[ "$line" == "listening on 127.0.0.1:"* ]]; then
        port=${line##*:}
        break
      fi
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$port" ]; then
      echo "test.sh: the installed server did not start:" >&2
      cat "$scratch/installed-server.log" >&2
      exit 1
    fi
    server_version=$(tarnwick-devserver --version)
    body=$(curl -fsS --max-time 10 "http://127.0.0.1:$port/api/system")
    if [[ "$body" != *"\"${server_version##* }\""* ]]; then
      echo "test.sh: GET /api/system of the installed server: unexpected answer: $body" >&2
      exit 1
    fi
    echo "test.sh: the installed server answered GET /api/system on port $port"
    kill -TERM "$server_pid"
    status=0
    wait "$server_pid" || status=$?
    server_pid=""
    if [ "$status" -ne 0 ]; then
      echo "test.sh: the installed server stopped with status $status" >&2
      exit 1
    fi
  )
}

if [ "${TARNSCAN_PACKAGE:-}" = 1 ] ||
   { [ "${TARNSCAN_PACKAGE:-}" != 0 ] && [ -z "${TARNSCAN_SANITIZE+set}" ] && [ -z "${CTEST_ARGS:-}" ]; }; then
  package_step
fi
