#!/bin/sh
# Usage: documented_commands.sh SOURCE_DIR BUILD_DIR
# The slbtool commands docs/screens.md shows for the source folder, as written, with
# BUILD_DIR in place of build-programs/ (every build folder has slbtool and BRIMVALE.SLB at
# its top). Each must succeed and print something (or, for build, write the same library
# the build made), and build-programs/ must be the folder plain `make` builds.
set -u
src=$1
build=$2
fail() { echo "documented_commands: $*"; exit 1; }

# `make` is `cmake --preset programs` + build, and that preset builds into build-programs/.
grep -q -- '--preset programs' "$src/Makefile" || fail "the Makefile's all target no longer uses the programs preset"
tr -d '\n ' <"$src/CMakePresets.json" | grep -q '"name":"programs",[^}]*"binaryDir":"${sourceDir}/build-programs"' ||
  fail "the programs preset no longer builds into build-programs/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The commands: indented lines that start the program from build-programs/, comments cut.
grep -E '^    build-programs/slbtool ' "$src/docs/screens.md" | sed -e 's/^ *//' -e 's/ *#.*$//' >"$work/commands"
[ "$(wc -l <"$work/commands")" -ge 5 ] || fail "docs/screens.md shows fewer commands than expected: $(cat "$work/commands")"

# They run in the source folder: a scratch one with its setup/ sources, so nothing is written
# into the real one.
mkdir "$work/tree"
ln -s "$src/setup" "$work/tree/setup"
ln -s "$build" "$work/tree/build-programs"
status=0
while IFS= read -r command; do
  if ! (cd "$work/tree" && sh -c "$command" >"$work/out" 2>"$work/err"); then
    echo "failed: $command"
    cat "$work/err"
    status=1
    continue
  fi
  case $command in
    *" build "*) cmp -s "$work/tree/OUT.SLB" "$build/BRIMVALE.SLB" || problem="OUT.SLB is not the library the build made" ;;
    *) [ -s "$work/out" ] || problem="printed nothing" ;;
  esac
  if [ -n "${problem:-}" ]; then
    echo "$command: $problem"
    status=1
    problem=""
  else
    echo "ok: $command"
  fi
done <"$work/commands"
exit $status
