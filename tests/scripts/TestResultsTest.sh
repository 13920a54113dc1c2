#!/usr/bin/env bash
# The test script names a program that passed only when run again with what
# broke its first run: the GoogleTest tests that failed, or the crash (an
# abort named as one), the time-out or the sanitizer's abort and the test
# that was running; a program
# that breaks in both runs fails the run and is named among the failures
# only. The probe (RerunProbe.cpp) runs under a CTest of its own in a scratch
# folder, as scripts/test.sh runs the suite.
#     TestResultsTest.sh scripts/test-results.sh CTEST PROBE
set -uo pipefail
results="$1" ctest="$2" probe="$(realpath "$3")"
# shellcheck source=scripts/test-results.sh
source "$results"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Each way of breaking in a program of its own, named for it (a link to the
# probe), as CTest runs every test program under its own name.
{
  for way in crash abort hang fail sanitizer always; do
    ln -s "$probe" "$scratch/probe_$way"
    env="KESTRA_PROBE_WAY=$way;KESTRA_PROBE_ONCE=$scratch/$way.once" limit=60
    [ "$way" = always ] && env="KESTRA_PROBE_WAY=crash"
    [ "$way" = hang ] && limit=5
    echo "add_test(probe_$way \"$scratch/probe_$way\" \"--gtest_brief=1\")"
    echo "set_tests_properties(probe_$way PROPERTIES ENVIRONMENT \"$env\" TIMEOUT $limit)"
  done
} >"$scratch/CTestTestfile.cmake"
log="$scratch/ctest.log"
progress="$scratch/progress"
mkdir "$progress"
rc=0
KESTRA_TEST_PROGRESS="$progress" "$ctest" --test-dir "$scratch" -j 6 --repeat until-pass:2 --output-on-failure \
  >"$log" 2>&1 || rc=$?

problems=0
expect() {
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3"
    problems=1
  fi
}
expect "CTest's status (a program failed both runs)" 8 "$rc"
mapfile -t entries < <(second_runs scratch "$log" "$progress" | sort)
expect "the last line" \
  "passed only on a second run: scratch:probe_abort: crash (abort) in Probe.Breaks; scratch:probe_crash: crash (SegFault) in Probe.Breaks; scratch:probe_fail: Probe.Breaks; scratch:probe_hang: time-out in Probe.Breaks; scratch:probe_sanitizer: sanitizer abort (AddressSanitizer) in Probe.Breaks" \
  "$(last_line "${entries[@]}")"
expect "the program that failed both runs" \
  "probe_always: crash (SegFault) in Probe.Breaks" \
  "$(failures "$log" "$progress" | grep '^probe_always:')"
expect "a run without a failure" "passed only on a second run: " "$(last_line)"

if [ "$problems" != 0 ]; then
  echo "--- CTest's log:"
  cat "$log"
  exit 1
fi
last_line "${entries[@]}"
