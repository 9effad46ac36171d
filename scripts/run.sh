#!/usr/bin/env bash
# Installs what is missing, builds, and starts orbelund.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
exec build/default/app/orbelund "$@"
