#!/usr/bin/env bash
# Benchmark: the guardian under Wine with the stand-in server, in a private
# prefix. Prints one table of figures for this machine and run: relaunch and
# switch delays, the quick-exit rate, the tick's cost, the idle cost, a soak,
# the window's open time and the executable's size. Takes about 20 minutes
# (the soak relaunches once a second); --long soaks 10,000 relaunches instead
# of 1,000 (3 hours); --relaunch runs only the relaunch delay after a kill and
# the quick-exit rate, each kill beside a bare start of the same program, and
# then where a relaunch's time goes step by step (about 3 minutes). Every run
# of the guardian benchmark also draws the relaunch delays of its kills into
# build/bench/relaunch-delay.png (the figures beside it, in
# relaunch-delays.txt).
# After it, the scale phase: 1, 10 and 30 guarded servers side by side in
# one prefix (about 8 minutes more); --instances runs that phase alone, for
# the given counts or those three. Then the error-box watch: a held-up
# server's wait for its restart and the watch's cost per tick (about a
# minute); --dialog runs that alone. Then the status phase: /metrics answer
# time over 1,000 scrapes, the idle cost with the endpoint scraped every
# second, the host page's and discovery list's answer times and a browser's
# refreshes as idle cost, the relaunch delay with and without slow clients at
# the endpoint, and /Status, / and /sd over 30 guardians (about 7 minutes);
# --status runs that
# phase alone. Then the console phase: the guardian's CPU with the server's
# console off, on, and on with a viewer open, and the delay from a typed Enter
# to the stand-in (about 4 minutes); --console runs it alone. Last, the alerts:
# the relaunch delay with alerts off and with an address that answers only
# after 20 s, and how soon an alert arrives (about 3 minutes); --alerts runs
# that alone. Then the server log: the watch's look per tick with its keys
# absent and with 服务器日志=1 while the stand-in writes fast, the read of
# the last lines, and the relaunch delay with the log off and on (about a
# minute); --serverlog runs it alone.
#   scripts/bench.sh [--long | --soak N | --relaunch]
#   scripts/bench.sh --instances [COUNT ...]
#   scripts/bench.sh --dialog
#   scripts/bench.sh --status
#   scripts/bench.sh --console
#   scripts/bench.sh --alerts
#   scripts/bench.sh --serverlog
#   scripts/bench.sh --update      (what the update's journal adds to a set-aside)
set -eu
cd "$(dirname "$0")/.."
soak=1000
only=
only_instances=0
# The phase run alone, by its program's name: win_<name>_bench.exe.
only_bench=
instance_counts=()
case "${1:-}" in
  "") ;;
  --long) soak=10000 ;;
  --soak) soak=${2:?--soak needs a number} ;;
  --relaunch) only=relaunch ;;
  --instances) only_instances=1; shift; instance_counts=("$@") ;;
  --dialog) only_bench=error_dialog ;;
  --status) only_bench=status ;;
  --console) only_bench=console ;;
  --alerts) only_bench=alerts ;;
  --serverlog) only_bench=serverlog ;;
  --graceful) only_bench=graceful_end ;;
  --update) only_bench=update_setaside ;;
  *) echo "usage: scripts/bench.sh [--long | --soak N | --relaunch] | --instances [COUNT ...] | --dialog | --status | --console | --alerts | --serverlog | --graceful | --update" >&2; exit 2 ;;
esac
scripts/setup.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target win_guardian_bench win_relaunch_steps_bench win_instances_bench \
  win_error_dialog_bench win_status_bench win_console_bench win_alerts_bench \
  win_serverlog_bench win_graceful_end_bench win_update_setaside_bench >/dev/null
export ZN_WINE_TEMPLATE=${ZN_WINE_TEMPLATE:-$PWD/build/wine-template}
# The program speaks GBK; the terminal reads UTF-8.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0

# One program's run in its own prefix: its table on stdout, its progress on stderr.
run_bench() {
  : >"$out"
  tests/wine/run-in-wine.sh "$@" >"$out" 2> >(iconv -f GBK -t UTF-8 >&2) || status=$?
  iconv -f GBK -t UTF-8 "$out"
}

if [ -n "$only_bench" ]; then
  run_bench "build/win64/bin/win_${only_bench}_bench.exe"
  exit $status
fi

if [ "$only_instances" = 0 ]; then
  mkdir -p build/bench
  delays=$PWD/build/bench/relaunch-delays.txt
  rm -f "$delays"
  # Wine's drive Z: is the root of this file system.
  run_bench build/win64/bin/win_guardian_bench.exe "$soak" $only "delays=Z:${delays//\//\\}"
  if [ -s "$delays" ]; then
    scripts/plot-delays.sh "$delays" build/bench/relaunch-delay.png
    echo "relaunch delays: $delays, plotted in build/bench/relaunch-delay.png" >&2
  fi
  echo
  run_bench build/win64/bin/win_relaunch_steps_bench.exe
  [ -z "$only" ] || exit $status
  echo
fi
# The scale phase: many copies, one prefix, one service control manager.
run_bench build/win64/bin/win_instances_bench.exe "${instance_counts[@]}"
[ "$only_instances" = 0 ] || exit $status
echo
run_bench build/win64/bin/win_error_dialog_bench.exe
echo
run_bench build/win64/bin/win_status_bench.exe
echo
run_bench build/win64/bin/win_console_bench.exe
echo
run_bench build/win64/bin/win_alerts_bench.exe
echo
run_bench build/win64/bin/win_serverlog_bench.exe
echo
run_bench build/win64/bin/win_graceful_end_bench.exe
run_bench build/win64/bin/win_update_setaside_bench.exe
exit $status
