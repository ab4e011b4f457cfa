#!/usr/bin/env bash
# Opens the real configuration window under Wine on a private Xvfb and writes
# a PNG of it, so its look can be checked by eye.
#
#   scripts/screenshot.sh <out.png> [ZNTP.INI to use]
#
# The program runs from C:\Halverond\ in a throw-away prefix, beside the
# stand-in HLDS.EXE; without a settings file it shows the defaults.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 <out.png> [ZNTP.INI]" >&2; exit 2; }
out=$(realpath -m "$1")
ini=${2:+$(realpath "$2")}
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Zenthrop hlds_standin >/dev/null

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all LC_ALL=zh_CN.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export ZN_WINE_TEMPLATE=${ZN_WINE_TEMPLATE:-$root/build/wine-template}

# The test runner makes the template prefix (font replacement for 宋体,
# unmanaged windows) when it is missing; running anything through it will do.
if [ ! -d "$ZN_WINE_TEMPLATE" ]; then
  DISPLAY= tests/wine/run-in-wine.sh cmd /c exit >/dev/null 2>&1 || true
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zn-shot-XXXXXX")
xvfb_pid=
cleanup() {
  WINEPREFIX="$work/prefix" "$WINESERVER" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/prefix"
cp -a "$ZN_WINE_TEMPLATE/." "$work/prefix/"
export WINEPREFIX="$work/prefix"
# Wine draws the caption buttons with its own symbol font, Marlett (fonts-wine),
# and draws letters without it; Debian's Wine does not look in the folder that
# package fills, but every prefix's Fonts folder is searched.
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
folder="$WINEPREFIX/drive_c/Halverond"
mkdir -p "$folder"
cp build/win64/bin/Zenthrop.exe build/win64/bin/HLDS.EXE "$folder/"
[ -n "$ini" ] && cp "$ini" "$folder/ZNTP.INI"

read -r DISPLAY xvfb_pid < <(tests/wine/start-xvfb.sh)
export DISPLAY
"$WINESERVER" -p
(cd "$folder" && "$WINE" 'C:\Halverond\Zenthrop.exe' >/dev/null 2>&1 &)

# The form's X window carries the caption as its name; wait until it is mapped.
geometry=
for _ in $(seq 1 150); do
  line=$(xwininfo -root -tree 2>/dev/null | grep -F '"Halverond 守护者"' | head -1 || true)
  if [ -n "$line" ]; then
    geometry=$(sed -E 's/.* ([0-9]+x[0-9]+)\+[-0-9]+\+[-0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\1+\2+\3/' <<<"$line")
    break
  fi
  sleep 0.2
done
[ -n "$geometry" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 1  # let it paint
import -window root -crop "$geometry" +repage "$out"
echo "$out ($geometry)"
