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
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup.sh)" >&2; exit 1; }
# Files in batches: one process a file cost more than the check itself. Each
# file out of style is named in clang-format's "file:line:column: error:" lines.
bad=$(printf '%s\0' "${files[@]}" | { xargs -0 -P"$(nproc)" -n 40 clang-format --style=file --dry-run -Werror 2>&1 >/dev/null || true; } \
  | sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (error|warning):.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Out of style (scripts/format.sh --fix rewrites them):"
  echo "$bad"
  exit 1
fi
