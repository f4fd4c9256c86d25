#!/usr/bin/env bash
# Builds the program and the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it on SQLite and, with VELMORA_TEST_PG=host:port set, on PostgreSQL. Any report fails the run.
#   scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset sanitize >/dev/null
ninja -C build-sanitize
# Qt and the database client libraries are not built with the sanitizers: their leaks at exit are not ours.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j2 "$@"
