#!/usr/bin/env bash
# Builds and runs every test, in the normal build and in the sanitizer build, then the fuzz targets
# briefly; last, fails if a test left a process running.
set -euo pipefail
cd "$(dirname "$0")"
# Every process this run starts carries its mark (scripts/harness.py), whatever it becomes: the
# check at the end and a stop find the run's own processes by it, and never touch the user's, such
# as a game started from build/, nor another run's. A run started inside another one adds its own
# name to the mark, so the outer run still counts it as its own.
run="test_sh-$$-$(date +%s%N)"
export TEST_RUN_MARK="${TEST_RUN_MARK:+$TEST_RUN_MARK/}$run"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# The tests' temporary copies go in a folder of this run's own, removed at the end.
TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/test_sh.XXXXXX")"
export TMPDIR

steps() {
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
}

python=python3 ended=""
leftovers() {
  local code=$?
  if [ -z "$ended" ]; then
    echo "=== left running"
    "$python" scripts/leftovers.py "$run" || code=1
  fi
  rm -rf "$TMPDIR"
  exit $code
}
# bash runs a trap only once its foreground command has returned: the steps run in the background,
# so that a signal ends the run at once, and with it every process of the run.
stop() {
  trap - HUP INT TERM
  echo "=== stopped by a signal: ending the run's processes"
  [ -z "${steps_pid:-}" ] || kill -TERM "$steps_pid" 2>/dev/null || true
  "$python" scripts/leftovers.py --end "$run" && ended=1
  exit "$1"
}
trap leftovers EXIT
# Installing packages is better not stopped half way.
bash scripts/setup.sh
# The interpreter itself, found once: a launcher in front of it may take seconds to start on a busy
# machine, when a stopped run should end at once.
python="$(python3 -c 'import sys; print(sys.executable)')"
trap 'stop 129' HUP
trap 'stop 130' INT
trap 'stop 143' TERM
steps &
steps_pid=$!
wait "$steps_pid"
