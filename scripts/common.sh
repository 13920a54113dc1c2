# Shared by the scripts: install what is missing, configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local list missing=()
  list="$(grep -v '^\s*#' "$ROOT/scripts/packages.txt" | grep -v '^\s*$')"
  for p in $list "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}

# ccache: hash paths relative to the source root, so a clone elsewhere hits.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="file_macro,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# Parallel jobs: the cores this process may run on (nproc honours taskset),
# unless KESTRA_JOBS says otherwise.
jobs() {
  echo "${KESTRA_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# stage NAME command...: runs the command and prints its wall and CPU time
# (CPU counts every process it waited for), so a slow CI run shows where the
# time went. With KESTRA_STAGE_LOG set the line is appended to that file too.
stage() {
  local name="$1"; shift
  local status=0 tfile line
  tfile="$(mktemp)"
  local TIMEFORMAT="%R %U %S"
  { time "$@" 2>&3; } 3>&2 2>"$tfile" || status=$?
  line="$(awk -v n="$name" -v s="$status" '{
    printf "stage %-17s wall %7.1f s   cpu %7.1f s   (user %.1f, sys %.1f)%s",
      n, $1, $2 + $3, $2, $3, (s == 0 ? "" : "   FAILED " s) }' "$tfile")"
  rm -f "$tfile"
  echo "$line" >&2
  if [ -n "${KESTRA_STAGE_LOG:-}" ]; then echo "$line" >>"$KESTRA_STAGE_LOG"; fi
  return $status
}

# configure PRESET
configure() {
  cmake --preset "$1" >/dev/null
}

# build PRESET [targets...]
build() {
  local preset="$1"; shift
  configure "$preset"
  cmake --build --preset "$preset" -j "$(jobs)" "$@"
}
