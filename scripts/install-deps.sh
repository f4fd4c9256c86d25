#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, run and test; skips what is present.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev qt6-charts-dev libqt6opengl6-dev
  libqt6sql6-sqlite libqt6sql6-psql qt6-image-formats-plugins qt6-translations-l10n
  libxkbcommon-dev libsane-dev sane-utils libsodium-dev libsqlite3-dev libpq-dev libgtest-dev libxlsxwriter-dev unzip
  postgresql-15 postgresql-client-15
  xvfb xauth poppler-utils fonts-dejavu-core python3
  dpkg-dev file
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Instaluji balíčky: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
