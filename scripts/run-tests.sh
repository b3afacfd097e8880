#!/usr/bin/env bash
# Runs the tests of a build folder with a temporary home folder and a private
# X server (Xvfb) for the tests that need a display.
set -euo pipefail
build="${1:?usage: run-tests.sh BUILD_FOLDER}"

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
       XDG_CONFIG_HOME="$scratch/home/.config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# shellcheck source=xvfb.sh
. "$(dirname "$0")/xvfb.sh"
start_xvfb "$scratch/xvfb.log" || { echo "Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; }
xvfb_pid=$XVFB_PID

# Further arguments go to ctest, for example -R tst_fileactions. A test that
# fails counts as failed: one that fails now and then is a fault to be found,
# in the program or in the test.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${@:2}"
