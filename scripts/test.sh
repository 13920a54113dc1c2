#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
# In CI (CI=true) warnings are errors, and the sanitizer builds run too.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages

preset=release
[ "${CI:-}" = true ] && preset=ci
build "$preset"
status=0
ctest --preset "$preset" -j "$(jobs)" || status=$?

# The threaded core, the tables and the downloader once more under
# ThreadSanitizer (no windows in that build: it stays quick).
if [ "${KESTRA_SKIP_SANITIZERS:-}" != 1 ]; then
  build tsan
  ctest --preset tsan -j "$(jobs)" || status=$?
fi
exit $status
