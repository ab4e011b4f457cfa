#!/usr/bin/env bash
# Imports run one way: a folder includes only folders below it in this list.
# Prints what each folder includes and fails on every include of a folder
# above it (or of its own folder's tests, which no folder may see), and on a
# folder of sources that is not in the list.
set -u
cd "${1:-$(dirname "$0")/../..}"
layers=(app window status serverlog service alerts guardian settings framework)

level() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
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
    fi
  done < <(grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "$folder" --include='*.h' --include='*.cpp' --include='*.rc' \
             | sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*"/:#include "/')
  printf '%-10s -> %s\n' "$folder" "$(printf '%s\n' "${used[@]}" | sort -u | awk -v order="${layers[*]}" '
      BEGIN { n = split(order, o, " "); for (i = 1; i <= n; i++) rank[o[i]] = i }
      NF { print rank[$0] " " $0 }' | sort -n | cut -d" " -f2 | tr '\n' ' ')"
done
(( status == 0 )) && echo "imports run one way: ${layers[*]}"
exit $status
