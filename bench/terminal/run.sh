#!/bin/sh
# Terminal output benchmark: per key the bytes sent against the least bytes that change
# needs, and with --ir the instructions per key and at start-up against ncurses programs
# that draw the same pictures writing only the cells that change (callgrind). Ends with one
# summary line per program and terminal type. Information only: it never fails on a ratio.
# Usage: bench/terminal/run.sh [--ir] [--steps N] [TERM ...]
#   (default: xterm-256color xterm screen tmux-256color linux; BUILD=<build folder>, default build)
set -eu
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
opts=
while [ $# -gt 0 ]; do
  case $1 in
    --ir) opts="$opts --ir"; shift ;;
    --steps) opts="$opts --steps $2"; shift 2 ;;
    *) break ;;
  esac
done
[ -f "$build/build.ninja" ] || cmake --preset dev >/dev/null
cmake --build "$build" --target form_demo picture_curses byte_bench bh_setup screen_library -j2 >/dev/null
game=$(mktemp -d)
out=$(mktemp)
trap 'rm -rf "$game" "$out"' EXIT
sh demo/prepare.sh "$build" "$game" >/dev/null
[ $# -gt 0 ] || set -- xterm-256color xterm screen tmux-256color linux
for term in "$@"; do
  "$build/bench/byte_bench" $opts form "$build/bench/form_demo" "$term" | tee -a "$out"
  echo
  "$build/bench/byte_bench" $opts setup "$PWD/$build/bh_setup" "$game" "$term" | tee -a "$out"
  echo
done
echo "Targets: bytes <= 1.020 x the minimum a step, <= 1.010 a run; Ir <= 1.000 x ncurses a step; start-up <= 0.300"
grep '^summary' "$out" | sed 's/^summary //'
