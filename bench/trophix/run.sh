#!/usr/bin/env bash
# trophix against the process floor (an empty C program built and linked the same way):
#   instructions under callgrind (repeatable; target: at most 1.5 times the floor), and, for
#   information, the median wall time over many runs.
# Usage: bench/trophix/run.sh [BUILD_DIR] [RUNS]   (BUILD_DIR: a non-sanitizer build, default build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-300}
trophix=$build/trophix
[ -x "$trophix" ] || { echo "build trophix first: cmake --build $build --target trophix"; exit 2; }
command -v valgrind >/dev/null || { echo "needs valgrind"; exit 2; }

work=$(mktemp -d /tmp/trophix-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The same compiler driver, optimisation and runtime linking as trophix: shared C library,
# static libgcc.
gcc -O2 -g -static-libgcc -o "$work/empty" "$here/empty.c"

head -c 1382 /dev/urandom >"$work/SOLGROVE.CHP"
game=$work/game
fresh() { rm -rf "$game"; mkdir "$game"; cp "$work/SOLGROVE.CHP" "$game/"; }
args=("Monthly Champ," "1234.5," "All Time Champ," "98765.4321")

instructions() {  # PROGRAM ARGS...: instructions of one run
  fresh
  (cd "$game" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
     --log-file="$work/vg.log" "$@" >/dev/null)
  awk '/Collected :/ { print $NF }' "$work/vg.log"
}

median_us() {  # PROGRAM ARGS...: median wall time of `runs` runs, microseconds
  local i t0 t1
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    fresh
    cd "$game"
    t0=$EPOCHREALTIME
    "$@" >/dev/null
    t1=$EPOCHREALTIME
    cd "$work"
    echo $(((${t1/./} - ${t0/./}))) >>"$work/times"
  done
  sort -n "$work/times" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

ir_floor=$(instructions "$work/empty")
ir_trophix=$(instructions "$trophix" "${args[@]}")
fresh
(cd "$game" && "$trophix" "${args[@]}" | grep -q 'Champion data update complete') ||
  { echo "trophix did not complete its run"; exit 1; }

wall_floor=$(median_us "$work/empty")
wall_trophix=$(median_us "$trophix" "${args[@]}")

awk -v a="$ir_trophix" -v b="$ir_floor" -v c="$wall_trophix" -v d="$wall_floor" -v n="$runs" 'BEGIN {
  printf "instructions  trophix %d  floor %d  ratio %.3f  (target <= 1.5)\n", a, b, a / b
  printf "wall median   trophix %d us  floor %d us  ratio %.2f  (%d runs each, information only)\n", c, d, c / d, n
  exit (a / b <= 1.5) ? 0 : 1
}'
