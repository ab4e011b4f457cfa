#!/usr/bin/env bash
# Opens the real configuration window under Wine on a private Xvfb and writes
# a PNG of it, so its look can be checked by eye.
#
#   scripts/screenshot.sh <out.png> [ZNTP.INI to use]
#   ZN_WINE_DPI=144 scripts/screenshot.sh <out.png>   on a 150 % screen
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

export ZN_WINE_TEMPLATE=${ZN_WINE_TEMPLATE:-$root/build/wine-template}
. tests/wine/wine-env.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/zn-shot-XXXXXX")
cleanup() {
  zn_wine_end
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/prefix"
zn_wine_prefix "$work/prefix"
zn_wine_symbol_font
folder="$WINEPREFIX/drive_c/Halverond"
mkdir -p "$folder"
cp build/win64/bin/Zenthrop.exe build/win64/bin/HLDS.EXE "$folder/"
[ -n "$ini" ] && cp "$ini" "$folder/ZNTP.INI"

zn_wine_xvfb
"$WINESERVER" -p
[ -n "${ZN_WINE_DPI:-}" ] && zn_wine_dpi "$ZN_WINE_DPI"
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
