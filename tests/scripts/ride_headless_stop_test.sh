#!/usr/bin/env bash
# ride_headless on copies of the demo vehicles that the world's guard stops
# (a body, or a value of the model's own state, no number) or that the
# create refuses: in every mode the ride ends within seconds with status 1
# and the reason on stderr, and a trace holds no more rows than the steps
# ridden (a stopped vehicle's clock stands still, so no lap and no time cap
# ends it).
# Usage: ride_headless_stop_test.sh RIDE_HEADLESS DATA_DIR TRACK
set -uo pipefail
tool=$1 data=$2 track=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# vehicle | file below data/ | key | value | what stderr says: the stop's
# reason, or "refused"
cases=(
  "bike|bikes/demo1000/demo1000.cfg|FrontLatStiffness|900000|stopped: "
  "bike|bikes/demo1000/demo1000.cfg|HeatTransferFactor|-99|refused"
  "kart|karts/demo125/chassis.cfg|CasterOffset|-99|stopped: "
  "kart|karts/demo125/engine.cfg|HeatTransferFactor|-99|refused"
  "kart|karts/demo125/engine.cfg|WaterMassFactor|-99|stopped: its engine temperature is no number"
  "car|cars/demo2000/demo2000.cfg|HeatTransferFactor|-99|refused"
  "car|cars/demo2000/demo2000.cfg|FirstAxisFriction|-99|stopped: a shaft of its driveline turns at no number"
)
modes=("--laps 1 --trace TRACE" "--laps 1 --moments MOMENTS" "--seconds 20 --throttle 1 --hold 0")

for c in "${cases[@]}"; do
  IFS='|' read -r vehicle file key value says <<<"$c"
  root="$work/$vehicle"
  mkdir -p "$root"
  for f in bikes tyres rider karts cars; do
    cp -r "$data/$f" "$root/"
  done
  sed -i -E "s/^([[:space:]]*)$key = .*/\\1$key = $value/" "$root/$file"
  if ! grep -Eq "^[[:space:]]*$key = $value" "$root/$file"; then
    echo "FAIL $vehicle: $file holds no $key to set"
    failures=$((failures + 1))
    continue
  fi
  for m in "${modes[@]}"; do
    # The moments are the bike's alone.
    [[ $m == *MOMENTS* && $vehicle != bike ]] && continue
    trace="$work/$vehicle.csv"
    rm -f "$trace"
    args=${m/TRACE/$trace}
    args=${args/MOMENTS/$work/moments.bin}
    # shellcheck disable=SC2086
    timeout 120 "$tool" --vehicle "$vehicle" --root "$root" --track "$track" $args >/dev/null 2>"$work/err"
    status=$?
    what="$vehicle $key = $value, $m"
    if [[ $status -ne 1 ]]; then
      echo "FAIL $what: exit status $status, not 1 (124: still riding after 120 s)"
      failures=$((failures + 1))
      continue
    fi
    if [[ $says == refused ]]; then
      # Named by file, key and value as the file writes it, before any ride.
      if ! grep -qF "$file: " "$work/err" || ! grep -qF "$key = $value: " "$work/err" ||
        ! grep -q "is refused" "$work/err" || [[ -s $trace && $(wc -l <"$trace") -gt 1 ]]; then
        echo "FAIL $what: stderr names no refusal:"
        tail -3 "$work/err"
        failures=$((failures + 1))
        continue
      fi
      echo "ok   $what"
      continue
    fi
    if ! grep -qF "$says" "$work/err" || ! grep -q "was stopped by the world's guard after" "$work/err"; then
      echo "FAIL $what: stderr names no stop:"
      tail -3 "$work/err"
      failures=$((failures + 1))
      continue
    fi
    if [[ -f $trace ]]; then
      seconds=$(sed -n "s/.*was stopped by the world's guard after \([0-9.]*\) s.*/\1/p" "$work/err")
      rows=$(($(wc -l <"$trace") - 1))
      if ! awk -v r="$rows" -v s="$seconds" 'BEGIN { exit !(r <= s * 500 + 0.5) }'; then
        echo "FAIL $what: $rows trace rows for $seconds s of steps"
        failures=$((failures + 1))
        continue
      fi
    fi
    echo "ok   $what"
  done
done
exit $((failures > 0))
