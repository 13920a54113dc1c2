#!/usr/bin/env bash
# Runs a test program on an X server of its own: a fresh Xvfb (no window
# manager) on the first free display, which the server picks itself, so
# test runs side by side never share or fight over a display.
#     tests/common/run-under-xvfb.sh PROGRAM [ARGS...]
# With KESTRA_XVFB_WINDOW_MANAGER=openbox the window manager runs there
# too, started and ready before the program starts; the program finds its
# process in KESTRA_XVFB_WINDOW_MANAGER_PID (a test may hold it a while).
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
wm_pid=""
stop_xvfb() {
  if [ -n "$wm_pid" ]; then
    # One a test left held ends too.
    kill "$wm_pid" 2>/dev/null
    kill -CONT "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$fifo_dir"
}
trap stop_xvfb EXIT
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
case "${KESTRA_XVFB_WINDOW_MANAGER:-}" in
  "") ;;
  openbox)
    if ! command -v openbox >/dev/null; then
      echo "run-under-xvfb: openbox is not installed (package openbox, scripts/packages.txt)" >&2
      exit 1
    fi
    # It runs its start-up command once it manages the screen: that says it is ready.
    mkfifo "$fifo_dir/wm"
    openbox --sm-disable --startup "sh -c 'echo ready >\"$fifo_dir/wm\"'" >"$fifo_dir/wm.log" 2>&1 &
    wm_pid=$!
    ready=""
    read -r -t 30 ready <"$fifo_dir/wm" || true
    if [ "$ready" != ready ]; then
      echo "run-under-xvfb: the window manager did not start" >&2
      cat "$fifo_dir/wm.log" >&2
      exit 1
    fi
    export KESTRA_XVFB_WINDOW_MANAGER_PID="$wm_pid"
    ;;
  *)
    echo "run-under-xvfb: unknown window manager ${KESTRA_XVFB_WINDOW_MANAGER}" >&2
    exit 1
    ;;
esac
"$@"
