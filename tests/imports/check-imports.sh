#!/usr/bin/env bash
# Imports run one way: a folder includes only folders of the levels below
# its own. The folders of one level (the capabilities) never include one
# another: what two of them share lies below both. Prints what each folder
# includes and its lines, and fails on every include of a folder of its own
# level or above (or of the tests, which no folder may see), and on a folder
# of sources that has no level.
set -u
cd "${1:-$(dirname "$0")/../..}"
# Top to bottom; the folders of one level separated by blanks.
levels=(
  "app"
  "window"
  "status alerts console rcon hang schedule dialog serverlog upkeep"
  "service"
  "access"
  "record"
  "guardian"
  "process query"
  "settings"
  "framework"
)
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
