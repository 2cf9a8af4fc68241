#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tarnscan
# needs. Idempotent: installs only what is missing, and skips apt entirely when
# everything is present.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  qtkeychain-qt6-dev librlottie-dev libgl-dev
  # serial scanners; the US keyboard layout that scanned keys are read with
  qt6-serialport-dev libxkbcommon-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev libmicrohttpd-dev libsqlite3-dev sqlite3
  libbenchmark-dev
  # runtime: QMediaPlayer crashes without plugins-base and cannot decode MP3 without plugins-good
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qt6-qpa-plugins libqt6svg6 fonts-dejavu-core
  # secret service for tests and desktops
  dbus dbus-x11 gnome-keyring libsecret-tools
  # screenshots, driving the app; the tests with real key events (keyboard
  # layouts, XTest) and a serial port (a socat pseudo-terminal pair)
  xvfb xauth x11-utils xdotool imagemagick x11-xkb-utils libxtst-dev socat
  # making our own sound clips
  sox libsox-fmt-mp3 lame
  # packages, their checks and icons (rsvg-convert); the hostile-client script
  dpkg-dev fakeroot file lintian desktop-file-utils appstream python3 librsvg2-bin curl
  # sanitizers and fuzzing; the format check
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
