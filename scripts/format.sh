#!/usr/bin/env bash
# Keeps the sources in the house style of .clang-format. With no argument it
# checks every tracked C++ file and lists those out of style (exit 1); with
# "--fix" it rewrites them. The dynamics library's own joint stays in its
# library's style.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^engine/physics/ode/')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 clang-format -i --style=file
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 1 sh -c \
  'clang-format --style=file --dry-run -Werror "$0" >/dev/null 2>&1 || echo "$0"')
if [ -n "$bad" ]; then
  echo "Out of style (scripts/format.sh --fix rewrites them):"
  echo "$bad"
  exit 1
fi
