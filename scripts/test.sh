#!/usr/bin/env bash
# The test command: setup, the style check, a sanitized build, every test
# program (with each fuzz harness replaying its seeds), an optimised build of
# the program with the determinism test run there, then, when
# MORVALE_FUZZ_SECONDS is set above 0, each fuzz harness fuzzing that long in
# the clang build. That build compiles the engine a third time, so it is left
# to runs by hand.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/format.sh"
# Paths relative to the tree and no working folder in the hash: a clone or
# worktree elsewhere reuses what another one compiled.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
# The test programs compile against a precompiled test framework header.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Replays, trainers and the network compare world states between builds: the
# optimised build must reach the same stored world hash as the sanitized one.
# Of the tests only the physics, bike, kart and car tests (and the sweep of
# the vehicles' files, below) are built there,
# beside everything the main command builds (morvale_all: the program, its
# tools and content), so that a warning only optimised code gives fails here
# and not in a user's start. It is a tree of its own: the main command's
# build/release keeps warnings as warnings. That build needs nothing of the
# sanitized one, so it runs beside it and the tests at idle priority: it takes
# the cores that the build's last links and the tests bound by wall clock (the
# race weekends) leave free, and yields to everything else. It stays in this
# session (a new one would be a scheduling group of its own and take an equal
# share), in a process group of its own so that it can be stopped with the
# script.
release="$top/build/test-release"
release_log="$top/build/test-release.log"
mkdir -p "$top/build"
idle=(nice -n 19)
if chrt --idle 0 true 2>/dev/null; then
  idle=(chrt --idle 0)
fi
set -m
"${idle[@]}" bash -c '
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DMORVALE_SANITIZE=OFF -DMORVALE_TESTS=ON -DMORVALE_BENCH=OFF -DMORVALE_WERROR=ON &&
  cmake --build "$2" --target morvale_all engine_physics_tests engine_bike_tests engine_vehicles_kart_tests \
    engine_vehicles_car_tests engine_vehicles_sweep_tests' _ "$top" "$release" </dev/null >"$release_log" 2>&1 &
release_pid=$!
set +m
# A failed test ends the script: the build beside it ends with it.
trap 'kill -TERM -- -"$release_pid" 2>/dev/null || true' EXIT
build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVALE_SANITIZE=ON -DMORVALE_TESTS=ON -DMORVALE_BENCH=ON -DMORVALE_WERROR=ON
cmake --build "$build"
jobs=$(nproc)
# Tests labelled "manual" (the logger's full-size ring) are run by hand.
# The game tests record the dialogs, items and keys they reach; the UI kit
# is then checked against that and against the names in game/.
rm -f "$build/ui_uses.txt"
(cd "$build" && ctest --output-on-failure -j"$jobs" -LE manual "$@")
touch "$build/ui_uses.txt"
"$build/tools/uivalidate/uivalidate" "$build/generated/ui/ui.ui" --scan "$top/game" --uses "$build/ui_uses.txt"
if ! wait "$release_pid"; then
  cat "$release_log"
  echo "The optimised build failed (log above)." >&2
  exit 1
fi
trap - EXIT
tail -n 3 "$release_log"
"$release/tests/engine_physics_tests" --gtest_filter='WorldHashTest.*'
"$release/tests/engine_bike_tests" --gtest_filter='WorldHashTest.*'
"$release/tests/engine_vehicles_kart_tests" --gtest_filter='WorldHashTest.*'
"$release/tests/engine_vehicles_car_tests" --gtest_filter='WorldHashTest.*'
# Every number of the demo vehicles' files set to hostile values, the whole
# sweep: optimised it takes a quarter of the sanitized build's time.
(cd "$release" && ctest --output-on-failure -j"$jobs" -R '^engine_vehicles_sweep_')
# The UI kit comes out of both builds byte for byte alike.
diff -r "$build/generated/ui" "$release/generated/ui"
fuzz_seconds=${MORVALE_FUZZ_SECONDS:-0}
if [ "$fuzz_seconds" -gt 0 ]; then
  fuzz_jobs=$(( jobs < 4 ? jobs : 4 ))
  "$top/scripts/fuzz.sh" "$fuzz_seconds" "$fuzz_jobs"
fi
