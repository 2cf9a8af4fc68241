#!/usr/bin/env bash
# Checks that purging the tarnwick-devserver package leaves no link of its
# systemd unit behind: enables the installed service the way an admin would
# (systemctl enable, which needs no running systemd), purges the package, and
# fails if multi-user.target.wants (or any other folder under
# /etc/systemd/system) still holds a link to the unit, dangling or not. Such
# a link is removed again before failing, so the machine is left clean.
#
# Run as root with the package installed (scripts/package-try.sh, the package
# step of a full test run, calls it after trying the installed packages,
# before purging the rest).
# The package is purged when the check ends, whatever its outcome.
set -euo pipefail

unit=tarnwick-devserver.service
wants=/etc/systemd/system/multi-user.target.wants/$unit

if ! dpkg-query -W -f='${Status}' tarnwick-devserver 2>/dev/null | grep -q " installed$"; then
  echo "service-purge-check: tarnwick-devserver is not installed" >&2
  exit 1
fi

systemctl enable "$unit" >/dev/null 2>&1 || true
if [ ! -L "$wants" ]; then
  echo "service-purge-check: systemctl enable made no link $wants" >&2
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnwick-devserver >/dev/null 2>&1 || true
  exit 1
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnwick-devserver >/dev/null

left=$(find /etc/systemd/system -name "$unit" 2>/dev/null || true)
if [ -n "$left" ]; then
  echo "service-purge-check: after the purge, links to $unit are left:" >&2
  echo "$left" >&2
  # shellcheck disable=SC2086
  rm -f $left
  exit 1
fi
echo "service-purge-check: enabled, purged, no link of $unit left"
