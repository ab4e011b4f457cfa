#!/usr/bin/env bash
# Builds both trees and runs every test: the native unit tests (with
# AddressSanitizer and UndefinedBehaviorSanitizer), then the Windows tests
# under Wine against the real platform.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs"

# No shared display: without DISPLAY each Windows test starts its own X server
# (tests/wine/run-in-wine.sh). On a shared one, a window opened by one test
# takes the keyboard focus from another test's window in the middle of its
# keyboard checks.
unset DISPLAY
export ZN_WINE_TEMPLATE="$PWD/build/wine-template"

status=0
ctest --preset native || status=1
ctest --preset win64 -j "$(( jobs < 8 ? jobs : 8 ))" || status=1
exit $status
