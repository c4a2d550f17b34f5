#!/usr/bin/env bash
# Lays out the program folder: layout.sh <build folder> <program folder>.
# The executable beside the contents of data/ and what the tools generate.
# Every file is copied beside its place and renamed over it, so a program
# running from the folder (a dedicated server left on) keeps its own files
# and does not stop the copy with "Text file busy"; what the user put there
# (profiles, logs, results) stays. Only files whose copy differs in kind,
# size, mode or modification time are copied (cp -a keeps the time, so a
# copy matches its source until either changes): a second start with nothing
# changed copies nothing, and a copy edited or deleted in the folder is put
# back.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
game=$2

# put <source file> <target file>
put() {
  cp -a "$1" "$2.part$$"
  mv -f "$2.part$$" "$2"
}

# place <source folder> <target folder>
place() {
  local from=$1 to=$2 key f
  (cd "$from" && find . -type d -print0) | (cd "$to" && xargs -0 mkdir -p)
  local -A source=() placed=()
  while IFS= read -r -d '' key && IFS= read -r -d '' f; do
    source[$f]=$key
  done < <(cd "$from" && find . ! -type d -printf '%y %s %m %T@\0%p\0')
  [ "${#source[@]}" -gt 0 ] || return 0
  # The folder's copies of those files alone: the user's own may be many.
  while IFS= read -r -d '' key && IFS= read -r -d '' f; do
    placed[$f]=$key
  done < <(cd "$to" && printf '%s\0' "${!source[@]}" |
    find -files0-from - -maxdepth 0 ! -type d -printf '%y %s %m %T@\0%p\0' 2>/dev/null || true)
  for f in "${!source[@]}"; do
    if [ "${placed[$f]-}" != "${source[$f]}" ]; then
      put "$from/$f" "$to/$f"
    fi
  done
}

mkdir -p "$game"
if [ -d "$top/data" ]; then
  place "$top/data" "$game"
fi
if [ -d "$build/generated" ]; then
  place "$build/generated" "$game"
fi
stamp() { find "$1" -maxdepth 0 -printf '%y %s %m %T@' 2>/dev/null || true; }
if [ "$(stamp "$build/app/morvale")" != "$(stamp "$game/morvale")" ]; then
  put "$build/app/morvale" "$game/morvale"
fi
