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

export ZN_WINE_TEMPLATE="$PWD/build/wine-template"

status=0
ctest --preset native || status=1
ctest --preset win64 -j "$(( jobs < 8 ? jobs : 8 ))" || status=1
exit $status
