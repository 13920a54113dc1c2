#!/usr/bin/env bash
# Runs a test program on an X server of its own: a fresh Xvfb (no window
# manager) on the first free display, which the server picks itself, so
# test runs side by side never share or fight over a display.
#     tests/common/run-under-xvfb.sh PROGRAM [ARGS...]
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
  echo "run-under-xvfb: Xvfb is not installed (package xvfb, scripts/packages.txt)" >&2
  exit 1
fi
fifo_dir="$(mktemp -d)"
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${KESTRA_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
  3>"$fifo_dir/display" >"$fifo_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 30 display <"$fifo_dir/display" || true
if [ -z "$display" ]; then
  echo "run-under-xvfb: Xvfb did not start" >&2
  cat "$fifo_dir/xvfb.log" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$fifo_dir"
}
trap stop_xvfb EXIT
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
"$@"
