#!/usr/bin/env bash
# Builds and plays one game: ./play.sh tembrook | zumbrell
set -euo pipefail
cd "$(dirname "$0")"
game="${1:-}"
case "$game" in
  tembrook|zumbrell) ;;
  *) echo "usage: ./play.sh tembrook|zumbrell" >&2; exit 2 ;;
esac
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target "$game"
exec "build/default/$game/$game"
