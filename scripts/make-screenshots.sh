#!/usr/bin/env bash
# Runs the real program under a private X server and saves pictures of its
# window for the README: docs/greeting.png (during the greeting), docs/menu.png
# (the menu after it), and, against the development server with the demo
# shop, docs/outcome.png (Locate Stock after a booking), docs/picking-progress.png
# (a picking list in progress) and docs/connection-test.png (Configuration's
# connection test). Needs: Xvfb xdotool imagemagick x11-utils, and the
# development server next to the program.
# Usage: scripts/make-screenshots.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bin="$build/bin/tarnscan"
[ -x "$bin" ] || { echo "no program at $bin (build it first)" >&2; exit 1; }
[ -x "$build/bin/tarnwick-devserver" ] || { echo "no tarnwick-devserver in $build/bin (build it first)" >&2; exit 1; }
mkdir -p "$root/docs"

cd "$root"
source scripts/sandbox.sh
sandbox_init screenshots
sandbox_start_server "$build/bin/tarnwick-devserver" --db "$scratch/demo.db" --auth none
printf '{"ServerAddress":"%s","ServerUsername":"","ServerPassword":"","BranchCode":"01","UserCode":"DEMO","LocationMask":"%s","MaxQuantity":0}' \
  "http://127.0.0.1:$port" '^[A-F][0-9]{2}-[0-9]{2}$' >"$scratch/config/Tarnscan.config"
sandbox_export_home
export HOME="$scratch/home"
mkdir -p "$HOME"

display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 360x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
stop() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  sandbox_cleanup
}
trap stop EXIT
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

shot() { import -window root -crop 360x720+0+0 +repage "$root/docs/$1.png"; }
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep "${3:-1}"; }
scan() { xdotool type --delay 20 "$1"; xdotool key Return; sleep "${2:-1.5}"; }

sandbox_run "$bin" >/dev/null 2>&1 &
app=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarnwick Scanner$' | head -1)
xdotool windowmove --sync "$wid" 0 0 || true
sleep 3.6   # the name and subtitle are written by now
shot greeting
sleep 3.4   # the greeting is gone after five seconds
shot menu

# Where to tap (window coordinates): the menu's buttons (the first one's
# centre, then one every 65 pixels), the top bar's close button and
# Configuration's Test Connection.
MENU_TOP=80 MENU_STEP=65 CLOSE_X=341 CLOSE_Y=18 TEST_X=70 TEST_Y=253
menu_y() { echo $(( MENU_TOP + $1 * MENU_STEP )); }
close_button() { click "$CLOSE_X" "$CLOSE_Y" 1.5; }

# Locate Stock: In, a product, a location, a quantity; the outcome line.
click 180 "$(menu_y 3)" 2
scan 0012345001079
scan A01-01
scan 3 2
shot outcome
close_button

# Picking list 7001: one pick recorded, the lines still to pick below.
click 180 "$(menu_y 4)" 2
scan 7001 2
scan 0034567003594
scan A01-01
scan 2 2
shot picking-progress
close_button

# Configuration: Test Connection with the settings as they stand.
click 180 "$(menu_y 6)" 2
click "$TEST_X" "$TEST_Y" 3
shot connection-test
close_button
close_button   # on the menu: the program ends
wait "$app" 2>/dev/null || true
app=""

echo "saved docs/greeting.png docs/menu.png docs/outcome.png docs/picking-progress.png docs/connection-test.png"
