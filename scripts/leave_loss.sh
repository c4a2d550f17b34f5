#!/usr/bin/env bash
# Riders leaving under loss, by hand (not CI): the real dedicated server on
# loopback and the race game's bots of netload, LEAVE_PROCS processes of one
# bot each with LEAVE_LOSS % loss and LEAVE_LAG ms of latency on their
# sockets, make LEAVE_CYCLES connect/disconnect cycles between them. The
# server then runs on past its silence time-out (100 s), so that every slot a
# lost goodbye held is freed as a time-out: its summary's "drops: left L,
# timeout T" counts the goodbyes heard (L) and the slots held until the
# time-out (T).
#
# Settings (environment): LEAVE_CYCLES (300), LEAVE_PROCS (5), LEAVE_LOSS
# (25), LEAVE_LAG (200), LEAVE_PORT (54490), LEAVE_TREE (build/test),
# LEAVE_NETLOAD (the tree's netload; another build of it to compare).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cycles=${LEAVE_CYCLES:-300}
procs=${LEAVE_PROCS:-5}
loss=${LEAVE_LOSS:-25}
lag=${LEAVE_LAG:-200}
port=${LEAVE_PORT:-54490}
tree=${LEAVE_TREE:-build/test}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac
. "$root/scripts/loopback.sh"
loopback_build "$tree"
netload=${LEAVE_NETLOAD:-$tree/tools/netload/netload}

loopback_folder "$tree" leave
log="$folder/server.log"
server=0
trap '[ "$server" -gt 0 ] && kill -TERM "$server" 2>/dev/null || true' EXIT
loopback_server "$log" "$port"

# Each process cycles its bot every 0.6 s through the middle third of its run.
per=$(((cycles + procs - 1) / procs))
seconds=$((per * 18 / 10 + 30))
echo "leave: $procs bots, $per cycles each over $seconds s, $loss % loss, $lag ms latency; folder $folder"
pids=()
for p in $(seq 0 $((procs - 1))); do
    "$netload" -bots 1 -seconds "$seconds" -server "127.0.0.1:$port" -race "$folder" -firstbot "$p" \
        -cycles "$per" -loss "$loss" -lag "$lag" >"$folder/bot-$p.log" 2>&1 &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || echo "leave: a netload process ended with $?"
done
# The last cycles' held slots time out 100 s after their goodbyes.
sleep 110
kill -TERM "$server"
wait "$server" || true
trap - EXIT
grep -E "^Server refusals:" "$log" | sed 's/^/leave: /'
echo "leave: $(grep -c '^Connection:' "$log" || true) connections in the server's log"
