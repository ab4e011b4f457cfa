#!/usr/bin/env bash
# Runs one Windows program under Wine as an unprivileged Linux user, in a
# private prefix of that user's (see run-in-wine.sh). Root writes read-only
# files all the same, so only another user sees a write refused the way an
# operator without the rights would. Run by anyone but root, it just runs.
#
# The program and the two executables beside it it uses (Zenthrop.exe and the
# stand-in HLDS.EXE) are copied to a folder that user can read.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || exec "$here/run-in-wine.sh" "$@"

uid=65534
program=$1
shift

# The user's template: a copy of root's, owned by the user, made once.
. "$here/wine-env.sh"
root_template=$ZN_WINE_TEMPLATE
zn_wine_template
template=$root_template.$uid
# Made again when root's is newer (cp -a keeps the time of the copied one).
if [ ! -d "$template" ] || [ "$root_template" -nt "$template" ]; then
  exec 9>"$template.lock"
  flock 9
  if [ ! -d "$template" ] || [ "$root_template" -nt "$template" ]; then
    rm -rf "$template" "$template.new.$$"
    cp -a "$root_template" "$template.new.$$" && chown -R "$uid:$uid" "$template.new.$$" &&
      mv "$template.new.$$" "$template"
  fi
  flock -u 9
  exec 9>&-
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zn-unprivileged-XXXXXX")
mkdir "$work/bin"
bin=$(dirname "$program")
cp "$program" "$work/bin/"
for f in Zenthrop.exe HLDS.EXE; do [ -f "$bin/$f" ] && cp "$bin/$f" "$work/bin/"; done
chown -R "$uid:$uid" "$work"

setpriv --reuid="$uid" --regid="$uid" --clear-groups \
  env HOME="$work" TMPDIR="$work" ZN_WINE_TEMPLATE="$template" \
  "$here/run-in-wine.sh" "$work/bin/$(basename "$program")" "$@"
rc=$?
if [ "${ZN_KEEP_PREFIX:-0}" = 1 ]; then echo "folder kept: $work" >&2; else rm -rf "$work"; fi
exit $rc
