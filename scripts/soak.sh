#!/usr/bin/env bash
# Soak run: the Tarnscan app, offscreen, driven through many scans with
# bookings against a local tarnwick-devserver, checking that memory stays
# flat, no file descriptor, thread or widget leaks, and that every booking
# the app reported done is on the server exactly once.
#
#   scripts/soak.sh            10,000 scans
#   scripts/soak.sh 3000       another number of scans (at least 1,500:
#                              1,000 of warm-up, then samples every 500)
#   BUILD_DIR=build-rel scripts/soak.sh    another build folder (default
#                              build/; a new one is configured as Release)
#   scripts/soak.sh --paced 600   paced mode: 600 Product Lookup codes typed
#                              at 10 a second in bursts of 20 (PACE, BURST)
#                              against a server that answers every request
#                              300 ms late (DELAY_MS), without waiting for the
#                              app; every code must reach the server's log
#                              whole, in order and once
#   scripts/soak.sh --outage-timeline 25
#                              one dead spot: the app (through a proxy of the
#                              driver's that goes silent: requests arrive, no
#                              answer leaves) sends a lookup as the server
#                              goes silent for 25 s, scans again at 15 s,
#                              then the timeline of give-up, refusal, probes,
#                              banner gone and next scan, with the program's
#                              own limits
#   scripts/soak.sh --outage 10   the outage soak: Locate Stock and Scanner
#                              Link bookings for 10 minutes, the server silent
#                              for 10 s (OUTAGE_S) every minute (from second
#                              30 in even minutes, from the next booking
#                              request on in odd ones); every dead spot it
#                              meets, one quantity or scan more is tried and
#                              must be refused at once; every booking reported
#                              done must be on the server exactly once, none
#                              reported not sent or refused there at all, an
#                              uncertain one at most once; memory at the
#                              start and the end
#
# What it does: builds tarnscan-soak and tarnwick-devserver, makes a fresh
# temporary folder with its own settings, data, cache and runtime folders,
# starts the server on a free port of 127.0.0.1 with a new database holding
# the demo shop and the 10,000 bulk products (--seed-large), writes a
# settings file there that points the app at it, and runs the driver with
# the offscreen platform (no display or sound card needed) in a private D-Bus
# session with its own keyring. The server is stopped and the folder removed
# at the end. The exit status is the driver's: 0 when everything held.
set -euo pipefail
cd "$(dirname "$0")/.."

PACED=""
OUTAGE=()
case "${1:-}" in
  -h|--help) sed -n '2,45p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  --paced) PACED=1; shift ;;
  --outage-timeline) OUTAGE=(--outage-timeline "${2:-25}"); set -- ;;
  --outage) OUTAGE=(--outage-minutes "${2:-10}" --outage-seconds "${OUTAGE_S:-10}"); set -- ;;
esac
if [ ${#OUTAGE[@]} -gt 0 ]; then
  SCANS=1500
  MIN_SCANS=1
elif [ -n "$PACED" ]; then
  SCANS=${1:-600}
  MIN_SCANS=1
else
  SCANS=${1:-10000}
  MIN_SCANS=1500
fi
if ! [[ "$SCANS" =~ ^[0-9]+$ ]] || [ "$SCANS" -lt "$MIN_SCANS" ]; then
  echo "soak.sh: the number of scans must be a whole number of at least $MIN_SCANS" >&2
  exit 2
fi
SERVER_DELAY=()
if [ -n "$PACED" ]; then
  SERVER_DELAY=(--delay-ms "${DELAY_MS:-300}")
fi

BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
fi
cmake --build "$BUILD_DIR" --target tarnscan-soak tarnwick-devserver

source scripts/sandbox.sh
sandbox_init soak

sandbox_start_server "$BUILD_DIR/bin/tarnwick-devserver" --db "$scratch/soak.db" --seed-large "${SERVER_DELAY[@]}"

# Settings of the app (in its isolated configuration folder): no
# authentication, branch 01, its own user code for the scanner list, the demo
# shop's location mask, and a maximum quantity so that a PLU code scanned
# into a quantity field is taken as the next product.
(umask 077
 printf '{"ServerAddress":"%s","ServerUsername":"","ServerPassword":"","BranchCode":"01","UserCode":"SOAK","LocationMask":"%s","MaxQuantity":9999}' \
   "http://127.0.0.1:$port" '^[A-F][0-9]{2}-[0-9]{2}$' >"$scratch/config/Tarnscan.config")

if [ ${#OUTAGE[@]} -gt 0 ]; then
  echo "soak.sh: tarnwick-devserver on http://127.0.0.1:$port, ${OUTAGE[*]}"
else
  echo "soak.sh: tarnwick-devserver on http://127.0.0.1:$port, $SCANS scans"
fi

sandbox_export_home
export QT_QPA_PLATFORM=offscreen
# Quantities are typed as whole numbers; a fixed locale keeps the run the same
# on every machine.
export LC_ALL=C.UTF-8
# The media back end warns on every clip that there is no sound server.
export QT_LOGGING_RULES="qt.multimedia.player.warning=false${QT_LOGGING_RULES:+;$QT_LOGGING_RULES}"

driver=("$BUILD_DIR/bin/tarnscan-soak" --db "$scratch/soak.db" --scans "$SCANS")
if [ -n "$PACED" ]; then
  driver+=(--pace "${PACE:-10}" --burst "${BURST:-20}" --server-log "$scratch/server.log")
fi
if [ ${#OUTAGE[@]} -gt 0 ]; then
  driver+=(--upstream-port "$port" "${OUTAGE[@]}")
fi
status=0
sandbox_run "${driver[@]}" || status=$?
if [ "$status" -ne 0 ]; then
  echo "soak.sh: FAILED (exit status $status); server log, refusals only:" >&2
  grep -v ' 2[0-9][0-9]$' "$scratch/server.log" | tail -n 20 >&2 || true
fi
exit "$status"
