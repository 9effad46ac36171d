#!/usr/bin/env bash
# Runs bench_db against a private PostgreSQL and MariaDB server, stopped again on any exit.
#   bench/db/run-db-bench.sh <build-dir> [benchmark flags...]
# ORB_BENCH_DB_RECORDS sets the records inserted per run (default 1000); ORB_BENCH_DB_PROGRAM
# picks the program (bench_db, or bench_db_browse for the browser model).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: $0 <build-dir> [benchmark flags...]}
shift
state=$(mktemp -d "${TMPDIR:-/tmp}/orbbench.XXXXXX")
trap '"$here/../../tests/db/db-servers.sh" stop "$state"; rm -rf "$state"' EXIT
"$here/../../tests/db/db-servers.sh" start "$state"
ORB_DB_SERVERS_ENV="$state/db-servers.env" "$build/bench/db/${ORB_BENCH_DB_PROGRAM:-bench_db}" "$@"
