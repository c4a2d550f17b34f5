#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang in build/fuzz and runs each for a
# number of seconds, a few at once; prints each harness's executions, their
# rate and coverage, and fails when one crashes (the input lands in
# build/fuzz/crashes/).
#   scripts/fuzz.sh [seconds per harness, default 60] [harnesses at once, default 2] [name ...]
# New inputs found go to build/fuzz/corpus/<name>/; the committed seeds in
# fuzz/corpus/<name>/ are only read. FUZZ_JOBS bounds the build's parallel
# jobs on a shared machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
parallel=${2:-2}
shift $(( $# < 2 ? $# : 2 ))
build="$top/build/fuzz"

# Paths relative to the tree and no working folder in the hash: a clone or
# worktree elsewhere reuses what another one compiled.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVALE_FUZZ=ON -DMORVALE_TESTS=OFF -DMORVALE_BENCH=OFF >/dev/null
names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
  for src in "$top"/fuzz/*_fuzz.cpp; do
    n=$(basename "$src" _fuzz.cpp)
    names+=("$n")
  done
fi
targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
cmake --build "$build" ${FUZZ_JOBS:+-j "$FUZZ_JOBS"} --target "${targets[@]}"

mkdir -p "$build/crashes" "$build/logs"
run_one() {
  local n=$1
  local corpus="$build/corpus/$n"
  mkdir -p "$corpus"
  # A harness without committed seeds starts from nothing.
  local seeds=()
  if [ -d "$top/fuzz/corpus/$n" ]; then seeds=("$top/fuzz/corpus/$n"); fi
  ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/fuzz_$n" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$n-" \
    "$corpus" "${seeds[@]}" >"$build/logs/$n.log" 2>&1
}

failed=()
pids=()
pid_names=()
wait_one() {
  local i=$1
  if ! wait "${pids[$i]}"; then failed+=("${pid_names[$i]}"); fi
}
for n in "${names[@]}"; do
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    wait_one 0
    pids=("${pids[@]:1}")
    pid_names=("${pid_names[@]:1}")
  fi
  run_one "$n" &
  pids+=($!)
  pid_names+=("$n")
done
for i in "${!pids[@]}"; do wait_one "$i"; done

# One line per harness in one stream, the ones that failed marked with what
# libFuzzer or the sanitizer said and the input kept; their stacks follow.
is_failed() {
  local f
  for f in "${failed[@]}"; do [ "$f" = "$1" ] && return 0; done
  return 1
}
for n in "${names[@]}"; do
  log="$build/logs/$n.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  status=ok
  if [ "${#failed[@]}" -gt 0 ] && is_failed "$n"; then
    reason=$(grep -m1 -o 'SUMMARY: .*' "$log" | sed 's/^SUMMARY: //' || true)
    input=$(grep -o 'Test unit written to .*' "$log" | tail -1 | sed 's/^Test unit written to //' || true)
    status="FAILED: ${reason:-no summary, see $log}${input:+; input $input}"
  fi
  printf '%-20s %12s runs %8s/s  %-24s %s\n' "$n" "${runs:-?}" "${rate:-?}" "${cov:-no coverage line}" "$status"
done
if [ "${#failed[@]}" -gt 0 ]; then
  for n in "${failed[@]}"; do
    echo
    echo "fuzz_$n failed: $build/logs/$n.log"
    grep -A30 -m1 'ERROR:\|runtime error\|deadly signal' "$build/logs/$n.log" ||
      tail -30 "$build/logs/$n.log"
  done
  exit 1
fi
