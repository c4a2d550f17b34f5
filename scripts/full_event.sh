#!/usr/bin/env bash
# A full event, by hand (not CI: fifty riding bots take minutes): the real
# dedicated server on loopback and the race game's bots of netload. FULL_BOTS
# bots ride practice, long enough for each to set a lap; all but one (in
# FULL_PROCS processes) leave after FULL_RIDE seconds and keep their entries
# for the results. Then a newcomer (a user never seen) must be refused as by
# a full server, with the refusal on the server's console, and a returning
# rider must get his own entry back.
#
# Settings (environment): FULL_BOTS (50, the event's entries), FULL_PROCS (5),
# FULL_RIDE (300), FULL_PORT (54590), FULL_TREE (build/release; build/test
# runs the sanitized build). Exits 1 when a check fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bots=${FULL_BOTS:-50}
procs=${FULL_PROCS:-5}
ride=${FULL_RIDE:-300}
port=${FULL_PORT:-54590}
tree=${FULL_TREE:-build/release}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac
[ "$procs" -ge 1 ] && [ "$bots" -ge "$procs" ] || { echo "full: FULL_BOTS must be at least FULL_PROCS" >&2; exit 2; }

. "$root/scripts/loopback.sh"
loopback_build "$tree"
netload="$tree/tools/netload/netload"

# More slots than entries: what turns the newcomer away is the event, not
# the server's client count.
loopback_folder "$tree" full -e "s/^maxclient=.*/maxclient=$((bots + 10))/"
log="$folder/server.log"
server=0
trap '[ "$server" -gt 0 ] && kill -TERM "$server" 2>/dev/null || true' EXIT
loopback_server "$log" "$port"
echo "full: $bots bots in $procs processes ride $ride s; folder $folder; load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Bot 0 stays on through the checks: a server that empties goes back to
# waiting and starts a new event, entries and all. The others' run takes
# longer than its seconds on a busy machine, so he is stopped, not timed.
status=0
"$netload" -bots 1 -seconds $((ride * 10)) -server "127.0.0.1:$port" -race "$folder" -firstbot 0 \
    >"$folder/stayer.log" 2>&1 &
stayer=$!
pids=()
first=1
for p in $(seq 0 $((procs - 1))); do
    n=$((1 + ((bots - 1) * (p + 1)) / procs - first))
    "$netload" -bots "$n" -seconds "$ride" -server "127.0.0.1:$port" -race "$folder" -firstbot "$first" \
        >"$folder/bots-$p.log" 2>&1 &
    pids+=($!)
    first=$((first + n))
done
for pid in "${pids[@]}"; do
    wait "$pid" || { echo "full: a netload process ended with $?"; status=1; }
done
admitted=$(cat "$folder"/bots-*.log | sed -n 's/^admitted \([0-9]*\),.*/\1/p' | awk '{s += $1} END {print s + 0}')
echo "full: $admitted bots admitted and gone, one riding on; $(grep -c '^Disconnection:' "$log" || true) disconnections in the server's log"
[ "$admitted" -eq $((bots - 1)) ] || { echo "full: not every bot got in"; status=1; }

# one NAME FIRSTBOT: a single bot, logged to $folder/NAME.log.
one() {
    "$netload" -bots 1 -seconds 15 -server "127.0.0.1:$port" -race "$folder" -firstbot "$2" >"$folder/$1.log" 2>&1 ||
        true
    sed -n "s/^admitted/full: $1: admitted/p" "$folder/$1.log"
}
one newcomer "$bots"
grep -q "^admitted 0, refused: full 1," "$folder/newcomer.log" || {
    echo "full: the newcomer was not refused as full"
    status=1
}
grep "^Refused: " "$log" | sed 's/^/full: server: /' || true
grep -q "entries are all held" "$log" || { echo "full: the server's console did not say why"; status=1; }
one returning 1
grep -q "^admitted 1," "$folder/returning.log" || { echo "full: the returning rider was not let back in"; status=1; }

grep -q "^Disconnection: [0-9]* Bot 0 " "$log" && { echo "full: the bot riding on left before the checks"; status=1; }
kill -TERM "$stayer" 2>/dev/null || true
wait "$stayer" || true
kill -TERM "$server"
wait "$server" || { echo "full: the server ended with a failure"; status=1; }
trap - EXIT
grep -E "^Server (steps|refusals):" "$log" | sed 's/^/full: /' || true
echo "full: logs in $folder"
exit "$status"
