#!/usr/bin/env bash
# The test command: setup, a sanitized build, and every test program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build="$top/build/test"
export CCACHE_BASEDIR="$top"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVALE_SANITIZE=ON -DMORVALE_TESTS=ON -DMORVALE_BENCH=ON
cmake --build "$build"
jobs=$(nproc)
cd "$build"
ctest --output-on-failure -j"$jobs" "$@"
