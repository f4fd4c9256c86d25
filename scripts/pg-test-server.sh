#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests: its own data folder and port on 127.0.0.1.
#   pg-test-server.sh start DIR PORT   creates (if needed) and starts the cluster
#   pg-test-server.sh stop DIR         stops it
set -euo pipefail
BIN=/usr/lib/postgresql/15/bin
cmd=${1:?start|stop}; dir=${2:?data folder}; port=${3:-54329}
as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  chmod 700 "$dir"
  if [ ! -f "$dir/PG_VERSION" ]; then
    as_postgres "$BIN/initdb" -D "$dir" -U postgres -E UTF8 --locale=C.UTF-8 --auth=trust >/dev/null
  fi
  as_postgres "$BIN/pg_ctl" -D "$dir" -l "$dir/server.log" \
    -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=/tmp -c fsync=off -c full_page_writes=off" \
    -w start >/dev/null
  echo "PostgreSQL běží na 127.0.0.1:$port"
  ;;
stop)
  as_postgres "$BIN/pg_ctl" -D "$dir" -m fast -w stop >/dev/null || true
  ;;
*) echo "použití: $0 start|stop DIR [PORT]" >&2; exit 2 ;;
esac
