#!/usr/bin/env bash
# Builds and plays one game: ./play.sh tembrook | zumbrell
set -euo pipefail
cd "$(dirname "$0")"
game="${1:-}"
case "$game" in
  tembrook|zumbrell) ;;
  *) echo "usage: ./play.sh tembrook|zumbrell" >&2; exit 2 ;;
esac
echo "== Checking the Debian packages the build needs"
bash scripts/setup.sh
# A configured build configures itself again when a CMake file changed; the presets it does not watch.
if [ -f build/default/build.ninja ] && [ ! CMakePresets.json -nt build/default/CMakeCache.txt ] &&
   grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" build/default/CMakeCache.txt; then
  echo "== The build in build/default is configured"
else
  echo "== Configuring the build in build/default"
  cmake --preset default
fi
echo "== Building $game (the first build draws every picture and sound and takes a few minutes)"
cmake --build --preset default --target "$game"
echo "== Starting $game"
exec "build/default/$game/$game"
