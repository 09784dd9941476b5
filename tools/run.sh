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
  mkdir -p "$root"
  root="$(cd "$root" && pwd)"
  # A first start sets the data folder up from the installation medium that the build made
  # (build/medium) through the installer, which keeps whatever is there already (an address book).
  if [ ! -e "$root/ZRW/Veradirad/Daten.vlt" ]; then
    if ! (cd build/medium && KAMMWERK_ROOT="$root" ../app/kammlader --ohne-fenster); then
      echo "Die Einrichtung des Datenordners $root/ZRW hat Fehler gemeldet (siehe oben)." >&2
    fi
  fi
  exec build/app/kammwerk "$@"
fi
echo "Kammwerk's main window is not built yet: everything that exists was built in build/."
