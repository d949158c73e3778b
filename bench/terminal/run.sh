#!/bin/sh
# Terminal output benchmark: per key the bytes sent against the least bytes that change
# needs and against ncurses (form_demo), and with --ir the instructions per key against
# ncurses's and bh_setup's start-up against the least ncurses program drawing its first
# picture (callgrind). Information only: it never fails on a ratio.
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
trap 'rm -rf "$game"' EXIT
sh demo/prepare.sh "$build" "$game" >/dev/null
[ $# -gt 0 ] || set -- xterm-256color xterm screen tmux-256color linux
for term in "$@"; do
  "$build/bench/byte_bench" $opts form "$build/bench/form_demo" "$term"
  echo
  "$build/bench/byte_bench" $opts setup "$PWD/$build/bh_setup" "$game" "$term"
  echo
done
