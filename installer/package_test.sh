#!/usr/bin/env bash
# The Debian package, installed with dpkg into a temporary root that has a database of its own
# (nothing on this machine changes): its file list, its Depends, no maintainer scripts; then the
# installed kammlader sets up a data folder without its window, and the installed kammwerk starts
# on it (and, on a second folder, sets that one up itself), holds its marker, and is ended.
set -euo pipefail
deb="$1"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/kwdeb-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

echo "Paket: $deb, $(stat -c %s "$deb") Bytes"
root="$tmp/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --log="$tmp/dpkg.log" --force-depends --force-not-root -i "$deb" >"$tmp/dpkg.out" 2>&1 ||
  { cat "$tmp/dpkg.out"; fail "dpkg -i"; }
dpkg --root="$root" -s kammwerk | grep -q '^Status: install ok installed' || fail "kammwerk ist nicht installiert"

files="$(dpkg --root="$root" -L kammwerk)"
for f in /usr/bin/kammwerk /usr/bin/kammlader /usr/share/applications/kammwerk.desktop \
         /usr/share/applications/kammlader.desktop /usr/share/icons/hicolor/scalable/apps/kammwerk.svg \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Daten.vlt /usr/share/kammwerk/medium/ZRW/Veradirad/Adressen.vlt \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Inst/Daten.vlt /usr/share/kammwerk/medium/ZRW/EMail/Daten.vlt \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Ausgelagert/Musterschau/Daten.vlt \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Bilder \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Beschreibung/Programmbeschreibung.pdf \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Beschreibung/Programmbeschreibung.rtf \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Beschreibung/A-Bogen-Vorschlag.pdf \
         /usr/share/kammwerk/medium/ZRW/Veradirad/Beschreibung/A-Bogen-Vorschlag.rtf; do
  grep -qx "$f" <<<"$files" || fail "$f fehlt in der Dateiliste"
done
[ -z "$(grep -v -e '^/usr' -e '^/\.$' <<<"$files")" ] || fail "Dateien außerhalb von /usr: $(grep -v '^/usr' <<<"$files")"

depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 qt6-translations-l10n; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends ohne $lib: $depends"
done
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
[ "$control" = "control md5sums " ] || fail "Steuerdateien: $control (keine Betreuer-Skripte erwartet)"

# The installed kammlader, started outside any medium, takes the one installed beside it.
data="$tmp/daten"
home="$tmp/home"
mkdir -p "$data" "$home/Desktop"
out="$(cd "$tmp" && KAMMWERK_ROOT="$data" HOME="$home" XDG_CONFIG_HOME= "$root/usr/bin/kammlader" --ohne-fenster)" ||
  { echo "$out"; fail "kammlader --ohne-fenster"; }
grep -qx "$data/ZRW/Veradirad/Daten.vlt: kopiert" <<<"$out" || { echo "$out"; fail "kein Bericht über Daten.vlt"; }
[ -f "$data/ZRW/Veradirad/Beschreibung/Programmbeschreibung.pdf" ] || fail "die Programmbeschreibung fehlt im Datenordner"
[ -x "$home/Desktop/kammwerk.desktop" ] || fail "keine Verknüpfung auf dem Desktop"
cmp -s "$data/ZRW/Veradirad/Daten.vlt" "$root/usr/share/kammwerk/medium/ZRW/Veradirad/Daten.vlt" ||
  fail "Daten.vlt ist keine Kopie des Mediums"

# The process that holds the lock of a file, from /proc/locks (reading it takes no lock, which a
# probe with flock would, making a starting program believe another one runs).
lock_holder() {
  local inode
  inode="$(stat -c %i "$1" 2>/dev/null)" || return 0
  awk -v inode="$inode" '$2 == "FLOCK" { n = split($6, id, ":"); if (id[n] == inode) print $5 }' /proc/locks
}

# Starts the installed kammwerk on a data folder; waits until it (not the kammlader it may run
# first, which holds the marker while it installs) holds its marker.
start_kammwerk() {
  local folder="$1"
  (cd "$tmp" && exec env KAMMWERK_ROOT="$folder" HOME="$home" QT_QPA_PLATFORM=offscreen "$root/usr/bin/kammwerk") \
    >"$tmp/kammwerk.out" 2>&1 &
  pids+=($!)
  local marker="$folder/ZRW/Kammwerk_gestartet"
  for _ in $(seq 1 300); do
    [ "$(lock_holder "$marker")" = "${pids[-1]}" ] && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || { cat "$tmp/kammwerk.out"; fail "kammwerk hat sich beendet"; }
    sleep 0.1
  done
  cat "$tmp/kammwerk.out"
  fail "kammwerk hält seine Marke nicht"
}
stop_kammwerk() {
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
}

start_kammwerk "$data"
stop_kammwerk

# A first start of the installed kammwerk on an empty folder sets it up through kammlader.
fresh="$tmp/neu"
mkdir -p "$fresh"
start_kammwerk "$fresh"
[ -f "$fresh/ZRW/Veradirad/Daten.vlt" ] && [ -f "$fresh/ZRW/Veradirad/Adressen.vlt" ] ||
  fail "der erste Start hat den Datenordner nicht eingerichtet"
stop_kammwerk
echo "Paket geprüft."
