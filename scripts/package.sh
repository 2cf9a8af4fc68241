#!/usr/bin/env bash
# Builds the two Debian packages from a clean optimised build and checks them:
#   tarnscan_VERSION_ARCH.deb            the app, desktop entry, icons, AppStream data
#   tarnwick-devserver_VERSION_ARCH.deb  the development server, man page, systemd service
#
#   scripts/package.sh           builds in build-package/ (removed first) and
#                                leaves the two .deb files there
#   BUILD_DIR=... JOBS=...       another folder, other parallelism
#
# Only the two programs are built (no tests, benchmarks or soak driver), as
# RelWithDebInfo with read-only relocations (relro) but lazy binding (no
# -z now: binding every symbol up front would cost start-up time); CPack
# strips them and computes their library dependencies with dpkg-shlibdeps. Then the desktop entry (desktop-file-validate), the
# AppStream data (appstreamcli validate) and both packages (lintian) are
# checked: an error of any of them fails the script; lintian's warnings are
# shown. The last lines name the two package files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh

BUILD_DIR=${BUILD_DIR:-build-package}
JOBS=${JOBS:-$(nproc)}

rm -rf "$BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNSCAN_SANITIZE= \
  -DTARNSCAN_BUILD_TESTS=OFF -DTARNSCAN_BUILD_BENCH=OFF -DTARNSCAN_BUILD_SOAK=OFF -DTARNSCAN_BUILD_FUZZ=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target tarnscan tarnwick-devserver tarnscan_package_files
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)

mapfile -t debs < <(find "$BUILD_DIR" -maxdepth 1 -name '*.deb' | sort)
if [ ${#debs[@]} -ne 2 ]; then
  echo "package.sh: expected two packages in $BUILD_DIR, found ${#debs[@]}" >&2
  exit 1
fi

# The validators read the files as installed.
staged="$BUILD_DIR/staged"
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$staged"
done
desktop-file-validate "$staged"/usr/share/applications/*.desktop
appstreamcli validate --no-net --explain "$staged"/usr/share/metainfo/*.metainfo.xml

# Errors fail; warnings and notes are shown with their explanation's tag.
lintian --fail-on error --tag-display-limit 0 "${debs[@]}"

echo "package.sh: packages:"
for deb in "${debs[@]}"; do
  echo "  $root/$deb ($(du -k "$deb" | cut -f1) KiB)"
done
