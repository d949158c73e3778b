#!/bin/sh
# Output benchmark of the terminal back end: bytes written per key against a cost model
# of the changed cells and against a plain ncurses program showing the same pictures
# (form_demo), then bh_setup itself against the cost model.
# Usage: bench/terminal/run.sh [TERM ...]   (default: xterm-256color xterm linux)
set -eu
cd "$(dirname "$0")/../.."
[ -f build/build.ninja ] || cmake --preset dev >/dev/null
cmake --build build --target form_demo byte_bench bh_setup screen_library -j2 >/dev/null
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
sh demo/prepare.sh build "$game" >/dev/null
[ $# -gt 0 ] || set -- xterm-256color xterm linux
for term in "$@"; do
  ./build/bench/byte_bench ./build/bench/form_demo "$term"
  echo
  ./build/bench/byte_bench --bh-setup "$PWD/build/bh_setup" "$game" "$term"
  echo
done
