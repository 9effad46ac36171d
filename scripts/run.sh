#!/usr/bin/env bash
# Installs what is missing, builds, and starts orbelund (microscope edition).
# Start the astronomy edition with build/default/bin/stellune.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
exec build/default/bin/orbelund "$@"
