#!/usr/bin/env bash
# pack.sh <cpack> <CPackConfig.cmake> <archive path>
# Packs the release into the archive's folder and unpacks it beside, in
# unpacked/, for the checks that follow.
set -eu
cpack=$1 config=$2 archive=$3
folder=$(dirname "$archive")
rm -rf "$folder"
mkdir -p "$folder"
"$cpack" --config "$config" -B "$folder" >"$folder/cpack.log" || { cat "$folder/cpack.log"; exit 1; }
[ -f "$archive" ] || { echo "pack: no $archive; CPack wrote:"; ls -l "$folder"; exit 1; }
unzip -q "$archive" -d "$folder/unpacked"
