#!/usr/bin/env bash
# Installs the Debian packages the project needs; quick when everything is there.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libbz2-dev libjpeg-dev libicu-dev qt6-base-dev qt6-translations-l10n libgl-dev fonts-liberation2
  libxlsxwriter-dev libcurl4-openssl-dev libxml2-dev libxml2-utils poppler-utils python3-aiosmtpd sqlite3 libsqlite3-dev ccache
  libssl-dev clang libclang-rt-14-dev lld xvfb libxcb1-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
