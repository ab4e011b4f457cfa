#!/usr/bin/env bash
# Starts Xvfb on a free display and prints "<display> <pid>" once it accepts
# clients. Xvfb chooses the display itself (-displayfd) and claims it
# atomically; probing for a free number here raced with tests starting in
# parallel, two of which could end up sharing one server, and the first to
# finish killed it under the other.
set -u
ready=$(mktemp "${TMPDIR:-/tmp}/zn-xvfb-XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  # The number is written, with its line end, when the server is ready.
  if [ "$(wc -l <"$ready")" -ge 1 ]; then
    n=$(head -n 1 "$ready")
    rm -f "$ready"
    echo ":$n $pid"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
rm -f "$ready"
kill "$pid" 2>/dev/null
echo "Xvfb did not start" >&2
exit 1
