#!/usr/bin/env bash
# Runs the test command N times, each in a fresh clone in first-run conditions: no CTest cost data
# (a new clone has none), no build, and empty caches (XDG_CACHE_HOME points at a new empty folder,
# so Mesa's shader cache and fontconfig's start from nothing). Prints each failure with the end of
# its log and the wall time of every run; removes the clones afterwards.
#
#   scripts/fresh_runs.sh [-n RUNS] [-j AT_ONCE] [--taskset CPUS] [--ccache] [--rev REV] [--logs DIR]
#                         [--base DIR] [--place-from K]
#
#   -n RUNS          how many runs (default 1)
#   -j AT_ONCE       how many run at the same time (default 1); more is also a loaded machine
#   --taskset CPUS   each run only on these CPUs (taskset -c CPUS), as on a smaller machine
#   --ccache         compile through ccache: the runs then spend their time on the tests, not on
#                    building; everything the tests meet at run time is still as on a first run.
#                    Each of the AT_ONCE places clones in the same folder every time, so that its
#                    compiles match the cache with their paths as they are
#   --rev REV        what to clone (default: main of the repository this script is in)
#   --logs DIR       where each run's full log is kept (default: a new folder under /tmp)
#   --base DIR       where the clones go (default /tmp/fresh_runs)
#   --place-from K   use the places K to K + AT_ONCE - 1 (default 1): two of these scripts at once
#                    need places of their own
set -uo pipefail
runs=1 at_once=1 cpus="" ccache=0 rev=main logs="" base=/tmp/fresh_runs first=1
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs="$2"; shift 2 ;;
    -j) at_once="$2"; shift 2 ;;
    --taskset) cpus="$2"; shift 2 ;;
    --ccache) ccache=1; shift ;;
    --rev) rev="$2"; shift 2 ;;
    --logs) logs="$2"; shift 2 ;;
    --base) base="$2"; shift 2 ;;
    --place-from) first="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "fresh_runs.sh: unknown option $1 (--help)" >&2; exit 2 ;;
  esac
done
repo="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)" || exit 2
commit="$(git -C "$repo" rev-parse --verify "$rev^{commit}")" || { echo "fresh_runs.sh: no $rev in $repo" >&2; exit 2; }
[ -n "$logs" ] || logs="$(mktemp -d /tmp/fresh_runs_logs.XXXXXX)"
mkdir -p "$logs"
if [ "$ccache" = 1 ]; then
  command -v ccache >/dev/null || { echo "fresh_runs.sh: --ccache needs ccache (apt-get install ccache)" >&2; exit 2; }
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache-fresh-runs}"
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
echo "fresh_runs: $runs run(s) of ${commit:0:12} ($rev), $at_once at once${cpus:+, on CPUs $cpus}$([ "$ccache" = 1 ] && echo ", through ccache"); logs in $logs"

mkdir -p "$base"
for ((place = first; place < first + at_once; place++)); do
  exec {lock}>"$base/place$place.lock"
  flock -n "$lock" || { echo "fresh_runs.sh: place $place in $base is in use (--place-from K)" >&2; exit 2; }
done
# The runs' test commands nest their marks under this one (scripts/harness.py): a stop ends what
# they started in sessions of their own too (games, X servers), even when a run had to be killed.
mark="fresh_runs-$$-$(date +%s%N)"
export TEST_RUN_MARK="${TEST_RUN_MARK:+$TEST_RUN_MARK/}$mark"
STOP_SECONDS=30
groups=()
stop_all() {
  trap - INT TERM HUP
  echo "fresh_runs: stopping"
  for g in "${groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null; done
  # A test command ends its run in a few seconds; one that does not is killed.
  local deadline=$((SECONDS + STOP_SECONDS)) g left
  while :; do
    left=0
    for g in "${groups[@]}"; do kill -0 -- "-$g" 2>/dev/null && left=1; done
    [ $left = 0 ] || [ $SECONDS -ge $deadline ] && break
    sleep 0.5
  done
  for g in "${groups[@]}"; do kill -KILL -- "-$g" 2>/dev/null; done
  python3 "$repo/scripts/leftovers.py" --end "$mark"
  wait
  for ((place = first; place < first + at_once; place++)); do rm -rf "$base/place$place"; done
  echo "fresh_runs: stopped"
  exit 130
}
trap stop_all INT TERM HUP

one_run() {  # one_run INDEX PLACE: clone, run, record "PASS|FAIL seconds ..." in $logs/INDEX.result
  local i="$1" work="$base/place$2" code start
  rm -rf "$work"
  mkdir "$work" "$work/cache"
  git clone --quiet --no-checkout "$repo" "$work/clone" && git -C "$work/clone" checkout --quiet "$commit" || {
    echo "FAIL 0 clone" > "$logs/$i.result"; rm -rf "$work"; return; }
  start=$(date +%s)
  (
    cd "$work/clone" || exit 1
    export XDG_CACHE_HOME="$work/cache"
    unset MESA_SHADER_CACHE_DIR
    if [ -n "$cpus" ]; then exec taskset -c "$cpus" bash ./test.sh; else exec bash ./test.sh; fi
  ) < /dev/null > "$logs/$i.log" 2>&1
  code=$?
  if [ $code = 0 ]; then echo "PASS $(( $(date +%s) - start ))" > "$logs/$i.result"
  else echo "FAIL $(( $(date +%s) - start )) code $code" > "$logs/$i.result"; fi
  rm -rf "$work"
}

place_runs() {  # place_runs N: the runs N, N + AT_ONCE, ... one after another, in one place
  local i
  for ((i = $1; i <= runs; i += at_once)); do
    echo "fresh_runs: run $i started at $(date +%T)"
    one_run "$i" $(($1 + first - 1))
  done
}
export -f one_run place_runs
export repo commit logs cpus base runs at_once first
begin=$(date +%s)
for ((place = 1; place <= at_once && place <= runs; place++)); do
  setsid -w bash -c 'place_runs "$1"' fresh_runs "$place" &  # a group of its own: stop_all ends all of it
  groups+=($!)
done
wait
trap - INT TERM HUP

failures=0
for i in $(seq 1 "$runs"); do
  read -r verdict seconds rest < "$logs/$i.result" 2>/dev/null || { verdict=FAIL seconds=0 rest="no result"; }
  printf 'run %d: %s in %dm%02ds %s\n' "$i" "$verdict" $((seconds / 60)) $((seconds % 60)) "$rest"
  if [ "$verdict" != PASS ]; then
    failures=$((failures + 1))
    echo "---- run $i: the end of $logs/$i.log"
    grep -n -E '\*\*\*(Failed|Timeout|Exception)|FAIL|LEFT RUNNING|Errors while' "$logs/$i.log" | head -20
    tail -60 "$logs/$i.log"
    echo "----"
  fi
done
echo "fresh_runs: $((runs - failures)) of $runs passed on ${commit:0:12} in $(( ($(date +%s) - begin) / 60 )) min; logs in $logs"
[ $failures = 0 ]
