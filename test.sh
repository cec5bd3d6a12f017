#!/usr/bin/env bash
# Builds and runs every test, in the normal build and in the sanitizer build, then the fuzz targets
# briefly; last, fails if a test left a process running.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# The tests' temporary copies go in a folder of this run's own, so that the check at the end
# tells their programs from those of any other run on the machine.
TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/test_sh.XXXXXX")"
export TMPDIR
leftovers() {
  local code=$?
  echo "=== left running"
  python3 scripts/leftovers.py "$PWD/build" "$TMPDIR" || code=1
  rm -rf "$TMPDIR"
  exit $code
}
trap leftovers EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
for preset in default asan; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
# Each fuzz target for a short while, all at once (scripts/fuzz.sh runs them longer).
echo "=== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz
