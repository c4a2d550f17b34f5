#!/usr/bin/env bash
# The real program in a race: a dedicated server whose weekend is a 3-lap
# race alone (started from its console with "!start race"), and the game
# joined to it under Xvfb, riding from the grid with the keyrider plug-in,
# which rides each apex on its kerb (KEYRIDER_APEX, 6.6 m) at 10 m/s
# (KEYRIDER_TOPSPEED) and picks its bike up where it fell. Run it in a
# network namespace of its own (the server takes the game's port):
#
#   tests/scripts/own_netns.sh scripts/race_check.sh [run folder] [minutes at most]
#
# It ends once three laps are timed, the rider is disqualified or the time
# is up, and prints the laps, the race's status and penalty messages and
# where each apex was passed (keyrider.log), and the server's last lines.
# The client's pictures (F11, TGA) are in the run folder's game/scrshots; its
# window is 640 x 360, for a frame rate the rider can ride at on a loaded
# machine. Needs scripts/build.sh and the keyrider target.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
run=${1:-/tmp/race_check}
minutes=${2:-40}
release="$top/build/release"
[ -x "$release/app/morvale" ] && [ -f "$release/tools/keyrider/keyrider.dlo" ] ||
  { echo "build first: scripts/build.sh and the keyrider target"; exit 1; }
rm -rf "$run"
mkdir -p "$run/game/plugins" "$run/srv"
for d in game srv; do
  cp -a "$top/data/." "$run/$d/"
  cp -a "$release/generated/." "$run/$d/"
  cp "$release/app/morvale" "$run/$d/morvale"
done
cp "$release/tools/keyrider/keyrider.dlo" "$run/game/plugins/"
printf "[screenshot]\nformat=TGA\n" >"$run/game/core.ini"
sed -i -e 's/^x=1280/x=640/' -e 's/^y=720/y=360/' "$run/game/morvale.ini"
sed -e 's/^practice_length=.*/practice_length=0/' -e 's/^qualify_length=.*/qualify_length=0/' \
  -e 's/^warmup_length=.*/warmup_length=0/' -e 's/^race_laps=.*/race_laps=3/' \
  -e 's/^restart_delay=.*/restart_delay=0/' -e 's/^incremental=.*/incremental=1/' \
  "$top/data/server.ini" >"$run/srv/server.ini"
game="$run/game"
log="$game/log.txt"
mkfifo "$run/srv/console"
pids=()
finish() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap finish EXIT
(cd "$run/srv" && exec ./morvale -dedicated 54310 -log <console >stdout.txt 2>&1) &
pids+=($!)
exec 7>"$run/srv/console"
sleep 5
n=200
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -noreset >"$run/xvfb.txt" 2>&1 &
pids+=($!)
sleep 3
export DISPLAY=":$n"
# RACE_PICKUP=0 leaves the pick-up out: every fall is then a reset to the
# guide point, which a check of where resets land needs.
pickup=(KEYRIDER_PICKUP=1)
[ "${RACE_PICKUP:-1}" = 0 ] && pickup=()
(cd "$game" && exec env "${pickup[@]}" KEYRIDER_TOPSPEED="${KEYRIDER_TOPSPEED:-10}" KEYRIDER_APEX="${KEYRIDER_APEX:-6.6}" LP_NUM_THREADS=0 taskset -c "${RIDE_CPUS:-0-14}" ./morvale -log -clientport 54320 -directconnect 127.0.0.1:54310 >"$run/stdout.txt" 2>&1) &
pids+=($!)
. "$top/scripts/game_window.sh"
game_window
point() {
  local x=$((wx + $1)) y=$((wy + $2)) at
  at=$(xdotool getmouselocation | awk '{ print $1, $2 }')
  [ "$at" = "x:$x y:$y" ] || xdotool mousemove --sync "$x" "$y"
}
# Clicks at the coordinates of a 1280 x 720 window, as ride_check.sh has them.
click() { point $(($1 / 2)) $(($2 / 2)); xdotool click 1; }
key() { point 320 20; xdotool key "$1"; }
shot() { key F11; sleep 3; echo "$(date +%T) shot $1" >>"$run/phases.txt"; }
for _ in $(seq 1 300); do grep -q "race world is built" "$log" 2>/dev/null && break; sleep 1; done
sleep 20
shot pit
echo '!start race' >&7
sleep 15
shot race-pit
click 1125 676
sleep 10
shot grid
# Pictures through the pre-start and the start sequence.
for i in 1 2 3 4 5 6; do sleep 8; shot "start $i"; done
end=$(( $(date +%s) + minutes * 60 ))
while [ "$(date +%s)" -lt "$end" ]; do
  sleep 30
  grep -q "kind 1 status 3" "$game/keyrider.log" 2>/dev/null && { echo "disqualified"; break; }
  laps=$(grep -c '^lap ' "$game/keyrider.log" 2>/dev/null) || true
  [ "${laps:-0}" -ge 3 ] && { sleep 20; break; }
done
shot end
sleep 5
echo "keyrider:"; grep -E "^lap|invalid|race message|held|the start|apex" "$game/keyrider.log"
echo "server:"; tail -40 "$run/srv/stdout.txt"
grep -q "kind 1 status 3" "$game/keyrider.log" && { echo "FAILED: disqualified"; exit 1; }
grep -q "^lap " "$game/keyrider.log" || { echo "FAILED: no lap timed in $minutes minutes"; exit 1; }
exit 0
