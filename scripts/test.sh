#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite on SQLite and on a
# throwaway PostgreSQL 15 server (127.0.0.1, its own folder and port, stopped at the end).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"

port="${VELMORA_TEST_PG_PORT:-54329}"
pgdir="$(mktemp -d /tmp/velmora-pg.XXXXXX)"
chmod 755 "$pgdir" # the server runs as the postgres user
trap 'bash "$root/scripts/pg-test-server.sh" stop "$pgdir/data"; rm -rf "$pgdir"' EXIT
bash "$root/scripts/pg-test-server.sh" start "$pgdir/data" "$port"

export VELMORA_TEST_PG="127.0.0.1:$port"
cd "$root/build"
ctest --output-on-failure -j2 "$@"

# Crash consistency, the short run: 5 kills per operation on each engine, on a small practice
# (scripts/reliability.sh runs the full one).
BUILD_DIR="$root/build" bash "$root/scripts/reliability.sh" sqlite --trials 5 --patients 200
BUILD_DIR="$root/build" bash "$root/scripts/reliability.sh" postgresql --trials 5 --patients 200
