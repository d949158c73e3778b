#!/usr/bin/env bash
# trophix against the process floor: the instructions of one full update under callgrind
# (repeatable) against an empty C program linked dynamically and one linked statically
# (target: at most 1.6 times the static floor), and, for information, the median wall time
# over many runs. Information only: it never fails on a ratio.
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
gcc -O2 -o "$work/empty_dynamic" "$here/empty.c"
gcc -O2 -static -o "$work/empty_static" "$here/empty.c"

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

ir_dynamic=$(instructions "$work/empty_dynamic")
ir_static=$(instructions "$work/empty_static")
ir_trophix=$(instructions "$trophix" "${args[@]}")
fresh
(cd "$game" && "$trophix" "${args[@]}" | grep -q 'Champion data update complete') ||
  { echo "trophix did not complete its run"; exit 1; }

wall_static=$(median_us "$work/empty_static")
wall_trophix=$(median_us "$trophix" "${args[@]}")
linked=$(if ldd "$trophix" >/dev/null 2>&1; then echo dynamic; else echo static; fi)

awk -v a="$ir_trophix" -v d="$ir_dynamic" -v s="$ir_static" -v c="$wall_trophix" -v w="$wall_static" \
    -v n="$runs" -v l="$linked" 'BEGIN {
  printf "instructions  trophix (%s) %d; empty C program: dynamic %d, static %d\n", l, a, d, s
  printf "              %.3f x the dynamic floor, %.3f x the static floor (target <= 1.600) %s\n",
         a / d, a / s, (a / s <= 1.6) ? "met" : "MISSED"
  printf "wall median   trophix %d us, empty static %d us: %.3f x  (%d runs each, information only)\n", c, w, c / w, n
}'
