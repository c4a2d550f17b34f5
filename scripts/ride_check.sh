#!/usr/bin/env bash
# The scripted check of the real program as a new user meets it: the
# optimised build laid out afresh (a fresh profile, the shipped defaults, no
# switch but -log), started under Xvfb on Mesa's llvmpipe, driven with
# xdotool clicks and keys: the main menu, Testing, Start, the pit, To the
# track, then a lap of the first track ridden with the arrow keys by the
# keyrider plug-in. It prints the frame times the program logged for each
# part (one "Frames:" line a second under -log), the time from Start to the
# pit, the laps the plug-in saw, and leaves the program's screenshots (F11)
# in the run folder. Without a timed lap the check has failed: exit 1.
#
#   scripts/ride_check.sh [run folder] [minutes of riding at most]
#
# RIDE_CPUS names the cores the program runs on (taskset's list, 2-7 when
# unset), so that a check beside other work can keep off its cores.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
run=${1:-/tmp/ride_check}
ride_minutes=${2:-15}
release="$top/build/release"
command -v xdotool >/dev/null || { echo "xdotool is missing: scripts/setup.sh installs it"; exit 1; }
[ -x "$release/app/morvale" ] && [ -f "$release/tools/keyrider/keyrider.dlo" ] ||
  { echo "build first: scripts/build.sh (and the keyrider target)"; exit 1; }
# The generated content too: without the models the program rides a black
# world at many times the frame rate of the real one.
for f in misc/misc.fnt tracks/morvalepark/sky.edf bikes/demo1000/demo1000.edf bikes/demo1000/engine_idle.wav; do
  [ -f "$release/generated/$f" ] || { echo "no generated/$f: build the content targets (scripts/build.sh)"; exit 1; }
done

rm -rf "$run"
mkdir -p "$run/game/plugins"
cp -a "$top/data/." "$run/game/"
cp -a "$release/generated/." "$run/game/"
cp "$release/app/morvale" "$run/game/morvale"
cp "$release/tools/keyrider/keyrider.dlo" "$run/game/plugins/"
game="$run/game"
log="$game/log.txt"

program=0
xvfb=0
finish() {
  [ "$program" != 0 ] && kill "$program" 2>/dev/null || true
  [ "$xvfb" != 0 ] && kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT
# A display of our own, as xvfb-run -a takes one: the first number from 200
# with neither a lock nor a socket, and the next one when another program
# took it first. Ours once its lock holds our server's pid, up once it
# answers.
display=""
n=200
for _ in $(seq 1 20); do
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -noreset >"$run/xvfb.txt" 2>&1 &
  xvfb=$!
  for _ in $(seq 1 50); do
    kill -0 "$xvfb" 2>/dev/null || break
    if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] &&
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
      display=":$n"
      break
    fi
    sleep 0.2
  done
  [ -n "$display" ] && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=0
  n=$((n + 1))
done
[ -n "$display" ] || { echo "no Xvfb display could be started: see $run/xvfb.txt"; exit 1; }
export DISPLAY=$display

(cd "$game" && exec taskset -c "${RIDE_CPUS:-2-7}" ./morvale -log >"$run/stdout.txt" 2>&1) &
program=$!

t0=$(date +%s.%N)
mark() { echo "$(awk -v a="$(date +%s.%N)" -v b="$t0" 'BEGIN { printf "%.1f", a - b }') $(wc -l <"$log" 2>/dev/null || echo 0) $1" >>"$run/phases.txt"; }
: >"$run/phases.txt"

# The main window, and clicks at window coordinates of a 1280 x 720 client.
. "$top/scripts/game_window.sh"
game_window
# Waits until the program has logged frames again (it answers), so that no
# click is queued behind a frozen window.
answering() {
  local lines
  lines=$(grep -c "^Frames:" "$log" || true)
  for _ in $(seq 1 1200); do
    [ "$(grep -c "^Frames:" "$log" || true)" -gt "$lines" ] && return 0
    sleep 0.5
  done
}
# The pointer to window coordinates: keys go to the window under it. Moved
# only when it stands elsewhere: --sync waits for the pointer to move, and
# one already there made each key wait 15 s.
point() {
  local x=$((wx + $1)) y=$((wy + $2)) at
  at=$(xdotool getmouselocation | awk '{ print $1, $2 }')
  [ "$at" = "x:$x y:$y" ] || xdotool mousemove --sync "$x" "$y"
}
click() { answering; point "$1" "$2"; xdotool click 1; }
key() { point 640 40; xdotool key "$1"; }
shot() { key F11; sleep 3; }

sleep 10
mark "main menu"
sleep 20
shot

# Testing, then Start until the in-program server gets its port (another
# program on this machine may hold it for a while): ten minutes at most.
click 211 150
sleep 5
mark "testing set-up"
shot
started=""
nostart="in-program server did not start"
give_up=$(($(date +%s) + 600))
while [ -z "$started" ] && [ "$(date +%s)" -lt "$give_up" ]; do
  answering
  failed=$(grep -c "$nostart" "$log" || true)
  mark "start clicked"
  click 551 396
  # Clicked again only when the start failed for want of the port; a click
  # that brings neither line within two minutes ends the check.
  waited=0
  while ! grep -q "entering" "$log" && [ "$(grep -c "$nostart" "$log" || true)" -eq "$failed" ]; do
    [ "$waited" -lt 240 ] || { echo "Start brought neither the pit nor a failed start in 2 minutes: see $log"; exit 1; }
    sleep 0.5
    waited=$((waited + 1))
  done
  grep -q "entering" "$log" && { started=1; break; }
  sleep 10
done
[ -n "$started" ] || { echo "the testing server did not start in 10 minutes: its port is held (see $log)"; exit 1; }
mark "pit"
sleep 20
shot

click 1125 676
mark "riding"
sleep 20
# The views: V a few times, a picture of each.
for _ in 1 2 3 4; do
  key v
  sleep 4
  shot
done
end=$(( $(date +%s) + ride_minutes * 60 ))
# Lines of keyrider.log that match $1; 0 while it has none or is not there.
count_laps() {
  local n
  n=$(grep -cE "$1" "$game/keyrider.log" 2>/dev/null) || true
  echo "${n:-0}"
}
# Until a whole lap is timed: the lap out of the pit, and one that a reset
# put back behind the line, end with no time.
timed=0
while [ "$(date +%s)" -lt "$end" ]; do
  timed=$(count_laps "^lap [0-9]+: [1-9]")
  [ "$timed" -ge 1 ] && break
  sleep 10
done
timed=$(count_laps "^lap [0-9]+: [1-9]")
mark "end"
shot

# Frame times per part: the "Frames:" lines between two marks.
echo "load: $(uptime)"
awk -v logfile="$log" '
  { when[NR] = $1; line[NR] = $2; $1 = ""; $2 = ""; name[NR] = substr($0, 3); n = NR }
  END {
    for (i = 1; i < n; i++) {
      frames = 0; ms = 0; longest = 0; slow = 0; k = 0
      while ((getline l < logfile) > 0) {
        k++
        if (k <= line[i] || k > line[i + 1] || l !~ /^Frames:/) continue
        split(l, w, " ")
        frames += w[2]; ms += w[4]; if (w[10] + 0 > longest) longest = w[10] + 0; slow += w[12]
      }
      close(logfile)
      if (frames > 0)
        printf "%-16s %6.1f s  %5d frames  %5.1f fps  mean %6.1f ms  longest %5d ms  over 80 ms: %d (%.1f%%)\n",
          name[i], when[i + 1] - when[i], frames, frames * 1000 / ms, ms / frames, longest, slow, 100 * slow / frames
    }
  }' "$run/phases.txt"
echo "Start to pit: the last 'start clicked' to 'pit' in $run/phases.txt"
grep -E "start clicked|pit" "$run/phases.txt" | tail -2
echo "keyrider: $(count_laps "^lap") laps, $timed timed"
grep "^lap" "$game/keyrider.log" || true
echo "pictures: $(ls "$game"/scrshots 2>/dev/null | wc -l) in $game/scrshots"
# A ride that timed no lap has not shown the program riding a lap.
if [ "$timed" -lt 1 ]; then
  echo "FAILED: no timed lap in $ride_minutes minutes of riding (see $game/keyrider.log)"
  exit 1
fi
