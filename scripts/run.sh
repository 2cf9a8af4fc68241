#!/usr/bin/env bash
# Runs the Tarnscan app against a local tarnwick-devserver with the demo shop.
#
#   scripts/run.sh                 authentication none (the default)
#   scripts/run.sh --auth basic    or jwt: a demo user with a password made up
#                                  for this run
#   scripts/run.sh --seed-large    also the 10,000-product benchmark data
#   scripts/run.sh --delay-ms 300  every server answer 300 ms late, as on a
#                                  slow shop network (try scanning ahead)
#   xvfb-run -a scripts/run.sh     without a display
#
# What it does: installs what is missing (scripts/setup.sh), builds the app and
# the server optimised (RelWithDebInfo) in build-release/, apart from the test
# build in build/ (BUILD_DIR=... chooses another folder), makes a fresh
# temporary folder with its own settings, data, cache and runtime folders,
# starts the server on a free port of 127.0.0.1 with a new demo database,
# writes a settings file there that points the app at it, and starts the app.
# The app runs in a private D-Bus session with its own keyring, so neither your
# settings nor your keyring are touched. When the app closes (or on Ctrl-C) the
# server is stopped and the temporary folder removed.
set -euo pipefail
cd "$(dirname "$0")/.."

AUTH=none
SERVER_ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --auth) AUTH=${2:-}; shift 2 ;;
    --auth=*) AUTH=${1#--auth=}; shift ;;
    --seed-large) SERVER_ARGS+=(--seed-large); shift ;;
    --delay-ms) SERVER_ARGS+=(--delay-ms "${2:-}"); shift 2 ;;
    --delay-ms=*) SERVER_ARGS+=(--delay-ms "${1#--delay-ms=}"); shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$AUTH" in
  none|basic|jwt) ;;
  *) echo "run.sh: --auth must be none, basic or jwt" >&2; exit 2 ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
run.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so
the app's window cannot be shown. Run it under a virtual X server instead:

    xvfb-run -a scripts/run.sh

(Take screenshots with `import -window root shot.png` on the same display.)
MSG
  if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed yet: bash scripts/setup.sh installs it." >&2
  fi
  exit 1
fi

bash scripts/setup.sh

BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNSCAN_SANITIZE= >/dev/null
cmake --build "$BUILD_DIR" --target tarnscan tarnwick-devserver

source scripts/sandbox.sh
sandbox_init run

USER_NAME=""
PASSWORD=""
if [ "$AUTH" != none ]; then
  USER_NAME=demo
  PASSWORD=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  (umask 077; printf '%s\n' "$PASSWORD" >"$scratch/password")
  SERVER_ARGS+=(--auth "$AUTH" --user "$USER_NAME" --password-file "$scratch/password")
fi

sandbox_start_server "$BUILD_DIR/bin/tarnwick-devserver" --db "$scratch/demo.db" "${SERVER_ARGS[@]}"

# The settings file of the app (in its isolated configuration folder). With
# basic or jwt the password goes in "ServerPassword" of this throwaway file;
# the app moves it into its keyring (the private one of this run) as soon as
# it reads the file.
(umask 077
 printf '{"ServerAddress":"%s","ServerUsername":"%s","ServerPassword":"%s","BranchCode":"01","UserCode":"DEMO","LocationMask":"%s","MaxQuantity":0}' \
   "http://127.0.0.1:$port" "$USER_NAME" "$PASSWORD" '^[A-F][0-9]{2}-[0-9]{2}$' \
   >"$scratch/config/Tarnscan.config")

cat <<INFO
run.sh: tarnwick-devserver on http://127.0.0.1:$port (authentication $AUTH), log: $scratch/server.log
run.sh: try product 0012345001079, PN101 or 1001; purchase order 5002; picking list 7001;
        location A01-01 (see the README for more)
INFO

sandbox_export_home

status=0
sandbox_run "$BUILD_DIR/bin/tarnscan" || status=$?
echo "run.sh: the app closed (exit status $status)"
exit "$status"
