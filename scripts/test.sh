#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# In CI (CI=true) warnings are errors, and the sanitizer builds run too.
# Each stage prints its wall and CPU time (see stage in common.sh).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages

preset=release
[ "${CI:-}" = true ] && preset=ci

# Unformatted code fails CI before anything is built.
if [ "${CI:-}" = true ]; then
  stage format bash "$ROOT/scripts/check-format.sh"
fi
stage configure configure "$preset"
stage build cmake --build --preset "$preset" -j "$(jobs)"
status=0

# A private PostgreSQL server for the database export tests: always in CI,
# elsewhere when KESTRA_TEST_DB=1 (without it those tests are skipped).
if [ "${CI:-}" = true ] || [ "${KESTRA_TEST_DB:-}" = 1 ]; then
  source "$ROOT/scripts/test-db.sh" start || status=1
  trap 'source "$ROOT/scripts/test-db.sh" stop' EXIT
fi

# The end-to-end tests wait on the server doubles' timers and answers: a test
# that fails is run once more before it counts as failed (a test that fails
# twice is a failure).
stage tests ctest --preset "$preset" -j "$(jobs)" --repeat until-pass:2 || status=$?

# The threaded core, the tables and the downloader once more under
# ThreadSanitizer (no windows in that build: it stays quick).
if [ "${KESTRA_SKIP_SANITIZERS:-}" != 1 ]; then
  stage tsan-build build tsan
  stage tsan-tests ctest --preset tsan -j "$(jobs)" --repeat until-pass:2 || status=$?
  # The tests without windows and the listed window tests once more under
  # AddressSanitizer and UndefinedBehaviorSanitizer: a read of freed memory or
  # an overflow fails the test that makes it.
  stage asan-build build asan
  stage asan-tests ctest --preset asan -j "$(jobs)" --repeat until-pass:2 || status=$?
fi

# Every parser of outside input fuzzed for a short while (clang, libFuzzer):
# any crash, leak or sanitizer report fails CI. scripts/fuzz.sh runs longer
# campaigns by hand.
if [ "${CI:-}" = true ] && [ "${KESTRA_SKIP_FUZZ:-}" != 1 ]; then
  stage fuzz-build build fuzz
  stage fuzz-run env KESTRA_FUZZ_NO_BUILD=1 "$ROOT/scripts/fuzz.sh" all "${KESTRA_FUZZ_SECONDS:-20}" || status=1
fi
exit $status
