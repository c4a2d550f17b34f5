#!/usr/bin/env bash
# The soak run, by hand (not CI): the real dedicated server of a release build
# on loopback with maxclient 50, and the race game's riding bots of netload
# against it in two runs:
#   - 51 bots join and ride; the 51st is refused as full; 300
#     connect/disconnect cycles in the run's middle third, every second
#     rejoin of a bot as a newcomer (a user id never seen), the others as the
#     bot's own user (without loss: a lost goodbye would hold the slot until
#     the server's silence timeout and the rejoin would find the server full);
#   - then SOAK_MINUTES of riding with loss and lag simulated on the bots'
#     sockets, both ways.
# It prints the server's resident memory and its CPU time per 30 ms network
# step each minute, and netload's report (admissions, refusals by reason,
# streams, dropped and largest datagrams).
#
# Settings (environment): SOAK_MINUTES (30), SOAK_BOTS (51), SOAK_CYCLES (300),
# SOAK_LOSS (25, percent), SOAK_LAG (200, ms), SOAK_PORT (54390), SOAK_TREE
# (build/release; build/test runs the sanitized build, whose server must end
# clean under LeakSanitizer at SIGTERM).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${SOAK_MINUTES:-30}
bots=${SOAK_BOTS:-51}
cycles=${SOAK_CYCLES:-300}
loss=${SOAK_LOSS:-25}
lag=${SOAK_LAG:-200}
port=${SOAK_PORT:-54390}
tree=${SOAK_TREE:-build/release}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac

if [ ! -f "$tree/build.ninja" ]; then
    cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVALE_SANITIZE=OFF -DMORVALE_TESTS=OFF
fi
cmake --build "$tree" -j3 --target morvale netload trackgen_content

# The program as a user installs it: the executable beside the shipped and
# generated content, in a folder of its own.
folder=$(mktemp -d /tmp/morvale-soak.XXXXXX)
cp -r "$root/data/." "$tree/generated/." "$folder/"
cp "$tree/app/morvale" "$folder/morvale"
# A long practice keeps the bots riding the whole run.
sed -i -e 's/^maxclient=.*/maxclient=50/' -e 's/^practice_length=.*/practice_length=600/' \
    -e 's/^bandwidth=.*/bandwidth=-1/' "$folder/server.ini"

server_log="$folder/server.log"
"$folder/morvale" -dedicated "$port" >"$server_log" 2>&1 &
server=$!
cleanup() {
    if kill -0 "$server" 2>/dev/null; then
        kill -TERM "$server"
        wait "$server" || true
    fi
}
trap cleanup EXIT
for _ in $(seq 1 300); do
    grep -q "Waiting - " "$server_log" && break
    kill -0 "$server" 2>/dev/null || { cat "$server_log"; exit 1; }
    sleep 0.1
done

# Each minute: the server's resident memory and CPU time per network step.
ticks=$(getconf CLK_TCK)
cycle_seconds=$((cycles * 2 + 60))
(
    last=0
    for minute in $(seq 1 $((minutes + cycle_seconds / 60 + 1))); do
        sleep 60
        [ -r "/proc/$server/stat" ] || exit 0
        rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$server/status")
        cpu=$(awk '{print $14 + $15}' "/proc/$server/stat")
        per_step=$(awk -v c=$((cpu - last)) -v t="$ticks" 'BEGIN {printf "%.3f", c / t * 1000 / 2000}')
        last=$cpu
        echo "soak: minute $minute: server resident ${rss} kB, CPU ${per_step} ms per network step"
    done
) &
monitor=$!

status=0
echo "soak: $bots bots, $cycles connect/disconnect cycles"
"$tree/tools/netload/netload" -bots "$bots" -seconds "$cycle_seconds" -cycles "$cycles" -freshids \
    -server "127.0.0.1:$port" -race "$folder" || status=$?
echo "soak: $bots bots, $minutes minutes with $loss % loss and $lag ms lag"
"$tree/tools/netload/netload" -bots "$bots" -seconds $((minutes * 60)) -loss "$loss" -lag "$lag" \
    -server "127.0.0.1:$port" -race "$folder" || status=$?
kill "$monitor" 2>/dev/null || true
wait "$monitor" 2>/dev/null || true

kill -TERM "$server"
server_status=0
wait "$server" || server_status=$?
trap - EXIT
echo "soak: server exit status $server_status"
grep -E "Refused|refused|Kick|Drop|dropped" "$server_log" | sort | uniq -c | sort -rn | head -20 || true
echo "soak: server log and folder: $folder"
[ "$server_status" -eq 0 ] || status=1
exit "$status"
