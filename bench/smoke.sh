#!/bin/sh
# The benchmarks as a smoke check (ctest label bench): each replays a few steps and has to
# complete; no ratio is checked. Usage: bench/smoke.sh BUILD_DIR (absolute).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
sh "$here/../demo/prepare.sh" "$build" "$game" >/dev/null
"$build/bench/byte_bench" --steps 3 form "$build/bench/form_demo" xterm-256color
"$build/bench/byte_bench" --steps 2 setup "$build/bh_setup" "$game" linux
# callgrind cannot run sanitizer builds.
if [ "${BRIMVALE_SANITIZE:-0}" != 1 ] && command -v valgrind >/dev/null; then
  "$build/bench/byte_bench" --ir --steps 1 setup "$build/bh_setup" "$game" screen
  bash "$here/trophix/run.sh" "$build" 3
fi
