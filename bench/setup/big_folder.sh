#!/bin/sh
# bh_setup's start-up in a game folder of many files whose names are in small letters
# (brimvale.cfg, brimvale.slb, doorinfo.dat among 100,000 others) against the same game
# folder with only those files: the instructions to the first picture (callgrind, as
# bench/terminal measures start-up). Target: at most 2 times. Information only: it never
# fails on a ratio.
# Usage: bench/setup/big_folder.sh [FILES]   (BUILD=<build folder>, default build)
set -eu
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
files=${1:-100000}
[ -f "$build/build.ninja" ] || cmake --preset dev >/dev/null
cmake --build "$build" --target byte_bench picture_curses bh_setup screen_library -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A configuration and a node table made by bh_setup itself, then spelled in small letters.
mkdir "$work/made"
sh demo/prepare.sh "$build" "$work/made" >/dev/null
"$build/bench/byte_bench" --steps 1 setup "$PWD/$build/bh_setup" "$work/made" xterm-256color >/dev/null
for game in small big; do
  mkdir "$work/$game"
  cp "$work/made/BRIMVALE.SLB" "$work/$game/brimvale.slb"
  cp "$work/made/BRIMVALE.CFG" "$work/$game/brimvale.cfg"
  cp "$work/made/DOORINFO.DAT" "$work/$game/doorinfo.dat"
done
(cd "$work/big" && seq -f 'player%06g.dat' 1 "$files" | xargs touch)
startup() {
  BYTE_BENCH_AS_IS=1 "$build/bench/byte_bench" --ir --steps 1 setup "$PWD/$build/bh_setup" "$1" xterm-256color |
    sed -n 's/.*start-up to the first picture: Ir bh_setup \([0-9]*\),.*/\1/p'
}
small=$(startup "$work/small")
big=$(startup "$work/big")
awk -v s="$small" -v b="$big" -v n="$files" 'BEGIN {
  printf "start-up Ir: 3 files %d, %d files more %d: %.3f x (target <= 2.000) %s\n", s, n, b, b / s, (b / s <= 2) ? "met" : "MISSED"
}'
