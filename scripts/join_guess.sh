#!/usr/bin/env bash
# Password guessing against the join, by hand (not CI): the real dedicated
# server on loopback with a join password, and join_guess sending wrong
# passwords from GUESS_ADDRESSES loopback addresses (127.0.0.2 upwards) while
# a rider on 127.0.0.1 tries the right one. Prints the answers each second
# and how long the rider waited; fails when a second held more than ten
# answers or the rider was kept out. Switches after the script's name go to
# join_guess as they stand: -mistype 1 has the rider's first try carry a
# mistyped password.
#
# Settings (environment): GUESS_ADDRESSES (256), GUESS_SECONDS (30),
# GUESS_EVERY (10 ms between one address's guesses), GUESS_PORT (54520),
# GUESS_TREE (build/test).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
port=${GUESS_PORT:-54520}
tree=${GUESS_TREE:-build/test}
case "$tree" in /*) ;; *) tree="$root/$tree" ;; esac
. "$root/scripts/loopback.sh"
cmake --build "$tree" -j3 --target morvale join_guess trackgen_content

# The join's password is the first "password=" of server.ini.
loopback_folder "$tree" guess -e '0,/^password=.*/s//password=secret/'
log="$folder/server.log"
server=0
trap '[ "$server" -gt 0 ] && kill -TERM "$server" 2>/dev/null || true' EXIT
loopback_server "$log" "$port"
echo "guess: ${GUESS_ADDRESSES:-256} addresses for ${GUESS_SECONDS:-30} s; folder $folder"
"$tree/tools/netload/join_guess" "$port" secret -addresses "${GUESS_ADDRESSES:-256}" \
    -seconds "${GUESS_SECONDS:-30}" -every "${GUESS_EVERY:-10}" "$@"
