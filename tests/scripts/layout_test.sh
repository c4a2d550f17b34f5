#!/usr/bin/env bash
# scripts/layout.sh lays out the program folder again while a program runs
# from it: no "Text file busy", the running program keeps going, the new
# files are in place and what the user wrote there stays. Laid out again
# with nothing changed it copies nothing; a copy edited or deleted in the
# folder is put back.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/build/app" "$work/build/generated/ui"
cp /bin/sleep "$work/build/app/morvale"
echo one > "$work/build/generated/ui/kit.txt"
# Content the build makes in place of a shipped file's.
echo made > "$work/build/generated/testing.ini"
"$top/scripts/layout.sh" "$work/build" "$work/game"
echo mine > "$work/game/global.ini"
(cd "$work/game" && exec ./morvale 60) &
pid=$!
sleep 0.2
echo two > "$work/build/generated/ui/kit.txt"
"$top/scripts/layout.sh" "$work/build" "$work/game"
kill -0 "$pid"
[ "$(cat "$work/game/ui/kit.txt")" = two ]
[ "$(cat "$work/game/global.ini")" = mine ]
cmp "$work/build/app/morvale" "$work/game/morvale"
[ -f "$work/game/server.ini" ]
[ "$(cat "$work/game/testing.ini")" = made ]
[ -z "$(find "$work/game" -name '*.part*')" ]
echo "layout while running: ok"

# A second name for each copy: a copy replaced leaves its file one name.
for f in ui/kit.txt morvale server.ini testing.ini; do ln "$work/game/$f" "$work/${f//\//_}.link"; done
kept() { [ "$(stat -c %h "$work/game/$1")" = 2 ]; }
"$top/scripts/layout.sh" "$work/build" "$work/game"
kept ui/kit.txt
kept morvale
kept server.ini
kept testing.ini
echo "nothing changed, nothing copied: ok"

# Same size, so only the time tells the copy from its source.
echo six > "$work/game/ui/kit.txt"
rm "$work/game/server.ini"
"$top/scripts/layout.sh" "$work/build" "$work/game"
[ "$(cat "$work/game/ui/kit.txt")" = two ]
cmp "$top/data/server.ini" "$work/game/server.ini"
kept morvale
echo "copies edited or deleted in the folder put back: ok"
