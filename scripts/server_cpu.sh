#!/usr/bin/env bash
# The real dedicated server's CPU per step, by hand (not CI): the server on
# loopback pinned to one core (SERVER_CPU_CORE, 7), with maxclient 50 and
# the race game's riding bots of netload on the other cores (SERVER_CPU_BOTS
# bots in 5 processes, pinned to SERVER_CPU_BOT_CORES, "2-6"). After 20 s of
# joining it reads the server's time on the CPU from /proc (schedstat, in
# nanoseconds) each second for SERVER_CPU_SECONDS (120) and prints the CPU per
# 30 ms step over those seconds: mean, median, 99th percentile and most,
# with the resident memory at the start and the end, the load, and beside them
# the server's own report of its step times. Benchmarks leave out what the
# process pays between steps (the 5 ms passes, their sleeps and datagrams);
# this is what it spends. It prints what netload's bots rode and exits 1 when
# they did not ride through the measured seconds (starved bots sit in the
# pits, and the figures with them).
#
# Settings (environment): SERVER_CPU_SECONDS, SERVER_CPU_BOTS (50),
# SERVER_CPU_PORT (54392), SERVER_CPU_CORE, SERVER_CPU_BOT_CORES,
# SERVER_CPU_TREE (build/release).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${SERVER_CPU_SECONDS:-120}
bots=${SERVER_CPU_BOTS:-50}
port=${SERVER_CPU_PORT:-54392}
core=${SERVER_CPU_CORE:-7}
botCores=${SERVER_CPU_BOT_CORES:-2-6}
tree=${SERVER_CPU_TREE:-build/release}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac
procs=5
[ "$bots" -ge "$procs" ] || { echo "server_cpu: SERVER_CPU_BOTS must be at least $procs" >&2; exit 2; }

. "$root/scripts/loopback.sh"
loopback_build "$tree"
loopback_folder "$tree" server-cpu -e "s/^maxclient=.*/maxclient=$bots/"
server=0
trap '[ "$server" -gt 0 ] && kill -TERM "$server" 2>/dev/null || true' EXIT
loopback_server "$folder/server.log" "$port"
taskset -p -c "$core" "$server" >/dev/null
pids=()
for p in $(seq 0 $((procs - 1))); do
    n=$((bots / procs + (p < bots % procs ? 1 : 0)))
    taskset -c "$botCores" "$tree/tools/netload/netload" -bots "$n" -seconds $((seconds + 40)) \
        -server "127.0.0.1:$port" -race "$folder" -firstbot $((p * (bots / procs + 1))) >"$folder/bots$p.log" 2>&1 &
    pids+=($!)
done
sleep 20
samples="$folder/samples"
for _ in $(seq 0 "$seconds"); do
    read -r onCpu _ <"/proc/$server/schedstat"
    echo "$(date +%s.%N) $onCpu $(awk '/^VmRSS:/ {print $2}' "/proc/$server/status")" >>"$samples"
    sleep 1
done
echo "server_cpu: load average $(cut -d' ' -f1-3 /proc/loadavg)"
kill -TERM "$server"
wait "$server" || true
server=0
for p in "${pids[@]}"; do wait "$p" || true; done
# mawk has no sort of its own: the per-second values go through sort.
mean=$(awk 'NR == 1 { a = $1; c = $2 } END { printf "%.2f", ($2 - c) / 1e6 / (($1 - a) * 1000 / 30) }' "$samples")
awk 'NR > 1 { printf "%.4f\n", ($2 - cpu) / 1e6 / (($1 - at) * 1000 / 30) } { at = $1; cpu = $2 }' "$samples" |
    sort -n | awk -v mean="$mean" -v first="$(head -1 "$samples" | cut -d' ' -f3)" -v last="$(tail -1 "$samples" | cut -d' ' -f3)" '
    { v[NR] = $1 }
    END {
        p99 = int(NR * 0.99); if (p99 < 1) p99 = 1
        printf "server_cpu: CPU per step over %d s: mean %s ms, median %.2f, 99th percentile %.2f, most %.2f; resident %s..%s kB\n",
            NR, mean, v[int((NR + 1) / 2)], v[p99], v[NR], first, last
    }'
# The allocator's warm-up and the tables that fill once come in the first
# seconds of riding; later changes of a few kB are pages touched the first
# time, where a steady climb would be memory kept per state or datagram.
awk 'NR == 1 { t0 = $1; first = $3 } $1 - t0 <= 10 { ten = $3 } $3 != last { grew = $1 - t0; last = $3 }
    END { printf "server_cpu: resident %s kB at the start, %s after 10 s, %s at the end, last change at %.0f s\n",
        first, ten, last, grew }' "$samples"
grep "Server steps" "$folder/server.log" || true
# Starved bots fall behind the clock and sit in the pits, and the server has
# next to nothing to do: a run whose bots rode less than half the measured
# seconds, or took a quarter longer than their frames, is no figure.
status=0
cat "$folder"/bots*.log | awk -v seconds="$seconds" '
    /^race bots: / { rode += $3; bots += $5; riding += $7 * $5; metres += $20; if ($18 > $15 * 1.25) late++ }
    END {
        perBot = bots > 0 ? riding / bots : 0
        printf "server_cpu: the bots: %d of %d rode, %.0f s a bot (%d s measured), %.0f m along the line\n",
            rode, bots, perBot, seconds, metres
        if (perBot < seconds / 2 || late) {
            print "server_cpu: the bots did not ride through the measured seconds: these figures are not those of riders on track" >"/dev/stderr"
            exit 1
        }
    }' || status=1
echo "server_cpu: folder $folder"
exit "$status"
