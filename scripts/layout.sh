#!/usr/bin/env bash
# Lays out the program folder: layout.sh <build folder> <program folder>.
# The executable beside the contents of data/ and what the tools generate.
# Every file is copied beside its place and renamed over it, so a program
# running from the folder (a dedicated server left on) keeps its own files
# and does not stop the copy with "Text file busy"; what the user put there
# (profiles, logs, results) stays.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
game=$2

# place <source folder> <target folder>
place() {
  local from=$1 to=$2 f
  (cd "$from" && find . -type d -print0) | while IFS= read -r -d '' f; do
    mkdir -p "$to/$f"
  done
  (cd "$from" && find . ! -type d -print0) | while IFS= read -r -d '' f; do
    cp -a "$from/$f" "$to/$f.part$$"
    mv -f "$to/$f.part$$" "$to/$f"
  done
}

mkdir -p "$game"
if [ -d "$top/data" ]; then
  place "$top/data" "$game"
fi
if [ -d "$build/generated" ]; then
  place "$build/generated" "$game"
fi
cp "$build/app/morvale" "$game/morvale.part$$"
mv -f "$game/morvale.part$$" "$game/morvale"
