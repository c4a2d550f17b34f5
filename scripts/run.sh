#!/usr/bin/env bash
# The main command: setup, an optimised build, then the program started from
# its laid-out folder with the switches given.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
cd "$top/build/game"
exec ./morvale "$@"
