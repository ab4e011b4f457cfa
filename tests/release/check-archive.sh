#!/usr/bin/env bash
# check-archive.sh <archive> <version> <guide source> <objdump>
# Checks the release archive unpacked beside it by pack.sh: exactly its six
# files, the two programs stripped and free of runtime DLLs, the guide GBK with
# CRLF line ends, at most 78 bytes a line and the guide's own text, the
# checksums right. Reports every
# failed check, not only the first.
set -u
archive=$1 version=$2 guide_source=$3 objdump=$4
unpacked=$(dirname "$archive")/unpacked
guide_name=使用说明.txt
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$(basename "$archive")" = "Zenthrop-$version-win64.zip" ] || fail "archive named $(basename "$archive")"

# Exactly these entries: no folder, nothing else.
shipped=(Zenthrop.exe Zenthrop.com "$guide_name" zenthrop-scrape.yml zenthrop-alerts.yml)
expected=$(printf '%s\n' SHA256SUMS "${shipped[@]}" | LC_ALL=C sort)
listed=$(unzip -Z1 "$archive" | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the archive holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"

# The guide's name is stored as UTF-8 and flagged so (general purpose bit 11),
# or Explorer shows it in the reader's code page. Walks the central directory.
u16() { od -An -tu2 --endian=little -j "$1" -N2 "$archive" | tr -d ' '; }
u32() { od -An -tu4 --endian=little -j "$1" -N4 "$archive" | tr -d ' '; }
size=$(stat -c %s "$archive")
eocd=$((size - 22))  # CPack writes no archive comment
[ "$(u32 $eocd)" = $((0x06054b50)) ] || fail "no end of central directory where expected"
entries=$(u16 $((eocd + 10))) at=$(u32 $((eocd + 16))) flagged=
for ((i = 0; i < entries; i++)); do
  [ "$(u32 $at)" = $((0x02014b50)) ] || { fail "central directory entry $i malformed"; break; }
  flags=$(u16 $((at + 8))) name_length=$(u16 $((at + 28)))
  name=$(dd if="$archive" bs=1 skip=$((at + 46)) count="$name_length" status=none)
  [ "$name" = "$guide_name" ] && [ $((flags & 0x800)) != 0 ] && flagged=yes
  at=$((at + 46 + name_length + $(u16 $((at + 30))) + $(u16 $((at + 32)))))
done
[ -n "$flagged" ] || fail "$guide_name is not stored as a UTF-8-flagged name"

[ -f "$unpacked/Zenthrop.exe" ] || { fail "nothing unpacked"; exit 1; }
# Parts of Windows itself; a compiler runtime (libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll) is not on an operator's machine.
system_dlls=' advapi32.dll bcrypt.dll comctl32.dll crypt32.dll gdi32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll rstrtmgr.dll shell32.dll user32.dll winhttp.dll ws2_32.dll '
for program in Zenthrop.exe Zenthrop.com; do
  exe=$unpacked/$program
  debug=$("$objdump" -h "$exe" | awk '$2 ~ /^\.debug/ { print $2 }')
  [ -z "$debug" ] || fail "$program has debug sections:" $debug
  "$objdump" -t "$exe" | grep -qx 'no symbols' || fail "$program has a symbol table"
  for dll in $("$objdump" -p "$exe" | awk '/DLL Name:/ { print tolower($3) }'); do
    [[ $system_dlls == *" $dll "* ]] || fail "$program imports $dll"
  done
done
# The companion is a console program (subsystem 3), which the shells wait for.
"$objdump" -p "$unpacked/Zenthrop.com" | grep -Eq '^Subsystem[[:space:]]+0*3[[:space:]]' ||
  fail "Zenthrop.com is not a console program"
for rules in zenthrop-scrape.yml zenthrop-alerts.yml; do
  cmp -s "$unpacked/$rules" "$(dirname "$guide_source")/prometheus/$rules" || fail "$rules is not the repository's"
done

guide=$unpacked/$guide_name
if ! iconv -f GBK -t UTF-8 "$guide" >/dev/null 2>&1; then
  fail "$guide_name does not decode as GBK"
else
  [ "$(iconv -f GBK -t UTF-8 "$guide" | tr -d '\r')" = "$(sed "s/@VERSION@/$version/" "$guide_source" | tr -d '\r')" ] ||
    fail "$guide_name is not the guide's text"
fi
# One width, in the bytes Notepad shows them in: a longer line wraps or runs
# off a window sized for the rest.
wide=$(tr -d '\r' <"$guide" | LC_ALL=C awk 'length($0) > 78 { print NR ": " length($0) " bytes" }')
[ -z "$wide" ] || fail "$guide_name has lines wider than 78 bytes:"$'\n'"$wide"
lines=$(wc -l <"$guide") crlf=$(LC_ALL=C grep -c $'\r$' "$guide") cr=$(tr -cd '\r' <"$guide" | wc -c)
[ "$lines" -gt 0 ] && [ "$crlf" = "$lines" ] && [ "$cr" = "$lines" ] ||
  fail "$guide_name: $lines line ends, $crlf of them CRLF, $cr carriage returns"
[ "$(tail -c 1 "$guide" | od -An -c | tr -d ' ')" = '\n' ] || fail "$guide_name: the last line has no line end"

sums_names=$(sed 's/^[0-9a-f]\{64\}  //' "$unpacked/SHA256SUMS" | LC_ALL=C sort)
[ "$sums_names" = "$(printf '%s\n' "${shipped[@]}" | LC_ALL=C sort)" ] ||
  fail "SHA256SUMS names"$'\n'"$sums_names"
(cd "$unpacked" && sha256sum --strict --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

# The sizes as this build made them, rather than figures kept in prose.
echo "release sizes: Zenthrop.exe $(stat -c %s "$unpacked/Zenthrop.exe") bytes," \
  "Zenthrop.com $(stat -c %s "$unpacked/Zenthrop.com") bytes, the archive $(stat -c %s "$archive") bytes"
[ "$failures" = 0 ] && echo "release archive: all checks passed"
[ "$failures" = 0 ]
