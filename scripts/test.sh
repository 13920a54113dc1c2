#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# In CI (CI=true) warnings are errors, and the sanitizer builds run too.
# Each stage prints its wall and CPU time (see stage in common.sh).
#
#   scripts/test.sh               the whole test run (CI runs this)
#   scripts/test.sh --stress N    builds, then runs the whole suite N times
#                                 with every core it may use kept busy, and
#                                 lists each test that failed in any run
#
# Pin a stress run with taskset: `taskset -c 0,1 scripts/test.sh --stress 20`
# runs the suite on two cores that two busy loops share with it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$ROOT/scripts/test-results.sh"

stress_runs=0
if [ $# -gt 0 ]; then
  if [ "$1" = --stress ] && [ $# = 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
    stress_runs="$2"
  else
    echo "usage: scripts/test.sh [--stress RUNS]" >&2
    exit 2
  fi
fi

install_packages

preset=release
[ "${CI:-}" = true ] && preset=ci

# Unformatted code fails CI before anything is built.
if [ "${CI:-}" = true ] && [ "$stress_runs" = 0 ]; then
  stage format bash "$ROOT/scripts/check-format.sh"
fi
stage configure configure "$preset"
stage build cmake --build --preset "$preset" -j "$(jobs)"
status=0

# What runs beside the tests ends with the script.
db_started=0
loaders=()
stop_db() {
  if [ "$db_started" = 1 ]; then
    db_started=0
    source "$ROOT/scripts/test-db.sh" stop
  fi
}
on_exit() {
  if [ ${#loaders[@]} -gt 0 ]; then kill "${loaders[@]}" 2>/dev/null || true; fi
  stop_db
}
trap on_exit EXIT

# A private PostgreSQL server for the database export tests: always in CI,
# elsewhere when KESTRA_TEST_DB=1 (without it those tests are skipped).
if [ "${CI:-}" = true ] || [ "${KESTRA_TEST_DB:-}" = 1 ]; then
  db_started=1
  source "$ROOT/scripts/test-db.sh" start || status=1
fi

logs="$ROOT/build/test-logs"
mkdir -p "$logs"

if [ "$stress_runs" != 0 ]; then
  # Every core this process may use gets a busy loop beside the tests.
  for _ in $(seq "$(jobs)"); do
    (while :; do :; done) &
    loaders+=($!)
  done
  summary="$logs/stress-summary.txt"
  : >"$summary"
  # One run of the suite, every test once, its output in the log and the
  # programs' progress files (which test each was in) in the folder.
  stress_run() {
    rm -rf "$2" && mkdir -p "$2"
    KESTRA_TEST_PROGRESS="$2" ctest --preset "$preset" -j "$(jobs)" --output-on-failure >"$1" 2>&1
  }
  for run in $(seq "$stress_runs"); do
    log="$logs/stress-$run.log"
    progress="$logs/stress-$run-progress"
    run_status=0
    stage "stress-run-$run" stress_run "$log" "$progress" || run_status=$?
    if [ "$run_status" != 0 ]; then
      status=1
      failures "$log" "$progress" | sed "s/^/run $run: /" | tee -a "$summary"
    fi
  done
  kill "${loaders[@]}" 2>/dev/null || true
  loaders=()
  echo "stress: $stress_runs runs on $(jobs) busy cores; logs in $logs"
  if [ -s "$summary" ]; then
    echo "stress: tests that failed (run: program: GoogleTest tests):"
    cat "$summary"
  else
    echo "stress: no test failed"
  fi
  exit $status
fi

# A test program that fails is run once more (one that fails twice is a
# failure); one that passes only on its second run is named at the end with
# the tests that failed in its first, and with the test a crash, a time-out
# or a sanitizer's abort stopped that run in, since that hides a race or a
# wait on the clock: a fault to find, not a figure to rerun away. The runs
# that failed, named so, end the pass's kept log too.
rerun_passes=()
run_tests() {
  local name="$1" preset="$2" log="$logs/$1.log" progress="$logs/$1-progress" rc=0
  rm -rf "$progress" && mkdir -p "$progress"
  KESTRA_TEST_PROGRESS="$progress" ctest --preset "$preset" -j "$(jobs)" --repeat until-pass:2 \
    --output-on-failure 2>&1 | tee "$log" || rc=$?
  local failed line
  failed="$(failures "$log" "$progress")"
  if [ -n "$failed" ]; then sed 's/^/failed run: /' <<<"$failed" >>"$log"; fi
  while IFS= read -r line; do
    rerun_passes+=("$line")
  done < <(second_runs "$name" "$log" "$progress")
  return $rc
}

stage tests run_tests tests "$preset" || status=$?

# The threaded core, the tables and the downloader once more under
# ThreadSanitizer (no windows in that build: it stays quick).
if [ "${KESTRA_SKIP_SANITIZERS:-}" != 1 ]; then
  stage tsan-build build tsan
  stage tsan-tests run_tests tsan-tests tsan || status=$?
  # The tests without windows and the listed window tests once more under
  # AddressSanitizer and UndefinedBehaviorSanitizer: a read of freed memory or
  # an overflow fails the test that makes it.
  stage asan-build build asan
  stage asan-tests run_tests asan-tests asan || status=$?
fi

# Every parser of outside input fuzzed for a short while (clang, libFuzzer):
# any crash, leak or sanitizer report fails CI. scripts/fuzz.sh runs longer
# campaigns by hand.
if [ "${CI:-}" = true ] && [ "${KESTRA_SKIP_FUZZ:-}" != 1 ]; then
  stage fuzz-build build fuzz
  stage fuzz-run env KESTRA_FUZZ_NO_BUILD=1 "$ROOT/scripts/fuzz.sh" all "${KESTRA_FUZZ_SECONDS:-20}" || status=1
fi

# The last line: every test program that passed only when run again, with the
# tests that failed in its first run (empty when none did). The database is
# stopped first: its message would come after it.
stop_db
last_line "${rerun_passes[@]}"
exit $status
