#!/usr/bin/env bash
# Runs a command in a network namespace of its own, so that test programs
# which start the game's server on its fixed port run side by side. The
# namespace has only loopback; a broadcast route on it lets the LAN search's
# broadcasts reach this machine's own servers, as on a real network. With
# "--check" it only says whether such a namespace can be made here.
set -euo pipefail
if [ "${MORVALE_OWN_NETNS:-}" != 1 ]; then
  exec env MORVALE_OWN_NETNS=1 unshare --net -- bash "$0" "$@"
fi
ip link set lo up
ip route add broadcast 255.255.255.255 dev lo table local src 127.0.0.1
if [ "${1:-}" = --check ]; then
  exit 0
fi
exec "$@"
