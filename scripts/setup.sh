#!/usr/bin/env bash
# Installs what the build, the tests and the program need, and unpacks the
# dynamics library's Debian source into third_party/. Safe to run again: with
# everything present it changes nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  zlib1g-dev libjpeg62-turbo-dev libsquish-dev
  libogg-dev libvorbis-dev libtheora-dev
  libsdl2-dev libopenal-dev libopenal1
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
  xdotool
  iproute2 util-linux
  libfreetype-dev fonts-dejavu-core
  dpkg-dev
  clang libclang-rt-14-dev
  clang-format
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# One question to dpkg for all of them: a package never installed is not
# listed, one removed is listed in another state.
declare -A installed=()
while read -r state name; do
  if [ "$state" = installed ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  if [ -z "${installed[$p]-}" ]; then missing+=("$p"); fi
done

ode_dir="$top/third_party"
need_ode=1
if ls -d "$ode_dir"/ode-*/ode/src >/dev/null 2>&1; then need_ode=0; fi

# The source package needs a deb-src entry for the configured suite.
add_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null; then
    return 1
  fi
  local suite
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$suite" \
    | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/morvale-src.sources >/dev/null
  return 0
}

updated=0
if [ "$need_ode" -eq 1 ] && add_deb_src; then updated=1; fi
if [ "${#missing[@]}" -gt 0 ] || [ "$updated" -eq 1 ] || { [ "$need_ode" -eq 1 ]; }; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$need_ode" -eq 1 ]; then
  mkdir -p "$ode_dir"
  (cd "$ode_dir" && apt-get source -qq ode >/dev/null)
fi
