#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer, leak checks on) and runs each one for a bounded time on a copy of
# its seed corpus from fuzz/corpus/, so the corpus in the repository stays
# small. Prints executions and coverage per target; fails when a target finds
# a crash, leak, time-out, out-of-memory or sanitizer report. Failing inputs
# are kept in $BUILD_DIR/fuzz-artifacts/<target>/.
#
#   scripts/fuzz.sh              600 s per target
#   scripts/fuzz.sh 60           60 s per target
#   FUZZ_TARGETS="url currency" scripts/fuzz.sh 30
#
# Reproduce a failure: $BUILD_DIR/bin/fuzz_<target> <artifact file>
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-600}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
TARGETS=${FUZZ_TARGETS:-records config currency url gs1}
JOBS=${JOBS:-$(nproc)}
NICE=(nice -n "${FUZZ_NICE:-10}")

# Largest input per target: replies and settings files of a few KiB, short
# numbers, URLs of a few hundred characters, scanned codes (a GS1 DataMatrix
# holds a few hundred characters at most).
max_len() {
  case $1 in
    records|config) echo 4096 ;;
    currency) echo 256 ;;
    url) echo 1024 ;;
    gs1) echo 512 ;;
  esac
}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ not found (scripts/setup.sh installs clang and libclang-rt-14-dev)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTARNSCAN_SANITIZE=address -DTARNSCAN_BUILD_FUZZ=ON \
  -DTARNSCAN_BUILD_TESTS=OFF -DTARNSCAN_BUILD_BENCH=OFF >/dev/null
targets=()
for t in $TARGETS; do targets+=("fuzz_$t"); done
"${NICE[@]}" cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

# Scratch space in memory where there is some (the settings target writes a
# file per input).
scratch_root=/dev/shm
[ -d "$scratch_root" ] && [ -w "$scratch_root" ] || scratch_root=${TMPDIR:-/tmp}
work=$(mktemp -d "$scratch_root/tarnscan-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
for t in $TARGETS; do
  exe="$BUILD_DIR/bin/fuzz_$t"
  corpus="$work/corpus-$t"
  artifacts="$work/artifacts-$t"
  mkdir -p "$corpus" "$artifacts" "$work/tmp-$t"
  cp fuzz/corpus/"$t"/* "$corpus"/
  args=(-max_total_time="$SECONDS_EACH" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  echo "== fuzz_$t: ${SECONDS_EACH} s"
  log="$work/$t.log"
  status=0
  TMPDIR="$work/tmp-$t" "${NICE[@]}" "$exe" "${args[@]}" "$corpus" >"$log" 2>&1 || status=$?

  done_line=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$done_line")
  line=$(printf '%-9s executions %-10s exec/s %-6s coverage (edges) %-6s features %-6s corpus %s' \
                "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}")
  summary+=("$line")
  echo "$line"

  found=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    keep="$BUILD_DIR/fuzz-artifacts/$t"
    mkdir -p "$keep"
    [ -n "$found" ] && cp $found "$keep"/
    cp "$log" "$keep/fuzz_$t.log"
    echo "fuzz_$t FAILED (exit $status); inputs and log kept in $keep:" >&2
    grep -E 'ERROR|SUMMARY|fuzz_[a-z]+: |runtime error' "$log" | head -n 20 >&2 || true
    failed+=("$t")
  fi
done

echo
echo "Summary (${SECONDS_EACH} s per target):"
printf '  %s\n' "${summary[@]}"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "No crash, leak, time-out or sanitizer report."
