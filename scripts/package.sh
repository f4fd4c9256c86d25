#!/usr/bin/env bash
# Builds the Debian package velmora_<version>_<arch>.deb and checks its file list and dependencies.
#   bash scripts/package.sh                   release build of the two programs in build-deb/, package in dist/
#   bash scripts/package.sh BUILD_DIR OUT_DIR  packages an already built folder (the test suite does so)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-deb}"
out="${2:-$root/dist}"

if [ $# -eq 0 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build"
fi
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)

version="$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
deb="$out/velmora_${version}_${arch}.deb"
fail() { echo "Balíček $deb: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "nebyl vytvořen."

# Every installed file, and nothing outside /usr.
files="$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')"
expected=(
  /usr/bin/velmora /usr/bin/velmora-admin
  /usr/share/velmora/Velmora.INI /usr/share/velmora/Help/dotazy.html
  /usr/share/applications/velmora.desktop /usr/share/icons/hicolor/scalable/apps/velmora.svg
  /usr/share/man/man1/velmora-admin.1.gz
)
for layout in "$root"/defaults/Reports/*.html; do
  expected+=("/usr/share/velmora/Reports/$(basename "$layout")")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "chybí $f."
done
outside="$(grep -v '^/usr/\?' <<<"$files" | grep -vx '/' || true)"
[ -z "$outside" ] || fail "soubory mimo /usr: $outside"

# The libraries the programs link and the Qt plugins they load.
[ "$(dpkg-deb -f "$deb" Package)" = velmora ] || fail "jiné jméno balíčku."
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "jiná verze."
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libqt6core6 libqt6widgets6 libqt6printsupport6 libqt6sql6 libsqlite3-0 libpq5 libsodium23 \
         libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "závislost $p chybí (Depends: $depends)."
done

# The menu entry under Office/Medical.
desktop="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/applications/velmora.desktop)"
grep -qx 'Categories=Office;MedicalSoftware;' <<<"$desktop" || fail "položka menu není v Office/Medical."
echo "$deb"
