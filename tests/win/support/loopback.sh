# Shared by the scripts that drive guardians under Wine from Linux (sourced
# once $work, the run's folder, exists): loopback ports, a bounded GET, a
# bounded wait, and the run's end, which asks the Windows side to finish
# (done.req) and ends what the script started, by the ids in wine_pid and
# prom_pid.
wine_pid= prom_pid=
finish() {
  touch "$work/done.req"
  [ -n "$prom_pid" ] && kill "$prom_pid" 2>/dev/null && wait "$prom_pid" 2>/dev/null
  # Bounded too: a Windows side that never sees done.req is ended by its id.
  if [ -n "$wine_pid" ]; then
    local until=$((SECONDS + 120))
    while kill -0 "$wine_pid" 2>/dev/null && (( SECONDS < until )); do sleep 0.5; done
    kill "$wine_pid" 2>/dev/null
    wait "$wine_pid" 2>/dev/null
  fi
  return 0
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }

# n loopback TCP ports nothing holds right now, comma-separated.
free_ports() {
  python3 -c '
import socket, sys
s = [socket.socket() for _ in range(int(sys.argv[1]))]
for x in s: x.bind(("127.0.0.1", 0))
print(",".join(str(x.getsockname()[1]) for x in s))' "$1"
}
# GET on loopback, with a time limit; prints the body.
get() { python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=5).read().decode())' "$1"; }
wait_for() {  # seconds, then a command that succeeds once the wait is over
  local until=$((SECONDS + $1)); shift
  until "$@"; do (( SECONDS < until )) || return 1; sleep 0.5; done
}
# Waits (seconds) for the Windows side's "ready" file; fails at once, with
# its exit code (which step it stopped at), when it has ended without one.
wait_ready() {
  local until=$((SECONDS + $1)) rc
  until [ -f "$work/ready" ]; do
    if ! kill -0 "$wine_pid" 2>/dev/null; then
      wait "$wine_pid"; rc=$?; wine_pid=
      fail "the Windows side ended with code $rc before it was ready"
    fi
    (( SECONDS < until )) || fail "the Windows side was not ready within $1 s"
    sleep 0.5
  done
}
