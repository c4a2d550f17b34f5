# Shared by the by-hand loopback runs (soak.sh, leave_loss.sh,
# full_event.sh): sourced, not run. Each lays the program out as a user
# installs it and runs the real dedicated server against netload's bots.

# loopback_build TREE: the server, the bots and the generated content built
# in TREE (an absolute path; configured as a release tree when new).
loopback_build() {
    if [ ! -f "$1/build.ninja" ]; then
        cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVALE_SANITIZE=OFF -DMORVALE_TESTS=OFF
    fi
    cmake --build "$1" -j3 --target morvale netload trackgen_content
}

# loopback_folder TREE NAME [sed expressions for server.ini]: a folder of its
# own under /tmp with the executable beside the shipped and generated
# content, its path in $folder. A long practice keeps the bots riding and the
# LAN bandwidth lets fifty of them in.
loopback_folder() {
    local tree=$1 name=$2
    shift 2
    folder=$(mktemp -d "/tmp/morvale-$name.XXXXXX")
    cp -r "$root/data/." "$tree/generated/." "$folder/"
    cp "$tree/app/morvale" "$folder/morvale"
    sed -i -e 's/^practice_length=.*/practice_length=600/' -e 's/^bandwidth=.*/bandwidth=-1/' "$@" \
        "$folder/server.ini"
}

# loopback_server LOG PORT: the dedicated server from $folder logging to LOG,
# its pid in $server once it waits for riders; exits when it fails to start.
loopback_server() {
    "$folder/morvale" -dedicated "$2" >"$1" 2>&1 &
    server=$!
    for _ in $(seq 1 600); do
        grep -q "Waiting - " "$1" 2>/dev/null && return 0
        kill -0 "$server" 2>/dev/null || { cat "$1"; exit 1; }
        sleep 0.1
    done
    echo "the server did not start waiting for riders in 60 s" >&2
    exit 1
}
