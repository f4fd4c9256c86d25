#!/usr/bin/env bash
# Crash consistency: kills velmora-admin with SIGKILL at random moments of its long operations (upgrade,
# restore, procedure-list load, batch creation with its files, batch cancel, invoice, reduction,
# conversion) on a generated practice, checks what each kill left, reruns the operation and compares
# the end with an uninterrupted run's. Prints a table operation x trials x inconsistent; fails when any
# trial left an inconsistent database.
#   scripts/reliability.sh [sqlite|postgresql] [--trials N] [--patients N] [--operations a,b] [--seed S]
# PostgreSQL: the server of VELMORA_TEST_PG (host:port), otherwise a throwaway one on port 54339.
# BUILD_DIR (default build) is built with the targets needed when it is not configured yet.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
engine=sqlite
if [[ $# -gt 0 && $1 != --* ]]; then engine="$1"; shift; fi
case "$engine" in sqlite|postgresql) ;; *) echo "engine: sqlite or postgresql" >&2; exit 2 ;; esac
trials=100; patients=1000; extra=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --trials) trials="$2"; shift 2 ;;
    --patients) patients="$2"; shift 2 ;;
    --operations|--seed) extra+=("$1" "$2"); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

build="${BUILD_DIR:-$root/build}"
[[ -f "$build/build.ninja" ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target velmora-admin crash_consistency >/dev/null

work="$(mktemp -d /tmp/velmora-crash.XXXXXX)"
cleanup() { rm -rf "$work"; }
server=()
if [[ $engine == postgresql ]]; then
  if [[ -n "${VELMORA_TEST_PG:-}" ]]; then
    server=(--server "$VELMORA_TEST_PG")
  else
    chmod 755 "$work" # the server runs as the postgres user
    bash "$root/scripts/pg-test-server.sh" start "$work/pg" 54339 >/dev/null
    cleanup() { bash "$root/scripts/pg-test-server.sh" stop "$work/pg"; rm -rf "$work"; }
    server=(--server 127.0.0.1:54339)
  fi
fi
trap cleanup EXIT

"$build/tests/reliability/crash_consistency" --admin "$build/src/velmora-admin" --work "$work/practices" \
  --engine "$engine" "${server[@]}" --trials "$trials" --patients "$patients" "${extra[@]}"
