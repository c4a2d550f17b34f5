#!/usr/bin/env bash
# A first start told to end: the client is laid out in a fresh folder with a
# home folder of its own (no profile, no caches), started, and sent SIGTERM
# at several points of its start; each time the script measures how long the
# program takes to end. A first run, left alone, measures how long the start
# takes (until the main loop logs its first frame report); the points then
# spread over that time, with one just after it.
#   tests/scripts/quit_during_start.sh BUILD_DIR [LIMIT_SECONDS [POINTS]]
# BUILD_DIR is a configured tree holding app/morvale and generated/ (the
# sanitized build/test or the optimised build/release). LIMIT_SECONDS (5) is
# the longest exit allowed; POINTS (8) the number of points. Runs under
# xvfb-run itself when no display is set. Exit status 1 when an exit took
# longer than the limit, did not end in success or did not end at all.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build tree}" && pwd)
limit=${2:-5}
points=${3:-8}
work=$(mktemp -d /tmp/morvale_quit_XXXXXX)
pid=0
cleanup() {
  if [ "$pid" -gt 0 ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A fresh program folder in $work/run: the content as it ships beside the
# program, a home folder with no profile.
lay_out() {
  rm -rf "$work/run"
  mkdir -p "$work/run/home"
  cp -r "$top/data/." "$build/generated/." "$work/run/"
  cp "$build/app/morvale" "$work/run/morvale"
}

start() {
  (
    cd "$work/run"
    # Mesa leaks by design: the sanitized build is not held to its leaks here.
    export HOME="$work/run/home" ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0
    unset XDG_DOCUMENTS_DIR
    exec ./morvale -log >out.txt 2>err.txt </dev/null
  ) &
  pid=$!
}

# 0 once the program has ended (its zombie waits for us), else 1.
ended() {
  local state
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo gone)
  [ "$state" = Z ] || [ "$state" = gone ]
}

# Waits up to $1 ms for the program to end; the wait in ms, or -1.
wait_end() {
  local from waited
  from=$(now_ms)
  while ! ended; do
    waited=$(($(now_ms) - from))
    if [ "$waited" -gt "$1" ]; then
      echo -1
      return
    fi
    sleep 0.02
  done
  echo $(($(now_ms) - from))
}

# The start left alone: until the first frame report of the main loop.
lay_out
t0=$(now_ms)
start
start_ms=-1
while ! ended; do
  if grep -q '^Frames: ' "$work/run/log.txt" 2>/dev/null; then
    start_ms=$(($(now_ms) - t0))
    break
  fi
  if [ $(($(now_ms) - t0)) -gt 600000 ]; then
    break
  fi
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null || true
wait_end 60000 >/dev/null
wait "$pid" || true
pid=0
if [ "$start_ms" -lt 0 ]; then
  echo "The first start did not reach its main loop; log.txt ends:"
  tail -20 "$work/run/log.txt" 2>/dev/null || true
  exit 1
fi
echo "A first start reaches its main loop after $start_ms ms (uptime: $(uptime | sed 's/.*load/load/'))"
printf '%10s %10s %8s  %s\n' "SIGTERM at" "ended in" status "stopped"

failed=0
for ((i = 1; i <= points; i++)); do
  # Spread over the start; the last point falls just after it.
  at=$((start_ms * i / points + (i == points ? 500 : -start_ms / (2 * points))))
  lay_out
  t0=$(now_ms)
  start
  while [ $(($(now_ms) - t0)) -lt "$at" ] && ! ended; do
    sleep 0.01
  done
  sent=$(($(now_ms) - t0))
  kill -TERM "$pid" 2>/dev/null || true
  took=$(wait_end $((limit * 1000 * 6)))
  status=-
  if [ "$took" -ge 0 ]; then
    wait "$pid" && status=0 || status=$?
  else
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  pid=0
  how="in the main loop"
  if grep -q 'Start-up stopped: a quit was asked' "$work/run/log.txt" 2>/dev/null; then
    how="during start-up"
  fi
  # Before the program takes SIGTERM over, the signal ends it at once.
  if [ "$status" = 143 ]; then
    how="by the signal itself, before the program took it over"
  fi
  verdict=""
  if [ "$took" -lt 0 ] || [ "$took" -gt $((limit * 1000)) ] || { [ "$status" != 0 ] && [ "$status" != 143 ]; }; then
    verdict="  TOO SLOW OR FAILED (limit $limit s)"
    failed=1
    tail -5 "$work/run/log.txt" 2>/dev/null | sed 's/^/    log: /' || true
  fi
  printf '%7d ms %7d ms %8s  %s%s\n' "$sent" "$took" "$status" "$how" "$verdict"
done
exit "$failed"
