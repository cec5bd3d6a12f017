#!/usr/bin/env bash
# Installs every Debian package the build, the games and the tests need; does nothing when all are there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libgl1-mesa-dri libglx-mesa0
  libpng-dev zlib1g-dev libfreetype-dev libogg-dev libvorbis-dev
  fonts-dejavu-core fonts-freefont-ttf
  fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils libx11-dev imagemagick python3 time
  gdb
  clang libclang-rt-14-dev
)
# One query for all of them: a query each cost seconds on every start of a game.
declare -A installed=()
while read -r want ok state name; do
  if [ "$want $ok $state" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Another apt on the machine (a second test run, an upgrade) holds its locks for a while: wait for it.
for try in 1 2 3 4 5 6 7 8 9 10; do
  $sudo apt-get update -qq -o DPkg::Lock::Timeout=60 && break
  [ $try = 10 ] && exit 1
  sleep 10
done
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
