#!/usr/bin/env bash
# Runs one Windows program under Wine in a private, throw-away prefix and
# returns its exit code. Used as CMake's cross-compiling emulator, so every
# Windows test gets a fresh platform: its own registry, its own service
# control manager, its own C: drive.
#
# ZN_WINE_TEMPLATE  where the initialised template prefix lives (made once)
# ZN_KEEP_PREFIX=1  keep the prefix after the run (its path goes to stderr)
# ZN_DISPLAY        an X display to use instead of a private Xvfb (for watching)
# ZN_WINE_DEBUG_FILE  a file name: Wine's debug output of every process in the
#                   session (services too) goes to C:\<name> instead of stderr,
#                   so a test can read what Wine's stubs saw (see WINEDEBUG);
#                   its tail is repeated on stderr when the program fails
# ZN_WINE_DPI       the screen's DPI for the run (Wine's LogPixels); 96 unless set
set -u
. "$(dirname "$0")/wine-env.sh"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zn-wine-XXXXXX")
zn_wine_prefix "$prefix"

if [ -n "${ZN_DISPLAY:-}" ]; then
  export DISPLAY=$ZN_DISPLAY
else
  zn_wine_xvfb || exit 1
fi

# A persistent server: Debian's wrapper would otherwise end services with the
# last program.
"$WINESERVER" -p
[ -n "${ZN_WINE_DPI:-}" ] && zn_wine_dpi "$ZN_WINE_DPI"
if [ -n "${ZN_WINE_DEBUG_FILE:-}" ]; then
  debug_file="$prefix/drive_c/$ZN_WINE_DEBUG_FILE"
  "$WINE" "$@" 2>"$debug_file"
  rc=$?
  [ $rc = 0 ] || tail -n 60 "$debug_file" >&2
else
  "$WINE" "$@"
  rc=$?
fi
zn_wine_end
if [ "${ZN_KEEP_PREFIX:-0}" = 1 ]; then
  echo "prefix kept: $prefix" >&2
else
  rm -rf "$prefix"
fi
exit $rc
