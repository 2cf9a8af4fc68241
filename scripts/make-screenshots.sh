#!/usr/bin/env bash
# Runs the real program under a private X server and saves every picture of
# its window that README.md shows: docs/greeting.png (during the greeting),
# docs/menu.png (the menu after it), and, against the development server with
# the demo shop, docs/product-card.png (a GS1 label whose best-before date is
# past), docs/scanner-link.png, docs/purchase-order.png (units being typed on
# an order line), docs/locate-stock.png (the quantity card), docs/outcome.png
# (Locate Stock after a booking), docs/picking.png (a line's quantity card),
# docs/picking-progress.png (a picking list in progress),
# docs/shift-outcomes.png (the shift's bookings over that picking list),
# docs/label-printing.png and docs/connection-test.png (Configuration's
# connection test). It fails when a picture README.md refers to was not made.
# Needs: Xvfb xdotool imagemagick x11-utils, and the development server next
# to the program.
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
MENU_TOP=80 MENU_STEP=65 CLOSE_X=341 CLOSE_Y=18 TEST_X=70 TEST_Y=262
# The shift's bookings button, left of the close button (the keypad button
# between them shows only with an on-screen keyboard).
LIST_X=305 LIST_Y=18
menu_y() { echo $(( MENU_TOP + $1 * MENU_STEP )); }
close_button() { click "$CLOSE_X" "$CLOSE_Y" 1.5; }
made=(greeting menu)
take() { shot "$1"; made+=("$1"); }

# Product Lookup: a GS1 label in its printed form (the unit GTIN of LB101, a
# best-before date long past, a lot) gives the card with what the label said.
click 180 "$(menu_y 0)" 2
scan '(01)00034567003594(15)250101(10)L4711' 2
take product-card
close_button

# Scanner Link: a product found, its quantity asked (nothing booked).
click 180 "$(menu_y 1)" 2
scan 0012345001079
take scanner-link
close_button

# Deliver Purchase Order: order 5002, LB101 delivered, 30 units typed.
click 180 "$(menu_y 2)" 2
scan 5002 2
scan 1037 2
xdotool type --delay 20 30
sleep 1
take purchase-order
close_button

# Locate Stock: In, a product, a location; the quantity card; then a
# quantity and the outcome line.
click 180 "$(menu_y 3)" 2
scan 0012345001079
scan A01-01
take locate-stock
scan 3 2
take outcome
close_button

# Picking list 7001: PN102's line at a location, its quantity card; then one
# pick recorded, the lines still to pick below.
click 180 "$(menu_y 4)" 2
scan 7001 2
scan PN102
scan A01-01
take picking
scan 2 2
take picking-progress
# The shift's bookings so far (the Locate Stock booking and this pick), over
# the picking list; the list button hides it again.
click "$LIST_X" "$LIST_Y" 1.5
take shift-outcomes
click "$LIST_X" "$LIST_Y" 1
close_button

# Label Printing: a product with labels already queued, its count asked.
click 180 "$(menu_y 5)" 2
scan PN101
take label-printing
close_button

# Configuration: Test Connection with the settings as they stand.
click 180 "$(menu_y 6)" 2
click "$TEST_X" "$TEST_Y" 3
take connection-test
close_button
close_button   # on the menu: the program ends
wait "$app" 2>/dev/null || true
app=""

# Every picture README.md shows must have been made just now.
missing=()
for picture in $(grep -o 'docs/[A-Za-z0-9_-]*\.png' README.md | sort -u); do
  name=$(basename "$picture" .png)
  [[ " ${made[*]} " == *" $name "* ]] || missing+=("$picture")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make-screenshots.sh: README.md shows pictures this script does not make: ${missing[*]}" >&2
  exit 1
fi
printf 'saved'
printf ' docs/%s.png' "${made[@]}"
echo
