#!/usr/bin/env bash
# A benchmark that needs GL, run as ctest runs the GL tests: on a private
# Xvfb (-a) of 24-bit depth, large enough for a 1280 x 720 window, that does
# not reset when its last client leaves (-noreset; SDL opens and closes a
# probing connection before its window, and a reset in that moment leaves the
# program without a display). Pin it from outside: taskset -c N scripts/bench_gl.sh ...
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 <benchmark program> [benchmark flags]" >&2
    exit 2
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
