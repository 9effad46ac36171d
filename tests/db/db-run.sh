#!/usr/bin/env bash
# Starts or stops the private database servers of one test run.
#
#   db-run.sh start|stop <runs-dir>
#
# A run is the process that started this script: ctest, which also starts every test, so the
# tests find their servers under <runs-dir>/run-<their parent's id>. Two runs on one machine (two
# ctest processes on one build tree) never share a state folder, and one run's stop cannot take
# away the other's servers. A start first stops and removes the folders of runs that have ended
# without stopping theirs (a run that was killed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:-}
runs=${2:-}
if { [ "$cmd" != start ] && [ "$cmd" != stop ]; } || [ -z "$runs" ]; then
  echo "usage: $0 start|stop <runs-dir>" >&2
  exit 2
fi
mkdir -p "$runs"
mine="$runs/run-$PPID"
if [ "$cmd" = start ]; then
  for d in "$runs"/run-*; do
    [ -d "$d" ] || continue
    pid=${d##*/run-}
    if [ "$d" != "$mine" ] && [ ! -d "/proc/$pid" ]; then
      "$here/db-servers.sh" stop "$d" || true
      rm -rf "$d"
    fi
  done
  exec "$here/db-servers.sh" start "$mine"
fi
"$here/db-servers.sh" stop "$mine"
rm -rf "$mine"
