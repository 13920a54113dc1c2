#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the terminal with a
# demo server: the trading-server double serves the demo market on loopback
# (port 1911) for as long as the terminal runs, and the terminal's program
# folder gets a network profile "demo" pointing at it.
#
# The program folder is $KESTRA_RUN_DIR, else $XDG_DATA_HOME/ruzore (by
# default ~/.local/share/ruzore). Arguments go to the terminal unchanged, so
# "/netprofile NAME" picks another profile; the profiles of the folder and
# the one used last are kept as they are.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
# Only what runs is built, not the tests: the terminal, the downloader it
# starts for archive data (found beside it in the build tree) and the
# trading-server double. The program's own files (Config/default.icf) are put
# beside the terminal when the build is configured.
build release --target ruzore zivozarivid trading_server

BUILD="$ROOT/build/release"
if [ -n "${KESTRA_RUN_DIR:-}" ]; then
  RUN_DIR="$KESTRA_RUN_DIR"
elif [ -n "${XDG_DATA_HOME:-}" ] || [ -n "${HOME:-}" ]; then
  RUN_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/ruzore"
else
  RUN_DIR="$BUILD/run"
fi
mkdir -p "$RUN_DIR/NetProfiles" "$RUN_DIR/Logs"

# The program's own files: "Config/default.icf", the settings a user's first
# login starts with (a few live tables; the rest open with "Открыть...",
# Ctrl+O, or the tool bar), as the build puts it beside the program.
mkdir -p "$RUN_DIR/Config"
cp "$BUILD/terminal/Config/default.icf" "$RUN_DIR/Config/default.icf"

DEMO_CONFIG="$ROOT/testing/market/demo-server.ini"
DEMO_PORT="$(sed -n 's/^ports=\([0-9]*\).*/\1/p' "$DEMO_CONFIG")"
DEMO_PROFILE="$RUN_DIR/NetProfiles/demo.netprof"
if [ ! -e "$DEMO_PROFILE" ]; then
  printf '[Network]\nServers=127.0.0.1:%s\n' "$DEMO_PORT" > "$DEMO_PROFILE"
fi

# The double runs in a session of its own: Ctrl+C reaches the terminal
# alone, which logs out before the double is stopped.
SERVER_LOG="$RUN_DIR/Logs/trading_server.log"
setsid "$BUILD/testing/trading_server" "$DEMO_CONFIG" > "$SERVER_LOG" 2>&1 &
SERVER_PID=$!
stop_server() {
  kill "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
}
trap stop_server EXIT

# Up to five seconds for the double to listen; when it cannot (the port is
# taken, say by a double still running), the terminal starts all the same.
for _ in $(seq 50); do
  grep -q 'listening on' "$SERVER_LOG" && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.1
done
if grep -q 'listening on' "$SERVER_LOG"; then
  echo "Demo server on 127.0.0.1:$DEMO_PORT (users DEMO/DEMO, TRADER/SECRET); program folder $RUN_DIR"
else
  echo "The demo server did not start:" >&2
  cat "$SERVER_LOG" >&2
fi

cd "$RUN_DIR"
"$BUILD/terminal/ruzore" "$@"
