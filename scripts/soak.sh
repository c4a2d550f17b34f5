#!/usr/bin/env bash
# The soak run, by hand (not CI): the real dedicated server on loopback with
# maxclient SOAK_BOTS, and the race game's riding bots of netload against it,
# spread over SOAK_PROCS processes (each rides its bots' physics), in phases:
#   join:   a server of its own; every bot joins and rides, then one more is
#           refused as full; then SOAK_CYCLES connect/disconnect cycles spread
#           over the processes, every second rejoin of a bot as a newcomer (a
#           user id never seen), the others as the bot's own user, so client
#           ids pass 255 (without loss: a lost goodbye would hold the slot
#           until the server's silence timeout and the rejoin would find the
#           server full). A rider's entry stays in the event for his laps
#           when he leaves, and the newcomer he rejoins as needs one of his
#           own: both must fit the event's 50 entries, so this phase rides
#           at most 25 bots (maxclient as many). Every join of the phase
#           must be admitted;
#   loss:   a fresh server; SOAK_MINUTES of riding with SOAK_LOSS % loss and
#           SOAK_LAG ms of latency simulated on the bots' sockets, both ways.
# Each server prints at its end its step times (the game's side and the whole
# step, median and 99th percentile), its refusals and drops by reason and the
# largest datagram it sent; the script adds the server's resident memory
# each minute and sums netload's reports (admissions, refusals by reason,
# dropped and largest datagrams).
#
# Settings (environment): SOAK_MINUTES (30), SOAK_BOTS (50), SOAK_PROCS (5),
# SOAK_CYCLES (300), SOAK_LOSS (25, percent), SOAK_LAG (200, ms), SOAK_PORT
# (54390), SOAK_PHASES ("join loss"), SOAK_JOIN (270, the join phase's least
# seconds), SOAK_TREE (build/release; build/test runs
# the sanitized build, whose server and bots must end clean under
# LeakSanitizer). Exits 1 when a phase fails its checks.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${SOAK_MINUTES:-30}
bots=${SOAK_BOTS:-50}
procs=${SOAK_PROCS:-5}
cycles=${SOAK_CYCLES:-300}
loss=${SOAK_LOSS:-25}
lag=${SOAK_LAG:-200}
port=${SOAK_PORT:-54390}
phases=${SOAK_PHASES:-join loss}
join_seconds=${SOAK_JOIN:-270}
tree=${SOAK_TREE:-build/release}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac
[ "$procs" -ge 1 ] && [ "$bots" -ge "$procs" ] || { echo "soak: SOAK_BOTS must be at least SOAK_PROCS" >&2; exit 2; }

. "$root/scripts/loopback.sh"
loopback_build "$tree"
netload="$tree/tools/netload/netload"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
loopback_folder "$tree" soak -e "s/^maxclient=.*/maxclient=$bots/"
echo "soak: folder $folder; $bots bots in $procs processes; load average $(cut -d' ' -f1-3 /proc/loadavg)"

server=0
monitor=0
stop_server() {
    [ "$monitor" -gt 0 ] && kill "$monitor" 2>/dev/null && wait "$monitor" 2>/dev/null || true
    monitor=0
    local status=0
    if [ "$server" -gt 0 ] && kill -0 "$server" 2>/dev/null; then
        kill -TERM "$server"
        wait "$server" || status=$?
    fi
    server=0
    return "$status"
}
trap 'stop_server || true' EXIT

# start_server NAME: a dedicated server logging to $folder/server-NAME.log,
# and its resident memory each minute beside the machine's load.
start_server() {
    local log="$folder/server-$1.log"
    loopback_server "$log" "$port"
    (
        minute=0
        while sleep 60; do
            minute=$((minute + 1))
            [ -r "/proc/$server/status" ] || exit 0
            rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$server/status")
            echo "soak: $1 minute $minute: server resident ${rss} kB; load average $(cut -d' ' -f1-3 /proc/loadavg)"
        done
    ) &
    monitor=$!
}

# ride NAME RIDERS SECONDS [netload switches]: SOAK_PROCS netload processes
# sharing RIDERS bots, each logging to $folder/NAME-P.log.
pids=()
ride() {
    local name=$1 riders=$2 seconds=$3
    shift 3
    pids=()
    local first=0
    for p in $(seq 0 $((procs - 1))); do
        local n=$(((riders * (p + 1)) / procs - first))
        "$netload" -bots "$n" -seconds "$seconds" -server "127.0.0.1:$port" -race "$folder" -firstbot "$first" "$@" \
            >"$folder/$name-$p.log" 2>&1 &
        pids+=($!)
        first=$((first + n))
    done
}
status=0
wait_riders() {
    for pid in "${pids[@]}"; do
        wait "$pid" || { echo "soak: a netload process failed ($?)"; status=1; }
    done
}

# The sum of netload's reports of a phase.
summarise() {
    cat "$folder/$1"-*.log | awk -v phase="$1" '
        /^admitted/ {
            for (i = 1; i <= NF; ++i) { gsub(/[,;]/, "", $(i + 1)); if ($i ~ /^(admitted|full|password|banned|game|timeout|challenge|mismatch)$/) sum[$i] += $(i + 1) }
            if (match($0, /not answered [0-9]+/)) sum["unanswered"] += substr($0, RSTART + 13, RLENGTH - 13)
        }
        /largest datagram/ { v = $0; sub(/.*largest datagram /, "", v); if (v + 0 > largest) largest = v + 0 }
        /^streams:/ { v = $0; sub(/.*reordered; /, "", v); dropped += v + 0 }
        END {
            printf "soak: %s: joins admitted %d; refused full %d, password %d, banned %d, game %d, timeout %d, challenge %d, mismatch %d; not answered %d; largest datagram a bot sent %d bytes; datagrams dropped by the bots %d\n",
                phase, sum["admitted"], sum["full"], sum["password"], sum["banned"], sum["game"], sum["timeout"],
                sum["challenge"], sum["mismatch"], sum["unanswered"], largest, dropped
        }'
}

# The joins of a phase that were refused or never answered.
refused_joins() {
    cat "$folder/$1"-*.log |
        sed -n 's/^admitted [0-9]*, refused: full \([0-9]*\), password \([0-9]*\), banned \([0-9]*\), game \([0-9]*\), timeout \([0-9]*\), challenge \([0-9]*\), mismatch \([0-9]*\); not answered \([0-9]*\)$/\1 \2 \3 \4 \5 \6 \7 \8/p' |
        awk '{ for (i = 1; i <= NF; ++i) s += $i } END { print s + 0 }'
}

# maxclient of the folder's server.ini.
set_maxclient() {
    sed -i "s/^maxclient=.*/maxclient=$1/" "$folder/server.ini"
}

# What the server said at its end, and its largest datagram within bounds.
server_summary() {
    local log="$folder/server-$1.log"
    grep -E "^Server (steps|refusals):" "$log" | sed "s/^/soak: $1: /" || { echo "soak: $1: the server printed no summary"; status=1; }
    local largest
    largest=$(sed -n 's/.*largest datagram sent \([0-9]*\) bytes.*/\1/p' "$log")
    if [ -z "$largest" ] || [ "$largest" -gt 1400 ]; then
        echo "soak: $1: the server's largest datagram is over 1400 bytes or unknown"
        status=1
    fi
    echo "soak: $1: $(grep -c '^Connection:' "$log" || true) connections, $(grep -c '^Disconnection:' "$log" || true) disconnections in the server's log"
}

for phase in $phases; do
    case "$phase" in
    join)
        # Everyone in and the one too many refused in the first third of the
        # run; the cycles in the middle third (0.6 s apart in each process).
        per=$(((cycles + procs - 1) / procs))
        seconds=$((per * 18 / 10 * 3 > join_seconds ? per * 18 / 10 * 3 : join_seconds))
        riders=$((bots < 25 ? bots : 25))
        [ "$riders" -ge "$procs" ] || { echo "soak: join: $riders bots for $procs processes" >&2; exit 2; }
        set_maxclient "$riders"
        start_server join
        echo "soak: join: $riders bots ride for $seconds s, $((per * procs)) connect/disconnect cycles; load average $(cut -d' ' -f1-3 /proc/loadavg)"
        ride join "$riders" "$seconds" -cycles "$per" -freshids
        for _ in $(seq 1 $((seconds / 3 - 20))); do
            grep -q "^Clients: $riders\$" "$folder/server-join.log" && break
            sleep 1
        done
        "$netload" -bots 1 -seconds 15 -server "127.0.0.1:$port" -race "$folder" -firstbot "$riders" \
            >"$folder/extra.log" 2>&1 || true
        sed -n 's/^admitted/soak: join: one more bot: admitted/p' "$folder/extra.log"
        grep -q "^admitted 0, refused: full 1," "$folder/extra.log" || { echo "soak: join: the bot too many was not refused as full"; status=1; }
        wait_riders
        summarise join
        refused=$(refused_joins join)
        [ "$refused" -eq 0 ] || { echo "soak: join: $refused joins were refused or not answered"; status=1; }
        admitted=$(cat "$folder"/join-*.log | sed -n 's/^admitted \([0-9]*\),.*/\1/p' | awk '{ s += $1 } END { print s + 0 }')
        [ "$admitted" -eq $((riders + per * procs)) ] || { echo "soak: join: $admitted joins admitted of $((riders + per * procs))"; status=1; }
        stop_server || { echo "soak: join: the server ended with a failure"; status=1; }
        server_summary join
        ;;
    loss)
        set_maxclient "$bots"
        start_server loss
        echo "soak: loss: $bots bots ride $minutes minutes with $loss % loss and $lag ms latency; load average $(cut -d' ' -f1-3 /proc/loadavg)"
        ride loss "$bots" $((minutes * 60)) -loss "$loss" -lag "$lag"
        wait_riders
        summarise loss
        stop_server || { echo "soak: loss: the server ended with a failure"; status=1; }
        server_summary loss
        ;;
    *)
        echo "soak: unknown phase $phase" >&2
        exit 2
        ;;
    esac
done
trap - EXIT
echo "soak: logs in $folder; load average $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
