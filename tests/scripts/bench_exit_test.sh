#!/usr/bin/env bash
# A benchmark that cannot run exits 1, one that runs exits 0:
#   bench_exit_test.sh <benchmark folder of a build>
# ontrack_frame_bench, started with no display, cannot open its window; the
# maths benchmark needs nothing and keeps the output format asked for.
set -uo pipefail
bench=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY "$bench/ontrack_frame_bench" --benchmark_filter=GameSide >"$out" 2>&1
status=$?
if [ "$status" -ne 1 ] || ! grep -q "ERROR OCCURRED: 'no start: no display" "$out"; then
  cat "$out"
  echo "a benchmark with no display exited $status, not 1 with its error"
  exit 1
fi
"$bench/maths_bench" --benchmark_filter=BM_QuatToMat4 --benchmark_min_time=0.001 --benchmark_format=json >"$out" 2>&1
status=$?
if [ "$status" -ne 0 ] || ! grep -q '"name": "BM_QuatToMat4"' "$out"; then
  cat "$out"
  echo "a benchmark that ran exited $status, or not in the format asked for"
  exit 1
fi
echo "benchmark exit status: ok"
