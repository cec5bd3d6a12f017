#!/usr/bin/env bash
# Runs the fuzz targets (fuzz/), all at once, each for SECONDS (default 60) or RUNS inputs, over its
# seeds in fuzz/corpus and fuzz/regression. New inputs they find are kept in BUILD_DIR/fuzz-work/TARGET/
# and used again by the next run; a crash leaves its input there and the run fails.
#
#   scripts/fuzz.sh [--seconds N] [--runs N] [--workers N] [--keep-going] [--build-dir DIR] [--no-build] [TARGET...]
#
# --workers N runs N processes per target (libFuzzer's fork mode); --keep-going (with --workers) keeps
# fuzzing past crashes, timeouts and out-of-memory inputs, saving each. Without --no-build the `fuzz`
# preset is built first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=60 runs="" workers=0 keep_going=0 build_dir="$root/build/fuzz" build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --workers) workers="$2"; shift 2 ;;
    --build-dir) build_dir="$2"; shift 2 ;;
    --keep-going) keep_going=1; shift ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
all=(town_save_fuzz highscore_fuzz options_fuzz png_fuzz ogg_fuzz font_fuzz)
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

# Limits per target. A damaged file may cost a few MB: any single allocation past the malloc limit
# is a finding, and so is a sound that adds more than 64 MB to the heap in all (ogg_fuzz.cpp).
# Inputs may grow as large as the files that once cost too much: pictures of millions of pixels or
# megabytes of text chunks, sounds of many big codebooks, long score files. The timeouts only catch
# inputs that hang; time is judged below.
flags_for() {
  case "$1" in
    town_save_fuzz) echo "-max_len=200000 -timeout=30 -malloc_limit_mb=256" ;;
    highscore_fuzz) echo "-max_len=65536 -timeout=10 -malloc_limit_mb=64" ;;
    options_fuzz) echo "-max_len=4096 -timeout=10 -malloc_limit_mb=64" ;;
    png_fuzz) echo "-max_len=4194304 -timeout=10 -malloc_limit_mb=64" ;;
    ogg_fuzz) echo "-max_len=1048576 -timeout=10 -malloc_limit_mb=64" ;;
    font_fuzz) echo "-max_len=1000000 -timeout=20 -malloc_limit_mb=256" ;;
    *) echo "unknown fuzz target $1" >&2; return 1 ;;
  esac
}

if [ "$build" = 1 ]; then
  (cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz)
fi
# The targets run in their own directories: a build directory given relative to here must still be found.
build_dir="$(cd "$build_dir" && pwd)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"

# No file may cost the games a second. The sanitizers slow the code about threefold, so an input that
# takes longer than 3 s alone (5 s for a picture, which each input loads four times) is a finding.
# The machine may be shared and busy: libFuzzer writes out an input slower than a second when it is
# also the slowest its process has met so far (so a slow input after a slower one goes unseen), and
# each written is timed again alone, the best of three runs counting.
limit_ms_for() {
  case "$1" in
    png_fuzz) echo 5000 ;;
    *) echo 3000 ;;
  esac
}

# The Vorbis libraries are built without frame pointers: the fast unwinder loses their frames, so a
# leak inside them escaped the suppression by library name and ended the run. The ogg target records
# whole stacks instead, at a fifth of its speed.
asan_for() {
  case "$1" in
    ogg_fuzz) echo "$ASAN_OPTIONS:fast_unwind_on_malloc=0" ;;
    *) echo "$ASAN_OPTIONS" ;;
  esac
}

run_one() {
  local t="$1" work="$build_dir/fuzz-work/$1"
  mkdir -p "$work/corpus"
  local dirs=("$work/corpus")
  for d in "$root/fuzz/corpus/$t" "$root/fuzz/regression/$t" "$build_dir/fuzz-seeds/$t"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  rm -f "$work"/slow-unit-*
  local args=($(flags_for "$t") -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1
              -report_slow_units=1 -artifact_prefix="$work/")
  if [ -n "$runs" ]; then args+=(-runs="$runs"); else args+=(-max_total_time="$seconds"); fi
  if [ "$workers" -gt 0 ]; then
    args+=(-fork="$workers")
    [ "$keep_going" = 1 ] && args+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  ASAN_OPTIONS="$(asan_for "$t")" "$build_dir/fuzzers/$t" "${args[@]}" "${dirs[@]}" >"$work/log" 2>&1
}

# Milliseconds that one input takes alone, the best of three runs; a crash counts as endless.
time_alone() {
  local t="$1" input="$2" best=999999 ms
  for _ in 1 2 3; do
    ms=$(ASAN_OPTIONS="$(asan_for "$t")" "$build_dir/fuzzers/$t" -runs=1 "$input" 2>&1 |
         grep -aoE 'Executed .* in [0-9]+ ms' | grep -oE '[0-9]+ ms$' | tr -dc '0-9' || true)
    [ -n "$ms" ] || return 0
    [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}

# The inputs a run tried: the last count libFuzzer printed.
inputs_of() {
  grep -aoE '^#[0-9]+' "$1" | tail -n 1 | tr -d '#' || true
}

pids=()
for t in "${targets[@]}"; do
  flags_for "$t" >/dev/null
  [ -x "$build_dir/fuzzers/$t" ] || { echo "$t: not built in $build_dir" >&2; exit 1; }
  run_one "$t" & pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}" log="$build_dir/fuzz-work/${targets[$i]}/log"
  if wait "${pids[$i]}"; then
    echo "$t: ok, $(inputs_of "$log") inputs"
  else
    failed=1
    echo "$t: FAILED after $(inputs_of "$log") inputs; the log's end ($log):"
    tail -n 60 "$log"
    ls "$build_dir/fuzz-work/$t" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed "s|^|  input: $build_dir/fuzz-work/$t/|" || true
  fi
  for slow in "$build_dir/fuzz-work/$t"/slow-unit-*; do
    [ -e "$slow" ] || continue
    ms=$(time_alone "$t" "$slow")
    if [ -z "$ms" ] || [ "$ms" -gt "$(limit_ms_for "$t")" ]; then
      failed=1
      echo "$t: an input takes ${ms:-forever} ms alone, over $(limit_ms_for "$t") ms: $slow"
    else
      rm "$slow"
    fi
  done
done
exit $failed
