#!/usr/bin/env bash
# Imports run one way: a folder includes only folders of the levels below
# its own. The folders of one level (the capabilities) never include one
# another: what two of them share lies below both. Prints what each folder
# includes and its lines, and fails on every include of a folder of its own
# level or above (or of the tests, which no folder may see), and on a folder
# of sources that has no level.
set -u
# Top to bottom, the folders of one level on one line: the program's own
# list, whichever tree is checked.
levels_file="$(cd "$(dirname "$0")/../.." && pwd)/cmake/Levels.txt"
cd "${1:-$(dirname "$0")/../..}"
levels=()
while IFS= read -r line; do
  [[ $line =~ ^[a-z] ]] && levels+=("$line")
done <"$levels_file"
layers=()
for l in "${levels[@]}"; do for f in $l; do layers+=("$f"); done; done

level() {
  local i f
  for i in "${!levels[@]}"; do
    for f in ${levels[$i]}; do [[ $f == "$1" ]] && { echo "$i"; return; }; done
  done
  echo -1
}

lines_of() {
  find "$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' -o -name '*.mc' \) -print0 | xargs -0 cat 2>/dev/null | wc -l
}

# Folders that are not the program: its tests, its build tools, build trees.
outside=(tests tools build)

status=0
# A folder of the program that is not in the list would never be checked:
# every one that holds sources must be given its place first.
for dir in */; do
  dir=${dir%/}
  (( $(level "$dir") >= 0 )) && continue
  [[ " ${outside[*]} " == *" $dir "* || $dir == build-* ]] && continue
  if [[ -n $(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) -print -quit) ]]; then
    echo "FAIL $dir/ holds program sources but has no place among the layers"
    status=1
  fi
done
# The README's table of the folders says the same levels.
if [[ -f README.md ]]; then
  said=$(grep -E '^\| [0-9]+ \| `[a-z]+/` \|' README.md | sed -E 's/^\| ([0-9]+) \| `([a-z]+)\/`.*/\1 \2/')
  meant=$(for i in "${!levels[@]}"; do for f in ${levels[$i]}; do echo "$(( i + 1 )) $f"; done; done)
  if [[ $(sort <<<"$said") != $(sort <<<"$meant") ]]; then
    echo "FAIL README.md's table of folders differs from cmake/Levels.txt:"
    diff <(sort <<<"$meant") <(sort <<<"$said") | sed 's/^/  /'
    status=1
  fi
fi
total=0
for folder in "${layers[@]}"; do [[ -d $folder ]] && total=$(( total + $(lines_of "$folder") )); done
arrows=0
for folder in "${layers[@]}"; do
  [[ -d $folder ]] || continue
  own=$(level "$folder")
  used=()
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=${hit#*#include \"}
    target=${target%%/*}
    [[ $target == "$folder" ]] && continue
    to=$(level "$target")
    if (( to < 0 )); then
      continue  # not one of the program's folders (a generated header)
    fi
    used+=("$target")
    if (( to < own )); then
      echo "FAIL $file includes $target/, which lies above $folder/"
      status=1
    elif (( to == own )); then
      echo "FAIL $file includes $target/, which lies on the level of $folder/"
      status=1
    fi
  done < <(grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "$folder" --include='*.h' --include='*.cpp' --include='*.rc' \
             | sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*"/:#include "/')
  targets=$(printf '%s\n' "${used[@]}" | sort -u | awk -v order="${layers[*]}" '
      BEGIN { n = split(order, o, " "); for (i = 1; i <= n; i++) rank[o[i]] = i }
      NF { print rank[$0] " " $0 }' | sort -n | cut -d" " -f2 | tr '\n' ' ')
  n=$(lines_of "$folder")
  arrows=$(( arrows + $(wc -w <<<"$targets") ))
  printf '%-10s %6d lines %3d %%  -> %s\n' "$folder" "$n" $(( total ? n * 100 / total : 0 )) "$targets"
done
echo "$total lines in all; $arrows include arrows between folders"
(( status == 0 )) && echo "imports run one way: $(printf '%s | ' "${levels[@]}" | sed 's/ | $//')"
exit $status
