#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for
# SECONDS (default 600), starting from the kept inputs of tests/fuzz/regressions. An input that makes a
# program crash, hang or report is copied into its regressions folder, where the normal test run keeps
# replaying it; the script then fails.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"; shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(FuzzBackupFile FuzzFieldText FuzzIdentifiers FuzzProcedureList FuzzReportTemplate FuzzScriptText FuzzSettings)
fi
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake --preset fuzz >/dev/null
ninja -C build-fuzz "${targets[@]}"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0
failed=0
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"; found="build-fuzz/found/$target"
  mkdir -p "$corpus" "$found"
  echo "== $target: ${seconds} s"
  if ! "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$found/" -print_final_stats=1 "$corpus" "tests/fuzz/regressions/$target" \
       >"build-fuzz/$target.log" 2>&1; then
    failed=1
    tail -30 "build-fuzz/$target.log"
    cp -n "$found"/* "tests/fuzz/regressions/$target/" 2>/dev/null || true
    echo "!! $target: the input is kept in tests/fuzz/regressions/$target"
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "build-fuzz/$target.log" | tr '\n' ' '; echo
  fi
done
exit $failed
