#!/usr/bin/env bash
# Starts a private Xvfb and prints "<display> <pid>" once it accepts clients.
# Xvfb picks the free display number itself (-displayfd) and reports it when
# it is ready, so test programs started side by side never end up sharing
# one server and killing it under each other.
set -u
fifo=$(mktemp -u "${TMPDIR:-/tmp}/zn-xvfb-XXXXXX")
mkfifo "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
pid=$!
n=
read -r -t 20 n <"$fifo"
rm -f "$fifo"
if [ -z "$n" ] || ! kill -0 "$pid" 2>/dev/null; then
  kill "$pid" 2>/dev/null
  echo "no X display" >&2
  exit 1
fi
echo ":$n $pid"
