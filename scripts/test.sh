#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# In CI (CI=true) warnings are errors, and the sanitizer builds run too.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages

preset=release
[ "${CI:-}" = true ] && preset=ci
build "$preset"
status=0

# A private PostgreSQL server for the database export tests: always in CI,
# elsewhere when KESTRA_TEST_DB=1 (without it those tests are skipped).
if [ "${CI:-}" = true ] || [ "${KESTRA_TEST_DB:-}" = 1 ]; then
  source "$ROOT/scripts/test-db.sh" start || status=1
  trap 'source "$ROOT/scripts/test-db.sh" stop' EXIT
fi

ctest --preset "$preset" -j "$(jobs)" || status=$?

# The threaded core, the tables and the downloader once more under
# ThreadSanitizer (no windows in that build: it stays quick).
if [ "${KESTRA_SKIP_SANITIZERS:-}" != 1 ]; then
  build tsan
  ctest --preset tsan -j "$(jobs)" || status=$?
fi
exit $status
