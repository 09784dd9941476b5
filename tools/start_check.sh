#!/usr/bin/env bash
# The start a new user makes: Kammwerk of a build folder on a fresh data folder (which it sets up
# from the medium beside it), offscreen, until its main window shows; it ends itself then. Fails
# with the program's output when it does not get there within two minutes.
#   bash tools/start_check.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
program="$PWD/${1:-build}/app/kammwerk"
[ -x "$program" ] || { echo "FEHLER: $program fehlt" >&2; exit 1; }
root="$(mktemp -d "${TMPDIR:-/tmp}/kwstart-XXXXXX")"
trap 'rm -rf "$root"' EXIT
status=0
out="$(cd / && env -u KAMMWERK_MEDIUM KAMMWERK_ROOT="$root" HOME="$root" QT_QPA_PLATFORM=offscreen \
         timeout 120 "$program" --start-pruefen 2>&1)" || status=$?
if [ "$status" != 0 ] || ! grep -qx "Kammwerk: das Hauptfenster wird gezeigt." <<<"$out"; then
  echo "$out" >&2
  [ "$status" = 124 ] && echo "FEHLER: Kammwerk hat sein Hauptfenster nach zwei Minuten nicht gezeigt" >&2 ||
    echo "FEHLER: Kammwerk hat sein Hauptfenster nicht gezeigt (Status $status)" >&2
  exit 1
fi
[ -f "$root/ZRW/Veradirad/Daten.vlt" ] || { echo "FEHLER: der Datenordner wurde nicht eingerichtet" >&2; exit 1; }
echo "Kammwerk startet auf einem neuen Datenordner bis zum Hauptfenster."
