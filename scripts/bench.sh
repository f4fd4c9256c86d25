#!/usr/bin/env bash
# Benchmarks of the program on a generated practice, one table of results.
#
#   scripts/bench.sh [sqlite|postgresql]
#
# The practice is made once by "velmora-admin demo" and kept in a program folder under
# ~/.cache/velmora-bench/<engine>-<patients> (on PostgreSQL also the database VelmoraBench<patients> on
# the server); later runs reuse it. Delete the folder to make it anew.
#
# Settings (environment):
#   VELMORA_BENCH_PATIENTS  patients of the practice (default 100000; about 3 referrals and 10 procedures each)
#   VELMORA_BENCH_YEARS     years of history (default 3)
#   VELMORA_BENCH_SEED      seed of the practice (default 1)
#   VELMORA_BENCH_RUNS      runs each benchmark takes the median of (default 5)
#   VELMORA_BENCH_PG        PostgreSQL server host:port, user postgres without password (default 127.0.0.1:54329)
#
# Convention for benchmark programs: every executable target named *_bench in benchmarks/ is built and
# run as
#     <name>_bench --practice DIR --runs N
# where DIR is the practice's program folder (open it with bench::openPractice). It prints whatever it
# likes, and one line per measured operation:
#     BENCH<TAB>operation<TAB>median in ms<TAB>the engine's bare time in ms for the same statements, or empty
# A program that does not take --practice exits with code 2 (its usage) and is listed as skipped; a
# program that fails otherwise is listed as failed. Nothing else needs registering here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
engine="${1:-sqlite}"
case "$engine" in
sqlite | postgresql) ;;
*)
    echo "usage: scripts/bench.sh [sqlite|postgresql]" >&2
    exit 2
    ;;
esac
patients="${VELMORA_BENCH_PATIENTS:-100000}"
years="${VELMORA_BENCH_YEARS:-3}"
seed="${VELMORA_BENCH_SEED:-1}"
runs="${VELMORA_BENCH_RUNS:-5}"
server="${VELMORA_BENCH_PG:-127.0.0.1:54329}"
build="$root/build"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
mapfile -t benches < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_bench\): .*/\1/p' | sort -u)
ninja -C "$build" velmora-admin "${benches[@]}" >/dev/null

practice="${XDG_CACHE_HOME:-$HOME/.cache}/velmora-bench/$engine-$patients"
admin() { "$build/src/velmora-admin" --dir "$practice" "$@"; }
if [ ! -f "$practice/.complete" ]; then
    echo "Creating the practice of $patients patients in $practice ..."
    rm -rf "$practice"
    mkdir -p "$practice"
    {
        echo "[Connect]"
        echo "DBF=Bench$patients"
        if [ "$engine" = postgresql ]; then
            echo "Engine=PostgreSQL"
            echo "DataSource=$server"
            echo "User=postgres"
        fi
    } >"$practice/Velmora.INI"
    if [ "$engine" = postgresql ]; then
        psql -h "${server%:*}" -p "${server##*:}" -U postgres -qc "drop database if exists \"VelmoraBench$patients\" with (force)" >/dev/null
    fi
    admin init
    admin demo --patients "$patients" --years "$years" --seed "$seed" | tee "$practice/demo.log"
    touch "$practice/.complete"
fi

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for bench in "${benches[@]}"; do
    exe="$(find "$build/benchmarks" -maxdepth 1 -type f -name "$bench" | head -n 1)"
    [ -n "$exe" ] || continue
    echo "== $bench" >&2
    set +e
    "$exe" --practice "$practice" --runs "$runs" >"$results.out" 2>"$results.err"
    code=$?
    set -e
    if [ "$code" -eq 2 ]; then
        printf 'SKIP\t%s\n' "$bench" >>"$results"
    elif [ "$code" -ne 0 ]; then
        printf 'FAIL\t%s\t%s\n' "$bench" "$(tail -n 1 "$results.err")" >>"$results"
    else
        grep -P '^BENCH\t' "$results.out" >>"$results" || true
    fi
    rm -f "$results.out" "$results.err"
done

echo
echo "Velmora benchmarks, $engine, practice of $patients patients ($(tail -n 1 "$practice/demo.log" 2>/dev/null | sed 's/^.*: //')), medians of $runs runs"
awk -F'\t' '
    BEGIN { printf "%-44s %12s %12s %8s\n", "operation", "median ms", "engine ms", "ratio"; }
    $1 == "BENCH" {
        ratio = ($4 != "" && $4 > 0) ? sprintf("%.2f", $3 / $4) : "";
        printf "%-44s %12.1f %12s %8s\n", $2, $3, $4, ratio;
    }
    $1 == "SKIP" { printf "%-44s %12s\n", $2 " (takes no --practice)", "skipped"; }
    $1 == "FAIL" { printf "%-44s %12s  %s\n", $2, "FAILED", $3; }
' "$results"
