#!/usr/bin/env bash
# Starts and stops a private PostgreSQL and a private MariaDB server on loopback for the database
# tests and benchmarks.
#
#   db-servers.sh start <state-dir>   start both, write <state-dir>/db-servers.env
#   db-servers.sh stop  <state-dir>   stop both and remove their folder
#
# The servers live in a fresh folder under $TMPDIR (short enough for unix socket paths), listen on
# 127.0.0.1 only, on ports nobody else is using, and never touch a system service that may be
# running. The env file names an ODBC driver list of our own (ODBCSYSINI) that points at the
# Debian drivers, so the tests connect without any DSN. When run as root the servers run as an
# unprivileged user, since PostgreSQL refuses to run as root.
set -euo pipefail

cmd=${1:-}
state=${2:-}
if [ -z "$cmd" ] || [ -z "$state" ]; then
  echo "usage: $0 start|stop <state-dir>" >&2
  exit 2
fi
mkdir -p "$state"
state=$(cd "$state" && pwd)
envfile="$state/db-servers.env"
dirfile="$state/db-servers.dir"

log() { echo "db-servers: $*" >&2; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

find_pg_bin() {
  local d
  for d in /usr/lib/postgresql/*/bin; do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
      echo "$d"
    fi
  done | sort -V | tail -n 1
}

find_driver() {
  # The registered driver's library, else the usual Debian path.
  local name=$1 file=$2 path
  path=$(odbcinst -q -d -n "$name" 2>/dev/null | sed -n 's/^Driver=//p' | head -n 1 || true)
  if [ -n "$path" ] && [ "${path#/}" = "$path" ]; then
    path=$(ls /usr/lib/*/odbc/"$path" 2>/dev/null | head -n 1 || true)
  fi
  if [ -z "$path" ] || [ ! -f "$path" ]; then
    path=$(ls /usr/lib/*/odbc/"$file" 2>/dev/null | head -n 1 || true)
  fi
  echo "$path"
}

port_free() {
  # Nothing answers on the port: taken as free (a race with another starter is caught when the
  # server fails to bind, and the next port is tried).
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pick_port() {
  local p tries=0
  while [ $tries -lt 200 ]; do
    p=$((20000 + (RANDOM % 30000)))
    if port_free "$p"; then
      echo "$p"
      return 0
    fi
    tries=$((tries + 1))
  done
  return 1
}

stop_servers() {
  local dir=$1
  [ -d "$dir" ] || return 0
  if [ -f "$dir/pg/postmaster.pid" ] && [ -n "${pgbin:-}" ]; then
    as_owner "$pgbin/pg_ctl" -D "$dir/pg" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/maria.pid" ]; then
    local pid
    pid=$(cat "$dir/maria.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      local i=0
      while kill -0 "$pid" 2>/dev/null && [ $i -lt 300 ]; do
        sleep 0.1
        i=$((i + 1))
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$dir"
}

pgbin=$(find_pg_bin)

if [ "$cmd" = stop ]; then
  if [ -f "$dirfile" ]; then
    owner=$(stat -c %U "$(cat "$dirfile")" 2>/dev/null || id -un)
    stop_servers "$(cat "$dirfile")"
  fi
  rm -f "$dirfile" "$envfile"
  exit 0
fi

if [ "$cmd" != start ]; then
  echo "usage: $0 start|stop <state-dir>" >&2
  exit 2
fi

# A leftover of an earlier run is stopped first.
if [ -f "$dirfile" ]; then
  owner=$(stat -c %U "$(cat "$dirfile")" 2>/dev/null || id -un)
  stop_servers "$(cat "$dirfile")"
fi
rm -f "$dirfile" "$envfile"

[ -n "$pgbin" ] || { log "PostgreSQL server programs not found (package postgresql)"; exit 1; }
mariadbd=$(command -v mariadbd || ls /usr/sbin/mariadbd 2>/dev/null || true)
installdb=$(command -v mariadb-install-db || true)
[ -n "$mariadbd" ] && [ -n "$installdb" ] || { log "MariaDB server not found (package mariadb-server)"; exit 1; }
pgdriver=$(find_driver "PostgreSQL Unicode" psqlodbcw.so)
madriver=$(find_driver "MariaDB Unicode" libmaodbc.so)
sqdriver=$(find_driver "SQLite3" libsqlite3odbc.so)
[ -n "$pgdriver" ] || { log "PostgreSQL ODBC driver not found (package odbc-postgresql)"; exit 1; }
[ -n "$madriver" ] || { log "MariaDB ODBC driver not found (package odbc-mariadb)"; exit 1; }
[ -n "$sqdriver" ] || { log "SQLite ODBC driver not found (package libsqliteodbc)"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
else
  owner=$(id -un)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/orbdb.XXXXXX")
echo "$dir" > "$dirfile"
chmod 755 "$dir"
trap 'log "start failed; logs follow"; cat "$dir"/*.log >&2 2>/dev/null || true; stop_servers "$dir"; rm -f "$dirfile" "$envfile"' ERR
if [ "$(id -u)" -eq 0 ]; then
  chown "$owner" "$dir"
fi

# --- PostgreSQL -------------------------------------------------------------------------------
as_owner "$pgbin/initdb" -D "$dir/pg" -U postgres --auth=trust -E UTF8 --locale=C \
  >"$dir/pg-init.log" 2>&1
# Trust for the test superuser; a password (SCRAM) for the role that tests password handling.
cat > "$dir/pg/pg_hba.conf" <<'EOF'
local all all trust
host all orbpw 127.0.0.1/32 scram-sha-256
host all all 127.0.0.1/32 trust
EOF
pgport=""
for attempt in 1 2 3 4 5; do
  pgport=$(pick_port)
  if as_owner "$pgbin/pg_ctl" -D "$dir/pg" -l "$dir/pg.log" -w -t 60 \
      -o "-p $pgport -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=60" \
      start >/dev/null 2>&1; then
    break
  fi
  pgport=""
done
[ -n "$pgport" ] || { log "PostgreSQL did not start"; false; }

# --- MariaDB ----------------------------------------------------------------------------------
"$installdb" --no-defaults --datadir="$dir/maria" --user="$owner" \
  --auth-root-authentication-method=normal --skip-test-db >"$dir/maria-init.log" 2>&1
maport=""
for attempt in 1 2 3 4 5; do
  maport=$(pick_port)
  rm -f "$dir/maria.pid"
  mariadb_user=()
  if [ "$(id -u)" -eq 0 ]; then mariadb_user=(--user="$owner"); fi
  "$mariadbd" --no-defaults "${mariadb_user[@]}" --datadir="$dir/maria" \
    --socket="$dir/maria.sock" --port="$maport" --bind-address=127.0.0.1 \
    --pid-file="$dir/maria.pid" --log-error="$dir/maria.log" --skip-log-bin \
    --skip-name-resolve --max-allowed-packet=1G --innodb-flush-log-at-trx-commit=0 \
    --innodb-buffer-pool-size=256M --innodb-log-file-size=256M \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    >/dev/null 2>&1 &
  mapid=$!
  up=""
  for i in $(seq 1 300); do
    if ! kill -0 "$mapid" 2>/dev/null; then break; fi
    if mariadb-admin --no-defaults --socket="$dir/maria.sock" -uroot ping >/dev/null 2>&1; then
      up=1
      break
    fi
    sleep 0.1
  done
  if [ -n "$up" ]; then
    echo "$mapid" > "$dir/maria.pid"
    break
  fi
  kill "$mapid" 2>/dev/null || true
  wait "$mapid" 2>/dev/null || true
  maport=""
done
[ -n "$maport" ] || { log "MariaDB did not start"; false; }
# TCP connections from loopback as root, and a user with a password.
mariadb --no-defaults --socket="$dir/maria.sock" -uroot <<'EOF'
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
EOF

# --- the driver list of our own ---------------------------------------------------------------
mkdir -p "$dir/odbc"
cat > "$dir/odbc/odbcinst.ini" <<EOF
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$pgdriver

[MariaDB Unicode]
Description=MariaDB Connector/ODBC(Unicode)
Driver=$madriver

[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$sqdriver
EOF
# The database files of the SQLite tests: no server, one file per test database.
mkdir -p "$dir/sqlite"
chmod a+rwx "$dir/sqlite"
: > "$dir/odbc/odbc.ini"
chmod -R a+rX "$dir/odbc"

cat > "$envfile" <<EOF
ODBCSYSINI=$dir/odbc
ODBCINI=$dir/odbc/odbc.ini
PG_DRIVER=PostgreSQL Unicode
PG_HOST=127.0.0.1:$pgport
PG_USER=postgres
PG_SOCKET_DIR=$dir
PG_BIN=$pgbin
MARIADB_DRIVER=MariaDB Unicode
MARIADB_HOST=127.0.0.1:$maport
MARIADB_USER=root
MARIADB_SOCKET=$dir/maria.sock
SQLITE_DRIVER=SQLite3
SQLITE_DIR=$dir/sqlite
EOF
trap - ERR
log "PostgreSQL on 127.0.0.1:$pgport, MariaDB on 127.0.0.1:$maport ($dir)"
