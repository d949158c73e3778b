#!/usr/bin/env bash
# trophix against the process floor: the instructions of one full update under callgrind
# (repeatable) against an empty C program linked dynamically and hardened as Debian builds
# its packages (hardening=+all: PIE, bind now, full RELRO, fortify; target: at most 1.1
# times that floor), an empty static one for information, and the median wall time over
# many runs. Information only: it never fails on a ratio.
# Usage: bench/trophix/run.sh [BUILD_DIR | PACKAGE.deb] [RUNS]
#   BUILD_DIR: a non-sanitizer build (default build); PACKAGE.deb: the packaged trophix,
#   hardened like the floor (build-package/brimvale-tools_*.deb from `make package`).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
from=${1:-$here/../../build}
runs=${2:-300}
command -v valgrind >/dev/null || { echo "needs valgrind"; exit 2; }

work=$(mktemp -d /tmp/trophix-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -f "$from" ]; then
  dpkg-deb -x "$from" "$work/package"
  trophix=$work/package/usr/bin/trophix
else
  trophix=$(cd "$from" && pwd)/trophix
fi
[ -x "$trophix" ] || { echo "build trophix first: cmake --build $from --target trophix"; exit 2; }

# The floor gets the flags debian/rules gives the programs (dpkg-buildflags), or the same
# flags written out where dpkg-dev is missing.
if command -v dpkg-buildflags >/dev/null; then
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
else
  CFLAGS="-g -O2 -fstack-protector-strong" CPPFLAGS="-D_FORTIFY_SOURCE=2" LDFLAGS="-Wl,-z,relro -Wl,-z,now"
fi
# shellcheck disable=SC2086  # the flags are words
gcc $CFLAGS $CPPFLAGS -fPIE -pie $LDFLAGS -o "$work/empty_hardened" "$here/empty.c"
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

ir_floor=$(instructions "$work/empty_hardened")
ir_static=$(instructions "$work/empty_static")
ir_trophix=$(instructions "$trophix" "${args[@]}")
fresh
(cd "$game" && "$trophix" "${args[@]}" | grep -q 'Champion data update complete') ||
  { echo "trophix did not complete its run"; exit 1; }

wall_floor=$(median_us "$work/empty_hardened")
wall_trophix=$(median_us "$trophix" "${args[@]}")
# How trophix was linked: static, or dynamic with bind now (hardened) or lazy binding (a
# build outside the package: it binds fewer symbols at start than the packaged one).
if ! readelf -d "$trophix" | grep -q NEEDED; then
  linked=static
elif readelf -d "$trophix" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW'; then
  linked="dynamic, bind now"
else
  linked="dynamic, lazy binding"
fi

awk -v a="$ir_trophix" -v f="$ir_floor" -v s="$ir_static" -v c="$wall_trophix" -v w="$wall_floor" \
    -v n="$runs" -v l="$linked" 'BEGIN {
  printf "instructions  trophix (%s) %d; empty C program: dynamic hardened %d, static %d\n", l, a, f, s
  printf "              %.3f x the hardened dynamic floor (target <= 1.100) %s; %.3f x the static one\n",
         a / f, (a / f <= 1.1) ? "met" : "MISSED", a / s
  printf "wall median   trophix %d us, empty hardened %d us: %.3f x  (%d runs each, information only)\n", c, w, c / w, n
}'
