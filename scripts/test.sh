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
exec ctest --preset "$preset" -j "$jobs"
