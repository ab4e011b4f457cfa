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
set -u
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=${WINEDEBUG:--all}
export LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

template=${ZN_WINE_TEMPLATE:-${TMPDIR:-/tmp}/zn-wine-template-$(id -u)}

make_template() {
  local t="$1.new.$$"
  rm -rf "$t"
  WINEPREFIX="$t" "$WINE" wineboot -i >/dev/null 2>&1
  # No window manager here: without this every window close waits ~2 s.
  WINEPREFIX="$t" "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  WINEPREFIX="$t" "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v '宋体' /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
  WINEPREFIX="$t" "$WINESERVER" -w
  mv "$t" "$1"
}

if [ ! -d "$template" ]; then
  exec 9>"$template.lock"
  flock 9
  [ -d "$template" ] || make_template "$template"
  flock -u 9
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zn-wine-XXXXXX")
cp -a "$template/." "$prefix/"
export WINEPREFIX="$prefix"

xvfb_pid=
# Each run gets its own X server: keyboard focus is per display, so tests
# that run in parallel on one display would take the focus from each other.
if [ -n "${ZN_DISPLAY:-}" ]; then
  export DISPLAY=$ZN_DISPLAY
else
  read -r DISPLAY xvfb_pid < <("$(dirname "$0")/start-xvfb.sh") || exit 1
  export DISPLAY
fi

# A persistent server: Debian's wrapper would otherwise end services with the
# last program.
"$WINESERVER" -p
if [ -n "${ZN_WINE_DEBUG_FILE:-}" ]; then
  debug_file="$prefix/drive_c/$ZN_WINE_DEBUG_FILE"
  "$WINE" "$@" 2>"$debug_file"
  rc=$?
  [ $rc = 0 ] || tail -n 60 "$debug_file" >&2
else
  "$WINE" "$@"
  rc=$?
fi
"$WINESERVER" -k 2>/dev/null
"$WINESERVER" -w 2>/dev/null
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
if [ "${ZN_KEEP_PREFIX:-0}" = 1 ]; then
  echo "prefix kept: $prefix" >&2
else
  rm -rf "$prefix"
fi
exit $rc
