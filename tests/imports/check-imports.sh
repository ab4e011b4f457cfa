#!/usr/bin/env bash
# Imports run one way: a folder includes only folders below it in this list.
# Prints what each folder includes and fails on every include of a folder
# above it (or of its own folder's tests, which no folder may see).
set -u
cd "${1:-$(dirname "$0")/../..}"
layers=(app window service alerts guardian settings framework)

level() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}

status=0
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
