#!/usr/bin/env bash
# The test command: setup, the style check, a sanitized build, every test program, then each
# fuzz harness briefly (MORVALE_FUZZ_SECONDS each, default 15), which catches
# a harness that no longer builds or a parser that fails at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/format.sh"
build="$top/build/test"
export CCACHE_BASEDIR="$top"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVALE_SANITIZE=ON -DMORVALE_TESTS=ON -DMORVALE_BENCH=ON
cmake --build "$build"
jobs=$(nproc)
(cd "$build" && ctest --output-on-failure -j"$jobs" "$@")
fuzz_jobs=$(( jobs < 4 ? jobs : 4 ))
"$top/scripts/fuzz.sh" "${MORVALE_FUZZ_SECONDS:-15}" "$fuzz_jobs"
