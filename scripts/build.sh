#!/usr/bin/env bash
# An optimised build, laid out in build/game/ as a user's install would be:
# the executable beside the contents of data/ and what the tools generate.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
# Paths relative to the tree and no working folder in the hash: a clone or
# worktree elsewhere reuses what another one compiled.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
# The benchmarks have a tree of their own (build/bench): a tree once
# configured with them would otherwise build them all before every start.
# A warning never stops a start: the test command builds all of this with
# warnings as errors in a tree of its own. Turned off here, not left to the
# default, in a tree that an earlier test command left at warnings as errors.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVALE_TESTS=OFF -DMORVALE_BENCH=OFF \
  -DMORVALE_WERROR=OFF
cmake --build "$build"
"$top/scripts/layout.sh" "$build" "$top/build/game"
