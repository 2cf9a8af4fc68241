#!/usr/bin/env bash
# Tries the Debian packages on this machine: scripts/package.sh builds both
# from a clean optimised build in build-package/ and checks them (lintian,
# desktop-file-validate, appstreamcli); then they are installed with apt,
# tried (tarnscan --version, the installed server answering GET /api/system on
# a free port of 127.0.0.1) and purged again, together with anything apt
# brought in for them, also when a step fails.
#
#   scripts/package-try.sh     (scripts/test.sh runs it at the end of a full run)
#   JOBS=...                   parallel build jobs
#
# Installing needs root, as on CI; otherwise it says so and does nothing. It
# also does nothing when either package is installed on this machine already
# (it would purge it).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "package-try.sh: not root, so the packages are not built, installed and tried (CI runs this step as root)"
  exit 0
fi
for name in tarnscan tarnwick-devserver; do
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q " installed$"; then
    echo "package-try.sh: $name is installed on this machine already; the package step leaves it alone (skipped)"
    exit 0
  fi
done

JOBS=${JOBS:-$(nproc)} BUILD_DIR=build-package bash scripts/package.sh
debs=("$PWD"/build-package/tarnscan_*.deb "$PWD"/build-package/tarnwick-devserver_*.deb)

# Run at exit, after the installed server has stopped: the packages go again,
# and so does everything apt installed with them.
purge_packages() {
  [ -f "$scratch/packages.before" ] || return 0  # stopped before anything was installed
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnscan tarnwick-devserver >/dev/null 2>&1 || true
  local added
  added=$(comm -13 "$scratch/packages.before" <(dpkg-query -W -f='${Package}\n' | sort) | tr '\n' ' ')
  if [ -n "${added// /}" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null 2>&1 || true
  fi
  if dpkg-query -W -f='${Status}\n' tarnscan tarnwick-devserver 2>/dev/null | grep -q " installed$"; then
    echo "package-try.sh: the packages could not be purged again" >&2
    return 1
  fi
  echo "package-try.sh: packages purged"
}

source scripts/sandbox.sh
sandbox_init package-try purge_packages
dpkg-query -W -f='${Package}\n' | sort >"$scratch/packages.before"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null

version=$(QT_QPA_PLATFORM=offscreen tarnscan --version)
echo "package-try.sh: installed $version"
if [[ "$version" != "tarnscan "[0-9]* ]]; then
  echo "package-try.sh: tarnscan --version of the installed app: unexpected answer" >&2
  exit 1
fi
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify --man=no /lib/systemd/system/tarnwick-devserver.service
fi

sandbox_start_server tarnwick-devserver --db :memory: --quiet
server_version=$(tarnwick-devserver --version)
body=$(curl -fsS --max-time 10 "http://127.0.0.1:$port/api/system")
if [[ "$body" != *"\"${server_version##* }\""* ]]; then
  echo "package-try.sh: GET /api/system of the installed server: unexpected answer: $body" >&2
  exit 1
fi
echo "package-try.sh: the installed server answered GET /api/system on port $port"
status=0
sandbox_stop_server || status=$?
if [ "$status" -ne 0 ]; then
  echo "package-try.sh: the installed server stopped with status $status" >&2
  exit 1
fi

# Enabling the service and purging its package leaves no link of the unit.
bash scripts/service-purge-check.sh
