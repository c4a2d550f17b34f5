# Shared by the by-hand checks that drive the real game under Xvfb
# (ride_check.sh, race_check.sh): sourced, not run.

# game_window: waits up to two minutes for the game's main window; its id in
# $window and its top-left corner in $wx $wy, for clicks at window
# coordinates. Exits when no window comes.
game_window() {
  window=""
  for _ in $(seq 1 120); do
    window=$(xdotool search --name "Morvale" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "no window"; exit 1; }
  read -r wx wy < <(xdotool getwindowgeometry "$window" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
}
