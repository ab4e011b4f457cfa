#!/usr/bin/env bash
# Builds the trees and runs every test: the native unit tests (with
# AddressSanitizer and UndefinedBehaviorSanitizer), the same tests again under
# ThreadSanitizer (a race fails the run), the fuzz targets for a bounded time
# (ZN_FUZZ_SECONDS each, default 15), then the Windows tests under Wine
# against the real platform.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
cmake --preset fuzz -DZN_FUZZ_SECONDS="${ZN_FUZZ_SECONDS:-15}" >/dev/null
cmake --build --preset fuzz -j "$jobs"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs"
cmake --build --preset win64-release -j "$jobs" >/dev/null  # the release archive

export ZN_WINE_TEMPLATE="$PWD/build/wine-template"

status=0
ctest --preset native || status=1
ctest --preset tsan || status=1
ctest --preset fuzz || status=1
ctest --preset win64 -j "$(( jobs < 8 ? jobs : 8 ))" || status=1
exit $status
