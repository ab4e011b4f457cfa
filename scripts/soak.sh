#!/usr/bin/env bash
# Soak benchmark: the guardian under Wine relaunching a server that exits at
# once, N times (default 1000; one relaunch a second, so about 17 minutes),
# printing the guardian process's handle count and private memory at the
# start, along the way and at the end.
#   scripts/soak.sh [N]
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target win_guardian_soak >/dev/null
exec tests/wine/run-in-wine.sh build/win64/bin/win_guardian_soak.exe "${1:-1000}"
