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
  root="$(cd "$root" && pwd)"
  # A first start sets the data folder up from the installation medium that the build made
  # (build/medium): the six database files, the empty-show template and the sample show. Only
  # when no show exists yet, and a file that is there already (an address book) stays as it is.
  if [ ! -e "$root/ZRW/Veradirad/Daten.vlt" ]; then
    (
      cd build/medium
      find ZRW -type d -exec mkdir -p "$root/{}" \;
      find ZRW -type f -print0 | while IFS= read -r -d '' file; do
        [ -e "$root/$file" ] || cp "$file" "$root/$file"
      done
    )
  fi
  exec build/app/kammwerk "$@"
fi
echo "Kammwerk's main window is not built yet: everything that exists was built in build/."
