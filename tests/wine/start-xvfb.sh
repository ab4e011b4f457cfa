#!/usr/bin/env bash
# Starts Xvfb on the first free display from 90 up and prints
# "<display> <pid>" once it accepts clients.
set -u
for n in $(seq 90 400); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    if [ -e "/tmp/.X11-unix/X$n" ]; then echo ":$n $pid"; exit 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
done
echo "no free X display" >&2
exit 1
