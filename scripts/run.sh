#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the terminal.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build release
exec "$ROOT/build/release/terminal/ruzore" "$@"
