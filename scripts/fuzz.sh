#!/usr/bin/env bash
# scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
# Runs the fuzz target fuzz/NAME.cpp for SECONDS (NAME "all": every target,
# one a core at a time) from its seeds (fuzz/corpus/NAME) and dictionary
# (fuzz/dict/NAME.dict).
# What it finds new is kept in build/fuzz/corpus/NAME, never in the tree; a
# crash, leak or sanitizer report stops it, leaves the input in
# build/fuzz/findings/NAME/ and fails the script. KESTRA_FUZZ_WORKERS=N runs N
# processes at once (default 1). The last line of each run gives the
# executions and seconds. A run longer than 60 seconds stops as a finding when
# its memory passes 1 GB (-rss_limit_mb on the command line still wins).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME|all SECONDS [libFuzzer options...]" >&2
  exit 2
fi
name="$1"
seconds="$2"
shift 2
workers="${KESTRA_FUZZ_WORKERS:-1}"

targets=()
if [ "$name" = all ]; then
  for f in "$ROOT"/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
else
  [ -f "$ROOT/fuzz/$name.cpp" ] || { echo "no fuzz target fuzz/$name.cpp" >&2; exit 2; }
  targets=("$name")
fi

if [ "${KESTRA_FUZZ_NO_BUILD:-}" != 1 ]; then
  configure fuzz
  cmake --build --preset fuzz -j "$(jobs)" >/dev/null
fi

run_one() {
  local t="$1" out="$ROOT/build/fuzz"
  shift
  local corpus="$out/corpus/$t" findings="$out/findings/$t" log="$out/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # A campaign longer than a minute is held to 1 GB: every target's memory
  # levels off far below it (near 120 MB with the options below, near 550 MB
  # with AddressSanitizer's own quarantine), so one that passes it keeps
  # something every few inputs, as the JSON answers once did (1.5 GB after
  # 2.4 million). CI's short runs keep libFuzzer's 2 GB: growth that slow
  # only shows over minutes, and a single input's appetite is what they catch.
  local rss=2048
  [ "$seconds" -gt 60 ] && rss=1024
  local args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/"
    -dict="$ROOT/fuzz/dict/$t.dict" -timeout=10 -rss_limit_mb="$rss")
  [ "$workers" -gt 1 ] && args+=(-fork="$workers")
  # fuzz/NAME.options: the target's own libFuzzer options, one a line (the
  # command line's still win).
  if [ -f "$ROOT/fuzz/$t.options" ]; then
    local opt
    while read -r opt; do
      case "$opt" in '' | '#'*) ;; *) args+=("$opt") ;; esac
    done <"$ROOT/fuzz/$t.options"
  fi
  local status=0
  # Leaks count as findings; each run reads the seeds and adds to its own corpus.
  # Freed memory stays with the process: handing it back to the system after
  # every few runs only has the next runs fault it in again, and on a busy
  # machine one such hand-back stalled a run past the timeout. Freed memory
  # waits in a 16 MB quarantine rather than the default 256 MB: one input
  # allocates far less, so a use after free within a run, or of what the
  # last runs freed, is still caught, while allocations come from memory
  # still in the cache instead of cold pages (twice the runs a second for the
  # targets that build rows).
  ASAN_OPTIONS="detect_leaks=1:allocator_release_to_os_interval_ms=-1:quarantine_size_mb=16:${ASAN_OPTIONS:-}" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$out/fuzz/fuzz_$t" "${args[@]}" "$@" "$corpus" "$ROOT/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  local execs secs
  execs="$({ grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" || true; } | awk '{s += $2} END {print s + 0}')"
  if [ "$execs" = 0 ]; then
    # Fork mode prints its totals on its progress lines instead.
    execs="$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#')"
  fi
  # (Fork mode prints no such line: no match is no error.)
  secs="$({ grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$log" || true; } | awk '{print $5}' | tail -1)"
  if [ "$status" != 0 ] || grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    echo "fuzz $t: FINDING after ${execs:-?} executions (log $log, input in $findings/)" >&2
    grep -E -m5 'ERROR:|runtime error:|SUMMARY:' "$log" >&2 || true
    return 1
  fi
  echo "fuzz $t: ${execs:-?} executions in ${secs:-$seconds} s, no finding"
}

# The targets run side by side, one a core (KESTRA_FUZZ_PARALLEL=N for
# another count): each still gets its SECONDS of one core, and CI waits for a
# few rounds instead of one round a target.
parallel="${KESTRA_FUZZ_PARALLEL:-$(jobs)}"
[ "$workers" -gt 1 ] && parallel=1
status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$t" "$@" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
