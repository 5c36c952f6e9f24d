#!/usr/bin/env bash
# Installs the build and run dependencies on Debian 12 (run as root).
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libqt6sql6-sqlite libqt6sql6-odbc libqt6printsupport6
  libzint-dev libxlsxwriter-dev liborcus-dev libfreexl-dev mdbtools-dev
  tdsodbc unixodbc-dev libsodium-dev
  fonts-arphic-uming fonts-noto-cjk fonts-liberation2 xvfb xauth
  libzbar-dev poppler-utils
  libixion-dev libboost-dev python3-xlwt
  zlib1g-dev libexpat1-dev
  python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
