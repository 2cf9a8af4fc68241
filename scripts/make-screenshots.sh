#!/usr/bin/env bash
# Runs the real program under a private X server and saves two pictures of
# its window: docs/greeting.png (during the greeting) and docs/menu.png (the
# menu after it). Needs: Xvfb xdotool imagemagick x11-utils.
# Usage: scripts/make-screenshots.sh [path/to/tarnscan]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/bin/tarnscan}"
[ -x "$bin" ] || { echo "no program at $bin (build it first)" >&2; exit 1; }
mkdir -p "$root/docs"

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 360x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$bin" >/dev/null 2>&1 &
app=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tarnwick Scanner$' | head -1)
xdotool windowmove --sync "$wid" 0 0 || true
sleep 3.6   # the name and subtitle are written by now
import -window root -crop 360x720+0+0 +repage "$root/docs/greeting.png"
sleep 3.4   # the greeting is gone after five seconds
import -window root -crop 360x720+0+0 +repage "$root/docs/menu.png"
echo "saved docs/greeting.png docs/menu.png"
