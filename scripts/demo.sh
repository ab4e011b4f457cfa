#!/usr/bin/env bash
# The main job, shown under Wine: the guardian installed as a Windows service
# keeps the stand-in game server running. In a private Wine prefix it
# installs the guardian, kills the server and times its return, switches the
# server off and on by editing ZNTP.INI by hand, and uninstalls. Everything
# it starts is ended again; the prefix is removed (ZN_KEEP_PREFIX=1 keeps it).
set -eu
cd "$(dirname "$0")/.."
root=$PWD

say() { printf '\n== %s\n' "$*"; }
info() { printf '   %s\n' "$*"; }
fail() {
  printf '\n!! %s\n' "$*" >&2
  exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
secs() { printf '%d.%03d s' $(($1 / 1000)) $(($1 % 1000)); }

scripts/setup.sh

say "Building Zenthrop.exe and the stand-in server HLDS.EXE (build/win64)"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target Zenthrop hlds_standin >/dev/null
bin=$root/build/win64/bin

export ZN_WINE_TEMPLATE=${ZN_WINE_TEMPLATE:-$root/build/wine-template}
. tests/wine/wine-env.sh
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zn-demo-XXXXXX")
cleanup() {
  zn_wine_end
  if [ "${ZN_KEEP_PREFIX:-0}" = 1 ]; then echo "prefix kept: $prefix" >&2; else rm -rf "$prefix"; fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  zn_wine_xvfb || fail "no X display"
fi

# Wine's own programs keep inherited output open, so nothing of Wine's goes
# to a pipe: output goes to files.
wine() { "$WINE" "$@" >>"$prefix/wine.out" 2>&1; }

say "Preparing a private Wine prefix ($prefix)"
zn_wine_prefix "$prefix"
# One persistent server for the whole demo: Debian's wineserver would
# otherwise end the service along with the last program.
"$WINESERVER" -p

dir=$prefix/drive_c/Halverond
win_dir='C:\Halverond'
mkdir -p "$dir"
cp "$bin/Zenthrop.exe" "$bin/HLDS.EXE" "$dir/"
ini=$dir/ZNTP.INI
log=$dir/HLDS.LOG
info "C:\\Halverond holds Zenthrop.exe and the stand-in HLDS.EXE, which appends a line to"
info "HLDS.LOG each time it starts."

launches() { if [ -f "$log" ]; then grep -c $'\r$' "$log" || true; else echo 0; fi; }
# Field of the n-th launch line (1-based), in UTF-8.
launch_field() { sed -n "${1}p" "$log" | iconv -f GBK -t UTF-8 | tr -d '\r' | tr '|' '\n' | sed -n "s/^$2=//p"; }
wait_launches() {  # n timeout-ms
  local end=$(($(now_ms) + $2))
  while [ "$(launches)" -lt "$1" ]; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.02
  done
}
# Live Wine processes of this prefix whose program is $1 (Linux pids). Wine
# puts the Windows path of the program in argv[0].
procs_of() {
  local f p
  for f in $(grep -lai -- "\\\\$1" /proc/[0-9]*/cmdline 2>/dev/null); do
    p=${f%/cmdline}
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix" || continue
    { tr '\0' '\n' <"$p/cmdline"; } 2>/dev/null | head -n1 | grep -qi "\\\\$1\$" && echo "${p#/proc/}"
  done
  return 0
}
count_of() { procs_of "$1" | wc -l; }
# The service's state as the service control manager reports it.
service_state() {
  if "$WINE" sc query ZNTP >"$prefix/sc.out" 2>&1; then
    sed -n 's/^ *STATE *: *[0-9]* *//p' "$prefix/sc.out" | tr -d '\r'
  else
    echo "not registered"
  fi
}
# A hand edit of one key in [服务器设置], as an operator would make it in a
# text editor; the file stays GBK with CR LF line ends.
set_key() {
  local tmp=$ini.edit
  { [ -f "$ini" ] && iconv -f GBK -t UTF-8 "$ini" || true; } |
    awk -v k="$1" -v v="$2" -v s="[服务器设置]" '
      { sub(/\r$/, "") }
      $0 == s { print; insec = 1; seen = 1; next }
      /^\[/ { if (insec && !done) { print k "=" v; done = 1 } insec = 0 }
      insec && index($0, k "=") == 1 { if (!done) print k "=" v; done = 1; next }
      { print }
      END { if (!done) { if (!seen) print s; print k "=" v } }' |
    sed 's/$/\r/' | iconv -f UTF-8 -t GBK >"$tmp"
  mv "$tmp" "$ini"
}

say "Installing the guardian: Zenthrop.exe /Install"
wine "$win_dir\\Zenthrop.exe" /Install
t0=$(now_ms)
wait_launches 1 15000 || fail "the guardian did not launch the server"
info "service \"ZNTP\" (Halverond守护者): $(service_state); it launched the server after $(secs $(($(now_ms) - t0)))"
pid=$(launch_field 1 pid)
info "HLDS.LOG: pid $pid"
info "          command line: $(launch_field 1 cmd)"
info "          working folder: $(launch_field 1 cwd)"
info "          window: $([ "$(launch_field 1 show)" = 0 ] && echo hidden || echo shown) (show=$(launch_field 1 show))"
info "processes: $(count_of Zenthrop.exe) guardian, $(count_of HLDS.EXE) server"

sleep 2
say "Killing the server (taskkill /f /pid $pid)"
t0=$(now_ms)
wine taskkill /f /pid "$pid"
wait_launches 2 10000 || fail "the server did not come back"
took=$(($(now_ms) - t0))
pid=$(launch_field 2 pid)
info "the guardian saw its process end and started it again at once:"
info "back $(secs $took) after the kill command, pid $pid"
info "processes: $(count_of HLDS.EXE) server"

sleep 2
say "Switching the server off: 启动服务器=0 in ZNTP.INI, edited by hand"
set_key 启动服务器 0
t0=$(now_ms)
end=$((t0 + 10000))
while [ "$(count_of HLDS.EXE)" -gt 0 ]; do
  [ "$(now_ms)" -lt "$end" ] || fail "the server is still running"
  sleep 0.05
done
info "the guardian re-read the file and terminated the server after $(secs $(($(now_ms) - t0)))"
before=$(launches)
sleep 3
[ "$(launches)" = "$before" ] || fail "the server was started while switched off"
info "3 s later: $(count_of HLDS.EXE) server running, $(count_of Zenthrop.exe) guardian still watching"

say "Switching it on again: 启动服务器=1"
set_key 启动服务器 1
t0=$(now_ms)
wait_launches $((before + 1)) 10000 || fail "the server was not started again"
pid=$(launch_field $((before + 1)) pid)
info "started again after $(secs $(($(now_ms) - t0))), pid $pid"

sleep 2
say "Uninstalling the guardian: Zenthrop.exe /UnInstall"
wine "$win_dir\\Zenthrop.exe" /UnInstall
end=$(($(now_ms) + 10000))
while [ "$(count_of Zenthrop.exe)" -gt 0 ]; do
  [ "$(now_ms)" -lt "$end" ] || fail "the guardian is still running"
  sleep 0.05
done
state=$(service_state)
[ "$state" = "not registered" ] || fail "the service is still there ($state)"
sleep 2
info "service \"ZNTP\": $state; the guardian has ended, and the server it started keeps running:"
info "processes: $(count_of Zenthrop.exe) guardian, $(count_of HLDS.EXE) server (pid $pid)"

say "Cleaning up: ending the server, the prefix's Wine server and the prefix"
wine taskkill /f /pid "$pid"
info "launches recorded in HLDS.LOG: $(launches)"
echo
echo "Done."
