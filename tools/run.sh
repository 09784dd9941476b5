#!/usr/bin/env bash
# Builds Kammwerk and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/app/kammwerk ]; then
  # The data folder that drive C: stands for; the program's marker and files live under ZRW.
  root="${KAMMWERK_ROOT:-$HOME}"
  mkdir -p "$root/ZRW/Veradirad"
  # A first start gets the six database files from the schema scripts; an existing show is
  # never touched.
  if [ ! -e "$root/ZRW/Veradirad/Daten.vlt" ]; then
    build/app/datenbanken_erzeugen app/schema
  fi
  exec build/app/kammwerk "$@"
fi
echo "Kammwerk's main window is not built yet: everything that exists was built in build/."
