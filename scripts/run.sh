#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it on the embedded database.
# The program folder is $VELMORA_DIR, else ~/.local/share/Velmora; its database is created on first run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target velmora velmora-admin
admin="$root/build/src/velmora-admin"
if ! "$admin" version >/dev/null 2>&1; then
  "$admin" init
fi
exec "$root/build/src/velmora" "$@"
