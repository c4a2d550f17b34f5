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

# place <target folder> <source folder>...: a file in more than one source
# comes from the last.
place() {
  local to=$1 dir key f
  shift
  local -A source=() origin=() placed=()
  for dir in "$@"; do
    [ -d "$dir" ] || continue
    (cd "$dir" && find . -type d -print0) | (cd "$to" && xargs -0 mkdir -p)
    while IFS= read -r -d '' key && IFS= read -r -d '' f; do
      source[$f]=$key
      origin[$f]=$dir
    done < <(cd "$dir" && find . ! -type d -printf '%y %s %m %T@\0%p\0')
  done
  [ "${#source[@]}" -gt 0 ] || return 0
  # The folder's copies of those files alone: the user's own may be many.
  while IFS= read -r -d '' key && IFS= read -r -d '' f; do
    placed[$f]=$key
  done < <(cd "$to" && printf '%s\0' "${!source[@]}" |
    find -files0-from - -maxdepth 0 ! -type d -printf '%y %s %m %T@\0%p\0' 2>/dev/null || true)
  for f in "${!source[@]}"; do
    if [ "${placed[$f]-}" != "${source[$f]}" ]; then
      put "${origin[$f]}/$f" "$to/$f"
    fi
  done
}

mkdir -p "$game"
place "$game" "$top/data" "$build/generated"
stamp() { find "$1" -maxdepth 0 -printf '%y %s %m %T@' 2>/dev/null || true; }
if [ "$(stamp "$build/app/morvale")" != "$(stamp "$game/morvale")" ]; then
  put "$build/app/morvale" "$game/morvale"
fi
