# The one Wine environment of the tests, the demo, the benchmarks and the
# screenshot; sourced, never run. It sets Wine's programs and environment and
# gives functions for the rest:
#
#   zn_wine_template      makes the template prefix, ZN_WINE_TEMPLATE, unless
#                         it is there
#   zn_wine_prefix DIR    fills DIR with a copy of the template (made first if
#                         need be) and makes it WINEPREFIX
#   zn_wine_symbol_font   puts Wine's own symbol font into the prefix
#   zn_wine_xvfb          a private Xvfb: DISPLAY, and its pid in zn_xvfb_pid
#   zn_wine_dpi DPI       gives the prefix's screen DPI pixels per inch (96
#                         is Windows' 100 %, 144 its 150 %), for programs
#                         started after it
#   zn_wine_end           ends the prefix's Wine server and the Xvfb started here
#
# A prefix is only ever a copy of a finished template: one that is used while
# Wine is still booting it can start a second service control manager.

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=${WINEDEBUG:--all}
# Wine gives the program code page 936 only in the Chinese locale.
export LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Where the initialised template prefix lives; a caller may name its own.
export ZN_WINE_TEMPLATE=${ZN_WINE_TEMPLATE:-${TMPDIR:-/tmp}/zn-wine-template-$(id -u)}

zn_wine_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
zn_xvfb_pid=
zn_wine_own_prefix=

# Made beside DIR and moved into place once Wine has finished with it, under
# a lock, so parallel tests neither boot it twice nor copy a half-made one.
zn_wine_template() {
  local template=$ZN_WINE_TEMPLATE t
  [ -d "$template" ] && return 0
  exec 9>"$template.lock"
  flock 9
  if [ ! -d "$template" ]; then
    t="$template.new.$$"
    rm -rf "$t"
    WINEPREFIX="$t" "$WINE" wineboot -i >/dev/null 2>&1
    # No window manager here: without this every window close waits ~2 s.
    WINEPREFIX="$t" "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # The program's font, 宋体, is not on the machine; this one has its characters.
    WINEPREFIX="$t" "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v '宋体' /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
    WINEPREFIX="$t" "$WINESERVER" -w
    mv "$t" "$template"
  fi
  flock -u 9
  exec 9>&-
}

zn_wine_prefix() {
  zn_wine_template
  cp -a "$ZN_WINE_TEMPLATE/." "$1/"
  export WINEPREFIX=$1
  zn_wine_own_prefix=$1
}

# Wine draws the caption buttons with its own symbol font, Marlett
# (fonts-wine), and draws letters without it; Debian's Wine does not look in
# the folder that package fills, but every prefix's Fonts folder is searched.
zn_wine_symbol_font() {
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}

# Each run gets its own X server: keyboard focus is per display, so programs
# that run in parallel on one display would take the focus from each other.
zn_wine_xvfb() {
  local display pid
  read -r display pid < <("$zn_wine_here/start-xvfb.sh") || return 1
  export DISPLAY=$display
  zn_xvfb_pid=$pid
}

# Wine takes its one DPI for every monitor from the user's LogPixels, as
# Windows takes the system DPI; a DPI-aware program then lays itself out by
# it. Run after the server is up: reg writes through it.
zn_wine_dpi() {
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# Only the prefix made here: before it, WINEPREFIX may still name the
# caller's own, whose server is not ours to end.
zn_wine_end() {
  if [ -n "$zn_wine_own_prefix" ]; then
    WINEPREFIX=$zn_wine_own_prefix "$WINESERVER" -k 2>/dev/null || true
    WINEPREFIX=$zn_wine_own_prefix "$WINESERVER" -w 2>/dev/null || true
  fi
  if [ -n "$zn_xvfb_pid" ]; then kill "$zn_xvfb_pid" 2>/dev/null || true; fi
  zn_xvfb_pid=
  zn_wine_own_prefix=
  return 0
}
