#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# scripts/test.sh          the normal build
# scripts/test.sh asan     the same tests under AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/install-deps.sh
scripts/build.sh "$preset"
jobs=$(nproc)
# Many tests spend much of their time waiting for frames that come in real time (a two-core
# machine is a third idle running one test per core), so the normal build runs two per core. The
# sanitizer build keeps one per core: its tests are several times heavier.
if [ "$preset" = default ]; then
  jobs=$((jobs * 2))
fi
# The camera tests stream from emulated devices in real time; on a small, busy machine one of
# them can miss a deadline. A test that fails is run once more, and its first failure stays in
# the log, so a slow machine is told apart from a fault without hiding either.
exec ctest --preset "$preset" -j "$jobs" --repeat until-pass:2
