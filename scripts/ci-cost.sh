#!/usr/bin/env bash
# What a CI run costs: .ci/run on a clean clone of the committed HEAD, pinned to
# two cores, with ccache disabled (a CI machine with no warm cache). Prints the
# wall and CPU time of each stage and of the whole run.
#
#   scripts/ci-cost.sh [--cores LIST] [--warm] [--keep] [REV]
#
#   --cores LIST  the cores to pin to (taskset syntax; default 0,1). The
#                 scripts run as many jobs as they have cores.
#   --warm        measure with a warm ccache instead: a fresh private cache is
#                 filled by building every CI build (no tests) on a clean clone,
#                 and a run of .ci/run on another clean clone is the figure.
#   --keep        keep the clones (their paths are printed).
#   REV           the commit to measure (default HEAD); uncommitted changes are
#                 not measured.
#
# The machine may be shared: wall time then depends on the other load, CPU time
# much less.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores=0,1
warm=0
keep=0
rev=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --warm) warm=1; shift ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "ci-cost: unknown option $1" >&2; exit 2 ;;
    *) rev="$1"; shift ;;
  esac
done
sha="$(git -C "$ROOT" rev-parse --verify "$rev^{commit}")"
work="$(mktemp -d /tmp/kestra-ci-cost.XXXXXX)"
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# run NAME: one .ci/run on a fresh clone, its stage lines in $work/NAME.stages.
run() {
  local name="$1" dir="$work/$1" log="$work/$1.log" status=0
  git clone --quiet --no-checkout "$ROOT" "$dir"
  git -C "$dir" checkout --quiet --detach "$sha"
  echo "ci-cost: $name: .ci/run on $dir (cores $cores), log $log" >&2
  local TIMEFORMAT="%R %U %S"
  { time env CI=true KESTRA_STAGE_LOG="$work/$name.stages" \
      taskset -c "$cores" "$dir/.ci/run" >"$log" 2>&1; } 2>"$work/$name.total" || status=$?
  awk '{ printf "stage %-17s wall %7.1f s   cpu %7.1f s   (user %.1f, sys %.1f)\n",
    "total", $1, $2 + $3, $2, $3 }' "$work/$name.total" >>"$work/$name.stages"
  echo "ci-cost: $name ($(git -C "$ROOT" log -1 --format='%h %s' "$sha"))"
  cat "$work/$name.stages"
  if [ "$status" != 0 ]; then
    echo "ci-cost: $name: .ci/run failed ($status); the end of its log:" >&2
    tail -n 40 "$log" >&2
  fi
  return $status
}

if [ "$warm" = 1 ]; then
  export CCACHE_DIR="$work/ccache"
  unset CCACHE_DISABLE
  git clone --quiet --no-checkout "$ROOT" "$work/fill"
  git -C "$work/fill" checkout --quiet --detach "$sha"
  echo "ci-cost: filling the cache on $work/fill (cores $cores)" >&2
  (cd "$work/fill" && taskset -c "$cores" env CI=true bash -c \
    'source scripts/common.sh; for p in ci tsan asan fuzz; do build $p >/dev/null; done')
  ccache -z >/dev/null
  run warm
  ccache -s
else
  export CCACHE_DISABLE=1
  run cold
fi
[ "$keep" = 1 ] && echo "ci-cost: clones kept in $work" >&2
exit 0
