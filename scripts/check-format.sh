#!/usr/bin/env bash
# Fails when a tracked C++ file is not as clang-format (.clang-format at the
# root) would write it, and lists those files. Fix them with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cf="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "$cf" ]; then
  echo "check-format: clang-format is not installed (scripts/packages.txt)" >&2
  exit 1
fi
out="$(git ls-files -z '*.cpp' '*.h' | xargs -0 -n 100 -P "${KESTRA_JOBS:-$(nproc)}" "$cf" --dry-run --Werror 2>&1)" && exit 0
echo "check-format: not formatted (run clang-format -i on them):" >&2
grep -oE '^[^ :]+\.(cpp|h):[0-9]+:[0-9]+: (warning|error)' <<<"$out" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
exit 1
