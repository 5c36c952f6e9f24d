#!/usr/bin/env bash
# Installs the build and run dependencies on Debian 12 (run as root).
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libqt6sql6-sqlite libqt6sql6-odbc libqt6printsupport6 libsqlite3-dev
  libzint-dev libxlsxwriter-dev liborcus-dev libfreexl-dev mdbtools-dev
  tdsodbc unixodbc-dev libsodium-dev
  fonts-arphic-uming fonts-noto-cjk fonts-liberation2 xvfb xauth
  fontconfig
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
# The desktop's other programs (the spreadsheet program opening an export, a PDF viewer) draw
# 宋体, 新宋体 and SimSun as the program does (platform/Look.cpp, SongFaces): Latin letters and
# digits with a serif face in which l, 1 and I differ and digits are half an em wide, as the
# program's are, so a certificate number keeps the width its column was given; Chinese with the
# Song face the program uses. Written only when it differs, so running the script again changes
# nothing.
songti_conf=/etc/fonts/conf.d/64-kopr-songti.conf
songti_alias() {
  cat <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- Installed by the certificate program's scripts/install-deps.sh. -->
<fontconfig>
CONF
  for family in 宋体 新宋体 SimSun NSimSun; do
    cat <<CONF
  <alias binding="same">
    <family>${family}</family>
    <prefer>
      <family>Liberation Serif</family>
      <family>AR PL UMing CN</family>
      <family>Noto Serif CJK SC</family>
    </prefer>
  </alias>
CONF
  done
  echo '</fontconfig>'
}
if ! songti_alias | cmp -s - "$songti_conf"; then
  songti_alias > "$songti_conf"
fi
